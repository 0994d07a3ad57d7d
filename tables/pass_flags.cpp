#include "tables/pass_flags.h"

namespace morvick {

bool subset_declaration_acts(char postsim, bool first_pass) {
  if (postsim == 'n') return (first_pass && !kvprei(1)) || (kvprei(1) && kvprei(2));
  if (postsim == 'y') return kvpostsim1(3);
  return false;
}

}  // namespace morvick
