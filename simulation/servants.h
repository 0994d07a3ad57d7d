// Master and servant runs: the unit MSLAVE and the servant's marker and
// stop files.
//
// A servant is started with the command-line word -servant<k>=<folder>
// (k = 1, 2 or 3, the multi-step calculation it carries out); it meets its
// master only through files of fixed names in that folder.
#ifndef MORVICK_SIMULATION_SERVANTS_H
#define MORVICK_SIMULATION_SERVANTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The number of the servant's own work files.
inline constexpr int32_t kServantWorkFiles = 7;

struct MSLAVE {
  bool master = false;        // this process is a master
  bool servant = false;       // this process is a servant
  int32_t ThisSlaveKMSTSL = 0;  // the calculation this servant carries out
  // The servant's folder and the full names of its files in that folder
  // (512 characters each).
  std::string folder = std::string(512, ' ');
  std::string running_file = std::string(512, ' ');   // servant-running.ms0
  std::string set_file = std::string(512, ' ');       // servant-set.ms0
  std::string slc_file = std::string(512, ' ');       // servant-slc.ms0
  std::string topsol_file = std::string(512, ' ');    // servant-topsol.ms0
  std::string output_file = std::string(512, ' ');    // servant-output
  std::string job_file = std::string(512, ' ');       // servant-job.ms0
  std::string log_file = std::string(512, ' ');       // servant-log.ms0
  std::string cmf_file = std::string(512, ' ');       // servant-cmf.cmf
  std::string xs_file = std::string(512, ' ');        // servant-xs
  std::string xt_file = std::string(512, ' ');        // servant-xt
  std::string servant_stop_file = std::string(512, ' ');  // servant-stop
  std::string master_stop_file = std::string(512, ' ');   // master-stop
  std::string finished_file = std::string(512, ' ');  // servant-finished.ms0
  // The work files: short names (MSLAVE.SLAVESHORTNAMES), then full names.
  TextArray work_files{kServantWorkFiles, 512};
};
inline MSLAVE& mslave() { return ctx().part<MSLAVE>(); }

// The short names of the servant's own work files.
void MSLAVE_SLAVESHORTNAMES(Status& st);
// Creates the servant's running marker file.
void MSLAVE_WRITESLAVERUNNINGFILE(Status& st);
// Creates the servant's finished marker file; on the fatal path (status
// "E" on entry) a failure is not reported.
void MSLAVE_WRITESLAVEFINISHEDFILE(Status& st);
// A servant that stops early writes its stop reason ("fatal": the status
// text) to the master-stop file.
void KVCMSF(std::string_view reason, Status& st);

}  // namespace morvick

#endif
