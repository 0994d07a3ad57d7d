// The base fixture of the unit tests.
//
// Each test starts from the program's load state: the context is reset, the
// hooks are installed as start-up installs them (install_program_hooks),
// the terminal is replaced by one that records every line written and
// answers reads from a script, and the process exit is replaced by a hook,
// so that a test can run code that ends the program and read the exit code.
#ifndef MORVICK_TESTS_SUPPORT_MORVICK_TEST_H
#define MORVICK_TESTS_SUPPORT_MORVICK_TEST_H

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runenv/terminal.h"

namespace morvick::test {

// Installs the hooks of the lower layers as the main program's start-up
// does.  Defined by the support library the test program links: with every
// layer (program_hooks.cpp), or with the run environment alone
// (runenv_hooks.cpp), which leaves the hooks into higher layers empty.
void install_program_hooks();

// Records terminal output; answers reads from queued lines.
class RecordingTerminal final : public Terminal {
 public:
  // Made and destroyed out of line, as MorvickTest below: every test object
  // would otherwise compile the deque and vectors of both.
  RecordingTerminal();
  ~RecordingTerminal() override;
  bool write_line(std::string_view text) override;
  int read_line(std::string& line) override;

  std::vector<std::string> lines;
  std::deque<std::string> input;
  bool fail_writes = false;
};

// Thrown by the exit hook in place of ending the process.
struct ProcessExited {
  int code;
};

class MorvickTest : public ::testing::Test {
 protected:
  MorvickTest();
  ~MorvickTest() override;
  void SetUp() override;
  void TearDown() override;

  // Every line written to the terminal so far.
  const std::vector<std::string>& terminal_lines() const { return term_.lines; }
  // The lines joined with '\n' (and a final '\n' when there are lines).
  std::string terminal_text() const;
  void clear_terminal() { term_.lines.clear(); }
  // Queues a line for the next terminal read.
  void type_line(std::string line) { term_.input.push_back(std::move(line)); }
  RecordingTerminal& term() { return term_; }

  // Runs body; returns the exit code when it ended the program, nothing
  // when it returned normally.
  std::optional<int> exit_code_of(const std::function<void()>& body);

  // A fresh empty folder for this test, removed afterwards.
  const std::filesystem::path& temp_dir();

 private:
  RecordingTerminal term_;
  Terminal* saved_terminal_ = nullptr;
  std::filesystem::path temp_dir_;
  std::filesystem::path saved_cwd_;
};

// A fresh empty folder removed when the guard ends; the current folder is
// moved into it for the guard's life.
class InTempDir {
 public:
  explicit InTempDir(const std::filesystem::path& dir);
  ~InTempDir();

 private:
  std::filesystem::path saved_;
};

}  // namespace morvick::test

#endif
