// RD7RM and RD7RB1: FULL data records placed by the index ranges of their
// position records, into a window or a vector, in any chunk order.  Every
// index range is checked against the sizes of the size record before any
// value of its chunk is stored.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "datafiles/real_reader_parts.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

namespace {

using namespace real_walk;
using real_read::position_outside;

constexpr std::size_t kMostBlanks = 200;

// A chunk's box: first and last index per dimension.
using Pairs = std::array<int32_t, 14>;

// Values of a box (a negative extent holds none).
int64_t box_values(const Pairs& p) {
  int64_t count = 1;
  for (std::size_t d = 0; d < 7; ++d) {
    count = mul_sat(count, std::max<int64_t>(0, static_cast<int64_t>(p[2 * d + 1]) - p[2 * d] + 1));
  }
  return count;
}

// A box that holds values must lie inside the array: every first and last
// index in 1..size; otherwise the layout fault naming the offending index.
// (An empty box, such as that of an array with a size 0, places nothing.)
bool box_inside(int32_t unit, int32_t krec, const Pairs& p, Extents7View sizes,
                std::string_view routine, Status& st) {
  if (box_values(p) == 0) return true;
  for (std::size_t k = 0; k < 14; ++k) {
    const int32_t v = p[k];
    if (v < 1 || v > sizes[k / 2]) {
      position_outside(unit, krec, v, routine, st);
      return false;
    }
  }
  return true;
}

// Places the box's values (first index fastest) into storage whose
// element (i1, ..., i7) (1-based box indices) is at
// base + (i1-1)*stride[0] + ... ; stride[0] is 1.
void place_box(const Pairs& p, const float* values, float* base, const Strides7& stride) {
  const int64_t run = static_cast<int64_t>(p[1]) - p[0] + 1;
  if (run <= 0) return;
  std::array<int64_t, 7> i{};
  std::array<int64_t, 7> n{};
  for (std::size_t d = 0; d < 7; ++d) {
    i[d] = p[2 * d];
    n[d] = static_cast<int64_t>(p[2 * d + 1]) - p[2 * d] + 1;
    if (n[d] <= 0) return;
  }
  while (true) {
    int64_t at = i[0] - 1;
    for (std::size_t d = 1; d < 7; ++d) at += (i[d] - 1) * stride[d];
    std::copy_n(values, run, base + at);
    values += run;
    std::size_t d = 1;
    for (; d < 7; ++d) {
      if (++i[d] <= p[2 * d + 1]) break;
      i[d] = p[2 * d];
    }
    if (d == 7) return;
  }
}

// Where a box's values go in storage of the given extents when they form
// one unbroken stretch there (every dimension below the last one the box
// spans more than once taken whole), else null.
float* unbroken_place(const Pairs& p, float* base, const Strides7& stride,
                      std::span<const int32_t, 7> extents) {
  int64_t at = 0;
  bool partial = false;  // a dimension below covers less than its extent
  for (std::size_t d = 0; d < 7; ++d) {
    const int64_t n = static_cast<int64_t>(p[2 * d + 1]) - p[2 * d] + 1;
    if (n <= 0 || (partial && n > 1)) return nullptr;
    at += (static_cast<int64_t>(p[2 * d]) - 1) * stride[d];
    if (n != extents[d]) partial = true;
  }
  return base + at;
}

bool blanks_match(const std::string& got, std::string_view blanks) { return got == blanks; }

// A sequential size record: blanks field (got's length), KREC, the number
// of dimensions and at most 7 sizes.  Returns the I/O status.
int32_t read_size_record(int32_t unit, std::string& got, int32_t& krec, int32_t& ndim,
                         Extents7& sizes) {
  io::InBytes tail;
  auto more = [&](int64_t) {
    tail = io::bytes_into(std::span(sizes).first(static_cast<std::size_t>(std::clamp(ndim, 0, 7))));
    return std::span<const io::InBytes>(&tail, 1);
  };
  return io::read_record_then(unit, {io::bytes_into(got), io::bytes_into(krec), io::bytes_into(ndim)},
                              more);
}

}  // namespace

namespace {

// RD7RM's records: sequential (each with the blanks first) or direct
// (numbered from recno).  Each read returns false when the call must end
// (reported).
class BoxRecords {
 public:
  BoxRecords(int32_t unit, bool seq, std::string_view blanks, int32_t& recno, Status& st)
      : unit_(unit), seq_(seq), blanks_(blanks), recno_(recno), st_(st),
        got_(seq ? blanks.size() : 0, ' ') {}

  // The size record: KREC, the number of dimensions and the sizes.
  bool size_record(int32_t& ndim, Extents7& sizes) {
    if (seq_) {
      if (int32_t r = read_size_record(unit_, got_, prev_, ndim, sizes)) return report(r);
    } else {
      const std::array<io::InBytes, 3> items{io::bytes_into(prev_), io::bytes_into(ndim),
                                             io::bytes_into(std::span(sizes))};
      if (!read_head(items)) return false;
      for (std::size_t k = static_cast<std::size_t>(std::clamp(ndim, 0, 7)); k < 7; ++k)
        sizes[k] = 0;
      ++recno_;
    }
    if (seq_ && !blanks_match(got_, blanks_)) return damaged("E-Expected blanks not found");
    return true;
  }

  // Where the values of a box go: storage of extents from base.
  struct Destination {
    float* base;
    const Strides7& strides;
    std::span<const int32_t, 7> extents;
  };

  // The next box: its corners and its values, which lie inside the window
  // of sizes.  A sequential record whose values form one unbroken stretch
  // of the destination is read straight there (placed true; a record found
  // damaged afterwards has left its values there); otherwise they are in
  // values.
  bool box(Pairs& pairs, std::span<const int32_t, 7> sizes, std::vector<float>& values,
           const Destination& to, bool& placed) {
    placed = false;
    return seq_ ? sequential_box(pairs, sizes, values, to, placed)
                : direct_box(pairs, sizes, values);
  }

  // The records go on while the last KREC read is above 1.
  bool more() const { return prev_ > 1; }

 private:
  static constexpr std::string_view kMe = "RD7RM";

  bool damaged(std::string_view text) {
    fail_damaged(unit_, text, kMe, st_);
    return false;
  }
  bool report(int32_t r) {
    real_read::report_read(unit_, r, kMe, st_);
    return false;
  }
  bool direct_error(int32_t rec, int32_t r) {
    Status mine;
    QXTO1(R"(\n \%\% Error reading record number %i.)", "", rec, mine);
    report_read_failure(unit_, r, st_);
    PERET(kMe);
    return false;
  }
  // KREC counts down by one from record to record.
  bool next_krec(int32_t krec) {
    if (!counts_down(krec, prev_)) return damaged("E-NREC not as expected");
    prev_ = krec;
    return true;
  }

  // One record: sequential with the blanks first, or the next direct one.
  bool read_head(std::span<const io::InBytes> items) {
    int32_t r = 0;
    if (seq_) {
      r = io::read_record(unit_, items);
    } else {
      std::array<std::byte, 64> head{};
      std::size_t need = 0;
      for (const io::InBytes& b : items) need += b.size();
      r = io::read_direct(unit_, recno_, std::span(head).first(need));
      if (r == 0) {
        std::size_t at = 0;
        for (const io::InBytes& b : items) {
          std::copy_n(head.data() + at, b.size(), b.data());
          at += b.size();
        }
      }
    }
    if (r == 0) return true;
    return direct_ ? direct_error(recno_, r) : report(r);
  }

  bool sequential_box(Pairs& pairs, std::span<const int32_t, 7> sizes,
                      std::vector<float>& values, const Destination& to, bool& placed) {
    int32_t kpos = 0;
    if (!read_head(std::array<io::InBytes, 3>{io::bytes_into(got_), io::bytes_into(kpos),
                                              io::bytes_into(std::span(pairs))}))
      return false;
    if (!next_krec(kpos)) return false;
    if (!blanks_match(got_, blanks_)) return damaged("E-Expected blanks not found");
    if (!box_inside(unit_, kpos, pairs, sizes, kMe, st_)) return false;
    // The box lies inside the window, so the storage bounds its values.
    const auto count = static_cast<std::size_t>(box_values(pairs));
    float* const place = unbroken_place(pairs, to.base, to.strides, to.extents);
    if (place == nullptr) values.resize(count);
    const std::span<float> into = place != nullptr ? std::span<float>(place, count) : values;
    int32_t kval = 0;
    if (int32_t r = io::read_record(unit_, {io::bytes_into(got_), io::bytes_into(kval),
                                            io::bytes_into(into)}))
      return report(r);
    placed = place != nullptr;
    if (!next_krec(kval)) return false;
    if (!blanks_match(got_, blanks_)) return damaged("E-Expected blanks not found");
    return true;
  }

  bool direct_box(Pairs& pairs, std::span<const int32_t, 7> sizes, std::vector<float>& values) {
    int32_t kpos = 0;
    const int32_t rec = recno_;
    if (!read_head(
            std::array<io::InBytes, 2>{io::bytes_into(kpos), io::bytes_into(std::span(pairs))}))
      return false;
    if (!next_krec(kpos)) return false;
    if (!box_inside(unit_, kpos, pairs, sizes, kMe, st_)) return false;
    const int64_t count = box_values(pairs);
    // The values follow the 15 integers in the same record: read the
    // record's leading part again with them.
    std::vector<std::byte> record(60 + static_cast<std::size_t>(count) * 4);
    if (int32_t r = io::read_direct(unit_, rec, record); r == io::kRecordTooShort) {
      position_outside(unit_, kpos, count, kMe, st_);
      return false;
    } else if (r != 0) {
      return direct_error(rec, r);
    }
    values.resize(static_cast<std::size_t>(count));
    if (count > 0) {
      std::memcpy(values.data(), record.data() + 60, static_cast<std::size_t>(count) * 4);
    }
    ++recno_;
    return true;
  }

  const int32_t unit_;
  const bool seq_;
  const bool direct_ = !seq_;
  const std::string_view blanks_;
  int32_t& recno_;
  Status& st_;
  std::string got_;  // the blanks read
  int32_t prev_ = 0;  // the last KREC read
};

}  // namespace

void RD7RM(int32_t unit, std::string_view access, std::string_view blanks, int32_t& recno,
           std::span<const int32_t, 7> d, std::span<float> array,
           std::span<const int32_t, 7> start, std::span<int32_t, 7> n_out, Status& st) {
  constexpr std::string_view me = "RD7RM";
  const bool seq = fequal(access, "seq");
  const bool direct = fequal(access, "dir");
  if (!seq && !direct) return fail_traced("E-Unexpected access type", me, st);
  if (seq && blanks.size() > kMostBlanks) return fail_internal("E-Blanks too long", me, st);
  BoxRecords records(unit, seq, blanks, recno, st);
  int32_t ndim = 0;
  Extents7 sizes{};
  if (!records.size_record(ndim, sizes)) return;
  if (ndim < 1 || ndim > 7) return fail_damaged(unit, "E-DIM out of range", me, st);
  if (ndim != 7) return fail_damaged(unit, "E-Unexpected value of DIM", me, st);
  std::copy(sizes.begin(), sizes.end(), n_out.begin());
  if (!real_read::window_fits(me, d, start, sizes, st)) return;
  const Strides7 strides = strides_of(d);
  // The window lies inside the extents; the storage must hold it.
  WindowIndex w;
  if (!plain_window(me, d, start, sizes, array.size(), w, st)) return;
  int64_t offset0 = 0;  // the window's element (1, ..., 1) less one step in each dimension
  for (std::size_t k = 0; k < 7; ++k) offset0 += (static_cast<int64_t>(start[k]) - 1) * strides[k];
  std::vector<float> values;
  Pairs pairs{};
  const BoxRecords::Destination to{array.data() + offset0, strides, d};
  bool placed = false;
  do {
    if (!records.box(pairs, sizes, values, to, placed)) return;
    if (!placed) place_box(pairs, values.data(), to.base, strides);
  } while (records.more());
}

void RD7RB1(int32_t unit, std::string_view blanks, int64_t dim, std::span<float> vector,
            int64_t start, std::span<int32_t, 7> n_out, Status& st) {
  constexpr std::string_view me = "RD7RB1";
  if (blanks.size() > kMostBlanks) return fail_internal("E-Blanks too long", me, st);
  std::string got(blanks.size(), ' ');
  auto failed_read = [&](int32_t r) { report_record_read_failure(unit, r, me, st); };

  int32_t krec = 0;
  int32_t ndim = 0;
  Extents7 sizes{};
  if (int32_t r = read_size_record(unit, got, krec, ndim, sizes)) return failed_read(r);
  int32_t prev = krec;
  if (got != blanks) return fail_damaged(unit, "E-Expected blanks not found", me, st);
  if (ndim < 1 || ndim > 7) return fail_damaged(unit, "E-DIM out of range", me, st);
  if (ndim < 7) {
    QXTO(R"( Not yet implemented.)", st);
    if (trace_failed(st, me)) return;
    return fail_damaged(unit, "E-Not implemented", me, st);
  }
  std::copy(sizes.begin(), sizes.end(), n_out.begin());
  const int64_t p = product_sat(sizes);
  if (!real_read::vector_fits(me, dim, start, sizes, p, st)) return;
  if (p > 0 && !storage_holds(dim, vector.size(), me, st)) return;
  // Element (i1, ..., i7) of the array on file is at start + p - 1.
  const Strides7 strides = strides_of(sizes);

  // The next record: the blanks, its count (one less than the last) and
  // body.  False when it could not be read or is damaged (reported).
  auto next_record = [&](int32_t& krec, io::InBytes body) {
    if (int32_t r = io::read_record(unit, {io::bytes_into(got), io::bytes_into(krec), body})) {
      failed_read(r);
      return false;
    }
    if (!counts_down(krec, prev)) {
      fail_damaged(unit, "E-NREC not as expected", me, st);
      return false;
    }
    prev = krec;
    if (got != blanks) {
      fail_damaged(unit, "E-Expected blanks not found", me, st);
      return false;
    }
    return true;
  };
  std::vector<float> values;
  Pairs pairs{};
  do {
    int32_t kpos = 0;
    if (!next_record(kpos, io::bytes_into(std::span(pairs)))) return;
    if (!box_inside(unit, kpos, pairs, sizes, me, st)) return;
    values.resize(static_cast<std::size_t>(box_values(pairs)));
    int32_t kval = 0;
    if (!next_record(kval, io::bytes_into(std::span(values)))) return;
    place_box(pairs, values.data(), vector.data() + (start - 1), strides);
  } while (prev > 1);
}

}  // namespace morvick
