// KVOPCF's entry, its LOG file and the switches up to the file names the
// Command file gives; CMDBOP, the debug statement.
#include "cmdfile/option_statements.h"

#include <algorithm>
#include <string>

#include "cmdfile/derived_names.h"
#include "cmdfile/display_options.h"
#include "cmdfile/option_statement_steps.h"
#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "help/manual_refs.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/file_roles.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"

namespace morvick {

namespace {

// "log file = <name> ;" and "log only = <name> ;".
bool log_file(OptionPass& p) {
  // Both statements are read before either is acted on, so giving the two together can be refused
  // whatever their order in the Command file.
  Status& st = p.st;
  bool with_file = false, only = false;
  std::string file_name(512, ' '), only_name(512, ' ');
  if (!option_word(p, "log file =", 4, with_file, file_name) ||
      !option_word(p, "log only =", 4, only, only_name))
    return false;
  // The reason is written out here, so the status carries just kNonRecovery.
  if (with_file && only) {
    QXTO(R"(\n "LOG FILE =" and "LOG ONLY =" cannot both occur.)", st);
    if (!option_ok(p)) return false;
    return option_fail(p, kNonRecovery);
  }
  const MSLAVE& servant = ctx().part<MSLAVE>();
  // A servant goes on even with neither statement, because its log name comes from MSLAVE. Any
  // other run without a statement leaves here with its log and temporary_log untouched.
  if (!with_file && !only && !servant.servant) return true;

  // The letter goes to QXSLOG: 'b' for log and terminal together, 'l' for the log alone. A
  // servant's own name wins over a name in the Command file, and its letter stays 'b' even when
  // "log only =" is given.
  char letter = 'b';
  std::string name(512, ' ');
  if (servant.servant) {
    fassign(name, servant.log_file);
  } else if (only) {
    letter = 'l';
    name = only_name;
  } else {
    name = file_name;
  }
  // QXLOG overwrites the 'n', which stands for no log open.
  char state = 'n';
  int32_t current = 0;
  QXLOG(state, current, st);
  if (!option_ok(p)) return false;
  // An open log rules out a new one, except when it is the temporary log, which is replaced by the
  // file opened below.
  if (!p.o.temporary_log && state != 'n') {
    if (!option_say(p, R"(\n \%\% LOG file command invalid since a %s.)",
                    "log file is already open."))
      return false;
    return option_fail(p, "E-Log command invalid");
  }
  // The unit is taken before the name is settled. The two refusals below that concern the file
  // itself, not free and not opened, end it again.
  int32_t unit = 0;
  std::string description = "LOGUN ";
  QXUNI2("new", unit, description, st);
  if (!option_ok(p)) return false;
  QXTO(letter == 'b' ? R"(\n (Writing output to log file, and also to the terminal.))"
                     : R"(\n (Writing output to log file only.))",
       st);
  if (!option_ok(p)) return false;
  // "<cmf>" is replaced before the test for "yes", so that test sees the finished name.
  QXREPS("cmf", p.cmf_suffix, p.stem, name, st);
  if (!option_ok(p)) return false;
  // "yes", in upper or lower case, asks for a log named after the Command file. A servant's name
  // is exempt and is taken literally.
  if (KRSLL(name) == 3 && !servant.servant && equal_ignoring_case(name, "yes")) {
    if (!p.cmf_suffix) {
      QXTO1(letter == 'b' ? R"(\n \%\% "log file = yes ;" statement not allowed\n%s)"
                          : R"(\n \%\% "log only = yes ;" statement not allowed\n%s)",
            R"(    because Command file name does not end with ".CMF".)", 0, st);
      if (!option_ok(p)) return false;
      return option_fail(p, "E-\"Log=yes\" problem");
    }
    // With the Command file "run1.cmf" the stem is "run1" and the log becomes "run1.log".
    std::string stem_log(p.stem);
    stem_log += ".log";
    fassign(name, stem_log);
  }
  // The LOG may replace no file the run reads or writes otherwise.
  if (!run_file_is_free("LOG file", name, FileUse::output, FileGroup::log, "KVOPCF", st)) {
    // The unit is ended under a separate status, so st still holds what run_file_is_free left in
    // it.
    Status mine;
    QXUNIT("end", unit, mine);
    return false;
  }
  // OPFLPN can come back with a good status and opened still false, so both are tested: the first
  // is a traced failure, the second ends the unit and is refused here.
  bool opened = false;
  OPFLPN(unit, sig(name), "nwk", "formatted", opened, st);
  if (!option_ok(p)) return false;
  if (!opened) {
    QXUNIT("end", unit, st);
    if (!option_ok(p)) return false;
    return option_fail(p, "E-Unable to open log file");
  }
  // When a temporary log is replaced, QXPLOG gets the new unit before QXSLOG makes the switch, and
  // no heading is written here. Otherwise the heading follows the switch, and is skipped if the
  // switch failed.
  if (p.o.temporary_log) {
    QXPLOG(unit, st);
    if (!option_ok(p)) return false;
    QXSLOG(true, unit, letter, st);
  } else {
    QXSLOG(true, unit, letter, st);
    if (!st.failed()) write_log_heading(unit, p.in.program, st);
  }
  // From now on an open log counts as the final one, so a further log statement would be refused
  // by the test on temporary_log above. The option_ok that follows covers the last call of either
  // branch.
  p.o.temporary_log = false;
  return option_ok(p);
}

// The Display file's width, length and decimals.
bool display_settings(OptionPass& p) {
  // One row per statement: the limits, the KVDSPI field that takes the value, and the two
  // messages. A further setting of this kind needs just another row.
  struct Setting {
    std::string_view keyword;
    int32_t low, high;  // high 0: no upper bound
    int32_t KVDSPI::*field;
    std::string_view echo, refusal;
  };
  static constexpr Setting kSettings[] = {
      {"display width =", 70, 200, &KVDSPI::DSPWID, R"(\n (Display file width set to %i.))",
       R"(\n \%\% Display width must be between 70 and 200.)"},
      {"display length =", 20, 0, &KVDSPI::DSPLPG, R"(\n (Display file length set to %i.))",
       R"(\n \%\% Display length must be at least 20.)"},
      {"display decimals =", 0, 10, &KVDSPI::decimals,
       R"(\n (%i figures after decimal place in display files.))",
       R"(\n \%\% Display decimals must be between 0 and 10.)"},
  };
  for (const Setting& s : kSettings) {
    bool found = false;
    int32_t value = 0;
    // Receives the statement's number and the offset of its value, which show_fault needs to mark
    // the place.
    StatementAt where;
    integer_statement(s.keyword, 4, found, value, where, p.cm, p.st);
    if (!option_ok(p)) return false;
    if (!found) continue;
    // Both limits are themselves accepted: width 200 passes and 201 is refused. For the length
    // high is 0, so 5000 passes and 19 is refused.
    if (value < s.low || (s.high > 0 && value > s.high)) {
      // The statement is shown, marked at its value, as other refusals of
      // a Command-file statement are.
      if (!show_fault(p.cm, where.num, FaultPlace::offset(where.value_offset),
                      {{.piece1 = s.refusal}}, kOptionStatementsName, p.st))
        return false;
      // show_fault has already shown the reason, so the status needs no text of its own.
      return option_fail(p, kNonRecovery);
    }
    // Each value is stored as soon as it passes, before the next statement is read. With width 100
    // and decimals 11, the width is already set when the decimals are refused.
    kvdspi().*s.field = value;
    QXTO1(s.echo, " ", value, p.st);
    if (!option_ok(p)) return false;
  }
  return true;
}

// Whether the run simulates, or makes the files of a closure or
// policy-closure analysis.
bool simulation_kind(OptionPass& p) {
  static constexpr LetterChoice kKinds[] = {
      {'y', R"(\n (Doing a simulation.))"},
      {'n', R"(\n (Not doing a simulation.))"},
      {'a', R"(\n (Creating SLC and SL4 files for closure analysis.))"},
      {'p', R"(\n (Creating SLC and SL4 files for analysis of Policy closure.))"},
  };
  bool found = false;
  // The letters 'a' and 'p' raise the flag of their analysis and leave not_doing_simulation as it
  // was. 'y' and 'n' set it to false and true and leave the two analysis flags alone.
  return option_choice(p, "simulation =", 3, kKinds, found, [&p](const LetterChoice& c) {
    if (c.letter == 'a')
      ctx().part<KVCLOSPLUSZEROS>().word1 = true;
    else if (c.letter == 'p')
      ctx().part<KVANALPOLCLOSURE>().word1 = true;
    else
      p.o.not_doing_simulation = c.letter == 'n';
  });
}

// NSC and NSE are gone: either statement is refused.
bool retired_statements(OptionPass& p) {
  Status& st = p.st;
  bool nsc = false, nse = false;
  // One buffer serves both statements, since just their presence matters and the words are not
  // used.
  std::string word(80, ' ');
  if (!option_word(p, "nsc =", 3, nsc, word) || !option_word(p, "nse =", 3, nse, word))
    return false;
  if (!nsc && !nse) return true;
  QXTO2(R"(\n \%\% The statements "NSC = yes|no ;" and %t)", R"(\n  are no longer available.)",
        "\"NSE = yes|no ;\"", "", /*int1=*/0, /*int2=*/0, st);
  // The manual reference is added when the message itself went out. The single option_ok below
  // then covers both calls.
  if (!st.failed()) QXMANREF_MANREFTT("qxd3.14.4", "[See section 14.4 of QXD-3.]", st);
  if (!option_ok(p)) return false;
  return option_fail(p, "E-NSC/NSE statements no longer available");
}

// The echo of all activity, the solver's switches and the terminal's.
bool echo_and_solver_switches(OptionPass& p) {
  RunOptions& o = p.o;
  // The letter itself is kept in o.eaa, not a flag, so 'y' and 'n' are the values this statement
  // stores there.
  static constexpr LetterChoice kEcho[] = {{'y', R"(\n (Echoing all activity.))"},
                                           {'n', R"(\n (Not echoing all activity.))"}};
  bool found = false;
  if (!option_choice(p, "eaa =", 3, kEcho, found,
                     [&o](const LetterChoice& c) { o.eaa = c.letter; }))
    return false;
  // Three of these statements are worded as a "not" while the field holds the positive sense,
  // hence inverse: "nrp = yes ;" stores false in reuse_pivots. The chain stops at the first
  // failure, and the flags set before it stay set.
  if (!option_yes_no(p, "nrp", kvpf1().reuse_pivots, true, "Not reusing pivots",
                     "Reusing pivots") ||
      !option_yes_no(p, "nwe", kvpf1().warn_equations_solved, true,
                     "Not warning how well equations are solved",
                     "Warning how well equations are solved") ||
      !option_yes_no(p, "iz1", o.keep_zero_step1, true, "Ignoring zero coefficients on step 1",
                     "Not ignoring zero coefficients on step 1") ||
      !option_yes_no(p, "kz2", o.keep_zero_later, false,
                     "Keeping zero coefficients on steps 2,3 etc",
                     "Not keeping zero coefficients on steps 2,3 etc") ||
      !option_yes_no(p, "dws", o.terminal_writes_all_steps, false,
                     "Doing displays and writes to terminal at all steps",
                     "Not doing displays and writes to terminal at all steps"))
    return false;
  // One statement governs both switches. The copy is made with or without "dws", so
  // displays_all_steps loses whatever value it had before.
  o.displays_all_steps = o.terminal_writes_all_steps;
  // The order is kept as a word but asked as yes or no, so it is turned into a flag and back. Any
  // word other than "col" counts as row order and is written back as "row".
  bool column = o.terminal_order == "col";
  if (!option_yes_no(p, "twc", column, false, "Writes to the terminal will be in column order",
                     "Writes to the terminal will be in row order"))
    return false;
  o.terminal_order = column ? "col" : "row";
  return true;
}

// The kinds of statement the run leaves out, and how assertion failures
// count.
bool statements_done(OptionPass& p) {
  RunOptions& o = p.o;
  // "nas" has to be read before "assertions =" below, which overrides it.
  if (!option_yes_no(p, "neq", o.no_equations, false, "Doing no equations", "Doing equations") ||
      !option_yes_no(p, "nds", o.no_displays, false, "Doing no displays", "Doing displays") ||
      !option_yes_no(p, "nwr", o.no_writes, false, "Doing no writes", "Doing writes") ||
      !option_yes_no(p, "nud", o.no_final_updates, false, "Not doing the final updates",
                     "Doing the final updates") ||
      !option_yes_no(p, "nas", o.no_assertions, false, "Doing no assertions",
                     "Doing assertions"))
    return false;
  static constexpr LetterChoice kModes[] = {
      {'y', "(Assertion failures will be treated as fatal.)"},
      {'w', "(Will only warn about assertion failures.)"},
      {'n', "(Will ignore any assertion failures.)"},
  };
  bool found = false;
  // The fuller statement sets both fields, so they agree. "nas = yes ;" with "assertions = warn ;"
  // ends with mode 'w' and no_assertions false.
  if (!option_choice(p, "assertions =", 3, kModes, found, [&o](const LetterChoice& c) {
        kvbas1().assertion_mode = c.letter;
        o.no_assertions = c.letter == 'n';
      }))
    return false;
  // Without "assertions =" the mode follows no_assertions: "nas = yes ;" gives 'n', and false
  // gives 'y', which makes failures fatal.
  if (!found) kvbas1().assertion_mode = o.no_assertions ? 'n' : 'y';
  return true;
}

// The figures of accuracy required.
bool required_figures(OptionPass& p) {
  bool rqf = false;
  int32_t figures = 0;
  if (!option_integer(p, "rqf =", 3, rqf, figures)) return false;
  // Without the statement required_figures keeps the value it came with, and nothing is written.
  if (!rqf) return true;
  p.o.required_figures = figures;
  QXTO1(R"(\n (Requiring %i figures accuracy.))", " ", figures, p.st);
  return option_ok(p);
}

// Whether the run simulates, iterative refinement, CPU times, the retired
// NSC and NSE, the echo and solver switches, the kinds of statement done
// and the figures of accuracy required.
bool simulation_and_switches(OptionPass& p) {
  if (!simulation_kind(p)) return false;
  if (!option_yes_no(p, "nir", kvpf1().iterative_refinement, true,
                     "Not doing iterative refinement of solutions",
                     "Doing iterative refinement of solutions") ||
      !option_yes_no(p, "cpu", kvpf1().report_cpu_times, false, "Reporting CPU times",
                     "Not reporting CPU times"))
    return false;
  // retired_statements answers true when neither old statement is present, so the chain goes on to
  // the switches. The first step to answer false ends it with the status already set.
  return retired_statements(p) && echo_and_solver_switches(p) && statements_done(p) &&
         required_figures(p);
}

// The display layout, the element labels, the solver routines, Newton's
// method and the updated initial data.
bool layout_switches(OptionPass& p) {
  RunOptions& o = p.o;
  KVDSPL& l = kvdspl();
  NEWTL& newton = newtl();
  // Works on a copy, which goes back to nwt_statement once the whole chain below has succeeded. A
  // failure in any of these statements leaves the stored switch as it was.
  bool newton_on = newton.nwt_statement;
  // For "dpn", "d1c" and "m28" the field holds the opposite of the answer: "m28 = yes ;" stores
  // false in use_ma48, and "dpn = yes ;" stores false in new_page.
  if (!option_yes_no(p, "dpn", l.new_page, true,
                     "New page will be started on display file only when needed",
                     "New page will be started on display file for each coefficient") ||
      !option_yes_no(p, "d1c", l.one_dim_as_row, true,
                     "Will display 1-dimensional arrays as columns",
                     "Will display 1-dimensional arrays as rows") ||
      !option_yes_no(p, "doi", l.no_identical_rows, false,
                     "\"Identical\" row messages will be suppressed in displays",
                     "\"Identical\" row messages will be shown in displays") ||
      !option_yes_no(p, "nel", o.no_element_labels, false,
                     "No element labels will be written on text files",
                     "Element labels will be written on text files") ||
      !option_yes_no(p, "m28", o.use_ma48, true, "Using MA28 routines (rather than MA48)",
                     "Using MA48 routines (rather than MA28)") ||
      !option_yes_no(p, "nwt", newton_on, false, "Using Newtons method",
                     "Not using Newtons method") ||
      !option_yes_no(p, "sui", o.save_updated_initial, false,
                     "Saving updated formula(initial) data",
                     "Not saving updated formula(initial) data"))
    return false;
  newton.nwt_statement = newton_on;
  // Newton's method brings reports at the start with it. A "no" leaves these three switches as
  // they are. newton_reports runs later and can clear at_start again.
  if (newton_on) {
    o.newton = true;
    newton.ask_at_terminal = true;
    newtrptlog().at_start = true;
  }
  return true;
}

// The reports of Newton errors, their least error and their stages.
bool newton_reports(OptionPass& p) {
  Status& st = p.st;
  NEWTRPTLOG& report = newtrptlog();
  bool found = false;
  float limit = 0.0f;
  if (!option_real(p, "report newton min_error =", 5, found, limit)) return false;
  // Giving a least error also turns on the report at the start, since a limit without a report
  // would have no effect there.
  if (found) {
    ctx().part<NEWTR>().word1 = limit;
    report.at_start = true;
    QXTOG(/*dest=*/'t', /*unit=*/0, "(Will only report equations where %t exceeds %r.)", R"(\x)",
          R"(\x)", "Newton residual", " ", " ", /*int1=*/0, /*int2=*/0, limit, /*real2=*/0.0f,
          st);
    if (!option_ok(p)) return false;
  }
  static constexpr LetterChoice kStages[] = {
      {'i', "(Report Newton errors at the start)"},
      {'f', "(Report Newton errors after the simulation)"},
      {'s', "(Report Newton errors after each subinterval)"},
      {'a', "(Report Newton errors at all stages)"},
      {'n', "(Do not report Newton errors)"},
  };
  // Read after the least error, so "report newton errors = n ;" also turns off the start report
  // that a limit or "nwt = yes ;" turned on.
  return option_choice(
      p, "report newton errors =", 5, kStages, found, [&report](const LetterChoice& c) {
        // A stage sets its switches and leaves the others as they are;
        // "n" clears all four.
        switch (c.letter) {
          case 'i':
            report.at_start = true;
            break;
          case 'f':
            // Each wider stage includes the narrower ones: 'f' adds the report after the
            // simulation to the one at the start, 's' adds the subintervals, and 'a' adds
            // at_all_stages.
            report.at_start = report.after_simulation = true;
            break;
          case 's':
            report.at_start = report.after_each_subinterval = report.after_simulation = true;
            break;
          case 'a':
            report.at_start = report.after_each_subinterval = report.after_simulation =
                report.at_all_stages = true;
            break;
          // Reached by 'n' alone, as option_choice passes on just the letters listed in kStages.
          default:
            report.at_start = report.after_each_subinterval = report.after_simulation =
                report.at_all_stages = false;
            break;
        }
      });
}

// SSL and SUP, the shocks of variables with no exogenous components, levels
// results, and the closure, SVI and condensation files.
bool closure_and_files(OptionPass& p) {
  RunOptions& o = p.o;
  bool found = false;
  char ch = ' ';
  // found and ch can serve both statements because option_letter sets found to false before it
  // looks. ssl and sup change just when their own statement is there.
  if (!option_letter(p, "ssl =", 3, "aln", found, ch)) return false;
  if (found) o.ssl = ch;
  if (!option_letter(p, "sup =", 3, "aln", found, ch)) return false;
  if (found) o.sup = ch;

  if (!option_yes_no(p, "statements to shock variable with none exogenous are ok",
                     ctx().part<SH0X>().word1, false,
                     "\"Shock <x> = select from ..\" ok even if <x> has none exogenous",
                     "\"Shock <x> = select from ..\" not ok if <x> has none exogenous") ||
      !option_yes_no(p, "levels results", o.levels_results, false,
                     "Will put levels results on Solution file",
                     "Will not put levels results on Solution file"))
    return false;

  // Pairs each keyword with the NamedFile member of RunOptions that takes its name and its found
  // flag.
  struct FileStatement {
    std::string_view keyword;
    int32_t nw;
    NamedFile RunOptions::*file;
  };
  static constexpr FileStatement kFiles[] = {
      {"closure information file =", 5, &RunOptions::closure_information},
      {"svi file =", 4, &RunOptions::svi},
      {"condensation information file =", 5, &RunOptions::condensation_information},
  };
  for (const FileStatement& f : kFiles) {
    NamedFile& named = o.*f.file;
    // Calls word_statement directly, so that one option_ok covers both the reading and the
    // replacement. With the stem "run1", "<cmf>.svi" becomes "run1.svi".
    word_statement(f.keyword, f.nw, named.found, named.name, p.cm, p.st);
    if (!p.st.failed()) QXREPS("cmf", p.cmf_suffix, p.stem, named.name, p.st);
    if (!option_ok(p)) return false;
  }
  return true;
}

// The display layout and solver switches, the Newton reports, then the
// closure statements and their files.
bool layout_newton_and_files(OptionPass& p) {
  // The order matters: layout_switches may set at_start for Newton's method, and newton_reports
  // must come after it so that an explicit "n" has the last word.
  return layout_switches(p) && newton_reports(p) && closure_and_files(p);
}

}  // namespace

// Turns trace_failed round, so true means go on. On a failed status the call also adds KVOPCF to
// the trace, so a step should test each failure once.
bool option_ok(OptionPass& p) { return !trace_failed(p.st, kOptionStatementsName); }

// The result is false in every case, which lets a step refuse with a single return statement.
bool option_fail(OptionPass& p, std::string_view status_text) {
  fail_traced(status_text, kOptionStatementsName, p.st);
  return false;
}

bool option_yes_no(OptionPass& p, std::string_view keyword, bool& flag, bool inverse,
                   std::string_view yes_text, std::string_view no_text) {
  // CMPYN works in the sense of the keyword, so an inverse flag is turned round before the call
  // and back after it. With "nir" and iterative_refinement true, the answer goes in as false;
  // "yes" makes it true and the flag becomes false.
  bool answer = inverse ? !flag : flag;
  CMPYN(keyword, answer, yes_text, no_text, p.cm, p.st);
  // Leaving here on a failure keeps the caller's flag unchanged.
  if (!option_ok(p)) return false;
  flag = inverse ? !answer : answer;
  return true;
}

bool option_letter(OptionPass& p, std::string_view keyword, int32_t nw, std::string_view allowed,
                   bool& found, char& letter) {
  // Cleared here so that callers may reuse one variable for several statements. The word, integer
  // and real forms below pass found on as it came, so their callers start it at false.
  found = false;
  CMPSOC(keyword, nw, allowed, found, letter, p.cm, p.st);
  return option_ok(p);
}

bool option_word(OptionPass& p, std::string_view keyword, int32_t nw, bool& found,
                 std::string& word) {
  word_statement(keyword, nw, found, word, p.cm, p.st);
  return option_ok(p);
}

bool option_integer(OptionPass& p, std::string_view keyword, int32_t nw, bool& found,
                    int32_t& value) {
  integer_statement(keyword, nw, found, value, p.cm, p.st);
  return option_ok(p);
}

bool option_real(OptionPass& p, std::string_view keyword, int32_t nw, bool& found, float& value) {
  real_statement(keyword, nw, found, value, p.cm, p.st);
  return option_ok(p);
}

bool option_tell(OptionPass& p, std::string_view message) {
  QXTO(message, p.st);
  return option_ok(p);
}

bool option_say(OptionPass& p, std::string_view tmpl, std::string_view text) {
  // The text fills the template's %s, and the 0 is the integer argument, which such a template
  // does not use.
  QXTO1(tmpl, text, 0, p.st);
  return option_ok(p);
}

bool option_statements_first(OptionPass& p) {
  std::string stem(512, ' ');
  int32_t length = 0;
  // The stem and suffix must be known before any step runs: log_file needs them for "yes", and
  // both it and closure_and_files for "<cmf>".
  KVCMRT(p.cmf_suffix, stem, length, p.st);
  if (!option_ok(p)) return false;
  // The clamp keeps substr within the 512 characters: a negative length gives an empty stem, and a
  // larger one the whole buffer.
  p.stem = stem.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(length, 0, 512)));
  // The log comes first, so the messages of the later steps are written after the output has been
  // switched to it.
  return log_file(p) && simulation_and_switches(p) && display_settings(p) &&
         layout_newton_and_files(p);
}

void KVOPCF(std::string_view caller, const OptionInputs& in, RunOptions& options, QXCM& cm,
            Status& st) {
  // Two callers are known, "kv" and "zx". Any other is an internal error, raised before a
  // statement is read.
  if (caller != "kv" && caller != "zx") return fail_internal("E-Unexpected CALLER", kOptionStatementsName, st);
  // The pass holds references to the arguments, so it must not outlive this call. Both halves
  // share it, including the stem that the first half fills in.
  OptionPass p{caller, in, options, cm, st};
  // The later half runs when the first succeeded. The answers are dropped here because the caller
  // learns of a failure through st.
  if (option_statements_first(p)) option_statements_later(p);
}

// Sets debg to 1 at each listed option, counting from 1: "debug options = 3 7 ;" sets debg[2] and
// debg[6]. Other entries are left as they are, so the caller must have given them their starting
// values.
void CMDBOP(QXCM& cm, int32_t size, std::span<int32_t> debg, Status& st) {
  constexpr std::string_view kDebug = "CMDBOP";
  int64_t num = 0;
  CMGNCK("debug options =", num, cm, st);
  // A num of 0 means the statement is absent. That is no error, and debg stays untouched.
  if (trace_failed(st, kDebug) || num == 0) return;
  // The place of the word just read: its first character.
  std::string word(512, ' ');
  // Steps back from the reading position by the word's length: next 20 and a word of 2 characters
  // give 18. The lower limit of 1 keeps the offset from falling before the statement's start.
  auto place = [&](int64_t next) {
    return FaultPlace::offset(std::max<int64_t>(next - KRSLL(word), 1));
  };
  int64_t next = 0;
  CMGNWC(word, num, 1, next, 3, cm, st);
  if (trace_failed(st, kDebug)) return;
  int32_t count = 0;
  // The statement ends at a word that is just ";". If that is the first word, the loop does not
  // run and count stays 0, which is refused below.
  while (sig(word) != ";") {
    bool all_digits = false, too_large = false;
    std::string explanation(128, ' ');
    int32_t value = -1;
    QXCTIP2(sig(word), all_digits, too_large, explanation, value, st);
    if (trace_failed(st, kDebug)) return;
    // A number too large to hold is let through to the next test, so that it gets the message
    // about the limit. "0" and "abc" are refused here.
    if (!all_digits || (!too_large && value < 1)) {
      statement_fault(
          cm, num, place(next),
          {{.piece1 = R"( \%\% Positive integer debug options expected but not found.)"}},
          "E-integer debug options expected", kDebug, st);
      return;
    }
    // size itself is still accepted. The same message serves a number that does not fit an integer
    // and one that is merely above size.
    if (too_large || value > size) {
      statement_fault(cm, num, place(next),
                      {{.piece1 = R"( \%\% Debug options cannot exceed %i.)", .int1 = size}},
                      "E-debug option too large", kDebug, st);
      return;
    }
    // debg may be shorter than size. An option beyond its end is accepted and counted but not
    // stored. The test above ensures value is at least 1, so the index cannot go below 0.
    if (static_cast<std::size_t>(value) <= debg.size())
      debg[static_cast<std::size_t>(value - 1)] = 1;
    // Counts the words read, not the different options: "3 3 ;" reports 2 set.
    ++count;
    // next is both the place to read from and the place reached, which is how the loop moves along
    // the statement.
    CMGNWC(word, num, next, next, 0, cm, st);
    if (trace_failed(st, kDebug)) return;
  }
  if (count == 0) {
    statement_fault(cm, num, place(next), {{.piece1 = R"( \%\% No debug options listed.)"}},
                    "E-No debug options listed", kDebug, st);
    return;
  }
  QXTO1("(%i debug options set.)", " ", count, st);
  if (trace_failed(st, kDebug)) return;
  // Looks for a second statement once the first is done. Finding none is the normal way out. If
  // there is one the run is refused, though debg already holds the first statement's options.
  CMGNCK("debug options =", num, cm, st);
  if (trace_failed(st, kDebug) || num == 0) return;
  QXTO1(R"(\n \%\% Only one "debug options = ... ;" statement is %s)",
        "allowed in a Command file.", 0, st);
  if (trace_failed(st, kDebug)) return;
  fail_traced("E-Two 'DEBUG OPTIONS =' statements", kDebug, st);
}

}  // namespace morvick
