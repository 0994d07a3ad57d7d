// A small model for the size, position and report tests: sets with given
// sizes, and coefficients, variables and equation blocks added one by one
// over lists of argument sets.
#ifndef MORVICK_TESTS_TABLES_SIZE_TABLES_TEST_H
#define MORVICK_TESTS_TABLES_SIZE_TABLES_TEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tests/tables/tables_test.h"

namespace morvick::test {

class SizeTablesTest : public TablesTest {
 protected:
  static constexpr int32_t kRows = 10;

  void SetUp() override {
    TablesTest::SetUp();
    allocate();
  }

  static void allocate() {
    Status st;
    ZXINC5_ALLST('p', kRows, st);
    ZXINC1_ALLCS(kRows, st);
    ZXINC1_ALLCSS(kRows * 7, st);
    ZXINC1_ALLVC(kRows, st);
    ZXINC1_ALLVCS(kRows * 7, st);
    ZXINC1_ALLEQ(kRows, st);
    ZXINC1_ALLEQS(kRows * 7, st);
    ASSERT_TRUE(st.blank()) << st;
  }

  // A fresh context and empty tables, inside a test.
  void restart() {
    fresh();
    clear_terminal();
    allocate();
    cs_used_ = vc_used_ = eq_used_ = 0;
    numeq_ = 0;
  }

  // Clears the internal-error flag and the terminal between the cases of
  // one test.
  void fresh_flags() {
    qxbas1().internal_error = 0;
    clear_terminal();
  }

  // Sets 1, 2, ... with these sizes.
  static void sets(const std::vector<int32_t>& sizes) {
    ZXINC5& z = zxinc5();
    for (std::size_t i = 0; i < sizes.size(); ++i) z.SSZ[i] = sizes[i];
    z.NUMST = static_cast<int32_t>(sizes.size());
  }

  // A coefficient over the given sets; its number.
  int32_t coefficient(std::string_view name, const std::vector<int32_t>& args,
                             char type = 'r', char postsim = 'n') {
    ZXINC1& z = zxinc1();
    const std::size_t i = static_cast<std::size_t>(z.NUMCS++);
    z.CSNAM.assign(i, name);
    z.CSTP[i] = type;
    z.CSPOSTSIM[i] = postsim;
    z.CSNIND[i] = static_cast<int32_t>(args.size());
    z.CSSTNP[i] = static_cast<int32_t>(cs_used_) + 1;
    for (const int32_t a : args) z.CSSTN[cs_used_++] = a;
    return z.NUMCS;
  }

  // A variable with the status letter over the given sets; its number.
  int32_t variable(std::string_view name, char status, const std::vector<int32_t>& args) {
    ZXINC1& z = zxinc1();
    const std::size_t i = static_cast<std::size_t>(z.NUMVC++);
    z.VCNAM.assign(i, name);
    z.VCSTAT[i] = status;
    z.VCNIND[i] = static_cast<int32_t>(args.size());
    z.VCSTNP[i] = static_cast<int32_t>(vc_used_) + 1;
    for (const int32_t a : args) z.VCSTN[vc_used_++] = a;
    return z.NUMVC;
  }

  // An equation block with the status letter over the given sets.
  void equation(char status, const std::vector<int32_t>& args) {
    ZXINC1& z = zxinc1();
    const std::size_t i = static_cast<std::size_t>(numeq_++);
    z.EQSTAT[i] = status;
    z.EQNIND[i] = static_cast<int32_t>(args.size());
    z.EQSTNP[i] = static_cast<int32_t>(eq_used_) + 1;
    for (const int32_t a : args) z.EQSTN[eq_used_++] = a;
  }
  int32_t numeq() const { return numeq_; }

  // Whether the lines appear in the terminal output in this order, each
  // as a whole line.  The lines are given as the messages write them; the
  // terminal shows each after one more blank.
  ::testing::AssertionResult lines_in_order(const std::vector<std::string>& expected) const {
    const std::vector<std::string>& lines = terminal_lines();
    std::size_t at = 0;
    for (const std::string& want : expected) {
      while (at < lines.size() && lines[at] != " " + want) ++at;
      if (at == lines.size())
        return ::testing::AssertionFailure() << "missing line '" << want << "' in:\n"
                                             << terminal_text();
      ++at;
    }
    return ::testing::AssertionSuccess();
  }

  bool shows(std::string_view text) const {
    return terminal_text().find(text) != std::string::npos;
  }

 private:
  std::size_t cs_used_ = 0;
  std::size_t vc_used_ = 0;
  int32_t numeq_ = 0;
  std::size_t eq_used_ = 0;
};

}  // namespace morvick::test

#endif
