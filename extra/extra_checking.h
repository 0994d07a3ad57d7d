// The checking pass of the extra statements on the Command file: opens the
// EXS (actions) and INF (explanations) scratch files, checks every extra
// statement with its kind's driver, compiles each correct one into actions
// on the EXS file and ends the action list, or stops the run when errors
// were found.
//
// The main program, after the tables are loaded (the EXS file's unit and
// open flag are run_file_unit(kExsFile) and run_file_open(kExsFile)):
//
//   bool actions = false;
//   KVPEAC(run_file_unit(kExsFile), run_file_open(kExsFile), actions, allowed, numfl, displays,
//          qxcm(), true, csrig_used, el2_unit, st);
//   if (trace_failed(st, "MAIN")) ...;
//   // in every pass, when actions is true: run_extra_actions(...)
#ifndef MORVICK_EXTRA_EXTRA_CHECKING_H
#define MORVICK_EXTRA_EXTRA_CHECKING_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The whole checking pass.  actions comes back true when an action was
// written (the main program sets it false before the call); allowed is the
// auxiliary statement file's flag that extra statements may be used;
// NUMFL (in and out) the logical files in use; csrig_used (in and out) the
// entries of CSRIG in use; el2_unit the element-name scratch file.  A
// "W-..." status (a set built from a coefficient with only some values)
// leaves the pass running.  On any failure the INF file is deleted.
void KVPEAC(int32_t& exs_unit, bool& exs_open, bool& actions, bool allowed, int32_t& NUMFL,
            int32_t displays, QXCM& cm, bool EXTRAS, int32_t& csrig_used, int32_t el2_unit,
            Status& st);

// Makes statement `number` of the store the statement being checked: the
// lexer starts right after its first word, QXOK is set, NSSBFI is the
// present NUMSS, and the statement's post-simulation letter is the block's.
void begin_extra_statement(int64_t number);

// Opens the EXS file ("<stem>.exs" after a Command file named "<stem>.cmf",
// else a temporary name) on a new unit and the INF file on inf_unit.
void KVPEBG(int32_t& exs_unit, bool& exs_open, int32_t inf_unit, bool& inf_open, Status& st);

// Deletes the INF file; without errors writes the end action "dn" (when
// actions were written) and rewinds the EXS file; with errors stops:
// "E-Errors found in "extra" statements on Command file".
void KVPEND(int32_t exs_unit, bool actions, int32_t inf_unit, bool& inf_open, Status& st);

// The drivers of the statement being checked (extra_checking()): each
// calls its kind's checker, stops on an end of input the checker did not
// report, and for a correct statement completes the tables and writes its
// actions (actions becomes true).
void KVPEFL(int32_t exs_unit, bool& actions, Status& st);
void KVPEST(int32_t exs_unit, bool& actions, Status& st);
void KVPESS(int32_t exs_unit, bool& actions, Status& st);
void KVPE3T(int32_t exs_unit, std::string_view caller, std::string_view kind, bool EXTRAS,
            bool& actions, Status& st);
void KVPETR(int32_t exs_unit, bool& actions, Status& st);

// Checks an xpostsim statement: "( BEGIN ) ;" or "( END ) ;", which opens
// or closes a post-simulation block.  eof true when the statement ended
// early.
void KRSPS(bool& eof, Status& st);

}  // namespace morvick

#endif
