// The token writers: the record format byte for byte, the targets (array,
// scratch unit, the stacks VESK and OESK, other names), room checks and
// index tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/token_records.h"
#include "runenv/status.h"
#include "runenv/allocation.h"
#include "tests/formulas/token_test.h"

namespace morvick {
namespace {

using test::TokenTest;
using Records = std::vector<std::string>;

class TokenWritersTest : public TokenTest {
 protected:
  // An array of 20 records of "...." in which the cases write at record 3.
  TextArray dotted(int32_t dim = 20, std::size_t width = 4) {
    // Dots differ from the blanks the writers pad with, so a record that was touched can be told
    // from one that was not.
    TextArray rec(static_cast<std::size_t>(dim), width);
    for (std::size_t i = 0; i < rec.size(); ++i) rec.assign(i, std::string(width, '.'));
    return rec;
  }
};

TEST_F(TokenWritersTest, RecordsOfEachToken) {
  struct Case {
    const char* what;
    std::string tktp;
    int32_t tkint;
    std::string tkcha;
    // For a failing case this is what the array holds afterwards, including a first record stored
    // before the error.
    Records written;  // from record 3 on
    const char* status;
  };
  const std::string long_name = "Value of output by industry and region" + std::string(32, ' ');
  Records long_name_records;
  // The code L opens the first record and "*" each later one. Record 24 starts at character 69 of
  // 70 and has one character left, so it needs padding to full width.
  for (int i = 0; i < 24; ++i) {
    std::string r = i == 0 ? "L" + long_name.substr(0, 3) : "*" + long_name.substr(3 * i, 3);
    long_name_records.push_back(r.append(4 - r.size(), ' '));
  }
  // An integer of up to three characters, sign included, fits one record. A longer one puts two
  // characters and "*" in the first and up to four in the second, so six is the limit: -99999 fits
  // and -100000 does not. An operator with a blank at position 4 is stored whole after O;
  // otherwise X and its first three letters are stored, as in "XRSU" for RSUM.
  const Case cases[] = {
      {"index 5", "in", 5, "", {"I5  "}, ""},
      {"index 123", "in", 123, "", {"I123"}, ""},
      {"coefficient 1234", "rv", 1234, "", {"C12*", "34  "}, ""},
      {"coefficient 999999", "rv", 999999, "", {"C99*", "9999"}, ""},
      {"offset -1", "os", -1, "", {"o-1 "}, ""},
      {"offset -12345", "os", -12345, "", {"o-1*", "2345"}, ""},
      {"offset -99", "os", -99, "", {"o-99"}, ""},
      {"zero", "st", 0, "", {"S0  "}, ""},
      {"1000000 after its first record", "rv", 1000000, "", {"C10*", "...."},
       "E-TKINT too large"},
      {"-100000 after its first record", "os", -100000, "", {"o-1*", "...."},
       "E-TKINT too large"},
      {"each integer code: ar", "ar", -7, "", {"A-7 "}, ""},
      {"each integer code: vv", "vv", 7, "", {"V7  "}, ""},
      {"each integer code: ln", "ln", -1, "", {"F-1 "}, ""},
      {"each integer code: el", "el", 7, "", {"E7  "}, ""},
      {"each integer code: jn", "jn", 7, "", {"J7  "}, ""},
      {"each integer code: i*", "i*", 7, "", {"i7  "}, ""},
      {"each integer code: j*", "j*", 7, "", {"j7  "}, ""},
      {"each integer code: ex", "ex", 7, "", {"e7  "}, ""},
      {"each integer code: df", "df", 7, "", {"d7  "}, ""},
      {"each integer code: mp", "mp", 7, "", {"m7  "}, ""},
      {"each integer code: np", "np", 7, "", {"n7  "}, ""},
      {"an integer type ignores TKCHA", "in", 5, "xyz", {"I5  "}, ""},
      {"RSUM is abbreviated", "op", 0, "RSUM  ", {"XRSU"}, ""},
      {"*", "op", 0, "*", {"O*  "}, ""},
      {"R+", "op", 0, "R+    ", {"OR+ "}, ""},
      {"a blank at position 4 keeps a name short", "op", 0, "AND   ", {"OAND"}, ""},
      {"four letters without a blank are long", "op", 0, "BICE", {"XBIC"}, ""},
      {"an operator ignores TKINT", "op", 55, "(", {"O(  "}, ""},
      {"0.25 at 4 characters", "rc", 0, "0.25", {"R0.2", "*5  "}, ""},
      {"a 4-character header", "hd", 0, "ABCD", {"HABC", "*D  "}, ""},
      {"function name", "fn", 0, "LOGNORMAL", {"fLOG", "*NOR", "*MAL"}, ""},
      {"an empty text takes one record", "rc", 0, "", {"R   "}, ""},
      {"trailing blanks are stored", "lg", 0, "ab  ", {"Lab ", "*   "}, ""},
      {"a 70-character long name", "lg", 0, long_name, long_name_records, ""},
      {"$p whatever TKCHA holds", "$p", 0, "anything at all", {"p   "}, ""},
      {"unknown type", "zz", 0, "", {"...."}, "E-Unexpected TKTP"},
      {"types are read in pairs", "va", 0, "", {"...."}, "E-Unexpected TKTP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The longest case takes 24 records from record 3, so it ends at record 26, beyond the default
    // size of 20.
    TextArray rec = dotted(40);
    Status st;
    // A value no writer returns, so an unset count is noticed.
    int32_t nrec = -1;
    KRTTK1(0, TokenArray(rec, "MMREC"), 3, c.tktp, c.tkint, c.tkcha, nrec, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(records(rec, 3, static_cast<int32_t>(c.written.size())), c.written);
    // The record before the start must stay untouched, as must the one after the token, checked
    // below when the write succeeds.
    EXPECT_EQ(records(rec, 2, 1), Records{"...."});
    if (c.status[0] == '\0') {
      EXPECT_EQ(nrec, static_cast<int32_t>(c.written.size()));
      EXPECT_EQ(records(rec, 3 + nrec, 1), Records{"...."});
      EXPECT_FALSE(internal_error());
    } else {
      EXPECT_TRUE(internal_error());
      // KRTTK1 does its work through KRTTK0, so the error is traced in both, the inner one first.
      EXPECT_EQ(traces(), (Records{"KRTTK0", "KRTTK1"}));
    }
  }
}

// 42 records of three characters hold 126; one more character is refused.
TEST_F(TokenWritersTest, TextsUpTo126CharactersOnly) {
  const std::string text126(126, 'x');
  TextArray rec = dotted(60);
  int32_t nrec = 0;
  KRTTK1(0, TokenArray(rec, "MMREC"), 1, "lg", 0, text126, nrec, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(nrec, 42);
  // Record 42 is the last continuation and record 43 is still untouched.
  EXPECT_EQ(records(rec, 42, 2), (Records{"*xxx", "...."}));

  KRTTK1(0, TokenArray(rec, "MMREC"), 1, "lg", 0, text126 + "y", nrec, st_);
  EXPECT_EQ(st_, "E-TKCHA2 too short");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(traces(), (Records{"KRTTK0", "KRTTK1"}));
}

// A token record has 4 characters whatever the width of the array; the rest of each wider record
// is filled with blanks, not left as it was.
TEST_F(TokenWritersTest, RecordsArePaddedToTheArraysWidth) {
  TextArray rec = dotted(5, 6);
  int32_t nrec = 0;
  KRTTK1(0, TokenArray(rec, "MMREC"), 1, "rv", 1234, " ", nrec, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(records(rec, 1, 3), (Records{"C12*  ", "34    ", "......"}));
}

// A start at DIM + 1 is legal, as the place right after the last record, and fails only because
// nothing fits there. Starts below 1 or beyond DIM + 1 are refused earlier, as impossible, and
// INCPAR is not reached.
TEST_F(TokenWritersTest, StartAndRoomInAnArray) {
  struct Case {
    const char* what;
    int32_t stpos;
    int32_t tkint;
    const char* status;
    Records traces;
  };
  // DIM is 10.
  const Case cases[] = {
      {"last record", 10, 5, "", {}},
      {"one past the end fails the room check", 11, 5, "E-Parameter value problem",
       {"INCPAR", "KRTTK0", "KRTTK1"}},
      {"a two-record token over the end", 10, 1234, "E-Parameter value problem",
       {"INCPAR", "KRTTK0", "KRTTK1"}},
      {"two past the end", 12, 5, "E-Impossible starting position", {"KRTTK0", "KRTTK1"}},
      {"record 0", 0, 5, "E-Impossible starting position", {"KRTTK0", "KRTTK1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    TextArray rec = dotted(10);
    Status st;
    int32_t nrec = 0;
    KRTTK1(0, TokenArray(rec, "MMREC"), c.stpos, "in", c.tkint, " ", nrec, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(traces(), c.traces);
    EXPECT_EQ(internal_error(), c.status[0] != '\0');
  }
  // The room check names the array and both values.
  fresh();
  TextArray rec = dotted(10);
  int32_t nrec = 0;
  // 1234 needs two records from record 10, so the last one would be 11.
  KRTTK1(0, TokenArray(rec, "MMREC"), 10, "in", 1234, " ", nrec, st_);
  EXPECT_TRUE(wrote("(Parameter problem with 'MMREC'.)")) << terminal_text();
  EXPECT_TRUE(wrote("(Current value is 10 but should be at least 11.)")) << terminal_text();
  // The room for the whole token is checked before the first record is stored, so no half token is
  // left behind.
  EXPECT_EQ(records(rec, 10, 1), Records{"...."});
}

// With the flag set, KRTTK0 works out the record count and returns. The limit on integers is not
// applied either: 1000000 has seven characters and counts as 3 records, although storing it is an
// error.
TEST_F(TokenWritersTest, CountingOnlyStoresNothing) {
  struct Case {
    std::string tktp;
    int32_t tkint;
    std::string tkcha;
    int32_t nrec;
  };
  const Case cases[] = {
      {"in", 5, " ", 1},         {"rv", 1234, " ", 2},    {"rv", 1000000, " ", 3},
      {"op", 0, "RSUM", 1},      {"lg", 0, "abcdefg", 3}, {"$p", 0, "long text", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tktp + " " + c.tkcha);
    TextArray rec = dotted(10);
    Status st;
    int32_t nrec = -1;
    // At the end of the array: counting makes no room check.
    KRTTK0(0, TokenArray(rec, "MMREC"), 11, c.tktp, c.tkint, c.tkcha, nrec, true, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(nrec, c.nrec);
    EXPECT_EQ(records(rec, 1, 10), Records(10, "...."));
    // A unit counts nothing.
    KRTTK0(77, TokenArray(rec, "MMREC"), 1, c.tktp, c.tkint, c.tkcha, nrec, true, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(nrec, 0);
  }
  EXPECT_FALSE(internal_error());
}

TEST_F(TokenWritersTest, ScratchUnitGetsTheSameRecords) {
  const int32_t unit = scratch_unit();
  // An array with no records: the unit has to be used without any check of the array's room.
  TextArray unused(0, 4);
  const TokenArray none(unused, "MMREC");
  int32_t pos = 1;
  const test::Tok tokens[] = {{"op", 0, "RSUM"}, {"rv", 1234}, {"lg", 0, "abcd"}, {"os", -1}};
  for (const test::Tok& t : tokens) {
    int32_t nrec = 0;
    KRTTK1(unit, none, pos, t.tktp, t.tkint, t.tkcha, nrec, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    pos += nrec;
  }
  // KRTTK writes to a unit at once, whatever the target's name.
  int32_t nrec = 0;
  // The four tokens before took six records, so this one is record 7. With unit 0 the name MMOTHER
  // would lead to the error stub.
  KRTTK(unit, TokenArray(unused, "MMOTHER"), pos, "in", 12, " ", nrec, st_);
  ASSERT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(nrec, 1);
  EXPECT_EQ(unit_records(unit, 7),
            (Records{"XRSU", "C12*", "34  ", "Labc", "*d  ", "o-1 ", "I12 "}));
}

TEST_F(TokenWritersTest, ScratchUnitWriteFailureIsTraced) {
  // A unit with no file: the record write fails and is reported.
  int32_t nrec = 0;
  TextArray unused(0, 4);
  KRTTK1(77, TokenArray(unused, "MMREC"), 1, "in", 1, " ", nrec, st_);
  EXPECT_EQ(st_, "E-WRITE ERROR");
  EXPECT_TRUE(wrote("[Attempting to write record number 1 of direct access file.]"))
      << terminal_text();
  EXPECT_EQ(traces(), (Records{"KRPTRC", "KRTTK0", "KRTTK1"}));
  // A failed write is an error of the run, not an internal one.
  EXPECT_FALSE(internal_error());
}

// KRTTK counts the token's records first and compares them with the array before writing. From
// record 9 two records would end at 10, above DIM 9, so it is refused with its own message and
// neither KRTTK0 nor INCPAR shows in the trace.
TEST_F(TokenWritersTest, RecordArrayWithoutRoomNamesStartAndCount) {
  TextArray rec = dotted(9);
  int32_t nrec = 0;
  KRTTK(0, TokenArray(rec, "MMREC"), 9, "rv", 1234, " ", nrec, st_);
  EXPECT_EQ(st_, "E-Not enough room in REC [declared in KVPE3T?]");
  EXPECT_TRUE(wrote("KRTTK. STPOS=9, NREC0=2, DNAME=MMREC")) << terminal_text();
  EXPECT_TRUE(wrote("But DIM=9")) << terminal_text();
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(traces(), Records{"KRTTK"});
  EXPECT_EQ(records(rec, 9, 1), Records{"...."});

  fresh();
  // One record earlier, the same token fills records 8 and 9 and ends exactly at DIM.
  KRTTK(0, TokenArray(rec, "MMREC"), 8, "rv", 1234, " ", nrec, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(records(rec, 8, 2), (Records{"C12*", "34  "}));
}

// KRTTK chooses the target by its name. A name that merely contains VESK is not the stack, so it
// goes to KRTTK9, which reports the call as an error and stores nothing.
TEST_F(TokenWritersTest, OtherArrayNamesGoToTheStub) {
  TextArray rec = dotted(9);
  int32_t nrec = 0;
  KRTTK(0, TokenArray(rec, "MMXVESK"), 1, "in", 1, " ", nrec, st_);
  EXPECT_EQ(st_, "E-Routine should not be called");
  EXPECT_TRUE(wrote("Subroutine 'KRTTK9' should not be called in this setting.")) << terminal_text();
  EXPECT_EQ(banners(), 1);
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(traces(), (Records{"QXNCAL", "KRTTK9", "KRTTK"}));
  EXPECT_EQ(records(rec, 1, 1), Records{"...."});
}

// Each test runs on VESK when the parameter is true and on OESK when it is false, so both stacks
// are held to the same growth rules.
class StackWritersTest : public TokenWritersTest,
                         public ::testing::WithParamInterface<bool> {
 protected:
  bool on_vesk() const { return GetParam(); }
  TokenArray target() const { return on_vesk() ? TokenArray::vesk() : TokenArray::oesk(); }
  void allocate(int32_t size) {
    Status st;
    if (on_vesk()) {
      KRAVEK('p', size, 0, st);
    } else {
      KRAOEK('p', size, 0, st);
    }
    ASSERT_TRUE(st.blank());
    TextArray& records = stack();
    // Every record gets its own number, so a record lost or moved by growth shows up in the
    // comparison with old_records.
    for (std::size_t i = 0; i < records.size(); ++i) records.assign(i, "r" + std::to_string(i + 1));
  }
  // A reference to the live stack, so a caller sees its size and content after growth.
  TextArray& stack() const { return on_vesk() ? krstack().VESK : krstack().OESK; }
  int32_t capacity() const { return on_vesk() ? krstack().MMVESK : krstack().MMOESK; }
  Records old_records(int32_t n) const {
    Records out;
    for (int32_t i = 1; i <= n; ++i) out.push_back(fixed("r" + std::to_string(i), 4));
    return out;
  }
};

// A token of two records from record 11 needs 12, and the stack grows to twice that, 24. Doubling
// leaves room for later tokens without another allocation.
TEST_P(StackWritersTest, GrowsToTwiceWhatIsNeededKeepingRecords) {
  allocate(10);
  int32_t nrec = 0;
  KRTTK(0, target(), 11, "rv", 1234, " ", nrec, st_);
  ASSERT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(nrec, 2);
  EXPECT_EQ(capacity(), 24);
  EXPECT_EQ(stack().size(), 24u);
  EXPECT_EQ(records(stack(), 1, 10), old_records(10));
  EXPECT_EQ(records(stack(), 11, 2), (Records{"C12*", "34  "}));

  // Room enough: no growth.
  KRTTK(0, target(), 13, "op", 0, "*", nrec, st_);
  EXPECT_EQ(capacity(), 24);
  EXPECT_EQ(records(stack(), 13, 1), Records{"O*  "});
}

TEST_P(StackWritersTest, TakesWhatIsNeededWhenTwiceCannotBeHad) {
  allocate(10);
  // 24 records of 4 bytes cannot be had, 12 can.
  allocation_limit().fail_above_bytes = 12 * 4;
  int32_t nrec = 0;
  KRTTK(0, target(), 11, "rv", 1234, " ", nrec, st_);
  ASSERT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(capacity(), 12);
  EXPECT_EQ(records(stack(), 1, 12), [&] {
    Records r = old_records(10);
    r.insert(r.end(), {"C12*", "34  "});
    return r;
  }());
}

// With 10 records held, 11 is the last legal start. A start at 12 would leave a gap, and it is
// refused before growth, so the capacity stays 10.
TEST_P(StackWritersTest, StartBeyondTheEndIsRefusedBeforeGrowth) {
  allocate(10);
  int32_t nrec = 0;
  KRTTK(0, target(), 12, "in", 1, " ", nrec, st_);
  EXPECT_EQ(st_, "E-Impossible starting position");
  EXPECT_EQ(capacity(), 10);
  EXPECT_EQ(traces(), (Records{"KRTTK0", "KRTTK"}));
}

TEST_P(StackWritersTest, FailedGrowthIsTraced) {
  allocate(10);
  // The limit is 40 bytes. Even the 11 records strictly needed take 44, so the smaller request
  // fails as well.
  allocation_limit().fail_above_bytes = 10 * 4;
  int32_t nrec = 0;
  KRTTK(0, target(), 11, "in", 1, " ", nrec, st_);
  EXPECT_EQ(st_, "E-Insufficient memory");
  // The allocating routine comes first in the trace and depends on the stack. KRTTK0 is absent
  // because the write is not reached.
  EXPECT_EQ(traces(), (Records{on_vesk() ? "KRAVEK" : "KRAOEK", "KRTTK"}));
  EXPECT_FALSE(internal_error());
}

INSTANTIATE_TEST_SUITE_P(VeskAndOesk, StackWritersTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VESK" : "OESK"; });

TEST_F(TokenWritersTest, IndexTokens) {
  struct Case {
    bool pointer;
    int32_t index;
    int32_t offset;
    Records written;
  };
  const Case cases[] = {
      {false, 4, 0, {"I4  "}},
      {true, 4, 0, {"i4  "}},
      {false, 4, -2, {"J4  ", "o-2 "}},
      {true, 1234, 5678, {"j12*", "34  ", "o56*", "78  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.front());
    TextArray rec = dotted(10);
    Status st;
    int32_t nrec = 0;
    KRTIO(0, TokenArray(rec, "MMREC"), 2, c.pointer, c.index, c.offset, nrec, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(nrec, static_cast<int32_t>(c.written.size()));
    // One record more than was written is compared, to show that the next one stays untouched.
    EXPECT_EQ(records(rec, 2, nrec + 1), [&] {
      Records r = c.written;
      r.push_back("....");
      return r;
    }());
  }
}

TEST_F(TokenWritersTest, IndexTokenWithoutRoom) {
  // The offset token does not fit: the room check of the record array.
  TextArray rec = dotted(3);
  int32_t nrec = 0;
  // Index and offset are written as two separate tokens. The index fits in record 3, the last one;
  // the offset would need record 4 and is refused by KRTTK.
  KRTIO(0, TokenArray(rec, "MMREC"), 3, false, 4, -2, nrec, st_);
  EXPECT_EQ(st_, "E-Not enough room in REC [declared in KVPE3T?]");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(traces(), (Records{"KRTTK", "KRTIO"}));
  // The index stays stored although the call failed, so after an error the array can hold a J
  // record with no offset behind it.
  EXPECT_EQ(records(rec, 3, 1), Records{"J4  "});
}

}  // namespace
}  // namespace morvick
