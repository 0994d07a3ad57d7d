// Shared set-up of the Command-file tests: a fixture that writes a few lines
// of Command file to a temporary file and reads it through both passes as
// the main program does, with the store sized by the first pass.
#ifndef MORVICK_TESTS_SUPPORT_COMMAND_FILE_SUPPORT_H
#define MORVICK_TESTS_SUPPORT_COMMAND_FILE_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "runenv/status.h"
#include "tables/stores.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

class CommandFileTest : public MorvickTest {
 protected:
  // The unit table and the run-control settings the openers read, as
  // start-up leaves them (no echo of opened files).
  void SetUp() override;
  // A fresh run within the test: the context reset as the fixture leaves
  // it, the terminal record cleared, no unit.
  void restart();

  // Writes bytes as the Command file, opens it and runs the sizing pass,
  // the allocation and the filling pass (skipped when the sizing pass
  // failed).  The terminal record holds only what the passes wrote; the
  // sizing pass's lines are in sizing_lines.  Answers the final status.
  Status read(const std::string& bytes);
  // The same for lines joined with "\n" (and a final "\n").
  Status read_lines(const std::vector<std::string>& lines);

  // The statements of the store, as texts.
  std::vector<std::string> statements() const;
  // The store after the last read.
  QXCM& store() { return qxcm(); }

  int32_t unit = 0;
  int64_t sized_statements = -1;
  int64_t sized_characters = -1;
  std::vector<std::string> sizing_lines;

 private:
  void start();
};

// A 512-character file name field holding name.
std::string name_field(const std::string& name);

}  // namespace morvick::test

#endif
