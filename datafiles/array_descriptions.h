// Array descriptions of Header Array files, version 1 and version 2.
//
// After its header record every array has a description:
//   version 1: one record [4 blanks, type (2), storage (4), long name (70),
//              NDIM, NDIM sizes];
//   version 2: a version-1 record of the dummy type "02" (NDIM 1, size 2),
//              then D2 [5, LH, LL, LS, LE, LC], D3 [known, 2, blocks,
//              names], D4 [NX, 1], NX skipped records, D6 long header,
//              D7 [type, storage, NDIM, sizes], D8 long name, D9 final
//              integer (4, or 1 for "1C"); every record after 4 blanks.
// Types: "1C" strings, "2I" and "2R" matrices (storage "FULL", NDIM 2),
// "RL" and "RE" real arrays of up to 7 dimensions ("FULL" or "SPSE").
//
// Declared lengths decide: the type is 2 characters, the storage 4, a
// long name is returned at the caller's declared length, a header argument
// of 40 characters or more allows long headers.
//
//   int32_t version;
//   WRITER2HAM(unit, "ABCD", "1C", "FULL", long_name, 3, 12, version, st);
#ifndef MORVICK_DATAFILES_ARRAY_DESCRIPTIONS_H
#define MORVICK_DATAFILES_ARRAY_DESCRIPTIONS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

// What a description read says beyond the version-1 record; one per read,
// owned by the caller.  The member initialisers are the version-1 values
// (QXBAS1_INITHAEXTRAINFO sets them before each read).
struct HaExtraInfo {
  int32_t header_length = 4;            // LH
  int32_t long_name_length = 70;        // LL
  int32_t set_name_length = 12;         // LS
  int32_t coefficient_name_length = 12; // LC
  int32_t element_name_length = 12;     // LE
  int32_t version = 1;
  std::string long_header = std::string(40, ' ');
  int32_t final_integer = -1;           // record D9
  int32_t records_beyond_first = 0;     // description records after the first (NX + 7)
  bool sets_known = false;
  int32_t element_blocks = 0;
  int32_t element_names = 0;
};
void QXBAS1_INITHAEXTRAINFO(HaExtraInfo& info);

// ---- Writing ------------------------------------------------------------

// Writes the header record and the description.  ndim must be 2 or 7;
// sizes holds 7 sizes.  The version (1 or 2) is chosen from the lengths
// and WriteHAV2Char (qxbas1().write_ha_v2) and returned.
void WRITER2HA7(int32_t unit, std::string_view header, std::string_view type,
                std::string_view storage, std::string_view long_name, int32_t ndim,
                std::span<const int32_t, 7> sizes, int32_t element_blocks,
                int32_t element_names, int32_t set_name_length, int32_t element_name_length,
                int32_t coefficient_name_length, int32_t& version, Status& st);
// WRITER2HA7 for a "1C", "2I" or "2R" array: NDIM 2, rows and columns.
void WRITER2HAM(int32_t unit, std::string_view header, std::string_view type,
                std::string_view storage, std::string_view long_name, int32_t rows,
                int32_t columns, int32_t& version, Status& st);

// ---- Reading ------------------------------------------------------------

// Reads the description that follows a header record.  type (2 characters)
// and storage (4) receive the data type and storage; the first
// min(NDIM, most_sizes) sizes go to sizes (room for most_sizes); long_name
// keeps its declared length.  A non-blank expected header must equal a
// version-2 long header.  With backspace the file is moved back to just
// after the header record.
void RDR2HAV2(int32_t unit, std::string& type, std::string& storage, int32_t most_sizes,
              int32_t& ndim, std::span<int32_t> sizes, std::string& long_name,
              std::string_view expected_header, bool long_allowed, bool backspace,
              bool& is_version2, HaExtraInfo& info, Status& st);
// The same after the header record header_read was read (in a walk over
// the headers, where none is expected): a description damaged (a count, a
// size or a type that no file of this kind holds) names the expected header
// when one is given, else header_read, else the header read last on unit.
void RDR2HAV2(int32_t unit, std::string_view header_read, std::string& type, std::string& storage,
              int32_t most_sizes, int32_t& ndim, std::span<int32_t> sizes, std::string& long_name,
              std::string_view expected_header, bool long_allowed, bool backspace,
              bool& is_version2, HaExtraInfo& info, Status& st);
// RDR2HAV2 without expected header, long headers or backspace.
void RDR2HA(int32_t unit, std::string& type, std::string& storage, int32_t most_sizes,
            int32_t& ndim, std::span<int32_t> sizes, std::string& long_name, Status& st);

// True for "2R", "2I", "1C", "RL" and "RE" (first 2 characters).
void ISHAV1DTYPE(std::string_view type, bool& answer, Status& st);
// True when type is exactly 2 digits; version their value, else -1099.
void ISDUMMYHAV2DTYPE(std::string_view type, bool& answer, int32_t& version, Status& st);

// ---- Queries --------------------------------------------------------------

// Finds (search on) and describes an array without reading its data.
// letter: 'c' for "1C", 'i' for "2I", 'r' otherwise.  sizes (7): for "1C"
// the number of strings and the string length; sizes beyond NDIM are 1.
// amount: the number of strings for "1C", else the product of the sizes.
// With backspace the file stands before the header record afterwards.
// With check_type a letter other than expected_letter fails.
void HAHMD7(int32_t unit, std::string_view header, bool search, bool backspace, bool check_type,
            char expected_letter, char& letter, int32_t& ndim, std::span<int32_t, 7> sizes,
            int64_t& amount, Status& st);
// What HAHMD7 tells of an array: its type letter, number of dimensions,
// sizes (1 beyond NDIM) and amount of data.
struct ArrayDescription {
  char letter = ' ';
  int32_t ndim = 0;
  Extents7 sizes{};
  int64_t amount = 0;
};
// HAHMD7 with search and backspace on, no type check: the description of
// the array at header, the file standing before its header record.
//
//   const auto [letter, ndim, sizes, amount] = describe_array(unit, header, st);
ArrayDescription describe_array(int32_t unit, std::string_view header, Status& st);
// HAHMD7 with search and backspace on, no type check.
void HAHMD1(int32_t unit, std::string_view header, int64_t& amount, Status& st);
// HAHMD7 at the present position (just after a header record), backspace
// on, no type check.
void HAHMD0(int32_t unit, int64_t& amount, Status& st);

// Finds a "2I", "2R" or "1C" array: type (2 characters), sizes and long
// name; the file stands just after the header record.
void FNDARR(int32_t unit, std::string_view header, std::string& type, int32_t& size1,
            int32_t& size2, std::string& long_name, bool& found, Status& st);

// Finds a header and returns its amount of data from the description
// ("ha") or from the how-much-data record ("4b"); -1 when absent (with
// report on that is the internal error "E-Header not found").
void RHMDV2(int32_t unit, std::string_view read_style, std::string_view header, bool report,
            bool& found, int64_t& amount, Status& st);

// The how-much-data record of a "4b" array at the present position:
// [4 blanks when blanks is on] NSUM amount.
void RHMD1(int32_t unit, bool blanks, int32_t& amount, Status& st);
// RHMD1; with backspace the file goes back to the record, otherwise the one
// further array that follows when NSUM >= 2 is skipped.
void RHMD1V2(int32_t unit, bool blanks, bool backspace, int32_t& amount, Status& st);

// ---- Checks ---------------------------------------------------------------

// Compares type letters 'r', 'i', 'c'; a difference is explained and gives
// same false (no failing status).
void QXCDT(char expected, char found_letter, bool& same, Status& st);
// Compares the expected sizes (7) with the NDIM sizes found; found sizes
// beyond NDIM become 1.  exact: equal in every place; match: equal after
// dropping sizes of 1.  A mismatch is explained with the word "data".
void QXCHMD(std::span<const int32_t, 7> expected, int32_t ndim, std::span<int32_t, 7> found,
            bool& match, bool& exact, Status& st);
// QXCHMD with the word of the explanation.
void QXCHMD2(std::span<const int32_t, 7> expected, int32_t ndim, std::span<int32_t, 7> found,
             bool& match, bool& exact, std::string_view word, Status& st);

}  // namespace morvick

#endif
