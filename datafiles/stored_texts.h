// Text files stored as arrays of lines on Header Array files (and the
// older "4b" files), and written back as text or direct-access records.
//
// Stored in the "4b" form the lines are three kinds of record at the
// storage file's present position: the header (4 characters); 4 blanks,
// the number of lines n and their stored length L; then per line 4 blanks
// and its first L characters.  As a 1C header they are n strings of length
// L.  L is the longest line without trailing blanks (at least 1); a line
// keeps at most 256 characters.
#ifndef MORVICK_DATAFILES_STORED_TEXTS_H
#define MORVICK_DATAFILES_STORED_TEXTS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// action: "dto4b", "tto4b", "dtoha", "ttoha" store the lines of the text
// unit (a text file, or records 1..nlines of a direct-access file of
// record_length characters) on the storage unit; "4btod", "4btot",
// "hatod", "hatot" write stored lines back to the text unit; "4bto4b"
// copies stored lines from the first unit to the second.  header: 4
// characters.  found: whether the stored lines were there (nothing else
// is done when not).  nlines: given for the direct-access sources,
// returned otherwise.
void QXDT4B(std::string_view action, int32_t text_unit, int32_t storage_unit,
            int32_t record_length, std::string_view header, bool& found, int32_t& nlines,
            Status& st);

// Writes strings[0..count) (length characters each) as the 1C header
// exactly as PUTCV writes them from entries declared `declared` characters
// long (which decides how many go in one record), holding them only at the
// width of `strings`.  strings has at least one entry.
void put_strings_as_declared(int32_t unit, std::string_view header, TextArrayView strings,
                             int32_t count, int32_t length, int32_t declared,
                             std::string_view long_name, Status& st);

}  // namespace morvick

#endif
