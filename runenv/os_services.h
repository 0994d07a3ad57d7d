// Operating-system services: environment variables, the system version.
#ifndef MORVICK_RUNENV_OS_SERVICES_H
#define MORVICK_RUNENV_OS_SERVICES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The value of an environment variable cut to value.size() - 2
// characters; length -1 when it is not set or blank.
void QXGETENV(std::string_view name, std::string& value, int32_t& length, Status& st);

// The operating system's platform identifier and version numbers; all -1
// and ok false when they cannot be had.
void QXJOBS_QXOSVERSION(int32_t& platform, int32_t& major, int32_t& minor, int32_t& build,
                        bool& ok);

// done is always true; exists is true for anything that exists and is not
// a folder.
void QXJOBS_QXFILEEXISTS(std::string_view name, bool& done, bool& exists, Status& st);

}  // namespace morvick

#endif
