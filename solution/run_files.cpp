// The run-file flags and the closing of the run's files.
#include "solution/run_files.h"

#include <algorithm>

#include "runenv/placeholder.h"

namespace morvick {

void KVIPFL() { ctx().part<KVLG1>().word.fill(false); }

// Not built yet.  Before the run set-up has opened anything (every flag of
// KVLG1 false) there is nothing to close, and the fatal path of a run that
// stops that early must end with its own error, so the call returns with
// the status untouched; once a run file can be open it fails loudly.
void KVCMF(bool, bool, bool, bool, bool, std::string_view, int32_t, bool, bool, int32_t, int32_t,
           int32_t, std::span<const int32_t>, int32_t, bool, Status& st) {
  const auto& flags = ctx().part<KVLG1>().word;
  if (std::none_of(flags.begin(), flags.end(), [](bool f) { return f; })) return;
  not_yet_built("KVCMF", st);
}

}  // namespace morvick
