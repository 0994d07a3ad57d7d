// Finding and opening the two auxiliary files (KVOAXF).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/command_file.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"
#include "tables/stores.h"
#include "tests/cmdfile/auxiliary_support.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// Wraps KVOAXF for the tests: helpers write file pairs and Command files, open calls the routine
// with the shared units and flags, and next_case undoes what it opened so that one test can run a
// table of cases.
class OpenAuxiliaryTest : public AuxiliaryTest {
 protected:
  void SetUp() override {
    AuxiliaryTest::SetUp();
    Status st;
    // Gives the Command file store a minimal size, as KVOAXF is handed qxcm() even in tests
    // without a Command file; command_file sizes it anew from the counts of its first pass.
    QXCM_QXALCM('p', 1, 1, st);
  }

  // Both files of a small model under the stem (the folder is made).
  void write_pair(const fs::path& stem, std::string_view xs = ".axs", std::string_view xt = ".axt") {
    // The statement file gets no more than its head, while the table file gets the identity
    // entries, from which the creation line is printed. Writing over an existing pair is fine, and
    // some tests rely on it to restore a removed file.
    fs::create_directories(stem.parent_path());
    AuxiliaryModel m;
    add_identity(m.table);
    RecordFile f;
    put_head(f, m.head).save(stem.string() + std::string(xs));
    ASSERT_TRUE(m.table.write(stem.string() + std::string(xt)));
  }

  // KVOAXF with the given kind; the stems start as "morvick".
  Status open(std::string_view kind, std::string_view caller, bool command_file) {
    // KVOAXF changes the stems in place, so they are preset before each call and hold its choice
    // afterwards. Where it finds no other name, "morvick" is what remains.
    fassign(xs_stem, "morvick");
    fassign(xt_stem, "morvick");
    Status st;
    KVOAXF(kind, caller, xs_stem, xt_stem, kvun1().axsun, kvun1().axtun, kvlg1().axs_open,
           kvlg1().axt_open, command_file, qxcm(), st);
    return st;
  }

  void program_at(const std::string& path) {
    // Path and flag go together: the tests that leave this call out are the ones in which KVOAXF
    // turns to the Command file, the preset stems or a question.
    qxbas1().exe_known = true;
    fassign(qxbas1().exe_path, path);
  }

  // Reads a Command file of the given lines into the store, as the main
  // program's two passes do, and records its name.
  void command_file(const std::vector<std::string>& lines) {
    // The fixed name matters to tests using "<cmf>", which stands for this path without its
    // suffix.
    const fs::path path = temp_dir() / "run.cmf";
    {
      // The inner block closes the stream, so the lines are on disk before the unit is opened.
      std::ofstream out(path);
      for (const std::string& l : lines) out << l << "\n";
    }
    fassign(qxbas1().cmf_name, path.string());
    QXSCMF(true);
    Status st;
    int32_t unit = 0;
    std::string desc = "CMDFUN";
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, path.string(), "old", "formatted", opened, st);
    ASSERT_TRUE(opened);
    const auto& flags = ctx().part<KVDEBG>().DEBG;
    // The first pass, with 1, only measures; its counts NCM and characters_needed size the store,
    // and the second pass, with 0, fills it. Filling before the sizing would meet a store of the
    // minimal size.
    KVRCMF(unit, qxcm(), 1, flags, st);
    QXCM_QXALCM('d', qxcm().NCM, qxcm().characters_needed, st);
    KVRCMF(unit, qxcm(), 0, flags, st);
    ASSERT_TRUE(st.blank()) << st;
    // Drops what reading the Command file printed, so that a test sees only the lines of KVOAXF.
    clear_terminal();
  }

  // Asks the input/output layer which file is connected, so a test checks the file really opened
  // and not just the stem.
  std::string opened_name(int32_t unit) {
    std::string name;
    EXPECT_TRUE(io::full_name(unit, name));
    return name;
  }

  // The next case of a table: the files KVOAXF opened are closed and their
  // units given back.
  void next_case() {
    for (int32_t* open_unit : {&kvun1().axsun, &kvun1().axtun}) {
      int32_t& unit = *open_unit;
      // Zero means no unit was taken, as when KVOAXF refused before reaching this file.
      if (unit == 0) continue;
      // A unit can be assigned without a file on it when the open failed, so the connection is
      // tested first. The file is closed before its unit is given back.
      if (io::connected(unit)) io::close(unit);
      Status st;
      QXUNIT("end", unit, st);
      unit = 0;
    }
    kvlg1().axs_open = kvlg1().axt_open = false;
    restart_files();
  }

  std::string xs_stem = std::string(512, ' ');
  std::string xt_stem = std::string(512, ' ');
};

TEST_F(OpenAuxiliaryTest, TheProgramsPathIsTheStemOfBothFiles) {
  const fs::path stem = temp_dir() / "opt" / "m" / "morvick";
  write_pair(stem);
  program_at(stem.string());
  // A Command file's statement is then not consulted.
  command_file({"auxiliary files = elsewhere ;"});
  const Status st = open("unix   ", "kv", true);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(xs_stem), stem.string());
  EXPECT_EQ(sig(xt_stem), stem.string());
  EXPECT_TRUE(kvlg1().axs_open);
  EXPECT_TRUE(kvlg1().axt_open);
  EXPECT_EQ(opened_name(kvun1().axsun), stem.string() + ".axs");
  EXPECT_EQ(opened_name(kvun1().axtun), stem.string() + ".axt");
  std::string desc(6, ' ');
  Status q;
  int32_t u = kvun1().axsun;
  QXUNI2("desc", u, desc, q);
  EXPECT_EQ(desc, "AXSUN ");
  u = kvun1().axtun;
  QXUNI2("desc", u, desc, q);
  EXPECT_EQ(desc, "AXTUN ");
  // The sign of CMST tells whether a statement was consumed; it must still be positive, as the
  // program's path came first.
  EXPECT_EQ(qxcm().CMST[0] > 0, true) << "the statement stays unused";

  // The whole output is compared, so order counts: the statement file's heading, the table file's,
  // then one creation line, which belongs to the table file.
  EXPECT_EQ(terminal_lines(),
            (std::vector<std::string>{"  ", "  Auxiliary Statement File", "  ------------------------",
                                      "  ", "  Auxiliary Table File", "  --------------------",
                                      " [Auxiliary Table File was created by KOVRA at 15:37:46 on "
                                      "15-OCT-2013.]"}));
  // The echo of creation information is left on, that of headers as it was.
  bool creation = false;
  QXECI(creation, q);
  EXPECT_TRUE(creation);
  std::string echo(5, ' ');
  QXEHA(echo, q);
  EXPECT_EQ(echo, "off  ");
}

TEST_F(OpenAuxiliaryTest, OnWindowsTheProgramLosesItsExe) {
  struct Case {
    std::string path;  // relative to the test's folder
    std::string stem;  // "" when refused
  };
  // The suffix is recognised in either case and removed. A bare ".exe" is refused with the same
  // message, since no stem would be left, and ".ex" is not taken for a suffix.
  const std::vector<Case> cases = {{"run/morvick.EXE", "run/morvick"},
                                   {"run/other.exe", "run/other"},
                                   {"a.exe", "a"},
                                   {".exe", ""},
                                   {"run/morvick", ""},
                                   {"run/morvick.ex", ""}};
  // The program paths are relative, so the files are found only while the test's folder is the
  // current one.
  InTempDir here(temp_dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    next_case();
    if (!c.stem.empty()) write_pair(temp_dir() / c.stem);
    program_at(c.path);
    const Status st = open("windows", "kv", false);
    if (c.stem.empty()) {
      EXPECT_EQ(st.significant(), "E-Problem with program name");
      EXPECT_EQ(count_lines_with(terminal_lines(), R"(Name of this program does not end in ".exe".)"),
                1);
      EXPECT_EQ(qxbas1().internal_error, 1);
      continue;
    }
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(sig(xs_stem), c.stem);
    EXPECT_EQ(sig(xt_stem), c.stem);
  }
}

TEST_F(OpenAuxiliaryTest, AnUnknownSystemKindIsAnInternalError) {
  program_at((temp_dir() / "morvick").string());
  // No pair is written: the kind is refused before a file is looked for.
  const Status st = open("solaris", "kv", false);
  EXPECT_EQ(st.significant(), "E-Unexpected operating system: solaris");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_FALSE(kvlg1().axs_open);
}

TEST_F(OpenAuxiliaryTest, WithoutThePathACommandFileStatementNamesTheFiles) {
  // "<cmf>" is the Command file's stem.
  write_pair(temp_dir() / "run-aux");
  // With run.cmf as the Command file, "<cmf>-aux" becomes the path of "run-aux" in the test's
  // folder, to which the caller's own suffixes are added.
  command_file({"! the model's files", "auxiliary files = <cmf>-aux ;"});
  for (const std::string caller : {"kv", "zx"}) {
    SCOPED_TRACE(caller);
    if (caller == "zx") {
      write_pair(temp_dir() / "run-aux", ".zxs", ".zxt");
      // Closes the files of the "kv" round first; the Command file is then read again, because the
      // statement was used up in that round.
      next_case();
      command_file({"auxiliary files = <cmf>-aux ;"});
    }
    const Status st = open("unix   ", caller, true);
    ASSERT_TRUE(st.blank()) << st;
    const std::string stem = (temp_dir() / "run-aux").string();
    EXPECT_EQ(sig(xs_stem), stem);
    EXPECT_EQ(sig(xt_stem), stem);
    const std::string xs = caller == "kv" ? ".axs" : ".zxs";
    const std::string xt = caller == "kv" ? ".axt" : ".zxt";
    EXPECT_EQ(opened_name(kvun1().axsun), stem + xs);
    EXPECT_EQ(opened_name(kvun1().axtun), stem + xt);
    if (caller == "zx") {
      EXPECT_EQ(count_lines_with(terminal_lines(), "  ZANTEX Statement File"), 1);
      EXPECT_EQ(count_lines_with(terminal_lines(), "  ZANTEX Table File"), 1);
      EXPECT_EQ(count_lines_with(terminal_lines(), "[ZANTEX Table File was created by KOVRA at"), 1);
    }
  }
}

TEST_F(OpenAuxiliaryTest, WithoutPathOrStatementTheGivenStemsAreKept) {
  InTempDir here(temp_dir());
  write_pair(temp_dir() / "morvick");
  // No Command file: the preset stems in the current folder.
  Status st = open("unix   ", "kv", false);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(xs_stem), "morvick");
  // The bare stem is resolved against the current folder, which is why the test moves there.
  EXPECT_EQ(opened_name(kvun1().axsun), (temp_dir() / "morvick.axs").string());

  // A Command file without the statement: the same for "kv"; "zx" fails.
  next_case();
  command_file({"log file = run.log ;"});
  st = open("unix   ", "kv", true);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(xt_stem), "morvick");

  next_case();
  command_file({"log file = run.log ;"});
  // With a Command file present, "zx" neither falls back on the preset stems nor asks for a name,
  // and the lack counts as the user's error.
  st = open("unix   ", "zx", true);
  EXPECT_EQ(st.significant(), "E-Auxiliary file names not specified");
  EXPECT_EQ(count_lines_with(terminal_lines(), "%% Auxiliary file names not specified"), 1);
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(OpenAuxiliaryTest, AServantTakesTheNamesPreparedForIt) {
  const fs::path folder = temp_dir() / "servant1";
  write_pair(folder / "servant-xs");
  // The table file is given a stem different from the statement file's, so a servant taking one
  // name for both would open the wrong table file.
  fs::copy_file(folder / "servant-xs.axt", folder / "servant-xt.axt");
  mslave().servant = true;
  fassign(mslave().xs_file, (folder / "servant-xs").string());
  fassign(mslave().xt_file, (folder / "servant-xt").string());
  program_at((temp_dir() / "morvick").string());  // not used by a servant
  const Status st = open("unix   ", "kv", false);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(opened_name(kvun1().axsun), (folder / "servant-xs.axs").string());
  EXPECT_EQ(opened_name(kvun1().axtun), (folder / "servant-xt.axt").string());
}

TEST_F(OpenAuxiliaryTest, AMissingFileIsAnEssentialFile) {
  const fs::path stem = temp_dir() / "morvick";
  write_pair(stem);
  program_at(stem.string());
  struct Case {
    std::string missing;
    bool statement_opened;
  };
  // The statement file is opened first. Without ".axt" it is therefore already open when the call
  // fails; without ".axs" neither file gets opened.
  for (const Case& c : {Case{".axt", true}, Case{".axs", false}}) {
    SCOPED_TRACE(c.missing);
    next_case();
    // Puts back the file that the case before removed.
    write_pair(stem);
    fs::remove(stem.string() + c.missing);
    const Status st = open("unix   ", "kv", false);
    EXPECT_EQ(st.significant(), "E-Unable to open an essential file");
    EXPECT_EQ(kvlg1().axs_open, c.statement_opened);
    EXPECT_FALSE(kvlg1().axt_open);
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVOAXF)"), 1);
  }
}

TEST_F(OpenAuxiliaryTest, CreationInformationIsEchoedForTheTableFileOnly) {
  const fs::path stem = temp_dir() / "morvick";
  write_pair(stem);
  // The statement file begins with creation records of its own.
  {
    Status st;
    int32_t unit = 0;
    std::string desc = "AXSOUT";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    ASSERT_EQ(io::open(unit, stem.string() + ".axs", how), 0);
    // The creation records must stand ahead of the head. They are written through the unit, which
    // is closed before the head's bytes are appended with a plain stream.
    WRCREF(unit, "<statement file's own creation line>", "unformatted", st);
    AuxiliaryModel m;
    RecordFile head;
    put_head(head, m.head);
    io::close(unit);
    std::ofstream(stem.string() + ".axs", std::ios::binary | std::ios::app) << head.bytes();
    QXUNIT("end", unit, st);
  }
  program_at(stem.string());
  // Makes each opening print a line, so that the last check can count two files opened.
  QXSEFO(true);
  const Status st = open("unix   ", "kv", false);
  ASSERT_TRUE(st.blank()) << st;
  // The records are in the file, so a count of zero shows that KVOAXF keeps their echo off while
  // it handles the statement file.
  EXPECT_EQ(count_lines_with(terminal_lines(), "<statement file's own creation line>"), 0);
  EXPECT_EQ(count_lines_with(terminal_lines(), "<morvick test fixture>"), 1);
  EXPECT_EQ(count_lines_with(terminal_lines(), "Opened, as binary, existing file"), 2);
}

// The interpreting solver without a Command file asks for the statement
// file's name; the answers come from a Stored-input file.
TEST_F(OpenAuxiliaryTest, TheSolverAsksForItsFiles) {
  InTempDir here(temp_dir());
  write_pair(temp_dir() / "model", ".zxs", ".zxt");
  write_pair(temp_dir() / "lonely", ".zxs", ".zxt");
  fs::remove(temp_dir() / "lonely.zxt");
  // An existing but empty file whose name is only the suffix: it can be found, yet no stem remains
  // from which to name the table file.
  std::ofstream(temp_dir() / ".zxs") << "";
  struct Case {
    std::vector<std::string> answers;
    std::string status;  // "" for success
  };
  // The suffix may be given or left out; both answers end in the stem "model". After "absent" the
  // second answer, "n", declines the question that follows the failed opening. "lonely" has its
  // statement file but no table file.
  const std::vector<Case> cases = {
      {{"model"}, ""},
      {{"model.zxs"}, ""},
      {{"absent", "n"}, "E-ZANTEX Statement file not opened"},
      {{".zxs"}, "E-Auxiliary file name problem"},
      {{"lonely"}, "E-ZANTEX Table file not opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0]);
    next_case();
    {
      std::ofstream sti(temp_dir() / "answers.sti");
      for (const std::string& a : c.answers) sti << a << "\n";
    }
    Status st;
    int32_t unit = 0;
    std::string desc = "STIUN ";
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, (temp_dir() / "answers.sti").string(), "old", "formatted", opened, st);
    ASSERT_TRUE(opened);
    QXSSTI('u', unit, st);
    const Status result = open("unix   ", "zx", false);
    // Answers are turned away from the unit before it is closed and given back, or later questions
    // would read from a unit no longer connected.
    QXSSTI('n', 0, st);
    io::close(unit);
    QXUNIT("end", unit, st);
    EXPECT_EQ(count_lines_with(terminal_lines(), "ZANTEX STATEMENT FILE"), 1);
    if (c.status.empty()) {
      ASSERT_TRUE(result.blank()) << result;
      EXPECT_EQ(sig(xs_stem), "model");
      EXPECT_EQ(sig(xt_stem), "model");
      EXPECT_EQ(opened_name(kvun1().axtun), (temp_dir() / "model.zxt").string());
      EXPECT_EQ(count_lines_with(terminal_lines(), "[ZANTEX Table File was created by KOVRA at"), 1);
    } else {
      EXPECT_EQ(result.significant(), c.status);
      // A wrong or missing file name is an answer from the user and must not count as an internal
      // error.
      EXPECT_EQ(qxbas1().internal_error, 0);
    }
  }
}

}  // namespace
}  // namespace morvick::test
