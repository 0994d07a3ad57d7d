// Set and element tables on Solution, Equations and base-value files.
//
// Headers (found by the header search, so the position on entry does not
// matter):
//   ELST  one code per set, "k" elements known, "u" unknown
//         ("ha": 1C of 1-character strings; "4b": chunk records)
//   STEL  the element names of the known sets, set after set (1C, 12)
//   Eddd  "4b" only: the element names of known set ddd (chunk records)
//   ELAD  per set, the position in STEL of its first element (2I, 1 column)
//   STNM, SSZ ("ha") / STSZ ("4b"), STLB  set names, sizes and labels
// Per-set tables are indexed by set number (entry i-1 for set i) and
// declared with MMNST entries; code tables are one character per set.
// A reader of an ordinary data file passes the write type "ha" itself
// (write type given): QXFLWT "rd" knows only files that carry XXWT.
#ifndef MORVICK_DATAFILES_SET_TABLES_H
#define MORVICK_DATAFILES_SET_TABLES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Writes ELST, the element headers ("4b"), STEL and (when write_elad)
// ELAD of sets 1..sets.count from the view's sizes, element_status,
// elements and first_positions, every column declared with the entries it
// holds.  With postsim_known and leave_out both true, the sets whose
// post-simulation flag is "y" are left out.
void WRSTEL(int32_t unit, std::string_view write_type, const SetTableView& sets,
            bool postsim_known, bool leave_out, bool write_elad, Status& st);
// The same with the set tables one by one: STELST declared with mmnst
// entries, STEL with mmel and stpostsim with dim_postsim.
inline void WRSTEL(int32_t unit, std::string_view write_type, int32_t mmnst, int32_t numst,
                   std::span<const int32_t> ssz, std::string_view stelst, int32_t mmel,
                   TextArrayView stel, bool postsim_known, bool leave_out, int32_t dim_postsim,
                   std::string_view stpostsim, bool write_elad, std::span<const int32_t> elad,
                   Status& st) {
  WRSTEL(unit, write_type,
         {.count = numst,
          .sizes = ssz,
          .first_positions = elad,
          .element_status = declared_column(std::span(stelst), mmnst),
          .postsim_flags = declared_column(std::span(stpostsim), dim_postsim),
          .elements = declared_column(stel, mmel)},
         postsim_known, leave_out, write_elad, st);
}

// Reads the element tables back.  Without wt_given the write type comes
// from QXFLWT "rd"; given, its first two characters are used.  On an "ha"
// file numst receives the number of codes in ELST.  elad_found: ELAD was
// on the file (else rebuilt); names_read: the names were read (n_read of
// them).
void RDSTE2(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
            std::string_view mmnst_name, int32_t& numst, std::span<const int32_t> ssz,
            std::span<int32_t> elad, bool& elad_found, bool& names_read, std::span<char> stelst,
            int32_t mmel, std::string_view mmel_name, TextArraySpan stel, int32_t& n_read,
            Status& st);

// How many element names the file holds (STEL, else the known sets of
// ELST); found false with neither header.
void QXHMEL(int32_t unit, int32_t mmnst, int32_t numst, std::span<const int32_t> ssz, bool& found,
            std::span<char> stelst, int32_t& n_names, Status& st);

// The write type a reader uses: the one given (its first two characters)
// or the file's own (trace `name` on a failure).
bool reader_write_type(int32_t unit, bool given, std::string_view write_type, std::string& wt,
                       std::string_view name, Status& st);

// Reads the set names (12 characters), sizes and labels (80 characters).
void RDSTS(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
           std::string_view mmnst_name, bool& found, int32_t& nsets, TextArraySpan stnm,
           std::span<int32_t> ssz, TextArraySpan stlb, Status& st);

}  // namespace morvick

#endif
