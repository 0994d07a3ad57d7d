// The set-expression evaluator KVSTEXP and the operand texts of KVSTEXP1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/tables/set_fixtures.h"
#include "tests/support/store_statements.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::kClose;
using test::kComplement;
using test::kDisjoint;
using test::kIntersect;
using test::kOpen;
using test::kRelative;
using test::kUnion;
using test::singleton;

// Sets 1-7 and the result set 8, whose names go after theirs.
constexpr int32_t A = 1, B = 2, C = 3, X = 4, Y = 5, Z = 6, W = 7, R = 8;

// Fixture for KVSTEXP: sets() loads the operands, define() gives set R its expression, and
// evaluate() runs it. They have to be called in that order, since the expression refers to the
// loaded sets and evaluate() reads both from the shared tables.
class SetExpressionTest : public test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    sets();
  }

  // B spells its first name "C" while A, X, Y and Z have "c", so results and messages show which
  // operand a name was taken from. R is loaded empty, and the last argument leaves room for the
  // names of its result.
  static void sets() {
    test::load_sets({{"A", {"a", "b", "c"}},
                     {"B", {"C", "d", "e"}},
                     {"C", {"a", "x"}},
                     {"X", {"a", "b", "c", "d"}},
                     {"Y", {"b", "c"}},
                     {"Z", {"c"}},
                     {"W", {"d"}},
                     {"R", {}}},
                    20);
  }

  // Set R defined by terms (with singleton names); stacks as asked.
  static void define(const std::vector<int32_t>& terms, const std::vector<std::string>& names = {},
                     bool minimal = false) {
    // The lists have one entry for each set up to R. The entries of the other sets stay empty, so
    // the terms of R are the only ones in the table.
    std::vector<std::vector<int32_t>> all(R);
    std::vector<std::vector<std::string>> singles(R);
    all[R - 1] = terms;
    singles[R - 1] = names;
    test::load_expressions(zxinc5().MMNST, all, singles);
    Status st;
    KVBAS1_KVASETEXPSTACK(minimal, st);
    ASSERT_FALSE(st.failed()) << st;
  }

  // The size starts at -99, which no evaluation can give, so a size that was never set is noticed.
  struct Outcome {
    bool done = false;
    std::string error_type;
    int32_t size = -99;
    Status st;
  };

  // Runs the expression of R with an empty checked statement. Names and just_size choose the mode:
  // with both false the names are still compared but not stored, and with just_size true the size
  // is worked out by arithmetic alone.
  static Outcome evaluate(std::string_view caller = "kv", bool names = true, bool just_size = false,
                          int32_t eltun = 0, int32_t report_unit = 0) {
    Outcome out;
    // Filled with x so that the tests see whether KVSTEXP writes the error type over the whole
    // text.
    std::string error_type(20, 'x');
    const ZXINC5& z = zxinc5();
    KVSTEXP(caller, R, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, eltun, names, just_size,
            report_unit, {}, out.done, error_type, out.size, out.st);
    out.error_type = std::string(sig(error_type));
    // KVSTEXP hands the size back without the test relying on SSZ being set. It is stored here so
    // that names_of(R) knows how many names to read; for "kr" the names are in the scratch file
    // and this is not needed.
    if (out.done && names && caller == "kv") zxinc5().SSZ[R - 1] = out.size;
    return out;
  }

  static bool internal_error() { return qxbas1().internal_error != 0; }
};

// One expression and the names it must give, in order and in spelling. Singleton(n) in the terms
// stands for the n-th entry of singletons, counted from 1.
struct NamesCase {
  const char* what;
  std::vector<int32_t> terms;
  std::vector<std::string> singletons;
  std::vector<std::string> expected;
};

// The bracket cases differ from their neighbours just in grouping. X - Y - W goes {a, b, c, d} to
// {a, d} to {a}, while X - (Y - Z) first makes {b} and so leaves {a, c, d}. The singleton case
// adds "q" to A and then removes "B", which matches "b" because case is ignored.
std::vector<NamesCase> names_cases() {
  return {
      {"union: L, then R's new names in order", {A, kUnion, B}, {}, {"a", "b", "c", "d", "e"}},
      {"union the other way", {B, kUnion, A}, {}, {"C", "d", "e", "a", "b"}},
      {"intersection keeps L's order and spelling", {B, kIntersect, X}, {}, {"C", "d"}},
      {"relative complement needs no subset", {A, kRelative, B}, {}, {"a", "b"}},
      {"complement of a subset", {X, kComplement, Y}, {}, {"a", "d"}},
      {"left to right", {X, kComplement, Y, kComplement, W}, {}, {"a"}},
      {"brackets first", {X, kComplement, kOpen, Y, kComplement, Z, kClose}, {}, {"a", "c", "d"}},
      {"relative, left to right", {X, kRelative, Y, kRelative, Z}, {}, {"a", "d"}},
      {"relative, brackets", {X, kRelative, kOpen, Y, kRelative, Z, kClose}, {}, {"a", "c", "d"}},
      {"disjoint union", {A, kDisjoint, W}, {}, {"a", "b", "c", "d"}},
      {"singletons", {A, kUnion, singleton(1), kComplement, singleton(2)}, {"q", "B"},
       {"a", "c", "q"}},
      {"nested brackets", {kOpen, kOpen, A, kUnion, C, kClose, kIntersect, X, kClose}, {},
       {"a", "b", "c"}},
      {"empty result", {Y, kIntersect, W}, {}, {}},
      {"one set", {C}, {}, {"a", "x"}},
  };
}

// Every case gives the same names with the normal stacks and with the
// minimal ones, which then grow one need at a time.
TEST_F(SetExpressionTest, NamesOfTheResult) {
  for (const bool minimal : {false, true}) {
    for (const NamesCase& c : names_cases()) {
      SCOPED_TRACE(std::string(c.what) + (minimal ? " (minimal stacks)" : ""));
      // The context is reset for each case so that stacks grown by one expression cannot hide a
      // failure to grow in the next. The set-up has to be repeated after it, with the sets loaded
      // before the expression.
      reset_context();
      qxrcon(run_control::output_state) = 'n';
      set_compiler_code();
      sets();
      define(c.terms, c.singletons, minimal);
      const Outcome out = evaluate();
      ASSERT_TRUE(out.done) << out.st;
      EXPECT_TRUE(out.st.blank()) << out.st;
      EXPECT_EQ(out.size, static_cast<int32_t>(c.expected.size()));
      EXPECT_EQ(test::names_of(R), c.expected);
      if (minimal) {
        // Holds even for the expression that is a single set.
        EXPECT_GE(kvbas1().DimSetExpStack, 2);
      }
    }
  }
}

TEST_F(SetExpressionTest, MinimalStacksGrowToExactlyWhatIsNeeded) {
  define({kOpen, X, kRelative, kOpen, Y, kRelative, Z, kClose, kClose}, {}, true);
  const Outcome out = evaluate();
  ASSERT_TRUE(out.done) << out.st;
  const KVBAS1& b = kvbas1();
  EXPECT_EQ(b.DimSetExpStack, 3);     // X, Y, Z at once
  EXPECT_EQ(b.DimSetExpOpStack, 5);   // B ( ( \ ... then ( \ on top
  EXPECT_EQ(b.DimSetExpEltStack, 8);  // 4 + 2 + 1 names, 1 built above them
}

TEST_F(SetExpressionTest, SizeOnlyAddsAndSubtractsWithoutComparingNames) {
  // Evaluated with names, A + B would be refused for the shared "c". In this mode the caller
  // answers for the operands being disjoint or contained, and a wrong claim gives a wrong size
  // without an error.
  define({A, kDisjoint, B, kComplement, C});  // A and B share "c"; C is not inside
  const Outcome out = evaluate("kv", false, true);
  ASSERT_TRUE(out.done) << out.st;
  EXPECT_EQ(out.size, 3 + 3 - 2);
}

TEST_F(SetExpressionTest, SizeWithoutStoringNames) {
  define({A, kUnion, B});
  const Outcome out = evaluate("kv", false);
  ASSERT_TRUE(out.done) << out.st;
  // Five and not six, because "c" and "C" are recognised as one name even though nothing is
  // stored.
  EXPECT_EQ(out.size, 5);
  // The first place reserved for R is still blank.
  EXPECT_EQ(zxinc3().STEL[zxinc5().ELAD[R - 1] - 1], std::string(12, ' '));
}

// The expression of set 3 starts after the 5 terms of set 1 (set 2 has
// none), and its singletons after set 1's.
TEST_F(SetExpressionTest, ExpressionOfALaterSetIsFoundAfterThoseBefore) {
  std::vector<std::vector<int32_t>> all(R);
  std::vector<std::vector<std::string>> singles(R);
  all[0] = {kOpen, A, kUnion, singleton(1), kClose};
  singles[0] = {"zz"};
  // Singleton(1) here means the first singleton of R itself. If those of the earlier set were not
  // skipped, "zz" would be taken and the intersection would be empty. The result is "b" and not
  // "B", since the spelling comes from the left operand.
  all[R - 1] = {A, kIntersect, singleton(1)};
  singles[R - 1] = {"B"};
  test::load_expressions(zxinc5().MMNST, all, singles);
  Status st;
  KVBAS1_KVASETEXPSTACK(false, st);
  const Outcome out = evaluate();
  ASSERT_TRUE(out.done) << out.st;
  EXPECT_EQ(test::names_of(R), (std::vector<std::string>{"b"}));
}

// An operation that the data do not allow, with the error type, the status and the explanation it
// must produce.
struct RefusalCase {
  const char* what;
  std::vector<int32_t> terms;
  std::vector<std::string> singletons;
  const char* error_type;
  const char* status;
  std::vector<std::string> lines;  // after the two "Sorry" lines
};

// Two plain sets are named in quotes; as soon as one operand is a bracket or a singleton, both are
// shown as expressions between < and >. The element named is the first failing one of the right
// operand in its own spelling: "C" of B for the union, and "d" of B for the complement, since "C"
// is found in A.
std::vector<RefusalCase> refusal_cases() {
  return {
      {"disjoint union of sets",
       {A, kDisjoint, B},
       {},
       "disj union",
       "E-Sets not disjoint",
       {R"(  Problem forming disjoint union of sets "A" and "B")",
        R"(   since element "C" is in both sets.)",
        R"(  Maybe use operator "UNION" here instead of "+"?)"}},
      {"disjoint union of expressions",
       {kOpen, A, kUnion, C, kClose, kDisjoint, B},
       {},
       "disj union",
       "E-Sets not disjoint",
       {R"(  Problem forming disjoint union of expressions  <(AuC)> and)",
        R"(   <B>  since element "C" is in both sets.)",
        R"(  Maybe use operator "UNION" here instead of "+"?)"}},
      {"a singleton is quoted",
       {A, kDisjoint, singleton(1)},
       {"b"},
       "disj union",
       "E-Sets not disjoint",
       {R"(  Problem forming disjoint union of expressions  <A> and)",
        R"(   <"b">  since element "b" is in both sets.)",
        R"(  Maybe use operator "UNION" here instead of "+"?)"}},
      {"complement of sets",
       {A, kComplement, B},
       {},
       "set comp",
       "E-Error forming set complement",
       {R"(  Problem forming complement of set "B" in "A")",
        R"(   since element "d" is in first set above but not in second.)",
        R"(  Maybe use relative complement operator "\" here instead of "-"?)"}},
      {"complement of expressions",
       {kOpen, A, kUnion, C, kClose, kComplement, B},
       {},
       "set comp",
       "E-Error forming set complement",
       {R"(  Problem forming complement of expression <B> in <(AuC)>)",
        R"(   since element "d" is in first expression above but not in second.)",
        R"(  Maybe use relative complement operator "\" here instead of "-"?)"}},
  };
}

TEST_F(SetExpressionTest, RefusedOperationsAreExplainedAsDataErrors) {
  for (const RefusalCase& c : refusal_cases()) {
    SCOPED_TRACE(c.what);
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    set_compiler_code();
    sets();
    define(c.terms, c.singletons);
    // Cleared after the set-up, so the terminal holds what the evaluation writes.
    clear_terminal();
    const Outcome out = evaluate();
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.error_type, c.error_type);
    EXPECT_EQ(std::string(out.st.significant()), c.status);
    // A refusal is the fault of the data and must not raise the internal error flag, unlike the
    // broken expressions further down.
    EXPECT_FALSE(internal_error());
    std::vector<std::string> expected = {R"(  %% Sorry, there was an error while working out the)",
                                         R"(      expression for set "R".)"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("   (ERROR RETURN FROM ROUTINE: KVSTEXP)");
    std::vector<std::string> got = test::nonblank(terminal_lines());
    // Makes sure that the resize below cuts the output and does not pad it. Lines after the trace
    // of KVSTEXP are not compared.
    ASSERT_GE(got.size(), expected.size()) << terminal_text();
    got.resize(expected.size());
    EXPECT_EQ(got, expected) << terminal_text();
  }
}

// An expression or mode that KVSTEXP must treat as an internal error, with the status it gives.
struct InternalCase {
  const char* what;
  std::vector<int32_t> terms;
  std::vector<std::string> singletons;
  bool names;
  bool just_size;
  const char* status;
};

TEST_F(SetExpressionTest, BrokenExpressionsAreInternalErrors) {
  // In state 1 an operand or an opening bracket is expected, in state 2 an operator or a closing
  // one. An open bracket followed by A ends in state 2 and passes that check, so it is caught
  // later, when the operands are combined. The set number 99 lies beyond the 8 sets loaded, and a
  // union has no size that follows from the sizes of its operands.
  const std::vector<InternalCase> cases = {
      {"ends with an operator", {A, kUnion}, {}, true, false,
       "E-Expect STATE=2 at end of expression"},
      {"no terms", {}, {}, true, false, "E-Expect STATE=2 at end of expression"},
      {"reserved code", {A, -8, B}, {}, true, false, "E-Unexpected ThisOpInt"},
      {"operator first", {kUnion, A}, {}, true, false, "E-Unexpected OP in state 1: u"},
      {"set beyond NUMST", {A, kUnion, 99}, {}, true, false, "E-Unexpected value in state 1"},
      {"two sets in a row", {A, B}, {}, true, false, "E-Unexpected value in state 2"},
      {"union when sizes only", {A, kUnion, B}, {}, false, true,
       "E-When JustDoSize is true, do not expect u"},
      {"bracket left open", {kOpen, A}, {}, true, false,
       "E-Expect 2 sets on set expression stack"},
      {"singletons beyond their table", {singleton(1), kUnion, singleton(2)}, {"p"}, true, false,
       "E-DimSetSingletonArray problem"},
  };
  for (const InternalCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    set_compiler_code();
    sets();
    define(c.terms, c.singletons);
    const Outcome out = evaluate("kv", c.names, c.just_size);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(std::string(out.st.significant()), c.status);
    EXPECT_TRUE(internal_error());
    // The trace must name the routine as well as the status giving the cause.
    EXPECT_TRUE(traced("KVSTEXP"));
  }
}

TEST_F(SetExpressionTest, CallerAndModesAreChecked) {
  define({A, kUnion, B});
  EXPECT_EQ(std::string(evaluate("zx").st.significant()), "E-Unexpected CALLER: zx");
  EXPECT_EQ(std::string(evaluate("kv", true, true).st.significant()),
            "E-Do not allow both JustDoSize and DoElements true");
  // Singletons need no names from the scratch file; storing them needs it.
  fresh();
  sets();
  define({test::singleton(1), kUnion, test::singleton(2)}, {"q", "r"});
  EXPECT_EQ(std::string(evaluate("kr", true, false, 0).st.significant()), "E-Expect ELTUN nonzero");
  EXPECT_TRUE(internal_error());
}

TEST_F(SetExpressionTest, MessagesShowTheExpressionWithoutSeparators) {
  define({kOpen, A, kUnion, singleton(1), kClose, kIntersect, B, kRelative, C}, {"Qq"});
  std::string text(kExpressionTextLength, ' ');
  // Starts at the opposite of the expected answer, so an output left unset fails the test; the
  // second call below turns it back.
  bool single = true;
  int32_t length = 0;
  Status st;
  const ZXINC5& z = zxinc5();
  // The arguments 1 and 9 are the first and last term to show. The text (Au"Qq")iB\C has 12
  // characters, with the quotes of the singleton counted.
  KVSTEXP1(1, 0, 1, 9, R, z.MMNST, z.NUMST, z.STNM, single, text, length, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(sig(text), R"((Au"Qq")iB\C)");
  EXPECT_EQ(length, 12);
  EXPECT_FALSE(single);
  // Term 7 alone is the set B, and a lone set is reported as single.
  KVSTEXP1(1, 0, 7, 7, R, z.MMNST, z.NUMST, z.STNM, single, text, length, st);
  EXPECT_EQ(sig(text), "B");
  EXPECT_TRUE(single);
}

// 2048 characters fit; one more is refused with the count reached.
TEST_F(SetExpressionTest, OperandTextIsLimitedTo2048Characters) {
  ZXINC5& z = zxinc5();
  // A name of the full 12 characters, so each use of A adds exactly 12 to the text.
  z.STNM.assign(A - 1, "ABCDEFGHIJKL");
  // Builds A u A u ... with the given number of sets, then adds "uC" tail times. The tail
  // lengthens the text by 2 at a time, which is how the limit is met exactly.
  const auto expression = [](int32_t sets, int32_t tail) {
    std::vector<int32_t> t;
    for (int32_t k = 0; k < sets; ++k) {
      if (k > 0) t.push_back(kUnion);
      t.push_back(A);
    }
    // The comma joins both pushes into the loop body, so each round adds an operator and its
    // operand.
    for (int32_t k = 0; k < tail; ++k) t.push_back(kUnion), t.push_back(C);  // "uC"
    return t;
  };
  // 157 x "ABCDEFGHIJKL" and 156 "u" = 2040; 4 x "uC" = 2048.
  const std::vector<int32_t> fits = expression(157, 4);
  define(fits);
  std::string text(kExpressionTextLength, ' ');
  bool single = false;
  int32_t length = 0;
  Status st;
  KVSTEXP1(1, 0, 1, static_cast<int32_t>(fits.size()), R, z.MMNST, z.NUMST, z.STNM, single, text,
           length, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(length, 2048);

  reset_context();
  qxrcon(run_control::output_state) = 'n';
  set_compiler_code();
  sets();
  // The tables are fetched again through zxinc5() from here on, since z was bound before the
  // reset. The long name has to be set again as well, because sets() loads the short one.
  zxinc5().STNM.assign(A - 1, "ABCDEFGHIJKL");
  const std::vector<int32_t> over = expression(158, 0);  // 2040 + "u" + 12 = 2053
  define(over);
  clear_terminal();
  KVSTEXP1(1, 0, 1, static_cast<int32_t>(over.size()), R, zxinc5().MMNST, zxinc5().NUMST,
           zxinc5().STNM, single, text, length, st);
  EXPECT_EQ(std::string(st.significant()), "E-ThisExpression not long enough");
  EXPECT_TRUE(test::has_line(terminal_lines(), " ExpLen=2053, LenOutputString=2048"))
      << terminal_text();
  EXPECT_TRUE(internal_error());
}

// Caller "kr": names come from and go to the element scratch file; a
// refused operation is reported as a semantic error of the statement being
// checked, also on the report unit, and leaves the status blank.
class CheckerCallerTest : public SetExpressionTest {
 protected:
  // Opens a new file on a unit obtained from QXUNI2 and returns the unit. The direct form serves
  // the element names, the other the report.
  static int32_t open_unit(const std::filesystem::path& p, bool direct) {
    Status st;
    int32_t unit = 0;
    std::string desc = direct ? "ELTSCR" : "REPORT";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    if (direct) {
      how.access = io::Access::direct;
      how.form = io::Form::unformatted;
      // One record holds one name, and names are 12 characters wide.
      how.record_length = 12;
    }
    EXPECT_EQ(io::open(unit, p.string(), how), 0);
    return unit;
  }

  void SetUp() override {
    SetExpressionTest::SetUp();
    // Comes after the base set-up, which loads the sets whose names are copied to the file below.
    eltun_ = open_unit(temp_dir() / "elements.scr", true);
    // The scratch file holds the names at the positions ELAD gives.
    Status st;
    const ZXINC3& e = zxinc3();
    for (std::size_t k = 0; k < 15; ++k) KRPTRC(eltun_, static_cast<int32_t>(k + 1), e.STEL[k], st);
    ASSERT_FALSE(st.failed()) << st;
    // The counter is static and outlives a test, so it is set back here.
    calls() = 0;
    // Stands in for the real report and records that it was called and with which position. It
    // captures nothing, which is why the counter and the position are static.
    set_expression_services().report_semantic_error = [](const CheckedStatement& s, Status&) {
      ++calls();
      last_position() = s.position;
    };
  }
  static int& calls() {
    static int n = 0;
    return n;
  }
  static int64_t& last_position() {
    static int64_t p = 0;
    return p;
  }
  int32_t eltun_ = 0;
};

TEST_F(CheckerCallerTest, NamesThroughTheScratchFile) {
  define({B, kUnion, A});
  const Outcome out = evaluate("kr", true, false, eltun_);
  ASSERT_TRUE(out.done) << out.st;
  EXPECT_EQ(out.size, 5);
  std::vector<std::string> stored;
  Status st;
  std::string name(12, ' ');
  for (int32_t k = 0; k < 5; ++k) {
    // Result names are stored one to a record, starting at the position ELAD gives for R.
    KRGTRC(eltun_, zxinc5().ELAD[R - 1] + k, name, st);
    stored.emplace_back(sig(name));
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"C", "d", "e", "a", "b"}));
}

TEST_F(CheckerCallerTest, RefusalIsASemanticErrorOfTheStatement) {
  define({A, kDisjoint, B});
  const int32_t report = open_unit(temp_dir() / "report.inf", false);
  Outcome out;
  std::string error_type(20, ' ');
  const ZXINC5& z = zxinc5();
  CheckedStatement statement;
  statement.position = 17;
  // Called directly because evaluate() passes an empty statement, and here the position 17 must
  // reach the report service unchanged. Names are not stored, but they are read from the scratch
  // file and compared, so the refusal still happens.
  KVSTEXP("kr", R, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, eltun_, false, false, report,
          statement, out.done, error_type, out.size, out.st);
  EXPECT_FALSE(out.done);
  EXPECT_TRUE(out.st.blank()) << out.st;
  EXPECT_EQ(sig(error_type), "disj union");
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(last_position(), 17);
  // The two "Sorry" lines belong to the caller "kv"; here the semantic error report takes their
  // place.
  EXPECT_FALSE(terminal_text().find("Sorry") != std::string::npos);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             R"(  Problem forming disjoint union of sets "A" and "B")"))
      << terminal_text();
  // Closed before the file is read back, so that what was written to the unit is in it.
  io::close(report);
  std::ifstream in(temp_dir() / "report.inf");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find(R"(since element "C" is in both sets.)"), std::string::npos) << all;
}

TEST_F(CheckerCallerTest, TheRealReportMarksTheStatementOnTheCommandFile) {
  // Has to follow the set-up of the fixture, whose counting service would otherwise stay in place
  // of the real report.
  test::install_program_hooks();
  define({A, kDisjoint, B});
  const std::string text = "xset R = A + B ;";
  test::put_statements({text});
  ExtraChecking& x = extra_checking();
  // All three start as true, so the checks at the end show that the report itself turned QXOK and
  // NOERRX off.
  x.SEMCHK = x.QXOK = x.NOERRX = true;
  const int32_t report = open_unit(temp_dir() / "report.inf", false);
  // Character 10 of the text is the A after the equals sign, and the message must give this same
  // number.
  const CheckedStatement statement{10, 1, static_cast<int64_t>(text.size())};
  Outcome out;
  std::string error_type(20, ' ');
  const ZXINC5& z = zxinc5();
  KVSTEXP("kr", R, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, eltun_, false, false, report,
          statement, out.done, error_type, out.size, out.st);
  io::close(report);
  EXPECT_FALSE(out.done);
  EXPECT_TRUE(out.st.blank()) << out.st;
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  %% Semantic error in Command file statement number 1 near"))
      << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(), "       character number 10."));
  EXPECT_FALSE(x.QXOK);
  EXPECT_FALSE(x.NOERRX);
}

}  // namespace
}  // namespace morvick
