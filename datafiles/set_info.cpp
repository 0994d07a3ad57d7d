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

constexpr std::string_view kBlanks4 = "    ";
constexpr int32_t kMaxArguments = 7;
constexpr std::size_t kSlot = 40;   // working width of every name (version 2)
constexpr std::size_t kShort = 12;  // version-1 width of every name

// Names as 40-character texts (blank padded or cut), compared without
// regard to case.
bool same_name40(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t k = 0; k < kSlot; ++k) {
    const char x = k < a.size() ? a[k] : ' ', y = k < b.size() ? b[k] : ' ';
    if (lower(x) != lower(y)) return false;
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

void WRITESETELTINFO(int32_t unit, std::string_view header, int32_t version,
                     std::span<const int32_t, 7> ardim, bool dim_check, int32_t acdim,
                     std::string_view coef_name, bool set_info, TextArrayView set_names,
                     std::string_view stelst, std::span<const int32_t> elt_positions,
                     std::span<const int32_t> elad, int32_t mmel, TextArrayView stel, bool write,
                     int32_t& n_blocks, int32_t& total_names, int32_t& longest_set,
                     int32_t& longest_elt, Status& st) {
  constexpr std::string_view kName = "WriteSetEltInfo";
  if (acdim < 0 || acdim > kMaxArguments) return fail_internal("E-Unexpected ACDIM", kName, st);
  if (dim_check)
    for (int32_t k = acdim; k < kMaxArguments; ++k)
      if (ardim[static_cast<std::size_t>(k)] > 1)
        return fail_internal("E-ACDIM,ARDIM problem", kName, st);
  if (!storage_holds(acdim, set_names.size(), kName, st) ||
      !storage_holds(acdim, stelst.size(), kName, st) ||
      !storage_holds(acdim, elt_positions.size(), kName, st) ||
      !storage_holds(acdim, elad.size(), kName, st) || !storage_holds(mmel, stel.size(), kName, st))
    return;

  n_blocks = 0;
  total_names = 0;
  longest_set = 1;
  longest_elt = 1;
  int32_t neltrd = 0;
  std::array<bool, kMaxArguments> block{};
  TextArray elt_names(kMaxArguments, kSlot);
  auto arg = [](int32_t i) { return static_cast<std::size_t>(i - 1); };

  if (set_info) {
    for (int32_t i = 1; i <= acdim; ++i) {
      block[arg(i)] = false;
      const char code = stelst[arg(i)];
      const int32_t size_i = ardim[arg(i)];
      bool repeat = false;
      if (code == 'k' || code == 'u') {
        for (int32_t j = 1; j < i && !repeat; ++j) {
          const char other = stelst[arg(j)];
          if (other != 'k' && other != 'u') continue;
          bool same = false;
          ICCHEQ(set_names[arg(j)], set_names[arg(i)], same, st);
          if (!same) continue;
          const int32_t size_j = ardim[arg(j)];
          if (size_j != size_i) {
            QXTO2(R"(\n \%\% Two arguments corresponding to set "%t" have)",
                  R"(\n    different sizes, namely %i and %i.\n%t)", set_names[arg(i)],
                  "    That is not allowed.", size_j, size_i, st);
            if (trace_failed(st, kName)) return;
            return fail_traced("E-Size mismatch for arguments over same set", kName, st);
          }
          if (code != 'k' || other != 'k') continue;
          for (int32_t m = 1; m <= size_i; ++m) {
            // Both ranges were checked against the store when their
            // arguments were first met.
            const int64_t pj = int64_t{elad[arg(j)]} + m - 2, pi = int64_t{elad[arg(i)]} + m - 2;
            if (pi < 0 || pi >= mmel || pj < 0 || pj >= mmel)
              return bad_elad(i, elad[arg(i)], header, set_names[arg(i)], mmel, kName, st);
            if (!same_name40(stel[static_cast<std::size_t>(pj)],
                             stel[static_cast<std::size_t>(pi)])) {
              QXTO2(R"(\n \%\% Sets corresponding to arguments number %i and %i)",
                    R"(\n   are both called "%t". But the sets over which these\n%t)",
                    set_names[arg(i)], "   arguments range have different elements.", j, i, st);
              if (trace_failed(st, kName)) return;
              return fail_traced("E-Set has different elements in 2 places", kName, st);
            }
          }
          repeat = true;
        }
      }
      if (repeat) continue;
      if (code == 'k') {
        // The names of a known set must lie inside the element store.
        if (size_i > 0 && (elad[arg(i)] < 1 || int64_t{elad[arg(i)]} + size_i - 1 > mmel))
          return bad_elad(i, elad[arg(i)], header, set_names[arg(i)], mmel, kName, st);
        block[arg(i)] = true;
        ++n_blocks;
        longest_set = std::max(longest_set, length40(set_names[arg(i)]));
        total_names = sat32(int64_t{total_names} + size_i);
        for (int32_t m = 0; m < size_i; ++m)
          longest_elt =
              std::max(longest_elt, length40(stel[static_cast<std::size_t>(elad[arg(i)] - 1 + m)]));
      } else if (code == 'u') {
        // only its name and size are stored
      } else if (code == 'e') {
        ++neltrd;
        total_names = sat32(int64_t{total_names} + 1);
        if (elad[arg(i)] < 1 || elad[arg(i)] > mmel)
          return bad_elad(i, elad[arg(i)], header, set_names[arg(i)], mmel, kName, st);
        const std::string_view element = stel[static_cast<std::size_t>(elad[arg(i)] - 1)];
        elt_names.assign(static_cast<std::size_t>(neltrd - 1), element);
        longest_elt = std::max(longest_elt, length40(element));
      } else {
        return fail_internal("E-Unexpected STELST " + std::string(1, code), kName, st);
      }
    }
  }
  for (int32_t i = 1; i <= acdim; ++i)
    longest_set = std::max(longest_set, length40(set_names[arg(i)]));
  if (!write) return;

  // The set-element record.
  const bool v1 = version == 1;
  const std::size_t ls = v1 ? kShort : static_cast<std::size_t>(longest_set);
  const std::size_t le = v1 ? kShort : static_cast<std::size_t>(longest_elt);
  const std::size_t lc = v1 ? kShort : static_cast<std::size_t>(length40(coef_name));
  std::string record;
  record.reserve(64 + static_cast<std::size_t>(acdim) * (ls + 5) +
                 static_cast<std::size_t>(neltrd) * le);
  record.append(kBlanks4);
  append_int(record, n_blocks);
  append_int(record, dim_check ? 1 : 0);
  append_int(record, acdim);
  append_fixed(record, coef_name, lc);
  append_int(record, set_info ? 1 : 0);
  for (int32_t i = 1; i <= acdim; ++i) append_fixed(record, set_names[arg(i)], ls);
  for (int32_t i = 1; i <= acdim; ++i) record.push_back(stelst[arg(i)]);
  for (int32_t i = 1; i <= acdim; ++i) append_int(record, elt_positions[arg(i)]);
  append_int(record, neltrd);
  for (int32_t k = 0; k < neltrd; ++k)
    append_fixed(record, elt_names[static_cast<std::size_t>(k)], le);
  if (int32_t r = io::write_record(unit, {io::bytes_of(std::string_view(record))})) {
    QXWERR(unit, r, st);
    PERET(kName);
    return;
  }

  int32_t limit = 0;
  QXBNF1("mmrlch", limit, st);
  if (trace_failed(st, kName)) return;
  int32_t written = 0;
  if (set_info && acdim > 0) {
    // Each block goes out from a working copy of its names at the working
    // width (12 or 40), which sets the number of names a record holds.
    const std::size_t width = v1 ? kShort : kSlot;
    TextArray work;
    for (int32_t i = 1; i <= acdim; ++i) {
      if (!block[arg(i)]) continue;
      const int32_t size = ardim[arg(i)];
      work.reset(static_cast<std::size_t>(std::max(size, 1)), width);
      for (int32_t m = 0; m < size; ++m)
        work.assign(static_cast<std::size_t>(m),
                    stel[static_cast<std::size_t>(elad[arg(i)] - 1 + m)]);
      XMPWCB(unit, std::max(size, 1), work, 1, size, static_cast<int32_t>(le), limit, kBlanks4, st);
      if (trace_failed(st, kName)) return;
      ++written;
    }
  }
  TSTEQI(written, n_blocks, "E 1 160", st);
  trace_failed(st, kName);
}

// ---- Reader -------------------------------------------------------------------

void RDHSE(int32_t unit, std::span<const int32_t, 7> ardim, const HaExtraInfo& info, char hmtord,
           bool& dim_check, int32_t& acdim, std::string& coef_name, int32_t& n_blocks,
           int32_t& neltrd, TextArraySpan elt_names, bool& set_info, int32_t ddset,
           TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
           std::span<int32_t> elt_positions, std::span<int32_t> elad, int32_t& blocks_read,
           std::span<int32_t> block_sizes, int32_t mmel, std::string_view mmel_name,
           TextArraySpan stel, int32_t& tpstel, Status& st) {
  constexpr std::string_view kName = "RDHSE";
  if (hmtord != 'T' && hmtord != 't' && hmtord != 'B' && hmtord != 'b')
    return fail_internal("E-Unexpected HMTORD", kName, st);

  if (hmtord == 't') {
    char blanks[4];
    read_ok(unit, io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(n_blocks)}), kName,
            st);
    return;
  }
  if (hmtord == 'b') {
    if (n_blocks <= 0) return;
    std::string work(4, ' ');
    SKARB(unit, n_blocks, kBlanks4, work, st);
    trace_failed(st, kName);
    return;
  }

  if (ddset < kMaxArguments) return fail_internal("E-DDSET problem", kName, st);
  const std::size_t dd = static_cast<std::size_t>(ddset);
  if (!storage_holds(ddset, set_names.size(), kName, st) ||
      !storage_holds(ddset, first_arg.size(), kName, st) ||
      !storage_holds(ddset, stelst.size(), kName, st) ||
      !storage_holds(ddset, elt_positions.size(), kName, st) ||
      !storage_holds(ddset, elt_names.size(), kName, st))
    return;
  const bool v1 = info.version == 1;
  const int32_t ls = v1 ? 12 : info.set_name_length;
  const int32_t lc = v1 ? 12 : info.coefficient_name_length;
  const int32_t le = v1 ? 12 : info.element_name_length;
  const int32_t most = std::min(ddset, kMaxArguments);

  if (hmtord == 'T') {
    // Names longer than the 40-character slots are refused before the
    // record is read.
    if (ls < 0 || ls > 40 || lc < 0 || lc > 40 || le < 0 || le > 40) {
      const std::string line =
          "LS=" + std::to_string(ls) + ", LC=" + std::to_string(lc) + ", LE=" + std::to_string(le);
      QXTO1("%t", line, 0, st);
      if (trace_failed(st, kName)) return;
      return fail_damaged(unit, "E-Name length above 40 in set-element record", kName, st);
    }
    // The record is at most 4 + 4*4 + 40 + 7*(40+1+4) + 4 + 7*40 bytes; a
    // longer one is read only that far.
    constexpr std::size_t kMostBytes = 4 + 16 + 40 + 7 * 45 + 4 + 7 * 40;
    int64_t length = 0;
    int32_t r = io::peek_record_length(unit, length);
    std::array<char, kMostBytes> bytes{};
    const std::size_t take = static_cast<std::size_t>(std::min<int64_t>(length, kMostBytes));
    if (r == 0)
      r = io::read_record(unit, {io::InBytes(reinterpret_cast<std::byte*>(bytes.data()), take)});
    if (!read_ok(unit, r, kName, st)) return;
    RecordCursor in(std::span<const char>(bytes.data(), take));
    char blanks[4];
    in.take(blanks, 4);
    const int32_t blocks = in.take_int();
    const int32_t check_flag = in.take_int();
    const int32_t args = in.take_int();
    const std::string coef = in.take_name(static_cast<std::size_t>(lc));
    const int32_t info_flag = in.take_int();
    if (!in.short_read && (args < 0 || args > most))
      return fail_damaged(unit, "E-ACDIM problem", kName, st);
    std::array<std::string, kMaxArguments> names;
    std::array<char, kMaxArguments> codes{};
    std::array<int32_t, kMaxArguments> positions{};
    const int32_t nargs = in.short_read ? 0 : args;
    for (int32_t i = 0; i < nargs; ++i)
      names[static_cast<std::size_t>(i)] = in.take_name(static_cast<std::size_t>(ls));
    for (int32_t i = 0; i < nargs; ++i) in.take(&codes[static_cast<std::size_t>(i)], 1);
    for (int32_t i = 0; i < nargs; ++i) positions[static_cast<std::size_t>(i)] = in.take_int();
    const int32_t elements = in.take_int();
    if (!in.short_read && (elements < 0 || elements > most))
      return fail_damaged(unit, "E-NELTRD problem", kName, st);
    std::array<std::string, kMaxArguments> element_names;
    const int32_t nel = in.short_read ? 0 : elements;
    for (int32_t k = 0; k < nel; ++k)
      element_names[static_cast<std::size_t>(k)] = in.take_name(static_cast<std::size_t>(le));
    if (in.short_read) {
      report_read_failure(unit, io::kRecordTooShort, st);
      PERET(kName);
      return;
    }
    fassign(coef_name, coef);
    n_blocks = blocks;
    dim_check = check_flag != 0;
    set_info = info_flag != 0;
    acdim = args;
    for (std::size_t i = 0; i < dd; ++i) {
      set_names.assign(i, i < static_cast<std::size_t>(acdim) ? std::string_view(names[i]) : "");
      stelst[i] = i < static_cast<std::size_t>(acdim) ? codes[i] : ' ';
    }
    neltrd = elements;
    for (std::size_t k = 0; k < dd; ++k)
      elt_names.assign(
          k, k < static_cast<std::size_t>(neltrd) ? std::string_view(element_names[k]) : "");
    for (std::size_t i = 0; i < static_cast<std::size_t>(acdim); ++i)
      elt_positions[i] = positions[i];
    if (set_info)
      for (std::size_t i = static_cast<std::size_t>(acdim); i < dd; ++i) elt_positions[i] = 0;
  } else {
    blocks_read = 0;
    if (acdim < 0 || acdim > most) return fail_internal("E-ACDIM problem", kName, st);
    if (!storage_holds(acdim, elad.size(), kName, st) ||
        !storage_holds(acdim, block_sizes.size(), kName, st) ||
        !storage_holds(mmel, stel.size(), kName, st))
      return;
  }
  const bool reading = hmtord == 'B';
  auto arg = [](int32_t i) { return static_cast<std::size_t>(i - 1); };

  int32_t count_e = 0;
  if (set_info) {
    int64_t used = 0;  // element-store positions used
    // Blocks are read straight into the caller's store when its names are
    // wide enough (the entries blanked first, as a blank working array
    // would leave them); otherwise through a blank working array of the
    // working width, then copied (cut to the store's width).
    const int32_t length = v1 ? 12 : le;
    const bool direct = static_cast<std::size_t>(length) <= stel.width();
    TextArray work;
    for (int32_t i = 1; i <= acdim; ++i) {
      first_arg[arg(i)] = i;
      const char code = stelst[arg(i)];
      if (code == 'k') {
        int32_t earlier = 0;
        for (int32_t j = 1; j < i && earlier == 0; ++j) {
          if (stelst[arg(j)] != 'k') continue;
          bool same = false;
          ICCHEQ(set_names[arg(j)], set_names[arg(i)], same, st);
          if (same) earlier = j;
        }
        int64_t size = 0;
        if (earlier != 0) {
          if (reading) {
            elad[arg(i)] = elad[arg(earlier)];
            first_arg[arg(i)] = earlier;
          }
          size = ardim[arg(earlier)];
        } else {
          if (reading) {
            const int32_t from = sat32(used + 1);
            elad[arg(i)] = from;
            int32_t got = 0;
            std::string prefix(4, ' ');
            if (direct) {
              const int64_t last = std::min<int64_t>(mmel, used + ardim[arg(i)]);
              for (int64_t p = used; p < last; ++p) stel.assign(static_cast<std::size_t>(p), "");
              read_described_block(unit, ardim[arg(i)], mmel, mmel_name, stel, from, length, got,
                                   kBlanks4, prefix, st);
            } else {
              if (work.empty()) work.reset(static_cast<std::size_t>(std::max(mmel, 1)), kSlot);
              read_described_block(unit, ardim[arg(i)], mmel, mmel_name, work, from, length, got,
                                   kBlanks4, prefix, st);
              if (!st.failed())
                for (int64_t p = used; p < used + got; ++p)
                  stel.assign(static_cast<std::size_t>(p), work[static_cast<std::size_t>(p)]);
            }
            if (trace_failed(st, kName)) return;
            ++blocks_read;
            block_sizes[static_cast<std::size_t>(blocks_read - 1)] = got;
            size = got;
          } else {
            size = ardim[arg(i)];
          }
          used += size;
        }
        if (size != ardim[arg(i)])
          return fail_damaged(unit, "E-Size problem (known elements case)", kName, st);
      } else if (code == 'e') {
        ++count_e;
        ++used;
        if (reading) {
          INCPAR(sat32(used), mmel, mmel_name, st);
          if (trace_failed(st, kName)) return;
          stel.assign(static_cast<std::size_t>(used - 1),
                      elt_names[static_cast<std::size_t>(count_e - 1)]);
          elad[arg(i)] = sat32(used);
        }
      } else if (code == 'u') {
        if (reading) {
          for (int32_t j = 1; j <= acdim; ++j) {
            if (j == i || (stelst[arg(j)] != 'k' && stelst[arg(j)] != 'u')) continue;
            bool same = false;
            ICCHEQ(set_names[arg(j)], set_names[arg(i)], same, st);
            if (same && ardim[arg(j)] != ardim[arg(i)])
              return fail_damaged(unit, "E-Size problem (Unknown elements case)", kName, st);
          }
          elad[arg(i)] = 0;
        }
      } else {
        return fail_damaged(unit, "E-Unexpected RDELST " + std::string(1, code), kName, st);
      }
    }
    for (std::size_t i = static_cast<std::size_t>(acdim); i < dd; ++i) first_arg[i] = 0;
    if (!reading) {
      tpstel = sat32(used);
      // The names the blocks promise must be in the rest of the file before
      // anyone sizes an element store by them.
      const int64_t promised = (used - count_e) * length;
      int64_t left = 0;
      if (int32_t r = io::bytes_left(unit, left)) {
        report_read_failure(unit, r, st);
        PERET(kName);
        return;
      }
      if (promised > left) {
        report_read_failure(unit, io::kEndOfFile, st);
        PERET(kName);
        return;
      }
    } else if (used != tpstel) {
      return fail_damaged(unit, "E-TPSTEL problem", kName, st);
    }
  }
  if (reading) {
    if (!file_value_holds(blocks_read == n_blocks, unit, "E 1 160", kName, st)) return;
    if (!file_value_holds(neltrd == count_e, unit, "E 1 170", kName, st)) return;
  }
}

void RDHSET(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            bool& dim_check, int32_t& acdim, std::string& coef_name, int32_t& n_blocks,
            int32_t& neltrd, TextArraySpan elt_names, bool& set_info, int32_t ddset,
            TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
            std::span<int32_t> elt_positions, int32_t& tpstel, Status& st) {
  // A "B" group of its own: nothing is read into it here.
  std::array<int32_t, kMaxArguments> elad{}, block_sizes{};
  int32_t blocks_read = 0;
  TextArray stel(1, kShort);
  RDHSE(unit, ardim, info, read ? 'T' : 't', dim_check, acdim, coef_name, n_blocks, neltrd,
        elt_names, set_info, ddset, set_names, first_arg, stelst, elt_positions, elad, blocks_read,
        block_sizes, 1, "MMEL", stel, tpstel, st);
  trace_failed(st, "RDHSET");
}

void RDHSEB(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            int32_t& acdim, int32_t& n_blocks, int32_t& neltrd, TextArraySpan elt_names,
            bool& set_info, int32_t ddset, TextArraySpan set_names, std::span<int32_t> first_arg,
            std::span<char> stelst, std::span<int32_t> elt_positions, std::span<int32_t> elad,
            int32_t& blocks_read, std::span<int32_t> block_sizes, int32_t mmel,
            std::string_view mmel_name, TextArraySpan stel, int32_t& tpstel, Status& st) {
  bool dim_check = false;
  std::string coef_name(kShort, ' ');
  RDHSE(unit, ardim, info, read ? 'B' : 'b', dim_check, acdim, coef_name, n_blocks, neltrd,
        elt_names, set_info, ddset, set_names, first_arg, stelst, elt_positions, elad, blocks_read,
        block_sizes, mmel, mmel_name, stel, tpstel, st);
  trace_failed(st, "RDHSEB");
}

void RDHASE(int32_t unit, std::span<const int32_t, 7> ardim, bool read, const HaExtraInfo& info,
            bool& dim_check, int32_t& acdim, std::string& coef_name, bool& set_info, int32_t ddset,
            TextArraySpan set_names, std::span<int32_t> first_arg, std::span<char> stelst,
            std::span<int32_t> elt_positions, std::span<int32_t> elad, int32_t& blocks_read,
            std::span<int32_t> block_sizes, int32_t mmel, std::string_view mmel_name,
            TextArraySpan stel, int32_t& tpstel, Status& st) {
  constexpr std::string_view kName = "RDHASE";
  // Its own storage holds the names of 7 arguments.
  if (ddset > kMaxArguments) return fail_internal("E-DDSET problem", kName, st);
  // Kept between the two calls: room for 7 names of 40 characters.
  int32_t n_blocks = 0, neltrd = 0;
  TextArray elt_names(kMaxArguments, kSlot);
  RDHSET(unit, ardim, read, info, dim_check, acdim, coef_name, n_blocks, neltrd, elt_names,
         set_info, ddset, set_names, first_arg, stelst, elt_positions, tpstel, st);
  if (trace_failed(st, kName)) return;
  RDHSEB(unit, ardim, read, info, acdim, n_blocks, neltrd, elt_names, set_info, ddset, set_names,
         first_arg, stelst, elt_positions, elad, blocks_read, block_sizes, mmel, mmel_name, stel,
         tpstel, st);
  trace_failed(st, kName);
}

}  // namespace morvick
