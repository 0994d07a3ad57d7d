// Text, number, list and sorting helpers.
//
// Texts passed in are std::string_view whose size() is their declared
// length; texts written out are std::string (or, when changed in place,
// std::span<char>) whose size() is the declared length of the receiving
// field, so a routine can tell when a field is too short.  Positions are
// 1-based.  The significant length KRSLL and the fixed-text helpers are in
// runenv/fixed_text.h.
//
//   std::string digits(20, ' ');
//   int32_t n;
//   QXAITC(-17, digits, n, st);       // digits "-17" and blanks, n == 3
//   bool ok; int32_t v;
//   QXCTIP("2147483648", ok, v, st);  // ok == false: too large
#ifndef MORVICK_RUNENV_TEXT_HELPERS_H
#define MORVICK_RUNENV_TEXT_HELPERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// ---- Case and character classes --------------------------------------

// Upper-cases ("UPPER"/"upper") or lower-cases ("LOWER"/"lower") the ASCII
// letters of text in place.
void KRTRCS(std::span<char> text, std::string_view type, Status& st);
// The character with the case of an ASCII letter swapped; others unchanged.
void CHCS1(char in, char& out, Status& st);
// Characters 1..count of in, case swapped, into out.
void CHCS(std::string_view in, std::span<char> out, int32_t count, Status& st);
// Equal ignoring case and trailing blanks.
void ICCEQ2(std::string_view a, std::string_view b, bool& equal, Status& st);
// ICCEQ2 as a value, for words of the user's text (it cannot fail).
bool equal_ignoring_case(std::string_view a, std::string_view b);
// ASCII letter; decimal digit.
bool QXISLT(char c);
bool QXISDG(char c);
// Start of the last (possibly overlapping) occurrence of pattern in text;
// position 0 when none.
void QXFPLC(std::string_view text, std::string_view pattern, bool& found, int32_t& position,
            Status& st);

// ---- Words ------------------------------------------------------------

// The next word of line from position start (blanks and tabs separate).
void QXGNWL(std::string_view line, int32_t start, bool& found, int32_t& first, int32_t& last,
            Status& st);
// The same; with use_specials each character of specials is a word of its
// own.
void QXGNW2(std::string_view line, int32_t start, bool use_specials, std::string_view specials,
            bool& found, int32_t& first, int32_t& last, Status& st);
// The n-th blank-separated word of line; first and last are left as they
// were when there are fewer than n words.
void CMSUBW(std::string_view line, int32_t n, bool& found, int32_t& first, int32_t& last,
            Status& st);
// Statement k of the Command-file store from offset q to its end, into
// text (blanked first).  starts[k-1] (its absolute value) and ends[k-1]
// are 1-based positions in store.
void CMRFPC(int64_t k, int64_t q, std::string& text, std::string_view store,
            std::span<const int64_t> starts, std::span<const int64_t> ends);
// The one alternative of pattern ("a|b|c", or "*" / "..." for any word)
// that word abbreviates, ignoring case.  match keeps its declared length;
// match_length is the alternative's length.
void CMMAT(std::string_view word, std::string_view pattern, bool& matched, std::string& match,
           int32_t& match_length, Status& st);
// Appends the first count characters of text to array after position
// last_used (the caller advances last_used); dim is array's dimension,
// dim_name its name for the report.
void QXCSCA(std::string_view text, int64_t dim, std::string_view dim_name, std::span<char> array,
            int64_t last_used, int64_t count, Status& st);

// ---- Fitting and names ------------------------------------------------

// text placed in field ('c' centred, 'l' left, 'r' right); a text longer
// than the field is elided on the right.  The field width is field.size().
void QXPTCS(char placement, std::string_view text, std::string& field, Status& st);
// The same with the elision 'l', 'r', 'c' or 'd' (keep the suffix).
void QXPTCS2(char placement, std::string_view text, std::string& field, char elision,
             Status& st);
// Checks name against the naming rules of its type ("coefficient", "set",
// ...); on failure message (keeps its declared length) says why.
void QXCHNAME(std::string_view type, std::string_view name, bool check_characters, bool& valid,
              std::string& message, Status& st);

// ---- Numbers ----------------------------------------------------------

// Left-justified digits of a non-negative integer; count is their number.
void QXPITC(int32_t value, std::string& text, int32_t& count, Status& st);
// The same with "-" before a negative integer.
void QXAITC(int32_t value, std::string& text, int32_t& count, Status& st);
// The value of a text of digits (32-bit, wrapping).
void QXCHTI(std::string_view digits, int32_t& value, Status& st);
// An unsigned decimal integer up to 2147483647; value -1 when not valid.
void QXCTIP(std::string_view text, bool& valid, int32_t& value, Status& st);
// The same with the reason: message (128 characters) says which character
// is not a digit, or the largest integer allowed.
void QXCTIP2(std::string_view text, bool& all_digits, bool& too_large, std::string& message,
             int32_t& value, Status& st);
// An integer with an optional leading "-".
void QXCTAI(std::string_view text, bool& valid, int32_t& value, Status& st);
// A decimal real (optional sign, digits, one point, exponent letter E, e,
// D or d with an optional sign).
void QXCHTR(std::string_view text, bool& valid, float& value, Status& st);
// QXCHTR without keeping the floating-point flags: for a reader of many
// numbers that keeps them once around all of them (KeepSseFlags).
void text_to_real(std::string_view text, bool& valid, float& value);
// The real written with the edit (type "E", "D", "G", "EN", "ES" or "F",
// width, decimals, exponent digits), left-justified into text; length is
// the number of characters written.
void KVR2DNC(float value, std::string_view edit, int32_t width, int32_t decimals,
             int32_t exponent_digits, std::string& text, int32_t& length, Status& st);
// Reseeds the run-time random numbers from the clock when flag is true.
void QXSRND(int32_t unused, bool flag);

// ---- Lists ------------------------------------------------------------

// The first of list[first..first+count-1] (1-based) equal to name ignoring
// case; index is 1-based.
void GICFD(std::string_view name, int32_t dim, TextArrayView list, int32_t first, int32_t count,
           bool& found, int32_t& index, Status& st);
// The first of array[first..first+count-1] equal to value; index 0 when
// none.
void IARFD(int32_t value, int32_t dim, std::span<const int32_t> array, int32_t first,
           int32_t count, bool& found, int32_t& index, Status& st);
// The 32-bit sum of elements 1..n.
void INTTOT(int32_t dim, int32_t n, std::span<const int32_t> array, int32_t& total, Status& st);
// Sorts keys[0..n-1] ascending (descending when asked), in place;
// positions[k] becomes the 1-based place the k-th sorted key had before.
void QXQSORT(int32_t n, bool descending, std::span<float> keys, std::span<int32_t> positions);
// QXQSORT on a copy of keys_in.
void QXRANK(int32_t n, bool descending, std::span<const float> keys_in,
            std::span<float> keys_out, std::span<int32_t> positions);
// The next pair of equal names (compared upper-cased when upper is true).
// Actions "first", "allfirst", "allcontinue"; first and second are 1-based.
void QXCDA(std::string_view action, int32_t n, TextArrayView names, bool upper, bool& found,
           int32_t& first, int32_t& second, Status& st);

// ---- Scratch records --------------------------------------------------

// Writes (reads) record number record of the direct-access file on unit;
// the record holds one text of the record length.
void KRPTRC(int32_t unit, int32_t record, std::string_view text, Status& st);
void KRGTRC(int32_t unit, int32_t record, std::string& text, Status& st);

}  // namespace morvick

#endif
