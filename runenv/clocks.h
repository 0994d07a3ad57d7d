// Clocks, dates, elapsed and CPU time, the release text and the memory
// probe.
//
// The wall clock is read in one place (read_wall_clock): the system's local
// date and time, unless a test has set the clock in the context.  Texts are
// fixed-length: the caller sizes the output text to its declared length.
//
//   std::string date(11, ' ');
//   QXDATE(date, st);                       // "05-MAR-2026"
//   std::string when(40, ' ');
//   QXTDC(when, st);                        // "at 14:05:09 on 05-MAR-2026" + blanks
//   int32_t y, d, s;
//   QXIELAPS(y, d, s, st);                  // a clock point
//   QXRELAPS(" Total elapsed time is:", "", "", "", y, d, s, st);
#ifndef MORVICK_RUNENV_CLOCKS_H
#define MORVICK_RUNENV_CLOCKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/calls.h"
#include "runenv/status.h"

namespace morvick {

// ---- The wall clock ------------------------------------------------------

// One reading of the wall clock: the local date and the time of day.
struct ClockReading {
  int32_t year = 0;
  int32_t month = 0;   // 1..12
  int32_t day = 0;     // 1..31
  int32_t hour = 0;    // 0..23
  int32_t minute = 0;
  int32_t second = 0;
};

// The clock the run reads: the system's, or the fixed reading a test set.
ClockReading read_wall_clock();
// Fixes the clock at `now` (tests); the next reads give it until changed.
void set_wall_clock(const ClockReading& now);
// Back to the system's clock.
void use_system_clock();

// ---- Dates and times ------------------------------------------------------

// Today's date "DD-MON-YYYY", cut to date.size().
void QXDATE(std::string& date, Status& st);
// The time of day "HH:MM:SS", cut to time.size().
void QXTIME(std::string& time);
// "at HH:MM:SS on DD-MON-YYYY" padded with blanks; text.size() must be at
// least 40.
void QXTDC(std::string& text, Status& st);
// "01".."12" to "JAN".."DEC" (name keeps its declared length).
void QXMNTH(std::string_view mm, std::string& name, Status& st);
// "JAN".."DEC" (exactly, upper case) to 1..12; found false and month
// unchanged otherwise.
void QXCMN(std::string_view name, int32_t& month, bool& found);
// The day of the year; every year divisible by 4 is a leap year.
int32_t QXDNO(int32_t month, int32_t day, int32_t year);
// The release text of the libraries (cut or padded to text.size()); run
// integer 14 becomes the release integer.
void RELINF(std::string& text);

// The release text and its integer.
inline constexpr std::string_view kReleaseText = "<QUORLAX  Release 11.0-001   November 2011>";
inline constexpr int32_t kReleaseInteger = 110001;

// ---- Elapsed and CPU time ---------------------------------------------------

// The current clock point: year, day of the year, seconds since midnight.
void QXIELAPS(int32_t& year, int32_t& day, int32_t& seconds, Status& st);
// Writes texts 1 to 4 and the time elapsed since the start point.
void QXRELAPS(std::string_view text1, std::string_view text2, std::string_view text3,
              std::string_view text4, int32_t start_year, int32_t start_day,
              int32_t start_seconds, Status& st);
// The work of QXRELAPS; time_text (80 characters) and its length are
// returned too.
void QXRELAPS2(std::string_view text1, std::string_view text2, std::string_view text3,
               std::string_view text4, int32_t start_year, int32_t start_day,
               int32_t start_seconds, std::string& time_text, int32_t& length, Status& st);
// The seconds from the start point to the point now (days between them
// counted by the calendar rule of QXDNO).
int32_t elapsed_seconds(int32_t start_year, int32_t start_day, int32_t start_seconds,
                        int32_t year, int32_t day, int32_t seconds);
// The processor time used by the process so far, in seconds; marks the CPU
// time as measured.
void QXCPU(float& seconds);

// ---- Memory probe --------------------------------------------------------------

// How the memory probe allocates: one request for `bytes` (0 is a valid
// request) that answers nullptr when refused; release answers false when
// the block could not be given back.  Both start as the system's
// allocator, which maps memory without touching it; tests put doubles here
// (the record is in the context, so a reset brings the system's back).
struct ProbeAllocator {
  ProbeAllocator();
  Call<void*(std::size_t bytes)> allocate;
  Call<bool(void* block, std::size_t bytes)> release;
};
ProbeAllocator& probe_allocator();

// Probes how much memory can still be allocated and writes the two-line
// report ending with the note.
void QXHMEM(std::string_view note, float& megabytes, Status& st);
// The value with the given decimals in text.size() characters: fixed or
// exponent form in the first size()-1 characters.
void RTOCH(float value, int32_t decimals, std::string& text, Status& st);

}  // namespace morvick

#endif
