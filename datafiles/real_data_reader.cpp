// RD7RBSS: the data records of one real array into a window, through
// subset maps, in file order.
//
// Each record is read once into the two working arrays of the context
// (10000 reals, 5000 integers); its values then go to the window run by
// run (datafiles/real_walk.h), and the gaps of SPSE storage are zeroed as
// runs.  Every check of the record-by-record reading is kept, at the
// element where that reading would make it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datafiles/real_reader_parts.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

// The working arrays of RD7RBSS (DimRealTempArray, DimIntTempArray).
struct RD7RBSS_WORK {
  static constexpr int64_t kReals = 10000;
  static constexpr int64_t kInts = 5000;
  std::vector<float> reals = std::vector<float>(kReals);
  std::vector<int32_t> ints = std::vector<int32_t>(kInts);
};

namespace {

using namespace real_walk;
using real_read::kBlanks4;

constexpr std::string_view kMe = "RD7RBSS";

enum class Storage { full, sparse, matrix };

// The records of one array, read one after another with their checks.
class RecordReader {
 public:
  RecordReader(int32_t unit, RD7RBSS_WORK& work, Status& st)
      : unit_(unit), work_(work), st_(st) {}

  int32_t prev_krec = 0;
  std::array<int32_t, 7> sizes{};  // of the size record: the strides on file

  // The size record of FULL storage.
  bool size_record(Ints7 f) {
    char blanks[4];
    int32_t krec = 0;
    int32_t ndim = 0;
    io::InBytes tail;
    auto more = [&](int64_t) {
      const auto k = static_cast<std::size_t>(std::clamp(ndim, 0, 7));
      tail = io::bytes_into(std::span(sizes).first(k));
      return std::span<const io::InBytes>(&tail, 1);
    };
    if (int32_t r = io::read_record_then(
            unit_, {io::bytes_into(blanks), io::bytes_into(krec), io::bytes_into(ndim)}, more)) {
      return read_failed(r);
    }
    prev_krec = krec;
    if (!blanks_ok(blanks)) return false;
    if (ndim < 1 || ndim > 7) return internal("E-DIM out of range");
    if (ndim != 7) return internal("E-Unexpected value of DIM");
    for (std::size_t k = 0; k < 7; ++k) {
      if (sizes[k] != f[k]) return internal("E-Problem with size of array on file");
    }
    return true;
  }

  // A position record and its value record; count is the value count.
  // When the window's next elements lie back to back, the values go
  // straight there (placed of them); otherwise into the working array.
  bool full_chunk(int64_t& count, WriteCursor& dst, int64_t& placed) {
    char blanks[4];
    int32_t krec = 0;
    std::array<int32_t, 14> pairs{};
    placed = 0;
    if (int32_t r = io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(krec),
                                            io::bytes_into(std::span(pairs))})) {
      return read_failed(r);
    }
    count = 1;
    int64_t start = 1;
    int64_t end = 1;
    int64_t stride = 1;
    for (std::size_t d = 0; d < 7; ++d) {
      count = mul_sat(count, static_cast<int64_t>(pairs[2 * d + 1]) - pairs[2 * d] + 1);
      start = add_sat(start, mul_sat(static_cast<int64_t>(pairs[2 * d]) - 1, stride));
      end = add_sat(end, mul_sat(static_cast<int64_t>(pairs[2 * d + 1]) - 1, stride));
      stride = mul_sat(stride, sizes[d]);
    }
    if (chunks_ == 0 && start != 1) return internal("E-Start pos problem");
    if (chunks_ > 0 && start != add_sat(last_end_, 1)) return internal("E-Start/end pos problem");
    ++chunks_;
    last_end_ = end;
    if (krec != prev_krec - 1) return internal("E-NREC not as expected");
    prev_krec = krec;
    if (!blanks_ok(blanks)) return false;
    const int64_t take = std::clamp<int64_t>(count, 0, RD7RBSS_WORK::kReals);
    const int64_t wanted = std::min(take, dst.total_left());
    float* into = dst.next_block(wanted);
    if (into != nullptr) {
      placed = wanted;
    } else {
      into = work_.reals.data();
      placed = 0;
    }
    const auto n = static_cast<std::size_t>(into == work_.reals.data() ? take : wanted);
    if (int32_t r = io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(krec),
                                            io::bytes_into(std::span(into, n))})) {
      return read_failed(r);
    }
    return after_read(count, krec, blanks, true);
  }

  // A 2R record; the first one's matrix size must be f's.
  bool matrix_record(Ints7 f, int64_t& count) {
    char blanks[4];
    int32_t krec = 0;
    std::array<int32_t, 6> box{};  // TOTROW, TOTCOL, ROW1, ROW2, COL1, COL2
    io::InBytes tail;
    auto more = [&](int64_t) {
      count = mul_sat(static_cast<int64_t>(box[3]) - box[2] + 1,
                      static_cast<int64_t>(box[5]) - box[4] + 1);
      const int64_t take = std::clamp<int64_t>(count, 0, RD7RBSS_WORK::kReals);
      tail = io::bytes_into(std::span(work_.reals).first(static_cast<std::size_t>(take)));
      return std::span<const io::InBytes>(&tail, 1);
    };
    if (int32_t r = io::read_record_then(
            unit_, {io::bytes_into(blanks), io::bytes_into(krec), io::bytes_into(std::span(box))},
            more)) {
      return read_failed(r);
    }
    const bool first = records_ == 0;
    if (first && (box[0] != f[0] || box[1] != f[1])) {
      return internal("E-TOTROW/TOTCOL problem. 2R case");
    }
    return after_read(count, krec, blanks, !first);
  }

  // A SPSE chunk record: k entries in the working arrays.
  bool sparse_record(int32_t nnz, int32_t& k) {
    char blanks[4];
    int32_t krec = 0;
    int32_t ntot = 0;
    std::array<io::InBytes, 2> tail;
    auto more = [&](int64_t) -> std::span<const io::InBytes> {
      if (k <= 0 || k > RD7RBSS_WORK::kInts) return {};
      const auto n = static_cast<std::size_t>(k);
      tail[0] = io::bytes_into(std::span(work_.ints).first(n));
      tail[1] = io::bytes_into(std::span(work_.reals).first(n));
      return tail;
    };
    if (int32_t r = io::read_record_then(unit_, {io::bytes_into(blanks), io::bytes_into(krec),
                                                 io::bytes_into(ntot), io::bytes_into(k)},
                                         more)) {
      return read_failed(r);
    }
    if (k > RD7RBSS_WORK::kInts) {
      QXTO2I(R"(NumberThisRecord=%i,)", R"( DimIntTempArray=%i)", k,
             static_cast<int32_t>(RD7RBSS_WORK::kInts), st_);
      if (trace_failed(st_, kMe)) return false;
      return internal("E-DimIntTempArray is too small");
    }
    const bool first = records_ == 0;
    if (first && ntot != nnz) return internal("E-NTOT/NumNZThisHA problem");
    return after_read(k, krec, blanks, !first);
  }

  // The last record of an empty window's FULL storage: a position record
  // with an empty box and KREC 2, then its value record.
  bool empty_full() {
    char blanks[4];
    int32_t krec = 0;
    std::array<int32_t, 14> pairs{};
    if (int32_t r = io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(krec),
                                            io::bytes_into(std::span(pairs))})) {
      return read_failed(r);
    }
    int64_t count = 1;
    for (std::size_t d = 0; d < 7; ++d) {
      count = mul_sat(count, static_cast<int64_t>(pairs[2 * d + 1]) - pairs[2 * d] + 1);
    }
    if (count != 0) return internal("E-Expect NumberThisRecord=0 [Is7DimFull case]");
    if (krec != 2) return internal("E-Expect NREC=2 here");
    if (int32_t r = io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(krec)})) {
      return read_failed(r);
    }
    prev_krec = krec;
    return true;
  }

  bool internal(std::string_view status) {
    fail_internal(status, kMe, st_);
    return false;
  }

 private:
  // The checks every record read last makes.
  bool after_read(int64_t count, int32_t krec, const char* blanks, bool test_krec) {
    ++records_;
    if (count > RD7RBSS_WORK::kReals) {
      QXTO2I(R"(NumberThisRecord=%i,)", R"( DimRealTempArray=%i)", sat32(count),
             static_cast<int32_t>(RD7RBSS_WORK::kReals), st_);
      if (trace_failed(st_, kMe)) return false;
      return internal("E-DimRealTempArray is too small");
    }
    if (test_krec && krec != prev_krec - 1) {
      QXTO2I(R"(NREC=%i,)", R"( KREC=%i)", krec, prev_krec, st_);
      if (trace_failed(st_, kMe)) return false;
      return internal("E-NREC not as expected");
    }
    prev_krec = krec;
    return blanks_ok(blanks);
  }

  bool blanks_ok(const char* blanks) {
    if (std::string_view(blanks, 4) == kBlanks4) return true;
    return internal("E-Expected blanks not found: " + std::string(blanks, 4));
  }

  bool read_failed(int32_t iostat) {
    real_read::report_read(unit_, iostat, kMe, st_);
    return false;
  }

  int32_t unit_;
  RD7RBSS_WORK& work_;
  Status& st_;
  int64_t records_ = 0;  // records of 2R or SPSE storage read
  int64_t chunks_ = 0;   // FULL position records read
  int64_t last_end_ = 0;
};

// FULL and 2R: the values are used strictly in order.
bool read_in_order(RecordReader& in, Storage storage, Ints7 f, WriteCursor& dst, int64_t total,
                   const RD7RBSS_WORK& work) {
  int64_t here = 0;
  const float* v = nullptr;
  while (dst.done() < total) {
    if (here == 0) {
      int64_t placed = 0;
      const bool ok = storage == Storage::full ? in.full_chunk(here, dst, placed)
                                               : in.matrix_record(f, here);
      if (!ok) return false;
      v = work.reals.data();
      if (placed > 0) {
        here -= placed;
        continue;
      }
    }
    if (here <= 0) return in.internal("E-Expect some to be unused");
    const int64_t k = std::min(here, total - dst.done());
    dst.put(v, k);
    v += k;
    here -= k;
  }
  return true;
}

// SPSE: the stored entries go to their elements, zeros between them.
template <class Sink>
bool read_sparse(RecordReader& in, int32_t nnz, const Sink& sink, int64_t total,
                 const RD7RBSS_WORK& work, int64_t& used) {
  int64_t next = 1;
  int32_t here = 0;
  const int32_t* pos = nullptr;
  const float* val = nullptr;
  bool any = false;
  while (next <= total) {
    if (here == 0) {
      if (any && used >= nnz) break;
      if (!in.sparse_record(nnz, here)) return false;
      any = true;
      pos = work.ints.data();
      val = work.reals.data();
      if (used < nnz && here <= 0) return in.internal("E-Expect some to be unused - sparse case");
      if (here <= 0) break;
    }
    bool stuck = false;
    const int64_t placed = real_read::place_entries(sink, pos, val, here, total, next, stuck);
    used += placed;
    here -= static_cast<int32_t>(placed);
    pos += placed;
    val += placed;
    if (stuck) break;
  }
  if (next <= total) sink.zero(next, total - next + 1);
  return true;
}

}  // namespace

void RD7RBSS(int32_t unit, std::string_view access, std::span<const int32_t, 7> d,
             std::span<float> array, std::span<const int32_t, 7> start,
             std::span<const int32_t, 7> n, std::span<const int32_t, 7> f, bool is_sparse,
             bool is_2r, std::span<const int32_t, 7> map_count,
             std::span<const int32_t> map_subsets, std::span<const int32_t> ssmp,
             std::span<const int32_t> ssmpst, std::span<const int32_t> subset_offsets,
             Status& st) {
  if (!fequal(access, "seq")) return fail_internal("E-Unexpected access type", kMe, st);
  const Storage storage = is_sparse ? Storage::sparse : (is_2r ? Storage::matrix : Storage::full);
  RD7RBSS_WORK& work = ctx().part<RD7RBSS_WORK>();
  RecordReader in(unit, work, st);

  int32_t nnz = 0;
  if (storage == Storage::full && !in.size_record(f)) return;
  if (storage == Storage::sparse && !real_read::read_sparse_count(unit, kMe, nnz, st)) return;

  if (!real_read::window_fits(kMe, d, start, n, st)) return;
  WindowIndex w;
  if (!mapped_window(kMe, d, start, n, map_count, map_subsets, ssmp, ssmpst, subset_offsets,
                     array.size(), w, st))
    return;
  const Strides7 strides = strides_of(d);

  int64_t used = 0;
  if (w.total > 0) {
    const Layout to(w, strides);
    WriteCursor dst(array.data(), to);
    bool ok = true;
    if (storage != Storage::sparse) {
      ok = read_in_order(in, storage, f, dst, w.total, work);
    } else if (to.count() == 1 && to.inner_kind() == Layout::Kind::contiguous) {
      const real_read::DirectSink sink{array.data() + to.constant() + to.dim(0).first};
      ok = read_sparse(in, nnz, sink, w.total, work, used);
    } else {
      const real_read::CursorSink sink{dst};
      ok = read_sparse(in, nnz, sink, w.total, work, used);
    }
    if (!ok) return;
  } else if (std::find(n.begin(), n.end(), 0) != n.end()) {
    // An empty window still takes the array's records.
    switch (storage) {
      case Storage::full:
        if (!in.empty_full()) return;
        break;
      case Storage::matrix: {
        int64_t count = 0;
        if (!in.matrix_record(f, count)) return;
        if (count != 0) return fail_internal("E-Expect NumberThisRecord=0 [Is2R case]", kMe, st);
        break;
      }
      case Storage::sparse: {
        int32_t k = 0;
        if (!in.sparse_record(nnz, k)) return;
        if (k != 0) return fail_internal("E-Expect NHere=0 [IsSparse case]", kMe, st);
        break;
      }
    }
  }
  if (in.prev_krec != 1) {
    QXTO1(R"(KREC=%i)", "", in.prev_krec, st);
    if (trace_failed(st, kMe)) return;
    return fail_internal("E-Expect KREC=1 at end of reading of array", kMe, st);
  }
  if (storage == Storage::sparse && used != nnz) {
    QXTO1(R"(KREC=%i)", "", in.prev_krec, st);
    if (trace_failed(st, kMe)) return;
    return fail_internal("E-k_NZ/NumNZThisHA problem - sparse case", kMe, st);
  }
}

}  // namespace morvick
