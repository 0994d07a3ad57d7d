// Token records and their writers.
//
// A formula or statement is stored as typed tokens, each token as one or
// more records of exactly 4 characters: a type code and three payload
// characters.  A token is a two-letter type (TKTP) with an integer payload
// (TKINT) or a text payload (TKCHA).
//
//   integer types  rv ar vv ln st in el jn os i* j* ex df mp np
//   their codes    C  A  V  F  S  I  E  J  o  i  j  e  d  m  n
//   text types     op  rc  fn  hd  lg  $p
//   their codes    O/X R   f   H   L   p
//
//   index 12            I12_            (one record; _ is a blank)
//   offset -1           o-1_
//   coefficient 12345   C12*  345_      (4 to 6 characters: two records)
//   operator "*"        O*__            operator "RSUM": XRSU (long names
//                                       are abbreviated, see below)
//   real "0.25"         R0.2  *5__      (text at full length: code and 3
//                                       characters, then "*" and 3 more)
//   $POS                p___
//
// Integer payloads run from -99999 to 999999.  A text takes (L-1)/3+1
// records at its full length L, trailing blanks included; callers pass it
// cut to its used length when blanks must not be stored.  Texts of more
// than 126 characters are refused (they would read back longer than the
// 128 characters any reader keeps).  An operator is always one record:
// code O and its name when the name has at most three characters, code X
// and the first three letters of one of the 25 names of
// kOperatorAbbreviations otherwise.
//
// Where records go: a unit not 0 is a direct-access scratch unit of
// 4-character records (KRPTRC, record numbers from STPOS on); unit 0 means
// a TokenArray: a caller's array of records with the name of its capacity
// (DNAME), or one of the stacks VESK ("MMVESK") and OESK ("MMOESK") of
// formulas/evaluator_stacks.h, which KRTTK grows as needed.  Positions are
// 1-based; the caller advances its own position by NREC after each call.
//
//   TextArray rec(200, 4);
//   int32_t pos = 1, nrec = 0;
//   KRTTK1(0, TokenArray(rec, "MMREC"), pos, "rv", 17, " ", nrec, st);
//   pos += nrec;
//   KRTIO(0, TokenArray(rec, "MMREC"), pos, /*pointer=*/false, 3, /*offset=*/0, nrec, st);
//   KRTTK(0, TokenArray::vesk(), krstack().TPVESK + 1, "op", 0, "RSUM", nrec, st);
#ifndef MORVICK_FORMULAS_TOKEN_RECORDS_H
#define MORVICK_FORMULAS_TOKEN_RECORDS_H

#include <array>
#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// ---- The record format -------------------------------------------------

// Width of a token record.
inline constexpr int32_t kTokenRecordLength = 4;
// Longest text payload a writer accepts.
inline constexpr int32_t kLongestTokenText = 126;

// The writers' type strings and their codes: type k (letters 2k-1, 2k)
// has code k.
inline constexpr std::string_view kIntegerTokenTypes = "rvarvvlnstineljnosi*j*exdfmpnp";
inline constexpr std::string_view kIntegerTokenCodes = "CAVFSIEJoijedmn";
inline constexpr std::string_view kTextTokenTypes = "oprcfnhdlg$p";
inline constexpr std::string_view kTextTokenCodes = "ORfHLp";

// The long operator names and the three letters after the code X that
// stand for them.
struct OperatorAbbreviation {
  std::string_view letters;
  std::string_view name;
};
inline constexpr std::array<OperatorAbbreviation, 25> kOperatorAbbreviations{{
    {"RSU", "RSUM"},  {"VSU", "VSUM"},  {"ESU", "ESUM"},  {"EAL", "EALL"},  {"BRE", "BREAD"},
    {"ERE", "EREAD"}, {"BWR", "BWRIT"}, {"EWR", "EWRIT"}, {"BDI", "BDISP"}, {"BFA", "BFARG"},
    {"EFA", "EFARG"}, {"BCO", "BCOND"}, {"ECO", "ECOND"}, {"RPR", "RPROD"}, {"EPR", "EPROD"},
    {"MAX", "MAXS"},  {"EMA", "EMAXS"}, {"EDI", "EDISP"}, {"MIN", "MINS"},  {"EMI", "EMINS"},
    {"ISU", "ISUM"},  {"IPR", "IPROD"}, {"IMA", "IMAXS"}, {"IMI", "IMINS"}, {"BIC", "BICE"},
}};

// The operator name that X and these three letters stand for; empty when
// none.
std::string_view expand_operator(std::string_view letters);

// ---- Where records go ----------------------------------------------------

// The array target of the writers (unit 0).  DIM is the number of records
// the array holds; DNAME names it in messages and chooses KRTTK's
// handling.  A stack target is looked up afresh at every use, so growth in
// KRTTK moves no pointer a caller keeps.
class TokenArray {
 public:
  // A caller's records (normally 4 characters wide; a record is blank
  // padded to the width).
  TokenArray(TextArraySpan records, std::string_view dname) : records_(records), dname_(dname) {}
  // The value-expression stack VESK, DNAME "MMVESK".
  static TokenArray vesk() { return TokenArray(Stack::vesk); }
  // The operator-expression stack OESK, DNAME "MMOESK".
  static TokenArray oesk() { return TokenArray(Stack::oesk); }

  bool is_stack() const { return stack_ != Stack::none; }
  std::string_view dname() const;
  // The records as they are now (a stack's present storage).
  TextArraySpan records() const;
  int32_t dim() const { return static_cast<int32_t>(records().size()); }
  // Grows the stack to hold `needed` records (twice that when it can be
  // had); for KRTTK.
  void grow(int32_t needed, Status& st) const;

 private:
  enum class Stack { none, vesk, oesk };
  explicit TokenArray(Stack s) : stack_(s) {}
  TextArraySpan records_;
  std::string_view dname_;
  Stack stack_ = Stack::none;
};

// ---- Writers ---------------------------------------------------------------

// Encodes one token and stores it at STPOS (array mode: 1 <= STPOS <=
// DIM + 1, and the token must fit, INCPAR with DNAME), or with count_only
// only computes NREC (0 with a unit not 0).  TKINT is ignored for text
// types, TKCHA for integer types.
void KRTTK0(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
            int32_t tkint, std::string_view tkcha, int32_t& nrec, bool count_only, Status& st);
// KRTTK0 storing the token; the statement checkers' writer.
void KRTTK1(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
            int32_t tkint, std::string_view tkcha, int32_t& nrec, Status& st);
// Stores one token by target: a unit not 0 at once; "MMREC" after its own
// room check; the stacks VESK and OESK grown first as needed; any other
// DNAME goes to KRTTK9.
void KRTTK(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
           int32_t tkint, std::string_view tkcha, int32_t& nrec, Status& st);
// Writes an index: "in" ("i*" when pointer) with the index number, or with
// a nonzero offset "jn" ("j*") followed by an "os" token with the offset.
// NREC is the records of both.
void KRTIO(int32_t unit, const TokenArray& target, int32_t stpos, bool pointer, int32_t index,
           int32_t offset, int32_t& nrec, Status& st);
// The writer of the model compiler's other token arrays: must not be
// called in this program ("E-Routine should not be called").
void KRTTK9(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
            int32_t tkint, std::string_view tkcha, int32_t& nrec, Status& st);

}  // namespace morvick

#endif
