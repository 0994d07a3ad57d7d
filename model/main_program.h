// The generated main program of morvick.
#ifndef MORVICK_MODEL_MAIN_PROGRAM_H
#define MORVICK_MODEL_MAIN_PROGRAM_H

#include <cstdint>
#include <string_view>

namespace morvick {

// The program's name and identity text.
inline constexpr std::string_view kProgramName = "morvick";
inline constexpr std::string_view kProgramIdentity =
    "<morvick 15-OCT-2013 (a KOVRA-generated program)>";
// When the program and its two auxiliary files were created (40
// characters on file); the files must carry the same text.
inline constexpr std::string_view kCreationText = "at 15:37:46 on 15-OCT-2013";
// RQVNO: the version of the auxiliary statement file this program reads.
inline constexpr int32_t kRQVNO = 62;

// The main program: runs its phases and ends in QXSTOP.  Never returns.
[[noreturn]] void KVPROG();

// Enters KVPROG; an exception that escapes it (which no operation means to
// throw) becomes an internal error and the run stops through the fatal
// path, never with a crash.
[[noreturn]] void enter_main_program();

}  // namespace morvick

#endif
