// Arbitrary bytes as the LHS work file of the residual check (PLRSID's
// file form).  Byte 0: bit 0 the file has the header "LIW " and the count
// record, bit 1 the accuracy check is on (with statistics); byte 1 gives N
// (1 to 8); byte 2 the number of entries of a file without header; the
// rest is the file.  Every outcome is a status: the sums are formed only
// in the N entries of each vector, and every row and column read is
// checked.  The file is read here on its own, record by record as the
// record layer frames them: when it does not hold the entries soundly (a
// record cut short or missing, no header, a row or column outside 1..N)
// the call fails; when it does, the sums of terms and the residuals are
// those of the entries, each term the exact product of the entry and the
// solution value (0.5 for every column), added in file order in double
// precision.  The LHS work file is the run's own, so a damaged one may end
// as an internal error (the corpus replay allows it).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_hooks.h"
#include "sparse/residual_checks.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the LHS work file is a file the run writes itself")

namespace {

template <class T>
T at(std::string_view bytes, std::size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

struct Entry {
  float a;
  int32_t row, column;
};

// The entries as PLRSID reads them; nothing when the file does not hold
// them soundly.  undefined: the count record holds a negative count, which
// the file form leaves open.
std::optional<std::vector<Entry>> entries(std::string_view file, bool header, int32_t nz, int32_t n,
                                          bool& undefined) {
  std::vector<std::string_view> recs;
  for (const fuzzing::FramedRecord& r : fuzzing::framed_records(file)) recs.push_back(r.payload);
  std::size_t next = 0;
  std::size_t skip = 0;  // unused characters before an entry's value
  if (header) {
    // The header search reads the first 4 characters of each record.
    while (next < recs.size() && recs[next].size() >= 4 && recs[next].substr(0, 4) != "LIW ") ++next;
    if (next == recs.size() || recs[next].size() < 4) return std::nullopt;
    ++next;
    if (next == recs.size() || recs[next].size() < 8) return std::nullopt;
    nz = at<int32_t>(recs[next], 4);
    ++next;
    if (nz < 0) {
      undefined = true;
      return std::nullopt;
    }
    skip = 4;
  }
  std::vector<Entry> out;
  for (int32_t k = 0; k < nz; ++k, ++next) {
    if (next == recs.size() || recs[next].size() < skip + 12) return std::nullopt;
    const Entry e{at<float>(recs[next], skip), at<int32_t>(recs[next], skip + 4),
                  at<int32_t>(recs[next], skip + 8)};
    if (e.row < 1 || e.row > n || e.column < 1 || e.column > n) return std::nullopt;
    out.push_back(e);
  }
  return out;
}

template <class T>
bool same(T x, T y) {
  return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 3) return 0;
  fuzzing::fresh_run();
  install_model_hooks();
  const bool header = (data[0] & 1) != 0, with_check = (data[0] & 2) != 0;
  const int32_t n = 1 + data[1] % 8;
  const std::string_view file(reinterpret_cast<const char*>(data) + 3, size - 3);
  fuzzing::put_bytes(scratch.path, file);
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);

  // Each vector exactly N long, so ASan sees any write beyond it.
  std::vector<float> rhs(static_cast<std::size_t>(n), 1.0f), x(static_cast<std::size_t>(n), 0.5f);
  std::vector<float> res(static_cast<std::size_t>(n)), sabs(res), xmax(res);
  std::vector<double> lhs(static_cast<std::size_t>(n));
  LhsMatrix m;
  m.FROMFILE = true;
  m.UNIT = unit;
  m.HASHDR = header;
  m.HEADER = "LIW ";
  m.NZ = header ? 0 : data[2];
  Status st;
  PLRSID(n, m, with_check, "Cumulative solution", rhs, x, ResidualVectors{res, lhs, sabs, xmax},
         with_check, st);
  fuzzing::close_input(unit);

  bool undefined = false;
  const std::optional<std::vector<Entry>> read = entries(file, header, data[2], n, undefined);
  if (undefined) return 0;
  if (!read) {
    check(st.failed());
    return 0;
  }
  check(!st.failed());
  std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
  std::vector<float> largest(static_cast<std::size_t>(n), 0.0f);
  for (const Entry& e : *read) {
    const std::size_t r = static_cast<std::size_t>(e.row - 1);
    const float v = x[static_cast<std::size_t>(e.column - 1)];
    sums[r] += static_cast<double>(e.a) * static_cast<double>(v);
    if (e.a != 0.0f) largest[r] = std::max(largest[r], v);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    check(same(lhs[i], sums[i]));
    check(same(res[i], static_cast<float>(static_cast<double>(rhs[i]) - sums[i])));
    check(same(xmax[i], largest[i]));
  }
  return 0;
}
