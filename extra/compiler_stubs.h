// Routines that only the model compiler has.  The statement checkers that
// this program shares with the compiler reach them only on paths that
// extra statements never take; each stops the checking with an internal
// error: "Subroutine '<name>' should not be called in this setting.", the
// status "E-Routine should not be called", the banner and two trace lines.
// They take only the status: nothing their callers hand them is read.
// (The token writer's stub KRTTK9 is in formulas/token_records.h.)
#ifndef MORVICK_EXTRA_COMPILER_STUBS_H
#define MORVICK_EXTRA_COMPILER_STUBS_H

#include "runenv/status.h"

namespace morvick {

void KRCDFA(Status& st);  // formula code writer
void KRCDSC(Status& st);  // code-line sink
void KRSAOR(Status& st);  // index arguments of formulas and updates
void KRSCVI(Status& st);  // arguments of formula and update statements
void KRSEL(Status& st);
void KRSESC(Status& st);  // strong comments in a model file
void KRSGNL(Status& st);  // the next line of a model file
void KRSGNT(Status& st);
void KRSGSC(Status& st);  // ordinary comments in a model file
void KRSME(Status& st);   // semantic errors in a model file
void KRSSE(Status& st);   // syntax errors in a model file
void KRSSNM(Status& st);
void KRINCP(Status& st);
void KRTMO(Status& st);   // tokens of set mappings in arguments

}  // namespace morvick

#endif
