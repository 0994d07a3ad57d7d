// Dates, clock points, elapsed and CPU time, the memory probe and RTOCH.
#include "runenv/clocks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using Lines = std::vector<std::string>;

// Takes the fields from the year down to the second and checks none of them, so a test can set
// month 13 to stand for a clock without a usable month.
ClockReading at(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
  return ClockReading{y, mo, d, h, mi, s};
}

bool banner_in(const std::string& text) {
  return text.find("A fatal error has occurred") != std::string::npos;
}

using ClocksTest = test::StartedTest;

// ---- Calendar and clock ------------------------------------------------------

TEST_F(ClocksTest, CalendarTable) {
  struct DayCase {
    int32_t month, day, year, expected;
  };
  // The day number counts from 1 within the year: 1 March is 31 + 28 + 1 = 60, or 61 with a 29
  // February. The year 2100 is expected to count like 2024.
  for (const DayCase& c : {DayCase{3, 1, 2025, 60}, DayCase{3, 1, 2024, 61},
                           DayCase{12, 31, 2024, 366}, DayCase{12, 31, 2025, 365},
                           DayCase{3, 1, 2100, 61}, DayCase{2, 29, 2024, 60},
                           DayCase{1, 1, 2026, 1}}) {
    EXPECT_EQ(QXDNO(c.month, c.day, c.year), c.expected)
        << c.day << "/" << c.month << "/" << c.year;
  }

  // Starts at a month that "Mar" does not name, to show that a failed search leaves the number
  // alone. The search heeds case: "Mar" is not found, "MAR" is.
  int32_t month = 7;
  bool found = true;
  QXCMN("Mar", month, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(month, 7);
  QXCMN("MAR", month, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(month, 3);
  QXCMN("DEC", month, found);
  EXPECT_EQ(month, 12);

  // The text routines fill the string at the length it already has, so the caller sizes it first.
  std::string name(3, ' ');
  Status st;
  QXMNTH("05", name, st);
  EXPECT_EQ(name, "MAY");
  EXPECT_TRUE(st.blank());
  QXMNTH("13", name, st);
  EXPECT_EQ(name, "???");
  EXPECT_EQ(st, "E-Unexpected MM");
  // A month outside the table counts as an internal error, besides setting the status and printing
  // the trace.
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXMNTH)"));

  // With an error already in the status nothing more is reported.
  clear_terminal();
  Status failed("E-Earlier");
  QXMNTH("00", name, failed);
  EXPECT_EQ(name, "???");
  EXPECT_EQ(failed, "E-Earlier");
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(ClocksTest, DateAndTimeTexts) {
  set_wall_clock(at(2026, 3, 5, 14, 5, 9));
  Status st;
  std::string date(11, ' ');
  QXDATE(date, st);
  EXPECT_EQ(date, "05-MAR-2026");
  // The length picks the form: 6 characters hold the day and month, 11 add the year, and longer
  // strings are padded with blanks.
  std::string short_date(6, ' ');
  QXDATE(short_date, st);
  EXPECT_EQ(short_date, "05-MAR");
  std::string long_date(14, ' ');
  QXDATE(long_date, st);
  EXPECT_EQ(long_date, "05-MAR-2026   ");
  std::string time(8, ' ');
  QXTIME(time);
  EXPECT_EQ(time, "14:05:09");
  std::string release(70, ' ');
  RELINF(release);
  EXPECT_EQ(release, fixed("<QUORLAX  Release 11.0-001   November 2011>", 70));
  // The same release as a number, to be kept in step with the "11.0-001" of the text above.
  EXPECT_EQ(qxruni(run_integer::release_integer), 110001);
  EXPECT_TRUE(st.blank());

  // Before the clock gives a month, the date keeps its question marks.
  set_wall_clock(at(2026, 13, 5, 0, 0, 0));
  // An error already in the status keeps the call from reporting the bad month.
  Status quiet("E-Earlier");
  QXDATE(date, quiet);
  EXPECT_EQ(date, "05-?\?\?-2026");

  // The system clock gives a plausible date.
  use_system_clock();
  QXDATE(date, st);
  // The day is not known in advance, so just the separators and the year, which starts at index 7,
  // are checked.
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[6], '-');
  EXPECT_GE(std::atoi(date.substr(7).c_str()), 2024);
}

TEST_F(ClocksTest, DateAndTimeTextLengths) {
  set_wall_clock(at(2026, 3, 5, 14, 5, 9));
  struct LengthCase {
    std::size_t length;
    bool e_on_entry;
    bool stopping;
    const char* status;  // nullptr: success
  };
  // The full text takes 26 characters, yet 39 is refused and 40 accepted. Below 26 the message is
  // "too short", but with an error on entry or while stopping even length 20 gives the general
  // length message.
  for (const LengthCase& c : {LengthCase{40, false, false, nullptr},
                              LengthCase{45, false, false, nullptr},
                              LengthCase{30, false, false, "E-LEN(TMDATE) problem"},
                              LengthCase{39, false, false, "E-LEN(TMDATE) problem"},
                              LengthCase{20, false, false, "E-TMDATE too short"},
                              LengthCase{25, false, false, "E-TMDATE too short"},
                              LengthCase{26, false, false, "E-LEN(TMDATE) problem"},
                              LengthCase{20, true, false, "E-LEN(TMDATE) problem"},
                              LengthCase{20, false, true, "E-LEN(TMDATE) problem"}}) {
    SCOPED_TRACE(c.length);
    // The record is shared by the cases, and each refused one expects a count of exactly 1.
    qxbas1().internal_error = 0;
    QXSSTP(c.stopping);
    Status st(c.e_on_entry ? "E-Earlier" : "");
    std::string text(c.length, ' ');
    QXTDC(text, st);
    if (c.status == nullptr) {
      EXPECT_TRUE(st.blank());
      EXPECT_EQ(text, fixed("at 14:05:09 on 05-MAR-2026", c.length));
    } else {
      // The length message replaces even an "E-Earlier" given on entry, whereas QXMNTH leaves such
      // a text in place.
      EXPECT_EQ(st, c.status);
      EXPECT_EQ(qxbas1().internal_error, 1);
    }
  }
}

// ---- Elapsed time --------------------------------------------------------------

struct ElapsedCase {
  // The two clock settings: the start point is taken at the first, and the elapsed time is worked
  // out at the second.
  ClockReading start, end;
  const char* time_text;  // as returned, trailing blanks included
  int32_t seconds;
};

TEST_F(ClocksTest, ElapsedTimeTable) {
  // Units that are zero are left out, but the comma and blank after the last one printed stay:
  // 3600 seconds give " 1 hours, ". One of each unit is 86400 + 3600 + 60 + 1 = 90061. From June
  // 2023 to June 2025 there are 365 + 366 = 731 days, because 29 February 2024 lies between.
  const ElapsedCase cases[] = {
      {at(2026, 3, 5, 10, 0, 0), at(2026, 3, 5, 10, 0, 0), "less than one second.", 0},
      {at(2026, 3, 5, 10, 0, 0), at(2026, 3, 5, 10, 0, 59), "59 seconds.", 59},
      {at(2026, 3, 5, 10, 0, 0), at(2026, 3, 5, 11, 0, 0), " 1 hours, ", 3600},
      {at(2026, 3, 5, 10, 0, 0), at(2026, 3, 6, 11, 1, 1),
       "   1 days,  1 hours,  1 minutes,  1 seconds.", 90061},
      {at(2026, 3, 5, 10, 0, 0), at(2026, 3, 5, 11, 2, 3), " 1 hours,  2 minutes,  3 seconds.",
       3723},
      // Across the turn of a year, and of a leap year.
      {at(2025, 12, 31, 23, 59, 50), at(2026, 1, 1, 0, 0, 10), "20 seconds.", 20},
      {at(2024, 12, 31, 23, 59, 50), at(2025, 1, 1, 0, 0, 10), "20 seconds.", 20},
      {at(2024, 2, 28, 12, 0, 0), at(2024, 3, 1, 12, 0, 0), "   2 days, ", 2 * 86400},
      {at(2023, 6, 1, 0, 0, 0), at(2025, 6, 1, 0, 0, 0), " 731 days, ", 731 * 86400},
  };
  for (const ElapsedCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    Status st;
    set_wall_clock(c.start);
    int32_t y = 0, d = 0, s = 0;
    // Takes the current clock as a point: the year, the day number in it and the seconds since
    // midnight. The clock has to be set before the call.
    QXIELAPS(y, d, s, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(y, c.start.year);
    EXPECT_EQ(s, c.start.hour * 3600 + c.start.minute * 60 + c.start.second);
    set_wall_clock(c.end);
    int32_t ny = 0, nd = 0, ns = 0;
    QXIELAPS(ny, nd, ns, st);
    // Works on two points alone, so it checks the arithmetic apart from the text that QXRELAPS2
    // builds.
    EXPECT_EQ(elapsed_seconds(y, d, s, ny, nd, ns), c.seconds);
    std::string text(80, ' ');
    int32_t length = 0;
    clear_terminal();
    // Gets just the start point and reads the clock itself for the end, so the clock must still
    // stand at c.end here.
    QXRELAPS2(" Total elapsed time is:", "", "", "", y, d, s, text, length, st);
    EXPECT_TRUE(st.blank());
    // The length counts the trailing blank of texts such as " 1 hours, ", 10 characters in all;
    // the rest of the 80 is padding.
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.time_text);
    EXPECT_EQ(text, fixed(c.time_text, 80));
    ASSERT_EQ(terminal_lines().size(), 1u);
    // Both sides are trimmed because a time text may end in a blank, which this comparison is not
    // about.
    EXPECT_EQ(test::trimmed(terminal_lines())[0],
              test::trimmed({std::string("  Total elapsed time is: ") + c.time_text})[0]);
  }
}

TEST_F(ClocksTest, ElapsedLineLayout) {
  set_wall_clock(at(2026, 3, 5, 10, 0, 0));
  Status st;
  int32_t y, d, s;
  QXIELAPS(y, d, s, st);
  set_wall_clock(at(2026, 3, 5, 11, 2, 3));
  QXRELAPS(" Total elapsed time is:", "", "", "", y, d, s, st);
  EXPECT_EQ(terminal_lines(),
            Lines{"  Total elapsed time is:  1 hours,  2 minutes,  3 seconds."});

  // A 60-character label and a 44-character time text: two lines.
  set_wall_clock(at(2026, 3, 6, 11, 1, 1));
  clear_terminal();
  const std::string label = " " + std::string(59, 'L');
  // The start point is still 10:00:00 on 5 March, so the new clock gives one of each unit.
  QXRELAPS(label, "", "", "", y, d, s, st);
  EXPECT_EQ(terminal_lines(),
            (Lines{" " + label, "   " + std::string("   1 days,  1 hours,  1 minutes,  1 seconds.")}));

  // Texts before the label are lines of their own, blank ones included.
  clear_terminal();
  // The last text that is not blank is the label that takes the time. The blank one before it gets
  // a line, the blank one after it prints nothing.
  QXRELAPS(" First text", "", " Time so far:", "", y, d, s, st);
  EXPECT_EQ(test::trimmed(terminal_lines()),
            (Lines{"  First text", "",
                   "  Time so far:    1 days,  1 hours,  1 minutes,  1 seconds."}));
  EXPECT_TRUE(st.blank());
}

TEST_F(ClocksTest, ElapsedSecondsGoToTheReportFile) {
  std::string desc = "REPORT";
  int32_t unit = 0;
  Status st;
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  const auto path = temp_dir() / "run.rpt";
  ASSERT_EQ(io::open(unit, path.string(), how), 0);
  // From here on the unit is the report file, so it has to be open before the elapsed time is
  // printed.
  QXSRPT(true, unit);

  set_wall_clock(at(2026, 3, 5, 10, 0, 0));
  int32_t y, d, s;
  QXIELAPS(y, d, s, st);
  set_wall_clock(at(2026, 3, 5, 11, 2, 3));
  QXRELAPS(" Total elapsed time is:", "", "", "", y, d, s, st);
  // Of these three calls the first alone adds to the report. This one has another label, and in
  // the next the label is "x", since it is the last text that is not blank.
  QXRELAPS(" Elapsed time of the step:", "", "", "", y, d, s, st);
  QXRELAPS(" Total elapsed time is:", "x", "", "", y, d, s, st);
  EXPECT_TRUE(st.blank());
  // Closed before it is read back, so that what was written is in the file.
  ASSERT_EQ(io::close(unit), 0);
  std::ifstream in(path);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // 10:00:00 to 11:02:03 is 3600 + 2 * 60 + 3 = 3723 seconds, on a single line.
  EXPECT_EQ(content, "TotalElapsedSeconds = 3723\n");
}

TEST_F(ClocksTest, ClockPointQuietRule) {
  // A clock that gives no month: not quiet, the error is reported and the
  // point stays unset.
  set_wall_clock(at(2026, 13, 5, 1, 2, 3));
  Status st;
  // Zeros on entry show that the -1 values below are written by the call and not left over.
  int32_t y = 0, d = 0, s = 0;
  QXIELAPS(y, d, s, st);
  EXPECT_EQ(st, "E-Unexpected MM");
  EXPECT_EQ(y, -1);
  EXPECT_EQ(d, -1);
  EXPECT_EQ(s, -1);
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXIELAPS)"));

  // Quiet (an error on entry): nothing is written and the point is made of
  // what the clock gave.
  clear_terminal();
  Status failed("E-Earlier");
  QXIELAPS(y, d, s, failed);
  EXPECT_EQ(failed, "E-Earlier");
  EXPECT_EQ(y, 2026);
  // 01:02:03 is 3600 + 120 + 3 = 3723 seconds since midnight; the bad month does not affect this
  // part or the year.
  EXPECT_EQ(s, 3723);
  EXPECT_TRUE(terminal_lines().empty());

  // Quiet while stopping, too.
  QXSSTP(true);
  // With a blank status it is the stopping state alone that keeps the call quiet.
  Status blank;
  QXIELAPS(y, d, s, blank);
  EXPECT_TRUE(terminal_text().find("QXIELAPS") == std::string::npos);
  EXPECT_EQ(y, 2026);
}

TEST_F(ClocksTest, CpuTime) {
  EXPECT_FALSE(qxbas1().cpu_measured);
  // Negative, so a value that QXCPU did not set would fail the check against zero.
  float first = -1, second = -1;
  QXCPU(first);
  // Volatile keeps the compiler from dropping the loop, whose purpose is to use CPU time between
  // the readings.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
  QXCPU(second);
  EXPECT_TRUE(qxbas1().cpu_measured);
  EXPECT_GE(first, 0.0f);
  // Equality is allowed, since the clock may be too coarse to show the work.
  EXPECT_GE(second, first);
}

// ---- RTOCH -------------------------------------------------------------------------

TEST_F(ClocksTest, RealToTextTable) {
  struct EditCase {
    float value;
    int32_t decimals;
    std::size_t length;
    const char* text;
  };
  // The last column is kept apart: "*" marks a value of exactly zero, while 1.234e-5, which merely
  // rounds to 0.000, ends in a blank. -0.25 in 5 characters drops its leading zero to fit. Large
  // values turn to the exponent form, where 0.96e7 with one decimal rounds up to 0.1E+08. If that
  // does not fit either, the sign and asterisks fill the field.
  for (const EditCase& c : {
           EditCase{3.14159f, 2, 8, "   3.14 "},
           EditCase{-1.0e9f, 1, 9, "-0.1E+10 "},
           EditCase{0.0f, 1, 9, "     0.0*"},
           EditCase{0.0f, 0, 4, " 0.*"},
           EditCase{512.0f, 1, 9, "   512.0 "},
           EditCase{-2.5f, 1, 9, "    -2.5 "},
           EditCase{0.25f, 2, 6, " 0.25 "},
           EditCase{-0.25f, 2, 5, "-.25 "},
           EditCase{1.0e7f, 1, 9, " 0.1E+08 "},
           EditCase{0.96e7f, 1, 9, " 0.1E+08 "},
           EditCase{1.234e-5f, 3, 12, "      0.000 "},
           EditCase{-1.234e7f, 3, 12, " -0.123E+08 "},
           EditCase{1.0e20f, 0, 5, "+*** "},
           EditCase{-123456.0f, 1, 6, "-**** "},
       }) {
    SCOPED_TRACE(c.value);
    // Filled with "#", so a position that RTOCH left unwritten would show in the comparison.
    std::string text(c.length, '#');
    Status st;
    RTOCH(c.value, c.decimals, text, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(text, c.text);
  }

  std::string text(5, ' ');
  Status st;
  // Three decimals are refused in a field of 5 characters. Neither this error nor the negative
  // count below is recorded as an internal one.
  RTOCH(1.0f, 3, text, st);
  EXPECT_EQ(st, "E-NDEC too large");
  Status st2;
  RTOCH(1.0f, -1, text, st2);
  EXPECT_EQ(st2, "E-NDEC too small");
  EXPECT_EQ(qxbas1().internal_error, 0);
}

// ---- QXHMEM ---------------------------------------------------------------------

// Test allocators: grant requests up to a limit, count what is held.
std::size_t g_limit = 0;
// Whether a request for zero bytes succeeds; g_limit does not govern those.
bool g_grant_empty = true;
// Makes a release report failure; it is still counted as done.
bool g_release_fails = false;
// Grants minus releases, so zero after a probe means that each grant was handed back once.
int g_held = 0;
// Its address stands for each granted block, so limits of gigabytes cost no memory. Nothing may be
// written through it beyond one byte.
char g_block;

void* limited_allocate(std::size_t bytes) {
  // The limit holds for a single request and not for the sum held. With g_limit at 0 an empty
  // request is the one kind that can succeed.
  if (bytes == 0 ? !g_grant_empty : bytes > g_limit) return nullptr;
  ++g_held;
  return &g_block;
}

bool counting_release(void*, std::size_t) {
  --g_held;
  return !g_release_fails;
}

class MemoryProbeTest : public test::StartedTest {
 protected:
  // The globals outlive a test, so they are reset here, or one test's limit or failing release
  // would carry over into the next.
  void SetUp() override {
    StartedTest::SetUp();
    g_limit = 0;
    g_grant_empty = true;
    g_release_fails = false;
    g_held = 0;
    probe_allocator().allocate = &limited_allocate;
    probe_allocator().release = &counting_release;
  }
};

TEST_F(MemoryProbeTest, OnlyEmptyRequestsGranted) {
  Status st;
  float mb = -1;
  QXHMEM("at the start", mb, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(mb, 0.0f);
  // The number has the form RTOCH gives with one decimal in 9 characters, whose "*" marks an exact
  // zero.
  EXPECT_EQ(terminal_lines(),
            (Lines{"  ", "  (Are approx      0.0* Mb of allocatable memory available",
                   "  at the start.)"}));
  EXPECT_EQ(g_held, 0);
}

TEST_F(MemoryProbeTest, NothingGrantedEndsToo) {
  // Even the empty request fails now, and the probe must still end and answer 0 without an error.
  g_grant_empty = false;
  Status st;
  float mb = -1;
  QXHMEM("at the end", mb, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(mb, 0.0f);
  EXPECT_EQ(g_held, 0);
}

TEST_F(MemoryProbeTest, FindsTheLimitWithinTenMegabytes) {
  // 3000 MB is more than 2^31 bytes, so that case also needs byte counts wider than 32-bit signed
  // integers.
  for (std::size_t limit_mb : {1u, 37u, 512u, 3000u}) {
    SCOPED_TRACE(limit_mb);
    g_limit = limit_mb * 1048576;
    clear_terminal();
    Status st;
    float mb = 0;
    QXHMEM("at the start", mb, st);
    EXPECT_TRUE(st.blank());
    EXPECT_LE(mb, static_cast<float>(limit_mb));
    // The answer may fall short by up to 10 MB but may not exceed the limit. For 1 MB the lower
    // bound is negative, so an answer of 0 would pass.
    EXPECT_GE(mb, static_cast<float>(limit_mb) - 10.0f);
    EXPECT_EQ(g_held, 0);
    ASSERT_EQ(terminal_lines().size(), 3u);
    // Just the fixed start is compared, since the number depends on where the search stops.
    EXPECT_EQ(terminal_lines()[1].substr(0, 14), "  (Are approx ");
  }
  // The whole range granted: the largest count is tried twice and taken.
  g_limit = std::size_t{1} << 40;
  Status st;
  float mb = 0;
  QXHMEM("at the start", mb, st);
  // The largest count is 2147483644 units of 4 bytes, 16 bytes short of 8192 MB, which prints as
  // 8192.0. The limit of 2^40 bytes is well above that.
  EXPECT_NEAR(mb, 4.0 * 2147483644.0 / 1048576.0, 1.0);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  (Are approx   8192.0 Mb of allocatable memory available"));
}

TEST_F(MemoryProbeTest, FailedReleases) {
  g_limit = 64 * 1048576;
  g_release_fails = true;
  Status st;
  float mb = -1;
  QXHMEM("at the start", mb, st);
  EXPECT_EQ(st, "E-Error deallocating");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(banner_in(terminal_text()));
  // After a failed release the size is not printed.
  EXPECT_EQ(terminal_text().find("Are approx"), std::string::npos);
  EXPECT_EQ(g_held, 0);

  // A status that already holds a text is left as it is.
  clear_terminal();
  // A warning is enough to silence the report. The releases still fail here, but neither a message
  // nor the size appears.
  Status warned("W-Earlier warning");
  QXHMEM("at the start", mb, warned);
  EXPECT_EQ(warned, "W-Earlier warning");
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(MemoryProbeTest, SystemAllocator) {
  // The system's probe maps memory without touching it; its answer is at
  // least the megabyte it starts with.
  probe_allocator() = ProbeAllocator();
  Status st;
  float mb = 0;
  QXHMEM("at the start", mb, st);
  EXPECT_TRUE(st.blank());
  // A lower bound alone, as the amount depends on the machine.
  EXPECT_GE(mb, 1.0f);
}

}  // namespace
}  // namespace morvick
