// The main program's own option switches and the check-on-read letters.
//
// The options menu (KVCOP, cmdfile/options_menu.h) gives the switches of
// its codes their defaults and the user's choices; the Command file's
// option statements (KVOPCF, cmdfile/option_statements.h) then override
// them; the command line overrules a few after that.  The run set-up
// reads them for the rest of the run.  Settings that live in the shared
// records (KVPF1, KVDSPI, KVDSPL, NEWTL, KVMEMWF, MSLAVE, QXBAS1, ...)
// stay there and are reached through their accessors.
//
// Member initialisers are the values the run starts with: what the run
// does when neither the menu nor the Command file names a setting.
#ifndef MORVICK_CMDFILE_RUN_OPTIONS_H
#define MORVICK_CMDFILE_RUN_OPTIONS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"

namespace morvick {

// A file the Command file may name: whether its statement was found, and
// the name (512 characters).
struct NamedFile {
  bool found = false;
  std::string name = std::string(512, ' ');
};

struct RunOptions {
  // The two LOG-choice switches: the temporary LOG of the start-up is
  // still the run's LOG; keep it as the LOG when the options settle.
  bool temporary_log = true;
  bool keep_temporary_log = false;

  // Simulation and its parts.
  bool not_doing_simulation = false;     // NSM
  bool no_equations = false;             // NEQ
  bool no_displays = false;              // NDS
  bool no_writes = false;                // NWR
  bool no_final_updates = false;         // NUD
  bool no_assertions = false;            // NAS
  char eaa = ' ';                        // echo all activity: 'y', 'n', blank not given
  bool keep_zero_step1 = false;          // -IZ1
  bool keep_zero_later = false;          // KZ2
  int32_t required_figures = 0;          // RQF; 0 none required
  bool newton = false;                   // NWT
  bool save_updated_initial = false;     // SUI
  bool levels_results = true;
  bool randomize = true;
  int32_t set_read_style = 1;            // 1 model-language style, 0 flexible
  bool automatic_shocks = true;
  bool skip_postsim = false;
  char ssl = 'n';                        // SSL: 'n', 'a', 'l'
  char sup = 'n';                        // SUP: 'n', 'a', 'l'

  // Displays and terminal writes.
  bool displays_all_steps = false;
  bool terminal_writes_all_steps = false;
  std::string terminal_order = "row";    // "row" or "col"
  bool no_element_labels = false;        // NEL

  // The sparse solver.
  bool use_ma48 = true;                  // -M28
  bool transpose = false;                // LU decomposition of the transpose
  std::string pivots_modify = std::string(5, ' ');       // "no", "above", "yes"
  std::string pivots_keep_adding = std::string(3, ' ');  // "no", "yes"

  // Complementarities.
  bool cp_approx_run = true;
  bool cp_report_state_changes = true;
  int32_t cp_approx_steps = -1;
  float cp_redo_min_fraction = 0.005f;
  char approx_as_subtotal = ' ';         // 'f' first, 'l' last, 'n' not, blank

  // Memory sharing offered to coefficients.
  bool offer_csshm = true;

  // Files the Command file may name.
  NamedFile closure_information;
  NamedFile svi;
  NamedFile condensation_information;
};
inline RunOptions& run_options() { return ctx().part<RunOptions>(); }

// The check-on-read letters: sets, elements, coefficients, exact names.
// Each is 'f' fatal, 'w' warn, 'n' no check ('y' where the options still
// give it: the exact check).  Zero until the options menu sets them.
struct KVCHEL {
  std::array<char, 4> letter{};
};
inline KVCHEL& kvchel() { return ctx().part<KVCHEL>(); }

}  // namespace morvick

#endif
