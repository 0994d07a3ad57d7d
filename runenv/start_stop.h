// Start-up and stop of the run.
//
// QXSTRT is the first call of every program: it fills the run-control
// string and the run integers, starts the clocks and the unit table, opens
// the temporary LOG, reads the command line, applies the basic options the
// command line asks for and writes the banner.  QXSTOP is the last call on
// every way out: it reports what is pending, closes the side files,
// deletes the files registered for deletion, writes the closing lines and
// ends the process with its exit code (4 after an internal error, else 2
// for "E2...", 1 for "E...", 0 otherwise).
//
//   Status st;
//   QXSTRT(identity, "1987-2010", 1, 0, "KVPROG", 41000, st);
//   ...
//   QXSTOP(st);        // never returns
#ifndef MORVICK_RUNENV_START_STOP_H
#define MORVICK_RUNENV_START_STOP_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The owner's notice of the banner; %t is the span of years.
inline constexpr std::string_view kNoticeTemplate = R"(\n Copyright %t the authors of morvick.)";

// Start-up.  identity is the program's identity text, years the span of
// years of the notice (written when notice is 1); with menu 1 the basic
// options are offered at start; program_kind is the six-character kind
// word ("KVPROG"), version the program's version integer.
void QXSTRT(std::string_view identity, std::string_view years, int32_t notice, int32_t menu,
            std::string_view program_kind, int32_t version, Status& st);

// The last call of every run.  Never returns.
[[noreturn]] void QXSTOP(Status& st);

// How far the stop has gone: not begun, doing its steps, or ending the
// process (a second entry goes straight to the exit).
enum class StopStage { not_begun, stopping, exiting };
StopStage stop_stage();

// The banner: the identity, the library line and the release.
void ECHPRV(std::string_view identity, Status& st);

// Finds the current folder and the program's full path (kept in QXBAS1)
// and writes them.
void QXPNCD(Status& st);

}  // namespace morvick

#endif
