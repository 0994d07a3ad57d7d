// KVONDF's order of work, the simulation options, the options of every
// run, and KVCAA.
#include "solution/simulation_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <span>
#include <string_view>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "simulation/run_records.h"
#include "solution/run_file_opening.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"

namespace morvick {

namespace run_file_opening {

// Takes the first stem_length characters of the solution name and adds the suffix: with the name
// "run1xx", length 4 and suffix ".q" the result is "run1.q". A length beyond the end of the name
// takes the whole name.
std::string Opening::stem_with(std::string_view suffix) const {
  std::string name(s.solution.name.substr(0, static_cast<std::size_t>(stem_length)));
  name += suffix;
  return name;
}

bool Opening::servant() const { return mslave().servant; }

// Returns true in every case, because true means failure in the functions here; a caller can
// record the status and leave with one "return fail(...)".
bool fail(std::string_view text, Status& st) {
  fail_traced(text, kName, st);
  return true;
}

// The same convention as fail, but the status goes through fail_internal.
bool fail_inside(std::string_view text, Status& st) {
  fail_internal(text, kName, st);
  return true;
}

// Nothing here throws, so a caller has to ask this after a call that takes st and leave when it
// answers true; otherwise work would go on with results that were not obtained.
bool failed(const Status& st) { return trace_failed(st, kName); }

bool new_unit(std::string_view description, int32_t& unit, Status& st) {
  std::string desc(description);
  QXUNI2("new", unit, desc, st);
  return failed(st);
}

std::string lower_word(std::string_view word) {
  std::string w(sig(word));
  // A word that sig hands back as a single blank becomes empty, so it equals none of the words it
  // is compared with and is refused as unexpected.
  if (w == " ") w.clear();
  Status ignored;  // "LOWER" is a kind KRTRCS knows
  KRTRCS(w, "LOWER", ignored);
  return w;
}

bool value_word(Opening& o, std::string_view keyword, int32_t nw, bool& found, std::string& word,
                Status& st) {
  // The word is reset to 512 blanks before the lookup, so text from an earlier statement read into
  // the same string cannot be taken for this one's.
  word.assign(512, ' ');
  word_statement(keyword, nw, found, word, o.cm, st);
  return failed(st);
}

bool value_integer(Opening& o, std::string_view keyword, int32_t nw, bool& found, int32_t& value,
                   Status& st) {
  integer_statement(keyword, nw, found, value, o.cm, st);
  return failed(st);
}

bool value_real(Opening& o, std::string_view keyword, int32_t nw, bool& found, float& value,
                Status& st) {
  real_statement(keyword, nw, found, value, o.cm, st);
  return failed(st);
}

bool say(std::string_view tmpl, Status& st) {
  QXTO(tmpl, st);
  return failed(st);
}
bool say1(std::string_view tmpl, std::string_view text, int32_t value, Status& st) {
  QXTO1(tmpl, text, value, st);
  return failed(st);
}
namespace {

// QXTOG takes several texts and numbers; only the first real is used here, and the other places
// are filled with blanks and zeros.
bool say_real(std::string_view tmpl, float value, Status& st) {
  QXTOG('t', 0, tmpl, R"(\x)", R"(\x)", " ", " ", " ", 0, 0, value, 0.0f, st);
  return failed(st);
}

// The texts of a Newton step count: the line and status of a negative
// count, the echo of a count given and of the default.
struct NewtonCountTexts {
  std::string_view negative;
  std::string_view status;
  std::string_view given;
  std::string_view by_default;
};

// A Newton step count: when given, refused below 0, else stored in count
// and echoed; otherwise the default in count echoed for a Newton run.
// True on a failure.
bool newton_count(bool given, bool newton, int32_t value, int32_t& count,
                  const NewtonCountTexts& t, Status& st) {
  // The callers refuse a Newton statement under another method before they come here, so a given
  // count belongs to a Newton run. Zero is accepted; -1 is refused and count keeps its old value.
  if (given) {
    if (value < 0) {
      if (say(t.negative, st)) return true;
      return fail(t.status, st);
    }
    count = value;
    return say1(t.given, "", value, st);
  }
  // Without Newton the && stops before anything is written and the answer is false, which callers
  // read as success. The default echoed is whatever count already holds.
  return newton && say1(t.by_default, "", count, st);
}

// One accepted word of a statement: the letter stored for it and the line
// written.
struct WordChoice {
  std::string_view word;
  char letter;
  std::string_view line;
};

// The choice whose word is w (lower case): its letter into letter and its
// line written; known false (nothing done) when w is none of them.  True
// on a failure.
bool choose_word(std::string_view w, std::span<const WordChoice> choices, char& letter,
                 bool& known, Status& st) {
  // The whole word has to match, so "d" does not select "data". The choices are in lower case and
  // w must be too, which is why callers pass it through lower_word.
  const auto c = std::find_if(choices.begin(), choices.end(),
                              [&](const WordChoice& x) { return x.word == w; });
  known = c != choices.end();
  // False here means no failure, not that the word was accepted. The caller must test known
  // afterwards and either refuse the word or deal with it itself, as the updated range test does
  // with "warn".
  if (!known) return false;
  letter = c->letter;
  return say(c->line, st);
}

// ---- Scaling, automatic accuracy and its settings ---------------------------

// The figures of automatic accuracy.
bool read_accuracy_figures(Opening& o, Status& st) {
  RunSetup& s = o.s;
  bool given = false;
  int32_t figures = 0;
  // A command line value takes precedence: the Command file's statement is then not looked up at
  // all. The value still goes through the same range check below as one from the statement.
  if (o.w.figures_given) {
    figures = o.w.figures;
    given = true;
    if (say1(R"([Automatic accuracy figures set to %i (command line).])", "", figures, st))
      return true;
  } else if (value_integer(o, "accuracy figures =", 4, given, figures, st)) {
    return true;
  }
  if (given) {
    int32_t machine = 0;
    // The upper bound is asked for at run time. If it came back as 6, figures 1 to 6 would pass,
    // while 0 and 7 would be refused with 6 shown in the message.
    QXBNF1("machf", machine, st);
    if (failed(st)) return true;
    if (figures < 1 || figures > machine) {
      if (say1(R"(\n \%\% Accuracy figures must be between 1 and %i)", "", machine, st))
        return true;
      return fail("E-Unexpected Accuracy figures", st);
    }
    s.accuracy_figures = figures;
    if (say1(R"((Accuracy figures set at %i.))", "", figures, st)) return true;
  } else {
    s.accuracy_figures = 4;
    if (say1(R"((Using default accuracy figures value of %i.))", "", 4, st)) return true;
  }
  return false;
}

// The percent of automatic accuracy.
bool read_accuracy_percent(Opening& o, Status& st) {
  RunSetup& s = o.s;
  float percent = 0.0f;
  bool given = false;
  if (o.w.percent_given) {
    percent = o.w.percent;
    given = true;
    if (say_real(R"([Automatic accuracy percent set to %r (command line).])", percent, st))
      return true;
  } else if (value_real(o, "accuracy percent =", 4, given, percent, st)) {
    return true;
  }
  if (given) {
    // The comparisons are written as negated "is greater" and "is less or equal" tests so that a
    // NaN, for which both are false, is refused too. Zero is refused, 0.5 and exactly 100 are
    // accepted.
    if (!std::isgreater(percent, 0.0f) || !std::islessequal(percent, 100.0f)) {
      if (say1(R"(\n \%\% Accuracy percent must be positive and %s)", "not more than 100.", 0,
               st))
        return true;
      return fail("E-Unexpected Accuracy percent", st);
    }
    s.accuracy_percent = percent;
    if (say_real(R"((Accuracy percent set at %r.))", percent, st)) return true;
  } else {
    s.accuracy_percent = 80.0f;
    if (say_real(R"((Using default accuracy percent value of %r.))", 80.0f, st)) return true;
  }
  return false;
}

// The criterion of automatic accuracy.
bool read_accuracy_criterion(Opening& o, Status& st) {
  RunSetup& s = o.s;
  std::string word;
  bool given = false;
  // The command line word and the statement's word meet in the same string, so both are lowered
  // and matched against the same three choices below.
  if (o.w.criterion_given) {
    word.assign(o.w.criterion);
    given = true;
    if (say1(R"([Automatic accuracy criterion set to %t (command line).])", word, 0, st))
      return true;
  } else if (value_word(o, "accuracy criterion =", 4, given, word, st)) {
    return true;
  }
  if (given) {
    static constexpr WordChoice kCriteria[] = {
        {"data", 'd', R"((Accuracy criterion is DATA.))"},
        {"solution", 's', R"((Accuracy criterion is the SOLUTION.))"},
        {"both", 'b', R"((Accuracy criterion is both DATA and the SOLUTION.))"},
    };
    bool known = false;
    if (choose_word(lower_word(word), kCriteria, s.accuracy_criterion, known, st)) return true;
    if (!known) {
      if (say1(R"( \%\% Unexpected accuracy criterion - expect %s.)",
               "'data', 'solution' or 'both'", 0, st))
        return true;
      return fail("E-Unexpected accuracy criterion", st);
    }
  } else {
    // The default writes its own line instead of going through choose_word, because the text tells
    // the user that nothing was specified.
    s.accuracy_criterion = 'd';
    if (say(R"((Using default accuracy criterion DATA.))", st)) return true;
  }
  return false;
}

// The minimum subinterval length.
bool read_minimum_subinterval(Opening& o, Status& st) {
  RunSetup& s = o.s;
  bool given = false;
  float length = 0.0f;
  // Unlike the figures, percent and criterion, this setting has no command line form; the Command
  // file is its one source.
  if (value_real(o, "minimum subinterval length =", 5, given, length, st)) return true;
  if (given) {
    // Negating isgreater refuses zero, negative lengths and NaN in one test. No upper bound is
    // applied here.
    if (!std::isgreater(length, 0.0f)) {
      if (say(R"(\n \%\% Minimum subinterval length must be positive.)", st)) return true;
      return fail("E-Unexpected Min subinterval length", st);
    }
    s.min_subinterval_length = length;
    if (say_real(R"((Minimum subinterval length set at %r.))", length, st)) return true;
  } else {
    s.min_subinterval_length = 1.0e-6f;
    if (say_real(R"((Using default minimum subinterval length of %r.))", 1.0e-6f, st))
      return true;
  }
  return false;
}

// What to do when the minimum subinterval length fails.
bool read_minimum_subinterval_fails(Opening& o, Status& st) {
  RunSetup& s = o.s;
  bool given = false;
  std::string word;
  if (value_word(o, "minimum subinterval fails =", 5, given, word, st)) return true;
  if (given) {
    static constexpr WordChoice kFails[] = {
        {"stop", 's', R"((Will STOP if minimum subinterval length fails.))"},
        {"continue", 'c', R"((Will CONTINUE if minimum subinterval length fails.))"},
    };
    bool known = false;
    // The letter goes straight into the setup record; on an unknown word choose_word leaves the
    // old letter, and the failure below ends the reading.
    if (choose_word(lower_word(word), kFails, s.min_subinterval_fails, known, st)) return true;
    if (!known) {
      if (say1(R"( \%\% Unexpected "minimum subinterval fails =" value - %s.)",
               "expect 'stop' or 'continue'", 0, st))
        return true;
      return fail("E-Unexpected min subint fails value", st);
    }
  } else {
    s.min_subinterval_fails = 's';
    if (say1(R"((Will STOP %s if minimum subinterval length fails.))", "- the default -", 0, st))
      return true;
  }
  return false;
}

bool read_accuracy(Opening& o, Status& st) {
  RunSetup& s = o.s;
  // Scaling is independent of automatic accuracy and therefore read before the early return below;
  // otherwise runs without automatic accuracy would not get their scaling statement read.
  CMPYN("scale equations", s.scale_equations, "The equations will be scaled before solving",
        "The equations will not be scaled before solving", o.cm, st);
  if (failed(st)) return true;
  bool aa = false;
  if (o.w.automatic_accuracy) {
    if (say(R"([Doing automatic accuracy (command line)])", st)) return true;
    aa = true;
  } else {
    CMPYN("automatic accuracy", aa, "Automatic accuracy testing will be done",
          "Automatic accuracy testing will not be done", o.cm, st);
    if (failed(st)) return true;
  }
  // This must be stored before the later readers run: the range tests, the default step counts,
  // the check for three counts, the default subintervals and Johansen's method all test it from
  // the shared record.
  kvrcw1().automatic_accuracy = aa;
  if (!aa) return false;
  // The chain stops at the first reader that answers true, so the order here is also the order of
  // the lines written. None of these statements is looked up when automatic accuracy is off.
  return read_accuracy_figures(o, st) || read_accuracy_percent(o, st) ||
         read_accuracy_criterion(o, st) || read_minimum_subinterval(o, st) ||
         read_minimum_subinterval_fails(o, st);
}

// ---- Range test of updated values -------------------------------------------

bool read_updated_range_test(Opening& o, Status& st) {
  const bool aa = kvrcw1().automatic_accuracy;
  kvrcw2().updated_range_test = aa ? 'b' : 'w';
  bool given = false;
  std::string word;
  if (value_word(o, "range test updated values =", 6, given, word, st)) return true;
  // Without a statement the default word takes the same path as one that was read, so the letter
  // and the echoed line cannot disagree: "both" with automatic accuracy, "warn" without it.
  const std::string w = given ? lower_word(word) : std::string(aa ? "both" : "warn");
  static constexpr WordChoice kTests[] = {
      {"updated", 'u', R"((Will only range test updated values.))"},
      {"extrapolated", 'e', R"((Will only range test extrapolated updated values.))"},
      {"both", 'b', R"((Will range test both updated and extrapolated values.))"},
      {"no", 'n', R"((Will range test neither updated nor extrapolated values.))"},
  };
  bool known = false;
  if (choose_word(w, kTests, kvrcw2().updated_range_test, known, st)) return true;
  if (known) return false;
  // "warn" is kept out of the table because its line has a %s to fill, and choose_word writes
  // lines through say, which passes no text.
  if (w == "warn") {
    kvrcw2().updated_range_test = 'w';
    return say1(R"((Range test of updated or extrapolated values will %s.))", "produce warnings",
                0, st);
  }
  if (say1(R"( \%\% Unexpected "range test updated values =" value.\n %s.)",
           "   Expect 'updated', 'extrapolated', 'both', 'no' or 'warn'", 0, st))
    return true;
  return fail("E-Unexpected range test upd values", st);
}

// ---- The method -------------------------------------------------------------

bool read_method(Opening& o, Status& st) {
  RunSetup& s = o.s;
  char letter = 'g';
  if (o.w.method_given) {
    // Judged by its first character, in either case; a word that names no
    // method is refused rather than taken as Johansen's method.
    const char first = o.w.method.empty() ? ' ' : o.w.method[0];
    const char c = ascii_lower(first);
    // The blank in this list lets an empty word, or one that starts with a blank, count as no
    // choice and become 'g' below. "Euler" gives 'e' and passes, while "xyz" gives 'x' and is
    // refused.
    if (std::string_view("jemgpn ").find(c) == std::string_view::npos) {
      if (say1(R"(\n \%\% Unexpected method "%t" on the command line.)", o.w.method, 0, st))
        return true;
      return fail("E-Unexpected method on command line", st);
    }
    letter = c == ' ' ? 'g' : c;
    if (say1(R"([Method is "%t" (command line)])", o.w.method, 0, st)) return true;
  } else {
    bool found = false;
    char ch = 'g';
    // When the statement is not found, letter keeps its initial 'g', so Gragg's method is the
    // default. The same letters are accepted as on the command line, except for the blank.
    CMPSOC("method =", 3, "jemgpn", found, ch, o.cm, st);
    if (failed(st)) return true;
    if (found) letter = ch;
  }
  // Kept beside the method's text because that text is not unique: both Newton and Johansen runs
  // store "euler". Later steps branch on this letter.
  o.method_letter = letter;
  switch (letter) {
    case 'g': fassign(s.method, "gragg"); break;
    case 'e': fassign(s.method, "euler"); break;
    case 'm': fassign(s.method, "midpt"); break;
    case 'p': fassign(s.method, "path"); break;
    // A Newton run is an euler run with corrections, so the method's text is "euler" and the flags
    // carry the difference. check_steps relies on s.newton to report the method correctly and to
    // allow one step count.
    case 'n': {
      fassign(s.method, "euler");
      newtl().method_newton = true;
      newtl().ask_at_terminal = false;
      s.newton = true;
      break;
    }
    default: break;  // 'j': Johansen's method (take_johansen)
  }
  return false;
}

// ---- Newton statements and step counts --------------------------------------

bool read_newton_statements(Opening& o, Status& st) {
  const bool newton = o.method_letter == 'n';
  bool given = false;
  std::string word;
  if (value_word(o, "newton shock =", 4, given, word, st)) return true;
  // A Newton statement under another method is an error and not ignored, so the user learns that
  // it would have no effect. The two step count statements below follow the same rule.
  if (given && !newton) {
    QXTO2(R"(\n \%\% For Command file statement "newton shock =...")",
          R"(     method must be newton.)", "", "", 0, 0, st);
    if (failed(st)) return true;
    return fail("E - wrong method for newton shock command", st);
  }
  // This refers to the shared record, so the assignments below take effect outside this function.
  // Without a "newton shock =" statement the letter found on entry stays and decides which line is
  // written.
  char& mode = ctx().part<NEWTC>().word1;
  if (given) {
    // Only the first character is judged, in either case, so "Yes" and "y" both select the
    // correction mode.
    if (word[0] == 'y' || word[0] == 'Y') {
      mode = 'c';
    } else if (word[0] == 'n' || word[0] == 'N') {
      mode = 'u';
    } else {
      if (say(R"(\n \%\% Expect yes or no after "newton shock =" )", st)) return true;
      return fail("E-Newton shock not = yes/no", st);
    }
  }
  if (newton) {
    if (say(mode == 'u' ? R"(   (Usual shocks for each euler step.))"
                        : R"(   (Newton correction added to shocks for each euler step.))",
            st))
      return true;
  }

  NEWTI& counts = newti();
  int32_t value = 0;
  // given and value are reused from one statement to the next. That works because the lookup's
  // answer is tested before the next one overwrites it.
  if (value_integer(o, "newton steps-per-euler =", 4, given, value, st)) return true;
  if (given && !newton) {
    QXTO2(R"(\n \%\% For Command file statement %s)", R"(     method must be newton.)",
          R"("newton steps-per-euler =...")", "", 0, 0, st);
    if (failed(st)) return true;
    return fail("E - wrong method for newton step-per-euler command", st);
  }
  if (newton_count(given, newton, value, counts.steps_per_euler,
                   {R"(\n \%\% Newton steps-per-euler must > or = 0.)",
                    "E-Unexpected Newton steps-per-euler",
                    R"(   (Newton steps-per-euler set at %i.))",
                    R"(   (Using default Newton steps-per-euler of %i.))"},
                   st))
    return true;

  if (value_integer(o, "newton extra-steps-at-end =", 4, given, value, st)) return true;
  if (given && !newton) {
    QXTO2(R"(\n \%\% For CMF statement "newton extra-steps-at-end =...")",
          R"(     method must be newton.)", "", "", 0, 0, st);
    if (failed(st)) return true;
    return fail(R"(E - wrong method for "newton extra-steps-at-end" command)", st);
  }
  if (newton_count(given, newton, value, counts.extra_steps_at_end,
                   {R"(\n \%\% Newton steps after final step must be > or = 0.)",
                    "E-Unexpected Newton extra-steps-at-end",
                    R"(   (Newton extra-steps-at-end set at %i.))",
                    R"(   (Using default Newton extra-steps-at-end of %i.))"},
                   st))
    return true;

  // The separate NWT choices conflict with "method = newton" and are refused here. Under the other
  // methods this test is skipped.
  if (newton) {
    if (newtl().newton_option || newtl().nwt_statement) {
      if (say1(R"(\n \%\% NWT = yes ; or NWT option can not be used %s)",
               R"(with "method = newton" statement.)", 0, st))
        return true;
      return fail("E-NWT not needed with method=newton", st);
    }
  }
  return false;
}

bool read_steps_statement(Opening& o, Status& st) {
  RunSetup& s = o.s;
  int64_t num = 0;
  CMGNCK("steps =", num, o.cm, st);
  if (failed(st)) return true;
  // Zero means that no "steps =" statement was found. Automatic accuracy then takes 2, 4 and 6,
  // which meet all later checks: three counts, strictly increasing, and all even as Gragg's method
  // and the midpoint method need.
  if (num == 0) {
    if (kvrcw1().automatic_accuracy) {
      s.steps = {2, 4, 6};
      kvpf1().calculations = 3;
      return false;
    }
    QXTOG('t', 0, R"(\n \%\% Number of steps has not been specified.)",
          R"(\n (Put a statement of the form)", R"(\n  "steps = ... ;"\n%s)",
          " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return true;
    return fail("E-Number of steps not specified", st);
  }
  o.steps_statement = num;
  // The words after "steps" and "=", up to ";".
  int32_t count = 0;
  std::string word(20, ' ');
  int64_t pos = 1;
  // The first call passes over two words, the keyword and the equals sign; skip is then set to 0
  // so that later calls take each word in turn.
  int32_t skip = 2;
  for (;;) {
    int64_t next = 0;
    CMGNWC(word, num, pos, next, skip, o.cm, st);
    if (failed(st)) return true;
    // next lies just past the word, so taking off the word's length gives its first character,
    // where the fault display points. With next at 11 and the word "12", first is 9.
    const int64_t first = next - KRSLL(word);
    skip = 0;
    pos = next;
    if (fequal(word, ";")) {
      if (count > 0) break;
      statement_fault(o.cm, num, FaultPlace::offset(first),
                      {{.piece1 = R"( \%\% No step numbers present.)"}}, "E-No step numbers", kName,
                      st);
      return true;
    }
    // Tested before the word is converted and stored. This keeps count a valid index into steps,
    // and a surplus word is reported as too many solutions even when it is not a number.
    if (count == kMaxCalculations) {
      statement_fault(o.cm, num, FaultPlace::offset(first),
                      {{.piece1 = R"( \%\% At most %i separate solutions are allowed.)",
                        .int1 = kMaxCalculations}},
                      "E-Too many solutions requested", kName, st);
      return true;
    }
    bool valid = false;
    int32_t value = 0;
    QXCTIP(word, valid, value, st);
    if (failed(st)) return true;
    if (!valid) {
      statement_fault(o.cm, num, FaultPlace::offset(first),
                      {{.piece1 = R"( \%\% Integer number of steps expected but not found.)"}},
                      "E-integer steps expected", kName, st);
      return true;
    }
    // The size of the number is not examined here: order and parity are checked in check_steps,
    // and counts below 1 are refused at the end of read_subintervals.
    s.steps[static_cast<std::size_t>(count++)] = value;
  }
  kvpf1().calculations = count;
  return false;
}

// f: a steps list on the command line.  Answers through given whether one
// was there.
bool read_command_line_steps(Opening& o, bool& given, Status& st) {
  given = o.w.steps_given;
  if (!given) return false;
  const std::string_view text = std::string_view(o.w.steps).substr(0, 40);
  // Room for 20 values, more than a run may have, lets a list that is too long be read and refused
  // instead of being cut to a length that looks valid.
  std::array<int32_t, 20> values{};
  int32_t count = 0;
  bool all_read = false;
  QXPLI(text, static_cast<int32_t>(values.size()), count, values, all_read, st);
  if (failed(st)) return true;
  if (!all_read || count < 1 || count > kMaxCalculations)
    return fail(R"(E-Expect up to 3 integers after "-steps=" on command line)", st);
  // The list replaces the counts from the "steps =" statement, and the number of calculations with
  // them. Nothing is copied until the whole list has been accepted, so a refused list leaves the
  // earlier counts as they were.
  for (int32_t i = 0; i < count; ++i)
    o.s.steps[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
  kvpf1().calculations = count;
  return say1(R"( [Steps set as %t (from command line).])", text, 0, st);
}

// g: the calculations chosen on the command line.
bool read_selection(Opening& o, Status& st) {
  if (!o.w.msc_given) return false;
  const std::string_view text = sig(o.w.msc);
  if (text == " " || text.empty()) return fail("E-No values after -msc= on command line", st);
  auto& steps = o.s.steps;
  // A reference to the shared count: assigning n below changes the number of calculations that the
  // later checks see.
  int32_t& n = kvpf1().calculations;
  // The calculations named, each of which must have a count.
  bool good = false;
  // One digit picks a single calculation and moves its count to the front. With steps 2, 4, 6 the
  // text "3" leaves steps[0] = 6 and n = 1; with only two calculations it is refused.
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') {
    const int32_t k = text[0] - '0';
    if (k <= n) {
      steps[0] = steps[static_cast<std::size_t>(k - 1)];
      n = 1;
      good = true;
    }
  } else if (text == "12" || text == "13" || text == "23") {
    // In the three pairs accepted the second digit is the larger, so testing b against n covers a
    // as well. With steps 2, 4, 6 the text "23" gives 4 and 6.
    const int32_t a = text[0] - '0';
    const int32_t b = text[1] - '0';
    if (b <= n) {
      const int32_t first = steps[static_cast<std::size_t>(a - 1)];
      const int32_t second = steps[static_cast<std::size_t>(b - 1)];
      steps[0] = first;
      steps[1] = second;
      n = 2;
      good = true;
    }
  }
  if (!good) {
    std::string status = R"(E-Unexpected value after "msc=" on command line:)";
    status += text;
    return fail(status, st);
  }
  if (n == 2) {
    QXTO2I(R"( [Doing %i and %i-step solutions (from command line).])", R"(\x)", steps[0],
           steps[1], st);
    return failed(st);
  }
  return say1(R"( [Doing a single %i-step solution (from command line).])", "", steps[0], st);
}

// A path run does one 1-step calculation, the only path run the history
// of the run's files can describe (KVWHS names no method for it); a steps
// list on the command line that makes it anything else is the user's
// error, refused before any file is opened.
bool path_keeps_one_step(const Opening& o, Status& st) {
  if (kvpf1().calculations == 1 && o.s.steps[0] == 1) return false;
  QXTO2(R"( \%\% The path method does a single 1-step calculation, so)",
        R"(\n    "-steps=%t" on the command line cannot be used with it.)",
        std::string_view(o.w.steps).substr(0, 40), "", 0, 0, st);
  if (failed(st)) return true;
  return fail("E-Steps list with the path method", st);
}

// 6 (g, e, m, n; p from f on): the Newton statements, the steps and the
// selections with their checks.
bool read_steps(Opening& o, Status& st) {
  RunSetup& s = o.s;
  const bool path = o.method_letter == 'p';
  if (path) {
    kvpf1().calculations = 1;
    s.steps[0] = 1;
  } else {
    if (read_newton_statements(o, st)) return true;
    // The statement is read before the command line list. Without automatic accuracy it must
    // therefore be present, even when "-steps=" goes on to replace its numbers.
    if (read_steps_statement(o, st)) return true;
  }
  bool listed = false;
  if (read_command_line_steps(o, listed, st)) return true;
  // A "-msc=" selection is looked at only when no "-steps=" list was given. On a path run there is
  // one calculation to choose from, so "1" is the one selection that passes.
  if (!listed && read_selection(o, st)) return true;
  if (path) return path_keeps_one_step(o, st);

  // A fault of the counts is shown under the "steps =" statement when one
  // was read (steps_statement 0 shows the message alone).
  if (kvrcw1().automatic_accuracy && kvpf1().calculations != kMaxCalculations) {
    // The count tested is the one left after the command line was applied, so choosing one or two
    // calculations with "-msc=" is refused here as well when automatic accuracy is on.
    statement_fault(o.cm, o.steps_statement, FaultPlace::offset(1),
                    {{.piece1 = R"( \%\% Three different step numbers are required if \n%s)",
                      .text1 = "  you specify step numbers and automatic accuracy."}},
                    "E-Unexpected number of steps specified", kName, st);
    return true;
  }
  // The first statement was used up when it was read, so a nonzero answer to the same lookup now
  // means that the Command file holds another one.
  int64_t second = 0;
  CMGNCK("steps =", second, o.cm, st);
  if (failed(st)) return true;
  if (second != 0) {
    if (say1(R"(\n \%\% Only one "steps = ... ;" statement is allowed %s)", "in a Command file.",
             0, st))
      return true;
    return fail("E-Two 'STEPS =' statements", st);
  }
  return false;
}

// ---- Report and check the step counts ---------------------------------------

bool check_steps(Opening& o, Status& st) {
  RunSetup& s = o.s;
  const int32_t n = kvpf1().calculations;
  // Takes the calculation's number from 1, as the messages do, and shifts it to the array's index.
  const auto count = [&](int32_t i) { return s.steps[static_cast<std::size_t>(i - 1)]; };
  // Set here, after the command line has had its say, because "-steps=" and "-msc=" can change the
  // number of calculations.
  s.extrapolating = n > 1;
  if (s.newton) {
    if (say(R"(\n (Method is newton.))", st)) return true;
  } else if (say1(R"(\n (Method is %t.))", s.method, 0, st)) {
    return true;
  }
  if (s.newton && n > 1) {
    statement_fault(o.cm, o.steps_statement, FaultPlace::offset(1),
                    {{.piece1 = R"( \%\% For Newton's method, only one number %s not %i.)",
                      .text1 = " after steps is allowed,",
                      .int1 = n}},
                    "E-Newton's method and nmstsl > 1", kName, st);
    return true;
  }
  // Each count is compared with its successor and must be strictly smaller: 2, 4, 6 passes, while
  // 2, 2 and 4, 2 are refused. A single calculation skips the loop.
  for (int32_t i = 1; i < n; ++i) {
    if (count(i) < count(i + 1)) continue;
    statement_fault(o.cm, o.steps_statement, FaultPlace::offset(1),
                    {{.piece1 = R"( \%\% Numbers of steps must be in increasing order.)"}},
                    "E-Step numbers not in increasing order", kName, st);
    return true;
  }
  // Gragg's method and the midpoint method need counts of one parity. Each is compared with the
  // first: 2, 4, 6 and 1, 3, 5 pass, 2, 3 is refused. Euler and path runs are not tested.
  if (o.method_letter == 'g' || o.method_letter == 'm') {
    for (int32_t i = 2; i <= n; ++i) {
      if (count(i) % 2 == count(1) % 2) continue;
      statement_fault(o.cm, o.steps_statement, FaultPlace::offset(1),
                      {{.piece1 = R"( \%\% For this method, all step numbers %s)",
                        .text1 = "must be even or all must be odd."}},
                      "E-Step numbers inconsistent", kName, st);
      return true;
    }
  }
  // Three counts must be shown but QXTOG takes two integers, so the first is turned into digits
  // and passed as text, cut to the length QXPITC reports.
  if (n == 3) {
    std::string digits(11, ' ');
    int32_t length = 0;
    QXPITC(count(1), digits, length, st);
    if (failed(st)) return true;
    QXTOG('t', 0, R"( (Extrapolating from %s, %i and %i-step solutions.))", R"(\x)", R"(\x)",
          std::string_view(digits).substr(0, static_cast<std::size_t>(length)), " ", " ",
          count(2), count(3), 0.0f, 0.0f, st);
    if (failed(st)) return true;
  } else if (n == 2) {
    QXTO2I(R"( (Extrapolating from %i and %i-step solutions.))", R"(\x)", count(1), count(2), st);
    if (failed(st)) return true;
  } else {
    if (say1(R"( (Doing a single %i-step %t solution.))", s.method, count(1), st)) return true;
    if (s.newton) {
      QXTO2I(R"( (Each euler step followed by %i newton corrections,)",
             R"(  with %i extra newton corrections after the last step.))",
             newti().steps_per_euler, newti().extra_steps_at_end, st);
      if (failed(st)) return true;
    }
  }
  return false;
}

// ---- Subintervals -----------------------------------------------------------

bool read_subintervals(Opening& o, Status& st) {
  const bool path = o.method_letter == 'p';
  bool given = false;
  int32_t value = 0;
  if (o.w.subintervals_given) {
    given = true;
    value = o.w.subintervals;
    if (say1(R"([Using %i subintervals (command line)])", "", value, st)) return true;
  } else if (value_integer(o, "subintervals =", 3, given, value, st)) {
    return true;
  }
  // With automatic accuracy the run starts from 2 subintervals. Without it nothing is stored here,
  // and the shared record keeps the value it had.
  if (!given) {
    if (kvrcw1().automatic_accuracy) {
      kvpf1().subintervals = 2;
      if (say(R"((Setting 2 subintervals initially, by default.))", st)) return true;
    }
  } else if (value < 1) {
    QXTO2(R"(\n \%\% Error in "subintervals =" statement in Command file:)",
          R"(\n  Number of subintervals must be at least 1.)", "", "", 0, 0, st);
    if (failed(st)) return true;
    return fail("E-Subinterval number problem", st);
  } else {
    kvpf1().subintervals = value;
    // Several subintervals need an extrapolated run or the path method. With steps 2, 4, 6 a value
    // of 5 is accepted; with a single calculation 5 is refused, while 1 is accepted without a
    // line.
    if (kvpf1().calculations > 1 || path) {
      if (say1(R"(\n (Number of subintervals is %i.))", "", value, st)) return true;
    } else if (value > 1) {
      QXTOG('t', 0, R"(\n \%\% You have specified %i subintervals but are only\n%s.)",
            R"(\n  You must extrapolate from 2 or 3 multi-step \n%s.)", R"(\x)",
            "    doing a single multi-step calculation",
            "   calculations when you specify more than one subinterval", " ", value, 0, 0.0f,
            0.0f, st);
      if (failed(st)) return true;
      return fail("E-Subinterval/steps problem", st);
    }
  }
  // Every count must be at least one, a single one too.  The statements
  // read are used up, so the reading cannot start again.
  for (int32_t i = 1; i <= kvpf1().calculations; ++i) {
    if (o.s.steps[static_cast<std::size_t>(i - 1)] >= 1) continue;
    if (say(R"( Each answer must be at least one.)", st)) return true;
    return fail("E-Unexpected input in non-recovery mode", st);
  }
  return false;
}

// ---- Johansen's method ------------------------------------------------------

bool take_johansen(Opening& o, Status& st) {
  // The method is set up as one euler calculation of one step. The caller returns with this
  // result, so the Newton, steps and subintervals statements are not read for such a run.
  RunSetup& s = o.s;
  kvpf1().calculations = 1;
  s.steps[0] = 1;
  s.extrapolating = false;
  fassign(s.method, "euler");
  if (o.command_file && say(R"(\n (Using Johansen's method.))", st)) return true;
  // Automatic accuracy was read before the method was known, so the clash between the two can be
  // found only now.
  if (kvrcw1().automatic_accuracy) {
    if (say1(R"( \%\% Automatic accuracy cannot be used %s)", "with Johansen's method", 0, st))
      return true;
    return fail("E-Johansen and auto accuracy inconsistent", st);
  }
  return false;
}

}  // namespace

bool reserve_units(Opening& o, Status& st) {
  struct Reserved {
    const char* description;
    int32_t* unit;
  };
  KVUN1& u = kvun1();
  // Each row points at the field of a shared record that receives the unit. The loop asks for
  // units in this order, so a new unit needs one more row and no other change.
  const Reserved table[] = {
      {"EQSUN ", &u.eqsun},     {"DSPUN ", &u.dspun},     {"BCVUN ", &u.bcvun},
      {"CWKUN ", &u.cwkun},     {"SWKUN ", &u.swkun},     {"PWKUN ", &u.pwkun},
      {"SLNUN ", &u.slnun},     {"DWKUN ", &u.dwkun},     {"IWKUN ", &u.iwkun},
      {"SLXUN ", &u.slxun},     {"EWKUN ", &u.ewkun},     {"UWUN  ", &u.uwun},
      {"ENVUN ", &u.envun},     {"SHUN  ", &u.shun},      {"UXUN1 ", &u.uxun1},
      {"UXUN2 ", &u.uxun2},     {"UXUN3 ", &u.uxun3},     {"UXUN4 ", &u.uxun4},
      {"RDTUN ", &rdti().unit}, {"E2KUN ", &e2wk().unit}, {"PNSUN ", &u.pnsun},
      {"ENSUN ", &u.ensun},     {"SBTUN ", &u.sbtun},
  };
  for (const Reserved& r : table) {
    if (new_unit(r.description, *r.unit, st)) return true;
    // The row is recognised by the address of its field, not by its description. These two units
    // have a spare beside them, which is reset to -1 once the unit itself has been obtained.
    if (r.unit == &u.eqsun) u.eqsun_spare = -1;
    if (r.unit == &u.dspun) u.dspun_spare = -1;
  }
  struct Suffix {
    const char* codeword;
    std::string* suffix;
  };
  const Suffix suffixes[] = {{"eq", &o.eq_suffix},   {"sln", &o.sln_suffix}, {"xac", &o.xac_suffix},
                             {"ewk", &o.ewk_suffix}, {"uwk", &o.uwk_suffix}, {"swk", &o.swk_suffix},
                             {"pwk", &o.pwk_suffix}, {"dwk", &o.dwk_suffix}, {"iwk", &o.iwk_suffix}};
  // The suffixes go into the Opening object. The length QXSUF reports is not kept, as the string
  // is all that is stored here.
  for (const Suffix& x : suffixes) {
    int32_t length = 0;
    QXSUF(x.codeword, *x.suffix, length, st);
    if (failed(st)) return true;
  }
  return false;
}

// The order matters. Automatic accuracy comes first because the later readers test it; the method
// must be known before the steps, since Newton, path and Johansen runs treat them differently; and
// the subintervals depend on the final number of calculations. A true answer stops the sequence,
// with the reason in st.
bool read_simulation_options(Opening& o, Status& st) {
  if (read_accuracy(o, st)) return true;
  if (read_updated_range_test(o, st)) return true;
  if (read_method(o, st)) return true;
  if (o.method_letter == 'j') return take_johansen(o, st);
  if (read_steps(o, st)) return true;
  if (check_steps(o, st)) return true;
  return read_subintervals(o, st);
}

bool read_options_of_every_run(Opening& o, Status& st) {
  const bool aa = kvrcw1().automatic_accuracy;
  kvrcw2().initial_range_test = aa ? 'y' : 'w';
  bool given = false;
  std::string word;
  if (o.command_file && value_word(o, "range test initial values =", 6, given, word, st))
    return true;
  // Without a Command file no lookup is made and given stays false, so the default applies: "yes"
  // under automatic accuracy, "warn" otherwise. The default takes the same branches as a word that
  // was read, and its line is written too.
  const std::string w = given ? lower_word(word) : std::string(aa ? "yes" : "warn");
  if (w == "yes") {
    kvrcw2().initial_range_test = 'y';
    if (say(R"((Will range test initial values.))", st)) return true;
  } else if (w == "no") {
    kvrcw2().initial_range_test = 'n';
    if (say(R"((Will not range test initial values.))", st)) return true;
  } else if (w == "warn") {
    kvrcw2().initial_range_test = 'w';
    if (say(R"((Range test of initial values will produce warnings.))", st)) return true;
  } else {
    if (say1(R"( \%\% Unexpected "range test initial values =" value.\n %s.)",
             "   Expect 'yes' or 'no' or 'warn'", 0, st))
      return true;
    return fail("E-Unexpected range test initial values", st);
  }
  if (!o.command_file) return false;
  int64_t num = 0;
  CMGNCK("BCV file =", num, o.cm, st);
  if (failed(st)) return true;
  // Zero means the statement is absent, which is the good case. Its mere presence is refused,
  // whatever file it names.
  if (num == 0) return false;
  QXTO2(R"(\%\% BCV files are no longer produced so "BCV file =")",
        R"(\n    statements are no lonber allowed on a Command file.\n%t)",
        "     Please delete that statement.", "", 0, 0, st);
  if (failed(st)) return true;
  return fail("E-BCV files no longer produced", st);
}

}  // namespace run_file_opening

// Runs the steps in a fixed order and returns at the first failure, leaving the reason in st.
// Units and suffixes are reserved before any option is read, and the options are settled before
// any result or work file is opened, so a bad option is refused while no such file exists yet.
void KVONDF(RunSetup& setup, const OptionWords& words, QXCM& cm, Status& st) {
  using namespace run_file_opening;
  Opening o(setup, words, cm);
  // No IOU files yet; recovery mode and the Command file.
  niouf() = 0;
  QXREC(o.recovery, st);
  if (failed(st)) return;
  QXCMDF(o.command_file, st);
  if (failed(st)) return;
  // The record-length limits, and the record length of direct-access work
  // files; the units the run's files are opened on.
  const std::pair<const char*, int32_t*> limits[] = {{"mmrli", &kvpf1().integer_record_limit},
                                                     {"mmrlr", &kvpf1().real_record_limit},
                                                     {"mmrlch", &kvpf1().character_record_limit},
                                                     {"mmrdr", &setup.MMRDR}};
  // Each key's value goes straight into the field paired with it: three limits in the shared
  // record, the last in the setup.
  for (const auto& [key, value] : limits) {
    QXBNF1(key, *value, st);
    if (failed(st)) return;
  }
  if (reserve_units(o, st)) return;
  // Equations and simulations need a Command file.
  if (setup.forms_equations && !o.command_file) {
    QXTO1(R"( \%\% You must use a Command file when there\n%t)",
          "     are Equations in the WEP file.", 0, st);
    // If writing the message itself failed, that failure stays in st and is not replaced by the
    // status below.
    if (failed(st)) return;
    fail("E-Must use Command file", st);
    return;
  }
  if (setup.doing_simulation && !o.command_file) {
    QXTO1(R"( \%\% You must use a Command file when\n%t)", "     doing a simulation.", 0, st);
    if (failed(st)) return;
    fail("E-Must use Command file", st);
    return;
  }
  // The Command file's root.
  if (o.command_file) {
    KVCMRT(o.root_found, o.root, o.root_length, st);
    if (failed(st)) return;
  }
  // The defaults of the simulation options and the run's file names.
  fassign(setup.method, "");
  // These defaults must come before the options are read. A run without a simulation skips
  // read_simulation_options and keeps them, and read_options_of_every_run then finds automatic
  // accuracy off instead of a value from earlier.
  kvpf1().calculations = 1;
  setup.extrapolating = false;
  kvrcw1().automatic_accuracy = false;
  setup.accuracy_figures = 4;
  setup.accuracy_percent = 80.0f;
  setup.accuracy_criterion = 'd';
  setup.min_subinterval_length = 1.0e-6f;
  setup.min_subinterval_fails = 's';
  kvrcw2().updated_range_test = 'b';
  kvrcw2().initial_range_test = 'y';
  setup.scale_equations = false;
  for (RunFileName* f : {&setup.equations, &setup.display, &setup.existing_slc, &setup.solution}) {
    // A name not yet chosen is stored as blank text with length 1, not 0.
    fassign(f->name, "");
    f->length = 1;
  }
  // The simulation options, the options of every run, the result files
  // and the work files.
  if (setup.doing_simulation && read_simulation_options(o, st)) return;
  // Comes after the simulation options because its default word depends on whether they switched
  // automatic accuracy on.
  if (read_options_of_every_run(o, st)) return;
  if (open_result_files(o, st)) return;
  // The last step: a failure is left in st for the caller, and nothing follows that would have to
  // be skipped.
  open_work_files(o, st);
}

// Tests the combinations one after another and reports the first that rules automatic accuracy
// out, so a run with several conflicts shows one message. When none applies, st is left alone and
// nothing is written.
void KVCAA(bool newton, bool lmc, bool ecs, bool scs, bool ucs, bool final_updates, char sup,
           char ssl, Status& st) {
  constexpr std::string_view kCaa = "KVCAA";
  // Writes the message first and records the status after it; when the message cannot be written,
  // its own failure is kept. The lambda returns nothing, which lets each test below leave with
  // "return refuse(...)".
  const auto refuse = [&](std::string_view tmpl, std::string_view text, std::string_view status) {
    QXTO1(tmpl, text, 0, st);
    if (trace_failed(st, kCaa)) return;
    fail_traced(status, kCaa, st);
  };
  if (newton)
    return refuse(R"(\n \%\% Automatic accuracy cannot be used with %s)", "Newton's method.",
                  "E-Aut acc and Newton incompatible");
  if (lmc || ecs || scs || ucs)
    return refuse(R"(\n \%\% Automatic accuracy cannot be used with \n%s)",
                  " low memory options LMC,ECS,SCS,UCS.",
                  "E-Aut acc and low memory options incompatible");
  if (!final_updates)
    return refuse(R"(\n \%\% Automatic accuracy cannot be used when %s)",
                  "not doing final updates.", "E-Aut acc and NUD incompatible");
  // Both letters must be a lower case 'n' for the run to go on; any other letter in either one, an
  // upper case 'N' included, counts as selected.
  if (sup != 'n' || ssl != 'n')
    return refuse(R"(\n \%\% Automatic accuracy cannot be used when %s)",
                  "SUP or SSL are selected.", "E-Aut acc and SUP,SSL incompatible");
}

}  // namespace morvick
