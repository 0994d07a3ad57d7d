// The expression walker KRRWOV2 on token streams written with the writers:
// the statements it rebuilds (printed back through KRCNDM2), its failures,
// the arithmetic-error search, the replay layout of the arithmetic-error
// report, and the priorities of KRPREC.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_walker.h"
#include "runenv/status.h"
#include "tests/formulas/walk_test.h"

namespace morvick {
namespace {

using namespace test;

// How a stream is walked.
struct Setting {
  std::string caller = "kvzx";
  std::string type = "fm";
  std::string keep = "kkk";
  std::string check_fix = "check";
  int32_t intflag = 0;
  int32_t zero_division = 0;
  int32_t base = -1;  // -1: the end of the input
};

// What a walk left.
struct Walked {
  std::string status;
  bool internal = false;
  std::string text;  // the rebuilt statement, printed
  int32_t output_start = 0;
  int32_t output_end = 0;
  int32_t stop = 0;
  int32_t nquant = 0;
};

class ExpressionWalkerTest : public WalkTest {
 protected:
  Walked walk(const std::vector<Tok>& tokens, const Setting& s = {}) {
    ArithmeticErrorSearch off;
    return walk(tokens, s, off);
  }

  Walked walk(const std::vector<Tok>& tokens, const Setting& s, ArithmeticErrorSearch& search) {
    const int32_t n = load_vesk(tokens);
    Status st;
    prepare_walker_stacks(st);
    EXPECT_TRUE(st.blank()) << st;
    Walked w;
    w.output_end = -7;  // not set by every walk
    const int32_t base = s.base < 0 ? n : s.base;
    KRRWOV2(s.caller, s.type, 0, s.check_fix, 1, n, s.keep, s.zero_division, w.stop, base,
            w.output_start, w.output_end, 1, w.nquant, model_.walk(), s.intflag, search, st);
    w.status = std::string(st.significant());
    w.internal = internal_error();
    if (!st.failed()) w.text = printed(base + 1, krstack().TPVESK);
    return w;
  }
};

TEST_F(ExpressionWalkerTest, StatementsRebuilt) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    Setting setting;
    std::string text;  // printed, or the status when it fails
    bool internal = false;
  };
  const Setting update{.type = "ud", .keep = "kok"};
  const std::vector<Case> cases = {
      {"a - b - c groups from the left",
       {op("BFM"), rv(X), op(":="), rv(A), op("R-"), rv(B), op("R-"), rv(C), op("EFM")},
       {},
       "X = A - B - C"},
      {"a - (b - c) keeps its parentheses",
       {op("BFM"), rv(X), op(":="), rv(A), op("R-"), op("("), rv(B), op("R-"), rv(C), op(")"),
        op("EFM")},
       {},
       "X = A - {B - C}"},
      {"a ^ b ^ c groups from the left",
       {op("BFM"), rv(X), op(":="), rv(A), op("^"), rv(B), op("^"), rv(C), op("EFM")},
       {},
       "X = {[A]^[B]}^{C}"},
      {"- a ^ b reduces the power first",
       {op("BFM"), rv(X), op(":="), op("RN"), rv(A), op("^"), rv(B), op("EFM")},
       {},
       "X = -{[A]^[B]}"},
      {"a * - b",
       {op("BFM"), rv(X), op(":="), rv(A), op("*"), op("RN"), rv(B), op("EFM")},
       {},
       "X = A * -B"},
      {"a binary operator where an operand is expected",
       {op("BFM"), rv(X), op(":="), op("*"), rv(A), op("EFM")},
       {},
       "E-Invalid operator for state 1: *"},
      {"the end operator is not the last record",
       {op("BFM"), rv(X), op(":="), rv(A), op("EFM"), rv(B)},
       {},
       "E-problem at EEQ",
       true},
      {"an update's end operator is not the last record either",
       {op("BUD"), rv(X), op(":="), rv(A), op("EUD"), op("EUD")},
       update,
       "E-problem at EEQ",
       true},
      {"an ALL condition in an equation",
       {op("BEQ"), op("ALL"), in(I), st(COM), op("BCOND"), rv(A), op("GT"), rv(B), op("ECOND"),
        vv(1), op("EALL"), op("EEQ")},
       {.caller = "kovra", .type = "eq"},
       "E-ALL condition not allowed in eq/bs",
       true},
      {"an ALL condition in a backsolve",
       {op("BBS"), op("ALL"), in(I), st(COM), op("BCOND"), rv(A), op("GT"), rv(B), op("ECOND"),
        vv(1), op(":="), rv(A), op("EALL"), op("EBS")},
       {.type = "bs"},
       "E-ALL condition not allowed in eq/bs",
       true},
      {"an ALL condition in a formula",
       {op("BFM"), op("ALL"), in(I), st(COM), op("BCOND"), rv(D), in(I), op("GT"), rv(B),
        op("ECOND"), rv(D), in(I), op(":="), rv(A), op("EALL"), op("EFM")},
       {},
       "(ALL,i,COM:  D(i) GT B ) D(i) = A"},
      {"a VSUM over the index of an enclosing ALL",
       {op("BEQ"), op("ALL"), in(I), st(COM), op("VSUM"), in(I), st(COM), vv(3), in(I),
        op("ESUM"), op("EALL"), op("EEQ")},
       {.type = "sm"},
       "E-Index is already on index stack",
       true},
      {"a VSUM over its own index",
       {op("BEQ"), op("ALL"), in(I), st(COM), op("VSUM"), in(J), st(COM), vv(3), in(J),
        op("ESUM"), op("EALL"), op("EEQ")},
       {.type = "sm"},
       "(ALL,i,COM) SUM(j,COM,w(j))"},
      {"a real constant is a coefficient with integer typing off: it may be the LHS",
       {op("BFM"), rc("2"), op(":="), rv(A), op("EFM")},
       {},
       "2   = A"},
      {"with integer typing on it is not",
       {op("BFM"), rc("2"), op(":="), rv(A), op("EFM")},
       {.intflag = 1},
       "E-Expected LHS of update/formula",
       true},
      {"an omitted variable in an equation is a zero term without records",
       {op("BEQ"), vv(2), op("V+"), vv(1), op("EEQ")},
       {.caller = "kovra", .type = "eq", .keep = "kok"},
       "p"},
      {"an omitted variable in a formula has no value type",
       {op("BFM"), rv(X), op(":="), vv(2), op("EFM")},
       {.keep = "kok"},
       "E-unexpected keep character",
       true},
      {"an omitted variable in an sm statement neither",
       {op("BEQ"), vv(2), op("EEQ")},
       {.type = "sm", .keep = "kok"},
       "E-unexpected keep character",
       true},
      {"the pseudo-variable Zero counts as kept",
       {op("BEQ"), vv(1), op("V-"), vv(4), op("EEQ")},
       {.type = "sm", .keep = "ooo"},
       "E-unexpected keep character",
       true},
      {"a backsolve",
       {op("BBS"), vv(1), op(":="), rv(A), op("R+"), vv(2), op("EBS")},
       {.type = "bs"},
       "p = A + q"},
      {"a backsolve must begin with BBS",
       {op("BEQ"), vv(1), op(":="), rv(A), op("EBS")},
       {.type = "bs"},
       "E-Begin operator expected. TKOP=BEQ",
       true},
      {"the left-hand side of a backsolve is a variable",
       {op("BBS"), rv(A), op(":="), rv(A), op("EBS")},
       {.type = "bs"},
       "E-Expected LHS of backsolve",
       true},
      {"an unknown statement type sets no kind",
       {op("BFM"), rv(X), op(":="), rv(A), op("EFM")},
       {.type = "eq"},
       "E-Begin operator expected. TKOP=BFM",
       true},
      {"the model compiler has no backsolves",
       {op("BBS"), vv(1), op(":="), rv(A), op("EBS")},
       {.caller = "kovra", .type = "bs"},
       "E-Unexpected type:bs",
       true},
      {"a statement must begin with an operator",
       {rv(X), op(":="), rv(A), op("EFM")},
       {},
       "E-BEQ operator expected"},
      {"another token than an operand or a prefix operator",
       {op("BFM"), rv(X), op(":="), st(1), op("EFM")},
       {},
       "E-Invalid token type"},
      {"an operator that nothing reduces",
       {op("BFM"), rv(X), op(":="), rv(A), op("IN"), rv(B), op("EFM")},
       {},
       "E-Unknown operator: IN",
       true},
      {"an IN condition only begins a BCE condition",
       {op("BFM"), rv(X), op(":="), in(I), op("IN"), st(COM), op("EFM")},
       {},
       "E-IE not allowed here",
       true},
      {"a conditional expression with an IN condition",
       {op("BFM"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="), op("BCE"), op("BCOND"),
        in(I), op("IN"), st(REG), op("ECOND"), rv(E), in(I), op("ECE"), op("EALL"),
        op("EFM")},
       {},
       "(ALL,i,COM) D(i) =  IF( i IN REG  , E(i))"},
      {"after an IN condition comes ECOND",
       {op("BFM"), rv(X), op(":="), op("BCE"), op("BCOND"), in(I), op("IN"), st(REG),
        op("AND"), rv(A), op("GT"), rv(B), op("ECOND"), rv(A), op("ECE"), op("EFM")},
       {},
       "E-Expect ECOND",
       true},
      {"a formula's right-hand side follows :=",
       {op("BFM"), rv(X), op("R+"), rv(A), op("EFM")},
       {},
       "E-Expected :=",
       true},
      {"a RAS_MATRIX formula is copied as it is",
       {op("BFM"), rv(X), op(":="), fn("RAS_MATRIX"), op("("), op("BFARG"), rv(A), op("/"),
        rv(B), op("EFARG"), op(")"), op("EFM")},
       {},
       "X = RAS_MATRIX{A / B}"},
      {"a RAS_MATRIX formula is copied even when it could not be walked",
       {op("BFM"), rv(X), op(":="), fn("RAS_MATRIX"), op("*"), op("*"), op("EFM")},
       {},
       "X = RAS_MATRIX *  *"},
      {"a formula shaped like the model's",
       {op("BFM"), op("ALL"), in(I), st(COM), op("ALL"), in(R), st(REG), rv(F), in(I), in(R),
        op(":="), rv(D), in(I), op("/"), op("RSUM"), in(J), st(COM), op("BCOND"), rv(MAP),
        in(J), op("EQ"), pos(), in(I), st(COM), op("ECOND"), rv(E), in(J), op("ESUM"),
        op("EALL"), op("EALL"), op("EFM")},
       {},
       "(ALL,i,COM) (ALL,r,REG) F(i,r) = D(i) / SUM(j,COM: MAP(j) EQ $POS(i | , COM ) , "
       "E(j))"},
      {"a function call in a formula",
       {op("BFM"), rv(X), op(":="), fn("LOGE"), op("("), op("BFARG"), rv(A), op("R+"), rv(B),
        op("EFARG"), op(")"), op("*"), rv(C), op("EFM")},
       {},
       "X = LOGE{A + B} * C"},
      {"a product, a maximum and a minimum",
       {op("BFM"), rv(X), op(":="), op("RPROD"), in(J), st(COM), rv(E), in(J), op("EPROD"),
        op("R+"), op("MAXS"), in(J), st(COM), rv(E), in(J), op("EMAXS"), op("R-"),
        op("MINS"), in(J), st(COM), rv(E), in(J), op("EMINS"), op("EFM")},
       {},
       "X = PROD(j,COM,E(j)) + MAXS(j,COM,E(j)) - MINS(j,COM,E(j))"},
      {"a sum closed by the wrong end",
       {op("BFM"), rv(X), op(":="), op("RSUM"), in(J), st(COM), rv(E), in(J), op("EPROD"),
        op("EFM")},
       {},
       "E-UNEXPECTED OPERATIONS",
       true},
  };
  for (const Case& c : cases) {
    fresh();
    const Walked w = walk(c.tokens, c.setting);
    const std::string got = w.status.front() == 'E' ? w.status : w.text;
    EXPECT_EQ(got, c.text) << c.what;
    EXPECT_EQ(w.internal, c.internal) << c.what;
  }
}

}  // namespace
}  // namespace morvick
