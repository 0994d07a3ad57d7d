// Character-string arrays (type "1C") on Header Array files.
//
// A 1C header holds a list of strings of one length.  After its description
// (WRITER2HAM: sizes NSTR and LSTR) come character-block records:
//   prefix (4 blanks), KREC (records still to come, this one included),
//   NTOT (strings in the block), N (strings in this record), N strings.
// A record holds floor((limit - 4) / DECL) strings, DECL being the declared
// length of the writer's entries (its TextArrayView's width), not LSTR: 2499
// for 12, 428 for 70, 29 for 1024 with the limit 30000.
//
// Array arguments follow the usual pattern: the caller's array, its declared
// number of entries DIM, the first entry FIRST (1-based) and the count.
//
//   TextArray names(3, 70); ...
//   PUTCV(unit, "ABCD", names, 3, 1, 3, 70, long_name, st);
//   std::string ln(70, ' ');
//   GETCVC(unit, "ABCD", names, 3, 1, 3, 70, ln, st);
#ifndef MORVICK_DATAFILES_CHAR_ARRAYS_H
#define MORVICK_DATAFILES_CHAR_ARRAYS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Writes strings[first-1 .. first+count-2], length characters of each, as
// the 1C header `header` with long name `long_name`; echoes the write
// unless the header starts "XX".
void PUTCV(int32_t unit, std::string_view header, TextArrayView strings, int32_t dim, int32_t first,
           int32_t count, int32_t length, std::string_view long_name, Status& st);

// Writes `text` without its trailing blanks as a 1C header of strings of
// piece_len characters (at most 10 pieces).
void PUTCSHA(std::string_view text, int32_t unit, std::string_view header,
             std::string_view long_name, int32_t piece_len, Status& st);

// Reads the 1C header `header`, which must hold `count` strings of `length`
// characters, into array entries first.. ; long_name receives its long name
// (at its own size).
void GETCVC(int32_t unit, std::string_view header, TextArraySpan array, int32_t dim, int32_t first,
            int32_t count, int32_t length, std::string& long_name, Status& st);

// As GETCVC, with the number of strings and their length taken from the
// file (returned in count and length).
void GETCVN(int32_t unit, std::string_view header, TextArraySpan array, int32_t dim, int32_t first,
            int32_t& count, int32_t& length, std::string& long_name, Status& st);

// Writes strings[first-1 ..] as one block of character-block records with
// `prefix` at the front of each; limit is the record limit in characters.
void XMPWCB(int32_t unit, int32_t dim, TextArrayView strings, int32_t first, int32_t count,
            int32_t length, int32_t limit, std::string_view prefix, Status& st);

// Reads one block of character-block records into array entries first..,
// len_to_read characters into each; count receives the block's number of
// strings.  Each record must begin with `expected`; buffer (of the same
// size) receives the prefix read.  name names DIM in the room check.
void XMRCBD(int32_t unit, int32_t dim, std::string_view name, TextArraySpan array, int32_t first,
            int32_t len_to_read, int32_t& count, std::string_view expected, std::string& buffer,
            Status& st);
// XMRCBD for a block whose number of strings the array's description on
// the file announced (described): records announcing another number, or
// records out of order, are a damaged file (an own error naming the file
// and header), not a lack of room.
void read_described_block(int32_t unit, int32_t described, int32_t dim, std::string_view name,
                          TextArraySpan array, int32_t first, int32_t len_to_read, int32_t& count,
                          std::string_view expected, std::string& buffer, Status& st);

// Whether an array read or written with this header is echoed: not for a
// header starting "XX" (any case), else when the echo setting is "on" or
// "local".
void header_echo_wanted(std::string_view header, bool& wanted, Status& st);
// The echo of an array read or written, when it is wanted for header: the
// two pieces with the header and the numbers n1 and n2; routine's trace on
// a failure.
void echo_array(std::string_view header, std::string_view first_piece, std::string_view done,
                int32_t n1, int32_t n2, std::string_view routine, Status& st);

}  // namespace morvick

#endif
