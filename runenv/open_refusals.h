// Why an opener could not open a file: one table of the refusals, a row for
// each kind of failure the openers record (OSEQ::omess,
// runenv/open_failures.h), each with the line that says what stands at the
// name or what went wrong, and the advice that follows it.  Every place
// that refuses reads it: the sequential opener's choice of a refusal at
// once, the explanation of a file opened by name (OPSFPN), and the reason
// line of a file of fixed-length records (OPDIR).
//
// What stands at a new file's name where no file can be made (a folder, a
// FIFO, a socket, a device, or a symbolic link to one of them) is said as
// such, with advice that fits it: remove it, or name another file; for a
// device itself only to name another file, since a device is the system's
// and not the user's to remove.  The other refusals keep their own lines (a
// file that may be in use in another application, a file that cannot be
// written, a file that does not exist).
//
//   const int32_t omess = refusal_message(decision.reason, standing.special);
//   if (refused_at_once(omess)) ... no later try changes it ...
//   explain_failed_open(name, /*creating=*/true, st);  // after OSEQ is filled
#ifndef MORVICK_RUNENV_OPEN_REFUSALS_H
#define MORVICK_RUNENV_OPEN_REFUSALS_H

#include <cstdint>
#include <string_view>

#include "runenv/name_standing.h"
#include "runenv/status.h"

namespace morvick {

// The OSEQ message of a refusal of what stands at a new file's name
// (io::decide's reason; special tells a special file's kind):
// OSEQ::kNotDeleted for a refusal the table has no row of its own for.
int32_t refusal_message(io::Refusal why, io::Special special);

// Whether a refusal stays what it is whatever is tried again: what stands
// at the name is no file (a folder, a FIFO, a socket, a device, or a link to
// one), so no later try is made.
bool refused_at_once(int32_t omess);

// The lines of a refusal at once: what stands at the name and the advice.
void say_what_stands_there(int32_t omess, Status& st);

// Why an existing file at a new file's name is still there: the system's
// error of the step that failed, opening it to delete it or deleting it.
struct NotDeleted {
  int32_t error = 0;
  bool opening = false;
};
// " The existing file could not be deleted: <reason>." (or "could not be
// opened to be deleted"); nothing when no reason is known.
void say_not_deleted(const NotDeleted& why, Status& st);

// OPSFPN's explanation of a failed open, from OSEQ: the first line
// ("%% UNABLE TO CREATE NEW FILE '<name>'." when creating, "%% UNABLE TO
// OPEN EXISTING FILE '<name>'." and the folder it was looked for in
// otherwise), the row's lines, then the system's reason and IOSTAT when
// one is recorded.  A message with no row for that kind of opening is an
// internal error.  detail is the text of a row that takes one (the names
// a new file was tried under).
void explain_failed_open(std::string_view name, bool creating, Status& st,
                         std::string_view detail = {});

}  // namespace morvick

#endif
