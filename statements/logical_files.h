// The logical data files of the run: closing them at the end of the run.
#ifndef MORVICK_STATEMENTS_LOGICAL_FILES_H
#define MORVICK_STATEMENTS_LOGICAL_FILES_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// Closes every logical data file at the end of the run and deletes the
// temporary copies of data files.  Entered with an "E" status (the fatal
// path) it also closes the data file being read (read_unit, file number
// read_file) and the one being written, and leaves the status in place.
// The logical-file table, the run-file units and the debug table are read
// from their records.
void KVCDFE(int32_t read_unit, int32_t read_file, int32_t write_unit, int32_t write_file,
            bool extra_calculation, Status& st);

}  // namespace morvick

#endif
