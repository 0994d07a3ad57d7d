// Header Array files: header records, header search and positioning.
//
// Every array of a Header Array file starts with a header record of exactly
// 4 characters, not all blank; every other record begins with 4 blanks.  A
// version-2 array stores its long header (up to 40 characters) in its
// description records; on a unit flagged as a Header Array file
// (QXBAS1_SETQXISHAFILE, runenv/units.h) the search reads those records and
// compares long headers.  Headers compare without regard to case, padded to
// 40 characters.
//
// Declared lengths matter: a header argument declared with 40 characters or
// more allows long headers (header.size() is the declared length).
//
//   bool found;
//   PS4BFS(unit, "ABCD", found, st);   // just after the header record
//   if (trace_failed(st, "KVDEMO")) return;
//
// A search starts at the present position, runs to the end of the file and
// then covers the whole file once from the start; when nothing matches the
// file is left rewound.
#ifndef MORVICK_DATAFILES_HEADER_RECORDS_H
#define MORVICK_DATAFILES_HEADER_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The width of a long header: headers compare padded to it.
inline constexpr std::size_t kLongHeaderWidth = 40;

// Positions the file just after the header record of header (up to 40
// characters; all blank is an internal error).
void PS4BFS(int32_t unit, std::string_view header, bool& found, Status& st);
// PS4BFS, then, when found, one record back: the next read reads the
// header record.
void PS4BFSBS(int32_t unit, std::string_view header, bool& found, Status& st);

// Reads forward to the next header record.  header (40 characters) gets
// its 4 characters, or on a flagged unit the long header of a version-2
// array; records_after is the number of description records read after
// the header record (0 on a unit not flagged); eof at the end of the file.
void GETNEXTHEADERON4BFILE(int32_t unit, bool long_allowed, bool& got, std::string& header,
                           int32_t& records_after, bool& eof, Status& st);

// Positions any unformatted sequential file just after the first record
// whose leading characters equal marker exactly (case counts); work has
// the marker's declared length and receives the characters read.  found
// false leaves the file rewound.
void PSFILS(int32_t unit, std::string_view marker, std::string& work, bool& found, Status& st);
// PSFILS for which "not found" is a failure: "E-Header "<marker>" not found".
void POSFIL(int32_t unit, std::string_view marker, std::string& work, Status& st);

// Checks a version-1 header (declared length 4, not blank) and long name
// before writing; long_name_out (declared 70) receives the long name, cut
// with a warning when longer.
void CKHLN(std::string_view header, std::string_view long_name, std::string& long_name_out,
           Status& st);

// Headers equal without regard to case, both padded to 40 characters.
bool same_header(std::string_view a, std::string_view b);

}  // namespace morvick

#endif
