// The fixture of the tests of component choices: answers from the terminal
// script, prompts in full, no Command file, recovery mode off unless a
// test turns it on.
#ifndef MORVICK_TESTS_SIMULATION_CHOICE_TEST_H
#define MORVICK_TESTS_SIMULATION_CHOICE_TEST_H

#include "runenv/run_control.h"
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
};

}  // namespace morvick::test

#endif
