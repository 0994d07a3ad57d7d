// The records of one data statement (READ, WRITE or DISPLAY) as the model
// compiler and the extra-statement compiler store them, and as the
// data-statement executor reads them back: a head record, the mapping
// record of a write of a set mapping, the object record, the long-name
// record of a write, and the element or subset record of a statement that
// fixes elements or passes through subsets.  One binary record each;
// numbers are 32-bit little-endian, logicals 4-byte 0/1.
//
//   DataStatementRecords d;
//   d.IGTYPE = "wr"; ... 
//   if (int32_t r = write_data_statement(exs_unit, d)) ...   // io failure
//   DataStatementRecords back;
//   if (int32_t r = read_data_statement(exs_unit, back)) ... // io failure or a bad field
#ifndef MORVICK_STATEMENTS_DATA_STATEMENT_RECORDS_H
#define MORVICK_STATEMENTS_DATA_STATEMENT_RECORDS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvick {

// The most subset maps of one statement.
inline constexpr int32_t kMaxSubsetMaps = 60;  // MXSSDN

struct DataStatementRecords {
  // Head record.
  std::string IGTYPE = "  ";  // "rd", "wr", "ds", "wm"
  int32_t statement = 0;      // entry in the statement table
  // Mapping record (IGTYPE "wm").
  char map_form = 'i';        // "c" by element names
  int32_t map_object = 0;
  std::string map_name = std::string(12, ' ');
  int32_t domain = 0;
  int32_t codomain = 0;
  int32_t map_long_name_length = 0;
  // Object record.
  char ACTP = 's';            // "s", "c" or "S"
  int32_t object = 0;
  int32_t NARG = 0;
  std::array<int32_t, 7> sets{};
  int32_t FLNO = 0;
  int32_t NWFLNO = 0;
  char form = ' ';
  std::string header = std::string(4, ' ');
  std::string header2 = std::string(4, ' ');
  int32_t long_name_length = 0;
  char CSTP = ' ';
  bool CSOW = false;
  std::string name = std::string(15, ' ');
  bool UPDMOD = false;
  char first_read = ' ';
  std::string TXOO = std::string(3, ' ');
  char separator = ' ';
  int32_t READNO = 0;
  char CSIUFM = ' ';
  std::string label = std::string(80, ' ');
  char postsim = ' ';
  bool variable = false;
  char if_header_exists = ' ';
  // Long-name record (WRITE): long_name_length characters.
  std::string long_name;
  // Element record (ACTP "c") or subset record (ACTP "S").
  std::array<int32_t, 7> IEINT{};
  std::array<int32_t, 7> data_sets{};
  std::array<int32_t, 7> NSSMAP{};
  std::vector<int32_t> maps;  // at most kMaxSubsetMaps
  bool file_flag = false;
};

// Fails (I/O failure code) only on the unit.
int32_t write_data_statement(int32_t unit, const DataStatementRecords& d);

// A field out of its range (NARG, the long-name length, the number of
// maps, ACTP) gives kBadDataStatement, with nothing read beyond that record.
inline constexpr int32_t kBadDataStatement = -77;
int32_t read_data_statement(int32_t unit, DataStatementRecords& d);

}  // namespace morvick

#endif
