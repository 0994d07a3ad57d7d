// Tests of naming and opening the logical data files (KVOADF) and of the
// Display file check (KVNTDS).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/main_records.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"
#include "tests/statements/logical_file_fixture.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// A file of fixed-marker records rewritten in the variable-marker layout
// (markers built from the layout's rule).
std::string vm_marker(int64_t value, bool trailing) {
  // The low two bits of a marker hold e, the number of bytes beyond the first, which leaves 6, 14
  // or 22 bits for the value in one, two or three bytes; hence the limits 63, 16383 and 4194303.
  const int e = value <= 63 ? 0 : value <= 16383 ? 1 : value <= 4194303 ? 2 : 3;
  const uint64_t v = static_cast<uint64_t>(value) * 4 + static_cast<uint64_t>(e);
  std::string bytes;
  // The bytes go out lowest first. For 100, e is 1 and v is 401, giving 91 01 in hexadecimal; as a
  // trailing marker they are reversed to 01 91, so the byte with the size bits comes last.
  for (int i = 0; i <= e; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  if (trailing) return std::string(bytes.rbegin(), bytes.rend());
  return bytes;
}
std::string variable_marker_copy(const std::string& fixed) {
  // The layout begins with one byte FD before the first record.
  std::string vm = "\xFD";
  std::size_t at = 0;
  while (at + 4 <= fixed.size()) {
    int32_t n = 0;
    std::memcpy(&n, fixed.data() + at, 4);
    // The trailing marker counts the data and the leading marker together. For n = 100 the leading
    // marker takes 2 bytes, so the trailing one holds 102. Leaving out the leading marker would
    // make the two ends of the record disagree.
    const int64_t extra = n <= 63 ? 0 : n <= 16383 ? 1 : n <= 4194303 ? 2 : 3;
    vm += vm_marker(n, false) + fixed.substr(at + 4, static_cast<std::size_t>(n)) +
          vm_marker(n + extra + 1, true);
    // In the fixed layout a record takes its n bytes and two markers of four bytes.
    at += 8 + static_cast<std::size_t>(n);
  }
  return vm;
}

// A test fills the table of logical files, supplies names through a Command file or typed lines,
// and calls open_data_files. It then looks at the status, the terminal, the table's names and
// states, and the files themselves. The tests run inside the temporary folder, so relative names
// such as in.har resolve there.
class OpenDataFilesTest : public LogicalFileTest {
 protected:
  void SetUp() override {
    LogicalFileTest::SetUp();
    here_.emplace(temp_dir());
    QXSREC(false);  // batch: a bad answer fails
    kvpf1().subintervals = 1;   // one subinterval
    kvpf1().calculations = 1;   // one multi-step calculation
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the change of folder ends before the base fixture is
    // torn down.
    here_.reset();
    LogicalFileTest::TearDown();
  }
  // The logical names and lines of a failed run, for messages.
  std::string lines() { return terminal_text(); }
  // A setup producing new files, updated and intermediate files.
  static DataFileSetup updating() {
    DataFileSetup s;
    s.WRNEW = true;
    s.ANYUPD = true;
    s.FINUPD = true;
    s.NUPDST = 1;
    fassign(s.creation, "Created by the tests of the data files");
    return s;
  }
  // Opens a report file "run.rpt" and returns its unit.
  int32_t report_file() {
    const int32_t unit = open_text("run.rpt", io::OpenStatus::replace_file);
    QXSRPT(true, unit);
    return unit;
  }
  // Optional because the folder to enter is known only once the base SetUp has run.
  std::optional<InTempDir> here_;
};

TEST_F(OpenDataFilesTest, CommandFileNamesOpensAndCreates) {
  table({{"old", 'h'},
         {"old", 't'},
         {"new", 'h'},
         {"new", 't'},
         {"new", 'g'},
         {"wuv", 'h'},
         {"old", 'h', false, /*used=*/false}});
  FileTable& t = files();
  t.FLLNAM.assign(0, "CDATA");
  t.FLLNAM.assign(2, "ABCDEFGHIJKLMNOPQRST");
  // Index 1 is row 2, the text input FILE2; the record length granted for it is checked further
  // down.
  t.FLRLS[1] = 3;
  ha_file("in.har", {"AAAA"});
  put_file(path("in.txt"), "1 ;\n");
  const int32_t report = report_file();
  // Logical names match without regard to case, as "cdata" does for CDATA. Rows that were given no
  // name of their own go by FILE and the row number.
  ASSERT_FALSE(command_file({"file cdata = in.har ;", "file FILE2 = in.txt ;",
                             "file ABCDEFGHIJKLMNOPQRST = out.har ;", "file FILE4 = out.txt ;",
                             "file FILE5 = out.gms ;", "file FILE6 = hold.har ;",
                             "file FILE7 = nothing.har ;"})
                   .failed());
  DataFileSetup s;
  s.WRNEW = true;
  fassign(s.creation, "Created by the tests of the data files");
  DataFileUnits u;
  ASSERT_EQ(text(open_data_files(s, u)), "") << lines();
  for (const char* l :
       {"  (Data file with logical name 'CDATA')", "  (Data file with logical name 'FILE2')",
        "  (Data file with logical name 'ABCDEFGHIJKLMNOPQRST')",
        "  (Data file with logical name 'FILE5')"})
    EXPECT_TRUE(has_line(terminal_lines(), l)) << l << "\n" << lines();
  // A name given for FILE6 draws a note and is then dropped: its stored name is blank below. The
  // unused FILE7 draws no message, though its name is kept.
  EXPECT_NE(lines().find("For information only. Logical file 'FILE6'"), std::string::npos);
  EXPECT_EQ(lines().find("'FILE7'"), std::string::npos);
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"XXCR", "XXCD", "XXCP"}));
  // The GAMS file begins with the comment block of text files.
  const int32_t block = open_text("block.txt", io::OpenStatus::replace_file);
  Status st;
  TXTBGF("top", block, st);
  io::close(block);
  const std::vector<std::string> top = text_lines("block.txt");
  const std::vector<std::string> gms = text_lines("out.gms");
  ASSERT_GE(top.size(), 9u);
  ASSERT_GT(gms.size(), top.size());
  // The last line of the block is left out of the comparison.
  EXPECT_TRUE(std::equal(top.begin(), top.end() - 1, gms.begin()));
  // States, units and record lengths.
  for (int32_t f : {1, 2}) EXPECT_EQ(state(f, 1), 'k') << f;
  for (int32_t f : {3, 4, 5}) EXPECT_EQ(state(f, 1), 'd') << f;
  EXPECT_EQ(state(6, 1), 'n');
  EXPECT_EQ(state(7, 1), 'n');
  EXPECT_EQ(afn(t, 6, 1).find_first_not_of(' '), std::string_view::npos);
  EXPECT_EQ(sig(afn(t, 7, 1)), "nothing.har");  // stored, never opened
  EXPECT_EQ(u.LFNORD, 0);
  EXPECT_EQ(u.LFNOWR, 0);
  EXPECT_EQ(kvun1().rdun, u.RDUN);
  EXPECT_EQ(kvun1().wrun, u.WRUN);
  EXPECT_EQ(t.FLRLS[1], 80);  // 16 x 3 + 1 asked, at least 80 granted
  // The report file.
  io::close(report);
  // The report has two lines for each of the five files opened, so the count stands at index 10.
  // Inputs appear as they were named, the new file with its full path, and the logical name of 20
  // characters is cut to 18.
  const std::vector<std::string> r = text_lines("run.rpt");
  ASSERT_GE(r.size(), 11u) << r.size();
  EXPECT_EQ(r[0], "Lfile 1 =     HA   input   CDATA");
  EXPECT_EQ(r[1], "File 1 = in.har");
  EXPECT_EQ(r[2], "Lfile 2 =     text input   FILE2");
  EXPECT_EQ(r[3], "File 2 = in.txt");
  EXPECT_EQ(r[4], "Lfile 3 =     HA   output  ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(r[5], "File 3 = " + path("out.har").string());
  EXPECT_EQ(r[10], "Number of IOU files = 5");
}

struct ErrorCase {
  const char* what;
  std::vector<std::string> cmf;
  const char* status;
  const char* line;  // a line the run writes (trailing blanks removed)
};

TEST_F(OpenDataFilesTest, UserErrorsOfTheFileStatements) {
  // A complete set of statements for the three rows. The cases spoil it by adding a statement, by
  // dropping one, or both, so that one error is left to find.
  const std::vector<std::string> good{"file IN = in.har ;", "file IN2 = in2.har ;",
                                      "file OUT = out.har ;", "updated file IN = upd.har ;",
                                      "updated file IN2 = upd2.har ;"};
  // drop is the index in good of the statement to leave out; the default 99 lies beyond the list
  // and drops nothing. To replace a name, a case drops the old statement and adds the new one,
  // since adding alone would be caught as naming the file twice.
  const auto with = [&](std::vector<std::string> extra, std::size_t drop = 99) {
    std::vector<std::string> l;
    for (std::size_t i = 0; i < good.size(); ++i)
      if (i != drop) l.push_back(good[i]);
    l.insert(l.end(), extra.begin(), extra.end());
    return l;
  };
  const ErrorCase cases[] = {
      {"unknown name", with({"file NOTHERE = x.har ;"}), "E-Unknown logical file name",
       "  %% Unknown logical file name 'NOTHERE'."},
      {"named twice", with({"file in = other.har ;"}), "E-Original file name specified twice",
       "   has been specified twice on the Command file."},
      {"not named", with({}, 2), "E-One data file not named",
       "  %% No name has been given to data file with logical name 'OUT'."},
      {"missing original",
       {"file IN = missing.har ;", "file IN2 = in2.har ;", "file OUT = out.har ;"},
       "E-File not opened",
       "  (Data file with logical name 'IN')"},
      {"output named like an input", with({"file OUT = ./in.har ;"}, 2), "E-File name conflict",
       "   logical names 'OUT' and 'IN'."},
      {"update of a new file", with({"updated file OUT = u.har ;"}), "E-Do not update NEW file",
       "  %% Logical file 'OUT' is a NEW file so must not"},
      {"updated twice", with({"updated file IN = u.har ;"}), "E-Updated file name specified twice",
       "  %% Name of updated version of file 'IN'"},
      {"updated not named", with({}, 4), "E-One updated data file not named",
       "  %% No name has been given to updated data file with logical name 'IN2'."},
      {"same updated name", with({"updated file IN2 = upd.har ;"}, 4), "E-Update file name problem",
       "   for logical files 'IN' and 'IN2'."},
      {"updated name of an original", with({"updated file IN2 = in.har ;"}, 4),
       "E-File name conflict", "   logical names 'IN2' and 'IN'."},
      {"intermediate twice", with({"intermediate file IN = a ;", "intermediate file IN = b ;"}),
       "E-Intermediate file name specified twice",
       "  %% Name of intermediate version of file 'IN'"},
      {"same stem", with({"intermediate file IN = a ;", "intermediate file IN2 = a ;"}),
       "E-Intermediate file name problem", "   for logical files 'IN' and 'IN2'."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening changes the table, so each case builds it anew. OUT stands between the two
    // originals, which puts a new file both after one input and before the other.
    table({{"old", 'h', true}, {"new"}, {"old", 'h', true}});
    files().FLLNAM.assign(0, "IN");
    files().FLLNAM.assign(1, "OUT");
    files().FLLNAM.assign(2, "IN2");
    ha_file("in.har", {"AAAA"});
    ha_file("in2.har", {"BBBB"});
    // The bytes are taken before the run and compared after all units are closed: an error in the
    // statements must leave both originals as they were.
    const std::string in = file_bytes(path("in.har"));
    const std::string in2 = file_bytes(path("in2.har"));
    ASSERT_FALSE(command_file(c.cmf).failed()) << terminal_text();
    DataFileSetup s = updating();
    DataFileUnits u;
    EXPECT_EQ(text(open_data_files(s, u)), c.status);
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << lines();
    // These are the user's mistakes and must not raise the internal-error flag.
    EXPECT_FALSE(internal_error());
    io::close_all();
    EXPECT_EQ(file_bytes(path("in.har")), in);
    EXPECT_EQ(file_bytes(path("in2.har")), in2);
    Status st;
    int32_t unused = 0;
    // The unit numbering is started again, so that the next case does not inherit units from this
    // one.
    QXUNIT("begin", unused, st);
  }
}

TEST_F(OpenDataFilesTest, UserErrorsOfThePseudoRowsAndTheOpenings) {
  struct Case {
    const char* what;
    std::vector<std::string> cmf;
    bool TERMUD, FIUD;
    const char* status;
    const char* line;
  };
  // The first two cases turn on one kind of data with no file behind it, and its updated file must
  // then be named. The third passes the naming and fails on opening. The last expects the message
  // to count statements from 1.
  const Case cases[] = {
      {"terminal data not named",
       {"file IN = in.har ;", "updated file IN = upd.har ;"},
       true,
       false,
       "E-Updated terminal data file not named",
       "    data read initially from the terminal.."},
      {"formula-initial data not named",
       {"file IN = in.har ;", "updated file IN = upd.har ;"},
       false,
       true,
       "E-Updated formula initial data file not named",
       "    data set initially via FORMULA(INITIAL)s.."},
      {"an updated file in no folder",
       {"file IN = in.har ;", "updated file IN = nofolder/upd.har ;"},
       false,
       false,
       "E-Unable to open updated data file",
       "  UPDATED VERSION OF DATA FILE WITH LOGICAL NAME 'IN'"},
      {"the statement shown",
       {"file IN = in.har ;", "file NONE = x ;"},
       false,
       false,
       "E-Unknown logical file name",
       "  %% Semantic error in Command file statement number 2 near"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table({{"old", 'h', true}});
    files().FLLNAM.assign(0, "IN");
    files().FLUDST[1] = 'y';  // data read from the terminal is updated
    ha_file("in.har", {"AAAA"});
    ASSERT_FALSE(command_file(c.cmf).failed()) << terminal_text();
    DataFileSetup s = updating();
    s.TERMUD = c.TERMUD;
    s.FIUD = c.FIUD;
    s.FIUDMOD = c.FIUD;
    s.FIFLAG = true;
    DataFileUnits u;
    EXPECT_EQ(text(open_data_files(s, u)), c.status);
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    io::close_all();
    Status st;
    int32_t unused = 0;
    QXUNIT("begin", unused, st);
  }
}

TEST_F(OpenDataFilesTest, ABlankStemInBatchModeEndsTheRun) {
  table({{"old", 'h', true}});
  ha_file("in.har", {"AAAA"});
  type_line("in.har");  // the original
  type_line("");        // no stem, none offered
  DataFileSetup s = updating();
  // With no updated file there is no name to take a stem from, and with no Command file one has to
  // be asked for. In batch mode a blank answer then ends the run instead of asking again.
  s.FINUPD = false;
  DataFileUnits u;
  EXPECT_EQ(text(open_data_files(s, u)), "E-Unexpected input in non-recovery mode");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  The first character of your answer cannot be part of a file name."))
      << terminal_text();
}

// ---- Safety: the user's files are never replaced ----------------------------

class DataSafetyTest : public OpenDataFilesTest {
 protected:
  // Rows IN (old, updated) and OUT (new); in.har holds two arrays.
  void two_files(bool new_first = false) {
    // The order of the rows decides which name is met first, and a clash has to be caught from
    // either side.
    if (new_first) {
      table({{"new"}, {"old", 'h', true}});
      files().FLLNAM.assign(0, "OUT");
      files().FLLNAM.assign(1, "IN");
    } else {
      table({{"old", 'h', true}, {"new"}});
      files().FLLNAM.assign(0, "IN");
      files().FLLNAM.assign(1, "OUT");
    }
    ha_file("in.har", {"AAAA", "BBBB"});
    original_ = file_bytes(path("in.har"));
  }
  Status run(const std::vector<std::string>& cmf, DataFileSetup s) {
    EXPECT_FALSE(command_file(cmf).failed()) << terminal_text();
    DataFileUnits u;
    Status st = open_data_files(s, u);
    io::close_all();
    return st;
  }
  bool original_kept() { return file_bytes(path("in.har")) == original_; }
  std::string original_;
};

TEST_F(DataSafetyTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsCreated) {
  fs::create_directory(path("sub"));
  struct Case {
    const char* what;
    bool new_first;
    std::vector<std::string> cmf;
    const char* line;
  };
  const Case cases[] = {
      {"the same name",
       false,
       {"file IN = in.har ;", "file OUT = in.har ;"},
       "   logical names 'OUT' and 'IN'."},
      {"a path to it",
       false,
       {"file IN = in.har ;", "file OUT = sub/../in.har ;"},
       "   logical names 'OUT' and 'IN'."},
      {"a link to it",
       false,
       {"file IN = in.har ;", "file OUT = link.har ;"},
       "   logical names 'OUT' and 'IN'."},
      {"a new row before its original",
       true,
       {"file OUT = ./in.har ;", "file IN = in.har ;"},
       "   logical names 'IN' and 'OUT'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_files(c.new_first);
    // The link is made afresh for each case; creating it fails if one of that name is still there.
    fs::remove(path("link.har"));
    fs::create_symlink(path("in.har"), path("link.har"));
    DataFileSetup s;
    s.WRNEW = true;
    EXPECT_EQ(text(run(c.cmf, s)), "E-File name conflict");
    // The message names the later row first: 'OUT' and 'IN' when IN is row 1, 'IN' and 'OUT' when
    // the rows are swapped.
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    EXPECT_TRUE(original_kept());
    // A refusal that came after clearing the way for the new file would also be too late, so no
    // deletion may be reported.
    EXPECT_EQ(terminal_text().find("has been deleted"), std::string::npos);
  }
}

TEST_F(DataSafetyTest, AnUpdatedOrIntermediateNameOfAnOriginalIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> cmf;
    const char* status;
  };
  // The stem "in" for kind 5 gives in.ud5. In the second case that is the original itself, a
  // conflict of names; in the third it is an unrelated file that happens to exist, and it must not
  // be replaced either.
  const Case cases[] = {
      {"updated",
       {"file IN = in.har ;", "file OUT = out.har ;", "updated file IN = ./in.har ;"},
       "E-File name conflict"},
      {"intermediate",
       {"file IN = in.ud5 ;", "file OUT = out.har ;", "updated file IN = upd.har ;",
        "intermediate file IN = in ;"},
       "E-File name conflict"},
      {"an existing intermediate file",
       {"file IN = in.har ;", "file OUT = out.har ;", "updated file IN = upd.har ;",
        "intermediate file IN = in ;"},
       "E-Intermediate file exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_files();
    // The copy has the same bytes as in.har, so original_ serves to check both files.
    fs::copy_file(path("in.har"), path("in.ud5"), fs::copy_options::overwrite_existing);
    kvpf1().calculations = 2;  // two calculations: kinds 5 and 6 are needed
    EXPECT_EQ(text(run(c.cmf, updating())), c.status) << terminal_text();
    EXPECT_TRUE(original_kept());
    EXPECT_EQ(file_bytes(path("in.ud5")), original_);
  }
  EXPECT_TRUE(has_line(terminal_lines(), "  %% The file '" + std::string("in.ud5") +
                                             "' already exists and will not be replaced."))
      << terminal_text();
}

// The opener's record of a converted copy that does not fit the file just
// opened (here: it names the original itself).
void stale_copy(std::string_view name, bool& converted, std::string& convnm, Status&) {
  // Claims that the file just opened is a temporary copy while naming the original. If that were
  // believed, the original would be deleted as the copy at the end.
  converted = true;
  fassign(convnm, name);
}

TEST_F(DataSafetyTest, AStaleConversionRecordIsAnInternalError) {
  two_files();
  QXSCLF(true, false);
  binary_file_services().converted_copy = &stale_copy;
  DataFileSetup s;
  s.WRNEW = true;
  EXPECT_FALSE(command_file({"file IN = in.har ;", "file OUT = out.har ;"}).failed());
  DataFileUnits u;
  EXPECT_EQ(text(open_data_files(s, u)), "E-Stale conversion record");
  EXPECT_TRUE(internal_error());
  Status st;
  CLSEQ(u.RDUN, "keep", st);  // the unit no longer deletes its file
  EXPECT_TRUE(original_kept());
}

TEST_F(DataSafetyTest, AConvertedOriginalIsReadFromACopyDeletedAtTheEnd) {
  two_files();
  // in.har in the other record layout: the same records, other markers.
  std::string vm = variable_marker_copy(original_);
  put_file(path("in.har"), vm);
  // From here on the original is the file in the new layout, so that original_kept() compares with
  // what the run was given.
  original_ = vm;
  QXSCLF(true, false);
  qxruni(run_integer::start_day) = 45;  // the day of the year the run started: names the copy
  ::setenv("TEMP", temp_dir().c_str(), 1);
  const int32_t report = report_file();
  DataFileSetup s;
  s.WRNEW = true;
  EXPECT_EQ(text(run({"file IN = in.har ;", "file OUT = out.har ;"}, s)), "") << terminal_text();
  ::unsetenv("TEMP");
  // The table now holds the name of the copy in place of the user's file, while the report file
  // goes on showing in.har.
  const std::string copy(sig(afn(files(), 1, 1)));
  EXPECT_NE(copy, "in.har");
  EXPECT_TRUE(fs::exists(copy)) << copy;
  EXPECT_EQ(files().FLTEMPCOPY[0], 'y');
  EXPECT_EQ(state(1, 1), 'k');
  io::close(report);
  const std::vector<std::string> r = text_lines("run.rpt");
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1], "File 1 = in.har");
  DataFileUnits u;
  Status st;
  // The run has ended but the copy is still there; this call, made with no units open, is what
  // removes it. The table's mark FLTEMPCOPY tells it apart from a user's file.
  KVCDFE(u.RDUN, 0, u.WRUN, 0, false, st);
  EXPECT_EQ(text(st), "");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(original_kept());
}

// ---- Updated and intermediate names ------------------------------------------

class IntermediateNamesTest : public OpenDataFilesTest {
 protected:
  // Kind 1 is the original and kind 2 the updated file. Kinds 3 to 9 are intermediate files, whose
  // names are a stem followed by .ud and the kind.
  std::string name_of(int32_t row, int32_t kind) {
    return std::string(sig(afn(files(), row, kind)));
  }
};

TEST_F(IntermediateNamesTest, DefaultStemsFromTheUpdatedNameOrTheCommandFile) {
  fs::create_directory(path("base"));
  table({{"old", 'h', true}, {"new"}});
  files().FLLNAM.assign(0, "IN");
  ha_file("in.har", {"AAAA"});
  // Three calculations, several subintervals and IFK34 together call for all the kinds from 3 to
  // 9.
  kvpf1().calculations = 3;
  kvpf1().subintervals = 3;
  debg(174) = 1;
  DataFileSetup s = updating();
  s.IFK34 = true;
  ASSERT_FALSE(command_file({"file IN = in.har ;", "file FILE2 = out.har ;",
                             "updated file IN = base/upd.har ;"})
                   .failed());
  DataFileUnits u;
  ASSERT_EQ(text(open_data_files(s, u)), "") << terminal_text();
  for (int32_t kind = 3; kind <= 9; ++kind) {
    // The stem is the updated file's name without its suffix but with its folder: base/upd.har
    // gives base/upd.ud3 and so on. The names are tried and stored, and no file may be left
    // behind.
    const std::string expected = "base/upd.ud" + std::to_string(kind);
    EXPECT_EQ(name_of(1, kind), expected);
    EXPECT_FALSE(fs::exists(path(expected))) << expected;
    EXPECT_EQ(state(1, kind), 'n');
    EXPECT_TRUE(has_line(terminal_lines(), "    " + expected)) << terminal_text();
  }
  EXPECT_TRUE(has_line(terminal_lines(),
                       R"( Associated with logical file "IN",  will be using temp update file)"))
      << terminal_text();
  // The updated file exists, empty and closed; its heading is underlined.
  EXPECT_TRUE(fs::exists(path("base/upd.har")));
  EXPECT_EQ(state(1, 2), 'n');
  const std::vector<std::string> l = trimmed(terminal_lines());
  const auto at =
      std::find(l.begin(), l.end(), "  UPDATED VERSION OF DATA FILE WITH LOGICAL NAME 'IN'");
  ASSERT_NE(at, l.end());
  // The underline is as long as the heading text, 51 characters for this logical name, after the
  // same two blanks.
  EXPECT_EQ(*(at + 1), "  " + std::string(51, '-'));
}

TEST_F(IntermediateNamesTest, GeneratedStems) {
  struct Case {
    const char* cmf_name;
    int32_t rows;
    const char* stem;  // of the last row
  };
  // A Command file ending in .cmf puts its own name and a hyphen in front of the generated part;
  // run.txt does not. The row number replaces letters at the end, so rows 3 and 12 give QXXX3 and
  // QXX12, both of five characters.
  const Case cases[] = {
      {"sim.cmf", 3, "sim-QXXXX3"}, {"run.txt", 3, "QXXX3"}, {"run.txt", 12, "QXX12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    std::vector<FileRow> rows(static_cast<std::size_t>(c.rows), FileRow("old", 'h', true));
    table(rows);
    std::vector<std::string> cmf;
    for (int32_t r = 1; r <= c.rows; ++r) {
      ha_file("in" + std::to_string(r) + ".har", {"AAAA"});
      cmf.push_back("file FILE" + std::to_string(r) + " = in" + std::to_string(r) + ".har ;");
    }
    ASSERT_FALSE(command_file(cmf).failed());
    // Set after the statements have been read, so that the stem is built from this name and not
    // from that of the file just read.
    fassign(qxbas1().cmf_name, c.cmf_name);
    DataFileSetup s = updating();
    s.FINUPD = false;
    DataFileUnits u;
    ASSERT_EQ(text(open_data_files(s, u)), "") << terminal_text();
    EXPECT_EQ(name_of(c.rows, 5), std::string(c.stem) + ".ud5");
    io::close_all();
    Status st;
    int32_t unused = 0;
    QXUNIT("begin", unused, st);
  }
}

TEST_F(IntermediateNamesTest, AServantTestsOnlyItsOwnCalculation) {
  table({{"old", 'h', true}});
  ha_file("in.har", {"AAAA"});
  kvpf1().calculations = 3;
  kvpf1().subintervals = 2;
  debg(174) = 1;
  mslave().servant = true;
  // Calculation 2 uses kind 6, since the kinds for calculations start at 5. The files of the other
  // two calculations and that of the subintervals must not be tried here.
  mslave().ThisSlaveKMSTSL = 2;
  // The plus sign turns the lambda into a plain function pointer, the form in which this service
  // is stored.
  data_file_services().servant_job =
      +[](std::string_view, std::string& name, Status&) { fassign(name, "master.cmf"); };
  ASSERT_FALSE(command_file({"file FILE1 = in.har ;", "updated file FILE1 = upd.har ;"}).failed());
  DataFileSetup s = updating();
  DataFileUnits u;
  ASSERT_EQ(text(open_data_files(s, u)), "") << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "    upd.ud6")) << terminal_text();
  for (const char* other : {"    upd.ud5", "    upd.ud7", "    upd.ud8"})
    EXPECT_FALSE(has_line(terminal_lines(), other)) << other;
  EXPECT_FALSE(fs::exists(path("upd.har")));  // a servant only names
}

TEST_F(IntermediateNamesTest, NotUpdatedDataNeedsTheOriginalOrFails) {
  table({{"old", 'h', false}, {"old", 'h', true}});
  ha_file("in.har", {"AAAA"});
  ha_file("in2.har", {"AAAA"});
  const std::vector<std::string> cmf{"file FILE1 = in.har ;", "file FILE2 = in2.har ;",
                                     "updated file FILE2 = upd.har ;",
                                     "updated file FILE1 = u1.har ;"};
  ASSERT_FALSE(command_file(cmf).failed());
  DataFileSetup s = updating();
  DataFileUnits u;
  ASSERT_EQ(text(open_data_files(s, u)), "") << terminal_text();
  // Nothing in FILE1 is updated, so kinds 8 and 9 point straight at the original and need no
  // intermediate file. The updated name given for it is ignored: kind 2 stays blank.
  EXPECT_EQ(name_of(1, 8), "in.har");
  EXPECT_EQ(name_of(1, 9), "in.har");
  EXPECT_NE(terminal_text().find("Nothing read from logical file 'FILE1' is"), std::string::npos);
  EXPECT_EQ(name_of(1, 2), " ");
  // Starting from existing Equations and BCV files with two subintervals.
  io::close_all();
  Status st;
  int32_t unused = 0;
  QXUNIT("begin", unused, st);
  ASSERT_FALSE(command_file(cmf).failed());
  // The names are the same as before; existing Equations and BCV files combined with two
  // subintervals are what make a file without updated data an error.
  kvpf1().existing_equations_and_bcv = true;
  kvpf1().subintervals = 2;
  EXPECT_EQ(text(open_data_files(s, u)), "E-Must start from original data");
  EXPECT_TRUE(
      has_line(terminal_lines(), "  %% Nothing on data file with logical name 'FILE1' is updated."))
      << terminal_text();
}

// ---- Without a Command file ---------------------------------------------------

TEST_F(OpenDataFilesTest, NamesTypedAtTheTerminal) {
  table({{"new"}, {"old", 't'}, {"old"}});
  ha_file("in.har", {"AAAA"});
  // The answers are queued in the order they will be asked for, which is not the order of the
  // rows: originals come first, then new files. A blank answer for the text file means the
  // terminal, and its stored name stays blank.
  type_line("");         // FILE2, an original: the terminal
  type_line("in.har");   // FILE3
  type_line("out.har");  // FILE1, the new file, after the originals
  DataFileSetup s;
  s.WRNEW = true;
  DataFileUnits u;
  ASSERT_EQ(text(open_data_files(s, u)), "") << terminal_text();
  const std::vector<std::string> l = trimmed(terminal_lines());
  const auto heading =
      std::find(l.begin(), l.end(), "  ORIGINAL DATA FILE WITH LOGICAL NAME 'FILE3'");
  ASSERT_NE(heading, l.end()) << terminal_text();
  EXPECT_EQ(*(heading + 1), "  " + std::string(44, '-'));  // as long as the heading
  const auto later = std::find(l.begin(), l.end(), "  NEW DATA FILE WITH LOGICAL NAME 'FILE1'");
  // Both iterators point into the same list of lines, so the comparison shows which heading was
  // written first.
  EXPECT_GT(later, heading);
  EXPECT_EQ(sig(afn(files(), 2, 1)), " ");
  EXPECT_EQ(state(1, 1), 'd');
  EXPECT_EQ(state(3, 1), 'k');
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"XXCR", "XXCD", "XXCP"}));
}

TEST_F(OpenDataFilesTest, ATypedOutputNameOfAnOriginalIsRefused) {
  table({{"new"}, {"old"}});
  ha_file("in.har", {"AAAA"});
  const std::string before = file_bytes(path("in.har"));
  // The original is asked for first, although it is row 2, and takes this answer. The next line
  // answers for the new file and names the same file by another path.
  type_line("in.har");
  type_line("./in.har");
  DataFileSetup s;
  s.WRNEW = true;
  DataFileUnits u;
  EXPECT_EQ(text(open_data_files(s, u)), "E-File name conflict");
  io::close_all();
  EXPECT_EQ(file_bytes(path("in.har")), before);
}

// ---- KVNTDS ---------------------------------------------------------------------

TEST_F(OpenDataFilesTest, TheDisplayFileDiffersFromEveryDataFile) {
  table({{"old"}, {"new"}});
  files().FLLNAM.assign(0, "IN");
  files().FLLNAM.assign(1, "OUT");
  FileTable& t = files();
  const auto set = [&](int32_t row, int32_t kind, const char* n) {
    // AFN is one flat array in which the rows of a kind lie together. Row 2 of kind 1 is index 1,
    // and row 1 of kind 2 is index MMNFL.
    t.AFN.assign(static_cast<std::size_t>((row - 1) + t.MMNFL * (kind - 1)), n);
  };
  set(1, 1, "in.har");
  set(1, 2, "upd.har");
  set(2, 1, "out.har");
  set(3, 5, "x.ud5");
  struct Case {
    const char* display;
    bool open;
    const char* status;
    const char* line;
  };
  const Case cases[] = {
      {"in.har", true, "E-Display file is same as for another file",
       "  %% The name of the original file with logical name 'IN'"},
      {"upd.har", true, "E-Display file is same as for another file",
       "  %% The name of the updated file with logical name 'IN'"},
      {"out.har", true, "E-Display file is same as for another file",
       "  %% The name of the output file with logical name 'OUT'"},
      {"x.ud5", true, "E-Display file is same as for another file",
       "  %% The name of the intermediate extra file"},
      {"in.har", false, "", nullptr},
      {"show.dis", true, "", nullptr},
  };
  // Where the display file is not to be opened, even the name of an input passes. x.ud5 sits in
  // row 3, beyond the two logical files, and is still found, described as an extra file and not by
  // a logical name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    clear_terminal();
    Status st;
    // The name is held in a blank-padded field of 512 characters, and KRSLL gives the length to be
    // used.
    std::string display(512, ' ');
    fassign(display, c.display);
    KVNTDS(t.MMNFL, 2, t.AFN, t.FLLNAM, t.FLTYP, c.open, display, KRSLL(display), st);
    EXPECT_EQ(text(st), c.status);
    if (c.line) {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
  }
}

}  // namespace
}  // namespace morvick::test
