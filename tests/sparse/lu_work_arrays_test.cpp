// The LU work arrays: allocation with and without margin, the
// enlargements with their tries, fall-backs and messages (through the
// allocation seam), the contents kept, the fill patterns, the shrinking,
// and the work file (created exclusively, removed on every way out).
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "sparse/lu_work_arrays.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the allocation and enlargement routines, which work on the shared record kvmnz(). A
// test allocates first, usually through small_arrays(), then sets a byte limit so that chosen
// sizes are refused, calls the routine, and checks sizes, contents, terminal lines and leftover
// work files.
class LuWorkArrays : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    Status st;
    QXSCMP(st);
    // The work file must lie in temp_dir(), because work_files_left() looks only there; one left
    // elsewhere would go unnoticed.
    fassign(qxbas1().NZWKFILE, (temp_dir() / "qxxxx.w5k").string());
  }
  // A fresh run for the next case of a table.
  void reset_for_next() {
    // SetUp() runs once per TEST_F, so later rows of a table need its steps repeated on a reset
    // context. Otherwise sizes and failure counts would carry over from the row before.
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    Status st;
    QXSCMP(st);
    fassign(qxbas1().NZWKFILE, (temp_dir() / "qxxxx.w5k").string());
    clear_terminal();
  }
  // Arrays of 10 with recognisable contents.
  void small_arrays() {
    Status st;
    KVMNZ_ALLMNZ2('p', 10, 10, 10, st);
    ASSERT_TRUE(st.blank());
    KVMNZ& k = kvmnz();
    for (int i = 0; i < 10; ++i) {
      // Each array gets its own range of values (0 to 4.5, 100 to 109, 200 to 209), so data
      // restored into the wrong array or shifted by one place shows up in expect_contents_kept().
      k.EQCOEF[i] = 0.5f * static_cast<float>(i);
      k.EQROW[i] = 100 + i;
      k.EQCOL[i] = 200 + i;
    }
    // Drops the messages of this allocation, so that later checks see only those of the routine
    // under test.
    clear_terminal();
  }
  void expect_contents_kept(int n = 10) {
    const KVMNZ& k = kvmnz();
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(k.EQCOEF[i], 0.5f * static_cast<float>(i)) << i;
      EXPECT_EQ(k.EQROW[i], 100 + i) << i;
      EXPECT_EQ(k.EQCOL[i], 200 + i) << i;
    }
  }
  // Work files left in the test's folder.
  int work_files_left() {
    // Counts by extension, whatever kind of entry it is, so a symbolic link named like a work file
    // counts too.
    int count = 0;
    for (const auto& e : fs::directory_iterator(temp_dir()))
      if (e.path().extension() == ".w5k") ++count;
    return count;
  }
  // The limit holds for one array and is in bytes. Elements take 4 bytes, so 4 * 22 admits 22 of
  // them and refuses 23. The tables pass -1 where nothing is to be refused.
  static void limit_bytes(int64_t b) { allocation_limit().fail_above_bytes = b; }
};

TEST_F(LuWorkArrays, AllocationWithAndWithoutMargin) {
  Status st;
  KVMNZ_ALLMNZ2('p', 100, 120, 90, st);
  ASSERT_TRUE(st.blank());
  KVMNZ& k = kvmnz();
  EXPECT_EQ(k.MMNZ, 100);
  EXPECT_EQ(k.MMNZ1, 120);
  EXPECT_EQ(k.MMNZ2, 90);
  EXPECT_EQ(k.MMNZMIN, 100);
  EXPECT_EQ(k.MMNZMIN3, 90);
  EXPECT_EQ(debg(208), 1);
  EXPECT_FALSE(plnznx().MNZNOX);
  // Comparing the bits demands the exact fill pattern in every element, so an element left
  // unfilled is caught.
  for (float v : k.EQCOEF) ASSERT_EQ(std::bit_cast<uint32_t>(v), 0xC3761F7Du);
  EXPECT_TRUE(written(terminal_lines(),
                      "(ALLMNZ2 - ACTION=\"p\", N1=100, N2=120, N3=90, MNZNOX is FALSE)"));
  EXPECT_TRUE(written(terminal_lines(), "ALLMNZ2. Trying MMNZ=100, MMNZ1=120, MMNZ2=90"));
  for (const std::string& l : terminal_lines()) EXPECT_EQ(l.find("Reallocated"), std::string::npos);

  // "e" with room for 1.2 times: half the margin is kept.
  KVMNZ_ALLMNZ2('e', 100, 120, 90, st);
  ASSERT_TRUE(st.blank());
  // The first try at 1.2 times the sizes would be 120, 144 and 108. It succeeds and half the
  // margin is given back, which leaves 110, 132 and 99.
  EXPECT_EQ(k.MMNZ, 110);
  EXPECT_EQ(k.MMNZ1, 132);
  EXPECT_EQ(k.MMNZ2, 99);
  EXPECT_TRUE(written(terminal_lines(), "(Reallocated MMNZ=110, MMNZ1=132, MMNZ2=99)"));

  // "e" with room only for the exact sizes: three tries fail first.
  clear_terminal();
  // 480 bytes hold 120 elements. At factors 1.2, 1.1 and 1.05 MMNZ1 would need 144, 132 and 126,
  // so all three tries are refused and only the exact 120 fits.
  limit_bytes(4 * 120);
  KVMNZ_ALLMNZ2('e', 100, 120, 90, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(k.MMNZ1, 120);
  for (int t = 1; t <= 3; ++t)
    EXPECT_TRUE(written(terminal_lines(), "(ALLMNZ2 - TRY " + std::to_string(t) + " did not work)"));
  EXPECT_TRUE(written(terminal_lines(), "(Reallocated MMNZ=100, MMNZ1=120, MMNZ2=90)"));
}

TEST_F(LuWorkArrays, AllocationFailures) {
  struct Case {
    char action;
    int32_t n1, n2, n3;
    int64_t limit;
    const char* status;
  };
  // In the first row N2 = 9 is below N1 = 10; equal sizes pass, as small_arrays() shows. In the
  // last row 2000000000 times 1.2 or 1.1 exceeds 2147483647, while 1.05 gives 2100000000, which
  // fits an int32 but not the byte limit.
  const Case cases[] = {
      {'p', 10, 9, 9, -1, "E-MMNZ/MMNZ1 problem"},
      {'x', 1, 1, 1, -1, "E-Unexpected ACTION"},
      {'d', 1, 1, 1, -1, "E-Trying to deallocate something not allocated"},
      // Products of 1.2 and 1.1 overflow, 1.05 does not but is refused, as
      // are the sizes themselves.
      {'e', 2000000000, 2000000000, 2000000000, 1 << 20, "E-Insufficient memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    reset_for_next();
    Status st;
    // The 'e' row needs arrays to reallocate, so tiny ones are made before the limit is set. The
    // 'd' row relies on there being none after reset_for_next().
    if (c.action == 'e') KVMNZ_ALLMNZ2('p', 1, 1, 1, st);
    limit_bytes(c.limit);
    KVMNZ_ALLMNZ2(c.action, c.n1, c.n2, c.n3, st);
    EXPECT_EQ(st.significant(), c.status);
    // The trials' overflow flag does not outlive the call.
    EXPECT_EQ(qxbas1().integer_overflow, 0);
  }
}

TEST_F(LuWorkArrays, EnlargementKeepsTheContents) {
  struct Case {
    const char* what;
    const char* rate;
    int64_t limit;     // bytes an array may take
    int32_t size;      // the arrays' length afterwards
    std::vector<std::string> lines;
    std::array<int32_t, 3> failed_tries;
  };
  // Every row asks for at least 20 elements. "fast" first tries 26 and settles on 25 if that fits;
  // "veryfast" goes to 30 and "slow" stays at 20. With room for 22 the try at 26 is refused and
  // the arrays end at 21. With room for 20 only the minimum itself fits, and the first failure
  // count reaches 2.
  const std::vector<Case> cases = {
      {"fast, room for all", "fast", -1, 25,
       {"  [KVSVRAMNZ. Trying MMNZ=26, MMNZ1=26, MMNZ2=26.]",
        "  [KVSVRAMNZ. Trying (to be used) MMNZ=25, MMNZ1=25, MMNZ2=25.]",
        "  [KVSVRAMNZ. Reallocated MMNZ=25, MMNZ1=25, MMNZ2=25.]"},
       {0, 0, 0}},
      {"fast, room for 22", "fast", 4 * 22, 21,
       {"(KVSVRAMNZ - TRY 1 did not work)", "(KVSVRAMNZ - TRY 2 did not work)",
        "  [KVSVRAMNZ. Reallocated MMNZ=21, MMNZ1=21, MMNZ2=21.]"},
       {1, 1, 0}},
      {"fast, room for 20: smaller factors", "fast", 4 * 20, 20,
       {" [Trying 22 failed. Trying smaller values.]", "(KVSVRAMNZ - TRY 1 did not work)",
        "  [KVSVRAMNZ. Reallocated MMNZ=20, MMNZ1=20, MMNZ2=20.]"},
       {2, 1, 0}},
      {"veryfast", "veryfast", -1, 30, {"  [KVSVRAMNZ. Trying MMNZ=30, MMNZ1=30, MMNZ2=30.]"}, {0, 0, 0}},
      {"slow", "slow", -1, 20, {"  [KVSVRAMNZ. Trying MMNZ=20, MMNZ1=20, MMNZ2=20.]"}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_for_next();
    small_arrays();
    fassign(qxbas1().IncreaseMMNZRateMA48, c.rate);
    limit_bytes(c.limit);
    // Starts as true, so the check after the call shows that the routine itself sets it to false
    // when the enlargement works.
    bool compressed = true;
    Status st;
    KVMNZ_KVSVRAMNZ("ma48ag", "3", true, 20, compressed, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    EXPECT_FALSE(compressed);
    const KVMNZ& k = kvmnz();
    EXPECT_EQ(k.MMNZ, c.size);
    EXPECT_EQ(k.MMNZ1, c.size);
    EXPECT_EQ(k.MMNZ2, c.size);
    EXPECT_EQ(k.NMNZINC, 1);
    // These counts stay in the record after the call and influence the next one, as
    // EarlySwitchToCompression shows.
    EXPECT_EQ(k.NTRYFAIL, c.failed_tries);
    expect_contents_kept();
    // Elements from 10 on are new and must hold the enlargement's own fill pattern, which differs
    // from the one checked after KVMNZ_ALLMNZ2.
    for (int i = 10; i < c.size; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(k.EQCOEF[i]), 0xC2F63EFAu) << i;
    for (const std::string& l : c.lines) EXPECT_TRUE(written(terminal_lines(), l)) << l;
    EXPECT_EQ(work_files_left(), 0);
  }
}

TEST_F(LuWorkArrays, TwoArraysOnlyAndTheLimits) {
  small_arrays();
  // The array and its recorded length change together, to a length unlike the other two, so that
  // "fr" touching EQCOL would be noticed.
  kvmnz().EQCOL.resize(5);
  kvmnz().MMNZ2 = 5;
  bool compressed = false;
  Status st;
  KVMNZ_KVSVRAMNZ("ma48ag", "fr", false, 12, compressed, st);
  ASSERT_TRUE(st.blank()) << st.significant();
  EXPECT_EQ(kvmnz().MMNZ, 12);
  EXPECT_EQ(kvmnz().MMNZ2, 5);
  EXPECT_TRUE(written(terminal_lines(), "  [KVSVRAMNZ. Reallocated MMNZ=12, MMNZ1=12.]"));
  for (const std::string& l : terminal_lines()) EXPECT_EQ(l.find("MMNZ2"), std::string::npos);

  struct Bad {
    const char* dowhich;
    int32_t minimum;
    const char* status;
  };
  // The call above left MMNZ at 12, so a minimum of 12 is refused: it must be strictly larger.
  // Zero is refused like a negative value.
  const Bad bad[] = {{"4", 50, "E-Unexpected DOWHICH: 4"},
                     {"3", 0, "E-Negative NewMinValue"},
                     {"fr", 12, "E-NewMinValue not bigger than TESTVAL"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.status);
    Status s;
    KVMNZ_KVSVRAMNZ("ma48ag", b.dowhich, true, b.minimum, compressed, s);
    EXPECT_EQ(s.significant(), b.status);
  }
  // The minimum of 50 used below is acceptable, so the unknown rate is what stops the call.
  fassign(qxbas1().IncreaseMMNZRateMA48, "quick");
  Status s;
  KVMNZ_KVSVRAMNZ("ma48ag", "3", true, 50, compressed, s);
  EXPECT_EQ(s.significant(), "E-Unexpected value of IncreaseMMNZRateMA48: quick");
}

TEST_F(LuWorkArrays, NearTheLargestIntegerTheRateSlowsDown) {
  struct Case {
    int32_t minimum;
    const char* rate;
  };
  // Growing 1700000000 as "fast" grows 20 to 26 would give 2210000000, past 2147483647. The larger
  // minimum leaves still less headroom, 347483647 against 447483647, and drops to the slowest
  // rate.
  const Case cases[] = {{1800000000, "slow"}, {1700000000, "medium"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    reset_for_next();
    small_arrays();
    limit_bytes(1 << 20);  // none of these sizes may be allocated
    bool compressed = false;
    Status st;
    KVMNZ_KVSVRAMNZ("ma48ag", "3", true, c.minimum, compressed, st);
    EXPECT_EQ(sig(qxbas1().IncreaseMMNZRateMA48), c.rate);
    EXPECT_TRUE(written(terminal_lines(), std::string("  to \"") + c.rate + "\" since new minimum value " +
                                             std::to_string(c.minimum) + " for MMNZ"));
    EXPECT_TRUE(written(terminal_lines(), "   is close to the largest value 2147483647 allowed."));
    // Every try failed: compression instead, the arrays as they were.
    EXPECT_TRUE(compressed);
    EXPECT_TRUE(st.blank()) << st.significant();
    EXPECT_EQ(sig(qxbas1().CompressMA48), "yes");
    EXPECT_TRUE(written(terminal_lines(), " %%INFORMATION. Could not increase MMNZ etc because"));
    EXPECT_EQ(kvmnz().MMNZ1, 10);
    expect_contents_kept();
    int tries = 0;
    for (const std::string& l : terminal_lines())
      if (l.starts_with("   [KVSVRAMNZ. Trying MMNZ=")) ++tries;
    // "slow": the one try at the minimum; "medium": its tries, then ever
    // smaller margins down to the minimum.
    if (c.rate == std::string("slow"))
      EXPECT_EQ(tries, 1);
    else
      EXPECT_GT(tries, 4);
    EXPECT_EQ(work_files_left(), 0);
  }
  // Another caller has no compression to fall back on.
  reset_for_next();
  small_arrays();
  limit_bytes(1 << 20);
  bool compressed = false;
  Status st;
  // The shortage is the same as in the table, but this caller gets an error and compressed stays
  // false, where "ma48ag" got a blank status and compression.
  KVMNZ_KVSVRAMNZ("ma28ad", "3", true, 1800000000, compressed, st);
  EXPECT_EQ(st.significant(), "E-Insufficient memory");
  EXPECT_FALSE(compressed);
  expect_contents_kept();
  EXPECT_EQ(work_files_left(), 0);
}

TEST_F(LuWorkArrays, EarlySwitchToCompression) {
  small_arrays();
  // This is the tally the "room for 20" row of EnlargementKeepsTheContents leaves behind. No limit
  // is set in this test, so the switch comes from these counts and not from a refused allocation.
  kvmnz().NTRYFAIL = {2, 1, 0};
  bool compressed = false;
  Status st;
  KVMNZ_KVSVRAMNZ("ma48ag", "3", true, 20, compressed, st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(compressed);
  EXPECT_EQ(sig(qxbas1().CompressMA48), "yes");
  EXPECT_EQ(kvmnz().MMNZ, 10);
  EXPECT_TRUE(written(terminal_lines(), " %%INFORMATION. Looks like cannot increase MMNZ etc much more. So,"));
  EXPECT_EQ(work_files_left(), 0);
  EXPECT_EQ(kvmnz().work_files, 0);  // no work file was even made
}

TEST_F(LuWorkArrays, IncreasesAndShrinking) {
  small_arrays();
  Status st;
  // The increments belong to MMNZ1, MMNZ and MMNZ2 in that order: 10 + 5, 10 + 0 and 10 + 3.
  // Unlike KVMNZ_KVSVRAMNZ, this route leaves the count NMNZINC alone.
  KVMNZ_KVSVRAMNZXX(5, 0, 3, st);
  ASSERT_TRUE(st.blank()) << st.significant();
  KVMNZ& k = kvmnz();
  EXPECT_EQ(k.MMNZ1, 15);
  EXPECT_EQ(k.MMNZ, 10);
  EXPECT_EQ(k.MMNZ2, 13);
  EXPECT_EQ(k.NMNZINC, 0);
  expect_contents_kept();
  EXPECT_TRUE(written(terminal_lines(), "  [KVSVRAMNZ. Increasing MMNZ2 by 3.]"));
  EXPECT_TRUE(written(terminal_lines(), "  [KVSVRAMNZ. Increasing MMNZ1 from 10 to 15.]"));
  // Shrinking keeps the leading elements, and the recorded minimum MMNZMIN3 follows the new
  // length.
  KVMNZ_KVSVRAEQCOL(4, st);
  ASSERT_TRUE(st.blank()) << st.significant();
  EXPECT_EQ(k.MMNZ2, 4);
  EXPECT_EQ(k.MMNZMIN3, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k.EQCOL[i], 200 + i);
  EXPECT_TRUE(written(terminal_lines(), "  [KVSVRAEQCOL. Reallocating MMNZ2 from 13 down to 4.]"));
  // EQCOL now has 4 elements, so 5 would be growth, which this routine refuses.
  KVMNZ_KVSVRAEQCOL(5, st);
  EXPECT_EQ(st.significant(), "E-NewValue,DimOrig problem");
  EXPECT_EQ(work_files_left(), 0);
}

TEST_F(LuWorkArrays, TheWorkFileIsMadeExclusively) {
  // A link where the first work file would go: it is neither followed
  // nor replaced; the next name is taken.
  small_arrays();
  const fs::path target = temp_dir() / "target";
  { std::ofstream(target) << "keep"; }
  // Predicts the first name the routine tries: base name, process id and a counter at 1. The test
  // depends on small_arrays() making no work file, which would move the counter on.
  const fs::path link =
      temp_dir() / ("qxxxx_" + std::to_string(::getpid()) + "_1.w5k");
  fs::create_symlink(target, link);
  bool compressed = false;
  Status st;
  KVMNZ_KVSVRAMNZ("ma48ag", "3", true, 20, compressed, st);
  ASSERT_TRUE(st.blank()) << st.significant();
  expect_contents_kept();
  std::string text;
  // Had the routine written through the link, the target would no longer read "keep".
  std::getline(std::ifstream(target), text);
  EXPECT_EQ(text, "keep");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(work_files_left(), 1);  // the link alone
}

}  // namespace
}  // namespace morvick::test
