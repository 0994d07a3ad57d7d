// KVOADF, its set-up and the originals and new files; KVNTDS.
#include "statements/data_file_opening.h"

#include <algorithm>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "datafiles/creation_info.h"
#include "datafiles/new_files.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/staged_outputs.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "statements/data_file_phases.h"
#include "tables/main_records.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"

namespace morvick {

namespace kvoadf {

bool failed(Status& st) { return trace_failed(st, kName); }

bool fail(std::string_view text, Status& st) {
  fail_traced(text, kName, st);
  return false;
}

void name_conflict(std::string_view first, std::string_view second, Status& st) {
  QXTO2(R"(\n \%\% The same name has been given for files with)",
        R"(\n  logical names '%t' and '%t'.)", first, second, 0, 0, st);
  if (failed(st)) return;
  QXTO1(R"( You must change one of these since one is for\n%t)",
        "  an existing file and the other for a new file.", 0, st);
  if (failed(st)) return;
  fail("E-File name conflict", st);
}

}  // namespace kvoadf

namespace {

using kvoadf::fail;
using kvoadf::failed;
using kvoadf::kName;
using kvoadf::name_conflict;

}  // namespace

// ---- Shared helpers -----------------------------------------------------------

std::string_view Opening::logical_name(int32_t row) const {
  return sig(t.FLLNAM[static_cast<std::size_t>(row - 1)]);
}

std::string_view Opening::type(int32_t row) const {
  return sig(t.FLTYP[static_cast<std::size_t>(row - 1)]);
}

void Opening::set_name(int32_t row, int32_t kind, std::string_view text) {
  t.AFN.assign(static_cast<std::size_t>((row - 1) + t.MMNFL * (kind - 1)), sig(text));
}

bool statement_word(Opening& o, int64_t num, int32_t n, std::string& word, int64_t& first,
                    Status& st) {
  word.assign(512, ' ');
  int64_t next = 0;
  CMGNWC(word, num, 1, next, n - 1, o.cm, st);
  if (failed(st)) return false;
  first = next - KRSLL(word);
  return true;
}

int32_t known_logical_file(Opening& o, int64_t num, int32_t n, Status& st) {
  std::string word;
  int64_t first = 0;
  if (!statement_word(o, num, n, word, first, st)) return 0;
  bool found = false;
  int32_t row = 0;
  GICFD(sig(word), o.s.NUMFL, o.t.FLLNAM.view(), 1, o.s.NUMFL, found, row, st);
  if (failed(st)) return 0;
  if (found && row >= 1 && row <= o.s.NUMFL) return row;
  if (!show_fault(o.cm, num, FaultPlace::offset(first),
                  {{.piece1 = R"(\n \%\% Unknown logical file name '%t'.)", .text1 = sig(word)}},
                  kName, st))
    return 0;
  // The names the statement is held against come from the table file: a
  // name it does not list is the Command file's mistake or that file's
  // damage, so the note says where the names come from.  It leaves out the
  // unit and full name a damaged file's report gives: a misspelt name is
  // the usual cause, and the table file is not to look broken.
  QXTOWE('t', 0, 'x', " %% The logical file names of this program are those its Auxiliary Table"
                      " file lists.");
  fail("E-Unknown logical file name", st);
  return 0;
}

bool replace_cmf(Opening& o, std::string& name, Status& st) {
  QXREPS("cmf", o.cmf_suffix, o.cmroot, name, st);
  return !failed(st);
}

bool underlined(std::string_view tmpl, std::string_view text, Status& st) {
  QXTO1(tmpl, text, 0, st);
  if (failed(st)) return false;
  // The heading as written: the template less its "\n" and "%t", the text in.
  std::string heading(tmpl);
  if (heading.rfind(R"(\n)", 0) == 0) heading.erase(0, 2);
  const std::size_t at = heading.find("%t");
  if (at != std::string::npos) heading.replace(at, 2, text);
  const std::size_t dashes = heading.size() > 1 ? heading.size() - 1 : 1;
  QXTOW('t', 0, 'x', ' ' + std::string(dashes, '-'), st);
  return !failed(st);
}

bool report_lines(Opening& o, std::string_view form, std::string_view kind,
                  std::string_view logical, bool original, std::string_view as_named, int32_t unit,
                  Status& st) {
  if (!o.report) return true;
  int32_t& n = niouf();
  n += 1;
  std::string digits(12, ' ');
  int32_t count = 0;
  QXPITC(n, digits, count, st);
  if (failed(st)) return false;
  const std::string_view number(digits.data(), static_cast<std::size_t>(count));
  std::string line(512, ' ');
  line.replace(0, 6, "Lfile ");
  line.replace(6, number.size() + 2, std::string(number) + " =");
  line.replace(14, 4, form.substr(0, 4));
  line.replace(19, 7, kind.substr(0, 7));
  line.replace(27, std::min<std::size_t>(logical.size(), 20), logical.substr(0, 20));
  QXTOWE('f', o.report_unit, 'a', line.substr(0, 45));
  const std::string label = "File " + std::string(number);
  if (original) {
    if (all_blank(as_named)) {
      fail_internal("E-AFNOrig1 is blank", kName, st);
      return false;
    }
    QXTOWE('f', o.report_unit, 'a', label + " = " + std::string(sig(as_named)));
    return true;
  }
  QXFNRP(label, unit, st);
  return !failed(st);
}

// ---- Originals and new files ----------------------------------------------------

namespace {

int32_t& FLRLS(Opening& o, int32_t row) { return o.t.FLRLS[static_cast<std::size_t>(row - 1)]; }

// The originals and new files this run names and opens.
bool taken(const Opening& o, int32_t row) {
  if (!o.used(row)) return false;
  const std::string_view type = o.type(row);
  if (type == "old") return true;
  return type == "new" && o.s.WRNEW && !o.servant;
}

// The "file" statements.
bool file_statements(Opening& o, Status& st) {
  for (;;) {
    int64_t num = 0;
    CMGNCK("file", num, o.cm, st);
    if (failed(st)) return false;
    if (num == 0) return true;
    const int32_t row = known_logical_file(o, num, 2, st);
    if (row == 0) return false;
    const std::string_view logical = o.logical_name(row);
    if (!all_blank(o.name(row, 1))) {
      std::string word;
      int64_t first = 0;
      if (!statement_word(o, num, 2, word, first, st)) return false;
      return statement_fault(o.cm, num, FaultPlace::offset(first),
                             {{.piece1 = R"(\n \%\% Name of original version of file '%t')",
                               .piece2 = R"(\n  has been specified twice on the Command file.)",
                               .text1 = logical}},
                             "E-Original file name specified twice", kName, st);
    }
    std::string file_name;
    int64_t first = 0;
    if (!statement_word(o, num, 4, file_name, first, st)) return false;
    if (sig(file_name) == ";") {
      // "file <name> = ;": the statement's end stands where the name should.
      return statement_fault(
          o.cm, num, FaultPlace::offset(first),
          {{.piece1 = R"(\n \%\% No file name is given for logical file '%t'.)", .text1 = logical}},
          "E-File name missing", kName, st);
    }
    if (!replace_cmf(o, file_name, st)) return false;
    o.set_name(row, 1, file_name);
    if (o.type(row) == "wuv") {
      o.set_name(row, 1, "");
      QXTO2(R"(\n \%\% For information only. Logical file '%t')", R"( is only to hold updated)",
            logical, "", 0, 0, st);
      if (failed(st)) return false;
      QXTOG('t', 0, R"( values.  Thus a statement of the form)",
            R"(\n  "file %t = ... ;"\n is not needed %s.)", R"(\x)", logical,
            "in your Command file", "", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return false;
    }
  }
}

// The name of a row, from the model or the Command file (a Command file
// must name every file it uses), and the record length a text file is
// opened with: 16 times its count in FLRLS, plus one.
bool name_row(Opening& o, int32_t row, Status& st) {
  const auto i = static_cast<std::size_t>(row - 1);
  if (o.t.FLSTAT[i] == 'a') {
    o.set_name(row, 1, sig(o.t.FLANAM[i]));
  } else if (o.command_file && all_blank(o.name(row, 1))) {
    const std::string_view logical = o.logical_name(row);
    QXTO2(R"(\n \%\% No name has been given to )", R"(data file with logical name '%t'.)", logical,
          "", 0, 0, st);
    if (failed(st)) return false;
    QXTOG('t', 0, R"( (Put a statement of the form)", R"(\n  "file %t = <file_name> ;")",
          R"(\n in your Command file.))", logical, "", "", 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return false;
    return fail("E-One data file not named", st);
  }
  int32_t& recl = FLRLS(o, row);
  if (o.form(row) == 't' && recl > 0)
    recl = sat32(int64_t{16} * recl + 1);
  return true;
}

// Row and other name the same file, one existing and one new.
bool conflict(Opening& o, int32_t row, int32_t other, Status& st) {
  if (all_blank(o.name(row, 1)) || all_blank(o.name(other, 1))) return false;
  if (!same_file(o.name(row, 1), o.name(other, 1))) return false;
  name_conflict(o.logical_name(row), o.logical_name(other), st);
  return true;
}

// A data file against the run's other files: an original may be no output
// of the run, a new file no file the run reads or writes otherwise.  The
// file is noted among them.
bool run_clash(Opening& o, int32_t row, Status& st) {
  const std::string_view name = o.name(row, 1);
  if (all_blank(name)) return false;  // the terminal
  const bool old = o.type(row) == "old";
  const std::string role = std::string(old ? "original" : "new") +
                           " data file with logical name '" + std::string(o.logical_name(row)) +
                           "'";
  return !run_file_is_free(role, name, old ? FileUse::input : FileUse::output, FileGroup::data,
                           kName, st);
}

// A new file against every original; an original against earlier new files.
bool conflicts(Opening& o, int32_t row, int32_t below, Status& st) {
  for (int32_t j = 1; j < below; ++j)
    if (j != row && taken(o, j) && o.type(j) != o.type(row) && conflict(o, row, j, st)) return true;
  return false;
}

// The opening converted the file into a temporary copy.
bool take_copy(Opening& o, int32_t row, int32_t unit, Status& st) {
  QXCVNM& c = qxcvnm();
  if (c.converted != 'y') return true;
  c.converted = 'n';
  const std::string_view given = o.name(row, 1);
  const UnitTable::Entry& e =
      unit_table().entries[static_cast<std::size_t>(unit - UnitTable::kFirst)];
  std::string desc(6, ' ');
  int32_t u = unit;
  const bool sound = sig(c.given) == sig(given) && !all_blank(c.opened) &&
                     !same_file(c.opened, given) && e.temp_copy == 'y';
  if (!sound) {
    // Whatever the record says, closing this unit must not delete a file.
    QXUNI2("nottempc", u, desc, st);
    fail_internal("E-Stale conversion record", kName, st);
    return false;
  }
  const std::string copy(sig(c.opened));
  o.set_name(row, 1, copy);
  o.t.FLTEMPCOPY[static_cast<std::size_t>(row - 1)] = 'y';
  record_original(row, o.as_named[static_cast<std::size_t>(row - 1)], copy);
  QXUNI2("nottempc", u, desc, st);
  return !failed(st);
}

// Opening a file named at the terminal: false after a failure; terminal
// true when the terminal itself is the file.
bool open_typed(Opening& o, int32_t row, int32_t unit, int32_t& granted, bool& terminal,
                Status& st) {
  const bool old = o.type(row) == "old";
  const char form = o.form(row);
  const std::string_view logical = o.logical_name(row);
  if (!underlined(old ? R"(\n ORIGINAL DATA FILE WITH LOGICAL NAME '%t')"
                      : R"(\n NEW DATA FILE WITH LOGICAL NAME '%t')",
                  logical, st))
    return false;
  std::string full(512, ' ');
  bool opened = false;
  if (old && form == 'h') {
    OPFILE(unit, "old", "header", full, opened, st);
    if (failed(st)) return false;
    if (!opened) return fail("E-Unable to open original data file", st);
    o.set_name(row, 1, full);
    return true;
  }
  if (old && form == 't' && FLRLS(o, row) > 0) {
    int32_t length = 0;
    OPSFL(unit, false, "", "old", "formatted", false, "", false, "", FLRLS(o, row), granted, full,
          length, false, opened, st);
    if (failed(st)) return false;
    if (!opened) return fail("E-File not opened", st);
    o.set_name(row, 1, full);
    return true;
  }
  // Text files, and every new file: the name is asked, checked against the
  // originals, then the file is opened.
  const bool may_be_terminal = form != 'h';
  InvalidAnswers invalid;  // names that could not be opened, in a row
  for (;;) {
    if (may_be_terminal)
      QXTO2(R"(\n Please input the full name %t)",
            R"(\n  enter a carriage-return to make this the terminal.)",
            "(including suffix) of this file, or", "", 0, 0, st);
    else
      QXTO1(R"(\n Please input the full name %t)", "(including suffix) of this file.", 0, st);
    if (failed(st)) return false;
    std::string answer(512, ' ');
    QXINCS(answer, st);
    if (failed(st)) return false;
    o.set_name(row, 1, answer);
    if (all_blank(answer) && may_be_terminal) {
      terminal = true;
      return true;
    }
    if (!old && conflicts(o, row, o.s.NUMFL + 1, st)) return false;
    if (!all_blank(answer)) {
      if (!old && run_clash(o, row, st)) return false;
      if (!old && !may_destroy(answer, o.t, o.s.NUMFL, kName, st)) return false;
      if (form == 't' && FLRLS(o, row) > 0)
        OPSFPN(unit, answer, o.type(row), "formatted", FLRLS(o, row), granted, opened, st);
      else
        OPFLPN(unit, answer, o.type(row), form == 'h' ? "header" : "formatted", opened, st);
      if (failed(st)) return false;
      if (opened) return true;
    }
    QXTO(R"(\n Unable to open this.)", st);
    if (failed(st)) return false;
    if (!invalid.another(kName, st)) return false;
    bool again = false;
    QXDFNM(again, st);
    if (failed(st)) return false;
    if (!again) return fail("E-File not opened", st);
  }
}

// The unit, the opening, the record and the report of one row; a new
// file is created with its creation information and closed again.
bool open_row(Opening& o, int32_t row, Status& st) {
  DataFileUnits& u = o.u;
  const std::string_view type = o.type(row);
  const bool old = type == "old";
  if (!old && type != "new") {
    fail_internal("E-Unexpected FLTYP", kName, st);
    return false;
  }
  // The unit; an original replaces the one open for reading.
  const int32_t unit = old ? u.RDUN : u.WRUN;
  if (old && u.LFNORD != 0 && u.LFNORD != row) {
    CLSEQ(u.RDUN, "keep", st);
    if (failed(st)) return false;
    afs(o.t, u.LFNORD, 1) = 'k';
    u.LFNORD = 0;
  }
  // The opening.
  const char form = o.form(row);
  const auto i = static_cast<std::size_t>(row - 1);
  int32_t granted = 0;
  qxcvnm().converted = 'n';
  if (o.command_file || o.t.FLSTAT[i] == 'a') {
    QXTO1(R"(\n (Data file with logical name '%t'))", o.logical_name(row), 0, st);
    if (failed(st)) return false;
    KVCFN(o.MMNFL(), o.t.AFN, row, 1, st);
    if (failed(st)) return false;
    const std::string name(sig(o.name(row, 1)));
    if (old) o.as_named[i] = name;
    if (o.servant) return true;
    if (!old && !may_destroy(name, o.t, o.s.NUMFL, kName, st)) return false;
    bool opened = false;
    if (form == 'h')
      OPFLPN(unit, name, type, "header", opened, st);
    else if (form == 't' && FLRLS(o, row) > 0)
      OPSFPN(unit, name, type, "formatted", FLRLS(o, row), granted, opened, st);
    else
      OPFLPN(unit, name, type, "formatted", opened, st);
    if (failed(st)) return false;
    if (!opened) return fail("E-File not opened", st);
  } else {
    bool terminal = false;
    if (!open_typed(o, row, unit, granted, terminal, st)) return false;
    if (terminal) return true;  // the terminal: neither opened nor tested
    // An original typed here is an input of the run from now on; it may be
    // no output named before it (a LOG or a store-inputs file chosen at the
    // options menu, which waits under a staging name meanwhile).
    if (old && run_clash(o, row, st)) return false;
    if (old) o.as_named[i] = std::string(sig(o.name(row, 1)));
  }
  if (old) record_original(row, o.as_named[i], "");
  // A temporary converted copy.
  if (!take_copy(o, row, unit, st)) return false;
  // The file's access letter, the granted record length, the report.
  afs(o.t, row, 1) = old ? 'r' : 'w';
  if (form == 't' && FLRLS(o, row) > 0) FLRLS(o, row) = granted;
  if (!report_lines(o, form == 'h' ? "HA  " : "text", old ? "input  " : "output ",
                    o.logical_name(row), old && o.command_file, o.as_named[i], unit, st))
    return false;
  // An original stays open for reading; a new file gets its creation
  // information and is closed.
  if (old) {
    u.LFNORD = row;
    return true;
  }
  if (form == 'g') {
    TXTBGF("top", u.WRUN, st);
    if (failed(st)) return false;
  }
  WRCREF(u.WRUN, o.s.creation, form == 'h' ? "header" : "print", st);
  if (!failed(st)) {
    if (form == 'h')
      CLNWHF(u.WRUN, "keep", st);
    else
      CLSEQ(u.WRUN, "keep", st);
  }
  // From here the file is the run's output: one whose first writing failed
  // (a full disk shows at the write or the close) is left to the end of the
  // run like any output written in part, which announces it.
  afs(o.t, row, 1) = 'd';
  if (failed(st)) {
    if (io::connected(u.WRUN)) {
      Status quiet = st;  // the failure is reported already
      CLSEQ(u.WRUN, "keep", quiet);
    }
    return false;
  }
  return true;
}

// The original and new data files: named, compared and opened.
bool originals_and_new_files(Opening& o, Status& st) {
  const int32_t rows = o.s.NUMFL;
  if (o.command_file) {
    if (!file_statements(o, st)) return false;
    // Every name is settled and compared before the first file is opened,
    // so that creating a new file can never remove an original.
    for (int32_t row = 1; row <= rows; ++row)
      if (taken(o, row) && !name_row(o, row, st)) return false;
    for (int32_t row = 1; row <= rows; ++row)
      if (taken(o, row) && conflicts(o, row, row, st)) return false;
    for (int32_t row = 1; row <= rows; ++row)
      if (taken(o, row) && run_clash(o, row, st)) return false;
    for (int32_t row = 1; row <= rows; ++row)
      if (taken(o, row) && o.type(row) == "old") record_original(row, o.name(row, 1), "");
    for (int32_t row = 1; row <= rows; ++row)
      if (taken(o, row) && !open_row(o, row, st)) return false;
  } else {
    // The originals first, then each new file checked against them.
    for (const bool originals : {true, false})
      for (int32_t row = 1; row <= rows; ++row) {
        if (!taken(o, row) || (o.type(row) == "old") != originals) continue;
        if (!name_row(o, row, st)) return false;
        if (!originals && o.t.FLSTAT[static_cast<std::size_t>(row - 1)] == 'a' &&
            conflicts(o, row, rows + 1, st))
          return false;
        if (o.t.FLSTAT[static_cast<std::size_t>(row - 1)] == 'a' && run_clash(o, row, st))
          return false;
        if (!open_row(o, row, st)) return false;
      }
  }
  // The original left open for reading is closed.
  if (o.u.LFNORD != 0) {
    CLSEQ(o.u.RDUN, "keep", st);
    if (failed(st)) return false;
    afs(o.t, o.u.LFNORD, 1) = 'k';
    o.u.LFNORD = 0;
  }
  return true;
}

}  // namespace

// ---- KVOADF -------------------------------------------------------------------

void KVOADF(DataFileSetup& s, DataFileUnits& u, Status& st) {
  FileTable& t = zxinc5();
  Opening o(s, u, t, qxcm());
  // Without FIFLAG the data set by FORMULA(INITIAL)s is not updated.
  if (!s.FIFLAG) {
    s.FIUD = false;
    s.FIUDMOD = false;
  }
  // Command file, recovery mode, servant.
  QXCMDF(o.command_file, st);
  if (failed(st)) return;
  QXREC(o.recovery, st);
  if (failed(st)) return;
  o.servant = mslave().servant;
  // The read and write units.
  std::string desc = "RDUN  ";
  QXUNI2("new", u.RDUN, desc, st);
  if (failed(st)) return;
  desc = "WRUN  ";
  QXUNI2("new", u.WRUN, desc, st);
  if (failed(st)) return;
  kvun1().rdun = u.RDUN;
  kvun1().wrun = u.WRUN;
  // The suffixes "ud3" to "ud9" of the derived file names, all of one
  // length.
  for (int32_t k = 3; k <= 9; ++k) {
    std::string suffix(20, ' ');
    int32_t length = 0;
    QXSUF("ud" + std::to_string(k), suffix, length, st);
    if (failed(st)) return;
    if (k > 3 && length != o.suffix_length)
      return fail_internal("E-Suffix lengths not equal", kName, st);
    o.suffix_length = length;
    o.suffix[static_cast<std::size_t>(k - 3)] = suffix.substr(0, static_cast<std::size_t>(length));
  }
  // The Command file's root (a servant's is the one its master wrote).
  if (o.command_file) {
    std::string cmf(512, ' ');
    if (o.servant) {
      data_file_services().servant_job("cmffile", cmf, st);
      if (failed(st)) return;
    } else {
      fassign(cmf, qxbas1().cmf_name);
    }
    bool flag = false;
    std::string root(512, ' ');
    int32_t length = 0;
    KVCMRT2(cmf, flag, root, length, st);
    if (failed(st)) return;
    o.cmroot = root.substr(0, static_cast<std::size_t>(std::max(length, 0)));
    o.cmf_suffix = flag;
  }
  // No logical file open yet.
  u.LFNORD = 0;
  u.LFNOWR = 0;
  u.LFFOWR = ' ';
  // The file table has room for the files and the extra one.
  TSTLEI(s.NUMFL + (s.EXTIF ? 1 : 0), t.MMNFL, "E 1 110", st);
  if (failed(st)) return;
  // The file names cleared; the report file.
  for (std::size_t i = 0; i < t.AFN.size(); ++i) t.AFN.assign(i, "");
  std::fill(t.FLNTRU.begin(), t.FLNTRU.end(), 0);
  zxinc5().NUMFL = s.NUMFL;
  QXRPT(o.report, o.report_unit, st);
  if (failed(st)) return;
  o.as_named.assign(static_cast<std::size_t>(t.MMNFL), std::string());
  // The original and new files (a run from existing Equations and BCV
  // files opens none), then the updated and intermediate ones.
  if (s.NUMFL > 0 || s.EXTIF) {
    if (!kvpf1().existing_equations_and_bcv && !originals_and_new_files(o, st)) return;
    o.as_named.clear();
    if (s.ANYUPD && !name_updated_and_intermediate_files(o, st)) return;
  }
  // The creation information of Header Array files is no longer echoed;
  // the report file counts the IOU files.
  QXSECI(false);
  if (o.report) {
    std::string digits(12, ' ');
    int32_t count = 0;
    QXPITC(niouf(), digits, count, st);
    if (failed(st)) return;
    QXTOWE('f', o.report_unit, 'a',
           "Number of IOU files = " + digits.substr(0, static_cast<std::size_t>(count)));
  }
}

// ---- KVNTDS -------------------------------------------------------------------

void KVNTDS(int32_t MMNFL, int32_t NUMFL, TextArrayView AFN, TextArrayView FLLNAM,
            TextArrayView FLTYP, bool display_open, std::string_view display_name, int32_t LDSPF,
            Status& st) {
  constexpr std::string_view kNtds = "KVNTDS";
  if (!display_open) return;
  const std::string_view display =
      display_name.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(
                                 LDSPF, 0, static_cast<int32_t>(display_name.size()))));
  for (int32_t row = 1; row <= MMNFL; ++row)
    for (int32_t kind = 1; kind <= kFileNameSlots; ++kind) {
      const auto at = static_cast<std::size_t>((row - 1) + int64_t{MMNFL} * (kind - 1));
      if (at >= AFN.size() || all_blank(AFN[at])) continue;
      const int32_t length = NLFNAM(AFN[at], st);
      if (trace_failed(st, kNtds)) return;
      if (length < 1 || LDSPF < 1) return fail_internal("E-FLEN/LDSPF problem", kNtds, st);
      if (!same_name_text(AFN[at].substr(0, static_cast<std::size_t>(length)), display)) continue;
      // A Display file written under a staging name until now is removed
      // with it, and no closing line names it.
      if (drop_waiting_output(FileGroup::display)) kvlg1().display_open = false;
      if (row <= NUMFL) {
        const char* what =
            kind == 1
                ? (sig(FLTYP[static_cast<std::size_t>(row - 1)]) == "new" ? "output" : "original")
            : kind == 2 ? "updated"
                        : "intermediate";
        QXTO2(R"(\n \%\% The name of the %t file with logical name '%t')", R"(\x)", what,
              sig(FLLNAM[static_cast<std::size_t>(row - 1)]), 0, 0, st);
      } else {
        if (row > NUMFL + 2) return fail_internal("E-Unexpected LFNO", kNtds, st);
        if (kind == 1) return fail_internal("E-Unexpected FSNO", kNtds, st);
        QXTO1(R"(\n \%\% The name of the %t file)",
              kind == 2 ? "updated terminal or formula initial" : "intermediate extra", 0, st);
      }
      if (trace_failed(st, kNtds)) return;
      QXTOG('t', 0, R"(  must be different from the name \b'%t')", R"(\b of the Display file.)",
            R"(\x)", display, "", "", 0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kNtds)) return;
      QXTO(R"( You must change one of these names and rerun this.)", st);
      if (trace_failed(st, kNtds)) return;
      return fail_traced("E-Display file is same as for another file", kNtds, st);
    }
  // A Display file that waited for the data files (named like one of them
  // in another way: another spelling of the path, a link) is refused now,
  // and removed, or takes its name.
  if (settle_waiting_outputs(kNtds, st, FileGroup::display)) kvlg1().display_open = false;
}

}  // namespace morvick
