// Reading values of text data files and of the terminal.
//
// The free format ("qx" style): values separated by blanks or commas (one
// comma directly after a value is a separator; a comma at the start of a
// line or a second comma is faulty), repeat items "3*1.5" (a count, "*" and
// a value; count 0 adds nothing), "!" comments; a line holds at most 500
// characters; the last value must end its line.  Reals: an optional sign,
// digits with at most one point, an optional exponent (E, e, D or d);
// integers: an optional "-" and digits.  A read starts on a new line.
//
// Spreadsheet rows ("sso" on a file) are read as lists: values separated by
// blanks or by one comma with blanks or line ends around it, repeat items
// as above, over as many lines as needed, however long; the rest of the
// last line is skipped, so the separator written after every value reads
// back.  An empty value between two commas, "r*", "*v" or "/" is faulty.
//
// A faulty value is shown (the line with "?" under the fault, or the item
// alone when the line is long) and explained; then in recovery mode a file
// read returns ok false, the terminal asks for all values of the read
// again; otherwise the status is "E-Unexpected input in non-recovery mode".
// Value k of a read goes to values[first - 1 + (k - 1) * stride]; size is
// the array's declared size.
#ifndef MORVICK_DATAFILES_TEXT_VALUES_H
#define MORVICK_DATAFILES_TEXT_VALUES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// count reals from unit (0: the terminal or Stored-input file) in style
// "qx" (free format) or "ft" (one unformatted record of exactly count
// reals, files only).  ok is true when all were read.
void QXINRA(int32_t unit, std::string_view style, int32_t size, std::span<float> values,
            int32_t first, int32_t count, int32_t stride, bool& ok, Status& st);
// The same for integers.
void QXINI2(int32_t unit, std::string_view style, int32_t size, std::span<int32_t> values,
            int32_t first, int32_t count, int32_t stride, bool& ok, Status& st);

// One repeat item of real data ("2.5", "3*2.5"): ok, the count (1 without
// "*") and the value; fault is the 1-based position in item of the first
// character that is wrong (0 when ok).
void QXCTMR(std::string_view item, bool& ok, int32_t& count, float& value, int32_t& fault,
            Status& st);

// A real array of nsizes sizes (7, first fastest) from unit in order
// "row", "col" or "sso" into values[first - 1 ...] (size declared): one
// read per row (or column) of each matrix of the first two sizes; the
// terminal is asked for each with " Please input the (1-4,2,1) entries.".
// A size of 0 reads nothing.  ok is true when all were read.
void R7RVTX(int32_t unit, std::string_view order, std::span<const int32_t, 7> sizes,
            int32_t nsizes, std::span<float> values, int64_t size, int64_t first, bool& ok,
            Status& st);

// An integer matrix of rows x columns into the block from (first_row,
// first_column) of an array with leading dimension lead and second bound
// bound (first index fastest).  nfile, size1 and size2: the sizes the file
// gave; order "row", "col" or "sso".
void R2IATX(int32_t unit, int32_t lead, int32_t bound, std::span<int32_t> values,
            int32_t first_row, int32_t first_column, int32_t rows, int32_t columns,
            int32_t nfile, int32_t size1, int32_t size2, std::string_view order, bool& ok,
            Status& st);

}  // namespace morvick

#endif
