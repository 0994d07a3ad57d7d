// The generated main program of morvick.
#ifndef MORVICK_MODEL_MAIN_PROGRAM_H
#define MORVICK_MODEL_MAIN_PROGRAM_H

#include <string_view>

namespace morvick {

// The program's name and identity text.
inline constexpr std::string_view kProgramName = "morvick";
inline constexpr std::string_view kProgramIdentity =
    "<morvick 15-OCT-2013 (a KOVRA-generated program)>";

// The main program: runs its phases and ends in QXSTOP.  Never returns.
[[noreturn]] void KVPROG();

// Enters KVPROG; an exception that escapes it (which no operation means to
// throw) becomes an internal error and the run stops through the fatal
// path, never with a crash.
[[noreturn]] void enter_main_program();

}  // namespace morvick

#endif
