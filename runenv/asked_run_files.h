// Files of the run chosen at a prompt of the options menu, in a known role:
// the Command file or the Stored-input file to read, the LOG, the file that
// stores the inputs or the report file to write.
//
// The name is asked as OPFILE asks it (runenv/file_names.h), and each name
// chosen is checked against the files of the run before it is opened
// (runenv/file_roles.h): a file of the run in another role is refused like
// a file that cannot be opened, the report naming both roles, so that a
// file the run has written is never taken as its Command file, nor an
// output made on a file the run reads.  A new file whose name is an
// existing file is written under a staging name until the run knows the
// files it reads (open_early_output, runenv/staged_outputs.h).  A file
// opened is noted in its role.
//
//   open_asked_run_file(unit, "old", "Command file", FileGroup::command_file, name, opened, st);
#ifndef MORVICK_RUNENV_ASKED_RUN_FILES_H
#define MORVICK_RUNENV_ASKED_RUN_FILES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/file_roles.h"
#include "runenv/status.h"

namespace morvick {

// OPFILE, "formatted", for a file of the run in role and group; status_word
// "old" or "wro" for a file read, "new" or "nwk" for one written.
// full_name (512 characters or more) receives the name chosen.
void open_asked_run_file(int32_t unit, std::string_view status_word, std::string_view role,
                         FileGroup group, std::string& full_name, bool& opened, Status& st);

}  // namespace morvick

#endif
