// Named records of the run environment.  Each is one struct in the process
// context (runenv/context.h); member initialisers are the load values.
//
//   qxrcon(run_control::output_state) = 'b';  // a position of the run-control string
//   qxruni(run_integer::log_unit) = unit;      // a run integer
//
// Who reads and writes the positions and the run integers is said in
// runenv/run_control.h; start-up fills them before anything else runs.
#ifndef MORVICK_RUNENV_RUN_RECORDS_H
#define MORVICK_RUNENV_RUN_RECORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
// start-up sets every position to '?' and then the defaults.  The whole
// string is for start-up's fill and the settings of several characters;
// one setting is read and written at its named position (qxrcon).
struct QXRUN {
  static constexpr std::size_t kLength = 128;
  std::string QXRCON = std::string(kLength, ' ');
};

inline QXRUN& qxrun() { return ctx().part<QXRUN>(); }

// A position of the run-control string (counted from 1), one of those
// named in run_control below: qxrcon takes no bare number.
class RunControlPosition {
 public:
  explicit constexpr RunControlPosition(std::size_t position) : position_(position) {}
  constexpr std::size_t position() const { return position_; }
  // Its offset in QXRCON.
  constexpr std::size_t offset() const { return position_ - 1; }

 private:
  std::size_t position_;
};

// The positions of the run-control string that have a setting, named for
// it (the letters are those of its setter and getter, runenv/run_control.h);
// the others are not used and keep '?'.
namespace run_control {
inline constexpr RunControlPosition recovery{1};        // 'r' recovery mode, 'n' batch
inline constexpr RunControlPosition program_kind{2};    // one letter
inline constexpr RunControlPosition unread3{3};         // 'c' or 'n'; nothing reads it
inline constexpr RunControlPosition full_prompts{5};    // 'f' full, 'b' brief
inline constexpr RunControlPosition command_file{7};    // 'y' a Command file is in use
inline constexpr RunControlPosition silent{8};          // 's' output to the LOG only
inline constexpr RunControlPosition stored_input{9};    // 'u', 'a' answers from a file, 'n'
inline constexpr RunControlPosition test_record_layout{10};     // 'y' test binary files
inline constexpr RunControlPosition store_inputs{11};           // 'y' answers stored
inline constexpr RunControlPosition convert_record_layout{12};  // 'Y', 'y' convert, 'n'
inline constexpr RunControlPosition echo_headers{13};           // 'y' on, 'n' off, 'l' local
inline constexpr RunControlPosition echo_file_names{15};        // 'y' full names echoed
inline constexpr RunControlPosition duplicate_headers_policy{16};  // 'd', 'k', 'w', 'i'
inline constexpr RunControlPosition echo_creation_info{17};        // 'y' echoed
inline constexpr RunControlPosition duplicate_headers_found{18};   // 'y' on some file
inline constexpr RunControlPosition output_state{19};     // 'n' terminal, 'l' LOG, 'b' both
inline constexpr RunControlPosition delete_on_success{20};  // 'y' a file is registered
inline constexpr RunControlPosition stopping{21};           // 'y' the stop has begun
inline constexpr RunControlPosition delete_on_error{22};    // 'y' a file is registered
inline constexpr RunControlPosition report_file{23};        // 'y' a report file is written
inline constexpr RunControlPosition write_error_reported{25};  // 'y'; nothing reads it
}  // namespace run_control

// The letter at a position of the run-control string.
inline char& qxrcon(RunControlPosition at) { return qxrun().QXRCON[at.offset()]; }

// A setting of several characters: its first position and its length.
struct RunControlField {
  RunControlPosition first;
  std::size_t length;
};

namespace run_control {
// The two-letter abbreviation of the build's compiler code (27-28).
inline constexpr RunControlField compiler_code{RunControlPosition{27}, 2};
// The program name, upper case (31-38).
inline constexpr RunControlField program_name{RunControlPosition{31}, 8};
}  // namespace run_control

// The characters of a field of the run-control string.
inline std::string_view run_control_text(RunControlField field) {
  return std::string_view(qxrun().QXRCON).substr(field.first.offset(), field.length);
}
// Puts text, cut or blank-padded to the field's length, into the field.
inline void set_run_control_text(RunControlField field, std::string_view text) {
  qxrun().QXRCON.replace(field.first.offset(), field.length, fixed(text, field.length));
}

// The 50 run integers: units of the Stored-input, store-inputs, LOG and
// report files, the warning count, the release integers, the start date.
// Zero at load; start-up sets them all to -1.
struct QXRUNI {
  std::array<int32_t, 50> value{};
};

// A run integer (counted from 1), one of those named in run_integer
// below: qxruni takes no bare number.
class RunIntegerIndex {
 public:
  explicit constexpr RunIntegerIndex(std::size_t index) : index_(index) {}
  // Its offset in QXRUNI::value.
  constexpr std::size_t offset() const { return index_ - 1; }

 private:
  std::size_t index_;
};

// The run integers that hold something, named for it, with the routines
// that write and read them; the others are not used and keep -1.
namespace run_integer {
inline constexpr RunIntegerIndex stored_input_unit{1};  // QXSSTI, QXSTI
inline constexpr RunIntegerIndex store_inputs_unit{2};  // QXSSIF, QXSIF
inline constexpr RunIntegerIndex log_unit{3};           // QXSLOG, QXLOG, the line writer
inline constexpr RunIntegerIndex warning_count{4};      // QXWRN
inline constexpr RunIntegerIndex report_unit{5};        // QXSRPT, QXRPT
// The units given with the files to delete at the end (QXDFRO); -1000
// when none is registered.
inline constexpr RunIntegerIndex delete_on_success_unit{6};
inline constexpr RunIntegerIndex delete_on_error_unit{7};
// The release integer of the run-time libraries: RELINF writes it, the
// writers and checkers of program information read it after RELINF.
inline constexpr RunIntegerIndex release_integer{14};
inline constexpr RunIntegerIndex program_version{15};   // QXSPVI, QXPVI
// The start date, written by start-up: the day of the year (read by the
// maker of temporary names for converted copies) and the year.
inline constexpr RunIntegerIndex start_day{49};
inline constexpr RunIntegerIndex start_year{50};
}  // namespace run_integer

// The value of a run integer.
inline int32_t& qxruni(RunIntegerIndex at) { return ctx().part<QXRUNI>().value[at.offset()]; }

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
