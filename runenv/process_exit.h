// The one way out of the process.
//
// QXSTOP is the only caller in the program.  process_exit() closes every
// open unit (keeping its file, so that no buffered record is lost, but
// removing a unit's temporary copy) and ends the process with the code.  Tests install a hook that is called instead
// of the real exit; a hook must not return (it throws a test-only object
// or jumps out); if it does return, the process aborts.
#ifndef MORVICK_RUNENV_PROCESS_EXIT_H
#define MORVICK_RUNENV_PROCESS_EXIT_H

namespace morvick {

using ExitHook = void (*)(int code);

// Installs a hook in place of the process exit; nullptr restores the
// real exit.  Returns the previous hook.
ExitHook set_exit_hook(ExitHook hook);

// Registered by the I/O layer: closes every connected unit (io::close_all).
using CloseAllHook = void (*)();
void set_close_all_hook(CloseAllHook hook);

[[noreturn]] void process_exit(int code);

}  // namespace morvick

#endif
