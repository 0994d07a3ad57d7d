#include "runenv/file_roles.h"

#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// Writes the report of two roles on one file; false when it could not be
// written.
bool write_clash(std::string_view role, std::string_view name, const RunFile& other,
                 Status& st) {
  QXTOG('t', 0, R"(\n \%\% The %t '%t')", R"(\n  is the same file as the %t of this run.)",
        R"(\n A run may not write over a file it reads or writes in another role:)", role, name,
        other.role, 0, 0, 0.0f, 0.0f, st);
  if (!st.failed()) QXTO(R"( change one of the names and rerun.)", st);
  return !st.failed();
}

// Renames the waiting LOG onto its own name; the result of the rename.
int32_t give_log_its_name(PendingLog& log) {
  log.pending = false;
  return io::rename_connected(log.unit, log.name);
}

}  // namespace

void note_run_file(std::string_view role, std::string_view name, FileUse use, char group) {
  const std::string_view given = sig(name);
  if (given.empty() || given == " ") return;
  std::vector<RunFile>& files = run_file_roles().files;
  for (const RunFile& f : files)
    if (f.role == role && f.name == given && f.use == use) return;
  files.push_back(RunFile{std::string(role), std::string(given), use, group});
}

const RunFile* clashing_run_file(std::string_view name, FileUse use, char group) {
  for (const RunFile& f : run_file_roles().files) {
    if (f.group == group) continue;
    if (use != FileUse::output && f.use != FileUse::output) continue;
    if (same_file(name, f.name)) return &f;
  }
  return nullptr;
}

bool run_file_is_free(std::string_view role, std::string_view name, FileUse use, char group,
                      std::string_view routine, Status& st) {
  const RunFile* other = clashing_run_file(name, use, group);
  if (other == nullptr) {
    note_run_file(role, name, use, group);
    return true;
  }
  if (write_clash(role, sig(name), *other, st)) {
    fail_traced("E-One file in two roles", routine, st);
  } else {
    PERET(routine);
  }
  return false;
}

bool new_file_is_free(std::string_view name, Status& st) {
  const RunFile* other = clashing_run_file(name, FileUse::output, ' ');
  if (other == nullptr) return true;
  write_clash("new file", sig(name), *other, st);
  return false;
}

std::string log_staging_name(std::string_view name) {
  for (int k = 1; k <= 99; ++k) {
    std::string staging = std::string(sig(name)) + ".qxnew";
    if (k > 1) staging += std::to_string(k);
    bool found = true;
    if (io::exists(staging, found) == 0 && !found) return staging;
  }
  return {};
}

void settle_log_file(std::string_view routine, Status& st) {
  PendingLog& log = run_file_roles().log;
  if (!log.pending) return;
  if (!run_file_is_free("LOG file", log.name, FileUse::output, 'l', routine, st)) return;
  if (const int32_t r = give_log_its_name(log)) {
    QXTO1(R"(\n \%\% The LOG could not be given its name '%t':)", log.name, 0, st);
    if (trace_failed(st, routine)) return;
    QXTIOS(r);
    fail_traced("E-Unable to open log file", routine, st);
  }
}

void settle_log_file_at_stop(bool run_failed) {
  PendingLog& log = run_file_roles().log;
  if (!log.pending || run_failed) return;
  if (clashing_run_file(log.name, FileUse::output, 'l') != nullptr) return;
  (void)give_log_its_name(log);
}

}  // namespace morvick
