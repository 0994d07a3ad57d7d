// Sizes of coefficients, variables and objects, the array size limit, the
// levels values kept, and the records of a coefficient on a work file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tests/tables/size_tables_test.h"

namespace morvick {
namespace {

using test::SizeTablesTest;
using ObjectSizesTest = SizeTablesTest;

// ---------------------------------------------------------------- KVCVSIZ

struct SizeCase {
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* label;
  char kind;                  // '*' a coefficient, else the variable's status letter
  // The k-th size belongs to set number k, counted from 1. An empty list describes a scalar, whose
  // size is 1.
  std::vector<int32_t> sets;  // sizes of its argument sets
  // Zero is a valid expected size, so just the value -1 selects the checks for a refusal.
  int32_t size;               // expected; -1 when refused as too large
};

class KVCVSIZTest : public SizeTablesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(KVCVSIZTest, SizeIsTheProductOrTheArrayIsRefused) {
  const SizeCase& c = GetParam();
  // The sets must be in the tables before the coefficient or variable that refers to them by
  // number is sized.
  sets(c.sets);
  std::vector<int32_t> args;
  for (std::size_t k = 0; k < c.sets.size(); ++k) args.push_back(static_cast<int32_t>(k) + 1);
  const bool cs = c.kind == '*';
  const int32_t number = cs ? coefficient("BIGC", args) : variable("bigvar", c.kind, args);

  Status st;
  // A start value that no case expects, so a call that succeeds without writing the size is
  // noticed.
  int32_t size = -7;
  KVCVSIZ(cs ? "cs" : "vc", number, size, st);
  if (c.size >= 0) {
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(terminal_text(), "");
    return;
  }
  EXPECT_EQ(st, "E-One array too large");
  EXPECT_EQ(qxbas1().internal_error, 0) << "a user error: exit code 1";
  const std::string what = cs ? "Coefficient BIGC" : "Variable bigvar";
  // The traces run from the inside out: KVTARSZ refuses the product, and KVCVSIZ adds its own line
  // as the error passes through it.
  EXPECT_TRUE(lines_in_order({
      " %% It seems that the array for " + what + " has size",
      "   larger than 2147483647. At present QUORLAX does not allow such arrays.",
      "  (ERROR RETURN FROM ROUTINE: KVTARSZ)",
      "  (E-One array too large)",
      "  (ERROR RETURN FROM ROUTINE: KVCVSIZ)",
  }));
  // The manual reference stands between the message and the traces.
  const std::string out = terminal_text();
  // The two comparisons also prove that the reference is there. Were it missing, the position
  // would be npos, the largest value, and the second comparison would fail.
  const std::size_t reference = out.find("[TopicID:qxd9.4.1.1]");
  EXPECT_LT(out.find("larger than 2147483647"), reference) << out;
  EXPECT_LT(reference, out.find("(ERROR RETURN FROM ROUTINE: KVTARSZ)")) << out;
}

// The cases stand on both sides of 2147483647. 46341 x 46340 = 2147441940 just fits, while 50000 x
// 50000 = 2500000000 becomes -1794967296 in 32 bits. With a last set of size 0 the true product is
// 0 either way, and it is the sign of the partial product that decides between refusal and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KVCVSIZTest,
    ::testing::Values(
        SizeCase{"scalar_coefficient", '*', {}, 1},
        SizeCase{"coefficient", '*', {3, 8, 5}, 120},
        SizeCase{"largest_allowed", '*', {2147483647}, 2147483647},
        SizeCase{"scalar_condensed_variable", 'c', {}, 1},
        // 2500000000 is negative as a 32-bit product.
        SizeCase{"coefficient_50000_by_50000", '*', {50000, 50000}, -1},
        // 4294967296 wraps to 0 in 32 bits: refused by the floating product.
        SizeCase{"coefficient_65536_by_65536", '*', {65536, 65536}, -1},
        SizeCase{"variable_c_65536_by_65536", 'c', {65536, 65536}, -1},
        SizeCase{"variable_b_65536_by_65536", 'b', {65536, 65536}, -1},
        SizeCase{"variable_B_65536_by_65536", 'B', {65536, 65536}, -1},
        // A partial product that wraps negative refuses even a product of 0;
        // one that wraps to 0 does not.
        SizeCase{"negative_partial_then_zero", '*', {50000, 50000, 0}, -1},
        SizeCase{"wrapped_to_zero_then_zero", '*', {65536, 65536, 0}, 0},
        // Omitted and substituted variables get their plain product.
        SizeCase{"omitted_variable", 'o', {1000, 3000}, 3000000},
        SizeCase{"substituted_variable", 's', {46341, 46340}, 2147441940},
        // ... but one beyond the 32-bit range is refused all the same.
        SizeCase{"omitted_variable_beyond_the_range", 'o', {65536, 65536}, -1},
        SizeCase{"substituted_beyond_the_range", 's', {50000, 50000, 1}, -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ObjectSizesTest, UnknownSetSizeIsAnInternalError) {
  // The -1 stands for a size not known yet. It is reported as an internal error, unlike an array
  // that is too large, which leaves internal_error at 0.
  sets({4, -1});
  const int32_t c = coefficient("C1", {1, 2});
  Status st;
  int32_t size = 0;
  KVCVSIZ("cs", c, size, st);
  EXPECT_EQ(st, "E-Set size should not be negative");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVCVSIZ"));
}

struct BadCall {
  const char* kind;
  int32_t number;
  // The expected status text. The number is checked against the table named by the kind, so the
  // two kinds have different texts for a number out of range.
  const char* status;
};

TEST_F(ObjectSizesTest, BadKindsAndNumbersAreInternalErrors) {
  // Two coefficients and one variable make 3 and 2 the first numbers past the end of their tables.
  // The number 2 is thus bad for "vc" but would be good for "cs".
  sets({4});
  coefficient("C1", {1});
  coefficient("C2", {});
  variable("v1", 'c', {1});
  // The kind is compared with regard to case and in full: "CS" and the single letter "c" are
  // refused, although number 1 exists in both tables.
  const BadCall calls[] = {
      {"cs", 0, "E - csno out of range"}, {"cs", 3, "E - csno out of range"},
      {"cs", -1, "E - csno out of range"}, {"vc", 0, "E - vcno out of range"},
      {"vc", 2, "E - vcno out of range"}, {"CS", 1, "E-bad csvctp (cs/vc)"},
      {"xx", 1, "E-bad csvctp (cs/vc)"},  {"c", 1, "E-bad csvctp (cs/vc)"},
  };
  for (const BadCall& call : calls) {
    // Each call starts from fresh flags; otherwise an internal_error of 1 left by one bad call
    // would hide that the next one did not set it.
    fresh_flags();
    Status st;
    int32_t size = 0;
    KVCVSIZ(call.kind, call.number, size, st);
    EXPECT_EQ(st, call.status) << call.kind << " " << call.number;
    EXPECT_EQ(qxbas1().internal_error, 1) << call.kind << " " << call.number;
    EXPECT_TRUE(traced("KVCVSIZ"));
  }
  // A kind written with a trailing blank is the same kind.
  Status st;
  int32_t size = 0;
  KVCVSIZ("cs ", 1, size, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(size, 4);
}

TEST_F(ObjectSizesTest, ArgumentSetsOutsideTheTablesAreRefused) {
  sets({4});
  const int32_t c = coefficient("C1", {kRows + 1});  // beyond the set table
  Status st;
  int32_t size = 0;
  KVCVSIZ("cs", c, size, st);
  EXPECT_EQ(st, "E-Argument set out of range");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// ---------------------------------------------------------------- KVTARSZ

TEST_F(ObjectSizesTest, TarszWithoutArgumentsIsOne) {
  Status st;
  int32_t size = -1;
  // The empty product is 1, and with no arguments the list of sizes may itself be empty.
  KVTARSZ(0, {}, "Coefficient X", size, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(size, 1);
}

TEST_F(ObjectSizesTest, TarszSetsZeroOnRefusal) {
  // 46341 is the smallest number whose square passes the limit, here by 4634; the square of 46340
  // still fits.
  const std::vector<int32_t> sizes = {46341, 46341};  // 2147488281
  Status st;
  // Starts at -1 so that the 0 checked below must have been written by the refusal.
  int32_t size = -1;
  KVTARSZ(2, sizes, "Variable v", size, st);
  EXPECT_EQ(st, "E-One array too large");
  EXPECT_EQ(size, 0);
}

// ---------------------------------------------------------------- KVLEVC

TEST_F(ObjectSizesTest, LevelsLettersAndTotal) {
  // A letter is given to each variable with status 'c' or 'b', in order, here the first, third and
  // fifth. Those with 'o', 's' or 'B' are passed over even when their levels entry is 1.
  const std::vector<char> status = {'c', 'o', 'b', 's', 'c', 'B'};
  // The 99s belong to the variables passed over and would spoil the total if they were added. In
  // the first case the total is 10 + 30 = 40, since the third variable has levels entry 0.
  const std::vector<int32_t> ncp = {10, 99, 20, 99, 30, 99};
  struct Case {
    // Any value other than 0 means that levels are kept: 5 and 7 give 'y' just as 1 does.
    std::vector<int32_t> levels;
    std::string letters;
    int32_t total;
  } cases[] = {
      {{1, 1, 0, 1, 5, 1}, "yny", 40},
      {{0, 1, 0, 1, 0, 1}, "nnn", 0},
      {{0, 0, 7, 0, 0, 0}, "nyn", 20},
  };
  for (const Case& c : cases) {
    std::vector<char> letters(3, '?');
    int32_t total = -1;
    Status st;
    KVLEVC(6, status, ncp, c.levels, 3, letters, total, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(std::string(letters.begin(), letters.end()), c.letters);
    EXPECT_EQ(total, c.total);
  }
}

TEST_F(ObjectSizesTest, LevelsCountDifferentFromKbvcIsTracedAsKvlvec) {
  const std::vector<char> status = {'c', 'b'};
  const std::vector<int32_t> ncp = {1, 2};
  const std::vector<int32_t> levels = {1, 1};
  // Three letters are announced for two variables that take one, so the count found differs from
  // the count given.
  std::vector<char> letters(3, ' ');
  int32_t total = 0;
  Status st;
  KVLEVC(2, status, ncp, levels, 3, letters, total, st);
  EXPECT_EQ(st, "E-Unexpected KBVC");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVLVEC"));
  // More condensed and backsolved variables than letters: none written
  // beyond the array.
  fresh_flags();
  std::vector<char> one(1, ' ');
  Status st2;
  KVLEVC(2, status, ncp, levels, 1, one, total, st2);
  EXPECT_EQ(st2, "E-Unexpected KBVC");
}

// ---------------------------------------------------------------- KVOBSZ

TEST_F(ObjectSizesTest, ObjectSizesFollowTheFlatListWhateverTheFlag) {
  const std::vector<int32_t> ssz = {3, 5, 7};
  // Object 1 over sets 1, 2; object 2 over set 3 (flag n); object 3 over
  // sets 3, 1; object 4 scalar.
  const std::vector<int32_t> nargs = {2, 1, 2, 0};
  // The list holds the arguments of all objects one after the other: object 1 has the first two
  // entries, object 2 the third, object 3 the last two and object 4 none. An object with flag 'n'
  // must still use up its entries, or object 3 in the case "ynyy" would start at the wrong place
  // and not give 7 x 3 = 21.
  const std::vector<int32_t> flat = {1, 2, 3, 3, 1};
  struct Case {
    std::string flags;
    std::vector<int32_t> sizes;
  } cases[] = {
      {"ynyy", {15, 0, 21, 1}},
      {"nnnn", {0, 0, 0, 0}},
      {"nyny", {0, 7, 0, 1}},
  };
  for (const Case& c : cases) {
    // The -5 shows that an object with flag 'n' is written as 0 and not merely left alone.
    std::vector<int32_t> sizes(4, -5);
    Status st;
    KVOBSZ(4, nargs, flat, std::span<const char>(c.flags.data(), 4), ssz, sizes, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(sizes, c.sizes) << c.flags;
    // The same sizes through the set-table view.
    std::vector<int32_t> viewed(4, -5);
    KVOBSZ(4, nargs, flat, std::span<const char>(c.flags.data(), 4),
           SetTableView{.count = 3, .sizes = ssz}, viewed, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(viewed, c.sizes) << c.flags;
  }
}

TEST_F(ObjectSizesTest, ObjectFlagOtherThanYOrNStops) {
  const std::vector<int32_t> ssz = {3};
  const std::vector<int32_t> nargs = {1, 1, 1};
  const std::vector<int32_t> flat = {1, 1, 1};
  const std::string flags = "yxy";
  std::vector<int32_t> sizes(3, -5);
  Status st;
  KVOBSZ(3, nargs, flat, std::span<const char>(flags.data(), 3), ssz, sizes, st);
  EXPECT_EQ(st, "E-Unexpected OBINCH");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVOBSZ"));
  // Objects are handled in order and the work stops at the bad flag: the first size is set, while
  // the second and third keep their start value although the third flag is valid.
  EXPECT_EQ(sizes, (std::vector<int32_t>{3, -5, -5}));
}

TEST_F(ObjectSizesTest, ObjectBeyondTheRangeIsRefused) {
  const std::vector<int32_t> ssz = {2, 65536};
  const std::vector<int32_t> nargs = {1, 2};
  // Object 2 takes set 2 twice, 65536 x 65536 = 4294967296, which is too large. Object 1 comes
  // before it and keeps its size of 2.
  const std::vector<int32_t> flat = {1, 2, 2};
  const std::string flags = "yy";
  std::vector<int32_t> sizes(2, -5);
  Status st;
  KVOBSZ(2, nargs, flat, std::span<const char>(flags.data(), 2), ssz, sizes, st);
  EXPECT_EQ(st, "E-One array too large");
  EXPECT_TRUE(lines_in_order({" %% It seems that the array for Object 2 has size"}));
  EXPECT_TRUE(traced("KVOBSZ"));
  EXPECT_EQ(sizes[0], 2);
}

// ---------------------------------------------------------------- KVCSMR

TEST_F(ObjectSizesTest, RecordsOfACoefficient) {
  // The expected count is one header record plus the data records. With 180 values to a record, q
  // is 180 divided by the product of all sizes before the one being split: for {3, 61} it is 60,
  // so (61 - 1) / 60 + 1 = 2 data records and 3 in all.
  struct Case {
    std::vector<int32_t> sets;
    int32_t records;
  } cases[] = {
      {{10, 50}, 4},       // q = 18: (50 - 1) / 18 + 1 = 3 data records
      {{200, 3}, 7},       // q = 180: 2 records per later element, times 3
      {{}, 2},             // a scalar
      {{3, 60}, 2},        // 180 values fit one record
      {{3, 61}, 3},        // one more does not
      {{1000, 0, 5}, 2},   // an empty set: one header and one data record
      {{4, 5, 10, 3}, 7},  // q = 180 / 20 = 9: (10 - 1) / 9 + 1 = 2, times 3
  };
  for (const Case& c : cases) {
    // Each case defines its sets and its coefficient from number 1 again, so the tables are
    // started afresh.
    restart();
    sets(c.sets);
    std::vector<int32_t> args;
    for (std::size_t k = 0; k < c.sets.size(); ++k) args.push_back(static_cast<int32_t>(k) + 1);
    const int32_t cs = coefficient("C", args);
    const ZXINC1& z = zxinc1();
    Status st;
    EXPECT_EQ(KVCSMR(cs, z.CSNIND, z.CSSTNP, z.CSSTN, zxinc5().SSZ, st), c.records);
    EXPECT_TRUE(st.blank()) << st;
    // The same count through the set-table view.
    EXPECT_EQ(KVCSMR(cs, z.CSNIND, z.CSSTNP, z.CSSTN, SetTableView{.sizes = zxinc5().SSZ}, st),
              c.records);
    EXPECT_TRUE(st.blank()) << st;
  }
}

}  // namespace
}  // namespace morvick
