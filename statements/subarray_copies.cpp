/*
 * Moves values between a flat work vector and a part of a 7-dimensional array, and writes the "!"
 * comment block that heads an array on a text file. A copy runs in three stages: the shape and
 * vector length are checked, each dimension's positions are turned into array offsets, and the
 * values are then moved with no further tests. The last stage relies on the first two, so their
 * order matters. The comment block is built as strings first, then written line by line, stopping
 * at the first failed status.
 */
#include "statements/subarray_copies.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "datafiles/size_texts.h"
#include "datafiles/text_data_writer.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "statements/page_headings.h"

namespace morvick {
namespace {

// Longest line of the comment block; it sizes the underline and the argument text and caps the
// long name.
constexpr std::size_t kBlockLine = 128;

// The vector's room for the part (`count` values), the part inside the
// array's bounds, one dimension at most taken in part from a later
// start, and a known direction.  False on failure (status set).
bool part_in_bounds(std::string_view me, char act, int64_t dsvect, std::string_view vect_name,
                    std::size_t vect_size, const SubarrayPart& shape, std::size_t array_size,
                    int64_t& count, Status& st) {
  const std::span<const int32_t, 7> N = shape.N, BD = shape.BD, BS = shape.BS;
  count = 1;
  // A negative size counts as zero here; the bounds loop below reports it.
  for (int d = 0; d < 7; ++d) count *= std::max(N[d], 0);
  if (dsvect < count || dsvect > static_cast<int64_t>(vect_size)) {
    // Only a named vector being filled gets the report giving needed and declared lengths, such as
    // 12 against 10. The other length failures are internal errors.
    if (act == 'f' && vect_name != "?" && dsvect <= static_cast<int64_t>(vect_size)) {
      INCPAR(sat32(count), sat32(dsvect), vect_name, st);
      PERET(me);
      return false;
    }
    fail_internal("E-DSVECT problem", me, st);
    return false;
  }
  int64_t declared = 1;
  std::string_view fault;
  for (int d = 0; d < 7; ++d) {
    // The sum is widened to 64 bits so that a large start plus size cannot wrap. An empty
    // dimension passes even with extent 0: 1 + 0 - 1 = 0.
    if (N[d] < 0 || BS[d] < 1 || BD[d] < 0 || int64_t{BS[d]} + N[d] - 1 > BD[d]) {
      fault = "E-BS,N,BD problem";
      break;
    }
    declared *= BD[d];
  }
  // The array must hold its whole declared extent, not just the part, because offsets are later
  // formed with strides of BD.
  if (fault.empty() && declared > static_cast<int64_t>(array_size)) fault = "E-BS,N,BD problem";
  for (int d = 0; d < 7 && fault.empty(); ++d) {
    if (BS[d] > 1 && N[d] > 1) fault = "E-BS,N problem";
  }
  // With act settled here, the copy can treat whatever is not 'f' as 't'.
  if (fault.empty() && act != 't' && act != 'f') fault = "E-ACT problem";
  if (fault.empty()) return true;
  fail_internal(fault, me, st);
  return false;
}

// A list entry, map or offset position, or a result outside its range.
bool out_of_range(std::string_view me, Status& st) {
  fail_internal("E-Mapped position out of range", me, st);
  return false;
}

// Each dimension's positions resolved once into offsets in the array
// (through its subset maps or its offset positions), every list entry,
// map and offset position and result checked.  False on failure.
bool resolve_positions(std::string_view me, const SubarrayPart& part, const SetTableView& subsets,
                       std::array<std::vector<int64_t>, 7>& index, Status& st) {
  const std::span<const int32_t, 7> N = part.N, BD = part.BD, BS = part.BS;
  const std::span<const int32_t> map = subsets.maps, list = part.list, offsets = subsets.offsets;
  const std::span<const int32_t, 7> steps = part.steps;
  int64_t stride = 1;
  std::size_t used = 0;
  for (int d = 0; d < 7; ++d) {
    const int32_t k = steps[d];
    // Widened before negation, since the most negative int32_t has no positive counterpart.
    const std::size_t nk = static_cast<std::size_t>(k < 0 ? -int64_t{k} : k);
    if (used + nk > list.size()) return out_of_range(me, st);
    // The list is shared: each dimension takes its next nk entries, so used must advance even
    // where the steps are offsets.
    const std::span<const int32_t> mine = list.subspan(used, nk);
    used += nk;
    int64_t offset_sum = 0;
    if (k < 0) {
      for (const int32_t L : mine) {
        if (L < 1 || L > static_cast<int64_t>(offsets.size())) {
          return out_of_range(me, st);
        }
        // The offsets do not depend on the position, so they are summed once and added to each j.
        offset_sum += offsets[static_cast<std::size_t>(L - 1)];
      }
    }
    std::vector<int64_t>& ix = index[static_cast<std::size_t>(d)];
    ix.resize(static_cast<std::size_t>(N[d]));
    for (int32_t j = 1; j <= N[d]; ++j) {
      int64_t p = j;
      if (k > 0) {
        for (const int32_t L : mine) {
          // Maps are chained, each result feeding the next, with 1-based positions. With map
          // {2,3,5} and the single entry L = 1, j = 1 looks up position 2 and becomes 3.
          const int64_t at = p + L;
          if (at < 1 || at > static_cast<int64_t>(map.size())) {
            return out_of_range(me, st);
          }
          p = map[static_cast<std::size_t>(at - 1)];
        }
      } else if (k < 0) {
        p = j + offset_sum;
      }
      const int64_t pos = BS[d] + p - 1;
      // The check is against the declared extent, as a map or offset can lead outside the range
      // that N and BS passed.
      if (pos < 1 || pos > BD[d]) return out_of_range(me, st);
      // The offset already includes the stride, so one element's place is the sum over the
      // dimensions. With BD 3 and 4, position (2,3) gives 1 + 6 = 7.
      ix[static_cast<std::size_t>(j - 1)] = (pos - 1) * stride;
    }
    stride *= BD[d];
  }
  return true;
}

// The copy: dimension 1 innermost, a plain block where it is a range;
// act "f" from the array into the vector, "t" to the array.
template <class T>
void copy_positions(char act, const std::array<std::vector<int64_t>, 7>& index,
                    std::span<T> array, std::span<T> vect) {
  const std::vector<int64_t>& inner = index[0];
  const std::size_t n1 = inner.size();
  // Judged from resolved offsets, so a mapped dimension that lands on 2,3,4 is also copied as a
  // block.
  bool contiguous = true;
  for (std::size_t j = 1; j < n1; ++j) {
    if (inner[j] != inner[0] + static_cast<int64_t>(j)) {
      contiguous = false;
      break;
    }
  }
  T* const a = array.data();
  T* v = vect.data();
  std::array<std::size_t, 7> at{};
  for (;;) {
    int64_t base = 0;
    for (int d = 1; d < 7; ++d) base += index[static_cast<std::size_t>(d)][at[static_cast<std::size_t>(d)]];
    T* row = a + base;
    if (contiguous) {
      if (act == 'f') {
        std::copy_n(row + inner[0], n1, v);
      } else {
        std::copy_n(v, n1, row + inner[0]);
      }
    } else if (act == 'f') {
      for (std::size_t j = 0; j < n1; ++j) v[j] = row[inner[j]];
    } else {
      // If a map repeats a position, the later vector value stays in the array.
      for (std::size_t j = 0; j < n1; ++j) row[inner[j]] = v[j];
    }
    v += n1;
    // Advances dimensions 2 to 7 like an odometer: one that reaches its size returns to 0 and
    // carries to the next. Sizes 3x2x2 give four rows of three values, and d reaches 7 once all
    // have wrapped.
    int d = 1;
    for (; d < 7; ++d) {
      const std::size_t dd = static_cast<std::size_t>(d);
      if (++at[dd] < index[dd].size()) break;
      at[dd] = 0;
    }
    if (d == 7) break;
  }
}

}  // namespace

template <class T>
void copy_subarray(char act, int64_t dsvect, std::string_view vect_name, std::span<T> vect,
                   const SubarrayPart& part, std::span<T> array, const SetTableView& subsets,
                   Status& st) {
  constexpr std::string_view me = std::is_same_v<T, float> ? "KVTRSS" : "KVTISS";
  int64_t count = 0;
  if (!part_in_bounds(me, act, dsvect, vect_name, vect.size(), part, array.size(), count, st))
    return;
  // An empty part succeeds without looking at its steps. The copy needs this return, because it
  // reads the first entry of each dimension before testing any size.
  if (count == 0) return;
  std::array<std::vector<int64_t>, 7> index;
  if (!resolve_positions(me, part, subsets, index, st)) return;
  copy_positions(act, index, array, vect);
}

// The template body is visible only here, so the two element types used by the header's wrappers
// are instantiated explicitly.
template decltype(copy_subarray<int32_t>) copy_subarray<int32_t>;
template decltype(copy_subarray<float>) copy_subarray<float>;

// Packs the separate set columns into a view and forwards; the two table-size arguments are
// ignored as well.
void KVHWCT(int32_t unit, std::string_view name, int32_t nargs, std::span<const int32_t, 7>,
            std::span<const int32_t, 7> sizes, char separator, std::string_view long_name,
            std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements, int32_t,
            TextArrayView STNM, std::string_view STELST, std::span<const int32_t> ELAD, int64_t,
            TextArrayView STEL, Status& st) {
  KVHWCT(unit, name, nargs, sizes, separator, long_name, sets, elements,
         SetTableView{.names = STNM,
                      .first_positions = ELAD,
                      .element_status = STELST,
                      .elements = STEL},
         st);
}

void KVHWCT(int32_t unit, std::string_view name, int32_t nargs, std::span<const int32_t, 7> sizes,
            char separator, std::string_view long_name, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> elements, const SetTableView& tables, Status& st) {
  constexpr std::string_view me = "KVHWCT";
  std::string underline(kBlockLine, ' ');
  INITCH(underline, "-", st);
  if (trace_failed(st, me)) return;
  underline[0] = ' ';
  underline[1] = '!';
  const std::string_view nm = name.substr(0, static_cast<std::size_t>(KRSLL(name)));
  std::string title = " ! Values of " + std::string(nm);
  // L is the underline's length. It is updated after the arguments but not after the size text, so
  // EXPTS(COM,REG) gives 27 characters, and a single number is underlined only as far as its name.
  std::size_t L = title.size();
  std::string size_text(kBlockLine, ' ');
  bool size_apart = false;
  int32_t size_used = 0;
  if (nargs < 1) {
    title += "  (a single number)";
  } else {
    std::string args(kBlockLine > L ? kBlockLine - L : 0, ' ');
    int32_t used = 0;
    QXSES2(nargs, separator, sets, elements, tables, args, used, st);
    if (trace_failed(st, me)) return;
    title += args.substr(0, static_cast<std::size_t>(used));
    L = title.size();
    QXCXSZ(nargs, sizes, size_text, size_used, st);
    if (trace_failed(st, me)) return;
    // 20 is the length of " - an array of size ". With L = 27 and "3x4" the total is 50, so the
    // size stays on the title line; beyond 78 it gets its own line.
    if (L + 20 + static_cast<std::size_t>(size_used) <= 78) {
      title += " - an array of size " + size_text.substr(0, static_cast<std::size_t>(size_used));
    } else {
      size_apart = true;
    }
  }
  // These views point into title and underline, so both must be complete by now.
  const std::string_view lines[] = {"", " !", title, std::string_view(underline).substr(0, L),
                                    " !"};
  for (const std::string_view l : lines) {
    write_whole_line(unit, l, st);
    if (trace_failed(st, me)) return;
  }
  if (size_apart) {
    write_whole_line(unit,
                     " ! This array is of size " +
                         size_text.substr(0, static_cast<std::size_t>(size_used)),
                     st);
    if (trace_failed(st, me)) return;
    write_whole_line(unit, " !", st);
    if (trace_failed(st, me)) return;
  }
  const std::size_t first = long_name.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  std::string text(long_name.substr(first, kBlockLine));
  text.resize(static_cast<std::size_t>(KRSLL(text)));
  // The bracketed form is at most 79 characters; the longer one drops the brackets and is cut to
  // 125 so that it fits 128 with its prefix.
  const std::string line = text.size() <= 74 ? " ! [" + text + "]" : " ! " + text.substr(0, 125);
  write_whole_line(unit, line, st);
  if (trace_failed(st, me)) return;
  write_whole_line(unit, " !", st);
  trace_failed(st, me);
}

}  // namespace morvick
