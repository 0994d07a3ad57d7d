// The second half of KVOADF: the names of the updated versions of the data
// files and of the intermediate update files, each proved creatable.
#include <algorithm>

#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "statements/data_file_phases.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"

namespace morvick {

namespace {

using kvoadf::fail;
using kvoadf::failed;
using kvoadf::kName;
using kvoadf::name_conflict;

// Both passes below use this as the gate: a row that is unused or of type "new" gets neither an
// updated name nor intermediate names.
bool old_or_wuv(const Opening& o, int32_t row) {
  return o.used(row) && (o.type(row) == "old" || o.type(row) == "wuv");
}

// A "wuv" row counts as updated whatever o.updated says, so it is given an updated file, and in
// the second pass its own intermediate files instead of the original name for kinds 8 and 9.
bool updates(const Opening& o, int32_t row) { return o.updated(row) || o.type(row) == "wuv"; }

// The logical name of a row; blank for the pseudo rows.
std::string_view logical_of(const Opening& o, int32_t row) {
  // Rows past NUMFL stand for terminal, formula-initial or extra data, so the logical name is
  // looked up only for rows up to NUMFL.
  return row <= o.s.NUMFL ? o.logical_name(row) : std::string_view(" ");
}

// "<keyword> <file name> ;" from the Command file: whether it is there, and
// the name (blank when absent) with any <cmf> replaced.
bool file_statement(Opening& o, std::string_view keyword, bool& found, std::string& name,
                    Status& st) {
  word_statement(keyword, 4, found, name, o.cm, st);
  if (failed(st)) return false;
  // An absent statement is not a failure: the result is true with found false, and each caller
  // decides whether the name was required.
  return !found || replace_cmf(o, name, st);
}

// Writes the lines that end a repeated name in recovery mode (true: ask
// again) or the failure otherwise.
bool ask_again_or_fail(Opening& o, std::string_view status, Status& st) {
  // Only a run at the terminal can give a different answer. With a Command file the name is fixed
  // by its statements, so the repeated name ends the run even in recovery mode.
  if (o.recovery && !o.command_file) {
    QXTO(R"( Please enter your answer again.)", st);
    return !failed(st);
  }
  QXTO1(R"( Please re-run the program and choose %t)", "different names for one of these.", 0, st);
  if (failed(st)) return false;
  return fail(status, st);
}

// An output name against every original and new file: the message and
// status of a name given to an existing and a new file.
bool clashes_with_data_files(Opening& o, int32_t row, std::string_view name, Status& st) {
  for (int32_t j = 1; j <= o.s.NUMFL; ++j) {
    const std::string_view type = o.type(j);
    if (!o.used(j) || (type != "old" && type != "new")) continue;
    if (!same_file(name, o.name(j, 1))) continue;
    name_conflict(logical_of(o, row), o.logical_name(j), st);
    // The first clash ends the search. name_conflict has been handed st, so callers add no message
    // of their own and just return false.
    return true;
  }
  return false;
}

// The next "<keyword> <logical name> ..." statement and the row of its
// logical file; num 0 when none is left.  False on a failure (an unknown
// logical name among them).
bool next_file_statement(Opening& o, std::string_view keyword, int64_t& num, int32_t& row,
                         Status& st) {
  // Both callers pass num as 0 on every round of their loops, so progress through the statements
  // rests on CMGNCK and o.cm, not on the caller. A true result with num 0 is the normal end, and
  // row means nothing then.
  row = 0;
  CMGNCK(keyword, num, o.cm, st);
  if (failed(st)) return false;
  if (num == 0) return true;
  row = known_logical_file(o, num, 3, st);
  return row != 0;
}

// A fault at the logical name of statement num (its third word): the
// statement marked there, the message and the failure.
bool logical_name_fault(Opening& o, int64_t num, const FaultMessage& message,
                        std::string_view status, Status& st) {
  // The text of the word is not used. The call is made for first, which tells statement_fault
  // where in the statement to put its mark.
  std::string word;
  int64_t first = 0;
  if (!statement_word(o, num, 3, word, first, st)) return false;
  return statement_fault(o.cm, num, FaultPlace::offset(first), {message}, status, kName, st);
}

// A second name of the `version` ("updated", "intermediate") of a row's
// file.
bool named_twice(Opening& o, int64_t num, int32_t row, std::string_view version,
                 std::string_view status, Status& st) {
  // The version word is joined into the text here because the %t in it is already taken by text1,
  // the logical name.
  const std::string line =
      std::string(R"(\n \%\% Name of )") + std::string(version) + R"( version of file '%t')";
  return logical_name_fault(o, num,
                            {.piece1 = line,
                             .piece2 = R"(\n  has been specified twice on the Command file.)",
                             .text1 = o.logical_name(row)},
                            status, st);
}

// ---- Updated versions -----------------------------------------------------------

// The "updated file" statements.
bool updated_file_statements(Opening& o, Status& st) {
  for (;;) {
    int64_t num = 0;
    int32_t row = 0;
    if (!next_file_statement(o, "updated file", num, row, st)) return false;
    if (num == 0) return true;
    const std::string_view logical = o.logical_name(row);
    if (o.type(row) == "new") {
      return logical_name_fault(o, num,
                                {.piece1 = R"(\n \%\% Logical file '%t' is a NEW file so must not)",
                                 .piece2 = R"(\n  produce updated version of it.)",
                                 .text1 = logical},
                                "E-Do not update NEW file", st);
    }
    // The kind 2 name doubles as the mark that a statement was seen for this row, so a name that
    // is not blank means a second statement.
    if (!all_blank(o.name(row, 2)))
      return named_twice(o, num, row, "updated", "E-Updated file name specified twice", st);
    // The statement reads "updated file LOGICAL = NAME ;", so word 3 is the logical name, word 4
    // the "=" and word 5 the file name. The two CMEXWD calls pass 3 and 5, the words just before
    // the "=" and the ";".
    int64_t next = 0;
    CMEXWD("=", 1, next, 3, o.cm, num, st);
    if (failed(st)) return false;
    std::string name;
    int64_t first = 0;
    if (!statement_word(o, num, 5, name, first, st)) return false;
    CMEXWD(";", 1, next, 5, o.cm, num, st);
    if (failed(st)) return false;
    if (!replace_cmf(o, name, st)) return false;
    o.set_name(row, 2, name);
    // This is the opposite of updates(). The statement is harmless here, so the user gets a note
    // and the run goes on, but the name is cleared again so that nothing later takes the row to
    // have an updated file.
    if (!o.updated(row) && o.type(row) != "wuv") {
      o.set_name(row, 2, "");
      QXTOG('t', 0, R"(\n \%\% For information only. Nothing read from logical file)",
            R"( '%t' is\n  updated so an updated version of %t.)", R"(\x)", logical,
            "this file will not be produced", "", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return false;
      QXTOG('t', 0, R"( [Thus a statement of the form)",
            R"(\n  "updated file %t = ... ;"\n is not needed %t.])", R"(\x)", logical,
            "in your Command file", "", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return false;
    }
  }
}

// Serves the terminal and formula-initial data. Data rows have their own text in updated_name
// because it quotes the logical name. The result is that of fail, so callers can return it
// directly.
bool not_named(std::string_view what, std::string_view statement, std::string_view status,
               Status& st) {
  QXTO2(R"(\n \%\% No name has been given to the )", R"(file to hold updated versions of\n%t.)",
        what, "", 0, 0, st);
  if (failed(st)) return false;
  QXTOG('t', 0, R"( (Put a statement of the form)", R"(\n  "%t = <file_name> ;")",
        R"(\n in your Command file.))", statement, "", "", 0, 0, 0.0f, 0.0f, st);
  if (failed(st)) return false;
  return fail(status, st);
}

// Needed beside the row number because terminal and formula_initial are both called with row NUMFL
// + 1. The terminal name is kept as kind 2 of that row, the formula-initial name in FIUDNM.
enum class UpdatedRow { data, terminal, formula_initial };

// The updated name of one row, asked or looked up.  skip: nothing to
// produce for this row.
bool updated_name(Opening& o, int32_t row, UpdatedRow what, bool& skip, Status& st) {
  // True with skip false sends the row on to open_updated, true with skip true finishes it with
  // nothing produced, and false is a failure.
  skip = false;
  DataFileSetup& s = o.s;
  if (what == UpdatedRow::data) {
    const std::string_view logical = o.logical_name(row);
    if (!underlined(R"(\n UPDATED VERSION OF DATA FILE WITH LOGICAL NAME '%t')", logical, st))
      return false;
    // With a Command file the name was stored earlier by updated_file_statements, so a blank one
    // means no usable statement was given. At the terminal a blank is normal, since open_updated
    // asks for the name.
    if (o.command_file && all_blank(o.name(row, 2))) {
      QXTO2(R"(\n \%\% No name has been given to )", R"(updated data file with logical name '%t'.)",
            logical, "", 0, 0, st);
      if (failed(st)) return false;
      QXTOG('t', 0, R"( (Put a statement of the form)", R"(\n  "updated file %t = <file_name> ;")",
            R"(\n in your Command file.))", logical, "", "", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return false;
      return fail("E-One updated data file not named", st);
    }
    return true;
  }
  if (what == UpdatedRow::terminal) {
    const bool updated = o.updated(row);
    if (updated) {
      QXTO1(R"(\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\n%t)",
            "  READ INITIALLY FROM THE TERMINAL", 0, st);
      if (failed(st)) return false;
    }
    if (!o.command_file) {
      skip = !updated;
      return true;
    }
    // The statement is looked up even when nothing from the terminal is updated, so that one which
    // is not needed can be pointed out.
    bool found = false;
    std::string name(512, ' ');
    if (!file_statement(o, "updated terminal data =", found, name, st)) return false;
    o.set_name(row, 2, found ? sig(name) : std::string_view());
    if (updated && found) return true;
    if (updated)
      return not_named("   data read initially from the terminal.", "updated terminal data",
                       "E-Updated terminal data file not named", st);
    // From here nothing is updated, so the row is skipped with or without a statement. A statement
    // only brings the note, and its name is cleared below so that a later reader of kind 2, such
    // as default_stem, finds it blank.
    skip = true;
    if (!found) return true;
    QXTOG('t', 0, R"(\n \%\% For information only. Nothing read from the terminal)",
          R"( is updated\n  so an updated version of %t.)", R"(\x)",
          "terminal data will not be produced", "", "", 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return false;
    QXTOG('t', 0, R"( [Thus a statement of the form)",
          R"(\n  "updated terminal data = <file_name> ;"\n %t.])", R"(\x)",
          "is not needed in your Command file", "", "", 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return false;
    o.set_name(row, 2, "");
    return true;
  }
  QXTO1(R"(\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\n%t)",
        "  SET INITIALLY VIA FORMULA(INITIAL)s", 0, st);
  if (failed(st)) return false;
  // At the terminal the name is asked for later, in open_updated.
  if (!o.command_file) return true;
  bool found = false;
  std::string name(512, ' ');
  if (!file_statement(o, "updated formula initial data =", found, name, st)) return false;
  // This run does not insist on the statement and makes up a name: "QXXXX.ud0" without a root, or
  // "run1-suifil.ud0" for the root "run1". Setting found lets it pass as if it had been stated.
  if (!found && ctx().part<PSIMMOD1>().do_postsim) {
    fassign(name, o.cmroot.empty() ? "QXXXX.ud0" : o.cmroot + "-suifil.ud0");
    found = true;
  }
  fassign(s.FIUDNM, found ? sig(name) : std::string_view());
  if (found) return true;
  return not_named("   data set initially via FORMULA(INITIAL)s.", "updated formula initial data",
                   "E-Updated formula initial data file not named", st);
}

// The updated file of one row: checked, opened, listed and closed.
bool open_updated(Opening& o, int32_t row, UpdatedRow what, Status& st) {
  DataFileSetup& s = o.s;
  const bool fi = what == UpdatedRow::formula_initial;
  std::string name(fi ? sig(s.FIUDNM) : sig(o.name(row, 2)));
  if (!o.command_file) {
    // Asked here, so that it is checked before anything is created.
    QXTO1(R"(\n Please input the full name %t)", "(including suffix) of this file.", 0, st);
    if (failed(st)) return false;
    std::string answer(512, ' ');
    QXINCS(answer, st);
    if (failed(st)) return false;
    // The answer replaces the local name and is also stored where updated_name would have put one
    // from the Command file, because the repeat check and the default stems read the stored copy.
    name = std::string(sig(answer));
    if (fi)
      fassign(s.FIUDNM, name);
    else
      o.set_name(row, 2, name);
  } else if (!fi) {
    KVCFN(o.MMNFL(), o.t.AFN, row, 2, st);
    if (failed(st)) return false;
  }
  // The name is checked against the data files and for being free before anything is created, so a
  // bad name leaves no file behind.
  if (clashes_with_data_files(o, row, name, st)) return false;
  if (!all_blank(name) && !run_file_is_free("updated data file with logical name '" +
                                                std::string(logical_of(o, row)) + "'",
                                            name, FileUse::output, FileGroup::data, kName, st))
    return false;
  // A servant goes through the naming and the checks but creates no file; the opening, the report
  // lines and the closing below are for the other runs.
  if (o.servant) return true;
  const char form = what == UpdatedRow::data ? o.form(row) : (fi ? 'h' : 't');
  bool opened = false;
  // A blank name is not opened, so opened stays false and the row ends in the failure below.
  if (!all_blank(name))
    OPFLPN(o.u.WRUN, name, "new", form == 'h' ? "header" : "formatted", opened, st);
  if (failed(st)) return false;
  if (!opened) return fail("E-Unable to open updated data file", st);
  // The row's kind 2 file is marked 'w' while it is open and 'n' once it is closed.
  // Formula-initial data shares its row number with the terminal data and leaves the mark alone.
  if (!fi) afs(o.t, row, 2) = 'w';
  if ((!fi || s.FIUDMOD) &&
      !report_lines(o, form == 'h' ? "HA  " : "text", "updated", logical_of(o, row),
                    /*original=*/false, "", o.u.WRUN, st))
    return false;
  // A data row's new file is kept after closing. For terminal and formula-initial data the opening
  // only proves that the name works, so the file is deleted again, once may_destroy has agreed.
  const bool pseudo = what != UpdatedRow::data;
  if (pseudo && !may_destroy(name, o.t, s.NUMFL, kName, st)) return false;
  CLSEQ(o.u.WRUN, pseudo ? "delete" : "keep", st);
  if (failed(st)) return false;
  if (!fi) afs(o.t, row, 2) = 'n';
  return true;
}

// The updated name of row against those of the rows before it.
bool repeated_updated_name(Opening& o, int32_t row, const std::vector<int32_t>& done, bool& again,
                           Status& st) {
  // A true result covers both a repeated name and a failure while reporting one, so the caller
  // must look at again: set, the name is asked once more; clear, the run ends. False means that no
  // earlier row has the name.
  again = false;
  for (const int32_t j : done) {
    if (all_blank(o.name(j, 2)) || !same_file(o.name(row, 2), o.name(j, 2))) continue;
    QXTO2(R"(\n \%\% Names for %t)", R"(\n  be different for different logical files.)",
          "updated data files must", "", 0, 0, st);
    if (failed(st)) return true;
    QXTOG('t', 0, R"( But you have used the same name )", R"('%t'\n  for logical files '%t')",
          R"( and '%t'.)", sig(o.name(row, 2)), logical_of(o, j), logical_of(o, row), 0, 0, 0.0f,
          0.0f, st);
    if (failed(st)) return true;
    again = ask_again_or_fail(o, "E-Update file name problem", st);
    return true;
  }
  return false;
}

// The statements are read first because they fill the kind 2 names that the data rows then rely
// on. Data rows come next, then terminal data, then formula-initial data.
bool updated_versions(Opening& o, Status& st) {
  DataFileSetup& s = o.s;
  if (o.command_file && !updated_file_statements(o, st)) return false;
  if (s.TERMUD) {
    // Terminal data takes the row after the last data file, so the tables need room for it: with
    // NUMFL 5, row 6 is tested against MMNFL.
    TSTLEI(s.NUMFL + 1, o.MMNFL(), "E 1 430", st);
    if (failed(st)) return false;
  }
  std::vector<int32_t> done;
  // Takes one row from name to tested file. The loop goes round again only when a repeated name
  // may be replaced; every other outcome leaves it.
  const auto one = [&](int32_t row, UpdatedRow what) {
    for (;;) {
      bool skip = false;
      if (!updated_name(o, row, what, skip, st)) return false;
      if (skip) return true;
      if (!open_updated(o, row, what, st)) return false;
      // The formula-initial name is kept in FIUDNM, whereas the repeat check compares kind 2
      // names, so this row leaves before that check.
      if (what == UpdatedRow::formula_initial) return true;
      bool again = false;
      if (repeated_updated_name(o, row, done, again, st)) {
        if (!again) return false;
        continue;
      }
      // Added only after the check, so a row is not compared with itself when its name is asked
      // again.
      done.push_back(row);
      return true;
    }
  };
  for (int32_t row = 1; row <= s.NUMFL; ++row)
    if (old_or_wuv(o, row) && updates(o, row) && !one(row, UpdatedRow::data)) return false;
  if (s.TERMUD && !one(s.NUMFL + 1, UpdatedRow::terminal)) return false;
  if (s.FIUD && !one(s.NUMFL + 1, UpdatedRow::formula_initial)) return false;
  return true;
}

// ---- Intermediate versions -------------------------------------------------------

struct Intermediate {
  // Row of the first text data file that is read, or 0 for none, as rows count from 1. It brings
  // in the extra row and can supply that row's default stem.
  int32_t TXFLNO = 0;
  bool extra_needed = false;       // the extra row takes part
  std::vector<std::string> stems;  // from "intermediate file" statements, per data row
  // Kept apart from stems so that a second statement is noticed even when the first gave an empty
  // stem.
  std::vector<bool> stated;
};

// The "intermediate file" statements: the stem stated for each data row,
// at most once.
bool intermediate_file_statements(Opening& o, Intermediate& m, Status& st) {
  for (;;) {
    int64_t num = 0;
    int32_t row = 0;
    if (!next_file_statement(o, "intermediate file", num, row, st)) return false;
    if (num == 0) return true;
    // Rows count from 1 and the vectors from 0. intermediate_versions sizes both vectors to NUMFL
    // before calling here.
    const auto i = static_cast<std::size_t>(row - 1);
    if (m.stated[i])
      return named_twice(o, num, row, "intermediate", "E-Intermediate file name specified twice",
                         st);
    std::string stem;
    int64_t first = 0;
    if (!statement_word(o, num, 5, stem, first, st)) return false;
    if (!replace_cmf(o, stem, st)) return false;
    m.stems[i] = std::string(sig(stem));
    m.stated[i] = true;
  }
}

// The stem offered from an updated name.
std::string default_stem(Opening& o, const Intermediate& m, int32_t row) {
  const DataFileSetup& s = o.s;
  // Without FINUPD the updated names were not set up in this run, so there is nothing to derive a
  // stem from.
  if (!s.FINUPD) return {};
  int32_t source = 0;
  if (row <= s.NUMFL)
    source = row;
  else if (s.TERMUD || s.FIUD)
    source = row;
  else if (m.TXFLNO != 0)
    source = m.TXFLNO;
  if (source == 0) return {};
  const std::string_view updated = sig(o.name(source, 2));
  // At least one character must be left once the suffix is cut, so a name no longer than the
  // suffix offers no stem.
  if (all_blank(updated) || static_cast<int32_t>(updated.size()) <= o.suffix_length) return {};
  // The suffix is cut by length, not searched for: with suffix_length 4, "sj.upd" has 6 characters
  // and leaves "sj".
  return std::string(updated.substr(0, updated.size() - static_cast<std::size_t>(o.suffix_length)));
}

// The stem of a row: asked at the terminal, or from the Command file, else
// the one offered or one made from the Command file's root.
bool stem_of(Opening& o, const Intermediate& m, int32_t row, std::string& stem, Status& st) {
  const bool extra = row > o.s.NUMFL;
  const std::string offered = default_stem(o, m, row);
  // Leaves room for the suffix that name_and_test adds, so that a full name stays within 512
  // characters.
  const auto limit = static_cast<std::size_t>(512 - o.suffix_length);
  if (!o.command_file) {
    for (;;) {
      QXTO(R"(\n Name of file to use for intermediate updated versions)", st);
      if (failed(st)) return false;
      if (extra)
        QXTO(R"(   of extra data. (No suffix is necessary.))", st);
      else
        QXTO1(R"(   of data file with logical name '%t'.)", o.logical_name(row), 0, st);
      if (failed(st)) return false;
      if (!offered.empty()) {
        QXTO(R"( Enter carriage-return to use the name:)", st);
        if (failed(st)) return false;
        QXTO1(R"(   '%t')", offered, 0, st);
        if (failed(st)) return false;
      }
      std::string answer(512, ' ');
      QXINCS(answer, st);
      if (failed(st)) return false;
      // An empty answer takes the offered stem, which then passes the same first-character test as
      // a typed one. With nothing offered, an empty answer is refused below.
      if (all_blank(answer) && !offered.empty()) fassign(answer, offered);
      if (!all_blank(answer) && NLFNAM(answer, st) >= 1) {
        stem = std::string(sig(answer).substr(0, limit));
        return !failed(st);
      }
      if (failed(st)) return false;
      QXTO1(R"(\n The first character of your answer cannot %t)", "be part of a file name.", 0, st);
      if (failed(st)) return false;
      if (!o.recovery) return fail("E-Unexpected input in non-recovery mode", st);
      QXTO(R"( Please enter your answer again.)", st);
      if (failed(st)) return false;
    }
  }
  if (extra) {
    bool found = false;
    std::string name(512, ' ');
    if (!file_statement(o, "intermediate extra data =", found, name, st)) return false;
    stem = found ? std::string(sig(name)) : std::string();
  } else {
    stem = m.stems[static_cast<std::size_t>(row - 1)];
  }
  // With no stem from the Command file, the choice falls in order on the offered stem, one made
  // from the root (root "run", row 3 gives "run-QXXXX3"), and last a bare QXXXX form.
  if (stem.empty()) {
    if (!offered.empty()) {
      stem = offered;
    } else if (!o.cmroot.empty()) {
      stem = o.cmroot + "-QXXXX" + std::to_string(row);
    } else if (extra) {
      stem = "QXXXX";
    } else {
      // The row number replaces the tail of "QXXXX", so the stem keeps five characters: row 7
      // gives "QXXX7" and row 12 "QXX12". Five digits would leave no letter in front, hence the
      // limit of four.
      const std::string digits = std::to_string(row);
      if (digits.size() > 4) {
        fail_internal("E-LCHINT too large", kName, st);
        return false;
      }
      stem = std::string("QXXXX").substr(0, 5 - digits.size()) + digits;
    }
  }
  if (all_blank(stem) || NLFNAM(stem, st) < 1)
    return fail("E-first character cannot be part of file name", st);
  // Taking the smaller size means that resize can only shorten the stem, never pad it.
  stem.resize(std::min(stem.size(), limit));
  return !failed(st);
}

// Whether kind (3-9) of row is needed in this run, and so test-opened.
bool kind_needed(const Opening& o, int32_t row, int32_t kind) {
  // Each test rules kinds out, and what is left is needed. For a data row with 2 calculations, 2
  // subintervals, no IFK34 and no automatic accuracy, kinds 5, 6 and 8 remain.
  const DataFileSetup& s = o.s;
  const int32_t NMSTSL = kvpf1().calculations;
  const int32_t NSUBINT = kvpf1().subintervals;
  const bool extra = row > s.NUMFL;
  if ((kind == 3 || kind == 4) && !s.IFK34) return false;
  if ((kind == 6 || kind == 7) && NMSTSL == 1) return false;
  // The extra row keeps kind 5 even with a single calculation; a data row does not.
  if (kind == 5 && !extra && NMSTSL == 1) return false;
  if (kind == 7 && NMSTSL == 2) return false;
  // With automatic accuracy kinds 8 and 9 are needed whatever the subinterval count. Otherwise one
  // subinterval rules out both and two rule out kind 9, except that the extra row of a do_postsim
  // run keeps kind 8 and loses kind 9 only at one subinterval.
  if (!kvrcw1().automatic_accuracy) {
    if (extra && ctx().part<PSIMMOD1>().do_postsim) {
      if (kind == 9 && NSUBINT == 1) return false;
    } else {
      if ((kind == 8 || kind == 9) && NSUBINT == 1) return false;
      if (kind == 9 && NSUBINT == 2) return false;
    }
  }
  // A servant tests at most the one kind of its own calculation: KMSTSL 1, 2 and 3 give kinds 5, 6
  // and 7. The tests above must have let that kind through as well.
  if (o.servant && kind != mslave().ThisSlaveKMSTSL + 4) return false;
  return true;
}

// The intermediate names of one row from its stem, compared and
// test-opened.  retry: ask for the stem again.
bool name_and_test(Opening& o, int32_t row, const std::string& stem,
                   const std::vector<int32_t>& done, bool& retry, Status& st) {
  // True means every needed kind passed. False with retry set asks for a new stem, and false with
  // retry clear ends the run.
  retry = false;
  // One name per kind: the stem and the kind's suffix.
  for (int32_t kind = 3; kind <= 9; ++kind)
    o.set_name(row, kind, stem + o.suffix[static_cast<std::size_t>(kind - 3)]);
  // The stem against those of the rows before.
  for (const int32_t j : done) {
    // All kinds of a row share one stem and each kind has one suffix, so comparing a single kind
    // is enough to compare the stems.
    if (!same_file(o.name(row, 5), o.name(j, 5))) continue;
    QXTO2(R"(\n \%\% Names excluding suffix for %t)",
          R"(\n  be different for different logical files.)", "updated data files must", "", 0, 0,
          st);
    if (failed(st)) return false;
    QXTOG('t', 0, R"( But you have used the same name excluding)",
          R"(suffix '%t'\n  for logical files '%t')", R"( and '%t'.)", stem, logical_of(o, j),
          logical_of(o, row), 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return false;
    retry = ask_again_or_fail(o, "E-Intermediate file name problem", st);
    return false;
  }
  for (int32_t kind = 3; kind <= 9; ++kind)
    if (clashes_with_data_files(o, row, o.name(row, kind), st)) return false;
  // Test openings: a file of each needed kind created and deleted again.
  for (int32_t kind = 3; kind <= 9; ++kind) {
    if (!kind_needed(o, row, kind)) continue;
    KVCFN(o.MMNFL(), o.t.AFN, row, kind, st);
    if (failed(st)) return false;
    const std::string name(sig(o.name(row, kind)));
    bool opened = false;
    // A file already at the name is neither opened nor deleted. This matters because the test
    // opening ends by deleting its file.
    const bool there = io::something_at(name);
    if (there) {
      QXTO1(R"(\n \%\% The file '%t' already exists and will not be replaced.)", name, 0, st);
      if (failed(st)) return false;
      QXTO(R"( Remove it, or choose another stem for the intermediate files.)", st);
      if (failed(st)) return false;
      if (!o.recovery || o.command_file) return fail("E-Intermediate file exists", st);
    } else {
      OPFLPN(o.u.WRUN, name, "new", "unformatted", opened, st);
      if (failed(st)) return false;
      if (!opened) {
        QXTO1(R"(\n Unable to open one of the intermediate %t)", "update files.", 0, st);
        if (failed(st)) return false;
        if (o.command_file) return fail("E-File not opened", st);
      }
    }
    // Reached only at the terminal, since both branches above have already failed when there is a
    // Command file. Files of the earlier kinds were deleted in their own rounds, so a new stem
    // starts with none of them left.
    if (!opened) {
      bool again = false;
      QXDFNM(again, st);
      if (failed(st)) return false;
      if (!again) return fail("E-File not opened", st);
      retry = true;
      return false;
    }
    if (debg(174) != 0) {
      if (row <= o.s.NUMFL)
        QXTO2(R"(Associated with logical file "%t",)", R"(  will be using temp update file\n   %t)",
              o.logical_name(row), name, 0, 0, st);
      else
        QXTO1(R"(Will be using extra temp update file\n   %t)", name, 0, st);
      if (failed(st)) return false;
    }
    afs(o.t, row, kind) = 'w';
    if (!may_destroy(name, o.t, o.s.NUMFL, kName, st)) return false;
    CLSEQ(o.u.WRUN, "delete", st);
    if (failed(st)) return false;
    afs(o.t, row, kind) = 'n';
  }
  return true;
}

bool intermediate_versions(Opening& o, Status& st) {
  DataFileSetup& s = o.s;
  // The full names of the files opened are not echoed here; the first text
  // data file that is read or updated.
  QXSEFO(false);
  Intermediate m;
  for (int32_t row = 1; row <= s.NUMFL && m.TXFLNO == 0; ++row)
    if (o.form(row) == 't' && old_or_wuv(o, row)) m.TXFLNO = row;
  // Whether the extra row takes part, and room for it.
  const int32_t NMSTSL = kvpf1().calculations;
  const bool gragg = sig(s.method) == "gragg";
  // The extra row needs a source, EXTIF or a text data file, and also a use. A text file meets
  // both halves by itself; EXTIF alone still needs several calculations, terminal or
  // formula-initial updates, MULTIN above 1, or gragg with IFK34.
  const bool needed = NMSTSL > 1 || s.TERMUD || s.FIUD || m.TXFLNO != 0 ||
                      (s.IFK34 ? (gragg || s.MULTIN > 1) : s.MULTIN > 1);
  m.extra_needed = (s.EXTIF || m.TXFLNO != 0) && needed;
  if (m.extra_needed) {
    TSTLEI(s.NUMFL + 1, o.MMNFL(), "E 1 430", st);
    if (failed(st)) return false;
  }
  m.stems.assign(static_cast<std::size_t>(s.NUMFL), std::string());
  m.stated.assign(static_cast<std::size_t>(s.NUMFL), false);
  if (o.command_file && !intermediate_file_statements(o, m, st)) return false;

  std::vector<int32_t> done;
  const int32_t rows = s.NUMFL + (m.extra_needed ? 1 : 0);
  for (int32_t row = 1; row <= rows; ++row) {
    // A data row that is read takes part; one that nothing updates keeps
    // its original name for kinds 8 and 9, which a run from existing
    // Equations and BCV files cannot do with automatic accuracy or more
    // than one subinterval.
    if (row <= s.NUMFL) {
      if (!old_or_wuv(o, row)) continue;
      if (!updates(o, row)) {
        if (!kvpf1().existing_equations_and_bcv ||
            (!kvrcw1().automatic_accuracy && kvpf1().subintervals == 1)) {
          // The original file serves directly here, so no stem is asked for, nothing is
          // test-opened and the row stays out of done.
          o.set_name(row, 8, o.name(row, 1));
          o.set_name(row, 9, o.name(row, 1));
          continue;
        }
        QXTO2(R"(\n \%\% Nothing on data file with logical name '%t' is %t.)",
              R"(\n Consequently, at present you cannot carry out this)", o.logical_name(row),
              "updated", 0, 0, st);
        if (failed(st)) return false;
        QXTO2(R"(  simulation starting from existing Equations and BCV files.)",
              R"(\n Please re-run this starting from the original data\n%t)",
              "  files (rather than from the Equations/BCV files).", "", 0, 0, st);
        if (failed(st)) return false;
        return fail("E-Must start from original data", st);
      }
    }
    // Goes round again only when name_and_test sets retry, which it does not do with a Command
    // file, so a bad stated stem cannot make this loop endless.
    for (;;) {
      std::string stem;
      if (!stem_of(o, m, row, stem, st)) return false;
      bool retry = false;
      if (name_and_test(o, row, stem, done, retry, st)) break;
      if (!retry) return false;
    }
    done.push_back(row);
  }
  QXSEFO(true);
  return true;
}

}  // namespace

bool name_updated_and_intermediate_files(Opening& o, Status& st) {
  // Updated names come first because default_stem builds the offered intermediate stems from them.
  if (o.s.FINUPD && !updated_versions(o, st)) return false;
  if (o.s.NUPDST > 0 && !intermediate_versions(o, st)) return false;
  return true;
}

}  // namespace morvick
