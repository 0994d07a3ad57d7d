// The set-expression tables of KVBAS1: operator codes, allocation and
// growth, and the four headers of the auxiliary table file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/allocation.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/set_expressions.h"
#include "tests/datafiles/array_files.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// Checks that the set-expression tables and their dimension fields stay in step while they are
// allocated, grown, written to a file and read back. The tests act on the shared record behind
// kvbas1(), so a case that needs unallocated tables starts from fresh() or reset_tables(). Terms
// are plain integers: a positive one is a set number, -1 to -7 are operators and -21 downwards are
// singletons. The file tests fill the record, write it, clear it and read the reopened file, so
// what they compare came from the file. Refusals are judged by status text and often by the
// internal_error flag.
class SetExpressionTablesTest : public TablesTest {
 protected:
  static std::string text(const Status& st) { return std::string(st.significant()); }
  static bool internal_error() { return qxbas1().internal_error != 0; }
};

TEST_F(SetExpressionTablesTest, OperatorCharactersAndCodesConvertBothWays) {
  const std::string chars = "()ui+-\\";
  for (std::size_t k = 0; k < chars.size(); ++k) {
    Status st;
    // The code is minus the one-based place in chars, so 'u' at k = 2 is -3 and the backslash at k
    // = 6 is -7. Reordering the string would change the expected codes.
    const int32_t code = -static_cast<int32_t>(k + 1);
    EXPECT_EQ(KVBAS1_KVSETOPASINT(chars[k], st), code);
    EXPECT_EQ(KVBAS1_KVSETOPASCHAR(code, st), chars[k]);
    // Starts blank, which is not an operator character, so a call that left op alone would fail
    // the comparison below.
    char op = ' ';
    EXPECT_TRUE(KVBAS1_KVINTISSETOP(code, op, st));
    EXPECT_EQ(op, chars[k]);
    EXPECT_TRUE(st.blank()) << st;
  }
  EXPECT_FALSE(internal_error());
}

TEST_F(SetExpressionTablesTest, TermsOutsideTheOperatorRange) {
  struct Case {
    int32_t term;
    bool is_operator;
    const char* status;
  };
  const Case cases[] = {
      {-8, true, "E-Unexpected ThisOpInt"},   // reserved: an operator without a character
      {-19, true, "E-Unexpected ThisOpInt"},
      {-20, false, ""},                        // singletons
      {-21, false, ""},
      {0, false, ""},
      {5, false, ""},                          // a set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Status st;
    // Starts as 'z' to show that a term which is no operator has op set to blank rather than left
    // as it was.
    char op = 'z';
    EXPECT_EQ(KVBAS1_KVINTISSETOP(c.term, op, st), c.is_operator);
    // The significant text of a blank status is one blank, not an empty string, so an empty
    // expectation is turned into " " before comparing.
    EXPECT_EQ(text(st), std::string(c.status).empty() ? " " : c.status);
    if (!c.is_operator) {
      EXPECT_EQ(op, ' ');
    }
  }
  // The flag is not reset between the cases, so this shows that at least one of them raised it,
  // not which one.
  EXPECT_TRUE(internal_error());
}

TEST_F(SetExpressionTablesTest, UnknownOperatorCharacterNamesIt) {
  Status st;
  KVBAS1_KVSETOPASINT('x', st);
  EXPECT_EQ(text(st), "E-Unexpected ThisOp:x");
  EXPECT_TRUE(internal_error());
}

TEST_F(SetExpressionTablesTest, AllocatedTablesStartEmptyAndGrowKeepingEntries) {
  Status st;
  // One call allocates both NTermsSetExp and NumSetSingleton with the same dimension, and the
  // matching grow call below enlarges the two together.
  KVBAS1_KVANTERMNSING(10, st);
  ASSERT_FALSE(st.failed()) << st;
  KVBAS1& b = kvbas1();
  EXPECT_EQ(b.DimNTermsSetExp, 10);
  EXPECT_EQ(b.NTermsSetExp, std::vector<int32_t>(10, 0));
  // The comma joins two assignments into one loop body, so both arrays are filled: the terms with
  // 1 to 10, the singleton counts with 7.
  for (int32_t k = 0; k < 10; ++k) b.NTermsSetExp[k] = k + 1, b.NumSetSingleton[k] = 7;
  KVBAS1_KVRANTERMNSING(15, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(b.DimNTermsSetExp, 15);
  EXPECT_EQ(b.DimNumSetSingleton, 15);
  // The ten old entries keep their places and the five new ones, positions 11 to 15, are zero.
  // Zero means a set without an expression, so leftover memory there would give such a set terms.
  EXPECT_EQ(b.NTermsSetExp, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.NumSetSingleton[9], 7);
  EXPECT_EQ(b.NumSetSingleton[10], 0);

  KVBAS1_KVASETSINGLETONARRAY(2, st);
  // Index 1 is the last of the two strings allocated, so its survival shows that growth copies up
  // to the end of the old array.
  b.SetSingletonArray.assign(1, "agr");
  KVBAS1_KVRASETSINGLETONARRAY(3, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(sig(b.SetSingletonArray[1]), "agr");
  EXPECT_EQ(b.DimSetSingletonArray, 3);
}

// Each grow operation refuses a size that does not grow and an array that
// is not allocated, and leaves what there was.
TEST_F(SetExpressionTablesTest, GrowthRefusals) {
  // The functions are held as std::function so that one loop can drive seven tables. dim is a
  // function too, because the dimension has to be read again after each call.
  struct Case {
    const char* name;
    std::function<void(int32_t, Status&)> allocate;
    std::function<void(int32_t, Status&)> grow;
    const char* missing;
    std::function<int32_t()> dim;
  };
  // The three stacks share one allocation call that takes no size, so their entries ignore the
  // number passed in and start from fixed dimensions. Their text for a missing array also differs
  // from that of the four tables.
  const std::vector<Case> cases = {
      {"SetExpArray", KVBAS1_KVASETEXPARRAY, KVBAS1_KVRASETEXPARRAY,
       "E-Expect SetExpArray to be allocated", [] { return kvbas1().DimSetExpArray; }},
      {"NTermsSetExp", KVBAS1_KVANTERMSSETEXP, KVBAS1_KVRANTERMSSETEXP,
       "E-Expect NTermsSetExp to be allocated", [] { return kvbas1().DimNTermsSetExp; }},
      {"SetSingletonArray", KVBAS1_KVASETSINGLETONARRAY, KVBAS1_KVRASETSINGLETONARRAY,
       "E-Expect SetSingletonArray to be allocated",
       [] { return kvbas1().DimSetSingletonArray; }},
      {"NumSetSingleton", KVBAS1_KVANUMSETSINGLETON, KVBAS1_KVRANUMSETSINGLETON,
       "E-Expect NumSetSingleton to be allocated", [] { return kvbas1().DimNumSetSingleton; }},
      {"operand stack", [](int32_t, Status& s) { KVBAS1_KVASETEXPSTACK(false, s); },
       KVBAS1_KVRASETEXPSTACK, "E-Expect already allocated",
       [] { return kvbas1().DimSetExpStack; }},
      {"element stack", [](int32_t, Status& s) { KVBAS1_KVASETEXPSTACK(false, s); },
       KVBAS1_KVRASETEXPELTSTACK, "E-Expect already allocated",
       [] { return kvbas1().DimSetExpEltStack; }},
      {"operator stack", [](int32_t, Status& s) { KVBAS1_KVASETEXPSTACK(false, s); },
       KVBAS1_KVRASETEXPOPSTACK, "E-Expect already allocated",
       [] { return kvbas1().DimSetExpOpStack; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    Status st;
    // Nothing has been allocated since fresh(), so the size of 20 cannot be the reason for the
    // refusal.
    c.grow(20, st);
    EXPECT_EQ(text(st), c.missing);
    EXPECT_EQ(qxbas1().internal_error, 1);

    fresh();
    Status ok;
    c.allocate(10, ok);
    ASSERT_FALSE(ok.failed()) << ok;
    // Read from the record rather than taken as 10, since the stacks come out at 100, 20000 and
    // 100.
    const int32_t before = c.dim();
    // Tries the equal size and one less, for instance 10 and 9, to pin the boundary: growth needs
    // a strictly larger dimension.
    for (const int32_t n : {before, before - 1}) {
      Status same;
      c.grow(n, same);
      EXPECT_EQ(text(same), "E-Expect to be increasing size");
      EXPECT_EQ(c.dim(), before);
    }
  }
}

TEST_F(SetExpressionTablesTest, FailedGrowthKeepsTheOldArray) {
  Status st;
  KVBAS1_KVANTERMSSETEXP(10, st);
  kvbas1().NTermsSetExp[3] = 4;
  // Set after the first allocation, so it bears on the growth: 1000 four-byte entries need 4000
  // bytes, well over the limit of 100.
  allocation_limit().fail_above_bytes = 100;
  KVBAS1_KVRANTERMSSETEXP(1000, st);
  EXPECT_EQ(text(st), "E-Insufficient memory");
  // Dimension and contents must both be the old ones. A dimension of 1000 over an array of 10
  // would let later code index past its end.
  EXPECT_EQ(kvbas1().DimNTermsSetExp, 10);
  EXPECT_EQ(kvbas1().NTermsSetExp[3], 4);
  EXPECT_TRUE(traced("KVRANTERMSSETEXP"));
}

TEST_F(SetExpressionTablesTest, StacksNormalAndMinimal) {
  Status st;
  KVBAS1_KVASETEXPSTACK(false, st);
  const KVBAS1& b = kvbas1();
  EXPECT_EQ(b.DimSetExpStack, 100);
  EXPECT_EQ(b.DimSetExpEltStack, 20000);
  EXPECT_EQ(b.DimSetExpOpStack, 100);
  EXPECT_EQ(b.SetExpEltStack.size(), 20000u);
  fresh();
  // True asks for the minimal stacks, two entries each, in place of the normal sizes.
  KVBAS1_KVASETEXPSTACK(true, st);
  EXPECT_EQ(kvbas1().DimSetExpStack, 2);
  EXPECT_EQ(kvbas1().DimSetExpEltStack, 2);
  EXPECT_EQ(kvbas1().DimSetExpOpStack, 2);
  // The stacks from the call above still stand, so a second allocation is refused instead of
  // replacing them.
  KVBAS1_KVASETEXPSTACK(true, st);
  EXPECT_EQ(text(st), "E-Trying to allocate something already allocated");
}

// The four headers on a Header Array file.
class SetExpressionFileTest : public test::ArrayFileTest {
 protected:
  static std::string text(const Status& st) { return std::string(st.significant()); }

  // Tables of 4 sets: set 2 "A u "x"" and set 4 "(B i C) - "y"".
  static void example_tables() {
    Status st;
    KVBAS1_KVANTERMNSING(4, st);
    // Room for exactly the 3 + 7 terms and 1 + 1 singletons below, so the dimensions equal the
    // sums of the counts.
    KVBAS1_KVASETEXPARRAY(10, st);
    KVBAS1_KVASETSINGLETONARRAY(2, st);
    KVBAS1& b = kvbas1();
    b.NTermsSetExp = {0, 3, 0, 7};
    b.NumSetSingleton = {0, 1, 0, 1};
    // Terms stand one set after another with no separator; the counts alone show that the first
    // three belong to set 2 and the other seven to set 4. Singleton codes start again in each
    // expression, so -21 is "x" in the first and "y" in the second.
    b.SetExpArray = {1, -3, -21, -1, 2, -4, 3, -2, -6, -21};
    b.SetSingletonArray.assign(0, "x");
    b.SetSingletonArray.assign(1, "y");
  }

  // A new file holding the headers written by `write`, open for reading.
  int32_t file_with(const std::function<void(int32_t, Status&)>& write) {
    const int32_t unit = fresh("t.har");
    Status st;
    write(unit, st);
    // EXPECT and not ASSERT, because a fatal googletest assertion can stand only in a function
    // that returns void.
    EXPECT_FALSE(st.failed()) << st;
    close(unit);
    return open_old("t.har");
  }

  static void reset_tables(int32_t numst) {
    // Clears the whole record but allocates just the two count arrays again. The reader fills
    // those and allocates the term and singleton arrays itself, from the sizes it finds.
    kvbas1() = KVBAS1{};
    Status st;
    KVBAS1_KVANTERMNSING(numst, st);
    ASSERT_FALSE(st.failed()) << st;
  }
};

TEST_F(SetExpressionFileTest, WrittenTablesReadBackTheSame) {
  example_tables();
  // A copy, not a reference, since reset_tables() overwrites the record before the comparison.
  const KVBAS1 written = kvbas1();
  const int32_t unit = file_with([](int32_t u, Status& st) { KVBAS1_KVWRSETEXPINFO(4, u, st); });
  reset_tables(4);
  Status st;
  KVBAS1_KVRDSETEXPINFO(4, unit, st);
  ASSERT_FALSE(st.failed()) << st;
  const KVBAS1& b = kvbas1();
  EXPECT_EQ(b.NTermsSetExp, written.NTermsSetExp);
  EXPECT_EQ(b.NumSetSingleton, written.NumSetSingleton);
  EXPECT_EQ(b.DimSetExpArray, 10);
  EXPECT_EQ(std::vector<int32_t>(b.SetExpArray.begin(), b.SetExpArray.begin() + 10),
            std::vector<int32_t>(written.SetExpArray.begin(), written.SetExpArray.begin() + 10));
  EXPECT_EQ(b.DimSetSingletonArray, 2);
  EXPECT_EQ(sig(b.SetSingletonArray[0]), "x");
  EXPECT_EQ(sig(b.SetSingletonArray[1]), "y");
  close(unit);
}

TEST_F(SetExpressionFileTest, FileWithoutExpressions) {
  const int32_t unit = file_with([](int32_t u, Status& st) {
    const std::vector<int32_t> v{1, 2};
    PUTIV(u, "SSZX", v, 2, 1, 2, 1, "Other", st);
  });
  reset_tables(3);
  // Values that must not survive: when the file has no expression headers the reader has to set
  // the counts to zero itself.
  kvbas1().NTermsSetExp = {5, 5, 5};
  Status st;
  KVBAS1_KVRDSETEXPINFO(3, unit, st);
  ASSERT_FALSE(st.failed()) << st;
  const KVBAS1& b = kvbas1();
  EXPECT_EQ(b.NTermsSetExp, std::vector<int32_t>(3, 0));
  EXPECT_EQ(b.NumSetSingleton, std::vector<int32_t>(3, 0));
  // Without any terms or singletons the arrays are still allocated, with one entry each, not zero.
  EXPECT_EQ(b.DimSetExpArray, 1);
  EXPECT_EQ(b.DimSetSingletonArray, 1);
  close(unit);
}

TEST_F(SetExpressionFileTest, ExpressionsWithoutSingletons) {
  example_tables();
  KVBAS1& w = kvbas1();
  w.NumSetSingleton = {0, 0, 0, 0};
  // Replaces the two singleton terms by set 1, so that no term refers to a singleton once the
  // counts are zero.
  w.SetExpArray[2] = 1;
  w.SetExpArray[9] = 1;
  const int32_t unit = file_with([](int32_t u, Status& st) { KVBAS1_KVWRSETEXPINFO(4, u, st); });
  reset_tables(4);
  Status st;
  KVBAS1_KVRDSETEXPINFO(4, unit, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(kvbas1().DimSetSingletonArray, 1);
  EXPECT_EQ(kvbas1().SetExpArray[9], 1);
  close(unit);
}

// A table file whose counts disagree with the arrays after them is refused
// before anything is allocated for those arrays.
TEST_F(SetExpressionFileTest, CountsThatDisagreeWithTheArrays) {
  struct Case {
    const char* what;
    std::vector<int32_t> ntse, sxpa, nssg;
    int32_t strings;
    const char* status;
    bool internal;
  };
  // The first case counts 2 + 3 = 5 terms against 4 on the file, the second 2 + 0 = 2 singletons
  // against 1 string. In the third the sum -1 + 2 = 1 agrees with the one term, so the total
  // cannot reveal the negative count and it has to be caught by itself.
  const std::vector<Case> cases = {
      {"terms", {2, 3}, {1, -3, 2, -4}, {0, 0}, 0, "E-SIZES DO NOT MATCH", false},
      {"singletons", {1, 0}, {-21}, {2, 0}, 1, "E-UNEXPECTED NUMBER OF STRINGS", false},
      {"a negative count", {-1, 2}, {1}, {0, 0}, 0, "E--TYPE: 1  POSITION: 110", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t unit = file_with([&](int32_t u, Status& st) {
      PUTIV(u, "NTSE", c.ntse, 2, 1, 2, 1, "NTermsSetExp", st);
      PUTIV(u, "SXPA", c.sxpa, static_cast<int32_t>(c.sxpa.size()), 1,
            static_cast<int32_t>(c.sxpa.size()), 1, "SetExpArray", st);
      PUTIV(u, "NSSG", c.nssg, 2, 1, 2, 1, "NumSetSingleton", st);
      TextArray names(1, 12);
      names.assign(0, "q");
      PUTCV(u, "SSGA", names, 1, 1, c.strings, 12, "SetSingletonArray", st);
    });
    reset_tables(2);
    // Cleared just before the read, so that the flag tested below speaks for this case alone.
    qxbas1().internal_error = 0;
    Status st;
    KVBAS1_KVRDSETEXPINFO(2, unit, st);
    EXPECT_EQ(text(st), c.status);
    EXPECT_EQ(qxbas1().internal_error != 0, c.internal);
    EXPECT_FALSE(kvbas1().SetSingletonArray_allocated);
    // In the singletons case the term counts do agree, 1 + 0 = 1, so the term array may already
    // stand when the strings are refused.
    if (std::string(c.what) != "singletons") {
      EXPECT_FALSE(kvbas1().SetExpArray_allocated);
    }
    close(unit);
  }
}

}  // namespace
}  // namespace morvick
