// The two binary record layouts: markers, detection, conversion and the
// names of temporary copies.
#include "datafiles/record_layout.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/open_failures.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::framed;
using test::has_line;
using test::le32;

// Markers built here from the layout's rule, independently of the code.
std::string vm_marker(int64_t value, bool trailing) {
  const int e = value <= 63 ? 0 : value <= 16383 ? 1 : value <= 4194303 ? 2 : 3;
  const uint64_t v = static_cast<uint64_t>(value) * 4 + static_cast<uint64_t>(e);
  std::string bytes;
  for (int i = 0; i <= e; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  if (trailing) return std::string(bytes.rbegin(), bytes.rend());
  return bytes;
}
int extra_of(int64_t n) { return n <= 63 ? 0 : n <= 16383 ? 1 : n <= 4194303 ? 2 : 3; }
std::string vm_record(const std::string& payload) {
  const int64_t n = static_cast<int64_t>(payload.size());
  return vm_marker(n, false) + payload + vm_marker(n + extra_of(n) + 1, true);
}
std::string vm_file(const std::vector<std::string>& records) {
  std::string f = "\xFD";
  for (const std::string& r : records) f += vm_record(r);
  return f;
}
std::string fm_file(const std::vector<std::string>& records) {
  std::string f;
  for (const std::string& r : records) f += framed(r);
  return f;
}
std::string bytes_of(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}
std::string patterned(std::size_t n, int seed) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
  return s;
}

// Sets an environment variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class RecordLayouts : public test::BinaryFileTest {
 protected:
  void SetUp() override {
    test::BinaryFileTest::SetUp();
    qxruni(run_integer::start_day) = 45;       // the day of the year
    QXSTLF(true);          // position 10: test
    QXSCLF(true, true);    // position 12: convert and report
    tmp_ = temp_dir() / "tmp";
    fs::create_directory(tmp_);
    env_.emplace("TEMP", tmp_.c_str());
  }
  void TearDown() override {
    env_.reset();
    test::BinaryFileTest::TearDown();
  }
  void build_group(const char* abbreviation) {
    set_run_control_text(run_control::compiler_code, abbreviation);
  }
  struct Answer {
    bool done = false, answer = false;
    Status st;
  };
  Answer query(const std::string& code, const std::string& bytes, bool quiet = true) {
    test::put_file(path("q.bin"), bytes);
    Answer a;
    QXTCLF(code, path("q.bin").string(), "   ", "", quiet, a.done, a.answer, a.st);
    return a;
  }
  std::vector<fs::path> copies() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp_)) found.push_back(e.path());
    return found;
  }
  fs::path tmp_;
  std::optional<EnvGuard> env_;
};

TEST_F(RecordLayouts, VariableMarkersOfTheLayout) {
  struct Case {
    int32_t length;
    std::string leading, trailing;
  };
  const Case cases[] = {
      {5, bytes_of({20}), bytes_of({24})},
      {62, bytes_of({248}), bytes_of({252})},
      {63, bytes_of({252}), bytes_of({1, 1})},
      {100, bytes_of({145, 1}), bytes_of({1, 153})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vm_record(std::string(static_cast<std::size_t>(c.length), 'x')),
              c.leading + std::string(static_cast<std::size_t>(c.length), 'x') + c.trailing);
  }
  // The byte count changes at the thresholds; WR_LSE writes what the rule
  // says, GET_RL reads it back.
  const int32_t lengths[] = {0, 5, 62, 63, 64, 100, 16383, 16384, 4194303, 4194304, 1 << 29};
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.access = io::Access::stream;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(unit, path("m.bin").string(), how), 0);
  std::string want;
  Status st;
  for (int32_t n : lengths) {
    int32_t extra = -1;
    WR_LSE(unit, "s", n, extra, st);
    EXPECT_EQ(extra, extra_of(n)) << n;
    EXPECT_EQ(variable_marker_extra(n), extra_of(n)) << n;
    WR_LSE(unit, "e", n, extra, st);
    want += vm_marker(n, false) + vm_marker(n, true);
  }
  ASSERT_FALSE(st.failed());
  ASSERT_EQ(io::rewind(unit), 0);
  for (int32_t n : lengths) {
    int32_t length = 0, extra = 0;
    bool eof = true;
    GET_RL(unit, length, extra, eof, st);
    EXPECT_FALSE(eof);
    EXPECT_EQ(length, n);
    EXPECT_EQ(extra, extra_of(n));
    std::string skip(static_cast<std::size_t>(extra + 1), ' ');
    ASSERT_EQ(io::read_bytes(unit, io::bytes_into(skip)), 0);
  }
  int32_t length = 0, extra = 0;
  bool eof = false;
  GET_RL(unit, length, extra, eof, st);
  EXPECT_TRUE(eof);
  EXPECT_EQ(length, -1);
  ASSERT_FALSE(st.failed());
  close(unit);
  EXPECT_EQ(test::file_bytes(path("m.bin")), want);
  // Other actions are internal errors; a value the markers cannot hold fails.
  int32_t e = 0;
  WR_LSE(unit, "x", 1, e, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");
}

TEST_F(RecordLayouts, QueriesLookAtTheFirstRecordOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    bool fmq, vmq;
  };
  const Case cases[] = {
      {"empty", "", true, false},
      {"mark only", "\xFD", true, true},
      {"header array", fm_file({"ABCD", "    data"}), true, false},
      {"damaged after the first", framed("ABCD") + le32(9) + "xx", true, false},
      {"first of 8", fm_file({"ABCDEFGH"}), false, false},
      {"variable-marker", vm_file({"ABCD", "    data"}), false, true},
      {"variable-marker of 5", vm_file({"ABCDE"}), false, false},
      {"cut marker", "\xFD\x01", true, false},  // under 4 bytes: the end
  };
  for (const Case& c : cases) {
    const Answer f = query("fmq", c.bytes);
    const Answer v = query("vmq", c.bytes);
    EXPECT_TRUE(f.done && v.done) << c.name;
    EXPECT_EQ(f.answer, c.fmq) << c.name;
    EXPECT_EQ(v.answer, c.vmq) << c.name;
    EXPECT_FALSE(f.st.failed() || v.st.failed()) << c.name;
  }
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();  // quiet means quiet
  // Not quiet: the reason.
  query("vmq", fm_file({"ABCD"}), false);
  EXPECT_TRUE(has_line(terminal_lines(), "  This is not a variable-marker file.")) << terminal_text();
  Answer bad;
  QXTCLF("xyz", "a", "   ", "", true, bad.done, bad.answer, bad.st);
  EXPECT_EQ(bad.st, "E-Unexpected RDFLTP");
  bad.st.clear();
  QXTCLF("fmq", "a", "abc", "", true, bad.done, bad.answer, bad.st);
  EXPECT_EQ(bad.st, "E-Unexpected WRFLTP");
}

TEST_F(RecordLayouts, ConvertsAVariableMarkerFileIntoACopyInTheOwnLayout) {
  const std::vector<std::string> records = {"ABCD",           "",
                                            patterned(63, 1), patterned(64, 2),
                                            patterned(100, 3), patterned(16384, 4),
                                            patterned(70000, 5), patterned(3u << 20, 6)};
  // Relative names keep the report on one line.
  fs::create_directory(temp_dir() / "here");
  test::InTempDir here(temp_dir() / "here");
  fs::create_directory("tmp");
  EnvGuard temp("TEMP", "tmp");
  const std::string name = "old.har";
  test::put_file(name, vm_file(records));
  Status st;
  bool converted = false;
  std::string convnm(512, ' ');
  QXCVBF(name, converted, convnm, st);
  ASSERT_FALSE(st.failed()) << st;
  ASSERT_TRUE(converted);
  const std::string copy(sig(convnm));
  EXPECT_EQ(copy, "tmp/g0450001.tmg");
  EXPECT_EQ(test::file_bytes(copy), fm_file(records));
  struct stat sb {};
  ASSERT_EQ(::stat(copy.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  // Exactly one line, the report.
  // Exactly one message, the report; it breaks before a name that does not
  // fit the line.
  EXPECT_EQ(test::nonblank(terminal_lines()),
            (std::vector<std::string>{R"( [Converted variable-marker file "old.har" to fixed-marker file)",
                                      R"( "tmp/g0450001.tmg".])"}));
  // The copy has taken its name: the next one gets the next try number.
  clear_terminal();
  QXSCLF(true, false);  // convert quietly
  QXCVBF(name, converted, convnm, st);
  EXPECT_EQ(sig(convnm), "tmp/g0450002.tmg");
  EXPECT_TRUE(terminal_lines().empty());
  // Never converted: a file in the own layout, or position 12 "n".
  test::put_file("own.har", fm_file(records));
  QXCVBF("own.har", converted, convnm, st);
  EXPECT_FALSE(converted);
  EXPECT_EQ(sig(convnm), "own.har");
  QXSCLF(false, false);
  QXCVBF(name, converted, convnm, st);
  EXPECT_FALSE(converted);
  EXPECT_EQ(sig(convnm), name);
  EXPECT_EQ(std::distance(fs::directory_iterator("tmp"), fs::directory_iterator()), 2);
  ASSERT_FALSE(st.failed());
  // A result shorter than the name is an internal error.
  std::string short_name(4, ' ');
  QXCVBF(name, converted, short_name, st);
  EXPECT_EQ(st, "E-CONVNM not long enough");
}

TEST_F(RecordLayouts, FileMarkAloneConvertsIntoAnEmptyFile) {
  test::put_file(path("mark.bin"), "\xFD");
  Status st;
  bool converted = false;
  std::string convnm(512, ' ');
  QXVMKCVB(path("mark.bin").string(), false, converted, convnm, st);
  ASSERT_TRUE(converted);
  EXPECT_EQ(test::file_bytes(std::string(sig(convnm))), "");
}

TEST_F(RecordLayouts, SequentialOpenerTest) {
  test::put_file(path("vm.bin"), vm_file({"ABCD"}));
  test::put_file(path("fm.bin"), fm_file({"ABCD"}));
  Status st;
  int32_t code = 0;
  QXVMKTBF(path("fm.bin").string(), code, st);
  EXPECT_EQ(code, 0);
  QXVMKTBF(path("vm.bin").string(), code, st);
  EXPECT_EQ(code, 22);
  code = 0;
  QXSTLF(false);  // position 10 "n": no test at all
  QXVMKTBF(path("vm.bin").string(), code, st);
  EXPECT_EQ(code, 0);
  QXSTLF(true);
  // A variable-marker build finds the fixed-marker file.
  build_group("vm");
  QXVMKTBF(path("fm.bin").string(), code, st);
  EXPECT_EQ(code, 21);
  ASSERT_FALSE(st.failed());
  // A build of the other group: conversion does nothing, the test is an
  // internal error that ends the run with exit code 4.
  build_group("u1");
  bool converted = true;
  std::string convnm(512, ' ');
  QXCVBF(path("vm.bin").string(), converted, convnm, st);
  EXPECT_FALSE(converted);
  ASSERT_FALSE(st.failed());
  QXVMKTBF(path("vm.bin").string(), code, st);
  EXPECT_EQ(st, "E-Unexpected CMPILE");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(RecordLayouts, VariableMarkerBuildConvertsTheOtherWay) {
  const std::vector<std::string> records = {"HEAD", patterned(63, 1), patterned(20000, 2), ""};
  fs::create_directory(temp_dir() / "here");
  test::InTempDir here(temp_dir() / "here");
  EnvGuard temp("TEMP", ".");
  test::put_file("fm.bin", fm_file(records));
  build_group("vm");
  Status st;
  bool converted = false;
  std::string convnm(512, ' ');
  QXVMKCVB("fm.bin", true, converted, convnm, st);
  ASSERT_TRUE(converted) << st;
  EXPECT_EQ(sig(convnm), "./g0450001.tmg");
  EXPECT_EQ(test::file_bytes("g0450001.tmg"), vm_file(records));
  EXPECT_EQ(test::nonblank(terminal_lines()),
            (std::vector<std::string>{R"( [Converted fixed-marker file "fm.bin" to variable-marker file)",
                                      R"( "./g0450001.tmg".])"}));
}

TEST_F(RecordLayouts, DamagedFilesAreNotConverted) {
  // A trailing marker that does not match: every try fails, and each
  // partial copy is removed before the next.
  std::string bad = vm_file({"ABCD", "    data"});
  bad.back() = static_cast<char>(bad.back() ^ 0x10);
  test::put_file(path("bad.bin"), bad);
  Status st;
  bool converted = false;
  std::string convnm(512, ' ');
  QXVMKCVB(path("bad.bin").string(), true, converted, convnm, st);
  EXPECT_FALSE(converted);
  EXPECT_EQ(st, "E-Could not do file conversion");
  EXPECT_TRUE(has_line(terminal_lines(), " ThisTry=30")) << terminal_text();
  EXPECT_TRUE(copies().empty());
  // A record running past the end of the file: the end of file the read
  // would meet, reported before anything is allocated.
  reset_context();
  SetUp();
  st.clear();
  std::string cut = vm_file({"ABCD"}) + vm_marker(4000000, false) + "short";
  test::put_file(path("cut.bin"), cut);
  QXVMKCVB(path("cut.bin").string(), true, converted, convnm, st);
  EXPECT_EQ(st, "E--END OF FILE DURING READ");
  EXPECT_TRUE(copies().empty());
}

TEST_F(RecordLayouts, FixedMarkerCopyOfDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    bool answer;
    const char* status;
  };
  const Case cases[] = {
      {"whole", fm_file({"ABCD", "xy"}), true, ""},
      {"cut length", fm_file({"ABCD"}) + "\x02\x00", false, ""},
      {"lengths differ", le32(4) + "ABCD" + le32(5), false, ""},
      {"negative", le32(-4) + "ABCD" + le32(-4), false, ""},
      {"past the end", le32(400) + "ABCD", false, "E--END OF FILE DURING READ"},
      {"trailer cut", le32(4) + "ABCD" + "\x04", false, "E--END OF FILE DURING READ"},
  };
  for (const Case& c : cases) {
    test::put_file(path("in.bin"), c.bytes);
    Answer a;
    QXTCLF("fmk", path("in.bin").string(), "fmk", path("out.bin").string(), true, a.done,
           a.answer, a.st);
    EXPECT_EQ(a.answer, c.answer) << c.name;
    EXPECT_EQ(a.st, c.status) << c.name;
    EXPECT_EQ(a.done, !a.st.failed()) << c.name;
    if (c.answer) {
      EXPECT_EQ(test::file_bytes(path("out.bin")), c.bytes);
    }
  }
  // Read as fixed-marker, a variable-marker file meets a length beyond
  // the end of the file; not quietly that comes with a hint.
  clear_terminal();
  test::put_file(path("vm.bin"), vm_file({patterned(100, 1)}));
  Answer a;
  QXTCLF("fmk", path("vm.bin").string(), "   ", "", false, a.done, a.answer, a.st);
  EXPECT_EQ(a.st, "E--END OF FILE DURING READ");
  const std::vector<std::string> lines = test::trimmed(terminal_lines());
  const std::vector<std::string> hint = {"", " ?? Is the file being read in fact a variable-marker file",
                                         "  rather than a fixed-marker file ??", ""};
  EXPECT_NE(std::search(lines.begin(), lines.end(), hint.begin(), hint.end()), lines.end())
      << terminal_text();
  // Not quietly, a copy that stops at a damaged length says why.
  clear_terminal();
  test::put_file(path("in.bin"), fm_file({"ABCD"}) + "\x02\x00");
  Answer cut;
  QXTCLF("fmk", path("in.bin").string(), "   ", "", false, cut.done, cut.answer, cut.st);
  EXPECT_TRUE(cut.done && !cut.answer);
  EXPECT_TRUE(has_line(terminal_lines(), "  This is not a fixed-marker file.")) << terminal_text();
}

// A copy written over a file the run made goes into that file; once the
// folder it was made in has been replaced (renamed, another put at its
// path), the copy is refused even where nothing stands at its name, since
// a file emptied in place there could be one put there meanwhile: nothing
// is made in the new folder, a file another program puts at the name
// there keeps its bytes, and the made file keeps its bytes where it went.
TEST_F(RecordLayouts, ACopyIntoTheReplacedFolderOfAFileTheRunMadeIsRefused) {
  const std::string bytes = fm_file({"ABCD", "xy"});
  test::put_file(path("in.bin"), bytes);
  const fs::path folder = path("out");
  fs::create_directory(folder);
  const fs::path out = folder / "out.bin";
  for (int time = 1; time <= 2; ++time) {
    Answer a;
    QXTCLF("fmk", path("in.bin").string(), "fmk", out.string(), true, a.done, a.answer, a.st);
    ASSERT_TRUE(a.done && a.answer) << time;
    EXPECT_EQ(test::file_bytes(out), bytes) << time;
  }
  fs::rename(folder, path("out.old"));
  fs::create_directory(folder);
  for (const bool file_there : {false, true}) {
    SCOPED_TRACE(file_there ? "another program's file at the name" : "nothing at the name");
    if (file_there) test::put_file(out, "another program's");
    clear_terminal();
    Answer a;
    QXTCLF("fmk", path("in.bin").string(), "fmk", out.string(), false, a.done, a.answer, a.st);
    EXPECT_TRUE(a.done);
    EXPECT_FALSE(a.answer);
    EXPECT_TRUE(test::printed(terminal_text(), "Unable to open new file " + out.string()));
    if (file_there) {
      EXPECT_EQ(test::file_bytes(out), "another program's");
    } else {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
  EXPECT_EQ(test::file_bytes(path("out.old") / "out.bin"), bytes);
}

TEST_F(RecordLayouts, TemporaryNames) {
  Status st;
  std::string name(512, ' ');
  test::put_file(tmp_ / "g0450001.tmg", "taken");
  QXVMKTMN(".tmg", name, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(sig(name), (tmp_ / "g0450002.tmg").string());
  EXPECT_EQ(test::file_bytes(tmp_ / "g0450001.tmg"), "taken");
  EXPECT_TRUE(fs::exists(tmp_ / "g0450002.tmg"));  // claimed
  // The folder is kept for the run: changing TEMP changes nothing.
  EnvGuard other("TEMP", "/somewhere/else");
  QXVMKTMN(".tmg", name, st);
  EXPECT_EQ(sig(name), (tmp_ / "g0450003.tmg").string());
  qxruni(run_integer::start_day) = 367;
  QXVMKTMN(".tmg", name, st);
  EXPECT_EQ(st, "E-Unexpected DAYNO");
}

TEST_F(RecordLayouts, TemporaryNamesWithoutTemp) {
  struct Case {
    const char* temp;
    const char* folder_line;
  };
  const Case cases[] = {
      {nullptr, "  [At present, it seems that TEMP is not set.]"},
      {"   ", "  [At present, it seems that TEMP is not set.]"},
      {"/no/such/folder", "    /no/such/folder]"},
  };
  int folder = 0;
  for (const Case& c : cases) {
    reset_context();
    test::BinaryFileTest::SetUp();
    qxruni(run_integer::start_day) = 7;
    EnvGuard temp("TEMP", c.temp);
    const fs::path here_path = temp_dir() / ("here" + std::to_string(folder++));
    fs::create_directories(here_path);
    test::InTempDir here(here_path);
    Status st;
    std::string name(512, ' ');
    QXVMKTMN(".tmg", name, st);
    if (c.temp == nullptr || std::string_view(c.temp) == "   ") {
      // The current folder.
      ASSERT_FALSE(st.failed());
      EXPECT_EQ(sig(name), "./g0070001.tmg");
      ASSERT_TRUE(fs::exists("g0070001.tmg"));
      // An unwritable folder: the explanation and the status.
      fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
      const bool root = ::geteuid() == 0;
      QXVMKTMN(".tmg", name, st);
      fs::permissions(".", fs::perms::owner_all);
      if (root) continue;  // root writes anywhere
    }
    EXPECT_EQ(st, "E-Cannot find new temporary file name") << c.folder_line;
    EXPECT_TRUE(has_line(terminal_lines(), "  %% Unable to find a suitable name to use when"))
        << terminal_text();
    EXPECT_TRUE(has_line(terminal_lines(),
                         "     converting binary file - see section 15.2.1 of QXD-4."))
        << terminal_text();
    EXPECT_TRUE(has_line(terminal_lines(), "  Please set Environment variable TEMP to point to a"));
    EXPECT_TRUE(has_line(terminal_lines(), "    simple place such as /tmp and try again."));
    EXPECT_TRUE(has_line(terminal_lines(), c.folder_line));
  }
}

TEST_F(RecordLayouts, OpenerConvertsReportsAndRemovesTheCopyOnClosing) {
  test::put_file(path("old.har"), vm_file({"ABCD", "    data"}));
  QXSEFO(false);  // no echo of files opened
  const int32_t unit = new_unit();
  Status st;
  bool opened = false;
  OPFLPN(unit, path("old.har").string(), "old", "header", opened, st);
  ASSERT_TRUE(opened && !st.failed()) << st << terminal_text();
  ASSERT_EQ(copies().size(), 1u);
  const fs::path copy = copies()[0];
  int n = 0;
  for (const std::string& l : test::trimmed(terminal_lines()))
    if (l.find("[Converted") != std::string::npos) ++n;
  EXPECT_EQ(n, 1) << terminal_text();
  EXPECT_EQ(next_lead(unit), "ABCD");
  CLSEQ(unit, "keep", st);
  ASSERT_FALSE(st.failed()) << st << terminal_text();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(path("old.har")));
  // The sequential opener does not open the file and says why.
  bool seq_opened = true;
  int32_t width = 0;
  OPSEQ2(unit, path("old.har").string(), "old", "unformatted", 0, width, seq_opened, st);
  EXPECT_FALSE(seq_opened);
  EXPECT_EQ(oseq().omess, 22);
}

}  // namespace
}  // namespace morvick
