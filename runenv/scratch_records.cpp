// One-record reads and writes on a direct-access scratch file.
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Names the record, reports the failure and adds the routine's trace.
void report_record_failure(bool writing, int32_t unit, int32_t record, int32_t iostat,
                           Status& st) {
  const std::string_view routine = writing ? "KRPTRC" : "KRGTRC";
  // Record 7 of a failed write reads "[Attempting to write record number 7 of direct access
  // file.]".
  QXTO1(writing ? R"(\n [Attempting to write record number %i of direct %t.])"
                : R"(\n [Attempting to read record number %i of direct %t.])",
        "access file", record, st);
  // When this message itself cannot be written, st already holds that failure, so iostat goes
  // unreported.
  if (trace_failed(st, routine)) return;
  if (writing) {
    QXWERR(unit, iostat, st);
  } else {
    QXRERR(unit, iostat, st);
  }
  // Reached whatever the report above left in st, so the trace line follows the error text.
  PERET(routine);
}

}  // namespace

// st is not looked at before the write: a failure already in it does not stop the record going
// out, and a zero iostat leaves it as it came.
void KRPTRC(int32_t unit, int32_t record, std::string_view text, Status& st) {
  const int32_t iostat = io::write_direct(unit, record, io::bytes_of(text));
  if (iostat != 0) report_record_failure(true, unit, record, iostat, st);
}

// As in KRPTRC, only a nonzero iostat touches st, so callers must test it before using text.
void KRGTRC(int32_t unit, int32_t record, std::string& text, Status& st) {
  const int32_t iostat = io::read_direct(unit, record, io::bytes_into(text));
  if (iostat != 0) report_record_failure(false, unit, record, iostat, st);
}

}  // namespace morvick
