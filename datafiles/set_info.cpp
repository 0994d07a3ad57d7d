#include "datafiles/set_info.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/record_checks.h"
#include "datafiles/skip_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

constexpr int32_t kMaxArguments = 7;
constexpr std::size_t kSlot = 40;   // working width of every name (version 2)
constexpr std::size_t kShort = 12;  // version-1 width of every name

// Names as 40-character texts (blank padded or cut), compared without
// regard to case.
bool same_name40(std::string_view a, std::string_view b) {
  for (std::size_t k = 0; k < kSlot; ++k) {
    const char x = k < a.size() ? a[k] : ' ', y = k < b.size() ? b[k] : ' ';
    if (ascii_lower(x) != ascii_lower(y)) return false;
  }
  return true;
}

// Trimmed length of a name taken as a 40-character text (the width of the
// working slots of writer and reader).
int32_t length40(std::string_view name) {
  return KRSLL(name.substr(0, std::min(name.size(), kSlot)));
}

// The report of an element position outside the element store.
void bad_elad(int32_t i, int32_t elad, std::string_view header, std::string_view set_name,
              int32_t mmel, std::string_view name, Status& st) {
  QXTO2(R"(I=%i, ELAD(I)=%i, HEADER="%t", STNAME(I)="%t")", R"(\x)", header, set_name, i, elad, st);
  if (trace_failed(st, name)) return;
  QXTO1("MMEL=%i", "", mmel, st);
  if (trace_failed(st, name)) return;
  fail_internal("E-Unexpected ELAD", name, st);
}

// Appends text cut or blank padded to width.
void append_fixed(std::string& out, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  out.append(text.substr(0, n));
  out.append(width - n, ' ');
}

void append_int(std::string& out, int32_t v) {
  char bytes[4];
  std::memcpy(bytes, &v, 4);
  out.append(bytes, 4);
}

// Reads items off the front of a record held in memory; `short_read` once
// the record ends before an item does.
class RecordCursor {
 public:
  explicit RecordCursor(std::span<const char> bytes) : bytes_(bytes) {}
  bool take(void* out, std::size_t n) {
    if (short_read || bytes_.size() - at_ < n) {
      short_read = true;
      return false;
    }
    if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  int32_t take_int() {
    int32_t v = 0;
    take(&v, 4);
    return v;
  }
  // A name of `length` characters into a blank 40-character slot.
  std::string take_name(std::size_t length) {
    std::string slot(kSlot, ' ');
    take(slot.data(), length);
    return slot;
  }
  bool short_read = false;

 private:
  std::span<const char> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

// ---- Writer -----------------------------------------------------------------

namespace {

constexpr std::string_view kWriter = "WriteSetEltInfo";

// WRITESETELTINFO's arguments, as given.
struct SetEltWrite {
  int32_t unit;
  std::string_view header;
  int32_t version;
  std::span<const int32_t, 7> ardim;
  const WrittenSetInfo& info;
  bool write;
  int32_t& n_blocks;
  int32_t& total_names;
  int32_t& longest_set;
  int32_t& longest_elt;
};

// The writer of an array's set and element information: the arguments
// surveyed (a set met again must be the same set; the blocks of element
// names, the single elements, the longest names), then the set-element
// record and a block of names for each first argument over a set with
// known elements.  Each step returns false once the call must end.
class SetEltWriter {
 public:
  SetEltWriter(const SetEltWrite& a, Status& st) : a_(a), w_(a.info), st_(st) {}

  void run() {
    if (!arguments_fit()) return;
    a_.n_blocks = 0;
    a_.total_names = 0;
    a_.longest_set = 1;
    a_.longest_elt = 1;
    if (w_.set_info) {
      for (int32_t i = 1; i <= w_.acdim; ++i)
        if (!survey(i)) return;
    }
    for (int32_t i = 1; i <= w_.acdim; ++i)
      a_.longest_set = std::max(a_.longest_set, length40(w_.set_names[arg(i)]));
    if (!a_.write) return;
    if (!write_description()) return;
    write_blocks();
  }

 private:
  static std::size_t arg(int32_t i) { return static_cast<std::size_t>(i - 1); }

  bool arguments_fit() {
    if (w_.acdim < 0 || w_.acdim > kMaxArguments)
      return (fail_internal("E-Unexpected ACDIM", kWriter, st_), false);
    if (w_.dimension_check)
      for (int32_t k = w_.acdim; k < kMaxArguments; ++k)
        if (a_.ardim[static_cast<std::size_t>(k)] > 1)
          return (fail_internal("E-ACDIM,ARDIM problem", kWriter, st_), false);
    return storage_holds(w_.acdim, w_.set_names.size(), kWriter, st_) &&
           storage_holds(w_.acdim, w_.stelst.size(), kWriter, st_) &&
           storage_holds(w_.acdim, w_.element_positions.size(), kWriter, st_) &&
           storage_holds(w_.acdim, w_.elad.size(), kWriter, st_) &&
           storage_holds(w_.mmel, w_.stel.size(), kWriter, st_);
  }

  bool elad_fault(int32_t i) {
    bad_elad(i, w_.elad[arg(i)], a_.header, w_.set_names[arg(i)], w_.mmel, kWriter, st_);
    return false;
  }

  // Argument i: a set met at an earlier argument adds nothing; otherwise
  // its block, its element or nothing (unknown elements) is counted.
  bool survey(int32_t i) {
    block_[arg(i)] = false;
    const char code = w_.stelst[arg(i)];
    bool repeat = false;
    if ((code == 'k' || code == 'u') && !met_before(i, repeat)) return false;
    if (repeat) return true;
    const int32_t size_i = a_.ardim[arg(i)];
    if (code == 'k') {
      // The names of a known set must lie inside the element store.
      if (size_i > 0 && (w_.elad[arg(i)] < 1 || int64_t{w_.elad[arg(i)]} + size_i - 1 > w_.mmel))
        return elad_fault(i);
      block_[arg(i)] = true;
      ++a_.n_blocks;
      a_.longest_set = std::max(a_.longest_set, length40(w_.set_names[arg(i)]));
      a_.total_names = sat32(int64_t{a_.total_names} + size_i);
      for (int32_t m = 0; m < size_i; ++m)
        a_.longest_elt = std::max(
            a_.longest_elt, length40(w_.stel[static_cast<std::size_t>(w_.elad[arg(i)] - 1 + m)]));
    } else if (code == 'u') {
      // only its name and size are stored
    } else if (code == 'e') {
      ++neltrd_;
      a_.total_names = sat32(int64_t{a_.total_names} + 1);
      if (w_.elad[arg(i)] < 1 || w_.elad[arg(i)] > w_.mmel) return elad_fault(i);
      const std::string_view element = w_.stel[static_cast<std::size_t>(w_.elad[arg(i)] - 1)];
      elt_names_.assign(static_cast<std::size_t>(neltrd_ - 1), element);
      a_.longest_elt = std::max(a_.longest_elt, length40(element));
    } else {
      fail_internal("E-Unexpected STELST " + std::string(1, code), kWriter, st_);
      return false;
    }
    return true;
  }

  // Whether argument i's set (known or unknown elements) is the set of an
  // earlier argument: the two must have the same size, and it is a repeat
  // when both have known elements, which must then be the same.
  bool met_before(int32_t i, bool& repeat) {
    const char code = w_.stelst[arg(i)];
    const int32_t size_i = a_.ardim[arg(i)];
    for (int32_t j = 1; j < i && !repeat; ++j) {
      const char other = w_.stelst[arg(j)];
      if (other != 'k' && other != 'u') continue;
      bool same = false;
      ICCHEQ(w_.set_names[arg(j)], w_.set_names[arg(i)], same, st_);
      if (!same) continue;
      const int32_t size_j = a_.ardim[arg(j)];
      if (size_j != size_i) {
        QXTO2(R"(\n \%\% Two arguments corresponding to set "%t" have)",
              R"(\n    different sizes, namely %i and %i.\n%t)", w_.set_names[arg(i)],
              "    That is not allowed.", size_j, size_i, st_);
        if (trace_failed(st_, kWriter)) return false;
        fail_traced("E-Size mismatch for arguments over same set", kWriter, st_);
        return false;
      }
      if (code != 'k' || other != 'k') continue;
      if (!same_elements(j, i)) return false;
      repeat = true;
    }
    return true;
  }

  bool same_elements(int32_t j, int32_t i) {
    for (int32_t m = 1; m <= a_.ardim[arg(i)]; ++m) {
      // Both ranges were checked against the store when their arguments
      // were first met.
      const int64_t pj = int64_t{w_.elad[arg(j)]} + m - 2, pi = int64_t{w_.elad[arg(i)]} + m - 2;
      if (pi < 0 || pi >= w_.mmel || pj < 0 || pj >= w_.mmel) return elad_fault(i);
      if (same_name40(w_.stel[static_cast<std::size_t>(pj)], w_.stel[static_cast<std::size_t>(pi)]))
        continue;
      QXTO2(R"(\n \%\% Sets corresponding to arguments number %i and %i)",
            R"(\n   are both called "%t". But the sets over which these\n%t)",
            w_.set_names[arg(i)], "   arguments range have different elements.", j, i, st_);
      if (trace_failed(st_, kWriter)) return false;
      fail_traced("E-Set has different elements in 2 places", kWriter, st_);
      return false;
    }
    return true;
  }

  // The set-element record.
  bool write_description() {
    const bool v1 = a_.version == 1;
    const std::size_t ls = v1 ? kShort : static_cast<std::size_t>(a_.longest_set);
    const std::size_t le = v1 ? kShort : static_cast<std::size_t>(a_.longest_elt);
    const std::size_t lc = v1 ? kShort : static_cast<std::size_t>(length40(w_.coefficient_name));
    std::string record;
    record.reserve(64 + static_cast<std::size_t>(w_.acdim) * (ls + 5) +
                   static_cast<std::size_t>(neltrd_) * le);
    record.append(kBlanks4);
    append_int(record, a_.n_blocks);
    append_int(record, w_.dimension_check ? 1 : 0);
    append_int(record, w_.acdim);
    append_fixed(record, w_.coefficient_name, lc);
    append_int(record, w_.set_info ? 1 : 0);
    for (int32_t i = 1; i <= w_.acdim; ++i) append_fixed(record, w_.set_names[arg(i)], ls);
    for (int32_t i = 1; i <= w_.acdim; ++i) record.push_back(w_.stelst[arg(i)]);
    for (int32_t i = 1; i <= w_.acdim; ++i) append_int(record, w_.element_positions[arg(i)]);
    append_int(record, neltrd_);
    for (int32_t k = 0; k < neltrd_; ++k)
      append_fixed(record, elt_names_[static_cast<std::size_t>(k)], le);
    if (int32_t r = io::write_record(a_.unit, {io::bytes_of(std::string_view(record))})) {
      QXWERR(a_.unit, r, st_);
      PERET(kWriter);
      return false;
    }
    return true;
  }

  // Each block goes out from a working copy of its names at the working
  // width (12 or 40), which sets the number of names a record holds.
  void write_blocks() {
    int32_t limit = 0;
    QXBNF1("mmrlch", limit, st_);
    if (trace_failed(st_, kWriter)) return;
    int32_t written = 0;
    if (w_.set_info && w_.acdim > 0) {
      const bool v1 = a_.version == 1;
      const std::size_t width = v1 ? kShort : kSlot;
      const int32_t le = v1 ? static_cast<int32_t>(kShort) : a_.longest_elt;
      TextArray work;
      for (int32_t i = 1; i <= w_.acdim; ++i) {
        if (!block_[arg(i)]) continue;
        const int32_t size = a_.ardim[arg(i)];
        work.reset(static_cast<std::size_t>(std::max(size, 1)), width);
        for (int32_t m = 0; m < size; ++m)
          work.assign(static_cast<std::size_t>(m),
                      w_.stel[static_cast<std::size_t>(w_.elad[arg(i)] - 1 + m)]);
        XMPWCB(a_.unit, std::max(size, 1), work, /*first=*/1, /*count=*/size, le, limit, kBlanks4,
               st_);
        if (trace_failed(st_, kWriter)) return;
        ++written;
      }
    }
    TSTEQI(written, a_.n_blocks, "E 1 160", st_);
    trace_failed(st_, kWriter);
  }

  SetEltWrite a_;
  const WrittenSetInfo& w_;  // the set and element information written
  Status& st_;
  int32_t neltrd_ = 0;  // single elements among the arguments
  std::array<bool, kMaxArguments> block_{};  // the arguments whose names are written
  TextArray elt_names_ = TextArray(kMaxArguments, kSlot);
};

}  // namespace

void WRITESETELTINFO(int32_t unit, std::string_view header, int32_t version,
                     std::span<const int32_t, 7> ardim, const WrittenSetInfo& info, bool write,
                     int32_t& n_blocks, int32_t& total_names, int32_t& longest_set,
                     int32_t& longest_elt, Status& st) {
  SetEltWriter({unit, header, version, ardim, info, write, n_blocks, total_names, longest_set,
                longest_elt},
               st)
      .run();
}

// ---- Reader -------------------------------------------------------------------

namespace {

constexpr std::string_view kReader = "RDHSE";

// The set-element record as read, before it is handed out.
struct SetEltRecord {
  int32_t blocks = 0;
  int32_t check_flag = 0;
  int32_t args = 0;
  std::string coef;
  int32_t info_flag = 0;
  std::array<std::string, kMaxArguments> names;
  std::array<char, kMaxArguments> codes{};
  std::array<int32_t, kMaxArguments> positions{};
  int32_t elements = 0;
  std::array<std::string, kMaxArguments> element_names;
};

// The reader of an array's set and element information: 'T' reads the
// set-element record, 'B' the blocks of element names after it (each
// known set once, its names into the element store), 't' and 'b' pass
// over them.  Each step returns false once the call must end.
class SetEltReader {
 public:
  SetEltReader(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info,
               const SetElementTargets& to, Status& st)
      : unit_(unit), ardim_(ardim), info_(info), t_(to), st_(st) {}

  void run(char h) {
    if (h != 'T' && h != 't' && h != 'B' && h != 'b')
      return fail_internal("E-Unexpected HMTORD", kReader, st_);
    if (h == 't') return read_block_count();
    if (h == 'b') return skip_blocks();
    if (!storage_fits()) return;
    const bool v1 = info_.version == 1;
    ls_ = v1 ? 12 : info_.set_name_length;
    lc_ = v1 ? 12 : info_.coefficient_name_length;
    le_ = v1 ? 12 : info_.element_name_length;
    most_ = std::min(t_.to.ddset, kMaxArguments);
    reading_ = h == 'B';
    if (!(reading_ ? blocks_fit() : read_description())) return;
    if (t_.to.set_info && !walk_arguments()) return;
    if (reading_) {
      if (!file_value_holds(t_.to.blocks_read == t_.n_blocks, unit_, "E 1 160", kReader, st_))
        return;
      if (!file_value_holds(t_.neltrd == count_e_, unit_, "E 1 170", kReader, st_)) return;
    }
  }

 private:
  static std::size_t arg(int32_t i) { return static_cast<std::size_t>(i - 1); }

  void read_block_count() {
    char blanks[4];
    read_ok(unit_,
            io::read_record(unit_, {io::bytes_into(blanks), io::bytes_into(t_.n_blocks)}),
            kReader, st_);
  }

  void skip_blocks() {
    if (t_.n_blocks <= 0) return;
    std::string work(4, ' ');
    SKARB(unit_, t_.n_blocks, kBlanks4, work, st_);
    trace_failed(st_, kReader);
  }

  bool storage_fits() {
    if (t_.to.ddset < kMaxArguments) return (fail_internal("E-DDSET problem", kReader, st_), false);
    return storage_holds(t_.to.ddset, t_.to.set_names.size(), kReader, st_) &&
           storage_holds(t_.to.ddset, t_.to.first_arg.size(), kReader, st_) &&
           storage_holds(t_.to.ddset, t_.to.stelst.size(), kReader, st_) &&
           storage_holds(t_.to.ddset, t_.to.elt_positions.size(), kReader, st_) &&
           storage_holds(t_.to.ddset, t_.elt_names.size(), kReader, st_);
  }

  // 'B': the room for the blocks.
  bool blocks_fit() {
    t_.to.blocks_read = 0;
    if (t_.acdim < 0 || t_.acdim > most_)
      return (fail_internal("E-ACDIM problem", kReader, st_), false);
    return storage_holds(t_.acdim, t_.to.elad.size(), kReader, st_) &&
           storage_holds(t_.acdim, t_.to.block_sizes.size(), kReader, st_) &&
           storage_holds(t_.to.mmel, t_.to.stel.size(), kReader, st_);
  }

  // 'T': the set-element record, read and handed out.  Names longer than
  // the 40-character slots are refused before the record is read.
  bool read_description() {
    if (ls_ < 0 || ls_ > 40 || lc_ < 0 || lc_ > 40 || le_ < 0 || le_ > 40) {
      const std::string line = "LS=" + std::to_string(ls_) + ", LC=" + std::to_string(lc_) +
                               ", LE=" + std::to_string(le_);
      QXTO1("%t", line, 0, st_);
      if (trace_failed(st_, kReader)) return false;
      fail_damaged(unit_, "E-Name length above 40 in set-element record", kReader, st_);
      return false;
    }
    SetEltRecord r;
    if (!take_description(r)) return false;
    hand_out(r);
    return true;
  }

  // A count just read: after a short read nothing more is taken (used 0);
  // otherwise it must lie within 0 .. most_, or the file is damaged.
  bool count_within(const RecordCursor& in, int32_t count, std::string_view problem,
                    int32_t& used) {
    used = in.short_read ? 0 : count;
    if (in.short_read || (count >= 0 && count <= most_)) return true;
    fail_damaged(unit_, problem, kReader, st_);
    return false;
  }

  // The record is at most 4 + 4*4 + 40 + 7*(40+1+4) + 4 + 7*40 bytes; a
  // longer one is read only that far.
  bool take_description(SetEltRecord& r) {
    constexpr std::size_t kMostBytes = 4 + 16 + 40 + 7 * 45 + 4 + 7 * 40;
    int64_t length = 0;
    int32_t iostat = io::peek_record_length(unit_, length);
    std::array<char, kMostBytes> bytes{};
    const std::size_t take = static_cast<std::size_t>(std::min<int64_t>(length, kMostBytes));
    if (iostat == 0)
      iostat = io::read_record(unit_,
                               {io::InBytes(reinterpret_cast<std::byte*>(bytes.data()), take)});
    if (!read_ok(unit_, iostat, kReader, st_)) return false;
    RecordCursor in(std::span<const char>(bytes.data(), take));
    char blanks[4];
    in.take(blanks, 4);
    r.blocks = in.take_int();
    r.check_flag = in.take_int();
    r.args = in.take_int();
    r.coef = in.take_name(static_cast<std::size_t>(lc_));
    r.info_flag = in.take_int();
    int32_t nargs = 0;
    if (!count_within(in, r.args, "E-ACDIM problem", nargs)) return false;
    for (int32_t i = 0; i < nargs; ++i)
      r.names[static_cast<std::size_t>(i)] = in.take_name(static_cast<std::size_t>(ls_));
    for (int32_t i = 0; i < nargs; ++i) in.take(&r.codes[static_cast<std::size_t>(i)], 1);
    for (int32_t i = 0; i < nargs; ++i) r.positions[static_cast<std::size_t>(i)] = in.take_int();
    r.elements = in.take_int();
    int32_t nel = 0;
    if (!count_within(in, r.elements, "E-NELTRD problem", nel)) return false;
    for (int32_t k = 0; k < nel; ++k)
      r.element_names[static_cast<std::size_t>(k)] = in.take_name(static_cast<std::size_t>(le_));
    if (in.short_read) {
      report_read_failure(unit_, io::kRecordTooShort, st_);
      PERET(kReader);
      return false;
    }
    return true;
  }

  void hand_out(const SetEltRecord& r) {
    const std::size_t dd = static_cast<std::size_t>(t_.to.ddset);
    fassign(t_.coef_name, r.coef);
    t_.n_blocks = r.blocks;
    t_.dim_check = r.check_flag != 0;
    t_.to.set_info = r.info_flag != 0;
    t_.acdim = r.args;
    const auto nargs = static_cast<std::size_t>(t_.acdim);
    for (std::size_t i = 0; i < dd; ++i) {
      t_.to.set_names.assign(i, i < nargs ? std::string_view(r.names[i]) : "");
      t_.to.stelst[i] = i < nargs ? r.codes[i] : ' ';
    }
    t_.neltrd = r.elements;
    for (std::size_t k = 0; k < dd; ++k)
      t_.elt_names.assign(k, k < static_cast<std::size_t>(t_.neltrd)
                                 ? std::string_view(r.element_names[k])
                                 : "");
    for (std::size_t i = 0; i < nargs; ++i) t_.to.elt_positions[i] = r.positions[i];
    if (t_.to.set_info)
      for (std::size_t i = nargs; i < dd; ++i) t_.to.elt_positions[i] = 0;
  }

  // The arguments in order, each set with known elements once; then the
  // size of the element store checked against the file.
  bool walk_arguments() {
    for (int32_t i = 1; i <= t_.acdim; ++i) {
      t_.to.first_arg[arg(i)] = i;
      const char code = t_.to.stelst[arg(i)];
      bool ok = false;
      if (code == 'k') {
        ok = known_elements(i);
      } else if (code == 'e') {
        ok = single_element(i);
      } else if (code == 'u') {
        ok = unknown_elements(i);
      } else {
        fail_damaged(unit_, "E-Unexpected RDELST " + std::string(1, code), kReader, st_);
      }
      if (!ok) return false;
    }
    for (std::size_t i = static_cast<std::size_t>(t_.acdim);
         i < static_cast<std::size_t>(t_.to.ddset); ++i)
      t_.to.first_arg[i] = 0;
    if (reading_) {
      if (used_ == t_.to.tpstel) return true;
      fail_damaged(unit_, "E-TPSTEL problem", kReader, st_);
      return false;
    }
    t_.to.tpstel = sat32(used_);
    return names_promised_are_there();
  }

  // The names the blocks promise must be in the rest of the file before
  // anyone sizes an element store by them.
  bool names_promised_are_there() {
    const int64_t promised = (used_ - count_e_) * name_length();
    int64_t left = 0;
    if (int32_t r = io::bytes_left(unit_, left)) {
      report_read_failure(unit_, r, st_);
      PERET(kReader);
      return false;
    }
    if (promised <= left) return true;
    report_read_failure(unit_, io::kEndOfFile, st_);
    PERET(kReader);
    return false;
  }

  int32_t name_length() const { return info_.version == 1 ? 12 : le_; }

  // Argument i over a set with known elements: its names read (the first
  // argument over the set) or those of the earlier argument over it.
  bool known_elements(int32_t i) {
    int32_t earlier = 0;
    for (int32_t j = 1; j < i && earlier == 0; ++j) {
      if (t_.to.stelst[arg(j)] != 'k') continue;
      bool same = false;
      ICCHEQ(t_.to.set_names[arg(j)], t_.to.set_names[arg(i)], same, st_);
      if (same) earlier = j;
    }
    int64_t size = 0;
    if (earlier != 0) {
      if (reading_) {
        t_.to.elad[arg(i)] = t_.to.elad[arg(earlier)];
        t_.to.first_arg[arg(i)] = earlier;
      }
      size = ardim_[arg(earlier)];
    } else {
      if (reading_) {
        if (!read_names(i, size)) return false;
      } else {
        size = ardim_[arg(i)];
      }
      used_ += size;
    }
    if (size == ardim_[arg(i)]) return true;
    fail_damaged(unit_, "E-Size problem (known elements case)", kReader, st_);
    return false;
  }

  // The block of argument i's names into the element store after the
  // positions used.  Blocks are read straight into the caller's store when
  // its names are wide enough (the entries blanked first, as a blank
  // working array would leave them); otherwise through a blank working
  // array of the working width, then copied (cut to the store's width).
  bool read_names(int32_t i, int64_t& size) {
    const int32_t length = name_length();
    const int32_t from = sat32(used_ + 1);
    t_.to.elad[arg(i)] = from;
    int32_t got = 0;
    std::string prefix(4, ' ');
    if (static_cast<std::size_t>(length) <= t_.to.stel.width()) {
      const int64_t last = std::min<int64_t>(t_.to.mmel, used_ + ardim_[arg(i)]);
      for (int64_t p = used_; p < last; ++p) t_.to.stel.assign(static_cast<std::size_t>(p), "");
      read_described_block(unit_, ardim_[arg(i)], t_.to.mmel, t_.to.mmel_name, t_.to.stel, from,
                           length, got, kBlanks4, prefix, st_);
    } else {
      if (work_.empty()) work_.reset(static_cast<std::size_t>(std::max(t_.to.mmel, 1)), kSlot);
      read_described_block(unit_, ardim_[arg(i)], t_.to.mmel, t_.to.mmel_name, work_, from, length,
                           got, kBlanks4, prefix, st_);
      if (!st_.failed())
        for (int64_t p = used_; p < used_ + got; ++p)
          t_.to.stel.assign(static_cast<std::size_t>(p), work_[static_cast<std::size_t>(p)]);
    }
    if (trace_failed(st_, kReader)) return false;
    ++t_.to.blocks_read;
    t_.to.block_sizes[static_cast<std::size_t>(t_.to.blocks_read - 1)] = got;
    size = got;
    return true;
  }

  // Argument i is a single element: its name takes the next position.
  bool single_element(int32_t i) {
    ++count_e_;
    ++used_;
    if (!reading_) return true;
    INCPAR(sat32(used_), t_.to.mmel, t_.to.mmel_name, st_);
    if (trace_failed(st_, kReader)) return false;
    t_.to.stel.assign(static_cast<std::size_t>(used_ - 1),
                   t_.elt_names[static_cast<std::size_t>(count_e_ - 1)]);
    t_.to.elad[arg(i)] = sat32(used_);
    return true;
  }

  // Argument i over a set with unknown elements: every other argument over
  // the same set has the same size.
  bool unknown_elements(int32_t i) {
    if (!reading_) return true;
    for (int32_t j = 1; j <= t_.acdim; ++j) {
      if (j == i || (t_.to.stelst[arg(j)] != 'k' && t_.to.stelst[arg(j)] != 'u')) continue;
      bool same = false;
      ICCHEQ(t_.to.set_names[arg(j)], t_.to.set_names[arg(i)], same, st_);
      if (same && ardim_[arg(j)] != ardim_[arg(i)]) {
        fail_damaged(unit_, "E-Size problem (Unknown elements case)", kReader, st_);
        return false;
      }
    }
    t_.to.elad[arg(i)] = 0;
    return true;
  }

  int32_t unit_;
  std::span<const int32_t, 7> ardim_;
  const HaExtraInfo& info_;
  const SetElementTargets& t_;
  Status& st_;
  int32_t ls_ = 12, lc_ = 12, le_ = 12;  // name lengths on the file
  int32_t most_ = 0;                     // the most arguments
  bool reading_ = false;                 // 'B': the blocks are read
  int64_t used_ = 0;                     // element-store positions used
  int32_t count_e_ = 0;                  // single elements met
  TextArray work_;                       // the working array of names, when needed
};

}  // namespace

void RDHSE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info, char hmtord,
           const SetElementTargets& to, Status& st) {
  SetEltReader(unit, ardim, info, to, st).run(hmtord);
}

void RDHSET(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            const SetElementTargets& to, Status& st) {
  RDHSE(unit, ardim, info, read ? 'T' : 't', to, st);
  trace_failed(st, "RDHSET");
}

void RDHSEB(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            const SetElementTargets& to, Status& st) {
  RDHSE(unit, ardim, info, read ? 'B' : 'b', to, st);
  trace_failed(st, "RDHSEB");
}

void RDHASE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info,
            const SetInfoTargets& targets, Status& st) {
  constexpr std::string_view kName = "RDHASE";
  // Its own storage holds the names of 7 arguments.
  if (targets.to.ddset > kMaxArguments) return fail_internal("E-DDSET problem", kName, st);
  // Kept between the two calls: room for 7 names of 40 characters.
  int32_t n_blocks = 0, neltrd = 0;
  TextArray elt_names(kMaxArguments, kSlot);
  const SetElementTargets to{targets.dim_check, targets.acdim, targets.coef_name,
                             n_blocks, neltrd, elt_names, targets.to};
  RDHSET(unit, ardim, targets.read, info, to, st);
  if (trace_failed(st, kName)) return;
  RDHSEB(unit, ardim, targets.read, info, to, st);
  trace_failed(st, kName);
}

}  // namespace morvick
