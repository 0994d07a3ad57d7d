// Tests of the name guard, switching the shared units and closing the
// logical data files after a pass.
#include <filesystem>

#include "datafiles/matrices.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/main_records.h"
#include "tests/statements/logical_file_fixture.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

// ---- KVCFN --------------------------------------------------------------------

class NameGuardTest : public LogicalFileTest {};

// The file number is checked against 1 to MMNFL, then the kind against 1 to 9, and only then is
// the name looked up. File 3 would be in range here although the table has two filled rows.
TEST_F(NameGuardTest, RangeAndBlankNamesAreInternalErrors) {
  table({{}, {}});  // MMNFL 3
  name(1, 1, "in.har");
  struct Case {
    int32_t file, kind;
    const char* status;
    const char* line;
  };
  const Case cases[] = {
      {1, 1, "", nullptr},
      {0, 1, "E-ARG1 problem", nullptr},
      {4, 1, "E-ARG1 problem", nullptr},
      {1, 0, "E-ARG2 problem", nullptr},
      {1, 10, "E-ARG2 problem", nullptr},
      {2, 1, "E-AFN problem", "  [AFN(2,1) is blank.]"},
      {1, 9, "E-AFN problem", "  [AFN(1,9) is blank.]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file) + "," + std::to_string(c.kind));
    qxbas1().internal_error = 0;
    clear_terminal();
    Status st;
    KVCFN(files().MMNFL, files().AFN, c.file, c.kind, st);
    EXPECT_EQ(text(st), c.status);
    // Each refusal must raise the internal error and the accepted case must not, so the
    // expectation follows from whether a status is expected.
    EXPECT_EQ(internal_error(), *c.status != '\0');
    if (c.line) {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
  }
}

// The same file may be named in several ways, and the guards against deleting an original depend
// on recognising it in each of them.
TEST_F(NameGuardTest, SameFileByTextFullNameOrLink) {
  ha_file("in.har", {"AAAA"});
  // The relative names below are resolved against the working folder, so it has to be the test's
  // folder.
  InTempDir here(temp_dir());
  std::filesystem::create_symlink(path("in.har"), path("link.har"));
  EXPECT_TRUE(same_file("in.har", "in.har   "));
  EXPECT_TRUE(same_file("in.har", "./in.har"));
  // The folder "sub" is not created, so the ".." has to be resolved without it existing on disk.
  EXPECT_TRUE(same_file("in.har", "sub/../in.har"));
  EXPECT_TRUE(same_file("in.har", path("in.har").string()));
  EXPECT_TRUE(same_file("link.har", "in.har"));
  EXPECT_FALSE(same_file("IN.HAR", "in.har"));  // file names are case-sensitive here
  EXPECT_FALSE(same_file("out.har", "in.har"));
  // A blank name stands for no file, so two blank names are not the same file.
  EXPECT_FALSE(same_file("   ", "   "));
}

// ---- KVCOFL -------------------------------------------------------------------

class SwitchUnitTest : public LogicalFileTest {};

TEST_F(SwitchUnitTest, ReadingTheOpenFileAgainReopensIt) {
  table({{}});
  ha_file("in.har", {"AAAA", "BBBB"});
  name(1, 1, "in.har");
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  char lead[4];
  // This moves past the header record. Without a reopening, the next lead would be the blank one
  // of the array's following record, not "AAAA".
  ASSERT_EQ(io::read_record(u.RDUN, {io::bytes_into(lead)}), 0);  // moved on
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  EXPECT_EQ(u.LFNORD, 1);
  EXPECT_EQ(state(1, 1), 'r');
  EXPECT_EQ(next_lead(u.RDUN), "AAAA");  // from the start again
}

// Opening for writing winds to the end of the file first, so CCCC lands after AAAA and BBBB
// instead of replacing them.
TEST_F(SwitchUnitTest, WritingAppendsSoArraysReadInOrder) {
  table({{"new"}});
  ha_file("out.har", {"AAAA", "BBBB"});
  name(1, 1, "out.har");
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'w', 1, 1).failed());
  EXPECT_EQ(state(1, 1), 'w');
  Status st;
  const std::vector<float> values{3.0f};
  PUTRV(u.WRUN, "CCCC", values, 1, 1, 1, 1, pad("Later", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  // Switching the unit to another version closes this one with 'k'.
  name(1, 2, "out2.har");
  ha_file("out2.har", {"DDDD"});
  // The file number stays 1 and only the kind changes, so comparing file numbers alone would not
  // show that another file is wanted.
  ASSERT_FALSE(open(u, 'w', 1, 2).failed());
  EXPECT_EQ(state(1, 1), 'k');
  EXPECT_EQ(state(1, 2), 'w');
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"AAAA", "BBBB", "CCCC"}));
}

// KVCOFL is given the number of the open file but not its kind, which has to come from the state
// letters. Taking the new kind 5 for the old file would mark (1,5) and leave (1,1) at 'r'.
TEST_F(SwitchUnitTest, TheClosedEntryIsTheKindThatWasOpen) {
  table({{}, {}});
  ha_file("in.har", {"AAAA"});
  ha_file("mid.ud5", {"AAAA"});
  name(1, 1, "in.har");
  name(2, 5, "mid.ud5");
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  ASSERT_FALSE(open(u, 'r', 2, 5).failed());
  EXPECT_EQ(state(1, 1), 'k');
  EXPECT_EQ(state(1, 5), 'n');
  EXPECT_EQ(state(2, 5), 'r');
}

TEST_F(SwitchUnitTest, EveryRefusal) {
  table({{}});
  ha_file("in.har", {"AAAA"});
  // The second record claims 40 bytes but has 3, so the file opens normally and fails only when it
  // is wound to its end for writing.
  put_file(path("bad.har"), framed("AAAA") + le32(40) + "cut");
  put_file(path("in.txt"), "1 ;\n");
  struct Case {
    const char* file;
    char access, form;
    int32_t recl;
    const char* status;
    bool internal;
  };
  // Access, form and RECL are checked as internal errors; a missing file or a read failure is an
  // ordinary one. A text file is accepted with RECL 0 and refused with 5.
  const Case cases[] = {
      {"in.har", 'x', 'h', 0, "E-Unexpected type", true},
      {"in.har", 'r', 'x', 0, "E-Unexpected form", true},
      {"in.txt", 'r', 't', 5, "E-Expect RECL=0", true},
      {"none.har", 'r', 'h', 0, "E-New file not opened", false},
      {"none.har", 'w', 'h', 0, "E-New file not opened", false},
      {"bad.har", 'w', 'h', 0, "E-Read error", false},
      {"in.txt", 'r', 't', 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    qxbas1().internal_error = 0;
    DataFileUnits u = units();
    Status st;
    int32_t recl = c.recl;
    int32_t open_file = 0;
    // The read unit serves both accesses here, since each case has fresh units and starts with no
    // file open.
    KVCOFL(path(c.file).string(), u.RDUN, open_file, ' ', c.access, c.form, 1, 1, files().MMNFL,
           files().AFS, recl, st);
    EXPECT_EQ(text(st), c.status);
    EXPECT_EQ(internal_error(), c.internal);
    // A file that opened but could not be wound stays open for the closing.
    EXPECT_EQ(open_file, !*c.status || std::string(c.file) == "bad.har" ? 1 : 0);
    io::close(u.RDUN);
  }
  // The failed winding must not have cut or extended the damaged file.
  EXPECT_EQ(file_bytes(path("bad.har")), framed("AAAA") + le32(40) + "cut");
}

// ---- KVCDF --------------------------------------------------------------------

class ClosePassTest : public LogicalFileTest {
 protected:
  Status close_pass(char phase, DataFileUnits& u, bool EXTIF = false, bool IFK34 = false,
                    bool SIFLAG = false) {
    Status st;
    // u is passed on for KVCDF to change: it clears the open-file numbers and the form of the file
    // written, which the tests then read from the caller's copy.
    KVCDF(phase, files(), zxinc5().NUMFL, u, EXTIF, IFK34, SIFLAG, st);
    return st;
  }
};

// The pass read kind 1, because open() set RDFSNO to 1. The kind 8 file is named in the table but
// has not served yet, so it must survive.
TEST_F(ClosePassTest, FirstKindsOnlyCloseBothUnits) {
  table({{"old", 'h', true}, {"new"}});
  ha_file("in.har", {"AAAA"});
  ha_file("out.har", {"BBBB"});
  ha_file("in.ud8", {"AAAA"});
  name(1, 1, "in.har");
  name(1, 8, "in.ud8");
  name(2, 1, "out.har");
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  ASSERT_FALSE(open(u, 'w', 2, 1).failed());
  EXPECT_EQ(text(close_pass('c', u)), "");
  EXPECT_EQ(u.LFNORD, 0);
  EXPECT_EQ(u.LFNOWR, 0);
  EXPECT_EQ(u.LFFOWR, ' ');
  EXPECT_EQ(state(1, 1), 'k');
  EXPECT_EQ(state(2, 1), 'k');
  EXPECT_FALSE(io::connected(u.RDUN));
  EXPECT_FALSE(io::connected(u.WRUN));
  EXPECT_TRUE(exists("in.ud8"));
}

// The units are closed before the phase is judged, so a bad phase leaves no file open.
TEST_F(ClosePassTest, AnUnknownPhaseFailsAfterClosing) {
  table({{}});
  ha_file("in.har", {"AAAA"});
  name(1, 1, "in.har");
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  EXPECT_EQ(text(close_pass('x', u)), "E-Unexpected PHASE");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(u.LFNORD, 0);
}

// A file is deleted only if the pass read its kind, its row has updated data and the phase
// matches: kind 8 after 'c', kind 3 after 'u' and then only with IFK34. Automatic accuracy keeps
// kind 8, and kind 5 stays after 'c'.
TEST_F(ClosePassTest, IntermediateFilesThatHaveServedAreDeleted) {
  struct Case {
    const char* what;
    char phase;
    int32_t read_kind;
    bool IFK34, automatic;
    bool deleted;
  };
  const Case cases[] = {
      {"kind 8 after pass c", 'c', 8, false, false, true},
      {"kind 3 after pass u", 'u', 3, true, false, true},
      {"kind 3 without IFK34", 'u', 3, false, false, false},
      {"kind 8 under automatic accuracy", 'c', 8, false, true, false},
      {"kind 5 after pass c", 'c', 5, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table({{"old", 'h', true}, {"old", 'h', false}});
    ha_file("in.har", {"AAAA"});
    ha_file("upd.kind", {"AAAA"});
    ha_file("other.kind", {"AAAA"});
    name(1, 1, "in.har");
    name(1, c.read_kind, "upd.kind");
    name(2, c.read_kind, "other.kind");
    kvrcw1().automatic_accuracy = c.automatic;
    QXSEFO(true);
    clear_terminal();
    DataFileUnits u = units();
    // Nothing is opened in this test; RDFSNO alone tells KVCDF which kind the pass has read.
    u.RDFSNO = c.read_kind;
    EXPECT_EQ(text(close_pass(c.phase, u, false, c.IFK34)), "");
    EXPECT_EQ(!exists("upd.kind"), c.deleted);
    EXPECT_TRUE(exists("other.kind"));  // its data is not updated
    // The line follows the echo of the file's name at its opening.
    const std::string shown = test::joined_lines(trimmed(terminal_lines()));
    const std::size_t deleted = shown.find("\n       ... and has now been deleted.\n");
    EXPECT_EQ(deleted != std::string::npos, c.deleted) << shown;
    if (deleted != std::string::npos) {
      const auto echo = test::find_printed(shown, "'" + path("upd.kind").string() + "'.)");
      ASSERT_TRUE(echo) << shown;
      // The echo must end exactly where the deletion line begins, so nothing may be printed
      // between them.
      EXPECT_EQ(echo->end, deleted) << shown;
    }
    if (c.deleted) {
      // State 'n' shows that the entry no longer stands for an existing file.
      EXPECT_EQ(state(1, c.read_kind), 'n');
    }
  }
}

// Row 2 is updated and calls in.har its kind 8 file, while row 1 holds it as an original. The
// deletion must be refused by comparing with the originals of other rows too.
TEST_F(ClosePassTest, AnOriginalIsNeverDeleted) {
  table({{"old", 'h', false}, {"old", 'h', true}});
  ha_file("in.har", {"AAAA", "BBBB"});
  const std::string before = file_bytes(path("in.har"));
  name(1, 1, "in.har");
  // AFN is stored kind by kind, so AFN(2,8) is at index 1 + 3 * 7 = 22. The extra "." in the path
  // makes the text differ from row 1's name for the same file.
  files().AFN.assign(static_cast<std::size_t>(1 + files().MMNFL * 7),
                     (temp_dir() / "." / "in.har").string());  // AFN(2, 8)
  DataFileUnits u = units();
  u.RDFSNO = 8;
  EXPECT_EQ(text(close_pass('c', u)), "E-Would delete an original data file");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(file_bytes(path("in.har")), before);
}

// Phase 'e' cuts the updated file at the first record of its creation information and keeps each
// byte before it. When there is nothing to cut, the file must come out byte for byte the same.
TEST_F(ClosePassTest, TheFinalUpdatedFileIsCutBeforeItsCreationInformation) {
  const std::string data =
      framed("AAAA") + framed("    " + std::string(20, 'x')) + framed(std::string(4, ' ') + "ab");
  const std::string creation = framed("xxCR") + framed("    created") + framed("XXCD");
  struct Case {
    const char* what;
    std::string bytes;
    std::string after;
    const char* status;
  };
  // The two-byte record "ab" is too short to hold a header; the search must step over it and still
  // find the cut behind it. Only the longer file without creation information ends with a status.
  const Case cases[] = {
      {"creation information removed", data + creation, data, ""},
      {"no creation information: unchanged", data, data, "E--END OF FILE DURING READ"},
      {"one record: unchanged", framed("AAAA"), framed("AAAA"), ""},
      {"a short record passed", framed("AAAA") + framed("ab") + creation,
       framed("AAAA") + framed("ab"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table({{"old", 'h', true}});
    name(1, 1, "in.har");
    name(1, 2, "upd.har");
    put_file(path("in.har"), "original");
    put_file(path("upd.har"), c.bytes);
    // Subinterval 1 of 1 is the last one, which makes this updated file the final one under
    // automatic accuracy.
    kvrcw1().automatic_accuracy = true;
    kvpf1().subinterval = 1;
    kvpf1().subintervals = 1;
    DataFileUnits u = units();
    EXPECT_EQ(text(close_pass('e', u)), c.status);
    EXPECT_EQ(file_bytes(path("upd.har")), c.after);
    EXPECT_FALSE(io::connected(u.WRUN));
  }
}

// Kind 3 and kind 1 name the same file here, so the outcome depends on RDFSNO alone: 3 is
// accepted, and opening kind 1 sets it to 1, which is refused.
TEST_F(ClosePassTest, PostSimulationPassOneReadsKindThree) {
  table({{"old", 'h', true}});
  ha_file("in.har", {"AAAA"});
  name(1, 1, "in.har");
  name(1, 3, "in.har");
  kvpostsim1().pass1 = true;
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 3).failed());
  EXPECT_EQ(text(close_pass('c', u)), "");
  EXPECT_EQ(state(1, 3), 'k');
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  EXPECT_EQ(text(close_pass('c', u)), "E-Expect RDFSNO=3 during PostsimPass1");
}

}  // namespace
}  // namespace morvick::test
