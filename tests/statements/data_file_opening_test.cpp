// Tests of naming and opening the logical data files (KVOADF) and of the
// Display file check (KVNTDS).
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "runenv/file_names.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/main_records.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"
#include "tests/statements/logical_file_fixture.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

class OpenDataFilesTest : public LogicalFileTest {
 protected:
  void SetUp() override {
    LogicalFileTest::SetUp();
    here_.emplace(temp_dir());
    QXSREC(false);  // batch: a bad answer fails
    kvpf1(2) = 1;   // one subinterval
    kvpf1(7) = 1;   // one multi-step calculation
  }
  void TearDown() override {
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
  t.FLRLS[1] = 3;
  ha_file("in.har", {"AAAA"});
  put_file(path("in.txt"), "1 ;\n");
  const int32_t report = report_file();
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
  EXPECT_EQ(kvun1(kRDUN), u.RDUN);
  EXPECT_EQ(kvun1(kWRUN), u.WRUN);
  EXPECT_EQ(t.FLRLS[1], 80);  // 16 x 3 + 1 asked, at least 80 granted
  // The report file.
  io::close(report);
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
  const std::vector<std::string> good{"file IN = in.har ;", "file IN2 = in2.har ;",
                                      "file OUT = out.har ;", "updated file IN = upd.har ;",
                                      "updated file IN2 = upd2.har ;"};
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
      {"missing original", {"file IN = missing.har ;", "file IN2 = in2.har ;",
                            "file OUT = out.har ;"},
       "E-File not opened", "  (Data file with logical name 'IN')"},
      {"output named like an input", with({"file OUT = ./in.har ;"}, 2), "E-File name conflict", "   logical names 'OUT' and 'IN'."},
      {"update of a new file", with({"updated file OUT = u.har ;"}), "E-Do not update NEW file",
       "  %% Logical file 'OUT' is a NEW file so must not"},
      {"updated twice", with({"updated file IN = u.har ;"}),
       "E-Updated file name specified twice",
       "  %% Name of updated version of file 'IN'"},
      {"updated not named", with({}, 4), "E-One updated data file not named",
       "  %% No name has been given to updated data file with logical name 'IN2'."},
      {"same updated name", with({"updated file IN2 = upd.har ;"}, 4),
       "E-Update file name problem", "   for logical files 'IN' and 'IN2'."},
      {"updated name of an original", with({"updated file IN2 = in.har ;"}, 4),
       "E-File name conflict", "   logical names 'IN2' and 'IN'."},
      {"intermediate twice",
       with({"intermediate file IN = a ;", "intermediate file IN = b ;"}),
       "E-Intermediate file name specified twice",
       "  %% Name of intermediate version of file 'IN'"},
      {"same stem", with({"intermediate file IN = a ;", "intermediate file IN2 = a ;"}),
       "E-Intermediate file name problem", "   for logical files 'IN' and 'IN2'."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    table({{"old", 'h', true}, {"new"}, {"old", 'h', true}});
    files().FLLNAM.assign(0, "IN");
    files().FLLNAM.assign(1, "OUT");
    files().FLLNAM.assign(2, "IN2");
    ha_file("in.har", {"AAAA"});
    ha_file("in2.har", {"BBBB"});
    const std::string in = file_bytes(path("in.har"));
    const std::string in2 = file_bytes(path("in2.har"));
    ASSERT_FALSE(command_file(c.cmf).failed()) << terminal_text();
    DataFileSetup s = updating();
    DataFileUnits u;
    EXPECT_EQ(text(open_data_files(s, u)), c.status);
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << lines();
    EXPECT_FALSE(internal_error());
    io::close_all();
    EXPECT_EQ(file_bytes(path("in.har")), in);
    EXPECT_EQ(file_bytes(path("in2.har")), in2);
    Status st;
    int32_t unused = 0;
    QXUNIT("begin", unused, st);
  }
}

}  // namespace
}  // namespace morvick::test
