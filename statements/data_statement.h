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

#include "runenv/positions.h"
#include "runenv/status.h"
#include "statements/data_statement_records.h"
#include "statements/statement_executor.h"

namespace morvick {

// The records as read (statements/data_statement_records.h), then what is
// derived from them and chosen for this pass.
struct DataStatement : DataStatementRecords {
  int32_t record_unit = 0;      // the Auxiliary Statement file's unit the records came from
  bool mapping_write = false;   // IGTYPE was "wm" (now "wr")
  bool long_name_flag = false;  // blank: a default is built
  std::vector<int32_t> entries;  // the map entries converted: offsets of the maps in SSMP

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
  Extents7 declared{1, 1, 1, 1, 1, 1, 1};
  Extents7 set_size{1, 1, 1, 1, 1, 1, 1};
  Extents7 begin{1, 1, 1, 1, 1, 1, 1};
  Extents7 count{1, 1, 1, 1, 1, 1, 1};
  Extents7 fixed{};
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

// The part of the statement's memory that its subset maps select, copied
// to ('t') or from ('f') the work vector of its type ('r' reals in RWORK,
// otherwise integers in IWORK), through the model's subset maps.
void copy_selected_part(char act, char type, const DataStatement& s, Status& st);

// The actions.
void execute_read(StatementContext& c, Status& st);
void execute_write(StatementContext& c, Status& st);

// The default long name of a WRITE to a Header Array file (not in update
// mode); false with the status set on failure.
bool default_long_name(StatementContext& c, Status& st);

// The coefficient's argument description used to find its READ: per
// argument its data set, or minus the position of a fixed element; 0
// beyond the arguments.
Extents7 argument_description(const DataStatement& s);
// Whether the 7 argument slots the tables record for READ r (RDARG) are
// the description.
bool read_slots_are(int32_t r, const Extents7& description);

}  // namespace morvick

#endif
