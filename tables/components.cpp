/*
 * Converts between component numbers and argument positions, turns them into message texts, and
 * marks, maps or copies parts of arrays. The pieces meet in QXCTA2: it looks up a variable's
 * argument sets, has QXCNTA split the component number, has QXATC2 write the arguments, and puts
 * the variable's name in front. The other routines work independently and keep no state between
 * calls. Positions and set numbers are 1-based and are reduced by one only when indexing. Errors
 * travel in Status, and the text routines store text and len last, so a failure leaves both
 * unchanged.
 */
#include "tables/components.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// This limit sizes the fixed arrays in QXCNTA and QXCTA2, so their checks and array lengths must
// change together. QXPARG has a separate limit of 10 for order 'f'.
constexpr int32_t kMaxNarg = 7;

// Overflow gives the largest int64_t instead of a wrapped value. A stride that is too large then
// yields quotient 0 for ordinary component numbers, and block_copy refuses a total that is too
// large as exceeding the arrays.
int64_t saturating_product(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return std::numeric_limits<int64_t>::max();
  return r;
}

// The result text: out cut (or blank padded) to the capacity of text.
void store_text(std::string_view out, std::string& text) { fassign(text, out); }

}  // namespace

// ---------------------------------------------------------------- QXCNTA

void QXCNTA(int64_t cmpno, int32_t narg, std::span<const int32_t> setsz,
            std::span<int32_t> positions, Status& st) {
  // This must come before the strides are filled, since the array has room for kMaxNarg + 1
  // entries only.
  if (narg > kMaxNarg) {
    fail_internal("E-NARG too big", "QXCNTA", st);
    return;
  }
  std::array<int64_t, kMaxNarg + 1> stride{};
  stride[0] = 1;
  // Sizes 3, 4, 2 give strides 1, 3, 12, 24. Component 18 starts with r = 17: dividing by 12 gives
  // position 2 and leaves 5, dividing by 3 gives position 2 and leaves 2, and dividing by 1 gives
  // position 3. The result is (3,2,2).
  for (int32_t k = 0; k < narg; ++k) stride[k + 1] = saturating_product(stride[k], setsz[k]);
  int64_t r = cmpno - 1;
  for (int32_t k = narg; k >= 1; --k) {
    const int64_t t = stride[k - 1];
    // An empty set among the earlier arguments makes this stride 0, which must be refused before
    // the division. An empty last set is caught by the size test below instead.
    if (t < 1) {
      fail_internal("E-Cannot divide by DIV here", "QXCNTA", st);
      return;
    }
    const int64_t q = r / t;
    // Only the slowest argument can reveal a number that is too large, because each later
    // remainder is smaller than the stride it came from. With 24 components, number 25 gives q = 2
    // against a last size of 2.
    if (k == narg && q >= setsz[narg - 1]) {
      QXTOG('t', 0, R"( CMPNO=%i, NARG=%i, N1=%r, SETSZ(NARG)=%r)", R"(\x)", R"(\x)", " ", " ",
            " ", sat32(cmpno), narg, static_cast<float>(q), static_cast<float>(setsz[narg - 1]),
            st);
      if (trace_failed(st, "QXCNTA")) return;
      fail_internal("E-CMPNO too big", "QXCNTA", st);
      return;
    }
    positions[k - 1] = sat32(q + 1);
    // This also catches component numbers below 1. For cmpno = 0, r is -1 and division truncates
    // to 0 at strides above 1, so the error shows only at stride 1, where q + 1 is 0. Positions
    // already written stay written.
    if (q + 1 < 1 || q + 1 > setsz[k - 1]) {
      fail_internal("E-Argument out of range", "QXCNTA", st);
      return;
    }
    r -= q * t;
  }
}

// ---------------------------------------------------------------- QXPARG

int64_t QXPARG(char order, int32_t mmarg, int32_t narg, std::span<const int32_t> setsz,
               std::span<const int32_t> positions, Status& st) {
  // The result 0 signals failure, since valid component numbers start at 1.
  if (narg > mmarg) {
    fail_internal("E-MMARG is not large enough", "QXPARG", st);
    return 0;
  }
  if (order != 'f' && order != 'l') {
    fail_internal("E-Unexpected FASTIN", "QXPARG", st);
    return 0;
  }
  if (narg > (order == 'f' ? 10 : kMaxNarg)) {
    fail_internal("E-Not implemented", "QXPARG", st);
    return 0;
  }
  int64_t c = 0;
  if (order == 'f') {
    // Works from the slowest argument inward and undoes QXCNTA: sizes 3, 4, 2 with positions
    // (3,2,2) give c = 1, 5, 17 and so component 18. Order 'l' gives 2, 9, 19 and so 20. Positions
    // are not compared with the sizes, so the caller must pass them in range.
    for (int32_t k = narg; k >= 1; --k) c = (positions[k - 1] - 1) + int64_t{setsz[k - 1]} * c;
  } else {
    for (int32_t k = 1; k <= narg; ++k) c = c * setsz[k - 1] + (positions[k - 1] - 1);
  }
  return c + 1;
}

// ---------------------------------------------------------------- QXATC2

void QXATC2(int32_t narg, int32_t mxarg, std::span<const int32_t> positions,
            std::span<const int32_t> argsets, std::span<const char> stelst,
            std::span<const int32_t> elad, TextArrayView stel, std::string_view separator,
            bool quote, std::string& text, int32_t& len, Status& st) {
  QXATC2(narg, mxarg, positions, argsets,
         SetTableView{.first_positions = elad, .element_status = stelst, .elements = stel},
         separator, quote, text, len, st);
}

void QXATC2(int32_t narg, int32_t mxarg, std::span<const int32_t> positions,
            std::span<const int32_t> argsets, const SetTableView& sets,
            std::string_view separator, bool quote, std::string& text, int32_t& len, Status& st) {
  TSTLEI(narg, mxarg, "E 1 110", st);
  if (trace_failed(st, "QXATC2")) return;
  TSTLEI(12, static_cast<int32_t>(sets.elements.width()), "E 1 120", st);
  if (trace_failed(st, "QXATC2")) return;

  // The caller sets the capacity through the size text has on entry. Pieces are gathered in out,
  // so text is untouched until all of them fit.
  const std::size_t capacity = text.size();
  std::string out;
  // Appends a piece when it fits in the capacity.
  auto append = [&](std::string_view piece) {
    // A piece is added whole or not at all. The error is already recorded when this returns false,
    // so callers simply return.
    if (out.size() + piece.size() > capacity) {
      st.set("E-CHAR too short");
      PERETM("QXATC2", st);
      return false;
    }
    out += piece;
    return true;
  };

  // Without arguments the only component is written as "1". A single argument gets no brackets
  // here; QXCTA2 adds them itself.
  if (narg <= 0) {
    if (!append("1")) return;
  } else {
    if (narg >= 2 && !append("(")) return;
    for (int32_t i = 0; i < narg; ++i) {
      if (i > 0 && !append(separator)) return;
      const int32_t set = argsets[i];
      const int32_t p = positions[i];
      if (set < 1 || static_cast<std::size_t>(set) > sets.element_status.size() ||
          static_cast<std::size_t>(set) > sets.first_positions.size()) {
        fail_internal("E-Argument out of range", "QXATC2", st);
        return;
      }
      if (!sets.known(set)) {
        // The buffer is exactly the room left, so the digits cannot take out past the capacity.
        // Numbers are never quoted, because the loop continues before the quote step.
        std::string digits(capacity - out.size(), ' ');
        int32_t used = 0;
        QXPITC(p, digits, used, st);
        if (trace_failed(st, "QXATC2")) return;
        out.append(digits, 0, static_cast<std::size_t>(used));
        continue;
      }
      // The position p has not been checked against its set, so the resulting 1-based place is
      // tested against the whole name list before it is read.
      const int64_t at = sets.position(set, p);
      if (at < 1 || static_cast<uint64_t>(at) > sets.elements.size()) {
        fail_internal("E-Argument out of range", "QXATC2", st);
        return;
      }
      const std::string_view name = sig(sets.element_at(at));
      if (quote) {
        std::string quoted = "\"";
        quoted += name;
        quoted += '"';
        if (!append(quoted)) return;
      } else if (!append(name)) {
        return;
      }
    }
    if (narg >= 2 && !append(")")) return;
  }
  store_text(out, text);
  len = static_cast<int32_t>(out.size());
}

// ---------------------------------------------------------------- QXAGST

void QXAGST(int32_t narg, std::span<const int32_t> pos, int32_t offset, TextArrayView stel,
            std::string_view separator, std::string& text, int32_t& len, Status& st) {
  const int64_t capacity = static_cast<int64_t>(text.size());
  std::string out;
  if (narg >= 1) out = "(";
  for (int32_t i = 1; i <= narg; ++i) {
    const int64_t at = int64_t{offset} + i - 1;
    // A place outside pos becomes element 0, so the single test below refuses both a bad place and
    // a bad element number.
    const int32_t element = (at >= 1 && static_cast<uint64_t>(at) <= pos.size())
                                ? pos[static_cast<std::size_t>(at - 1)]
                                : 0;
    if (element < 1 || static_cast<std::size_t>(element) > stel.size()) {
      fail_internal("E-Argument out of range", "QXAGST", st);
      return;
    }
    const std::string_view name = sig(stel[static_cast<std::size_t>(element - 1)]);
    // The extra 1 reserves room for the closing bracket or a one-character separator. With
    // capacity 10 and "(north," already written, a name of 3 characters needs 11 and is refused.
    TSTLEI(sat32(static_cast<int64_t>(out.size() + name.size()) + 1), sat32(capacity),
           "E 3 110", st);
    if (trace_failed(st, "QXAGST")) return;
    out += name;
    out += i < narg ? separator : std::string_view(")");
  }
  // A separator longer than one character may pass the capacity: the text
  // keeps what fits.
  if (static_cast<int64_t>(out.size()) > capacity) out.resize(static_cast<std::size_t>(capacity));
  store_text(out, text);
  // The length is taken after the cut, so it never exceeds the capacity. With narg = 0 the text is
  // blank and the length 0.
  len = static_cast<int32_t>(out.size());
}

// ---------------------------------------------------------------- QXCTA2

void QXCTA2(int32_t vcno, int64_t cmpno, int32_t nvc, TextArrayView vcnam,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstn,
            std::span<const char> stelst, std::span<const int32_t> ssz,
            std::span<const int32_t> elad, TextArrayView stel, std::string_view separator,
            bool quote, std::string& text, int32_t& len, Status& st) {
  QXCTA2(vcno, cmpno, nvc, vcnam, vcnind, vcstn,
         SetTableView{.sizes = ssz,
                      .first_positions = elad,
                      .element_status = stelst,
                      .elements = stel},
         separator, quote, text, len, st);
}

void QXCTA2(int32_t vcno, int64_t cmpno, int32_t nvc, TextArrayView vcnam,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstn,
            const SetTableView& sets, std::string_view separator, bool quote, std::string& text,
            int32_t& len, Status& st) {
  if (vcno < 1 || vcno > nvc || static_cast<std::size_t>(vcno) > vcnind.size() ||
      static_cast<std::size_t>(vcno) > vcnam.size()) {
    fail_internal("E-VCNO out of range", "QXCTA2", st);
    return;
  }
  const int32_t narg = vcnind[vcno - 1];
  int32_t before = 0;
  INTTOT(static_cast<int32_t>(vcnind.size()), vcno - 1, vcnind, before, st);
  if (trace_failed(st, "QXCTA2")) return;

  std::array<int32_t, kMaxNarg> argsets{};
  std::array<int32_t, kMaxNarg> setsz{};
  std::array<int32_t, kMaxNarg> positions{};
  // More than 7 arguments are refused by QXCNTA before it reads a size.
  const int32_t known = std::clamp(narg, 0, kMaxNarg);
  for (int32_t k = 0; k < known; ++k) {
    // The sets of all variables stand one after another in vcstn, and before counts those of the
    // earlier variables. With vcnind 2, 0, 1 the third variable's set is at index 2.
    const int64_t at = int64_t{before} + k;
    const int32_t set =
        (at >= 0 && static_cast<uint64_t>(at) < vcstn.size()) ? vcstn[static_cast<std::size_t>(at)] : 0;
    if (set < 1 || static_cast<std::size_t>(set) > sets.sizes.size()) {
      fail_internal("E-Argument out of range", "QXCTA2", st);
      return;
    }
    argsets[k] = set;
    setsz[k] = sets.size(set);
  }
  const std::span<const int32_t> sizes(setsz.data(), static_cast<std::size_t>(known));
  QXCNTA(cmpno, narg, sizes, std::span<int32_t>(positions.data(), sizes.size()), st);
  if (trace_failed(st, "QXCTA2")) return;

  // The argument part has its own limit of 100 characters. QXATC2 reports an error beyond that,
  // however large text is.
  std::string args(100, ' ');
  int32_t alen = 0;
  QXATC2(narg, kMaxNarg, std::span<const int32_t>(positions.data(), sizes.size()),
         std::span<const int32_t>(argsets.data(), sizes.size()), sets, separator, quote, args,
         alen, st);
  if (trace_failed(st, "QXCTA2")) return;

  std::string out(sig(vcnam[static_cast<std::size_t>(vcno - 1)]));
  const std::string_view a(args.data(), static_cast<std::size_t>(alen));
  // QXATC2 brackets two or more arguments itself, so brackets are added only for one. For a
  // variable without arguments its "1" is dropped and the bare name remains.
  if (narg == 1) {
    out += '(';
    out += a;
    out += ')';
  } else if (narg >= 2) {
    out += a;
  }
  store_text(out, text);
  // This is the length before any cut and can exceed text.size(), so a caller must limit it before
  // using it as an index.
  len = static_cast<int32_t>(out.size());
}

// ---------------------------------------------------------------- SSLTC2

void SSLTC2(bool keep, char mark, char blank, std::span<const int32_t> counts,
            std::span<const int32_t> list, std::span<const int32_t> sizes, int32_t n, int32_t g,
            int32_t start, std::string& flags, Status& st) {
  const int64_t capacity = static_cast<int64_t>(flags.size());
  TSTLEI(sat32(int64_t{start} + n - 1), sat32(capacity), "E 1 110", st);
  if (trace_failed(st, "SSLTC2")) return;
  // Every letter set lies in start .. start + n - 1, inside the flags.
  const int64_t first = start;
  const int64_t last = int64_t{start} + n - 1;
  if (n > 0 && (first < 1 || last > capacity)) {
    fail_internal("E-Selected position out of range", "SSLTC2", st);
    return;
  }
  char* const f = flags.data();  // f[at - 1] is position at
  // Without keep, the whole range is blanked first, so only this call's marks remain in it. With
  // keep, earlier marks stay.
  if (!keep && n > 0) std::fill(f + (first - 1), f + last, blank);

  std::size_t next = 0;  // next entry of the list
  int64_t base = start;  // first letter of the group
  // With start 1, sizes 3, 2, 4, counts 3, 1, 0 and list entry 2, positions 1 to 3 are marked,
  // then position 5, and nothing in the last group. Groups selected whole take no entries from the
  // list, so next advances only for partial ones.
  for (int32_t grp = 0; grp < g; ++grp) {
    const int32_t size = sizes[static_cast<std::size_t>(grp)];
    const int32_t count = counts[static_cast<std::size_t>(grp)];
    if (count == size) {
      if (size > 0) {
        if (base < first || base + size - 1 > last) {
          fail_internal("E-Selected position out of range", "SSLTC2", st);
          return;
        }
        std::fill(f + (base - 1), f + (base - 1 + size), mark);
      }
    } else if (count > 0) {
      // The subtraction cannot wrap, because next moves on only by counts that passed this test.
      // On failure, marks of earlier groups remain.
      if (list.size() - next < static_cast<std::size_t>(count) || base < first ||
          base + size - 1 > last) {
        fail_internal("E-Selected position out of range", "SSLTC2", st);
        return;
      }
      // All the group's entries are checked before one is placed.
      const int32_t* e = list.data() + next;
      int32_t bad = 0;
      for (int32_t j = 0; j < count; ++j) bad |= static_cast<int32_t>(e[j] < 1) | (e[j] > size);
      if (bad != 0) {
        fail_internal("E-Selected position out of range", "SSLTC2", st);
        return;
      }
      // One step back allows for the 1-based base and another for the 1-based entries: base 4 and
      // entry 2 reach f[4], which is position 5.
      char* g0 = f + (base - 2);
      for (int32_t j = 0; j < count; ++j) g0[e[j]] = mark;
      next += static_cast<std::size_t>(count);
    }
    base += size;
  }
}

// ---------------------------------------------------------------- CLCMA1

void CLCMA1(int32_t pos, int32_t k, std::span<const int32_t> ssmpst,
            std::span<const char> sttp, int32_t numss, std::span<const int32_t> ssios,
            int32_t narg, std::span<const int32_t> argsets, std::span<const int32_t> fixed,
            std::span<const int32_t> ssmp, std::span<const int32_t> chain_start,
            int32_t chain_end, std::span<const int32_t> chain, int32_t& result, Status& st) {
  CLCMA1(pos, k,
         SetTableView{.types = sttp,
                      .subset_count = numss,
                      .offsets = ssios,
                      .map_starts = ssmpst,
                      .maps = ssmp},
         narg, argsets, fixed, chain_start, chain_end, chain, result, st);
}

void CLCMA1(int32_t pos, int32_t k, const SetTableView& sets, int32_t narg,
            std::span<const int32_t> argsets, std::span<const int32_t> fixed,
            std::span<const int32_t> chain_start, int32_t chain_end,
            std::span<const int32_t> chain, int32_t& result, Status& st) {
  if (k > narg) {
    result = 1;
    return;
  }
  const int32_t set = argsets[static_cast<std::size_t>(k - 1)];
  // A negative set number means the position is fixed: it comes from the fixed array, and neither
  // pos nor the chain is used.
  if (set < 0) {
    result = fixed[static_cast<std::size_t>(k - 1)];
    return;
  }
  // The starts are 0-based offsets into chain, and an argument's part ends where the next begins.
  // Starts 0, 2, 2 with chain_end 3 give two links, none, and one.
  const int64_t begin = chain_start[static_cast<std::size_t>(k - 1)];
  const int64_t end = k < narg ? chain_start[static_cast<std::size_t>(k)] : chain_end;
  if (end - begin < 0 || begin < 0 || static_cast<uint64_t>(end) > chain.size()) {
    fail_internal("E-Bad LEVEL", "CLCMA1", st);
    return;
  }
  int64_t p = pos;
  // Without links the argument's own set is already the declared one, so the position stands.
  if (end == begin) {
    result = pos;
    return;
  }
  const bool intertemporal = sets.intertemporal(set);
  // A link d indexes both the map starts and the offsets, so it is limited by the shorter of the
  // two as well as by the subset count.
  const int64_t subsets = std::min<int64_t>(
      sets.subset_count, static_cast<int64_t>(std::min(sets.map_starts.size(), sets.offsets.size())));
  for (int64_t j = begin + 1; j <= end; ++j) {
    const int32_t d = chain[static_cast<std::size_t>(j - 1)];
    if (intertemporal) {
      if (d < 1 || d > subsets) {
        fail_internal("E-Bad SSIOS POS", "CLCMA1", st);
        return;
      }
      // Intertemporal links just shift the position: from 3, offsets 2 and 4 lead to 5 and then 9.
      // Other links look it up in a map, and each result is the input of the next link.
      p += sets.offset(d);
    } else {
      if (d < 1 || d > subsets) {
        fail_internal("E-Bad POS1", "CLCMA1", st);
        return;
      }
      // With a map starting at 11, position 3 is read from entry 13. The entry is tested first
      // because p may come from an earlier map.
      const int64_t at = int64_t{sets.map_start(d)} + p - 1;
      if (at < 1 || static_cast<uint64_t>(at) > sets.maps.size()) {
        fail_internal("E-Bad SSMP POS", "CLCMA1", st);
        return;
      }
      p = sets.map(d, p);
    }
  }
  result = sat32(p);
}

// ---------------------------------------------------------------- block copy

namespace {

// Each check and dimension has its own code, so the code tells which extent failed: "E 1 230" is a
// negative count in the third dimension.
constexpr std::string_view kFirstCodes[7] = {"E 1 110", "E 1 120", "E 1 130", "E 1 140",
                                             "E 1 150", "E 1 160", "E 1 170"};
constexpr std::string_view kCountCodes[7] = {"E 1 210", "E 1 220", "E 1 230", "E 1 240",
                                             "E 1 250", "E 1 260", "E 1 270"};
constexpr std::string_view kLastCodes[7] = {"E 1 310", "E 1 320", "E 1 330", "E 1 340",
                                            "E 1 350", "E 1 360", "E 1 370"};

template <class T>
void block_copy(const Extents7& d, std::span<const T> source, std::span<T> target,
                const Extents7& first, const Extents7& count, std::string_view routine,
                Status& st) {
  // All checks run before the first byte is copied, so a refused call leaves target as it was.
  for (int k = 0; k < 7; ++k) {
    TSTLEI(1, first[k], kFirstCodes[k], st);
    if (trace_failed(st, routine)) return;
  }
  for (int k = 0; k < 7; ++k) {
    TSTLEI(0, count[k], kCountCodes[k], st);
    if (trace_failed(st, routine)) return;
  }
  for (int k = 0; k < 7; ++k) {
    // The sum is formed in 64 bits. An empty block may begin just past the end: first 6 with count
    // 0 passes for extent 5. Passing also means that no extent is negative.
    TSTLEI(sat32(int64_t{first[k]} + count[k] - 1), d[k], kLastCodes[k], st);
    if (trace_failed(st, routine)) return;
  }
  // Strides of the declared shape; the arrays must hold all of it.
  std::array<int64_t, 7> stride{};
  int64_t total = 1;
  for (int k = 0; k < 7; ++k) {
    stride[k] = total;
    total = saturating_product(total, d[k]);
  }
  if (static_cast<uint64_t>(total) > source.size() || static_cast<uint64_t>(total) > target.size()) {
    fail_internal("E-Array smaller than its extents", routine, st);
    return;
  }
  // An empty block must leave here, because the copy loop below moves a run before it looks at any
  // counter.
  for (int k = 0; k < 7; ++k)
    if (count[k] == 0) return;

  // Leading dimensions copied whole join the run of the next one: a whole
  // array is one run.
  int64_t run = count[0];
  int j = 1;
  // Extents 4, 3, 5 with counts 4, 2, 5 join the first two dimensions into a run of 8. The second
  // is not whole, so joining stops there and the run is copied 5 times, 12 elements apart.
  while (j < 7 && count[j - 1] == d[j - 1]) {
    run *= count[j];
    ++j;
  }
  int64_t offset = 0;
  for (int k = 0; k < 7; ++k) offset += (first[k] - 1) * stride[k];
  const T* src = source.data();
  T* dst = target.data();
  const std::size_t bytes = static_cast<std::size_t>(run) * sizeof(T);
  Extents7 at{};  // counters of dimensions j..7
  for (;;) {
    // Unlike memcpy, memmove allows the source and target runs to overlap.
    std::memmove(dst + offset, src + offset, bytes);
    // Advances like an odometer. A counter that reaches its count has made count - 1 steps, which
    // are taken back before the next dimension moves. Passing the seventh dimension ends the copy,
    // at once if all were joined.
    int k = j;
    for (; k < 7; ++k) {
      if (++at[k] < count[k]) {
        offset += stride[k];
        break;
      }
      offset -= int64_t{at[k] - 1} * stride[k];
      at[k] = 0;
    }
    if (k == 7) break;
  }
}

}  // namespace

void QXEQAR(const Extents7& d, std::span<const float> source, std::span<float> target,
            const Extents7& first, const Extents7& count, Status& st) {
  block_copy<float>(d, source, target, first, count, "QXEQAR", st);
}

void QXEQAI(const Extents7& d, std::span<const int32_t> source, std::span<int32_t> target,
            const Extents7& first, const Extents7& count, Status& st) {
  block_copy<int32_t>(d, source, target, first, count, "QXEQAI", st);
}

void QXEQR7(const Extents7& d, std::span<const float> source, std::span<float> target,
            Status& st) {
  // With every first at 1 and d as the counts, all dimensions join and the array moves as one run.
  // A zero extent copies nothing.
  QXEQAR(d, source, target, Extents7{1, 1, 1, 1, 1, 1, 1}, d, st);
  trace_failed(st, "QXEQR7");
}

void QXEQI7(const Extents7& d, std::span<const int32_t> source, std::span<int32_t> target,
            Status& st) {
  QXEQAI(d, source, target, Extents7{1, 1, 1, 1, 1, 1, 1}, d, st);
  trace_failed(st, "QXEQI7");
}

}  // namespace morvick
