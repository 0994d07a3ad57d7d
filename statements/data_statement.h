// One data statement as the executor holds it while it runs: the fields of
// its records, what is derived from them, and the file, unit and memories
// chosen for it.  Shared by the executor (statement_executor.cpp) and its
// READ (read_statement.cpp) and WRITE/DISPLAY (write_statement.cpp)
// actions.
#ifndef MORVICK_STATEMENTS_DATA_STATEMENT_H
#define MORVICK_STATEMENTS_DATA_STATEMENT_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/status.h"
#include "statements/statement_executor.h"

namespace morvick {

using Slots7 = std::array<int32_t, 7>;

struct DataStatement {
  // Head record.
  std::string IGTYPE = std::string(2, ' ');
  int32_t number = 0;
  // Mapping record ("wm").
  bool mapping_write = false;
  char mapping_form = ' ';
  std::string mapping_name = std::string(12, ' ');
  int32_t domain = 0;
  int32_t codomain = 0;
  // Object record.
  char ACTP = ' ';
  int32_t object = 0;
  int32_t NARG = 0;
  Slots7 sets{};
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
  bool variable = false;
  char if_header_exists = ' ';
  // Long-name record (WRITE).
  std::string long_name = std::string(70, ' ');
  bool long_name_flag = false;  // blank: a default is built
  // Argument records.
  Slots7 IEINT{};
  Slots7 data_sets{};
  Slots7 NSSMAP{};
  std::vector<int32_t> entries_read;  // the map entries (subset numbers)
  std::vector<int32_t> entries;       // converted: offsets of the maps in SSMP

  // Derived.
  bool is_read = false, is_write = false, is_display = false;
  bool display_variable = false;
  std::string short_name;
  char comment_separator = ',';
  int32_t subsets_before = 0;  // subsets the value writers may search
  bool honour_postsim = false;

  // Chosen for this pass.
  bool runs = false;
  char form = 't';  // "h" or "t"
  int32_t unit = 0;
  bool terminal_data = false;  // a terminal READ answered from the RDT file
  bool no_copy1 = false;       // NoNeedToCopy1ToFromRCMEM
  bool no_copy2_rc = false;    // NoNeedToCopy2ToRCMEM
  bool no_copy2_uc = false;    // NoNeedToCopy2ToUCMEM
  bool for_kvutca = false;
  int64_t size = 1;
  int32_t write_record_length = 0;
  // Slots of the arguments: declared size, set size, begin, count, fixed.
  Slots7 declared{1, 1, 1, 1, 1, 1, 1};
  Slots7 set_size{1, 1, 1, 1, 1, 1, 1};
  Slots7 begin{1, 1, 1, 1, 1, 1, 1};
  Slots7 count{1, 1, 1, 1, 1, 1, 1};
  Slots7 fixed{};
  std::string found_long_name = std::string(70, ' ');
  // The memory that holds the values on their way (from CSPOS to its end).
  std::span<float> rmem;
  std::span<int32_t> imem;
};

// What an action needs besides the statement.
struct StatementContext {
  std::string_view caller;
  DataStatementRun& run;
  DataStatement& s;
  std::string_view letters;  // check-on-read letters of this pass
};

// Internal inconsistency in a field of the records: the line
// " [Statement %i: %t is %i.]" and "E-Unexpected <field>".  False then.
bool field_ok(const DataStatement& s, bool ok, std::string_view field, int32_t value, Status& st);

// The actions.
void execute_read(StatementContext& c, Status& st);
void execute_write(StatementContext& c, Status& st);

// The default long name of a WRITE to a Header Array file (not in update
// mode); false with the status set on failure.
bool default_long_name(StatementContext& c, Status& st);

// The coefficient's argument description used to find its READ.
Slots7 argument_description(const DataStatement& s);

}  // namespace morvick

#endif
