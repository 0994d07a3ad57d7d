// The shapes of coefficients on the coefficient-value files.
#include "solution/coefficient_shapes.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "tables/model_tables.h"

namespace morvick {

// Reads the argument sets of coefficient c (1-based, not checked here) from CSSTN, starting at the
// 1-based position. Success moves position past them, so coefficients can be taken in turn: from 4
// with two sets it reads subscripts 3 and 4 and leaves 6. On failure position stays put, but shape
// may be partly filled.
bool coefficient_shape(int32_t c, int64_t& position, CoefficientShape& shape,
                       std::string_view routine, Status& st) {
  const ZXINC1& z = zxinc1();
  const ZXINC5& s = zxinc5();
  shape = CoefficientShape{};
  const int32_t n = z.CSNIND[static_cast<std::size_t>(c - 1)];
  // Checked before the loop, so that no subscript below runs outside CSSTN.
  if (n < 0 || n > 7 || position < 1 ||
      position - 1 + n > static_cast<int64_t>(z.CSSTN.size())) {
    fail_internal("E-Unexpected CSNIND", routine, st);
    return false;
  }
  shape.n = n;
  for (int32_t k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    const int32_t set = z.CSSTN[static_cast<std::size_t>(position - 1 + k)];
    if (set < 1 || set > s.NUMST) {
      fail_internal("E-Unexpected CSSTN", routine, st);
      return false;
    }
    shape.set[i] = set;
    shape.size[i] = std::max(s.SSZ[static_cast<std::size_t>(set - 1)], 0);
    // An empty set keeps size 0 but is declared as 1: sizes 3 and 0 give a count of 0 with extents
    // 3 and 1.
    shape.declared[i] = std::max(shape.size[i], 1);
    if (__builtin_mul_overflow(shape.count, int64_t{shape.size[i]}, &shape.count)) {
      fail_internal("E-Coefficient too large", routine, st);
      return false;
    }
  }
  position += n;
  return true;
}

template <class T>
bool work_array(std::vector<T>& v, int64_t n, std::string_view routine, Status& st) {
  try {
    // At least one element is requested, even when n is zero or negative.
    make_array(v, std::max<int64_t>(n, 1));
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  report_no_memory(routine, st);
  return false;
}

// The template body is visible only in this source, so another element type needs its own
// instantiation here to link.
template bool work_array(std::vector<float>&, int64_t, std::string_view, Status&);
template bool work_array(std::vector<int32_t>&, int64_t, std::string_view, Status&);

}  // namespace morvick
