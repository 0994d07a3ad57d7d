// The names of master and servant runs, the servant's marker and stop
// files, the master's look at the stop files and its wait.
#include "simulation/servants.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <span>
#include <system_error>

#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/os_services.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/units.h"

namespace fs = std::filesystem;

namespace morvick {

namespace {

// The descriptor that holds the servant's lock on its running marker; it
// stays open until the process ends (or the context is reset).
struct ServantRunningLock {
  int fd = -1;
  ServantRunningLock() = default;
  ServantRunningLock(const ServantRunningLock&) = delete;
  ServantRunningLock& operator=(const ServantRunningLock&) = delete;
  ~ServantRunningLock() {
    if (fd >= 0) ::close(fd);
  }
};
ServantRunningLock& running_lock() { return ctx().part<ServantRunningLock>(); }

// The markers and stop files, each written first as "<name>.part".
constexpr std::array<std::string_view, 4> kMarkerFiles = {
    "servant-running.ms0", "servant-finished.ms0", "master-stop", "servant-stop"};
// The signal and result files: what a servant (or its master) writes there.
constexpr std::array<std::string_view, 6> kSignalFiles = {
    "servant-running.ms0", "servant-finished.ms0", "master-stop",
    "servant-stop",        "servant-output",       "servant-log.ms0"};
// The other files of a servant folder that the end of the run removes.
constexpr std::array<std::string_view, 10> kInputFiles = {
    "servant-job.ms0", "servant-set.ms0", "servant-slc.ms0",    "servant-cmf.cmf",
    "servant-xs",      "servant-xt",      "servant-xs.axs",     "servant-xt.axt",
    "servant-topsol.ms0", "servant-stderror.ms0"};
constexpr std::string_view kPart = ".part";

bool calculation_ok(int32_t k) { return k >= 1 && k <= 3; }

// The line of a marker or stop file as it is compared: trailing blanks and
// a carriage return cut.
std::string_view line_of(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\0'))
    text.remove_suffix(1);
  return text;
}

// The seven short names of the servant's work files.
void work_short_names(std::array<std::string, kServantWorkFiles>& names, Status& st) {
  static constexpr std::array<std::string_view, 5> kCodewords = {"swk", "pwk", "sbt", "bcv",
                                                                 "iwk"};
  for (std::size_t i = 0; i < kCodewords.size(); ++i) {
    std::string suffix(4, ' ');
    int32_t length = 0;
    QXSUF(kCodewords[i], suffix, length, st);
    if (st.failed()) return;
    names[i] = "servant-output" + std::string(sig(suffix));
  }
  names[5] = "servant-output.en0";
  names[6] = "servant-output.pn0";
}

enum class Opened { yes, no_unit, not_opened };

// Opens the file name (status_word "new" or "old", sequential, formatted)
// on a unit taken under description.  no_unit: no unit could be taken
// (st says why); not_opened: the unit is given back and st holds the
// opener's failure, if any.
Opened open_on_new_unit(std::string_view name, std::string_view description,
                        std::string_view status_word, int32_t& unit, Status& st) {
  std::string desc(description);
  QXUNI2("new", unit, desc, st);
  if (st.failed()) return Opened::no_unit;
  bool opened = false;
  int32_t width = 0;
  OPSEQ2(unit, name, status_word, "formatted", 0, width, opened, st);
  if (st.failed() || !opened) {
    Status mine;
    QXUNIT("end", unit, mine);
    return Opened::not_opened;
  }
  return Opened::yes;
}

enum class Written { yes, not_opened, failed };

// Writes line as the one line of the file name: to "<name>.part" in the
// same folder through the sequential opener, closed "keep", then renamed,
// so the file never exists incomplete.  With lock the ".part" file is
// locked (flock, exclusive) before the rename and the descriptor kept: the
// servant's running marker.  A name that cannot be opened or renamed gives
// not_opened and leaves no ".part" behind; a failed write gives failed with
// the status of QXWERR.
Written write_marker(std::string_view name, std::string_view description, std::string_view line,
                     bool lock, Status& st) {
  const std::string target(sig(name));
  if (target.empty() || target.size() + kPart.size() > 512) return Written::not_opened;
  const std::string part = target + std::string(kPart);
  std::error_code ec;
  int32_t unit = 0;
  const Opened opened = open_on_new_unit(part, description, "new", unit, st);
  if (opened == Opened::no_unit) return Written::failed;
  if (opened == Opened::not_opened) {
    io::remove_file(part, ec);
    return st.failed() ? Written::failed : Written::not_opened;
  }
  if (const int32_t iostat = io::write_line(unit, line); iostat != 0) {
    QXWERR(unit, iostat, st);
    Status mine;
    CLSEQ(unit, "delete", mine);
    QXUNIT("end", unit, mine);
    io::remove_file(part, ec);
    return Written::failed;
  }
  CLSEQ(unit, "keep", st);
  {
    Status mine;
    QXUNIT("end", unit, mine);
  }
  if (st.failed()) {
    io::remove_file(part, ec);
    return Written::failed;
  }
  int fd = -1;
  if (lock) {
    fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) ::close(fd);
      io::remove_file(part, ec);
      return Written::not_opened;
    }
  }
  io::rename_file(part, target, ec);
  if (ec) {
    if (fd >= 0) ::close(fd);
    io::remove_file(part, ec);
    return Written::not_opened;
  }
  if (lock) {
    ServantRunningLock& held = running_lock();
    if (held.fd >= 0) ::close(held.fd);
    held.fd = fd;
  }
  return Written::yes;
}

// Whether a process holds the lock on the running marker name: false when
// the lock can be taken (the servant has ended); true when it is held or
// the attempt fails for any other reason (no marker yet, for example).
bool lock_held(std::string_view name) {
  const std::string path(sig(name));
  if (path.empty()) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (taken) ::flock(fd, LOCK_UN);
  ::close(fd);
  return !taken;
}

bool file_exists(std::string_view name) {
  Status mine;
  bool exists = false;
  QXFLEXST(sig(name), exists, mine);
  return exists && !mine.failed();
}

// A line that must not change the status passed in (the fatal path).
void write_quietly(std::string_view tmpl, std::string_view text) {
  Status mine;
  QXTO1(tmpl, text, 0, mine);
}

// Removes one name of a servant folder when it is not a folder; a link is
// removed, never followed.  Failures are ignored.
void remove_name(const fs::path& path) {
  std::error_code ec;
  io::remove_unless_folder(path.string(), ec);
}

// One wait between two polls of the master.
void pause_between_polls() { servant_polling().pause(); }

}  // namespace

ServantPolling::ServantPolling() : pause([] { QXJOBS_QXSLEEP(1000); }) {}

// ---- Names -----------------------------------------------------------------

void MSLAVE_SLAVESHORTNAMES(Status& st) {
  std::array<std::string, kServantWorkFiles> names;
  work_short_names(names, st);
  if (trace_failed(st, "MSLAVE_SLAVESHORTNAMES")) return;
  MSLAVE& m = mslave();
  for (std::size_t i = 0; i < names.size(); ++i) m.work_files.assign(i, names[i]);
}

void name_servant_files(std::string_view folder,
                        std::span<const std::string, kServantWorkFiles> work_short,
                        ServantFolderFiles& files, Status& st) {
  const auto join = [&](std::string_view short_file, std::string& full) {
    if (!st.failed()) QXFLFN(folder, short_file, full, st);
  };
  join("servant-set.ms0", files.set_file);
  join("servant-slc.ms0", files.slc_file);
  join("servant-topsol.ms0", files.topsol_file);
  join("servant-output", files.output_file);
  join("servant-job.ms0", files.job_file);
  join("servant-log.ms0", files.log_file);
  join("servant-cmf.cmf", files.cmf_file);
  join("servant-xs", files.xs_file);
  join("servant-xt", files.xt_file);
  for (std::size_t i = 0; i < work_short.size(); ++i) {
    std::string full(512, ' ');
    join(work_short[i], full);
    files.work_files.assign(i, full);
  }
  join("servant-stop", files.servant_stop_file);
  join("master-stop", files.master_stop_file);
  join("servant-finished.ms0", files.finished_file);
  join("servant-running.ms0", files.running_file);
  join("servant-stderror.ms0", files.stderror_file);
}

void MSLAVE_MASTERSLAVEFILENAMES(std::string_view, std::string_view solution_file,
                                 Status& st) {
  MSLAVE& m = mslave();
  std::string system = QXWOPSYS();
  if (sig(system) == "unix" || debg(204) != 0) m.job_handle = false;
  MSLAVE_SLAVESHORTNAMES(st);
  if (trace_failed(st, "MSLAVE_MASTERSLAVEFILENAMES")) return;
  std::array<std::string, kServantWorkFiles> work;
  work_short_names(work, st);
  std::string short_name(512, ' ');
  QXSHFN(fixed(solution_file, 512), short_name, st);
  std::string suffix(4, ' ');
  int32_t suffix_length = 0;
  QXSUF("sln", suffix, suffix_length, st);
  if (trace_failed(st, "MSLAVE_MASTERSLAVEFILENAMES")) return;
  // The short name without as many last characters as the suffix has.
  const std::string_view name = sig(short_name);
  const std::size_t cut = std::min(name.size(), static_cast<std::size_t>(std::max(suffix_length, 0)));
  const std::string stem(name.substr(0, name.size() - cut));

  for (int32_t k = 1; k <= 3; ++k) {
    std::string& folder = m.servant_folders[at(k)];
    fassign(folder, stem + "-ms" + static_cast<char>('0' + k));
    QXRCST(folder, " ", "@", st);
    if (trace_failed(st, "MSLAVE_MASTERSLAVEFILENAMES")) return;
    name_servant_files(sig(folder), work, m.calculation_files[at(k)], st);
    if (trace_failed(st, "MSLAVE_MASTERSLAVEFILENAMES")) return;
  }
}

void MSLAVE_SLAVEFILENAMES(int32_t k) {
  if (!calculation_ok(k)) return;
  MSLAVE& m = mslave();
  const ServantFolderFiles& f = m.calculation_files[at(k)];
  m.folder = m.servant_folders[at(k)];
  m.log_file = f.log_file;
  m.set_file = f.set_file;
  m.slc_file = f.slc_file;
  m.topsol_file = f.topsol_file;
  m.job_file = f.job_file;
  m.output_file = f.output_file;
  for (std::size_t i = 0; i < m.work_files.size(); ++i) m.work_files.assign(i, f.work_files[i]);
  m.servant_stop_file = f.servant_stop_file;
  m.master_stop_file = f.master_stop_file;
}

// ---- The servant's markers and stop file -------------------------------------

void MSLAVE_WRITESLAVERUNNINGFILE(Status& st) {
  const Written w = write_marker(mslave().running_file, "SLFIN ", "Running", true, st);
  if (w == Written::not_opened)
    return fail_traced("E-Could not open Servant Running file", "WriteSlaveRunningFile", st);
  if (w == Written::failed) PERET("WriteSlaveRunningFile");
}

void MSLAVE_WRITESLAVEFINISHEDFILE(Status& st) {
  const bool fatal_path = st.failed();
  const std::string_view name = sig(mslave().finished_file);
  // A servant that reaches its fatal path before it has a folder has no
  // finished file to write.
  if (fatal_path && name.empty()) return;
  Status mine;
  const Written w = write_marker(name, "SLFIN ", "Finished", false, mine);
  if (w == Written::yes) return;
  if (fatal_path) {
    if (w == Written::not_opened) write_quietly(R"( \%\% Unable to write %t.)", name);
    return;
  }
  if (w == Written::not_opened)
    return fail_traced("E-Could not open Servant Finished file", "WriteSlaveFinishFile", st);
  st = mine;
  PERETM("WriteSlaveFinishFile", st);
}

void KVCMSF(std::string_view reason, Status& st) {
  const std::string_view word = line_of(reason);
  std::string line;
  if (word == "fatal") {
    line = line_of(st.text());
  } else if (word == "outrange") {
    line = "outrange";
  } else {
    return fail_internal("E-Unexpected StopReason: " + std::string(word), "KVCMSF", st);
  }
  const std::string_view name = sig(mslave().master_stop_file);
  if (name.empty()) return;
  Status mine;
  const Written w = write_marker(name, "MASTSF", line, false, mine);
  if (w == Written::not_opened) write_quietly(R"( \%\% Unable to write %t.)", name);
  if (w == Written::failed && !st.failed()) {
    st = mine;
    PERETM("KVCMSF", st);
  }
}

void KVSLST(bool& told_to_stop, Status& st) {
  const MSLAVE& m = mslave();
  if (!m.servant) return fail_internal("E-Non-servant should not call this routine", "KVSLST", st);
  told_to_stop = false;
  bool exists = false;
  QXFLEXST(sig(m.servant_stop_file), exists, st);
  if (trace_failed(st, "KVSLST") || !exists) return;
  told_to_stop = true;
  QXD1FL(sig(m.servant_stop_file), false, st);
  if (trace_failed(st, "KVSLST")) return;
  QXTO1(R"( [Servant running KMSTSL=%i has been told to stop by %t)", "the master program.]",
        m.ThisSlaveKMSTSL, st);
  if (trace_failed(st, "KVSLST")) return;
}

// ---- The master's side ------------------------------------------------------------

void MSLAVE_ISSLAVEJOBRUNNING(int32_t k, bool& running, Status& st) {
  running = false;
  if (!calculation_ok(k)) return;
  QXFLEXST(sig(mslave().calculation_files[at(k)].running_file), running, st);
  if (trace_failed(st, "MSLAVE_ISSLAVEJOBRUNNING")) return;
}

void MSLAVE_QXISSLAVEJOBFINISHED(int32_t k, bool& finished, Status& st) {
  finished = false;
  if (!calculation_ok(k)) return;
  const ServantFolderFiles& f = mslave().calculation_files[at(k)];
  if (debg(143) != 0) {
    // Whether the servant's process has ended: its lock on the running
    // marker is free.
    finished = !lock_held(f.running_file);
    return;
  }
  QXFLEXST(sig(f.finished_file), finished, st);
  if (trace_failed(st, "MSLAVE_QXISSLAVEJOBFINISHED")) return;
}

void KVCSSF(int32_t k, Status& st) {
  if (!calculation_ok(k)) return;
  Status mine;
  const Written w = write_marker(mslave().calculation_files[at(k)].servant_stop_file, "SLAVSF",
                                 "slave-stop", false, mine);
  if (w == Written::failed) {
    st = mine;
    PERETM("KVCSSF", st);
  }
}

void KVASLF(int32_t k, Status& st) {
  const MSLAVE& m = mslave();
  if (!m.master) return fail_internal("E-Non-master should not call this routine", "KVASLF", st);
  char letter = 'n';
  int32_t log_unit = 0;
  QXLOG(letter, log_unit, st);
  if (trace_failed(st, "KVASLF")) return;
  if (letter == 'n' || !calculation_ok(k)) return;
  const std::string_view log = sig(m.calculation_files[at(k)].log_file);
  QXTO1("Appending servant log from KMSTSL=%i to master log file", "", k, st);
  QXTO1(R"(\n &&& SERVANT LOG && Begin servant log file for %t %i.\n)",
        "multi-step calculation number", k, st);
  if (trace_failed(st, "KVASLF")) return;
  // A servant that stopped before it had a LOG left none.
  if (file_exists(log)) {
    QXAPTF(log_unit, log, st);
    if (trace_failed(st, "KVASLF")) return;
  }
  QXTO1(R"(\n &&& SERVANT LOG && End of servant log file for %t %i.\n)",
        "multi-step calculation number", k, st);
  if (trace_failed(st, "KVASLF")) return;
}

namespace {

// Reads the one line of a master-stop file into line (70 characters).
void read_stop_line(std::string_view name, std::string& line, Status& st) {
  int32_t unit = 0;
  if (open_on_new_unit(name, "MSTPUN", "old", unit, st) != Opened::yes) {
    if (!st.failed()) fail_internal("E-Unable to open Master Stop file", "KVMSSE", st);
    return;
  }
  line.assign(70, ' ');
  const int32_t iostat = io::read_line(unit, std::span<char>(line.data(), line.size()));
  if (iostat != 0) report_read(unit, iostat, st);
  Status mine;
  CLSEQ(unit, "keep", mine);
  QXUNIT("end", unit, mine);
}

}  // namespace

void KVMSSE(bool automatic_accuracy, ServantStops& stops, Status& st) {
  MSLAVE& m = mslave();
  if (!m.master) return fail_internal("E-Non-master should not call this routine", "KVMSSE", st);
  bool found = false;
  bool fatal = false;
  for (int32_t k = 1; k <= 3; ++k) {
    if (!m.servant_active[at(k)]) continue;
    const ServantFolderFiles& f = m.calculation_files[at(k)];
    bool exists = false;
    QXFLEXST(sig(f.master_stop_file), exists, st);
    if (trace_failed(st, "KVMSSE")) return;
    if (!exists) continue;
    found = true;
    stops.found = true;
    std::string line;
    read_stop_line(sig(f.master_stop_file), line, st);
    if (trace_failed(st, "KVMSSE")) return;
    const std::string_view word = line_of(line);
    if (word == "outrange") {
      QXTO1(R"(\n \%\% Servant running KMSTSL=%i has encountered \n%t)",
            "     Coefficient out of range, so must stop.", k, st);
      if (!fatal) fassign(stops.stop_reason, word);
    } else if (!word.empty() && word[0] == 'E') {
      QXTO1(R"(\n \%\% Servant running KMSTSL=%i has had fatal error\n%t\n)", "    so must stop.",
            k, st);
      fassign(stops.stop_reason, "fatal");
      fatal = true;
    } else {
      return fail_internal("E-Unexpected word in stop file: " + std::string(word), "KVMSSE", st);
    }
    if (trace_failed(st, "KVMSSE")) return;
    KVASLF(k, st);
    if (trace_failed(st, "KVMSSE")) return;
    m.servant_active[at(k)] = false;
    for (int32_t j = 1; j <= 3; ++j) {
      if (!m.servant_active[at(j)]) continue;
      QXTO1("Master telling servant %i to stop ASAP", "", j, st);
      KVCSSF(j, st);
      if (trace_failed(st, "KVMSSE")) return;
    }
  }
  if (fatal)
    return fail_traced("E-Stopping because a servant has stopped with fatal error", "KVMSSE", st);
  if (!found) return;
  if (!fequal(stops.stop_reason, "outrange"))
    return fail_internal("E-Unexpected StopReason:" + std::string(line_of(stops.stop_reason)),
                         "KVMSSE", st);
  if (!automatic_accuracy) return fail_internal("E-Expect AUTAC0 true here", "KVMSSE", st);
  stops.flag1 = false;
  stops.flag2 = false;
  fassign(stops.jumps_to, "8260");
}

void KVMWSF(int32_t nmstsl, bool automatic_accuracy, bool report_elapsed, ServantStops& stops,
            Status& st) {
  MSLAVE& m = mslave();
  const int32_t last = std::min(nmstsl, 3);
  for (int32_t k = 1; k <= last; ++k) {
    if (!m.servant_active[at(k)]) continue;
    const ServantFolderFiles& f = m.calculation_files[at(k)];
    bool first_poll = true;
    int32_t absent = 0;
    int32_t year = 0, day = 0, seconds = 0;
    for (;;) {
      ServantStops look;
      look.flag1 = stops.flag1;
      look.flag2 = stops.flag2;
      KVMSSE(automatic_accuracy, look, st);
      if (look.found) {
        stops.found = true;
        stops.stop_reason = look.stop_reason;
        stops.jumps_to = look.jumps_to;
        stops.flag1 = look.flag1;
        stops.flag2 = look.flag2;
      }
      if (trace_failed(st, "KVMWSF")) return;

      bool finished = false;
      MSLAVE_QXISSLAVEJOBFINISHED(k, finished, st);
      if (trace_failed(st, "KVMWSF")) return;
      if (finished) {
        if (m.servant_active[at(k)]) {
          m.servant_active[at(k)] = false;
          if (first_poll) {
            QXTO1(R"( [Servant doing multi-step calculation %i has already %t.])", "finished", k,
                  st);
          } else {
            std::string when(40, ' ');
            QXTDC(when, st);
            QXTO1(" [Waiting finished %t ]", sig(when), 0, st);
            if (report_elapsed)
              QXRELAPS(" Elapsed time for this wait is:", "", "", "", year, day, seconds, st);
          }
          if (trace_failed(st, "KVMWSF")) return;
          KVASLF(k, st);
          if (trace_failed(st, "KVMWSF")) return;
        }
        break;
      }
      if (first_poll) {
        QXTO1(R"( [Waiting for multi-step calculation %i to finish.])", "", k, st);
        std::string when(40, ' ');
        QXTDC(when, st);
        QXTO1(" [Started waiting %t ]", sig(when), 0, st);
        if (report_elapsed) QXIELAPS(year, day, seconds, st);
        if (trace_failed(st, "KVMWSF")) return;
        first_poll = false;
      }
      // The servant's process has ended when its lock on the running
      // marker is free; without a finished marker it ended abnormally.
      if (!lock_held(f.running_file) && !file_exists(f.finished_file)) {
        QXTO2(R"(\n \%\% Sorry, it seems that the servant running %t %i)",
              R"(\n  has terminated. (A run-time error in the servant may be the cause.))",
              "multi-step calculation", "", k, 0, st);
        return fail_internal("E-Servant job has terminated abnormally", "KVMWSF", st);
      }
      if (!file_exists(f.running_file) && ++absent > 10) {
        QXTO2(R"(\n \%\% Sorry, it seems that the servant to run KMSTSL=%i %t)",
              R"(\n  actually run. (A run-time error in the servant may be the cause.))",
              "did not", "", k, 0, st);
        return fail_internal("E-Servant job did not actually run", "KVMWSF", st);
      }
      pause_between_polls();
    }
  }
}

// ---- Folders ------------------------------------------------------------------

void prepare_servant_folder(int32_t k, Status& st) {
  if (!calculation_ok(k)) return fail_internal("E-Unexpected servant calculation", "prepare_servant_folder", st);
  MSLAVE& m = mslave();
  const std::string folder(sig(m.servant_folders[at(k)]));
  const auto refuse_folder = [&]() {
    Status mine;
    QXTO1(R"( \%\% Unable to create the servant folder '%t'.)", folder, 0, mine);
    fail_traced("E-Unable to create servant folder", "prepare_servant_folder", st);
  };
  if (folder.empty()) return refuse_folder();
  std::error_code ec;
  const fs::file_status s = fs::status(folder, ec);
  if (!fs::exists(s)) {
    if (!fs::create_directory(folder, ec) || ec) return refuse_folder();
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    m.folder_made_by_run[at(k)] = true;
  } else if (!fs::is_directory(s)) {
    return refuse_folder();
  } else {
    // Markers or results of an earlier run must never be taken as this
    // run's: the user removes them.
    const auto earlier = [&](std::string_view name) {
      return io::something_at((fs::path(folder) / name).string());
    };
    std::string found;
    for (std::string_view name : kSignalFiles)
      if (found.empty() && earlier(name)) found = name;
    for (std::string_view name : kMarkerFiles)
      if (found.empty() && earlier(std::string(name) + std::string(kPart)))
        found = std::string(name) + std::string(kPart);
    if (!found.empty()) {
      Status mine;
      QXTO2(R"( \%\% The servant folder '%t' holds '%t' from an earlier run.)",
            R"(\n  Remove it and run again.)", folder, found, 0, 0, mine);
      return fail_traced("E-Servant folder holds files of an earlier run", "prepare_servant_folder",
                         st);
    }
    m.folder_made_by_run[at(k)] = false;
  }
  m.servant_active[at(k)] = true;
}

void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t k) {
  if (!calculation_ok(k)) return;
  MSLAVE& m = mslave();
  const std::string folder(sig(m.servant_folders[at(k)]));
  if (folder.empty()) return;
  std::error_code ec;
  if (!fs::is_directory(fs::status(folder, ec))) return;
  const fs::path dir(folder);
  // A servant that still runs keeps its files and folder.
  if (const int fd = ::open((dir / kMarkerFiles[0]).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      fd >= 0) {
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) {
      write_quietly(R"( [Servant folder '%t' kept: its servant is still running.])", folder);
      return;
    }
  }
  const bool made = m.folder_made_by_run[at(k)];
  for (std::string_view name : kSignalFiles) remove_name(dir / name);
  for (std::string_view name : kMarkerFiles) remove_name(dir / (std::string(name) + std::string(kPart)));
  if (!made) return;
  for (std::string_view name : kInputFiles) remove_name(dir / name);
  Status mine;
  std::array<std::string, kServantWorkFiles> work;
  work_short_names(work, mine);
  if (!mine.failed())
    for (const std::string& name : work) remove_name(dir / name);
  // Removes the folder only when nothing else is left in it.
  io::remove_file(dir.string(), ec);
}

void MSLAVE_MASTERDELETESLAVEWORKFILES(int32_t k, Status&) { MSLAVE_MASTERDELETESLAVEWORKFILES(k); }

}  // namespace morvick
