// The start-up decisions: what the run will do (KVPOP, KVMELS), the closure
// and shock statements (KVCLOS), the subtotals (KVCSBT) and the list of
// actions (KRCDPD).
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "cmdfile/startup_decisions.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {
namespace {

// Runs the start-up routines on tables of small cases and compares the switches, counts, status
// text and terminal lines they leave behind. KVPOP works on an action head and run options built
// in memory, and KRCDPD on a filled capabilities record, while KVCLOS and KVCSBT scan statements
// that load has put in the store. Those two scans must leave the statement marks in CMST as they
// found them, so the marks are compared before and after. Expected status texts are written
// without padding, an empty string standing for a blank status.
std::string decision_text(const Status& st) {
  return st.blank() ? std::string() : std::string(st.significant());
}

// A data-processing head: displays, writes, transfers, no equations.
AuxiliaryHead data_model() {
  // The head carries its counts twice: the tests raise NUMDS, NUMWR and NUMTR, then read KVPOP's
  // answer from displays, writes and assertions_to_check. The flags array counts from 0 but flag()
  // from 1, so flags[0], flags[7] and flags[15] are read back as flag(1), flag(8) and flag(16).
  AuxiliaryHead h;
  h.NUMDS = h.model_displays = 2;
  h.displays = 2;
  h.NUMWR = h.model_writes = 11;
  h.writes = 11;
  h.NUMTR = 0;
  h.NUMAS = h.model_assertions = 1;
  h.assertions_to_check = 1;
  h.flags[0] = h.flags[7] = h.flags[15] = true;
  return h;
}

class StartupDecisionsTest : public CommandFileTest {
 protected:
  // The store after reading lines; the terminal cleared.
  void load(const std::vector<std::string>& lines) {
    const Status st = read_lines(lines);
    ASSERT_TRUE(st.blank()) << st;
    clear_terminal();
  }
  // Returned by value, so a test can keep it as a snapshot while a routine works on the store
  // itself.
  std::vector<int64_t> marks() const { return store().CMST; }
  QXCM& store() const { return qxcm(); }
};

TEST_F(StartupDecisionsTest, OptionsSwitchActionsOff) {
  struct Case {
    std::string name;
    RunOptions options;
    // Added to the head's own counts before the call: 2 displays plus 2 extra must give 4, and 11
    // writes plus 1 must give 12, although h.displays and h.writes still hold 2 and 11 on entry.
    int32_t extra_displays, extra_writes, transfers;
    int32_t displays, writes, assertions;
    bool displays_flag, writes_flag, assertions_flag;
  };
  RunOptions none;
  RunOptions nds_nwr;
  nds_nwr.no_displays = nds_nwr.no_writes = true;
  RunOptions nas;
  nas.no_assertions = true;
  // Writes and transfers share flag(8). With both options set and no transfers it goes off; with 3
  // transfers it stays on even though the write count drops to 0.
  const std::vector<Case> cases = {
      {"defaults", none, 0, 0, 0, 2, 11, 1, true, true, true},
      {"two extra displays", none, 2, 1, 0, 4, 12, 1, true, true, true},
      {"nds nwr", nds_nwr, 2, 1, 0, 0, 0, 1, false, false, true},
      {"nwr with transfers", nds_nwr, 0, 0, 3, 0, 0, 1, false, true, true},
      {"nas", nas, 0, 0, 0, 2, 11, 0, true, true, false},
  };
  for (const Case& c : cases) {
    AuxiliaryHead h = data_model();
    h.NUMDS += c.extra_displays;
    h.NUMWR += c.extra_writes;
    h.NUMTR = c.transfers;
    StartupDecisions d;
    Status st;
    KVPOP(h, false, c.options, d, st);
    EXPECT_TRUE(st.blank()) << c.name;
    EXPECT_EQ(h.displays, c.displays) << c.name;
    EXPECT_EQ(h.writes, c.writes) << c.name;
    EXPECT_EQ(h.assertions_to_check, c.assertions) << c.name;
    EXPECT_EQ(h.flag(1), c.displays_flag) << c.name;
    EXPECT_EQ(h.flag(8), c.writes_flag) << c.name;
    EXPECT_EQ(h.flag(16), c.assertions_flag) << c.name;
    // data_model leaves these three off, and KVPOP must not turn them on for a head without
    // equations.
    EXPECT_FALSE(h.flag(2) || h.flag(5) || h.flag(3)) << c.name;
    EXPECT_TRUE(d.echo_all_activity) << c.name;
  }
}

TEST_F(StartupDecisionsTest, EquationsSimulationAndUpdates) {
  struct Case {
    std::string name;
    bool neq, nsm, nud;
    // 'y' forces the echo on and 'n' forces it off. A blank leaves the choice to KVPOP, which
    // echoes just when no multi-step simulation remains.
    char eaa;
    bool equations, multi_step, updates, final_updates, echo, without_simulation;
  };
  // Switching equations off takes simulation and updates with it, and switching simulation off
  // takes the updates. The "nud" case clears only do_final_updates, so flag(3) stays on. The last
  // column needs equations kept and simulation dropped, hence false for "neq".
  const std::vector<Case> cases = {
      {"all on", false, false, false, ' ', true, true, true, true, false, false},
      {"eaa in a simulation", false, false, false, 'y', true, true, true, true, true, false},
      {"nud", false, false, true, ' ', true, true, true, false, false, false},
      {"nsm", false, true, false, ' ', true, false, false, false, true, true},
      {"nsm eaa no", false, true, false, 'n', true, false, false, false, false, true},
      {"neq", true, false, false, ' ', false, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    AuxiliaryHead h = data_model();
    h.flags[1] = h.flags[2] = h.flags[4] = true;
    RunOptions o;
    o.no_equations = c.neq;
    o.not_doing_simulation = c.nsm;
    o.no_final_updates = c.nud;
    o.eaa = c.eaa;
    StartupDecisions d;
    Status st;
    KVPOP(h, false, o, d, st);
    EXPECT_TRUE(st.blank()) << c.name;
    EXPECT_EQ(h.flag(2), c.equations) << c.name;
    EXPECT_EQ(h.flag(5), c.multi_step) << c.name;
    EXPECT_EQ(h.flag(3), c.updates) << c.name;
    EXPECT_EQ(d.do_final_updates, c.final_updates) << c.name;
    EXPECT_EQ(d.echo_all_activity, c.echo) << c.name;
    EXPECT_EQ(d.equations_without_simulation, c.without_simulation) << c.name;
  }
  // Complementarities need the final updates.
  AuxiliaryHead h = data_model();
  h.flags[1] = h.flags[2] = h.flags[4] = true;
  RunOptions o;
  o.no_final_updates = true;
  StartupDecisions d;
  Status st;
  KVPOP(h, true, o, d, st);
  EXPECT_EQ(decision_text(st), "E-Must do final updates when are complementarities");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  %% You must do final updates for models containing Complementarity statements."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(),
                       "    [Remove \"nud = yes ;\" from your Command file if it is there.]"));
}

TEST_F(StartupDecisionsTest, KnownSets) {
  // Only the first 4 letters are in range: 'n' and blank become 'k', 'u' is kept, and the fifth
  // letter, 'x', must come back untouched.
  std::vector<char> letters = {'u', 'n', ' ', 'k', 'x'};
  Status st;
  KVMELS(4, letters, st);
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "ukkkx");
}

TEST_F(StartupDecisionsTest, ClosureAndShockStatements) {
  struct Case {
    std::vector<std::string> lines;
    bool closure, shock, data_shock;
  };
  // A shock counts only beside a closure statement, so "shock p = 1" alone gives three falses. The
  // data flag is set by "rate%" in either case, by a coefficient as source and by final_level even
  // with a plain number, but not by a bare "%" or a file. One case puts a plain shock first, so
  // the scan must go on past it.
  const std::vector<Case> cases = {
      {{"auxiliary files = morvick ;"}, false, false, false},
      {{"shock p = 1 ;"}, false, false, false},
      {{"swap x = y ;"}, true, false, false},
      {{"exogenous x ;", "shock x = 1 2 ;"}, true, true, false},
      {{"rest endogenous ;", "shock x = rate% 3 ;"}, true, true, true},
      {{"rest endogenous ;", "shock x = RATE% 3 ;"}, true, true, true},
      {{"rest endogenous ;", "shock x = % 3 ;"}, true, true, false},
      {{"exogenous x ;", "shock x = coefficient c ;"}, true, true, true},
      {{"exogenous x ;", "shock y = 1 ;", "tshock x = select from coefficient c ;"}, true, true, true},
      {{"exogenous x ;", "ashock x = select from file f header \"a\" ;"}, true, true, false},
      {{"exogenous x ;", "final_level x = 3 ;"}, true, true, true},
  };
  for (const Case& c : cases) {
    restart();
    load(c.lines);
    const std::vector<int64_t> before = marks();
    bool closure = false, shock = false, data_shock = false;
    Status st;
    KVCLOS(closure, shock, data_shock, store(), st);
    EXPECT_TRUE(st.blank()) << c.lines.back() << ": " << st;
    EXPECT_EQ(closure, c.closure) << c.lines.back();
    EXPECT_EQ(shock, c.shock) << c.lines.back();
    EXPECT_EQ(data_shock, c.data_shock) << c.lines.back();
    EXPECT_EQ(marks(), before) << c.lines.back();
  }
}

TEST_F(StartupDecisionsTest, SubtotalsAreCountedOnlyForSimulations) {
  load({"subtotal x = a ;", "Subtotal y = b ;", "xwrite c to file f ;"});
  const std::vector<int64_t> before = marks();
  struct Case {
    bool command_file, multi_step;
    int32_t count;
  };
  // Both switches must be on for a count. The 2 includes the capitalised "Subtotal" and leaves out
  // the xwrite statement.
  for (const Case& c : {Case{true, true, 2}, Case{true, false, 0}, Case{false, true, 0}}) {
    // Starting from -1 shows that KVCSBT really stores the 0 instead of leaving its argument
    // alone.
    int32_t n = -1;
    Status st;
    KVCSBT(c.command_file, c.multi_step, store(), n, st);
    EXPECT_EQ(n, c.count);
    EXPECT_TRUE(terminal_lines().empty());
  }
  EXPECT_EQ(marks(), before);
  // With this switch on the count is written to the terminal, even when both conditions are false
  // and it is 0. The loop above checks that nothing is written without it.
  debg(81) = 1;
  int32_t n = -1;
  Status st;
  KVCSBT(false, false, store(), n, st);
  EXPECT_EQ(trimmed(terminal_lines()), std::vector<std::string>{"  NSUBTO=0"});
}

TEST_F(StartupDecisionsTest, WhatTheRunCanDo) {
  struct Case {
    std::string name;
    RunCapabilities can;
    std::vector<std::string> lines;
    std::string status;
  };
  RunCapabilities typical;
  typical.writes = 11;
  RunCapabilities nothing;
  RunCapabilities stop;
  // This matters only when there is nothing to do: alone it ends in an error status, while the
  // "all" case also sets it and must finish with a blank status.
  stop.stop = true;
  RunCapabilities all;
  all.equations_file = 1;
  all.uncondensed_equations = 5;
  all.equations = 4;
  all.can_make_equations_file = true;
  all.displays = 2;
  all.writes = 3;
  all.assertions = 4;
  all.transfers = 5;
  all.multi_step = true;
  all.stop = true;
  // With 4 equations out of 5 uncondensed ones the line adds "(for the condensed system)". Raising
  // equations to 5 makes the two counts equal, and the addition must go.
  RunCapabilities full = all;
  full.equations = 5;
  RunCapabilities faulty;
  faulty.equations_file = 1;
  const std::vector<Case> cases = {
      {"typical", typical, {"      o can carry out 11 WRITEs"}, ""},
      {"nothing", nothing, {"      o can carry out no actions (as yet)"}, ""},
      {"stop",
       stop,
       {"      o can carry out no actions (as yet)", "",
        "  %% Stopping because are no actions to carry out."},
       "E-No actions to carry out"},
      {"all",
       all,
       {"      o can create the Equations file (for the condensed system)",
        "      o can produce 2 DISPLAYs", "      o can carry out 3 WRITEs",
        "      o can check 4 ASSERTIONs", "      o can carry out 5 TRANSFERs",
        "      o can carry out multi-step simulations"},
       ""},
      {"uncondensed", full, {}, ""},
  };
  for (const Case& c : cases) {
    // Output is compared from its first line, so the lines of the previous case must be gone.
    restart();
    Status st;
    KRCDPD(0, c.can, st);
    EXPECT_EQ(decision_text(st), c.status) << c.name;
    if (!c.lines.empty()) {
      std::vector<std::string> out = trimmed(terminal_lines());
      // Only the leading lines are compared, and later output is ignored. Taking the smaller size
      // keeps short output short, so a missing line fails the comparison instead of being padded
      // with an empty one.
      out.resize(std::min(out.size(), c.lines.size()));
      EXPECT_EQ(out, c.lines) << c.name << "\n" << terminal_text();
    } else {
      EXPECT_EQ(trimmed(terminal_lines()).front(), "      o can create the Equations file") << c.name;
    }
  }
  restart();
  Status st;
  // An equations file is announced here with no other field set. That contradiction is reported as
  // an internal error, not just as a status.
  KRCDPD(0, faulty, st);
  EXPECT_EQ(decision_text(st), "E-SKPSMD problem");
  EXPECT_NE(qxbas1().internal_error, 0);
}

}  // namespace
}  // namespace morvick::test
