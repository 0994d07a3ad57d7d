// What went wrong in the last sequential open: the OSEQ record and its
// message codes.
//
// The sequential opener (OPSEQ2, runenv/file_open.h) records why an open
// failed without explaining it; the explanations are read later from the
// table of refusals (runenv/open_refusals.h), keyed by the message code
// recorded here, and the data-file layer records the code of a binary file
// in the other record layout (datafiles/record_layout.cpp).  The record has
// a header of its own, below both the openers and the refusal table, so
// that each reads and writes it without including the other.
//
//   OPSEQ2(unit, name, "new", "formatted", 0, width, opened, st);
//   if (!opened && oseq().omess == OSEQ::kFolder) ... a folder stands there ...
//   explain_failed_open(name, /*creating=*/true, st);  // reads oseq()
#ifndef MORVICK_RUNENV_OPEN_FAILURES_H
#define MORVICK_RUNENV_OPEN_FAILURES_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// What went wrong in the last sequential open (OPSEQ2).
struct OSEQ {
  // The kinds of failure omess records.
  enum Message : int32_t {
    kNoMessage = 0,
    kInUse = 1,          // could not be opened or rewound (perhaps in use)
    kNotDeleted = 2,     // an existing file could not be deleted first
    kNotWritten = 3,     // the new file could not be written
    kNoOldFile = 4,      // the old file does not exist
    kLinkToFolder = 5,   // the new file's name is a symbolic link to a folder
    kFolder = 6,         // the new file's name is a folder
    kFifo = 7,           // the new file's name is a FIFO (a named pipe)
    kSocket = 8,         // the new file's name is a socket
    kDevice = 9,         // the new file's name is a device
    kLinkToFifo = 10,    // the new file's name is a symbolic link to a FIFO
    kLinkToSocket = 11,  // the new file's name is a symbolic link to a socket
    kLinkToDevice = 12,  // the new file's name is a symbolic link to a device
    // A new file written under a staging name beside its own until the run
    // knows the files it reads (runenv/file_roles.h) could not be made: each
    // staging name is taken; its folder may not be written; another reason,
    // which the IOSTAT gives.
    kStagingNamesTaken = 13,
    kStagingFolderNotWritten = 14,
    kStagingNotMade = 15,
    // Such an output could not take its name because the file at its
    // staging name is no longer the one the run wrote (another program has
    // removed, moved or replaced it): nothing is renamed.
    kStagingNotOurs = 16,
    // The old binary file is in the other record layout (QXVMKTBF,
    // datafiles/record_layout.h): a fixed-marker file met by a build of the
    // variable-marker group, and a variable-marker file met by this
    // fixed-marker build.
    kFixedMarkerFile = 21,
    kVariableMarkerFile = 22,
  };
  int32_t omess = kNoMessage;
  int32_t iostat = 0;        // the IOSTAT of the failing statement
  int32_t iostat_known = 0;  // 1 when iostat is recorded
  int32_t inquiry = 0;       // 1 when the failing statement was an inquiry
  // For kNotDeleted: the system's error of the failed deletion, when known
  // (a file that may not be opened or removed), for the line that says why,
  // and 1 when it was the opening of the file to delete it that failed.
  int32_t delete_error = 0;
  int32_t delete_opening = 0;
};
inline OSEQ& oseq() { return ctx().part<OSEQ>(); }

}  // namespace morvick

#endif
