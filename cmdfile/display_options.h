// The display settings and the display-options screen.
//
// KVDSPI and KVDSPL are the settings the Display file's writers read: the
// page width, page length and decimals (set by the options menu and the
// Command file's option statements) and the page counters (kept by the
// display writer), and three layout switches.
//
// The options menu opens the display-options screen for the code DTO:
// KVCXO1 runs its selection loop on the menu's own values, KVDXO1 prints
// it, KVHXO1 prints the help on its codes.
//
//   DisplayChoices choices;              // the menu's values
//   KVCXO1(batch, sti_letter, choices, DisplayDefaults{132, 58, 6}, st);
//   // ... the menu turns choices into KVDSPI, KVDSPL and the run options
#ifndef MORVICK_CMDFILE_DISPLAY_OPTIONS_H
#define MORVICK_CMDFILE_DISPLAY_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// The five display settings.
struct KVDSPI {
  int32_t DSPWID = 132;     // page width of the Display file (70 to 200)
  int32_t DSPLPG = 58;      // page length (at least 20)
  int32_t decimals = 6;     // figures after the decimal point (0 to 10)
  int32_t page = 0;         // current page number of the Display file
  int32_t lines_used = 0;   // lines used on the current page
};
inline KVDSPI& kvdspi() { return ctx().part<KVDSPI>(); }

// The three display switches.
struct KVDSPL {
  bool new_page = false;        // a new page for each display
  bool no_identical_rows = false;       // no "identical" row messages
  bool one_dim_as_row = true;  // a 1-dimensional array as one row
};
inline KVDSPL& kvdspl() { return ctx().part<KVDSPL>(); }

// The menu's values that the display-options screen changes.
struct DisplayChoices {
  bool dws = false;               // displays and terminal writes at all steps
  bool twc = false;               // terminal writes in column order
  bool width_chosen = false;
  int32_t width = 132;
  bool length_chosen = false;
  int32_t length = 58;
  bool decimals_chosen = false;
  int32_t decimals = 6;
  bool dpn = true;                // new page only if needed
  bool d1c = false;               // 1-dimensional arrays as a column
  bool doi = false;               // omit "identical" row messages
  bool nel = false;               // no element labels on row/column-order files
};

// The values -DPW, -DPL and -DDC restore.
struct DisplayDefaults {
  int32_t width = 132;
  int32_t length = 58;
  int32_t decimals = 6;
};

// The selection loop of the display-options screen; returns on an empty
// line.  An invalid code in batch mode or with Stored input (sti_letter
// not 'n') fails with "E-Unexpected input in non-recovery mode".
void KVCXO1(bool batch, char sti_letter, DisplayChoices& choices, const DisplayDefaults& defaults,
            Status& st);
// Prints the screen with "-->" before the codes in effect.
void KVDXO1(const DisplayChoices& choices, Status& st);
// Help on the screen's codes; request is the selection line after its
// "?", code (its declared length, 3) receives the code asked for.
void KVHXO1(std::string_view request, std::string& code, Status& st);

}  // namespace morvick

#endif
