// Logical files of the model opened for reading by the SET statements, the
// set mappings and the subset maps.  The statements layer owns the logical
// files (statements/logical_files.h): KVCFN settles the name of a file and
// KVCOFL opens it; tables/ reaches them through hooks installed at start-up.
//
//   if (!open_logical_file(file, 'h', unit, open_file, slot, MMNFL, AFN, AFS, "KVDEMO", st))
//     return;
#ifndef MORVICK_TABLES_LOGICAL_FILE_SERVICES_H
#define MORVICK_TABLES_LOGICAL_FILE_SERVICES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

struct LogicalFileServices {
  Hook<"KVCFN", void(int32_t, TextArrayView, int32_t, int32_t, Status&)> settle_name;
  Hook<"KVCOFL", void(std::string_view, int32_t, int32_t&, char, char, char, int32_t, int32_t,
                      int32_t, std::span<char>, int32_t&, Status&)>
      open;
};
inline LogicalFileServices& logical_file_services() {
  return installed_hooks<LogicalFileServices>;
}

// Opens logical file `file` (version slot `slot`; AFN and AFS are MMNFL x 9,
// first index fastest) on unit for reading as a Header Array file ('h') or
// a text file ('t') unless it is open there already (open_file).  False
// after a failure, traced under `routine`.
bool open_logical_file(int32_t file, char form, int32_t unit, int32_t& open_file, int32_t slot,
                       int32_t MMNFL, TextArrayView AFN, std::span<char> AFS,
                       std::string_view routine, Status& st);

}  // namespace morvick

#endif
