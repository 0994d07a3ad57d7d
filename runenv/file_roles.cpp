#include "runenv/file_roles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/file_holds.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/made_files.h"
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

// What happened to an output's name, for its report.
std::string_view what_happened(io::MadeName state) {
  switch (state) {
    case io::MadeName::removed: return "has been removed";
    case io::MadeName::folder_removed: return "has been removed with its folder";
    case io::MadeName::folder_replaced: return "has been replaced with its folder";
    case io::MadeName::replaced_by_link: return "has been replaced by a symbolic link";
    case io::MadeName::replaced_by_folder: return "has been replaced by a folder";
    case io::MadeName::replaced: return "has been replaced by another file";
    case io::MadeName::not_made:
    case io::MadeName::in_place: break;
  }
  return {};
}

}  // namespace

void refuse_clash(std::string_view role, std::string_view name, const RunFile& other,
                  std::string_view routine, Status& st) {
  if (write_clash(role, sig(name), other, st)) {
    fail_traced("E-One file in two roles", routine, st);
  } else {
    PERET(routine);
  }
}

bool held_for_this_run(std::string_view role, std::string_view name, Status& st) {
  if (hold_file_name(name) == NameHold::held) return true;
  QXTOG('t', 0, R"(\n \%\% The %t '%t')", R"(\n  is in use by another run of this program, or another program.)",
        R"(\n Two runs may not write or delete one file at once:)", role, sig(name), "", 0, 0,
        0.0f, 0.0f, st);
  if (!st.failed()) QXTO(R"(  rerun when that run has ended, or give this run other names.)", st);
  return false;
}

void note_run_file(std::string_view role, std::string_view name, FileUse use, FileGroup group) {
  const std::string_view given = sig(name);
  if (given.empty() || given == " ") return;
  std::vector<RunFile>& files = run_file_roles().files;
  for (const RunFile& f : files)
    if (f.role == role && f.name == given && f.use == use) return;
  files.push_back(RunFile{std::string(role), std::string(given), use, group});
}

const RunFile* clashing_run_file(std::string_view name, FileUse use, FileGroup group,
                                 FileGroup also_skipped) {
  for (const RunFile& f : run_file_roles().files) {
    if (f.group == group || (also_skipped != FileGroup::none && f.group == also_skipped)) continue;
    if (use != FileUse::output && f.use != FileUse::output) continue;
    if (same_file(name, f.name)) return &f;
  }
  return nullptr;
}

bool noted_by_name(std::string_view name, FileGroup group) {
  for (const RunFile& f : run_file_roles().files)
    if (f.group == group && same_name_text(sig(name), f.name)) return true;
  return false;
}

bool run_file_is_free(std::string_view role, std::string_view name, FileUse use, FileGroup group,
                      std::string_view routine, Status& st) {
  const RunFile* other = clashing_run_file(name, use, group);
  if (other == nullptr) {
    if (use == FileUse::output && !held_for_this_run(role, name, st)) {
      if (st.failed()) {
        PERET(routine);
      } else {
        fail_traced("E-File in use by another run", routine, st);
      }
      return false;
    }
    note_run_file(role, name, use, group);
    return true;
  }
  refuse_clash(role, name, *other, routine, st);
  return false;
}

bool typed_file_is_free(std::string_view name, std::string_view role, FileUse use, FileGroup group,
                        Status& st) {
  const RunFile* other = clashing_run_file(name, use, group);
  if (other == nullptr) return use != FileUse::output || held_for_this_run(role, name, st);
  write_clash(role, sig(name), *other, st);
  return false;
}

void forget_run_output(std::string_view role) {
  std::erase_if(run_file_roles().files,
                [&](const RunFile& f) { return f.role == role && f.use == FileUse::output; });
}

void forget_run_output(std::string_view role, std::string_view name) {
  std::erase_if(run_file_roles().files, [&](const RunFile& f) {
    return f.role == role && f.use == FileUse::output && f.name == sig(name);
  });
}

void check_kept_outputs(Status& st) {
  std::vector<FileIdentity> told;  // one report a file, however many roles name it
  const std::vector<RunFile> files = run_file_roles().files;
  // The roles of outputs first: "new data file ..." rather than "data file ...".
  for (const FileUse use : {FileUse::output, FileUse::data}) {
    for (const RunFile& f : files) {
      if (f.use != use || !kept_output_group(f.group)) continue;
      FileIdentity made;
      const io::MadeName state = io::made_file_at(f.name, &made);
      if (state == io::MadeName::not_made || state == io::MadeName::in_place) continue;
      if (std::any_of(told.begin(), told.end(),
                      [&](const FileIdentity& t) { return t.same_as(made); }))
        continue;
      told.push_back(made);
      if (f.group == FileGroup::log) give_up_log();
      Status mine;
      QXTOG('t', 0, R"(\n \%\% The %t '%t')", R"(\n  %t since this run made it.)",
            R"(\n This output of the run is not at its name: rerun to make it.)", f.role, f.name,
            what_happened(state), 0, 0, 0.0f, 0.0f, mine);
      if (!st.failed()) st.set("E-Output file removed or replaced");
    }
  }
}

}  // namespace morvick
