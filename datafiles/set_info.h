// Set and element information of RE arrays.
//
// Between its description and its data records an RE array carries the
// set-element record and the element blocks:
//   record: 4 blanks, number of element blocks, dimension-check flag,
//           ACDIM, coefficient name, set-information flag, ACDIM set
//           names, ACDIM codes ("k" known, "u" unknown, "e" fixed to one
//           element), ACDIM element positions, NELTRD, NELTRD element names;
//   blocks: one block of character-block records (char_arrays.h) with the
//           element names of each distinct known set.
// Version 1 writes every name at 12 characters; version 2 the coefficient
// name at LC, set names at LS, element names at LE (from the version-2
// information, at most 40 each).
//
// Arrays indexed by argument hold entry i-1 for argument i.  ELAD and the
// element store STEL use 1-based positions as values.
//
// Reading: "T" reads the record (or "t" only its block count), "B" reads
// the blocks into the caller's element store (or "b" skips them), in that
// order, right after the description.
#ifndef MORVICK_DATAFILES_SET_INFO_H
#define MORVICK_DATAFILES_SET_INFO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafiles/array_descriptions.h"
#include "runenv/positions.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The set and element information of an "RE" array as its writer takes
// it: the arguments that PUT7RE hands to WRITESETELTINFO, from
// dimension_check to stel.
struct WrittenSetInfo {
  bool dimension_check = false;
  int32_t acdim = 0;
  std::string_view coefficient_name;
  bool set_info = false;
  TextArrayView set_names;
  std::string_view stelst;
  std::span<const int32_t> element_positions;
  std::span<const int32_t> elad;
  int32_t mmel = 0;
  TextArrayView stel;
};

struct SetElementTargets;
struct SetInfoTargets;

// The set and element information of one RE array held by its reader (the
// arguments of RDHSET and RDHSEB).  name_width: the room of the
// coefficient name, the set names and the element store; element names
// read with the record have 40 characters.
struct SetElementInfo {
  explicit SetElementInfo(std::size_t name_width)
      : coef_name(name_width, ' '), set_names(7, name_width), stel(1, name_width) {}

  bool dim_check = false;
  int32_t acdim = 0;
  std::string coef_name;
  int32_t n_blocks = 0;
  int32_t neltrd = 0;
  TextArray elt_names{7, 40};
  bool set_info = false;
  TextArray set_names;
  Extents7 first_arg{};
  std::array<char, 7> stelst{' ', ' ', ' ', ' ', ' ', ' ', ' '};
  Extents7 elt_positions{};
  Extents7 elad{};
  int32_t blocks_read = 0;
  Extents7 block_sizes{};
  int32_t tpstel = 0;
  TextArray stel;

  int32_t mmel() const { return static_cast<int32_t>(stel.size()); }
  std::string_view codes() const { return {stelst.data(), stelst.size()}; }
  // The same information as a writer takes it.
  WrittenSetInfo written() const {
    return {dim_check, acdim, coef_name, set_info, set_names, codes(), elt_positions, elad, mmel(),
            stel};
  }
  // The same storage as the reader's targets (its element store "MMEL").
  SetElementTargets targets();
  // The same storage as the targets of RDHASE, FGR7CESS and FGR7CE (read
  // false: the information is skipped), the element store named mmel_name
  // in their reports.
  SetInfoTargets info_targets(bool read, std::string_view mmel_name = "MMEL");
};

// Counting pass (write false): the number of element blocks, the total
// number of element names, the longest set name and the longest element
// name, with the data checks; writing pass (write true): the same, then the
// record and the blocks.  version 1 writes version 1, any other value
// version 2.  info is the record of the array's set and element
// information; its stelst holds one code per argument.
void WRITESETELTINFO(int32_t unit, std::string_view header, int32_t version,
                     std::span<const int32_t, 7> ardim, const WrittenSetInfo& info, bool write,
                     int32_t& n_blocks, int32_t& total_names, int32_t& longest_set,
                     int32_t& longest_elt, Status& st);

// WRITESETELTINFO with the set and element information one by one, from
// dim_check to stel.
inline void WRITESETELTINFO(int32_t unit, std::string_view header, int32_t version,
                            std::span<const int32_t, 7> ardim, bool dim_check, int32_t acdim,
                            std::string_view coef_name, bool set_info, TextArrayView set_names,
                            std::string_view stelst, std::span<const int32_t> elt_positions,
                            std::span<const int32_t> elad, int32_t mmel, TextArrayView stel,
                            bool write, int32_t& n_blocks, int32_t& total_names,
                            int32_t& longest_set, int32_t& longest_elt, Status& st) {
  WRITESETELTINFO(unit, header, version, ardim,
                  WrittenSetInfo{dim_check, acdim, coef_name, set_info, set_names, stelst,
                                 elt_positions, elad, mmel, stel},
                  write, n_blocks, total_names, longest_set, longest_elt, st);
}

// Where the set and element names read with an array go: the arguments of
// RDHSE, RDHSEB and RDHASE from set_info to tpstel, as one record.
struct SetNameTargets {
  bool& set_info;
  int32_t ddset;
  TextArraySpan set_names;
  std::span<int32_t> first_arg;
  std::span<char> stelst;
  std::span<int32_t> elt_positions;
  std::span<int32_t> elad;
  int32_t& blocks_read;
  std::span<int32_t> block_sizes;
  int32_t mmel;
  std::string_view mmel_name;
  TextArraySpan stel;
  int32_t& tpstel;
};

// Where the set and element information read with an array goes: the
// arguments of RDHSE from dim_check to tpstel, as one record.  The
// set-element record ('T', 't') fills dim_check .. elt_positions and
// tpstel and touches none of the "B" group (elad .. stel); the blocks
// ('B', 'b') fill the "B" group and leave dim_check and coef_name alone.
struct SetElementTargets {
  bool& dim_check;
  int32_t& acdim;
  std::string& coef_name;
  int32_t& n_blocks;
  int32_t& neltrd;
  TextArraySpan elt_names;
  SetNameTargets to;
};

// The set and element arguments of RDHASE (and of FGR7CESS and FGR7CE,
// datafiles/real_finders.h), from read to tpstel, as one record: where the
// information stored with an "RE" array goes (read false skips it).
struct SetInfoTargets {
  bool read;
  bool& dim_check;
  int32_t& acdim;
  std::string& coef_name;
  SetNameTargets to;
};

inline SetElementTargets SetElementInfo::targets() {
  return {dim_check, acdim, coef_name, n_blocks, neltrd, elt_names,
          SetNameTargets{set_info, 7, set_names, first_arg, stelst, elt_positions, elad,
                         blocks_read, block_sizes, mmel(), "MMEL", stel, tpstel}};
}

inline SetInfoTargets SetElementInfo::info_targets(bool read, std::string_view mmel_name) {
  return {read, dim_check, acdim, coef_name,
          SetNameTargets{set_info, 7, set_names, first_arg, stelst, elt_positions, elad,
                         blocks_read, block_sizes, mmel(), mmel_name, stel, tpstel}};
}

// The reader.  hmtord: 'T', 't', 'B' or 'b'.  The "T" group (dim_check ..
// elt_positions) is filled by 'T' and an input otherwise; the "B" group
// (elad .. stel) is filled by 'B'.  ddset (at least 7) is the declared
// number of entries of the per-argument arrays.  tpstel: returned by 'T',
// checked by 'B'.
void RDHSE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info, char hmtord,
           const SetElementTargets& to, Status& st);

// RDHSE with its targets one by one, from dim_check to tpstel.
inline void RDHSE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info,
                  char hmtord, bool& dim_check, int32_t& acdim, std::string& coef_name,
                  int32_t& n_blocks, int32_t& neltrd, TextArraySpan elt_names, bool& set_info,
                  int32_t ddset, TextArraySpan set_names, std::span<int32_t> first_arg,
                  std::span<char> stelst, std::span<int32_t> elt_positions,
                  std::span<int32_t> elad, int32_t& blocks_read, std::span<int32_t> block_sizes,
                  int32_t mmel, std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel,
                  Status& st) {
  RDHSE(unit, ardim, info, hmtord,
        SetElementTargets{dim_check, acdim, coef_name, n_blocks, neltrd, elt_names, set_info,
                          ddset, set_names, first_arg, stelst, elt_positions, elad, blocks_read,
                          block_sizes, mmel, mmel_name, stel, tpstel},
        st);
}

// RDHSE 'T' (read true) or 't': the "B" group of `to` is not touched.
void RDHSET(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            const SetElementTargets& to, Status& st);

// RDHSET with its targets one by one, without a "B" group.
inline void RDHSET(int32_t unit, std::span<const int32_t, 7> ardim, bool read,
                   const HaExtraInfo& info, bool& dim_check, int32_t& acdim,
                   std::string& coef_name, int32_t& n_blocks, int32_t& neltrd,
                   TextArraySpan elt_names, bool& set_info, int32_t ddset,
                   TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
                   std::span<int32_t> elt_positions, int32_t& tpstel, Status& st) {
  int32_t blocks_read = 0;  // an empty "B" group: the record fills none of it
  RDHSET(unit, ardim, read, info,
         SetElementTargets{dim_check, acdim, coef_name, n_blocks, neltrd, elt_names, set_info,
                           ddset, set_names, first_arg, stelst, elt_positions, {}, blocks_read,
                           {}, 0, "MMEL", {}, tpstel},
         st);
}

// RDHSE 'B' (read true) or 'b', with the "T" group as RDHSET left it;
// dim_check and coef_name of `to` are not touched.
void RDHSEB(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            const SetElementTargets& to, Status& st);

// RDHSEB with its targets one by one, from acdim to tpstel.
inline void RDHSEB(int32_t unit, std::span<const int32_t, 7> ardim, bool read,
                   const HaExtraInfo& info, int32_t& acdim, int32_t& n_blocks, int32_t& neltrd,
                   TextArraySpan elt_names, bool& set_info, int32_t ddset,
                   TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
                   std::span<int32_t> elt_positions, std::span<int32_t> elad,
                   int32_t& blocks_read, std::span<int32_t> block_sizes, int32_t mmel,
                   std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel, Status& st) {
  bool dim_check = false;  // not read by the blocks
  std::string coef_name;
  RDHSEB(unit, ardim, read, info,
         SetElementTargets{dim_check, acdim, coef_name, n_blocks, neltrd, elt_names, set_info,
                           ddset, set_names, first_arg, stelst, elt_positions, elad, blocks_read,
                           block_sizes, mmel, mmel_name, stel, tpstel},
         st);
}

// RDHSET then RDHSEB, keeping the block count and the "e" element names
// itself (ddset must be 7).
void RDHASE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info,
            const SetInfoTargets& targets, Status& st);

// RDHASE with its targets one by one, from read to tpstel.
inline void RDHASE(int32_t unit, std::span<const int32_t, 7> ardim, bool read,
                   const HaExtraInfo& info, bool& dim_check, int32_t& acdim,
                   std::string& coef_name, bool& set_info, int32_t ddset,
                   TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
                   std::span<int32_t> elt_positions, std::span<int32_t> elad,
                   int32_t& blocks_read, std::span<int32_t> block_sizes, int32_t mmel,
                   std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel, Status& st) {
  RDHASE(unit, ardim, info,
         SetInfoTargets{read, dim_check, acdim, coef_name, set_info, ddset, set_names, first_arg,
                        stelst, elt_positions, elad, blocks_read, block_sizes, mmel, mmel_name,
                        stel, tpstel},
         st);
}

}  // namespace morvick

#endif
