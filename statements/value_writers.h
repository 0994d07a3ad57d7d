// Writing the values of one coefficient or variable: KVWCVVA turns an
// object number and an argument selection into a call of the right writer
// (a Header Array header with set and element information or an integer
// matrix, a text data file or the terminal, the Display file, or a
// caller's array with or without gaps); KVWCVV writes a whole object;
// KVUTCA copies a coefficient's updated values into its current values.
//
// The selection: per argument a set (the argument's own set, or a subset
// of it, carried up through the chain of subset declarations) and an
// element number (0 for all elements of that set).
//
//   Extents7 sets{1, 3}, elements{0, 2};
//   float none[1];
//   KVWCVVA("kv", "cs", 7, false, "har", unit, "EXPT", "", false, false, 1, none, 1,
//           true, sets, elements, false, zxinc5().NUMSS, st);
#ifndef MORVICK_STATEMENTS_VALUE_WRITERS_H
#define MORVICK_STATEMENTS_VALUE_WRITERS_H

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

// One write of values, its fields in the order of KVWCVVA's arguments.
// WriteTo: "har", "ter", "txt", "dsp", "arr-gaps" or "arr-nogaps".  The
// long name: blank for the default, "%none%" for a blank one.  The
// caller's array (OutArray, DimOutArray entries, written from
// OutArrayStartPos) is used by "arr-gaps" and "arr-nogaps" only.
struct ValuesWrite {
  std::string_view caller;
  std::string_view csvctp;  // "cs" a coefficient, "vc" a variable
  int32_t CSVCNO = 0;
  bool WriteUpdatedValues = false;
  std::string_view WriteTo;
  int32_t unit = 0;
  std::string_view header;
  std::string_view long_name;
  bool WriteTxtComments = false;
  bool WriteIntAsReal = false;
  int64_t DimOutArray = 0;
  std::span<float> OutArray;
  int64_t OutArrayStartPos = 1;
  bool UseArgInfo = false;
  Extents7 ArgSetNo{};
  Extents7 ArgEltNo{};
  bool HonourPostSim = false;
  int32_t NumSSToSearch = 0;
};
void write_values(const ValuesWrite& w, Status& st);

// The same, argument by argument.
inline void KVWCVVA(std::string_view caller, std::string_view csvctp, int32_t CSVCNO,
                    bool WriteUpdatedValues, std::string_view WriteTo, int32_t unit,
                    std::string_view header, std::string_view long_name, bool WriteTxtComments,
                    bool WriteIntAsReal, int64_t DimOutArray, std::span<float> OutArray,
                    int64_t OutArrayStartPos, bool UseArgInfo,
                    std::span<const int32_t, 7> ArgSetNo, std::span<const int32_t, 7> ArgEltNo,
                    bool HonourPostSim, int32_t NumSSToSearch, Status& st) {
  // The record's fields are in the order of this entry's arguments.
  ValuesWrite w{caller,      csvctp,        CSVCNO,           WriteUpdatedValues, WriteTo,
                unit,        header,        long_name,        WriteTxtComments,   WriteIntAsReal,
                DimOutArray, OutArray,      OutArrayStartPos, UseArgInfo,         {},
                {},          HonourPostSim, NumSSToSearch};
  std::copy(ArgSetNo.begin(), ArgSetNo.end(), w.ArgSetNo.begin());
  std::copy(ArgEltNo.begin(), ArgEltNo.end(), w.ArgEltNo.begin());
  write_values(w, st);
}

// A whole object to "har", "ter", "txt" or "dsp".
void KVWCVV(std::string_view caller, std::string_view csvctp, int32_t CSVCNO,
            std::string_view WriteTo, int32_t unit, std::string_view header,
            std::string_view long_name, bool WriteTxtComments, bool WriteIntAsReal, Status& st);

// The selected part of coefficient CSNO's current values becomes its
// updated values.
void KVUTCA(std::string_view caller, int32_t CSNO, bool UseArgInfo,
            std::span<const int32_t, 7> ArgSetNo, std::span<const int32_t, 7> ArgEltNo,
            bool HonourPostSim, int32_t NumSSToSearch, Status& st);

}  // namespace morvick

#endif
