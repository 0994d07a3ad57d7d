#include "runenv/file_roles.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/file_holds.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/made_files.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"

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

// The progress lines of an output that has taken its own name.
void echo_its_name(const WaitingOutput& w) {
  for (const std::string& text : w.echoes) {
    Status mine;
    QXIEFN(0, w.unit, text, mine);
  }
}

// The report of a file found in two roles, the status "E-One file in two
// roles" traced under routine.
void refuse_clash(std::string_view role, std::string_view name, const RunFile& other,
                  std::string_view routine, Status& st) {
  if (write_clash(role, sig(name), other, st)) {
    fail_traced("E-One file in two roles", routine, st);
  } else {
    PERET(routine);
  }
}

// A waiting output is no longer a file of the run, nor waits.
void forget_waiting(const WaitingOutput& w) {
  forget_run_output(w.role, w.name);
  std::erase_if(run_file_roles().waiting,
                [&](const WaitingOutput& x) { return x.unit == w.unit; });
}

// A waiting output refused: what it recorded on stops (the LOG, from here
// on the terminal alone; the store-inputs file; the report file), its
// staging file is closed and removed, and it is no longer a file of the
// run nor waits.
void drop(const WaitingOutput& w) {
  stop_log_on(w.unit);
  Status mine;
  int32_t unit = 0;
  bool on = false;
  QXSIF(on, unit, mine);
  if (on && unit == w.unit) QXSSIF(false, 0);
  QXRPT(on, unit, mine);
  if (on && unit == w.unit) QXSRPT(false, 0);
  (void)io::close(w.unit, io::Disposition::remove);
  forget_waiting(w);
}

// A LOG refused its name because the name is a file of the run in another
// role: the LOG holds the run's record so far, so it is kept under a
// temporary LOG's name ("qxxx1.log", made where nothing is, in the current
// folder), as a run that stops before its LOG opens keeps its temporary
// LOG, and the LOG goes on there.  LOG-only output ends, so that the
// refusal and the closing lines, which name the file, reach the terminal.
// False when no such name can be taken (the LOG is then dropped).
bool keep_as_temporary_log(const WaitingOutput& w) {
  if (!rename_to_temporary_log_name(w.unit)) return false;
  forget_waiting(w);
  end_log_only();
  return true;
}

// Gives a waiting output its own name as a new file takes it
// (rename_as_new_file: what stands there deleted first, saying so, or the
// name refused, saying why).  Refused, the output stays the run's file
// under its staging name, which the closing lines name (the LOG goes on
// there), and is no longer noted under its own name; the run fails with
// "E-Unable to open log file" for a LOG, else "E-Unable to open <role>",
// traced under routine.
bool take_its_name(const WaitingOutput& w, std::string_view routine, Status& st) {
  // A LOG refused its name is told on the terminal even where output goes
  // to the LOG alone.
  LogOnlyWatch watch;
  if (rename_as_new_file(w.unit, w.name, st)) return true;
  if (w.group == FileGroup::log) watch.tell_terminal();
  forget_run_output(w.role, w.name);
  if (trace_failed(st, routine)) return false;
  fail_traced(w.group == FileGroup::log ? std::string("E-Unable to open log file")
                                        : "E-Unable to open " + w.role,
              routine, st);
  return false;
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

StagedOpening::StagedOpening(bool staged) : staged_(staged) {
  if (!staged_) return;
  Status mine;
  QXEFO(echo_, mine);
  QXSEFO(false);
}

StagedOpening::~StagedOpening() {
  if (staged_) QXSEFO(echo_);
}

std::vector<std::string> StagedOpening::echoes(std::string_view text) const {
  if (!staged_ || !echo_) return {};
  return {std::string(text)};
}

void wait_for_name(WaitingOutput w) {
  if (w.noted) note_run_file(w.role, w.name, FileUse::output, w.group);
  run_file_roles().waiting.push_back(std::move(w));
}

void forget_run_output(std::string_view role) {
  RunFileRoles& r = run_file_roles();
  std::erase_if(r.files, [&](const RunFile& f) { return f.role == role && f.use == FileUse::output; });
  std::erase_if(r.waiting, [&](const WaitingOutput& w) { return w.role == role; });
}

void forget_run_output(std::string_view role, std::string_view name) {
  std::erase_if(run_file_roles().files, [&](const RunFile& f) {
    return f.role == role && f.use == FileUse::output && f.name == sig(name);
  });
}

bool drop_waiting_output(FileGroup group) {
  for (const WaitingOutput& w : run_file_roles().waiting) {
    if (w.group != group) continue;
    drop(WaitingOutput(w));
    return true;
  }
  return false;
}

bool settle_waiting_outputs(std::string_view routine, Status& st, FileGroup group) {
  std::vector<WaitingOutput>& waiting = run_file_roles().waiting;
  for (auto it = waiting.begin(); it != waiting.end();) {
    if (group != FileGroup::none && it->group != group) {
      ++it;
      continue;
    }
    const WaitingOutput w = *it;
    if (const RunFile* clash = clashing_run_file(w.name, FileUse::output, w.group)) {
      // Dropped (a LOG kept as the record) before the report, so that a LOG
      // refused has the report reach the terminal.
      const RunFile other = *clash;
      if (w.group != FileGroup::log || !keep_as_temporary_log(w)) drop(w);
      refuse_clash(w.role, w.name, other, routine, st);
      return true;
    }
    note_run_file(w.role, w.name, FileUse::output, w.group);
    it = waiting.erase(it);
    if (!take_its_name(w, routine, st)) return false;
    echo_its_name(w);
  }
  return false;
}

void settle_waiting_outputs_at_stop(Status& st) {
  const std::vector<WaitingOutput> waiting = std::move(run_file_roles().waiting);
  run_file_roles().waiting.clear();
  if (st.failed()) return;
  for (const WaitingOutput& w : waiting)
    if (clashing_run_file(w.name, FileUse::output, w.group) == nullptr)
      (void)take_its_name(w, "QXSTOP", st);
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
