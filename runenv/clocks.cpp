// Dates, times of day, elapsed and processor time, the release text.
#include "runenv/clocks.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The clock of the run: the system's unless a test fixed it.
struct WallClock {
  // False in a new context, so a run reads the system's clock and `now` counts for nothing until
  // set_wall_clock() fills it.
  bool fixed = false;
  ClockReading now{};
};

constexpr std::string_view kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Days before the first of each month in a common year. Users add the leap day themselves for
// months after February.
constexpr int32_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr std::size_t kDateLength = 11;
constexpr std::size_t kTimeLength = 8;
constexpr std::string_view kTotalLabel = " Total elapsed time is:";

// The quiet rule of the clock routines: a failure of a call inside them is
// traced only when the status was not "E" on entry and the program is not
// stopping.
struct Quiet {
  // Settled once, at construction: build the object before the first call that can change the
  // status, or a new failure would look like an old one and go untraced.
  bool quiet;
  explicit Quiet(const Status& st) : quiet(st.failed() || QXISTP()) {}
  // True when the routine must stop: the status is "E" and it is not quiet
  // (the trace is written).
  bool stop(const Status& st, std::string_view routine) const {
    if (!st.failed() || quiet) return false;
    PERET(routine);
    return true;
  }
};

// Two digits, a leading blank written as '0'.
void two_digits(int32_t v, char* out) {
  char buf[16];
  // The remainder keeps the number to two digits and the sign is dropped: 7 gives " 7" and then
  // "07", 123 gives "23", -5 gives "05".
  std::snprintf(buf, sizeof buf, "%2d", static_cast<int>(v % 100 < 0 ? -(v % 100) : v % 100));
  out[0] = buf[0] == ' ' ? '0' : buf[0];
  out[1] = buf[1];
}

// The date text of a reading (QXDATE's steps after the clock is read).
void date_of(const ClockReading& r, std::string& date, Status& st) {
  fassign(date, "?\?-?\?\?-?\?\?\?");
  const Quiet q(st);
  char mm[2];
  two_digits(r.month, mm);
  // A month outside 1..12 gives "???"; QXMNTH reports it unless quiet.
  std::string name(3, ' ');
  // The test is on the number, not on its two digits, because 101 would be cut to "01" and pass
  // for January.
  if (r.month < 1 || r.month > 12) {
    QXMNTH("?\?", name, st);
  } else {
    QXMNTH(std::string_view(mm, 2), name, st);
  }
  if (q.stop(st, "QXDATE")) return;
  char text[kDateLength];
  two_digits(r.day, text);
  text[2] = '-';
  std::copy_n(name.data(), 3, text + 3);
  text[6] = '-';
  char year[16];
  // The clamp keeps the year to four characters, the number copied below.
  std::snprintf(year, sizeof year, "%4d", static_cast<int>(std::clamp(r.year, 0, 9999)));
  if (year[0] == ' ') year[0] = '0';
  std::copy_n(year, 4, text + 7);
  // A status of its own, so a failure of the case change does not reach the caller.
  Status own;
  KRTRCS(std::span<char>(text + 3, 3), "UPPER", own);
  fassign(date, std::string_view(text, kDateLength));
}

void time_of(const ClockReading& r, std::string& time) {
  fassign(time, "?\?:?\?:?\?");
  char text[kTimeLength];
  two_digits(r.hour, text);
  text[2] = ':';
  two_digits(r.minute, text + 3);
  text[5] = ':';
  two_digits(r.second, text + 6);
  fassign(time, std::string_view(text, kTimeLength));
}

// Whole years divisible by 4 in [0, y), for any integer y.
int64_t leap_years_before(int64_t y) {
  // Zero itself counts: y = 4 gives 1 (year 0) and y = 5 gives 2 (years 0 and 4). Below zero the
  // count is negative, -5 giving -1 for year -4, so the difference of two results is right across
  // zero as well.
  const int64_t q = y >= 0 ? (y + 3) / 4 : -((-y) / 4);
  return q;
}

}  // namespace

// ---- The wall clock ------------------------------------------------------------

ClockReading read_wall_clock() {
  const WallClock& c = ctx().part<WallClock>();
  if (c.fixed) return c.now;
  const time_t t = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&t, &local);
  ClockReading r;
  // tm_year counts from 1900 and tm_mon from 0.
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = std::min(local.tm_sec, 59);  // a leap second reads as 59
  return r;
}

void set_wall_clock(const ClockReading& now) {
  WallClock& c = ctx().part<WallClock>();
  c.fixed = true;
  c.now = now;
}

// The fixed reading stays stored but is no longer used.
void use_system_clock() { ctx().part<WallClock>().fixed = false; }

// ---- Dates and times ---------------------------------------------------------------

void QXDATE(std::string& date, Status& st) { date_of(read_wall_clock(), date, st); }

void QXTIME(std::string& time) { time_of(read_wall_clock(), time); }

void QXTDC(std::string& text, Status& st) {
  const bool e_on_entry = st.failed();
  const Quiet q(st);
  // One reading gives both texts.
  const ClockReading r = read_wall_clock();
  std::string date(kDateLength, ' ');
  date_of(r, date, st);
  // date_of() has already traced the failure as QXDATE; this adds the calling routine to the
  // trace.
  if (q.stop(st, "QXTDC")) return;
  std::string time(kTimeLength, ' ');
  time_of(r, time);
  // The text itself takes 26 characters (3 + 8 + 4 + 11), but 40 are demanded all the same.
  if (text.size() >= 40) {
    fassign(text, "at " + time + " on " + date);
    return;
  }
  // Sizes 26 to 39 get the other message, as does any short text when the status was "E" on entry
  // or the program is stopping.
  const bool too_short = text.size() <= 25 && !e_on_entry && !QXISTP();
  fail_internal(too_short ? "E-TMDATE too short" : "E-LEN(TMDATE) problem", "QXTDC", st);
}

void QXMNTH(std::string_view mm, std::string& name, Status& st) {
  for (int i = 0; i < 12; ++i) {
    char digits[2];
    two_digits(i + 1, digits);
    if (fequal(mm, std::string_view(digits, 2))) {
      fassign(name, kMonths[i]);
      return;
    }
  }
  fassign(name, "???");
  if (!st.failed()) fail_internal("E-Unexpected MM", "QXMNTH", st);
}

void QXCMN(std::string_view name, int32_t& month, bool& found) {
  found = true;
  const std::string three = fixed(name, 3);
  for (int i = 0; i < 12; ++i) {
    if (three == kMonths[i]) {
      month = i + 1;
      return;
    }
  }
  found = false;
}

int32_t QXDNO(int32_t month, int32_t day, int32_t year) {
  // Keeps the table index in range: month 0 counts as January and 13 as December. The day is not
  // checked.
  const int32_t m = std::clamp(month, 1, 12);
  int32_t n = day + kDaysBefore[m - 1];
  // 5 March 2024 gives 59 + 5 + 1 = 65. QXIELAPS and elapsed_seconds() use the same leap rule;
  // change all three together, or day numbers and year lengths disagree.
  if (year % 4 == 0 && m > 2) ++n;
  return n;
}

void RELINF(std::string& text) {
  fassign(text, kReleaseText);
  qxruni(run_integer::release_integer) = kReleaseInteger;
}

// ---- Elapsed and CPU time ---------------------------------------------------------

void QXIELAPS(int32_t& year, int32_t& day, int32_t& seconds, Status& st) {
  // The three values stay -1 on each early return.
  year = day = seconds = -1;
  const Quiet q(st);
  const ClockReading r = read_wall_clock();
  std::string date(kDateLength, ' ');
  date_of(r, date, st);
  if (q.stop(st, "QXIELAPS")) return;
  int32_t month = 0;
  bool found = false;
  QXCMN(std::string_view(date).substr(3, 3), month, found);
  int32_t before = 0;
  // When quiet, an unknown month adds no days and the clock point is still filled in.
  if (found) {
    before = kDaysBefore[month - 1];
    if (r.year % 4 == 0 && month >= 3) ++before;
  } else if (!q.quiet) {
    fail_internal("E-Unexpected Month: " + date.substr(3, 3), "QXIELAPS", st);
    return;
  }
  year = r.year;
  day = before + r.day;
  // 14:05:09 gives 50400 + 300 + 9 = 50709.
  seconds = r.hour * 3600 + r.minute * 60 + r.second;
}

int32_t elapsed_seconds(int32_t start_year, int32_t start_day, int32_t start_seconds,
                        int32_t year, int32_t day, int32_t seconds) {
  // The days of the whole years from the start year up to the year before
  // the current one: 366 for a year divisible by 4, else 365.
  const int64_t years = int64_t{year} - start_year;
  const int64_t leap = leap_years_before(year) - leap_years_before(start_year);
  // From day 365 of 2023 to day 1 of 2024: 365 + 0 + (1 - 365) = 1 day. The start year's own leap
  // day is counted, the current year's is not, since its day number already holds it.
  const int64_t days = years * 365 + leap + (int64_t{day} - start_day);
  // Worked in 64 bits, because about 68 years of seconds fill an int32_t.
  const int64_t e = days * 86400 + (int64_t{seconds} - start_seconds);
  return sat32(e);
}

void QXRELAPS(std::string_view text1, std::string_view text2, std::string_view text3,
              std::string_view text4, int32_t start_year, int32_t start_day,
              int32_t start_seconds, Status& st) {
  const Quiet q(st);
  std::string time_text(80, ' ');
  int32_t length = 1;
  QXRELAPS2(text1, text2, text3, text4, start_year, start_day, start_seconds, time_text, length,
            st);
  // Nothing follows, so the answer is dropped; the call is made for its trace.
  q.stop(st, "QXRELAPS");
}

void QXRELAPS2(std::string_view text1, std::string_view text2, std::string_view text3,
               std::string_view text4, int32_t start_year, int32_t start_day,
               int32_t start_seconds, std::string& time_text, int32_t& length, Status& st) {
  fassign(time_text, "");
  length = 1;
  const Quiet q(st);
  int32_t year = -1, day = -1, seconds = -1;
  QXIELAPS(year, day, seconds, st);
  if (q.stop(st, "QXRELAPS2")) return;
  const int32_t e = elapsed_seconds(start_year, start_day, start_seconds, year, day, seconds);

  if (fequal(text1, kTotalLabel) && all_blank(text2) && all_blank(text3) && all_blank(text4)) {
    // Trouble with the report stays in this status and does not stop the elapsed time from being
    // written.
    Status own;
    bool open = false;
    int32_t unit = 0;
    QXRPT(open, unit, own);
    if (open && !own.failed())
      QXTOG('f', unit, "TotalElapsedSeconds = %i", R"(\x)", R"(\x)", " ", " ", " ", e, 0, 0.0f, 0.0f, own);
  }

  char text[96];
  std::size_t n = 0;
  // Also covers a negative time, as when the clock was set back after the start point.
  if (e < 1) {
    n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "less than one second."));
  } else {
    const int32_t d = e / 86400;
    const int32_t h = (e % 86400) / 3600;
    const int32_t m = (e % 3600) / 60;
    const int32_t s = e % 60;
    const auto add = [&](const char* format, int32_t v) {
      // n is the end of the text so far. The longest text, with 24855 days, has 45 characters, so
      // the buffer is never filled and n stays the true length.
      n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, format, v));
    };
    // Units that are zero are left out: 93784 gives 1 day, 2 hours, 3 minutes and 4 seconds, while
    // 3605 gives only hours and seconds.
    if (d >= 1) add("%4d days, ", d);
    if (h >= 1) add("%2d hours, ", h);
    if (m >= 1) add("%2d minutes, ", m);
    if (s >= 1) add("%2d seconds.", s);
  }
  // Limits n to the caller's text, so the returned length and the substr() below stay inside it.
  n = std::min(n, time_text.size());
  fassign(time_text, std::string_view(text, n));
  length = static_cast<int32_t>(n);

  // The label is the last non-blank text; the texts before it are lines of
  // their own.
  const std::string_view texts[4] = {text1, text2, text3, text4};
  // Stays -1 when all four texts are blank; then no line precedes the time and the label is empty.
  int label = -1;
  for (int i = 3; i >= 0; --i) {
    if (!all_blank(texts[i])) {
      label = i;
      break;
    }
  }
  // A blank text standing before the label is written too, as a line of its own.
  for (int i = 0; i < label; ++i) QXTOWE('t', 0, 'x', texts[i]);
  std::string_view label_text = label >= 0 ? sig(texts[label]) : std::string_view();
  const std::string_view time_part = std::string_view(time_text).substr(0, n);
  // The joining blank is not counted, so a joined line can reach 79 characters. Otherwise the time
  // goes on a second line, indented by two and cut to 78.
  if (label_text.size() + time_part.size() <= 78) {
    std::string line(label_text);
    line += ' ';
    line += time_part;
    QXTOWE('t', 0, 'x', line);
  } else {
    QXTOWE('t', 0, 'x', label_text);
    std::string line = "  ";
    line += time_part;
    if (line.size() > 78) line.resize(78);
    QXTOWE('t', 0, 'x', line);
  }
}

void QXCPU(float& seconds) {
  struct timespec t {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // Added up in double, so that rounding to float happens once, at the end.
  seconds = static_cast<float>(static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9);
  qxbas1().cpu_measured = true;
}

}  // namespace morvick
