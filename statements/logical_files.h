// The logical data files of the run: the guard on their names, switching
// the run's shared read and write units between them, closing them after
// each pass and at the end of the run (also on the fatal path).
//
// Every data file is read on the one read unit RDUN and written on the one
// write unit WRUN.  Which logical file is open on each (LFNORD, LFNOWR),
// which version of it (RDFSNO, WRFSNO) and the form of the file being
// written (LFFOWR) travel together in DataFileUnits.  The logical-file
// table is FileTable (tables/model_tables.h): AFN and AFS have MMNFL x 9
// entries, AFN(f, k) is AFN[(f - 1) + MMNFL * (k - 1)].
//
//   KVCFN(t.MMNFL, t.AFN, file, kind, st);
//   int32_t recl = 0;
//   KVCOFL(afn(t, file, kind), u.RDUN, u.LFNORD, ' ', 'r', 'h', file, kind, t.MMNFL, t.AFS,
//          recl, st);
//   ...
//   KVCDF('c', t, NUMFL, u, /*EXTIF=*/false, /*IFK34=*/false, /*SIFLAG=*/false, st);
//
// Data safety: no routine here deletes, cuts or replaces a file that is
// the same file as an original data file (a row of type "old", kind 1, as
// the user named it); such a step is refused as the internal error "E-Would
// delete an original data file".  Two names are the same file when they are
// equal as texts (without regard to case where file names are not
// case-sensitive), equal once made full, or when both exist and are one
// file on disk (a link).
#ifndef MORVICK_STATEMENTS_LOGICAL_FILES_H
#define MORVICK_STATEMENTS_LOGICAL_FILES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/file_names.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/model_tables.h"

namespace morvick {

// The logical files open on the shared units.
struct DataFileUnits {
  int32_t RDUN = 0;    // the read unit
  int32_t LFNORD = 0;  // logical file open on RDUN, 0 when none
  int32_t RDFSNO = 0;  // its kind (1-9)
  int32_t WRUN = 0;    // the write unit
  int32_t LFNOWR = 0;  // logical file open on WRUN, 0 when none
  int32_t WRFSNO = 0;  // its kind
  char LFFOWR = ' ';   // form of the file open on WRUN: 'h', 't' or blank
};

// What the logical-file routines keep for the run.
struct LogicalFileRun {
  // The kind these routines last opened on a unit, and for which file: the
  // state letter of that entry is the one set when the unit is switched or
  // closed (a unit may hold another kind than the caller's RDFSNO/WRFSNO).
  struct UnitUse {
    int32_t unit = 0;
    int32_t file = 0;
    int32_t kind = 0;
  };
  std::vector<UnitUse> units;
  // Per row (1-based, grown on demand): the original's name as the user
  // gave it, and the temporary converted copy recorded for it.
  std::vector<std::string> original_names;
  std::vector<std::string> copy_names;
  // ONEPAS: a multi-step calculation runs in one pass (set by the main
  // program), its intermediate files open on the update units.
  bool ONEPAS = false;
};
inline LogicalFileRun& logical_file_run() { return ctx().part<LogicalFileRun>(); }

// The name AFN(file, kind) of the table (1-based; the caller has checked
// the range, e.g. through KVCFN).
std::string_view afn(const FileTable& t, int32_t file, int32_t kind);
// The state letter AFS(file, kind).
char& afs(FileTable& t, int32_t file, int32_t kind);

// Refuses (internal error "E-Would delete an original data file", traced
// under routine) to delete, cut or replace `name` when it is the same file
// as an original of rows 1..NUMFL of the table; true when it may go on.
bool may_destroy(std::string_view name, const FileTable& t, int32_t NUMFL, std::string_view routine,
                 Status& st);
// Records the name an original was given (before any conversion) and the
// temporary copy made of it (blank: none), for row `file`.
void record_original(int32_t file, std::string_view as_named, std::string_view copy);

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

// Closes both units (phase 'c' at the end of every pass, 'u' after the
// passes reading kinds 3 and 4, 'e' at the end of a subinterval under
// automatic accuracy) and deletes the intermediate update files that have
// served, or cuts the final updated file before its creation information
// (phase 'e', kind 2, SIFLAG off).  The post-simulation, complementarity,
// debug, servant, subinterval and automatic-accuracy settings are read
// from their records.
void KVCDF(char PHASE, FileTable& t, int32_t NUMFL, DataFileUnits& u, bool EXTIF, bool IFK34,
           bool SIFLAG, Status& st);

// Closes every logical data file at the end of the run and deletes the
// temporary copies of data files.  Entered with an "E" status (the fatal
// path) it also closes the data file being read (read_unit, file number
// read_file) and the one being written, and leaves the status in place.
// The logical-file table, the run-file units and the debug table are read
// from their records.  It may be called again (end of run, then the fatal
// path): what is closed already is left alone.
void KVCDFE(int32_t read_unit, int32_t read_file, int32_t write_unit, int32_t write_file,
            bool extra_calculation, Status& st);

}  // namespace morvick

#endif  // MORVICK_STATEMENTS_LOGICAL_FILES_H
