// Named records of the run environment.  Each is one struct in the process
// context (runenv/context.h); member initialisers are the load values.
//
//   qxrcon(19) = 'b';       // position 19 of the run-control string
//   qxruni(3) = unit;       // run integer 3
//
// Only the setters and getters of runenv/run_control.h touch the
// run-control positions; start-up fills them before anything else runs.
#ifndef MORVICK_RUNENV_RUN_RECORDS_H
#define MORVICK_RUNENV_RUN_RECORDS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "runenv/fixed_text.h"
#include "runenv/text_array.h"

namespace morvick {

// Process-wide flags of the run environment.
struct QXBAS1 {
  int32_t internal_error = 0;      // set by QXPGER, never cleared; exit code 4
  // Above 0 while a caller goes on past an internal error it has taken
  // over (ScopedInternalErrorSuppression): QXPGER then neither writes its
  // banner nor sets the flag.
  int32_t internal_errors_suppressed = 0;
  int32_t integer_overflow = 0;    // set by QXINTOP / QXRINTOP
  int32_t arith_fatal = 0;         // arithmetic problems are fatal
  int32_t arith_count = 0;         // arithmetic problems reported so far

  // Header Array settings (the per-unit Header Array flag is in the unit
  // table).  Set by the basic options and the Command file's options, read
  // by every Header Array writer and reader.
  bool sparse_write = true;        // real arrays may be written sparse (SPSE)
  float sparse_density = 0.4f;     // ... when at most this share is nonzero
  bool sparse_echo = false;        // report each sparse write and read
  char write_ha_v2 = 'n';          // WriteHAV2Char: 'n' never, 'y' when needed, 'a' always

  // The sparse solver's settings from the Command file: compressions in
  // its analysis ("yes", "few", "no ") and how fast its work arrays grow
  // ("slow", "medium", "fast", "veryfast"; 8 characters).
  std::string ma48_compress = "no ";
  std::string mmnz_increase = "fast    ";

  // The run's start point for the elapsed time (year, day of the year,
  // seconds since midnight), set by start-up; -1 until set.
  int32_t start_year = -1;
  int32_t start_day = -1;
  int32_t start_seconds = -1;
  bool cpu_measured = false;       // QXCPU has been called

  // What the command line set (QXPCML, runenv/command_line.h).  The
  // maxima are set by the main program before start-up; the lists hold
  // 512-character texts, entry i-1 for item i.
  std::string command_line = std::string(1024, ' ');
  bool sti_given = false;
  std::string sti_name = std::string(512, ' ');
  bool cmf_given = false;
  std::string cmf_name = std::string(512, ' ');
  bool log_given = false;
  bool lon_given = false;
  std::string log_name = std::string(512, ' ');
  int32_t in_count = 0;
  TextArray in_names;
  int32_t out_count = 0;
  TextArray out_names;
  int32_t extra_count = 0;
  TextArray extra_words;
  int32_t max_in = 0;
  int32_t max_out = 0;
  int32_t max_extra = 0;

  // The current folder and the program's full path, found by start-up
  // (QXPNCD) and written to the report file by the stop.
  bool directory_known = false;
  std::string directory = std::string(512, ' ');
  bool exe_known = false;
  std::string exe_path = std::string(512, ' ');

  // The write types ("ha" Header Array headers, "4b" header records and
  // chunk-record lists) of the run's new Solution-type files (Solution,
  // SLC, UDC, AVC, CVL), Equations files and Environment files.  The run
  // set-up sets all three to "4b" when debug option 184 is on.
  std::string solution_write_type = "ha";
  std::string equations_write_type = "ha";
  std::string environment_write_type = "ha";

  // The sparse solver's work file (NZWKFILE); a servant keeps it in its
  // own folder.
  std::string NZWKFILE = fixed("qxxxx.w5k", 512);

  // How the sparse LU work arrays grow: the MA48 compression mode ("yes",
  // "few", "no"; 3 characters) and the MMNZ increase rate ("slow",
  // "medium", "fast", "veryfast"; 8 characters).  The Command file's
  // options set them; the enlargement may change them for the rest of
  // the run.
  std::string CompressMA48 = "no ";
  std::string IncreaseMMNZRateMA48 = "fast    ";
};

// Defined out of line: the record's construction and destruction, with
// under the sanitizers the check data of each of its members, are then
// compiled once, not once in every file that reads the record.
QXBAS1& qxbas1();

// The run-control string: 128 positions, one letter each.  Blank at load;
// start-up sets every position to '?' and then the defaults.
struct QXRUN {
  static constexpr std::size_t kLength = 128;
  std::string QXRCON = std::string(kLength, ' ');
};

inline QXRUN& qxrun() { return ctx().part<QXRUN>(); }
// Position pos (1..128) of the run-control string.
inline char& qxrcon(int pos) { return qxrun().QXRCON[static_cast<std::size_t>(pos - 1)]; }

// The 50 run integers: units of the Stored-input, store-inputs, LOG and
// report files, the warning count, the release integers, the start date.
// Zero at load; start-up sets them all to -1.
struct QXRUNI {
  std::array<int32_t, 50> value{};
};

// Run integer index (1..50).
inline int32_t& qxruni(int index) {
  return ctx().part<QXRUNI>().value[static_cast<std::size_t>(index - 1)];
}

// Debug options DEBG(1..400), set by the command line and the Command
// file; nonzero means on.
struct KVDEBG {
  std::array<int32_t, 400> DEBG{};
};

// Debug option i (1..400).
inline int32_t& debg(int i) {
  return ctx().part<KVDEBG>().DEBG[static_cast<std::size_t>(i - 1)];
}

}  // namespace morvick

#endif
