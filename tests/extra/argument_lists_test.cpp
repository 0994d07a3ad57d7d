// Element names in arguments and argument lists of write and display
// statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/argument_lists.h"
#include "extra/element_arguments.h"
#include "extra/quantifiers.h"
#include "runenv/text_helpers.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

using Strings = std::vector<std::string>;

// Sets: COM 1, IND 2, PS 3, REG 4, RT 5, RT2 6, TI 7, U 8, FOOD 9.
class ElementTest : public test::ClauseTest {
 protected:
  void SetUp() override {
    ClauseTest::SetUp();
    statement("xwrite x ;");
    richer_model();
  }
  // Returns the position in the set and the number of the set. Both start at -1, so an output that
  // KRSCEN leaves alone cannot pass for the (0, 0) of a refused name. The status must be blank
  // even then, as a refusal is only reported.
  std::pair<int32_t, int32_t> element(const std::string& name, int32_t set, char postsim = 'n') {
    int32_t e = -1, s = -1;
    Status st;
    KRSCEN(name, set, e, s, postsim, 9, st);
    EXPECT_TRUE(st.blank()) << st;
    return {e, s};
  }
  // Reads one element name back from its record, without the blanks that pad it to 12 characters.
  std::string el2(int32_t record) {
    std::string text(12, ' ');
    Status st;
    KRGTRC(extra_checking().ELTUN, record, text, st);
    return std::string(sig(text));
  }
};

TEST_F(ElementTest, FixedSets) {
  // In a fixed set the name is looked up whatever its case, and the set number comes back
  // unchanged. No set is added for this, as the last check of NUMST shows.
  EXPECT_EQ(element("C2", 1), std::pair(2, 1));
  EXPECT_EQ(element("c3", 2), std::pair(2, 2));
  EXPECT_EQ(reports(), 0);
  // Compared by the first 12 characters.
  EXPECT_EQ(element("food" + std::string(8, ' ') + "xyz", 9), std::pair(1, 9));
  EXPECT_EQ(element("r3", 4), std::pair(0, 0));
  EXPECT_TRUE(says(" Expected an element of the set 'REG'."));
  EXPECT_EQ(zxinc5().NUMST, 9);
}

// For an element of a run-time set KRSCEN answers with position 1 of a set holding that element
// alone, and makes the set when none fits. Set numbers count from 1 and the tables from 0, so set
// 10 is found at index 9.
TEST_F(ElementTest, RunTimeSetsMakeAndReuseOneElementSets) {
  ZXINC5& z = zxinc5();
  // The counts before the call are also the indexes of the next free entries, which is where the
  // new relation and the new "st" and "ss" entries are looked for.
  const int32_t ig = z.NUMIG, ss = z.NUMSS;
  EXPECT_EQ(element("pork", 5), std::pair(1, 10));
  EXPECT_EQ(sig(z.STNM[9]), "S@pork");
  EXPECT_EQ(z.STLB[9], fixed("Set S@pork      for element pork", 80));
  EXPECT_EQ(z.STELST[9], 'f');
  EXPECT_EQ(z.SZUB[9], 1);
  EXPECT_EQ(z.ELAD[9], 10);
  EXPECT_EQ(el2(10), "pork");
  EXPECT_EQ(kvtpei().NEL, 10);
  EXPECT_EQ(z.STPOSTSIM[9], 'n');
  EXPECT_EQ(z.NUMSS, ss + 1);
  // The relation is stored as a pair: the small set 10 lies in the big set 5.
  EXPECT_EQ(z.SSLTSN[static_cast<std::size_t>(ss)], 10);
  EXPECT_EQ(z.SSBGSN[static_cast<std::size_t>(ss)], 5);
  EXPECT_EQ(z.NUMIG, ig + 2);
  EXPECT_EQ(z.IGTP[static_cast<std::size_t>(ig)], "st");
  EXPECT_EQ(z.IGTP[static_cast<std::size_t>(ig + 1)], "ss");
  // Reused: the relation holds already.
  EXPECT_EQ(element("PORK", 5), std::pair(1, 10));
  EXPECT_EQ(z.NUMIG, ig + 2);
  // Another run-time set: only the relation.
  EXPECT_EQ(element("pork", 6), std::pair(1, 10));
  EXPECT_EQ(z.NUMST, 10);
  EXPECT_EQ(z.NUMIG, ig + 3);
  EXPECT_EQ(z.IGTP[static_cast<std::size_t>(ig + 2)], "ss");
  // A model set of the one element food serves.
  EXPECT_EQ(element("food", 5), std::pair(1, 9));
  EXPECT_EQ(z.NUMST, 10);
  EXPECT_EQ(reports(), 0);
}

// A made name is "S@" and the element, cut to 12 characters. If that is taken, four characters of
// the element and a counter are used: the second call would give S@abcdefghij again and becomes
// S@abcd1. Characters such as '-' and '.' turn into '_', while the label keeps the element as
// written.
TEST_F(ElementTest, NamesOfMadeSets) {
  ZXINC5& z = zxinc5();
  element("abcdefghijk1", 5);
  element("abcdefghijk2", 5);
  element("a-b.c", 5);
  EXPECT_EQ(sig(z.STNM[9]), "S@abcdefghij");
  EXPECT_EQ(sig(z.STNM[10]), "S@abcd1");
  EXPECT_EQ(sig(z.STNM[11]), "S@a_b_c");
  EXPECT_EQ(z.STLB[11], fixed("Set S@a_b_c     for element a-b.c", 80));
  // The gap before the counter is filled.
  z.STNM.assign(static_cast<std::size_t>(z.NUMST++), "S@ab");
  z.STELST[static_cast<std::size_t>(z.NUMST - 1)] = 'u';
  element("ab", 5);
  EXPECT_EQ(sig(z.STNM[static_cast<std::size_t>(z.NUMST - 1)]), "S@ab__1");
}

TEST_F(ElementTest, PostSimulationSetsAreNotReusedInOrdinaryStatements) {
  ZXINC5& z = zxinc5();
  EXPECT_EQ(element("beef", 5, 'y'), std::pair(1, 10));
  EXPECT_EQ(z.STPOSTSIM[9], 'y');
  EXPECT_EQ(z.SSPOSTSIM[static_cast<std::size_t>(z.NUMSS - 1)], 'y');
  // Set 10 holds beef but carries the mark 'y', so an ordinary statement gets a set of its own.
  // The plain name is taken, hence S@beef1.
  EXPECT_EQ(element("beef", 5, 'n'), std::pair(1, 11));
  EXPECT_EQ(sig(z.STNM[10]), "S@beef1");
  EXPECT_EQ(z.STPOSTSIM[10], 'n');
  // A post-simulation statement reuses either.
  EXPECT_EQ(element("beef", 5, 'y'), std::pair(1, 10));
}

TEST_F(ElementTest, RefusedSets) {
  const int32_t ig = zxinc5().NUMIG;
  EXPECT_EQ(element("p1", 7), std::pair(0, 0));
  EXPECT_TRUE(says(" Intertemporal elements of intertemporal sets are not"));
  EXPECT_TRUE(says("  allowed as arguments."));
  EXPECT_TRUE(shown("[TopicID:qxd2.4.2.4]"));
  clear_terminal();
  EXPECT_EQ(element("p1", 8), std::pair(0, 0));
  EXPECT_TRUE(says(" No elements of the set 'U' have been declared."));
  EXPECT_EQ(zxinc5().NUMIG, ig);
  // Index 7 is set 8, the U of the calls above. An unknown mark in the table is an internal error
  // and fills the status, so KRSCEN is called directly: the helper expects a blank one.
  zxinc5().STELST[7] = 'k';
  int32_t e = 0, s = 0;
  Status st;
  KRSCEN("p1", 8, e, s, 'n', 9, st);
  EXPECT_EQ(st.significant(), "E-Unexpected STELST");
  EXPECT_TRUE(says(R"(EXSETN=8, stnam(exsetn)="U")"));
}

// X over COM and REG, Y over COM and COM, Z over RT; c over COM, r over
// REG, i over IND.
class ArgumentTest : public ElementTest {
 protected:
  // Reads a whole statement up to its arguments: the quantifiers through KRSGQ, then the object
  // name, then the list through KRSGA. CVNO is the number of the object the list is checked
  // against.
  ArgumentList args(const std::string& text, int32_t CVNO = 1, char WHICH = 'c',
                    const std::string& kind = "wr") {
    statement(text);
    richer_model();
    // The quantifiers, then the name.
    for (;;) {
      // A token must be read to see whether another quantifier follows. If it is a "(", the
      // position is put back so that KRSGQ reads it itself; otherwise the token was the name and
      // stays read.
      const int64_t before = extra_checking().read.RDCPOS;
      const Next t = next();
      if (t.text != "(") break;
      extra_checking().read.RDCPOS = before;
      QuantifierRead q;
      Status st;
      KRSGQ(kind, q, false, st);
      EXPECT_FALSE(q.bad) << text;
    }
    // Taken after the quantifiers, so that written holds just the tokens of the argument list.
    const int32_t records = extra_checking().NREC;
    ArgumentList list;
    Status st;
    KRSGA(kind, CVNO, WHICH, true, true, list, st);
    EXPECT_TRUE(st.blank()) << st;
    written = tokens(records + 1);
    return list;
  }
  Strings written;
};

TEST_F(ArgumentTest, AcceptedLists) {
  // An object without a list counts as the whole object: coverage 'a' and no tokens.
  ArgumentList l = args("xwrite X to terminal ;");
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.coverage, 'a');
  EXPECT_FALSE(l.bad);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(next().text, "to");  // the look-ahead is undone

  l = args("xwrite (all,c,COM) (all,r,REG) X(c,r) ;");
  EXPECT_EQ(l.count, 2);
  // Kind 'i' is an index, and its number is that of its quantifier in the statement; kind 'e' is
  // an element, with its position in the set.
  EXPECT_EQ(l.kinds[0], 'i');
  EXPECT_EQ(l.numbers[0], 1);
  EXPECT_EQ(l.numbers[1], 2);
  EXPECT_EQ(l.coverage, 'a');
  EXPECT_EQ(written, (Strings{"in 1", "in 2"}));
  EXPECT_EQ(reports(), 0);
  EXPECT_EQ(next().text, ";");

  // Case does not matter.
  l = args("xwrite (all,c,COM) (all,r,REG) X(C,r) ;");
  EXPECT_EQ(reports(), 0);
  // A subset: accepted, a part of the object.
  l = args("xwrite (all,i,IND) (all,r,REG) X(i,r) ;");
  EXPECT_EQ(reports(), 0);
  // Coverage turns to 's' as soon as an argument spans less than its set, through a subset as here
  // or a single element as below.
  EXPECT_EQ(l.coverage, 's');
  // An element of COM and an index.
  l = args(R"(xwrite (all,r,REG) X("c3",r) ;)");
  EXPECT_EQ(l.kinds[0], 'e');
  EXPECT_EQ(l.numbers[0], 3);
  EXPECT_EQ(l.kinds[1], 'i');
  EXPECT_EQ(l.coverage, 's');
  EXPECT_EQ(written, (Strings{"el 3", "st 1", "in 1"}));
  EXPECT_EQ(reports(), 0);
}

TEST_F(ArgumentTest, WrongLists) {
  struct Case {
    std::string text;
    std::string line;
    bool bad, end;
    int reports;
    int32_t object = 1;
  };
  // The bad flag goes with faults that break the form of the list, such as a missing comma, an
  // offset or a mapping. A wrong count, range or name is reported with bad left false. In X(r,c)
  // both indices range over the wrong set, which makes two reports.
  const std::vector<Case> cases = {
      {"xwrite (all,c,COM) X ;", " ALL index 'c           ' expected in one argument.", false,
       false, 1},
      {"xwrite (all,c,COM) X(c) ;", " Expected 2 argument(s), but found 1.", false, false, 1},
      {"xwrite X() ;", " Expecting a set mapping, index or element name.", true, false, 1},
      {"xwrite (all,c,COM) Y(c,c) ;", " Repeated indices not allowed here.", false, false, 1, 2},
      {"xwrite (all,c,COM) (all,r,REG) X(c+1,r) ;",
       " Index offsets not allowed in Write statement.", true, false, 1},
      {R"(xwrite (all,r,REG) X("",r) ;)",
       R"( Expected an element name between the quotes "".)", false, false, 2},
      {R"(xwrite (all,r,REG) X("c1"-1,r) ;)", " Integer offset not allowed after set element.",
       true, false, 1},
      {"xwrite (all,c,COM) X(Y(c),c) ;", " Set Mappings not allowed in Write statement.", true,
       false, 1},
      {"xwrite (all,c,COM) X(v1(c),c) ;", " Set Mappings not allowed in Write statement.", true,
       false, 1},
      {"xwrite (all,r,REG) X(q,r) ;", " Index is not active (or unknown set mapping).", false,
       false, 1},
      {"xwrite (all,c,COM) (all,r,REG) X(r,c) ;",
       R"( Expected index "r" to range over (a subset of) "COM".)", false, false, 2},
      {"xwrite (all,c,COM) X(c r) ;", " Expecting ',' or ')' to end an argument.", true, false,
       1},
      {"xwrite (all,c,COM) X(c,", " Expecting a set mapping, index or element name.", true,
       true, 1},
  };
  for (const Case& c : cases) {
    const ArgumentList l = args(c.text, c.object);
    EXPECT_EQ(l.bad, c.bad) << c.text;
    EXPECT_EQ(l.end_of_statement, c.end) << c.text;
    EXPECT_TRUE(says(c.line)) << c.text << "\n" << terminal_text();
    EXPECT_EQ(reports(), c.reports) << c.text << "\n" << terminal_text();
  }
  args("xdisplay (all,c,COM) (all,r,REG) X(c-1,r) ;", 1, 'c', "ds");
  EXPECT_TRUE(says(" Index offsets not allowed in Display statement."));
}

TEST_F(ArgumentTest, WhereTheReportsPoint) {
  // The count line at the read position of the ")".
  args("xwrite (all,c,COM) X(c) ;");
  // Counting from 1, the ")" of X(c) is character 23.
  EXPECT_TRUE(shown("character number 23."));
  // The range line at the token after the index.
  args("xwrite (all,c,COM) (all,r,REG) X(r,c) ;");
  // The r is character 34, and the report points to the comma after it.
  EXPECT_TRUE(shown("character number 35."));
}

TEST_F(ArgumentTest, EightArgumentsAndUnknownNames) {
  // Arguments past the seventh are still counted, so the count line names 8 and not 7.
  ArgumentList l = args("xwrite (all,c,COM) X(c,c,c,c,c,c,c,c) ;");
  EXPECT_EQ(l.count, 8);
  EXPECT_TRUE(says(" Number of arguments must not exceed 7."));
  EXPECT_TRUE(says(" Expected 2 argument(s), but found 8."));
  EXPECT_FALSE(says(" ALL index 'c           ' expected in one argument."));
  // An unknown object: syntax, activity and quantifier use only.
  l = args("xwrite (all,c,COM) (all,r,REG) W(c,r,\"zz\") ;", 0, ' ');
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(reports(), 0);
  EXPECT_EQ(l.numbers[2], 0);
  // An element whose position equals c's number does not use c.
  l = args(R"(xwrite (all,c,COM) Z("x") ;)", 3);
  EXPECT_TRUE(says(" ALL index 'c           ' expected in one argument."));
}

TEST_F(ArgumentTest, AfterAnErrorNoTokens) {
  args("xwrite (all,c,COM) (all,r,REG) X(c,r) ;");
  extra_checking().NOERRX = false;
  const int32_t records = extra_checking().NREC;
  statement("xwrite (all,c,COM) (all,r,REG) X(c,r) ;");
  richer_model();
  // Set again because a new statement has been started since the first time. With NOERRX false the
  // list is still read and counted, but no token is written.
  extra_checking().NOERRX = false;
  ArgumentList l;
  Status st;
  // The two quantifiers and the name are read by hand, in the order args uses, because args would
  // start its own statement.
  for (int k = 0; k < 2; ++k) {
    QuantifierRead q;
    KRSGQ("wr", q, false, st);
  }
  next();
  KRSGA("wr", 1, 'c', true, true, l, st);
  EXPECT_EQ(l.count, 2);
  EXPECT_EQ(extra_checking().NREC, 0);
  EXPECT_GE(records, 0);
}

TEST_F(ArgumentTest, InternalErrors) {
  statement("xwrite X ;");
  ArgumentList l;
  Status st;
  KRSGA("zz", 1, 'c', true, true, l, st);
  EXPECT_EQ(st.significant(), "E-Unexpected IGTYPE");
  // Cleared so that the second message cannot be hidden by the first.
  st = Status{};
  KRSGA("wr", 1, 'q', true, true, l, st);
  EXPECT_EQ(st.significant(), "E-Unexpected WHICH");
}

}  // namespace
}  // namespace morvick
