// The logical data files of the run: opening them on the run's read and
// write units, and closing them at the end of the run.
#ifndef MORVICK_STATEMENTS_LOGICAL_FILES_H
#define MORVICK_STATEMENTS_LOGICAL_FILES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Checks that the actual name AFN(file, kind) of a logical file is usable
// (file in 1..MMNFL, kind in 1..9, the name not blank).  AFN has MMNFL x 9
// entries, first index fastest.
void KVCFN(int32_t MMNFL, TextArrayView AFN, int32_t file, int32_t kind, Status& st);

// (Re)opens unit for reading (access 'r') or appending (access 'w') the
// file `name` as a Header Array file (form 'h') or a text file ('t'),
// closing the logical file open_file first (cur_form is its form); then
// open_file = new_file and AFS(new_file, kind) = access.  recl: the record
// length of a text file (0 on entry).
void KVCOFL(std::string_view name, int32_t unit, int32_t& open_file, char cur_form, char access,
            char form, int32_t new_file, int32_t kind, int32_t MMNFL, std::span<char> AFS,
            int32_t& recl, Status& st);

// Closes every logical data file at the end of the run and deletes the
// temporary copies of data files.  Entered with an "E" status (the fatal
// path) it also closes the data file being read (read_unit, file number
// read_file) and the one being written, and leaves the status in place.
// The logical-file table, the run-file units and the debug table are read
// from their records.
void KVCDFE(int32_t read_unit, int32_t read_file, int32_t write_unit, int32_t write_file,
            bool extra_calculation, Status& st);

}  // namespace morvick

#endif  // MORVICK_STATEMENTS_LOGICAL_FILES_H
