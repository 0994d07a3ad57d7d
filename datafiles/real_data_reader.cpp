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
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "datafiles/real_reader_parts.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

// The working arrays of RD7RBSS (DimRealTempArray, DimIntTempArray).
struct RD7RBSS_WORK {
  static constexpr int64_t kReals = 10000;
  static constexpr int64_t kInts = 5000;
  std::vector<float> reals = std::vector<float>(kReals);
  std::vector<int32_t> ints = std::vector<int32_t>(kInts);
  // SPSE records read ahead: kSets sets of positions and values, used in
  // turn (sized at first use).  6.5 MiB each, on huge pages where the
  // system offers them: touched page by page, they made the first large
  // SPSE read of a run 20-30 ms slower.
  static constexpr std::size_t kSets = 13;
  static constexpr std::size_t kAheadEntries = std::size_t{1} << 17;
  StoreArray<int32_t> ahead_ints;
  StoreArray<float> ahead_reals;
};

namespace {

using namespace real_walk;

constexpr std::string_view kReaderName = "RD7RBSS";

enum class Storage { full, sparse, matrix };

// The records of one array, read one after another with their checks.
class RecordReader {
 public:
  RecordReader(int32_t unit, RD7RBSS_WORK& work, Status& st)
      : unit_(unit), work_(work), st_(st), foresee_(real_walk_tuning().read_ahead) {}

  int32_t prev_krec = 0;
  Extents7 sizes{};  // of the size record: the strides on file

  // The size record of FULL storage.
  bool size_record(Extents7View f) {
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
    if (ndim < 1 || ndim > 7) return damaged("E-DIM out of range");
    if (ndim != 7) return damaged("E-Unexpected value of DIM");
    for (std::size_t k = 0; k < 7; ++k) {
      if (sizes[k] != f[k]) return damaged("E-Problem with size of array on file");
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
    if (!position_checks(blanks, krec, pairs, count)) return false;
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

  // Pairs of FULL records read ahead, many in one system read, with their
  // values straight into the window: when the boxes of the next chunks can
  // be foreseen (each after the last one as our writer makes them) and the
  // window's next elements lie back to back.  Each pair is then checked as
  // full_chunk checks it, in the same order; a pair that is not as foreseen
  // (or whose records are damaged) is left to full_chunk.  taken gets the
  // pairs done.  (Values of records beyond a failing one may already be in
  // the window.)
  bool full_batch(WriteCursor& dst, int64_t& taken) {
    taken = 0;
    if (!foresee_ || chunks_ == 0) return true;
    const int64_t room = dst.contiguous_left();
    const int64_t most = std::min<int64_t>(kBatchPairs, (static_cast<int64_t>(prev_krec) - 1) / 2);
    std::array<int32_t, 14> box = last_box_;
    int64_t planned = 0;
    int64_t bytes = 0;
    std::size_t m = 0;
    while (static_cast<int64_t>(m) < most && bytes < kBatchBytes) {
      std::array<int32_t, 14> next{};
      if (!next_box(box, next)) break;
      const int64_t count = box_count(next);
      if (count <= 0 || count > RD7RBSS_WORK::kReals || planned + count > room) break;
      batch_[m].count = count;
      planned += count;
      bytes += 96 + 4 * count;
      box = next;
      ++m;
    }
    if (m < 2) return true;  // not worth a batch
    float* at = dst.peek_block(planned);
    if (at == nullptr) return true;
    for (std::size_t i = 0; i < m; ++i) {
      Ahead& a = batch_[i];
      a.pos_items[0] = io::bytes_into(std::span(a.pos));
      a.value_items[0] = io::bytes_into(std::span(a.head));
      a.value_items[1] = io::bytes_into(std::span(at, static_cast<std::size_t>(a.count)));
      at += a.count;
      ahead_records_[2 * i] = a.pos_items;
      ahead_records_[2 * i + 1] = a.value_items;
    }
    std::size_t intact = 0;
    if (int32_t r = io::read_records_into(unit_, std::span(ahead_records_).first(2 * m), intact)) {
      return read_failed(r);
    }
    std::size_t i = 0;
    bool ok = true;
    std::size_t consumed = 0;  // records to stay read
    for (; i < m && 2 * i + 1 < intact; ++i) {
      const Taken t = take_pair(batch_[i], dst);
      if (t == Taken::unforeseen) break;
      if (t != Taken::pair) {
        ok = false;
        consumed = 2 * i + (t == Taken::bad_position ? 1 : 2);
        break;
      }
      ++taken;
    }
    if (ok) consumed = 2 * i;
    // The records read beyond those are read again.
    return unread(intact - consumed, !ok) && ok;
  }

  // A 2R record; the first one's matrix size must be f's.
  bool matrix_record(Extents7View f, int64_t& count) {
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
      return damaged("E-TOTROW/TOTCOL problem. 2R case");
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
    return sparse_checks(nnz, blanks, krec, ntot, k);
  }

  // SPSE chunk records read ahead, many in one system read, into the lists
  // ints and reals (room entries): when the next records can be foreseen
  // (as many entries as the first record, the last one the rest of NNZ).
  // ready gets how many leading records are as foreseen; sparse_take then
  // checks them one by one as sparse_record does.
  bool sparse_ahead(int32_t nnz, int32_t* ints, float* reals, std::size_t room, std::size_t& ready) {
    ready = 0;
    if (!foresee_ || k0_ <= 0 || records_ == 0) return true;
    const int64_t most = std::min<int64_t>(kAheadRecords, static_cast<int64_t>(prev_krec) - 1);
    int64_t entries = entries_;
    std::size_t at = 0;
    std::size_t m = 0;
    while (static_cast<int64_t>(m) < most) {
      const int64_t k = std::min<int64_t>(k0_, nnz - entries);
      if (k <= 0 || at + static_cast<std::size_t>(k) > room) break;
      SparseAhead& a = sparse_ahead_[m];
      a.k = static_cast<int32_t>(k);
      a.ints = ints + at;
      a.reals = reals + at;
      a.items = {io::bytes_into(std::span(a.head)),
                 io::bytes_into(std::span(a.ints, static_cast<std::size_t>(k))),
                 io::bytes_into(std::span(a.reals, static_cast<std::size_t>(k)))};
      ahead_records_[m] = a.items;
      entries += k;
      at += static_cast<std::size_t>(k);
      ++m;
    }
    if (m < 2) return true;  // not worth it
    std::size_t intact = 0;
    if (int32_t r = io::read_records_into(unit_, std::span(ahead_records_).first(m), intact)) {
      return read_failed(r);
    }
    // A record whose own count differs is read again, with those after it.
    while (ready < intact && sparse_ahead_[ready].head[3] == sparse_ahead_[ready].k) ++ready;
    return unread(intact - ready);
  }

  // The next record read ahead (index), checked; k its entries at pos, val.
  bool sparse_take(int32_t nnz, std::size_t index, int32_t& k, const int32_t*& pos,
                   const float*& val) {
    const SparseAhead& a = sparse_ahead_[index];
    char blanks[4];
    std::memcpy(blanks, a.head.data(), 4);
    k = a.head[3];
    pos = a.ints;
    val = a.reals;
    return sparse_checks(nnz, blanks, a.head[1], a.head[2], k);
  }

  // Waits for every job of the helpers, however the scope is left (the
  // jobs use memory of that scope).
  struct WaitForJobs {
    real_walk::Helpers& h;
    ~WaitForJobs() { h.wait(); }
  };

  // ---- Reading by helper threads ----
  // Once the first records have shown the layout, the records that follow
  // are read by helper threads, a batch of many records each, from the
  // unit's file at the offsets they are foreseen at; the batches are then
  // taken here in file order with the checks of records read one by one.
  // At the first batch that is not as foreseen this stops, the unit is
  // moved to that batch's first unchecked record, and reading goes on one
  // batch at a time in this thread.  Every batch posted is finished before
  // this returns.

  // FULL pairs straight into the rest of the window when it is one run.
  bool full_parallel(WriteCursor& dst) {
    if (!foresee_ || chunks_ == 0) return true;
    const int64_t room = dst.contiguous_left();
    if (room <= 0 || room != dst.total_left()) return true;
    float* const base = dst.peek_block(room);
    if (base == nullptr) return true;
    real_walk::Helpers helpers(real_walk::helper_threads(), real_walk::Helpers::Kind::new_ones);
    io::SharedFile file;
    int64_t offset = 0;
    if (helpers.threads() == 0 || io::share_file(unit_, file, offset) != 0) return true;

    struct Slot {
      std::vector<Ahead> pairs = std::vector<Ahead>(kBatchPairs);
      std::vector<std::span<const io::InBytes>> records =
          std::vector<std::span<const io::InBytes>>(2 * kBatchPairs);
      std::size_t m = 0;
      int64_t offset = 0;
      int32_t iostat = 0;
      std::size_t intact = 0;
      uint64_t job = 0;
    };
    std::vector<Slot> slots(kSlots);
    const WaitForJobs settle{helpers};

    // The plan: the box after the last one planned, where its values go,
    // how many pairs the KREC count leaves and where the next pair starts.
    std::array<int32_t, 14> box = last_box_;
    int64_t planned = 0;
    int64_t pairs_left = (static_cast<int64_t>(prev_krec) - 1) / 2;
    int64_t at = offset;
    bool planning = true;
    auto plan = [&](Slot& s) {
      s.m = 0;
      s.offset = at;
      int64_t bytes = 0;
      while (planning && s.m < kBatchPairs && pairs_left > 0 && bytes < kParallelBatchBytes) {
        std::array<int32_t, 14> next{};
        if (!next_box(box, next)) {
          planning = false;
          break;
        }
        const int64_t count = box_count(next);
        if (count <= 0 || count > RD7RBSS_WORK::kReals || planned + count > room) {
          planning = false;
          break;
        }
        Ahead& a = s.pairs[s.m];
        a.count = count;
        a.offset = at;
        a.pos_items[0] = io::bytes_into(std::span(a.pos));
        a.value_items[0] = io::bytes_into(std::span(a.head));
        a.value_items[1] =
            io::bytes_into(std::span(base + planned, static_cast<std::size_t>(count)));
        s.records[2 * s.m] = a.pos_items;
        s.records[2 * s.m + 1] = a.value_items;
        planned += count;
        const int64_t pair_bytes = 72 + 16 + 4 * count;
        bytes += pair_bytes;
        at += pair_bytes;
        box = next;
        --pairs_left;
        ++s.m;
      }
      if (s.m == 0) return;
      s.job = helpers.post([&s, file] {
        int64_t end = 0;
        s.iostat = file.read(s.offset, std::span(s.records).first(2 * s.m), s.intact, end);
      });
    };
    for (Slot& s : slots) plan(s);

    int64_t resume = offset;  // the first record not taken
    for (std::size_t b = 0;; ++b) {
      Slot& s = slots[b % kSlots];
      if (s.m == 0) break;
      helpers.wait(s.job);
      bool whole = s.iostat == 0;
      std::size_t i = 0;
      for (; whole && i < s.m; ++i) {
        const Ahead& a = s.pairs[i];
        const int64_t after = a.offset + 72 + 16 + 4 * a.count;
        const Taken t = 2 * i + 1 < s.intact ? take_pair(a, dst) : Taken::unforeseen;
        if (t == Taken::unforeseen) {
          whole = false;
          break;
        }
        if (t != Taken::pair) {
          (void)io::seek_record(unit_, t == Taken::bad_position ? a.offset + 72 : after);
          return false;
        }
        resume = after;
      }
      if (!whole) break;
      plan(s);
    }
    helpers.wait();
    if (int32_t r = io::seek_record(unit_, resume)) return read_failed(r);
    return true;
  }

  // SPSE records of a large window that is one run (out): batches of
  // records are read into sets of work lists and checked by whoever takes
  // them (a helper, or this thread while it waits); this thread takes the
  // batches in file order and lets a batch be placed (its entries and the
  // zeros from the last element placed before it) when it is as foreseen
  // and its first position follows the last one placed, so that nothing
  // is placed below an element the one-by-one reading would reach.  A
  // batch whose set of lists is still in use when it is planned is handed
  // to the helpers as soon as that set is free.  A batch that a helper has
  // taken and not finished when it is due, or whose set of lists was never
  // free before then, is read, checked and placed here, in a set of lists
  // of this thread's own: no helper is waited for while there is work.
  // next and used as in read_sparse.
 private:
  struct SparseBatch;
  struct SparseSlot;
  struct SparseRun;

 public:

  // Points the records of slot s at its lists for batch b.
  static void fill_slot(SparseSlot& s, const SparseBatch& b, int64_t k0, int32_t nnz) {
    s.batch = b;
    int64_t at = 0;
    for (std::size_t i = 0; i < b.m; ++i) {
      const int64_t k = std::min<int64_t>(k0, nnz - (b.before + at));
      SparseAhead& a = s.records[i];
      a.k = static_cast<int32_t>(k);
      a.ints = s.ints + at;
      a.reals = s.reals + at;
      a.items = {io::bytes_into(std::span(a.head)),
                 io::bytes_into(std::span(a.ints, static_cast<std::size_t>(k))),
                 io::bytes_into(std::span(a.reals, static_cast<std::size_t>(k)))};
      s.items[i] = a.items;
      at += k;
    }
  }

  // Reads the batch of slot s from the file and checks it: whole, each
  // record as foreseen, its positions placeable within total.
  static void read_slot(SparseSlot& s, const io::SharedFile& file, int64_t total) {
    s.as_foreseen = false;
    if (s.dropped.load(std::memory_order_relaxed)) return;
    std::size_t intact = 0;
    int64_t end = 0;
    const SparseBatch& b = s.batch;
    bool ok =
        file.read(b.offset, std::span(s.items).first(b.m), intact, end) == 0 && intact == b.m;
    for (std::size_t i = 0; ok && i < b.m; ++i) {
      const SparseAhead& a = s.records[i];
      ok = std::memcmp(a.head.data(), kBlanks4.data(), 4) == 0 &&
           a.head[1] == b.krec - static_cast<int32_t>(i) && a.head[3] == a.k;
    }
    s.as_foreseen = ok && real_read::placeable(s.ints, b.entries, total, 1) == b.entries;
  }

  // Plans the next batch (as many records as fit a set of lists); its
  // read is posted to a helper when the slot of its number is free.  False
  // when no records are left to plan.
  bool plan_batch(SparseRun& r) {
    SparseBatch b;
    b.number = r.numbered;
    b.offset = r.at;
    b.krec = static_cast<int32_t>(r.krec);
    b.before = r.planned;
    while (b.m < kAheadRecords && r.planned < r.nnz && r.krec >= 1) {
      const int64_t k = std::min<int64_t>(k0_, r.nnz - r.planned);
      if (static_cast<std::size_t>(b.entries + k) > r.room) break;
      b.entries += k;
      r.planned += k;
      r.at += 24 + 8 * k;
      --r.krec;
      ++b.m;
    }
    if (b.m == 0) return false;
    ++r.numbered;
    r.ahead.push_back(b);
    post_read(r, r.ahead.back());
    return true;
  }

  // Posts the read of batch b to the helpers when the slot of its number
  // is free (the batch before it in that slot placed); otherwise a later
  // plan_ahead posts it, so that the helpers, not this thread alone, read
  // the batches planned while the slots were busy.  A placing that no
  // helper has started is done here first, so that the read goes to the
  // helpers now rather than, when it is due, to this thread.
  void post_read(SparseRun& r, SparseBatch& b) {
    SparseSlot& s = r.slots[static_cast<std::size_t>(b.number) % kSparseSlots];
    if (s.job != 0 && !r.helpers.done(s.job) && (!r.helpers.help(s.job) || !r.helpers.done(s.job)))
      return;
    fill_slot(s, b, k0_, r.nnz);
    s.dropped.store(false, std::memory_order_relaxed);
    s.job = r.helpers.post([&s, file = r.file, total = r.total] { read_slot(s, file, total); });
    b.posted = true;
  }

  // Posts the reads still waiting for their slots, then plans more.
  void plan_ahead(SparseRun& r) {
    for (SparseBatch& b : r.ahead) {
      if (!b.posted) post_read(r, b);
    }
    while (r.ahead.size() < kSparseAhead && plan_batch(r)) {
    }
  }

  // Takes batch b, the next in file order: from its slot when a helper
  // read it, else read here; placed (by a helper when one read it) when
  // it is as foreseen and follows the last element placed.  False when
  // the batches stop here.
  bool take_batch(SparseRun& r, const SparseBatch& b) {
    SparseSlot* s = &r.slots[static_cast<std::size_t>(b.number) % kSparseSlots];
    bool helped = s->batch.number == b.number;
    while (helped && !r.helpers.done(s->job)) {
      if (!r.helpers.help(s->job)) helped = false;
    }
    if (!helped) {
      s->dropped.store(true, std::memory_order_relaxed);
      s = &r.slots.back();
      fill_slot(*s, b, k0_, r.nnz);
      read_slot(*s, r.file, r.total);
    }
    if (!s->as_foreseen || s->ints[0] < r.next) return false;
    const int64_t from = r.next;
    r.next = static_cast<int64_t>(s->ints[b.entries - 1]) + 1;
    r.used += b.entries;
    entries_ += b.entries;
    records_ += static_cast<int64_t>(b.m);
    prev_krec = b.krec - static_cast<int32_t>(b.m) + 1;
    r.resume = b.offset + 24 * static_cast<int64_t>(b.m) + 8 * b.entries;
    if (helped) {
      s->job = r.helpers.post(
          [out = r.out, ints = s->ints, reals = s->reals, entries = b.entries, from] {
            real_read::fill_entries(out, ints, reals, entries, from);
          },
          true);
    } else {
      real_read::fill_entries(r.out, s->ints, s->reals, b.entries, from);
    }
    return true;
  }

  bool sparse_parallel(int32_t nnz, float* out, int64_t total, int64_t& next, int64_t& used,
                       RD7RBSS_WORK& work, real_walk::Helpers& helpers) {
    if (!foresee_ || k0_ <= 0 || records_ == 0 || helpers.threads() == 0) return true;
    // The work lists: one set for each slot, and this thread's own.
    const std::size_t room = work.ahead_ints.size() / RD7RBSS_WORK::kSets;
    if (room < static_cast<std::size_t>(k0_)) return true;
    io::SharedFile file;
    int64_t offset = 0;
    if (io::share_file(unit_, file, offset) != 0) return true;
    SparseRun r{nnz, out, total, next, used, helpers, file, room};
    for (std::size_t i = 0; i < r.slots.size(); ++i) {
      r.slots[i].ints = work.ahead_ints.data() + i * room;
      r.slots[i].reals = work.ahead_reals.data() + i * room;
      r.slots[i].batch.number = -1;
    }
    const WaitForJobs settle{helpers};
    r.planned = entries_;
    r.krec = static_cast<int64_t>(prev_krec) - 1;
    r.at = offset;
    r.resume = offset;
    plan_ahead(r);
    while (!r.ahead.empty()) {
      const SparseBatch b = r.ahead.front();
      r.ahead.pop_front();
      if (!take_batch(r, b)) break;
      plan_ahead(r);
    }
    helpers.wait();
    if (int32_t rc = io::seek_record(unit_, r.resume)) return read_failed(rc);
    return true;
  }

  // Records read ahead and not used are read again (after a failure,
  // quietly: only the first failure is reported).
  bool unread(std::size_t count, bool quietly = false) {
    for (std::size_t i = 0; i < count; ++i) {
      if (int32_t r = io::backspace(unit_)) return quietly ? false : read_failed(r);
    }
    return true;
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
    if (count != 0) return damaged("E-Expect NumberThisRecord=0 [Is7DimFull case]");
    if (krec != 2) return damaged("E-Expect NREC=2 here");
    if (int32_t r = io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(krec)})) {
      return read_failed(r);
    }
    prev_krec = krec;
    return true;
  }

  // A record that no file of this kind holds: the file and header are
  // named and the run ends as an own error.
  bool damaged(std::string_view status) {
    fail_damaged(unit_, status, kReaderName, st_);
    return false;
  }

 private:
  // The checks of a position record; count gets the values of its box.
  bool position_checks(const char* blanks, int32_t krec, const std::array<int32_t, 14>& pairs,
                       int64_t& count) {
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
    if (chunks_ == 0 && start != 1) return damaged("E-Start pos problem");
    if (chunks_ > 0 && start != add_sat(last_end_, 1)) return damaged("E-Start/end pos problem");
    ++chunks_;
    last_end_ = end;
    if (!counts_down(krec, prev_krec)) return damaged("E-NREC not as expected");
    prev_krec = krec;
    if (!blanks_ok(blanks)) return false;
    last_box_ = pairs;
    return true;
  }

  static int64_t box_count(const std::array<int32_t, 14>& pairs) {
    int64_t count = 1;
    for (std::size_t d = 0; d < 7; ++d) {
      count = mul_sat(count, static_cast<int64_t>(pairs[2 * d + 1]) - pairs[2 * d] + 1);
    }
    return count;
  }

  // The box our writer puts after `box`: the whole of the dimensions below
  // the split dimension s, a run of at most nsplit_ indices of s (learnt
  // from a box that starts a run), one index of each dimension above s,
  // those counting up with the first fastest.  False when there is none
  // or box is not of that form.
  bool next_box(const std::array<int32_t, 14>& box, std::array<int32_t, 14>& next) {
    std::size_t s = 7;
    for (std::size_t d = 0; d < 7; ++d) {
      if (box[2 * d] != 1 || box[2 * d + 1] != sizes[d]) {
        s = d;
        break;
      }
    }
    if (s == 7) return false;  // the whole array in one box
    const int32_t a = box[2 * s];
    const int32_t b = box[2 * s + 1];
    if (a < 1 || b < a || b > sizes[s]) return false;
    for (std::size_t d = s + 1; d < 7; ++d) {
      if (box[2 * d] != box[2 * d + 1] || box[2 * d] < 1 || box[2 * d] > sizes[d]) return false;
    }
    if (a == 1) nsplit_ = static_cast<int64_t>(b) - a + 1;
    if (nsplit_ <= 0) return false;
    next = box;
    if (b < sizes[s]) {
      next[2 * s] = b + 1;
      next[2 * s + 1] = static_cast<int32_t>(std::min<int64_t>(b + nsplit_, sizes[s]));
      return true;
    }
    std::size_t d = s + 1;
    for (; d < 7; ++d) {
      if (box[2 * d] < sizes[d]) {
        next[2 * d] = next[2 * d + 1] = box[2 * d] + 1;
        break;
      }
      next[2 * d] = next[2 * d + 1] = 1;
    }
    if (d == 7) return false;  // that was the last box
    next[2 * s] = 1;
    next[2 * s + 1] = static_cast<int32_t>(std::min<int64_t>(nsplit_, sizes[s]));
    return true;
  }

  // The checks of a SPSE chunk record.
  bool sparse_checks(int32_t nnz, const char* blanks, int32_t krec, int32_t ntot, int32_t k) {
    if (k > RD7RBSS_WORK::kInts) {
      QXTO2I(R"(NumberThisRecord=%i,)", R"( DimIntTempArray=%i)", k,
             static_cast<int32_t>(RD7RBSS_WORK::kInts), st_);
      if (trace_failed(st_, kReaderName)) return false;
      return damaged("E-DimIntTempArray is too small");
    }
    const bool first = records_ == 0;
    if (first && ntot != nnz) return damaged("E-NTOT/NumNZThisHA problem");
    if (!after_read(k, krec, blanks, !first)) return false;
    if (first) k0_ = k;
    entries_ += k;
    return true;
  }

  // The checks every record read last makes.
  bool after_read(int64_t count, int32_t krec, const char* blanks, bool test_krec) {
    ++records_;
    if (count > RD7RBSS_WORK::kReals) {
      QXTO2I(R"(NumberThisRecord=%i,)", R"( DimRealTempArray=%i)", sat32(count),
             static_cast<int32_t>(RD7RBSS_WORK::kReals), st_);
      if (trace_failed(st_, kReaderName)) return false;
      return damaged("E-DimRealTempArray is too small");
    }
    if (test_krec && !counts_down(krec, prev_krec)) {
      QXTO2I(R"(NREC=%i,)", R"( KREC=%i)", krec, prev_krec, st_);
      if (trace_failed(st_, kReaderName)) return false;
      return damaged("E-NREC not as expected");
    }
    prev_krec = krec;
    return blanks_ok(blanks);
  }

  bool blanks_ok(const char* blanks) {
    if (std::string_view(blanks, 4) == kBlanks4) return true;
    return damaged("E-Expected blanks not found: " + std::string(blanks, 4));
  }

  bool read_failed(int32_t iostat) {
    real_read::report_read(unit_, iostat, kReaderName, st_);
    return false;
  }

  int32_t unit_;
  RD7RBSS_WORK& work_;
  Status& st_;
  int64_t records_ = 0;  // records of 2R or SPSE storage read
  int64_t chunks_ = 0;   // FULL position records read
  int64_t last_end_ = 0;

  // Reading ahead (full_batch): the last box checked, the run length of
  // the split dimension, and the records of one batch.
  static constexpr std::size_t kBatchPairs = 128;  // 7 pieces a pair: one system read
  static constexpr int64_t kBatchBytes = int64_t{8} << 20;
  struct Ahead {
    int64_t count = 0;
    int64_t offset = 0;             // of the position record (helper reading)
    std::array<int32_t, 16> pos{};  // blanks, KREC, 7 pairs
    std::array<int32_t, 2> head{};  // blanks, KREC
    std::array<io::InBytes, 1> pos_items;
    std::array<io::InBytes, 2> value_items;
  };

  // A pair of FULL records read ahead with its values in place, checked as
  // full_chunk checks it: taken (the cursor moves past its values), not
  // as foreseen (its box holds another count: reading ahead stops), or
  // failing at its position or value record (status set).
  enum class Taken { pair, unforeseen, bad_position, bad_values };
  Taken take_pair(const Ahead& a, WriteCursor& dst) {
    std::array<int32_t, 14> pairs;
    std::copy(a.pos.begin() + 2, a.pos.end(), pairs.begin());
    if (box_count(pairs) != a.count) {
      foresee_ = false;  // another writer's chunks: read them one by one
      return Taken::unforeseen;
    }
    char blanks[4];
    std::memcpy(blanks, a.pos.data(), 4);
    int64_t count = 0;
    if (!position_checks(blanks, a.pos[1], pairs, count)) return Taken::bad_position;
    dst.skip(count);  // the values are in place (planned back to back)
    std::memcpy(blanks, a.head.data(), 4);
    if (!after_read(count, a.head[1], blanks, true)) return Taken::bad_values;
    return Taken::pair;
  }

  std::array<int32_t, 14> last_box_{};
  int64_t nsplit_ = 0;
  bool foresee_ = true;
  std::vector<Ahead> batch_ = std::vector<Ahead>(kBatchPairs);
  std::vector<std::span<const io::InBytes>> ahead_records_ =
      std::vector<std::span<const io::InBytes>>(2 * kBatchPairs);

  // Reading SPSE records ahead (sparse_ahead): the entries of the first
  // record and of all those checked, and the records of one batch.
  static constexpr std::size_t kAheadRecords = 64;
  // FULL batches in flight (their values go straight into the window: a
  // slot is only the plan of a batch).
  static constexpr std::size_t kSlots = 64;
  static constexpr int64_t kParallelBatchBytes = int64_t{2} << 20;
  // SPSE batches in flight (each with a set of work lists; one more set is
  // this thread's own) and planned ahead.
  static constexpr std::size_t kSparseSlots = RD7RBSS_WORK::kSets - 1;
  static constexpr std::size_t kSparseAhead = kSparseSlots - 4;
  struct SparseAhead {
    int32_t k = 0;                   // entries foreseen
    std::array<int32_t, 4> head{};  // blanks, KREC, NTOT, K
    int32_t* ints = nullptr;
    float* reals = nullptr;
    std::array<io::InBytes, 3> items;
  };
  int64_t k0_ = 0;
  int64_t entries_ = 0;
  std::vector<SparseAhead> sparse_ahead_ = std::vector<SparseAhead>(kAheadRecords);
  // A batch of SPSE records read ahead: its number, its place in the
  // file, the KREC of its first record, its records (m) and entries, and
  // the entries of the records before it.
  struct SparseBatch {
    int64_t number = 0;
    int64_t offset = 0;
    int32_t krec = 0;
    std::size_t m = 0;
    int64_t before = 0;
    int64_t entries = 0;
    bool posted = false;  // its read is posted to the helpers
  };
  // The set of work lists a batch is read into, and what came of it.
  struct SparseSlot {
    std::vector<SparseAhead> records = std::vector<SparseAhead>(kAheadRecords);
    std::vector<std::span<const io::InBytes>> items =
        std::vector<std::span<const io::InBytes>>(kAheadRecords);
    SparseBatch batch;
    int32_t* ints = nullptr;
    float* reals = nullptr;
    bool as_foreseen = false;          // read whole, checked, its entries placeable
    uint64_t job = 0;                  // reading, then placing (0: none yet)
    std::atomic<bool> dropped{false};  // read here instead: the helper may stop
  };
  // One reading of SPSE records by helper threads: the window, the
  // helpers, the slots (the last one this thread's own) and the batches
  // planned and not yet taken, in file order; each is read in the slot of
  // its number when that slot is free by then.
  struct SparseRun {
    SparseRun(int32_t nnz, float* out, int64_t total, int64_t& next, int64_t& used,
              real_walk::Helpers& helpers, const io::SharedFile& file, std::size_t room)
        : nnz(nnz), out(out), total(total), next(next), used(used), helpers(helpers),
          file(file), room(room) {}
    int32_t nnz;
    float* out;
    int64_t total;
    int64_t& next;
    int64_t& used;
    real_walk::Helpers& helpers;
    io::SharedFile file;
    std::size_t room;  // entries of one set of lists
    std::vector<SparseSlot> slots = std::vector<SparseSlot>(kSparseSlots + 1);
    std::deque<SparseBatch> ahead;
    int64_t planned = 0;   // entries of the records planned
    int64_t krec = 0;      // KREC of the next record to plan
    int64_t at = 0;        // its offset in the file
    int64_t numbered = 0;  // batches planned
    int64_t resume = 0;    // the offset after the last batch placed
  };
};

// FULL and 2R: the values are used strictly in order.
bool read_in_order(RecordReader& in, Storage storage, Extents7View f, WriteCursor& dst,
                   int64_t total, const RD7RBSS_WORK& work) {
  int64_t here = 0;
  const float* v = nullptr;
  bool helped = !is_large(total);  // helper threads read (large windows)
  while (dst.done() < total) {
    if (here == 0) {
      if (storage == Storage::full && !helped && dst.done() > 0) {
        helped = true;
        if (!in.full_parallel(dst)) return false;
        continue;
      }
      if (storage == Storage::full) {
        int64_t taken = 0;
        if (!in.full_batch(dst, taken)) return false;
        if (taken > 0) continue;
      }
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
    if (here <= 0) return in.damaged("E-Expect some to be unused");
    const int64_t k = std::min(here, total - dst.done());
    dst.put(v, k);
    v += k;
    here -= k;
  }
  return true;
}

// SPSE: the stored entries go to their elements, zeros between them.
// Records are read ahead into sets of work lists where they can be
// foreseen; with a parallel sink the entries of a set are placed by the
// helper threads while the next sets are read (kSets sets used in turn).
template <class Sink>
bool read_sparse(RecordReader& in, int32_t nnz, Sink& sink, int64_t total, RD7RBSS_WORK& work,
                 int64_t& used) {
  constexpr bool parallel = std::is_same_v<Sink, real_read::ParallelSink>;
  // (Small arrays are read record by record.)
  if (work.ahead_ints.empty() && nnz >= 4 * RD7RBSS_WORK::kInts) {
    work.ahead_ints.resize(RD7RBSS_WORK::kSets * RD7RBSS_WORK::kAheadEntries);
    work.ahead_reals.resize(work.ahead_ints.size());
  }
  const std::size_t room = work.ahead_ints.size() / RD7RBSS_WORK::kSets;
  int64_t next = 1;
  int32_t here = 0;
  const int32_t* pos = nullptr;
  const float* val = nullptr;
  bool any = false;
  bool ahead = false;     // the entries at pos were read ahead
  std::size_t set = 0;    // the set of lists read into last
  std::array<uint64_t, RD7RBSS_WORK::kSets> placing{};  // the batch placed from each set
  std::size_t ready = 0;  // records read ahead
  std::size_t taken = 0;  // of those, the records used
  // However this ends, every batch is placed before the window is used.
  struct Settle {
    Sink& sink;
    ~Settle() {
      if constexpr (parallel) {
        sink.submit();
        sink.wait(0);
      }
    }
  } settle{sink};
  bool helped = !parallel;  // helper threads read
  while (next <= total) {
    if (here == 0) {
      if constexpr (parallel) {
        if (any && !helped && taken == ready) {
          helped = true;
          if (!in.sparse_parallel(nnz, sink.out(), total, next, used, work, sink.helpers()))
            return false;
        }
      }
      if (any && used >= nnz) break;
      if (taken == ready) {
        taken = ready = 0;
        if constexpr (parallel) {
          if (const uint64_t batch = sink.submit(); batch > 0) placing[set] = batch;
        }
        set = (set + 1) % RD7RBSS_WORK::kSets;
        // The lists of this set are free once their last batch is placed.
        if constexpr (parallel) {
          if (placing[set] > 0) sink.wait(placing[set]);
        }
        if (!in.sparse_ahead(nnz, work.ahead_ints.data() + set * room,
                             work.ahead_reals.data() + set * room, room, ready))
          return false;
      }
      ahead = taken < ready;
      if (ahead) {
        if (!in.sparse_take(nnz, taken++, here, pos, val)) {
          in.unread(ready - taken, true);
          return false;
        }
      } else {
        if (!in.sparse_record(nnz, here)) return false;
        pos = work.ints.data();
        val = work.reals.data();
      }
      any = true;
      if (used < nnz && here <= 0) {
        in.unread(ready - taken, true);
        return in.damaged("E-Expect some to be unused - sparse case");
      }
      if (here <= 0) break;
    }
    bool stuck = false;
    int64_t placed = 0;
    if constexpr (parallel) {
      placed = real_read::placeable(pos, here, total, next);
      stuck = placed < here;
      sink.place(pos, val, placed, next, ahead);
      if (placed > 0) next = pos[placed - 1] + 1;
    } else {
      placed = real_read::place_entries(sink, pos, val, here, total, next, stuck);
    }
    used += placed;
    here -= static_cast<int32_t>(placed);
    pos += placed;
    val += placed;
    if (stuck) break;
  }
  if (!in.unread(ready - taken)) return false;
  if (next <= total) sink.zero(next, total - next + 1);
  return true;
}

}  // namespace

void RD7RBSS(int32_t unit, std::string_view access, std::span<const int32_t, 7> d,
             std::span<float> array, std::span<const int32_t, 7> start,
             std::span<const int32_t, 7> n, std::span<const int32_t, 7> f, bool is_sparse,
             bool is_2r, std::span<const int32_t, 7> map_count,
             std::span<const int32_t> map_subsets, const SetTableView& subsets, Status& st) {
  if (!fequal(access, "seq")) return fail_internal("E-Unexpected access type", kReaderName, st);
  const Storage storage = is_sparse ? Storage::sparse : (is_2r ? Storage::matrix : Storage::full);
  RD7RBSS_WORK& work = ctx().part<RD7RBSS_WORK>();
  RecordReader in(unit, work, st);

  int32_t nnz = 0;
  if (storage == Storage::full && !in.size_record(f)) return;
  if (storage == Storage::sparse && !real_read::read_sparse_count(unit, kReaderName, nnz, st))
    return;

  if (!real_read::window_fits(kReaderName, d, start, n, st)) return;
  WindowIndex w;
  if (!mapped_window(kReaderName, d, start, n, map_count, map_subsets, subsets, array.size(), w,
                     st))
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
      float* out = array.data() + to.constant() + to.dim(0).first;
      if (is_large(w.total)) {
        real_read::ParallelSink sink(out, helper_threads());
        ok = read_sparse(in, nnz, sink, w.total, work, used);
      } else {
        real_read::DirectSink sink{out};
        ok = read_sparse(in, nnz, sink, w.total, work, used);
      }
    } else {
      real_read::CursorSink sink{dst};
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
        if (count != 0)
          return fail_damaged(unit, "E-Expect NumberThisRecord=0 [Is2R case]", kReaderName, st);
        break;
      }
      case Storage::sparse: {
        int32_t k = 0;
        if (!in.sparse_record(nnz, k)) return;
        if (k != 0) return fail_damaged(unit, "E-Expect NHere=0 [IsSparse case]", kReaderName, st);
        break;
      }
    }
  }
  if (in.prev_krec != 1) {
    QXTO1(R"(KREC=%i)", "", in.prev_krec, st);
    if (trace_failed(st, kReaderName)) return;
    return fail_damaged(unit, "E-Expect KREC=1 at end of reading of array", kReaderName, st);
  }
  if (storage == Storage::sparse && used != nnz) {
    QXTO1(R"(KREC=%i)", "", in.prev_krec, st);
    if (trace_failed(st, kReaderName)) return;
    return fail_damaged(unit, "E-k_NZ/NumNZThisHA problem - sparse case", kReaderName, st);
  }
}

}  // namespace morvick
