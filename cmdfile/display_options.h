// The display settings of the run: the page width, page length and
// decimals of the Display file with its running page number and lines
// used (KVDSPI), and the three display switches (KVDSPL).  The options
// set them; every display reads them and, in continuous mode, carries
// the page number and lines used from one display to the next.
#ifndef MORVICK_CMDFILE_DISPLAY_OPTIONS_H
#define MORVICK_CMDFILE_DISPLAY_OPTIONS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

struct KVDSPI {
  int32_t DSPWID = 132;     // page width, 70 to 200
  int32_t DSPLPG = 58;      // page length, at least 20
  int32_t decimals = 6;     // decimals shown, 0 to 10
  int32_t page = 0;         // current page of the Display file
  int32_t lines_used = 0;   // lines used on the current page
};
inline KVDSPI& kvdspi() { return ctx().part<KVDSPI>(); }

struct KVDSPL {
  bool new_page = false;            // a new page for each display (off: DPN)
  bool no_identical_rows = false;   // identical-row messages suppressed (DOI)
  bool one_dim_as_row = true;       // 1-dimensional arrays as one row (off: D1C)
};
inline KVDSPL& kvdspl() { return ctx().part<KVDSPL>(); }

}  // namespace morvick

#endif
