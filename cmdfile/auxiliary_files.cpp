// Choosing the names of the two auxiliary files and opening them (KVOAXF).
#include "cmdfile/auxiliary_files.h"

#include <string>
#include <string_view>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "datafiles/char_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "tables/servant_records.h"

namespace morvick {

namespace {

// Finds the stems of the statement and table files, opens each on a new unit and reports when the
// table file was created. The stems come from the servant record, the program's own path, a
// Command file statement or the user's answer, and the caller's suffixes complete them. Opened
// files are also entered as inputs of the run, so that no output is made on them. Failures travel
// in st, while statement_opened and table_opened tell the caller which files were opened even if a
// later step fails.
constexpr std::string_view kOpenAuxiliaryName = "KVOAXF";

// The words of the two files for one caller.
struct FileWords {
  // Each heading ends in %t, which takes the underline, so one message prints both. The %t in
  // created takes the creation text.
  std::string_view statement_heading;
  std::string_view statement_underline;
  std::string_view table_heading;
  std::string_view table_underline;
  std::string_view created;
};

// The views refer to string literals, so they stay valid after the return.
FileWords words_of(bool kv) {
  if (kv)
    return {R"(\n Auxiliary Statement File\n%t)", " ------------------------",
            R"(\n Auxiliary Table File\n%t)", " --------------------",
            R"([Auxiliary Table File was created by KOVRA %t.])"};
  return {R"(\n ZANTEX Statement File\n%t)", " ---------------------", R"(\n ZANTEX Table File\n%t)",
          " -----------------", R"([ZANTEX Table File was created by KOVRA %t.])"};
}

// Opens one file old and unformatted: stem plus suffix.
bool open_named(int32_t unit, std::string_view stem, std::string_view suffix, bool essential,
                bool& opened, Status& st) {
  // False means that st holds a failure. A file that was merely not opened gives true with opened
  // false, and the caller decides what that means.
  int32_t width_used = 0;
  int32_t length = 0;
  std::string full(512, ' ');
  OPSFL(unit, true, stem, "old", "unformatted", true, suffix, false, "", 0, width_used, full,
        length, essential, opened, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return false;
  // An input of the run: no output may be made on it.
  if (opened) {
    const bool statements = !suffix.empty() && suffix.back() == 's';
    // This can refuse a file that is already open, so the result may be false while opened is
    // true.
    return run_file_is_free(statements ? "Auxiliary Statement file" : "Auxiliary Table file",
                            sig(full), FileUse::input, FileGroup::auxiliary, kOpenAuxiliaryName,
                            st);
  }
  return true;
}

// Opens an Auxiliary file the run cannot go without (kind "Statement" or
// "Table"); not opening it fails.
bool open_essential(int32_t unit, std::string_view stem, std::string_view suffix,
                    std::string_view kind, Status& st) {
  bool opened = false;
  if (!open_named(unit, stem, suffix, /*essential=*/true, opened, st)) return false;
  // Reached with opened false only when OPSFL came back without a failure of its own; the message
  // and failure are then made here.
  if (opened) return true;
  const std::string file = "Auxiliary " + std::string(kind) + " file";
  QXTO(R"(\n Unable to open )" + file + ".", st);
  if (trace_failed(st, kOpenAuxiliaryName)) return false;
  fail_traced("E-Unable to open " + file, kOpenAuxiliaryName, st);
  return false;
}

// The stem from the program's path: on "unix" the whole path; on
// "windows" the path less its ".exe" (any case).  False on failure.
bool stem_from_program(std::string_view system_kind, std::string& stem, Status& st) {
  const std::string_view kind = sig(system_kind);
  const std::string_view path = sig(qxbas1().exe_path);
  // Nothing is cut from the path on "unix": "/opt/m/prog" is itself the stem, and the suffix is
  // put after it.
  if (kind == "unix") {
    fassign(stem, path);
    return true;
  }
  if (kind == "windows") {
    bool exe = false;
    // At least five characters, so that one is left before ".exe" and the offset size - 4 cannot
    // wrap. A shorter path leaves exe false and ends in the name failure.
    if (path.size() >= 5) {
      ICCHEQ(path.substr(path.size() - 4), ".exe", exe, st);
      if (trace_failed(st, kOpenAuxiliaryName)) return false;
    }
    if (!exe) {
      QXTO(R"(Name of this program does not end in ".exe".)", st);
      if (trace_failed(st, kOpenAuxiliaryName)) return false;
      fail_internal("E-Problem with program name", kOpenAuxiliaryName, st);
      return false;
    }
    fassign(stem, path.substr(0, path.size() - 4));
    return true;
  }
  fail_internal("E-Unexpected operating system: " + fixed(system_kind, 7), kOpenAuxiliaryName, st);
  return false;
}

// The interpreting solver without a Command file: asks for the statement
// file's name, opens it, and opens the table file with the same stem.
bool ask_and_open(std::string& statement_stem, std::string& table_stem, int32_t AXSUN,
                  int32_t AXTUN, std::string_view xs_suffix, std::string_view xt_suffix,
                  bool& statement_opened, bool& table_opened, Status& st) {
  QXTO1(R"(\n ZANTEX STATEMENT FILE\n%s)", " ---------------------", 0, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return false;
  int32_t width_used = 0;
  int32_t length = 0;
  std::string full(512, ' ');
  bool opened = false;
  // No stem is given, so the name comes from the user; full and length bring it back for deriving
  // the stem. The file is opened as not essential, which leaves the failure to the test of opened
  // below.
  OPSFL(AXSUN, false, "", "old", "unformatted", true, xs_suffix, false, "", 0, width_used, full,
        length, /*essential=*/false, opened, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return false;
  if (!opened) {
    fail_traced("E-ZANTEX Statement file not opened", kOpenAuxiliaryName, st);
    return false;
  }
  // Set at once, because the steps below can still fail with the file open.
  statement_opened = true;
  const auto suffix_length = static_cast<int32_t>(sig(xs_suffix).size());
  // The name must be longer than its suffix, or the stem would be empty and the table file could
  // not be named from it.
  if (length <= suffix_length) {
    fail_traced("E-Auxiliary file name problem", kOpenAuxiliaryName, st);
    return false;
  }
  // With length 9 and a suffix of 4, the first 5 characters are the stem. Both files share it.
  fassign(statement_stem, std::string_view(full).substr(0, static_cast<std::size_t>(length - suffix_length)));
  fassign(table_stem, sig(statement_stem));
  // KVOAXF switched this echo off for the statement file; it has to be on again before the table
  // file is opened.
  QXSECI(true);
  if (!open_named(AXTUN, table_stem, xt_suffix, /*essential=*/false, opened, st)) return false;
  if (!opened) {
    fail_traced("E-ZANTEX Table file not opened", kOpenAuxiliaryName, st);
    return false;
  }
  table_opened = true;
  return true;
}

// The creation text of the table file, read with the echo of headers off.
void report_table_creation(int32_t AXTUN, std::string_view created, Status& st) {
  // The current setting is kept so that the caller's choice returns after the one header read
  // here.
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  QXSEHA("off", st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  std::string creation(40, ' ');
  std::string long_name(70, ' ');
  GETCVC(AXTUN, "DTXT", TextArraySpan(creation), 1, 1, 1, 40, long_name, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  QXTO1(created, creation, 0, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  QXSEHA(sig(echo), st);
  // Nothing follows, so the result is not needed: a failure stays in st for the caller.
  trace_failed(st, kOpenAuxiliaryName);
}

}  // namespace

// Passes on the system kind that QXWOPSYS reports. The other overload takes it as an argument, so
// its path rules do not depend on the platform it runs on.
void KVOAXF(std::string_view caller, std::string& statement_stem, std::string& table_stem,
            int32_t& AXSUN, int32_t& AXTUN, bool& statement_opened, bool& table_opened,
            bool command_file, QXCM& cm, Status& st) {
  KVOAXF(QXWOPSYS(), caller, statement_stem, table_stem, AXSUN, AXTUN, statement_opened,
         table_opened, command_file, cm, st);
}

// Takes units and suffixes first, since every way of finding the names needs them, then settles
// the stems and opens the statement file before the table file.
void KVOAXF(std::string_view system_kind, std::string_view caller, std::string& statement_stem,
            std::string& table_stem, int32_t& AXSUN, int32_t& AXTUN, bool& statement_opened,
            bool& table_opened, bool command_file, QXCM& cm, Status& st) {
  const bool kv = caller == "kv";
  // 1. The units.
  std::string desc = "AXSUN ";
  QXUNI2("new", AXSUN, desc, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  desc = "AXTUN ";
  QXUNI2("new", AXTUN, desc, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;

  // 2. The suffixes.
  std::string xs_suffix(20, ' ');
  std::string xt_suffix(20, ' ');
  int32_t suffix_length = 0;
  QXSUF(kv ? "axs" : "zxs", xs_suffix, suffix_length, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  QXSUF(kv ? "axt" : "zxt", xt_suffix, suffix_length, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;

  // 3. No creation echo for the statement file.
  QXSECI(false);

  // 4. The stems.
  const FileWords words = words_of(kv);
  // The first source that applies wins. A servant is given both names separately, so only here can
  // the stems differ by what this function assigns. A "kv" caller with no source keeps the stems
  // it passed in.
  if (mslave().servant) {
    fassign(statement_stem, sig(mslave().xs_file));
    fassign(table_stem, sig(mslave().xt_file));
  } else if (kv && qxbas1().exe_known) {
    // With the program's path known, the Command file is not asked for names, even if there is
    // one.
    if (!stem_from_program(system_kind, statement_stem, st)) return;
    fassign(table_stem, sig(statement_stem));
  } else if (command_file) {
    bool found = false;
    std::string name(512, ' ');
    word_statement("auxiliary files =", 4, found, name, cm, st);
    if (trace_failed(st, kOpenAuxiliaryName)) return;
    // Without the statement, "kv" goes on with the stems it passed in, while the solver has no
    // other source and fails.
    if (found) {
      KVECMF(name, st);
      if (trace_failed(st, kOpenAuxiliaryName)) return;
      fassign(statement_stem, sig(name));
      fassign(table_stem, sig(name));
    } else if (!kv) {
      QXTO(R"(\n \%\% Auxiliary file names not specified\n)", st);
      if (trace_failed(st, kOpenAuxiliaryName)) return;
      return fail_traced("E-Auxiliary file names not specified", kOpenAuxiliaryName, st);
    }
  } else if (!kv) {
    // This branch opens both files itself, so it reports the creation text and returns instead of
    // going through steps 5 to 7.
    if (!ask_and_open(statement_stem, table_stem, AXSUN, AXTUN, xs_suffix, xt_suffix,
                      statement_opened, table_opened, st))
      return;
    report_table_creation(AXTUN, words.created, st);
    return;
  }

  // 5. The statement file.
  QXTO1(words.statement_heading, words.statement_underline, 0, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  if (!open_essential(AXSUN, statement_stem, xs_suffix, "Statement", st)) return;
  statement_opened = true;

  // 6. The table file, with the creation echo on.
  QXTO1(words.table_heading, words.table_underline, 0, st);
  if (trace_failed(st, kOpenAuxiliaryName)) return;
  QXSECI(true);
  if (!open_essential(AXTUN, table_stem, xt_suffix, "Table", st)) return;
  // Set before the creation text is read: if that read fails, the caller still learns that the
  // file is open.
  table_opened = true;

  // 7. Its creation text.
  report_table_creation(AXTUN, words.created, st);
}

}  // namespace morvick
