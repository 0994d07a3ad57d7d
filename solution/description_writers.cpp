/*
 * Puts the description of a model's variables on a file: names, component counts, component lists,
 * arguments, labels and status letters. The header writers check the write type and their array
 * sizes, then either pass each array to PUTIV or PUTCV as a header ("ha") or write a name record
 * and its lists through the shared helpers ("4b"). KVWCVA packs the selected variables, renumbers
 * their sets through KVORDS if asked, and hands the packed arrays to WRVCAL and, for action 'b',
 * WRVCST. Errors travel in st, and the first failure ends the routine, so earlier headers may
 * already be on the file.
 */
#include "solution/description_writers.h"

#include <algorithm>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

// The 32-character text the "ha" long names show for a which-letter.
bool which_text(char which, std::string& text, std::string_view routine, Status& st) {
  // An unknown letter leaves text unchanged and returns false, so callers must stop before
  // building a long name from it. '?' is a valid letter that shows as blanks.
  switch (which) {
    case 'c': text = fixed("(condensed only)", 32); return true;
    case 'b': text = fixed("(condensed+backsolved)", 32); return true;
    case '?': text = std::string(32, ' '); return true;
    default:
      fail_internal(std::string("E-Unexpected WhichVar:") + which, routine, st);
      return false;
  }
}

}  // namespace

// The match is exact and case-sensitive: "HA" or "ha " fails. True means the type is good, and on
// false st already holds the error, so callers just return.
bool known_write_type(std::string_view write_type, std::string_view routine, Status& st) {
  if (write_type == "ha" || write_type == "4b") return true;
  fail_internal("E-Unexpected WriteType:" + fixed(write_type, 2), routine, st);
  return false;
}

bool write_header_record4(int32_t unit, std::string_view header, std::string_view routine,
                          Status& st) {
  // Fixing the length at 4 keeps the record at exactly four bytes even when the caller's header
  // text is shorter or longer.
  const std::string h = fixed(header, 4);
  // A nonzero result is the failure code; it is reported with QXWERR, and PERET then gets the name
  // of the calling routine.
  if (int32_t r = io::write_record(unit, {io::bytes_of(std::string_view(h))})) {
    QXWERR(unit, r, st);
    PERET(routine);
    return false;
  }
  return true;
}

// The record limit "mmrli" is fetched on each call, before anything is written. Like the other
// shared helpers this returns true for success, so callers chain them with && or stop on a false
// result.
bool write_int_list(int32_t unit, std::span<const int32_t> values, int32_t count,
                    std::string_view routine, Status& st) {
  int32_t limit = 0;
  QXBNF1("mmrli", limit, st);
  if (trace_failed(st, routine)) return false;
  WR1I1B(unit, dim_of(values.size()), values, 1, count, limit, kBlanks4, st);
  return !trace_failed(st, routine);
}

// Works as write_int_list does but takes its limit from "mmrlch", because the room a string needs
// depends on its width.
bool write_text_list(int32_t unit, TextArrayView values, int32_t count, std::string_view routine,
                     Status& st) {
  int32_t limit = 0;
  QXBNF1("mmrlch", limit, st);
  if (trace_failed(st, routine)) return false;
  WR1C1B(unit, dim_of(values.size()), values, 1, count, limit, kBlanks4, st);
  return !trace_failed(st, routine);
}

void WRVARS(int32_t unit, std::string_view write_type, char which, int32_t dim, int32_t n,
            TextArrayView names, std::span<const int32_t> counts, Status& st) {
  constexpr std::string_view kName = "WRVARS";
  if (!known_write_type(write_type, kName, st)) return;
  // The test for a negative dim must come first: cast to size_t, -1 would become a huge number.
  if (dim < 0 || names.size() < static_cast<std::size_t>(dim) ||
      counts.size() < static_cast<std::size_t>(dim))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // The letter in which is looked at only after this branch, so an unexpected letter fails an "ha"
  // call but goes unnoticed in "4b".
  if (write_type == "4b") {
    if (!write_header_record4(unit, "VARS", kName, st)) return;
    if (!write_text_list(unit, names.slice(0, static_cast<std::size_t>(dim)), n, kName, st))
      return;
    // The counts follow the names as a second list under the same VARS record; "4b" has no VNCP
    // record, so a reader must take the two lists in this order.
    write_int_list(unit, counts.first(static_cast<std::size_t>(dim)), n, kName, st);
    return;
  }
  std::string which_long;
  if (!which_text(which, which_long, kName, st)) return;
  // The pieces fill the long name exactly: 23 characters of text, 32 for the letter's text and 15
  // blanks make 70.
  PUTCV(unit, "VARS", names, dim, 1, n, 15,
        fixed("Names of the variables " + which_long + std::string(15, ' '), 70), st);
  if (trace_failed(st, kName)) return;
  PUTIV(unit, "VNCP", counts, dim, 1, n, 1,
        fixed("Number of components of variables at header VARS", 70), st);
  trace_failed(st, kName);
}

void WRPTR(int32_t unit, std::string_view header, std::string_view write_type,
           std::string_view long_name, int32_t n, int32_t dim_counts,
           std::span<const int32_t> counts, int32_t m, int32_t dim_positions,
           std::span<const int32_t> positions, Status& st) {
  constexpr std::string_view kName = "WRPTR";
  TSTLEI(m, dim_positions, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  // n is cast to size_t without a guard at the size check further down, so it has to be tested
  // against 1 before that point.
  TSTLEI(1, n, "E 1 120", st);
  if (trace_failed(st, kName)) return;
  TSTLEI(n, dim_counts, "E 1 130", st);
  if (trace_failed(st, kName)) return;
  if (!known_write_type(write_type, kName, st)) return;
  if (counts.size() < static_cast<std::size_t>(n) ||
      positions.size() < static_cast<std::size_t>(std::max(m, 0)))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // Both lists go under the one header record here, so no second header name is needed and the
  // clash test further down does not apply.
  if (write_type == "4b") {
    if (!write_header_record4(unit, header, kName, st)) return;
    if (!write_int_list(unit, counts.first(static_cast<std::size_t>(n)), n, kName, st)) return;
    write_int_list(unit, positions.first(static_cast<std::size_t>(m)), m, kName, st);
    return;
  }
  // The positions go under the header with "L" in place of its 4th
  // character; a header already ending in "L" would be written twice, so
  // it is refused before anything is written.
  const std::string h = fixed(header, 4);
  // "OREX" gives "OREL" and "ORND" gives "ORNL". Two headers that share their first three
  // characters would therefore share one list header.
  const std::string list_header = h.substr(0, 3) + "L";
  if (same_header(list_header, h)) return fail_internal("E-Headers must not agree", kName, st);
  PUTIV(unit, h, counts, dim_counts, 1, n, 1, fixed(long_name, 70), st);
  if (trace_failed(st, kName)) return;
  // "LIST for " takes 9 characters, so the caller's long name is cut or padded to 61 to make 70.
  PUTIV(unit, list_header, positions, dim_positions, 1, m, 1,
        fixed("LIST for " + fixed(long_name, 61), 70), st);
  trace_failed(st, kName);
}

// Packs the count and letters into a SetTableView, leaving its other fields at their defaults, and
// lets the other overload do the work.
void KVORDS(int32_t numst, std::string_view stpostsim, std::span<int32_t> numbers, Status& st) {
  KVORDS(SetTableView{.count = numst, .postsim_flags = {stpostsim.data(), stpostsim.size()}},
         numbers, st);
}

// Counts up over the "n" sets only, so the new numbers have no gaps: the letters "nyn" give 1, 0,
// 2. Entries of numbers beyond the set count are left as they were, and a bad letter stops the
// loop with the earlier entries already filled.
void KVORDS(const SetTableView& sets, std::span<int32_t> numbers, Status& st) {
  constexpr std::string_view kName = "KVORDS";
  const int32_t numst = sets.count;
  // A negative count is taken as 0 here, and the loop then does nothing.
  if (sets.postsim_flags.size() < static_cast<std::size_t>(std::max(numst, 0)) ||
      numbers.size() < static_cast<std::size_t>(std::max(numst, 0)))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  int32_t counter = 0;
  for (int32_t i = 0; i < numst; ++i) {
    const char c = sets.postsim_flags[static_cast<std::size_t>(i)];
    if (c == 'y') {
      numbers[static_cast<std::size_t>(i)] = 0;
    } else if (c == 'n') {
      numbers[static_cast<std::size_t>(i)] = ++counter;
    } else {
      return fail_internal(std::string("E-Unexpected STPOSTSIM: ") + c, kName, st);
    }
  }
}

void KVWCVA(char action, int32_t unit, std::string_view write_type, int32_t numvc,
            std::string_view vcstat, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstn, TextArrayView vclb, bool ignore_postsim, int32_t,
            int32_t numst, std::string_view stpostsim, Status& st) {
  // The unnamed integer argument plays no part; sizes are checked against the arrays themselves in
  // the overload called here.
  KVWCVA(action, unit, write_type, numvc, vcstat, vcnind, vcstn, vclb, ignore_postsim,
         SetTableView{.count = numst, .postsim_flags = {stpostsim.data(), stpostsim.size()}}, st);
}

// Works in three steps: count what is selected, copy it into packed local arrays, then renumber
// and write. The caller's arrays are not changed, and nothing is written until all the checks in
// this routine have passed.
void KVWCVA(char action, int32_t unit, std::string_view write_type, int32_t numvc,
            std::string_view vcstat, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstn, TextArrayView vclb, bool ignore_postsim,
            const SetTableView& sets, Status& st) {
  constexpr std::string_view kName = "KVWCVA";
  // The action doubles as the which-letter given to WRVCAL, but '?' is refused here although the
  // long names allow it.
  if (action != 'c' && action != 'b') return fail_internal("E-Unexpected ACTION", kName, st);
  const std::size_t nv = static_cast<std::size_t>(std::max(numvc, 0));
  if (vcstat.size() < nv || vcnind.size() < nv || vclb.size() < nv)
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // Action 'b' selects a superset of what 'c' does. A variable with any other status letter is
  // left out under both actions.
  auto selected = [&](std::size_t v) {
    const char c = vcstat[v];
    return c == 'c' || (action == 'b' && c == 'b');
  };
  // The sums are kept in 64 bits because many 32-bit counts added together could overflow 32 bits.
  int64_t nsel = 0, nargs = 0, all_args = 0;
  for (std::size_t v = 0; v < nv; ++v) {
    all_args += std::max(vcnind[v], 0);
    if (!selected(v)) continue;
    ++nsel;
    nargs += std::max(vcnind[v], 0);
  }
  // vcstn holds the arguments of every variable, selected or not, so its size is compared with
  // all_args rather than nargs.
  if (static_cast<int64_t>(vcstn.size()) < all_args)
    return fail_internal("E-Storage smaller than its declared size", kName, st);

  std::vector<int32_t> nind;
  // At least one entry is kept even when the selected variables have no arguments, so the declared
  // length later given to WRVCAL is never 0.
  std::vector<int32_t> stn(static_cast<std::size_t>(std::max<int64_t>(nargs, 1)), 0);
  TextArray labels(static_cast<std::size_t>(std::max<int64_t>(nsel, 1)), vclb.width());
  std::string status(static_cast<std::size_t>(std::max<int64_t>(nsel, 1)), ' ');
  nind.reserve(static_cast<std::size_t>(nsel));
  std::size_t pos = 0, copied = 0;
  // With counts 2, 1, 3, status "cbc" and action 'c', entries 0-1 of vcstn go to 0-1 of stn, entry
  // 2 is passed over, and entries 3-5 go to 2-4.
  for (std::size_t v = 0; v < nv; ++v) {
    const std::size_t k = static_cast<std::size_t>(std::max(vcnind[v], 0));
    if (selected(v)) {
      labels.assign(nind.size(), vclb[v]);
      status[nind.size()] = vcstat[v];
      nind.push_back(vcnind[v]);
      std::copy_n(vcstn.begin() + static_cast<std::ptrdiff_t>(pos), k,
                  stn.begin() + static_cast<std::ptrdiff_t>(copied));
      copied += k;
    }
    // The read position moves on for skipped variables too; otherwise the next selected one would
    // get their arguments.
    pos += k;
  }
  // The counting pass and the copying pass must agree, since the first one sized the arrays that
  // the second one filled.
  if (static_cast<int64_t>(copied) != nargs || static_cast<int64_t>(nind.size()) != nsel)
    return fail_internal("E-Count problem", kName, st);

  if (ignore_postsim) {
    const int32_t numst = sets.count;
    // KVORDS refuses an array shorter than the set count, so ord takes the larger of the count and
    // the number of letters.
    std::vector<int32_t> ord(
        static_cast<std::size_t>(std::max({dim_of(sets.postsim_flags.size()), numst, 1})), 0);
    KVORDS(sets, ord, st);
    if (trace_failed(st, kName)) return;
    for (std::size_t i = 0; i < copied; ++i) {
      const int32_t s = stn[i];
      // Set numbers are 1-based and are checked before they index ord. With letters "nyn", set 3
      // becomes 2 and set 2 becomes 0.
      if (s < 1 || s > numst) return fail_internal("E-Unexpected set number", kName, st);
      stn[i] = ord[static_cast<std::size_t>(s - 1)];
    }
  }
  // An empty selection is an error, caught before WRVCAL so that no headers for zero variables are
  // written.
  if (nsel == 0) return fail_internal("E-Unexpected TempNUMVC", kName, st);
  const int32_t n = static_cast<int32_t>(nsel);
  WRVCAL(unit, write_type, action, n, nind, dim_of(stn.size()), stn, labels, st);
  if (trace_failed(st, kName)) return;
  if (action == 'b') {
    // Only action 'b' mixes two status letters, so only then is the status written. It is packed
    // in the same order as the labels.
    WRVCST(unit, write_type, n, std::string_view(status).substr(0, nind.size()), st);
    trace_failed(st, kName);
  }
}

void WRVCAL(int32_t unit, std::string_view write_type, char which, int32_t n,
            std::span<const int32_t> vcnind, int32_t dim_args, std::span<const int32_t> vcstn,
            TextArrayView labels, Status& st) {
  constexpr std::string_view kName = "WRVCAL";
  if (!known_write_type(write_type, kName, st)) return;
  std::string which_long;
  // The letter is checked only for "ha", as "4b" has no long names to show it in.
  if (write_type == "ha" && !which_text(which, which_long, kName, st)) return;
  const std::size_t nv = static_cast<std::size_t>(std::max(n, 0));
  if (vcnind.size() < nv || labels.size() < nv)
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // Summed in 64 bits so that the comparison with dim_args works on the true total; only after the
  // checks is it narrowed to 32 bits.
  int64_t total = 0;
  for (std::size_t v = 0; v < nv; ++v) total += vcnind[v];
  TSTLEI(sat32(total), dim_args, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  if (total < 0 || vcstn.size() < static_cast<std::size_t>(total))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  const int32_t t = static_cast<int32_t>(total);
  if (write_type == "ha") {
    // The text before the letter's part has 43 characters, leaving 27 of its 32. The longest
    // letter text has 22 characters, so the cut drops only blanks.
    PUTIV(unit, "VCNA", vcnind, n, 1, n, 1,
          fixed("VCNIND - number of arguments for variables " + which_long.substr(0, 27), 70), st);
    if (trace_failed(st, kName)) return;
    PUTIV(unit, "VCAR", vcstn, dim_args, 1, t, 1,
          fixed("VCSTN - arguments for variables " + which_long + std::string(6, ' '), 70), st);
    if (trace_failed(st, kName)) return;
    PUTCV(unit, "VCLB", labels, n, 1, n, 80,
          fixed("VCLB - labelling information for variables " + which_long.substr(0, 27), 70),
          st);
    trace_failed(st, kName);
    return;
  }
  // The chain stops at the first failed write. Unlike the VARS counts, each of these lists has a
  // header record of its own.
  if (!write_header_record4(unit, "VCNA", kName, st) ||
      !write_int_list(unit, vcnind.first(nv), n, kName, st) ||
      !write_header_record4(unit, "VCAR", kName, st) ||
      !write_int_list(unit, vcstn.first(static_cast<std::size_t>(t)), t, kName, st) ||
      !write_header_record4(unit, "VCLB", kName, st))
    return;
  write_text_list(unit, labels.slice(0, nv), n, kName, st);
}

void WRVCST(int32_t unit, std::string_view write_type, int32_t n, std::string_view letters,
            Status& st) {
  constexpr std::string_view kName = "WRVCST";
  if (!known_write_type(write_type, kName, st)) return;
  const std::size_t nv = static_cast<std::size_t>(std::max(n, 0));
  if (letters.size() < nv)
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // Presents the letters as nv texts of width 1, so the ordinary text writers can take them;
  // letters beyond the first nv are ignored.
  const TextArrayView view(letters.data(), nv, 1);
  if (write_type == "ha") {
    PUTCV(unit, "VCST", view, n, 1, n, 1,
          fixed("VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]", 70), st);
    trace_failed(st, kName);
    return;
  }
  if (!write_header_record4(unit, "VCST", kName, st)) return;
  write_text_list(unit, view, n, kName, st);
}

}  // namespace morvick
