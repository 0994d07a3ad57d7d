// The servant's marker and stop files.
#include "simulation/servants.h"

#include "runenv/placeholder.h"

namespace morvick {

void MSLAVE_SLAVESHORTNAMES(Status& st) { not_yet_built("MSLAVE_SLAVESHORTNAMES", st); }
void MSLAVE_WRITESLAVERUNNINGFILE(Status& st) {
  not_yet_built("MSLAVE_WRITESLAVERUNNINGFILE", st);
}
void MSLAVE_WRITESLAVEFINISHEDFILE(Status& st) {
  not_yet_built("MSLAVE_WRITESLAVEFINISHEDFILE", st);
}
void MSLAVE_MASTERSLAVEFILENAMES(std::string_view, std::string_view, Status& st) {
  not_yet_built("MSLAVE_MASTERSLAVEFILENAMES", st);
}
void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t, Status& st) {
  not_yet_built("MSLAVE_MASTERDELETESLAVEWORKFILES", st);
}
void KVCMSF(std::string_view, Status& st) { not_yet_built("KVCMSF", st); }

void KVRJSL(std::string_view, std::string&, Status& st) { not_yet_built("KVRJSL", st); }

}  // namespace morvick
