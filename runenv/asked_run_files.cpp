/*
 * Asks for a file name and opens the file through a callback that first checks the name against
 * the run's other files, then sends new files to open_early_output and existing ones to OPSFPN.
 */
#include "runenv/asked_run_files.h"

#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/staged_outputs.h"
#include "runenv/text_helpers.h"

namespace morvick {

void open_asked_run_file(int32_t unit, std::string_view status_word, std::string_view role,
                         FileGroup group, std::string& full_name, bool& opened, Status& st) {
  const bool replaces =
      equal_ignoring_case(status_word, "new") || equal_ignoring_case(status_word, "nwk");
  const FileUse use = replaces ? FileUse::output : FileUse::input;
  const OpenChosen open = [&](std::string_view chosen, bool& is_open, Status& s) {
    // Returning with is_open untouched turns the name down before anything is opened or replaced.
    if (!typed_file_is_free(chosen, role, use, group, s)) return;
    if (replaces) {
      open_early_output(
          {.unit = unit, .name = chosen, .status_word = status_word, .role = role, .group = group},
          is_open, s);
      return;
    }
    int32_t width_used = 0;
    OPSFPN(unit, chosen, status_word, "formatted", /*width_request=*/0, width_used, is_open, s);
    // Noted only once open, so a failed name takes no role.
    if (!s.failed() && is_open) note_run_file(role, chosen, use, group);
  };
  open_asked_file(unit, status_word, open, full_name, opened, st);
}

}  // namespace morvick
