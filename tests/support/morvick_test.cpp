#include "tests/support/morvick_test.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "runenv/context.h"
#include "runenv/process_exit.h"
#include "runenv/run_records.h"
#include "tests/support/printed_text.h"

namespace morvick::test {

RecordingTerminal::RecordingTerminal() = default;
RecordingTerminal::~RecordingTerminal() = default;

bool RecordingTerminal::write_line(std::string_view text) {
  if (fail_writes) return false;
  lines.emplace_back(text);
  return true;
}

int RecordingTerminal::read_line(std::string& line) {
  if (input.empty()) {
    line.clear();
    return -1;
  }
  line = std::move(input.front());
  input.pop_front();
  return 0;
}

namespace {
[[noreturn]] void throw_exit(int code) { throw ProcessExited{code}; }
}  // namespace

MorvickTest::MorvickTest() = default;
MorvickTest::~MorvickTest() = default;

void MorvickTest::SetUp() {
  reset_context();
  install_program_hooks();
  // Messages go to the terminal only, as after start-up.
  qxrcon(run_control::output_state) = 'n';
  // A test may call SetUp again to start afresh: the terminal to restore
  // stays the one before the first call, never this test's own.
  Terminal* const previous = set_terminal(&term_);
  if (previous != &term_) saved_terminal_ = previous;
  set_exit_hook(&throw_exit);
}

void MorvickTest::TearDown() {
  reset_context();
  set_exit_hook(nullptr);
  set_terminal(saved_terminal_);
  if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_);
  if (!temp_dir_.empty()) {
    std::error_code ec;
    std::filesystem::permissions(temp_dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(temp_dir_, ec);
  }
}

std::string MorvickTest::terminal_text() const { return joined_lines(term_.lines); }

std::optional<int> MorvickTest::exit_code_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessExited& e) {
    return e.code;
  }
  return std::nullopt;
}

const std::filesystem::path& MorvickTest::temp_dir() {
  if (temp_dir_.empty()) {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // morvick-<pid>-<n>-<test name>: the process id zero-filled to 7
    // digits (the most a Linux pid_max allows) and the count to 4, so that
    // a test's folder name has the same length whatever process runs it
    // and whichever tests ran before it in that process, and every run has
    // the longest name the process id can give.
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%07ld-%04d", static_cast<long>(::getpid()),
                  counter++);
    std::string name = std::string("morvick-") + numbers + "-" + (info ? info->name() : "t");
    for (char& c : name)
      if (c == '/') c = '_';
    temp_dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(temp_dir_);
    std::filesystem::create_directories(temp_dir_);
  }
  return temp_dir_;
}

InTempDir::InTempDir(const std::filesystem::path& dir) {
  saved_ = std::filesystem::current_path();
  std::filesystem::current_path(dir);
}

InTempDir::~InTempDir() { std::filesystem::current_path(saved_); }

}  // namespace morvick::test
