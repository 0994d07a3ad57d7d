// Hooks: how a lower layer calls an operation that a higher layer owns.
//
// The libraries are ordered (docs/ARCHITECTURE.md) and code calls down.
// Where a lower layer must reach a higher layer's service at run time (the
// file opener asking the data-file layer about a file's record layout), it
// declares a record of hooks, one per operation, and calls through it:
//
//   // runenv/file_open.h
//   struct RecordLayoutServices {
//     Hook<"QXVMKTBF", void(std::string_view, int32_t&, Status&)> marker_kind;
//   };
//   inline RecordLayoutServices& record_layout_services() {
//     return installed_hooks<RecordLayoutServices>;
//   }
//
//   record_layout_services().marker_kind(path, code, st);   // as QXVMKTBF
//
// Every hook is empty when the program is loaded.  The main program's
// start-up installs them all once, before anything else runs
// (install_hooks(), includes/hooks.h); the test fixture does the same before
// every test, so that a test may put a double in a hook for its own length.
// A hook called while empty is an internal error, never a silent no-op: it
// writes
//   " %% Hook QXVMKTBF is not installed in this program."
// sets the status "E-Hook not installed: QXVMKTBF", raises the
// internal-error flag (exit code 4) and writes the trace.
//
// Hooks are the program's wiring, not the run's state: they live outside the
// context, so reset_context() leaves them as they are.  They are set before
// any helper thread starts and only read afterwards.
#ifndef MORVICK_RUNENV_HOOKS_H
#define MORVICK_RUNENV_HOOKS_H

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runenv/status.h"

namespace morvick {

// The name of the operation a hook stands for, as a template argument.
template <std::size_t N>
struct HookName {
  char text[N]{};
  constexpr HookName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The report of a hook called while empty (see above).
void report_empty_hook(std::string_view name, Status& st);

template <HookName Name, class Signature>
class Hook;

// One hook: a pointer to a function of the signature, empty or installed.
// The signature's last parameter is the caller's status, which an empty
// hook fails; a hook that returns a value then returns its zero.
template <HookName Name, class R, class... Args>
class Hook<Name, R(Args...)> {
  static_assert(sizeof...(Args) > 0 &&
                    std::is_same_v<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>,
                                   Status&>,
                "a hook's last parameter is the status");

 public:
  using Function = R (*)(Args...);

  constexpr Hook() = default;
  constexpr Hook(Function f) : f_(f) {}  // NOLINT: a hook is installed from its function
  Hook& operator=(Function f) {
    f_ = f;
    return *this;
  }

  bool installed() const { return f_ != nullptr; }
  static constexpr std::string_view name() { return Name.view(); }

  R operator()(Args... args) const {
    if (f_ != nullptr) return f_(std::forward<Args>(args)...);
    Status& st = std::get<sizeof...(Args) - 1>(std::forward_as_tuple(args...));
    report_empty_hook(Name.view(), st);
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  Function f_ = nullptr;
};

// The process's one copy of a record of hooks.
template <class Hooks>
inline constinit Hooks installed_hooks{};

}  // namespace morvick

#endif
