// The start-up decisions: KVPOP, KVMELS, KVCLOS, KVCSBT and KRCDPD.
#include "cmdfile/startup_decisions.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmdfile/closure_keywords.h"
#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {


// Settles what a run will do from the model's head, the options and the Command-file store, then
// lists it or stops the run. KVPOP rewrites counts and flags in the head itself, and
// RunCapabilities::of copies the result for KRCDPD, so that copy has to be taken after KVPOP.
// KVCLOS explores the store by taking statements, which marks them used, and gives them back so
// that they can be taken again. KVCSBT looks at the same marks but changes none of them.
bool& head_flag(AuxiliaryHead& head, int k) { return head.flags[static_cast<std::size_t>(k - 1)]; }

// Gives statement num back: its used mark is cleared.
void give_back(QXCM& cm, int64_t num) {
  // A used statement keeps its start position with the sign turned, so the absolute value restores
  // it: -41 becomes 41. A statement that is not marked stays as it is, so giving back twice does
  // no harm.
  int64_t& s = cm.CMST[static_cast<std::size_t>(num - 1)];
  s = std::abs(s);
}

// The first word of statement num (blank when it has none).
std::string_view first_word(const QXCM& cm, int64_t num) {
  std::string_view word;
  int64_t first = 0, next = 0;
  return next_word(cm, num, 1, word, first, next) ? word : std::string_view();
}

// Gives back every statement whose first word is one of words.
void give_back_all(QXCM& cm, std::span<const std::string_view> words) {
  for (int64_t k = 1; k <= cm.NCM && static_cast<std::size_t>(k) <= cm.CMST.size(); ++k)
    for (std::string_view w : words)
      if (equal_ignoring_case(first_word(cm, k), w)) give_back(cm, k);
}

// The first unused statement beginning with one of keywords, taken.
bool take_first(std::span<const std::string_view> keywords, int64_t& num, QXCM& cm, Status& st) {
  // The order of keywords decides, not the order of the store: a statement matching the first
  // keyword is taken even when one matching the second stands before it. False means a failure in
  // st; finding nothing is true with num 0.
  for (std::string_view k : keywords) {
    CMGNCK(k, num, cm, st);
    if (trace_failed(st, "KVCLOS")) return false;
    if (num != 0) return true;
  }
  num = 0;
  return true;
}

// A "%" after "rate" (any case) in the text after the first word.
bool rate_shock(const QXCM& cm, int64_t num) {
  std::string_view text = statement_of(cm, num);
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return false;
  const std::size_t after = text.find(' ', begin);
  if (after == std::string_view::npos) return false;
  text.remove_prefix(after);
  // Starting at 4 keeps i - 4 from going below zero. The "%" must follow directly: in " x = rate%
  // 5" it is at index 9 and characters 5 to 8 are "rate", while "rate %" does not count.
  for (std::size_t i = 4; i < text.size(); ++i)
    if (text[i] == '%' && equal_ignoring_case(text.substr(i - 4, 4), "rate")) return true;
  return false;
}

// The value of a shock statement begins with "coefficient", or with
// "select" and, one word later, "coefficient".
bool coefficient_shock(const QXCM& cm, int64_t num, Status& st) {
  const std::string_view text = statement_of(cm, num);
  const int64_t length = static_cast<int64_t>(text.size());
  std::string word(20, ' ');
  int64_t next = 1;
  auto read = [&]() {
    // CMGNWC raises an internal error when no word is left, so the end of the statement is tested
    // first. False therefore means either the end or a failure, and the caller of
    // coefficient_shock tells them apart by st.
    if (next > length || text.find_first_not_of(' ', static_cast<std::size_t>(next - 1)) ==
                             std::string_view::npos)
      return false;
    CMGNWC(word, num, next, next, 0, cm, st);
    return !trace_failed(st, "KVCLOS");
  };
  while (read()) {
    if (sig(word) == ";") return false;
    if (sig(word) != "=") continue;
    if (!read()) return false;
    if (equal_ignoring_case(word, "coefficient")) return true;
    if (!equal_ignoring_case(word, "select")) return false;
    // The first read skips the word after "select" and the second fetches the one to compare, so
    // "= select x coefficient" is accepted whatever x is.
    if (!read() || !read()) return false;
    return equal_ignoring_case(word, "coefficient");
  }
  return false;
}

// How many statements of one kind the run does: none when an option turns
// them off, else the Auxiliary Statement file's count plus those the
// Command file adds (added); on tells whether there are any.
void statements_to_do(bool turned_off, int32_t added, int32_t& count, bool& on) {
  // Here count comes in as the Auxiliary Statement file's number and goes out as the total: 3 on
  // that file and 2 added give 5. A second call on the same head would add the 2 again.
  count = turned_off ? 0 : count + added;
  on = count > 0;
}

}  // namespace

void KVPOP(AuxiliaryHead& head, bool complementarities, const RunOptions& o,
           StartupDecisions& d, Status& st) {
  // NUMDS less model_displays leaves the displays that the Command file adds. The writes and
  // assertions below are worked out in the same way.
  statements_to_do(o.no_displays, head.NUMDS - head.model_displays, head.displays,
                   head_flag(head, 1));
  if (o.no_writes) {
    // Transfers go through the writes flag: it stays on for them, though
    // no WRITE is done.
    head_flag(head, 8) = head.NUMTR > 0;
    head.writes = 0;
  } else {
    head.writes += head.NUMWR - head.model_writes;
    head_flag(head, 8) = head.writes > 0 || head.NUMTR > 0;
  }
  statements_to_do(o.no_assertions, head.NUMAS - head.model_assertions, head.assertions_to_check,
                   head_flag(head, 16));
  // The order matters: flags 5 and 3 read flag 2 after no_equations has acted on it, and
  // do_final_updates reads the new flag 3. Switching the equations off thus also switches off the
  // multi-step simulation and the final updates.
  head_flag(head, 2) = head.flag(2) && !o.no_equations;
  head_flag(head, 5) = head.flag(5) && head.flag(2) && !o.not_doing_simulation;
  head_flag(head, 3) = head.flag(3) && head.flag(2) && !o.not_doing_simulation;
  d.do_final_updates = head.flag(3) && !o.no_final_updates;
  // With flag 5 on, the echo has to be asked for with 'y'; with it off, the echo is on unless
  // refused with 'n'.
  d.echo_all_activity = head.flag(5) ? o.eaa == 'y' : o.eaa != 'n';
  if (head.flag(2) && !head.flag(5)) d.equations_without_simulation = true;
  if (head.flag(5) && complementarities && !d.do_final_updates) {
    QXTO1(R"(\n \%\% You must do final updates for models containing %t.)",
          "Complementarity statements", 0, st);
    if (!st.failed())
      QXTO1(R"(\n   [Remove "nud = yes ;" from %t.])", "your Command file if it is there", 0, st);
    if (trace_failed(st, "KVPOP")) return;
    fail_traced("E-Must do final updates when are complementarities", "KVPOP", st);
  }
}

void KVMELS(int32_t numst, std::span<char> stelst, Status&) {
  // A negative numst counts as 0, and a numst larger than the span stops at the span's end.
  const std::size_t n = std::min(stelst.size(), static_cast<std::size_t>(std::max(numst, 0)));
  for (std::size_t k = 0; k < n; ++k)
    if (stelst[k] != 'u') stelst[k] = 'k';
}

void KVCLOS(bool& closure, bool& shock, bool& data_shock, QXCM& cm, Status& st) {
  // The statement words are those of cmdfile/closure_keywords.h, which the
  // reader of the closure and shocks uses too.
  constexpr std::array<std::string_view, 1> kShock = {"shock"};
  data_shock = false;
  closure = shock = false;
  int64_t num = 0;
  if (!take_first(kClosureStatements, num, cm, st)) return;
  // Without a closure statement the shocks are not looked for at all, and all three results stay
  // false.
  if (num == 0) return;
  give_back(cm, num);
  closure = true;

  if (!take_first(kLevelShockStatements, num, cm, st)) return;
  if (num != 0) {
    data_shock = true;
    give_back(cm, num);
    shock = true;
    give_back_all(cm, kValueShockStatements);
    return;
  }
  // Each statement taken stays marked, so the next call moves on to the following one. The loop
  // ends at the first rate shock or when no "shock" statement is left.
  while (!data_shock) {
    CMGNCK("shock", num, cm, st);
    if (trace_failed(st, "KVCLOS")) return;
    if (num == 0) break;
    data_shock = rate_shock(cm, num);
  }
  // Removes the marks left by the loop above, since the searches that follow pass over used
  // statements.
  give_back_all(cm, kShock);
  if (!take_first(kValueShockStatements, num, cm, st)) return;
  if (num == 0) {
    shock = false;
    give_back_all(cm, kValueShockStatements);
    return;
  }
  // The first match was taken only to learn that one exists. It goes back so that the loop below
  // examines it too, and that loop is skipped when a rate shock has already settled data_shock.
  give_back(cm, num);
  shock = true;
  while (!data_shock) {
    if (!take_first(kValueShockStatements, num, cm, st)) return;
    if (num == 0) break;
    data_shock = coefficient_shock(cm, num, st);
    if (st.failed()) return;
  }
  give_back_all(cm, kValueShockStatements);
}

void KVCSBT(bool command_file, bool multi_step, QXCM& cm, int32_t& NSUBTO, Status& st) {
  NSUBTO = 0;
  if (command_file && multi_step) {
    // Only positive starts are counted, so a subtotal statement already taken is left out.
    for (int64_t k = 1; k <= cm.NCM && static_cast<std::size_t>(k) <= cm.CMST.size(); ++k)
      if (cm.CMST[static_cast<std::size_t>(k - 1)] > 0 && equal_ignoring_case(first_word(cm, k), "subtotal"))
        ++NSUBTO;
  }
  if (debg(81) != 0) {
    QXTO1(" NSUBTO=%i", " ", NSUBTO, st);
    trace_failed(st, "KVCSBT");
  }
}

RunCapabilities RunCapabilities::of(const AuxiliaryHead& head, bool stop) {
  RunCapabilities c;
  c.equations_file = head.equations_file;
  c.uncondensed_equations = head.uncondensed_equations;
  c.equations = head.NUMEQ;
  c.displays = head.displays;
  c.writes = head.writes;
  c.assertions = head.assertions_to_check;
  c.transfers = head.NUMTR;
  c.can_make_equations_file = head.flag(4);
  c.multi_step = head.flag(5);
  c.stop = stop;
  return c;
}

void KRCDPD(int32_t unit, const RunCapabilities& can, Status& st) {
  constexpr std::string_view kName = "KRCDPD";
  bool any = false;
  auto line = [&](std::string_view tmpl, int32_t n) {
    QXTOG('u', unit, tmpl, R"(\x)", R"(\x)", " ", " ", " ", n, 0, 0.0f, 0.0f, st);
    // Set by every line, even one that reports no actions, which is why any is tested before that
    // line is written.
    any = true;
    return !trace_failed(st, kName);
  };
  if (can.can_make_equations_file && can.equations_file > 0) {
    // Equal counts before and after condensation mean that nothing was condensed, so the plain
    // wording is used.
    if (!line(can.uncondensed_equations == can.equations
                  ? "     o can create the Equations file"
                  : "     o can create the Equations file (for the condensed system)",
              0))
      return;
  }
  if (can.equations_file >= 1 && !can.can_make_equations_file)
    return fail_internal("E-SKPSMD problem", kName, st);
  if (can.displays > 0 && !line("     o can produce %i DISPLAYs", can.displays)) return;
  if (can.writes > 0 && !line("     o can carry out %i WRITEs", can.writes)) return;
  if (can.assertions > 0 && !line("     o can check %i ASSERTIONs", can.assertions)) return;
  if (can.transfers > 0 && !line("     o can carry out %i TRANSFERs", can.transfers)) return;
  if (can.multi_step && !line("     o can carry out multi-step simulations", 0)) return;
  if (any) return;
  if (!line("     o can carry out no actions (as yet)", 0)) return;
  // An empty list is an error only when the caller asked to stop; otherwise the line above is the
  // whole report.
  if (!can.stop) return;
  if (!line(R"(\n \%\% Stopping because are no actions to carry out.)", 0)) return;
  fail_traced("E-No actions to carry out", kName, st);
}

}  // namespace morvick
