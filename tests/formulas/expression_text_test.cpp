// The expression text writer KRCNDM2: the printed text of token streams
// written with the writers, line breaking, names of every kind, the
// warning for a token it cannot print, its refusals and its output units.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formulas/arithmetic_error_record.h"
#include "formulas/checker_units.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/expression_text.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tests/formulas/walk_test.h"

namespace morvick {
namespace {

using namespace test;

// Puts a token list through the whole print path: the tokens are written to VESK, KRCNDM2 prints
// that record range, and the result comes back as one string. In it " | " marks a line break and a
// refusal stands as its status in angle brackets, as in "<E-Unexpected eltpos>", so one table can
// hold good texts and failures. Tests that need the status itself, another mode or the raw lines
// call KRCNDM2 directly.
class ExpressionTextTest : public WalkTest {
 protected:
  // The tokens in VESK(1..N), printed in mode "TER".
  std::string print(const std::vector<Tok>& tokens, std::string_view caller = "kvzx") {
    // The result is the last record used, not the number of tokens, since one token may take
    // several records. The printer works on a record range, so tokens.size() would cut the
    // expression short.
    const int32_t n = load_vesk(tokens);
    return printed(1, n, caller);
  }

  // A formatted file on a new unit; its text after the unit is closed.
  int32_t text_unit(const std::string& name) {
    int32_t unit = 0;
    std::string description = "TEXTS ";
    QXUNI2("new", unit, description, st_);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    // A file of the same name is replaced, so text left from an earlier run cannot enter the
    // comparison.
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    return unit;
  }
  // Closes the unit before reading, so that all records written are in the file. Nothing can be
  // printed to the unit afterwards; call this once, as the last step.
  std::string file_text(int32_t unit, const std::string& name) {
    EXPECT_EQ(io::close(unit), 0);
    std::ifstream in(temp_dir() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ExpressionTextTest, PrintedExpressions) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    std::string text;
  };
  // Whole strings are compared, so blanks count. A constant fills at least three columns here: "0"
  // before " , " gives "0   , " while "2.5" gets no padding. Brackets go by depth: {, [, ( and
  // then { again. An offset follows its mapping in the stream but is printed after that mapping's
  // closing bracket: MAP, 2, VERYLONGNAME, -3, j gives MAP(VERYLONGNAME(j)-3)+2.
  const Case cases[] = {
      {"a quotient of a difference",
       {rv(D), in(I), op("/"), op("("), rv(E), in(I), op("R-"), rv(MAP), in(I), op(")")},
       "D(i) / {E(i) - MAP(i)}"},
      {"nested brackets",
       {op("("), op("("), rv(A), op("R+"), rv(B), op(")"), op("*"), rv(C), op(")"), op("/"),
        rv(X)},
       "{[A + B] * C} / X"},
      {"brackets cycle by level",
       {op("("), op("("), op("("), op("("), rv(A), op(")"), op(")"), op(")"), op(")")},
       "{[({A})]}"},
      {"a sum", {op("RSUM"), in(I), st(COM), rv(D), in(I), op("ESUM")}, "SUM(i,COM,D(i))"},
      {"a sum with a condition",
       {op("RSUM"), in(I), st(COM), op("BCOND"), rv(D), in(I), op("GT"), rc("0"), op("ECOND"),
        rv(D), in(I), op("ESUM")},
       "SUM(i,COM: D(i) GT 0   , D(i))"},
      {"an ALL with a condition",
       {op("ALL"), in(I), st(COM), op("BCOND"), rv(C), op("GT"), rc("0"), op("ECOND"), rv(D),
        in(I), op(":="), rv(A)},
       "(ALL,i,COM:  C GT 0   ) D(i) = A"},
      {"an ALL", {op("ALL"), in(I), st(COM), rv(D), in(I)}, "(ALL,i,COM) D(i)"},
      {"an element argument", {rv(D), el(1), st(COM)}, R"(D("AGRIC"))"},
      {"a mapped index with an offset", {rv(D), {"np", MAP}, {"os", 1}, in(T)}, "D(MAP(t)+1)"},
      {"an index with an offset", {rv(D), {"jn", T}, {"os", -1}}, "D(t-1)"},
      {"a mapping of a mapping, each with its offset",
       {rv(D), {"np", MAP}, {"os", 2}, {"np", LONG}, {"os", -3}, in(J)},
       "D(MAP(VERYLONGNAME(j)-3)+2)"},
      {"two arguments", {rv(F), in(I), el(2), st(REG)}, R"(F(i,"SOUTH"))"},
      {"index pointers", {rv(F), ip(5), ip(100)}, "F(*05,*100)"},
      {"an ALL over an index pointer", {op("ALL"), ip(7), st(COM), rv(A)}, "(ALL,*07,COM) A"},
      {"a sum over an index pointer", {op("RSUM"), ip(12), st(REG), rv(A), op("ESUM")},
       "SUM(*12,REG,A)"},
      {"a product, maximum and minimum",
       {op("RPROD"), in(I), st(COM), rv(A), op("EPROD"), op("R+"), op("MAXS"), in(I), st(COM),
        rv(A), op("EMAXS"), op("R-"), op("MINS"), in(I), st(COM), rv(A), op("EMINS")},
       "PROD(i,COM,A) + MAXS(i,COM,A) - MINS(i,COM,A)"},
      {"the integer forms print as the real ones",
       {op("ISUM"), in(I), st(COM), rv(K), op("ESUM")},
       "SUM(i,COM,K)"},
      {"$POS", {pos(), in(I), st(REG)}, "$POS(i , REG )"},
      {"a variable and Zero", {vv(3), in(J), op("V+"), vv(4)}, "w(j) + Zero"},
      {"a conditional expression",
       {op("BCE"), op("BCOND"), in(I), op("IN"), st(REG), op("ECOND"), rv(D), in(I), op("ECE")},
       "IF( i IN REG  , D(i))"},
      {"logical operators",
       {op("NOT"), rv(A), op("LT"), rv(B), op("AND"), rv(C), op("EQ"), rv(A), op("OR"), rv(B),
        op("NE"), rv(C)},
       "NOT A LT B AND C EQ A OR  B NE C"},
      {"unary operators", {op("RN"), rv(A), op("R+"), op("RP"), rv(B), op("V-"), op("VN"), vv(1)},
       "-A +  B - -p"},
      {"a function call, its argument markers silent",
       {fn("LOGE"), op("("), op("BFARG"), rv(D), in(I), op("EFARG"), op(","), op("BFARG"),
        rv(A), op("^"), rc("2.5"), op("EFARG"), op(")")},
       "LOGE{D(i) , A^2.5}"},
      {"statement markers print nothing",
       {op("BFM"), rv(X), op(":="), rv(A), op("EFM"), op("BBS"), op("EBS"), op("BEQ"),
        op("EEQ"), op("BUD"), op("EUD"), op("EALL")},
       "X = A"},
      {"separators", {rv(A), op(";;"), rv(B), op("!!"), rv(C), op("SM"), rv(A)},
       "A ; B ! C * A"},
  };
  for (const Case& c : cases) {
    // Must come before each row, so that output and error marks of the row before do not count for
    // this one.
    fresh();
    EXPECT_EQ(print(c.tokens), c.text) << c.what;
  }
}

TEST_F(ExpressionTextTest, LinesAndArguments) {
  // Twenty terms: every line holds whole pieces and none is longer than 74
  // characters after its five leading blanks.
  std::vector<Tok> terms;
  // Six terms name SERV and have 11 characters, the other fourteen have 12. With 19 plus signs
  // that makes 253 characters without blanks, enough to force several breaks.
  for (int k = 0; k < 20; ++k) {
    if (k > 0) terms.push_back(op("R+"));
    terms.push_back(rv(F));
    terms.push_back(in(I));
    terms.push_back(el(1 + k % 3));
    terms.push_back(st(COM));
  }
  const int32_t n = load_vesk(terms);
  // print() would lose the leading blanks, which are checked here, so the raw terminal lines are
  // used. Clearing first leaves only the lines of this call.
  clear_terminal();
  Status st;
  KRCNDM2("kvzx", 0, krstack().VESK, 1, n, "TER", 0, model_.names(), st);
  ASSERT_TRUE(st.blank()) << st;
  std::string joined;
  int lines = 0;
  for (const std::string& l : terminal_lines()) {
    // Records of blanks hold no part of the expression; counted as lines, they would weaken the
    // check for at least four.
    if (l.find_first_not_of(' ') == std::string::npos) continue;
    ++lines;
    // The terminal's blank, the template's blank and the line's five.
    ASSERT_EQ(l.substr(0, 7), "       ") << l;
    // Only the terminal's and the template's blank are taken off. The line's own five stay in the
    // count, which leaves at most 69 characters of text.
    EXPECT_LE(l.size() - 2, 74u) << l;
    joined += l.substr(7);
  }
  // Three lines hold at most 3 * 69 = 207 characters, fewer than the 253 of the text without
  // blanks, so four is the least possible.
  EXPECT_GE(lines, 4);
  std::string expected;
  const char* elements[] = {"AGRIC", "MANUF", "SERV"};
  for (int k = 0; k < 20; ++k)
    expected += std::string(k > 0 ? " + " : "") + "F(i,\"" + elements[k % 3] + "\")";
  // Lines break between pieces: joined again they give the text.
  std::string squeezed;
  // Blanks are removed on both sides because a break may fall at the blanks around a plus sign. No
  // element name contains a blank, so nothing else is lost.
  for (char ch : joined)
    if (ch != ' ') squeezed += ch;
  std::string want;
  for (char ch : expected)
    if (ch != ' ') want += ch;
  EXPECT_EQ(squeezed, want);

  // An argument of more than 37 characters begins a new line; the line
  // before ends after the argument before it.
  fresh();
  // The second argument has three names of 12 characters, three opening and three closing brackets
  // and the j: 43 characters, more than 37. It moves to a new line although the first one is
  // nearly empty.
  const std::string text = print({rv(A), op("R+"), rv(F), in(I), mp(LONG), mp(LONG), mp(LONG),
                                  in(J)});
  EXPECT_EQ(text, "A + F(i, | VERYLONGNAME(VERYLONGNAME(VERYLONGNAME(j))))");
  // An argument list that does not fit breaks between its arguments.
  fresh();
  std::vector<Tok> long_list{rv(A)};
  for (int k = 0; k < 12; ++k) {
    long_list.push_back(op("R+"));
    long_list.push_back(rv(B));
  }
  // The sum so far has 49 characters; " + F(" and the first argument with its comma bring it to
  // 66. The rest, 12 characters more, would make 78, so the break falls between the arguments,
  // though each has only 11 characters.
  for (const Tok& t : {op("R+"), rv(F), mp(MAP), mp(MAP), in(I), mp(MAP), mp(MAP), in(J)})
    long_list.push_back(t);
  EXPECT_EQ(print(long_list),
            "A + B + B + B + B + B + B + B + B + B + B + B + B + F(MAP(MAP(i)), | "
            "MAP(MAP(j)))");
}

TEST_F(ExpressionTextTest, StatementsPrintedInPlaceOfACoefficient) {
  struct Case {
    const char* caller;
    const char* kind;
    std::string text;
    bool internal;
  };
  // Coefficient number -1 is no entry of the name table: for "kvzx" the printed name comes from
  // the kind in currentIGTP. "fm" has no such name and is refused, and "kovra" takes no number
  // below 1, whatever the kind.
  const Case cases[] = {
      {"kvzx", "as", "Assertion(i) GT 0", false},
      {"kvzx", "st", "Data dependent set(i) GT 0", false},
      {"kvzx", "fm", "<E-unexpected currentIGTP with tkint<0>", true},
      {"kovra", "as", "<E-Expecting tkint greater than 0>", true},
  };
  for (const Case& c : cases) {
    fresh();
    // The kind reaches the printer through the shared error record and not as an argument, so it
    // must be set before print() is called.
    fassign(aritherror().currentIGTP, c.kind);
    EXPECT_EQ(print({rv(-1), in(I), op("GT"), rc("0")}, c.caller), c.text) << c.kind;
    EXPECT_EQ(internal_error(), c.internal) << c.kind;
  }
}

TEST_F(ExpressionTextTest, ElementNamesForTheModelCompiler) {
  // "kovra" reads element names from the scratch unit of word 11 of
  // UNITS1, at the set's first position + element - 1: MAR starts at 6.
  const int32_t unit = scratch_unit("elements.dat", 12);
  for (int32_t r = 1; r <= 7; ++r) {
    // Names are padded to the 12 characters of a direct-access record. Record r holds "E" and r,
    // so the printed name tells which record was read: 6 + 2 - 1 = 7 gives E7.
    const std::string name = fixed("E" + std::to_string(r), 12);
    ASSERT_EQ(io::write_direct(unit, r, io::bytes_of(name)), 0);
  }
  units1().ELTUN = unit;
  EXPECT_EQ(print({rv(D), el(2), st(MAR)}, "kovra"), R"(D("E7"))");
  // The table's names for "kvzx", which refuses the set of fixed elements.
  fresh();
  EXPECT_EQ(print({rv(D), el(2), st(REG)}), R"(D("SOUTH"))");
  fresh();
  EXPECT_EQ(print({rv(D), el(2), st(MAR)}), "<E-STELST not known>");
  // A position beyond the element names.
  fresh();
  // With the set's first position moved to 7, its element 2 lies at 7 + 2 - 1 = 8, past the end of
  // the table.
  model_.set_first_element[1] = 7;
  EXPECT_EQ(print({rv(D), el(2), st(REG)}), "<E-Unexpected eltpos>");
  EXPECT_TRUE(internal_error());
}

TEST_F(ExpressionTextTest, UnexpectedTokens) {
  // The warnings count records, not tokens. "hd" begins at record 3 and takes two, so B is record
  // 5 and "VP", the fifth token, is record 6.
  const int32_t n = load_vesk({rv(A), op("R+"), {"hd", 0, "ABCD"}, rv(B), op("VP"), rv(C)});
  clear_terminal();
  Status st;
  KRCNDM2("kvzx", 0, krstack().VESK, 1, n, "TER", 0, model_.names(), st);
  // A status beginning with W does not stop the print. Both tokens are left out with nothing in
  // their place, which is why B and C stand together in "A + BC".
  EXPECT_EQ(std::string(st.significant()), "W-Unexpected token encountered in KRCNDM2");
  EXPECT_TRUE(wrote("%%W Record number 3 ignored. TKTP is 'hd'."));
  EXPECT_TRUE(wrote("%%W Record number 6 ignored. TKTP is 'op'."));
  EXPECT_TRUE(wrote(R"([TKOP="VP"])"));
  EXPECT_TRUE(wrote("A + BC"));
  EXPECT_EQ(QXWRN("hm", 0), 2);
  EXPECT_FALSE(internal_error());
}

TEST_F(ExpressionTextTest, Refusals) {
  struct Case {
    const char* what;
    std::vector<Tok> tokens;
    std::string caller;
    std::string mode;
    std::string status;
    // No row below overrides this: each refusal here counts as an internal error.
    bool internal = true;
  };
  const Case cases[] = {
      {"a mode it does not know", {rv(A)}, "kvzx", "XYZ", "E-Invalid MODE value: XYZ"},
      {"a file for the solvers", {rv(A)}, "kvzx", "FIL", "E-Invalid MODE value for kovra: FIL"},
      {"a caller it does not know", {rv(A)}, "zx", "TER", "E-unexpected caller: zx"},
      {"ECOND without a construct", {rv(A), op("ECOND")}, "kvzx", "TER", "E-MOSK problem"},
      {"BCOND without a construct", {op("BCOND"), rv(A)}, "kvzx", "TER",
       "E-Expect TPMOSK > 0"},
      {"an argument the reader does not take", {rv(D), st(COM)}, "kvzx", "TER",
       "E-Unexpected TKTP1: st"},
  };
  for (const Case& c : cases) {
    fresh();
    const int32_t n = load_vesk(c.tokens);
    clear_terminal();
    Status st;
    KRCNDM2(c.caller, 0, krstack().VESK, 1, n, c.mode, 0, model_.names(), st);
    // In the ECOND row A precedes the token that fails. Text already collected must therefore be
    // dropped at a refusal, not written out.
    EXPECT_EQ(std::string(st.significant()), c.status) << c.what;
    EXPECT_EQ(internal_error(), c.internal) << c.what;
    // Nothing of the expression was printed.
    EXPECT_FALSE(wrote("A")) << c.what;
  }
}

TEST_F(ExpressionTextTest, InformationUnitAndFile) {
  const std::vector<Tok> tokens{rv(A), op("R+"), rv(B)};
  // Mode "INF" takes its unit from here and ignores the terminal, so the unit argument of the call
  // can stay 0.
  units1().inf_unit = text_unit("checker.inf");
  const int32_t n = load_vesk(tokens);
  clear_terminal();
  Status st;
  KRCNDM2("kvzx", 0, krstack().VESK, 1, n, "INF", 0, model_.names(), st);
  ASSERT_TRUE(st.blank()) << st;
  // Has to be checked before the "BOT" call, which prints the same text to the terminal as well as
  // to the unit.
  EXPECT_FALSE(wrote("A + B"));
  KRCNDM2("kvzx", 0, krstack().VESK, 1, n, "BOT", 0, model_.names(), st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(wrote("A + B"));
  // Each line after ten blanks and followed by an empty record.
  EXPECT_EQ(file_text(units1().inf_unit, "checker.inf"),
            "          A + B\n \n          A + B\n \n");

  // A file of the model compiler: the last line ends the message.
  fresh();
  const int32_t unit = text_unit("listing.txt");
  const int32_t m = load_vesk(tokens);
  // Only "FIL" uses the unit argument. The line then has five leading blanks instead of ten and no
  // empty record after it.
  KRCNDM2("kovra", 0, krstack().VESK, 1, m, "FIL", unit, model_.names(), st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(file_text(unit, "listing.txt"), "     A + B\n");
}

TEST_F(ExpressionTextTest, ConstructStack) {
  // MOSK is made with 50 entries when missing, kept otherwise, and grown
  // one entry at a time.
  const std::vector<Tok> nested{op("RSUM"), in(I), st(COM), op("BCOND"), op("RSUM"), in(J),
                                st(COM), op("BCOND"), rv(A), op("GT"), rv(C), op("ECOND"), rv(A),
                                op("ESUM"), op("GT"), rv(B), op("ECOND"), rv(A), op("ESUM")};
  EXPECT_EQ(print(nested), "SUM(i,COM: SUM(j,COM: A GT C , A) GT B , A)");
  EXPECT_EQ(krstack().MMMOSK, 50);
  fresh();
  Status st;
  // A stack of one entry is too small for a condition inside a condition, so the inner SUM makes
  // it grow by one, to 2.
  KRAMOK('p', 1, 1, st);
  EXPECT_EQ(print(nested), "SUM(i,COM: SUM(j,COM: A GT C , A) GT B , A)");
  EXPECT_EQ(krstack().MMMOSK, 2);
}

// The names of the loaded model: each table cut to the objects in use.
TEST_F(ExpressionTextTest, NamesOfTheLoadedModel) {
  // The tables are made longer than the counts on purpose: three coefficients with NUMCS 2, two
  // sets with NUMST 1. The sizes checked below come out right only if the counts are used.
  ZXINC1& z1 = zxinc1();
  z1.NUMCS = 2;
  z1.CSNIND = {1, 0, 0};
  z1.CSNAM = TextArray(3, 12);
  z1.CSNAM.assign(0, "PRICE");
  z1.CSNAM.assign(1, "RATE");
  z1.CSTP = {'r', 'i', 'i'};
  // The pseudo-variable Zero is numbered one past the last variable. With no variables it is
  // number 1, which is why the stream below ends in {"vv", 1}.
  z1.NUMVC = 0;
  ZXINC5& z5 = zxinc5();
  z5.NUMST = 1;
  z5.STELST = {'k', 'k'};
  z5.SSZ = {2, 9};
  // Set 1 starts at element position 3, so its element 2 is at 3 + 2 - 1 = 4, the entry with index
  // 3 that is given the name "BUILD".
  z5.ELAD = {3, 1};
  z5.STNM = TextArray(2, 12);
  z5.STNM.assign(0, "SECT");
  z5.INNAM = TextArray(1, 12);
  z5.INNAM.assign(0, "s");
  zxinc3().STEL = TextArray(4, 12);
  zxinc3().STEL.assign(3, "BUILD");
  const ExpressionNames names = model_expression_names();
  EXPECT_EQ(names.coefficient_names.size(), 2u);
  EXPECT_EQ(names.tokens.sets.count, 1);
  EXPECT_EQ(model_walk_tables().coefficient_types.size(), 2u);

  const int32_t n = load_vesk({rv(1), el(2), st(1), op("R+"), rv(2), op("*"), rv(1), in(1),
                               op("R+"), {"vv", 1}});
  clear_terminal();
  Status st;
  KRCNDM2("kvzx", 0, krstack().VESK, 1, n, "TER", 0, names, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(wrote(R"(PRICE("BUILD") + RATE * PRICE(s) + Zero)"));
}

}  // namespace
}  // namespace morvick
