// The record of master and servant runs (unit MSLAVE): which role this
// process plays and the full names of the servant's files.
//
// It sits in this low layer because start-up, the auxiliary files and the
// run's files read the servant's names; the operations on the marker and
// stop files are in simulation/servants.h.
#ifndef MORVICK_TABLES_SERVANT_RECORDS_H
#define MORVICK_TABLES_SERVANT_RECORDS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "runenv/text_array.h"

namespace morvick {

// The number of the servant's own work files.
inline constexpr int32_t kServantWorkFiles = 7;

// The full names of the exchange files in one servant folder (512
// characters each): as a master names them for calculation k, or as a
// servant names its own (name_servant_files).
//
// This record and MSLAVE are made and destroyed out of line: their dozens
// of 512-character texts would otherwise be constructed inline in every
// object that reads the unit.
struct ServantFolderFiles {
  ServantFolderFiles();
  ~ServantFolderFiles();

  std::string set_file = std::string(512, ' ');       // servant-set.ms0
  std::string slc_file = std::string(512, ' ');       // servant-slc.ms0
  std::string topsol_file = std::string(512, ' ');    // servant-topsol.ms0
  std::string output_file = std::string(512, ' ');    // servant-output
  std::string job_file = std::string(512, ' ');       // servant-job.ms0
  std::string log_file = std::string(512, ' ');       // servant-log.ms0
  std::string cmf_file = std::string(512, ' ');       // servant-cmf.cmf
  std::string xs_file = std::string(512, ' ');        // servant-xs
  std::string xt_file = std::string(512, ' ');        // servant-xt
  TextArray work_files{kServantWorkFiles, 512};
  std::string servant_stop_file = std::string(512, ' ');  // servant-stop
  std::string master_stop_file = std::string(512, ' ');   // master-stop
  std::string finished_file = std::string(512, ' ');  // servant-finished.ms0
  std::string running_file = std::string(512, ' ');   // servant-running.ms0
  std::string stderror_file = std::string(512, ' ');  // servant-stderror.ms0
};

// The unit of master and servant runs.  A servant's own exchange files, in
// its folder, are the ServantFolderFiles it derives from; their work files
// hold the short names (MSLAVE.SLAVESHORTNAMES) until they are made full.
struct MSLAVE : ServantFolderFiles {
  MSLAVE();
  ~MSLAVE();

  bool master = false;        // this process is a master
  // A master: the number of servants chosen, and a copy the run keeps.
  std::array<int32_t, 2> servant_counts{};
  bool servant = false;       // this process is a servant
  int32_t ThisSlaveKMSTSL = 0;  // the calculation this servant carries out
  // A master: multi-step calculation k (1..3) is given to a servant.
  std::array<bool, 3> calculation_given{};
  // A master: for calculation k (1..3) the number k when it goes to a
  // servant, else 0; and the folder of that servant (512 characters).
  std::array<int32_t, 3> calculation_numbers{};
  std::array<std::string, 3> servant_folders{std::string(512, ' '), std::string(512, ' '),
                                             std::string(512, ' ')};
  // The servant's folder (512 characters).
  std::string folder = std::string(512, ' ');

  // A master's side, per calculation k (1..3): the exchange files in the
  // servant's folder; whether the servant is still to be waited for;
  // whether this run made the folder (so it may remove it at the end);
  // the servant's process and thread handles (never set on this build).
  std::array<ServantFolderFiles, 3> calculation_files{};
  std::array<bool, 3> servant_active{};
  std::array<bool, 3> folder_made_by_run{};
  std::array<int32_t, 3> process_handle{};
  std::array<int32_t, 3> thread_handle{};
  // The master also waits on the servant's process handle; cleared on
  // "unix" (and by debug option 204).
  bool job_handle = true;
  // A servant: the master's Command file, from its job file.
  std::string master_cmf = std::string(512, ' ');
};
inline MSLAVE& mslave() { return ctx().part<MSLAVE>(); }

}  // namespace morvick

#endif
