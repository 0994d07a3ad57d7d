/*
 * Recovers from a Solution file which condensed variables it holds and how their components split
 * into exogenous and endogenous. The file keeps two numberings: VCNM and VCS0 cover every
 * variable, while the counts from rdvars and the OREX lists cover just those of status c or b, so
 * RDENSL joins the two with a pair of running indices. Amounts read from headers are bounded
 * before they size an array. ncond is set before the count-only return, and the exogenous lists
 * must be read before opptr can derive the endogenous ones.
 */
#include "simulation/solution_closure.h"

#include <algorithm>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "simulation/component_lists.h"

namespace morvick {

namespace {

constexpr std::string_view kClosureName = "RDENSL";

// The amount at a header of the Solution file, which must be there; an
// amount the rest of the file cannot hold is refused before anything is
// sized from it.
bool amount_at(int32_t unit, std::string_view header, int32_t& amount, Status& st) {
  bool found = false;
  int64_t n = 0;
  RHMDV2(unit, "ha", header, true, found, n, st);
  if (trace_failed(st, kClosureName)) return false;
  int64_t size = 0;
  io::bytes_left(unit, size);
  // The limit is the number of bytes left, so an amount of 2,000,000 with 5,000 bytes remaining
  // stops here. Zero is accepted, and the INT32_MAX test keeps the narrowing below exact.
  if (n < 0 || n > size || n > INT32_MAX) {
    fail_internal("E-Amount at " + std::string(header) + " beyond the file", kClosureName, st);
    return false;
  }
  amount = static_cast<int32_t>(n);
  return true;
}

}  // namespace

void RDENSL(int32_t unit, bool count_only, int32_t& ncond, int32_t mmcomp, std::span<int32_t> work,
            std::string& model_name, int32_t& version, std::string& identifier, TextArraySpan names,
            std::span<int32_t> vncp, std::span<int32_t> exo_counts, std::span<int32_t> endo_counts,
            int32_t mmlist, std::string_view dim_name, int32_t& exo_nlist,
            std::span<int32_t> exo_list, int32_t& endo_nlist, std::span<int32_t> endo_list,
            bool check_model, Status& st) {
  SolutionFileServices& file = solution_file_services();
  std::string type(2, ' ');
  QXFLWT("rd", unit, type, st);
  if (trace_failed(st, kClosureName)) return;
  if (type != "ha") return fail_internal("E-Can only read HA Solution file", kClosureName, st);

  // The variables the file's pointer records range over.
  int32_t nfile = 0;
  if (!amount_at(unit, "VARS", nfile, st)) return;
  // At least one entry is allocated, so entry(0) exists even when the file declares no variables.
  TextArray file_names(static_cast<std::size_t>(std::max(nfile, 1)), 15);
  std::vector<int32_t> file_counts(static_cast<std::size_t>(std::max(nfile, 1)), 0);
  int32_t largest = 0, nread = 0;
  file.rdvars(unit, true, "ha", std::max(nfile, 1), "numbvcFile in RDENSL", largest, nread,
              TextArraySpan(file_names.entry(0), file_names.size(), 15), file_counts, st);
  if (trace_failed(st, kClosureName)) return;

  // Every variable with its status.
  int32_t nall = 0;
  if (!amount_at(unit, "VCNM", nall, st)) return;
  TextArray all_names(static_cast<std::size_t>(std::max(nall, 1)), 15);
  TextArray status(static_cast<std::size_t>(std::max(nall, 1)), 1);
  std::string long_name(70, ' ');
  GETCVC(unit, "VCNM", TextArraySpan(all_names.entry(0), all_names.size(), 15), nall, 1, nall, 15,
         long_name, st);
  if (trace_failed(st, kClosureName)) return;
  GETCVC(unit, "VCS0", TextArraySpan(status.entry(0), status.size(), 1), nall, 1, nall, 1,
         long_name, st);
  if (trace_failed(st, kClosureName)) return;
  int32_t counted = 0;
  for (int32_t i = 0; i < nall; ++i)
    if (status[static_cast<std::size_t>(i)][0] == 'c') ++counted;
  ncond = counted;
  if (count_only) return;

  file.rmodel(unit, true, "ha", model_name, version, identifier, st);
  if (trace_failed(st, kClosureName)) return;
  if (check_model) {
    QXTO(R"( INFORMATION FROM THE OLD FILE IS AS FOLLOWS:)", st);
    if (trace_failed(st, kClosureName)) return;
    file.tmodel(0, model_name, version, identifier, st);
    if (trace_failed(st, kClosureName)) return;
  }

  std::vector<int32_t> file_exo(static_cast<std::size_t>(std::max(nfile, 1)), 0);
  RPTRD(unit, "OREX", true, "ha", nfile, file_counts, file_exo, exo_nlist, mmlist, dim_name,
        exo_list, st);
  if (trace_failed(st, kClosureName)) return;

  // The four output arrays are written at the same index j, so the shortest one sets the limit.
  const std::size_t room =
      std::min({names.size(), vncp.size(), exo_counts.size(), endo_counts.size()});
  // l counts the c and b variables met so far, j the c ones alone. With statuses c, b, o, c and
  // file_counts 10, 5, 8, the outputs get counts 10 and 8, ending with l = 3 and j = 2.
  int32_t l = 0, j = 0;
  for (int32_t i = 0; i < nall; ++i) {
    const char s = status[static_cast<std::size_t>(i)][0];
    if (s != 'c' && s != 'b') continue;
    if (l >= nfile) return fail_internal("E-KCONDPLUSBS,NUMBVCFILE problem", kClosureName, st);
    ++l;
    if (s == 'b') {
      // The b entries are dropped from exo_counts but exo_list is passed on as read, so a nonzero
      // count here would leave list entries that belong to no variable kept.
      if (file_exo[static_cast<std::size_t>(l - 1)] != 0)
        return fail_internal("E-Expect EXCMPFile=0", kClosureName, st);
      continue;
    }
    if (static_cast<std::size_t>(j) >= room)
      return fail_internal("E-Condensed variables beyond the arrays", kClosureName, st);
    names.assign(static_cast<std::size_t>(j), all_names[static_cast<std::size_t>(i)]);
    vncp[static_cast<std::size_t>(j)] = file_counts[static_cast<std::size_t>(l - 1)];
    exo_counts[static_cast<std::size_t>(j)] = file_exo[static_cast<std::size_t>(l - 1)];
    ++j;
  }
  if (j != ncond) return fail_internal("E-KCOND,NUMCVCFILE problem", kClosureName, st);
  // The loop has already refused more c and b variables than the file has counts for; this catches
  // fewer.
  if (l != nfile) return fail_internal("E-KCONDPLUSBS,NUMBVCFILE problem", kClosureName, st);
  // work is promised to hold only mmcomp entries, so a larger variable must be refused before
  // opptr is given that array.
  for (int32_t v = 0; v < ncond; ++v)
    if (vncp[static_cast<std::size_t>(v)] > mmcomp)
      return fail_internal("E-MMCOMP too small", kClosureName, st);
  file.opptr(ncond, vncp, exo_counts, exo_list, mmlist, endo_counts, endo_nlist, endo_list, work,
             st);
  trace_failed(st, kClosureName);
}

}  // namespace morvick
