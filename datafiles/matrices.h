// Integer and real matrices (types "2I" and "2R") on Header Array files.
//
// A matrix of NROWS x NCOLS is stored column after column.  After its
// description (WRITER2HAM: NROWS, NCOLS) come data records:
//   4 blanks, KREC, NROWS, NCOLS, first row, last row, first column,
//   last column, the values of that block column after column.
// A record holds at most L - 9 values (7991 with the limit 8000): whole
// columns when NROWS fits, otherwise each column in pieces.
//
// Two forms of the caller's storage:
//   vector form   a flat array of declared size N; element (r, c) at
//                 START + (c-1)*NROWS + r - 1 (1-based);
//   section form  an array declared DIM1 x DIM2 (first index fastest); the
//                 matrix occupies rows ROW0.. and columns COL0.. of it.
// Sizes and positions are checked before any value is stored or written.
#ifndef MORVICK_DATAFILES_MATRICES_H
#define MORVICK_DATAFILES_MATRICES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// ---- Writers: header, description and data records ---------------------

void PUTIV(int32_t unit, std::string_view header, std::span<const int32_t> vector, int32_t n,
           int32_t start, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st);
void PUTRV(int32_t unit, std::string_view header, std::span<const float> vector, int32_t n,
           int32_t start, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st);

void PUTIS(int32_t unit, std::string_view header, std::span<const int32_t> array, int32_t dim1,
           int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
           std::string_view long_name, Status& st);
void PUTRS(int32_t unit, std::string_view header, std::span<const float> array, int32_t dim1,
           int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
           std::string_view long_name, Status& st);

// PUTIS / PUTRS with ROW0 = COL0 = 1.
void PUTIM(int32_t unit, std::string_view header, std::span<const int32_t> array, int32_t dim1,
           int32_t dim2, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st);
void PUTRM(int32_t unit, std::string_view header, std::span<const float> array, int32_t dim1,
           int32_t dim2, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st);

// ---- Readers of 2I matrices --------------------------------------------

// Reads a 2I matrix that must be nrows x ncols into a section.
void GETISC(int32_t unit, std::string_view header, std::span<int32_t> array, int32_t dim1,
            int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
            std::string& long_name, Status& st);
// GETISC with ROW0 = COL0 = 1.
void GETIMC(int32_t unit, std::string_view header, std::span<int32_t> array, int32_t dim1,
            int32_t dim2, int32_t nrows, int32_t ncols, std::string& long_name, Status& st);
// Reads a 2I matrix of any size into a vector; returns its size.
void GETIVN(int32_t unit, std::string_view header, std::span<int32_t> vector, int32_t n,
            int32_t start, int32_t& nrows, int32_t& ncols, std::string& long_name, Status& st);

// ---- Data records -------------------------------------------------------

// From a vector; limit is the record limit in values ("mmrli"/"mmrlr").
void XW1I2B(int32_t unit, int32_t n, std::span<const int32_t> vector, int32_t start, int32_t nrows,
            int32_t ncols, int32_t limit, std::string_view filler, Status& st);
void XW1R2B(int32_t unit, int32_t n, std::span<const float> vector, int32_t start, int32_t nrows,
            int32_t ncols, int32_t limit, std::string_view filler, Status& st);
// From a section.
void XW2I2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<const int32_t> array, int32_t row0,
            int32_t col0, int32_t nrows, int32_t ncols, int32_t limit, std::string_view filler,
            Status& st);
void XW2R2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<const float> array, int32_t row0,
            int32_t col0, int32_t nrows, int32_t ncols, int32_t limit, std::string_view filler,
            Status& st);

// Reads all data records of a 2I matrix into a vector / a section; returns
// the matrix's size.  expected is the filler each record must begin with,
// buffer (same size) receives it.  A record is checked whole before any of
// its values is stored.
void XR2I1B(int32_t unit, int32_t n, std::span<int32_t> vector, int32_t start, int32_t& nrows,
            int32_t& ncols, std::string_view expected, std::string& buffer, Status& st);
void XR2I2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<int32_t> array, int32_t row0,
            int32_t col0, int32_t& nrows, int32_t& ncols, std::string_view expected,
            std::string& buffer, Status& st);

}  // namespace morvick

#endif
