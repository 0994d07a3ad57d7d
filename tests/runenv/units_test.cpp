// The file-unit table and the Header Array flags beside it.
#include <string>

#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::MorvickTest;

// Drives the unit table through QXUNIT, QXUNI2 and the two flag calls, and judges each call by its
// status text, the value it hands back, what it wrote to the terminal and, in places, the internal
// error count. SetUp runs "begin" first, because the expected numbers count from 51 with no unit
// taken. A unit then goes from "new" through width, description, mark or flag actions to "end",
// and several tests take the number again to see what survived. The failures come in two kinds:
// ordinary ones leave a trace line or just a status, while internal errors also write the fatal
// banner.
class UnitTableTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    int32_t unused = 0;
    QXUNIT("begin", unused, st_);
    ASSERT_TRUE(st_.blank());
  }

  // The description goes in by value because QXUNI2 needs a text it can write to; the default is
  // six blanks, the stored length. Nothing is checked here, so a failure shows up in st_ or in the
  // returned number.
  int32_t new_unit(std::string description = "      ") {
    int32_t unit = 0;
    QXUNI2("new", unit, description, st_);
    return unit;
  }

  // Searches everything on the terminal, so a banner from an earlier call still counts until
  // clear_terminal runs.
  bool banner_written() const {
    return terminal_text().find("A fatal error has occurred") != std::string::npos;
  }

  Status st_;
};

TEST_F(UnitTableTest, HandsOutLowestFreeUnitAndTakesItBack) {
  EXPECT_EQ(new_unit(), 51);
  EXPECT_EQ(new_unit(), 52);
  int32_t unit = 51;
  QXUNIT("end", unit, st_);
  // 51 is free again and lower than 53, so it goes out first; 52 is still held, which makes the
  // next number 53.
  EXPECT_EQ(new_unit(), 51);
  EXPECT_EQ(new_unit(), 53);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(UnitTableTest, The241stNewFailsWithoutBanner) {
  // The table covers 51 to 290: the last pass has i = 239 and expects 51 + 239 = 290.
  for (int i = 0; i < 240; ++i) ASSERT_EQ(new_unit(), 51 + i);
  int32_t unit = 0;
  QXUNIT("new", unit, st_);
  EXPECT_EQ(st_, "E - No unit numbers left");
  EXPECT_FALSE(banner_written());
  EXPECT_EQ(terminal_lines().back(), "   (ERROR RETURN FROM ROUTINE: QXUNIT)");
}

TEST_F(UnitTableTest, EndOfUnitsOutsideTheTableFails) {
  // 50 and 291 lie just outside the range 51 to 290. Each pass has its own Status, so one failure
  // can't pass for the next, and st_ stays blank for the check further down.
  for (int32_t bad : {50, 291, 0, -1}) {
    Status st;
    int32_t unit = bad;
    QXUNIT("end", unit, st);
    EXPECT_EQ(st, "E - LUNIT does not exist") << bad;
  }
  EXPECT_FALSE(banner_written());
  // A unit inside the range that is free: nothing to do, no failure.
  int32_t unit = 200;
  QXUNIT("end", unit, st_);
  EXPECT_TRUE(st_.blank());
  // Ending the free unit 200 took nothing and released nothing, so the lowest number is still 51.
  EXPECT_EQ(new_unit(), 51);
}

TEST_F(UnitTableTest, WidthActions) {
  int32_t unit = new_unit();
  // The query overwrites its argument, so it gets a copy; passing unit itself would lose the
  // number for the later calls.
  int32_t width = unit;
  QXUNIT("width", width, st_);
  EXPECT_EQ(width, 80);  // answered in the unit argument
  struct Case {
    const char* action;
    int32_t width;
  };
  // 1200 is lowered to the largest width, 999, which is itself accepted; blanks after the digits
  // do no harm.
  for (const Case& c : {Case{"w1200", 999}, Case{"w40", 40}, Case{"w999", 999},
                        Case{"w512    ", 512}}) {
    int32_t u = unit;
    QXUNIT(c.action, u, st_);
    ASSERT_TRUE(st_.blank()) << c.action;
    // Unlike the "width" query, setting a width must leave the unit number alone.
    EXPECT_EQ(u, unit) << c.action;
    width = unit;
    QXUNIT("width", width, st_);
    EXPECT_EQ(width, c.width) << c.action;
  }
  // "new" gives the width 80 again.
  QXUNIT("end", unit, st_);
  // The freed unit had width 512 and is the lowest free number, so this takes the same entry
  // again.
  unit = new_unit();
  width = unit;
  QXUNIT("width", width, st_);
  EXPECT_EQ(width, 80);
}

TEST_F(UnitTableTest, DescriptionOfAFreedUnitIsKept) {
  int32_t unit = new_unit("EQSUN");
  QXUNIT("end", unit, st_);
  // The length of the receiving text sets how much is answered. The question marks show that all
  // six characters are written, including the blank after EQSUN.
  std::string desc(6, '?');
  QXUNI2("desc", unit, desc, st_);
  EXPECT_EQ(desc, "EQSUN ");
  // A longer description is cut at six characters; a longer receiving
  // text keeps its declared length.
  unit = new_unit("BCVUNXYZ");
  std::string longer(10, '?');
  QXUNI2("desc", unit, longer, st_);
  // Eight characters are stored as the six BCVUNX, then four blanks fill the ten-character text.
  EXPECT_EQ(longer, "BCVUNX    ");
}

TEST_F(UnitTableTest, InvalidWidthActionIsAnInternalError) {
  int32_t unit = new_unit();
  QXUNIT("w?", unit, st_);
  EXPECT_EQ(st_, "E - bad QXUNIT action (w?)");
  // QXUNIT hands the width action on, so the message on the terminal names QXUNI2 while the status
  // names QXUNIT.
  EXPECT_EQ(terminal_lines().front(), "  QXUNI2 called with invalid action = (w?)");
  EXPECT_TRUE(banner_written());
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(UnitTableTest, UnknownActionFailsWithoutBanner) {
  int32_t unit = new_unit();
  std::string desc(6, ' ');
  QXUNI2("open", unit, desc, st_);
  EXPECT_EQ(st_, "E - Unexpected Action - open");
  EXPECT_FALSE(banner_written());
}

TEST_F(UnitTableTest, FrontEndRefusesDescriptionActions) {
  for (const char* action : {"desc", "tempcopy", "nottempc", "tempc?"}) {
    Status st;
    int32_t unit = new_unit();
    // Without this the banner of the previous pass would satisfy the check below.
    clear_terminal();
    QXUNIT(action, unit, st);
    EXPECT_EQ(st, std::string("E-Unexpected ACTION:") + action);
    EXPECT_TRUE(banner_written()) << action;
  }
}

TEST_F(UnitTableTest, TemporaryCopyMark) {
  int32_t unit = new_unit();
  std::string answer(6, ' ');
  QXUNI2("tempc?", unit, answer, st_);
  // The answer is one letter, padded with blanks to the length of the receiving text.
  EXPECT_EQ(answer, "n     ");
  QXUNI2("tempcopy", unit, answer, st_);
  QXUNI2("tempc?", unit, answer, st_);
  EXPECT_EQ(answer, "y     ");
  QXUNI2("nottempc", unit, answer, st_);
  QXUNI2("tempc?", unit, answer, st_);
  EXPECT_EQ(answer, "n     ");
  EXPECT_TRUE(st_.blank());
}

TEST_F(UnitTableTest, TemporaryCopyMarkOfAFreeUnitIsAnInternalError) {
  int32_t unit = new_unit("SOLUN");
  QXUNIT("end", unit, st_);
  std::string answer(1, ' ');
  QXUNI2("tempc?", unit, answer, st_);
  EXPECT_EQ(st_, "E-Unexpected value \"?\" in IsTempCopyOpen array");
  // Stops the test here if there are too few lines, since the indexing below would run past the
  // end.
  ASSERT_GE(terminal_lines().size(), 2u);
  EXPECT_EQ(terminal_lines()[0], "  ");
  // The unit number is right-aligned in six columns, and the description is still there because
  // "end" keeps it.
  EXPECT_EQ(terminal_lines()[1], " QXUNI2. ACTION=tempc?. UNIT=    51. UNDESC=SOLUN");
  EXPECT_TRUE(banner_written());
}

TEST_F(UnitTableTest, WidthDigitsThatAreNotDigitsFail) {
  int32_t unit = new_unit();
  QXUNIT("w4x", unit, st_);
  EXPECT_TRUE(st_.failed());
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXUNI2)"), std::string::npos);
}

TEST_F(UnitTableTest, HeaderArrayFlag) {
  int32_t unit = new_unit();
  // Starts as the opposite of the expected answer, so a call that writes nothing fails the test.
  bool flag = true;
  QXBAS1_GETQXISHAFILE(unit, flag, st_);
  EXPECT_FALSE(flag);
  QXBAS1_SETQXISHAFILE(unit, true, st_);
  QXBAS1_GETQXISHAFILE(unit, flag, st_);
  EXPECT_TRUE(flag);
  // "end" clears it; a new owner starts with false.
  QXUNIT("end", unit, st_);
  unit = new_unit();
  QXBAS1_GETQXISHAFILE(unit, flag, st_);
  EXPECT_FALSE(flag);
  EXPECT_TRUE(st_.blank());
}

TEST_F(UnitTableTest, HeaderArrayFlagOfAFreeUnitIsAnInternalError) {
  struct Case {
    bool set;
    const char* trace;
  };
  // The trace spells the two routines in mixed case, not as the functions are named, so each case
  // carries its own text. Unit 60 is inside the range but was never taken.
  for (const Case& c : {Case{true, "SetQXIsHAFile"}, Case{false, "GetQXISHAFile"}}) {
    Status st;
    clear_terminal();
    bool flag = false;
    if (c.set)
      QXBAS1_SETQXISHAFILE(60, true, st);
    else
      QXBAS1_GETQXISHAFILE(60, flag, st);
    EXPECT_EQ(st, "E-Unit not allocated");
    EXPECT_TRUE(banner_written());
    EXPECT_NE(terminal_text().find(std::string("(ERROR RETURN FROM ROUTINE: ") + c.trace + ")"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace morvick
