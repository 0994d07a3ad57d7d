// Copies of values between the model's storage (the fake store, or the
// flat memories of the interpreting solver) and flat vectors.
#include "runenv/run_records.h"
#include "statements/coefficient_copies.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/statements/value_fixture.h"

namespace morvick {
namespace {

// Values are copied out of storage by KVCUVTV and its short forms, and into storage by KV1DATCV
// and SSRITC. Objects are named by a kind, "cs" or "vc", and a number. Targets are filled with -1
// beforehand, so a test sees both what was copied and what was left alone.
class CoefficientCopies : public test::ValueTest {
 protected:
  // KVCUVTV into a real vector of `length` (filled with -1) from `first`.
  std::vector<float> reals(std::string_view caller, std::string_view kind, int32_t number,
                           bool updated, int64_t length, int64_t first, Status& st) {
    std::vector<float> v(static_cast<std::size_t>(length), -1.0f);
    // KVCUVTV takes a real and an integer target in the same call, each with its own length and
    // start. The integer one gets a single element here, to show that a real copy stays out of it.
    std::vector<int32_t> none(1, -1);
    KVCUVTV(caller, kind, number, updated, length, v, first, 1, none, 1, st);
    EXPECT_EQ(none[0], -1);  // the other vector is not touched
    return v;
  }
};

TEST_F(CoefficientCopies, ValuesInComponentOrder) {
  Status st;
  // AB over A (a1 a2) and B (b1 b2 b3): (a1,b1), (a2,b1), (a1,b2), ...
  EXPECT_EQ(reals("kv", "cs", 5, false, 6, 1, st),
            (std::vector<float>{1.5f, 2.5f, 2.0f, 3.0f, 2.5f, 3.5f}));
  // Coefficient 3 has one value, so position 2 keeps its -1.
  EXPECT_EQ(reals("kv", "cs", 3, false, 2, 1, st), (std::vector<float>{2.5f, -1.0f}));
  // For coefficient 7 no value is copied at all, and this is not an error.
  EXPECT_EQ(reals("kv", "cs", 7, false, 2, 1, st), (std::vector<float>{-1.0f, -1.0f}));
  // With the updated flag set, the values come from the updated copy of UPD.
  EXPECT_EQ(reals("kv", "cs", 6, true, 3, 1, st), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(reals("kv", "vc", 1, false, 3, 1, st), (std::vector<float>{0.5f, 1.5f, 2.5f}));
  // Six values fill positions 5 to 10 of a vector of 10.
  const std::vector<float> ten = reals("kv", "cs", 5, false, 10, 5, st);
  // Position 5 is offset 4 in the vector. Positions 5 to 10 are exactly six places, the least that
  // AB can use.
  EXPECT_EQ(std::vector<float>(ten.begin() + 4, ten.end()),
            (std::vector<float>{1.5f, 2.5f, 2.0f, 3.0f, 2.5f, 3.5f}));
  ASSERT_FALSE(st.failed()) << st;
  std::vector<int32_t> ints(4, -1);
  std::vector<float> none(1, -1.0f);
  // The integer counterpart: three values arrive and the fourth place is untouched, as is the real
  // vector.
  SSCTRI(2, 1, none, 4, ints, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(ints, (std::vector<int32_t>{3, 1, 2, -1}));
  EXPECT_EQ(none[0], -1.0f);
  std::vector<float> upd(3);
  SSCTU(6, 3, upd, st);
  EXPECT_EQ(upd, (std::vector<float>{10, 20, 30}));
}

TEST_F(CoefficientCopies, InterpretingSolverReadsTheFlatMemories) {
  Status st;
  // The three memories have to be allocated before the test writes into them. The highest offsets
  // it uses are 53, 62 and 2.
  ZXINC4_ALLRCM('p', 200, st);
  ZXINC7_ALLUCM('p', 200, st);
  SIMRES0_ALLSMR(10, st);
  ASSERT_FALSE(st.failed()) << st;
  // AB (coefficient 5) starts at 49, UPD (6) at 61; xv at 1.
  for (int k = 0; k < 6; ++k) zxinc4().RCMEM[static_cast<std::size_t>(48 + k)] = static_cast<float>(k);
  for (int k = 0; k < 3; ++k) zxinc7().UCMEM[static_cast<std::size_t>(60 + k)] = 100.0f + static_cast<float>(k);
  for (int k = 0; k < 3; ++k) simres0().SIMRES[static_cast<std::size_t>(k)] = -static_cast<float>(k);
  // The caller "zx" selects the flat memories, where "kv" selected the store. Each of the three
  // sources holds different numbers, so reading from the wrong one would show.
  EXPECT_EQ(reals("zx", "cs", 5, false, 6, 1, st), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(reals("zx", "cs", 6, true, 3, 1, st), (std::vector<float>{100, 101, 102}));
  EXPECT_EQ(reals("zx", "vc", 1, false, 3, 1, st), (std::vector<float>{0, -1, -2}));
  EXPECT_FALSE(st.failed()) << st;
}

// Every refusal comes before anything moves.
TEST_F(CoefficientCopies, RefusalsOfKVCUVTV) {
  struct Case {
    const char* caller;
    const char* kind;
    int32_t number;
    bool updated;
    int64_t length, first;
    const char* status;
    // The lines written first, trailing blanks cut; the internal-error
    // banner starts with a blank line.
    std::vector<std::string> first_lines;
  } cases[] = {
      {"kv", "cs", 11, false, 12, 1, "E - csno out of range", {}},
      {"kv", "vc", 3, false, 12, 1, "E - vcno out of range", {}},
      {"kv", "vc", 2, false, 12, 1, "E-Variable not in condensed model",
       {"  Variable \"om\" number 2 is not in condensed model", ""}},
      {"kv", "xx", 1, false, 12, 1, "E - bad csvctp (cs/vc)", {}},
      {"ab", "cs", 1, false, 12, 1, "E - caller should be kv or zx", {}},
      {"kv", "vc", 1, true, 12, 1, "E-Expect CS when are copying updated values", {}},
      {"kv", "cs", 1, true, 12, 1, "E-Invalid CSNO", {" Coefficient is \"EXPTS\" - not updated", ""}},
      {"kv", "cs", 9, true, 12, 1, "E-Invalid CSNO", {}},
      {"kv", "cs", 1, false, 10, 5, "E-DimOutArray is too small",
       {" DimOutArray=10 and OutArrayStartPos=5", "  So not enough room for array of size 12.", ""}},
  };
  // In the last case positions 5 to 10 leave room for 6 values and EXPTS has 12. The whole vector
  // must still hold -1, not just the part that would have been too small.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    clear_terminal();
    Status st;
    const std::vector<float> v = reals(c.caller, c.kind, c.number, c.updated, c.length, c.first, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(v, std::vector<float>(static_cast<std::size_t>(c.length), -1.0f));
    if (!c.first_lines.empty()) {
      EXPECT_EQ(test::first_lines(terminal_lines(), c.first_lines.size()), c.first_lines)
          << terminal_text();
    }
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
}

TEST_F(CoefficientCopies, IntegerRoomAndMissingViewsAreInternalErrors) {
  std::vector<int32_t> ints(4, -1);
  std::vector<float> none(1, -1.0f);
  Status st;
  KVCUVTV("kv", "cs", 4, false, 1, none, 1, 4, ints, 1, st);  // 12 values
  EXPECT_EQ(st, "E-DimOutArray is too small");
  EXPECT_EQ(ints, std::vector<int32_t>(4, -1));
  // With its entry gone from the store, coefficient 5 is still a valid number but has no values
  // behind it; the copy must fail and leave the target alone.
  test::fake_store().reals.erase(5);
  Status st2;
  std::vector<float> six(6, -1.0f);
  KVCUVTV("kv", "cs", 5, false, 6, six, 1, 1, ints, 1, st2);
  EXPECT_EQ(st2, "E-No storage view for object");
  EXPECT_EQ(six, std::vector<float>(6, -1.0f));
}

TEST_F(CoefficientCopies, VectorsIntoStorage) {
  Status st;
  const std::vector<float> in{9, 8, 7, 6, 5, 4, 3};
  const std::vector<int32_t> none{0};
  // Copying starts at position 2 of the input, so the 9 is skipped and AB takes 8 down to 3. The
  // seven input values are just enough for six from there.
  KV1DATCV("kv", "cs", 5, 7, in, 2, 1, none, 1, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(test::fake_store().reals[5], (std::vector<float>{8, 7, 6, 5, 4, 3}));
  const std::vector<int32_t> map{2, 3, 1};
  SSRITC(2, 1, {}, 3, map, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(test::fake_store().ints[2], map);
  KV1DATCV("kv", "vc", 1, 3, in, 1, 1, none, 1, st);
  EXPECT_EQ(test::fake_store().variables[1], (std::vector<float>{9, 8, 7}));

  // AB needs 6 values and is offered 5; coefficient 2 needs 3 and is offered 2. The caller "zx",
  // accepted when copying out, is refused when copying in.
  struct Case {
    const char* caller;
    const char* kind;
    int32_t number;
    int64_t length;
    const char* status;
  } cases[] = {{"kv", "cs", 5, 5, "E-Not enough values in InRealArray"},
               {"kv", "cs", 2, 2, "E-Not enough values in InIntArray"},
               {"zx", "cs", 5, 7, "E-Unexpected CALLER: zx"},
               {"kv", "xx", 5, 7, "E-Unexpected CSVCTP:xx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Full copies of the store are taken before the call, so a partial write to any coefficient
    // would be seen.
    const auto before = test::fake_store().reals;
    const auto ibefore = test::fake_store().ints;
    Status s;
    const std::vector<int32_t> three{1, 1, 1};
    KV1DATCV(c.caller, c.kind, c.number, c.length, in, 1, c.length, three, 1, s);
    EXPECT_EQ(s, c.status);
    EXPECT_EQ(test::fake_store().reals, before);
    EXPECT_EQ(test::fake_store().ints, ibefore);
  }
}

}  // namespace
}  // namespace morvick
