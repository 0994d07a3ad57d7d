// Small helpers shared by the readers and writers of arrays and their data
// records (character blocks, matrix records, set-element records).
#ifndef MORVICK_DATAFILES_RECORD_CHECKS_H
#define MORVICK_DATAFILES_RECORD_CHECKS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "datafiles/array_descriptions.h"
#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

// The four blanks that open every data record of an array.
inline constexpr std::string_view kBlanks4 = "    ";

// Whether a record's count krec is one less than previous, the count of the
// record before it: the records of an array count down to 1.  Taken in 64
// bits, as both are read off a file and may lie anywhere in the 32-bit
// range.
inline bool counts_down(int32_t krec, int32_t previous) {
  return int64_t{krec} == int64_t{previous} - 1;
}

// TSTLEI for 64-bit values: a <= b, else the coded check fails with code.
void check_not_greater(int64_t a, int64_t b, std::string_view code, Status& st);

// TSTEQI for 64-bit values.
void check_equal(int64_t a, int64_t b, std::string_view code, Status& st);

// The last line of the report of an array too large for the caller's
// storage: the program's parameters may be raised.  False when writing it
// failed (traced under routine).
bool explain_parameters(std::string_view routine, Status& st);

// A matrix on the file on unit whose rows and columns differ from those the
// caller asked for (nrows, ncols): the report, its first line naming the
// header, on_file the text before the file's sizes, and the failure
// "E-SIZES DO NOT MATCH" naming the file (fail_naming_file).
void matrix_sizes_differ(int32_t unit, std::string_view header, std::string_view on_file, int32_t file_rows,
                         int32_t file_cols, int32_t nrows, int32_t ncols,
                         std::string_view routine, Status& st);

// One check of a routine's arguments: low <= high, else TSTLEI's failure
// with code.
struct ArgumentCheck {
  int32_t low;
  int32_t high;
  std::string_view code;
};
// The checks in turn; the first that fails is traced under routine.
// Answers whether all hold.
bool arguments_hold(std::initializer_list<ArgumentCheck> checks, std::string_view routine,
                    Status& st);

// The caller's record buffer must be as long as the text expected at the
// head of each record; otherwise TSTEQI's failure with code, traced under
// routine.  Answers whether it is.
bool buffer_matches(std::string_view expected, std::string_view buffer, std::string_view code,
                    std::string_view routine, Status& st);

// The call of a reader into a block of a matrix from (row0, col0): both
// at least 1 (codes "E 1 110", "E 1 120") and the record buffer matching
// expected ("E 1 150").  Answers whether the call holds.
bool block_call_holds(int32_t row0, int32_t col0, std::string_view expected,
                      std::string_view buffer, std::string_view routine, Status& st);

// The caller's storage must hold at least its declared number of entries
// (a routine is never asked to reach beyond what it was given); otherwise
// the internal error "E-Storage smaller than its declared size".
bool storage_holds(int64_t declared, std::size_t held, std::string_view routine, Status& st);

// Writes " %% Data file '<name>': header '<header>' is damaged or not a
// file of this kind." on the terminal for the file on unit (without the
// header part when header is blank).
void write_damaged_line(int32_t unit, std::string_view header);

// A check failed on bytes read from the data file on unit (a count, a size,
// a position, a record length, a type letter): the file, not the program,
// is at fault.  Writes the line of write_damaged_line, then stores
// status_text and writes the trace, without the internal-error flag (the
// run ends as an own error).
void fail_damaged(int32_t unit, std::string_view header, std::string_view status_text,
                  std::string_view routine, Status& st);
// A coded check on a value read from the file: when holds is false, fails as
// fail_damaged with the status the check code makes (as DCDEV).  Answers holds.
bool file_value_holds(bool holds, int32_t unit, std::string_view header, std::string_view code,
                      std::string_view routine, Status& st);

// A value of the Auxiliary Table file on unit that the program cannot use
// (a count, position, size or index that no model compiler writes): the
// file is damaged.  Writes " %% The Auxiliary Table file '<name>' is
// damaged: <header> <what>." on the terminal, then stores status_text and
// writes the trace of routine, without the internal-error flag (the run
// ends as an own error).
void fail_table_damaged(int32_t unit, std::string_view header, std::string_view what,
                        std::string_view status_text, std::string_view routine, Status& st);
// The line of fail_table_damaged alone.
void write_table_damaged_line(int32_t unit, std::string_view header, std::string_view what);
// The status the table checks store: "E-Damaged Auxiliary Table file".
inline constexpr std::string_view kTableDamaged = "E-Damaged Auxiliary Table file";

// The header whose records are being read on unit: the header record read
// last on it (GETNEXTHEADERON4BFILE notes each one it reads, so after a
// search it is the header found).  The readers of data records, which are
// not told the header, name it when they find the file damaged.
void note_header_read(int32_t unit, std::string_view header);
// The header noted for unit while the same file is connected to it; empty
// when none was noted.
std::string header_read_on(int32_t unit);
// fail_damaged and file_value_holds naming the header noted for unit (the
// file alone when none was noted).
void fail_damaged(int32_t unit, std::string_view status_text, std::string_view routine, Status& st);
bool file_value_holds(bool holds, int32_t unit, std::string_view code, std::string_view routine,
                      Status& st);

// Names what a failed read on unit was reading: the line "Error when
// header is: <header>" when header is not blank, then the unit and its file
// (QXTUN: "File is: <name>").  Cannot fail.
void name_failed_read(int32_t unit, std::string_view header);

// A read refused because the file on unit does not hold what the caller
// asked for (another type, storage, number or size of values): the file
// is named (QXTUN), then status_text is stored with the trace of routine.
void fail_naming_file(int32_t unit, std::string_view status_text, std::string_view routine,
                      Status& st);

// The explained failure of a data-record read: for the end of the file
// "\n  **STOP since end of file reached during" / "a read statement from
// unit number <unit>." and "E--END OF FILE DURING READ"; for any other
// IOSTAT the unit and IOSTAT lines and "E--READ ERROR".  Either way, as
// QXRERR and QXEOFE do, the header being read (the one noted for unit) and
// the file (name_failed_read), and for an error the text of the IOSTAT
// value (QXTIOS).  Writes the trace of routine.
void report_record_read_failure(int32_t unit, int32_t iostat, std::string_view routine, Status& st);

// A failed read on unit reported as the run-time library reports it:
// QXEOFE for the end of the file, QXRERR for any other IOSTAT (both name
// the file, QXRERR with the text of the value), then the header being read
// (the one noted for unit) as "Error when header is: <header>".
void report_read_failure(int32_t unit, int32_t iostat, Status& st);

// The outcome of a read: true for success; otherwise report_read_failure
// and the trace of routine, and false.
bool read_ok(int32_t unit, int32_t iostat, std::string_view routine, Status& st);

// Finds header (PS4BFS) and reads the description after it: type (2
// characters), storage (4), the first 7 sizes and long_name (at its
// declared length).  An absent header is "\n There is no header '<h>' on
// the file." and "E-HEADER NOT FOUND".  False on any failure, with the
// trace of routine written.
bool find_described(int32_t unit, std::string_view header, std::string& long_name,
                    std::string& type, std::string& storage, Extents7& sizes,
                    std::string_view routine, Status& st);

// The same with the whole description: ndim, the version-2 information,
// and whether a long header is taken (long_allowed; the form above takes
// one of 40 characters or more).
bool find_described(int32_t unit, std::string_view header, bool long_allowed,
                    std::string& long_name, std::string& type, std::string& storage, int32_t& ndim,
                    Extents7& sizes, HaExtraInfo& info, std::string_view routine, Status& st);

// A header of another type than the reader's: the line (for example
// "\n Expected integer data, found real data") and "  at header '<h>'.".
// False when a message could not be written.
bool explain_type_found(std::string_view line, std::string_view header, std::string_view routine,
                        Status& st);
// A header holding `found` data ("real", "integer", "character") where the
// reader expects `wanted` data: the lines of explain_type_found, then the
// failure "E-Expected <wanted> data, found <found> data" naming the file on
// unit (fail_naming_file).
void expected_other_data(int32_t unit, std::string_view header, std::string_view wanted,
                         std::string_view found, std::string_view routine, Status& st);

}  // namespace morvick

#endif
