// The simulation options and the opening of the run's non-data files.
//
// KVONDF is called once by the run set-up, after the Command file has been
// read into its store and the auxiliary files have been loaded.  It
// reserves the units of the run's files, reads and checks the simulation
// options (command line first, then the Command file's statements, then
// the defaults, each choice echoed), names and opens the Equations file,
// the Solution file and its SLC, CVL, UDC and AVC companions with their
// preamble headers, the Display, extrapolation-accuracy, RDT, assertion-
// failure and work files, and makes the last checks between the options
// and the files.  A run that does not simulate only reads the range test
// of initial values, refuses "BCV file =" statements and opens its RDT
// and assertion-failure files.  KVCAA refuses automatic accuracy with
// options that cannot support it.
//
//   RunSetup setup;                      // the main program's values
//   setup.doing_simulation = ...;
//   OptionWords words;                   // its command-line words
//   KVONDF(setup, words, qxcm(), st);
//   if (trace_failed(st, "KVPROG")) ...
//   if (kvrcw1().automatic_accuracy)
//     KVCAA(setup.newton, lmc, ecs, scs, ucs, final_updates, sup, ssl, st);
//
// Records read and set besides the arguments: KVPF1 (subintervals,
// calculations, the record limits, existing_equations_and_bcv), KVRCW1
// (automatic_accuracy), KVRCW2 (the range tests), the Newton records,
// the run-file records (KVUN1, KVLG1, KVSLC1, KVSLC2, RDTI, E2WK, KVAAL1,
// KVAAL2, NIOUF), the assertion-failure fields of KVBAS1, KVMEMWF, MSLAVE
// and the debug options 1, 74 and 184 (through QXBAS1's write types).
#ifndef MORVICK_SOLUTION_SIMULATION_OPTIONS_H
#define MORVICK_SOLUTION_SIMULATION_OPTIONS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The most multi-step calculations a simulation extrapolates from.
inline constexpr int32_t kMaxCalculations = 3;

// The command-line words the main program recorded that the options
// honour: each a flag that it was given and its value.
struct OptionWords {
  bool automatic_accuracy = false;
  bool figures_given = false;
  int32_t figures = 0;
  bool percent_given = false;
  float percent = 0.0f;
  bool criterion_given = false;
  std::string criterion = std::string(10, ' ');
  bool method_given = false;
  std::string method = std::string(6, ' ');
  bool steps_given = false;
  std::string steps = std::string(40, ' ');     // a comma-separated list
  bool msc_given = false;
  std::string msc = std::string(6, ' ');        // the calculations to do
  bool subintervals_given = false;
  int32_t subintervals = 0;
  bool udc = false;                             // produce the UDC file
};

// A run file's name (512 characters) and the length of that name.
struct RunFileName {
  std::string name = std::string(512, ' ');
  int32_t length = 1;
};

// A companion file of the Solution file that the run may produce (the UDC
// and the AVC file): whether it is produced, its unit and its name.
struct CompanionFile {
  bool wanted = false;
  int32_t unit = 0;
  std::string name = std::string(512, ' ');
};

// The main program's values that KVONDF reads and sets.
struct RunSetup {
  // The run forms equations (in and out: cleared when nothing needs them),
  // wants a Display file, does a simulation, could do simulations, saves a
  // new Equations file (out).
  bool forms_equations = false;
  bool display_wanted = false;
  bool doing_simulation = false;
  bool capable_of_simulation = false;
  bool save_equations = false;
  // Newton's method (in and out).
  bool newton = false;
  // The program's name and version as shortened for reports (70).
  std::string program = std::string(70, ' ');
  // The Display file's page width (KVDSPI word 1), its record width.
  int32_t display_width = 132;
  // The low-memory option that keeps the equations on disk.
  bool equations_on_disk = false;
  // The number of subtotal statements (NSUBTO).
  int32_t subtotals = 0;
  // An SVI file is asked for.
  bool WRSVI = false;

  // The run's file names.
  RunFileName equations;
  RunFileName display;
  RunFileName existing_slc;
  RunFileName solution;
  RunFileName swk;
  RunFileName dwk;
  RunFileName ewk;
  RunFileName uwk;
  RunFileName pwk;
  RunFileName iwk;
  RunFileName ens;
  RunFileName pns;

  // The simulation options.  The numbers of multi-step calculations and
  // of subintervals are kvpf1().calculations and kvpf1().subintervals,
  // automatic accuracy (KVRCW1), the range tests KVRCW2.
  std::string method = std::string(6, ' ');     // "gragg", "euler", "midpt", "path"
  std::array<int32_t, kMaxCalculations> steps{};  // NSTMSL
  bool extrapolating = false;
  int32_t accuracy_figures = 4;
  float accuracy_percent = 80.0f;
  char accuracy_criterion = 'd';                // d data, s solution, b both
  float min_subinterval_length = 1.0e-6f;
  char min_subinterval_fails = 's';             // s stop, c continue
  bool scale_equations = false;
  // The record length of direct-access work files (MMRDR).
  int32_t MMRDR = 0;

  // The model's identification on a new Equations file.
  std::string model_name = std::string(8, ' ');
  int32_t model_version = 1;
  std::string model_identifier = std::string(60, ' ');

  // The companion files: the SLC file is produced (DOSLC), the UDC and AVC
  // files, the CVL file (WRCVL); their names.
  bool DOSLC = false;
  std::string slc_name = std::string(512, ' ');
  CompanionFile udc;
  CompanionFile avc;
  bool WRCVL = false;
  std::string cvl_name = std::string(512, ' ');

  // The current-step subtotals file: asked for, its unit, open.
  bool css_wanted = false;
  int32_t css_unit = 0;
  bool css_open = false;
};

// Reads the simulation options and opens the run's non-data files.  On a
// failure the options read so far stay, and files already open stay open
// for the closing of the fatal path.
void KVONDF(RunSetup& setup, const OptionWords& words, QXCM& cm, Status& st);

// Called when automatic accuracy is on: refuses it with Newton's method,
// with any of the low-memory options LMC, ECS, SCS and UCS, without final
// updates, and with an SUP or SSL letter other than 'n', in that order.
void KVCAA(bool newton, bool lmc, bool ecs, bool scs, bool ucs, bool final_updates, char sup,
           char ssl, Status& st);

}  // namespace morvick

#endif
