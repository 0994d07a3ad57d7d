// The duplicate-header policy of the run: what happens when a new Header
// Array file holds two headers that differ only in case (CLNWHF,
// datafiles/new_files.h, applies it to each file it closes).  The
// run-control position duplicate_headers_policy holds the policy ('d'
// delete the file, 'k' keep it, both fatal; 'w' warn, 'i' ignore),
// duplicate_headers_found whether duplicates occurred; start-up sets them
// and the stop writes the end-of-run warning.
#ifndef MORVICK_RUNENV_DUPLICATE_HEADERS_H
#define MORVICK_RUNENV_DUPLICATE_HEADERS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// The keeper of the policy (duplicate_headers_policy) and the occurred
// flag (duplicate_headers_found).  action "s": set policy (and occurred
// when 'y' or 'n'; blank leaves it) and forget the first duplicate file;
// "o": duplicates occurred on the file open on unit (returns the policy;
// "E-Duplicate headers" for 'd' and 'k'); "?": return both; "m": the
// end-of-run warning.
void QXDPHS(std::string_view action, char& policy, char& occurred, int32_t unit, Status& st);

// The first file on which duplicates were found, for the end-of-run
// warning (blank until set).
struct QXDPHS_State {
  std::string first_file = std::string(512, ' ');
};
inline QXDPHS_State& qxdphs_state() { return ctx().part<QXDPHS_State>(); }

}  // namespace morvick

#endif
