// The token reader: token records (formulas/token_records.h) back into
// tokens.
//
// Records come from a direct-access scratch unit (unit not 0, read by
// record number through KRGTRC) or from an array of records (unit 0; the
// first 4 characters of each element are used; the array's size is its
// DIM).  CURPOS is the record where a token starts, MAXPOS the last record
// of the expression, NEXTPOS the record after the token.  Nothing is read
// outside 1..DIM of an array, and a token never takes a record beyond
// MAXPOS.  A caller reads an expression from its first record and calls
// again at NEXTPOS until NEXTPOS passes the last record:
//
//   Token tk(6, 24);                   // operator names 6, texts 24 long
//   for (int32_t pos = first; pos <= last;) {
//     int32_t next = 0;
//     KRNXPT(0, krstack().VESK, pos, last, next, tk, st);
//     if (trace_failed(st, "KRDEMO")) return;
//     ... tk.tktp, tk.tkint, tk.tkcha ...
//     pos = next;
//   }
//
// The reader's codes: I J i j E S V A C F e d m n give in in i* i* el st vv
// ar rv ln ex df mp mp, the codes J, j and n with the offset of the "os"
// record that follows; O X R f H L p give op op rc fn hd lg $p.  A record
// starting with "o" does not start a token.
//
// The resolving readers KRNXT4, KRNXT3 and KRNXT2 are in
// formulas/resolving_reader.h.
#ifndef MORVICK_FORMULAS_TOKEN_READER_H
#define MORVICK_FORMULAS_TOKEN_READER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// One decoded token.  tkcha and tkcha2 keep the lengths the caller gives
// them.
struct Token {
  Token(std::size_t name_length, std::size_t text_length)
      : tkcha(name_length, ' '), tkcha2(text_length, ' ') {}

  std::string tktp = "  ";  // two-letter type
  int32_t tkint = 0;        // integer payload; 0 for text types
  // op: the operator name, cut or padded; integer types: blank; other
  // text types: left as it was.
  std::string tkcha;
  int32_t offset = 0;       // the "os" offset after jn, j* and np; else 0
  std::string tkcha2;       // text payload of text types, blank filled
  // Characters of tkcha2 filled: 3 per record, the pad blanks of the last
  // record included; 1 for integer types.
  int32_t chlen = 0;
};

// Decodes the token at CURPOS.
void KRNXPT2(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
             Token& token, Status& st);
// KRNXPT2, then the integer operator forms become real ones: ISUM RSUM,
// IPROD RPROD, IMAXS MAXS, IMINS MINS, BICE BCE.
void KRNXPT(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
            Token& token, Status& st);
// The integer payload of the token whose first record (read at CURPOS) is
// `first`; `used` is the records it takes (1, or 2 with a "*" in position
// 4).
void KRNXTI(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos,
            std::string_view first, int32_t& tkint, int32_t& used, Status& st);
// The text payload of the token whose first record is `first`, with its
// continuation records, into tkcha2 (declared length kept).
void KRNXTC(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos,
            std::string_view first, std::string& tkcha2, int32_t& chlen, int32_t& used,
            Status& st);

// The real form of an integer operator name, in place; other names stay.
void real_operator_form(std::string& name);

// Marks with `mark` the flag of every token of type `wanted` ("rv", "mp",
// "vv") in records first..last; its number must lie in 1..flags.size()
// ("E-TKINT out of range", the internal-error banner on the terminal and
// on the checkers' information unit).  Text payloads are read into 24
// characters.
void KRTOIX(int32_t unit, TextArrayView rec, int32_t first, int32_t last, std::string_view wanted,
            char mark, std::span<char> flags, Status& st);

}  // namespace morvick

#endif
