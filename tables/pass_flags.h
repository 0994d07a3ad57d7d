// The pass flags of the run driver that the set and subset statements read,
// and the rule by which a subset declaration decides whether to act.
//
//   KVPREI     the preliminary pass: wanted, running (this pass is it),
//              done;
//   KVPOSTSIM1 words 1 to 4 the post-simulation passes (word 3: pass 2 is
//              running).
//
// The main program sets them per pass; tests set them per case.
//
//   if (kvprei().wanted && !kvprei().done) ...
#ifndef MORVICK_TABLES_PASS_FLAGS_H
#define MORVICK_TABLES_PASS_FLAGS_H

#include <array>
#include <cstddef>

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

struct KVPOSTSIM1 {
  std::array<bool, 4> word{};
};
// Word i (1..4).
inline bool& kvpostsim1(int i) {
  return ctx().part<KVPOSTSIM1>().word[static_cast<std::size_t>(i - 1)];
}

// Whether a subset declaration whose post-simulation letter is `postsim`
// is built on this pass: an ordinary one ("n") on the preliminary pass when
// the run has one, else on the first pass (`first_pass`); a post-simulation
// one ("y") only in post-simulation pass 2.  Any other letter: never.
bool subset_declaration_acts(char postsim, bool first_pass);

}  // namespace morvick

#endif
