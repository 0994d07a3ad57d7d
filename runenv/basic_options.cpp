// The basic options: applying a code, settling a selection, the basic
// section of the menu, the start-up selection and the DEBUG options.
#include "runenv/basic_options.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "runenv/answers.h"
#include "runenv/asked_run_files.h"
#include "runenv/clocks.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/staged_outputs.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"

namespace morvick {

namespace {

// Applies three-letter option codes to a selection whose flags the caller holds, and runs the
// start-up dialogue on top of that. QXPBOP dispatches: it sets plain flags itself and hands the
// file options to helpers that open or close a file, update the caller's flags and register the
// unit through calls such as QXSLOG or QXSSIF. QXCBOP feeds it codes from the command line and
// then the menu, and QXSBOP must follow to turn the finished flags into settings. Units and names
// outlast a call in QXPBOP_Saved, held by the context. Failures travel in Status, and callers stop
// once it has failed.
constexpr std::string_view kApply = "QXPBOP";

// The fourteen codes, in the order QXBOP tests them.
constexpr std::array<std::string_view, 14> kCodes = {"bat", "bpr", "asi", "sti", "sif",
                                                     "log", "rpt", "klg", "dro", "dre",
                                                     "sh2", "rh2", "whs", "esh"};

// What QXPBOP keeps between its calls: the units and names of the files
// it opened, the LOG destination and the recovery mode it saved.
struct QXPBOP_Saved {
  int32_t sti_unit = 0;
  int32_t sif_unit = 0;
  // Zero means that this option has no LOG open. deselect_log tests it before closing and puts it
  // back to 0 afterwards, so a second deselection closes nothing.
  int32_t log_unit = 0;
  int32_t report_unit = 0;
  int32_t delete_unit = 0;
  // Shared by the log and sti options: select_log records the destination it used, and
  // select_stored_input overwrites it before registering the same LOG again.
  char destination = 'b';
  bool saved_recovery = true;
  std::string sif_name = std::string(512, ' ');
  std::string report_name = std::string(512, ' ');
  std::string delete_name = std::string(512, ' ');
};

// The selection state of the start-up selection.
struct QXCBOP_State {
  bool batch = false;
  bool brief = false;
  // 'n' is no Stored-input file, 'u' takes inputs from one and 'a' adds to an incomplete one.
  // QXPBOP moves it away from 'n' but never back, so a choice of sti or asi holds for the rest of
  // the selection.
  char sti_mode = 'n';
  bool store_inputs = false;
  bool log = false;
  // True until select_log puts a named LOG in place of the temporary one. It decides there whether
  // a heading is written, and QXTLG receives it at the end of the start-up selection.
  bool temporary_log = true;
  bool report = false;
  bool keep_temporary_log = false;
  std::string outcome = std::string(70, ' ');
};

// A unit from the unit table, with a record width when asked ("w512").
bool take_unit(int32_t& unit, std::string_view width, Status& st) {
  QXUNIT("new", unit, st);
  // The width is applied only to a unit that was really obtained, and the single trace below
  // covers a failure of either call.
  if (!st.failed() && !width.empty()) QXUNIT(width, unit, st);
  return !trace_failed(st, kApply);
}

// Gives back a unit whose file could not be opened.
bool give_back(int32_t& unit, Status& st) {
  QXUNIT("end", unit, st);
  return !trace_failed(st, kApply);
}

// A file a selection asks for and opens on a unit of its own: the unit's
// record width (as take_unit), the prompt, the opener's status word, the
// outcome when no file is opened, and the file's role and group among the
// run's files (file_roles.h; none for a file to delete).
struct AskedFile {
  std::string_view width;
  std::string_view prompt;
  std::string_view status_word;
  std::string_view not_opened;
  std::string_view role = {};
  FileGroup group = FileGroup::none;
};

// Takes a unit, asks for the file (its name kept in name) and opens it.
// False when it is not open: a failure (traced), or no file opened, with
// the unit given back and f.not_opened in outcome.
bool open_asked_file(const AskedFile& f, std::string& name, std::string& outcome, int32_t& unit,
                     Status& st) {
  if (!take_unit(unit, f.width, st)) return false;
  QXTO(f.prompt, st);
  if (trace_failed(st, kApply)) return false;
  bool opened = false;
  // The files of dro and dre carry no role and go to the plain opener. The others go through
  // open_asked_run_file, which is also given the role and group.
  if (f.role.empty()) {
    OPFILE(unit, f.status_word, "formatted", name, opened, st);
  } else {
    open_asked_run_file(unit, f.status_word, f.role, f.group, name, opened, st);
  }
  if (trace_failed(st, kApply)) return false;
  // No file opened is not an error in itself: the result is false while st is still good, unless
  // giving back the unit fails. Callers therefore test st.failed() to tell a declined file from a
  // failure.
  if (!opened) {
    fassign(outcome, f.not_opened);
    give_back(unit, st);
  }
  return opened;
}

// The refusal of a selection that answers come from a file or batch mode
// cannot correct.
void non_recovery(Status& st) { fail_traced(kNonRecovery, kApply, st); }

// A file the command line names could not be opened: the opener has said
// why; the run ends with a status that names the file's role, not the
// user's typing.
void named_file_failed(std::string_view role, std::string_view name, Status& st) {
  QXTO2(R"(\n \%\% Cannot open the %t )", "'%t' named on the command line.", role, sig(name), 0,
        0, st);
  if (trace_failed(st, kApply)) return;
  // The role goes into the status text, so a LOG that cannot be opened ends with "E-Cannot open
  // LOG file", while the name itself appears only in the message printed before.
  fail_traced("E-Cannot open " + std::string(role), kApply, st);
}

// The question of the LOG destination: 'b' terminal and LOG (the default)
// or 'l' LOG only.
bool ask_destination(char& destination, Status& st) {
  QXTO2(" Do you want output to go both to the terminal%s", "  or just to the log file  [L]?  %s",
        " and the log file   [B]", "([B] is the default)", 0, 0, st);
  if (trace_failed(st, kApply)) return false;
  std::string answer(1, ' ');
  // The blank in the list lets the user accept the default. A blank or 'b' then becomes 'b' below
  // and 'l' stays 'l'; on a failure the caller's destination is left unchanged.
  ANSCK(answer, "bl ", st);
  if (trace_failed(st, kApply)) return false;
  destination = answer[0] == 'l' ? 'l' : 'b';
  return true;
}

// Writes a line to the report file.
bool report_line(int32_t unit, std::string_view text, Status& st) {
  QXTOW('f', unit, 'a', text, st);
  return !trace_failed(st, kApply);
}

// The selection loop's application of one code: the outcome follows.
bool apply_and_tell(char sign, std::string_view code, std::string_view program, QXCBOP_State& s,
                    Status& st) {
  // The fields of s go by reference, so a code applied here changes the state that the next code
  // and the menu's markers see.
  QXPBOP(sign, code, s.batch, s.brief, s.sti_mode, s.store_inputs, s.log, s.outcome, program,
         s.temporary_log, s.report, s.keep_temporary_log, st);
  if (trace_failed(st, "QXCBOP")) return false;
  QXTO1(R"(%t\n)", s.outcome, 0, st);
  return !trace_failed(st, "QXCBOP");
}

// ---- Selecting ("+") ---------------------------------------------------------

// sti and asi.
void select_stored_input(bool asi, bool& batch, char& sti_mode, bool& store_inputs, bool log,
                         std::string& outcome, Status& st) {
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  const QXBAS1& b = qxbas1();
  // sti and asi share this one mode, so choosing either after the other is refused as well, and
  // the refusal is a failed status, not just an outcome.
  if (sti_mode != 'n') {
    QXTO(" Input is already being taken from a Stored-input file.", st);
    if (trace_failed(st, kApply)) return;
    return non_recovery(st);
  }
  // A LOG chosen earlier is registered again further down, so its destination must be known first.
  // With -sti on the command line nothing is asked: -lon gives 'l', otherwise 'b'.
  if (!asi && log) {
    if (b.sti_given) {
      saved.destination = b.lon_given ? 'l' : 'b';
    } else if (!ask_destination(saved.destination, st)) {
      return;
    }
  }
  int32_t unit = 0;
  if (!take_unit(unit, "", st)) return;
  if (!b.sti_given) {
    QXTO(R"(\n STORED-INPUT FILE TO USE)", st);
    if (trace_failed(st, kApply)) return;
  }
  QXSECI(false);
  bool opened = false;
  std::string name(512, ' ');
  // Three ways to open: asi asks for a name and uses a unit 512 wide, sti from the command line
  // opens the given name without a question, and sti from the menu asks for an existing file's
  // name.
  if (asi) {
    QXUNIT("w512", unit, st);
    if (!st.failed())
      open_asked_run_file(unit, "wro", "Stored-input file", FileGroup::stored_input, name, opened,
                          st);
  } else if (b.sti_given) {
    QXTO1(R"(\n (Opening Stored-input file '%t'))", b.sti_name, 0, st);
    if (!st.failed()) OPFLPN(unit, sig(b.sti_name), "old", "formatted", opened, st);
  } else {
    open_asked_run_file(unit, "old", "Stored-input file", FileGroup::stored_input, name, opened,
                        st);
  }
  // Switched on again before the status is tested, so that a failed opening cannot leave it off.
  QXSECI(true);
  if (trace_failed(st, kApply)) return;
  if (!opened) {
    fassign(outcome, "(Not taking inputs from a Stored-input file)");
    if (!give_back(unit, st)) return;
    // A name from the command line ends the run here, after the unit has gone back. A name that
    // was asked for ends it only in batch; otherwise the outcome is shown and the selection goes
    // on with sti_mode still 'n'.
    if (!asi && b.sti_given) return named_file_failed("Stored-input file", b.sti_name, st);
    if (batch) non_recovery(st);
    return;
  }
  saved.sti_unit = unit;
  if (asi) {
    fassign(outcome, "Adding to incomplete Stored-input file");
    sti_mode = 'a';
    // Adding to a Stored-input file replaces a store-inputs file chosen before. That file is
    // closed with "delete" and its unit given back before the registration and the flag are
    // cleared, so a failure on the way leaves both standing.
    if (store_inputs) {
      bool storing = false;
      int32_t sif_unit = 0;
      QXSIF(storing, sif_unit, st);
      if (!st.failed() && storing) CLSEQ(sif_unit, "delete", st);
      if (!st.failed() && storing) QXUNIT("end", sif_unit, st);
      if (trace_failed(st, kApply)) return;
      QXSSIF(false, 0);
      store_inputs = false;
    }
  } else {
    fassign(outcome, "Taking inputs from a Stored-input file");
    sti_mode = 'u';
    // The LOG stays open on the unit that QXLOG reports; the call below registers that unit again
    // with the destination settled earlier.
    if (log) {
      char state = 'n';
      int32_t log_unit = 0;
      QXLOG(state, log_unit, st);
      if (!st.failed()) QXSLOG(true, log_unit, saved.destination, st);
      if (trace_failed(st, kApply)) return;
    }
  }
  QXSSTI(sti_mode, unit, st);
  if (trace_failed(st, kApply)) return;
  // Both modes force batch and turn recovery off at once. The bat code only sets the flag and
  // leaves recovery to QXSBOP, when the selection is settled.
  batch = true;
  QXSREC(false);
}

// sif.
void select_store_inputs(bool& batch, char sti_mode, bool& store_inputs, std::string& outcome,
                         Status& st) {
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  int32_t unit = 0;
  if (!open_asked_file({.width = "w512",
                        .prompt = R"(\n FILE TO STORE INPUTS ON)",
                        .status_word = "nwk",
                        .not_opened = "(Not storing inputs on a file)",
                        .role = "store-inputs file",
                        .group = FileGroup::store_inputs},
                       saved.sif_name, outcome, unit, st)) {
    // The helper returned false for one of two reasons. A failure has been traced already and is
    // passed on; a file merely not opened becomes a failure only in batch or with a Stored-input
    // file in use.
    if (!st.failed() && (batch || sti_mode != 'n')) non_recovery(st);
    return;
  }
  fassign(outcome, "Storing inputs on a file");
  store_inputs = true;
  saved.sif_unit = unit;
  QXSSIF(true, unit);
  batch = true;
  QXSREC(false);
  // The first line of the file is itself an option: when it is read back as a menu answer, the
  // selection loop takes its first three letters, "bat", and selects batch.
  QXTOW('f', unit, 'a', R"(bat  !  This runs the program in "batch" mode)", st);
  trace_failed(st, kApply);
}

// The LOG named on the command line, whose name the command line has
// checked against the files the run reads that were known then (and
// noted).  The Command file names the data files only later, so a LOG
// whose name is an existing file is written under a staging name beside it
// and takes its own name once it is known to replace no file of the run
// (open_early_output, settle_waiting_outputs).
void open_log_by_key(int32_t unit, std::string_view name, bool& opened, Status& st) {
  open_early_output({.unit = unit,
                     .name = name,
                     .status_word = "nwk",
                     .role = "LOG file",
                     .group = FileGroup::log},
                    opened, st);
}

// log.
void select_log(bool batch, char sti_mode, bool store_inputs, bool& log, std::string& outcome,
                std::string_view program, bool& temporary_log, Status& st) {
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  const QXBAS1& b = qxbas1();
  // A second LOG is refused. At the terminal only the message appears and outcome stays blank, as
  // QXPBOP left it; in batch or with a Stored-input file the status fails too.
  if (log) {
    QXTO(" There is already a log file in use.", st);
    if (trace_failed(st, kApply)) return;
    if (batch || sti_mode != 'n') non_recovery(st);
    return;
  }
  char destination = 'b';
  // At the terminal, with no batch, stored or storing of inputs, log gives 'b' without a question
  // unless -lon was given. In the other cases -log gives 'b', -lon alone gives 'l', and with
  // neither the user is asked.
  if (!batch && !store_inputs && sti_mode == 'n') {
    destination = b.lon_given ? 'l' : 'b';
  } else if (b.log_given) {
    destination = 'b';
  } else if (b.lon_given) {
    destination = 'l';
  } else {
    // The answer must be B, L or blank: asked once, whatever the mode.
    bool recovery = true;
    QXREC(recovery, st);
    if (trace_failed(st, kApply)) return;
    QXSREC(false);
    const bool answered = ask_destination(destination, st);
    // Recovery is put back before the answer is tested, so a failed answer does not leave it off
    // for the rest of the run.
    QXSREC(recovery);
    if (!answered) return;
  }

  int32_t unit = 0;
  if (!take_unit(unit, "", st)) return;
  bool opened = false;
  if (b.log_given || b.lon_given) {
    // A LOG named on the command line that cannot be made is told on the
    // terminal even where output goes to the LOG alone ("-los").
    LogOnlyWatch watch;
    QXTO1(R"(\n (Opening log file '%t'))", b.log_name, 0, st);
    if (!st.failed()) open_log_by_key(unit, sig(b.log_name), opened, st);
    if (!st.failed() && !opened) watch.tell_terminal();
  } else {
    QXTO(R"(\n FILE TO WRITE OUTPUT TO)", st);
    std::string name(512, ' ');
    if (!st.failed())
      open_asked_run_file(unit, "nwk", "LOG file", FileGroup::log, name, opened, st);
  }
  if (trace_failed(st, kApply)) return;
  if (!opened) {
    fassign(outcome, "(Not sending output to a log file)");
    if (!give_back(unit, st)) return;
    if (b.log_given || b.lon_given) return named_file_failed("LOG file", b.log_name, st);
    if (batch || sti_mode != 'n') non_recovery(st);
    return;
  }
  fassign(outcome, destination == 'b' ? "Sending output to a log file (and the terminal)"
                                      : "Sending output just to a log file");
  log = true;
  saved.log_unit = unit;
  saved.destination = destination;
  // With a temporary LOG in use, QXPLOG receives the new unit before QXSLOG registers it, and no
  // heading is written here. Without one the new file gets its heading after it is registered.
  if (temporary_log) {
    QXPLOG(unit, st);
    if (trace_failed(st, kApply)) return;
    temporary_log = false;
    QXSLOG(true, unit, destination, st);
  } else {
    QXSLOG(true, unit, destination, st);
    if (!st.failed()) write_log_heading(unit, program, st);
  }
  trace_failed(st, kApply);
}

// rpt.
void select_report(bool& report, std::string& outcome, Status& st) {
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  bool open = false;
  int32_t unit = 0;
  // The registration is asked, not the caller's flag, so a report file opened outside this
  // selection counts too. Finding one open is a plain outcome, even in batch.
  QXRPT(open, unit, st);
  if (trace_failed(st, kApply)) return;
  if (open) return fassign(outcome, "Is already a report file open");
  // Unlike sif and log, a report file that is not opened does not end a batch run: the outcome
  // says so and the selection goes on without it.
  if (!open_asked_file({.width = "w612",
                        .prompt = R"(\n FILE TO WRITE REPORTS TO)",
                        .status_word = "nwk",
                        .not_opened = "(Not writing a report file)",
                        .role = "report file",
                        .group = FileGroup::report},
                       saved.report_name, outcome, unit, st))
    return;
  fassign(outcome, "Writing a report file");
  report = true;
  saved.report_unit = unit;
  // Written before QXSRPT registers the unit, so the section heading comes ahead of lines from
  // code that finds the file through the registration.
  if (!report_line(unit, "[Result]", st)) return;
  QXSRPT(true, unit);
  std::string release(70, ' ');
  RELINF(release);
  const int32_t release_integer = qxruni(run_integer::release_integer);
  // A number of zero or less leaves its line out; 1200 would give "QXVer Large = 1200".
  if (release_integer > 0 &&
      !report_line(unit, "QXVer Large = " + std::to_string(release_integer), st))
    return;
  if (QXPVI() > 0 && !report_line(unit, "PRVer Integer = " + std::to_string(QXPVI()), st)) return;
  std::string code(6, ' ');
  QXCCMP(code, st);
  if (trace_failed(st, kApply)) return;
  report_line(unit, "Compiler code = " + code, st);
}

// sh2 and rh2.
void select_v2_policy(bool ask, std::string& outcome, Status& st) {
  // A reference into the shared options, so sh2 takes effect at once and is not part of the
  // caller's selection state. rh2 changes nothing and only reports the value.
  char& policy = qxbas1().write_ha_v2;
  if (ask) {
    QXTO2(R"(\n Enter N if never write V2 arrays, \n%t \n%t)", R"(\x)",
          " enter A if always write V2 arrays, or",
          " enter Y (the default) if write V2 arrays if needed.", 0, 0, st);
    if (trace_failed(st, kApply)) return;
    std::string answer(1, ' ');
    ANSCK(answer, "nay ", st);
    if (trace_failed(st, kApply)) return;
    // The blank that the answer check accepts falls through to 'y', the default named in the
    // prompt.
    policy = answer[0] == 'n' || answer[0] == 'a' ? answer[0] : 'y';
    fassign(outcome, std::string("Set WriteHAV2Char=") + policy);
    return;
  }
  switch (policy) {
    case 'n': fassign(outcome, "Never writing V2 header arrays"); break;
    case 'a': fassign(outcome, "Always writing V2 header arrays"); break;
    default: fassign(outcome, "Only writing V2 header arrays if needed"); break;
  }
}

// dro and dre.
void select_deletion(bool on_success, std::string& outcome, Status& st) {
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  bool registered = false;
  int32_t unit = 0;
  std::string name(512, ' ');
  // The first letter of the word is the action, '?' to query and 's' to set; the second is the
  // case, 'o' for a good run and 'e' for one with errors. The two cases are registered separately,
  // so dro does not stop a later dre.
  QXDFRO(on_success ? "?o" : "?e", registered, unit, name, st);
  if (trace_failed(st, kApply)) return;
  if (registered) return fassign(outcome, on_success ? "DRO already chosen" : "DRE already chosen");
  if (!open_asked_file({.width = "",
                        .prompt = on_success ? R"(\n FILE TO DELETE IF RUN OK)"
                                             : R"(\n FILE TO DELETE IF RUN WITH ERRORS)",
                        .status_word = "wro",
                        .not_opened = "(Could not open file to delete)"},
                       saved.delete_name, outcome, unit, st))
    return;
  fassign(outcome, on_success ? "Deleting specified file if run ok"
                              : "Deleting specified file if run with errors");
  saved.delete_unit = unit;
  bool flag = true;
  QXDFRO(on_success ? "so" : "se", flag, unit, saved.delete_name, st);
  trace_failed(st, kApply);
}

// ---- Deselecting ("-") -------------------------------------------------------

// sif off: the store-inputs file is closed and deleted.
void deselect_store_inputs(bool& store_inputs, std::string& outcome, Status& st) {
  // Deselecting with nothing stored is no error: the outcome reads the same and the function
  // returns before touching a file. Batch and recovery, which select_store_inputs changed, stay as
  // they are.
  fassign(outcome, "Not storing inputs on a file");
  store_inputs = false;
  bool storing = false;
  int32_t unit = 0;
  QXSIF(storing, unit, st);
  if (trace_failed(st, kApply) || !storing) return;
  CLSEQ(unit, "delete", st);
  if (trace_failed(st, kApply)) return;
  forget_early_output("store-inputs file");
  QXSSIF(false, 0);
  // The unit goes back last, after the file is closed and its registration cleared; given back
  // earlier, it could be handed out while still in use.
  QXUNIT("end", unit, st);
  trace_failed(st, kApply);
}

// log off: a LOG opened by this option is closed and deleted.
void deselect_log(bool& log, std::string& outcome, Status& st) {
  const QXBAS1& b = qxbas1();
  // A refusal by outcome alone: the status stays good and log stays true, so the selection
  // continues with the LOG in use.
  if (b.log_given || b.lon_given) {
    fassign(outcome, "Cannot turn off since -LOG or -LON was on command line");
    return;
  }
  fassign(outcome, "Not sending output to a log file");
  log = false;
  QXPBOP_Saved& saved = ctx().part<QXPBOP_Saved>();
  // A LOG that select_log did not open has no unit here; the flag is cleared and no file is
  // closed.
  if (saved.log_unit == 0) return;
  CLSEQ(saved.log_unit, "delete", st);
  if (trace_failed(st, kApply)) return;
  forget_early_output("LOG file");
  QXSLOG(false, saved.log_unit, 'n', st);
  if (!st.failed()) QXUNIT("end", saved.log_unit, st);
  if (trace_failed(st, kApply)) return;
  saved.log_unit = 0;
}

// rpt off: the report file is closed and deleted.
void deselect_report(bool& report, std::string& outcome, Status& st) {
  bool open = false;
  int32_t unit = 0;
  QXRPT(open, unit, st);
  if (trace_failed(st, kApply)) return;
  if (open) {
    CLSEQ(unit, "delete", st);
    if (trace_failed(st, kApply)) return;
    forget_early_output("report file");
    QXSRPT(false, 0);
    QXUNIT("end", unit, st);
    if (trace_failed(st, kApply)) return;
  }
  // Set only once the file is closed and its unit returned, so after a failure report is still
  // true. The sif and log options clear their flags first.
  fassign(outcome, "Not writing a Report file");
  report = false;
}

}  // namespace

void QXBOP(std::string_view code, bool& basic, Status&) {
  // Tells whether the code is known, not whether it fits a sign: "dro" is basic, yet QXPBOP
  // answers "-dro" with "Invalid option".
  basic = std::any_of(kCodes.begin(), kCodes.end(),
                      [&](std::string_view c) { return fequal(code, c); });
}

void QXPBOP(char sign, std::string_view code, bool& batch, bool& brief, char& sti_mode,
            bool& store_inputs, bool& log, std::string& outcome, std::string_view program,
            bool& temporary_log, bool& report, bool& keep_temporary_log, Status& st) {
  if (sign != '+' && sign != '-') return fail_internal("E-Unexpcted ONOFF", kApply, st);
  // Cleared first, so that a path that sets no outcome, such as a second log, does not show the
  // result of the previous code.
  fassign(outcome, "");
  const auto is = [&](std::string_view c) { return fequal(code, c); };
  QXBAS1& b = qxbas1();

  // The options that only turn a flag on (+) or off (-).
  struct Switch {
    std::string_view code;
    bool& flag;
    std::string_view on, off;
  };
  // Built anew at each call because its flags are references: three to the caller's variables, two
  // to the shared options, so whs and esh act at once. For example, "-bpr" sets brief to false and
  // gives "Full prompts".
  const std::array<Switch, 5> switches{{
      {"bat", batch, "Running in batch", "Not running in batch"},
      {"bpr", brief, "Brief prompts", "Full prompts"},
      {"klg", keep_temporary_log, "Keeping temporary log file", "Not keeping temporary log file"},
      {"whs", b.sparse_write, "Writing Header Arrays in sparse format",
       "Not writing Header Arrays in sparse format"},
      {"esh", b.sparse_echo, "Echoing sparse header reads and writes",
       "Not echoing sparse header reads and writes"},
  }};
  for (const Switch& w : switches) {
    if (!is(w.code)) continue;
    w.flag = sign == '+';
    return fassign(outcome, w.flag ? w.on : w.off);
  }

  if (sign == '-') {
    if (is("sti") || is("asi")) {
      // Both codes test the same mode, so "-asi" is refused with a failed status even when the
      // file was chosen by sti. With no file chosen the request is harmless and just gets an
      // outcome.
      if (sti_mode == 'n')
        return fassign(outcome, is("sti") ? "Not taking inputs from a Stored-input file"
                                          : "Not adding to an incomplete Stored-input file");
      QXTO(is("sti") ? R"(\n Cannot turn off Stored-input file input.)"
                     : R"(\n Cannot turn off adding to Stored-input file.)",
           st);
      if (trace_failed(st, kApply)) return;
      return non_recovery(st);
    }
    if (is("sif")) return deselect_store_inputs(store_inputs, outcome, st);
    if (is("log")) return deselect_log(log, outcome, st);
    if (is("rpt")) return deselect_report(report, outcome, st);
  } else {
    if (is("sti") || is("asi"))
      return select_stored_input(is("asi"), batch, sti_mode, store_inputs, log, outcome, st);
    if (is("sif")) return select_store_inputs(batch, sti_mode, store_inputs, outcome, st);
    if (is("log"))
      return select_log(batch, sti_mode, store_inputs, log, outcome, program, temporary_log, st);
    if (is("rpt")) return select_report(report, outcome, st);
    if (is("rh2") || is("sh2")) return select_v2_policy(is("sh2"), outcome, st);
    if (is("dro") || is("dre")) return select_deletion(is("dro"), outcome, st);
  }

  // Not a code of this sign.
  if (!batch && sti_mode == 'n') return fassign(outcome, "Invalid option");
  // Besides unknown codes, "-dro", "-dre", "-sh2" and "-rh2" end here, having no deselection. At
  // the terminal the outcome is enough; with batch or a Stored-input file the status fails.
  QXTO(R"(\n Invalid option)", st);
  if (trace_failed(st, kApply)) return;
  non_recovery(st);
}

void QXSBOP(bool batch, bool brief, Status& st) {
  // These settings are only ever turned off here. A false flag leaves the earlier setting alone,
  // so recovery that sti or sif turned off is not turned on again.
  if (batch) QXSREC(false);
  if (brief) QXSFPR(false);
  bool open = false;
  int32_t unit = 0;
  QXRPT(open, unit, st);
  if (trace_failed(st, "QXSBOP")) return;
  if (open) {
    std::string release(70, ' ');
    RELINF(release);
    // The first 18 characters of the release text are dropped. substr throws when the text is
    // shorter than that, so release must keep at least that length; it starts with 70.
    QXTOWE('f', unit, 'a', fixed("Release = " + release.substr(18), 100));
  }
  char mode = 'n';
  int32_t sti_unit = 0;
  QXSTI(mode, sti_unit, st);
  if (trace_failed(st, "QXSBOP")) return;
  if (mode != 'n') {
    QXFNRP(mode == 'u' ? "STI file" : "ASI file", sti_unit, st);
    trace_failed(st, "QXSBOP");
  }
}

void QXDBOP(std::string_view title, std::string_view part, bool batch, bool brief,
            char sti_mode, bool store_inputs, bool log, Status& st) {
  constexpr std::string_view kName = "QXDBOP";
  if (fequal(part, "top")) {
    // Both results are three characters wide, which keeps the menu's columns in line whether an
    // option is on or off.
    const auto marker = [](bool on) { return on ? std::string_view("-->") : "   "; };
    QXTO2(R"(\n\n %s%s)", R"(\x)", std::string(49, '+'), std::string(11, '+'), 0, 0, st);
    if (!st.failed())
      QXTO2(R"(\n\n%s%s OPTIONS)", R"(\x)", std::string(19, ' '), title, 0, 0, st);
    if (!st.failed()) QXTO1("%s ( --> indicates those in effect )", std::string(13, ' '), 0, st);
    // Six of the fourteen codes are listed; the others are still accepted when typed. STI and ASI
    // are marked from the same mode, so at most one of them shows an arrow.
    if (!st.failed())
      QXTO2(R"(\n  %s BAT Run in batch         )", " %s STI Take inputs from a Stored-input file",
            marker(batch), marker(sti_mode == 'u'), 0, 0, st);
    if (!st.failed())
      QXTO2("  %s BPR Brief prompts        ", " %s SIF Store inputs on a file", marker(brief),
            marker(store_inputs), 0, 0, st);
    if (!st.failed())
      QXTO2("  %s LOG Output to log file   ", " %s ASI Add to incomplete Stored-input file",
            marker(log), marker(sti_mode == 'a'), 0, 0, st);
    trace_failed(st, kName);
    return;
  }
  if (fequal(part, "bot")) {
    QXTO1(R"(\n Select an option   :  <opt>%s)", "      Deselect an option      : -<opt>", 0, st);
    if (!st.failed())
      QXTO1(" Help for an option : ?<opt>%s", "      Help on all options     : ??", 0, st);
    if (!st.failed())
      QXTO1(R"( Redisplay options  : /%s\n)",
            "           Finish option selection : Carriage return", 0, st);
    trace_failed(st, kName);
    return;
  }
  fail_internal("E-Unexpected PART", kName, st);
}

void QXCBOP(std::string_view program, bool process_command_line, bool finish, Status& st) {
  constexpr std::string_view kName = "QXCBOP";
  const QXBAS1& b = qxbas1();
  const bool from_command_line = b.sti_given || b.cmf_given || b.log_given || b.lon_given;
  bool interactive = !(process_command_line && from_command_line);
  QXCBOP_State& s = ctx().part<QXCBOP_State>();
  // The state lives in the context but starts afresh at each call, so choices of an earlier
  // start-up selection do not carry over.
  s = QXCBOP_State{};
  if (!interactive) {
    QXTO(R"(\n (Processing command line options.)\n)", st);
    if (trace_failed(st, kName)) return;
    s.batch = b.sti_given || b.cmf_given;
    // The LOG goes first, so that select_stored_input finds log set and registers the LOG again
    // with the command line's destination. With -cmf alone neither code is applied and only batch
    // is set.
    if ((b.log_given || b.lon_given) && !apply_and_tell('+', "log", program, s, st)) return;
    if (b.sti_given && !apply_and_tell('+', "sti", program, s, st)) return;
    // finish suppresses the menu only after command line options were processed; with none to
    // process the loop runs whatever finish says.
    interactive = !finish;
  }

  bool show_menu = true;
  while (interactive) {
    if (show_menu) {
      QXDBOP("QUORLAX", "top", s.batch, s.brief, s.sti_mode, s.store_inputs, s.log, st);
      if (!st.failed())
        QXDBOP("QUORLAX", "bot", s.batch, s.brief, s.sti_mode, s.store_inputs, s.log, st);
      if (trace_failed(st, kName)) return;
      show_menu = false;
    }
    std::string line;
    menu_selection("Your selection >", line, st);
    if (trace_failed(st, kName)) return;
    if (all_blank(line)) break;
    if (line[0] == '/') {
      show_menu = true;
    } else if (line[0] == '?') {
      std::string rest = line.substr(1);
      std::string code(3, ' ');
      basic_option_services().help(rest, 3, code, st);
      if (trace_failed(st, kName)) return;
    } else if (line[0] == '-') {
      // The sign is cut off and three characters are kept: "-log" applies '-' with "log". Text
      // after the code is ignored.
      if (!apply_and_tell('-', line.substr(1, 3), program, s, st)) return;
    } else {
      if (!apply_and_tell('+', line.substr(0, 3), program, s, st)) return;
    }
  }

  QXSBOP(s.batch, s.brief, st);
  if (trace_failed(st, kName)) return;
  // Skipped only when finish is set and neither -log nor -lon was given, as with -cmf alone and
  // finish.
  if (!(finish && !b.log_given && !b.lon_given)) {
    QXTLG(s.temporary_log, s.keep_temporary_log, st);
    trace_failed(st, kName);
  }
}

void QXDBSL(int32_t n, std::span<int32_t> flags, Status& st) {
  constexpr std::string_view kName = "QXDBSL";
  constexpr int32_t kMaxDebug = 500;
  QXTO(R"(\n Setting DEBUG options)", st);
  if (trace_failed(st, kName)) return;
  // n is raised to 0 before the conversion, since a negative value would become a huge size. With
  // a table of 300 flags and n of 400, 300 are cleared.
  const std::size_t cleared = std::min(flags.size(), static_cast<std::size_t>(std::max(n, 0)));
  std::fill(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(cleared), 0);
  // The list below has room for 500 numbers, so a larger n is refused. The flags have already been
  // cleared by then.
  if (n > kMaxDebug) return fail_internal("E-Must increase DDNO", kName, st);

  QXTO(R"(\n Enter the total number of DEBUG options:)", st);
  if (trace_failed(st, kName)) return;
  int32_t count = 0;
  // The upper limit keeps count within both n and the list. An answer of 0 ends here with the
  // flags all left cleared.
  QXBET(0, std::min(std::max(n, 0), kMaxDebug), count, st);
  if (trace_failed(st, kName) || count == 0) return;

  QXTO(R"(\n Enter the list of DEBUG numbers:)", st);
  if (trace_failed(st, kName)) return;
  std::array<int32_t, kMaxDebug> numbers{};
  QXINIA(kMaxDebug, numbers, 1, count, 1, st);
  if (trace_failed(st, kName)) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = numbers[static_cast<std::size_t>(i)];
    // Numbers count from 1, so option 1 sets flags[0], and a repeated number just sets its flag
    // again. The test against the table's size matters when n is larger than the table.
    if (k >= 1 && k <= n && static_cast<std::size_t>(k) <= flags.size()) {
      flags[static_cast<std::size_t>(k - 1)] = 1;
      continue;
    }
    QXTOG('t', 0, " DEBUG option number %i is %s", R"(\x)", R"(\x)",
          "invalid and has been ignored.", " ", " ", k, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return;
    bool recovery = false;
    QXREC(recovery, st);
    if (trace_failed(st, kName)) return;
    // With recovery on, a bad number is reported and skipped. For n of 10 and the numbers 3, 12,
    // 5, options 3 and 5 are set; with recovery off the run fails at 12, with only 3 set.
    if (!recovery) return fail_traced(kNonRecovery, kName, st);
  }
}

}  // namespace morvick
