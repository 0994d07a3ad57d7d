// Closing new Header Array files: header lists, duplicate headers and the
// duplicate-header policy.
#include "datafiles/new_files.h"

#include <algorithm>

#include "datafiles/header_records.h"
#include "runenv/duplicate_headers.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// "delete" in any case, trailing blanks ignored.
bool is_delete(std::string_view action) {
  constexpr std::string_view kDelete = "delete";
  // The length test must come before the comparison, because std::equal reads six characters from
  // s without checking its end. "DELETE  " matches, while "del" and "deleted" are turned away by
  // size alone.
  const std::string_view s = sig(action);
  return s.size() == kDelete.size() &&
         std::equal(kDelete.begin(), kDelete.end(), s.begin(),
                    [](char a, char b) { return a == ascii_lower(b); });
}

}  // namespace

// Lists the headers with LSTHD2, lets DUPHD report duplicates, and asks QXDPHS for the policy only
// when there are some. Each path makes one CLSEQ call, so a new early return after the delete
// branch must close the unit too.
void CLNWHF(int32_t unit, std::string_view action, Status& st) {
  constexpr std::string_view kName = "CLNWHF";
  if (is_delete(action)) {
    CLSEQ(unit, "delete", st);
    if (trace_failed(st, kName)) return;
    return;
  }
  // Whatever goes wrong below, the file is closed before returning.
  const auto close_after_failure = [&] {
    // Quietly: a failed write shows again at the close, and it has been
    // reported already.
    Status mine = st;
    // The result goes to the copy, so the caller still sees the failure that led here and not the
    // outcome of this close.
    CLSEQ(unit, "keep", mine);
    PERET(kName);
  };
  int32_t count = 0;
  // The first pass only counts, so the list can be allocated to fit before the second pass fills
  // it. Both passes use the same header width, which keeps their counts equal.
  LSTHD2(unit, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, kLongHeaderWidth), count, st);
  if (st.failed()) return close_after_failure();
  // A file without headers still gets a list of one entry. DUPHD works from count, which stays 0,
  // and so finds no duplicates.
  const int32_t size = std::max(count, 1);
  TextArray list(static_cast<std::size_t>(size), kLongHeaderWidth);
  LSTHD2(unit, false, size, "MMHEAD", list, count, st);
  if (st.failed()) return close_after_failure();
  bool none = true;
  DUPHD(size, count, list, none, st);
  if (st.failed()) return close_after_failure();
  if (none) {
    CLSEQ(unit, action, st);
    if (trace_failed(st, kName)) return;
    return;
  }

  QXIEFN(0, unit, "Headers above are on file", st);
  if (st.failed()) return close_after_failure();
  char policy = ' ';
  char occurred = 'y';
  // QXDPHS works on a copy because "E-Duplicate headers" is an expected answer here: the file must
  // still be closed as the policy says. Only another failure is passed on to st.
  Status recorded = st;
  QXDPHS("o", policy, occurred, unit, recorded);
  if (recorded.failed() && recorded != "E-Duplicate headers") {
    st = recorded;
    return close_after_failure();
  }
  // Both fatal policies override action: 'd' deletes the file even when the caller asked for
  // "keep". Other policies fall through to the normal close.
  if (policy == 'd' || policy == 'k') {
    const bool keep = policy == 'k';
    Status mine;
    QXTO(keep ? R"(\n This new Header Array file kept despite the above errors.)"
              : R"(\n This new Header Array file deleted because of the above errors.)",
         mine);
    // The message and the close report to their own status, so the caller gets "E-Duplicate
    // headers" whatever they return.
    CLSEQ(unit, keep ? "keep" : "delete", mine);
    st.set("E-Duplicate headers");
    PERET(kName);
    return;
  }
  CLSEQ(unit, action, st);
  if (trace_failed(st, kName)) return;
}

void LSTHD2(int32_t unit, bool count_only, int32_t size, std::string_view size_name,
            TextArraySpan list, int32_t& count, Status& st) {
  constexpr std::string_view kName = "LSTHD2";
  if (!count_only && list.width() < kLongHeaderWidth)
    return fail_internal("E-Strings in HEAD() array may be too short", kName, st);
  const bool long_allowed = list.width() >= kLongHeaderWidth;
  // The smaller of the declared size and the real length is the limit, so a size set too large
  // cannot lead to a store past the end of list.
  const int32_t room = std::min<int64_t>(size, static_cast<int64_t>(list.size()));
  count = 0;
  QXREW(unit, st);
  if (trace_failed(st, kName)) return;
  std::string header(kLongHeaderWidth, ' ');
  for (;;) {
    bool got = false, eof = false;
    int32_t after = 0;
    GETNEXTHEADERON4BFILE(unit, long_allowed, got, header, after, eof, st);
    if (trace_failed(st, kName)) return;
    if (eof) {
      QXREW(unit, st);
      if (trace_failed(st, kName)) return;
      return;
    }
    // A pass may yield neither a header nor the end of the file; it is not counted and reading
    // goes on.
    if (!got) continue;
    ++count;
    if (count_only) continue;
    // count already includes the new header, so it is the room needed. With room 2 the third
    // header fails here, before entry 2 (0-based) would be stored.
    INCPAR(count, room, size_name, st);
    if (trace_failed(st, kName)) return;
    list.assign(static_cast<std::size_t>(count - 1), header);
  }
}

void DUPHD(int32_t size, int32_t count, TextArrayView list, bool& none_found, Status& st) {
  constexpr std::string_view kName = "DUPHD";
  none_found = true;
  // Entries past count are unused blanks in the caller's list and would match each other, so they
  // are left out.
  const int32_t n = std::min<int64_t>({count, size, static_cast<int64_t>(list.size())});
  if (n < 2) return;
  const auto same = [&](int32_t a, int32_t b) {
    return same_header(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)]);
  };
  const auto detail = [&](int32_t i) {
    QXTO1(R"(       %i                  %s)", list[static_cast<std::size_t>(i)], i + 1, st);
  };
  // Each group is reported once, at its first member. For A, b, a, A the pass i = 0 prints
  // positions 1, 3 and 4; i = 2 is then skipped because it matches entry 0.
  for (int32_t i = 0; i + 1 < n; ++i) {
    bool reported = false;
    for (int32_t k = 0; k < i && !reported; ++k) reported = same(k, i);
    if (reported) continue;
    bool first_of_i = true;
    for (int32_t j = i + 1; j < n; ++j) {
      if (!same(i, j)) continue;
      // none_found also serves as the flag for the general warning, which is printed before the
      // first group only.
      if (none_found) {
        QXTO2(R"(\n \%\%WARNING.   This Header Array file contains two or more)",
              R"(\n  different arrays with headers which are identical (apart)", "", "", 0, 0, st);
        if (trace_failed(st, kName)) return;
        QXTO2(R"(   from possible differences between upper and lower case)",
              R"(\n    letters).)", "", "", 0, 0, st);
        if (trace_failed(st, kName)) return;
        QXTO2(R"(\n NOTE that a Header Array file should not contain two such)",
              R"(\n  headers because results of reading data from such a file)", "", "", 0, 0,
              st);
        if (trace_failed(st, kName)) return;
        QXTO2(R"(   are unpredictable.)",
              R"(\n\n Details of such duplicate headers are displayed below.)", "", "", 0, 0, st);
        if (trace_failed(st, kName)) return;
        QXWRN("in", 1);
        st.set("W-Duplicate headers");
        none_found = false;
      }
      // The group heading and entry i wait for the first match, so headers without a duplicate
      // print nothing.
      if (first_of_i) {
        // Two blanks after "details": they come with the text.
        QXTO1(R"(\n\n **** Below are details%s)", "  of two (or more) identical headers. *** ",
              0, st);
        if (trace_failed(st, kName)) return;
        QXTO(R"(\n   POSITION ON FILE        HEADER\n)", st);
        if (trace_failed(st, kName)) return;
        detail(i);
        if (trace_failed(st, kName)) return;
        first_of_i = false;
      }
      detail(j);
      if (trace_failed(st, kName)) return;
    }
  }
  if (!none_found) {
    QXTO(R"(**** END OF WARNING about duplicate headers.  ********\n)", st);
    if (trace_failed(st, kName)) return;
  }
}

}  // namespace morvick
