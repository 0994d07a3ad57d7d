// Size texts of arrays: the sizes joined by "x".
#include "datafiles/size_texts.h"

#include <array>
#include <charconv>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

void QXCXSZ(int32_t acdim, std::span<const int32_t, 7> sizes, std::string& buffer, int32_t& used,
            Status& st) {
  if (acdim < 0 || acdim > 7) return fail_internal("E-ACDIM is out of range", "QXCXSZ", st);
  Extents7 local;
  // Sizes past acdim are replaced by 1, so the worker never sees what the caller left there.
  for (int32_t i = 0; i < 7; ++i) local[i] = i < acdim ? sizes[i] : 1;
  int32_t count = acdim;
  QXCXSZ2(count, local, buffer, used, st);
  if (trace_failed(st, "QXCXSZ")) return;
  // The worker changes a count of 0 to 1 when it writes "1", so that one difference is accepted;
  // any other is an internal error.
  if (count != acdim && !(acdim == 0 && count == 1)) {
    QXTO2I(R"(\n ACDIM=%i but LocalAcdim=%i. Expect these equal.)", "", acdim, count, st);
    if (trace_failed(st, "QXCXSZ")) return;
    fail_internal("E-LocalAcdim problem", "QXCXSZ", st);
  }
}

void QXCXSZ2(int32_t& count, std::span<const int32_t, 7> sizes, std::string& buffer,
             int32_t& used, Status& st) {
  if (count < 0) {
    count = 0;
    // Keeps the last place that is not 1: sizes 3, 1, 4, 1, 1, 1, 1 give count 3 and the text
    // 3x1x4. Inner ones stay, trailing ones go.
    for (int32_t i = 0; i < 7; ++i)
      if (sizes[i] != 1) count = i + 1;
  }
  buffer.assign(buffer.size(), ' ');
  used = 0;
  if (count == 0) {
    if (buffer.empty()) return fail_internal("E-CHAR is not long enough (case 2)", "QXCXSZ2", st);
    buffer[0] = '1';
    used = 1;
    count = 1;
    return;
  }
  // A count above 7 writes seven sizes, but count itself is left unchanged.
  const int32_t n = count < 7 ? count : 7;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) {
      if (static_cast<std::size_t>(used) >= buffer.size())
        return fail_internal("E-CHAR is not long enough (case 1)", "QXCXSZ2", st);
      buffer[static_cast<std::size_t>(used++)] = 'x';
    }
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always fits.
    char digits[12];
    const auto r = std::to_chars(digits, digits + sizeof digits, sizes[i]);
    const std::size_t k = static_cast<std::size_t>(r.ptr - digits);
    // Tested before copying, so used counts only what is in the buffer: 10x20 in 4 characters
    // stops after "10x" with used 3.
    if (static_cast<std::size_t>(used) + k > buffer.size())
      return fail_internal("E-CHAR is not long enough (case 2)", "QXCXSZ2", st);
    std::copy(digits, r.ptr, buffer.begin() + used);
    used += static_cast<int32_t>(k);
  }
}

}  // namespace morvick
