// The pass plan's failures (inconsistent tables, positions outside the
// tables), the coefficients the range checks need from the auxiliary
// table file, and the listing of debug option 176.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "simulation/pass_plan.h"
#include "simulation/run_records.h"
#include "tests/simulation/plan_model.h"

namespace morvick::test {
namespace {

// On a coded check this is the last line on the terminal; on the other failures the status follows
// it in brackets.
constexpr const char* kTrace = "   (ERROR RETURN FROM ROUTINE: KVRFTD)";

// Describes one failing call. The fields take effect in the order build, spoil, adjust: the model
// is filled and loaded, the loaded tables are damaged, and then the input of the call is changed.
struct FailureCase {
  const char* name;
  std::function<void(PlanModel&)> build;
  Pass pass;
  std::string status;
  // Changes the call's input, for failures that depend on what is requested and not on the tables
  // alone.
  std::function<void(PassPlanInput&)> adjust = {};
  std::function<void()> spoil = {};  // changes the tables after loading
  std::string line = {};             // a line written before the trace
};

class PassPlanFailureTest : public PassPlanTest {
 protected:
  // The case's model with two coefficients, loaded and spoilt; KVRFTD's
  // status, with the terminal and the internal-error flag as it left them.
  Status run(const FailureCase& c) {
    PlanModel m;
    // Two coefficients make 3 the first number out of range, which several cases rely on.
    m.coefficients(2);
    c.build(m);
    load(m);
    if (c.spoil) c.spoil();
    // Lines and flags left by loading or by an earlier case must not be taken for the results of
    // the call below.
    clear_terminal();
    qxbas1().internal_error = 0;
    PassPlanInput in = input(c.pass);
    if (c.adjust) c.adjust(in);
    Status st;
    KVRFTD(in, st);
    return st;
  }

  // Reads the state of the header echo as a word padded with blanks to five characters, such as
  // "on   " or "off  ".
  std::string echo() {
    std::string word(5, ' ');
    Status st;
    QXEHA(word, st);
    EXPECT_FALSE(st.failed());
    return word;
  }
};

TEST_F(PassPlanFailureTest, InconsistentTablesAreInternalErrors) {
  // A formula's entries include its own coefficient, so five inputs make NCSIV 6 and eight make it
  // 9. Both are refused for a RAS formula, while the one with 7 entries in the test of positions
  // gets past this check. 'y' and 'Y' both mark a RAS formula.
  const std::vector<FailureCase> cases = {
      {"debug option 14 on the preliminary pass", [](PlanModel& m) { m.add(rd(1)); }, Pass::P,
       "E-PRELIM/DOALLI problem", [](PassPlanInput& in) { in.do_all_reads = true; }},
      {"write of another kind", [](PlanModel& m) { m.add(wr(1, 'x')); }, Pass::F,
       "E-Expect WRVLTP to be c or v"},
      {"zero-divide default with two entries", [](PlanModel& m) { m.add(zd({1, 2})); }, Pass::L,
       "E-NCSIV/zd problem"},
      {"formula of coefficient 0", [](PlanModel& m) { m.add(fm(0, {1})); }, Pass::F,
       "E-Unexpected CSNO here"},
      {"formula of coefficient -2", [](PlanModel& m) { m.add(fm(-2, {1})); }, Pass::L,
       "E-Unexpected CSNO here"},
      {"RAS formula with 6 entries", [](PlanModel& m) { m.add(fm(1, {2, 2, 2, 2, 2}, 'y')); },
       Pass::F, "E-Unexpected NCSIV for RAS formula", {}, {}, "   [NCSIV=6]"},
      {"RAS formula with 9 entries", [](PlanModel& m) { m.add(fm(1, {2, 2, 2, 2, 2, 2, 2, 2}, 'Y')); },
       Pass::F, "E-Unexpected NCSIV for RAS formula", {}, {}, "   [NCSIV=9]"},
      {"formula using coefficient 0 on F", [](PlanModel& m) { m.add(fm(1, {2, 0})); }, Pass::F,
       "E-Expect CSRIG positive except on PostSimPass3 or 2",
       [](PassPlanInput& in) { in.all_requested = true; }},
      {"formula using coefficient -1 on S1", [](PlanModel& m) { m.add(fm(1, {-1})); }, Pass::S1,
       "E-Expect CSRIG positive except on PostSimPass3 or 2"},
      {"assertion using coefficient 0 on P", [](PlanModel& m) { m.add(assertion({0})); }, Pass::P,
       "E-Expect CSRIG positive except on PostSimPass3 or 2"},
      {"write with two entries", [](PlanModel& m) { m.add({"wr", {1, 2}, 'n', 'c'}); }, Pass::P,
       "E--TYPE: 1  POSITION: 110"},
      {"display with no entry", [](PlanModel& m) { m.add({"ds", {}}); }, Pass::L,
       "E--TYPE: 1  POSITION: 110"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Status st = run(c);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_TRUE(internal_error());
    const std::vector<std::string> lines = trimmed(terminal_lines());
    ASSERT_FALSE(lines.empty());
    // The two families of status differ in their second dash: "E--TYPE" comes from a coded check,
    // "E-" and a text from the plan itself. That decides whether the trace is the last line or the
    // last but one.
    if (c.status.starts_with("E--")) {
      // The coded check writes its own trace and status; the plan adds
      // its name.
      EXPECT_EQ(lines.back(), kTrace);
    } else {
      // Guards the index of the last line but one, which would be out of bounds on a shorter
      // listing.
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[lines.size() - 2], kTrace);
      EXPECT_EQ(lines.back(), "   (" + c.status + ")");
    }
    if (!c.line.empty()) {
      EXPECT_TRUE(has_line(lines, c.line)) << terminal_text();
    }
  }
}

// The call must fail before it writes a flag: "?" is neither 'y' nor 'n', so finding it afterwards
// for the one statement and the one coefficient shows that neither was decided.
TEST_F(PassPlanFailureTest, PreliminaryPassWithDebugOptionFourteenTouchesNoFlag) {
  PlanModel m;
  m.coefficients(1);
  m.add(rd(1));
  load(m);
  Status st;
  // Turned on first so that the "off" found at the end is the work of the failing call. A call
  // that succeeds puts the echo back on, as the range check tests show.
  QXSEHA("on", st);
  PassPlanInput in = input(Pass::P);
  in.do_all_reads = true;
  KVRFTD(in, st);
  EXPECT_TRUE(st.failed());
  EXPECT_EQ(doig(), "?");
  EXPECT_EQ(cscalc(), "?");
  EXPECT_TRUE(has_line(terminal_lines(), kTrace));
  // The header echo stays off after a failure.
  EXPECT_EQ(echo(), "off  ");
}

// Positions taken from the tables are checked before they index one.
TEST_F(PassPlanFailureTest, PositionsOutsideTheTablesAreCodedChecks) {
  // Loads one variable that needs coefficient 1, so that the variable tables have an entry for the
  // spoilers to damage.
  auto first_variable = [](PlanModel& m) {
    m.add(rd(1));
    m.variables = {{.smnd = 'y', .needs = {1}, .levels = 1}};
  };
  // Spoilers index the tables from zero, but the numbers stored there count from one. With one
  // formula loaded, both 0 and 2 in IGTBN[0] are therefore out of range, and each has its own
  // position code. Coefficient numbers follow the same pattern: too large gives 120, below one
  // gives 121. For the lists, a read and a set statement hold one entry each; raising the second
  // length to 2 asks for 1 + 2 = 3 entries where 2 exist.
  const std::vector<FailureCase> cases = {
      {"statements beyond their table", [](PlanModel& m) { m.add(rd(1)); }, Pass::F,
       "E--TYPE: 8  POSITION: 101", {}, [] { zxinc5().NUMIG = zxinc5().MMNIG + 1; }},
      {"coefficients beyond their table", [](PlanModel& m) { m.add(rd(1)); }, Pass::F,
       "E--TYPE: 8  POSITION: 102", {}, [] { zxinc1().NUMCS = zxinc1().MMNCS + 1; }},
      {"variables beyond their table", first_variable, Pass::F, "E--TYPE: 8  POSITION: 103", {},
       [] { zxinc1().NUMVC = 2; }},
      {"a negative list length", [](PlanModel& m) { m.add(st({1})); }, Pass::P,
       "E--TYPE: 8  POSITION: 110", {}, [] { zxinc5().NCSRIG[0] = -1; }},
      {"lists beyond CSRIG", [](PlanModel& m) { m.add(rd(1)); m.add(st({1})); }, Pass::P,
       "E--TYPE: 8  POSITION: 111", {}, [] { zxinc5().NCSRIG[1] = 2; }},
      {"a written coefficient beyond NUMCS", [](PlanModel& m) { m.add(wr(3)); }, Pass::F,
       "E--TYPE: 8  POSITION: 120"},
      {"a formula's input beyond NUMCS", [](PlanModel& m) { m.add(fm(1, {5})); }, Pass::F,
       "E--TYPE: 8  POSITION: 120", [](PassPlanInput& in) { in.all_requested = true; }},
      {"a formula's coefficient beyond NUMCS", [](PlanModel& m) { m.add(fm(3)); }, Pass::L,
       "E--TYPE: 8  POSITION: 120"},
      {"a RAS result beyond NUMCS", [](PlanModel& m) { m.add(fm(1, {2, 2, 2, 2, 2, 9}, 'y')); },
       Pass::F, "E--TYPE: 8  POSITION: 120"},
      {"a set statement using coefficient 0", [](PlanModel& m) { m.add(st({1, 0})); }, Pass::P,
       "E--TYPE: 8  POSITION: 121"},
      {"a zero-divide default of coefficient 0", [](PlanModel& m) { m.add(zd({0})); }, Pass::L,
       "E--TYPE: 8  POSITION: 121"},
      {"a read of coefficient 0", [](PlanModel& m) { m.add(rd(0)); }, Pass::F,
       "E--TYPE: 8  POSITION: 121"},
      {"a read with no entry", [](PlanModel& m) { m.add({"rd", {}}); }, Pass::F,
       "E--TYPE: 8  POSITION: 125"},
      {"a formula with no entry", [](PlanModel& m) { m.add({"fm", {}}); }, Pass::S2,
       "E--TYPE: 8  POSITION: 125"},
      {"formula number 0", [](PlanModel& m) { m.add(fm(1)); }, Pass::F,
       "E--TYPE: 8  POSITION: 130", {}, [] { zxinc5().IGTBN[0] = 0; }},
      {"formula number beyond its table", [](PlanModel& m) { m.add(fm(1)); }, Pass::F,
       "E--TYPE: 8  POSITION: 131", {}, [] { zxinc5().IGTBN[0] = 2; }},
      {"write number beyond its table", [](PlanModel& m) { m.add(other("xx", {1})); m.add(wr(1)); },
       Pass::F, "E--TYPE: 8  POSITION: 140", {}, [] { zxinc5().IGTP.assign(0, "wr"); }},
      {"requests beyond NUMCS", [](PlanModel& m) { m.add(rd(1)); }, Pass::F,
       "E--TYPE: 8  POSITION: 145",
       [](PassPlanInput& in) {
         // The limit of 3 is one more than the two coefficients that run() loads, and it is
         // reached through a request for values before the post-simulation stage.
         in.presim_requested = true;
         in.declared_before_postsim = 3;
       }},
      {"levels values beyond NUMCS", first_variable, Pass::F, "E--TYPE: 8  POSITION: 150",
       [](PassPlanInput& in) { in.levels_wanted = true; }, [] { zxinc1().VCLEV[0] = 3; }},
      {"a negative variable list", first_variable, Pass::L, "E--TYPE: 8  POSITION: 160",
       [](PassPlanInput& in) { in.equations_done = true; }, [] { zxinc1().NCSMVC[0] = -1; }},
      {"variable lists beyond CSMVC", first_variable, Pass::L, "E--TYPE: 8  POSITION: 161",
       [](PassPlanInput& in) { in.equations_done = true; }, [] { zxinc1().NCSMVC[0] = 2; }},
      {"a variable's coefficient beyond NUMCS", first_variable, Pass::L,
       "E--TYPE: 8  POSITION: 120", [](PassPlanInput& in) { in.equations_done = true; },
       [] { zxinc1().CSMVC[0] = 3; }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Status st = run(c);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_TRUE(internal_error());
    ASSERT_FALSE(terminal_lines().empty());
    EXPECT_EQ(trimmed(terminal_lines()).back(), kTrace);
  }
}

TEST_F(PassPlanFailureTest, EntriesThatAreNotCoefficientsOnLaterPostSimulationPasses) {
  // On post-simulation passes 2 and 3 a formula may list entries that are
  // not coefficients of the pass; they mark nothing.
  PlanModel m;
  // Both coefficients belong to the post-simulation stage, as do the formulas below.
  m.coefficients(2);
  m.coefficient(1).postsim = m.coefficient(2).postsim = 'y';
  // On pass S3 this formula is done and marks coefficients 1 and 2; the entries 0 and -4 are
  // skipped. On pass F a 0 among the inputs is an error, as the first test shows.
  m.add(fm(1, {0, -4, 2}).post());
  // The negative number of its own coefficient puts this formula on pass S2 instead of S3. It has
  // no positive entry, so nothing is marked there.
  m.add(fm(-1, {-3}).post());
  load(m);
  EXPECT_EQ(plan(Pass::S3), "yn");
  EXPECT_EQ(cscalc(), "yy");
  // Plans again from the same tables. The "nn" that follows also shows that the marks of the S3
  // call were cleared and not carried over.
  EXPECT_EQ(plan(Pass::S2), "ny");
  EXPECT_EQ(cscalc(), "nn");
}

TEST_F(PassPlanFailureTest, DebugOption176ListsTheFlags) {
  PlanModel m;
  m.coefficients(2);
  m.add(rd(1));
  m.add(rd(2));
  m.add(wr(1));
  load(m);
  debg(176) = 1;
  // The write needs coefficient 1, so statement 1 is done; nothing uses coefficient 2, so its read
  // is left out. The listing below gives these three flags one to a line, in statement order.
  EXPECT_EQ(plan(Pass::F), "yny");
  EXPECT_EQ(terminal_lines(),
            (std::vector<std::string>{" DOIG values at end of KVRFTD:", " y", " n", " y"}));
  // The same plan with the option off must write nothing at all.
  debg(176) = 0;
  clear_terminal();
  plan(Pass::F);
  EXPECT_TRUE(terminal_lines().empty());
}

// The auxiliary table file: a Header Array file on a unit of the unit
// table, holding CSRC when asked.
class RangeCheckNeedsTest : public PassPlanTest {
 protected:
  // Loads two reads whose coefficients no other statement uses. A 'y' in the plan can then come
  // only from the letters of the table file.
  void SetUp() override {
    PassPlanTest::SetUp();
    Status st;
    QXSCMP(st);
    ASSERT_FALSE(st.failed());
    PlanModel m;
    m.coefficients(4);
    m.add(rd(1));
    m.add(rd(2));
    load(m);
  }
  void TearDown() override {
    // Zero means that no unit was taken. Otherwise the file is closed while the unit number is
    // still held, and the number is given back afterwards.
    if (unit_ != 0) {
      Status st;
      (void)io::close(unit_);
      QXUNIT("end", unit_, st);
    }
    PassPlanTest::TearDown();
  }

  // Writes the table file with header `header` holding `letters`, one
  // string of length 1 per letter, and opens it for reading.
  void table_file(const std::string& header, const std::string& letters) {
    const std::filesystem::path p = temp_dir() / "model.axt";
    for (io::OpenStatus how : {io::OpenStatus::new_file, io::OpenStatus::old_file}) {
      Status st;
      std::string desc = "AXTUN ";
      QXUNI2("new", unit_, desc, st);
      io::OpenRequest request;
      request.status = how;
      request.form = io::Form::unformatted;
      ASSERT_EQ(io::open(unit_, p.string(), request), 0);
      // Needed in both rounds, since the mark belongs to the unit and the second round takes its
      // unit anew.
      QXBAS1_SETQXISHAFILE(unit_, true, st);
      if (how == io::OpenStatus::new_file) {
        TextArray strings(letters.size(), 1);
        for (std::size_t k = 0; k < letters.size(); ++k) strings.assign(k, letters.substr(k, 1));
        const auto n = static_cast<int32_t>(letters.size());
        std::string long_name(70, ' ');
        PUTCV(unit_, header, strings, n, 1, n, 1, long_name, st);
        ASSERT_EQ(io::close(unit_), 0);
        QXUNIT("end", unit_, st);
      }
      ASSERT_FALSE(st.failed()) << st;
    }
  }

  // Copies the unit number as it is now, so table_file must have run before.
  PassPlanInput with_file(Pass p, char range_check) {
    PassPlanInput in = input(p);
    in.table_unit = unit_;
    in.range_check = range_check;
    return in;
  }

  // Unit of the open table file, or 0 before table_file has taken one.
  int32_t unit_ = 0;
};

// For "ynyn" the letters become the coefficient flags as they stand, and the reads of coefficients
// 1 and 2 follow the first two letters, giving "yn". Only 'n' turns the range checks off; a blank
// leaves them on. Passes L and P mark nothing from the file even with the checks on.
TEST_F(RangeCheckNeedsTest, ReadOnTheFirstPassUnlessRangeChecksAreOff) {
  table_file("CSRC", "ynyn");
  struct Case {
    Pass pass;
    char range_check;
    std::string cscalc;
    std::string doig;
  };
  // The cases share one open file with no rewind between them, so each read of the header must
  // work wherever the previous call left the unit.
  for (const Case& c : std::vector<Case>{{Pass::F, 'w', "ynyn", "yn"},
                                         {Pass::F, 'y', "ynyn", "yn"},
                                         {Pass::F, ' ', "ynyn", "yn"},
                                         {Pass::F, 'n', "nnnn", "nn"},
                                         {Pass::L, 'w', "nnnn", "nn"},
                                         {Pass::P, 'w', "nnnn", "nn"}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.pass) << " '" << c.range_check << "'");
    Status st;
    KVRFTD(with_file(c.pass, c.range_check), st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(cscalc(), c.cscalc);
    EXPECT_EQ(doig(), c.doig);
  }
}

TEST_F(RangeCheckNeedsTest, TheHeaderEchoIsOffDuringTheCall) {
  // The letters mark coefficients 3 and 4, which no statement touches. Seeing them in the flags
  // proves that the header was read during the call, so the empty terminal is not due to a skipped
  // read.
  table_file("CSRC", "nnyy");
  Status st;
  QXSEHA("on", st);
  KVRFTD(with_file(Pass::F, 'w'), st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(cscalc(), "nnyy");
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
  std::string word(5, ' ');
  QXEHA(word, st);
  // After a successful call the echo has the state it had before.
  EXPECT_EQ(word, "on   ");
}

TEST_F(RangeCheckNeedsTest, ATableFileWithoutTheHeader) {
  // KVRFTD reports what the reader reports, then its own trace.
  table_file("CSRX", "yyyy");
  Status direct;
  TextArray letters(4, 1);
  std::string long_name(70, ' ');
  // Reads the missing header directly, to learn the status and the lines the reader gives. The
  // expected output is built from these, so the test does not depend on the reader's wording.
  GETCVC(unit_, "CSRC", letters, 4, 1, 4, 1, long_name, direct);
  ASSERT_TRUE(direct.failed());
  // Copied before the terminal is cleared for the second call.
  std::vector<std::string> expected = terminal_lines();
  expected.push_back(kTrace);
  clear_terminal();
  // Puts the file back at its start, where the direct read also began, so both searches cover the
  // same records.
  ASSERT_EQ(io::rewind(unit_), 0);

  Status st;
  KVRFTD(with_file(Pass::F, 'w'), st);
  EXPECT_EQ(st, direct);
  EXPECT_EQ(trimmed(terminal_lines()), trimmed(expected));
}

TEST_F(RangeCheckNeedsTest, ATableFileWithTooFewLetters) {
  // Three strings for four coefficients: the count must match, and a short list is refused with an
  // error.
  table_file("CSRC", "yyy");
  Status st;
  KVRFTD(with_file(Pass::F, 'w'), st);
  EXPECT_EQ(st.significant(), "E-UNEXPECTED NUMBER OF STRINGS");
  EXPECT_EQ(trimmed(terminal_lines()).back(), kTrace);
}

}  // namespace
}  // namespace morvick::test
