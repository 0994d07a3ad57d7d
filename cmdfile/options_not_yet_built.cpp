// The option and start-up-decision routines the run set-up calls, until
// they are built: each fails loudly.
#include "cmdfile/option_statements.h"
#include "cmdfile/options_menu.h"
#include "cmdfile/startup_decisions.h"
#include "runenv/placeholder.h"

namespace morvick {

// Gives eight option and start-up routines bodies that only pass their own name and the status to
// not_yet_built. C++ allows one definition of a function per program, so a body here and a full
// one cannot be linked together.
void KVCOP(std::string_view, std::string_view, bool, RunOptions&, bool&, int32_t&, bool&,
           Status& st) {
  not_yet_built("KVCOP", st);
}
void CMDBOP(QXCM&, int32_t, std::span<int32_t>, Status& st) { not_yet_built("CMDBOP", st); }
void KVOPCF(std::string_view, const OptionInputs&, RunOptions&, QXCM&, Status& st) {
  not_yet_built("KVOPCF", st);
}
// The decisions are left untouched, so a caller has to test st before reading them.
void KVPOP(AuxiliaryHead&, bool, const RunOptions&, StartupDecisions&, Status& st) {
  not_yet_built("KVPOP", st);
}
void KVMELS(int32_t, std::span<char>, Status& st) { not_yet_built("KVMELS", st); }
void KVCLOS(bool&, bool&, bool&, QXCM&, Status& st) { not_yet_built("KVCLOS", st); }
void KVCSBT(bool, bool, QXCM&, int32_t&, Status& st) { not_yet_built("KVCSBT", st); }
void KRCDPD(int32_t, const RunCapabilities&, Status& st) { not_yet_built("KRCDPD", st); }

}  // namespace morvick
