// The token reader: every token the writers store reads back from an
// array, from VESK and from a scratch unit; records that break the format;
// the real operator forms; the marking scan KRTOIX.
#include "formulas/token_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formulas/checker_units.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/token_records.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "tests/formulas/token_test.h"

namespace morvick {
namespace {

using test::Tok;
using test::TokenTest;
using Records = std::vector<std::string>;

// A record array holding exactly these records.
TextArray array_of(const Records& records) {
  // Records are 4 characters wide: one code character and three of content. TextArray::assign
  // counts from 0, while the positions passed to the readers and writers count from 1.
  TextArray rec(records.size(), 4);
  for (std::size_t i = 0; i < records.size(); ++i) rec.assign(i, records[i]);
  return rec;
}

// A token as it reads back.
struct Expect {
  std::string tktp;
  int32_t tkint;
  // 0 when the token has no offset record; the reader has to set this even if the caller left an
  // older value in the token.
  int32_t offset;
  std::string tkcha;   // compared at 6 characters
  std::string tkcha2;  // compared at 128 characters
  // Text tokens count three characters per record, so padding is included: "0.25" is stored as
  // "R0.2" and "*5  " and reads back with length 6. Integer tokens give 1.
  int32_t chlen;
  int32_t records;
};

// The writers take an index and its offset as two tokens, and the reader joins them into one. "jn"
// 3 followed by "os" -12345 is stored as "J3  ", "o-1*", "2345" and comes back as a single "in" 3
// with offset -12345 after three records.
struct RoundTrip {
  std::vector<Tok> written;  // one token, or an index and its offset
  Expect read;
};

std::vector<RoundTrip> round_trips() {
  // 38 characters and 32 blanks make 70, which take 24 records and read back as 72.
  const std::string long_name = "Value of output by industry and region" + std::string(32, ' ');
  // 126 characters fill 42 records exactly, the longest text the writers accept.
  const std::string text126(126, 'q');
  // Same value as the one the test puts in TKCHA before each read: the text goes to TKCHA2 and
  // TKCHA must stay as it was. Integer tokens, by contrast, must blank it.
  const std::string kept = "zzzzzz";  // TKCHA of other text types stays
  return {
      {{{"in", 5}}, {"in", 5, 0, "", "", 1, 1}},
      {{{"rv", 1234}}, {"rv", 1234, 0, "", "", 1, 2}},
      {{{"rv", -2}}, {"rv", -2, 0, "", "", 1, 1}},
      {{{"ar", -7}}, {"ar", -7, 0, "", "", 1, 1}},
      {{{"vv", 999999}}, {"vv", 999999, 0, "", "", 1, 2}},
      {{{"ln", -1}}, {"ln", -1, 0, "", "", 1, 1}},
      {{{"st", 0}}, {"st", 0, 0, "", "", 1, 1}},
      {{{"el", 4}}, {"el", 4, 0, "", "", 1, 1}},
      {{{"i*", 1}}, {"i*", 1, 0, "", "", 1, 1}},
      {{{"ex", 12}}, {"ex", 12, 0, "", "", 1, 1}},
      {{{"df", -99999}}, {"df", -99999, 0, "", "", 1, 2}},
      {{{"mp", 14}}, {"mp", 14, 0, "", "", 1, 1}},
      {{{"jn", 3}, {"os", -12345}}, {"in", 3, -12345, "", "", 1, 3}},
      {{{"j*", 2}, {"os", 7}}, {"i*", 2, 7, "", "", 1, 2}},
      {{{"np", 5}, {"os", 100}}, {"mp", 5, 100, "", "", 1, 2}},
      {{{"op", 0, "RSUM"}}, {"op", 0, 0, "RSUM", "RSU", 3, 1}},
      {{{"op", 0, "BICE"}}, {"op", 0, 0, "BICE", "BIC", 3, 1}},
      {{{"op", 0, "*"}}, {"op", 0, 0, "*", "*", 3, 1}},
      {{{"op", 0, "R+"}}, {"op", 0, 0, "R+", "R+", 3, 1}},
      {{{"rc", 0, "0.25"}}, {"rc", 0, 0, kept, "0.25", 6, 2}},
      {{{"hd", 0, "ABCD"}}, {"hd", 0, 0, kept, "ABCD", 6, 2}},
      {{{"fn", 0, "LOGNORMAL"}}, {"fn", 0, 0, kept, "LOGNORMAL", 9, 3}},
      {{{"lg", 0, long_name}}, {"lg", 0, 0, kept, long_name, 72, 24}},
      {{{"lg", 0, text126}}, {"lg", 0, 0, kept, text126, 126, 42}},
      {{{"$p", 0, "x"}}, {"$p", 0, 0, kept, "", 3, 1}},
  };
}

enum class Source { array, vesk, unit };

class RoundTripTest : public TokenTest, public ::testing::WithParamInterface<Source> {};

// The same list runs against three storages, so a difference between them shows up as one failing
// instance. Reading back in one pass also checks that each token ends exactly where the next
// begins.
TEST_P(RoundTripTest, EveryTokenReadsBack) {
  const std::vector<RoundTrip> cases = round_trips();
  // Everything written one after another, then read back in turn.
  TextArray rec(400, 4);
  int32_t unit = 0;
  // Four records are far fewer than the list needs, so KRTTK has to enlarge VESK while the tokens
  // are written.
  if (GetParam() == Source::vesk) KRAVEK('p', 4, 0, st_);
  if (GetParam() == Source::unit) unit = scratch_unit();
  int32_t pos = 1;
  for (const RoundTrip& c : cases) {
    for (const Tok& t : c.written) {
      int32_t nrec = 0;
      // KRTTK is the entry that enlarges a stack. KRTTK1 writes into the room there is, or to the
      // unit when its number is not 0.
      if (GetParam() == Source::vesk) {
        KRTTK(0, TokenArray::vesk(), pos, t.tktp, t.tkint, t.tkcha, nrec, st_);
      } else {
        KRTTK1(unit, TokenArray(rec, "MMREC"), pos, t.tktp, t.tkint, t.tkcha, nrec, st_);
      }
      ASSERT_TRUE(st_.blank()) << st_;
      // Token lengths vary, so the next start is known only from the count the writer returns.
      pos += nrec;
    }
  }
  const int32_t last = pos - 1;
  // Taken after the writing loop because VESK grows during it. For the scratch unit the array was
  // never written, so the tokens can come back correctly only if the reader uses the unit.
  const TextArrayView source = GetParam() == Source::vesk ? krstack().VESK.view() : rec.view();

  Token token(6, 128);
  pos = 1;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.written.front().tktp + " " + std::to_string(c.written.front().tkint) + " " +
                 c.written.front().tkcha.substr(0, 10));
    // Stale values on purpose: they show which fields the reader sets and which it leaves alone.
    token.tkcha = "zzzzzz";
    token.offset = 99;
    int32_t next = 0;
    KRNXPT2(unit, source, pos, last, next, token, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(token.tktp, c.read.tktp);
    EXPECT_EQ(token.tkint, c.read.tkint);
    EXPECT_EQ(token.offset, c.read.offset);
    EXPECT_EQ(token.tkcha, fixed(c.read.tkcha, 6));
    // A length of 1 marks the integer tokens, for which the content of TKCHA2 is not checked.
    if (c.read.chlen != 1) {
      EXPECT_EQ(token.tkcha2, fixed(c.read.tkcha2, 128));
    }
    EXPECT_EQ(token.chlen, c.read.chlen);
    EXPECT_EQ(next, pos + c.read.records);
    pos = next;
  }
  // The whole stream was consumed, with no record skipped or left over.
  EXPECT_EQ(pos, last + 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, RoundTripTest,
                         ::testing::Values(Source::array, Source::vesk, Source::unit),
                         [](const auto& info) {
                           return info.param == Source::array  ? "Array"
                                  : info.param == Source::vesk ? "Vesk"
                                                               : "ScratchUnit";
                         });

class TokenReaderTest : public TokenTest {};

// "XRPR" holds just three letters of a long operator; the reader looks up the full name RPROD and
// then cuts or pads it to the size of the caller's TKCHA. "O+  " is a short operator and is stored
// in full.
TEST_F(TokenReaderTest, OperatorNameTakesTheCallersLength) {
  const TextArray rec = array_of({"XRPR", "O+  "});
  Token token(3, 24);
  int32_t next = 0;
  KRNXPT2(0, rec, 1, 2, next, token, st_);
  EXPECT_EQ(token.tkcha, "RPR");
  Token wide(8, 24);
  KRNXPT2(0, rec, 1, 2, next, wide, st_);
  EXPECT_EQ(wide.tkcha, "RPROD   ");
  KRNXPT2(0, rec, 2, 2, next, wide, st_);
  EXPECT_EQ(wide.tkcha, "+       ");
  EXPECT_TRUE(st_.blank());
}

// KRNXPT2 gives the name as stored, while KRNXPT replaces an integer operator by its real
// counterpart, such as ISUM by RSUM. RSUM, + and EMAXS pass through both unchanged, so the
// replacement must not touch names outside that set.
TEST_F(TokenReaderTest, IntegerOperatorsTakeTheirRealFormsInKrnxptOnly) {
  struct Case {
    const char* stored;
    const char* krnxpt2;
    const char* krnxpt;
  };
  const Case cases[] = {
      {"XISU", "ISUM", "RSUM"},  {"XIPR", "IPROD", "RPROD"}, {"XIMA", "IMAXS", "MAXS"},
      {"XIMI", "IMINS", "MINS"}, {"XBIC", "BICE", "BCE"},    {"XRSU", "RSUM", "RSUM"},
      {"O+  ", "+", "+"},        {"XEMA", "EMAXS", "EMAXS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const TextArray rec = array_of({c.stored});
    Token token(6, 24);
    int32_t next = 0;
    KRNXPT2(0, rec, 1, 1, next, token, st_);
    EXPECT_EQ(token.tkcha, fixed(c.krnxpt2, 6));
    KRNXPT(0, rec, 1, 1, next, token, st_);
    EXPECT_EQ(token.tkcha, fixed(c.krnxpt, 6));
    EXPECT_TRUE(st_.blank());
  }
}

TEST_F(TokenReaderTest, StoredRecordsOutsideTheFormat) {
  struct Case {
    const char* what;
    Records records;
    int32_t curpos;
    // Last record the caller allows. In the cases that succeed the token ends exactly here, which
    // the check on the next position relies on.
    int32_t maxpos;
    std::size_t text_room;
    const char* status;
    // Routine names from the innermost outward, as each one adds its line while the error returns.
    Records traces;
    int32_t tkint = 0;  // when read
  };
  // One starting record and continuations marked "*", three characters each: eight records hold 24
  // characters, nine hold 27 and forty-three hold 129, one above the limit of 128.
  Records eight{"Labc"}, nine, forty_three{"L123"};
  for (int i = 1; i < 8; ++i) eight.push_back("*def");
  nine = eight;
  nine.push_back("*ghi");
  for (int i = 1; i < 43; ++i) forty_three.push_back("*456");
  // Two limits are tested apart: MAXPOS, the caller's claim, and the real size of the array.
  // KRNXPT2 fetches the first record to learn its code, so a bad position or code is traced from
  // there alone; KRNXTI for integers and KRNXTC for texts then compare the position with MAXPOS,
  // which puts their names first in the trace.
  const Case cases[] = {
      {"an offset record cannot start a token", {"o-1 "}, 1, 1, 24,
       "E-Unexpected next token: \"o-1 \"", {"KRNXPT2"}},
      {"a record outside the codes", {"#12 "}, 1, 1, 24, "E-Unexpected next token: \"#12 \"",
       {"KRNXPT2"}},
      {"a long operator outside the table", {"XABC"}, 1, 1, 24, "E-Unexpected operator:ABC",
       {"KRNXPT2"}},
      {"an index with offset and no offset record", {"J3  ", "I4  "}, 1, 2, 24,
       "E-Expected offset", {"KRNXPT2"}},
      {"the offset record beyond MAXPOS", {"J3  ", "o1  "}, 1, 1, 24, "E-MAXPOS too small",
       {"KRNXTI", "KRNXPT2"}},
      {"a second integer record beyond MAXPOS", {"C12*", "34  "}, 1, 1, 24,
       "E-MAXPOS too small", {"KRNXTI", "KRNXPT2"}},
      {"an integer after MAXPOS", {"I1  ", "I2  "}, 2, 1, 24, "E-MAXPOS too small",
       {"KRNXTI", "KRNXPT2"}},
      {"a text after MAXPOS", {"I1  ", "Lab "}, 2, 1, 24, "E-MAXPOS too small",
       {"KRNXTC", "KRNXPT2"}},
      {"record 0", {"I1  "}, 0, 1, 24, "E-Record position outside the array", {"KRNXPT2"}},
      {"a record after the array", {"I1  "}, 2, 5, 24, "E-Record position outside the array",
       {"KRNXPT2"}},
      {"a second integer record after the array", {"C12*"}, 1, 2, 24,
       "E-Record position outside the array", {"KRNXTI", "KRNXPT2"}},
      {"a letter in an integer", {"I1x "}, 1, 1, 24, "E-Bad integer in token record",
       {"KRNXTI", "KRNXPT2"}},
      {"a sign alone", {"I-  "}, 1, 1, 24, "E-Bad integer in token record",
       {"KRNXTI", "KRNXPT2"}},
      {"a sign after a digit", {"C1-*", "2   "}, 1, 2, 24, "E-Bad integer in token record",
       {"KRNXTI", "KRNXPT2"}},
      {"blanks inside an integer are ignored", {"C-1*", "2 34"}, 1, 2, 24, "", {}, -1234},
      {"a blank integer is 0", {"I   "}, 1, 1, 24, "", {}, 0},
      {"eight records fill 24 characters", eight, 1, 8, 24, "", {}},
      {"a ninth has no room", nine, 1, 9, 24, "E-No room for continuation",
       {"KRNXTC", "KRNXPT2"}},
      {"43 records are longer than 128 characters", forty_three, 1, 43, 128,
       "E-CHAR not long enough", {"KRNXTC", "KRNXPT2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Trace lines and the internal-error flag accumulate, so each case needs a clean context.
    fresh();
    const TextArray rec = array_of(c.records);
    Token token(6, c.text_room);
    int32_t next = 0;
    KRNXPT2(0, rec, c.curpos, c.maxpos, next, token, st_);
    EXPECT_EQ(st_, c.status);
    EXPECT_EQ(traces(), c.traces);
    // Each refusal in this table counts as an internal error, since such records mean the caller
    // or the stored data broke the format.
    EXPECT_EQ(internal_error(), c.status[0] != '\0');
    if (c.status[0] == '\0') {
      EXPECT_EQ(token.tkint, c.tkint);
      EXPECT_EQ(next, c.maxpos + 1);
    }
  }
}

TEST_F(TokenReaderTest, ScratchUnitEndsWhereItsRecordsEnd) {
  const int32_t unit = scratch_unit();
  int32_t nrec = 0;
  TextArray none(0, 4);
  KRTTK1(unit, TokenArray(none, "MMREC"), 1, "op", 0, "+", nrec, st_);
  // One record stored: a claim of three reads past it.
  Token token(6, 24);
  int32_t next = 0;
  // The array is empty because the unit supplies the records. MAXPOS is 3, so the position passes
  // that limit and the read itself has to fail.
  KRNXPT2(unit, {}, 2, 3, next, token, st_);
  EXPECT_EQ(st_, "E-Read error");
  EXPECT_TRUE(wrote("[Attempting to read record number 2 of direct access file.]"))
      << terminal_text();
  EXPECT_EQ(traces(), (Records{"KRGTRC", "KRNXPT2"}));
  // Unlike a broken format, a failed read is not flagged as an internal error.
  EXPECT_FALSE(internal_error());
}

// ---- KRTOIX -------------------------------------------------------------

class MarkingScanTest : public TokenTest {
 protected:
  // rv(1) = RSUM(i, s2, rv(3)(np(2)+os(-1) in(1)) * vv(2)(mp(4) in(1))) + 1.0
  TextArray formula() {
    // Each of these tokens takes one record, so token and record numbers agree: the multiplication
    // is record 10 and the last token record 16.
    return write_tokens({{"rv", 1},  {"op", 0, "="},   {"op", 0, "RSUM"}, {"in", 1},
                         {"st", 2},  {"rv", 3},        {"np", 2},         {"os", -1},
                         {"in", 1},  {"op", 0, "*"},   {"vv", 2},         {"mp", 4},
                         {"in", 1},  {"op", 0, "+"},   {"rc", 0, "1.0"},  {"op", 0, "ESUM"}});
  }
};

TEST_F(MarkingScanTest, MarksExactlyTheNumbersPresent) {
  const TextArray rec = formula();
  struct Case {
    const char* wanted;
    std::string marked;
  };
  // Position n of the flags stands for number n. The formula has rv 1 and 3, giving "y-y--". For
  // mp, number 2 is stored as "np" with an offset but reads back as "mp", so it is marked along
  // with 4.
  const Case cases[] = {{"rv", "y-y--"}, {"mp", "-y-y-"}, {"vv", "-y---"}, {"st", "-y---"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    std::string flags(5, '-');
    KRTOIX(0, rec, 1, used_, c.wanted, 'y', flags, st_);
    EXPECT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(flags, c.marked);
  }
  // Only the range asked for: from the multiplication on.
  std::string flags(5, '-');
  KRTOIX(0, rec, 10, used_, "rv", 'y', flags, st_);
  EXPECT_EQ(flags, "-----");
  // The flags of the previous call are reused; that call found no rv from record 10 on and left
  // them unmarked.
  KRTOIX(0, rec, 10, used_, "vv", 'y', flags, st_);
  EXPECT_EQ(flags, "-y---");
}

TEST_F(MarkingScanTest, NumberOutsideTheFlags) {
  const TextArray rec = formula();
  std::string flags(2, '-');
  // With two flags, rv(1) fits and rv(3) does not. The scan stops there, and the mark already made
  // stays.
  KRTOIX(0, rec, 1, used_, "rv", 'y', flags, st_);
  EXPECT_EQ(st_, "E-TKINT out of range");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(banners(), 1);
  EXPECT_EQ(traces(), Records{"KRTOIX"});
  EXPECT_EQ(flags, "y-");
}

TEST_F(MarkingScanTest, SecondBannerOnlyOnAnOpenInformationFile) {
  const TextArray rec = formula();
  // A unit number without a file: one banner, nothing fails on it.
  units1().inf_unit = 200;
  std::string flags(2, '-');
  KRTOIX(0, rec, 1, used_, "rv", 'y', flags, st_);
  EXPECT_EQ(st_, "E-TKINT out of range");
  EXPECT_EQ(banners(), 1);

  fresh();
  int32_t unit = 0;
  std::string description = "INFUN ";
  QXUNI2("new", unit, description, st_);
  const std::filesystem::path path = temp_dir() / "checker.inf";
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::formatted;
  // The file has to be open before its unit becomes the information unit, since the second banner
  // goes to an open file.
  ASSERT_EQ(io::open(unit, path.string(), how), 0);
  units1().inf_unit = unit;
  KRTOIX(0, rec, 1, used_, "rv", 'y', flags, st_);
  EXPECT_EQ(st_, "E-TKINT out of range");
  // This counts terminal banners, so it stays at one; the second is looked for in the file.
  EXPECT_EQ(banners(), 1);
  // Closed before it is read back, so that the buffered text has reached the file.
  io::close(unit, io::Disposition::keep);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("A fatal error has occurred"), std::string::npos) << text.str();
}

// KRTOIX reads through KRNXPT with room for 24 characters. A text of 25 takes nine records, or 27
// characters with padding, and the ninth has no room, even though the scan is looking for rv and
// not for texts. The rv(2) behind it is not reached, so its flag stays "-".
TEST_F(MarkingScanTest, TextsLongerThan24CharactersStopTheScan) {
  const TextArray rec = write_tokens({{"rv", 1}, {"lg", 0, std::string(25, 'a')}, {"rv", 2}});
  std::string flags(2, '-');
  KRTOIX(0, rec, 1, used_, "rv", 'y', flags, st_);
  EXPECT_EQ(st_, "E-No room for continuation");
  EXPECT_EQ(traces(), (Records{"KRNXTC", "KRNXPT2", "KRNXPT", "KRTOIX"}));
  EXPECT_EQ(flags, "y-");
}

}  // namespace
}  // namespace morvick
