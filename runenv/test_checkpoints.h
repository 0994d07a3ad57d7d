// Checkpoints at which a test can hold a run of the program, a test hook
// the program reads from its environment.
//
// A test that must act while a run is at a known point (start a second run
// beside it, change its folder, put a file at a name) starts the program
// with MORVICK_TEST_CHECKPOINT=<point>=<FIFO>; the run waits at that point
// until the test closes the FIFO.  Without the variable a checkpoint does
// nothing.  It lies below everything else in the run environment, so that
// any routine may name a checkpoint without including more.
//
//   test_checkpoint("temporary-log");   // the test may act here
#ifndef MORVICK_RUNENV_TEST_CHECKPOINTS_H
#define MORVICK_RUNENV_TEST_CHECKPOINTS_H

#include <string_view>

namespace morvick {

// Test hook: when the environment variable MORVICK_TEST_CHECKPOINT is
// "<point>=<path>" and point is the one named, the run waits at that
// checkpoint: it opens the FIFO at path and reads it to its end before it
// goes on; otherwise nothing happens.  A test that keeps the FIFO's writing
// end open keeps a program it started waiting at that known point (its
// opening of the FIFO tells the test it is there) while it changes what
// lies around the run, and lets it go on by closing that end.  The
// checkpoints: "temporary-log" (a name for the temporary LOG chosen and
// held, before its file is made); "temporary-stem<suffix>", as
// "temporary-stem.rdt" (a temporary stem chosen and held for a scratch
// file of that suffix, before its files are made); "set-up"
// (the run set-up done, its files opened, before the first pass);
// "last-writes" (the end of the run, before its data files, Display file
// and LOG are closed); "staged-rename" (an output written under a staging
// name takes its own: what stood at that name deleted, before the rename);
// "temporary-log-rename" (a LOG refused its name kept under a temporary
// LOG's name: the name chosen and held, before the rename).
void test_checkpoint(std::string_view point);

}  // namespace morvick

#endif
