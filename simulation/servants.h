// Master and servant runs: the unit MSLAVE and the servant's marker and
// stop files.
//
// A servant is started with the command-line word -servant<k>=<folder>
// (k = 1, 2 or 3, the multi-step calculation it carries out); it meets its
// master only through files of fixed names in that folder.
#ifndef MORVICK_SIMULATION_SERVANTS_H
#define MORVICK_SIMULATION_SERVANTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/servant_records.h"

namespace morvick {

// The short names of the servant's own work files.
void MSLAVE_SLAVESHORTNAMES(Status& st);
// Creates the servant's running marker file.
void MSLAVE_WRITESLAVERUNNINGFILE(Status& st);
// Creates the servant's finished marker file; on the fatal path (status
// "E" on entry) a failure is not reported.
void MSLAVE_WRITESLAVEFINISHEDFILE(Status& st);
// A master at the end of the run: deletes every file in the folder of the
// servant that ran multi-step calculation k (1..3) and removes the folder.
void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t k, Status& st);
// A master: builds, from the caller code and the Solution file's name (512
// characters), the folder of each of the three calculations and the names
// of the exchange files in it (MSLAVE).
void MSLAVE_MASTERSLAVEFILENAMES(std::string_view caller, std::string_view solution_file,
                                 Status& st);

// A servant that stops early writes its stop reason ("fatal": the status
// text) to the master-stop file.
void KVCMSF(std::string_view reason, Status& st);

// The servant's job file.  With "cmffile" a servant opens its job file and
// returns the master's Command-file name (512 characters) from it.
void KVRJSL(std::string_view action, std::string& cmf_name, Status& st);

}  // namespace morvick

#endif
