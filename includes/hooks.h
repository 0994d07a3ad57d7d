// The program's wiring: every hook through which a lower layer calls an
// operation of a higher one (runenv/hooks.h), installed with that operation.
//
// The main program's start-up calls install_hooks() once, before QXSTRT;
// the test fixture calls it before every test, and programs that run parts
// of the system on their own (benchmarks, fuzz targets) before their first
// run.  Installing again puts back any double a test put in a hook.
#ifndef MORVICK_INCLUDES_HOOKS_H
#define MORVICK_INCLUDES_HOOKS_H

namespace morvick {

void install_hooks();

}  // namespace morvick

#endif
