// File existence and robust deletion.
#include <string>
#include <system_error>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr int kDeleteAttempts = 6;

}  // namespace

// The answer in exists counts only when done comes back true; a system that cannot be asked is
// reported as an internal error, not as a missing file.
void QXFLEXST(std::string_view name, bool& exists, Status& st) {
  bool done = false;
  QXJOBS_QXFILEEXISTS(name, done, exists, st);
  if (trace_failed(st, "QXFLEXST")) return;
  if (done) return;
  Status mine;
  QXTO2(R"(\n  Non-portable routine QXFileExists does not know how to test for file)",
        R"(\n existence in this implementation.\n)", "", "", 0, 0, mine);
  fail_internal("E-QXFileExists not implemented", "QXFLEXST", st);
}

// Success is judged only by the file being gone afterwards, so a name that never existed also
// succeeds, after one attempt. A failed status from either method ends the retries at once.
void QXD1FL(std::string_view name, bool report, Status& st) {
  for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
    // Odd attempts (1, 3, 5) remove the file by name, even ones (2, 4, 6) open it on a unit and
    // close it with deletion.
    QXTD1FL(name, attempt % 2 == 1 ? "opsys" : "iolayer", st);
    if (trace_failed(st, "QXD1FL")) return;
    QXJOBS_QXSLEEP(12);
    bool exists = true;
    QXFLEXST(name, exists, st);
    if (trace_failed(st, "QXD1FL")) return;
    if (!exists) return;
    if (attempt < kDeleteAttempts) QXJOBS_QXSLEEP(28);
  }
  // Without report the status stays clear although the file is still there, so a caller that needs
  // to know must test for it.
  if (!report) return;
  QXTO1(R"(\n Unable to delete file "%t")", sig(name), 0, st);
  if (trace_failed(st, "QXD1FL")) return;
  fail_traced("E-Unable to delete file", "QXD1FL", st);
}

void QXTD1FL(std::string_view name, std::string_view method, Status& st) {
  if (fequal(method, "iolayer")) {
    bool echo = false;
    QXEFO(echo, st);
    if (trace_failed(st, "QXTD1FL")) return;
    // Keeps the opening below from echoing the file's name; the setting read above is put back on
    // every path from here.
    QXSEFO(false);
    int32_t unit = 0;
    std::string description = "DELFIL";
    QXUNI2("new", unit, description, st);
    if (!st.failed()) {
      bool opened = false;
      OPFLPN(unit, name, "old", "formatted", opened, st);
      if (!st.failed() && opened) {
        // Whether the file went is QXD1FL's to judge: a failed close is not
        // passed on.
        Status closing;
        CLSEQ(unit, "delete", closing);
      }
      // The unit is given back even when the opening failed, and a failure here never replaces an
      // earlier one in st.
      Status freeing;
      QXUNIT("end", unit, freeing);
      if (freeing.failed() && !st.failed()) st = freeing;
    }
    QXSEFO(echo);
    trace_failed(st, "QXTD1FL");
    return;
  }
  if (fequal(method, "opsys")) {
    const std::string os = QXWOPSYS();
    if (!fequal(os, "unix") && !fequal(os, "windows"))
      return fail_internal("E-Unexpected operating system: " + std::string(sig(os)), "QXTD1FL", st);
    // The file itself, never a folder; a link is removed, not followed.
    std::error_code ec;
    // The error code is dropped: QXD1FL finds a file that stayed by its existence test.
    io::remove_unless_folder(sig(name), ec);
    return;
  }
  fail_internal("E-Unexpected MethodToUse " + std::string(sig(method)), "QXTD1FL", st);
}

}  // namespace morvick
