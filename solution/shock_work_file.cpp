/*
 * Checks the three pointer lists and the shock values against the component counts, then writes
 * them to the caller's unit in a fixed sequence. Every check comes before the first write, so
 * refused input leaves the unit untouched. The checks also store each list's entry count, which
 * the writing loop uses later. A failure is left in st, and the writing stops at the first step
 * that fails.
 */
#include "solution/shock_work_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "runenv/error_reports.h"
#include "runenv/run_control.h"
#include "solution/description_writers.h"

namespace morvick {

namespace {

constexpr std::string_view kMe = "write_shock_work_file";

// The list entries the counts call for: a count equal to the variable's
// components adds none.
bool consistent(std::span<const int32_t> ncp, const ShockWorkList& l, int64_t& entries) {
  if (l.counts.size() != ncp.size()) return false;
  entries = 0;
  for (std::size_t v = 0; v < ncp.size(); ++v) {
    const int32_t c = l.counts[v];
    if (c < 0 || c > ncp[v]) return false;
    // With ncp {3, 2, 4} and counts {3, 1, 2} the sum is 1 + 2 = 3, so the list must hold at least
    // 3 entries.
    if (c < ncp[v]) entries += c;
  }
  return entries <= static_cast<int64_t>(l.list.size());
}

}  // namespace

void write_shock_work_file(int32_t unit, const ShockWorkFile& swk, Status& st) {
  struct Header {
    std::string_view name;
    std::string_view long_name;
    const ShockWorkList& list;
    int64_t entries = 0;
  };
  std::array<Header, 3> headers{{{"OREX", "Exogenous components", swk.exogenous},
                                 {"ORND", "Endogenous components", swk.endogenous},
                                 {"SHCK", "Shocked components", swk.shocked}}};
  int64_t shocked_total = 0;
  // Unlike entries, this total includes variables shocked in full, because each shocked component
  // has its own value: ncp {3, 2} with counts {3, 1} needs 4 shocks but one list entry.
  for (const int32_t c : swk.shocked.counts) shocked_total += c;
  for (Header& h : headers)
    if (!consistent(swk.ncp, h.list, h.entries))
      return fail_internal("E-Shock work lists inconsistent", kMe, st);
  if (shocked_total != static_cast<int64_t>(swk.shocks.size()))
    return fail_internal("E-Shock work lists inconsistent", kMe, st);

  // The file's write type first, so that every reader takes it as a
  // Header Array file.
  std::string write_type = "ha";
  QXFLWT("wr", unit, write_type, st);
  if (trace_failed(st, kMe)) return;
  const auto n = static_cast<int32_t>(swk.ncp.size());
  // Stands in for an empty span, so that the array size passed to WRPTR is at least 1 while n or m
  // still says 0.
  const std::array<int32_t, 1> no_entries{};
  for (const Header& h : headers) {
    const auto m = static_cast<int32_t>(h.entries);
    const std::span<const int32_t> counts = n > 0 ? h.list.counts : no_entries;
    // The check lets a list be longer than its counts need; the surplus is cut off here.
    const std::span<const int32_t> list = m > 0 ? h.list.list.first(h.entries) : no_entries;
    WRPTR(unit, h.name, "ha", h.long_name, n, static_cast<int32_t>(counts.size()), counts, m,
          static_cast<int32_t>(list.size()), list, st);
    if (trace_failed(st, kMe)) return;
  }
  const std::array<float, 1> u{swk.u_parameter};
  PUTRV(unit, "UVAL", u, 1, 1, 1, 1, "Value of Harwell U parameter", st);
  if (trace_failed(st, kMe)) return;
  int32_t limit = 0;
  QXBNF1("mmrlr", limit, st);
  if (trace_failed(st, kMe)) return;
  const auto total = static_cast<int32_t>(swk.shocks.size());
  const std::array<float, 1> none{};
  const std::span<const float> values = total > 0 ? swk.shocks : std::span<const float>(none);
  // Both markers are written even without shocks; the range is then 1 to 0 over the one-element
  // array none.
  for (const std::string_view marker : {"SHOC", "SHCI"}) {
    if (!write_header_record4(unit, marker, kMe, st)) return;
    WR1R1B(unit, std::max(total, 1), values, 1, total, limit, "    ", st);
    if (trace_failed(st, kMe)) return;
  }
}

}  // namespace morvick
