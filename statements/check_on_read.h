// Check-on-read: a real array read from a Header Array file is compared,
// through the set and element information stored with it, with what the
// model expects (the coefficient's name, its arguments' sets and fixed
// elements, the element names of its sets).
//
// Four letters steer it (KVCHEL, cmdfile/run_options.h): sets, elements,
// coefficient name ('f' fatal, 'w' warning, 'n' no check; 'y' counts as
// 'f') and exact ('y': the arguments are compared one for one, with the
// argument count; otherwise arguments that are single elements or sets of
// size 1 are left out first).  "nnnn" reads no information at all.
//
//   KVGR7C(unit, "EXPT", read, {"nnnn"...}, expected, model_set_view(), RDSTEL, long_name, st);
//   // st: blank, "W-Check-on-read warning" or "E:Check-on-read fatal error"
#ifndef MORVICK_STATEMENTS_CHECK_ON_READ_H
#define MORVICK_STATEMENTS_CHECK_ON_READ_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafiles/set_info.h"
#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// What the model expects of the array read.
struct ExpectedArray {
  std::string_view name;                // the coefficient (12)
  int32_t nargs = 0;                    // 0 to 7
  Extents7 sets{};                      // set of each argument
  Extents7 elements{};                  // 0 a whole set, else the element's position
};

// What FGR7CESS is to read: the destination window and, per dimension,
// the subset declarations whose maps lead to it (the maps are the model's).
struct ArrayRead {
  std::span<float> array;
  Extents7 d{1, 1, 1, 1, 1, 1, 1};      // declared extents
  Extents7 start{1, 1, 1, 1, 1, 1, 1};  // first positions
  Extents7 n{1, 1, 1, 1, 1, 1, 1};      // counts
  Extents7 map_count{};
  std::span<const int32_t> map_subsets;
  bool echo = false;
};

// Compares the information stored with the header, as FGR7CESS read it
// into file, with the model's: dim_check, set and element information is
// stored; set_info, it includes the argument sets; per file argument i
// (0-based here) of the acdim, first_arg[i], the 1-based set-list entry
// that describes its set, and elt_positions[i], 0 or the element's
// position; per set-list entry e, set_names[e-1], stelst[e-1] ('k'
// element names stored) and elad[e-1], the position of its first name in
// stel, of which the reader returned tpstel.  unit: the file's unit (0: not
// known), named in the report.  extents: the array's extent along each of
// its seven dimensions.  result 1 when all matched.
void KVCSE(std::string_view letters, std::string_view header, const ExpectedArray& expected,
           const SetTableView& model, const SetElementInfo& file, int32_t unit,
           std::span<const int32_t, 7> extents, int32_t& result, Status& st);

// Reads the array at header (FGR7CESS, through the subset maps of model)
// and, unless the letters are "nnnn", checks it (KVCSE).  RDSTEL receives the file's element names;
// long_name the header's long name (its declared length kept).
void KVGR7C(int32_t unit, std::string_view header, const ArrayRead& read,
            std::string_view letters, const ExpectedArray& expected, const SetTableView& model,
            TextArraySpan RDSTEL, std::string& long_name, Status& st);

// Reads a real array stored full from a direct-access file from record
// recno on and checks that its seven sizes are the expected ones.
void R7RDC(int32_t unit, int32_t& recno, std::span<const int32_t, 7> d, std::span<float> array,
           std::span<const int32_t, 7> start, std::span<const int32_t, 7> expected, Status& st);

}  // namespace morvick

#endif
