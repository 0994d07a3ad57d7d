// The start-up decisions, taken once the model's tables are loaded: what
// kinds of work the run does (KVPOP), which sets have known elements
// (KVMELS), whether the Command file holds closure and shock statements
// (KVCLOS), how many subtotal statements it holds (KVCSBT), and the list
// of what the run can do, which stops a run with nothing to do (KRCDPD).
#ifndef MORVICK_CMDFILE_STARTUP_DECISIONS_H
#define MORVICK_CMDFILE_STARTUP_DECISIONS_H

#include <cstdint>
#include <span>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/run_options.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// Combines the head's flags (displays 1, equations 2, updates 3,
// multi-step 5, writes 8, assertions 16) and counts with the options that
// switch actions off.  Out: final updates are done, all activity is
// echoed, equations are used without a multi-step simulation (set, never
// cleared).  "E-Must do final updates when are complementarities".
void KVPOP(AuxiliaryHead& head, bool complementarities, const RunOptions& options,
           bool& final_updates, bool& echo_all_activity, bool& equations_without_simulation,
           Status& st);

// Every STELST letter of sets 1..NUMST other than "u" becomes "k".
void KVMELS(int32_t MMNST, int32_t NUMST, std::span<char> STELST, Status& st);

// Whether the Command file holds closure statements, shock statements and
// shocks that need values from the data.  The store is left as found.
void KVCLOS(bool& closure, bool& shocks, bool& data_shocks, QXCM& cm, Status& st);

// Counts the subtotal statements (only with a Command file and the
// multi-step flag).
void KVCSBT(bool command_file, bool multi_step, QXCM& cm, int32_t& NSUBTO,
            std::span<const int32_t> debg, Status& st);

// Lists on unit (0: terminal and LOG) what the run can do; with nothing to
// do and the stop flag set: "E-No actions to carry out".
void KRCDPD(int32_t unit, int32_t equations_file, int32_t uncondensed_equations,
            int32_t equations, int32_t displays, int32_t writes, int32_t assertions,
            int32_t transfers, bool equations_file_possible, bool multi_step, bool stop,
            Status& st);

}  // namespace morvick

#endif
