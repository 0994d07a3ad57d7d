// The operator handlers on stack states built by hand with the writers:
// each case pushes its values (records on VESK) and its operators (records
// on OESK), calls the handler and reads the value it leaves, as
// "<type> <kind> <records>: <decoded records>", or the status.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_walker.h"
#include "formulas/operator_handlers.h"
#include "formulas/walk_stacks.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "tests/formulas/walk_test.h"

namespace morvick {
namespace {

using namespace test;

// A value to push: its type, complexity kind, tokens and mark.
struct Value {
  // The types used below are r for a real, i for an integer, v for a variable term, l for a
  // logical, 0 and 1 for the known constants and z for a zero variable term.
  char type = 'r';
  // The kinds order how loosely a value binds: t is a single term, s the level of a product or
  // AND, w the level of a sum or OR. The expected brackets depend on it, so a kind that does not
  // fit the tokens would test a state the handlers do not build.
  char kind = 't';
  std::vector<Tok> tokens;
  // Four characters, read by the handlers when eiflag is 1. Blank means unmarked. "N   " is a
  // negated value and "N1  " minus one. A conditional value has C, the kind of its body, N if the
  // body is negated, and the letter of its information record, as in "CsNt".
  std::string mark = "    ";
};

const Value kA{'r', 't', {rv(A)}};
const Value kB{'r', 't', {rv(B)}};
// A known zero carries no records, so its length is 0. Giving it a record is an error the handlers
// report, which some cases below provoke on purpose.
const Value kZero{'0', 't', {}};
// This one keeps its record "1", so a result showing "1" is the operand itself, while "1.0" is a
// constant the handler wrote. A known one may also have no records, as the construct cases show.
const Value kOne{'1', 't', {rc("1")}};
const Value kV{'v', 't', {vv(1)}};
const Value kZ{'z', 't', {}};

// Where the input's end tokens lie on VESK, far above the values.
constexpr int32_t kInput = 300;

// Shared fixture for the handler tests. It prepares empty stacks, puts values and operators on
// them without going through the walker, and turns the value left on top, or the failure, into one
// string to compare.
class OperatorHandlersTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    // The first scenario of a test can therefore push at once. Later scenarios in the same test
    // must call prepare() themselves, or go through reduce(), so that no stack entries carry over.
    prepare();
  }

  void prepare() {
    fresh();
    // 400 records leave room for the values at the bottom and for the input token at kInput, which
    // is 300.
    make_vesk(400);
    Status st;
    prepare_walker_stacks(st);
    ASSERT_TRUE(st.blank()) << st;
  }

  // Puts the records directly above the current top of VESK, then enters type, length and kind on
  // the value stack. After kA and kZero, TPVTSK is 2 but TPVESK is still 1, because the zero adds
  // no records.
  static void push(const Value& v) {
    KRSTACK& s = krstack();
    const int32_t first = s.TPVESK + 1;
    // The answer is the last record written. With no tokens it has to be first - 1, so that the
    // length last - first + 1 comes out as 0.
    const int32_t last = write_vesk(first, v.tokens);
    s.TPVESK = last;
    Status st;
    ASSERT_TRUE(walk::push_value(v.type, last - first + 1, v.kind, st)) << st;
    // The mark goes in after push_value because TPVTSK points at the new value only from then on.
    // Written earlier, it would land on the value below.
    krstack().EISK.assign(walk::at(krstack().TPVTSK), v.mark);
  }

  // An operator with its records (its own token when none are given).
  static void push_operator(const std::string& name, std::vector<Tok> tokens = {}) {
    Status st;
    // This raises TPOPSK, which the record count at the end of the function relies on to find the
    // operator's entry.
    ASSERT_TRUE(walk::push_operator(fixed(name, 6), st)) << st;
    // Operators such as "(" or "*" are a single record of their own name. Constructs pass their
    // full header instead, for example RSUM, index and set.
    if (tokens.empty()) tokens.push_back(op(name));
    int32_t records = 0;
    for (const Tok& t : tokens) {
      int32_t n = 0;
      // KRTTK reports in n how many records the token took, and the next token starts behind them.
      // The length is summed from n, not taken from the number of tokens.
      KRTTK(0, TokenArray::oesk(), krstack().TPOESK + 1, t.tktp, t.tkint, t.tkcha, n, st);
      ASSERT_TRUE(st.blank()) << st;
      krstack().TPOESK += n;
      records += n;
    }
    // The handler needs this length to know how many records on OESK belong to the operator. RSUM
    // with its index and set gets 3.
    walk::oelsk(krstack().TPOPSK) = records;
  }

  // left op right pushed and reduced by KRRWOB; its status.
  Status reduce(const Value& left, const std::string& op, const Value& right, int32_t eiflag,
                int32_t intflag, int32_t& stop) {
    // Starts from empty stacks on each call, so callers may loop over cases without preparing. The
    // second argument of KRRWOB is 0 here, which makes a division by a known zero a failure.
    prepare();
    push(left);
    push_operator(op);
    push(right);
    Status st;
    KRRWOB(fixed(op, 6), 0, stop, eiflag, intflag, st);
    // A marker for the end token is not needed here: the binary handler works from the operator
    // name and the two stacks alone.
    return st;
  }

  // The end token read from the input: written at kInput; answers the
  // record after it.
  static int32_t input_end(const std::string& name) { return write_vesk(kInput, {op(name)}) + 1; }

  // The top value, or the status after a failure.
  std::string top(const Status& st) const {
    // Failure text and result share one string, so a table can list either in the same column. A
    // failing case then also shows its status in the test output.
    if (!st.blank()) return std::string(st.significant());
    const KRSTACK& s = krstack();
    if (s.TPVTSK < 1) return "none";
    const int32_t k = s.TPVTSK;
    // The records of the top value are the last velsk(k) ones on VESK: with TPVESK 7 and length 3
    // they are 5 to 7. For length 0 that range would be empty, so decoding is skipped and the text
    // ends at the colon, as in "0 t 0:".
    return std::string{walk::vt(k), ' ', walk::ecsk(k), ' '} + std::to_string(walk::velsk(k)) +
           ":" + (walk::velsk(k) > 0 ? " " + decoded(s.TPVESK - walk::velsk(k) + 1, s.TPVESK) : "");
  }
};

TEST_F(OperatorHandlersTest, BinaryOperators) {
  struct Case {
    const char* what;
    Value left;
    std::string op;
    Value right;
    std::string result;
    // Integer typing is off unless a case sets it. Without it an operand of type i is refused,
    // which the pair of integer cases shows.
    int32_t intflag = 0;
  };
  // The operands differ in kind so that the bracket rules show. The sum (w) has to be enclosed in
  // a product, while the product (s) can follow a plus or a negation as it is.
  const Value sum{'r', 'w', {rv(B), op("R+"), rv(C)}};
  const Value product{'r', 's', {rv(B), op("*"), rv(C)}};
  const Value int_k{'i', 't', {rv(K)}};
  const Value logical{'l', 't', {rv(A), op("GT"), rv(B)}};
  const Value wide_logical{'l', 'w', {rv(A), op("GT"), rv(B)}};
  const Value variable_product{'v', 's', {rv(A), op("SM"), vv(1)}};
  const Value variable_sum{'v', 'w', {vv(1), op("V+"), vv(2)}};
  // The counts follow from the brackets. a * (b + c) takes 1 + 1 + 2 + 3 = 7 records, while a + (b
  // + c) needs no brackets and takes 1 + 1 + 3 = 5. A known zero has no records, so where it must
  // stay visible, as in 0 GT x or 0 ^ x, the handler writes one. The negation is RN when the
  // operand begins with a real coefficient and VN when it begins with a variable.
  const Case cases[] = {
      {"x * 0", kA, "*", kZero, "0 t 0:"},
      {"0 * x", kZero, "*", kA, "0 t 0:"},
      {"0 / x", kZero, "/", kA, "0 t 0:"},
      {"x ^ 0", kA, "^", kZero, "1 t 1: 1.0"},
      {"0 ^ 0", kZero, "^", kZero, "E-Zero raised to the power zero is undefined"},
      {"1 ^ x keeps the left operand", kOne, "^", kA, "1 t 1: 1"},
      {"x ^ 1", kA, "^", kOne, "r t 1: rv2"},
      {"1 * x keeps x", kOne, "*", kA, "r t 1: rv2"},
      {"x * 1", kA, "*", kOne, "r t 1: rv2"},
      {"x / 1", kA, "/", kOne, "r t 1: rv2"},
      {"1 / x is rebuilt", kOne, "/", kA, "r s 3: 1 / rv2"},
      {"x + 0", kA, "R+", kZero, "r t 1: rv2"},
      {"x - 0", kA, "R-", kZero, "r t 1: rv2"},
      {"0 + x", kZero, "R+", kA, "r t 1: rv2"},
      {"0 - x is a negation", kZero, "R-", kA, "r t 2: RN rv2"},
      {"0 - (a * b) keeps the product level", kZero, "R-", product, "r s 4: RN rv3 * rv4"},
      {"v - z keeps v", kV, "V-", kZ, "v t 1: vv1"},
      {"z + v is v", kZ, "V+", kV, "v t 1: vv1"},
      {"z - v", kZ, "V-", kV, "v t 2: VN vv1"},
      {"z - v of product level", kZ, "V-", variable_product, "v s 4: RN rv2 SM vv1"},
      {"z - v of sum level", kZ, "V-", variable_sum, "v t 6: VN ( vv1 V+ vv2 )"},
      {"v - v", kV, "V-", kV, "v w 3: vv1 V- vv1"},
      {"LHS := 0", kA, ":=", kZero, "r t 3: rv2 := 0.0"},
      {"LHS := a zero variable term", kV, ":=", kZ, "v t 3: vv1 := 0.0"},
      {"a variable term may be set to a real", kV, ":=", kA, "v w 3: vv1 := rv2"},
      {"a * (b + c)", kA, "*", sum, "r s 7: rv2 * ( rv3 R+ rv4 )"},
      {"(b + c) * a", sum, "*", kA, "r s 7: ( rv3 R+ rv4 ) * rv2"},
      {"a / (b * c)", kA, "/", product, "r s 7: rv2 / ( rv3 * rv4 )"},
      {"a - (b + c)", kA, "R-", sum, "r w 7: rv2 R- ( rv3 R+ rv4 )"},
      {"a + (b + c) needs none", kA, "R+", sum, "r w 5: rv2 R+ rv3 R+ rv4"},
      {"a ^ b encloses both", kA, "^", kB, "r w 7: ( rv2 ) ^ ( rv3 )"},
      {"0 ^ x: the zero stands in the left brackets", kZero, "^", kA, "r w 7: ( 0 ) ^ ( rv2 )"},
      {"a comparison with a known zero writes the zero", kZero, "GT", kA, "l t 3: 0 GT rv2"},
      {"and on the right", kA, "LE", kZero, "l t 3: rv2 LE 0"},
      {"AND", logical, "AND", logical, "l s 7: rv2 GT rv3 AND rv2 GT rv3"},
      {"OR", logical, "OR", logical, "l w 7: rv2 GT rv3 OR rv2 GT rv3"},
      {"AND of a sum-level operand", logical, "AND", wide_logical, "E-Unexpected EC for AND"},
      {"SM of a product-level term is written as *", kA, "SM", variable_product,
       "v s 5: rv2 * rv2 SM vv1"},
      {"SM with a zero term", kA, "SM", kZ, "z t 0:"},
      {"integer times integer", int_k, "*", int_k, "i s 3: rv8 * rv8", 1},
      {"an integer quotient is real", int_k, "/", int_k, "r s 3: rv8 / rv8", 1},
      {"integers without integer typing", int_k, "*", int_k, "E-Unexpected value types"},
      {"a real times a variable in check mode", kA, "*", kV, "E-Unexpected value types"},
      {"a logical in arithmetic", logical, "R+", kA, "E-Unexpected value types"},
      {"an unknown operator", kA, "XX", kB, "E-UNEXPECTED OPERATION [2]:XX"},
      {"a complexity the handler does not know", {'r', 'q', {rv(A)}}, "*", kB,
       "E-unexpected expression complexity"},
      {"a zero value with records", {'0', 't', {rv(A)}}, "*", kB, "E-length error"},
  };
  for (const Case& c : cases) {
    // A value the handler does not set itself, so that finding 0 afterwards proves stop was
    // written and not just left alone.
    int32_t stop = 7;
    const Status st = reduce(c.left, c.op, c.right, /*eiflag=*/0, c.intflag, stop);
    EXPECT_EQ(top(st), c.result) << c.what;
    // After a failure the stacks have no defined contents here, so the pointers are checked for
    // successful cases alone.
    if (st.blank()) {
      EXPECT_EQ(stop, 0) << c.what;
      EXPECT_EQ(krstack().TPVTSK, 1) << c.what;
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
      EXPECT_EQ(krstack().TPOESK, 0) << c.what;
      // All records left on VESK must belong to the single result. A handler that removed an
      // operand but left its records, or kept a gap, would break this equality even with the right
      // text on top.
      EXPECT_EQ(krstack().TPVESK, walk::velsk(1)) << c.what;
    }
  }
}

TEST_F(OperatorHandlersTest, BinaryFailuresAndTheirReports) {
  // A real times a variable in check mode: the records, operator and types.
  push(kA);
  // Both operands have one record, which gives the lengths LV1=1 and LV2=1 in the report. The
  // report shows raw records, "C2" for coefficient 2 and "V1" for variable 1, unlike the decoded
  // rv2 and vv1.
  push_operator("*");
  push(kV);
  Status st;
  int32_t stop = 0;
  KRRWOB("*     ", 0, stop, 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-Unexpected value types");
  for (const char* line : {"LV1=1, LV2=1", R"(VESK(1)="C2")", R"(VESK(2)="V1")",
                           R"(KRRWOB. OP="*")", R"(KRRWOB. VT1="r", VT2="v")"})
    EXPECT_TRUE(wrote(line)) << line;
  EXPECT_TRUE(internal_error());

  // 0 ^ 0: the trace only.
  prepare();
  push(kZero);
  push_operator("^");
  push(kZero);
  // The status still holds the previous failure and is passed in again, so it is cleared before
  // the next call. The same is done wherever one Status serves several scenarios.
  st.clear();
  KRRWOB("^     ", 0, stop, 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-Zero raised to the power zero is undefined");
  // Zero to the power zero is answered with a status and a trace, without the internal error
  // report the type mismatch produced. The check also relies on prepare() having reset the flag,
  // which was true a moment ago.
  EXPECT_FALSE(internal_error());
  EXPECT_EQ(banners(), 0);
  EXPECT_EQ(traces(), std::vector<std::string>{"KRRWOB"});

  struct Case {
    const char* what;
    int32_t values;
    std::string op;
    int32_t eiflag;
    std::string status;
  };
  // The number in the status tells which set of operators was searched: 1 with eiflag on, as here,
  // and 2 with it off, as for "XX" in the previous test. SM and := are taken with eiflag 0, so it
  // is the flag that refuses them.
  const Case cases[] = {
      {"too few values", 1, "*", 0, "E-TOO FEW VALUES ON STACK"},
      {"SM is not taken with the marks on", 2, "SM", 1, "E-UNEXPECTED OPERATION [1]:SM"},
      {":= neither", 2, ":=", 1, "E-UNEXPECTED OPERATION [1]::="},
  };
  for (const Case& c : cases) {
    prepare();
    // The operands are valid reals in all cases. That leaves the depth of the stack or the
    // operator as the cause of the failure.
    for (int32_t k = 0; k < c.values; ++k) push(kA);
    push_operator(c.op);
    st.clear();
    KRRWOB(fixed(c.op, 6), 0, stop, c.eiflag, 0, st);
    EXPECT_EQ(std::string(st.significant()), c.status) << c.what;
    EXPECT_TRUE(internal_error()) << c.what;
  }

  // The kind of a quotient must be a product or a sum level.
  prepare();
  // Set after prepare(), which sets up the state anew. The setting decides the kind given to a
  // quotient, and a letter other than s or w stops the division.
  krstack().DivisionECSKChar = 'x';
  push(kA);
  push_operator("/");
  push(kB);
  st.clear();
  KRRWOB("/     ", 0, stop, 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-Unexpected value for DivisionECSKChar:x");
  prepare();
  // With w the quotient rv2 / rv3 is treated as sum level and comes out as "r w 3". With the
  // default setting a quotient such as 1 / x is "r s 3".
  krstack().DivisionECSKChar = 'w';
  push(kA);
  push_operator("/");
  push(kB);
  st.clear();
  KRRWOB("/     ", 0, stop, 0, 0, st);
  EXPECT_EQ(top(st), "r w 3: rv2 / rv3");
}

TEST_F(OperatorHandlersTest, DivisionByKnownZero) {
  // In both modes stop becomes 1. With 1 the status stays blank and the caller learns of the
  // division through stop; with 0 it is also a failure.
  for (const int32_t zero_division : {1, 0}) {
    prepare();
    push(kA);
    push_operator("/");
    push(kZero);
    Status st;
    int32_t stop = 0;
    KRRWOB("/     ", zero_division, stop, 0, 0, st);
    EXPECT_EQ(stop, 1);
    // The stacks are as they were.
    EXPECT_EQ(krstack().TPVTSK, 2);
    // Nothing is reduced: both values and the operator remain. TPVESK is 1 because the divisor, a
    // known zero, has no records.
    EXPECT_EQ(krstack().TPOPSK, 1);
    EXPECT_EQ(krstack().TPVESK, 1);
    if (zero_division != 0) {
      EXPECT_TRUE(st.blank()) << st;
    } else {
      EXPECT_EQ(std::string(st.significant()), "E-Division by zero");
      EXPECT_TRUE(internal_error());
    }
  }
}

TEST_F(OperatorHandlersTest, FixModeConversions) {
  // The same operands fail with "E-Unexpected value types" in check mode. In fix mode the handler
  // replaces "*" by SM and gives the result type v.
  krrw().AreFixing = 1;
  push(kA);
  push_operator("*");
  push(kV);
  Status st;
  int32_t stop = 0;
  KRRWOB("*     ", 0, stop, 0, 0, st);
  EXPECT_EQ(top(st), "v s 3: rv2 SM vv1");

  struct Case {
    const char* what;
    std::string op;
    Value operand;
    std::string result;
  };
  const Case cases[] = {
      {"- v is written with VN", "RN", kV, "v t 2: VN vv1"},
      {"+ v is dropped", "RP", kV, "v t 1: vv1"},
      {"- z stays the zero term", "RN", kZ, "z t 0:"},
      {"- x stays real", "RN", kA, "r t 2: RN rv2"},
  };
  for (const Case& c : cases) {
    prepare();
    // Set after prepare() in each round, since a freshly prepared state is in check mode, where RN
    // applied to a variable term is refused.
    krrw().AreFixing = 1;
    push_operator(c.op);
    push(c.operand);
    st.clear();
    KRRWOU(fixed(c.op, 6), 0, 0, st);
    EXPECT_EQ(top(st), c.result) << c.what;
    EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
    EXPECT_EQ(krstack().TPOESK, 0) << c.what;
  }
}

TEST_F(OperatorHandlersTest, UnaryOperators) {
  struct Case {
    const char* what;
    std::string op;
    Value operand;
    std::string result;
    int32_t intflag = 0;
  };
  // The two variable operands begin differently, one with a coefficient and one with a variable.
  // This decides between RN and VN in the result, whichever type of minus was asked for.
  const Value sum{'r', 'w', {rv(A), op("R+"), rv(B)}};
  const Value product{'r', 's', {rv(A), op("*"), rv(B)}};
  const Value variable_product{'v', 's', {rv(A), op("SM"), vv(1)}};
  const Value variable_sum{'v', 'w', {vv(1), op("V+"), vv(2)}};
  const Value logical{'l', 't', {rv(A), op("GT"), rv(B)}};
  const Value and_logical{'l', 's', {rv(A), op("GT"), rv(B), op("AND"), rv(A), op("LT"), rv(C)}};
  // Negating a sum encloses it, 1 + 2 + 3 = 6 records, and the result is a single term t. A
  // product is not enclosed, so it has 4 records and stays at s. In the failures for real
  // operations, [1] appears with integer typing on and [2] with it off.
  const Case cases[] = {
      {"+ x", "RP", kA, "r t 1: rv2"},
      {"+ v", "VP", kV, "v t 1: vv1"},
      {"- 0", "RN", kZero, "0 t 0:"},
      {"- z", "VN", kZ, "z t 0:"},
      {"- x", "RN", kA, "r t 2: RN rv2"},
      {"- (a + b)", "RN", sum, "r t 6: RN ( rv2 R+ rv3 )"},
      {"- (a * b)", "RN", product, "r s 4: RN rv2 * rv3"},
      {"- of a product-level variable term is written RN", "VN", variable_product,
       "v s 4: RN rv2 SM vv1"},
      {"- of a sum-level variable term", "VN", variable_sum, "v t 6: VN ( vv1 V+ vv2 )"},
      {"NOT", "NOT", logical, "l t 4: NOT rv2 GT rv3"},
      {"NOT of a conjunction", "NOT", and_logical, "E-NOT only applies to t"},
      {"- k with integer typing", "RN", {'i', 't', {rv(K)}}, "i t 2: RN rv8", 1},
      {"- k without", "RN", {'i', 't', {rv(K)}},
       "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:i"},
      {"- k with integer typing, a variable", "RN", kV,
       "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [1]:v", 1},
      {"VN of a real", "VN", kA, "E-UNEXPECTED VALUE TYPE FOR VECTOR OPERATION:r"},
      {"NOT of a real", "NOT", kA, "E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:r"},
      {"a zero with records", "RN", {'0', 't', {rv(A)}}, "E-length error"},
      {"an unknown complexity", "RN", {'r', 'q', {rv(A)}}, "E-Unexpected expression complexity"},
      {"an unknown operator", "RM", kA, "E-UNEXPECTED OPERATION [2]:RM"},
  };
  for (const Case& c : cases) {
    prepare();
    // The operator is pushed before its operand, as in the formula. A unary operator takes the one
    // value on top.
    push_operator(c.op);
    push(c.operand);
    Status st;
    KRRWOU(fixed(c.op, 6), 0, c.intflag, st);
    EXPECT_EQ(top(st), c.result) << c.what;
    if (st.blank()) {
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
      EXPECT_EQ(krstack().TPOESK, 0) << c.what;
      EXPECT_EQ(krstack().TPVESK, walk::velsk(1)) << c.what;
    }
  }
}

TEST_F(OperatorHandlersTest, UnaryFailureReports) {
  // - v in check mode: the walk mode, the type and operator, the operand.
  push_operator("RN");
  push(kV);
  Status st;
  KRRWOU("RN    ", 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:v");
  const std::vector<std::string> lines = terminal_lines();
  std::vector<std::string> before_banner;
  // Collects what was reported ahead of the fatal error banner, without leading blanks and empty
  // lines, so that the order of the reports can be checked independently of their indentation.
  for (const std::string& l : lines) {
    if (l.find("fatal error") != std::string::npos) break;
    const std::size_t b = l.find_first_not_of(' ');
    if (b != std::string::npos) before_banner.push_back(l.substr(b));
  }
  // Guards the three indexed accesses below: with fewer lines the test stops here instead of
  // reading past the end of the vector.
  ASSERT_GE(before_banner.size(), 3u);
  EXPECT_EQ(before_banner[0], "AreFixing is false");
  EXPECT_EQ(before_banner[1], R"(VT="v", OP="RN")");
  EXPECT_EQ(before_banner[2], R"(VESK(1)="V1")");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(traces(), std::vector<std::string>{"KRRWOU"});

  struct Case {
    const char* what;
    std::string op;
    int32_t eiflag;
    std::string status;
  };
  // The operand is a real, but the operator is refused first: [1] is the search with the marks on,
  // where VN is not in the list. With the marks off, VN of a real fails on the value type instead.
  const Case cases[] = {
      {"VN is not taken with the marks on", "VN", 1, "E-UNEXPECTED OPERATION [1]:VN"},
  };
  for (const Case& c : cases) {
    prepare();
    push_operator(c.op);
    push(kA);
    st.clear();
    KRRWOU(fixed(c.op, 6), c.eiflag, 0, st);
    EXPECT_EQ(std::string(st.significant()), c.status) << c.what;
    EXPECT_TRUE(internal_error()) << c.what;
  }
  prepare();
  // The operator stands alone, with no value pushed, so the handler must check the depth before it
  // looks at a type or length.
  push_operator("RN");
  st.clear();
  KRRWOU("RN    ", 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-TOO FEW VALUES ON STACK");
}

TEST_F(OperatorHandlersTest, BinaryRulesWithMarks) {
  // The top value as top() shows it, an information record after a
  // condition shown in brackets.
  const auto with_information = [](const Status& st) {
    // Decodes the value in pieces, as an information record is not a token. Such a record is one
    // letter t, s or w and three blanks, and it is counted in the length like the others.
    const KRSTACK& s = krstack();
    if (!st.blank() || s.TPVTSK < 1) return st.blank() ? std::string("none") : std::string(st.significant());
    const int32_t k = s.TPVTSK;
    const int32_t first = s.TPVESK - walk::velsk(k) + 1;
    std::string out = std::string{walk::vt(k), ' ', walk::ecsk(k), ' '} +
                      std::to_string(walk::velsk(k)) + ":";
    // Start of the stretch not yet printed. When an information record is met at p, the records
    // from here to p - 1 are decoded, the record is added in brackets, and the stretch restarts at
    // p + 1.
    int32_t from = first;
    for (int32_t p = first; p <= s.TPVESK; ++p) {
      const std::string_view r = walk::vesk(p);
      if (r.substr(1) != "   " || (r[0] != 't' && r[0] != 's' && r[0] != 'w')) continue;
      // Skips an empty stretch, which would arise if an information record came first or directly
      // after another.
      if (p > from) out += " " + decoded(from, p - 1);
      out += " [" + std::string(r) + "]";
      from = p + 1;
    }
    // Prints what follows the last information record, or the whole value if there was none.
    if (from <= s.TPVESK) out += " " + decoded(from, s.TPVESK);
    return out;
  };
  struct Case {
    const char* what;
    Value left;
    std::string op;
    Value right;
    std::string result;  // the top value, or the status
    std::string mark;
  };
  // The tokens and the mark have to agree: the handler trusts the mark to tell that the first
  // record is a negation it can drop or move.
  const Value neg_a{'r', 't', {op("RN"), rv(A)}, "N   "};
  const Value neg_b{'r', 't', {op("RN"), rv(B)}, "N   "};
  const Value minus_one{'r', 't', {op("RN"), rc("1")}, "N1  "};
  // Builds "if c > B then body" as 8 records. Two such values with the same c have equal
  // conditions, so the handler may keep one; with different c it has to join them.
  const auto cond = [](int32_t c, int32_t body) {
    return Value{'r', 't', {op("BCE"), op("BCOND"), rv(c), op("GT"), rv(B), op("ECOND"), rv(body),
                            op("ECE")}, "Ct s"};
  };
  const Value in_cond{'r', 't', {op("BCE"), op("BCOND"), in(I), op("IN"), st(COM), op("ECOND"),
                                 rv(A), op("ECE")}, "Ct s"};
  // A negation is taken out of the operands first: x + (-y) turns into x - y with 3 records, and
  // two negations in a product cancel. Conditions are moved to the front and the bodies combined.
  // For two different conditions the count is 14 up to ECOND, 1 information record and 8 for the
  // bodies and ECE, 23 in all. In "Cw s" the w says that the body has become a sum.
  const Case cases[] = {
      {"0 - x is -x", kZero, "R-", kB, "r t 2: RN rv3", "N   "},
      {"x + (-y) is x - y", kA, "R+", neg_b, "r w 3: rv2 R- rv3", "    "},
      {"x - (-y) is x + y", kA, "R-", neg_b, "r w 3: rv2 R+ rv3", "    "},
      {"(-1) * x is -x", minus_one, "*", kB, "r t 2: RN rv3", "N   "},
      {"x * (-1) is -x", kA, "*", minus_one, "r t 2: RN rv2", "N   "},
      {"(-x) * (-y) is x * y", neg_a, "*", neg_b, "r s 3: rv2 * rv3", "    "},
      {"x * (-y) is -(x * y)", kA, "*", neg_b, "r s 4: RN rv2 * rv3", "N   "},
      {"x / (-y) is -(x / y)", kA, "/", neg_b, "r s 4: RN rv2 / rv3", "N   "},
      {"a comparison is unmarked", kA, "GT", kB, "l t 3: rv2 GT rv3", "    "},
      {"a condition moves in front of a product", cond(A, C), "*", kB,
       "r t 12: BCE BCOND rv2 GT rv3 ECOND ( rv4 ) * rv3 ECE", "Ct s"},
      {"on the right too", kB, "*", cond(A, C),
       "r t 12: BCE BCOND rv2 GT rv3 ECOND rv3 * ( rv4 ) ECE", "Ct s"},
      {"the same condition is kept once", cond(A, C), "*", cond(A, X),
       "r t 14: BCE BCOND rv2 GT rv3 ECOND ( rv4 ) * ( rv1 ) ECE", "Ct s"},
      {"different conditions merge with AND", cond(A, C), "*", cond(C, X),
       "r t 23: BCE BCOND ( rv2 GT rv3 ) AND ( rv4 GT rv3 ) ECOND [s   ] ( rv4 ) * ( rv1 ) ECE",
       "Ct s"},
      {"a sum of terms with the same condition", cond(A, C), "R+", cond(A, X),
       "r t 10: BCE BCOND rv2 GT rv3 ECOND rv4 R+ rv1 ECE", "Cw s"},
      {"a condition with IN is an ordinary factor", in_cond, "*", cond(A, X),
       "r s 17: BCE BCOND in1 IN st1 ECOND rv2 ECE * BCE BCOND rv2 GT rv3 ECOND rv1 ECE", "    "},
      {"a conditional times one keeps its mark", cond(A, C), "*", kOne,
       "r t 8: BCE BCOND rv2 GT rv3 ECOND rv4 ECE", "Ct s"},
      {"no quotient by a conditional value", kA, "/", cond(A, C), "E-Not / IF2", ""},
      {"a mark that does not suit the kind", kA, "*", {'r', 'w', {rv(B)}, "N   "},
       "E-EC,EI mismatch", ""},
  };
  for (const Case& c : cases) {
    int32_t stop = 0;
    const Status st = reduce(c.left, c.op, c.right, /*eiflag=*/1, 0, stop);
    EXPECT_EQ(with_information(st), c.result) << c.what;
    if (st.blank()) {
      // The mark must describe the new value, because the next operator applied to it will rely on
      // the mark.
      EXPECT_EQ(std::string(walk::eisk_text(krstack().TPVTSK)), c.mark) << c.what;
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
      EXPECT_EQ(krstack().TPVTSK, 1) << c.what;
    } else {
      EXPECT_TRUE(internal_error()) << c.what;
    }
  }
}

TEST_F(OperatorHandlersTest, UnaryNegationWithMarks) {
  struct Case {
    const char* what;
    Value value;
    std::string result;  // the top value, or the status
    std::string mark;    // the top value's mark afterwards
  };
  // Eight records, with the body at position 6 counted from 0, directly behind ECOND.
  const std::vector<Tok> conditional{op("BCE"), op("BCOND"), rv(A), op("GT"), rv(B),
                                     op("ECOND"), rv(C), op("ECE")};
  std::vector<Tok> negated_body = conditional;
  // Inserts the negation between ECOND and the body. The result matches mark "CtNs" and is what
  // negating the plain conditional value should give, so the cases check both directions.
  negated_body.insert(negated_body.begin() + 6, op("RN"));
  // Negating twice removes the RN record instead of adding another. For minus one, the outcome is
  // the known constant of type 1, rewritten as 1.0. For a conditional value the sign goes to the
  // body, and the third character of the mark switches between blank and N. N1 goes with kind t,
  // and N does not go with w.
  const Case cases[] = {
      {"- x is marked negated", kA, "r t 2: RN rv2", "N   "},
      {"- 1 is marked minus one", kOne, "r t 2: RN 1", "N1  "},
      {"- (- x) drops both negations", {'r', 't', {op("RN"), rv(A)}, "N   "}, "r t 1: rv2",
       "    "},
      {"- (- 1) is the constant one", {'r', 't', {op("RN"), rc("1")}, "N1  "}, "1 t 1: 1.0",
       "    "},
      {"a conditional value negates its body", {'r', 't', conditional, "Ct s"},
       "r t 9: BCE BCOND rv2 GT rv3 ECOND RN rv4 ECE", "CtNs"},
      {"and back", {'r', 't', negated_body, "CtNs"},
       "r t 8: BCE BCOND rv2 GT rv3 ECOND rv4 ECE", "Ct s"},
      {"minus one of a sum", {'r', 's', {op("RN"), rc("1")}, "N1  "}, "E-EC,EI mismatch", ""},
      {"a negated value of a wide kind", {'r', 'w', {op("RN"), rv(A)}, "N   "},
       "E-EC,EI mismatch", ""},
      {"a conditional mark without a condition", {'r', 't', {rv(A)}, "Ct s"}, "E-No ECO op", ""},
      {"an unknown complexity code", {'r', 't', conditional, "Cw s"}, "E-Unexpected EI2", ""},
      {"an unknown third character", {'r', 't', conditional, "CtXs"}, "E-Unexpected EI3", ""},
  };
  for (const Case& c : cases) {
    prepare();
    push_operator("RN");
    push(c.value);
    Status st;
    KRRWOU("RN    ", 1, 0, st);
    EXPECT_EQ(top(st), c.result) << c.what;
    if (st.blank()) {
      EXPECT_EQ(std::string(walk::eisk_text(krstack().TPVTSK)), c.mark) << c.what;
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
    } else {
      EXPECT_TRUE(internal_error()) << c.what;
    }
  }
}

TEST_F(OperatorHandlersTest, ConditionalNegationKeepsTheInformationRecord) {
  // BCE BCOND A GT B ECOND <information "s   "> C ECE, as the end-of-construct
  // handler builds it with the marks on.
  prepare();
  push_operator("RN");
  push({'r', 't', {op("BCE"), op("BCOND"), rv(A), op("GT"), rv(B), op("ECOND"), rv(C), op("ECE")},
        "Ct s"});
  KRSTACK& s = krstack();
  int32_t end = 0;
  // Finds the end of the condition by comparing raw records. For these tokens it is record 6, with
  // the body at 7 and ECE at 8.
  for (int32_t k = 1; k <= s.TPVESK; ++k)
    if (walk::vesk(k) == lengths().end_condition) end = k;
  ASSERT_GT(end, 0);
  // The two records after the condition move up by one before the information record is written,
  // otherwise the body would be overwritten. Body and ECE end up at 8 and 9.
  walk::move_vesk(end + 1, end + 2, s.TPVESK - end);
  walk::set_vesk(end + 1, "s   ");
  s.TPVESK += 1;
  // Stack top and value length both have to count the inserted record. If they disagreed, the
  // handler would take the wrong first record for the value.
  walk::velsk(s.TPVTSK) += 1;
  Status st;
  KRRWOU("RN    ", 1, 0, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(walk::vesk(end + 1), "s   ");
  // The negation must go behind the information record, which has to stay next to ECOND. The value
  // then has 10 records.
  EXPECT_EQ(walk::vesk(end + 2), lengths().real_negation);
  EXPECT_EQ(walk::velsk(s.TPVTSK), s.TPVESK);
  EXPECT_EQ(std::string(walk::eisk_text(s.TPVTSK)), "CtNs");
}

// A call driven through KRRWOF and KRRWOE as the walker drives it: the
// name, "(", and for each argument "BFARG", its value, "EFARG" and the
// separator.
class FunctionCallTest : public OperatorHandlersTest {
 protected:
  // Returns the top value, or the status of the first step that failed. Needs at least one
  // argument, since the closing bracket is sent along with the last one.
  std::string call(const std::string& name, const std::vector<Value>& arguments,
                   int32_t intflag) {
    Status st;
    int32_t state = 1;
    KRRWOF(state, "fn", "      ", fixed(name, 24), static_cast<int32_t>(name.size()), 0, intflag,
           st);
    if (!st.failed()) KRRWOF(state, "op", "(     ", fixed("", 24), 0, 0, intflag, st);
    for (std::size_t k = 0; k < arguments.size() && !st.failed(); ++k) {
      KRRWOF(state, "op", "BFARG ", fixed("", 24), 0, 0, intflag, st);
      // After BFARG the state has to be back at 1, where an expression is expected. If it is not,
      // the loop ends and the check of the final state reports it.
      if (st.failed() || state != 1) break;
      push(arguments[k]);
      // The end token is written again for each argument at the same place, because KRRWOE takes
      // it from the input and not from a parameter alone.
      const int32_t next = input_end("EFARG");
      int32_t start = 0;
      KRRWOE("BFARG ", "EFARG ", 0, kInput, next, start, 0, intflag, st);
      if (st.failed()) break;
      // KRRWOE does not know the state of the call, so the driver sets 8, in which KRRWOF expects
      // a separator or the closing bracket.
      state = 8;
      // With two arguments, "," follows the first and ")" the second. The closing bracket ends the
      // call and leaves state 2.
      KRRWOF(state, "op", k + 1 == arguments.size() ? ")     " : ",     ", fixed("", 24), 0, 0,
             intflag, st);
    }
    if (!st.failed()) {
      EXPECT_EQ(state, 2) << name;
    }
    return top(st);
  }
};

TEST_F(FunctionCallTest, CallsAndTheirTypes) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<Value> arguments;
    int32_t intflag;
    std::string result;
  };
  const Value k{'i', 't', {rv(K)}};
  // In these counts a name of up to three letters takes one record and a longer one two. ABS (
  // BFARG rv2 EFARG ) is 1 + 5 = 6 and LOGE with the same shape is 2 + 5 = 7. With an integer last
  // argument, ABS, MAX and MIN are renamed to IAB, IMX and IMN, and the result is an integer.
  const Case cases[] = {
      {"LOGE of an integer is real", "LOGE", {k}, 1, "r t 7: LOGE ( BFARG rv8 EFARG )"},
      {"ROUND without integer typing", "ROUND", {kA}, 0, "r t 7: ROUND ( BFARG rv2 EFARG )"},
      {"ROUND with integer typing", "ROUND", {kA}, 1, "i t 7: ROUND ( BFARG rv2 EFARG )"},
      {"TRUNC0", "TRUNC0", {kA}, 1, "i t 7: TRUNC0 ( BFARG rv2 EFARG )"},
      {"ABS of an integer", "ABS", {k}, 1, "i t 6: IAB ( BFARG rv8 EFARG )"},
      {"ABS of a real", "ABS", {kA}, 1, "r t 6: ABS ( BFARG rv2 EFARG )"},
      {"an integer argument without integer typing", "ABS", {k}, 0, "E-UNEXPECTED VALUE TYPE"},
      {"MAX of integers", "MAX", {k, k}, 1,
       "i t 10: IMX ( BFARG rv8 EFARG , BFARG rv8 EFARG )"},
      {"MIN of integers", "MIN", {k, k}, 1,
       "i t 10: IMN ( BFARG rv8 EFARG , BFARG rv8 EFARG )"},
      {"MAX ending with a real", "MAX", {k, kA}, 1,
       "r t 10: MAX ( BFARG rv8 EFARG , BFARG rv2 EFARG )"},
      {"MAX: only the last argument counts", "MAX", {kA, k}, 1,
       "i t 10: IMX ( BFARG rv2 EFARG , BFARG rv8 EFARG )"},
      {"three arguments", "F3", {kA, kB, kOne}, 0,
       "r t 14: F3 ( BFARG rv2 EFARG , BFARG rv3 EFARG , BFARG 1 EFARG )"},
  };
  for (const Case& c : cases) {
    prepare();
    EXPECT_EQ(call(c.name, c.arguments, c.intflag), c.result) << c.what;
    // A status begins with E, which is no value type. The stacks are checked after successful
    // calls alone.
    if (c.result.front() == 'E') continue;
    EXPECT_EQ(krstack().TPVTSK, 1) << c.what;
    EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
    EXPECT_EQ(krstack().TPOESK, 0) << c.what;
    EXPECT_EQ(krstack().TPVESK, walk::velsk(1)) << c.what;
  }
}

TEST_F(FunctionCallTest, RefusedTokens) {
  struct Case {
    const char* what;
    int32_t state;
    std::string tktp;
    std::string tkop;
    std::string status;
    std::string line;
  };
  // The two depth failures show what lies on the value stack during a call: the function itself is
  // a value, so "(" needs at least one, and a separator needs two, the function and the argument
  // just finished.
  const Case cases[] = {
      {"BFARG before (", 6, "op", "BFARG", "E-Unexpected operator for this state",
       R"(STATE=6, TKOP="BFARG")"},
      {"a coefficient inside a call", 7, "rv", "", "E-Expected operator",
       R"(STATE=7, TKTP="rv")"},
      {"an operand where a function is expected", 1, "rv", "", "E-Expected function", ""},
      {"a state that is no call", 3, "op", "(", "E-Unexpected state", ""},
      {"( without a function value", 6, "op", "(", "E-Expected TPVTSK at least 1", ""},
      {"a separator with one value", 8, "op", ",", "E-Expected TPVTSK at least 2", ""},
  };
  for (const Case& c : cases) {
    prepare();
    Status st;
    int32_t state = c.state;
    // Leaves exactly one value, so the separator fails on the depth and not on the state.
    if (c.state == 8) push(kA);
    KRRWOF(state, c.tktp, fixed(c.tkop, 6), fixed("", 24), 0, 0, 0, st);
    EXPECT_EQ(std::string(st.significant()), c.status) << c.what;
    // An empty line in the table means that no further report line is checked for that case.
    if (!c.line.empty()) {
      EXPECT_TRUE(wrote(c.line)) << c.what;
    }
    EXPECT_TRUE(internal_error()) << c.what;
  }
}

TEST_F(OperatorHandlersTest, ConstructEnds) {
  struct Case {
    const char* what;
    std::string begin;
    // When empty, push_operator puts the name of the construct itself as its one record.
    std::vector<Tok> begin_records;
    Value body;
    std::string end;
    std::string result;
    int32_t intflag = 0;
  };
  const std::vector<Tok> sum{op("RSUM"), in(J), st(COM)};
  const Value sum_level{'r', 'w', {rv(A), op("R+"), rv(B)}};
  const Value comparison{'l', 't', {rv(A), op("GT"), rv(B)}};
  const std::vector<Tok> conditional{op("BCE"), op("BCOND"), rv(A), op("GT"), rv(B),
                                     op("ECOND")};
  // A sum over zero vanishes with its header, and a sum over a known one without records must
  // write the 1, giving 3 + 1 + 1 = 5 records. Brackets around a real are dropped while the kind w
  // is kept, so a later operator can put them back if it needs them. An IN construct is closed by
  // ECE even when the end token was ESUM.
  const Case cases[] = {
      {"SUM(j,S,0) disappears", "RSUM", sum, kZero, "ESUM", "0 t 0:"},
      {"SUM(j,S,1) writes the constant", "RSUM", sum, {'1', 't', {}}, "ESUM",
       "r t 5: RSUM in2 st1 1 ESUM"},
      {"a sum", "RSUM", sum, {'r', 's', {rv(E), in(J)}}, "ESUM",
       "r t 6: RSUM in2 st1 rv6 in2 ESUM"},
      {"an integer sum takes the integer name", "RSUM", sum, {'i', 't', {rv(K)}}, "ESUM",
       "i t 5: ISUM in2 st1 rv8 ESUM", 1},
      {"an integer product", "RPROD", {op("RPROD"), in(J), st(COM)}, {'i', 't', {rv(K)}},
       "EPROD", "i t 5: IPROD in2 st1 rv8 EPROD", 1},
      {"parentheses around a real are dropped", "(", {}, sum_level, ")",
       "r w 3: rv2 R+ rv3"},
      {"parentheses around a comparison stay", "(", {}, comparison, ")",
       "l t 5: ( rv2 GT rv3 )"},
      {"parentheses around a known zero", "(", {}, kZero, ")", "0 t 0:"},
      {"a function argument 1", "BFARG", {}, {'1', 't', {}}, "EFARG", "r t 3: BFARG 1 EFARG"},
      {"an IN construct closed by ESUM ends with one ECE", "BCE", conditional, kA, "ESUM",
       "r t 8: BCE BCOND rv2 GT rv3 ECOND rv2 ECE"},
      {"an IN construct", "BCE", conditional, kA, "ECE",
       "r t 8: BCE BCOND rv2 GT rv3 ECOND rv2 ECE"},
      {"an equation's zero term becomes a term", "BEQ", {}, kZ, "EEQ", "v t 2: BEQ EEQ"},
      {"an ALL over a known one", "ALL", {op("ALL"), in(I), st(COM)}, {'1', 't', {}}, "EALL",
       "r t 5: ALL in1 st1 1 EALL"},
      {"a backsolve takes any body", "BBS", {}, comparison, "EBS",
       "l t 5: BBS rv2 GT rv3 EBS"},
      {"a product of a known zero", "RPROD", {op("RPROD"), in(J), st(COM)}, kZero, "EPROD",
       "E-UNEXPECTED VALUE TYPE"},
      {"a formula of a variable term", "BFM", {}, kV, "EFM", "E-UNEXPECTED VALUE TYPE"},
      {"a sum closed by another end", "RSUM", sum, kA, "EMAXS", "E-UNEXPECTED OPERATIONS"},
      {"a zero body with records", "RSUM", sum, {'0', 't', {rv(A)}}, "ESUM",
       "E-length mismatch"},
  };
  for (const Case& c : cases) {
    prepare();
    push_operator(c.begin, c.begin_records);
    push(c.body);
    const int32_t next = input_end(c.end);
    // An arbitrary start other than 0, so that both a shift and an unwanted reset would show.
    int32_t start = 10;
    Status st;
    KRRWOE(fixed(c.begin, 6), fixed(c.end, 6), 0, kInput, next, start, 0, c.intflag, st);
    EXPECT_EQ(top(st), c.result) << c.what;
    if (st.blank()) {
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
      EXPECT_EQ(krstack().TPOESK, 0) << c.what;
      EXPECT_EQ(krstack().TPVESK, walk::velsk(1)) << c.what;
      // For EEQ and EALL, start moves on by the length of the construct's header. The length is
      // read from the first operator entry after it was popped, so the entry has to keep its
      // count. With the three records of ALL that makes 13.
      EXPECT_EQ(start, c.end == "EEQ" || c.end == "EALL" ? 10 + walk::oelsk(1) : 10) << c.what;
    }
  }
}

TEST_F(OperatorHandlersTest, ConstructEndReports) {
  push_operator("RPROD", {op("RPROD"), in(J), st(COM)});
  // A known zero makes a sum vanish, but as the body of a product it is refused, with the value
  // type and both operators reported.
  push(kZero);
  const int32_t next = input_end("EPROD");
  int32_t start = 0;
  Status st;
  KRRWOE("RPROD ", "EPROD ", 0, kInput, next, start, 0, 0, st);
  EXPECT_EQ(std::string(st.significant()), "E-UNEXPECTED VALUE TYPE");
  EXPECT_TRUE(wrote(R"(KRRWOE. VT="0")"));
  EXPECT_TRUE(wrote(R"(KRRWOE. TOPOP="RPROD", TKOP="EPROD)"));
  EXPECT_TRUE(internal_error());

  // A sum of variable terms closes by "ESUM" only while the marks are off.
  for (const int32_t eiflag : {0, 1}) {
    prepare();
    // Written as test::st because the local Status named st hides the function of that name here.
    push_operator("VSUM", {op("VSUM"), in(J), test::st(COM)});
    push({'v', 't', {vv(3), in(J)}});
    const int32_t end = input_end("ESUM");
    st.clear();
    KRRWOE("VSUM  ", "ESUM  ", 0, kInput, end, start, eiflag, 0, st);
    EXPECT_EQ(top(st), eiflag == 0 ? "v t 6: VSUM in2 st1 vv3 in2 ESUM" : "E-UNEXPECTED OPERATIONS");
  }
}

TEST_F(OperatorHandlersTest, ConditionsJoinTheirOwner) {
  // The condition, BCOND and ECOND become records of the sum.
  push_operator("RSUM", {op("RSUM"), in(J), st(COM)});
  push_operator("BCOND");
  push({'l', 't', {rv(E), in(J), op("GT"), rv(B)}});
  int32_t next = input_end("ECOND");
  int32_t start = 0;
  Status st;
  KRRWOE("BCOND ", "ECOND ", 0, kInput, next, start, 0, 0, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(krstack().TPOPSK, 1);
  // The sum's 3 records, BCOND, the 4 of the condition and ECOND make 9. The condition has moved
  // from VESK to OESK, so no value is left.
  EXPECT_EQ(walk::oelsk(1), 9);
  EXPECT_EQ(decoded(1, krstack().TPOESK, /*oesk=*/true),
            "RSUM in2 st1 BCOND rv6 in2 GT rv3 ECOND");
  EXPECT_EQ(krstack().TPVTSK, 0);
  EXPECT_EQ(krstack().TPVESK, 0);

  // With the marks on, a BCE also gets the condition's complexity kind.
  prepare();
  push_operator("BCE");
  push_operator("BCOND");
  push({'l', 's', {rv(A), op("GT"), rv(B), op("AND"), rv(A), op("LT"), rv(C)}});
  next = input_end("ECOND");
  st.clear();
  KRRWOE("BCOND ", "ECOND ", 0, kInput, next, start, 1, 0, st);
  ASSERT_TRUE(st.blank()) << st;
  // BCE and BCOND, 7 records of the condition, ECOND and the information record make 11. The
  // information record is the letter of the condition's kind, s for this AND.
  EXPECT_EQ(walk::oelsk(1), 11);
  EXPECT_EQ(walk::oesk(krstack().TPOESK), "s   ");
  // Stops one record short of the top, because the information record is not a token that can be
  // decoded.
  EXPECT_EQ(decoded(1, krstack().TPOESK - 1, /*oesk=*/true),
            "BCE BCOND rv2 GT rv3 AND rv2 LT rv4 ECOND");

  // A condition directly inside parentheses or a function argument.
  for (const char* owner : {"(", "BFARG"}) {
    prepare();
    push_operator(owner);
    push_operator("BCOND");
    push({'l', 't', {rv(A), op("GT"), rv(B)}});
    next = input_end("ECOND");
    st.clear();
    KRRWOE("BCOND ", "ECOND ", 0, kInput, next, start, 0, 0, st);
    EXPECT_EQ(std::string(st.significant()), "E-Unexp OPSK at ECOND") << owner;
    EXPECT_TRUE(internal_error()) << owner;
  }
}

// With the marks on, the end of an IN construct sets its mark from its
// information record, which is not copied.
TEST_F(OperatorHandlersTest, InConstructMarks) {
  struct Case {
    const char* what;
    Value body;
    std::string information;
    std::string mark;
    std::string result;
  };
  const Value product{'r', 's', {rv(A), op("*"), rv(B)}, "    "};
  const Value negated{'r', 's', {op("RN"), rv(A), op("*"), rv(B)}, "N   "};
  const Value sum{'r', 'w', {rv(A), op("R+"), rv(B)}, "    "};
  const Case cases[] = {
      {"a product", product, "s   ", "Cs s", "r t 10: BCE BCOND rv2 GT rv3 ECOND rv2 * rv3 ECE"},
      {"a negated product", negated, "t   ", "CsNt",
       "r t 11: BCE BCOND rv2 GT rv3 ECOND RN rv2 * rv3 ECE"},
      {"a sum", sum, "t   ", "Cw t", "r t 10: BCE BCOND rv2 GT rv3 ECOND rv2 R+ rv3 ECE"},
  };
  for (const Case& c : cases) {
    prepare();
    push_operator("BCE", {op("BCE"), op("BCOND"), rv(A), op("GT"), rv(B), op("ECOND")});
    KRSTACK& s = krstack();
    // Adds the information record by hand behind ECOND, where the end of a condition would have
    // left it, and counts it as the operator's seventh record.
    walk::set_oesk(++s.TPOESK, c.information);
    walk::oelsk(s.TPOPSK) += 1;
    push(c.body);
    const int32_t next = input_end("ECE");
    int32_t start = 0;
    Status st;
    KRRWOE("BCE   ", "ECE   ", 0, kInput, next, start, 1, 0, st);
    // The length does not include the information record: 6 records of the header, 3 of the body
    // and ECE make 10. Its letter survives as the last character of the mark.
    EXPECT_EQ(top(st), c.result) << c.what;
    EXPECT_EQ(walk::eisk_text(1), c.mark) << c.what;
    EXPECT_EQ(krstack().TPOESK, 0) << c.what;
  }
  // Marks that disagree with the complexity kind.
  struct Mismatch {
    std::string mark;
    char kind;
  };
  // In the first pair the mark says the body is t while the value is s. Minus one has to be a
  // single term, and a negated value cannot be at sum level.
  for (const Mismatch& m : {Mismatch{"Ct s", 's'}, Mismatch{"N1  ", 's'}, Mismatch{"N   ", 'w'}}) {
    prepare();
    push_operator("(");
    push({'r', m.kind, {rv(A)}, m.mark});
    const int32_t next = input_end(")");
    int32_t start = 0;
    Status st;
    KRRWOE("(     ", ")     ", 0, kInput, next, start, 1, 0, st);
    EXPECT_EQ(std::string(st.significant()), "E-EC,EI mismatch") << m.mark;
  }
}

// With the marks on, a sum over a conditional body moves its condition
// out when it can.
TEST_F(OperatorHandlersTest, SumConditions) {
  struct Case {
    const char* what;
    // The tokens between BCOND and ECOND. The loop adds the rest of the conditional body around
    // them.
    std::vector<Tok> condition;
    // One letter, which becomes the last character of the mark. With s the condition is examined
    // as a conjunction and needs at least two parts, while with t it is moved whole or left where
    // it is.
    std::string information;
    std::string result;
  };
  // The sum's index is j (2); conditions on i (1) do not depend on it.
  const Case cases[] = {
      {"an independent condition: the sum goes inside",
       {rv(D), in(I), op("GT"), rv(B)},
       "t",
       "r t 14: BCE BCOND rv5 in1 GT rv3 ECOND RSUM in2 st1 rv6 in2 ESUM ECE"},
      {"a conjunction of an independent and a dependent part is split",
       {rv(D), in(I), op("GT"), rv(B), op("AND"), rv(E), in(J), op("GT"), rv(B)},
       "s",
       "r t 22: BCE BCOND rv5 in1 GT rv3 ECOND RSUM in2 st1 BCE BCOND rv6 in2 GT rv3 ECOND "
       "rv6 in2 ESUM ECE ECE"},
      {"parts in brackets",
       {op("("), rv(E), in(J), op("GT"), rv(B), op(")"), op("AND"), op("("), rv(D), in(I),
        op("LT"), rv(C), op(")")},
       "s",
       "r t 26: BCE BCOND ( rv5 in1 LT rv4 ) ECOND RSUM in2 st1 BCE BCOND ( rv6 in2 GT rv3 ) "
       "ECOND rv6 in2 ESUM ECE ECE"},
      {"a dependent condition that is no conjunction: the sum closes as any other",
       {rv(E), in(J), op("GT"), rv(B)},
       "t",
       "r t 14: RSUM in2 st1 BCE BCOND rv6 in2 GT rv3 ECOND rv6 in2 ECE ESUM"},
      {"a conjunction of dependent parts only",
       {rv(E), in(J), op("GT"), rv(B), op("AND"), rv(E), in(J), op("LT"), rv(C)},
       "s",
       "r t 19: RSUM in2 st1 BCE BCOND rv6 in2 GT rv3 AND rv6 in2 LT rv4 ECOND rv6 in2 ECE "
       "ESUM"},
      {"one dependent part", {op("("), rv(E), in(J), op("GT"), rv(B), op(")")}, "s",
       "E-Expected 2 or more sub-conditions"},
      {"a top-level OR",
       {rv(D), in(I), op("GT"), rv(B), op("OR"), rv(E), in(J), op("GT"), rv(B)},
       "s",
       "E-OR error"},
      {"a closing bracket too many",
       {rv(E), in(J), op(")"), op("AND"), rv(A)},
       "s",
       "E-DEPTH error"},
      {"an empty part",
       {rv(E), in(J), op("GT"), rv(B), op("AND"), op("AND"), rv(A)},
       "s",
       "E-DEPST error"},
  };
  for (const Case& c : cases) {
    prepare();
    push_operator("RSUM", {op("RSUM"), in(J), st(COM)});
    // Wraps the condition as BCE BCOND ... ECOND E(j) ECE. The body uses j, so the sum itself can
    // not be dropped.
    std::vector<Tok> body{op("BCE"), op("BCOND")};
    body.insert(body.end(), c.condition.begin(), c.condition.end());
    for (const Tok& t : {op("ECOND"), rv(E), in(J), op("ECE")}) body.push_back(t);
    push({'r', 't', body, "Ct " + c.information});
    const int32_t next = input_end("ESUM");
    int32_t start = 0;
    Status st;
    KRRWOE("RSUM  ", "ESUM  ", 0, kInput, next, start, 1, 0, st);
    EXPECT_EQ(top(st), c.result) << c.what;
    if (st.blank()) {
      EXPECT_EQ(krstack().TPOPSK, 0) << c.what;
      EXPECT_EQ(krstack().TPOESK, 0) << c.what;
      EXPECT_EQ(krstack().TPVESK, walk::velsk(1)) << c.what;
      // A sum directly behind ECOND in the expected text means the condition was moved out. The
      // value is then conditional and keeps the mark of the body. If the sum closed as usual, the
      // condition is inside it and the mark must be blank.
      const bool moved = c.result.find("ECOND RSUM") != std::string::npos;
      EXPECT_EQ(walk::eisk_text(1), moved ? "Ct " + c.information : "    ") << c.what;
    }
  }
}

}  // namespace
}  // namespace morvick
