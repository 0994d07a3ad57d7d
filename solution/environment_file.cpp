/*
 * Writes and reads back a model's closure and starts a new Equations file from answers typed by
 * the user. WREN4 and RDEN4 mirror each other: model identity, variables, exogenous list,
 * endogenous list, in that order, so a change to one needs the same change in the other. The
 * writer takes the write type from the run's settings, while the reader obtains it with QXFLWT and
 * passes it to each read. Each step checks st and returns at the first failure, so outputs may be
 * partly filled.
 */
#include "solution/environment_file.h"

#include "datafiles/creation_info.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "simulation/component_lists.h"
#include "solution/description_readers.h"
#include "solution/description_writers.h"

namespace morvick {

void WREN4(int32_t unit, std::string_view model_name, int32_t version,
           std::string_view identifier, const EnvironmentClosure& c, Status& st) {
  constexpr std::string_view kName = "WREN4";
  // The type is copied into a local string, so the check and the four writes all use the same
  // value.
  const std::string type = qxbas1().environment_write_type;
  // WMODEL writes nothing for an unknown write type, so it is checked here.
  if (!known_write_type(type, kName, st)) return;
  WMODEL(unit, type, model_name, version, identifier, st);
  if (trace_failed(st, kName)) return;
  // nvars serves as both the declared length and the number written, so names and counts must each
  // hold at least nvars entries. '?' leaves the condensed or backsolved note blank.
  WRVARS(unit, type, '?', c.nvars, c.nvars, c.names, c.counts, st);
  if (trace_failed(st, kName)) return;
  WRPTR(unit, "OREX", type, fixed("Exogenous components", 70), c.nvars, c.nvars, c.exo_counts,
        c.nexo, c.dim_lists, c.exo_positions, st);
  if (trace_failed(st, kName)) return;
  WRPTR(unit, "ORND", type, fixed("Endogenous components", 70), c.nvars, c.nvars, c.endo_counts,
        c.nendo, c.dim_lists, c.endo_positions, st);
  trace_failed(st, kName);
}

void RDEN4(int32_t unit, std::string& model_name, int32_t& version, std::string& identifier,
           const EnvironmentArrays& a, int32_t& nvars, int32_t& nexo, int32_t& nendo, bool echo,
           Status& st) {
  constexpr std::string_view kName = "RDEN4";
  std::string type(2, ' ');
  // This must come before the other reads, which all need the type to know how the data is laid
  // out.
  QXFLWT("rd", unit, type, st);
  if (trace_failed(st, kName)) return;
  RMODEL(unit, true, type, model_name, version, identifier, st);
  if (trace_failed(st, kName)) return;
  if (echo) {
    QXTO(R"( INFORMATION FROM THE OLD FILE IS AS FOLLOWS:)", st);
    if (trace_failed(st, kName)) return;
    TMODEL(0, model_name, version, identifier, st);
    if (trace_failed(st, kName)) return;
  }
  int32_t largest = 0;
  RDVARS(unit, true, type, a.dim_vars, a.dim_vars_name, largest, nvars, a.names, a.counts, st);
  if (trace_failed(st, kName)) return;
  // The largest count is known only once RDVARS has run, so names and counts are already filled
  // when this fails. The component lists have not been read yet.
  if (largest > a.largest_allowed) return fail_internal("E-MMCOMP too small", kName, st);
  // Only the first nvars counts belong to this file; both list reads get them to go with the
  // per-variable list counts.
  const std::span<const int32_t> counts = a.counts.first(static_cast<std::size_t>(nvars));
  RPTRD(unit, "OREX", true, type, nvars, counts, a.exo_counts, nexo, a.dim_lists,
        a.dim_lists_name, a.exo_positions, st);
  if (trace_failed(st, kName)) return;
  RPTRD(unit, "ORND", true, type, nvars, counts, a.endo_counts, nendo, a.dim_lists,
        a.dim_lists_name, a.endo_positions, st);
  trace_failed(st, kName);
}

// The file is opened before the model questions, so a file that cannot be opened ends the dialogue
// early. The answers are only returned to the caller; nothing is written to the file here.
void KROPEQ(int32_t unit, std::string_view suffix, std::string& file_name, int32_t& name_length,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st) {
  constexpr std::string_view kName = "KROPEQ";
  QXTO1(R"(\n  THE EQUATIONS FILE TO BE CREATED\n%s)", "  --------------------------------", 0,
        st);
  if (trace_failed(st, kName)) return;
  bool opened = false;
  OPAPPS(unit, "new", "unformatted", suffix, file_name, opened, st);
  if (trace_failed(st, kName)) return;
  // OPAPPS can return without an error in st and still not have opened the file, so both outcomes
  // are tested.
  if (!opened) return fail_traced("E-UNABLE TO OPEN THE NEW EQUATIONS FILE", kName, st);
  name_length = NLFNAM(file_name, st);
  if (trace_failed(st, kName)) return;
  QXTO(R"(\n Type in the name of the model.)", st);
  if (trace_failed(st, kName)) return;
  QXINCS(model_name, st);
  if (trace_failed(st, kName)) return;
  QXTO(R"(\n Type in the VERSION number for the model.)", st);
  if (trace_failed(st, kName)) return;
  QXINNT(version, st);
  if (trace_failed(st, kName)) return;
  QXTO1(R"( Version is %i.)", "", version, st);
  if (trace_failed(st, kName)) return;
  QXTO(R"(\n Type in the MODEL IDENTIFIER for this version of the model.)", st);
  if (trace_failed(st, kName)) return;
  QXINCS(identifier, st);
  trace_failed(st, kName);
}

}  // namespace morvick
