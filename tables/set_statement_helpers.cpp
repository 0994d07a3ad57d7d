// Ranked sets, the element names of set products and the look-ahead at a
// set's record.
#include "tables/set_statement_helpers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/text_helpers.h"
#include "tables/name_index.h"
#include "tables/statement_file.h"

namespace morvick {

namespace {

// Copies set element names into ranked order, builds the names of a product of two sets, and peeks
// at a set statement's record. Names come from the element store, or for products from a scratch
// file when the unit is not 0, and are checked against the store's bounds before use there.
// Ranking and products first copy their source names aside, then write the results. Every routine
// reports failure through the Status argument, and callers must test it before relying on the
// output. Product names are 12 characters, padded with blanks.
constexpr std::size_t kWidth = 12;

// Entries first..first+count-1 of the element store must lie in it.
bool store_holds(int32_t first, int64_t count, const TextArraySpan& stel, std::string_view routine,
                 Status& st) {
  if (count <= 0) return true;
  // Computed in 64 bits, since first + count - 1 can exceed the int32 range.
  const int64_t last = int64_t{first} + count - 1;
  if (first >= 1 && last <= static_cast<int64_t>(stel.size())) return true;
  // A start below 1 is reported as a need of INT32_MAX, because its last entry could look as if it
  // fits: first 0 with count 3 ends at 2.
  INCPAR(sat32(first < 1 ? int64_t{INT32_MAX} : last), sat32(static_cast<int64_t>(stel.size())),
         "MMEL", st);
  PERET(routine);
  return false;
}

// The part of an element's name in a product name: the name itself, or,
// when abbreviated, the prefix (the set name's first letter upper-cased and
// the element's number) followed by the name, without repeating the prefix
// when the name begins with it.
std::string product_part(std::string_view element, bool abbreviated, char set_letter,
                         int32_t number) {
  const std::string_view e = element.substr(0, static_cast<std::size_t>(KRSLL(element)));
  if (!abbreviated) return std::string(e);
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  std::string prefix(1, ascii_upper(set_letter));
  prefix.append(digits, end);
  // The match ignores the case of the name, but the result always carries the prefix's own
  // spelling: for set letter c and number 3, both "food" and "c3food" give "C3food".
  bool begins = e.size() >= prefix.size();
  for (std::size_t k = 0; begins && k < prefix.size(); ++k)
    begins = ascii_upper(e[k]) == prefix[k];
  std::string part = prefix;
  part.append(begins ? e.substr(prefix.size()) : e);
  if (part.size() > kWidth) part.resize(kWidth);
  return part;
}

// The names of n elements from entry first: from the store, or from the
// records of the element scratch file on unit.
bool element_names(int32_t unit, const TextArraySpan& stel, int32_t first, int32_t n,
                   TextArray& names, std::string_view routine, Status& st) {
  // Unit 0 selects the store and any other unit the scratch file, whose records are numbered like
  // store entries, from 1. The names are copies, so later writes to the store do not alter them.
  names.reset(static_cast<std::size_t>(std::max(n, 0)), kWidth);
  if (unit == 0) {
    if (!store_holds(first, n, stel, routine, st)) return false;
    for (int32_t k = 0; k < n; ++k)
      names.assign(static_cast<std::size_t>(k), stel[static_cast<std::size_t>(first - 1 + k)]);
    return true;
  }
  std::string name(kWidth, ' ');
  for (int32_t k = 0; k < n; ++k) {
    KRGTRC(unit, first + k, name, st);
    if (trace_failed(st, routine)) return false;
    names.assign(static_cast<std::size_t>(k), name);
  }
  return true;
}

struct ProductScratch {
  FoldedNameIndex index;
};

}  // namespace

// Does nothing when N is not positive. Both ranges are checked before any name moves, so a range
// outside the store leaves the store unchanged.
void KVSTRNK(int32_t N, bool descending, int32_t source_start, int32_t ranked_start,
             TextArraySpan STEL, std::span<const float> values, Status& st) {
  constexpr std::string_view kName = "KVSTRNK";
  if (N <= 0) return;
  if (!storage_holds(N, values.size(), kName, st)) return;
  if (!store_holds(source_start, N, STEL, kName, st)) return;
  if (!store_holds(ranked_start, N, STEL, kName, st)) return;
  std::vector<float> RankedValues;
  std::vector<int32_t> RankedSet2OrigSet;
  TextArray source;
  if (!allocate_or_report(kName, st, [&] {
        make_array(RankedValues, N);
        make_array(RankedSet2OrigSet, N);
        source = make_texts(N, STEL.width());
      }))
    return;
  // RankedSet2OrigSet holds positions from 1 within the source set: with 2, 3, 1 the ranked
  // entries receive the second, third and first source names.
  QXRANK(N, descending, values.first(static_cast<std::size_t>(N)), RankedValues, RankedSet2OrigSet);
  // The source names are set aside first, so the ranked set's entries may
  // overlap them.
  std::memcpy(source.data(), STEL.entry(static_cast<std::size_t>(source_start - 1)),
              static_cast<std::size_t>(N) * STEL.width());
  for (int32_t k = 0; k < N; ++k) {
    const int32_t from = RankedSet2OrigSet[static_cast<std::size_t>(k)];
    STEL.assign(static_cast<std::size_t>(ranked_start - 1 + k),
                source[static_cast<std::size_t>(from - 1)]);
  }
}

namespace {

// KVELPR's work; its allocations may throw.
void product_names(int32_t unit, TextArraySpan STEL, std::string_view first_set,
            std::string_view second_set, int32_t first_start, int32_t second_start,
            int32_t product_start, int32_t n1, int32_t n2, bool& OK, std::string& name1,
            std::string& name2, int32_t& number1, int32_t& number2, Status& st) {
  constexpr std::string_view kName = "KVELPR";
  // Set before the early returns, so an empty product counts as having no clash.
  OK = true;
  if (n1 <= 0 || n2 <= 0) return;
  // The product is formed in 64 bits and refused above INT32_MAX, which also keeps the int32
  // counter k below from overflowing.
  const int64_t count = int64_t{n1} * n2;
  if (count > INT32_MAX) return fail_internal("E-One array too large", kName, st);
  TextArray first, second;
  if (!element_names(unit, STEL, first_start, n1, first, kName, st)) return;
  if (!element_names(unit, STEL, second_start, n2, second, kName, st)) return;
  if (unit == 0 && !store_holds(product_start, count, STEL, kName, st)) return;

  // Widths of the two parts and which are abbreviated.
  int32_t l1 = 0, l2 = 0;
  for (int32_t i = 0; i < n1; ++i) l1 = std::max(l1, KRSLL(first[static_cast<std::size_t>(i)]));
  for (int32_t j = 0; j < n2; ++j) l2 = std::max(l2, KRSLL(second[static_cast<std::size_t>(j)]));
  int32_t w1 = l1, w2 = l2;
  bool abbreviate1 = false, abbreviate2 = false;
  // Eleven is the 12-character width less the "_". Lengths 4 and 6 are kept whole; 4 and 10 keep
  // the first and cut the second to 7; 8 and 8 become 6 and 5. Two parts of at most 5 never get
  // here, so at least one is abbreviated.
  if (l1 + l2 > 11) {
    if (l1 <= 5) {
      w2 = 11 - l1;
      abbreviate2 = true;
    } else if (l2 <= 5) {
      w1 = 11 - l2;
      abbreviate1 = true;
    } else {
      w1 = 6;
      w2 = 5;
      abbreviate1 = abbreviate2 = true;
    }
  }
  const char letter1 = first_set.empty() ? ' ' : first_set[0];
  const char letter2 = second_set.empty() ? ' ' : second_set[0];
  // Each element's part once, already cut to its width; the first set's
  // with the "_" after it when there is room.
  std::vector<std::string> left(static_cast<std::size_t>(n1)), right(static_cast<std::size_t>(n2));
  for (int32_t i = 1; i <= n1; ++i) {
    std::string part =
        product_part(first[static_cast<std::size_t>(i - 1)], abbreviate1, letter1, i);
    // The prefix stands in front, so the cut takes the end of the name. With both abbreviated,
    // element 2 "clothing" of a set starting with c and element 3 "northern" of one starting with
    // r give "C2clot_R3nor".
    part.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max(w1, 0)), part.size()));
    if (part.size() < kWidth) part.push_back('_');
    left[static_cast<std::size_t>(i - 1)] = std::move(part);
  }
  for (int32_t j = 1; j <= n2; ++j) {
    std::string part =
        product_part(second[static_cast<std::size_t>(j - 1)], abbreviate2, letter2, j);
    part.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max(w2, 0)), part.size()));
    right[static_cast<std::size_t>(j - 1)] = std::move(part);
  }

  FoldedNameIndex& index = ctx().part<ProductScratch>().index;
  index.reset(static_cast<std::size_t>(count));
  char name[kWidth];
  int32_t k = 0;
  // The first set varies fastest, so pair (i, j) is product element i + (j-1)*n1; with n1 = 3,
  // pair (2, 2) is number 5.
  for (int32_t j = 1; j <= n2; ++j) {
    const std::string& b = right[static_cast<std::size_t>(j - 1)];
    for (int32_t i = 1; i <= n1; ++i) {
      ++k;
      const std::string& a = left[static_cast<std::size_t>(i - 1)];
      std::memset(name, ' ', kWidth);
      std::memcpy(name, a.data(), a.size());
      std::memcpy(name + a.size(), b.data(), std::min(b.size(), kWidth - a.size()));
      const std::string_view made(name, kWidth);
      // Clashes can arise even with the numbers in front: element 1 "2abc" and element 12 "abc"
      // both give "C12abc". Only the first clash is recorded, by the later pair of the two. The
      // loop still writes the remaining names, so the caller must test OK; name1, name2 and the
      // numbers are set only when it is false.
      if (OK && index.insert(made, k) != 0) {
        OK = false;
        fassign(name1, first[static_cast<std::size_t>(i - 1)]);
        fassign(name2, second[static_cast<std::size_t>(j - 1)]);
        number1 = i;
        number2 = j;
      }
      if (unit == 0) {
        STEL.assign(static_cast<std::size_t>(product_start - 1 + k - 1), made);
      } else {
        KRPTRC(unit, product_start + k - 1, made, st);
        if (trace_failed(st, kName)) return;
      }
    }
  }
}

}  // namespace

// Runs the work under allocate_or_report, so that a failed allocation is reported in st instead of
// leaving as an exception.
void KVELPR(int32_t unit, TextArraySpan STEL, std::string_view first_set,
            std::string_view second_set, int32_t first_start, int32_t second_start,
            int32_t product_start, int32_t n1, int32_t n2, bool& OK, std::string& name1,
            std::string& name2, int32_t& number1, int32_t& number2, Status& st) {
  allocate_or_report("KVELPR", st, [&] {
    product_names(unit, STEL, first_set, second_set, first_start, second_start, product_start, n1,
                  n2, OK, name1, name2, number1, number2, st);
  });
}

// Returns the set's number, its size-related fields and element bounds as stored in N1, SZCN, ISCN
// and IECN, then steps back so the same statement can be read again. The other fields go to locals
// and are dropped, but must stay in the list: its order and sizes have to match the record.
void KVRSTI(std::string_view caller, int32_t unit, int32_t& N1, int32_t& SZCN, int32_t& ISCN,
            int32_t& IECN, Status& st) {
  constexpr std::string_view kName = "KVRSTI";
  if (!read_statement_marker(caller, unit, "st", kName, st)) return;
  char tag[4], name[12], letters[3], header[4], stem[6], setcnd;
  int32_t size = 0, file = 0, start = 0, ieing = 0, first = 0, second = 0, iscomp = 0;
  if (!read_statement_record(
          unit,
          {io::bytes_into(tag), io::bytes_into(N1), io::bytes_into(name), io::bytes_into(size),
           io::bytes_into(letters), io::bytes_into(file), io::bytes_into(header),
           io::bytes_into(start), io::bytes_into(ieing), io::bytes_into(SZCN),
           io::bytes_into(ISCN), io::bytes_into(IECN), io::bytes_into(stem),
           io::bytes_into(setcnd), io::bytes_into(first), io::bytes_into(second),
           io::bytes_into(iscomp)},
          nullptr, kName, st))
    return;
  // Steps back over what was read: marker and data record for caller "kv", the data record alone
  // otherwise. A failed read returns earlier, without stepping back.
  QXBSP(unit, caller == "kv" ? 2 : 1, st);
  trace_failed(st, kName);
}

}  // namespace morvick
