// Executing the actions that the checking of the extra statements stored
// on the EXS file, in every pass, after the model's own statements.
//
//   ExtraActionRun run;                  // the pass's values the executors need
//   run.FSTPAS = first_pass; run.LFNORD = lfnord; ...
//   run_extra_actions(kvun1().exsun, run, st);
//   if (trace_failed(st, "MAIN")) ...;
//   lfnord = run.LFNORD;
#ifndef MORVICK_EXTRA_STORED_ACTIONS_H
#define MORVICK_EXTRA_STORED_ACTIONS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "statements/statement_executor.h"

namespace morvick {

// What the executors of the actions need of the pass and the main program.
struct ExtraActionRun {
  bool LOWMEM = false;   // the low-memory switch: no action can run
  bool FSTPAS = false;   // the pass the set and subset executors act on
  int32_t LFNORD = 0;    // logical file open on the read unit (in and out)
  int32_t RDFSNO = 0;    // its version slot
  int32_t RDUN = 0;      // the read unit for data files
  bool SERWEP = false;   // names read from files follow the language's rules
  std::span<const int64_t> CSPOS;   // coefficient value positions ("zx")
  std::span<const int64_t> VCWKST;  // variable value positions ("zx")
  // The data statements' values of the pass, which a read, write or
  // display takes (and gives back with the files now open).
  DataStatementRun* data = nullptr;
  // The transfer executor's: the write unit and the file open on it (in
  // and out), whether new and updated files are produced on this pass,
  // the echo switch and the number of logical files.
  int32_t WRUN = 0;
  int32_t LFNOWR = 0;
  int32_t WRFSNO = 0;
  char LFFOWR = ' ';
  bool DOWR = false;
  bool DOUD = false;
  bool ECHO1 = false;
  int32_t NUMFL = 0;
};

// The executors an action reaches.  Every member starts as the real one;
// tests put doubles here (the record is reset with the context).
struct ExtraActionExecutors {
  ExtraActionExecutors();
  // KVST: a set action whose header record is next on unit.
  Call<void(std::string_view caller, int32_t unit, ExtraActionRun& run, int32_t& setno, Status& st)>
      set_action;
  // The subset executors (KVSSC, KVNISS, KVISS) after the subset record.
  Call<void(int32_t unit, ExtraActionRun& run, int32_t ssno, char type, int32_t setno, char form,
            Status& st)>
      subset_action;
  // KVSCRS: a read, write or display; wrote and number say what it wrote.
  Call<void(std::string_view caller, int32_t unit, ExtraActionRun& run, bool& wrote,
            int32_t& number, Status& st)>
      read_write_display;
  // KVTRHD: a transfer.
  Call<void(std::string_view caller, int32_t unit, ExtraActionRun& run, Status& st)> transfer;
};
inline ExtraActionExecutors& extra_action_executors() {
  return ctx().part<ExtraActionExecutors>();
}

// The actions of one pass: from the start of the EXS file up to its end
// action "dn".  In the preliminary pass (and in the second post-simulation
// pass) each subset built on it first gets its place in the subset maps.
void run_extra_actions(int32_t exs_unit, ExtraActionRun& run, Status& st);

// Executes one action whose header (code ACTP) was read: caller "kv" (the
// generated program) allows only "ss" and "tr".  result is "wr" after a
// write, "??" after a read or display, else the code; number the object.
void KVDEAC(std::string_view caller, int32_t exs_unit, std::string_view ACTP,
            ExtraActionRun& run, std::string& result, int32_t& number, Status& st);

// Reads a subset action's data record; with step_back the record is read
// again by the next reader.
void KVRSSI(int32_t exs_unit, bool step_back, int32_t& ssno, char& type, int32_t& setno,
            char& form, Status& st);

}  // namespace morvick

#endif
