// The record-mode writer of real arrays: the FULL data records of a real
// array of up to 7 dimensions, straight from the caller's storage, without
// header, description, subset maps or SPSE storage (the caller writes the
// header and description).
//
//   "seq"  the FULL records of a Header Array file (size record, then a
//          position and a value record per chunk), each beginning with the
//          caller's prefix instead of 4 blanks; chunks of at most
//          mmrecl - 4 values.
//   "dir"  a direct-access file of fixed-length records (record length in
//          bytes), written at record numbers rec, rec+1, ...: the size
//          record [KREC, 7, N1..N7], then one record per chunk [KREC, first1,
//          last1, ..., first7, last7, the values]; chunks of at most
//          mmrecl - 20 values.
// Chunks split as in the Header Array writer (datafiles/real_writer.h) but
// never by the debug options.
#ifndef MORVICK_DATAFILES_RECORD_MODE_WRITER_H
#define MORVICK_DATAFILES_RECORD_MODE_WRITER_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// access "seq" or "dir" (trailing blanks ignored); blanks the record
// prefix ("seq"); rec the first record number ("dir"; not advanced for the
// caller); d the declared extents of array (d[6] is not read); start and n
// the window; mmrecl the record limit in reals.
void WR7RM(int32_t unit, std::string_view access, std::string_view blanks, int32_t rec,
           std::span<const int32_t, 7> d, std::span<const float> array,
           std::span<const int32_t, 7> start, std::span<const int32_t, 7> n, int32_t mmrecl,
           Status& st);

}  // namespace morvick

#endif
