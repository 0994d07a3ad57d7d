// The checker of xwrite and xdisplay statements: token records, the
// summary, and the messages of every state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/read_write_display.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

using Strings = std::vector<std::string>;

// Sets: COM 1, IND 2, PS 3, REG 4, RT 5, RT2 6, TI 7, U 8, FOOD 9; X over
// COM and REG, Y over COM and COM, Z over RT; variable v1 over COM; files
// OUT (new Header Array) 1, TXT 2, OLD 3, GMS 4.
class WriteCheckTest : public test::ClauseTest {
 protected:
  // The statement is placed first, then the model tables, then the checker runs. The out values
  // are reset right before the call, so what a test reads comes from this call alone. A refused
  // statement must still return a status that has not failed: refusals are counted by reports().
  CheckedWrite check(const std::string& text, const std::string& kind = "wr", int pads = 2) {
    statement(text, pads);
    richer_model();
    CheckedWrite w;
    eof = false;
    status = Status{};
    KRSRWD(kind, eof, w, status);
    EXPECT_FALSE(status.failed()) << status;
    written = tokens();
    return w;
  }
  // Token records of the latest check() call, replaced by the next one. Tests that call KRSRWD
  // themselves read tokens() instead.
  Strings written;
  bool eof = false;
  Status status;
};

TEST_F(WriteCheckTest, TokensOfCorrectStatements) {
  struct Case {
    std::string text;
    Strings tokens;
    // In these rows 's' goes with a coefficient that has a quoted element among its arguments, 'a'
    // with the others. The '?' belongs to the refused row, where it is not compared.
    char argument_kind;
  };
  // In X(c,r) under (all,r,REG) (all,c,COM), index 1 is r over set 4 and index 2 is c over set 1,
  // so the arguments come out as "in 2", "in 1". A quoted element gives its position and its set:
  // "r2" is "el 2", "st 4". The file number follows "ln", with -1 for the terminal. Writes to OUT
  // also get "hd" and "lg", the latter blank without a long name; TXT gets neither.
  const std::vector<Case> cases = {
      {R"(xwrite X to file OUT header "ABCD" ;)",
       {"op BWRIT", "op rv", "op in", "ar 1", "ln 1", "hd ABCD", "lg  ", "op EWRIT"}, 'a'},
      {R"(xwrite (all,c,COM) X(c,"r1") to file OUT header "ABCD" longname "my text" ;)",
       {"op BWRIT", "op ALL", "in 1", "st 1", "op rv", "op in", "rv 1", "in 1", "el 1", "st 4",
        "op EALL", "ln 1", "hd ABCD", "lg my text", "op EWRIT"},
       's'},
      // Quantifiers after the qualifier group.
      {R"(xwrite (by_elements) X to terminal ;)", {}, '?'},
      {R"(xwrite (set) COM to file OUT header "COMS" ;)",
       {"op BWRIT", "op st", "op in", "ar -1", "ln 1", "hd COMS", "lg  ", "op EWRIT"}, 'a'},
      {R"(xwrite (allsets) to file OUT ;)",
       {"op BWRIT", "ar -1", "ln 1", "hd xXaS", "lg  ", "op EWRIT"}, 'a'},
      {R"(xwrite X("c1","r2") to file TXT ;)",
       {"op BWRIT", "op rv", "op in", "rv 1", "el 1", "st 1", "el 2", "st 4", "ln 2",
        "op EWRIT"},
       's'},
      {"xwrite (all,r,REG) (all,c,COM) X(c,r) to terminal ;",
       {"op BWRIT", "op ALL", "in 1", "st 4", "op ALL", "in 2", "st 1", "op rv", "op in", "rv 1",
        "in 2", "in 1", "op EALL", "op EALL", "ln -1", "op EWRIT"},
       'a'},
      {"xdisplay Y #Sales by region# ;", {"op BDISP", "ar 2", "op EDISP"}, 'a'},
      {"xdisplay (all,c,IND) Y(c,\"c1\") ;",
       {"op BDISP", "op ALL", "in 1", "st 2", "rv 2", "in 1", "el 1", "st 1", "op EALL",
        "op EDISP"},
       's'},
  };
  for (const Case& c : cases) {
    // The kind handed to the checker has to match the statement's keyword. Two letters are enough
    // to tell them apart, since the rows start with a lower-case "xwrite" or "xdisplay".
    const std::string kind = c.text.substr(0, 2) == "xd" ? "ds" : "wr";
    const CheckedWrite w = check(c.text, kind);
    // An empty token list marks the refused row: one report is expected and the comparisons below
    // are skipped.
    if (c.tokens.empty()) {
      EXPECT_EQ(reports(), 1) << c.text;  // BY_ELEMENTS of a coefficient not a mapping
      continue;
    }
    EXPECT_EQ(written, c.tokens) << c.text << "\n" << terminal_text();
    EXPECT_EQ(reports(), 0) << c.text << "\n" << terminal_text();
    EXPECT_EQ(w.argument_kind, c.argument_kind) << c.text;
    EXPECT_EQ(w.first_record, 1);
    // The record range covers the whole statement, from record 1 up to the checker's current
    // record count.
    EXPECT_EQ(w.last_record, extra_checking().NREC);
    EXPECT_FALSE(eof);
  }
}

TEST_F(WriteCheckTest, Summaries) {
  CheckedWrite w = check(R"(xwrite X to file OUT header "ABCD" longname "ln" ;)");
  EXPECT_EQ(w.file, 1);
  EXPECT_EQ(w.header, "ABCD");
  EXPECT_EQ(w.long_name, fixed("ln", 70));
  EXPECT_EQ(w.value_type, 'c');
  EXPECT_EQ(w.coefficient, 1);
  EXPECT_EQ(w.ordinal, 1);
  // The accepted write is itself counted in NUMWR, the table that later writes to the same file
  // are compared with.
  EXPECT_EQ(zxinc5().NUMWR, 1);
  w = check(R"(xwrite (allsets) to file OUT ;)");
  // The statement names no header, so "xXaS" is entered in its place. EarlierWritesToTheSameFile
  // shows that an entry with this header bars a further write to the file.
  EXPECT_EQ(w.header, "xXaS");
  EXPECT_EQ(w.value_type, 'S');
  EXPECT_EQ(w.coefficient, -1);
  w = check(R"(xwrite (set, postsim) COM to terminal ;)");
  EXPECT_EQ(w.value_type, 's');
  // A set has no coefficient number. Variable 1 also gives -1 further down, so the number alone
  // does not tell a set from a variable; value_type has to be read with it.
  EXPECT_EQ(w.coefficient, -1);
  EXPECT_EQ(w.postsim, 'y');
  EXPECT_EQ(w.file, -1);
  w = check("xdisplay X #first# #second# ;", "ds");
  // Of two texts between # signs the first is kept, at the full width of 80, and the second only
  // causes the message checked below.
  EXPECT_EQ(w.labelling, fixed("first", 80));
  EXPECT_EQ(w.ordinal, 1);
  EXPECT_EQ(w.postsim, ' ');
  EXPECT_TRUE(says(" More than one lot of information given.  All but the first are ignored."));
  // A variable in a post-simulation display: minus its number.
  statement("xdisplay (postsim) v1 ;");
  w = check("xdisplay (postsim) v1 ;", "ds");
  EXPECT_EQ(w.coefficient, -1);
  EXPECT_EQ(written, (Strings{"op BDISP", "ar -1", "op EDISP"}));
  w = check("xwrite (postsim) v1 to terminal ;");
  EXPECT_EQ(w.value_type, 'v');
  // For a variable "op vv" stands where a coefficient has "op rv", right after "op BWRIT".
  EXPECT_EQ(written[1], "op vv");
}

TEST_F(WriteCheckTest, RefusedStatements) {
  struct Case {
    std::string text;
    Strings lines;
    // True where the checker gives up inside the statement, at an unexpected word or at the end of
    // input, which leaves the summary's ordinal at 0. The other rows are refused for their meaning
    // and still get an ordinal.
    bool ends = false;
  };
  // Some refusals depend on the qualifier rather than the name: v1 is refused here in a plain
  // xwrite, while (postsim) v1 passes in Summaries.
  const std::vector<Case> cases = {
      {R"(xwrite (all,c,COM) (set) COM to file OUT header "COMS" ;)",
       {" No quantifiers are allowed when writing a set."}},
      {R"(xwrite (all,c,COM) (allsets) to file OUT ;)",
       {" No quantifiers are allowed when writing all sets."}},
      {R"(xwrite (allsets) to file OUT header "ABCD" ;)",
       {" Expected labelling information or ';'.", " (Neither header nor long name allowed here.)"},
       true},
      {R"(xwrite (set, allsets) COM to file OUT header "COMS" ;)",
       {" WRITE type [SET or ALLSETS or BY_ELEMENTS] has already been specified."}},
      {R"(xwrite (postsim, postsim) X to file OUT header "ABCD" ;)",
       {R"(Qualifier "PostSim" has already been specified.)"}},
      {"xdisplay (postsim X ;", {" Expecting ')' to end a DISPLAY qualifier."}, true},
      {"xdisplay (ps) X ;", {" Expecting the DISPLAY qualifier POSTSIM."}, true},
      {"xdisplay X", {" Expected information or ';'."}, true},
      {"xwrite X to terminal", {" Expected information, ';' or 'LONGNAME'."}, true},
      {"xwrite X to", {" End of file reached while still processing statement."}, true},
      {"xdisplay (postsim", {" End of file reached while still processing statement."}, true},
      {"xwrite (what) X to terminal ;",
       {" Expecting a WRITE qualifier SET/ALLSETS/BY_ELEMENTS/POSTSIM."}, true},
      {"xwrite (set X to terminal ;", {" Expecting ')' to end WRITE qualifier SET."}, true},
      {"xwrite ; ;", {" Looking for a quantifier or a coefficient name."}, true},
      {"xwrite Q to terminal ;", {" Unknown coefficient."}},
      {"xwrite v1 to terminal ;", {" A variable must not occur here."}},
      {"xwrite (set) NOSET to terminal ;", {" Unknown set."}},
      {"xwrite (set) U to terminal ;", {" The elements of this set have not been specified."}},
      {"xwrite (set) PS to terminal ;",
       {R"( This set "PS" is a Postsim one, so is  only allowed in Postsim statements.)"}},
      {"xwrite (by_elements) X to terminal ;",
       {" Only set mappings can be read/written BY_ELEMENTS."}},
      // A variable is never a set mapping.
      {"xwrite (by_elements, postsim) v1 to terminal ;",
       {" Only set mappings can be read/written BY_ELEMENTS."}},
      {"xwrite (all,c,COM) X(c,\"r1\") to file GMS ;",
       {" No ALL quantifiers are allowed in WRITEs to a GAMS file."}},
      {"xdisplay X #a# b ;", {" Expected information or ';'."}, true},
  };
  for (const Case& c : cases) {
    const std::string kind = c.text.substr(0, 2) == "xd" ? "ds" : "wr";
    const CheckedWrite w = check(c.text, kind);
    // A message of two lines is still one report, so the expected count is capped at 1.
    EXPECT_EQ(reports(), static_cast<int>(c.lines.size() > 1 ? 1 : c.lines.size()))
        << c.text << "\n" << terminal_text();
    for (const std::string& l : c.lines) EXPECT_TRUE(says(l)) << c.text << "\n" << terminal_text();
    EXPECT_FALSE(extra_checking().NOERRX);
    EXPECT_EQ(w.ordinal == 0, c.ends) << c.text;
  }
}

// The input ends at three different places: after the coefficient name, inside a quantifier and
// inside an argument list. check() clears eof before each call, so each true value is set by its
// own statement.
TEST_F(WriteCheckTest, EndOfInputIsReturned) {
  check("xdisplay X", "ds");
  EXPECT_TRUE(eof);
  check("xwrite (all,c,COM", "wr");
  EXPECT_TRUE(eof);
  check("xwrite X(", "wr");
  EXPECT_TRUE(eof);
}

TEST_F(WriteCheckTest, ValuesOfTheCoefficient) {
  statement("xdisplay X ;");
  check("xdisplay X ;", "ds");
  EXPECT_EQ(reports(), 0);
  // No values.
  CheckedWrite w;
  statement("xdisplay X ;");
  richer_model();
  // Entry 0 is coefficient 1, X. The change has to fall between richer_model() and the checker, so
  // KRSRWD is called directly; check() runs the two together and leaves no place for it.
  zxinc1().CSAS[0] = 'n';
  Status st;
  bool end = false;
  KRSRWD("ds", end, w, st);
  EXPECT_TRUE(says(R"( Coefficient 'X' cannot be written or displayed in an "extra")"));
  EXPECT_TRUE(says("  statement since no values have been assigned to it."));
  // Some values: a warning, and the statement goes on.
  statement("xdisplay X ;");
  richer_model();
  zxinc1().CSAS[0] = 's';
  // The count is taken before the call and compared afterwards, so the test asks for a rise of one
  // and not for a total.
  const int32_t warnings = QXWRN("hm", 0);
  st = Status{};
  KRSRWD("ds", end, w, st);
  // The status carries the warning text while reports() stays 0 and the records run on to "op
  // EDISP": a warning does not refuse the statement.
  EXPECT_EQ(st.significant(),
            R"(W-Only some values assigned to coefficient in "extra" write/display)");
  EXPECT_EQ(QXWRN("hm", 0), warnings + 1);
  EXPECT_EQ(reports(), 0);
  EXPECT_TRUE(shown("Only some values have been assigned to coefficient"));
  EXPECT_EQ(tokens().back(), "op EDISP");
  // Not in memory.
  statement("xdisplay X ;");
  richer_model();
  zxinc1().CSOW[0] = 1;
  st = Status{};
  KRSRWD("ds", end, w, st);
  EXPECT_TRUE(says("  statement since it is not in memory."));
}

TEST_F(WriteCheckTest, EarlierWritesToTheSameFile) {
  // Adds an entry to the table of earlier writes: file number and header go to the same index,
  // then the count rises. With NUMWR at 0 the first entry lands at index 0. It is called after
  // richer_model() and before the checker.
  const auto earlier = [](int32_t file, const char* header) {
    ZXINC5& z = zxinc5();
    const std::size_t k = static_cast<std::size_t>(z.NUMWR++);
    z.WRFLN[k] = file;
    z.WRHD.assign(k, header);
  };
  statement("x");
  // A header used again, in other letter case.
  check(R"(xwrite X to file OUT header "ABCD" ;)");
  statement(R"(xwrite X to file OUT header "ABCD" ;)", 2);
  richer_model();
  // "abcd" has to clash with "ABCD", because letter case is ignored. The next entry has the same
  // header on file 2 and must not add a report of its own.
  earlier(1, "abcd");
  earlier(2, "ABCD");  // another file
  CheckedWrite w;
  bool end = false;
  Status st;
  KRSRWD("wr", end, w, st);
  // The header clash check reports the earlier write, then the checker
  // adds its own line: two reports.
  EXPECT_TRUE(says(" A previous WRITE statement writes to the")) << terminal_text();
  EXPECT_TRUE(says(R"(  same header "ABCD" on this file 'OUT'.)")) << terminal_text();
  EXPECT_TRUE(says(" Header 'ABCD' has already been used on the WRITE file with"));
  EXPECT_TRUE(says("  logical name 'OUT                 '."));
  EXPECT_EQ(reports(), 2);
  // All sets after a write, a write after all sets.
  for (const auto& [text, first, line] :
       {std::tuple{R"(xwrite (allsets) to file OUT ;)", "ABCD",
                   " Cannot WRITE(ALLSETS) to this file since is"},
        std::tuple{R"(xwrite X to file OUT header "EFGH" ;)", "xXaS",
                   " Cannot write again to this file since is an."}}) {
    statement(text, 2);
    richer_model();
    // Both orders are tried on file 1: an ordinary header "ABCD" before a write of all sets, and
    // "xXaS", the header of an all-sets write, before an ordinary one.
    earlier(1, first);
    st = Status{};
    KRSRWD("wr", end, w, st);
    EXPECT_TRUE(says(line)) << text << "\n" << terminal_text();
  }
}

TEST_F(WriteCheckTest, GamsFilesInPostSimulationBlocks) {
  statement("xwrite X to file GMS ;", 2);
  richer_model();
  // The statement has no postsim qualifier; the block letter alone brings about the refusal.
  extra_checking().CURPOSTSIM = 'y';
  CheckedWrite w;
  bool end = false;
  Status st;
  KRSRWD("wr", end, w, st);
  EXPECT_TRUE(says(" Writes to a GAMS file are not allowed in the Postsim of a WEP file."));
  // An argument set without elements.
  statement("xwrite Z to file GMS ;", 2);
  richer_model();
  // Index 4 is set 5, RT, over which Z ranges. The letter 'u' marks its elements as not specified.
  zxinc5().STELST[4] = 'u';
  st = Status{};
  KRSRWD("wr", end, w, st);
  EXPECT_TRUE(says(" Elements have not been specified for the set 'RT' over"));
  EXPECT_TRUE(says("  which one of the arguments of the coefficient 'Z' range."));
}

TEST_F(WriteCheckTest, TheActiveIndicesStartEmpty) {
  // Indices left by an abandoned statement are not active in the next.
  statement("xwrite (all,c,COM) X(c ;");
  richer_model();
  // Pretends that three indices are still active. The statement checked next has two quantifiers,
  // so the count must end at 2, not at a sum with the old value.
  extra_checking().active.TPINSK = 3;
  check("xwrite (all,c,COM) (all,r,REG) X(c,r) to terminal ;");
  EXPECT_EQ(reports(), 0);
  EXPECT_EQ(extra_checking().active.TPINSK, 2);
}

TEST_F(WriteCheckTest, DisplayedVariableOfThreeDigitsIsRewritten) {
  statement("xdisplay (postsim) w123(\"c1\") ;");
  richer_model();
  ZXINC1& c = zxinc1();
  // Only the variable part of ZXINC1 is freed and allocated anew, with room for 130 entries; the
  // coefficient part is left alone. The status is asserted before the loop writes to the new
  // arrays.
  free_group(static_cast<VariableTable&>(c));
  Status st;
  ZXINC1_ALLVC(130, st);
  ASSERT_TRUE(st.blank()) << st;
  c.NUMVC = 123;
  // Names start at w1, so index 122 holds "w123", which is variable 123. The variables differ only
  // in name, since they share one argument count and one VCSTNP value.
  for (std::size_t k = 0; k < 123; ++k) {
    c.VCNAM.assign(k, "w" + std::to_string(k + 1));
    c.VCNIND[k] = 1;
    c.VCSTNP[k] = 1;
  }
  CheckedWrite w;
  bool end = false;
  KRSRWD("ds", end, w, st);
  EXPECT_EQ(reports(), 0) << terminal_text();
  EXPECT_EQ(tokens(), (Strings{"op BDISP", "vv 123", "el 1", "st 1", "op EDISP"}));
  EXPECT_EQ(w.coefficient, -123);
  EXPECT_EQ(w.last_record, extra_checking().NREC);
}

TEST_F(WriteCheckTest, TheLongestStatementFits) {
  std::string text = "xwrite";
  std::string args;
  const char* sets[] = {"COM", "IND", "COM", "IND", "COM", "IND", "COM"};
  // The even indices range over IND although W7 is given COM for its seven arguments below. That
  // is accepted, as it is for Y(c,"c1") with c over IND.
  for (int k = 1; k <= 7; ++k) {
    text += " (all,i" + std::to_string(k) + "," + sets[k - 1] + ")";
    args += std::string(k > 1 ? "," : "") + "i" + std::to_string(k);
  }
  text += " W7(" + args + ") to file OUT header \"LONG\" longname \"" + std::string(70, 'n') +
          "\" ;";
  statement(text, 2);
  richer_model();
  ZXINC1& c = zxinc1();
  // W7 takes over entry 2, so it is coefficient 3. Its CSSTNP of 6 counts from 1, which is why the
  // loop fills indices 5 to 11, the seven argument sets, with COM.
  c.CSNAM.assign(2, "W7");
  c.CSNIND[2] = 7;
  c.CSSTNP[2] = 6;
  for (std::size_t k = 5; k < 12; ++k) c.CSSTN[k] = 1;
  CheckedWrite w;
  bool end = false;
  Status st;
  KRSRWD("wr", end, w, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(reports(), 0) << terminal_text();
  // The sum follows the records: "op BWRIT", "op rv" and "op in" are 3, seven quantifiers of "op
  // ALL", "in" and "st" are 21, "rv" is 1, the argument indices are 7, the "op EALL" records are
  // 7, and "ln", "hd", "lg" and "op EWRIT" are 4. Together that is 43.
  EXPECT_EQ(tokens().size(), 3u + 21u + 1u + 7u + 7u + 4u);
  EXPECT_LT(extra_checking().NREC, 120);
}

}  // namespace
}  // namespace morvick
