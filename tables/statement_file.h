// Reading the records of SET and SUBSET statements from the auxiliary
// statement file (or, for caller "zx", the extra-statements scratch file,
// where no marker record precedes the data record).
#ifndef MORVICK_TABLES_STATEMENT_FILE_H
#define MORVICK_TABLES_STATEMENT_FILE_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/file_io.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick {

// Caller "kv": reads the marker record (a tag of 4 characters and a kind of
// 2), whose kind must be `kind` ("st" or "ss", compared exactly), else
// "E-Expected ST" / "E-Expected SS" (a damaged statement file, as
// fail_statement_damaged).  Caller "zx": reads
// nothing.  Another caller: "E-Unexpected CALLER" (internal error).  False
// on any failure, with the trace of routine written.
bool read_statement_marker(std::string_view caller, int32_t unit, std::string_view kind,
                           std::string_view routine, Status& st);

// Reads the leading items of the next record (io::read_record); a failure
// is the statement readers' report: "E--END OF FILE DURING READ" or
// "E--READ ERROR" (a record shorter than the items is a read error), with
// the trace of routine.
bool read_statement_record(int32_t unit, std::span<const io::InBytes> items,
                           int64_t* record_length, std::string_view routine, Status& st);
inline bool read_statement_record(int32_t unit, std::initializer_list<io::InBytes> items,
                                  int64_t* record_length, std::string_view routine, Status& st) {
  return read_statement_record(unit, std::span<const io::InBytes>(items.begin(), items.size()),
                               record_length, routine, st);
}

// The records of a statement, read from the Auxiliary Statement file on
// unit, hold what the model compiler cannot have written: the file, not the
// program, is at fault.  Writes " %% Statement <number> on the Auxiliary
// Statement file is damaged." ("A statement" when number is 0) and the
// file's name, then stores status_text with the trace of routine, without
// the internal-error flag (the run ends as an own error).
void fail_statement_damaged(int32_t unit, int32_t number, std::string_view status_text,
                            std::string_view routine, Status& st);

// A statement of the Auxiliary Statement file that differs from what the
// Auxiliary Table file records of it: either file may be the damaged one,
// so both are named.  Writes " %% Statement <number> of the Auxiliary
// Statement file disagrees with the Auxiliary Table file. One of them is
// damaged." ("A statement" when number is 0), the statement file's name,
// then the table file's, and stores status_text as fail_statement_damaged.
void fail_statement_disagrees(int32_t number, std::string_view status_text,
                              std::string_view routine, Status& st);

// The sets of subset declaration SSNO as its record on unit gives them,
// against the tables' record of the declaration (SSLS, SSBS in the view):
// on the Auxiliary Statement file a difference is reported as
// fail_statement_disagrees ("E-Unexpected set number"), since the maps
// are sized and read by the tables' sets.  True when they agree, when the
// view holds no such declaration, or when unit is not the statement file.
bool subset_sets_agree(int32_t unit, int32_t SSNO, int32_t small, int32_t big,
                       const SetTableView& sets, std::string_view routine, Status& st);

}  // namespace morvick

#endif
