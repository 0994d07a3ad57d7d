// The files a servant exchanges with its master: the job file and the set
// file it reads from its folder, and the output file in which it returns
// its multi-step solution (with, in a model with complementarities, its
// updated coefficient values), which the master reads back.
//
// The job file ("servant-job.ms0") holds Header Array headers and one raw
// record: "PSP1", "MCMF", "KSNT", then the record "SIDN" followed by one
// record of 4 characters and three doubles, then "CPDA", "LNZ1", "NZBG",
// "US48", "MSTS" and "P2L2".  The set file ("servant-set.ms0") holds the
// master's set tables: "SSZ", "ELAD", "STEL", "SSMP", "SSIO", "SSMS",
// "RDTX".  The output file ("servant-output") holds "MSTS" and, with
// complementarities, "UCMX".
//
//   ServantJob job;
//   KVRJSL("ksint", rows, job, st);      // job.KSINT, job.sidn ...
//   KVRSSL(st);                          // after the preliminary pass
//   KVWSLO(complementarities, st);       // the servant's results
//   KVRSLO(k, complementarities, st);    // the master reads them back
#ifndef MORVICK_SIMULATION_SERVANT_EXCHANGE_H
#define MORVICK_SIMULATION_SERVANT_EXCHANGE_H

#include <array>
#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "simulation/servants.h"

namespace morvick {

// What the job file tells a servant.
struct ServantJob {
  int32_t KSINT = 0;                // the subinterval to carry out
  int32_t second_ksnt = 0;          // the second "KSNT" integer
  std::array<double, 3> sidn{};     // start fraction, length, third value
  int32_t LNZ1 = 0;
  bool USE48 = false;
  std::array<int32_t, 3> NZBG{};
  bool MasterCPDOAC = false;          // the master does the accurate run
  bool MasterDoPostsimPass1 = false;  // the master does post-simulation pass 1
};

// A servant reads its job file: action "psp1", "cmffile" (the master's
// Command file into MSLAVE), "ksint" or "rest" ("MSTS" into CUMCOL with
// msts_rows rows, "P2L2" into KVPIV2LH2).
void KVRJSL(std::string_view action, int32_t msts_rows, ServantJob& job, Status& st);
// A servant, after its preliminary pass: the master's set tables.
void KVRSSL(Status& st);
// A servant writes its multi-step solution (and updated values).
void KVWSLO(int32_t complementarities, Status& st);
// A master reads back the results of the servant of calculation k.
void KVRSLO(int32_t k, int32_t complementarities, Status& st);

}  // namespace morvick

#endif
