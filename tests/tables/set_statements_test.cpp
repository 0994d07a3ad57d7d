// SET statements at run time: KVST's records, pass gate, size rules and
// completion checks, and its element phase.
#include "tables/set_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/set_expressions.h"
#include "tests/tables/set_fixtures.h"
#include "tests/tables/set_statement_fixture.h"

namespace morvick {
namespace {

using test::RecordFile;
using test::SetStatementTest;
using test::TableSet;
using Rec = test::SetRecord;

// Sets 1 COM (c1 c2 c3) and 2 REG (r1 r2) with their names placed, and 3
// NEW, the set of the statement, not yet sized.
std::vector<TableSet> base_sets(int32_t bound, char known = 'k', char type = 'n') {
  // COM's names take positions 1 to 3 and REG's 4 and 5, so names placed for NEW must start at 6.
  // NEW's size -1 marks it as not yet sized; tests read an unchanged -1 as proof that a statement
  // was refused or passed over.
  return {{"COM", 3, 3, 1, 'k', 'n', {"c1", "c2", "c3"}},
          {"REG", 2, 2, 4, 'k', 'n', {"r1", "r2"}},
          {"NEW", -1, bound, 0, known, type, {}}};
}

// ---- The size rules -------------------------------------------------------

struct SetSizeCase {
  const char* what;
  Rec record;
  // The letter for NEW's names in the tables. It selects the checks at the end of the loop: a 'k'
  // set must get a position and raise NEL, a 'u' set must do neither.
  char known;
  char type;
  int32_t size;
  // With 'k' an empty list only skips the comparison of the names; position and count are still
  // checked, as in the product case.
  std::vector<std::string> names;  // empty: the statement places no names
  int32_t stist = 0;
};

TEST_F(SetStatementTest, EachSizeRuleGivesTheSizeAndTheNames) {
  // The sizes follow from the data set up in the loop. The coefficient case has a maximum of 5 but
  // reads 2. The ends 0 and 3 are shifted by 2 and 4, giving 2 to 7, which is 7 - 2 + 1 = 6
  // elements. The product has 3 x 2 = 6, the union 3 + 2 = 5. The flags 1, 0, 1 keep two of COM's
  // three elements, and the header supplies 4 names where 5 are allowed.
  const std::vector<SetSizeCase> cases = {
      {"fixed", Rec{.N1 = 3, .name = "NEW", .size = 4, .ELST = ' '}, 'u', 'n', 4, {}},
      {"coefficient", Rec{.N1 = 3, .name = "NEW", .size = 5, .SZST = 'c', .ELST = ' ', .SZCN = 7},
       'u', 'n', 2, {}},
      {"intertemporal maximum", Rec{.N1 = 3, .name = "NEW", .size = 6, .TYPE = 'i'}, 'u', 'i', 6, {}},
      {"intertemporal ends",
       Rec{.N1 = 3, .name = "NEW", .size = 10, .TYPE = 'i', .SZST = 'e', .ELST = 'i', .start = 0,
           .IEIN = 3, .ISCN = 8, .IECN = 9, .ISTEM = "t"},
       'k', 'i', 6, {"t[2]", "t[3]", "t[4]", "t[5]", "t[6]", "t[7]"}, 2},
      {"product",
       Rec{.N1 = 3, .name = "NEW", .size = 6, .SZST = 'e', .ELST = 'p', .SETCND = 'p',
           .first_set = 1, .second_set = 2},
       'k', 'n', 6, {}},
      {"ranked",
       Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'R', .start = 1, .IEIN = 6,
           .ISTEM = "u", .SETCND = 'r'},
       'k', 'n', 3, {"c2", "c1", "c3"}},
      {"condition",
       Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'F', .first_set = 1,
           .second_set = 1, .ISCOMP = true},
       'k', 'n', 2, {"c1", "c3"}},
      {"equal",
       Rec{.N1 = 3, .name = "NEW", .size = 2, .SZST = 'e', .ELST = '=', .SETCND = '=',
           .first_set = 2},
       'k', 'n', 2, {"r1", "r2"}},
      {"expression",
       Rec{.N1 = 3, .name = "NEW", .size = 5, .SZST = 'e', .ELST = 'E', .SETCND = 'e'}, 'k', 'n',
       5, {"c1", "c2", "c3", "r1", "r2"}},
      {"names at a header",
       Rec{.N1 = 3, .name = "NEW", .size = 5, .SZST = 'e', .ELST = 'r', .file = 1,
           .header = "NAMS"},
       'k', 'n', 4, {"x1", "x2", "x3", "x4"}},
  };
  for (const SetSizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // The table's maximum comes from the record because KVST refuses a statement whose own maximum
    // differs from the table's.
    tables(base_sets(c.record.size, c.known, c.type), 40, 1, 3);
    // Keyed by coefficient number: 7 is the SZCN of the coefficient case, 8 and 9 are the ISCN and
    // IECN added to the start 0 and the end 3.
    test::fake_values().ints = {{7, {2}}, {8, {2}}, {9, {4}}};
    // Ranking values for c1, c2 and c3 under number 6, the ranked case's IEIN. Upwards the order
    // is 1, 2, 3, hence c2, c1, c3.
    test::fake_values().reals = {{6, {2.0f, 1.0f, 3.0f}}};
    zxinc5().SSMPST[0] = 1;
    test::set_values(zxinc6().SSMP, std::vector<int32_t>{1, 0, 1});
    test::load_expressions(3, {{}, {}, {1, test::kUnion, 2}});
    Status es;
    KVBAS1_KVASETEXPSTACK(false, es);
    ASSERT_FALSE(es.failed()) << es;
    name_file({{"NAMS", {"x1", "x2", "x3", "x4"}}});
    statements(RecordFile().marker("SET3", "st").set(c.record));

    const Status st = kvst();
    ASSERT_FALSE(st.failed()) << st << "\n" << terminal_text();
    const ZXINC5& z = zxinc5();
    EXPECT_EQ(setno_, 3);
    EXPECT_EQ(z.SSZ[2], c.size);
    // The maximum follows the size, also downwards: 5 becomes 2 in the coefficient case.
    EXPECT_EQ(z.SZUB[2], c.size);
    EXPECT_EQ(z.STIST[2], c.stist);
    EXPECT_TRUE(shown("Set 'NEW'"));
    EXPECT_TRUE(shown("[Set has size " + std::to_string(c.size) + ".]"));
    if (c.known == 'k') {
      // Placed behind COM and REG: 1 + 3 + 2 = 6.
      EXPECT_EQ(z.ELAD[2], 6);
      EXPECT_EQ(kvtpei().NEL, 5 + c.size);
      if (!c.names.empty()) {
        EXPECT_EQ(names(3), c.names);
      }
    } else {
      EXPECT_EQ(z.ELAD[2], 0);
      EXPECT_EQ(kvtpei().NEL, 5);
    }
    if (c.record.ISCOMP) {
      // The flags 1, 0, 1 have given way to the numbers in COM of the chosen elements, 1 and 3,
      // packed at the front; the place left over is 0. NSSMP counts the two places used.
      EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{1, 3, 0}));
      EXPECT_EQ(kvtpsi().NSSMP, 2);
    }
  }
}

// An empty result is accepted as size 0 and not taken for an error. The second half turns counting
// off and shows that room is then taken for the declared maximum, not for the number of elements
// found.
TEST_F(SetStatementTest, ConditionHoldingForNoElementGivesAnEmptySet) {
  tables(base_sets(3), 40, 1, 3);
  zxinc5().SSMPST[0] = 1;
  test::set_values(zxinc6().SSMP, std::vector<int32_t>{0, 0, 0});
  // An arbitrary start value that an addition would change; with no element chosen it must still
  // be 7 afterwards.
  kvtpsi().NSSMP = 7;
  statements(RecordFile().marker("SET3", "st").set(
      Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'F', .first_set = 1,
          .second_set = 1, .ISCOMP = true}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(zxinc5().SSZ[2], 0);
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(kvtpsi().NSSMP, 7);

  // Not counted: the declared maximum is reserved instead.
  restart();
  // Two of the flags below are nonzero, so counting would give NSSMP 2; without it the maximum 3
  // is expected.
  kvtpsi().counted = false;
  tables(base_sets(3), 40, 1, 3);
  zxinc5().SSMPST[0] = 1;
  test::set_values(zxinc6().SSMP, std::vector<int32_t>{0, 1, 1});
  statements(RecordFile().marker("SET3", "st").set(
      Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'F', .first_set = 1,
          .second_set = 1, .ISCOMP = true}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(names(3), (std::vector<std::string>{"c2", "c3"}));
  EXPECT_EQ(kvtpsi().NSSMP, 3);
}

// The start 5 and the end 3 give 3 - 5 + 1 = -1, which counts as size 0 and not as a failure.
// STIST keeps the start 5 even though no element has it.
TEST_F(SetStatementTest, IntertemporalEndsBeforeTheStartGiveSizeZero) {
  tables(base_sets(4, 'k', 'i'), 40);
  statements(RecordFile().marker("SET3", "st").set(
      Rec{.N1 = 3, .name = "NEW", .size = 4, .TYPE = 'i', .SZST = 'e', .ELST = 'i', .start = 5,
          .IEIN = 3, .ISTEM = "t"}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(zxinc5().SSZ[2], 0);
  EXPECT_EQ(zxinc5().STIST[2], 5);
  EXPECT_TRUE(shown("[Set has size 0.]"));
}

// ---- The pass gate ----------------------------------------------------------

struct GateCase {
  const char* what;
  // 'y' marks a post-simulation set, 'n' an ordinary one; the two answer to different switches.
  char postsim;
  bool first_pass, has_prelim, prelim, prelim_done, postsim2;
  bool runs;
};

// An ordinary set is handled on the preliminary pass, or on the first pass when there is no
// preliminary one; meeting it again later changes nothing. A post-simulation set waits for
// post-simulation pass 2. Two statements stand in the file, because a passed-over statement must
// still read past its own record or the next call would start in the wrong place.
TEST_F(SetStatementTest, PassGateRunsEachStatementOnceAndAlwaysConsumesItsRecords) {
  const std::vector<GateCase> cases = {
      {"preliminary pass", 'n', true, true, true, false, false, true},
      {"first pass without a preliminary pass", 'n', true, false, false, false, false, true},
      {"first pass met again after the preliminary pass", 'n', true, true, false, true, false,
       false},
      {"later pass", 'n', false, true, false, true, false, false},
      {"post-simulation set on the preliminary pass", 'y', true, true, true, false, false, false},
      {"post-simulation set in post-simulation pass 2", 'y', false, true, false, true, true, true},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    kvprei().wanted = c.has_prelim;
    kvprei().running = c.prelim;
    kvprei().done = c.prelim_done;
    kvpostsim1().pass2 = c.postsim2;
    tables(base_sets(4, 'u'), 40);
    statements(RecordFile()
                   .marker("SET3", "st")
                   .set(Rec{.N1 = 3, .name = "NEW", .size = 4, .ELST = ' ', .postsim = c.postsim})
                   .marker("SET2", "st")
                   .set(Rec{.N1 = 2, .name = "REG", .size = 2, .ELST = ' ', .postsim = 'n'}));
    ASSERT_FALSE(kvst(c.first_pass).failed()) << terminal_text();
    // The set number comes from the record, so it must be 3 for a statement that is passed over
    // too.
    EXPECT_EQ(setno_, 3);
    EXPECT_EQ(shown("Set 'NEW'"), c.runs);
    EXPECT_EQ(zxinc5().SSZ[2], c.runs ? 4 : -1);
    // The next statement reads its own records.
    ASSERT_FALSE(kvst(c.first_pass).failed()) << terminal_text();
    EXPECT_EQ(setno_, 2);
  }
}

// ---- Failures of the size phase and the completion --------------------------

TEST_F(SetStatementTest, DeclaredMaximumDifferingFromTheTableStopsBeforeTheSetIsNamed) {
  // The tables say 4 for NEW, the record 5. Both declare the maximum of the same set, so a
  // difference is refused before the set is named in the output and before its size is touched.
  tables(base_sets(4, 'u'), 40);
  statements(RecordFile().marker("SET3", "st").set(Rec{.N1 = 3, .name = "NEW", .size = 5, .ELST = ' '}));
  const Status st = kvst();
  EXPECT_EQ(text(st), "E-SZUB0 problem");
  EXPECT_TRUE(shown("SZUB0=5, SZUB(SETNO)=4"));
  EXPECT_FALSE(shown("Set 'NEW'"));
  EXPECT_EQ(zxinc5().SSZ[2], -1);
  // The record's maximum is the statement file's fault.
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(shown(" on the Auxiliary Statement file is damaged."));
}

// The size comes from coefficient 7 at run time, with a declared maximum of 5. The value -2 is
// refused, and 9 is refused too unless all_counted waives the maximum; SZUB then rises to 9 to
// match.
TEST_F(SetStatementTest, SizeOutsideTheDeclaredMaximumIsRefusedUnlessTotalsAreCounted) {
  struct Case {
    int32_t value;
    bool all_counted;
    const char* detail;  // nullptr: accepted
  };
  const Case cases[] = {{-2, false, " Specified set size is negative."},
                        {9, false, " Specified size 9 exceeds maximum size 5."},
                        {9, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    restart();
    kvtpei().all_counted = c.all_counted;
    tables(base_sets(5, 'u'), 40);
    test::fake_values().ints = {{7, {c.value}}};
    statements(RecordFile().marker("SET3", "st").set(
        Rec{.N1 = 3, .name = "NEW", .size = 5, .SZST = 'c', .ELST = ' ', .SZCN = 7}));
    const Status st = kvst();
    if (c.detail == nullptr) {
      ASSERT_FALSE(st.failed()) << st;
      EXPECT_EQ(zxinc5().SZUB[2], c.value);
      continue;
    }
    EXPECT_EQ(text(st), "E-Unexpected set size");
    EXPECT_TRUE(shown("Error in specifying size of set 'NEW'."));
    EXPECT_TRUE(shown(c.detail));
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
}

// Each record but the last contradicts itself or the tables. The first has start 1 and end 3, thus
// 3 elements, against a fixed size of 4. Two kinds of refusal are kept apart: impossible letters
// and coefficient numbers out of range are blamed on the statement file, while the other two raise
// the internal-error flag.
TEST_F(SetStatementTest, InternalInconsistenciesOfTheRecordAreRefused) {
  struct Case {
    const char* what;
    Rec record;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"fixed intertemporal size differs",
       Rec{.N1 = 3, .name = "NEW", .size = 4, .TYPE = 'i', .ELST = 'i', .start = 1, .IEIN = 3},
       "E-Size and Max size expected equal"},
      {"size from a coefficient without one",
       Rec{.N1 = 3, .name = "NEW", .size = 4, .SZST = 'c', .ELST = ' '}, "E-Unexpected SZCN"},
      {"size from a coefficient beyond the table",
       Rec{.N1 = 3, .name = "NEW", .size = 4, .SZST = 'c', .ELST = ' ', .SZCN = 13},
       "E - csno out of range"},
      {"size from a coefficient in the table but not in the model",
       Rec{.N1 = 3, .name = "NEW", .size = 4, .SZST = 'c', .ELST = ' ', .SZCN = 11},
       "E - csno out of range"},
      {"unknown combination", Rec{.N1 = 3, .name = "NEW", .size = 4, .SZST = 'x', .ELST = ' '},
       "E-Unexpected TYPE, SZST and/or ELST"},
      {"intertemporal product",
       Rec{.N1 = 3, .name = "NEW", .size = 4, .TYPE = 'i', .SETCND = 'p'},
       "E-Unexpected ISCOMP/SETCND,TYPE"},
      {"another set's record", Rec{.N1 = 2, .name = "NEW", .size = 4, .ELST = ' '}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    tables(base_sets(4, 'u'), 40);
    statements(RecordFile().marker("SET3", "st").set(c.record));
    const Status st = kvst();
    if (c.status != nullptr) {
      EXPECT_EQ(text(st), c.status);
      // Letters the model compiler never writes are the file's fault.
      const bool from_file = c.status == std::string("E-Unexpected TYPE, SZST and/or ELST") ||
                             c.status == std::string("E-Unexpected ISCOMP/SETCND,TYPE") ||
                             c.status == std::string("E - csno out of range");
      // A refusal blamed on the file must leave the flag at 0 and print the message about the
      // damage; the others must raise it.
      EXPECT_EQ(qxbas1().internal_error != 0, !from_file);
      if (from_file) {
        EXPECT_TRUE(shown(" on the Auxiliary Statement file is damaged."));
      }
    } else {
      // The look-ahead takes the set number from the record itself.
      EXPECT_EQ(setno_, 2);
    }
  }
  restart();
  tables(base_sets(4, 'u'), 40);
  statements(RecordFile().marker("SET3", "xx").set(Rec{.N1 = 3, .name = "NEW", .size = 4}));
  EXPECT_EQ(text(kvst()), "E-Expected ST");
  EXPECT_TRUE(traced("KVST"));
}

// The complement of UNK in COM has 3 - 2 = 1 element, which the sizes alone give. That suffices
// while NEW's names are unknown as well, and the stacks are not allocated. If NEW is to have
// names, they cannot be worked out without those of UNK, so the same statement is refused.
TEST_F(SetStatementTest, ComplementOfASetWithUnknownNamesIsSizedWithoutTheStacks) {
  const auto sets = [](char own) {
    return std::vector<TableSet>{{"COM", 3, 3, 1, 'k', 'n', {"c1", "c2", "c3"}},
                                 {"UNK", 2, 2, 0, 'u', 'n', {}},
                                 {"NEW", -1, 1, 0, own, 'n', {}}};
  };
  const Rec record{.N1 = 3, .name = "NEW", .size = 1, .SZST = 'e', .ELST = ' ', .SETCND = 'e'};
  tables(sets('u'), 10);
  test::load_expressions(3, {{}, {}, {1, test::kComplement, 2}});
  statements(RecordFile().marker("SET3", "st").set(record));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(zxinc5().SSZ[2], 1);
  EXPECT_FALSE(kvbas1().stacks_allocated);

  restart();
  tables(sets('k'), 10);
  test::load_expressions(3, {{}, {}, {1, test::kComplement, 2}});
  statements(RecordFile().marker("SET3", "st").set(record));
  // The output lists the letters that clash: COM 'k', UNK 'u', and NEW 'k' where an unknown
  // operand allows only 'u'.
  EXPECT_EQ(text(kvst()), "E-Expect stelstUnknown");
  EXPECT_TRUE(shown("BIGSETNO=1, LITSETNO=2,"));
  EXPECT_TRUE(shown("STELST(BIGSETNO)=k, STELST(LITSETNO)=u"));
  EXPECT_TRUE(shown("STELST(SETNO)=k, SETNO=3"));
}

// The two records carry the same letters and no TYPE, so the direction of the change comes from
// the types in the tables. Going to a plain set drops the brackets, p[2] becoming p2; going the
// other way copies a and b as they are.
TEST_F(SetStatementTest, EqualSetsConvertBetweenIntertemporalAndPlainNames) {
  // An intertemporal set P (p[1] p[2] p[3]) made plain gets p1 p2 p3.
  tables({{"P", 3, 3, 1, 'k', 'i', {"p[1]", "p[2]", "p[3]"}}, {"Q", -1, 3, 0, 'k', 'n', {}}},
         10);
  statements(RecordFile().marker("SETQ", "st").set(
      Rec{.N1 = 2, .name = "Q", .size = 3, .SZST = 'e', .ELST = '=', .SETCND = '=',
          .first_set = 1}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(names(2), (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_TRUE(shown("  [Converting intertemporal set to non-intertemporal]"));

  restart();
  tables({{"P", 2, 2, 1, 'k', 'n', {"a", "b"}}, {"Q", -1, 2, 0, 'k', 'i', {}}}, 10);
  statements(RecordFile().marker("SETQ", "st").set(
      Rec{.N1 = 2, .name = "Q", .size = 2, .SZST = 'e', .ELST = '=', .SETCND = '=',
          .first_set = 1}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(names(2), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(shown("  [Converting non-intertemporal set to intertemporal]"));
}

// A statement about NEW also checks how the names of the other sets are laid out. Positions must
// follow on from one another over the sets with known names; a set with unknown names takes no
// part, whatever its ELAD holds.
TEST_F(SetStatementTest, LayoutCheckCountsOnlySetsWithKnownNames) {
  // REG's position is wrong: the check names it.
  auto sets = base_sets(4, 'u');
  // COM fills 1 to 3, so REG belongs at 4; 5 leaves a gap of one.
  sets[1].elad = 5;
  tables(sets, 40);
  statements(RecordFile().marker("SET3", "st").set(Rec{.N1 = 3, .name = "NEW", .size = 4, .ELST = ' '}));
  EXPECT_EQ(text(kvst()), "E-ELAD,SSZ,STELST not consistent");
  EXPECT_TRUE(shown("%% For set number 2, ELAD is 5 but it should be"));

  // The same position on a set whose names are unknown is not looked at.
  restart();
  sets[1].known = 'u';
  tables(sets, 40);
  statements(RecordFile().marker("SET3", "st").set(Rec{.N1 = 3, .name = "NEW", .size = 4, .ELST = ' '}));
  EXPECT_FALSE(kvst().failed()) << terminal_text();
}

// ---- The element phase ------------------------------------------------------

TEST_F(SetStatementTest, SetPlacedBeforeAPlacedSetTakesItsPlaceAndMovesItUp) {
  // The names lie in the order of the set numbers, whatever the order of the statements. C comes
  // first and starts at 1; A, with a lower number, then takes positions 1 and 2, and C's three
  // names move up to 3 to 5. U has a size but no known names, so it takes no room between them.
  tables({{"A", -1, 5, 0, 'k', 'n', {}}, {"U", 2, 2, 0, 'u', 'n', {}},
          {"C", -1, 5, 0, 'k', 'n', {}}},
         20);
  name_file({{"SETA", {"a1", "a2"}}, {"SETC", {"x", "y", "z"}}});
  statements(RecordFile()
                 .marker("SET3", "st")
                 .set(Rec{.N1 = 3, .name = "C", .size = 5, .SZST = 'e', .ELST = 'r', .file = 1,
                          .header = "SETC"})
                 .marker("SET1", "st")
                 .set(Rec{.N1 = 1, .name = "A", .size = 5, .SZST = 'e', .ELST = 'r', .file = 1,
                          .header = "SETA"}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(zxinc5().ELAD[2], 1);
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.ELAD[0], 1);
  // Moved up by A's size: 1 + 2 = 3. Comparing the names afterwards shows that they moved together
  // with the position.
  EXPECT_EQ(z.ELAD[2], 3);
  EXPECT_EQ(names(1), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(names(3), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(kvtpei().NEL, 5);
}

// The form is chosen once for the whole set, by its longest name. abcdef[10000] would need 13
// characters, so even the first name is written abcdef1, although abcdef[1] is short. With 1000000
// elements the plain form needs 13 characters as well, and the statement is refused.
TEST_F(SetStatementTest, IntertemporalNamesUseTheBracketOrThePlainForm) {
  struct Case {
    std::string stem;
    int32_t first, n;
    std::string first_name, last_name, status;
  };
  const std::vector<Case> cases = {
      {"t", 0, 10, "t[0]", "t[9]", ""},
      {"t", -2, 3, "t[-2]", "t[0]", ""},
      {"abcdef", 1, 10000, "abcdef1", "abcdef10000", ""},
      {"abcdef", 1, 1000000, "", "", "E-ISTEM too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem + " " + std::to_string(c.n));
    restart();
    tables({{"T", -1, c.n, 0, 'k', 'i', {}}}, 16);
    // The end is derived from the start and the count: -2 + 3 - 1 = 0, so t[-2] to t[0].
    statements(RecordFile().marker("SET1", "st").set(
        Rec{.N1 = 1, .name = "T", .size = c.n, .TYPE = 'i', .SZST = 'e', .ELST = 'i',
            .start = c.first, .IEIN = c.first + c.n - 1, .ISTEM = c.stem}));
    const Status st = kvst();
    if (!c.status.empty()) {
      EXPECT_EQ(text(st), c.status);
      continue;
    }
    ASSERT_FALSE(st.failed()) << st;
    const std::vector<std::string> got = names(1);
    // Fatal on a mismatch, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.n));
    EXPECT_EQ(got.front(), c.first_name);
    EXPECT_EQ(got.back(), c.last_name);
    EXPECT_EQ(zxinc5().STIST[0], c.first);
  }
}

// Style rules on the characters apply only with serwep on, so "1abc" passes without it and is
// refused with it, while "_" and "@" are allowed. Blank and duplicate names are refused even with
// it off, and duplicates are found without regard to case.
TEST_F(SetStatementTest, NamesReadAtAHeaderAreChecked) {
  struct Case {
    std::vector<std::string> names;
    bool serwep;
    std::string status;
    std::vector<std::string> lines;
  };
  const std::string flexible = R"("set elements read style = flexible ;")";
  const std::vector<Case> cases = {
      {{"1abc", "x"}, false, "", {}},
      {{"1abc", "x"},
       true,
       "E-Illegal element name (KOVRA style)",
       {R"(Element number 1 "1abc" does not begin with a letter.)", "This is normally not allowed.",
        "If you wish to use this element name, add the statement", flexible,
        " to your Command file."}},
      {{"x", "a b"},
       true,
       "E-Illegal element name (KOVRA style)",
       {R"(Element number 2 "a b" has a space in its name.)",
        R"(Normally characters must be letters, digits, "_" or "@".)", flexible}},
      {{"a-b"},
       true,
       "E-Illegal element name (KOVRA style)",
       {R"(Element number 1 "a-b" contains character "-".)", flexible}},
      {{"a_b@1", "x"}, true, "", {}},
      {{"ab", "x", "AB"},
       false,
       "E-Duplicate names",
       {"Element numbers 1 and 3 are the same 'ab' (ignoring case).", "This is not allowed."}},
      {{"ab", ""}, false, "E-One name blank", {"Element name number 2 is all blanks."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front() + (c.serwep ? " checked" : ""));
    restart();
    tables({{"S", -1, 5, 0, 'k', 'n', {}}}, 10);
    name_file({{"NAMS", c.names}});
    statements(RecordFile().marker("SET1", "st").set(
        Rec{.N1 = 1, .name = "S", .size = 5, .SZST = 'e', .ELST = 'r', .file = 1,
            .header = "NAMS"}));
    const Status st = kvst(true, c.serwep);
    if (c.status.empty()) {
      EXPECT_FALSE(st.failed()) << st;
    } else {
      EXPECT_EQ(text(st), c.status);
    }
    for (const std::string& line : c.lines) EXPECT_TRUE(shown(line)) << line << "\n" << terminal_text();
    if (c.status.rfind("E-Illegal", 0) == 0) {
      EXPECT_TRUE(shown("4.6.9")) << terminal_text();
    }
    if (c.status.empty()) {
      EXPECT_EQ(names(1), c.names);
    }
  }
}

// Once S has its two places, REG's names belong at 3 and 4, exactly where the third and fourth of
// the four names would go. The number at the header is therefore compared first. The maximum 2
// stops two of the cases; when it is waived, the fixed size 2 still does, with a message of its
// own.
TEST_F(SetStatementTest, WrongNumberOfNamesNeverOverwritesTheNamesOfLaterSets) {
  // Four names at the header, room for two: refused before anything is
  // read, also when declared maximum sizes are waived and the fixed size
  // still differs.
  struct Case {
    char szst;
    bool waived;
    std::string status;
    std::string line;
  };
  const std::vector<Case> cases = {
      {'e', false, "E-Too many names", "At header 'NAMS' expected at most 2"},
      {'f', false, "E-Too many names", "At header 'NAMS' expected at most 2"},
      {'f', true, "E-Unexpected number of names", "At header 'NAMS' expected 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    restart();
    kvtpei().all_counted = c.waived;
    // REG's names stand at 1..2; S is placed before them.
    tables({{"S", -1, 2, 0, 'k', 'n', {}}, {"REG", 2, 2, 1, 'k', 'n', {"r1", "r2"}}}, 10);
    name_file({{"NAMS", {"n1", "n2", "n3", "n4"}}});
    statements(RecordFile().marker("SET1", "st").set(
        Rec{.N1 = 1, .name = "S", .size = 2, .SZST = c.szst, .ELST = 'r', .file = 1,
            .header = "NAMS"}));
    EXPECT_EQ(text(kvst()), c.status);
    EXPECT_TRUE(shown(c.line)) << terminal_text();
    EXPECT_TRUE(shown("names but found 4.")) << terminal_text();
    EXPECT_EQ(names(2), (std::vector<std::string>{"r1", "r2"}));
  }
}

// IEIN tells what COM is ranked by: a positive number is a coefficient, a negative one a variable.
// ISTEM gives the direction, "u" for up and "d" for down; "x" is neither and is refused.
TEST_F(SetStatementTest, RankedSetNeedsAKnownDirection) {
  tables(base_sets(3), 40);
  test::fake_values().reals = {{7, {2.0f, 1.0f, 3.0f}}};
  statements(RecordFile().marker("SET3", "st").set(
      Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'R', .start = 1, .IEIN = 7,
          .ISTEM = "x", .SETCND = 'r'}));
  // The stem follows directly (its trailing blanks are not significant).
  EXPECT_EQ(text(kvst()), "E-Unexpected ISTEM value for Set Ranked:x");

  // Ranked down by a variable.
  restart();
  tables(base_sets(3), 40);
  // Variable 4, through its negative number. Downwards the values 3, 2, 1 belong to c3, c1, c2.
  test::fake_values().reals = {{-4, {2.0f, 1.0f, 3.0f}}};
  statements(RecordFile().marker("SET3", "st").set(
      Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'R', .start = 1, .IEIN = -4,
          .ISTEM = "d", .SETCND = 'r'}));
  ASSERT_FALSE(kvst().failed()) << terminal_text();
  EXPECT_EQ(names(3), (std::vector<std::string>{"c3", "c1", "c2"}));

  // Ranked by an object the model lacks: the statement file is damaged.
  struct Case {
    int32_t IEIN;
    const char* status;
  };
  for (const Case& c : {Case{11, "E - csno out of range"}, Case{-6, "E - vcno out of range"}}) {
    SCOPED_TRACE(c.IEIN);
    restart();
    tables(base_sets(3), 40);
    // Values are supplied even for these numbers, so a refusal comes from the range check and not
    // from missing data.
    test::fake_values().reals = {{c.IEIN, {2.0f, 1.0f, 3.0f}}};
    statements(RecordFile().marker("SET3", "st").set(
        Rec{.N1 = 3, .name = "NEW", .size = 3, .SZST = 'e', .ELST = 'R', .start = 1,
            .IEIN = c.IEIN, .ISTEM = "d", .SETCND = 'r'}));
    EXPECT_EQ(text(kvst()), c.status);
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_TRUE(shown(" on the Auxiliary Statement file is damaged.")) << terminal_text();
  }
}

}  // namespace
}  // namespace morvick
