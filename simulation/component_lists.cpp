#include "simulation/component_lists.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "tables/components.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// The places among e[0..len-1] where an entry is not below the next,
// compiled for wide vectors where the processor has them: the count runs
// over every entry of a list as it is read.
__attribute__((target_clones("avx2", "default"))) uint32_t count_descents(const int32_t* e,
                                                                         int32_t len) {
  uint32_t d = 0;
  for (int32_t j = 0; j + 1 < len; ++j) d += e[j] >= e[j + 1] ? 1u : 0u;
  return d;
}


// Follows the entries of a list as they are read and tells whether every
// entry lies within its variable and each variable's entries are strictly
// increasing.  Each record is one pass that counts the places where an
// entry is not below the next; the only such places allowed are where one
// variable's entries end and the next one's begin.  Entries that increase
// lie within their variable when the first is at least 1 and the last at
// most its number of components.
struct EntryScan {
  std::span<const int32_t> counts;
  std::span<const int32_t> vncp;
  std::span<const int32_t> list;
  std::size_t v = 0;  // next variable
  int64_t left = 0;   // entries of the current variable still to come
  int32_t n = 0;      // its number of components
  int32_t previous = 0;
  bool any = false;  // an entry has been seen
  bool fine = true;

  // The next variable that owns entries; false when there is none.
  bool next_variable() {
    for (; v < counts.size(); ++v) {
      const int32_t k = counts[v];
      const int32_t size = vncp[v];
      if (k < 0 || k > size) fine = false;
      if (k > 0 && k < size) {
        left = k;
        n = size;
        ++v;
        return true;
      }
    }
    return false;
  }
  void look(int64_t first, int64_t count) {
    if (!fine || count <= 0) return;
    const int32_t* e = list.data() + first;
    int64_t descents = any && previous >= e[0] ? 1 : 0;
    descents += count_descents(e, static_cast<int32_t>(count));
    for (int64_t i = 0; i < count;) {
      if (left == 0) {
        if (!next_variable()) {
          fine = false;
          return;
        }
        // A new variable begins at i: a descent before it is allowed.
        if (e[i] < 1) fine = false;
        if ((i > 0 || any) && (i > 0 ? e[i - 1] : previous) >= e[i]) --descents;
      }
      const int64_t m = std::min(left, count - i);
      if (e[i + m - 1] > n) fine = false;
      left -= m;
      i += m;
    }
    if (descents != 0) fine = false;
    previous = e[count - 1];
    any = true;
  }
  // No variable is left owing entries.
  bool finished() {
    if (left != 0) return false;
    while (next_variable()) {
      if (left != 0) return false;
    }
    return fine;
  }
};

}  // namespace

void start_pointer_list(std::span<const int32_t> vncp, int32_t nvar, std::span<int32_t> list) {
  int64_t o = 0;
  for (int32_t v = 0; v < nvar; ++v) {
    list[static_cast<std::size_t>(v)] = static_cast<int32_t>(o);
    o += vncp[static_cast<std::size_t>(v)];
  }
}

// Byte counters over runs short enough not to wrap, added up after each
// run, in vectors as wide as the processor has.
__attribute__((target_clones("avx2", "default"))) int64_t count_marked(const char* f, int64_t n,
                                                                      char mark) {
  constexpr int64_t kRun = 255;
  int64_t total = 0;
  for (int64_t at = 0; at < n; at += kRun) {
    const int64_t len = std::min(kRun, n - at);
    uint8_t run = 0;
    for (int64_t j = 0; j < len; ++j) run = static_cast<uint8_t>(run + (f[at + j] == mark ? 1 : 0));
    total += run;
  }
  return total;
}

// ---------------------------------------------------------------- forms

void SSLTC(char mark, char clear, std::span<const int32_t> counts, std::span<const int32_t> list,
           std::span<const int32_t> vncp, int32_t npos, int32_t nvar, int32_t start,
           std::string& flags, Status& st) {
  SSLTC2(false, mark, clear, counts, list, vncp, npos, nvar, start, flags, st);
  trace_failed(st, "SSLTC");
}

void SSCTL(char mark, int32_t start, std::string_view flags, int32_t nvar,
           std::span<const int32_t> vncp, int32_t count_offset, std::span<const int32_t> expected,
           int32_t list_dim, std::string_view dim_name, int32_t list_base, std::span<int32_t> list,
           int32_t& added, Status& st) {
  constexpr std::string_view me = "SSCTL";
  added = 0;
  int64_t p = start;  // 1-based position of the variable's first flag
  const int64_t room = std::min<int64_t>(list_dim, static_cast<int64_t>(list.size()));
  for (int32_t v = 1; v <= nvar; ++v) {
    const int32_t n = vncp[static_cast<std::size_t>(v - 1)];
    if (n <= 0) continue;
    if (p < 1 || p + n - 1 > static_cast<int64_t>(flags.size()))
      return fail_internal("E-Flag string shorter than its components", me, st);
    const char* f = flags.data() + (p - 1);
    const int64_t k = count_marked(f, n, mark);
    if (k > 0 && k < n) {
      const int64_t base = int64_t{list_base} + added;
      if (base + k > room) {
        INCPAR(sat32(base + k), sat32(room), dim_name, st);
        trace_failed(st, me);
        return;
      }
      // Each number is stored and kept by moving past it only when its
      // flag is set: no branch that flags set at random would mislead.
      // The walk ends at the k-th marked flag, so nothing is stored past
      // the k places checked above.
      int32_t* out = list.data() + base;
      int32_t* const end = out + k;
      for (int32_t c = 1; c <= n && out < end; ++c) {
        *out = c;
        out += f[c - 1] == mark ? 1 : 0;
      }
      added = static_cast<int32_t>(added + k);
    }
    const int64_t at = int64_t{count_offset} + v;
    if (at < 1 || at > static_cast<int64_t>(expected.size()) ||
        expected[static_cast<std::size_t>(at - 1)] != k)
      return fail_internal("E-Count mismatch", me, st);
    p += n;
  }
}

void EQPTR(int32_t nvar, std::span<const int32_t> counts, int32_t nlist,
           std::span<const int32_t> list, std::span<int32_t> target_counts, int32_t& target_nlist,
           std::span<int32_t> target_list) {
  const std::size_t nv =
      std::min({static_cast<std::size_t>(std::max(nvar, 0)), counts.size(), target_counts.size()});
  std::copy_n(counts.begin(), nv, target_counts.begin());
  const std::size_t nl =
      std::min({static_cast<std::size_t>(std::max(nlist, 0)), list.size(), target_list.size()});
  std::copy_n(list.begin(), nl, target_list.begin());
  target_nlist = nlist;
}

void ZROPTR(int32_t nvar, std::span<int32_t> counts, int32_t& nlist) {
  std::fill_n(counts.begin(), std::min(static_cast<std::size_t>(std::max(nvar, 0)), counts.size()),
              0);
  nlist = 0;
}

// ---------------------------------------------------------------- RPTRD

namespace {

constexpr std::string_view kRptrd = "RPTRD";

// What RPTRD reads: the counts of nvar variables (of vncp components each)
// and the list of the partly listed ones, at header (and its "L" partner).
struct PointerListRead {
  int32_t unit;
  std::string_view header;
  int32_t nvar;
  std::span<const int32_t> vncp;
  std::span<int32_t> counts;
  int32_t& nlist;
  int32_t list_dim;
  std::string_view dim_name;
  std::span<int32_t> list;
};

// The "4b" records (positioned at the header): the counts, then the list;
// fine when every list entry is known to need no message.
bool read_binary_lists(const PointerListRead& r, std::string& work, bool& fine, Status& st) {
  // The chunk records of both arrays carry a blank prefix.
  char prefix[4] = {' ', ' ', ' ', ' '};
  const int32_t got_prefix = io::read_record(r.unit, {io::bytes_into(prefix)});
  if (got_prefix != 0) {
    QXRERR(r.unit, got_prefix, st);
    PERET(kRptrd);
    return false;
  }
  io::backspace(r.unit);
  if (std::string_view(prefix, 4) != "    ") {
    fail_internal("E-FILPB/TFILPB problem", kRptrd, st);
    return false;
  }
  int32_t got = 0;
  RD1I1B(r.unit, r.nvar, r.counts, 1, got, "    ", work, st);
  if (trace_failed(st, kRptrd)) return false;
  TSTEQI(got, r.nvar, "E 2 150", st);
  if (trace_failed(st, kRptrd)) return false;
  if (r.list_dim >= 1) {
    // Each record's entries are looked at while they are in the cache;
    // only a list where something is to be said is walked again later.
    EntryScan scan{r.counts.first(static_cast<std::size_t>(r.nvar)), r.vncp, r.list};
    const ChunkObserver placed = [&scan](int64_t first, int64_t count) {
      scan.look(first, count);
    };
    R1I1BD(r.unit, r.list_dim, r.dim_name, r.list, 1, r.nlist, "    ", work, st, &placed);
    fine = scan.fine && scan.finished();
  } else {
    // No room at all: the records must hold no entries.
    int32_t one = 0;
    std::array<int32_t, 1> none{};
    R1I1BD(r.unit, 1, r.dim_name, none, 1, one, "    ", work, st);
    if (!st.failed() && one > 0) INCPAR(one, r.list_dim, r.dim_name, st);
    r.nlist = one;
  }
  return !trace_failed(st, kRptrd);
}

// The Header Array arrays: the counts at the header, the list at the
// header with "L" as its fourth letter.
bool read_array_lists(const PointerListRead& r, Status& st) {
  // The header search starts at the header just found, so that it never
  // walks the rest of the file: a file may hold plain records after its
  // headers (the shock values of the shock work file).
  QXBSP(r.unit, 1, st);
  if (trace_failed(st, kRptrd)) return false;
  std::string long_name(70, ' ');
  GETIMC(r.unit, r.header, r.counts, r.nvar, 1, r.nvar, 1, long_name, st);
  if (trace_failed(st, kRptrd)) return false;
  std::string list_header(r.header);
  if (list_header.size() >= 4) list_header[3] = 'L';
  int32_t ncols = 0;
  if (r.list_dim >= 1) {
    GETIVN(r.unit, list_header, r.list, r.list_dim, 1, r.nlist, ncols, long_name, st);
  } else {
    std::array<int32_t, 1> none{};
    GETIVN(r.unit, list_header, none, 0, 1, r.nlist, ncols, long_name, st);
  }
  if (trace_failed(st, kRptrd)) return false;
  if (ncols != 1 && r.nlist > 0) {
    fail_internal("E-Expect NCREAD=1", kRptrd, st);
    return false;
  }
  return true;
}

// Every count lies between 0 and the variable's components.
bool counts_in_range(const PointerListRead& r, Status& st) {
  for (int32_t v = 0; v < r.nvar; ++v) {
    const int32_t k = r.counts[static_cast<std::size_t>(v)];
    const int32_t n = r.vncp[static_cast<std::size_t>(v)];
    if (k >= 0 && k <= n) continue;
    TSTLEI(0, k, "E 2 210", st);
    if (trace_failed(st, kRptrd)) return false;
    TSTLEI(k, n, "E 2 220", st);
    if (trace_failed(st, kRptrd)) return false;
  }
  return true;
}

// The k entries e of variable v (n components): each a component, and
// warned about where they are not increasing.
bool check_entries(int32_t v, const int32_t* e, int32_t k, int32_t n, Status& st) {
  for (int32_t j = 0; j < k; ++j) {
    const int32_t c = e[j];
    if (c < 1 || c > n) {
      TSTLEI(1, c, "E 2 230", st);
      if (trace_failed(st, kRptrd)) return false;
      TSTLEI(c, n, "E 2 240", st);
      if (trace_failed(st, kRptrd)) return false;
    }
    if (j + 1 < k && c >= e[j + 1]) {
      QXTOG('t', 0, R"(\n \%\%WARNING IN %t)", R"( Components in list for variable number  %i)",
            R"(\x)", kRptrd, "", "", v, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kRptrd)) return false;
      QXTO(R"( are not in strictly increasing order.)", st);
      if (trace_failed(st, kRptrd)) return false;
      QXTO1(R"( When J= %i)", "", j + 1, st);
      if (trace_failed(st, kRptrd)) return false;
      QXTO2I(R"( N3= %i and N4= %i\n)", R"(\x)", c, e[j + 1], st);
      if (trace_failed(st, kRptrd)) return false;
      QXWRN("in", 1);
      st.set("W-Components not in increasing order");
    }
  }
  return true;
}

// The list holds the entries of the partly listed variables, in order
// (each checked unless fine), and nothing more.
void check_lists(const PointerListRead& r, bool fine, Status& st) {
  int64_t q = 0;
  for (int32_t v = 1; v <= r.nvar; ++v) {
    const int32_t k = r.counts[static_cast<std::size_t>(v - 1)];
    const int32_t n = r.vncp[static_cast<std::size_t>(v - 1)];
    if (k <= 0 || k >= n) continue;
    if (fine) {
      q += k;
      continue;
    }
    TSTLEI(sat32(q + k), r.nlist, "E 4 230", st);
    if (trace_failed(st, kRptrd)) return;
    const int32_t* e = r.list.data() + q;
    // A pass without branches finds whether anything is to be said; the
    // entries are then walked one by one only for a variable that has.
    int32_t out_of_range = 0, unordered = 0;
    for (int32_t j = 0; j < k; ++j) out_of_range |= static_cast<int32_t>(e[j] < 1) | (e[j] > n);
    for (int32_t j = 0; j + 1 < k; ++j) unordered |= static_cast<int32_t>(e[j] >= e[j + 1]);
    if ((out_of_range | unordered) != 0 && !check_entries(v, e, k, n, st)) return;
    q += k;
  }
  TSTEQI(sat32(q), r.nlist, "E 4 240", st);
  trace_failed(st, kRptrd);
}

}  // namespace

void RPTRD(int32_t unit, std::string_view header, bool type_given, std::string_view read_type,
           int32_t nvar, std::span<const int32_t> vncp, std::span<int32_t> counts, int32_t& nlist,
           int32_t list_dim, std::string_view dim_name, std::span<int32_t> list, Status& st) {
  constexpr std::string_view me = kRptrd;
  TSTLEI(1, nvar, "E 1 110", st);
  if (trace_failed(st, me)) return;
  if (static_cast<std::size_t>(nvar) > counts.size() ||
      static_cast<std::size_t>(nvar) > vncp.size() ||
      static_cast<std::size_t>(std::max(list_dim, 0)) > list.size())
    return fail_internal("E-Arrays smaller than NVAR or the list dimension", me, st);
  // The write type is read first: reading it rewinds the file.
  std::string type(2, ' ');
  if (type_given) {
    fassign(type, read_type);
  } else {
    QXFLWT("rd", unit, type, st);
    if (trace_failed(st, me)) return;
  }
  std::string work(4, ' ');
  POSFIL(unit, header, work, st);
  if (trace_failed(st, me)) return;

  nlist = 0;
  const PointerListRead r{unit, header, nvar, vncp, counts, nlist, list_dim, dim_name, list};
  bool fine = false;  // the entries are known to need no message
  if (type == "4b") {
    if (!read_binary_lists(r, work, fine, st)) return;
  } else if (type == "ha") {
    if (!read_array_lists(r, st)) return;
  } else {
    return fail_internal("E-Unexpected ReadType:" + std::string(type), me, st);
  }
  TSTLEI(nlist, list_dim, "E 3 160", st);
  if (trace_failed(st, me)) return;
  if (!counts_in_range(r, st)) return;
  check_lists(r, fine, st);
}

// ---------------------------------------------------------------- CLCMPA

void CLCMPA(std::string_view name, int32_t narg, std::span<const int32_t> arg_sets,
            TextArrayView arg_texts, int32_t nvar, TextArrayView names, const ArgumentTables& t,
            int32_t list_dim, std::string_view dim_name, int32_t list_base, std::span<int32_t> list,
            int32_t& added, bool second_table, TextArrayView second_names, bool& ok,
            bool& increasing, Status& st) {
  constexpr std::string_view me = "CLCMPA";
  ok = false;
  increasing = true;
  added = 0;
  if (narg > 7) return fail_internal("E-XMMARG too small", me, st);
  auto user_error = [&]() {
    bool recovery = false;
    QXREC(recovery, st);
    if (trace_failed(st, me)) return;
    if (!recovery) fail_traced("E-Unexpected input in non-recovery mode", me, st);
  };
  const std::string_view given = sig(name);
  bool found = false;
  int32_t v = 0;
  GICFD(given, nvar, names, 1, nvar, found, v, st);
  if (trace_failed(st, me)) return;
  if (!found && second_table) {
    GICFD(given, nvar, second_names, 1, nvar, found, v, st);
    if (trace_failed(st, me)) return;
  }
  if (!found) {
    QXTO1(R"(\n Unknown variable '%t'.)", given, 0, st);
    if (trace_failed(st, me)) return;
    return user_error();
  }
  const std::string_view vname = sig(names[static_cast<std::size_t>(v - 1)]);
  const int32_t nind = t.vcnind[static_cast<std::size_t>(v - 1)];
  if (nind != narg) {
    QXTOG('t', 0, R"(\n Expected %i arguments for variable '%t',)", R"( but found %i.)", R"(\x)",
          vname, "", "", nind, narg, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    return user_error();
  }
  // Per argument: the positions in the required set it ranges over.
  std::array<std::vector<int32_t>, 7> positions;
  Extents7 sizes{1, 1, 1, 1, 1, 1, 1};
  std::vector<int32_t> chain(static_cast<std::size_t>(std::max(t.sets.subset_count, 1)));
  std::span<const int32_t> required_sets;
  if (!t.argument_sets(v, required_sets) || dim_of(required_sets.size()) != narg)
    return fail_internal("E-Unexpected argument set", me, st);
  for (int32_t k = 1; k <= narg; ++k) {
    const int32_t required = required_sets[at(k)];
    if (!t.sets.valid(required) || static_cast<std::size_t>(required) > t.sets.sizes.size())
      return fail_internal("E-Unexpected argument set", me, st);
    const int32_t size = t.sets.size(required);
    sizes[static_cast<std::size_t>(k - 1)] = size;
    const std::string_view required_name = sig(t.sets.name(required));
    std::vector<int32_t>& pos = positions[static_cast<std::size_t>(k - 1)];
    const int32_t a = arg_sets[static_cast<std::size_t>(k - 1)];
    if (a > 0) {
      bool subset = false;
      int32_t level = 0;
      if (a <= t.sets.count) {
        KRSMIS(a, required, false, t.sets, subset, level, static_cast<int32_t>(chain.size()),
               "chain in CLCMPA", 0, chain, st);
        if (trace_failed(st, me)) return;
      }
      if (!subset) {
        QXTOG('t', 0, R"(\n Argument number %i of variable '%t' is '%t'.)",
              R"(\n  This is not a subset of the required set '%t'.)", R"(\x)", vname,
              a <= t.sets.count ? sig(t.sets.name(a)) : "?", required_name,
              k, 0, 0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
        return user_error();
      }
      const int32_t own = t.sets.size(a);
      pos.resize(static_cast<std::size_t>(std::max(own, 0)));
      const std::array<int32_t, 1> argset{a};
      const std::array<int32_t, 1> fixed{0};
      const std::array<int32_t, 1> chain_start{0};
      for (int32_t i = 1; i <= own; ++i) {
        int32_t r = i;
        if (level > 0) {
          CLCMA1(i, 1, t.sets, 1, argset, fixed, chain_start, level, chain, r, st);
          if (trace_failed(st, me)) return;
          if (r < 1 || r > size) return fail_internal("E-Bad SSMP POS", me, st);
        }
        pos[static_cast<std::size_t>(i - 1)] = r;
      }
    } else if (a == 0) {
      const std::string_view element = sig(arg_texts[static_cast<std::size_t>(k - 1)]);
      int32_t at = 0;
      for (int32_t i = 1; i <= size && at == 0; ++i) {
        bool equal = false;
        ICCEQ2(element, t.sets.element_at(t.sets.position(required, i)), equal, st);
        if (trace_failed(st, me)) return;
        if (equal) at = i;
      }
      if (at == 0) {
        QXTOG('t', 0, R"(\n Argument number %i of variable '%t' is '"%t"'.)",
              R"(\n  This is not an element of the required set '%t'.)", R"(\x)", vname, element,
              required_name, k, 0, 0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
        return user_error();
      }
      pos.assign(1, at);
    } else {
      return fail_internal("E-Unexpected ARG value", me, st);
    }
  }
  // Every combination, argument 1 fastest.
  int64_t total = narg == 0 ? 1 : 1;
  std::array<int64_t, 7> stride{};
  int64_t s = 1;
  for (int32_t k = 0; k < narg; ++k) {
    total *= static_cast<int64_t>(positions[static_cast<std::size_t>(k)].size());
    stride[static_cast<std::size_t>(k)] = s;
    s *= sizes[static_cast<std::size_t>(k)];
  }
  const int64_t room = std::min<int64_t>(list_dim, static_cast<int64_t>(list.size()));
  if (int64_t{list_base} + total > room) {
    INCPAR(sat32(int64_t{list_base} + total), sat32(room), dim_name, st);
    trace_failed(st, me);
    return;
  }
  std::array<std::size_t, 7> at{};
  int32_t* out = list.data() + list_base;
  int64_t previous = 0;
  for (int64_t n = 0; n < total; ++n) {
    int64_t c = 1;
    for (int32_t k = 0; k < narg; ++k)
      c += (positions[static_cast<std::size_t>(k)][at[static_cast<std::size_t>(k)]] - 1) *
           stride[static_cast<std::size_t>(k)];
    if (n > 0 && c <= previous) increasing = false;
    previous = c;
    out[n] = static_cast<int32_t>(c);
    for (int32_t k = 0; k < narg; ++k) {
      if (++at[static_cast<std::size_t>(k)] < positions[static_cast<std::size_t>(k)].size()) break;
      at[static_cast<std::size_t>(k)] = 0;
    }
  }
  added = static_cast<int32_t>(total);
  ok = true;
}

}  // namespace morvick
