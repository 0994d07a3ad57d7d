// The pass flags of the run driver that the set and subset statements read,
// and the rule by which a subset declaration decides whether to act.
//
//   KVPREI     the preliminary pass: wanted, running (this pass is it),
//              done;
//   KVPOSTSIM1 the post-simulation stage and its passes 1 to 3 (pass2:
//              post-simulation pass 2 is running).
//
// The main program sets them per pass; tests set them per case.
//
//   if (kvprei().wanted && !kvprei().done) ...
#ifndef MORVICK_TABLES_PASS_FLAGS_H
#define MORVICK_TABLES_PASS_FLAGS_H


#include "runenv/context.h"

namespace morvick {

// The preliminary pass, in word order (the word number first).  The main
// program sets wanted at set-up (always true here) and running at the head
// of every pass; the storage planning after the preliminary pass sets done.
struct KVPREI {
  bool wanted = false;   // 1 a preliminary pass is to be done
  bool running = false;  // 2 PRELIM: this pass is the preliminary pass
  bool done = false;     // 3 the preliminary pass is done
};
inline KVPREI& kvprei() { return ctx().part<KVPREI>(); }

// The post-simulation stage and the post-simulation pass running, in word
// order (the word number first).  The main program never enters that
// stage: it clears the passes at the head of every pass, so they stay
// false in its runs; tests set them to reach the post-simulation branches.
struct KVPOSTSIM1 {
  bool stage = false;  // 1 the post-simulation stage; nothing sets or reads it
  bool pass1 = false;  // 2 post-simulation pass 1 is running
  bool pass2 = false;  // 3 POSTSIMPASS2: post-simulation pass 2 is running
  bool pass3 = false;  // 4 POSTSIMPASS3: post-simulation pass 3 is running
};
inline KVPOSTSIM1& kvpostsim1() { return ctx().part<KVPOSTSIM1>(); }

// Whether a subset declaration whose post-simulation letter is `postsim`
// is built on this pass: an ordinary one ("n") on the preliminary pass when
// the run has one, else on the first pass (`first_pass`); a post-simulation
// one ("y") only in post-simulation pass 2.  Any other letter: never.
bool subset_declaration_acts(char postsim, bool first_pass);

}  // namespace morvick

#endif
