// Closing new Header Array files: header lists and duplicate headers.
//
// Two arrays whose headers differ only in case make a file ambiguous, so
// every new Header Array file is checked when it is closed.  The run-wide
// policy (run-control position duplicate_headers_policy: 'd' delete, 'k'
// keep, both fatal; 'w' warn, 'i' ignore) decides; duplicate_headers_found
// records that duplicates occurred,
// and the end of the run reports it once more (QXDPHS "m",
// runenv/duplicate_headers.h).
//
//   CLNWHF(unit, "keep", st);      // unit closed, whatever the outcome
//   QXUNIT("end", unit, st);
#ifndef MORVICK_DATAFILES_NEW_FILES_H
#define MORVICK_DATAFILES_NEW_FILES_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Closes a newly written Header Array file: "delete" closes and deletes
// without any check; another action (normally "keep") first lists the
// headers and applies the duplicate-header policy.
void CLNWHF(int32_t unit, std::string_view action, Status& st);

// Rewinds the file and lists its headers in file order (the file is left
// rewound).  count_only: count them; otherwise list (declared width 40 or
// more, at least size entries) receives them.  size_name names size in the
// report when the list is too short.
void LSTHD2(int32_t unit, bool count_only, int32_t size, std::string_view size_name,
            TextArraySpan list, int32_t& count, Status& st);

// Finds and reports duplicates among list[0..count-1]; none_found is true
// when there are none (status "W-Duplicate headers" otherwise).
void DUPHD(int32_t size, int32_t count, TextArrayView list, bool& none_found, Status& st);

}  // namespace morvick

#endif
