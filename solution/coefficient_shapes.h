// The shape of one coefficient as the coefficient-value files store it:
// its argument sets, taken in order from CSSTN with a running position,
// their sizes SSZ and the seven sizes with 1s after the last argument.
//
//   int64_t position = 1;
//   CoefficientShape shape;
//   for (int32_t c = 1; c <= NUMCS; ++c)
//     if (!coefficient_shape(c, position, shape, "KVDEMO", st)) return;
#ifndef MORVICK_SOLUTION_COEFFICIENT_SHAPES_H
#define MORVICK_SOLUTION_COEFFICIENT_SHAPES_H

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

struct CoefficientShape {
  int32_t n = 0;                                   // arguments, 0 to 7
  Extents7 set{};                                  // argument set numbers
  Extents7 size{1, 1, 1, 1, 1, 1, 1};              // SSZ, 1 after the last
  Extents7 declared{1, 1, 1, 1, 1, 1, 1};          // the sizes, at least 1
  int64_t count = 1;                               // product of the sizes
};

// The shape of coefficient c, whose first argument set is at position
// (1-based) of CSSTN; position moves past its arguments.  A count or set
// number outside the tables is an internal error under routine's name.
bool coefficient_shape(int32_t c, int64_t& position, CoefficientShape& shape,
                       std::string_view routine, Status& st);

// n values (at least 1), or "E-Insufficient memory" with routine's trace.
template <class T>
bool work_array(std::vector<T>& v, int64_t n, std::string_view routine, Status& st);

extern template bool work_array(std::vector<float>&, int64_t, std::string_view, Status&);
extern template bool work_array(std::vector<int32_t>&, int64_t, std::string_view, Status&);

}  // namespace morvick

#endif
