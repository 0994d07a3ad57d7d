// The result files KVONDF opens: the units of the run's files, the names
// of the Solution file and its companions, their preamble headers in
// order, the CVL file of a run without simulation, the Equations file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/creation_info.h"
#include "runenv/clocks.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tests/solution/run_files_fixture.h"
#include "tests/support/exact_length_folder.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The table is indexed from kFirst, so the unit must be one the table holds. The text comes back
// with its trailing blanks, which is why the tests compare with padded texts such as "SHUN  ".
std::string description_of(int32_t unit) {
  const auto& e = unit_table().entries[static_cast<std::size_t>(unit - UnitTable::kFirst)];
  return std::string(e.description.begin(), e.description.end());
}

// Runs KVONDF through the fixture's run() and then looks at the records it set, the files it left
// in the temporary folder and the lines it printed.
class ResultFilesTest : public RunFilesTest {
 protected:
  void SetUp() override {
    RunFilesTest::SetUp();
    // A fixed clock makes the stamps predictable: these numbers are printed as "at 04:05:06 on
    // 03-FEB-2010".
    set_wall_clock({2010, 2, 3, 4, 5, 6});
  }
  // A simulation of three calculations by Gragg's method.
  Status simulate(Lines lines) {
    setup.doing_simulation = true;
    // The steps statement goes in front, so it is also the first line expected in the CMDF header.
    lines.insert(lines.begin(), "steps = 2 4 6 ;");
    return run(lines);
  }
  bool is_file(const std::string& name) { return fs::is_regular_file(path(name)); }
};

// ---- Units ---------------------------------------------------------------------------

TEST_F(ResultFilesTest, EveryUnitIsReservedInItsOrderWhetherItsFileIsOpenedOrNot) {
  // No simulation and no result file are asked for, so most of the units below are reserved
  // without a file.
  const Status st = run({"file IN = in.har ;"});
  ASSERT_TRUE(st.blank()) << st;
  struct Expected {
    int32_t unit;
    const char* description;
  };
  const KVUN1& u = kvun1();
  const std::vector<Expected> order = {
      {u.eqsun, "EQSUN "},  {u.dspun, "DSPUN "},  {u.bcvun, "BCVUN "},  {u.cwkun, "CWKUN "},
      {u.swkun, "SWKUN "},  {u.pwkun, "PWKUN "},  {u.slnun, "SLNUN "},  {u.dwkun, "DWKUN "},
      {u.iwkun, "IWKUN "},  {u.slxun, "SLXUN "},  {u.ewkun, "EWKUN "},  {u.uwun, "UWUN  "},
      {u.envun, "ENVUN "},  {u.shun, "SHUN  "},   {u.uxun1, "UXUN1 "},  {u.uxun2, "UXUN2 "},
      {u.uxun3, "UXUN3 "},  {u.uxun4, "UXUN4 "},  {rdti().unit, "RDTUN "}, {e2wk().unit, "E2KUN "},
      {u.pnsun, "PNSUN "},  {u.ensun, "ENSUN "},  {u.sbtun, "SBTUN "},  {kvbas1().assert_unit, "ASFLUN"},
  };
  // Starting from 0 also requires the first unit to be a positive number.
  int32_t previous = 0;
  for (const Expected& e : order) {
    SCOPED_TRACE(e.description);
    EXPECT_GT(e.unit, previous);  // handed out one after another
    EXPECT_EQ(description_of(e.unit), e.description);
    previous = e.unit;
  }
  EXPECT_EQ(kvun1().eqsun_spare, -1);
  EXPECT_EQ(kvun1().dspun_spare, -1);
  // Only the RDT and assertion-failure files are opened; the echo of
  // headers is back on.
  KVLG1 none_opened;
  // The fixture opens the table file before KVONDF is called, so that flag is taken over. The
  // comparison then demands that the other flags still have their starting values.
  none_opened.axt_open = kvlg1().axt_open;
  EXPECT_EQ(kvlg1(), none_opened);
  EXPECT_TRUE(rdti().open);
  EXPECT_TRUE(kvbas1().assert_open);
  std::string echo(5, ' ');
  Status q;
  QXEHA(echo, q);
  EXPECT_EQ(echo, "on   ");
  // The run asked for neither a simulation nor a CVL file, so there is nothing to open here.
  EXPECT_FALSE(kvslc1().open);
}


// ---- The Solution file's name ---------------------------------------------------------

struct SolutionNameCase {
  // The suffix matters: with ".cmf" in either case the name supplies a default and a value for
  // <cmf>, with ".txt" it supplies neither.
  const char* command_file;
  std::string statement;  // "" for none; "@" stands for the temporary folder
  const char* file;       // expected in the temporary folder, or nullptr
  // An empty text stands for a run without error.
  const char* status;
};

// Each case runs in an emptied folder. With run.cmf, "<cmf>-x" becomes "run-x" and gets ".sl4";
// "out.SL4" already has the suffix and ends as "out.sl4", not with two. The quotes let a name
// contain a blank. With run.txt both the default name and the replacement are refused.
TEST_F(ResultFilesTest, SolutionFileNames) {
  const std::vector<SolutionNameCase> cases = {
      {"run.cmf", "", "run.sl4", ""},
      {"Run.CMF", "", "Run.sl4", ""},
      {"run.cmf", "solution file = <cmf>-x ;", "run-x.sl4", ""},
      {"run.cmf", "solution file = @/out.SL4 ;", "out.sl4", ""},
      {"run.cmf", "solution file = \"@/my out\" ;", "my out.sl4", ""},
      {"run.txt", "", nullptr, "E-Solution file name not specified"},
      {"run.txt", "solution file = <cmf>-x ;", nullptr, "E-<cmf> replacement not allowed here"},
  };
  for (const SolutionNameCase& c : cases) {
    SCOPED_TRACE(std::string(c.command_file) + " " + c.statement);
    // Without this a Solution file from an earlier case could satisfy the check for this one.
    again();
    command_file_name = c.command_file;
    std::string statement = c.statement;
    if (const auto at = statement.find('@'); at != std::string::npos)
      statement.replace(at, 1, temp_dir().string());
    Lines lines = {"method = euler ;", "steps = 2 ;"};
    if (!statement.empty()) lines.push_back(statement);
    setup.doing_simulation = true;
    const Status st = run(lines);
    EXPECT_EQ(st, std::string_view(c.status));
    if (c.file) {
      EXPECT_TRUE(is_file(c.file));
      EXPECT_EQ(sig(setup.solution.name), path(c.file).string());
      EXPECT_EQ(setup.solution.length, static_cast<int32_t>(path(c.file).string().size()));
      // The companions follow the Solution file's stem.
      const std::string stem = path(c.file).string().substr(0, path(c.file).string().size() - 4);
      // The companions are named by swapping the last four characters, so run-x.sl4 goes with
      // run-x.slc and run-x.rdt.
      EXPECT_EQ(sig(setup.slc_name), stem + ".slc");
      EXPECT_TRUE(fs::is_regular_file(stem + ".rdt"));
    }
  }
}

TEST_F(ResultFilesTest, ANameTooLongForItsSuffixIsRefusedBeforeTheOpen) {
  // A Command file's name of the longest kind: 512 characters.
  const std::size_t folder = path("").string().size();
  // The folder's size includes its closing separator, so folder, letters and ".cmf" make exactly
  // 512 characters. Without the suffix 508 are left, "<cmf>x" makes 509, and ".sl4" would bring it
  // to 513, one more than fits.
  command_file_name = std::string(512 - 4 - folder, 'a') + ".cmf";
  // A single name of this length is more than common file systems accept, so run() must not try to
  // copy the Command file to it.
  copy_command_file = false;
  setup.doing_simulation = true;
  const Status st = run({"method = euler ;", "steps = 2 ;", "solution file = <cmf>x ;"});
  EXPECT_EQ(st, "E-Unable to open Solution file");
  // The name came from the user, so the refusal must not count as an internal error.
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(lines_with(R"(%% This file name is too long once ".sl4" is added:)").size(), 1u);
}

TEST_F(ResultFilesTest, WithoutSolutionFileNameTheUserIsToldHowToGiveOne) {
  command_file_name = "run.txt";
  setup.doing_simulation = true;
  const Status st = run({"method = euler ;", "steps = 2 ;"});
  EXPECT_EQ(st, "E-Solution file name not specified");
  const Lines& out = terminal_lines();
  const Lines expected = {"  ",
                          "  %% Solution file name has not been specified.",
                          "  (Put a statement of the form",
                          R"(   "solution file = <file_name> ;")",
                          "  in your Command file.)",
                          R"( (Alternatively, change Command file name suffix to ".CMF".)",
                          "  Then Solution file will be given same name as Command file.)"};
  // The seven expected lines stand just before the last three lines of output, which are not
  // compared. At least ten lines are therefore needed, or the iterators below would start before
  // the beginning.
  ASSERT_GE(out.size(), expected.size() + 3);
  EXPECT_EQ(Lines(out.end() - static_cast<std::ptrdiff_t>(expected.size() + 3), out.end() - 3),
            expected);
}

// ---- Preamble headers ---------------------------------------------------------------------

TEST_F(ResultFilesTest, HeadersOfTheSolutionFileAndItsCompanionsInOrder) {
  // Set before the run, so that the CMDL header has a known text to be compared with.
  fassign(qxbas1().command_line, "-cmf run.cmf -steps=2,4,6");
  const Status st = simulate({"udc file = yes ;", "avc file = yes ;"});
  ASSERT_TRUE(st.blank()) << st;
  // KVONDF leaves its files open, and the helpers below read them by name, so buffered records
  // have to reach the disk first.
  flush_all();
  EXPECT_EQ(headers_of(path("run.sl4")),
            (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXTD", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN",
                   "PGNM", "WDIR", "CMDL", "KRFL", "XXTT", "TSFN", "CMDF", "CMFN"}));
  // The SLC file has no headers about the program, its folders or its command line, and no KRFL or
  // CMDF. The UDC and AVC files lack the history header XXHS as well.
  EXPECT_EQ(headers_of(path("run.slc")), (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXTD", "XXWT",
                                                "XXNB", "XXTT", "TSFN", "CMFN"}));
  for (const char* file : {"run.udc", "run.avc"})
    EXPECT_EQ(headers_of(path(file)), (Lines{"XXCR", "XXCD", "XXCP", "XXTD", "XXWT", "XXNB",
                                             "XXTT", "TSFN", "CMFN"}))
        << file;

  // Their contents.
  const fs::path sl4 = path("run.sl4");
  // The fixture sets the program name MORVICK, of which the header keeps six characters.
  EXPECT_EQ(strings_at(sl4, "XXPG"), Lines{"MORVIC"});
  EXPECT_EQ(strings_at(sl4, "XXWT"), Lines{"ha"});
  // The fixture gives no program path and no working folder, so both headers carry the text for an
  // unknown one. The next test covers the known ones.
  EXPECT_EQ(strings_at(sl4, "PGNM"), Lines{"<not known>"});
  EXPECT_EQ(strings_at(sl4, "WDIR"), Lines{"<not known>"});
  EXPECT_EQ(strings_at(sl4, "CMDL"), Lines{"-cmf run.cmf -steps=2,4,6"});
  // These are the two names open_table_file() put into the table file, in the same order.
  EXPECT_EQ(strings_at(sl4, "TSFN"), (Lines{kModelFileName, kStiFileName}));
  EXPECT_EQ(strings_at(sl4, "CMDF"),
            (Lines{"steps = 2 4 6 ;", "udc file = yes ;", "avc file = yes ;"}));
  // The name's first 256 characters, however long the test folder's name.
  EXPECT_EQ(strings_at(sl4, "CMFN"), Lines{path("run.cmf").string().substr(0, 256)});
  // The table file holds three KRFL lines, and the same number must arrive here.
  EXPECT_EQ(strings_at(sl4, "KRFL").size(), 3u);

  // One time-date stamp for the Solution file and its companions, each
  // with its own long name; XXTT is the table file's stamp.
  std::string name;
  const std::string stamp = stamp_at(sl4, "XXTD", &name);
  EXPECT_EQ(stamp, "at 04:05:06 on 03-FEB-2010");
  EXPECT_EQ(name, "when SL4 and SLC files created");
  for (const char* file : {"run.slc", "run.udc", "run.avc"}) {
    EXPECT_EQ(stamp_at(path(file), "XXTD", &name), stamp) << file;
    EXPECT_EQ(name, std::string("when SL4 and ") +
                        (file == std::string("run.slc") ? "SLC"
                         : file == std::string("run.udc") ? "UDC"
                                                          : "AVC") +
                        " files created");
    EXPECT_EQ(stamp_at(path(file), "XXTT", &name), sig(kTableStamp)) << file;
    EXPECT_EQ(name, "when KOVRA created MIN,AXT/ZXT files");
  }
}

TEST_F(ResultFilesTest, PreambleOfKnownPathsAndOfATableFileWithoutItsOptionalHeaders) {
  QXBAS1& b = qxbas1();
  // The path and the folder have a flag beside them, and the test sets both flags along with the
  // texts.
  b.exe_known = true;
  fassign(b.exe_path, "/opt/morvick/bin/morvick");
  // A working folder longer than a string of the header, 300 characters
  // long whatever the temporary folder is: it goes into pieces of 128.
  const ExactLengthFolder folder(300, "morvick-wdir-");
  // A folder of this length may be impossible where the test runs. That case is skipped with its
  // reason, while another failure to make the folder fails the test.
  if (folder.for_environment()) GTEST_SKIP() << folder.why();
  ASSERT_TRUE(folder.made()) << folder.why();
  const std::string directory = folder.path().string();
  ASSERT_EQ(directory.size(), 300u);
  b.directory_known = true;
  fassign(b.directory, directory);
  // Opened before the run, so run() finds table_open set and does not make its default table file.
  // This one has STFL in place of KRFL and no TSFN.
  open_table_file({.dtxt = true, .tsfn = false, .krfl = false, .stfl = true});
  const Status st = simulate({});
  ASSERT_TRUE(st.blank()) << st;
  flush_all();
  // STFL stands where KRFL was in the test above, and TSFN is simply absent; the order of the
  // others does not change.
  EXPECT_EQ(headers_of(path("run.sl4")),
            (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXTD", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN",
                   "PGNM", "WDIR", "CMDL", "STFL", "XXTT", "CMDF", "CMFN"}));
  EXPECT_EQ(strings_at(path("run.sl4"), "PGNM"), Lines{"/opt/morvick/bin/morvick"});
  // 300 characters give two pieces of 128 and a last one of 44.
  EXPECT_EQ(strings_at(path("run.sl4"), "WDIR"),
            (Lines{directory.substr(0, 128), directory.substr(128, 128), directory.substr(256)}));
  EXPECT_EQ(headers_of(path("run.slc")),
            (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXTD", "XXWT", "XXNB", "XXTT", "CMFN"}));
}

TEST_F(ResultFilesTest, RecordWriteTypeLeavesOutTheHistoryOfTheSolutionFile) {
  // The write type has to be set before the run, because KVONDF writes the preamble while it opens
  // the file.
  fassign(qxbas1().solution_write_type, "4b");
  const Status st = simulate({});
  ASSERT_TRUE(st.blank()) << st;
  flush_all();
  const Lines headers = headers_of(path("run.sl4"));
  // Only the headers from XXTD on are compared in order. For those before it the test asks just
  // that XXHS and XXCR are not among them.
  const Lines tail = {"XXTD", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN", "PGNM", "WDIR", "CMDL",
                      "KRFL", "XXTT", "TSFN", "CMDF", "CMFN"};
  // Keeps the iterator below from starting before the first header.
  ASSERT_GE(headers.size(), tail.size());
  EXPECT_EQ(Lines(headers.end() - static_cast<std::ptrdiff_t>(tail.size()), headers.end()), tail);
  for (const std::string& h : headers) EXPECT_NE(h, "XXHS");
  for (const std::string& h : headers) EXPECT_NE(h, "XXCR");
  // The SLC file takes the Header Array creation headers whatever the
  // write type.
  const Lines slc = headers_of(path("run.slc"));
  ASSERT_GE(slc.size(), 4u);
  EXPECT_EQ(Lines(slc.begin(), slc.begin() + 4), (Lines{"XXCR", "XXCD", "XXCP", "XXHS"}));
}

TEST_F(ResultFilesTest, ACommandFileThatCannotBeReopenedGivesNoCmdf) {
  // The fixture writes the statements to run.cmf, and with copying off no file named gone.cmf
  // comes to exist.
  command_file_name = "gone.cmf";
  copy_command_file = false;
  const Status st = simulate({});
  ASSERT_TRUE(st.blank()) << st;
  flush_all();
  const Lines headers = headers_of(path("gone.sl4"));
  ASSERT_GE(headers.size(), 3u);
  // CMDF would stand between TSFN and CMFN. Its lines are missing, but the name of the Command
  // file is still recorded and the run succeeds.
  EXPECT_EQ(Lines(headers.end() - 3, headers.end()), (Lines{"XXTT", "TSFN", "CMFN"}));
}

TEST_F(ResultFilesTest, AStructuralTableFileWithoutStampIsAnInternalError) {
  // DTXT is the header from which XXTT is taken, so leaving it out stops the run.
  open_table_file({.dtxt = false, .tsfn = true, .krfl = true, .stfl = false});
  const Status st = simulate({});
  EXPECT_EQ(st, "E-Time/date stamp not found on AXT/ZXT file");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// ---- SLC, UDC, AVC and CVL ---------------------------------------------------------------

TEST_F(ResultFilesTest, TheSlcFileIsProducedEvenWhenItIsNotWanted) {
  // Two requests that a simulation does not carry out: the SLC file is still made and only marked
  // with the discard flag, and the CVL file is dropped with a message.
  const Status st = simulate({"slc file = no ;", "CVL file = yes ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(is_file("run.slc"));
  EXPECT_TRUE(kvslc1().open);
  EXPECT_TRUE(kvslc2().discard);
  // The request is cleared in the setup too, so that code using the setup afterwards sees no CVL
  // file.
  EXPECT_FALSE(setup.WRCVL);
  EXPECT_FALSE(is_file("run.cvl"));
  EXPECT_EQ(description_of(kvslc1().unit), "SLCUN ");
  const Lines out = terminal_lines();
  const Lines expected = {"  ", "  (Will not produce SLC file.)", "  ",
                          "  Ignoring request to write CVL file since are doing simulation.", "  "};
  // The five lines must follow one another directly but may stand at different places in the
  // output. The loop ends once fewer than five lines remain.
  bool found = false;
  for (std::size_t i = 0; i + expected.size() <= out.size(); ++i)
    found = found || Lines(out.begin() + static_cast<std::ptrdiff_t>(i),
                           out.begin() + static_cast<std::ptrdiff_t>(i + expected.size())) == expected;
  EXPECT_TRUE(found);
}

// The UDC file can be asked for by statement or on the command line, with the same result. The AVC
// file needs the UDC file beside it: asked for alone it stops the run, and neither file is made.
TEST_F(ResultFilesTest, UdcAndAvcFiles) {
  struct Case {
    Lines statements;
    bool udc_from_command_line;
    const char* status;
    bool udc, avc;
  };
  const std::vector<Case> cases = {
      {{}, false, "", false, false},
      {{}, true, "", true, false},
      {{"udc file = yes ;"}, false, "", true, false},
      {{"udc file = yes ;", "avc file = yes ;"}, false, "", true, true},
      {{"avc file = yes ;"}, false, "E-AVC/SLC/UDC problem", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    again();
    // Set after again(), which replaces the option words with fresh ones.
    words.udc = c.udc_from_command_line;
    const Status st = simulate(c.statements);
    EXPECT_EQ(st, std::string_view(c.status));
    EXPECT_EQ(is_file("run.udc"), c.udc);
    EXPECT_EQ(is_file("run.avc"), c.avc);
    if (c.udc) {
      EXPECT_EQ(description_of(setup.udc.unit), "UDCUN ");
    }
    if (c.avc) {
      EXPECT_EQ(description_of(setup.avc.unit), "AVCUN ");
    }
    // The message belongs to the command line option alone, so a UDC file asked for by statement
    // must not print it.
    EXPECT_EQ(lines_with("[Will produce UDC file (command line).]").size(),
              c.udc_from_command_line ? 1u : 0u);
    // The only failing case is the AVC file without a UDC file, so this message and a failed
    // status go together.
    EXPECT_EQ(lines_with("%% Can only write AVC file if producing both SLC and UDC files.").size(),
              st.failed() ? 1u : 0u);
  }
}

TEST_F(ResultFilesTest, CvlFileOfARunWithoutSimulation) {
  const Status st = run({"file IN = in.har ;", "CVL file = yes ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(lines_with("(Will write CVL file)"), Lines{"  (Will write CVL file)"});
  EXPECT_TRUE(kvslc1().open);
  // Without a simulation the record that otherwise describes the SLC file holds the CVL file, and
  // the unit's description tells the two uses apart.
  EXPECT_EQ(description_of(kvslc1().unit), "CVLUN ");
  EXPECT_EQ(sig(setup.cvl_name), path("run.cvl").string());
  flush_all();
  // The order differs from that of the Solution file: XXTD, XXWT and XXNB come before the creation
  // headers, and the program headers are absent.
  EXPECT_EQ(headers_of(path("run.cvl")),
            (Lines{"XXTD", "XXWT", "XXNB", "XXCR", "XXCD", "XXCP", "XXHS", "KRFL", "XXTT", "TSFN",
                   "CMDF", "CMFN"}));
  std::string name;
  EXPECT_EQ(stamp_at(path("run.cvl"), "XXTD", &name), "at 04:05:06 on 03-FEB-2010");
  EXPECT_EQ(name, "when CVL file created");
  EXPECT_EQ(strings_at(path("run.cvl"), "CMDF"), (Lines{"file IN = in.har ;", "CVL file = yes ;"}));
  // KRFL is carried over from the table file, so the two are compared with each other and not with
  // a copy of the lines.
  EXPECT_EQ(strings_at(path("run.cvl"), "KRFL"), strings_at(path("model.axt"), "KRFL"));
  EXPECT_FALSE(is_file("run.slc"));
  EXPECT_FALSE(is_file("run.sl4"));
}

// YES is taken in capitals and means the default name, "<cmf>-v.CVL" ends as run-v.cvl, and a name
// without a suffix gets ".cvl".
TEST_F(ResultFilesTest, CvlFileNames) {
  struct Case {
    std::string statement;
    const char* file;
  };
  for (const Case& c : {Case{"CVL file = YES ;", "run.cvl"}, Case{"CVL file = <cmf>-v.CVL ;", "run-v.cvl"},
                        Case{"CVL file = @/values ;", "values.cvl"}}) {
    SCOPED_TRACE(c.statement);
    again();
    std::string statement = c.statement;
    if (const auto at = statement.find('@'); at != std::string::npos)
      statement.replace(at, 1, temp_dir().string());
    const Status st = run({statement});
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_TRUE(is_file(c.file));
  }
}

// ---- A servant ----------------------------------------------------------------------------

TEST_F(ResultFilesTest, AServantsSolutionFileEndsAfterTheCommandLine) {
  // Must come before the run: it sets the servant's records and creates the files that a servant
  // opens as existing ones.
  become_servant(2);
  const Status st = simulate({"udc file = yes ;"});
  ASSERT_TRUE(st.blank()) << st;
  flush_all();
  // The list stops at CMDL. What a main run adds from the table file and the Command file is left
  // out.
  EXPECT_EQ(headers_of(path("servant-output.sl4")),
            (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXTD", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN",
                   "PGNM", "WDIR", "CMDL"}));
  // A servant takes the SLC name from its record and does not derive it from its Solution file's
  // stem.
  EXPECT_EQ(sig(setup.slc_name), path("servant-slc.ms0").string());
  EXPECT_TRUE(kvslc1().open);
  // The statement asked for a UDC file, but a servant does not make one.
  EXPECT_FALSE(is_file("servant-output.udc"));
  EXPECT_TRUE(kvlg1().swk_open);
  EXPECT_TRUE(kvlg1().pwk_open);
  // The servant's number, 2 here, ends the name of its assertion-failure file.
  EXPECT_TRUE(is_file("servant-output-assert-arith-fail-ms2.har"));
}

TEST_F(ResultFilesTest, AServantWithoutItsSlcFileIsAnInternalError) {
  become_servant(3);
  // become_servant() has just created this file, so it has to be removed after that call and
  // before the run.
  fs::remove(path("servant-slc.ms0"));
  const Status st = simulate({});
  EXPECT_EQ(st, "E-Could not open existing SlaveSLCFile");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// ---- The Equations file ----------------------------------------------------------------------

TEST_F(ResultFilesTest, ANewEquationsFileWithTheModelsIdentification) {
  // Asks for equations to be formed. The flag survives the run here because a file to save them in
  // is named.
  setup.forms_equations = true;
  const Status st = run({"equations file = <cmf>-eq ;", "model = TESTMODELX ;", "version = 3 ;",
                         "identifier = A small  test model ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(setup.save_equations);
  EXPECT_TRUE(setup.forms_equations);
  EXPECT_TRUE(kvlg1().equations_open);
  EXPECT_EQ(sig(setup.equations.name), path("run-eq.eq4").string());
  EXPECT_EQ(setup.equations.length, static_cast<int32_t>(path("run-eq.eq4").string().size()));
  // A model name has eight characters, so TESTMODELX loses its last two.
  EXPECT_EQ(sig(setup.model_name), "TESTMODE");
  EXPECT_EQ(setup.model_version, 3);
  // The two blanks between "small" and "test" in the statement come back as one.
  EXPECT_EQ(sig(setup.model_identifier), "A small test model");
  // The work file follows the stem of the Equations file, run-eq, and not that of the Command
  // file.
  EXPECT_EQ(sig(setup.ewk.name), path("run-eq.ewk").string());
  EXPECT_EQ(lines_with("(Model is"), Lines{"  (Model is 'TESTMODE'.   Version number is 3.)"});
  EXPECT_EQ(lines_with("(Model identifier"), Lines{"  (Model identifier is 'A small test model'.)"});
  EXPECT_EQ(lines_with("(New Equations file is"), Lines{" (New Equations file is"});
  // The path is counted in the whole text instead of being looked for within a single line.
  EXPECT_EQ(count_printed(terminal_text(), path("run-eq.eq4").string()), 1u);
  flush_all();
  // An Equations file at this stage has no XXTD, and none of the headers about folders, command
  // line or table file.
  EXPECT_EQ(headers_of(path("run-eq.eq4")),
            (Lines{"XXCR", "XXCD", "XXCP", "XXHS", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN"}));
}

TEST_F(ResultFilesTest, WithoutAnEquationsFileNothingFormsEquations) {
  setup.forms_equations = true;
  newtrptlog().at_start = false;
  const Status st = run({"model = m ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_FALSE(setup.save_equations);
  // The request made above is withdrawn, since the run has no Equations file.
  EXPECT_FALSE(setup.forms_equations);
  EXPECT_FALSE(kvlg1().equations_open);
  // No version statement was given, and the version becomes 1. Without an identifier no line about
  // one is printed.
  EXPECT_EQ(lines_with("(Model is"), Lines{"  (Model is 'm'.   Version number is 1.)"});
  EXPECT_TRUE(lines_with("(Model identifier").empty());
}

TEST_F(ResultFilesTest, AProgramThatCannotSimulateCannotUseAnEquationsFile) {
  setup.forms_equations = true;
  // The capability flag is left as RunSetup starts it. The test of clashing SLC names sets it to
  // true to get past this refusal.
  const Status st = run({"use equations file old ;"});
  EXPECT_EQ(st, "E-Cannot do sim so cannot use Eq file");
  EXPECT_EQ(lines_with("This program is not capable of doing simulations").size(), 1u);
}

// An existing Equations file whose model identity RMODEL reads.
void write_equations_file(const fs::path& p) {
  // A failed assertion in this helper marks the test as failed but leaves only the helper, so the
  // caller goes on.
  Status st;
  std::string desc = "TESTER";
  int32_t unit = 0;
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(unit, p.string(), how), 0);
  std::string type = "ha";
  // The write type goes in first, and it must agree with the type handed to WMODEL.
  QXFLWT("wr", unit, type, st);
  WMODEL(unit, "ha", "OLDMODEL", 2, fixed("the old model", 60), st);
  ASSERT_TRUE(st.blank()) << st;
  // The file is closed and its unit given back, so that the run can open it as an old file on a
  // unit of its own.
  ASSERT_EQ(io::close(unit), 0);
  QXUNIT("end", unit, st);
}

// The Command file run.cmf gives the new file the name run.slc, and the old one is RUN.slc. The
// two differ only in the case of their letters and still count as the same name.
TEST_F(ResultFilesTest, OldAndNewSlcNamesMayNotBeTheSame) {
  setup.forms_equations = true;
  // Needed for "use equations file", which a program without this capability refuses.
  setup.capable_of_simulation = true;
  write_equations_file(path("old.eq4"));
  // An empty file will do, since the clash is found from the names.
  std::ofstream(path("RUN.slc")) << "";
  const Status st = simulate({"use equations file " + path("old").string() + " ;",
                              "use slc file " + path("RUN").string() + " ;"});
  EXPECT_EQ(st, "E-Old/new SLC name clash");
  EXPECT_EQ(lines_with("%% You are using an old SLC file which has the same name").size(), 1u);
}

}  // namespace
}  // namespace morvick::test
