// Named records of the run environment.  Each is one struct in the process
// context (runenv/context.h); member initialisers are the load values.
//
//   qxrcon(19) = 'b';       // position 19 of the run-control string
//   qxruni(3) = unit;       // run integer 3
//
// Only the setters and getters of runenv/run_control.h touch the
// run-control positions; start-up fills them before anything else runs.
#ifndef MORVICK_RUNENV_RUN_RECORDS_H
#define MORVICK_RUNENV_RUN_RECORDS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"

namespace morvick {

// Process-wide flags of the run environment.
struct QXBAS1 {
  int32_t internal_error = 0;      // set by QXPGER, never cleared; exit code 4
  int32_t integer_overflow = 0;    // set by QXINTOP / QXRINTOP
  int32_t arith_fatal = 0;         // arithmetic problems are fatal
  int32_t arith_count = 0;         // arithmetic problems reported so far
};

inline QXBAS1& qxbas1() { return ctx().part<QXBAS1>(); }

// The run-control string: 128 positions, one letter each.  Blank at load;
// start-up sets every position to '?' and then the defaults.
struct QXRUN {
  static constexpr std::size_t kLength = 128;
  std::string QXRCON = std::string(kLength, ' ');
};

inline QXRUN& qxrun() { return ctx().part<QXRUN>(); }
// Position pos (1..128) of the run-control string.
inline char& qxrcon(int pos) { return qxrun().QXRCON[static_cast<std::size_t>(pos - 1)]; }

// The 50 run integers: units of the Stored-input, store-inputs, LOG and
// report files, the warning count, the release integers, the start date.
// Zero at load; start-up sets them all to -1.
struct QXRUNI {
  std::array<int32_t, 50> value{};
};

// Run integer index (1..50).
inline int32_t& qxruni(int index) {
  return ctx().part<QXRUNI>().value[static_cast<std::size_t>(index - 1)];
}

// Debug options DEBG(1..400), set by the command line and the Command
// file; nonzero means on.
struct KVDEBG {
  std::array<int32_t, 400> DEBG{};
};

// Debug option i (1..400).
inline int32_t& debg(int i) {
  return ctx().part<KVDEBG>().DEBG[static_cast<std::size_t>(i - 1)];
}

}  // namespace morvick

#endif
