// Records of the run's files: the units of KVUN1, the open and keep flags
// of KVLG1, the pair of the two that belongs to one file (RunFileSlot) and
// the units and flags of the work files.
//
// They are shared by every subsystem that opens, writes or closes one of
// those files, so they sit in this low layer; the operations on the files
// are in solution/run_files.h.
//
//   run_file_open(kSolutionFile) = true;  // the Solution file is open
//   CLSEQ(run_file_unit(kSolutionFile), "keep", st);
//   if (kvlg1().keep_solution) ...        // kept at the end of the run
#ifndef MORVICK_TABLES_RUN_FILE_RECORDS_H
#define MORVICK_TABLES_RUN_FILE_RECORDS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// The running number of the files listed in the report file: started by
// the opening of the run's files, counted on for each data file listed.
struct NIOUF {
  int32_t count = 0;
};
inline int32_t& niouf() { return ctx().part<NIOUF>().count; }

// The units of the run's files, in word order (the word number first).
// Each unit is taken from the unit table under its description, the
// upper-case name of its field ("SWKUN " is swkun), when the simulation
// options reserve the run's units; the auxiliary files' units when they are
// opened, the data files' shared units with the logical files, the LU
// file's and the EXS file's when those are opened.
struct KVUN1 {
  int32_t eqsun = 0;        // 1 the Equations file
  int32_t eqsun_spare = 0;  // 2 set to -1 with the units; nothing reads it
  int32_t dspun = 0;        // 3 the Display file
  int32_t dspun_spare = 0;  // 4 set to -1 with the units; nothing reads it
  int32_t bcvun = 0;        // 5 the existing SLC file read as base coefficient values
  int32_t rdun = 0;         // 6 the unit every logical data file is read on
  int32_t wrun = 0;         // 7 the unit every logical data file is written on
  int32_t axsun = 0;        // 8 the Auxiliary Statement file
  int32_t axtun = 0;        // 9 the Auxiliary Table file
  int32_t cwkun = 0;        // 10 the CWK work file
  int32_t swkun = 0;        // 11 the shock work file (SWK)
  int32_t slnun = 0;        // 12 the Solution file
  int32_t ewkun = 0;        // 13 the equations work file (EWK)
  int32_t envun = 0;        // 14 the Environment file
  int32_t shun = 0;         // 15 reserved; no file is opened on it
  int32_t uwun = 0;         // 16 the Update Work file
  int32_t dwkun = 0;        // 17 the DWK work file (direct access)
  int32_t slxun = 0;        // 18 the extrapolation accuracy file
  int32_t uxun1 = 0;        // 19 to 22 the update units of the logical files'
  int32_t uxun2 = 0;        //    temporary kinds
  int32_t uxun3 = 0;
  int32_t uxun4 = 0;
  int32_t iwkun = 0;        // 23 the Interval Work file (IWK)
  int32_t lu_unit = 0;      // 24 the LU file, when the factors are saved
  int32_t pwkun = 0;        // 25 the PWK work file
  int32_t exsun = 0;        // 26 the EXS file of the compiled extra statements
  int32_t sbtun = 0;        // 27 the SBT work file (a servant's)
  int32_t pnsun = 0;        // 28 the previous-solution work file (PNS)
  int32_t ensun = 0;        // 29 the end-of-subinterval solution work file (ENS)
  int32_t unused30 = 0;     // 30 to 32 not used
  int32_t unused31 = 0;
  int32_t unused32 = 0;
};
inline KVUN1& kvun1() { return ctx().part<KVUN1>(); }

// The run-file flags, in word order (the word number first): the open flag
// of each run file, set when its file is opened and cleared when it is
// closed (a file whose flag is clear is never closed), and the flags that
// the Equations, Solution and extrapolation accuracy files are to be kept.
// All clear at load; KVIPFL clears them again at start-up.
struct KVLG1 {
  bool axs_open = false;         // 1 the Auxiliary Statement file
  bool axt_open = false;         // 2 the Auxiliary Table file
  bool bcv_open = false;         // 3 BCVOP: the existing SLC file read as base values
  bool cwk_open = false;         // 4 the CWK work file
  bool display_open = false;     // 5 the Display file
  bool dwk_open = false;         // 6 the DWK work file
  bool equations_open = false;   // 7 the Equations file
  bool ewk_open = false;         // 8 the equations work file (EWK)
  bool iwk_open = false;         // 9 the Interval Work file (IWK)
  bool solution_open = false;    // 10 the Solution file
  bool xac_open = false;         // 11 the extrapolation accuracy file
  bool unused12 = false;         // 12 not used
  bool unused13 = false;         // 13 not used
  bool swk_open = false;         // 14 the shock work file (SWK)
  bool update_work_open = false; // 15 the Update Work file
  bool environment_open = false; // 16 the Environment file
  bool save_lu = false;          // 17 SAVELU: an LU file is being saved and is open
  bool unused18 = false;         // 18 not used
  bool display_opened = false;   // 19 a Display file was opened in this run (stays set)
  bool keep_equations = false;   // 20 the Equations file is to be kept (KVPF1's USOEBC)
  bool keep_solution = false;    // 21 the Solution file is complete and is to be kept
  bool keep_xac = false;         // 22 the extrapolation accuracy file likewise
  bool unused23 = false;         // 23 not used
  bool unused24 = false;         // 24 not used
  bool pwk_open = false;         // 25 the PWK work file
  bool exs_open = false;         // 26 the EXS file of the compiled extra statements
  bool sbt_open = false;         // 27 the SBT work file (a servant's)
  bool pns_open = false;         // 28 the previous-solution work file (PNS)
  bool ens_open = false;         // 29 the end-of-subinterval solution work file (ENS)

  // Flag by flag (kvlg1() == KVLG1{}: every flag clear).
  bool operator==(const KVLG1&) const = default;
};
inline KVLG1& kvlg1() { return ctx().part<KVLG1>(); }

// Where one run file's unit (in KVUN1) and its open flag (in KVLG1) are,
// named as one pair: a caller names the file once and never pairs a unit
// with another file's flag.  The two records keep their words; the files
// below are those that have both.
struct RunFileSlot {
  int32_t KVUN1::*unit;
  bool KVLG1::*open;
};
inline constexpr RunFileSlot kEquationsFile{&KVUN1::eqsun, &KVLG1::equations_open};
inline constexpr RunFileSlot kDisplayFile{&KVUN1::dspun, &KVLG1::display_open};
inline constexpr RunFileSlot kBcvFile{&KVUN1::bcvun, &KVLG1::bcv_open};
inline constexpr RunFileSlot kAxsFile{&KVUN1::axsun, &KVLG1::axs_open};
inline constexpr RunFileSlot kAxtFile{&KVUN1::axtun, &KVLG1::axt_open};
inline constexpr RunFileSlot kCwkFile{&KVUN1::cwkun, &KVLG1::cwk_open};
inline constexpr RunFileSlot kSwkFile{&KVUN1::swkun, &KVLG1::swk_open};
inline constexpr RunFileSlot kSolutionFile{&KVUN1::slnun, &KVLG1::solution_open};
inline constexpr RunFileSlot kEwkFile{&KVUN1::ewkun, &KVLG1::ewk_open};
inline constexpr RunFileSlot kEnvironmentFile{&KVUN1::envun, &KVLG1::environment_open};
inline constexpr RunFileSlot kUpdateWorkFile{&KVUN1::uwun, &KVLG1::update_work_open};
inline constexpr RunFileSlot kDwkFile{&KVUN1::dwkun, &KVLG1::dwk_open};
// The extrapolation accuracy file (its unit is the unit table's "SLXUN ").
inline constexpr RunFileSlot kXacFile{&KVUN1::slxun, &KVLG1::xac_open};
inline constexpr RunFileSlot kIwkFile{&KVUN1::iwkun, &KVLG1::iwk_open};
// The LU file being saved: its flag is SAVELU.
inline constexpr RunFileSlot kSavedLuFile{&KVUN1::lu_unit, &KVLG1::save_lu};
inline constexpr RunFileSlot kPwkFile{&KVUN1::pwkun, &KVLG1::pwk_open};
inline constexpr RunFileSlot kExsFile{&KVUN1::exsun, &KVLG1::exs_open};
inline constexpr RunFileSlot kSbtFile{&KVUN1::sbtun, &KVLG1::sbt_open};
inline constexpr RunFileSlot kPnsFile{&KVUN1::pnsun, &KVLG1::pns_open};
inline constexpr RunFileSlot kEnsFile{&KVUN1::ensun, &KVLG1::ens_open};

// The unit and the open flag of a run file.
inline int32_t& run_file_unit(RunFileSlot file) { return kvun1().*file.unit; }
inline bool& run_file_open(RunFileSlot file) { return kvlg1().*file.open; }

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
