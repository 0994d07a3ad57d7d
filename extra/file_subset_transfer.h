// The checkers and action writers of the xfile, xsubset and xtransfer
// statements.  They read the statement being checked (extra_checking())
// and the model tables directly.  eof comes back true when the statement
// ended before it was complete.
//
//   bool eof = false; int32_t trno = 0;
//   KRSTR(eof, trno, st);                   // trno > 0: entered
//   if (trno > 0) KRCDTR(exs_unit, trno, st);
#ifndef MORVICK_EXTRA_FILE_SUBSET_TRANSFER_H
#define MORVICK_EXTRA_FILE_SUBSET_TRANSFER_H

#include <cstdint>
#include <string>

#include "runenv/status.h"

namespace morvick {

// Checks an xfile statement and, when it is correct, enters the file as
// entry NUMFL + 1 of the file table (NUMFL of the checking context).
void KRSFL(bool& eof, Status& st);

// Checks an xsubset statement and, when it is correct, enters the subset
// as entry NUMSS + 1 and raises NUMSS; kind is "e" (BY_ELEMENTS) or "n"
// (BY_NUMBERS), enfn and enhd (4 characters) the file and header of its
// element numbers.
void KRSSS(bool& eof, char& kind, int32_t& enfn, std::string& enhd, Status& st);

// Checks an xtransfer statement and, when it is correct, enters it in the
// transfer table; trno is its number (0 when not entered).
void KRSTR(bool& eof, int32_t& trno, Status& st);

// Writes the action of subset ssno on the EXS unit: the header, the subset
// record and the record of its executor.  postsim is the letter its
// records carry, form the form letter ("e", "n", or "C" for a complement);
// iscn, iecn and iein are STISCN, STIECN and STIEIN of the subset's own
// set.
void KRCDSS(int32_t exs_unit, int32_t ssno, char postsim, char form, int32_t iscn, int32_t iecn,
            int32_t iein, Status& st);

// Writes the action of transfer trno on the EXS unit.
void KRCDTR(int32_t exs_unit, int32_t trno, Status& st);

}  // namespace morvick

#endif
