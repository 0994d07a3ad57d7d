#include "runenv/os_services.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXGETENV(std::string_view, std::string&, int32_t&, Status& st) {
  not_yet_built("QXGETENV", st);
}

void QXJOBS_QXOSVERSION(int32_t& platform, int32_t& major, int32_t& minor, int32_t& build,
                        bool& ok) {
  platform = major = minor = build = -1;
  ok = false;
  Status st;
  not_yet_built("QXJOBS.QXOSVERSION", st);
}

void QXJOBS_QXFILEEXISTS(std::string_view, bool& done, bool& exists, Status& st) {
  done = true;
  exists = false;
  not_yet_built("QXJOBS.QXFILEEXISTS", st);
}

}  // namespace morvick
