/*
 * Reads the closure kept on a Solution or Environment file into a FileClosure, and opens and
 * closes the file it is read from. A caller opens the file with open_named_old_file, hands the
 * unit to the reader for its kind, and ends with close_named_file, which also fits a failed
 * opening or reading. The readers size the arrays of the FileClosure before the file's data goes
 * into them. Failures are traced under the routine name the caller passes in.
 */
#include "solution/closure_files.h"

#include <algorithm>
#include <limits>
#include <string>

#include "cmdfile/derived_names.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/suffixes.h"
#include "runenv/units.h"
#include "simulation/solution_closure.h"
#include "solution/environment_file.h"

namespace morvick {

namespace {

// The arrays of c for nvar variables and lists of mmlist entries.
void size_file_closure(int32_t nvar, int32_t mmlist, FileClosure& c) {
  // At least one entry is kept even for a count of 0, so that names.entry(0) exists when the
  // callers build their span on it. The arrays are replaced, so nothing from an earlier read is
  // left in them.
  const std::size_t n = count_of(std::max(nvar, 1));
  const std::size_t l = count_of(std::max(mmlist, 1));
  c.names = TextArray(n, 15);
  c.ncp.assign(n, 0);
  c.exo.assign(n, 0);
  c.endo.assign(n, 0);
  c.exo_list.assign(l, 0);
  c.endo_list.assign(l, 0);
}

}  // namespace

bool read_solution_closure(int32_t unit, int32_t mmcomp, int32_t mmlist, FileClosure& c,
                           std::string_view routine, Status& st) {
  std::vector<int32_t> work(count_of(std::max(mmcomp, 1)));
  std::string model_name(8, ' '), identifier(60, ' ');
  int32_t version = 0;
  // The count alone first, then everything into arrays of that size.
  size_file_closure(0, 0, c);
  for (const bool count_only : {true, false}) {
    // Resizing leaves c.nvar alone, so the count found by the first pass is still there to size
    // the arrays of the second.
    if (!count_only) size_file_closure(c.nvar, mmlist, c);
    RDENSL(unit, count_only, c.nvar, mmcomp, work, model_name, version, identifier,
           TextArraySpan(c.names.entry(0), c.names.size(), 15), c.ncp, c.exo, c.endo, mmlist,
           "MMLIST", c.nexo, c.exo_list, c.nendo, c.endo_list, /*check_model=*/false, st);
    if (trace_failed(st, routine)) return false;
  }
  return true;
}

bool read_environment_closure(int32_t unit, int32_t max_vars, int32_t mmlist, FileClosure& c,
                              std::string_view routine, Status& st) {
  // The arrays are sized by the caller's limit, with no counting pass, so they can be longer than
  // the file needs; c.nvar tells how many entries are in use.
  size_file_closure(max_vars, mmlist, c);
  std::string model_name(8, ' '), identifier(60, ' ');
  int32_t version = 0;
  const EnvironmentArrays a{.dim_vars = dim_of(c.ncp.size()),
                            .dim_vars_name = "NUMCVC",
                            .largest_allowed = std::numeric_limits<int32_t>::max(),
                            .names = TextArraySpan(c.names.entry(0), c.names.size(), 15),
                            .counts = c.ncp,
                            .exo_counts = c.exo,
                            .endo_counts = c.endo,
                            .dim_lists = dim_of(c.exo_list.size()),
                            .dim_lists_name = "MMLIST",
                            .exo_positions = c.exo_list,
                            .endo_positions = c.endo_list};
  RDEN4(unit, model_name, version, identifier, a, c.nvar, c.nexo, c.nendo, /*echo=*/false, st);
  return !trace_failed(st, routine);
}

bool open_named_old_file(std::string name, std::string_view suffix_code,
                         std::string_view description, int32_t& unit, bool& opened,
                         std::string_view routine, Status& st) {
  // Cleared first, so that after an early return close_named_file does not try to close a file.
  opened = false;
  std::string desc(description);
  QXUNI2("new", unit, desc, st);
  if (trace_failed(st, routine)) return false;
  std::string suffix(20, ' ');
  int32_t length = 0;
  if (!suffix_code.empty()) QXSUF(suffix_code, suffix, length, st);
  if (trace_failed(st, routine)) return false;
  // This is a view into suffix, which must therefore outlive the calls below. With no suffix code
  // the length stays 0, the ending is empty and the name keeps its own suffix.
  const std::string_view ending = std::string_view(suffix).substr(0, count_of(length));
  name.resize(std::max<std::size_t>(name.size(), 1024), ' ');
  KVECMF(name, st);
  if (trace_failed(st, routine)) return false;
  if (!ending.empty()) QXOMSF(name, ending, st);
  if (trace_failed(st, routine)) return false;
  std::string full(1024, ' ');
  int32_t width = 0, full_length = 0;
  // The file is opened as not essential: one that can't be opened comes back as opened false, and
  // the caller words the message.
  OPSFL(unit, /*name_given=*/true, sig(name), "old", "unformatted", /*want_suffix=*/!ending.empty(),
        ending, /*has_default=*/false, "", 0, width, full, full_length, /*essential=*/false, opened,
        st);
  if (trace_failed(st, routine)) return false;
  if (opened) QXBAS1_SETQXISHAFILE(unit, true, st);
  return !trace_failed(st, routine);
}

void close_named_file(int32_t& unit, bool opened) {
  // A Status of its own lets the clean-up run after an earlier failure and leaves the caller's
  // error as it was.
  Status closing;
  if (opened) CLSEQ(unit, "keep", closing);
  if (unit != 0) QXUNIT("end", unit, closing);
}

}  // namespace morvick
