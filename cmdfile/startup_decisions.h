// What the run will do, settled once the model's tables are loaded.
//
// The main program calls, in this order: KVPOP (the model's flags combined
// with the options that switch actions off; the displays, writes and
// assertions to carry out), KVMELS (sets whose elements are known),
// KVCLOS (closure and shock statements on the Command file; only with a
// Command file and head flag 5), KVCSBT (subtotal statements), KRCDPD
// (the list of what the run can do; the run stops when there is nothing
// to do).
//
//   StartupDecisions d;
//   KVPOP(head, complementarities, run_options(), d, st);
//   KVMELS(zxinc5().NUMST, zxinc5().STELST, st);
//   if (command_file && head_flag5) KVCLOS(d.closure, d.shock, d.data_shock, qxcm(), st);
//   KVCSBT(command_file, head.flag(5), qxcm(), d.NSUBTO, st);
//   KRCDPD(0, RunCapabilities::of(head, stop), st);
#ifndef MORVICK_CMDFILE_STARTUP_DECISIONS_H
#define MORVICK_CMDFILE_STARTUP_DECISIONS_H

#include <cstdint>
#include <span>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/run_options.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The results the main program keeps for the rest of the run.
struct StartupDecisions {
  bool do_final_updates = false;
  bool echo_all_activity = false;
  // Set, never cleared, when equations are used without a multi-step
  // simulation.
  bool equations_without_simulation = false;
  bool closure = false;     // the Command file holds a closure statement
  bool shock = false;       // ... and a shock statement
  bool data_shock = false;  // a shock takes its values from the data
  int32_t NSUBTO = 0;       // subtotal statements
};

// Combines head flags 1, 2, 3, 5, 8 and 16 with the options and counts the
// displays, writes and assertions to carry out (in head).  complementarities
// is the model's complementarity flag.  A multi-step model with
// complementarities and no final updates fails with "E-Must do final
// updates when are complementarities".
void KVPOP(AuxiliaryHead& head, bool complementarities, const RunOptions& options,
           StartupDecisions& decisions, Status& st);

// Every set 1..numst whose element letter is not 'u' becomes 'k'.
void KVMELS(int32_t numst, std::span<char> stelst, Status& st);

// Closure and shock statements of the store, given back unused.
void KVCLOS(bool& closure, bool& shock, bool& data_shock, QXCM& cm, Status& st);

// The subtotal statements (only with a Command file and a multi-step
// simulation); with debug option 81 the line " NSUBTO=<n>".
void KVCSBT(bool command_file, bool multi_step, QXCM& cm, int32_t& NSUBTO, Status& st);

// What KRCDPD lists.
struct RunCapabilities {
  int32_t equations_file = 0;         // BPNF record 3 field 1
  int32_t uncondensed_equations = 0;
  int32_t equations = 0;
  int32_t displays = 0;
  int32_t writes = 0;
  int32_t assertions = 0;             // to check
  int32_t transfers = 0;              // NUMTR
  bool can_make_equations_file = false;  // head flag 4
  bool multi_step = false;            // head flag 5
  bool stop = false;                  // stop when there is nothing to do

  static RunCapabilities of(const AuxiliaryHead& head, bool stop);
};

// Lists what the run can do on unit (0: terminal and LOG).  Nothing to do
// while stop is set: "E-No actions to carry out".
void KRCDPD(int32_t unit, const RunCapabilities& can, Status& st);

}  // namespace morvick

#endif
