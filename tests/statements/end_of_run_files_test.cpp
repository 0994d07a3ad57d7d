// Tests of the closing of the logical data files at the end of the run and
// on the fatal path.
#include <algorithm>

#include "runenv/run_records.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tests/statements/logical_file_fixture.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

// The KVCDFE tests share this fixture: each fills the table and folder, optionally opens files on
// the shared units, then calls end() and looks at the status, the files left on disk and the
// terminal text.
class EndOfRunTest : public LogicalFileTest {
 protected:
  // KVCDFE entered with `entry`; returns the status it leaves.
  Status end(const DataFileUnits& u, const std::string& entry, bool extra = true) {
    Status st;
    // An empty entry leaves the status blank, which is the normal end; a text starting with "E-"
    // selects the fatal path.
    if (!entry.empty()) st.set(entry);
    // u is const here, so its open-file numbers stay as they were. A second end() on the same
    // units passes the same LFNORD and LFNOWR again, although the units may be disconnected by
    // then.
    KVCDFE(u.RDUN, u.LFNORD, u.WRUN, u.LFNOWR, extra, st);
    return st;
  }
  // Row 1 an original converted into the temporary copy "copy.tmg".
  void converted_original() {
    table({{}});
    ha_file("in.har", {"AAAA"});
    ha_file("copy.tmg", {"AAAA"});
    // AFN(1,1) names the copy, not in.har, so the run works on the copy; the link back to the
    // original exists only through record_original below.
    name(1, 1, "copy.tmg");
    files().FLTEMPCOPY[0] = 'y';
    record_original(1, path("in.har").string(), path("copy.tmg").string());
  }
  static constexpr const char* kRetainedStart =
      " (%%Information. Retained (possibly incomplete) file";
  int retained_lines() {
    int n = 0;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test, and
    // each true adds 1.
    for (const std::string& l : terminal_lines()) n += l.rfind(kRetainedStart, 0) == 0;
    return n;
  }
};

TEST_F(EndOfRunTest, ANormalEndKeepsItsStatusAndClosesNothing) {
  table({{}, {"new"}});
  ha_file("in.har", {"AAAA"});
  name(1, 1, "in.har");
  name(2, 1, "out.har");
  // State 'd' marks a file as written. On the fatal path such an output is announced as retained;
  // here it must produce no line.
  set_state(2, 1, 'd');
  ha_file("out.har", {"BBBB"});
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  // Both entries run on the same open unit, so the first call must leave it connected for the
  // second. The warning shows that a "W-" status still takes the normal path.
  for (const std::string entry : {"", "W-Check-on-read warning"}) {
    clear_terminal();
    EXPECT_EQ(text(end(u, entry)), entry);
    EXPECT_TRUE(io::connected(u.RDUN));
    EXPECT_EQ(retained_lines(), 0);
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(EndOfRunTest, TemporaryCopiesAreDeletedAndTheOriginalKept) {
  converted_original();
  // The bytes are taken before the run ends, so a rewritten original would be noticed as well as a
  // deleted one.
  const std::string before = file_bytes(path("in.har"));
  debg(201) = 1;
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  clear_terminal();
  EXPECT_EQ(text(end(u, "")), "");
  EXPECT_FALSE(exists("copy.tmg"));
  EXPECT_FALSE(io::connected(u.RDUN));
  // With the flag back at 'n' the row no longer counts as a temporary copy, which matters for the
  // repeated call below.
  EXPECT_EQ(files().FLTEMPCOPY[0], 'n');
  EXPECT_EQ(file_bytes(path("in.har")), before);
  // The copy is opened to be deleted (its echo ends with a blank line),
  // then two lines, each with one blank before the text, end the output.
  const std::vector<std::string> shown = trimmed(terminal_lines());
  const std::vector<std::string> last = {
      "  !  (There is no CREATION information on this file.)", "",
      "  Deleted following file - it is a temporary copy of an original file:"};
  // find_end takes the last match, since only the closing lines of the output are of interest; an
  // earlier echo may print similar lines.
  const auto from = std::find_end(shown.begin(), shown.end(), last.begin(), last.end());
  ASSERT_NE(from, shown.end()) << terminal_text();
  EXPECT_TRUE(test::printed_between(std::vector<std::string>(from, shown.end()), last,
                                    path("copy.tmg").string(), {}));
  // Called again (the fatal path after a failing end): nothing left to do.
  clear_terminal();
  EXPECT_EQ(text(end(u, "E-Something failed")), "E-Something failed");
  EXPECT_EQ(file_bytes(path("in.har")), before);
}

// The copy is deleted only while AFN(1,1) still names the recorded copy. Otherwise deleting by
// name could remove another file, in the second case the original itself.
TEST_F(EndOfRunTest, AChangedCopyNameDeletesNothing) {
  struct Case {
    const char* what;
    std::string afn;  // AFN(1,1) at the end
    std::string entry;
    const char* status;
  };
  const Case cases[] = {
      {"normal end, another name", "other.har", "", "E-Temporary copy name changed"},
      {"normal end, the original's name", "in.har", "", "E-Temporary copy name changed"},
      {"fatal path, another name", "other.har", "E-Failed", "E-Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds the table and both files, because the previous case changed AFN(1,1) and
    // may have changed the flags.
    converted_original();
    ha_file("other.har", {"CCCC"});
    const std::string original = file_bytes(path("in.har"));
    const std::string other = file_bytes(path("other.har"));
    // The renaming comes after record_original, so the record still says copy.tmg while the table
    // says something else.
    name(1, 1, c.afn);
    qxbas1().internal_error = 0;
    DataFileUnits u = units();
    EXPECT_EQ(text(end(u, c.entry)), c.status);
    EXPECT_EQ(file_bytes(path("in.har")), original);
    EXPECT_EQ(file_bytes(path("other.har")), other);
    EXPECT_TRUE(exists("copy.tmg"));
    // Only the normal end raises the mismatch as an internal error. On the fatal path the first
    // failure is kept and the mismatch adds nothing to it.
    EXPECT_EQ(internal_error(), c.entry.empty());
  }
}

// Three groups are told apart: the original (1,1) is left alone without a message, kinds 5 and 6
// are deleted whether open or closed, and the updated and new files are kept and announced.
TEST_F(EndOfRunTest, TheFatalPathKeepsOutputsAndDeletesIntermediateFiles) {
  table({{"old", 'h', true}, {"new"}, {"new", 't'}});
  ha_file("in.har", {"AAAA"});
  const std::string original = file_bytes(path("in.har"));
  ha_file("in.ud5", {"AAAA"});
  ha_file("in.ud6", {"AAAA"});
  ha_file("upd.har", {"AAAA"});
  ha_file("out.har", {"BBBB"});
  put_file(path("out.txt"), "1 ;\n");
  name(1, 1, "in.har");
  name(1, 2, "upd.har");
  name(1, 5, "in.ud5");
  name(1, 6, "in.ud6");
  name(2, 1, "out.har");
  name(3, 1, "out.txt");
  set_state(1, 1, 'k');
  set_state(1, 6, 'd');  // written in an earlier pass
  set_state(2, 1, 'd');  // created at the start
  set_state(3, 1, 'd');
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 5).failed());  // being read
  ASSERT_FALSE(open(u, 'w', 1, 2).failed());  // being written
  clear_terminal();
  EXPECT_EQ(text(end(u, "E-File not opened")), "E-File not opened");
  EXPECT_FALSE(exists("in.ud5"));
  EXPECT_FALSE(exists("in.ud6"));
  EXPECT_TRUE(exists("upd.har"));
  EXPECT_TRUE(exists("out.har"));
  EXPECT_TRUE(exists("out.txt"));
  EXPECT_EQ(file_bytes(path("in.har")), original);
  // The three are upd.har, still open for writing, and out.har and out.txt, both in state 'd'. The
  // original in.har is not announced.
  EXPECT_EQ(retained_lines(), 3) << terminal_text();
  EXPECT_FALSE(io::connected(u.RDUN));
  EXPECT_FALSE(io::connected(u.WRUN));
  // A second call finds nothing left to close or announce.
  clear_terminal();
  EXPECT_EQ(text(end(u, "E-File not opened")), "E-File not opened");
  EXPECT_EQ(retained_lines(), 0) << terminal_text();
  EXPECT_FALSE(internal_error());
}

TEST_F(EndOfRunTest, InconsistenciesAreReportedAndTheCleanupGoesOn) {
  table({{"old", 'h', true}, {"new"}});
  ha_file("in.har", {"AAAA"});
  ha_file("out.har", {"BBBB"});
  ha_file("extra.ud5", {"AAAA"});
  name(1, 1, "in.har");
  name(2, 1, "out.har");
  // table() makes one row more than it is given, so two rows give MMNFL 3 and row 3 exists without
  // being counted in NUMFL.
  name(3, 5, "extra.ud5");  // the pseudo row
  set_state(3, 5, 'd');
  DataFileUnits u = units();
  ASSERT_FALSE(open(u, 'r', 1, 1).failed());
  ASSERT_FALSE(open(u, 'w', 2, 1).failed());
  // Opening set these states to 'r' and 'w'. Overwriting them leaves LFNORD 1 and LFNOWR 2
  // pointing at files that the table calls closed.
  set_state(1, 1, 'k');
  set_state(2, 1, 'k');
  // extra is false although the pseudo row holds a file. That is reported too, yet extra.ud5 is
  // still deleted and the entry status survives all three reports.
  EXPECT_EQ(text(end(u, "E-Failed", /*extra=*/false)), "E-Failed");
  for (const char* line : {" [Inconsistent LFNORD]", " [Inconsistent LFNOWR]", " [EXTIF problem]"})
    EXPECT_TRUE(has_line(terminal_lines(), line)) << line << "\n" << terminal_text();
  EXPECT_FALSE(exists("extra.ud5"));
  EXPECT_TRUE(exists("in.har"));
  EXPECT_TRUE(exists("out.har"));
}

TEST_F(EndOfRunTest, OnePassClosesTheUpdateUnits) {
  table({{"old", 'h', true}, {"old", 'h', false}});
  ha_file("in.har", {"AAAA"});
  ha_file("plain.har", {"AAAA"});
  ha_file("in.ud5", {"AAAA"});
  ha_file("in.ud3", {"AAAA"});
  const std::string plain = file_bytes(path("plain.har"));
  name(1, 1, "in.har");
  name(1, 5, "in.ud5");
  name(1, 3, "in.ud3");
  name(2, 1, "plain.har");
  name(2, 8, "plain.har");  // its data is not updated: kind 8 is the original
  logical_file_run().ONEPAS = true;
  kvun1().uxun1 = new_unit();
  kvun1().uxun4 = new_unit();
  int32_t none = 0, recl = 0;
  Status st;
  // KVCOFL is called directly because open() knows only the shared RDUN and WRUN, while one pass
  // reads through units of its own.
  KVCOFL(afn(files(), 1, 5), kvun1().uxun1, none, ' ', 'r', 'h', 1, 5, files().MMNFL, files().AFS,
         recl, st);
  // The first call set this to 1. Without the reset the second would take file 1 as open on uxun4
  // and try to close it first.
  none = 0;
  KVCOFL(afn(files(), 2, 8), kvun1().uxun4, none, ' ', 'r', 'h', 2, 8, files().MMNFL, files().AFS,
         recl, st);
  ASSERT_FALSE(st.failed()) << st;
  set_state(1, 3, 'd');  // kind 3 is not among the one-pass kinds
  DataFileUnits u = units();
  EXPECT_EQ(text(end(u, "E-Failed")), "E-Failed");
  EXPECT_FALSE(exists("in.ud5"));
  EXPECT_TRUE(exists("in.ud3"));
  // Row 2 names the same path under kinds 1 and 8, so deleting kind 8 would destroy the original.
  // The refusal raises the internal error but leaves the status "E-Failed".
  EXPECT_EQ(file_bytes(path("plain.har")), plain);  // refused, kept
  EXPECT_TRUE(internal_error());
  EXPECT_FALSE(io::connected(kvun1().uxun1));
  EXPECT_FALSE(io::connected(kvun1().uxun4));
}

}  // namespace
}  // namespace morvick::test
