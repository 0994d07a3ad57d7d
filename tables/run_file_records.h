// Records of the run's files: the units of KVUN1, the open and keep flags
// of KVLG1 and the units and flags of the work files.
//
// They are shared by every subsystem that opens, writes or closes one of
// those files, so they sit in this low layer; the operations on the files
// are in solution/run_files.h.
//
//   kvlg1(10) = true;         // the Solution file is open
#ifndef MORVICK_TABLES_RUN_FILE_RECORDS_H
#define MORVICK_TABLES_RUN_FILE_RECORDS_H

#include <array>
#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// The running number of the files listed in the report file: started by
// the opening of the run's files, counted on for each data file listed.
struct NIOUF {
  int32_t count = 0;
};
inline int32_t& niouf() { return ctx().part<NIOUF>().count; }

// The units of the run's files, words 1 to 32 (word 1 the Equations
// file, 3 the Display file, 6 and 7 the data files' shared read and write
// units, 8 and 9 the auxiliary statement and table files, 12 the Solution
// file, ...): each taken from the unit table under its own description.
struct KVUN1 {
  std::array<int32_t, 32> word{};
};
// Word w (1..32).
inline int32_t& kvun1(int w) { return ctx().part<KVUN1>().word[static_cast<std::size_t>(w - 1)]; }
// Words of KVUN1 named by the files they hold.
inline constexpr int kRDUN = 6;
inline constexpr int kWRUN = 7;
inline constexpr int kAXSUN = 8;
inline constexpr int kAXTUN = 9;

// The run-file flags, words 1 to 29: the open flag of each run file and
// the flags that the Equations, Solution and extrapolation accuracy files
// are to be kept (word 21 the Solution file, 22 the extrapolation accuracy
// file).
struct KVLG1 {
  std::array<bool, 29> word{};
};
// Word w (1..29).
inline bool& kvlg1(int w) { return ctx().part<KVLG1>().word[static_cast<std::size_t>(w - 1)]; }

// The E2K work file: word 1 its unit, word 2 the run asks for it, word 3
// it is open.
struct E2WK {
  int32_t unit = 0;
  bool wanted = false;
  bool open = false;
};
inline E2WK& e2wk() { return ctx().part<E2WK>(); }

// The RDT work file: its unit and its open flag.
struct RDTI {
  int32_t unit = 0;
  bool open = false;
};
inline RDTI& rdti() { return ctx().part<RDTI>(); }

// The new SLC file, or the CVL file of a run without a simulation: its
// unit ("SLCUN " or "CVLUN "), whether it is open, whether its writer has
// completed it (the complementarity code closes it at the end of a
// simulation).
struct KVSLC1 {
  int32_t unit = 0;
  bool open = false;
  bool complete = false;
};
inline KVSLC1& kvslc1() { return ctx().part<KVSLC1>(); }

// The user does not want the SLC file kept.
struct KVSLC2 {
  bool discard = false;
};
inline KVSLC2& kvslc2() { return ctx().part<KVSLC2>(); }

}  // namespace morvick

#endif
