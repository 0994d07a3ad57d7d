// The checkers and action writers of the xfile, xsubset and xtransfer
// statements.  They read the statement being checked (extra_checking())
// and the model tables directly.  eof comes back true when the statement
// ended before it was complete.
#ifndef MORVICK_EXTRA_FILE_SUBSET_TRANSFER_H
#define MORVICK_EXTRA_FILE_SUBSET_TRANSFER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Checks an xfile statement and, when it is correct, enters the file as
// entry NUMFL + 1 of the file table and raises NUMFL.
void KRSFL(bool& eof, Status& st);

// Checks an xsubset statement and, when it is correct, enters the subset
// as entry NUMSS + 1 and raises NUMSS; enfn and enhd (4 characters) are the
// file and header of its element numbers.
void KRSSS(bool& eof, int32_t& enfn, std::string& enhd, Status& st);

// Checks an xtransfer statement and, when it is correct, enters it in the
// transfer table; trno is its number.
void KRSTR(bool& eof, int32_t& trno, Status& st);

// Compares a header going to a Header Array file (file WRFLNO, header
// WRHEAD, WRFLTP "w" the file itself or "u" its updated version) with the
// writes, reads and transfers entered before it; each clash is reported as
// a semantic error and sets clash.
void KRSWTR(int32_t WRFLNO, std::string_view WRHEAD, char WRFLTP, bool& clash, Status& st);

// Writes the action of subset ssno on the EXS unit; form is the form
// letter of the subset; iscn, iecn and iein are the intertemporal
// attributes (STISCN, STIECN, STIEIN) of the subset's own set.
void KRCDSS(int32_t exs_unit, int32_t ssno, char form, int32_t iscn, int32_t iecn, int32_t iein,
            Status& st);

// Writes the action of transfer trno on the EXS unit.
void KRCDTR(int32_t exs_unit, int32_t trno, Status& st);

}  // namespace morvick

#endif
