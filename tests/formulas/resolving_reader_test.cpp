// The resolving reader KRNXT4 (and KRNXT3, KRNXT2) on small synthetic
// tables: quantifiers, argument lists, bare index expressions, the checks
// of elements, sets, coefficients and variables, and the mapping limit.
#include "formulas/resolving_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/token_reader.h"
#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tests/formulas/token_test.h"

namespace morvick {
namespace {

using test::Tok;
using test::TokenTest;
using Records = std::vector<std::string>;

// Eight coefficients (numbers of arguments), two variables, three sets:
// COM (known elements, 3), REG (fixed, 4), MAR (known, 2).
struct Tables {
  // Indexed by token number less one: {"rv", 2} finds 2 arguments, {"rv", 5} finds 0, and {"rv",
  // 8} finds 8, which the reader refuses as too many.
  std::vector<int32_t> coefficient_arguments{0, 2, 1, 1, 0, 0, 1, 8};
  // With two variables, number 3 is still accepted as the pseudo-variable Zero, without arguments;
  // 4 is the first number refused.
  std::vector<int32_t> variable_arguments{1, 0};
  // 'k' marks known elements and 'f' fixed ones. The caller decides which is accepted: "kvzx"
  // takes elements of 'k' sets, "kovra" elements of 'f' sets, so both kinds must be present.
  std::vector<char> set_status{'k', 'f', 'k'};
  std::vector<int32_t> set_sizes{3, 4, 2};
  TextArray set_names{3, 12};
  Tables() {
    // Positions here count from 0 while set numbers in tokens count from 1, so {"st", 1} is COM
    // and {"st", 3} is MAR.
    set_names.assign(0, "COM");
    set_names.assign(1, "REG");
    set_names.assign(2, "MAR");
  }
  TokenTables view() const {
    return {coefficient_arguments, variable_arguments,
            SetTableView{.count = 3,
                         .names = set_names,
                         .sizes = set_sizes,
                         .element_status = set_status}};
  }
};

// The resolved outputs in one line: quantifier, HASCOND, arguments and
// mappings.
std::string describe(const Token& t, const ResolvedToken& r, int32_t next) {
  // An output that the reader did not set shows up as the 77 that the test stored beforehand, so
  // the expected strings also pin which outputs are left alone.
  std::string s = t.tktp + " " + std::to_string(t.tkint) + " next " + std::to_string(next) +
                  " q " + std::to_string(r.qindex) + "/" + std::to_string(r.qset) + " c " +
                  std::to_string(r.hascond) + " n " + std::to_string(r.narg);
  if (r.narg == 77) return s;  // kept: no argument list
  // The second bound keeps a wrong argument count from indexing past the argument slots; the count
  // itself is already in the line, so the comparison still fails.
  for (int32_t k = 1; k <= r.narg && k <= kMaxTokenArguments; ++k) {
    const TokenArgument& a = r.arg(k);
    s += " [" + std::string(1, a.kind) + std::to_string(a.number) + "+" +
         std::to_string(a.offset) + " s" + std::to_string(a.set) + " m" +
         std::to_string(a.mappings) + "]";
  }
  s += " maps";
  // The mappings of all arguments stand in one list in stream order, and each argument's m count
  // tells how many are its own: "m2" followed by "m0" gives both entries to the first argument.
  for (int32_t m = 1; m <= r.nmap; ++m)
    s += " " + std::to_string(r.mapping(m).number) + "+" + std::to_string(r.mapping(m).offset);
  return s;
}

// Streams come from two places: stream_of builds an array with no spare records, for cases that
// depend on where the array ends, while write_tokens leaves its last record in used_.
class ResolvingReaderTest : public TokenTest {
 protected:
  // The tokens written from record 1 into an array that ends with them.
  static TextArray stream_of(const std::vector<Tok>& tokens, int32_t& last) {
    // Scratch space, larger than the streams need, because the number of records is known only
    // after writing: a token can take more than one, as the constant "12.5" takes two.
    TextArray room(200, 4);
    last = 0;
    for (const Tok& t : tokens) {
      int32_t nrec = 0;
      Status st;
      KRTTK1(0, TokenArray(room, "MMREC"), last + 1, t.tktp, t.tkint, t.tkcha, nrec, st);
      // KRTTK1 reports how many records it wrote, and the next token must start right behind them;
      // a fixed step of one would overwrite the second record of a constant.
      last += nrec;
    }
    // Copied into an array of exactly last records, so that a read beyond the final token falls
    // outside the array instead of meeting unused scratch records.
    TextArray stream(static_cast<std::size_t>(last), 4);
    for (std::size_t i = 0; i < stream.size(); ++i) stream.assign(i, room[i]);
    return stream;
  }

  Tables tables_;
};

TEST_F(ResolvingReaderTest, ResolvedTokens) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    const char* caller;
    std::string resolved;
  };
  // Reading the expected strings: "q -3/2" is index pointer 3 over set 2, the minus sign telling a
  // pointer from a plain index. "[i1+3 s0 m2]" is index 1 with offset 3, no set and two mappings.
  // The kinds np, jn and j* are followed by an "os" record, while mp, in and i* are not. In the
  // offsets case np 7 and os -1 give mapping 7+-1, mp 8 gives 8+0, jn 1 and os 3 give i1+3, and j*
  // 2 and os 4 give *2+4: eight records, hence next 9.
  const Case cases[] = {
      {"quantifier over an index pointer, with a condition",
       {{"op", 0, "RSUM"}, {"i*", 3}, {"st", 2}, {"op", 0, "BCOND"}, {"rv", 1}},
       "kovra",
       "op 0 next 4 q -3/2 c 1 n 77"},
      {"quantifier over an index, no condition",
       {{"op", 0, "ALL"}, {"in", 3}, {"st", 1}, {"rv", 1}},
       "kvzx",
       "op 0 next 4 q 3/1 c 0 n 77"},
      {"integer quantifier keeps its name in KRNXT4",
       {{"op", 0, "IMAXS"}, {"jn", 2}, {"os", 5}, {"st", 3}},
       "kovra",
       "op 0 next 5 q 2/3 c 0 n 77"},
      {"BCE sets only HASCOND",
       {{"op", 0, "BCE"}, {"op", 0, "BCOND"}},
       "kovra",
       "op 0 next 2 q 77/77 c 1 n 77"},
      {"BICE without a condition",
       {{"op", 0, "BICE"}, {"rv", 1}},
       "kovra",
       "op 0 next 2 q 77/77 c 0 n 77"},
      {"another operator sets nothing",
       {{"op", 0, "+"}, {"op", 0, "BCOND"}},
       "kovra",
       "op 0 next 2 q 77/77 c 77 n 77"},
      {"coefficient: a mapped index and an element",
       {{"rv", 2}, {"mp", 7}, {"in", 1}, {"el", 4}, {"st", 2}},
       "kovra",
       "rv 2 next 6 q 77/77 c 77 n 2 [i1+0 s0 m1] [e4+0 s2 m0] maps 7+0"},
      {"coefficient without arguments",
       {{"rv", 5}, {"op", 0, "+"}},
       "kovra",
       "rv 5 next 2 q 77/77 c 77 n 0 maps"},
      {"the statement itself: -2 arguments",
       {{"rv", -2}, {"in", 1}, {"i*", 2}},
       "kovra",
       "rv -2 next 4 q 77/77 c 77 n 2 [i1+0 s0 m0] [*2+0 s0 m0] maps"},
      {"offsets of indices and mappings",
       {{"rv", 2}, {"np", 7}, {"os", -1}, {"mp", 8}, {"jn", 1}, {"os", 3}, {"j*", 2}, {"os", 4}},
       "kovra",
       "rv 2 next 9 q 77/77 c 77 n 2 [i1+3 s0 m2] [*2+4 s0 m0] maps 7+-1 8+0"},
      {"variable", {{"vv", 1}, {"in", 2}}, "kvzx",
       "vv 1 next 3 q 77/77 c 77 n 1 [i2+0 s0 m0] maps"},
      {"the pseudo-variable Zero has no arguments", {{"vv", 3}, {"in", 2}}, "kvzx",
       "vv 3 next 2 q 77/77 c 77 n 0 maps"},
      {"$POS and its set", {{"$p", 0}, {"in", 3}, {"st", 1}}, "kovra",
       "$p 0 next 4 q 77/1 c 77 n 1 [i3+0 s0 m0] maps"},
      {"bare index", {{"in", 2}, {"op", 0, "IN"}}, "kovra",
       "ie 2 next 2 q 77/77 c 77 n 1 [i2+0 s0 m0] maps"},
      {"bare index with offset", {{"jn", 2}, {"os", -1}}, "kovra",
       "ie 2 next 3 q 77/77 c 77 n 1 [i2+-1 s0 m0] maps"},
      {"bare mapped index", {{"np", 5}, {"os", 1}, {"in", 2}}, "kvzx",
       "ie 5 next 4 q 77/77 c 77 n 1 [i2+0 s0 m1] maps 5+1"},
      {"bare element of a set with known elements", {{"el", 3}, {"st", 1}}, "kvzx",
       "ie 3 next 3 q 77/77 c 77 n 1 [e3+0 s1 m0] maps"},
      {"stand-alone index pointer", {{"i*", 4}}, "kovra", "i* 4 next 2 q 77/77 c 77 n 77"},
      {"stand-alone index pointer with offset", {{"j*", 4}, {"os", 2}}, "kovra",
       "i* 4 next 3 q 77/77 c 77 n 77"},
      {"a READ's object comes back bare", {{"ar", -3}, {"in", 1}}, "kovra",
       "ar -3 next 2 q 77/77 c 77 n 77"},
      {"a set", {{"st", 2}}, "kvzx", "st 2 next 2 q 77/77 c 77 n 77"},
      {"a real constant", {{"rc", 0, "12.5"}}, "kvzx", "rc 0 next 3 q 77/77 c 77 n 77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    int32_t last = 0;
    const TextArray stream = stream_of(c.tokens, last);
    Token token(6, 80);
    // A marker like the 77s below: offsets belong in the arguments and mappings, and the reader
    // must leave this field as the caller set it, even for a bare index with an offset.
    token.offset = 55;
    ResolvedToken r(50, "DSTMAP declared locally in KRCNDM2");
    // 77 is a value that none of the cases resolves to, so finding it afterwards proves that the
    // reader did not write the field.
    r.qindex = r.qset = r.hascond = r.narg = 77;
    int32_t next = 0;
    KRNXT4(c.caller, 0, stream, 1, last, next, token, r, tables_.view(), st_);
    const std::string got = describe(token, r, next);
    EXPECT_EQ(token.offset, 55);
    EXPECT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(got, c.resolved);
  }
}

TEST_F(ResolvingReaderTest, RealFormsAndTheCheckersCaller) {
  // Two expressions in one stream: records 1 to 3 hold the quantifier, records 4 and 5 the element
  // with its set.
  const TextArray rec = write_tokens({{"op", 0, "ISUM"}, {"i*", 1}, {"st", 1}, {"el", 2}, {"st", 2}});
  Token token(6, 80);
  ResolvedToken r(50, "DSTMAP declared locally in KRCNDM2");
  int32_t next = 0;
  // An index pointer is accepted here although the caller is "kvzx", because it belongs to a
  // quantifier; standing alone it is refused for that caller.
  KRNXT3("kvzx", 0, rec, 1, used_, next, token, r, tables_.view(), st_);
  // KRNXT3 turns the integer quantifier ISUM into its real form, padded to the six characters of
  // the token, whereas KRNXT4 keeps the integer name.
  EXPECT_EQ(token.tkcha, "RSUM  ");
  EXPECT_EQ(r.qindex, -1);
  // KRNXT2 reads for the model compiler: elements of sets with fixed
  // elements.
  KRNXT2(0, rec, next, used_, next, token, r, tables_.view(), st_);
  // The second read started at record 4, where KRNXT3 left next. It passes only under the "kovra"
  // rule, since set 2, REG, has fixed elements.
  EXPECT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(token.tktp, "ie");
  EXPECT_EQ(r.arg(1).set, 2);

  // A failure carries the traces of all three.
  const TextArray bad = write_tokens({{"op", 0, "RSUM"}, {"st", 1}});
  // The record after RSUM is a set where an index must stand, so the innermost reader already
  // fails.
  KRNXT2(0, bad, 1, used_, next, token, r, tables_.view(), st_);
  EXPECT_EQ(st_, "E-Index expected");
  // The order shows the nesting: KRNXT4 leaves its trace first, then KRNXT3 and KRNXT2 add theirs
  // as the failure passes outwards.
  EXPECT_EQ(traces(), (Records{"KRNXT4", "KRNXT3", "KRNXT2"}));
}

TEST_F(ResolvingReaderTest, RefusedStreams) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    const char* caller;
    const char* status;
    Records lines;  // written before the status, leading blanks removed
    // Just one case lowers this: with room for 1 mapping, the second mp of a single argument needs
    // 2 and is refused, which is where the 1 and 2 in its message come from.
    int32_t mapping_limit = 50;
  };
  // Each range case meets the earlier checks so that the intended one answers: element 5 is asked
  // of REG under "kovra", whose fixed elements are allowed, and fails only on the size 4. Mappings
  // share the coefficients' range, so 9 is refused with eight coefficients. A count of eight
  // arguments is refused from either source, the negative token number or the table.
  const Case cases[] = {
      {"unknown caller", {{"in", 1}}, "zx", "E-unexpected caller: zx", {}},
      {"quantifier without an index", {{"op", 0, "RSUM"}, {"st", 1}}, "kovra",
       "E-Index expected", {}},
      {"quantifier without a set", {{"op", 0, "VSUM"}, {"in", 1}, {"in", 2}}, "kovra",
       "E-Set expected", {}},
      {"element without its set", {{"rv", 2}, {"el", 4}, {"in", 1}}, "kovra",
       "E-Expect set following element", {}},
      {"$POS without its set", {{"$p", 0}, {"in", 1}, {"in", 2}}, "kovra",
       "E-Expect set for $POS", {}},
      {"not an argument", {{"rv", 3}, {"rc", 0, "1.0"}}, "kovra", "E-Unexpected TKTP1: rc", {}},
      {"index pointer for a generated program", {{"i*", 1}}, "kvzx",
       "E-Index pointers not expected here", {}},
      {"known elements for the model compiler", {{"el", 1}, {"st", 1}}, "kovra",
       "E-STELST not fixed",
       {"tkint1=1, stelst(tkint1)=k", "Set 'COM' does not have fixed elements."}},
      {"fixed elements for a generated program", {{"rv", 3}, {"el", 1}, {"st", 2}}, "kvzx",
       "E-STELST not known",
       {"tkint1=2, stelst(tkint1)=f", "Set 'REG' does not have known elements."}},
      {"set after the last", {{"rv", 2}, {"in", 1}, {"el", 1}, {"st", 4}}, "kvzx",
       "E-ELSTN out of range", {"ELSTN(2)=4 is out of range."}},
      {"set 0", {{"el", 1}, {"st", 0}}, "kvzx", "E-ELSTN out of range",
       {"ELSTN(1)=0 is out of range."}},
      {"element after the last", {{"el", 5}, {"st", 2}}, "kovra", "E-IEINT(INDREC) out of range",
       {"Element number 5 is out of range for set 'REG'."}},
      {"element 0", {{"el", 0}, {"st", 3}}, "kvzx", "E-IEINT(INDREC) out of range",
       {"Element number 0 is out of range for set 'MAR'."}},
      {"more mappings than the list holds", {{"rv", 3}, {"mp", 7}, {"mp", 7}, {"in", 1}},
       "kovra", "E-Parameter value problem",
       {"(Parameter problem with 'DSTMAP declared locally in KRCNDM2'.)",
        "(Current value is 1 but should be at least 2.)"},
       1},
      {"coefficient after the last", {{"rv", 9}}, "kovra", "E-TKINT out of range", {}},
      {"variable 0", {{"vv", 0}}, "kovra", "E-TKINT out of range", {}},
      {"variable after Zero", {{"vv", 4}}, "kovra", "E-TKINT out of range", {}},
      {"mapping after the last coefficient", {{"mp", 9}, {"in", 1}}, "kovra",
       "E-TKINT out of range", {}},
      {"mapping 0", {{"rv", 3}, {"mp", 0}, {"in", 1}}, "kovra", "E-TKINT out of range", {}},
      {"eight arguments in the token", {{"rv", -8}}, "kovra", "E-Too many arguments", {}},
      {"eight arguments in the table", {{"rv", 8}}, "kovra", "E-Too many arguments", {}},
      {"an argument list past the expression's end", {{"rv", 2}, {"in", 1}}, "kovra",
       "E-Record position outside the array", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    int32_t last = 0;
    const TextArray stream = stream_of(c.tokens, last);
    Token token(6, 80);
    ResolvedToken r(c.mapping_limit, "DSTMAP declared locally in KRCNDM2");
    int32_t next = 0;
    // The last case claims more records than the array holds.
    const int32_t maxpos =
        c.status == std::string("E-Record position outside the array") ? last + 5 : last;
    // In that last case the stream has two records and maxpos is 7. Coefficient 2 wants a second
    // argument at record 3, which is within maxpos but beyond the array, so the array's own bound
    // has to stop the read.
    KRNXT4(c.caller, 0, stream, 1, maxpos, next, token, r, tables_.view(), st_);
    EXPECT_EQ(st_, c.status);
    for (const std::string& l : c.lines) EXPECT_TRUE(wrote(l)) << l << "\n" << terminal_text();
    if (c.status[0] != '\0') {
      EXPECT_TRUE(internal_error());
      // Only the last trace is compared, which leaves room for traces of routines called by KRNXT4
      // before its own.
      EXPECT_EQ(traces().back(), "KRNXT4");
    }
  }
}

TEST_F(ResolvingReaderTest, TablesOfTheLoadedModel) {
  ZXINC1& z1 = zxinc1();
  // One entry more than NUMCS counts. The fourth, 9, must stay invisible, so the limit has to come
  // from the count and not from the length of the array.
  z1.CSNIND = {2, 0, 1, 9};
  z1.NUMCS = 3;
  z1.VCNIND = {1, 0, 0};
  z1.NUMVC = 2;
  ZXINC5& z5 = zxinc5();
  // Again three entries with only two in use: set 1 has fixed elements, set 2 known ones.
  z5.STELST = {'f', 'k', ' '};
  z5.SSZ = {4, 2, 0};
  z5.STNM = TextArray(3, 12);
  z5.STNM.assign(1, "IND");
  z5.NUMST = 2;
  // Taken after the tables and their counts are filled, since these are what it has to reflect.
  const TokenTables t = model_token_tables();
  EXPECT_EQ(t.coefficients(), 3);
  EXPECT_EQ(t.variables(), 2);
  EXPECT_EQ(t.sets.count, 2);
  // name() takes the set number counted from 1, so 2 is the entry assigned at position 1. Names
  // are 12 wide, hence the comparison of the first three characters only.
  EXPECT_EQ(t.sets.name(2).substr(0, 3), "IND");

  // Coefficient 4 is beyond NUMCS; variable 3 is Zero.
  const TextArray rec = write_tokens({{"rv", 4}, {"vv", 3}, {"el", 2}, {"st", 2}});
  Token token(6, 24);
  ResolvedToken r(50, "DSTMAP declared locally in KRCNDM2");
  int32_t next = 0;
  // The reads go to records 2, 3 and then 1, leaving the failing one for last so that st_ is still
  // blank for the two that must pass.
  KRNXT4("kvzx", 0, rec, 2, used_, next, token, r, t, st_);
  EXPECT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(r.narg, 0);
  // Element 2 is the last of set 2, whose size is 2, so this also checks that the upper limit is
  // included.
  KRNXT4("kvzx", 0, rec, 3, used_, next, token, r, t, st_);
  EXPECT_TRUE(st_.blank()) << st_;
  EXPECT_EQ(r.arg(1).set, 2);
  // Coefficient 4 has an entry in CSNIND but exceeds NUMCS, which is 3, and must be refused by
  // number before its argument count matters.
  KRNXT4("kvzx", 0, rec, 1, used_, next, token, r, t, st_);
  EXPECT_EQ(st_, "E-TKINT out of range");
}

}  // namespace
}  // namespace morvick
