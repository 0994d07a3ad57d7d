/*
 * Ends the process in a fixed order: the close-all hook, if set, runs first, stdout is flushed,
 * then the exit hook or std::exit gets the code.
 */
#include "runenv/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace morvick {

namespace {
ExitHook g_exit_hook = nullptr;
CloseAllHook g_close_all = nullptr;
}  // namespace

ExitHook set_exit_hook(ExitHook hook) {
  ExitHook old = g_exit_hook;
  g_exit_hook = hook;
  return old;
}

void set_close_all_hook(CloseAllHook hook) { g_close_all = hook; }

void process_exit(int code) {
  if (g_close_all != nullptr) g_close_all();
  std::fflush(stdout);
  if (g_exit_hook != nullptr) {
    g_exit_hook(code);
    std::abort();  // a hook must not return
  }
  std::exit(code);
}

}  // namespace morvick
