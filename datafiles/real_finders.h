// Finding and getting real arrays ("RL", "RE", "2R") from Header Array
// files: find the header, read and check the description, check the size
// the caller expects and the room the caller gave, read or skip the set
// and element information, then read the data records
// (datafiles/real_readers.h).
//
//   FGR7CESS   into a window of a 7-dimensional array, optionally through
//              subset maps, with the set and element information (RDHASE);
//   FGTR7C     into a window, directly or through a work vector DWORK,
//              skipping the set and element information (FGR7CE);
//   GTRVAD     into a flat vector from a given place, returning the sizes
//              found (GRVADE = GRVDET, then GRVDEB);
//   GETRMC     a whole "2R" matrix into a block of a matrix (GETRSC).
//
// The set and element arguments are those of RDHASE, RDHSET and RDHSEB
// (datafiles/set_info.h), passed on unchanged; they are reset first
// (dim_check and set_info false, acdim 0, coef_name blank), so an "RL" or
// "2R" array reports no set information.  "E-HEADER NOT FOUND", a wrong
// amount of data and a window that does not fit only set the status;
// layout faults are internal errors.
#ifndef MORVICK_DATAFILES_REAL_FINDERS_H
#define MORVICK_DATAFILES_REAL_FINDERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafiles/array_descriptions.h"
#include "datafiles/set_info.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// header must be declared with 4 characters.  n are the sizes expected
// (sizes found may differ from them only by sizes of 1); long_name keeps
// its declared length.  The subset maps are read through the subset
// declarations of `subsets`.
void FGR7CESS(int32_t unit, std::string_view header, std::span<float> array,
              std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
              std::span<const int32_t, 7> n, std::span<const int32_t, 7> map_count,
              std::span<const int32_t> map_subsets, const SetTableView& subsets, bool echo,
              std::string& long_name, const SetInfoTargets& info, Status& st);

// FGR7CESS with its arguments one by one: the subset maps as three
// columns, the set and element targets from read to tpstel.
inline void FGR7CESS(int32_t unit, std::string_view header, std::span<float> array,
                     std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
                     std::span<const int32_t, 7> n, std::span<const int32_t, 7> map_count,
                     std::span<const int32_t> map_subsets, std::span<const int32_t> ssmp,
                     std::span<const int32_t> ssmpst, std::span<const int32_t> subset_offsets,
                     bool echo, std::string& long_name, bool read, bool& dim_check, int32_t& acdim,
                     std::string& coef_name, bool& set_info, int32_t ddset, TextArraySpan set_names,
                     std::span<int32_t> first_arg, std::span<char> stelst,
                     std::span<int32_t> elt_positions, std::span<int32_t> elad,
                     int32_t& blocks_read, std::span<int32_t> block_sizes, int32_t mmel,
                     std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel, Status& st) {
  FGR7CESS(unit, header, array, d, start, n, map_count, map_subsets,
           SetTableView{.offsets = subset_offsets, .map_starts = ssmpst, .maps = ssmp}, echo,
           long_name,
           SetInfoTargets{read, dim_check, acdim, coef_name, set_info, ddset, set_names, first_arg,
                          stelst, elt_positions, elad, blocks_read, block_sizes, mmel, mmel_name,
                          stel, tpstel},
           st);
}

// FGR7CE with storage of its own for the set and element arguments and a
// read flag of false (the information of an "RE" array is skipped).
void FGTR7C(int32_t unit, std::string_view header, std::span<float> array,
            std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
            std::span<const int32_t, 7> n, bool echo, std::string& long_name, int64_t dwork_dim,
            std::span<float> dwork, int64_t dwork_start, Status& st);

// When the sizes found agree exactly with n the values go straight into
// the window; otherwise they are read into dwork (declared length
// dwork_dim) from dwork_start in file order and copied into the window.
void FGR7CE(int32_t unit, std::string_view header, std::span<float> array,
            std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
            std::span<const int32_t, 7> n, bool echo, std::string& long_name,
            const SetInfoTargets& info, int64_t dwork_dim, std::span<float> dwork,
            int64_t dwork_start, Status& st);

// FGR7CE with the set and element targets one by one, from read to tpstel.
inline void FGR7CE(int32_t unit, std::string_view header, std::span<float> array,
                   std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
                   std::span<const int32_t, 7> n, bool echo, std::string& long_name, bool read,
                   bool& dim_check, int32_t& acdim, std::string& coef_name, bool& set_info,
                   int32_t ddset, TextArraySpan set_names, std::span<int32_t> first_arg,
                   std::span<char> stelst, std::span<int32_t> elt_positions,
                   std::span<int32_t> elad, int32_t& blocks_read, std::span<int32_t> block_sizes,
                   int32_t mmel, std::string_view mmel_name, TextArraySpan stel,
                   int32_t& tpstel, int64_t dwork_dim, std::span<float> dwork,
                   int64_t dwork_start, Status& st) {
  FGR7CE(unit, header, array, d, start, n, echo, long_name,
         SetInfoTargets{read, dim_check, acdim, coef_name, set_info, ddset, set_names, first_arg,
                        stelst, elt_positions, elad, blocks_read, block_sizes, mmel, mmel_name,
                        stel, tpstel},
         dwork_dim, dwork, dwork_start, st);
}

// Reads the array at header into vector (declared length dim) from place
// start; sizes receives the 7 sizes found; the vector must hold the
// product of the first min(ndim, 7) of them.  Long headers are allowed
// when header is declared with more than 39 characters.
void GTRVAD(int32_t unit, std::string_view header, std::span<float> vector, int64_t dim,
            int64_t start, std::span<int32_t, 7> sizes, int32_t ndim, std::string& long_name,
            bool echo, Status& st);

// The set and element arguments of GRVADE, from read to tpstel, as one
// record: the read flag and the targets of RDHSET and RDHSEB.
struct VectorSetTargets {
  bool read;
  SetElementTargets set;
};

// GTRVAD with the read flag and the arguments of RDHSET and RDHSEB.
void GRVADE(int32_t unit, std::string_view header, std::span<float> vector, int64_t dim,
            int64_t start, std::span<int32_t, 7> sizes, int32_t ndim, std::string& long_name,
            const VectorSetTargets& targets, bool echo, Status& st);

// GRVADE with the set and element arguments one by one.
inline void GRVADE(int32_t unit, std::string_view header, std::span<float> vector, int64_t dim,
                   int64_t start, std::span<int32_t, 7> sizes, int32_t ndim,
                   std::string& long_name, bool read, bool& dim_check, int32_t& acdim,
                   std::string& coef_name, int32_t& n_blocks, int32_t& neltrd,
                   TextArraySpan elt_names, bool& set_info, int32_t ddset,
                   TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
                   std::span<int32_t> elt_positions, std::span<int32_t> elad,
                   int32_t& blocks_read, std::span<int32_t> block_sizes, int32_t mmel,
                   std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel, bool echo,
                   Status& st) {
  GRVADE(unit, header, vector, dim, start, sizes, ndim, long_name,
         VectorSetTargets{read, dim_check, acdim, coef_name, n_blocks, neltrd, elt_names,
                          set_info, ddset, set_names, first_arg, stelst, elt_positions, elad,
                          blocks_read, block_sizes, mmel, mmel_name, stel, tpstel},
         echo, st);
}

// First half of GRVADE: finds the header, reads the description and the
// set-element record (RDHSET, the "B" group of the targets not touched);
// returns the sizes, the type (2 characters), the storage (4) and the
// version-2 information for GRVDEB.
void GRVDET(int32_t unit, std::string_view header, std::span<int32_t, 7> sizes,
            std::string& long_name, const VectorSetTargets& targets, std::string& type,
            std::string& storage, HaExtraInfo& info, Status& st);

// GRVDET with the targets of RDHSET one by one, without a "B" group.
inline void GRVDET(int32_t unit, std::string_view header, std::span<int32_t, 7> sizes,
                   std::string& long_name, bool read, bool& dim_check, int32_t& acdim,
                   std::string& coef_name, int32_t& n_blocks, int32_t& neltrd,
                   TextArraySpan elt_names, bool& set_info, int32_t ddset,
                   TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
                   std::span<int32_t> elt_positions, int32_t& tpstel, std::string& type,
                   std::string& storage, HaExtraInfo& info, Status& st) {
  int32_t blocks_read = 0;  // an empty "B" group: the record fills none of it
  GRVDET(unit, header, sizes, long_name,
         VectorSetTargets{read, dim_check, acdim, coef_name, n_blocks, neltrd, elt_names,
                          set_info, ddset, set_names, first_arg, stelst, elt_positions, {},
                          blocks_read, {}, 0, "MMEL", {}, tpstel},
         type, storage, info, st);
}

// Second half: the element blocks (RDHSEB, dim_check and coef_name of the
// targets not touched) and the data into the vector.
void GRVDEB(int32_t unit, std::string_view header, const HaExtraInfo& info,
            std::span<float> vector, int64_t dim, int64_t start, std::span<const int32_t, 7> sizes,
            int32_t ndim, const VectorSetTargets& targets, bool echo, std::string_view type,
            std::string_view storage, Status& st);

// GRVDEB with the targets of RDHSEB one by one.
inline void GRVDEB(int32_t unit, std::string_view header, const HaExtraInfo& info,
                   std::span<float> vector, int64_t dim, int64_t start,
                   std::span<const int32_t, 7> sizes, int32_t ndim, bool read, int32_t& acdim,
                   int32_t& n_blocks, int32_t& neltrd, TextArraySpan elt_names, bool& set_info,
                   int32_t ddset, TextArraySpan set_names, std::span<int32_t> first_arg,
                   std::span<char> stelst, std::span<int32_t> elt_positions,
                   std::span<int32_t> elad, int32_t& blocks_read, std::span<int32_t> block_sizes,
                   int32_t mmel, std::string_view mmel_name, TextArraySpan stel,
                   int32_t& tpstel, bool echo, std::string_view type, std::string_view storage,
                   Status& st) {
  bool dim_check = false;  // not read by the blocks
  std::string coef_name;
  GRVDEB(unit, header, info, vector, dim, start, sizes, ndim,
         VectorSetTargets{read, dim_check, acdim, coef_name, n_blocks, neltrd, elt_names,
                          set_info, ddset, set_names, first_arg, stelst, elt_positions, elad,
                          blocks_read, block_sizes, mmel, mmel_name, stel, tpstel},
         echo, type, storage, st);
}

// Reads the "2R" matrix at header, which must have nrows rows and ncols
// columns, into matrix (mrows x mcols, column after column) from row 1 and
// column 1.
void GETRMC(int32_t unit, std::string_view header, std::span<float> matrix, int32_t mrows,
            int32_t mcols, int32_t nrows, int32_t ncols, std::string& long_name, Status& st);
// The same from row rowstart and column colstart.
void GETRSC(int32_t unit, std::string_view header, std::span<float> matrix, int32_t mrows,
            int32_t mcols, int32_t rowstart, int32_t colstart, int32_t nrows, int32_t ncols,
            std::string& long_name, Status& st);

}  // namespace morvick

#endif
