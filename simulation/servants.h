// Master and servant runs: the unit MSLAVE and the servant's marker and
// stop files.
//
// A servant is started with the command-line word -servant<k>=<folder>
// (k = 1, 2 or 3, the multi-step calculation it carries out); it meets its
// master only through files of fixed names in that folder:
//
//   servant-running.ms0   "Running", written by the servant at its start
//   servant-finished.ms0  "Finished", at its end (also on its fatal path)
//   master-stop           the servant's fatal status, or "outrange"
//   servant-stop          "slave-stop", the master telling it to stop
//   servant-log.ms0       the servant's LOG, appended to the master's
//   servant-job.ms0, servant-set.ms0, servant-cmf.cmf, servant-xs, servant-xt
//                         put there by whoever starts the servant
//   servant-output        the servant's results (simulation/servant_exchange.h)
//
// Every marker and stop file is written as one line to "<name>.part" and
// then renamed, so a reader never meets one half written.  The servant
// keeps an exclusive lock (flock) on its running marker until its process
// ends: a master that finds the lock free and no finished marker knows the
// servant has died.  Nothing here starts a process or runs a command; the
// master removes at the end only the names it knows, never recursively.
//
//   MSLAVE_MASTERSLAVEFILENAMES("kvzx", solution_name, st);   // a master
//   prepare_servant_folder(3, st);                 // before the servant starts
//   ...
//   KVMWSF(nmstsl, autoacc, timing, found, reason, jump, f1, f2, st);
//   MSLAVE_MASTERDELETESLAVEWORKFILES(3);          // end of the run
#ifndef MORVICK_SIMULATION_SERVANTS_H
#define MORVICK_SIMULATION_SERVANTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/servant_records.h"

namespace morvick {

// The short names of the servant's own work files.
void MSLAVE_SLAVESHORTNAMES(Status& st);
// Creates the servant's running marker file.
void MSLAVE_WRITESLAVERUNNINGFILE(Status& st);
// Creates the servant's finished marker file; on the fatal path (status
// "E" on entry) a failure is not reported.
void MSLAVE_WRITESLAVEFINISHEDFILE(Status& st);
// A master at the end of the run: removes from the folder of the servant
// that ran multi-step calculation k (1..3) the files of the exchange, and
// the folder itself when this run made it and it is then empty.  Failures
// are ignored.
void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t k);
// The same; the status is not read or changed.
void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t k, Status& st);
// A master: builds, from the caller code and the Solution file's name (512
// characters), the folder of each of the three calculations and the names
// of the exchange files in it (MSLAVE).
void MSLAVE_MASTERSLAVEFILENAMES(std::string_view caller, std::string_view solution_file,
                                 Status& st);
// The servant's own names from the k-th folder of a master's names.
void MSLAVE_SLAVEFILENAMES(int32_t k);
// A master: whether the servant of calculation k has written its running
// marker, and whether it has finished.
void MSLAVE_ISSLAVEJOBRUNNING(int32_t k, bool& running, Status& st);
void MSLAVE_QXISSLAVEJOBFINISHED(int32_t k, bool& finished, Status& st);

// A master, before the servant of calculation k (1..3) starts: makes its
// folder (owner only) when there is none, and refuses a folder that holds
// a marker, stop, log or result file of an earlier run.  The servant is
// then waited for (servant-active).
void prepare_servant_folder(int32_t k, Status& st);

// A servant that stops early writes its stop reason ("fatal": the status
// text) to the master-stop file.
void KVCMSF(std::string_view reason, Status& st);
// A master tells the servant of calculation k to stop (servant-stop).
void KVCSSF(int32_t k, Status& st);
// A master appends the LOG of the servant of calculation k to its own.
void KVASLF(int32_t k, Status& st);
// A servant: whether its master has told it to stop.
void KVSLST(bool& told_to_stop, Status& st);

// The servant's job file.  With "cmffile" a servant opens its job file and
// returns the master's Command-file name (512 characters) from it; with
// "psp1" the text's first character is "y" when the master carries out
// post-simulation pass 1, else "n".  The other actions need the full form
// (simulation/servant_exchange.h).
void KVRJSL(std::string_view action, std::string& cmf_name, Status& st);

// What the master's look at the stop files hands back to the main program.
struct ServantStops {
  bool found = false;                           // a master-stop file was found
  std::string stop_reason = std::string(70, ' ');  // "fatal" or "outrange"
  std::string jumps_to = std::string(10, ' ');     // MasterJumpsTo: "8260"
  bool flag1 = false;                           // the main program's two
  bool flag2 = false;                           // flags, cleared on "8260"
};
// A master: one look at the stop files of every active servant.
void KVMSSE(bool automatic_accuracy, ServantStops& stops, Status& st);
// A master: waits for every active servant of calculations 1..nmstsl,
// looking at the stop files on every poll.
void KVMWSF(int32_t nmstsl, bool automatic_accuracy, bool report_elapsed, ServantStops& stops,
            Status& st);

// The master's pause between two polls: it starts as a second
// (QXJOBS_QXSLEEP); a test puts its own in (the record is reset with the
// context).
struct ServantPolling {
  ServantPolling();
  Call<void()> pause;
};
inline ServantPolling& servant_polling() { return ctx().part<ServantPolling>(); }

}  // namespace morvick

#endif
