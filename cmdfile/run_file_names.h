// The data files the Command file names, noted among the run's files
// (runenv/file_roles.h) as soon as the Command file is read, so that no
// output made before the data files are opened (the LOG, the Display file)
// can replace one of them.
//
//   note_command_file_names(qxcm());
//   settle_waiting_outputs("KVRCMF", st);
#ifndef MORVICK_CMDFILE_RUN_FILE_NAMES_H
#define MORVICK_CMDFILE_RUN_FILE_NAMES_H

#include "tables/stores.h"

namespace morvick {

// Notes the Command file itself and the file of every "file <name> = ... ;"
// (a data file, read or written) and "updated file <name> = ... ;" (an
// output) statement of the store, "<cmf>" replaced, without marking any
// statement used.
void note_command_file_names(const QXCM& cm);

}  // namespace morvick

#endif
