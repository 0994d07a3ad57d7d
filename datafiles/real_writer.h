// Writing real arrays of up to 7 dimensions as "RL" or "RE" headers.
//
// A written array has sizes N1..N7 (1 for unused dimensions) and is taken
// from the window ARRAY(ST1:ST1+N1-1, ..., ST7:ST7+N7-1) of the caller's
// array of declared extents D1..D7 (first index fastest), optionally
// through subset maps.  After the header record and the description (and,
// for "RE", the set and element information) come its data records:
//
//   FULL  size record      4 blanks, KREC, 7, N1..N7
//         per chunk        4 blanks, KREC, first1, last1, ..., first7, last7
//                          4 blanks, KREC, the chunk's values
//   SPSE  count record     4 blanks, NNZ, 4, 4, 80 blanks
//         chunk records    4 blanks, KREC, NNZ, K, K positions, K values
//
// KREC counts the array's data records still to come, this one included.
// A FULL chunk holds at most 7996 values, a SPSE chunk record 3996 entries.
// SPSE is chosen when the sparse-write option is on, the array is not
// empty, at most 40 per cent of its values are nonzero and it has fewer
// than 2^31 elements.  A NaN counts as nonzero and is stored; +0.0 and
// -0.0 are zero.
//
// Subset maps: per dimension d a count map_count[d-1] and, over all
// dimensions, one list map_subsets of subset numbers.  Count 0: the storage
// index is the loop index; m > 0: the loop index is passed through the maps
// ssmp[ssmpst[S-1] + J - 2] of the dimension's m subsets in turn; -m: the
// subset offsets of its m subsets are added.  Mapped dimensions start at 1.
//
// An array that is made rather than held (a generated data set) is written
// by put_array_in_pieces, which asks for its values a few megabytes at a
// time and writes the same bytes as PUT7RE:
//
//   put_array_in_pieces(unit, "DTAU", n, [&](int64_t first, std::span<float> out) {
//     make(first, out);
//   }, &info, long_name, false, st);
//
// Declared lengths that the C++ spans carry (the record-length limit, the
// lengths of the map tables and of the set and element lists) are not
// passed.  Sizes, extents and starts are 7 integers each.
//
//   Extents7 d{2, 3, 1, 1, 1, 1, 1}, one{1, 1, 1, 1, 1, 1, 1};
//   PUT7R(unit, "ABCD", values, d, one, d, long_name, false, st);
#ifndef MORVICK_DATAFILES_REAL_WRITER_H
#define MORVICK_DATAFILES_REAL_WRITER_H

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "datafiles/set_info.h"
#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Writes an "RL" array (PUT7RE without set and element information).
void PUT7R(int32_t unit, std::string_view header, std::span<const float> array, Extents7View d,
           Extents7View start, Extents7View n, std::string_view long_name, bool echo, Status& st);

// Writes an "RL" array, or with re an "RE" array carrying the set and
// element information that WRITESETELTINFO takes (the eleven arguments
// from dimension_check to stel, passed on unchanged).
void PUT7RE(int32_t unit, std::string_view header, std::span<const float> array, Extents7View d,
            Extents7View start, Extents7View n, bool re, bool dimension_check, int32_t acdim,
            std::string_view coefficient_name, bool set_info, TextArrayView set_names,
            std::string_view stelst, std::span<const int32_t> element_positions,
            std::span<const int32_t> elad, int32_t mmel, TextArrayView stel,
            std::string_view long_name, bool echo, Status& st);

// The values of an array made on demand: fill(first, out) puts the values
// at positions first .. first + out.size() - 1 of the array (from 0, first
// index fastest) into out.  A position may be asked for more than once
// and must give the same value each time.
using ArrayPieces = std::function<void(int64_t first, std::span<float> out)>;

// PUT7RE of a whole array of sizes n (the extents n, starting at 1) whose
// values are made a bounded piece at a time rather than held: the same
// records, byte for byte, and the same failures.  Pieces of at most a few
// megabytes are asked for, some twice (the count of the nonzero values,
// which decides the storage, comes before the header); with info the
// header is "RE", else "RL".
void put_array_in_pieces(int32_t unit, std::string_view header, Extents7View n,
                         const ArrayPieces& fill, const WrittenSetInfo* info,
                         std::string_view long_name, bool echo, Status& st);

// The central writer.  With copy nothing is written: the values go into
// out_array from position out_start (1-based; dim_out_array its declared
// length) in the copy style "gaps" (each at its place in an image of
// extents g) or "nogaps" (one after another in walk order).  The subset
// maps are read through the subset declarations of `subsets`; the set and
// element information of an "RE" header is `info`.
void PUT7RESS(int32_t unit, std::string_view header, bool copy, int64_t dim_out_array,
              std::span<float> out_array, int64_t out_start, std::string_view copy_style,
              Extents7View g, std::span<const float> array, Extents7View d, Extents7View start,
              Extents7View n, Extents7View map_count, std::span<const int32_t> map_subsets,
              const SetTableView& subsets, bool re, const WrittenSetInfo& info,
              std::string_view long_name, bool echo, Status& st);

// PUT7RESS with its arguments one by one: the subset maps as three
// columns, the set and element information from dimension_check to stel.
inline void PUT7RESS(int32_t unit, std::string_view header, bool copy, int64_t dim_out_array,
                     std::span<float> out_array, int64_t out_start, std::string_view copy_style,
                     Extents7View g, std::span<const float> array, Extents7View d,
                     Extents7View start, Extents7View n, Extents7View map_count,
                     std::span<const int32_t> map_subsets, std::span<const int32_t> ssmp,
                     std::span<const int32_t> ssmpst, std::span<const int32_t> subset_offsets,
                     bool re, bool dimension_check, int32_t acdim,
                     std::string_view coefficient_name, bool set_info, TextArrayView set_names,
                     std::string_view stelst, std::span<const int32_t> element_positions,
                     std::span<const int32_t> elad, int32_t mmel, TextArrayView stel,
                     std::string_view long_name, bool echo, Status& st) {
  const WrittenSetInfo info{dimension_check, acdim,   coefficient_name, set_info, set_names,
                            stelst,          element_positions, elad,     mmel,     stel};
  PUT7RESS(unit, header, copy, dim_out_array, out_array, out_start, copy_style, g, array, d, start,
           n, map_count, map_subsets,
           SetTableView{.offsets = subset_offsets, .map_starts = ssmpst, .maps = ssmp}, re, info,
           long_name, echo, st);
}

// The walk over the window.  access must be "seq".  Its mode is the one of
// copy, copy7, count, sparse that is true (more than one is an internal
// error), FULL writing when none is:
//   FULL    writes the size record and the chunks;
//   count   counts the nonzero values into num_nz;
//   sparse  writes the SPSE records of num_nz nonzero values;
//   copy    into out_array as PUT7RESS;
//   copy7   into target (extents t, which must equal d) at the storage
//           indices.
// The subset maps are read through the subset declarations of `subsets`.
void WR7RBSS(int32_t unit, std::string_view access, Extents7View d, std::span<const float> array,
             Extents7View start, Extents7View n, bool copy, int64_t dim_out_array,
             std::span<float> out_array, int64_t out_start, std::string_view copy_style,
             Extents7View g, bool copy7, std::span<float> target, Extents7View t,
             Extents7View map_count, std::span<const int32_t> map_subsets,
             const SetTableView& subsets, bool count, bool sparse, int64_t& num_nz, Status& st);

// WR7RBSS with the subset maps as three columns.
inline void WR7RBSS(int32_t unit, std::string_view access, Extents7View d,
                    std::span<const float> array, Extents7View start, Extents7View n, bool copy,
                    int64_t dim_out_array, std::span<float> out_array, int64_t out_start,
                    std::string_view copy_style, Extents7View g, bool copy7,
                    std::span<float> target, Extents7View t, Extents7View map_count,
                    std::span<const int32_t> map_subsets, std::span<const int32_t> ssmp,
                    std::span<const int32_t> ssmpst, std::span<const int32_t> subset_offsets,
                    bool count, bool sparse, int64_t& num_nz, Status& st) {
  WR7RBSS(unit, access, d, array, start, n, copy, dim_out_array, out_array, out_start, copy_style,
          g, copy7, target, t, map_count, map_subsets,
          SetTableView{.offsets = subset_offsets, .map_starts = ssmpst, .maps = ssmp}, count,
          sparse, num_nz, st);
}

// Starts ("st") or ends ("end") a run of the split dimension s of FULL
// writing.  split_level is s-1 (0..6); run_first/run_last are loop
// indices of dimension s; krec the records still to come after the size
// record; left the indices of dimension s not yet written (the current run
// included); in_run the indices of the current run; temp holds temp_pos
// values of the chunk (at most capacity); current the relative indices
// (1..Nd) of the dimensions above s.  "end" writes the chunk's position
// and value records.
void WR7RBSS1(std::string_view action, int32_t unit, int32_t split_level, int64_t nsplit,
              int64_t& run_first, int64_t& run_last, int64_t& krec, int64_t& left, int64_t& in_run,
              int64_t capacity, std::span<const float> temp, int64_t& temp_pos, Extents7View n,
              Extents7View current, Extents7View start, Status& st);

// Writes entries first..first+count-1 (1-based) of the position and value
// lists (declared length dim) as SPSE chunk records, each with NTOT count.
void WR1IRB(int32_t unit, int64_t dim, std::span<const int32_t> ipos,
            std::span<const float> values, int64_t first, int32_t count, Status& st);

}  // namespace morvick

#endif
