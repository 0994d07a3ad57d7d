// Setters and getters of the run-control string and the run integers.
#include "runenv/run_control.h"

#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

// The named positions of the run-control string and the named run integers.
namespace rc = run_control;
namespace ri = run_integer;

namespace {

// The two files registered for deletion at the end of the run.
struct DeletionRegistry {
  // Both names start as 512 blanks, so each has its full fixed length before QXDFRO first assigns
  // to it.
  std::string on_success = std::string(512, ' ');
  std::string on_error = std::string(512, ' ');
};

// A getter that resets an illegal letter to 'n'.  Reports only when the
// status does not already hold an error, so a second problem never hides
// the first.
void reset_illegal(RunControlPosition pos, std::string_view status_text,
                   std::string_view routine, bool internal, Status& st) {
  // The letter is repaired before the status is looked at, so the position becomes legal even when
  // an earlier error keeps this one from being reported.
  qxrcon(pos) = 'n';
  if (st.failed()) return;
  if (internal) {
    fail_internal(status_text, routine, st);
  } else {
    fail_traced(status_text, routine, st);
  }
}

// A getter that leaves an illegal letter in place and always reports.
void report_illegal(std::string_view status_text, std::string_view routine, bool internal,
                    Status& st) {
  // Because the letter stays as it is, the next call of the same getter reports it again.
  if (internal) {
    fail_internal(status_text, routine, st);
  } else {
    fail_traced(status_text, routine, st);
  }
}

// Plain yes/no positions that report without resetting.
void yes_no_getter(RunControlPosition pos, char yes, char no, std::string_view status_text,
                   std::string_view routine, bool internal, bool& flag, Status& st) {
  const char c = qxrcon(pos);
  if (c == yes) {
    flag = true;
  } else if (c == no) {
    flag = false;
  } else {
    // flag keeps whatever the caller passed in, so it says nothing about the position after this
    // failure.
    report_illegal(status_text, routine, internal, st);
  }
}

// Plain yes/no positions that reset an illegal letter to 'n'.
void resetting_getter(RunControlPosition pos, char yes, std::string_view status_text,
                      std::string_view routine, bool internal, bool& flag, Status& st) {
  const char c = qxrcon(pos);
  if (c == yes) {
    flag = true;
  } else if (c == 'n') {
    flag = false;
  } else {
    // The caller gets false whether or not a report is made. With '?' in the position, the first
    // call answers false and stores 'n'; a second call then takes the branch above and reports
    // nothing.
    flag = false;
    reset_illegal(pos, status_text, routine, internal, st);
  }
}

// Positions whose letters a and b carry a unit in the run integer unit_at,
// 'n' none; an illegal letter is reset to 'n'.
void unit_letter_getter(RunControlPosition pos, char a, char b, RunIntegerIndex unit_at,
                        std::string_view status_text, std::string_view routine, char& letter,
                        int32_t& unit, Status& st) {
  const char c = qxrcon(pos);
  letter = (c == a || c == b) ? c : 'n';
  if (c == a || c == b) {
    // unit is written only for the letters a and b. For 'n' or an illegal letter it keeps the
    // caller's value, so letter must be tested before unit is used.
    unit = qxruni(unit_at);
  } else if (c != 'n') {
    reset_illegal(pos, status_text, routine, true, st);
  }
}

}  // namespace

QXBAS1& qxbas1() { return ctx().part<QXBAS1>(); }

void fill_run_control_at_start() {
  // None of the checking getters accepts '?' as a letter, so one that is called before its setter
  // reports an error instead of giving a chance answer.
  qxrun().QXRCON.assign(QXRUN::kLength, '?');
  ctx().part<QXRUNI>().value.fill(-1);
}

void QXSREC(bool flag) { qxrcon(rc::recovery) = flag ? 'r' : 'n'; }

void QXREC(bool& flag, Status& st) {
  resetting_getter(rc::recovery, 'r', "E-UNEXPECTED VALUE OF QXRCON(1:1)", "QXREC", false, flag,
                   st);
}

// Only the first character is kept; the test for an empty text is needed because text[0] must not
// be read then.
void QXSAPN(std::string_view text) { qxrcon(rc::program_kind) = text.empty() ? ' ' : text[0]; }

char QXAPN() { return qxrcon(rc::program_kind); }

void QXSSCC(bool flag) { qxrcon(rc::unread3) = flag ? 'c' : 'n'; }

// The letters here are 'f' and 'b', so QXFPRT treats 'n' as unexpected, unlike the getters of the
// 'y' and 'n' positions.
void QXSFPR(bool flag) { qxrcon(rc::full_prompts) = flag ? 'f' : 'b'; }

void QXFPRT(bool& flag, Status& st) {
  yes_no_getter(rc::full_prompts, 'f', 'b', "E-UNEXPECTED VALUE OF QXRCON(5:5)", "QXFPRT", false,
                flag, st);
}

void QXSCMF(bool flag) { qxrcon(rc::command_file) = flag ? 'y' : 'n'; }

void QXCMDF(bool& flag, Status& st) {
  yes_no_getter(rc::command_file, 'y', 'n', "E-UNEXPECTED VALUE OF QXRCON(7:7)", "QXCMDF", true,
                flag, st);
}

void QXSSIL(bool flag) { qxrcon(rc::silent) = flag ? 's' : 'n'; }

void QXSIL(bool& flag, Status& st) {
  resetting_getter(rc::silent, 's', "E-Unexpected Report info in QXRCON(8:8)", "QXSIL", true, flag,
                   st);
}

void QXSSTI(char letter, int32_t unit, Status& st) {
  // The letter is stored before it is checked: an illegal one stays in the position after the
  // failure below, until QXSTI resets it to 'n'.
  qxrcon(rc::stored_input) = letter;
  if (letter == 'u' || letter == 'a') {
    qxruni(ri::stored_input_unit) = unit;
  } else if (letter != 'n') {
    fail_internal("E-Unexpected ISSTI", "QXSSTI", st);
  }
}

void QXSTI(char& letter, int32_t& unit, Status& st) {
  unit_letter_getter(rc::stored_input, 'u', 'a', ri::stored_input_unit,
                     "E-Unexpected STI info in QXRCON(9:9)", "QXSTI", letter, unit, st);
}

void QXSTLF(bool flag) { qxrcon(rc::test_record_layout) = flag ? 'y' : 'n'; }

void QXTLF(bool& test, Status& st) {
  resetting_getter(rc::test_record_layout, 'y', "E-Unexpected Report info in QXRCON(10:10)",
                   "QXTLF", true, test, st);
}

void QXSSIF(bool flag, int32_t unit) {
  qxrcon(rc::store_inputs) = flag ? 'y' : 'n';
  // Switching off leaves the old unit in place; QXSIF does not hand it out, since it reads the
  // unit only when the letter is 'y'.
  if (flag) qxruni(ri::store_inputs_unit) = unit;
}

void QXSIF(bool& flag, int32_t& unit, Status& st) {
  resetting_getter(rc::store_inputs, 'y', "E-Unexpected SIF info in QXRCON(11:11)", "QXSIF", true,
                   flag, st);
  // resetting_getter has set flag on every path, an illegal letter included, so it can be tested
  // here without looking at st.
  if (flag) unit = qxruni(ri::store_inputs_unit);
}

void QXSCLF(bool convert, bool report) {
  // Two flags share one letter: convert with report gives 'Y', convert alone 'y'. Without convert,
  // report is dropped and 'n' stored, so QXCLF cannot answer report true with convert false.
  qxrcon(rc::convert_record_layout) = convert ? (report ? 'Y' : 'y') : 'n';
}

void QXCLF(bool& convert, bool& report, Status& st) {
  const char c = qxrcon(rc::convert_record_layout);
  convert = c == 'Y' || c == 'y';
  report = c == 'Y';
  // For an illegal letter both flags are already false, the same answer the 'n' stored by the
  // reset gives on the next call.
  if (c != 'Y' && c != 'y' && c != 'n')
    reset_illegal(rc::convert_record_layout, "E-Unexpected Report info in QXRCON(12:12)", "QXCLF",
                  true, st);
}

void QXSEHA(std::string_view word, Status& st) {
  // Five is the length of "local", the longest word; a longer text is refused before its content
  // is compared.
  if (word.size() > 5) return fail_internal("E-LEN(EHA) problem", "QXSEHA", st);
  if (fequal(word, "on")) {
    qxrcon(rc::echo_headers) = 'y';
  } else if (fequal(word, "off")) {
    qxrcon(rc::echo_headers) = 'n';
  } else if (fequal(word, "local")) {
    qxrcon(rc::echo_headers) = 'l';
  } else {
    // Nothing has been stored for an unknown word, so the former setting stays in force.
    fail_internal("E-Unexpected EHA", "QXSEHA", st);
  }
}

void QXEHA(std::string& word, Status& st) {
  // The length must be exactly five here, while QXSEHA also takes shorter words.
  if (word.size() != 5) return fail_internal("E-LLEHA problem", "QXEHA", st);
  switch (qxrcon(rc::echo_headers)) {
    case 'y': fassign(word, "on"); break;
    case 'n': fassign(word, "off"); break;
    case 'l': fassign(word, "local"); break;
    default: report_illegal("E-UNEXPECTED VALUE OF QXRCON(13:13)", "QXEHA", true, st);
  }
}

void QXSEFO(bool flag) { qxrcon(rc::echo_file_names) = flag ? 'y' : 'n'; }

void QXEFO(bool& flag, Status& st) {
  yes_no_getter(rc::echo_file_names, 'y', 'n', "E-UNEXPECTED VALUE OF QXRCON(15:15)", "QXEFO", true,
                flag, st);
}

void QXSECI(bool flag) { qxrcon(rc::echo_creation_info) = flag ? 'y' : 'n'; }

void QXECI(bool& flag, Status& st) {
  yes_no_getter(rc::echo_creation_info, 'y', 'n', "E-UNEXPECTED VALUE OF QXRCON(17:17)", "QXECI",
                true, flag, st);
}

void QXSLOG(bool flag, int32_t unit, char letter, Status& st) {
  if (!flag) {
    // Only the letter changes: log_unit keeps its last value, and neither unit nor letter is
    // looked at.
    qxrcon(rc::output_state) = 'n';
    return;
  }
  qxruni(ri::log_unit) = unit;
  if (letter == 'l' || letter == 'b') {
    qxrcon(rc::output_state) = letter;
    // The LOG's lines reach its file as they are written, so that it can be
    // followed during the run and holds the run up to its last line however
    // the process ends.  A failure to write what was pending shows at the
    // next line the LOG is given.
    (void)io::set_write_through(unit);
  } else {
    fail_internal("E-Unexpected OUTCH", "QXSLOG", st);
  }
}

void QXLOG(char& letter, int32_t& unit, Status& st) {
  unit_letter_getter(rc::output_state, 'l', 'b', ri::log_unit,
                     "E-Unexpected LOG info in QXRCON(19:19)", "QXLOG", letter, unit, st);
}

// The first two characters of action choose the operation: "so" and "se" store flag, unit and name
// for the success or the error case, "?o" and "?e" read them back. The same three arguments are
// therefore inputs in one use and results in the other.
void QXDFRO(std::string_view action, bool& flag, int32_t& unit, std::string& name, Status& st) {
  DeletionRegistry& reg = ctx().part<DeletionRegistry>();
  const std::string_view act = action.substr(0, 2);
  // Anything but "so" and "?o" selects the error set, even an unknown action; that does no harm,
  // as such an action reaches the last branch without touching the set.
  const bool on_success = act == "so" || act == "?o";
  const RunControlPosition pos = on_success ? rc::delete_on_success : rc::delete_on_error;
  const RunIntegerIndex unit_at =
      on_success ? ri::delete_on_success_unit : ri::delete_on_error_unit;
  std::string& stored = on_success ? reg.on_success : reg.on_error;
  if (act == "so" || act == "se") {
    if (flag) {
      qxrcon(pos) = 'y';
      qxruni(unit_at) = unit;
      fassign(stored, name);
    } else {
      // Clearing resets letter, unit and name together, so a later query finds nothing of the old
      // registration.
      qxrcon(pos) = 'n';
      qxruni(unit_at) = -1000;
      fassign(stored, "");
    }
  } else if (act == "?o" || act == "?e") {
    flag = qxrcon(pos) == 'y';
    fassign(name, flag ? std::string_view(stored) : std::string_view());
    // The unit is handed back whatever flag says: -1000 after a clearing, -1 when nothing was
    // registered since fill_run_control_at_start.
    unit = qxruni(unit_at);
  } else if (!st.failed()) {
    fail_internal(std::string("E-Unexpected ACTION ") + std::string(action), "QXDFRO", st);
  }
}

void QXSSTP(bool flag) { qxrcon(rc::stopping) = flag ? 'y' : 'n'; }

// Only 'y' counts as stopping; the '?' of the start reads as false, without a report.
bool QXISTP() { return qxrcon(rc::stopping) == 'y'; }

void QXSRPT(bool flag, int32_t unit) {
  qxrcon(rc::report_file) = flag ? 'y' : 'n';
  if (flag) qxruni(ri::report_unit) = unit;
}

void QXRPT(bool& flag, int32_t& unit, Status& st) {
  resetting_getter(rc::report_file, 'y', "E-Unexpected Report info in QXRCON(23:23)", "QXRPT", true,
                   flag, st);
  // As in QXSIF, unit keeps the caller's value when flag is false.
  if (flag) unit = qxruni(ri::report_unit);
}

void QXSWER(bool flag) { qxrcon(rc::write_error_reported) = flag ? 'y' : 'n'; }

void QXSPRN(std::string_view name, Status& st) {
  std::string upper = fixed(name, rc::program_name.length);
  KRTRCS(upper, "UPPER", st);
  // When this returns early, the program name stored before stays unchanged.
  if (trace_failed(st, "QXSPRN")) return;
  set_run_control_text(rc::program_name, upper);
}

// The text is copied, so a later QXSPRN does not change what the caller holds.
std::string QXPRN() { return std::string(run_control_text(rc::program_name)); }

void QXSPVI(int32_t version) { qxruni(ri::program_version) = version; }

int32_t QXPVI() {
  const int32_t v = qxruni(ri::program_version);
  // A negative number, such as the -1 filled in at the start, is answered as version 1; a stored 0
  // is returned as 0.
  return v < 0 ? 1 : v;
}

// Brings any non-zero value to 1: -3 becomes 1, and 0 stays 0.
void QXCLOG(int32_t& flag) { flag = flag != 0 ? 1 : 0; }

// ---- Compiler codes ---------------------------------------------------

namespace {

// QXSCMP goes from code to abbreviation and QXCCMP from abbreviation to code. Both stop at the
// first match, so a new row must repeat neither text of an existing one.
struct CompilerCode {
  std::string_view code;
  std::string_view abbreviation;
  BuildGroup group;
};

// The one table of compiler codes, used both ways.  This build is MORVIK.
constexpr CompilerCode kCompilerCodes[] = {
    {"MORVIK", "mv", BuildGroup::fixed_marker},
    {"FXMRK2", "f2", BuildGroup::fixed_marker},
    {"FXMRK3", "f3", BuildGroup::fixed_marker},
    {"FXMRK4", "f4", BuildGroup::fixed_marker},
    {"FXMRK5", "f5", BuildGroup::fixed_marker},
    {"FXMRK6", "f6", BuildGroup::fixed_marker},
    {"VARMRK", "vm", BuildGroup::variable_marker},
    {"UNIXB1", "u1", BuildGroup::other},
    {"UNIXB2", "u2", BuildGroup::other},
    {"UNKNWN", "uk", BuildGroup::other},
};

// This must be one of the codes in the table; otherwise QXSCMP finds no row and fails.
constexpr std::string_view kBuildCode = "MORVIK";

}  // namespace

std::string_view build_compiler_code() { return kBuildCode; }

BuildGroup compiler_code_group(std::string_view code) {
  for (const CompilerCode& c : kCompilerCodes)
    if (fequal(c.code, code)) return c.group;
  // A code missing from the table is no error here: it falls in the same group as "UNKNWN".
  return BuildGroup::other;
}

void QXSCMP(Status& st) {
  for (const CompilerCode& c : kCompilerCodes) {
    if (c.code == kBuildCode) {
      set_run_control_text(rc::compiler_code, c.abbreviation);
      return;
    }
  }
  fail_internal(std::string("E-Unknown compiler:") + std::string(kBuildCode), "QXSCMP", st);
}

void QXCCMP(std::string& code, Status& st) {
  // Every code in the table has six characters, so a shorter text could not hold one; a longer
  // text is accepted.
  if (code.size() < 6) return fail_internal("E-CMPILE not long enough", "QXCCMP", st);
  const std::string_view abbreviation = run_control_text(rc::compiler_code);
  for (const CompilerCode& c : kCompilerCodes) {
    if (c.abbreviation == abbreviation) {
      fassign(code, c.code);
      return;
    }
  }
  // Reached when the stored abbreviation matches no row, as with the question marks that stand
  // there until QXSCMP has run; code is left unchanged.
  fail_internal(std::string("E-Unknown compiler:") + std::string(abbreviation), "QXCCMP", st);
}

void QXCCVER(std::string& text) { fassign(text, ""); }

}  // namespace morvick
