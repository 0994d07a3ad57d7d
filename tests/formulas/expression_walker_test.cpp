// The expression walker KRRWOV2 on token streams written with the writers:
// the statements it rebuilds (printed back through KRCNDM2), its failures,
// the arithmetic-error search, the replay layout of the arithmetic-error
// report, and the priorities of KRPREC.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_walker.h"
#include "formulas/walk_stacks.h"
#include "runenv/status.h"
#include "tests/formulas/walk_test.h"

namespace morvick {
namespace {

using namespace test;

// Must be a value that no case passes as a real base. A small negative number would not do:
// EntryChecks passes -2 to have it refused.
constexpr int32_t kAtEnd = INT32_MIN;  // the output base at the end of the input

// How a stream is walked.
struct Setting {
  // The defaults walk a formula for "kvzx" with all variables kept and integer typing off, so a
  // case names only what it changes.
  std::string caller = "kvzx";
  std::string type = "fm";
  // One character for each variable of the model, by number: 'k' keeps it and 'o' omits it. "kok"
  // omits variable 2, which prints as q.
  std::string keep = "kkk";
  std::string check_fix = "check";
  int32_t intflag = 0;
  // Chooses what a division by a known zero does: with 1 the walk ends with a blank status and
  // only the stop flag set, with 0 it fails.
  int32_t zero_division = 0;
  int32_t base = kAtEnd;
};

// What a walk left.
struct Walked {
  // Empty when the status was blank, so comparing with "" means that there was neither an error
  // nor a warning.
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
  // Walks with a search left at its defaults, for the tests that do not look for an arithmetic
  // error.
  Walked walk(const std::vector<Tok>& tokens, const Setting& s = {}) {
    ArithmeticErrorSearch off;
    return walk(tokens, s, off);
  }

  // Loads the tokens, readies the stacks, walks, and then prints what the walk wrote. A search
  // passed in is changed by the walk: found, error_top and the two record counts are read from it
  // afterwards.
  Walked walk(const std::vector<Tok>& tokens, const Setting& s, ArithmeticErrorSearch& search) {
    const int32_t n = load_vesk(tokens);
    Status st;
    prepare_walker_stacks(st);
    EXPECT_TRUE(st.blank()) << st;
    Walked w;
    w.output_end = -7;  // not set by every walk
    // By default the output goes behind the input: n input records and base n put the first output
    // record at n + 1. The walker can then add parentheses without reaching records it has yet to
    // read.
    const int32_t base = s.base == kAtEnd ? n : s.base;
    KRRWOV2(s.caller, s.type, 0, s.check_fix, 1, n, s.keep, s.zero_division, w.stop, base,
            w.output_start, w.output_end, 1, w.nquant, model_.walk(), s.intflag, search, st);
    w.status = st.blank() ? "" : std::string(st.significant());
    // Taken before the statement is printed, so that it tells of the walk and not of trouble in
    // the printer.
    w.internal = internal_error();
    // The text covers everything written, with quantifiers and begin and end operators, and not
    // only output_start to output_end. After a failure it stays empty.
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
  // For the update row only: variable 2 is omitted here, but the stream does not use it.
  const Setting update{.type = "ud", .keep = "kok"};
  // The texts show structure through brackets. Operators of equal rank group from the left, so A ^
  // B ^ C becomes {[A]^[B]}^{C}, where the walker has put parentheses round both operands of each
  // power. An omitted variable in an equation leaves no records: q + p comes back as p. A formula
  // with RAS_MATRIX is not analysed, so even two operators in a row are copied.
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
    // Rows that succeed follow rows with an internal error, so the error mark must be cleared
    // before each walk.
    fresh();
    const Walked w = walk(c.tokens, c.setting);
    const std::string got = w.status.front() == 'E' ? w.status : w.text;
    EXPECT_EQ(got, c.text) << c.what;
    EXPECT_EQ(w.internal, c.internal) << c.what;
  }
}

// The six tokens take one record each and EFM is record 5. The walk reduces the whole formula,
// leaving no operator and one value type, and fails only because record 6 is still unread.
TEST_F(ExpressionWalkerTest, EndOperatorNotLastWritesTheCounts) {
  const Walked w = walk({op("BFM"), rv(X), op(":="), rv(A), op("EFM"), rv(B)});
  EXPECT_EQ(w.status, "E-problem at EEQ");
  EXPECT_TRUE(wrote("TPOPSK=0, TPVTSK=1"));
  EXPECT_TRUE(wrote("NEALL=0, NQUANT=0"));
  EXPECT_TRUE(wrote("NXTPOS=6, RDEND=6"));
  EXPECT_EQ(banners(), 1);
  // A single trace entry shows that KRRWOV2 raised the error itself and not one of the routines it
  // calls.
  EXPECT_EQ(traces(), std::vector<std::string>{"KRRWOV2"});
}

TEST_F(ExpressionWalkerTest, FailuresWithoutBanner) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    std::string status;
  };
  const Case cases[] = {
      {"no begin operator", {rv(X), op(":="), rv(A), op("EFM")}, "E-BEQ operator expected"},
      {"an operator where an operand is expected",
       {op("BFM"), rv(X), op(":="), op("R+"), rv(A), op("EFM")},
       "E-Invalid operator for state 1: R+"},
      {"a token that is no operand",
       {op("BFM"), rv(X), op(":="), st(COM), op("EFM")},
       "E-Invalid token type"},
      {"an operator that no handler reduces",
       {op("BFM"), rv(X), op(":="), op("("), rv(A), op("("), op("EFM")},
       "E-Invalid use of an operation"},
  };
  // The check after the loop reads the output of the last walk, since fresh() runs before each
  // row. The row with the second "(" must therefore stay last.
  for (const Case& c : cases) {
    fresh();
    const Walked w = walk(c.tokens);
    EXPECT_EQ(w.status, c.status) << c.what;
    EXPECT_FALSE(w.internal) << c.what;
    // These failures are faults of the statement, not of the program: they leave a trace entry but
    // neither a banner nor the internal error mark.
    EXPECT_EQ(banners(), 0) << c.what;
    EXPECT_EQ(traces(), std::vector<std::string>{"KRRWOV2"}) << c.what;
  }
  // The operator that no handler reduces is named first.
  EXPECT_TRUE(wrote(R"([TOPOP="("])"));
}

TEST_F(ExpressionWalkerTest, EntryChecks) {
  struct Case {
    const char* what;
    Setting setting;
    std::string kind;
    std::string status;
  };
  // Each row has one wrong value and the rest valid, "divz" included, so the status can come only
  // from the check that the row names.
  const Case cases[] = {
      {"caller", {.caller = "zx"}, "divz", "E-unexpected caller: zx"},
      {"check or fix", {.check_fix = "mend"}, "divz", "E-Unexpected CheckFixACTION:mend"},
      {"search kind", {}, "log2", "E-Unexpected ArithErrorType: log2"},
      {"negative output base", {.base = -2}, "divz", "E-Negative output or index base"},
  };
  for (const Case& c : cases) {
    fresh();
    ArithmeticErrorSearch search;
    search.on = 1;
    search.kind = c.kind;
    const Walked w = walk({op("BFM"), rv(X), op(":="), rv(A), op("EFM")}, c.setting, search);
    EXPECT_EQ(w.status, c.status) << c.what;
    EXPECT_TRUE(w.internal) << c.what;
  }
  // "fix" and "check" set the walk mode.
  fresh();
  // The two walks run without fresh() between them: the second must set AreFixing back to 0
  // itself, or the mode of one walk would pass to the next.
  walk({op("BFM"), rv(X), op(":="), rv(A), op("EFM")}, {.check_fix = "fix"});
  EXPECT_EQ(krrw().AreFixing, 1);
  walk({op("BFM"), rv(X), op(":="), rv(A), op("EFM")});
  EXPECT_EQ(krrw().AreFixing, 0);
}

TEST_F(ExpressionWalkerTest, FixModeMakesScalarMultiplication) {
  // A times p is a coefficient times a variable, written with the plain "*". Fix mode turns that
  // operator into "SM"; check mode takes no such mixture and refuses the value types.
  const std::vector<Tok> equation{op("BEQ"), rv(A), op("*"), vv(1), op("V-"), vv(2), op("EEQ")};
  const Walked fixed = walk(equation, {.caller = "kovra", .type = "eq", .check_fix = "fix"});
  EXPECT_EQ(fixed.status, "");
  EXPECT_EQ(fixed.text, "A * p - q");
  // The printed text cannot show the change, as "*" and "SM" both print as an asterisk. The
  // records have to be decoded.
  EXPECT_EQ(decoded(fixed.output_start, fixed.output_end), "rv2 SM vv1 V- vv2");
  fresh();
  const Walked checked = walk(equation, {.caller = "kovra", .type = "eq"});
  EXPECT_EQ(checked.status, "E-Unexpected value types");
}

TEST_F(ExpressionWalkerTest, OutputStartAndEnd) {
  // A quantified update: the output runs from the body's first record for
  // the body's length at the first EALL, the quantifiers and the begin and
  // end operators around it.
  const Walked u = walk({op("BUD"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="), rv(E),
                         in(I), op("EALL"), op("EUD")},
                        {.type = "ud"});
  // The 11 input records put the output at 12 to 22: BUD, ALL, i and COM at 12 to 15, the body at
  // 16 to 20, EALL and EUD at 21 and 22. The range returned is 16 to 20.
  ASSERT_EQ(u.status, "");
  EXPECT_EQ(u.nquant, 1);
  EXPECT_EQ(decoded(u.output_start, u.output_end), "rv5 in1 := rv6 in1");
  EXPECT_EQ(decoded(12, krstack().TPVESK), "BUD ALL in1 st1 rv5 in1 := rv6 in1 EALL EUD");
  // An equation's output start moves past "BEQ" too.
  fresh();
  // Five records go in, so BEQ is written at 6 and the range is 7 to 9, with EEQ at 10 outside it.
  const Walked e = walk({op("BEQ"), vv(1), op("V+"), vv(2), op("EEQ")}, {.type = "sm"});
  ASSERT_EQ(e.status, "");
  EXPECT_EQ(decoded(e.output_start, e.output_end), "vv1 V+ vv2");
  // At "EFM" (and "EBS") the output start is not moved past the begin
  // operator: the range then begins one record early.
  fresh();
  const Walked q = walk({op("BFM"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="), rv(E),
                         in(I), op("EALL"), op("EFM")});
  ASSERT_EQ(q.status, "");
  EXPECT_EQ(decoded(q.output_start, q.output_end), "st1 rv5 in1 := rv6");
  fresh();
  const Walked f = walk({op("BFM"), rv(X), op(":="), rv(A), op("EFM")});
  ASSERT_EQ(f.status, "");
  EXPECT_EQ(f.output_start, 6);
  EXPECT_EQ(decoded(f.output_start, f.output_end), "BFM rv1 :=");
}

TEST_F(ExpressionWalkerTest, OmittedVariableInAnEquation) {
  // The zero term has no records; the closed equation is a term.
  const Walked w = walk({op("BEQ"), vv(2), op("EEQ")},
                        {.caller = "kovra", .type = "eq", .keep = "kok"});
  ASSERT_EQ(w.status, "");
  EXPECT_EQ(decoded(4, krstack().TPVESK), "BEQ EEQ");
  // The single value type left must be that of a variable term even though the term has no
  // records; otherwise the equation could not be closed.
  EXPECT_EQ(walk::vt(1), 'v');
  // An end one below the start is how an empty range is given: its length, end - start + 1, is 0.
  EXPECT_EQ(w.output_end, w.output_start - 1);
}

TEST_F(ExpressionWalkerTest, DivisionByKnownZero) {
  // In an update an omitted variable is the value 0.
  const std::vector<Tok> update{op("BUD"), rv(X), op(":="), rv(A), op("/"), vv(2), op("EUD")};
  // The status stays blank on this path, so a caller has to look at the stop flag to learn that
  // the statement was not finished.
  const Walked on = walk(update, {.type = "ud", .keep = "kok", .zero_division = 1});
  EXPECT_EQ(on.status, "");
  EXPECT_EQ(on.stop, 1);
  // Still the value set before the walk: output_end is not written when the walk stops early, and
  // must not be used then.
  EXPECT_EQ(on.output_end, -7);
  EXPECT_FALSE(on.internal);
  fresh();
  const Walked off = walk(update, {.type = "ud", .keep = "kok"});
  EXPECT_EQ(off.status, "E-Division by zero");
  EXPECT_EQ(off.stop, 1);
  EXPECT_TRUE(off.internal);
  // The first entry is the routine that found the zero divisor, the second the walker that passed
  // the failure on.
  EXPECT_EQ(traces(), (std::vector<std::string>{"KRRWOB", "KRRWOV2"}));
}

TEST_F(ExpressionWalkerTest, RasMatrixFormulaCopied) {
  const std::vector<Tok> tokens{op("BFM"), rv(X),      op(":="),    fn("RAS_MATRIX"),
                                op("("),   op("BFARG"), rv(A),      op("/"),
                                rv(B),     op("EFARG"), op(")"),    op("EFM")};
  ArithmeticErrorSearch search;
  // The search asks for the first division, and the formula contains A / B. It still finds
  // nothing, because a copied formula has no operations reduced and so none counted.
  search.on = 1;
  search.kind = "divz";
  search.div_no = 1;
  const Walked w = walk(tokens, {}, search);
  ASSERT_EQ(w.status, "");
  EXPECT_EQ(search.found, 0);
  // There are 12 tokens; 11 take one record each and the long name 4.
  const int32_t n = 15;  // RAS_MATRIX takes 4 records
  EXPECT_EQ(w.output_end, 2 * n);
  EXPECT_EQ(krstack().TPVESK, 2 * n);
  // With base n, input record k must appear unchanged at n + k. VESK is indexed from 0, hence the
  // 1 taken off on both sides.
  for (int32_t k = 1; k <= n; ++k)
    EXPECT_EQ(krstack().VESK[static_cast<std::size_t>(n + k - 1)],
              krstack().VESK[static_cast<std::size_t>(k - 1)]);
  // Copied over its own input, the records come out as they were.
  fresh();
  // Output 2 to 16 overlaps input 1 to 15, one record further on. Copied singly from the front,
  // record 1 would overwrite record 2 before it was read and so spread through the whole range.
  const Walked over = walk(tokens, {.base = 1});
  ASSERT_EQ(over.status, "");
  EXPECT_EQ(decoded(2, over.output_end), "BFM rv1 := RAS_MATRIX ( BFARG rv2 / rv3 EFARG ) EFM");
}

TEST_F(ExpressionWalkerTest, InputFromAScratchUnit) {
  const int32_t unit = scratch_unit();
  int32_t pos = 1;
  for (const Tok& t : {op("BFM"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="), rv(A),
                       op("*"), op("("), rv(E), in(I), op("R+"), rv(B), op(")"), op("EALL"),
                       op("EFM")}) {
    int32_t nrec = 0;
    KRTTK1(unit, TokenArray(TextArraySpan(), "MMREC"), pos, t.tktp, t.tkint, t.tkcha, nrec, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    // A token may take more than one record, so the position moves by the count the writer
    // returns. After the loop it is the next free record, and the input ends at pos - 1.
    pos += nrec;
  }
  // The statement has 17 records, more than the 10 asked for here, so the walk also has to cope
  // with output longer than that.
  make_vesk(10);
  prepare_walker_stacks(st_);
  ArithmeticErrorSearch search;
  int32_t stop = 0, start = 0, end = 0, nquant = 0;
  // The base can be 0 because the input is on the unit and not in VESK: no unread record can be
  // overwritten.
  KRRWOV2("kvzx", "fm", unit, "check", 1, pos - 1, "kkk", 0, stop, 0, start, end, 1, nquant,
          model_.walk(), 0, search, st_);
  ASSERT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(decoded(1, krstack().TPVESK),
            "BFM ALL in1 st1 rv5 in1 := rv2 * ( rv6 in1 R+ rv3 ) EALL EFM");
  EXPECT_EQ(printed(1, krstack().TPVESK), "(ALL,i,COM) D(i) = A * {E(i) + B}");
}

TEST_F(ExpressionWalkerTest, SearchStopsAtTheNthOperation) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    std::string kind;
    int32_t target;
    int32_t left_records;
    std::string left;  // printed
    std::string right;
  };
  // Grouped from the left this is (A / B) / (C + A). The first division is reduced first, and its
  // three records A, / and B are then the numerator of the second.
  const std::vector<Tok> quotients{op("BFM"), rv(X), op(":="), rv(A), op("/"), rv(B),
                                   op("/"), op("("), rv(C), op("R+"), rv(A), op(")"), op("EFM")};
  // When A ^ 2 is reduced, both operands get parentheses: (A)^(2) has 7 records, the left operand
  // of the second power. The plus then ends that chain, so the third power has just C on its left.
  const std::vector<Tok> powers{op("BFM"), rv(X), op(":="), rv(A), op("^"), rc("2"),
                                op("^"), rv(B), op("R+"), rv(C), op("^"), rv(A), op("EFM")};
  // A call counts when its closing bracket is reached. SQRT is therefore met before the LOGE round
  // it, and that LOGE is number 1 because it closes before the second LOGE begins.
  const std::vector<Tok> nested{op("BFM"), rv(X), op(":="), fn("LOGE"), op("("), op("BFARG"),
                                fn("SQRT"), op("("), op("BFARG"), rv(A), op("EFARG"), op(")"),
                                op("EFARG"), op(")"), op("*"), fn("LOGE"), op("("),
                                op("BFARG"), rv(B), op("EFARG"), op(")"), op("EFM")};
  // The "C +" before the call puts records in the output that are not part of the argument, so a
  // right operand reaching too far back would show.
  const auto call = [](const std::string& name) {
    return std::vector<Tok>{op("BFM"), rv(X), op(":="), rv(C), op("R+"), fn(name), op("("),
                            op("BFARG"), rv(A), op("/"), rv(B), op("EFARG"), op(")"),
                            op("EFM")};
  };
  const Case cases[] = {
      {"the first division", quotients, "divz", 1, 1, "A", "B"},
      {"the second division: the first is its numerator; the divisor's brackets come back "
       "when the quotient is rebuilt",
       quotients, "divz", 2, 3, "A / B", "C + A"},
      {"the first power", powers, "power", 1, 1, "A", "2"},
      {"the second power groups from the left", powers, "power", 2, 7, "{A}^{2  }", "B"},
      {"the third power", powers, "power", 3, 1, "C", "A"},
      {"LOGE at its closing bracket", call("LOGE"), "loge", 1, 0, "", "A / B"},
      {"LOG10", call("LOG10"), "log10", 1, 0, "", "A / B"},
      {"SQRT", call("SQRT"), "sqrt", 1, 0, "", "A / B"},
      {"LOGNORMAL", call("LOGNORMAL"), "logn", 1, 0, "", "A / B"},
      {"CUMLOGNORMAL", call("CUMLOGNORMAL"), "clogn", 1, 0, "", "A / B"},
      {"nested calls count at their own brackets: SQRT inside LOGE", nested, "sqrt", 1, 0, "",
       "A"},
      {"the outer LOGE comes first", nested, "loge", 1, 0, "", "SQRT{A}"},
      {"then the second LOGE", nested, "loge", 2, 0, "", "B"},
  };
  for (const Case& c : cases) {
    fresh();
    ArithmeticErrorSearch search;
    search.on = 1;
    search.kind = c.kind;
    // Far more operations than any stream here has, so that no count but the one set below can be
    // reached.
    search.div_no = search.power_no = search.log10_no = search.loge_no = search.sqrt_no =
        search.lognormal_no = search.cumlognormal_no = 99;
    if (c.kind == "divz") search.div_no = c.target;
    if (c.kind == "power") search.power_no = c.target;
    if (c.kind == "loge") search.loge_no = c.target;
    if (c.kind == "log10") search.log10_no = c.target;
    if (c.kind == "sqrt") search.sqrt_no = c.target;
    if (c.kind == "logn") search.lognormal_no = c.target;
    if (c.kind == "clogn") search.cumlognormal_no = c.target;
    const Walked w = walk(c.tokens, {}, search);
    ASSERT_EQ(w.status, "") << c.what;
    ASSERT_EQ(search.found, 1) << c.what;
    const int32_t e = search.error_top;
    // The operands are the last records written, left before right, with the operator not among
    // them. With 7 left records and 1 right one, the left operand lies at e - 7 to e - 1 and the
    // right one at e.
    EXPECT_EQ(e, krstack().TPVESK) << c.what;
    EXPECT_EQ(search.left_records, c.left_records) << c.what;
    const int32_t l = search.left_records;
    const int32_t r = search.right_records;
    // A function call has no left operand and gives 0 records, which would be an empty range to
    // print.
    if (l > 0) {
      EXPECT_EQ(printed(e - r - l + 1, e - r), c.left) << c.what;
    }
    EXPECT_EQ(printed(e - r + 1, e), c.right) << c.what;
  }
}

TEST_F(ExpressionWalkerTest, SearchBeyondTheLastOperation) {
  ArithmeticErrorSearch search;
  search.on = 1;
  search.kind = "divz";
  // The formula has one division, so the second is never met. The walk must then run to its end
  // and rebuild the statement as if no search were on.
  search.div_no = 2;
  // A wanted number counts only for the kind in search.kind. The formula does have a first power,
  // so stopping there would show up as found = 1.
  search.power_no = 1;  // not the kind searched
  const Walked w = walk({op("BFM"), rv(X), op(":="), rv(A), op("^"), rv(B), op("/"), rv(C),
                         op("EFM")},
                        {}, search);
  EXPECT_EQ(w.status, "");
  EXPECT_EQ(search.found, 0);
  EXPECT_EQ(search.error_top, 0);
  EXPECT_EQ(w.text, "X = {[A]^[B]} / C");
}

// The arithmetic-error report replays N records held in VESK(1..N).
TEST_F(ExpressionWalkerTest, ReplayLayout) {
  const std::vector<Tok> tokens{op("BFM"), rv(X), op(":="), rv(A), op("^"),
                                rc("2"),   op("R+"), rv(B), op("EFM")};
  // Calls KRRWOV2 without walk(), and so without its call of prepare_walker_stacks. A base below 0
  // stands for the end of the input.
  const auto replay = [&](int32_t base, int32_t target, Status& st) {
    const int32_t n = load_vesk(tokens, 90);
    ArithmeticErrorSearch search;
    search.on = 1;
    search.kind = "power";
    search.power_no = target;
    int32_t stop = 0, start = 0, end = 0, nquant = 0;
    KRRWOV2("kvzx", "fm", 0, "check", 1, n, "kkk", 0, stop, base < 0 ? n : base, start, end, 1,
            nquant, model_.walk(), 0, search, st);
    return search.found;
  };
  Status st;
  // There is only one power, so target 5 is never met and the whole statement is rebuilt, from
  // record 10 on as the input has 9.
  EXPECT_EQ(replay(-1, 5, st), 0);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(printed(10, krstack().TPVESK), "X = {A}^{2  } + B");
  // With the output base at the start, the parentheses round the power
  // reach the records of "+ B" before they are read.
  fresh();
  Status over;
  // BFM, X and := go to records 2 to 4, and (A)^(2) needs 7 more, 5 to 11. The power is reduced
  // once the plus at record 7 is read, when B at 8 and EFM at 9 are still unread, so the walk has
  // to refuse.
  replay(1, 5, over);
  EXPECT_EQ(std::string(over.significant()), "E-Output reached unread tokens");
  EXPECT_TRUE(internal_error());
  // Two searches in one process: the stacks are kept and their tops reset.
  fresh();
  Status first, second;
  // Both searches stop in the middle of the formula and leave the stacks half used. The second
  // succeeds only if it starts from empty ones.
  EXPECT_EQ(replay(-1, 1, first), 1);
  EXPECT_EQ(replay(-1, 1, second), 1);
  EXPECT_TRUE(first.blank()) << first;
  EXPECT_TRUE(second.blank()) << second;
  EXPECT_EQ(krstack().MMOPSK, 10000);
}

TEST_F(ExpressionWalkerTest, SearchStacksGrowAndAreKept) {
  Status st;
  // One stack is made too small and one larger than needed. The first must grow to 10000 entries,
  // while the second keeps its 20000 and is not cut down.
  KRAOPK('p', 20, 20, st);
  KRAVTK('p', 20000, 20000, st);
  // Stands for what an unfinished walk leaves behind; preparing the stacks must set the top back
  // to 0.
  krstack().TPOPSK = 7;
  prepare_walker_stacks(st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(krstack().MMOPSK, 10000);
  EXPECT_EQ(krstack().MMVTSK, 20000);
  EXPECT_EQ(krstack().MMMOSK, 10000);
  EXPECT_EQ(krstack().MMINSK, 10000);
  EXPECT_EQ(krstack().MMOESK, 10000);
  EXPECT_EQ(krzxim().MMFNSK, 10000);
  EXPECT_EQ(krstack().TPOPSK, 0);
}

TEST_F(ExpressionWalkerTest, Priorities) {
  struct Case {
    std::string name;
    int32_t priority;
  };
  // A smaller number binds tighter: "^" at 5 comes before "RN" at 10, so -A^B is the negative of
  // the power. An end operator ranks just below its begin operator, as ")" 100 and "(" 102: it is
  // high enough to close everything inside the pair, yet does not pass the opening one.
  const Case cases[] = {
      {"^", 5},      {"RN", 10},    {"VN", 10},    {"RP", 20},    {"VP", 20},    {"*", 40},
      {"/", 40},     {"SM", 40},    {"R-", 60},    {"V-", 60},    {"R+", 70},    {"V+", 70},
      {"LT", 72},    {"LE", 72},    {"EQ", 72},    {"NE", 72},    {"GT", 72},    {"GE", 72},
      {"NOT", 74},   {"AND", 76},   {"OR", 78},    {"ECE", 80},   {"ESUM", 80},  {"EMAXS", 80},
      {"EMINS", 80}, {"EPROD", 82}, {"RPROD", 88}, {"BCE", 90},   {"RSUM", 90},  {"VSUM", 90},
      {"VSU(", 90},  {"MAXS", 90},  {"MINS", 90},  {")", 100},    {"(", 102},    {"ECOND", 105},
      {"BCOND", 106}, {"EFARG", 111}, {"BFARG", 112}, {":=", 113}, {"EALL", 120}, {"ALL", 130},
      {"EEQ", 140},  {"EFM", 140},  {"EUD", 140},  {"EBS", 140},  {"BEQ", 150},  {"BFM", 150},
      {"BUD", 150},  {"BBS", 150},
  };
  for (const Case& c : cases) {
    Status st;
    EXPECT_EQ(KRPREC(fixed(c.name, 6), st), c.priority) << c.name;
    EXPECT_TRUE(st.blank()) << c.name;
  }
  struct Bad {
    std::string name;
    std::string status;
  };
  // "IN" and "ISUM" can occur in token streams but have no priority, which is how a walk over a
  // stray "IN" comes to fail. A name must start in the first column and leave at least one blank
  // of the six, so " ^    " and "BFARGS" are length errors.
  const Bad bad[] = {
      {"IN    ", "E-Unknown operator: IN"},
      {"ISUM  ", "E-Unknown operator: ISUM"},
      {" ^    ", "E-Length error for ' ^    '"},
      {"BFARGS", "E-Length error for 'BFARGS'"},
  };
  for (const Bad& b : bad) {
    fresh();
    Status st;
    // The value returned on failure is below every valid priority, so it cannot be taken for one;
    // the status tells which name was refused.
    EXPECT_EQ(KRPREC(b.name, st), -1000) << b.name;
    EXPECT_EQ(std::string(st.significant()), b.status);
    EXPECT_EQ(banners(), 1) << b.name;
    EXPECT_EQ(traces(), std::vector<std::string>{"KRPREC"}) << b.name;
  }
}

}  // namespace
}  // namespace morvick
