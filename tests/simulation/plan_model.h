// Small synthetic models for the tests of the pass plan: statements and
// coefficients described in a few words, loaded into the model tables with
// their allocators, and KVRFTD run on one pass class.
//
//   PlanModel m;
//   m.coefficients(3);
//   m.add(rd(1)); m.add(fm(2, {1})); m.add(wr(2));
//   load(m);
//   EXPECT_EQ(plan(Pass::F), "yyy");
#ifndef MORVICK_TESTS_SIMULATION_PLAN_MODEL_H
#define MORVICK_TESTS_SIMULATION_PLAN_MODEL_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "simulation/pass_plan.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

// One statement: its kind, its entry list, post-simulation or not, and
// the letter of its own table (WRVLTP of a write, FMHasRAS of a formula)
// or the file of a write.
struct PlanStatement {
  std::string kind;
  std::vector<int32_t> entries;
  char postsim = 'n';
  char letter = ' ';
  int32_t file = -1;
  PlanStatement post() const {
    PlanStatement s = *this;
    s.postsim = 'y';
    return s;
  }
};

inline PlanStatement rd(int32_t c) { return {"rd", {c}}; }
inline PlanStatement linked_rd(int32_t c, int32_t link) { return {"rd", {c, link}}; }
inline PlanStatement fm(int32_t c, std::vector<int32_t> uses = {}, char ras = 'n') {
  uses.insert(uses.begin(), c);
  return {"fm", std::move(uses), 'n', ras};
}
inline PlanStatement assertion(std::vector<int32_t> uses) { return fm(-100, std::move(uses)); }
inline PlanStatement wr(int32_t c, char what = 'c', int32_t file = -1) {
  return {"wr", {c}, 'n', what, file};
}
inline PlanStatement ds(int32_t c) { return {"ds", {c}}; }
inline PlanStatement zd(std::vector<int32_t> entries) { return {"zd", std::move(entries)}; }
inline PlanStatement st(std::vector<int32_t> uses) { return {"st", std::move(uses)}; }
inline PlanStatement other(std::string kind, std::vector<int32_t> entries = {}) {
  return {std::move(kind), std::move(entries)};
}

struct PlanCoefficient {
  bool fixed = false;   // CSMPDM and CSMPCD positive
  bool start = false;   // CSMPTP "?p": provided at the start
  char postsim = 'n';
  int32_t csow = 0;
  char csnud = 'n';
};

struct PlanVariable {
  char smnd = 'n';
  std::vector<int32_t> needs;  // its CSMVC entries
  int32_t levels = 0;          // VCLEV
};

struct PlanModel {
  std::vector<PlanCoefficient> cs;
  std::vector<PlanStatement> statements;
  std::vector<PlanVariable> variables;
  std::vector<std::string> files;  // FLTYP of each logical file

  void coefficients(int32_t n) { cs.assign(static_cast<std::size_t>(n), PlanCoefficient{}); }
  PlanCoefficient& coefficient(int32_t c) { return cs[static_cast<std::size_t>(c - 1)]; }
  int32_t add(const PlanStatement& s) {
    statements.push_back(s);
    return static_cast<int32_t>(statements.size());
  }
};

// The pass classes of the plan.
enum class Pass { P, F, L, S1, S2, S3 };

class PassPlanTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    Status st;
    QXSEHA("off", st);
    ASSERT_FALSE(st.failed());
  }

  // Allocates and fills the tables of the model; the formula numbers are
  // the formulas' places among the formulas, the write numbers the writes'.
  // A second load replaces the tables of the first.
  void load(const PlanModel& m) {
    zxinc5() = ZXINC5{};
    zxinc1() = ZXINC1{};
    Status st;
    int32_t nlist = 0, nwr = 0, nfm = 0, nvlist = 0;
    for (const PlanStatement& s : m.statements) {
      nlist += static_cast<int32_t>(s.entries.size());
      nwr += s.kind == "wr" ? 1 : 0;
      nfm += s.kind == "fm" ? 1 : 0;
    }
    for (const PlanVariable& v : m.variables) nvlist += static_cast<int32_t>(v.needs.size());
    const auto nig = static_cast<int32_t>(m.statements.size());
    const auto ncs = static_cast<int32_t>(m.cs.size());
    const auto nvc = static_cast<int32_t>(m.variables.size());
    ZXINC5_ALLIG(nig, st);
    ZXINC5_ALLRIG(nlist, st);
    ZXINC5_ALLWR(nwr, st);
    ZXINC5_ALLFM(nfm, st);
    ZXINC5_ALLFL(static_cast<int32_t>(m.files.size()), st);
    ZXINC1_ALLCS(ncs, st);
    ZXINC1_ALLVC(nvc, st);
    ZXINC1_ALLCMV(nvlist, st);
    ASSERT_FALSE(st.failed()) << st;

    ZXINC5& z5 = zxinc5();
    ZXINC1& z1 = zxinc1();
    z5.NUMIG = nig;
    z5.NUMWR = nwr;
    z1.NUMCS = ncs;
    z1.NUMVC = nvc;
    std::size_t at = 0;
    int32_t w = 0, f = 0;
    for (std::size_t i = 0; i < m.statements.size(); ++i) {
      const PlanStatement& s = m.statements[i];
      z5.IGTP.assign(i, s.kind);
      z5.NCSRIG[i] = static_cast<int32_t>(s.entries.size());
      z5.IGPOSTSIM[i] = s.postsim;
      z5.DOIG[i] = '?';
      for (int32_t e : s.entries) z5.CSRIG[at++] = e;
      if (s.kind == "wr") {
        z5.WRVLTP[static_cast<std::size_t>(w)] = s.letter;
        z5.WRFLN[static_cast<std::size_t>(w)] = s.file;
        z5.IGTBN[i] = ++w;
      } else if (s.kind == "fm") {
        z5.FMHasRAS[static_cast<std::size_t>(f)] = s.letter;
        z5.IGTBN[i] = ++f;
      }
    }
    for (std::size_t k = 0; k < m.files.size(); ++k) z5.FLTYP.assign(k, m.files[k]);
    for (std::size_t c = 0; c < m.cs.size(); ++c) {
      const PlanCoefficient& p = m.cs[c];
      z1.CSMPDM[c] = p.fixed ? 3 : 0;
      z1.CSMPCD[c] = p.fixed ? 4 : 0;
      z1.CSMPTP.assign(c, p.start ? "ep" : "  ");
      z1.CSPOSTSIM[c] = p.postsim;
      z1.CSOW[c] = p.csow;
      z1.CSNUD[c] = p.csnud;
      z1.CSCALC[c] = '?';
    }
    at = 0;
    for (std::size_t v = 0; v < m.variables.size(); ++v) {
      z1.SMND[v] = m.variables[v].smnd;
      z1.VCLEV[v] = m.variables[v].levels;
      z1.NCSMVC[v] = static_cast<int32_t>(m.variables[v].needs.size());
      for (int32_t c : m.variables[v].needs) z1.CSMVC[at++] = c;
    }
  }

  // Sets the run records of the pass class; the input has every "wanted"
  // flag true, no "at all steps" option, no requests, range checks off,
  // every statement in the model file and NUCS = NUMCS.
  PassPlanInput input(Pass p, bool preliminary_made = true) {
    kvprei().wanted = preliminary_made;
    kvprei().running = p == Pass::P;
    kvpostsim1().pass1 = p == Pass::S1;
    kvpostsim1().pass2 = p == Pass::S2;
    kvpostsim1().pass3 = p == Pass::S3;
    PassPlanInput in;
    in.pass = p == Pass::P ? 0 : p == Pass::F ? 1 : 2;
    in.calculation = 1;
    in.subinterval = 1;
    in.range_check = 'n';
    in.writes_wanted = in.displays_wanted = in.assertions_wanted = true;
    in.model_displays_wanted = in.model_writes_wanted = true;
    in.declared_before_postsim = in.NUMCS;
    in.assertion_setting = 'y';
    return in;
  }

  // KVRFTD on the pass class after `adjust` changed the input; answers
  // DOIG(1..NUMIG) as a text and fails the test on a failing status.
  std::string plan(Pass p, const std::function<void(PassPlanInput&)>& adjust = {}) {
    PassPlanInput in = input(p);
    if (adjust) adjust(in);
    Status st;
    KVRFTD(in, st);
    EXPECT_FALSE(st.failed()) << st;
    return doig();
  }

  static std::string doig() {
    const ZXINC5& z = zxinc5();
    return {z.DOIG.begin(), z.DOIG.begin() + z.NUMIG};
  }
  static std::string cscalc() {
    const ZXINC1& z = zxinc1();
    return {z.CSCALC.begin(), z.CSCALC.begin() + z.NUMCS};
  }

  bool internal_error() const { return qxbas1().internal_error != 0; }
};

}  // namespace morvick::test

#endif
