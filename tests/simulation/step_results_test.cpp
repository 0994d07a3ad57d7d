// Around the steps of a calculation: step results into the simulation
// results (KVETSP), solutions carried between work files (KVCEPS) and the
// Newton decision (KVNEWT).
#include "simulation/step_results.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "statements/model_storage.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/choice_test.h"
#include "tests/simulation/com_reg_model.h"

namespace morvick {
namespace {

// xp (4 components), xp2 (1) and y (12).
class StepResults : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    test::com_reg_variables();
    zxinc1().NUMVC = 3;
    kvbas1().interpreting_solver = true;
  }
};

TEST_F(StepResults, EndOfStepSolutionIntoTheResults) {
  // ENDSOL holds 1..17; the results have 18 entries, -1 where nothing is
  // written.
  std::vector<float> endsol(17);
  std::iota(endsol.begin(), endsol.end(), 1.0f);
  const auto results = [](int ones_to, int zeros_to) {
    std::vector<float> v(18, -1.0f);
    std::iota(v.begin(), v.begin() + ones_to, 1.0f);
    std::fill(v.begin() + ones_to, v.begin() + zeros_to, 0.0f);
    return v;
  };
  struct Case {
    std::string statuses;  // of xp (4 components), xp2 (1), y (12)
    std::vector<int64_t> starts;
    std::vector<float> results;
    std::string status;
  };
  const std::vector<Case> cases{
      {"ccb", {1, 5, 6}, results(17, 17), ""},
      // xp2 omitted: its start is not looked at and y follows xp.
      {"cob", {1, 99, 5}, results(16, 16), ""},
      // y backsolved "B": not in ENDSOL, zeros in the results.
      {"ccB", {1, 5, 6}, results(5, 17), ""},
      {"cco", {1, 6, 0}, {}, "E-VCWKST/SimResStart problem"},
  };
  for (const Case& c : cases) {
    ZXINC1& z = zxinc1();
    for (std::size_t v = 0; v < 3; ++v) {
      z.VCSTAT[v] = c.statuses[v];
      z.VCWKST[v] = c.starts[v];
    }
    std::vector<float> simres(18, -1.0f);
    Status st;
    KVETSP(3, z.VCSTAT, z.VCWKST, endsol, simres, st);
    EXPECT_EQ(st.blank() ? std::string() : std::string(st.significant()), c.status) << c.statuses;
    if (c.status.empty()) {
      EXPECT_EQ(simres, c.results) << c.statuses;
    }
  }
}

// The generated program's own arrays of xp (4), xp2 (scalar) and y (4 x 3),
// behind the storage hooks as the program installs them.
std::array<std::vector<float>, 3>& generated_variables() {
  static std::array<std::vector<float>, 3> values;
  return values;
}

void generated_variable(int32_t n, RealViews& r, Status&) {
  r = RealViews{};
  std::vector<float>& v = generated_variables()[static_cast<std::size_t>(n - 1)];
  if (n == 3) {
    r[1] = View7<float>(v.data(), 2, {4, 3});
  } else {
    r[0] = View7<float>(v.data(), 1, {static_cast<int64_t>(v.size())});
  }
}

// In a generated program the results go to the variables' own arrays; the
// results vector is the interpreting solver's and is left alone, and a
// variable backsolved after the steps ("B") is not written.
TEST_F(StepResults, GeneratedProgramVariablesTakeTheResults) {
  kvbas1().interpreting_solver = false;
  model_storage_services().variable = &generated_variable;
  struct Uninstall {
    ~Uninstall() { model_storage_services() = ModelStorageServices{}; }
  } uninstall;
  std::vector<float> endsol(17);
  std::iota(endsol.begin(), endsol.end(), 1.0f);
  const auto counting = [](float from, std::size_t n) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
  };
  for (const std::string statuses : {"ccb", "ccB"}) {
    generated_variables() = {std::vector<float>(4, -1.0f), std::vector<float>(1, -1.0f),
                             std::vector<float>(12, -1.0f)};
    ZXINC1& z = zxinc1();
    const std::vector<int64_t> starts{1, 5, 6};
    for (std::size_t v = 0; v < 3; ++v) {
      z.VCSTAT[v] = statuses[v];
      z.VCWKST[v] = starts[v];
    }
    std::vector<float> simres(18, -1.0f);
    Status st;
    KVETSP(3, z.VCSTAT, z.VCWKST, endsol, simres, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(generated_variables()[0], counting(1.0f, 4));
    EXPECT_EQ(generated_variables()[1], counting(5.0f, 1));
    EXPECT_EQ(generated_variables()[2],
              statuses == "ccb" ? counting(6.0f, 12) : std::vector<float>(12, -1.0f))
        << statuses;
    EXPECT_EQ(simres, std::vector<float>(18, -1.0f));
  }
}

class CarriedSolutions : public test::BinaryFileTest {
 protected:
  // A solution file: per solution the marker record and the values.
  void write_solutions(const std::string& name, const std::vector<int32_t>& subtotals,
                       int32_t subinterval, int32_t count) {
    std::filesystem::remove(path(name));
    const int32_t unit = create(name, false);
    Status st;
    for (std::size_t i = 0; i < subtotals.size(); ++i) {
      ASSERT_EQ(io::write_record(unit, {io::bytes_of("    "), io::bytes_of(subtotals[i]),
                                        io::bytes_of(subinterval)}),
                0);
      std::vector<float> v(static_cast<std::size_t>(count));
      for (int32_t k = 0; k < count; ++k) v[static_cast<std::size_t>(k)] = 100.0f * (i + 1) + k;
      WR1R1B(unit, std::max(count, 1), v, 1, count, 1000, "    ", st);
      ASSERT_TRUE(st.blank()) << st;
    }
    close(unit);
  }
  struct Solution {
    int32_t subtotal, subinterval;
    std::vector<float> values;
    bool operator==(const Solution&) const = default;
  };
  std::vector<Solution> read_solutions(const std::string& name) {
    const int32_t unit = open_old(name, false);
    std::vector<Solution> out;
    for (;;) {
      char blanks[4];
      Solution s{};
      if (io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(s.subtotal),
                                 io::bytes_into(s.subinterval)}) != 0)
        break;
      s.values.assign(64, -1.0f);
      int32_t n = 0;
      std::string work(4, ' ');
      Status st;
      R1R1BD(unit, 64, "N", s.values, 1, n, "    ", work, st);
      EXPECT_TRUE(st.blank()) << st;
      s.values.resize(static_cast<std::size_t>(n));
      out.push_back(s);
    }
    close(unit);
    return out;
  }
  Status carry(int32_t subinterval, bool complementarities, bool copy_always,
               int32_t per_solution = 10) {
    const int32_t en = open_old("en.wrk", false);
    std::filesystem::remove(path("pn.wrk"));
    const int32_t pn = create("pn.wrk", false);
    std::vector<float> values(20);
    Status st;
    KVCEPS(values, en, pn, true, true, per_solution, 2, complementarities, copy_always,
           subinterval, st);
    close(en);
    close(pn);
    return st;
  }
  std::vector<float> expected_values(int i) {
    std::vector<float> v(10);
    for (int k = 0; k < 10; ++k) v[static_cast<std::size_t>(k)] = 100.0f * i + k;
    return v;
  }
};

TEST_F(CarriedSolutions, ZerosFirstThenCopies) {
  write_solutions("en.wrk", {1, 2, 0}, 7, 10);
  // First subinterval: subtotals 1, 2, then the cumulative 0, all marked
  // subinterval 0, each with 10 zeros.
  Status st = carry(1, false, false);
  ASSERT_TRUE(st.blank()) << st;
  const std::vector<float> zeros(10, 0.0f);
  EXPECT_EQ(read_solutions("pn.wrk"),
            (std::vector<Solution>{{1, 0, zeros}, {2, 0, zeros}, {0, 0, zeros}}));

  // Later: copies marked with the subinterval before.
  st = carry(3, false, false);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(read_solutions("pn.wrk"),
            (std::vector<Solution>{
                {1, 2, expected_values(1)}, {2, 2, expected_values(2)}, {0, 2, expected_values(3)}}));
  // With complementarities: nothing unless copy-always, then the current
  // subinterval; copy-always also copies at the first subinterval.
  st = carry(3, true, false);
  EXPECT_TRUE(st.blank() && read_solutions("pn.wrk").empty());
  st = carry(3, true, true);
  EXPECT_EQ(read_solutions("pn.wrk")[2], (Solution{0, 3, expected_values(3)}));
  st = carry(1, false, true);
  EXPECT_EQ(read_solutions("pn.wrk")[0], (Solution{1, 0, expected_values(1)}));
}

TEST_F(CarriedSolutions, Refusals) {
  write_solutions("en.wrk", {1, 3, 0}, 7, 10);
  EXPECT_EQ(std::string(carry(2, false, false).significant()), "E-Unexepcted SubtNoRead (ENSUN)");
  write_solutions("en.wrk", {1, 2, 0}, 7, 9);
  EXPECT_EQ(std::string(carry(2, false, false).significant()), "E-Expect TBCOL values on ENSUN");
  write_solutions("en.wrk", {1, 2}, 7, 10);
  EXPECT_EQ(std::string(carry(2, false, false).significant()), "E--END OF FILE DURING READ");
  std::vector<float> values(10);
  Status st;
  KVCEPS(values, 0, 0, true, false, 10, 2, false, false, 2, st);
  EXPECT_EQ(std::string(st.significant()), "E - ENSUN,PNSUN not open");
}

class NewtonDecisions : public test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    // The start values of the run.
    ctx().part<NEWTC>().word1 = 'c';
    newti() = {.steps_per_euler = 2, .extra_steps_at_end = 4};
  }
  struct Outcome {
    NewtonDecision d;
    int32_t planned = 0;
    Status st;
  };
  Outcome decide(int32_t pass, int32_t planned, bool no_newton = false, bool wanted = true,
                 std::string_view method = "euler ", int32_t kmstsl = 1,
                 bool preliminary = false, bool run = true) {
    Outcome o;
    o.planned = planned;
    KVNEWT(no_newton, wanted, true, pass, o.planned, method, kmstsl, 3, preliminary, run, o.d,
           o.st);
    return o;
  }
};

TEST_F(NewtonDecisions, AnswersFromTheOptions) {
  Outcome o = decide(3, 5);
  EXPECT_TRUE(o.st.blank()) << o.st;
  EXPECT_EQ(o.d.answer.letter, 'c');
  EXPECT_EQ(o.d.corrections, 2);
  EXPECT_EQ(o.planned, 7);
  EXPECT_TRUE(o.d.this_step);
  // On the planned pass, 2 + 4.
  o = decide(5, 5);
  EXPECT_EQ(o.d.corrections, 6);
  EXPECT_EQ(o.planned, 11);

  // No Newton on this pass: the switch, the extrapolating pass beyond the
  // last calculation, or Newton not wanted.
  for (const Outcome& n : {decide(3, 5, true), decide(3, 5, false, true, "euler", 4),
                           decide(3, 5, false, false)}) {
    EXPECT_FALSE(n.d.this_step);
    EXPECT_EQ(n.d.answer.letter, 'n');
    EXPECT_EQ(n.planned, 5);
  }
  // The preliminary pass, or a run without Newton: usual shocks.
  for (const Outcome& u : {decide(1, 5, false, true, "euler", 1, true),
                           decide(3, 5, false, true, "euler", 1, false, false)}) {
    EXPECT_EQ(u.d.answer.letter, 'u');
    EXPECT_EQ(u.d.corrections, 0);
    EXPECT_TRUE(u.d.this_step);
  }
  // Only the answer "c" asks for the correction with the shocks.
  EXPECT_EQ(shock_mode_of(NewtonAnswer{'u'}).letter, 'u');
  EXPECT_EQ(shock_mode_of(NewtonAnswer{'n'}).letter, 'u');
  EXPECT_EQ(shock_mode_of(NewtonAnswer{'c'}).letter, 'c');
}

TEST_F(NewtonDecisions, NewtonNeedsEuler) {
  const Outcome o = decide(3, 5, false, true, "midpt ");
  EXPECT_EQ(std::string(o.st.significant()), "E - Newton solution needs Euler method");
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  For Newton solution, you must select Newton's  method or Euler's method."))
      << terminal_text();
  EXPECT_NE(terminal_text().find("qxd3.7.5"), std::string::npos) << terminal_text();
}

TEST_F(NewtonDecisions, AnswersAtTheTerminal) {
  newtl().ask_at_terminal = true;
  stored_input("u\n4\nc\n-3\n");
  Outcome o = decide(3, 5);
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.d.answer.letter, 'u');
  EXPECT_EQ(o.d.corrections, 4);
  EXPECT_EQ(o.planned, 9);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "     add a Newton correction to the usual shocks  [c], or"))
      << terminal_text();
  // A negative number counts as none.
  o = decide(3, 5);
  EXPECT_EQ(o.d.answer.letter, 'c');
  EXPECT_EQ(o.d.corrections, 0);
  EXPECT_EQ(o.planned, 5);
}

}  // namespace
}  // namespace morvick
