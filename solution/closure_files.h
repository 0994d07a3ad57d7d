// Closures kept on the files of earlier runs: the closure of a Solution
// file over its condensed variables (RDENSL) and that of an Environment
// file over its variables (RDEN4), each read into one FileClosure; and the
// opening of such a file under a name the Command file gives.
//
//   int32_t unit = 0;
//   bool opened = false;
//   if (!open_named_old_file(name, "sln", "CLSSLN", unit, opened, "KVDEMO", st)) return;
//   FileClosure c;
//   read_solution_closure(unit, mmcomp, mmlist, c, "KVDEMO", st);
//   close_named_file(unit, opened);
#ifndef MORVICK_SOLUTION_CLOSURE_FILES_H
#define MORVICK_SOLUTION_CLOSURE_FILES_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// A closure as a file holds it: nvar variables with their names (15
// characters) and component counts, and the exogenous and endogenous
// pointer lists over them (nexo and nendo list entries in use).
struct FileClosure {
  int32_t nvar = 0;
  TextArray names{1, 15};
  std::vector<int32_t> ncp, exo, exo_list, endo, endo_list;
  int32_t nexo = 0, nendo = 0;
};

// The closure of the Solution file on unit over its condensed variables,
// none of more than mmcomp components, lists of at most mmlist entries.
// Failures are traced under routine; false when one happened.
bool read_solution_closure(int32_t unit, int32_t mmcomp, int32_t mmlist, FileClosure& c,
                           std::string_view routine, Status& st);

// The closure of the Environment file on unit: at most max_vars variables
// (a file with more fails as a parameter too small named "NUMCVC"), lists
// of at most mmlist entries.
bool read_environment_closure(int32_t unit, int32_t max_vars, int32_t mmlist, FileClosure& c,
                              std::string_view routine, Status& st);

// Opens the existing unformatted file name ("<cmf>" replaced, the suffix
// of suffix_code, when one is given, put in place of one already there) on a new unit with
// the description given, flagged as a Header Array file.  unit 0 when no
// unit was handed out; opened false when the file could not be opened
// (the unit is then still handed out).  False on a failure of its own.
bool open_named_old_file(std::string name, std::string_view suffix_code,
                         std::string_view description, int32_t& unit, bool& opened,
                         std::string_view routine, Status& st);

// Closes the file open_named_old_file opened on unit (when opened) and
// gives the unit back (when one was handed out), whatever happened
// before: a failure of either is not reported.
void close_named_file(int32_t& unit, bool opened);

}  // namespace morvick

#endif
