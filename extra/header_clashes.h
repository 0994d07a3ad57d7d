// The refusal of a write or transfer that puts a header on a Header Array
// file where an earlier statement already puts it.
//
//   int32_t clash = 0;
//   KRSWTR(file, header, 'w', token_position, clash, st);
//   if (trace_failed(st, "KRSTR")) return;   // clash 1: reported, QXOK false
#ifndef MORVICK_EXTRA_HEADER_CLASHES_H
#define MORVICK_EXTRA_HEADER_CLASHES_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The transfer codes: every unread and every unwritten header.
inline constexpr std::string_view kTransferUnread = " % r";
inline constexpr std::string_view kTransferUnwritten = " % w";

// Compares the new write of header WRHEAD (4 characters, or a transfer
// code) to file WRFLNO with the writes, reads and transfers entered so far
// (the model tables).  WRFLTP "w": to the new file WRFLNO; "u": to the
// updated version of WRFLNO.  For a transfer code to a new file the new
// transfer is entry NUMTR + 1 of the transfer table.  Each clash is a
// semantic error at position with its message; clash 1 when one was found.
// A file number of 0 or less, a blank header, or an unknown WRFLTP is an
// internal error.
void KRSWTR(int32_t WRFLNO, std::string_view WRHEAD, char WRFLTP, int64_t position,
            int32_t& clash, Status& st);

}  // namespace morvick

#endif
