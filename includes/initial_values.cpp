// The main program's first phase: the starting values of the records it
// shares with the subsystems.
#include "includes/main_program.h"
#include "tables/main_records.h"
#include "sparse/sparse_records.h"
#include "runenv/run_records.h"
#include "simulation/run_records.h"
#include "solution/run_files.h"
#include "tables/solution_arrays.h"

namespace morvick {

// Resets, through the shared run context, the records that the later phases read and change, so it
// has to run before them. Two results depend on kvbas1(), which must already say what kind of
// program is running. Most other values are constants, and the loops later switch several of them
// as the run proceeds.
MainProgram& main_program() { return ctx().part<MainProgram>(); }

void main_program_initial_values() {
  Context& c = ctx();
  c.part<SHSOLCHECK1>().problem = false;
  c.part<SHSOLCHECK1>().count = 0;
  c.part<SHSOLCHECK2>().lines.reset(5, 80);
  e2wk().open = false;
  cd9077() = {.no_preliminary = false, .preliminary_wanted = true};
  // Copies the value set just above, so it starts as true; swapping the two lines would copy a
  // stale one.
  e2wk().wanted = cd9077().preliminary_wanted;
  c.part<CINRIL>().word1 = kvbas1().interpreting_solver;
  c.part<SH0X>().word1 = false;
  c.part<DOLEVL>().word1 = true;
  rdti().open = false;
  c.part<PLWENS>().word1 = 0;
  c.part<KVSIN1>().word1 = 0;
  c.part<PLNZ2>().MINNZ = 1;
  c.part<PLNZ2>().MINNZ1 = 1;
  cplog1().accurate_run = cplog1().approximate_run = false;
  cplog1a() = false;
  cplog2().redoing_step = cplog2().variable_step_length = false;
  cplog3() = false;
  cplog4() = false;
  cplog7() = false;
  cplog9().change_this_step = cplog9().change_last_step = false;
  cplog5() = true;
  cplog6() = true;
  // While this is true, subinterval_head() gives the subtotals to the approximate run and sets
  // NSUBTO to 0 for the accurate one.
  cplog8() = true;
  cpch1().assign(6, ' ');
  cpch2() = ' ';
  cpin1() = CPIN1{};
  cpdbl1() = 0.0;
  cpdbl2() = CPDBL2{};
  cpdbl3() = 0.0;
  orsng() = ORSNG{};
  c.part<KVINCF>().fill = true;
  c.part<KVINCF>().value = 0.0f;

  KVMEMWF& memory = kvmemwf();
  memory.CSSHM = memory.SHAREMEM = memory.UCSHM = memory.SRSHM = false;
  // The list holds addresses, so the loop clears the records themselves and not copies.
  for (WorkFileRecord* w : {&memory.FGA, &memory.MV, &memory.SOL1, &memory.MSTSOL,
                            &memory.SIMWK}) {
    w->on = false;
    w->open = false;
    w->unit = 0;
    w->written = false;
  }

  c.part<KVNZBG>() = KVNZBG{};
  c.part<KVMKOW>().word1 = false;
  c.part<KV48OR>().use_original = false;
  c.part<KVLOWACC>().word1 = false;
  kvslc2().discard = false;
  c.part<KVCLOSPLUSZEROS>().word1 = false;
  c.part<KVANALPOLCLOSURE>().word1 = false;
  c.part<KVPIV2LH2>().word1 = false;
  newtl() = NEWTL{};
  c.part<NEWTC>().word1 = 'c';
  newti() = {.steps_per_euler = 2, .extra_steps_at_end = 4};
  c.part<NEWTR>().word1 = 0.0f;
  // With at_start set, a model with "$del_Newton" reports Newton errors on pass 1 of calculation 1
  // in subinterval 1.
  newtrptlog() = {.at_start = true};
  delnewtl() = DELNEWTL{};
  kvpostsim1() = KVPOSTSIM1{};
  PSIMMOD1& postsim = c.part<PSIMMOD1>();
  postsim.has_postsim = postsim.do_postsim = false;
  // Element 2 selects what pass_body() writes before the simulation: false gives "all", true gives
  // "notstss".
  postsim.DoPostsim.fill(false);

  KVIPFL();
  c.part<KVDEBG>().DEBG.fill(0);

  MainProgram& m = main_program();
  fassign(m.caller, kvbas1().generated_program ? "kv" : "zx");
  m.ask_about_log = true;
}

}  // namespace morvick
