#include "extra/element_arguments.h"

#include <algorithm>
#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "statements/postsim_flags.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// Whether record `record` of the EL2 file holds `name` (12 characters).
bool holds(int32_t record, std::string_view name, Status& st) {
  std::string text(12, ' ');
  KRGTRC(extra_checking().ELTUN, record, text, st);
  if (st.failed()) return false;
  bool equal = false;
  ICCHEQ(name, text, equal, st);
  return equal;
}

// The first name "S@..." for the element that no set 1..n-1 has: the
// element's first 10 characters (other than letters, digits, "_" and "@"
// made "_"), then with a counter over the last places of 7 characters.
void new_set_name(std::string_view element, int32_t n, std::string& name, Status& st) {
  std::string stem = "S@";
  for (char ch : element.substr(0, std::min<std::size_t>(element.size(), 10))) {
    const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9') || ch == '_' || ch == '@';
    stem += kept ? ch : '_';
  }
  const ZXINC5& z = zxinc5();
  const auto used = [&](const std::string& candidate, Status& s) {
    bool found = false;
    int32_t k = 0;
    GICFD(candidate, z.MMNST, z.STNM, 1, n - 1, found, k, s);
    return found;
  };
  bool taken = used(stem, st);
  if (st.failed()) return;
  if (!taken) {
    name = stem;
    return;
  }
  std::string base = stem.substr(0, std::min<std::size_t>(stem.size(), 7));
  base.resize(7, '_');
  for (int32_t k = 1; k <= 99999; ++k) {
    std::string digits(6, ' ');
    int32_t count = 0;
    QXPITC(k, digits, count, st);
    if (st.failed()) return;
    std::string candidate = base;
    candidate.replace(7 - static_cast<std::size_t>(count), static_cast<std::size_t>(count),
                      digits.substr(0, static_cast<std::size_t>(count)));
    taken = used(candidate, st);
    if (st.failed()) return;
    if (!taken) {
      name = candidate;
      return;
    }
  }
  QXTO(" Too many elements of run-time sets used in KOVRA Input file", st);
  if (st.failed()) return;
  st.set("E - Element set names exhausted");
  PERETM("KRSCEN", st);
}

constexpr std::string_view kElementName = "KRSCEN";

// An element of a set whose elements are fixed: its number in the set, or
// the refusal.
void fixed_element(std::string_view name12, int32_t s, int32_t& element, int32_t& result_set,
                   int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  for (int32_t j = 0; j < z.SZUB[at(s)]; ++j) {
    const bool equal = holds(z.ELAD[at(s)] + j, name12, st);
    if (trace_failed(st, kElementName)) return;
    if (equal) {
      element = j + 1;
      result_set = s;
      return;
    }
  }
  error_at(/*semantic=*/true, position,
           {.piece1 = " Expected an element of the set '%t'.", .text1 = sig(z.STNM[at(s)])}, st);
  trace_failed(st, kElementName);
}

// Whether the elements of set s are known at run time (its element code
// one of "r=EpRF"); intertemporal and undeclared elements are refused, any
// other code is an internal error.
bool known_at_run_time(char code, int32_t s, int64_t position, Status& st) {
  const ZXINC5& z = zxinc5();
  if (code == 'i') {
    error_at(/*semantic=*/true, position,
             {.piece1 = " Intertemporal elements of intertemporal sets are not",
              .piece2 = R"(\n  allowed as arguments.)"},
             st);
    if (trace_failed(st, kElementName)) return false;
    QXMANREF_MANREFTT("qxd2.4.2.4", "[See Section 4.2.4 of QXD-2.]", st);
    trace_failed(st, kElementName);
    return false;
  }
  if (code == 'u') {
    error_at(
        /*semantic=*/true, position,
        {.piece1 = " No elements of the set '%t' have been declared.", .text1 = sig(z.STNM[at(s)])},
        st);
    trace_failed(st, kElementName);
    return false;
  }
  if (std::string_view("r=EpRF").find(code) != std::string_view::npos) return true;
  QXTO1(R"(EXSETN=%i, stnam(exsetn)="%t")", sig(z.STNM[at(s)]), s, st);
  if (trace_failed(st, kElementName)) return false;
  const char shown[1] = {code};
  QXTO1(R"(\n \%\% STELST(EXSETN)=%t)", std::string_view(shown, 1), 0, st);
  if (trace_failed(st, kElementName)) return false;
  st.set("E-Unexpected STELST");
  QXPGER(0);
  PERETM(kElementName, st);
  return false;
}

// The sets of one fixed element that may stand for a run-time element:
// outside post-simulation statements, not post-simulation sets.
bool one_element_sets(char current_postsim, std::vector<int32_t>& candidates, Status& st) {
  const ZXINC5& z = zxinc5();
  for (int32_t c = 1; c <= z.NUMST; ++c) {
    if (z.STELST[at(c)] != 'f' || z.SZUB[at(c)] != 1) continue;
    if (current_postsim == 'n') {
      char letter = ' ';
      KRSSTP(c, letter, st);
      if (trace_failed(st, kElementName)) return false;
      if (letter == 'y') continue;
    }
    candidates.push_back(c);
  }
  return true;
}

// The first candidate that is a subset of s and holds the element; 0 when
// none (or on failure, status set and traced).
int32_t subset_holding(const std::vector<int32_t>& candidates, int32_t s,
                       std::string_view name12, char current_postsim, Status& st) {
  const ZXINC5& z = zxinc5();
  std::vector<int32_t> chain(static_cast<std::size_t>(std::max(200, z.NUMSS)));
  for (int32_t c : candidates) {
    bool found = false;
    int32_t level = 0;
    KRSMIS(c, s, /*honour_postsim=*/current_postsim == 'n', model_set_view(), found, level,
           static_cast<int32_t>(chain.size()), "MSSDEC declared locally in KRSCEN",
           /*offset=*/0, chain, st);
    if (trace_failed(st, kElementName)) return 0;
    if (!found) continue;
    const bool equal = holds(z.ELAD[at(c)], name12, st);
    if (trace_failed(st, kElementName)) return 0;
    if (equal) return c;
  }
  return 0;
}

// The first candidate that holds the element; 0 when none (or on failure).
int32_t set_holding(const std::vector<int32_t>& candidates, std::string_view name12,
                    Status& st) {
  const ZXINC5& z = zxinc5();
  for (int32_t c : candidates) {
    const bool equal = holds(z.ELAD[at(c)], name12, st);
    if (trace_failed(st, kElementName)) return 0;
    if (equal) return c;
  }
  return 0;
}

// A new set of the one element, like s in type, its name written on the
// element file; its number (0 on failure).
int32_t new_element_set(std::string_view name, std::string_view name12, int32_t s,
                        char current_postsim, Status& st) {
  ZXINC5& z = zxinc5();
  INCPAR(z.NUMST + 1, z.MMNST, "MMNST", st);
  if (trace_failed(st, kElementName)) return 0;
  INCPAR(z.NUMIG + 1, z.MMNIG, "MMNIG", st);
  if (trace_failed(st, kElementName)) return 0;
  KVTPEI& e = kvtpei();
  KRPTRC(extra_checking().ELTUN, e.NEL + 1, name12, st);
  if (trace_failed(st, kElementName)) return 0;
  const int32_t n = ++z.NUMST;
  ++e.NEL;
  ++z.NUMIG;
  const std::size_t k = at(n);
  z.STELST[k] = 'f';
  z.SZUB[k] = 1;
  z.SSZ[k] = 1;
  z.STTP[k] = z.STTP[at(s)];
  z.ELAD[k] = e.NEL;
  z.STELFN[k] = 0;
  z.STELHD.assign(k, "");
  z.STISCN[k] = -1;
  z.STIECN[k] = -1;
  z.STISIN[k] = 0;
  z.STIEIN[k] = 0;
  z.STISTM.assign(k, "");
  z.STPOSTSIM[k] = current_postsim;
  std::string set_name;
  new_set_name(sig(name), n, set_name, st);
  if (trace_failed(st, kElementName)) return 0;
  z.STNM.assign(k, set_name);
  z.STLB.assign(k, "Set " + fixed(set_name, 12) + "for element " + std::string(name));
  z.IGTP.assign(at(z.NUMIG), "st");
  return n;
}

// The declaration that set `chosen` is a subset of s.
void declare_subset(int32_t chosen, int32_t s, char current_postsim, Status& st) {
  ZXINC5& z = zxinc5();
  INCPAR(z.NUMSS + 1, z.MMNSS, "MMNSS", st);
  if (trace_failed(st, kElementName)) return;
  INCPAR(z.NUMIG + 1, z.MMNIG, "MMNIG", st);
  if (trace_failed(st, kElementName)) return;
  const std::size_t d = at(++z.NUMSS);
  ++z.NUMIG;
  z.SSLTSN[d] = chosen;
  z.SSBGSN[d] = s;
  z.SSENHD.assign(d, "");
  z.SSENFN[d] = 0;
  z.SSPOSTSIM[d] = current_postsim;
  z.IGTP.assign(at(z.NUMIG), "ss");
}

}  // namespace

void KRSCEN(std::string_view name, int32_t s, int32_t& element, int32_t& result_set,
            char current_postsim, int64_t position, Status& st) {
  element = 0;
  result_set = 0;
  const ZXINC5& z = zxinc5();
  const std::string name12 = fixed(sig(name), 12);
  const char code = z.STELST[at(s)];
  if (code == 'f') return fixed_element(name12, s, element, result_set, position, st);
  if (!known_at_run_time(code, s, position, st)) return;
  // Elements known only at run time: a set of one element stands for it,
  // found among the subsets of s, among the other sets, or made new.
  std::vector<int32_t> candidates;
  if (!one_element_sets(current_postsim, candidates, st)) return;
  if (const int32_t c = subset_holding(candidates, s, name12, current_postsim, st); c > 0) {
    element = 1;
    result_set = c;
    return;
  }
  if (st.failed()) return;
  int32_t chosen = set_holding(candidates, name12, st);
  if (st.failed()) return;
  if (chosen == 0) {
    chosen = new_element_set(name, name12, s, current_postsim, st);
    if (st.failed()) return;
  }
  declare_subset(chosen, s, current_postsim, st);
  if (st.failed()) return;
  element = 1;
  result_set = chosen;
}

}  // namespace morvick
