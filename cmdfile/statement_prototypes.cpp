// The table of statement prototypes of the Command file.
#include "cmdfile/statement_prototypes.h"

#include <algorithm>

#include "runenv/fixed_text.h"

namespace morvick {

// Holds the forms a Command-file statement may take and matches a user's words, which may be
// shortened, against them. In an entry "|" separates alternatives, "*" stands for one word of any
// kind and "..." for the rest of the statement. The entries pass through prototype_table into a
// PrototypeTable, which splits them into words once and indexes them by first letter. match_first
// then finds the entry from the first word, and word gives the later ones for
// match_prototype_word. Entry numbers count from 1 and are used as identifiers, so the order of
// the table has to stay.
const std::array<std::string_view, kPrototypeCount> kPrototypeCommands = {
    "equations file = * ;",  // 1
    "solution file = * ;",  // 2
    "exogenous ... ;",  // 3
    "endogenous ... ;",  // 4
    "rest exogenous|endogenous ;",  // 5
    "use environment|lu|equations|slc|bcv file * ;",  // 6
    "take closure from environment|lu|solution file * ;",  // 7
    "modify closure from environment|lu|solution file * ;",  // 8
    "swap ... ;",  // 9
    "cumulatively-retained endogenous ... ;",  // 10
    "shock ... ;",  // 11
    "Harwell parameter = * ;",  // 12
    "save environment|LU file * ;",  // 13
    "verbal description = ... ;",  // 14
    "method = johansen|euler|midpoint|GRAGG|newton ;",  // 15
    "steps = ... ;",  // 16
    "SSL = NONE|all|last ;",  // 17
    "SUP = NONE|all|last ;",  // 18
    "display file|width|length|decimals = * ;",  // 19
    "extrapolation accuracy file = yes|NO ;",  // 20
    "file * = * ;",  // 21
    "updated file|terminal|formula ... ;",  // 22
    "intermediate file|extra * = * ;",  // 23
    "model = * ;",  // 24
    "version = * ;",  // 25
    "identifier = ... ;",  // 26
    "XAC-retained ... ;",  // 27
    "log file|only = * ;",  // 28
    "simulation = YES|no|analyse-closure|policy-closure-analyse ;",  // 29
    "CPU = yes|NO ;",  // 30
    "EAA = yes|NO ;",  // 31
    "NRP = yes|NO ;",  // 32
    "NEQ = yes|NO ;",  // 33
    "NDS = yes|NO ;",  // 34
    "NWR = yes|NO ;",  // 35
    "NUD = yes|NO ;",  // 36
    "NIR = yes|NO ;",  // 37
    "IZ1 = yes|NO ;",  // 38
    "KZ2 = yes|NO ;",  // 39
    "DWS = yes|NO ;",  // 40
    "RQF = * ;",  // 41
    "TWC = yes|NO ;",  // 42
    "NWE = yes|NO ;",  // 43
    "subintervals = * ;",  // 44
    "Auxiliary files = * ;",  // 45
    "BCV file = * ;",  // 46
    "NSC = yes|NO ;",  // 47
    "DPN = yes|NO ;",  // 48
    "D1C = yes|NO ;",  // 49
    "DOI = yes|NO ;",  // 50
    "NEL = yes|NO ;",  // 51
    "NSE = yes|NO ;",  // 52
    "M28 = yes|NO ;",  // 53
    "xwrite ... ;",  // 54
    "xdisplay ... ;",  // 55
    "xfile ... ;",  // 56
    "xset ... ;",  // 57
    "xsubset ... ;",  // 58
    "NAS = yes|NO ;",  // 59
    "NWT = yes|NO ;",  // 60
    "SUI = yes|NO ;",  // 61
    "automatic accuracy = yes|NO ;",  // 62
    "accuracy figures|percent|criterion = * ;",  // 63
    "minimum subinterval length|fails = * ;",  // 64
    "range test updated|initial values = updated|extrapolated|BOTH|no|YES|warn ;",  // 65
    "scale equations = yes|NO ;",  // 66
    "statements to shock variable with none exogenous are ok = yes|NO ;",  // 67
    "debug options = ... ;",  // 68
    "levels results = YES|no ;",  // 69
    "closure information file = * ;",  // 70
    "SVI file = * ;",  // 71
    "start with * = * ;",  // 72
    "check-on-read coefficients|sets|elements|all|exact = yes|warn|no ;",  // 73
    "ashock ... ;",  // 74
    "assertions = YES|no|warn ;",  // 75
    "subtotal ... ;",  // 76
    "slc file|system_coefficients = YES|no ;",  // 77
    "xtransfer ... ;",  // 78
    "tshock ... ;",  // 79
    "duplicate headers = DELETE|keep|warn|ignore ;",  // 80
    "randomize = YES|no ;",  // 81
    "set elements read style = KOVRA|flexible ;",  // 82
    // 83
    "complementarity steps_approx_run|do_approx_run|report_state_changes|redo_steps|"
    "redo_step_min_fraction|state/bound_error|do_acc_run|approx_as_subtot|subtotals|"
    "tolerance|expression_tolerance|variable_tolerance = ... ;",
    "auto_shocks = YES|no ;",  // 84
    "CVL file|system_coefficients = * ;",  // 85
    "UDC file = * ;",  // 86
    "AVC file = * ;",  // 87
    // 88
    "final_level|change|percent_change|tfinal_level|achange|tchange|apercent_change|"
    "tpercent_change ... ;",
    "structurally singular solve modified equations = yes|NO ;",  // 89
    "initialise|initialize coefficients = * ;",  // 90
    "share_memory ... ;",  // 91
    "Markowitz pivots in MA48 = yes|NO ;",  // 92
    "ma48 use_original|compress|increase_mmnz = yes|no|few|slow|medium|fast|veryfast ;",  // 93
    "Newton shock|steps-per-euler|extra-steps-at-end = * ;",  // 94
    "report Newton errors|min_error = * ;",  // 95
    "xpostsim ... ;",  // 96
    "arithmetic problems = fatal|warn ;",  // 97
    "LU decompose transpose = yes|NO ;",  // 98
    "postsim = YES|no ;",  // 99
    "WHS = YES|no ;",  // 100
    "ESH = yes|NO ;",  // 101
    "servants = no|1|2 ;",  // 102
    "condensation information file = * ;",  // 103
    "pivots ... ;",  // 104
    "base analyse-closure file = * ;",  // 105
    "WriteHAV2 = Never|Always|IfNeeded ;",  // 106
};

std::string_view prototype_command(int32_t k, bool path) {
  // Entry 15 is the method statement, which has a second form for path; moving it in the table
  // would break this test. k is not checked, so it must lie in 1..kPrototypeCount.
  if (k == 15 && path) return kMethodWithPath;
  return kPrototypeCommands[static_cast<std::size_t>(k - 1)];
}

TextArray prototype_table(bool path) {
  TextArray table(kPrototypeCount, kPrototypeWidth);
  for (int32_t k = 1; k <= kPrototypeCount; ++k)
    table.assign(static_cast<std::size_t>(k - 1), prototype_command(k, path));
  return table;
}

namespace {

// The first n characters of a and b equal, ASCII letters in either case.
bool prefix_equal(std::string_view a, std::string_view b, std::size_t n) {
  // Neither length is tested here, so both texts must have at least n characters.
  // match_prototype_word makes sure of that before it calls.
  for (std::size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

PrototypeWord split_word(std::string_view text) {
  PrototypeWord w;
  w.text = text;
  if (text == "*") {
    w.kind = PrototypeWord::Kind::one_word;
  } else if (text == "...") {
    w.kind = PrototypeWord::Kind::rest;
  } else {
    std::size_t from = 0;
    for (;;) {
      // For "exogenous|endogenous" the first bar is at 9, giving characters 0 to 8; the search
      // goes on from 10, finds no bar and takes the rest. A word without a bar, such as "=" or
      // ";", becomes a single alternative.
      const std::size_t bar = text.find('|', from);
      w.alternatives.push_back(text.substr(from, bar == std::string_view::npos ? bar : bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
  }
  return w;
}

}  // namespace

bool match_prototype_word(std::string_view user, const PrototypeWord& word,
                          std::string_view& stored) {
  if (word.kind != PrototypeWord::Kind::alternatives) {
    // With "*" or "..." stored is a view of the caller's own text and lasts only as long as that
    // does.
    stored = user;
    return true;
  }
  int hits = 0;
  for (std::string_view a : word.alternatives) {
    // The user's word has to be the beginning of the alternative, so a longer word never fits. An
    // empty word would fit every alternative, which is why match_first refuses it beforehand.
    if (a.size() < user.size() || !prefix_equal(a, user, user.size())) continue;
    // An abbreviation must fit exactly one alternative. In entry 6 "e" fits both "environment" and
    // "equations" and is refused, while "en" gives "environment". After a refusal stored may still
    // hold the first hit, so it counts only when the result is true.
    if (++hits > 1) return false;
    stored = a;
  }
  return hits == 1;
}

PrototypeTable::PrototypeTable(TextArrayView table) {
  words_.resize(table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    const std::string_view entry = table[k];
    std::size_t i = 0;
    for (;;) {
      while (i < entry.size() && entry[i] == ' ') ++i;
      if (i >= entry.size()) break;
      const std::size_t end = std::min(entry.find(' ', i), entry.size());
      words_[k].push_back(split_word(entry.substr(i, end - i)));
      i = end;
    }
    if (words_[k].empty()) {
      // Keeps the number of the first blank entry only, counted from 1; 0 means there was none.
      // The entry is left out of the index, since it has no first word to read.
      if (bad_entry_ == 0) bad_entry_ = static_cast<int32_t>(k + 1);
      continue;
    }
    // Index the entry under every first letter its first word can start with.
    const PrototypeWord& first = words_[k].front();
    std::array<bool, 256> seen{};
    // Each letter is visited once, so an entry whose alternatives share a letter, such as
    // "initialise|initialize", is listed under it once. An entry starting with "*" or "..." is
    // listed under all 256 values.
    for (int c = 0; c < 256; ++c) {
      bool fits = first.kind != PrototypeWord::Kind::alternatives;
      for (std::string_view a : first.alternatives)
        if (!a.empty() && static_cast<unsigned char>(ascii_lower(a[0])) == c) fits = true;
      if (fits && !seen[static_cast<std::size_t>(c)]) {
        seen[static_cast<std::size_t>(c)] = true;
        // The lists grow in table order, so match_first meets the lower entry numbers first. The
        // index is stored in 16 bits, which limits a table to 32768 entries.
        by_letter_[static_cast<std::size_t>(c)].push_back(static_cast<int16_t>(k));
      }
    }
  }
}

const PrototypeWord* PrototypeTable::word(int32_t k, int32_t n) const {
  // Numbers outside the table, and word numbers past the end of an entry, give a null pointer, so
  // a caller can walk n upwards until it gets one.
  if (k < 1 || k > size()) return nullptr;
  const std::vector<PrototypeWord>& w = words_[static_cast<std::size_t>(k - 1)];
  if (n < 1 || static_cast<std::size_t>(n) > w.size()) return nullptr;
  return &w[static_cast<std::size_t>(n - 1)];
}

int32_t PrototypeTable::match_first(std::string_view user, int32_t& first,
                                    std::string_view& stored) const {
  first = 0;
  if (user.empty()) return 0;
  int32_t count = 0;
  // The letter is folded as in the index and made unsigned, since a negative char would index
  // outside by_letter_.
  const unsigned char c = static_cast<unsigned char>(ascii_lower(user[0]));
  for (int16_t k : by_letter_[c]) {
    std::string_view form;
    if (!match_prototype_word(user, words_[static_cast<std::size_t>(k)].front(), form)) continue;
    // A result of 2 means two or more, as the search stops there. In this table "sh" fits "shock"
    // and "share_memory" and returns 2, with first still 11 from the earlier hit; "sho" returns 1.
    // A new entry can make an abbreviation ambiguous that worked before.
    if (++count == 2) return count;
    first = k + 1;
    stored = form;
  }
  return count;
}

}  // namespace morvick
