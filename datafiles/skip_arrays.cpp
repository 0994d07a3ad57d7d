// Skipping stored arrays of chunk records with a leading name.
#include "datafiles/skip_arrays.h"

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// SKARB's trace carries the status.
bool failed(const Status& st) {
  if (!st.failed()) return false;
  PERETM("SKARB", st);
  return true;
}

}  // namespace

void SKARB(int32_t unit, int32_t n, std::string_view expected, std::string& work, Status& st) {
  TSTEQI(static_cast<int32_t>(expected.size()), static_cast<int32_t>(work.size()), "E 1 105",
         st);
  if (failed(st)) return;
  TSTLEI(1, n, "E 1 110", st);
  if (failed(st)) return;

  // The name and count of the next record; false after a failure.
  auto next = [&](int32_t& count) {
    const int32_t r = io::read_record(unit, {io::bytes_into(work), io::bytes_into(count)});
    if (r == 0) return true;
    if (r == io::kEndOfFile) {
      QXEOFE(unit, st);
    } else {
      Status mine;
      QXTO1(R"(23700:tfilpb="%s")", work, 0, mine);
      QXRERR(unit, r, st);
    }
    PERETM("SKARB", st);
    return false;
  };
  // A coded check on the record just read: a failure is a damaged file.
  auto holds = [&](bool ok, std::string_view code) {
    return file_value_holds(ok, unit, code, "SKARB", st);
  };
  auto check_name = [&](std::string_view code) { return holds(work == expected, code); };

  for (int32_t array = 0; array < n; ++array) {
    int32_t count = 0;
    if (!next(count)) return;
    if (!check_name("E 2 115")) return;
    if (!holds(1 <= count, "E 2 120")) return;
    if (count == 1) continue;
    int32_t previous = count;
    for (int32_t k = 0; k < count - 2; ++k) {
      int32_t now = 0;
      if (!next(now)) return;
      if (!check_name("E 2 125")) return;
      if (!holds(counts_down(now, previous), "E 2 130")) return;
      previous = now;
    }
    int32_t last = 0;
    if (!next(last)) return;
    if (!check_name("E 2 135")) return;
    if (!holds(counts_down(last, previous), "E 2 140")) return;
    if (!holds(last == 1, "E 2 150")) return;
  }
}

}  // namespace morvick
