// The set-expression evaluator on operands of thousands of names, with
// repeated names in both, names equal but for case or trailing blanks and
// blank names: the operations look names up in blocks and move the kept
// names down in place, so the results are checked against a plain model of
// each operation over the lists (a name equals another when their letters
// are equal without regard to case, a blank name equals nothing).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/tables/set_fixtures.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::kComplement;
using test::kDisjoint;
using test::kIntersect;
using test::kRelative;
using test::kUnion;

// Sets 1 (L) and 2 (R); the result is set 3.
constexpr int32_t kLeftSet = 1, kRightSet = 2, kResultSet = 3;

std::string folded(const std::string& name) {
  std::string f = name;
  f.resize(12, ' ');
  for (char& c : f)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return f;
}
// The folded names of a list, blank ones left out, so that whether a name
// is in the list is one look-up: the operands hold thousands of names, and
// comparing each with each, unoptimised and instrumented, took seconds.
class FoldedNames {
 public:
  explicit FoldedNames(const std::vector<std::string>& list) {
    for (const std::string& x : list) {
      std::string f = folded(x);
      if (f != std::string(12, ' ')) names_.insert(std::move(f));
    }
  }
  // Whether name equals a name of the list.
  bool has(const std::string& name) const { return names_.count(folded(name)) > 0; }

 private:
  std::set<std::string> names_;
};
std::string cut(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Names drawn from few stems, so that many repeat, in either case, some
// blank.
std::vector<std::string> random_names(std::mt19937& random, std::size_t n, int stems) {
  std::vector<std::string> names(n);
  for (std::string& s : names) {
    const auto k = static_cast<int>(random() % static_cast<unsigned>(stems));
    s = k == 0 ? std::string() : "el" + std::to_string(k);
    if (random() % 2 == 0) s = folded(s);
  }
  return names;
}

class SetExpressionBlocksTest : public test::TablesTest {
 protected:
  struct Outcome {
    bool done = false;
    std::string error_type;
    std::vector<std::string> names;
  };

  Outcome evaluate(const std::vector<std::string>& left, const std::vector<std::string>& right,
                          int32_t op) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    set_compiler_code();
    test::load_sets({{"L", left}, {"R", right}, {"RES", {}}},
                    static_cast<int32_t>(left.size() + right.size()));
    test::load_expressions(3, {{}, {}, {kLeftSet, op, kRightSet}});
    Status st;
    KVBAS1_KVASETEXPSTACK(true, st);  // the stacks grow as the operands come
    EXPECT_FALSE(st.failed()) << st;
    Outcome out;
    std::string error_type(20, ' ');
    int32_t size = 0;
    const ZXINC5& z = zxinc5();
    KVSTEXP("kv", kResultSet, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, 0, true, false, 0, {}, out.done,
            error_type, size, st);
    out.error_type = std::string(sig(error_type));
    if (out.done) {
      zxinc5().SSZ[kResultSet - 1] = size;
      out.names = test::names_of(kResultSet);
    }
    return out;
  }
};

TEST_F(SetExpressionBlocksTest, ResultsMatchThePlainModel) {
  std::mt19937 random(59);
  for (const auto& [nl, nr, stems] : {std::tuple{2500, 3100, 40}, std::tuple{3000, 1100, 5000},
                                      std::tuple{1, 2049, 3}, std::tuple{2049, 1, 3}}) {
    const std::vector<std::string> left = random_names(random, static_cast<std::size_t>(nl), stems);
    const std::vector<std::string> right = random_names(random, static_cast<std::size_t>(nr), stems);
    SCOPED_TRACE(std::to_string(nl) + " and " + std::to_string(nr) + " names");
    const FoldedNames in_left(left), in_right(right);
    // Union: L, then the names of R not in L, in their order.
    std::vector<std::string> expected = left;
    for (const std::string& r : right)
      if (!in_left.has(r)) expected.push_back(r);
    for (std::string& s : expected) s = cut(s);
    EXPECT_EQ(evaluate(left, right, kUnion).names, expected);
    for (const bool keep_common : {true, false}) {
      expected.clear();
      for (const std::string& l : left)
        if (in_right.has(l) == keep_common) expected.push_back(cut(l));
      EXPECT_EQ(evaluate(left, right, keep_common ? kIntersect : kRelative).names, expected);
    }
  }
}

// The complement's check that R lies in L, and the disjoint union's that
// they share nothing, name the first name of R (in R's order) that fails,
// wherever its block.
TEST_F(SetExpressionBlocksTest, RefusalsNameTheFirstFailingNameOfR) {
  std::vector<std::string> left, right;
  for (int k = 0; k < 3000; ++k) left.push_back("el" + std::to_string(k));
  for (int k = 0; k < 2500; ++k) right.push_back("EL" + std::to_string(2999 - k));
  // R lies in L: the complement keeps L's first 500 names.
  Outcome out = evaluate(left, right, kComplement);
  ASSERT_TRUE(out.done);
  ASSERT_EQ(out.names.size(), 500u);
  EXPECT_EQ(out.names.front(), "el0");
  EXPECT_EQ(out.names.back(), "el499");
  right[2100] = "new1";
  right[2200] = "new2";
  out = evaluate(left, right, kComplement);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.error_type, "set comp");
  EXPECT_NE(terminal_text().find(R"(element "new1")"), std::string::npos) << terminal_text();

  // Disjoint: the first name of R also in L.
  std::vector<std::string> apart;
  for (int k = 0; k < 2500; ++k) apart.push_back("other" + std::to_string(k));
  apart[1500] = "El7";
  apart[1600] = "el8";
  clear_terminal();
  out = evaluate(left, apart, kDisjoint);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.error_type, "disj union");
  EXPECT_NE(terminal_text().find(R"(element "El7")"), std::string::npos) << terminal_text();
}

}  // namespace
}  // namespace morvick
