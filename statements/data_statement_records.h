// The records of one data statement (READ, WRITE or DISPLAY) as the model
// compiler and the extra-statement compiler store them, and as the
// data-statement executor reads them back: a head record, the mapping
// record of a write of a set mapping, the object record, the long-name
// record of a write, and the element record (ACTP "c") or subset record
// (ACTP "S").  One binary record each; numbers are 32-bit little-endian,
// logicals 4-byte (nonzero true), texts blank-padded; every record begins
// with a 4-character tag that the reader does not examine.  This is the one
// definition of the layout: the "3t" action's writer and the executor both
// use it.
//
//   DataStatementRecords d;
//   d.IGTYPE = "wr"; d.number = 5; ...
//   if (int32_t r = write_data_statement(exs_unit, d)) ...   // io failure
//   DataStatementRecords back;
//   if (!read_data_statement(exs_unit, back, st)) return;    // status set
#ifndef MORVICK_STATEMENTS_DATA_STATEMENT_RECORDS_H
#define MORVICK_STATEMENTS_DATA_STATEMENT_RECORDS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

// The name of the data statements (KVSCRS) in their traces.
inline constexpr std::string_view kDataStatementName = "KVSCRS";

// The most map entries of one statement's subset record.
inline constexpr int32_t kMaxSubsetMaps = 60;  // MXSSDN

struct DataStatementRecords {
  // Out of line: ten texts and a vector, constructed and destroyed in one
  // place rather than in every file that declares the records.
  DataStatementRecords();
  ~DataStatementRecords();
  DataStatementRecords(const DataStatementRecords&);
  DataStatementRecords& operator=(const DataStatementRecords&);
  DataStatementRecords(DataStatementRecords&&) noexcept;
  DataStatementRecords& operator=(DataStatementRecords&&) noexcept;

  // Head record.
  std::string IGTYPE = std::string(2, ' ');  // "rd", "wr", "ds", "wm"
  int32_t number = 0;                        // entry in the statement table
  // Mapping record (IGTYPE "wm").
  char mapping_form = ' ';  // "c": values written as element names
  int32_t mapping_object = 0;  // read and not used
  std::string mapping_name = std::string(12, ' ');
  int32_t domain = 0;
  int32_t codomain = 0;
  // The long-name length the extra-statement compiler adds at the end of
  // the mapping record; 0 when the record ends before it.
  int32_t mapping_long_name_length = 0;
  // Object record.
  char ACTP = ' ';  // "s", "c" or "S"
  int32_t object = 0;
  int32_t NARG = 0;
  Extents7 sets{};
  int32_t FLNO = 0;
  int32_t NWFLNO = 0;
  char record_form = ' ';  // "h", "g" or another letter (a text file)
  std::string HEADER = std::string(4, ' ');
  std::string updated_header = std::string(4, ' ');
  int32_t long_name_length = 0;
  char CSTP = ' ';
  bool CSOW = false;
  std::string CVNAME = std::string(15, ' ');
  bool UPDMOD = false;
  char first_read = ' ';
  std::string TXOO = std::string(3, ' ');
  char separator = ' ';
  int32_t READNO = 0;
  char CSIUFM = ' ';
  std::string label = std::string(80, ' ');
  char postsim = ' ';  // not examined by the executor
  bool variable = false;
  char if_header_exists = ' ';
  // Long-name record (WRITE, mapping writes included): long_name_length
  // characters on file, 70 here.
  std::string long_name = std::string(70, ' ');
  // Element record (ACTP "c") or subset record (ACTP "S").  For "s" and
  // "c" the data argument sets are the argument sets.
  Extents7 IEINT{};
  Extents7 data_sets{};
  Extents7 NSSMAP{};
  std::vector<int32_t> entries_read;  // the map entries (subset numbers)
  bool file_flag = false;             // not examined by the executor
};

// The head record alone (the writer of the "3t" action writes it before
// refusing a statement).
int32_t write_data_statement_head(int32_t unit, std::string_view IGTYPE, int32_t number);

// All records of d.  Fails (I/O failure code) only on the unit.
int32_t write_data_statement(int32_t unit, const DataStatementRecords& d);

// Reads the records of one statement from unit, checked as far as reading
// them needs: a record shorter than its fields is a read error ("E--READ
// ERROR", or the end of the file), an IGTYPE, NARG, long-name length, map
// count or ACTP out of range a damaged statement file (with the line naming
// the statement and the field).  False with the status set on failure.
bool read_data_statement(int32_t unit, DataStatementRecords& d, Status& st);

// fail_statement_damaged (tables/statement_file.h) traced as the executor.
void fail_statement_damaged(int32_t unit, int32_t number, std::string_view status_text,
                            Status& st);

// A field of statement `number`, read from unit, checked: when !ok the line
// " [Statement %i: %t is %i.]", then fail_statement_damaged with
// "E-Unexpected <field>"; false then.
bool record_field_ok(int32_t unit, int32_t number, bool ok, std::string_view field, int32_t value,
                     Status& st);

}  // namespace morvick

#endif
