// Reading the data records of real arrays (after the header and the
// description, and for "RE" the set and element information, have been
// read): FULL and SPSE storage of "RL"/"RE" arrays and the records of "2R"
// matrices.  Record layouts: datafiles/real_writer.h (FULL, SPSE) and
// datafiles/matrices.h (2R).
//
// A window of the caller's array ARRAY (declared extents d, first index
// fastest) receives data element (i1, ..., i7) at ARRAY(ST1+i1-1, ...,
// ST7+i7-1); it must fit: ST(d) + N(d) - 1 <= D(d).  A vector receives the
// element at flat place p (first index fastest, the sizes read) at
// VECTOR(START + p - 1).  Positions and index ranges read from the file are
// checked against the sizes before any value of their record is stored:
// no value ever lands outside its destination.
//
// Every reader leaves the file after the array's last data record on
// success.  A record that breaks the layout this system writes is an
// internal error; a window that does not fit, the end of the file and read
// errors only set the status.
#ifndef MORVICK_DATAFILES_REAL_READERS_H
#define MORVICK_DATAFILES_REAL_READERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick {

// The reader of the model's reads.  access must be "seq"; n are the
// window's sizes, f the sizes of the array on file (from its description;
// for "2R" rows and columns first).  Storage FULL unless is_sparse or is_2r.
// Subset maps as the writer's (datafiles/real_writer.h), read through the
// subset declarations of `subsets`.  Every element of the window is written
// (0 where SPSE storage holds nothing).
void RD7RBSS(int32_t unit, std::string_view access, std::span<const int32_t, 7> d,
             std::span<float> array, std::span<const int32_t, 7> start,
             std::span<const int32_t, 7> n, std::span<const int32_t, 7> f, bool is_sparse,
             bool is_2r, std::span<const int32_t, 7> map_count,
             std::span<const int32_t> map_subsets, const SetTableView& subsets, Status& st);

// RD7RBSS with the subset declarations as three columns.
inline void RD7RBSS(int32_t unit, std::string_view access, std::span<const int32_t, 7> d,
                    std::span<float> array, std::span<const int32_t, 7> start,
                    std::span<const int32_t, 7> n, std::span<const int32_t, 7> f, bool is_sparse,
                    bool is_2r, std::span<const int32_t, 7> map_count,
                    std::span<const int32_t> map_subsets, std::span<const int32_t> ssmp,
                    std::span<const int32_t> ssmpst, std::span<const int32_t> subset_offsets,
                    Status& st) {
  RD7RBSS(unit, access, d, array, start, n, f, is_sparse, is_2r, map_count, map_subsets,
          SetTableView{.offsets = subset_offsets, .map_starts = ssmpst, .maps = ssmp}, st);
}

// FULL records placed by their index ranges (any chunk order).  access
// "seq" (every record begins with blanks, at most 200 characters) or "dir"
// (a record-mode file read by record number from recno, which is advanced
// past every record read).  n_out receives the sizes of the size record.
void RD7RM(int32_t unit, std::string_view access, std::string_view blanks, int32_t& recno,
           std::span<const int32_t, 7> d, std::span<float> array,
           std::span<const int32_t, 7> start, std::span<int32_t, 7> n_out, Status& st);

// SPSE records into a window; n are the sizes of the array on file.
void RD7RSP(int32_t unit, std::span<const int32_t, 7> d, std::span<float> array,
            std::span<const int32_t, 7> start, std::span<const int32_t, 7> n, Status& st);

// FULL records into vector (declared length dim) from place start; n_out
// receives the sizes of the size record.
void RD7RB1(int32_t unit, std::string_view blanks, int64_t dim, std::span<float> vector,
            int64_t start, std::span<int32_t, 7> n_out, Status& st);

// SPSE records into vector from place start; sizes are those of the array
// on file, returned unchanged in n_out.
void RD7RS1(int32_t unit, int64_t dim, std::span<float> vector, std::span<const int32_t, 7> sizes,
            int64_t start, std::span<int32_t, 7> n_out, Status& st);

// "2R" records into a matrix of d1 rows and d2 columns (column after
// column) from row rowstart and column colstart; totrow and totcol receive
// the matrix's size.  blanks is the expected filler; buffer (same declared
// length) receives the filler read.
void XR2R2B(int32_t unit, int32_t d1, int32_t d2, std::span<float> matrix, int32_t rowstart,
            int32_t colstart, int32_t& totrow, int32_t& totcol, std::string_view blanks,
            std::string& buffer, Status& st);
// "2R" records into vector (declared length dim) from place start, column
// after column.
void XR2R1B(int32_t unit, int64_t dim, std::span<float> vector, int64_t start, int32_t& totrow,
            int32_t& totcol, std::string_view blanks, std::string& buffer, Status& st);

// SPSE chunk records into the lists ipos and values (declared length dim)
// from entry first.  ntot: on entry 0 when the array holds no entries
// (only the record heads are read), else nonzero; on return the NTOT of
// the records.
void RD1IRB(int32_t unit, int64_t dim, std::span<int32_t> ipos, std::span<float> values,
            int64_t first, int32_t& ntot, Status& st);

}  // namespace morvick

#endif
