// The head of the Auxiliary Statement file (KVRAXS) and the acceptance of
// its generation flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/auxiliary_files.h"
#include "runenv/run_records.h"
#include "tests/cmdfile/auxiliary_support.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

using AuxiliaryHeadTest = AuxiliaryTest;

// A data record of the head: blanks, then the integers.
std::string ints(std::vector<int32_t> values) {
  // What comes back is the bare payload, not a whole record, so a test can hand it to
  // RecordFile::record after whichever marker it likes, or with too few integers, which put_head
  // is not used for.
  return payload(IntegersRecord{.values = std::move(values)});
}
// A record of n zeros has the width the reader expects while its values ask for nothing. The tests
// use 4, 3, 1, 1 and 2 of them for the BENF records, 8 for ZXEN and 17 for the flags of BPNF.
std::string zeros(std::size_t n) { return ints(std::vector<int32_t>(n, 0)); }

// Within each group of the head the numbers differ from one another, so a field filled from its
// neighbour's place shows up as a wrong value. The table file gets just the four identity headers,
// since the tests that use this model stop after the head and read no model table.
AuxiliaryModel small_model() {
  AuxiliaryModel m;
  add_identity(m.table);
  AxsHead& h = m.head;
  h.benf1 = {4, 6, 2, 3};
  h.benf2 = {37, 52, 9};
  h.benf3 = 5;
  h.benf4 = 8;
  h.benf5 = {11, 12};
  h.zxen = {1, 2, 3, 4, 5, 6, 7, 8};
  // The entries that are set hold 1, -1 and 7 on purpose: flags 8 and 16 must come out true
  // although their values are not 1.
  h.flags = {1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 7, 0};
  // The last entry is NUMCP. Its zero is what makes KVRAXS clear the caller's complementarities
  // flag; a test that needs the flag kept has to raise counts[14].
  h.counts = {14, 21, 22, 2, 8, 3, 7, 11, 4, 31, 32, 17, 6, 5, 0};
  // The second and third entries, 4 and 11, equal the display and write counts in h.counts
  // (entries 9 and 8). A change to either pair has to keep this in mind, because the first test
  // expects model_displays_done and model_writes_done to be true.
  h.bpnf3 = {1, 4, 11, 40, 99};
  h.information_file = "/models/morvick.inf";
  return m;
}

TEST_F(AuxiliaryHeadTest, ReadsEveryFieldAndKeepsTheCopies) {
  // Statement records before the head: the sections are found by their
  // markers wherever they lie.
  SetRecord set;
  set.name = "COM";
  set.size = 3;
  RecordFile before;
  // The SET1 section ends up in front of XSVN, because put_head appends the head to the records
  // already in the file. A reader that took the first record for the version would fail here.
  before.marker("SET1", "st").set(set);
  write(small_model(), before);
  open_both();
  AuxiliaryHead h;
  // Starts as true so that the false expected at the end can only come from KVRAXS, which clears
  // it when NUMCP is 0.
  bool complementarities = true;
  Status st;
  KVRAXS(axs, 62, axt, h, complementarities, st);
  ASSERT_TRUE(st.blank()) << st;

  EXPECT_EQ(h.version, 62);
  // The expected numbers follow the order of the file: benf1 first, then benf2, benf3, benf4 and
  // benf5 in the next check. Reordering the fields on one side alone breaks the match.
  EXPECT_EQ(std::vector<int32_t>({h.NCVC, h.DCVCSTN, h.NBVC, h.DBVCSTN}),
            std::vector<int32_t>({4, 6, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>({h.NUMIG, h.DCSRIG, h.DCSMVC, h.NUMIN, h.NUMFM, h.DEqOccInfo,
                                  h.DVcOccInfo}),
            std::vector<int32_t>({37, 52, 9, 5, 8, 11, 12}));
  EXPECT_EQ(h.ZXEN, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(std::vector<int32_t>({h.NUMCS, h.NUMVC, h.NUMEQ, h.NUMFL, h.NUMST, h.NUMSS, h.NUMRD,
                                  h.NUMWR, h.NUMDS, h.NVCSTN, h.DEQSTN, h.DCSSTN, h.NUMAS,
                                  h.NUMTR, h.NUMCP}),
            std::vector<int32_t>({14, 21, 22, 2, 8, 3, 7, 11, 4, 31, 32, 17, 6, 5, 0}));
  EXPECT_EQ(std::vector<int32_t>(
                {h.equations_file, h.displays, h.writes, h.uncondensed_equations, h.unused}),
            std::vector<int32_t>({1, 4, 11, 40, 99}));
  // Any nonzero logical on file is true.
  for (int k = 1; k <= 17; ++k) EXPECT_EQ(h.flag(k), k == 1 || k == 8 || k == 16) << k;
  EXPECT_EQ(sig(h.information_file), "/models/morvick.inf");
  // The text itself has 26 characters; the field keeps its fixed width of 40, so 14 blanks follow,
  // and sig has to drop them before the comparison below.
  EXPECT_EQ(h.creation.size(), 40u);
  EXPECT_EQ(sig(h.creation), kFixtureCreation);

  // These copies repeat counts of the head: 4 displays is NUMDS, 11 writes NUMWR, 5 transfers
  // NUMTR, 37 statements NUMIG, 2 files NUMFL, and 6 assertions NUMAS, which also gives the number
  // still to check.
  EXPECT_EQ(std::vector<int32_t>({h.model_displays, h.model_writes, h.model_transfers,
                                  h.model_statements, h.model_files, h.model_assertions,
                                  h.assertions_to_check}),
            std::vector<int32_t>({4, 11, 5, 37, 2, 6, 6}));
  EXPECT_TRUE(h.model_displays_done);
  EXPECT_TRUE(h.model_writes_done);
  EXPECT_TRUE(h.model_assertions_tested);
  EXPECT_FALSE(complementarities) << "a model without complementarities clears the flag";
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(AuxiliaryHeadTest, ComplementaritiesKeepTheCallersFlag) {
  AuxiliaryModel m = small_model();
  // Entry 14 is NUMCP. With 3 instead of 0 the head no longer clears the flag, so whatever the
  // caller passed in must come back unchanged.
  m.head.counts[14] = 3;
  write(m);
  open_both();
  // Both values are tried, since a KVRAXS that simply set the flag to true would pass with true
  // alone. The units stay open between the two reads, so the second call must find the head again
  // after the first has already moved through the file.
  for (const bool given : {false, true}) {
    AuxiliaryHead h;
    bool complementarities = given;
    Status st;
    KVRAXS(axs, 62, axt, h, complementarities, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(h.NUMCP, 3);
    EXPECT_EQ(complementarities, given);
  }
}

TEST_F(AuxiliaryHeadTest, AnotherVersionIsRefusedBeforeAnyCount) {
  struct Case {
    bool with_version;
    int32_t version;
    std::string shown;
  };
  // The version must match exactly: 61 and 63 are refused alike. A head written without its
  // version is reported as version 0, whatever number the case carries, so the 62 in the first
  // case never reaches the file.
  for (const Case& c : {Case{false, 62, "0"}, Case{true, 61, "61"}, Case{true, 63, "63"}}) {
    SCOPED_TRACE(c.shown);
    // Closes the units of the case before and empties the terminal record. Without it lines[0]
    // below would still be the first line of the first case.
    restart_files();
    AuxiliaryModel m = small_model();
    m.head.with_version = c.with_version;
    m.head.version = c.version;
    write(m);
    open_both();
    AuxiliaryHead h;
    const Status st = read_head(h);
    EXPECT_EQ(st.significant(), "E-Incompatible Auxiliary files");
    // The file holds 37 statements and 8 sets, so zeros here show that KVRAXS returned before it
    // stored these counts.
    EXPECT_EQ(h.NUMIG, 0);
    EXPECT_EQ(h.NUMST, 0);
    const std::vector<std::string> want = {
        "  [RQVNO=62 but version number on AXS/ZXS file is " + c.shown + ".]",
        "  ",
        "  %% This AXS/ZXS file must have been written by a different version of KOVRA.",
        "    It is not compatible with the program you are running.",
        "  ",
        "  You need to rerun the current version of KOVRA first."};
    // The version line, the unit and the file it is, then the report.
    const std::vector<std::string>& lines = terminal_lines();
    // Nine lines are needed at least: the six of want plus the unit line, the file line and one
    // more. The assertion stops the test before the indexing and the iterator range below could
    // run past the end.
    ASSERT_GE(lines.size(), want.size() + 3);
    EXPECT_EQ(lines[0], want[0]);
    EXPECT_EQ(lines[1].substr(0, 12), "   [Unit is ");
    // Written whole by the line writer, whatever its length.
    EXPECT_EQ(lines[2], "   File is: " + std::filesystem::absolute(axs_path()).string());
    // Compares lines[4] to lines[8] with want[1] to want[5]. The report is split because the unit
    // and file lines stand between its first line and the rest; lines[3] is not checked.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4,
                                       lines.begin() + 3 + static_cast<long>(want.size())),
              std::vector<std::string>(want.begin() + 1, want.end()));
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRAXS)"), 1);
    // A version mismatch is the file's fault, so the flag for internal errors must stay 0.
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
}

TEST_F(AuxiliaryHeadTest, AMissingSectionIsNamed) {
  AuxiliaryModel m = small_model();
  // Needed for the table file, which open_both opens as well. The statement file written here is
  // replaced by f.save below, so the save has to come second.
  write(m);
  // The same file without its BENF marker: its records then lie in XSVN's
  // section, unseen.
  RecordFile f;
  // The version is the right one, so the version check passes and the search for BENF is what
  // fails.
  f.record(marker_payload("XSVN")).record(ints({62}));
  f.record(marker_payload("ZXEN")).record(zeros(8));
  f.save(axs_path());
  open_both();
  AuxiliaryHead h;
  const Status st = read_head(h);
  EXPECT_EQ(st.significant(), R"(E-Header "BENF" not found)");
  EXPECT_EQ(count_lines_with(terminal_lines(), "unable to find header 'BENF'."), 1);
  EXPECT_EQ(count_lines_with(terminal_lines(), "While searching unit number"), 1);
  EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRAXS)"), 1);
}

TEST_F(AuxiliaryHeadTest, ShortRecordsAndTheEndOfTheFileAreReported) {
  struct Case {
    std::string what;
    RecordFile file;
    std::string status;
  };
  std::vector<Case> cases;
  {
    // Record 1 is complete with its four integers, so the failure must come from the second record
    // and not from finding the section.
    RecordFile f;  // BENF record 2 holds two integers instead of three
    f.record(marker_payload("XSVN")).record(ints({62}));
    f.record(marker_payload("BENF")).record(zeros(4)).record(ints({1, 2}));
    cases.push_back({"short BENF record", f, "E-Read error"});
  }
  {
    // The five BENF records and ZXEN are complete, and BPNF has its 17 flags. The next read, for
    // the counts, meets the end of the file, which gives a status of its own instead of the plain
    // read error.
    RecordFile f;  // BPNF ends after its flags
    f.record(marker_payload("XSVN")).record(ints({62}));
    f.record(marker_payload("BENF")).record(zeros(4)).record(zeros(3));
    f.record(zeros(1)).record(zeros(1));
    f.record(zeros(2));
    f.record(marker_payload("ZXEN")).record(zeros(8));
    f.record(marker_payload("BPNF")).record(zeros(17));
    cases.push_back({"end of file in BPNF", f, "E--END OF FILE DURING READ"});
  }
  {
    // The record holds four blanks and no integer, so the version cannot be read at all. That is a
    // read error, unlike a missing version, which is reported as version 0.
    RecordFile f;  // the version record cut short
    f.record(marker_payload("XSVN")).record("    ");
    cases.push_back({"short XSVN record", f, "E-Read error"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    // The order matters: write produces both files of a good model, and the save after it puts the
    // damaged statement file in place of the good one.
    write(small_model());
    c.file.save(axs_path());
    open_both();
    AuxiliaryHead h;
    const Status st = read_head(h);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRAXS)"), 1);
  }
}

TEST_F(AuxiliaryHeadTest, ImpossibleCountsAreRefused) {
  write(small_model());
  // The size of the table file in bytes is the upper limit for a count. The file has to be written
  // before the loop so that it can be measured, and the cases then change the head alone.
  const auto table_bytes = static_cast<int32_t>(std::filesystem::file_size(axt_path()));
  struct Case {
    std::string name;
    int field;  // 0..10 BENF fields in order, 11..25 the counts of BPNF record 2
    int32_t value;
    bool refused;
  };
  // The limits are tried from both sides: table_bytes + 1 is refused while table_bytes itself
  // passes, and -1 is refused while 0 passes. The smallest int32_t is written as -2147483647 - 1
  // because its positive part does not fit an int. The name of a case is the one the report
  // prints.
  const std::vector<Case> cases = {
      {"NCVC", 0, -1, true},           {"BVCSTN", 3, table_bytes + 1, true},
      {"NUMIG", 4, -2147483647 - 1, true}, {"CSRIG", 5, table_bytes + 1, true},
      {"INNAM", 7, -5, true},          {"FMHasRAS", 8, 2147483647, true},
      {"VcOccInfo", 10, -1, true},     {"NUMCS", 11, -1, true},
      {"NUMST", 15, table_bytes + 1, true}, {"NUMCP", 25, -3, true},
      {"NUMIG", 4, table_bytes, false}, {"NUMST", 15, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " = " + std::to_string(c.value));
    restart_files();
    AuxiliaryModel m = small_model();
    AxsHead& a = m.head;
    // The BENF fields lie in three arrays and two single integers, so a table of pointers lets one
    // index reach them: 4 is benf2[0], 8 is benf4, 10 is benf5[1]. The pointers refer to m and
    // hold for this pass of the loop.
    int32_t* const benf[11] = {&a.benf1[0], &a.benf1[1], &a.benf1[2], &a.benf1[3],
                               &a.benf2[0], &a.benf2[1], &a.benf2[2], &a.benf3,
                               &a.benf4,    &a.benf5[0], &a.benf5[1]};
    if (c.field < 11) {
      *benf[c.field] = c.value;
    } else {
      // Fields from 11 on are counts: 11 is counts[0], NUMCS; 15 is counts[4], NUMST; 25 is
      // counts[14], NUMCP.
      a.counts[static_cast<std::size_t>(c.field - 11)] = c.value;
    }
    write(m);
    open_both();
    AuxiliaryHead h;
    const Status st = read_head(h);
    if (!c.refused) {
      EXPECT_TRUE(st.blank()) << st;
      continue;
    }
    EXPECT_EQ(st.significant(), "E-Impossible count on Auxiliary Statement file");
    EXPECT_EQ(count_lines_with(terminal_lines(), "%% Impossible count " + c.name + " = " +
                                                     std::to_string(c.value) +
                                                     " on the Auxiliary Statement file."),
              1);
    // The file, not the program, is at fault: an own error naming the file.
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_EQ(count_lines_with(terminal_lines(), "  File is: "), 1) << terminal_text();
  }
}

// The flags come from the statement file: a refusal names it, and flags
// no model compiler writes together are its damage, an own error.
TEST_F(AuxiliaryHeadTest, AcceptanceFollowsTheGenerationFlags) {
  struct Case {
    std::vector<int> set;
    bool preliminary_pass;
    std::string line;  // the line of a refusal
    std::string status;
  };
  const std::string lowmem = "E-LOWMEM and RUNTSS incompatible";
  const std::string flags = "E-Program flag inconsistency";
  const std::string low_line =
      "%% The Auxiliary Statement file marks this program as generated for low memory, which"
      " cannot make the preliminary pass.";
  const std::string damaged_line =
      "%% The generation flags on the Auxiliary Statement file contradict each other: the"
      " file is damaged.";
  // The cases pin down these rules. Flag 7 with the preliminary pass is the low-memory refusal,
  // and it wins over a contradiction, as {7, 2} shows; flag 7 without the pass is a contradiction.
  // Flags 2, 4 and 14 belong together, so {2, 14} and {2, 4} fail. Flags 6, 9 and 13 pass without
  // those three but not beside them.
  const std::vector<Case> cases = {
      {{}, true, "", ""},
      {{1, 3, 5, 8, 10, 11, 12, 15, 16, 17}, true, "", ""},
      {{2, 4, 14}, true, "", ""},
      {{2, 4, 14, 5, 3}, true, "", ""},
      {{6}, true, "", ""},  // variables read without equations
      {{9, 13}, true, "", ""},
      {{7}, true, low_line, lowmem},
      {{7, 2}, true, low_line, lowmem},  // tested first
      {{7}, false, damaged_line, flags},
      {{2, 14}, true, damaged_line, flags},
      {{2, 4}, true, damaged_line, flags},
      {{2, 4, 14, 6}, true, damaged_line, flags},
      {{2, 4, 14, 9}, true, damaged_line, flags},
      {{2, 4, 14, 13}, true, damaged_line, flags},
  };
  // One pair of files serves all the cases. The flags are set in memory below; accept_head_flags
  // gets the open unit, and the refusals are expected to name its file.
  write(small_model());
  open_both();
  for (const Case& c : cases) {
    AuxiliaryHead h;
    std::string text;
    for (int k : c.set) {
      // Flags are numbered from 1, as h.flag(k) takes them, but stored from 0, so flag 7 sits at
      // index 6.
      h.flags[static_cast<std::size_t>(k - 1)] = true;
      text += std::to_string(k) + " ";
    }
    SCOPED_TRACE("flags " + text + (c.preliminary_pass ? "with" : "without") + " the pass");
    clear_terminal();
    Status st;
    EXPECT_EQ(accept_head_flags(h, c.preliminary_pass, axs, st),
              c.status.empty() ? HeadVerdict::accepted : HeadVerdict::own_error);
    // A blank status shows as a single blank, not as an empty string, so the empty status of an
    // accepted case has to be turned into " ".
    EXPECT_EQ(std::string(st.significant()), c.status.empty() ? " " : c.status);
    const std::vector<std::string> lines = terminal_lines();
    // Serves as the expected number of file names too: an accepted head must print none, a refused
    // one exactly one.
    const int refusals = c.line.empty() ? 0 : 1;
    if (refusals == 1) {
      EXPECT_EQ(count_lines_with(lines, c.line), 1) << terminal_text();
    }
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axs_path().string()),
              static_cast<std::size_t>(refusals))
        << terminal_text();
  }
}

}  // namespace
}  // namespace morvick::test
