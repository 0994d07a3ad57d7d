// Hooks: a call through an installed hook reaches its operation; a call
// through an empty one is an internal error naming the operation, never a
// silent no-op; hooks outlive a context reset.
#include "runenv/hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

// The string names the operation in the error for an empty hook, and the Status argument carries
// that error back. One operation returns nothing and one returns a value, so both kinds of empty
// call are covered.
struct DemoServices {
  Hook<"KVDEMO", void(int32_t, int32_t&, Status&)> fill;
  Hook<"KVCOUNT", int32_t(std::string_view, Status&)> count;
};
// One object per services type, shared by the tests in this program and untouched by
// reset_context.
DemoServices& demo_services() { return installed_hooks<DemoServices>; }

void fill_twice(int32_t value, int32_t& out, Status&) { out = 2 * value; }
int32_t length_of(std::string_view text, Status&) { return static_cast<int32_t>(text.size()); }

class Hooks : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    // A hook left by an earlier test would survive a context reset, so the table is emptied here
    // and again in TearDown.
    demo_services() = {};
  }
  void TearDown() override {
    demo_services() = {};
    MorvickTest::TearDown();
  }
  bool shown(std::string_view text) const {
    return terminal_text().find(text) != std::string::npos;
  }
};

TEST_F(Hooks, InstalledHooksReachTheirOperations) {
  demo_services() = {.fill = &fill_twice, .count = &length_of};
  Status st;
  int32_t out = 0;
  demo_services().fill(21, out, st);
  EXPECT_EQ(out, 42);
  EXPECT_EQ(demo_services().count("abcde", st), 5);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
}

TEST_F(Hooks, AnEmptyHookIsAnInternalErrorNamingItsOperation) {
  struct Case {
    std::string_view name;
    void (*call)(Status&);
  };
  const Case cases[] = {
      {"KVDEMO",
       [](Status& st) {
         // An installed fill_twice would turn this into 2, so 7 proves that the argument was left
         // alone.
         int32_t out = 7;
         demo_services().fill(1, out, st);
         EXPECT_EQ(out, 7);  // nothing was called
       }},
      {"KVCOUNT", [](Status& st) { EXPECT_EQ(demo_services().count("abc", st), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh context and terminal, the second round would count two internal errors and
    // could match the first round's lines.
    reset_context();
    clear_terminal();
    // Set after the reset so that the reset cannot undo it; in state 'n' the lines go to the
    // terminal, where shown() looks for them.
    qxrcon(run_control::output_state) = 'n';
    Status st;
    c.call(st);
    const std::string name(c.name);
    EXPECT_EQ(std::string(st.significant()), "E-Hook not installed: " + name);
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_TRUE(shown(" %% Hook " + name + " is not installed in this program."))
        << terminal_text();
    EXPECT_TRUE(shown("(ERROR RETURN FROM ROUTINE: " + name + ")")) << terminal_text();
  }
}

TEST_F(Hooks, AContextResetLeavesTheHooksInstalled) {
  demo_services() = {.fill = &fill_twice, .count = &length_of};
  // The call after the reset must still reach length_of, so both the installed() flags and a real
  // result are checked.
  reset_context();
  EXPECT_TRUE(demo_services().fill.installed());
  EXPECT_TRUE(demo_services().count.installed());
  Status st;
  EXPECT_EQ(demo_services().count("ab", st), 2);
}

// QXTOG entered with a failed status ends the run through its stop hook;
// without one it reports the missing stop and returns instead of writing.
TEST_F(Hooks, QxtogWithoutItsStopReportsTheMissingStopAndWritesNothing) {
  message_services() = {};
  Status st("E-Something failed");
  // exit_code_of holds a value only if the call ended the run; an empty result means that QXTO
  // came back to its caller.
  const auto code = exit_code_of([&] { QXTO(R"( This line must not be written.)", st); });
  EXPECT_FALSE(code.has_value());
  // The missing hook's error replaces the status that QXTO was entered with.
  EXPECT_EQ(std::string(st.significant()), "E-Hook not installed: QXSTOP");
  EXPECT_TRUE(shown("(Stopping because QXTOG called in a fatal error situation.)"))
      << terminal_text();
  EXPECT_TRUE(shown(" %% Hook QXSTOP is not installed in this program.")) << terminal_text();
  EXPECT_FALSE(shown("This line must not be written.")) << terminal_text();
  EXPECT_EQ(qxbas1().internal_error, 1);
}

}  // namespace
}  // namespace morvick
