// Quantifiers of write and display statements: index activation, the
// index-name table of the run, the quantifier reader and its tokens, and
// the intertemporal rules of index ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/index_ranges.h"
#include "extra/quantifiers.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

using Strings = std::vector<std::string>;
using test::has_line;
using test::trimmed;

// Runs quantifier texts through their reader and checks what stays in the shared state: the active
// indices of the statement, the index-name table and the token records. activate() gives a single
// name to KRSMIX, while read() starts a statement and lets KRSGQ take the whole bracket.
// statement() also starts the index numbering again, so a test across statements has to clear the
// active indices by hand. The second fixture adds intertemporal sets and subsets to the model and
// asks KRSITCH whether an index over one set may stand where another is required.
class QuantifierTest : public test::ClauseTest {
 protected:
  int32_t activate(const std::string& name) {
    int32_t number = -1;
    Status st;
    KRSMIX(name, 9, number, st);
    EXPECT_TRUE(st.blank()) << st;
    return number;
  }
  QuantifierRead read(const std::string& text, const std::string& kind = "wr") {
    statement(text);
    QuantifierRead q;
    Status st;
    KRSGQ(kind, q, false, st);
    EXPECT_TRUE(st.blank()) << st;
    return q;
  }
};

TEST_F(QuantifierTest, IndexActivation) {
  statement("xwrite x ;");
  const ActiveIndices& a = extra_checking().active;
  EXPECT_EQ(activate(std::string(12, 'a')), 1);
  EXPECT_EQ(reports(), 0);
  // A name that breaks a rule is reported but still becomes active: thirteen letters are cut to
  // twelve, and 1x below gets number 3.
  EXPECT_EQ(activate(std::string(13, 'b')), 2);
  EXPECT_TRUE(says(" Indices are limited to 12 characters."));
  EXPECT_EQ(sig(a.names[1]), std::string(12, 'b'));
  clear_terminal();
  EXPECT_EQ(activate("1x"), 3);
  EXPECT_TRUE(says(" Index names must begin with a letter."));
  clear_terminal();
  EXPECT_EQ(activate("c"), 4);
  // C is the same index as c and gets number 4 again, yet it takes an entry of its own. That is
  // why TPINSK is 5 and the last two numbers agree.
  EXPECT_EQ(activate("C"), 4);
  EXPECT_TRUE(says(" Index is already active."));
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(a.TPINSK, 5);
  EXPECT_EQ(a.numbers[3], a.numbers[4]);
}

TEST_F(QuantifierTest, AnEighthQuantifierIsTheUsersError) {
  statement("xwrite x ;");
  for (int k = 1; k <= 7; ++k) activate("i" + std::to_string(k));
  clear_terminal();
  // Refusing the eighth index must leave nothing behind: the result is 0, and neither the active
  // indices nor the name table may grow.
  const int32_t names = extra_checking().index_name_count;
  EXPECT_EQ(activate("j"), 0);
  EXPECT_TRUE(says(" At most 7 quantifiers are allowed in one statement."));
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(extra_checking().active.TPINSK, 7);
  EXPECT_EQ(extra_checking().index_name_count, names);
  EXPECT_FALSE(internal_error());
}

TEST_F(QuantifierTest, OneNumberPerNameAcrossStatements) {
  statement("xwrite x ;");
  activate("reg");
  activate("Com");
  ExtraChecking& x = extra_checking();
  x.active = ActiveIndices{};  // the next statement
  // The name table has survived, so COM finds the entry that Com made as number 2, whose first
  // spelling is kept, and t gets the next number, 3.
  EXPECT_EQ(activate("COM"), 2);
  EXPECT_EQ(activate("t"), 3);
  EXPECT_EQ(sig(x.index_names[1]), "Com");
  EXPECT_EQ(reports(), 0);
}

TEST_F(QuantifierTest, CorrectQuantifiersWriteTheirTokens) {
  for (const std::string text : {"xwrite (all,c,COM) x ;", "xwrite (ALL , c , com) x ;"}) {
    const QuantifierRead q = read(text);
    EXPECT_FALSE(q.bad) << text;
    EXPECT_FALSE(q.end_of_statement);
    EXPECT_EQ(q.index_number, 1);
    EXPECT_EQ(q.set_number, 1);
    EXPECT_EQ(extra_checking().active.sets[0], 1);
    // The records hold numbers, not names, so case and blanks in the text make no difference to
    // them.
    EXPECT_EQ(tokens(), (Strings{"op ALL", "in 1", "st 1"})) << text;
    EXPECT_EQ(reports(), 0);
  }
  // After the records already written.
  statement("xwrite (all,r,IND) x ;");
  // With two records counted as written, the new tokens are expected from the third on. The index
  // r gets number 1 although c had it before, because statement() began the numbering anew.
  extra_checking().NREC = 2;
  QuantifierRead q;
  Status st;
  KRSGQ("ds", q, false, st);
  EXPECT_EQ(tokens(3), (Strings{"op ALL", "in 1", "st 2"}));
}

TEST_F(QuantifierTest, WrongQuantifiers) {
  struct Case {
    std::string text;
    std::string line;
    bool end;
    int32_t active;
  };
  // The index becomes active before its set is read. So (all,c) already leaves one active index,
  // while a wrong token in place of the index name leaves none. end is true just where the text
  // runs out.
  const std::vector<Case> cases = {
      {"xwrite (ALLX,c,COM) x ;", " Expecting 'ALL' as part of a quantifier.", false, 0},
      {"xwrite (all,c) x ;", " Expecting ',' as part of a quantifier.", false, 1},
      {"xwrite (all,c,COM", " Expecting ')' as part of a quantifier.", true, 1},
      {"xwrite (all,(,COM) x ;", " Expecting 'index name' as part of a quantifier.", false, 0},
      {"xwrite (all,c,;) x ;", " Expecting 'set name' as part of a quantifier.", false, 1},
      {"xwrite all ;", " Expecting '(' as part of a quantifier.", false, 0},
  };
  for (const Case& c : cases) {
    const QuantifierRead q = read(c.text);
    EXPECT_TRUE(q.bad) << c.text;
    EXPECT_EQ(q.end_of_statement, c.end) << c.text;
    EXPECT_TRUE(says(c.line)) << c.text << "\n" << terminal_text();
    EXPECT_EQ(reports(), 1) << c.text;
    EXPECT_EQ(extra_checking().active.TPINSK, c.active) << c.text;
    // Nothing may be written before the whole quantifier has been accepted: even a missing closing
    // bracket must not leave ALL or the index in the records.
    EXPECT_TRUE(tokens().empty());
  }
  // Quiet: only the flags.
  statement("xwrite (all,c) x ;");
  QuantifierRead q;
  Status st;
  // With the third argument true the caller learns of the mistake from the flags alone.
  KRSGQ("wr", q, true, st);
  EXPECT_TRUE(q.bad);
  EXPECT_EQ(reports(), 0);
}

TEST_F(QuantifierTest, ConditionsAndUnknownSets) {
  // bad stays false because the quantifier itself could be read; the refusal of the condition
  // shows in the report and in the missing tokens.
  QuantifierRead q = read("xwrite (all,c,COM: x > 0) x ;");
  EXPECT_FALSE(q.bad);
  EXPECT_TRUE(q.condition_follows);
  EXPECT_TRUE(says(" Conditionals not allowed here."));
  EXPECT_TRUE(tokens().empty());
  // A formula may have one: no report.
  q = read("xwrite (all,c,COM: x > 0) x ;", "fm");
  EXPECT_TRUE(q.condition_follows);
  EXPECT_EQ(reports(), 0);
  EXPECT_EQ(tokens(), (Strings{"op ALL", "in 1", "st 1"}));

  // An unknown set is not a mistake of form either, so bad stays false. The result is 0, but the
  // active index carries -1 in place of a set number.
  q = read("xwrite (all,c,NOSET) x ;");
  EXPECT_FALSE(q.bad);
  EXPECT_EQ(q.set_number, 0);
  EXPECT_EQ(extra_checking().active.sets[0], -1);
  EXPECT_TRUE(says(" Unknown set."));
  EXPECT_TRUE(tokens().empty());
}

// Intertemporal rules: sets T1 and T2 (stems "p" and "P"), TF and its
// subset TS (intertemporal with fixed elements), TP a post-simulation
// subset of TF.
class IndexRangeTest : public QuantifierTest {
 protected:
  void SetUp() override {
    QuantifierTest::SetUp();
    statement("xwrite x ;");
    ZXINC5& z = zxinc5();
    const struct {
      const char* name;
      char type, elements;
      const char* stem;
    } sets[] = {{"T1", 'i', 'i', "p"},  {"T2", 'i', 'i', "P"}, {"TF", 'i', 'f', ""},
                {"TS", 'i', 'f', ""},   {"TP", 'i', 'f', ""},  {"T3", 'i', 'i', "p"}};
    for (const auto& s : sets) {
      // The old count is the slot, counted from 0, and the new count is the set number, counted
      // from 1: T1 goes to slot 3 and is set 4. The order of the table above therefore fixes the
      // numbers that the tests use.
      const std::size_t k = static_cast<std::size_t>(z.NUMST++);
      z.STNM.assign(k, s.name);
      z.STTP[k] = s.type;
      z.STELST[k] = s.elements;
      z.STISTM.assign(k, s.stem);
      z.STPOSTSIM[k] = 'n';
    }
    // The post-simulation letter given here belongs to the pair, not to the small set: TP itself
    // has the letter n, and only its place in TF is marked y.
    const auto subset = [&](int32_t small, int32_t big, char postsim) {
      const std::size_t k = static_cast<std::size_t>(z.NUMSS++);
      z.SSLTSN[k] = small;
      z.SSBGSN[k] = big;
      z.SSPOSTSIM[k] = postsim;
    };
    subset(7, 6, 'n');  // TS in TF
    subset(8, 6, 'y');  // TP in TF, post-simulation
  }
  // Sets: COM 1, IND 2, PS 3, T1 4, T2 5, TF 6, TS 7, TP 8, T3 9.
  Strings check(int32_t ranging, int32_t required, char postsim = 'n') {
    // Clearing first makes the returned lines those of this one call, so an empty result means
    // that KRSITCH reported nothing.
    clear_terminal();
    Status st;
    KRSITCH(ranging, required, 'i', "t", postsim, 9, st);
    EXPECT_TRUE(st.blank()) << st;
    return trimmed(terminal_lines());
  }
};

TEST_F(IndexRangeTest, CasesAToE) {
  struct Case {
    int32_t ranging, required;
    Strings lines;
    bool reference;
  };
  // The first two cases mix an intertemporal set with an ordinary one, once in each direction. In
  // the last two the required set has fixed elements, so that set or a subset of it is needed; TF
  // fails for TS because it is the bigger of the two.
  const std::vector<Case> cases = {
      {4, 1,
       {R"( Expected index "t" to range over non-intertemporal set)",
        R"(    (either "COM" or a subset of "COM"))",
        R"(    but it is ranging over intertemporal set "T1".)"},
       false},
      {1, 4,
       {R"( Expected index "t" to range over intertemporal set)",
        R"(    (either "T1" or a subset of "T1"))",
        R"(    but it is ranging over non-intertemporal set "COM".)"},
       false},
      // Stems are compared exactly: "p" and "P" differ.
      {4, 5,
       {R"( Expected index "t" to range over a set with intertemporal element)",
        R"(  stem "P" (the intertemporal element stem for set "T2"))",
        R"(   but it is ranging over the set "T1" with intertemporal element stem "p".)"},
       true},
      {4, 6,
       {R"( Expected index "t")", R"(  to range over "TF" or a subset of "TF")",
        R"(   since set "TF" has fixed elements.)"},
       true},
      {6, 7,
       {R"( Expected index "t")", R"(  to range over "TS" or a subset of "TS")",
        R"(   since set "TS" has fixed elements.)"},
       true},
  };
  for (const Case& c : cases) {
    check(c.ranging, c.required);
    EXPECT_EQ(reports(), 1) << c.ranging;
    for (const std::string& l : c.lines) EXPECT_TRUE(says(l)) << l << "\n" << terminal_text();
    // The topic is cited for stems and fixed elements, but not where the two kinds of set are
    // mixed.
    EXPECT_EQ(shown("[TopicID:qxd2.7.4]"), c.reference) << c.ranging;
  }
}

TEST_F(IndexRangeTest, NoReports) {
  // With 0 or -1 in place of a set nothing is reported. T1 passes for T3 (4, 9) because both have
  // the stem p, and TS for TF (7, 6) as a subset. COM and IND pass in both directions, since the
  // subset rule is applied to required sets with fixed elements.
  for (const auto& [r, q] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{4, 4},
                             std::pair{6, 6}, std::pair{7, 6}, std::pair{4, 9},
                             std::pair{6, 4}, std::pair{2, 1}, std::pair{1, 2}}) {
    EXPECT_TRUE(check(r, q).empty()) << r << " " << q << "\n" << terminal_text();
  }
  // A post-simulation subset counts only in a post-simulation statement.
  EXPECT_TRUE(check(8, 6, 'y').empty());
  EXPECT_FALSE(check(8, 6, 'n').empty());
  EXPECT_EQ(reports(), 1);
}

TEST_F(IndexRangeTest, UnknownKindIsInternal) {
  Status st;
  // The other calls pass i. An unknown letter is the caller's mistake, so it comes back at the end
  // of the status text.
  KRSITCH(1, 1, 'x', "", 'n', 9, st);
  EXPECT_EQ(st.significant(), "E-Unexpected IndexExpType: x");
}

}  // namespace
}  // namespace morvick
