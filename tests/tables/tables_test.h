// The fixture of the model-table tests: the program's load state with the
// build's compiler code set, as after start-up, so that allocation
// failures are told apart as the run tells them.
#ifndef MORVICK_TESTS_TABLES_TABLES_TEST_H
#define MORVICK_TESTS_TABLES_TABLES_TEST_H

#include <string>
#include <vector>

#include "runenv/context.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

// The values of a store as a plain vector, for comparisons.
template <class T, class A>
std::vector<T> values(const std::vector<T, A>& v) {
  return std::vector<T>(v.begin(), v.end());
}
// A store becomes the given values.
template <class V, class W>
void set_values(V& v, const W& w) {
  v.assign(w.begin(), w.end());
}

class TablesTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    set_compiler_code();
  }
  // After a reset_context() inside a test.
  static void set_compiler_code() {
    Status st;
    QXSCMP(st);
  }
  // A reset inside a test.
  static void fresh() {
    reset_context();
    // Messages to the terminal only, as the fixture has it.
    qxrcon(run_control::output_state) = 'n';
    set_compiler_code();
  }
  bool traced(const std::string& routine) const {
    return terminal_text().find("(ERROR RETURN FROM ROUTINE: " + routine + ")") !=
           std::string::npos;
  }
};

}  // namespace morvick::test

#endif
