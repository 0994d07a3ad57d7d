// Helpers of the tests of real arrays on Header Array files: sizes of seven
// dimensions, arrays whose values show where they came from, and a reader
// of the records a real array writes (taken apart by hand, not through the
// readers under test).
#ifndef MORVICK_TESTS_DATAFILES_REAL_ARRAY_FILES_H
#define MORVICK_TESTS_DATAFILES_REAL_ARRAY_FILES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "datafiles/real_writer.h"
#include "runenv/run_records.h"
#include "tests/datafiles/array_files.h"

namespace morvick::test {

using I7 = std::array<int32_t, 7>;

inline constexpr I7 kOnes{1, 1, 1, 1, 1, 1, 1};
inline constexpr I7 kNoMaps{0, 0, 0, 0, 0, 0, 0};

// Seven sizes: the given ones, then 1s.
inline I7 dims(std::initializer_list<int32_t> given) {
  I7 d = kOnes;
  std::copy(given.begin(), given.end(), d.begin());
  return d;
}

inline int64_t elements(const I7& d) {
  int64_t p = 1;
  for (int32_t x : d) p *= x;
  return p;
}

// Element k (0-based) holds k + 1.25: every value is nonzero and tells
// its place.
inline std::vector<float> numbered(int64_t n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(k) + 1.25f;
  return v;
}

// The values of the window (start, n) of an array of extents d, in walk
// order (first index fastest).
inline std::vector<float> window(const std::vector<float>& a, const I7& d, const I7& start,
                                 const I7& n) {
  std::vector<float> out;
  const int64_t count = elements(n);
  for (int64_t k = 0; k < count; ++k) {
    int64_t r = k;
    int64_t at = 0;
    int64_t stride = 1;
    for (std::size_t dd = 0; dd < 7; ++dd) {
      at += (r % n[dd] + start[dd] - 1) * stride;
      r /= n[dd];
      stride *= d[dd];
    }
    out.push_back(a[static_cast<std::size_t>(at)]);
  }
  return out;
}

// The same bits (NaN compares unequal to itself).
inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// The payloads of the records of a file in the fixed-marker layout.
inline std::vector<std::string> payloads(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    out.push_back(bytes.substr(at + 4, static_cast<std::size_t>(n)));
    at += 8 + static_cast<std::size_t>(n);
  }
  return out;
}

inline int32_t int_at(const std::string& payload, std::size_t i) {
  int32_t v = 0;
  std::memcpy(&v, payload.data() + i, 4);
  return v;
}
inline float real_at(const std::string& payload, std::size_t i) {
  float v = 0;
  std::memcpy(&v, payload.data() + i, 4);
  return v;
}

// The data records of one real array.
struct RealRecords {
  std::string storage;
  // FULL
  int32_t size_krec = 0;
  I7 sizes{};
  struct Chunk {
    int32_t pos_krec = 0;
    int32_t val_krec = 0;
    std::array<int32_t, 14> pairs{};
    std::vector<float> values;
  };
  std::vector<Chunk> chunks;
  // SPSE
  int32_t nnz = 0;
  struct Sparse {
    int32_t krec = 0;
    int32_t ntot = 0;
    std::vector<int32_t> pos;
    std::vector<float> val;
  };
  std::vector<Sparse> sparse;
};

// The data records from payload `first` on (after the header record and a
// version-1 description: first = 2).
inline RealRecords parse_real(const std::vector<std::string>& p, const std::string& storage,
                              std::size_t first = 2) {
  RealRecords r;
  r.storage = storage;
  if (storage == "FULL") {
    r.size_krec = int_at(p[first], 4);
    for (std::size_t d = 0; d < 7; ++d) r.sizes[d] = int_at(p[first], 12 + 4 * d);
    for (std::size_t i = first + 1; i + 1 < p.size(); i += 2) {
      RealRecords::Chunk c;
      c.pos_krec = int_at(p[i], 4);
      for (std::size_t k = 0; k < 14; ++k) c.pairs[k] = int_at(p[i], 8 + 4 * k);
      c.val_krec = int_at(p[i + 1], 4);
      for (std::size_t at = 8; at < p[i + 1].size(); at += 4) c.values.push_back(real_at(p[i + 1], at));
      r.chunks.push_back(c);
    }
  } else {
    r.nnz = int_at(p[first], 4);
    for (std::size_t i = first + 1; i < p.size(); ++i) {
      RealRecords::Sparse s;
      s.krec = int_at(p[i], 4);
      s.ntot = int_at(p[i], 8);
      const int32_t k = int_at(p[i], 12);
      for (int32_t j = 0; j < k; ++j) {
        s.pos.push_back(int_at(p[i], 16 + 4 * static_cast<std::size_t>(j)));
        s.val.push_back(real_at(p[i], 16 + 4 * static_cast<std::size_t>(k + j)));
      }
      r.sparse.push_back(s);
    }
  }
  return r;
}

// Data records built by hand (framed), as the readers expect them.
inline std::string ints(std::initializer_list<int32_t> v) {
  std::string s;
  for (int32_t x : v) s += le32(x);
  return s;
}
inline std::string reals(const std::vector<float>& v) {
  std::string s;
  for (float x : v) s += le32f(x);
  return s;
}
inline std::string size_rec(int32_t krec, const I7& n, const std::string& blanks = "    ") {
  std::string s = blanks + le32(krec) + le32(7);
  for (int32_t x : n) s += le32(x);
  return framed(s);
}
inline std::string pos_rec(int32_t krec, const std::array<int32_t, 14>& pairs,
                           const std::string& blanks = "    ") {
  std::string s = blanks + le32(krec);
  for (int32_t x : pairs) s += le32(x);
  return framed(s);
}
inline std::string val_rec(int32_t krec, const std::vector<float>& v,
                           const std::string& blanks = "    ") {
  return framed(blanks + le32(krec) + reals(v));
}
inline std::string count_rec(int32_t nnz, int32_t kind_int = 4, int32_t kind_real = 4) {
  return framed("    " + le32(nnz) + le32(kind_int) + le32(kind_real) + std::string(80, ' '));
}
inline std::string sparse_rec(int32_t krec, int32_t ntot, const std::vector<int32_t>& pos,
                              const std::vector<float>& v) {
  std::string s = "    " + le32(krec) + le32(ntot) + le32(static_cast<int32_t>(pos.size()));
  for (int32_t x : pos) s += le32(x);
  return framed(s + reals(v));
}
inline std::string matrix_rec(int32_t krec, int32_t rows, int32_t cols, int32_t r1, int32_t r2,
                              int32_t c1, int32_t c2, const std::vector<float>& v) {
  return framed("    " + ints({krec, rows, cols, r1, r2, c1, c2}) + reals(v));
}
// The box of a chunk: the first and last index of each dimension.
inline std::array<int32_t, 14> box(std::initializer_list<int32_t> pairs) {
  std::array<int32_t, 14> b{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::copy(pairs.begin(), pairs.end(), b.begin());
  return b;
}

// The storage word of a version-1 real description record.
inline std::string storage_of(const std::string& description) { return description.substr(6, 4); }

class RealArrayTest : public ArrayFileTest {
 protected:
  // Writes one RL array with PUT7R to the new file `name` and returns the
  // file's record payloads.
  std::vector<std::string> put7r(const std::vector<float>& values, const I7& d, const I7& start,
                                 const I7& n, Status& st, const std::string& name = "w.har",
                                 bool echo = false) {
    std::filesystem::remove(path(name));
    const int32_t unit = create(name);
    PUT7R(unit, "ABCD", values, d, start, n, pad("A real array", 70), echo, st);
    close(unit);
    return payloads(file_bytes(path(name)));
  }
  std::vector<std::string> put7r(const std::vector<float>& values, const I7& n) {
    Status st;
    auto p = put7r(values, n, kOnes, n, st);
    EXPECT_FALSE(st.failed()) << st;
    return p;
  }

  void sparse_option(bool on) { qxbas1().sparse_write = on; }

  // A unit standing at the first of the given records.
  int32_t open_records(const std::string& bytes, const std::string& name = "d.har") {
    std::filesystem::remove(path(name));
    return open_bytes(name, bytes);
  }
  // A unit standing at the data records of the array that PUT7R wrote to
  // the file (after its header and version-1 description).
  int32_t open_at_data(const std::string& name = "w.har") {
    const int32_t unit = open_old(name);
    EXPECT_EQ(io::skip_record(unit), 0);
    EXPECT_EQ(io::skip_record(unit), 0);
    return unit;
  }
};

}  // namespace morvick::test

#endif
