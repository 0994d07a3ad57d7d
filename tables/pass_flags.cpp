/*
 * Tells from a declaration's letter and the shared pass flags whether it acts on the current pass.
 */
#include "tables/pass_flags.h"

namespace morvick {

bool subset_declaration_acts(char postsim, bool first_pass) {
  const KVPREI& preliminary = kvprei();
  if (postsim == 'n')
    return (first_pass && !preliminary.wanted) || (preliminary.wanted && preliminary.running);
  if (postsim == 'y') return kvpostsim1().pass2;
  return false;
}

}  // namespace morvick
