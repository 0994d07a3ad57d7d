// The fixture of the tests of component choices: answers from the terminal
// script, prompts in full, no Command file, recovery mode off unless a
// test turns it on.
#ifndef MORVICK_TESTS_SIMULATION_CHOICE_TEST_H
#define MORVICK_TESTS_SIMULATION_CHOICE_TEST_H

#include <filesystem>
#include <fstream>
#include <string>

#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tests/runenv/start_defaults.h"
#include "tests/simulation/choice_tables.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

class ChoiceTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    set_start_defaults();
    QXSREC(false);
    Status st;
    QXSEHA("off", st);
    clear_terminal();
  }
  // A Stored-input file holding text, in use from now on.
  void stored_input(const std::string& text) {
    const std::filesystem::path sti = temp_dir() / "run.sti";
    std::ofstream(sti) << text;
    int32_t unit = 0;
    Status st;
    std::string desc = "STIFIL";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    ASSERT_EQ(io::open(unit, sti.string(), how), 0);
    QXSSTI('u', unit, st);
  }
};

}  // namespace morvick::test

#endif
