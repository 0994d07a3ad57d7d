/*
 * Opens a model file on demand: a file already open returns at once; otherwise one hook settles
 * its name and a second opens it.
 */
#include "tables/logical_file_services.h"

#include "runenv/error_reports.h"

namespace morvick {

bool open_logical_file(int32_t file, char form, int32_t unit, int32_t& open_file, int32_t slot,
                       int32_t MMNFL, TextArrayView AFN, std::span<char> AFS,
                       std::string_view routine, Status& st) {
  if (file == open_file) return true;
  const LogicalFileServices& files = logical_file_services();
  files.settle_name(MMNFL, AFN, file, slot, st);
  if (trace_failed(st, routine)) return false;
  // One-based file and slot become a zero-based index: file 3, slot 2 with MMNFL 50 gives 2 + 50 =
  // 52.
  const int64_t at = (int64_t{file} - 1) + int64_t{MMNFL} * (int64_t{slot} - 1);
  if (at < 0 || at >= static_cast<int64_t>(AFN.size())) {
    fail_internal("E-AFN problem", routine, st);
    return false;
  }
  int32_t recl = 0;
  files.open(AFN[static_cast<std::size_t>(at)], unit, open_file, form, /*access=*/'r', form, file,
             slot, MMNFL, AFS, recl, st);
  return !trace_failed(st, routine);
}

}  // namespace morvick
