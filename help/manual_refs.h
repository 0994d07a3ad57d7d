// Manual references printed under messages.
#ifndef MORVICK_HELP_MANUAL_REFS_H
#define MORVICK_HELP_MANUAL_REFS_H

#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Writes the manual-reference line for the reference id (for example
// "qxd9.7.4") after the message just written; old_text is the reference
// used when the id has no entry.
void QXMANREF_MANREFTT(std::string_view id, std::string_view old_text, Status& st);

}  // namespace morvick

#endif
