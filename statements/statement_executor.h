// The data-statement executor: KVSCRS reads the records the model compiler
// stored for a READ, WRITE or DISPLAY (from the auxiliary statement file,
// or the EXS file for an extra statement), decides whether the statement
// acts in this pass, picks its file, unit and work memories and carries it
// out.  Its records are consumed exactly whether it acts or not, so the
// next statement's records follow.
//
//   DataStatementRun run;              // the pass's values (see below)
//   run.first_pass = FSTPAS; run.read_unit = kvun1().rdun; ...
//   bool wrote = false; int32_t number = 0;
//   KVSCRS("kv", 1, axs_unit, run, wrote, number, st);
//   lfnord = run.read_file;            // the files now open on the units
#ifndef MORVICK_STATEMENTS_STATEMENT_EXECUTOR_H
#define MORVICK_STATEMENTS_STATEMENT_EXECUTOR_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The values of the pass that the main program (through the model's
// statement routine) hands the executor.  The preliminary-pass and
// post-simulation flags, the display settings, the check-on-read letters
// and the terminal-data unit are read from their records.
struct DataStatementRun {
  bool first_pass = false;    // pass 1 of multi-step calculation 1
  bool write_switch = false;  // update writes and writes of all sets run
  bool later_pass = false;    // a subinterval or pass beyond the first
  int32_t read_unit = 0;      // the data files' read unit
  int32_t write_unit = 0;     // and write unit
  int32_t display_unit = 0;   // the Display file
  int32_t read_file = 0;      // logical file open on the read unit (in and out)
  int32_t write_file = 0;     // logical file open on the write unit (in and out)
  char write_form = ' ';      // form of the file open on the write unit (in and out)
  int32_t original_files = 0; // number of original logical files
  int32_t read_kind = 1;      // file kind used when a read file is named
  int32_t write_kind = 2;     // and when a write file is named
  int32_t real_record_limit = 0;  // record-length limit for reals
  int32_t pass = 1;           // 0 the preliminary pass
  int32_t passes = 1;
  int32_t subinterval = 1;
  int32_t subintervals = 1;
  int32_t iteration = 1;      // of the multi-step loop
  bool WTALLS = false;        // all values are to be written in this pass
  std::string terminal_layout = "row";  // TXOO of writes to the terminal (3)
  bool UCSHM = false;         // must be false
  bool plain_rows = false;    // passed on to the text readers and writers
  bool postsim_request = false;
};

// Executes `count` statements whose records are next on record_unit.
// caller: "kv" the generated program.  wrote: the (last) statement was a
// WRITE, number its statement number.  The status may come back as a
// check-on-read warning ("W-"), which the caller passes on.
void KVSCRS(std::string_view caller, int32_t count, int32_t record_unit, DataStatementRun& run,
            bool& wrote, int32_t& number, Status& st);

}  // namespace morvick

#endif
