// The logical data files of the run: the name guard, switching the shared
// units, and closing after each pass and at the end of the run.
#include "statements/logical_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "datafiles/new_files.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"

namespace morvick {

namespace {

std::size_t slot(int32_t MMNFL, int32_t file, int32_t kind) {
  return static_cast<std::size_t>((int64_t{file} - 1) + int64_t{MMNFL} * (int64_t{kind} - 1));
}

bool in_table(int32_t MMNFL, std::size_t entries, int32_t file, int32_t kind) {
  return file >= 1 && file <= MMNFL && kind >= 1 && kind <= kFileNameSlots &&
         slot(MMNFL, file, kind) < entries;
}

std::string_view type_of(const FileTable& t, int32_t file) {
  return sig(t.FLTYP[static_cast<std::size_t>(file - 1)]);
}

}  // namespace

namespace {

// The kind recorded for what these routines last opened on unit, when it
// was `file`; else `fallback`.
int32_t kind_on_unit(int32_t unit, int32_t file, int32_t fallback) {
  for (const LogicalFileRun::UnitUse& use : logical_file_run().units)
    if (use.unit == unit) return use.file == file && use.kind > 0 ? use.kind : fallback;
  return fallback;
}

void record_unit_use(int32_t unit, int32_t file, int32_t kind) {
  std::vector<LogicalFileRun::UnitUse>& units = logical_file_run().units;
  for (LogicalFileRun::UnitUse& use : units)
    if (use.unit == unit) {
      use.file = file;
      use.kind = kind;
      return;
    }
  units.push_back({unit, file, kind});
}

void forget_unit_use(int32_t unit) {
  std::vector<LogicalFileRun::UnitUse>& units = logical_file_run().units;
  std::erase_if(units, [unit](const LogicalFileRun::UnitUse& use) { return use.unit == unit; });
}

std::string_view recorded(const std::vector<std::string>& names, int32_t file) {
  const auto at = static_cast<std::size_t>(file - 1);
  return file >= 1 && at < names.size() ? sig(names[at]) : std::string_view();
}

}  // namespace

std::string_view afn(const FileTable& t, int32_t file, int32_t kind) {
  return t.AFN[slot(t.MMNFL, file, kind)];
}

char& afs(FileTable& t, int32_t file, int32_t kind) { return t.AFS[slot(t.MMNFL, file, kind)]; }

bool may_destroy(std::string_view name, const FileTable& t, int32_t NUMFL, std::string_view routine,
                 Status& st) {
  const LogicalFileRun& run = logical_file_run();
  const int32_t rows = std::min(NUMFL, t.MMNFL);
  for (int32_t f = 1; f <= rows; ++f) {
    if (type_of(t, f) != "old") continue;
    std::string_view original = recorded(run.original_names, f);
    const bool copied = t.FLTEMPCOPY.size() >= static_cast<std::size_t>(f) &&
                        t.FLTEMPCOPY[static_cast<std::size_t>(f - 1)] == 'y';
    if (original.empty() && !copied && slot(t.MMNFL, f, 1) < t.AFN.size())
      original = sig(afn(t, f, 1));
    if (same_file(name, original)) {
      fail_internal("E-Would delete an original data file", routine, st);
      return false;
    }
  }
  return true;
}

void record_original(int32_t file, std::string_view as_named, std::string_view copy) {
  if (file < 1) return;
  LogicalFileRun& run = logical_file_run();
  const auto n = static_cast<std::size_t>(file);
  if (run.original_names.size() < n) run.original_names.resize(n);
  if (run.copy_names.size() < n) run.copy_names.resize(n);
  run.original_names[n - 1] = std::string(sig(as_named));
  run.copy_names[n - 1] = std::string(sig(copy));
}

// ---- KVCFN ------------------------------------------------------------------

void KVCFN(int32_t MMNFL, TextArrayView AFN, int32_t file, int32_t kind, Status& st) {
  if (file < 1 || file > MMNFL) return fail_internal("E-ARG1 problem", "KVCFN", st);
  if (kind < 1 || kind > kFileNameSlots) return fail_internal("E-ARG2 problem", "KVCFN", st);
  if (slot(MMNFL, file, kind) >= AFN.size()) return fail_internal("E-ARG1 problem", "KVCFN", st);
  if (all_blank(AFN[slot(MMNFL, file, kind)])) {
    QXTO2(R"(\n [AFN(%i,%i))", R"( is blank.])", "", "", file, kind, st);
    if (trace_failed(st, "KVCFN")) return;
    fail_internal("E-AFN problem", "KVCFN", st);
  }
}

// ---- KVCOFL -----------------------------------------------------------------

void KVCOFL(std::string_view name, int32_t unit, int32_t& open_file, char cur_form, char access,
            char form, int32_t new_file, int32_t kind, int32_t MMNFL, std::span<char> AFS,
            int32_t& recl, Status& st) {
  constexpr std::string_view kName = "KVCOFL";
  if (access != 'r' && access != 'w') return fail_internal("E-Unexpected type", kName, st);
  if (form != 'h' && form != 't') return fail_internal("E-Unexpected form", kName, st);
  if (!in_table(MMNFL, AFS.size(), new_file, kind))
    return fail_internal("E-ARG1 problem", kName, st);

  // Close what is open on the unit; its own entry becomes 'k'.
  if (open_file != 0) {
    if (access == 'w' && cur_form == 'h')
      CLNWHF(unit, "keep", st);
    else
      CLSEQ(unit, "keep", st);
    if (trace_failed(st, kName)) return;
    const int32_t closed_kind = kind_on_unit(unit, open_file, kind);
    if (in_table(MMNFL, AFS.size(), open_file, closed_kind))
      AFS[slot(MMNFL, open_file, closed_kind)] = 'k';
    open_file = 0;
    forget_unit_use(unit);
  }

  const std::string_view status_word = access == 'r' ? "old" : "wro";
  bool opened = false;
  if (form == 'h') {
    OPFLPN(unit, name, status_word, "header", opened, st);
  } else {
    if (recl != 0) return fail_internal("E-Expect RECL=0", kName, st);
    int32_t granted = 0;
    OPSFPN(unit, name, status_word, "formatted", recl, granted, opened, st);
    if (trace_failed(st, kName)) return;
    if (opened && recl != 0 && granted != recl)
      return fail_internal("E-ACREC differs from RECL", kName, st);
    recl = granted;
  }
  if (trace_failed(st, kName)) return;
  if (!opened) return fail_traced("E-New file not opened", kName, st);

  open_file = new_file;
  AFS[slot(MMNFL, new_file, kind)] = access;
  record_unit_use(unit, new_file, kind);

  if (access == 'w') {
    bool done = false;
    ENDSEQ(unit, form == 'h' ? "header" : "formatted", done, st);
    if (trace_failed(st, kName)) return;
    if (!done) fail_traced("E-Could not go to end of file", kName, st);
  }
}

// ---- KVCDF ------------------------------------------------------------------

namespace {

// Cuts the Header Array file open on unit just before its creation
// information (the first header record "XXCR"), so that a later pass can
// append to it.  A file whose first two records cannot be read is left as
// it is.  Only the first 4 bytes of each record are read.
void trim_before_creation(int32_t unit, Status& st) {
  constexpr std::string_view kName = "KVCDF";
  if (io::rewind(unit) != 0 || io::skip_record(unit) != 0 || io::skip_record(unit) != 0) return;
  QXREW(unit, st);
  if (trace_failed(st, kName)) return;
  for (;;) {
    int64_t length = 0;
    int32_t r = io::peek_record_length(unit, length);
    std::array<char, 4> head{' ', ' ', ' ', ' '};
    if (r == 0) {
      r = length >= 4 ? io::read_record(unit, {io::bytes_into(std::span<char>(head))})
                      : io::skip_record(unit);
    }
    if (r == io::kEndOfFile) {
      QXEOFE(unit, st);
      PERET(kName);
      return;
    }
    if (r != 0) {
      QXRERR(unit, r, st);
      PERET(kName);
      return;
    }
    const std::string_view h(head.data(), head.size());
    if (h == "    ") continue;
    std::string upper(h);
    KRTRCS(upper, "UPPER", st);
    if (trace_failed(st, kName)) return;
    if (upper == "XXCR") break;
  }
  QXBSP(unit, 1, st);
  if (trace_failed(st, kName)) return;
  QXWNDF(unit, st);
  trace_failed(st, kName);
}

bool is_update_row(const FileTable& t, int32_t NUMFL, int32_t row) {
  if (row > NUMFL) return true;
  const auto i = static_cast<std::size_t>(row - 1);
  return t.FLUDST[i] == 'y' || type_of(t, row) == "wuv";
}

bool used_old_or_wuv(const FileTable& t, int32_t row) {
  const auto i = static_cast<std::size_t>(row - 1);
  const std::string_view type = type_of(t, row);
  return t.FLSM[i] != 0 && (type == "old" || type == "wuv");
}

constexpr std::string_view kCleanUp = "KVCDF";

// The file being read closed and its entry marked done ("d") or kept
// ("k"; in post-simulation pass 1 a read version becomes kept).
bool close_read_file(FileTable& t, DataFileUnits& u, Status& st) {
  if (u.LFNORD == 0) return true;
  CLSEQ(u.RDUN, "keep", st);
  if (trace_failed(st, kCleanUp)) return false;
  const int32_t kind = kind_on_unit(u.RDUN, u.LFNORD, u.RDFSNO);
  forget_unit_use(u.RDUN);
  std::string_view fault;
  if (!in_table(t.MMNFL, t.AFS.size(), u.LFNORD, kind)) {
    fault = "E-Unexpected LFNORD";
  } else if (kvpostsim1().pass1) {
    char& entry = afs(t, u.LFNORD, kind);
    if (kind != 3) {
      fault = "E-Expect RDFSNO=3 during PostsimPass1";
    } else if (entry == 'r') {
      entry = 'k';
    } else if (entry != 'k') {
      fault = "E-Unexpected AFS(,3) value";
    }
  } else {
    afs(t, u.LFNORD, kind) = kind >= 3 && kind <= 7 ? 'd' : 'k';
  }
  if (!fault.empty()) {
    fail_internal(fault, kCleanUp, st);
    return false;
  }
  u.LFNORD = 0;
  return true;
}

// The file being written closed and its entry marked.
bool close_written_file(FileTable& t, DataFileUnits& u, Status& st) {
  if (u.LFNOWR == 0) return true;
  if (u.LFFOWR == 'h')
    CLNWHF(u.WRUN, "keep", st);
  else
    CLSEQ(u.WRUN, "keep", st);
  if (trace_failed(st, kCleanUp)) return false;
  const int32_t kind = kind_on_unit(u.WRUN, u.LFNOWR, u.WRFSNO);
  forget_unit_use(u.WRUN);
  if (!in_table(t.MMNFL, t.AFS.size(), u.LFNOWR, kind)) {
    fail_internal("E-Unexpected LFNOWR", kCleanUp, st);
    return false;
  }
  afs(t, u.LFNOWR, kind) = kind >= 3 && kind <= 7 && !mslave().servant ? 'd' : 'k';
  u.LFNOWR = 0;
  u.LFFOWR = ' ';
  return true;
}

// What the clean-up of one phase looks at: the phase, which intermediate
// kinds are finished with, and where the run stands.
struct CleanUp {
  char PHASE = 'u';
  bool automatic = false;
  bool early_kinds = false;
  bool late_kinds = false;
  bool SIFLAG = false;
  int32_t KSINT = 0;
  int32_t NSUBINT = 0;
};

// The rows examined: the logical files, and the pseudo file after them
// when the extra statements or a text file read may have one.
bool rows_examined(const CleanUp& c, const FileTable& t, int32_t NUMFL, bool EXTIF,
                   int32_t& rows, Status& st) {
  rows = std::min(NUMFL, t.MMNFL);
  bool text_file = false;
  for (int32_t f = 1; f <= rows; ++f)
    text_file =
        text_file || (t.FLFM[static_cast<std::size_t>(f - 1)] == 't' && used_old_or_wuv(t, f));
  if (!(EXTIF || text_file) || !(c.early_kinds || c.late_kinds)) return true;
  TSTLEI(NUMFL + 1, t.MMNFL, "E 1 430", st);
  if (trace_failed(st, kCleanUp)) return false;
  rows = NUMFL + 1;
  return true;
}

// Whether a row's intermediate file is finished with.
bool finished_with(const CleanUp& c) {
  if (c.early_kinds) return true;
  if (!c.late_kinds) return false;
  if (c.PHASE == 'c' && c.automatic) return false;
  if (c.PHASE == 'e' && c.KSINT == 1 && c.SIFLAG) return false;
  return debg(6) == 0 && !cplog1().approximate_run;
}

// The kind concerned: at the end of a subinterval the one its parity
// and the last subinterval choose.
int32_t kind_concerned(const CleanUp& c, int32_t read_kind) {
  if (c.PHASE != 'e') return read_kind;
  const bool last = c.KSINT == c.NSUBINT;
  if (c.KSINT % 2 != 0) return c.SIFLAG ? 9 : (last ? 2 : 8);
  return c.SIFLAG ? 8 : (last ? 2 : 9);
}

// The intermediate file opened on the write unit, then deleted, or the
// final updated Header Array file cut before its creation information.
// False on failure (status set).
bool dispose(const CleanUp& c, FileTable& t, int32_t NUMFL, DataFileUnits& u, int32_t row,
             int32_t kind, Status& st) {
  KVCFN(t.MMNFL, t.AFN, row, kind, st);
  if (trace_failed(st, kCleanUp)) return false;
  const std::string_view name = afn(t, row, kind);
  if (!may_destroy(name, t, NUMFL, kCleanUp, st)) return false;
  bool opened = false;
  OPFLPN(u.WRUN, name, "wro", "unformatted", opened, st);
  if (trace_failed(st, kCleanUp)) return false;
  if (!opened) return true;
  const bool pseudo = row > NUMFL;
  const char form = pseudo ? 't' : t.FLFM[static_cast<std::size_t>(row - 1)];
  if (c.PHASE == 'e' && kind == 2 && !c.SIFLAG && form == 'h') {
    trim_before_creation(u.WRUN, st);
    CLSEQ(u.WRUN, "keep", st);
    return !trace_failed(st, kCleanUp);
  }
  CLSEQ(u.WRUN, "delete", st);
  if (trace_failed(st, kCleanUp)) return false;
  afs(t, row, kind) = 'n';
  bool echo = false;
  QXEFO(echo, st);
  if (echo) QXTO(R"(      ... and has now been deleted.)", st);
  return !trace_failed(st, kCleanUp);
}

}  // namespace

void KVCDF(char PHASE, FileTable& t, int32_t NUMFL, DataFileUnits& u, bool EXTIF, bool IFK34,
           bool SIFLAG, Status& st) {
  if (!close_read_file(t, u, st) || !close_written_file(t, u, st)) return;
  // The phase, and the intermediate kinds it finishes with.
  CleanUp c;
  c.PHASE = PHASE;
  c.automatic = kvrcw1().automatic_accuracy;
  if (PHASE != 'u' && PHASE != 'c' && PHASE != 'e')
    return fail_internal("E-Unexpected PHASE", kCleanUp, st);
  if (PHASE == 'e' && !c.automatic) return;
  c.early_kinds = PHASE == 'u' && IFK34 && (u.RDFSNO == 3 || u.RDFSNO == 4);
  c.late_kinds = (PHASE == 'c' && (u.RDFSNO == 8 || u.RDFSNO == 9)) || PHASE == 'e';
  c.SIFLAG = SIFLAG;
  int32_t rows = 0;
  if (!rows_examined(c, t, NUMFL, EXTIF, rows, st)) return;
  const PassPosition position = pass_position();
  c.KSINT = position.subinterval;
  c.NSUBINT = position.subintervals;
  for (int32_t row = 1; row <= rows; ++row) {
    const bool pseudo = row > NUMFL;
    if (!pseudo && !used_old_or_wuv(t, row)) continue;
    if (!is_update_row(t, NUMFL, row)) continue;
    if (!finished_with(c)) continue;
    const int32_t kind = kind_concerned(c, u.RDFSNO);
    if (pseudo && kind == 2 && all_blank(afn(t, row, 2))) continue;
    if (!dispose(c, t, NUMFL, u, row, kind, st)) return;
  }
}

// ---- KVCDFE -----------------------------------------------------------------

namespace {

// What the end of the run needs of the table and the units.
struct EndOfRun {
  FileTable& t;
  int32_t NUMFL;
  bool fatal;
};

// Closes unit (if a file is connected) with "keep", or with "delete"
// unless that would remove an original.  Quiet: the fatal path reports
// nothing of its own failures.
void close_quietly(const EndOfRun& e, int32_t unit, std::string_view name, bool keep) {
  if (unit == 0 || !io::connected(unit)) return;
  Status mine;
  if (!keep && !may_destroy(name, e.t, e.NUMFL, "KVCDFE", mine)) keep = true;
  Status closing;
  CLSEQ(unit, keep ? "keep" : "delete", closing);
  forget_unit_use(unit);
}

// A file of entry 'd' on the fatal path: reopened, then kept and announced
// (kinds 1 and 2) or deleted.
void settle_written(EndOfRun& e, int32_t unit, int32_t row, int32_t kind, char form) {
  const std::string_view name = afn(e.t, row, kind);
  if (all_blank(name)) return;
  Status mine;
  // A file that the failure itself removed (a new file deleted for its
  // duplicate headers) is passed over without a word.
  bool exists = false;
  QXFLEXST(sig(name), exists, mine);
  if (!exists) return;
  bool opened = false;
  OPFLPN(unit, name, "wro", form == 't' ? "formatted" : "unformatted", opened, mine);
  if (!opened) return;
  const bool keep = kind <= 2;
  if (keep) {
    Status shown;
    QXIEFN(0, unit, kRetainedIncomplete, shown);
  }
  close_quietly(e, unit, name, keep);
  afs(e.t, row, kind) = keep ? 'k' : 'n';
}

// The temporary converted copies of originals.  False when the normal end
// must stop with the status.
bool delete_temporary_copies(EndOfRun& e, int32_t read_unit, int32_t& read_file, Status& st) {
  constexpr std::string_view kName = "KVCDFE";
  FileTable& t = e.t;
  LogicalFileRun& run = logical_file_run();
  int32_t work = 0;
  QXUNIT("new", work, st);
  if (trace_failed(st, kName)) return false;
  bool ok = true;
  const auto rows = std::min<std::size_t>(static_cast<std::size_t>(t.MMNFL), t.FLTEMPCOPY.size());
  for (std::size_t i = 0; i < rows && ok; ++i) {
    if (t.FLTEMPCOPY[i] != 'y') continue;
    const auto row = static_cast<int32_t>(i + 1);
    const std::string_view name = afn(t, row, 1);
    const std::string_view copy = recorded(run.copy_names, row);
    Status step;
    if (copy.empty() || sig(name) != copy) {
      // The name is no longer the copy that was made: delete nothing.
      if (!e.fatal) fail_internal("E-Temporary copy name changed", kName, step);
    } else if (may_destroy(name, t, e.NUMFL, kName, step)) {
      if (read_file == row && kind_on_unit(read_unit, row, 1) == 1 && io::connected(read_unit)) {
        CLSEQ(read_unit, "keep", step);
        forget_unit_use(read_unit);
        read_file = 0;
      }
      bool opened = false;
      if (!step.failed()) OPFLPN(work, name, "old", "unformatted", opened, step);
      if (!step.failed() && opened) {
        CLSEQ(work, "delete", step);
        if (!step.failed()) {
          t.FLTEMPCOPY[i] = 'n';
          run.copy_names[i].clear();
          if (debg(201) != 0) {
            QXTO1(R"( Deleted following file - it is a temporary copy of an original file:)", "",
                  0, step);
            QXTO1(R"( %t)", sig(name), 0, step);
          }
        }
      }
    }
    if (step.failed() && !e.fatal) {
      st = step;
      PERET(kName);
      ok = false;
    }
  }
  Status giving_back;
  QXUNIT("end", work, giving_back);
  if (ok && giving_back.failed() && !e.fatal) {
    st = giving_back;
    PERET(kName);
    ok = false;
  }
  return ok;
}

}  // namespace

void KVCDFE(int32_t read_unit, int32_t read_file, int32_t write_unit, int32_t write_file,
            bool extra_calculation, Status& st) {
  const Status entry = st;
  st = Status();
  FileTable& t = zxinc5();
  EndOfRun e{t, zxinc5().NUMFL, entry.failed()};

  if (!delete_temporary_copies(e, read_unit, read_file, st)) return;
  if (!e.fatal) {
    st = entry;
    return;
  }

  // The fatal path: close everything, keep the outputs, delete the rest.
  QXSEFO(false);
  const int32_t MMNFL = t.MMNFL;
  const int32_t rows = std::min(e.NUMFL + 1, MMNFL);
  const auto form_of = [&](int32_t row, int32_t kind) {
    if (row > e.NUMFL) return kind == 2 ? 't' : 'h';
    return t.FLFM[static_cast<std::size_t>(row - 1)];
  };
  Status mine;
  int32_t work = 0;
  QXUNIT("new", work, mine);

  if (!logical_file_run().ONEPAS) {
    if (read_file != 0 && io::connected(read_unit)) {
      const int32_t kind = kind_on_unit(read_unit, read_file, 1);
      if (!in_table(MMNFL, t.AFS.size(), read_file, kind) || afs(t, read_file, kind) != 'r') {
        QXTOWE('t', 0, 'x', "[Inconsistent LFNORD]");
      } else {
        bool keep = kind == 1 || kind == 3;
        if (kind == 3 && !kvpostsim1().pass1)
          QXTOWE('t', 0, 'x', " ?? [Expected PostsimPass1 true when RDFSNO=3]");
        if ((kind == 8 || kind == 9) && read_file <= e.NUMFL &&
            t.FLUDST[static_cast<std::size_t>(read_file - 1)] != 'y' &&
            type_of(t, read_file) != "wuv")
          keep = true;
        close_quietly(e, read_unit, afn(t, read_file, kind), keep);
        afs(t, read_file, kind) = keep ? 'k' : 'n';
      }
    }
    if (write_file != 0 && io::connected(write_unit)) {
      const int32_t kind = kind_on_unit(write_unit, write_file, 1);
      if (!in_table(MMNFL, t.AFS.size(), write_file, kind) || afs(t, write_file, kind) != 'w') {
        QXTOWE('t', 0, 'x', "[Inconsistent LFNOWR]");
      } else {
        const bool keep = kind <= 2;
        if (keep) QXIEFN(0, write_unit, kRetainedIncomplete, mine);
        close_quietly(e, write_unit, afn(t, write_file, kind), keep);
        afs(t, write_file, kind) = keep ? 'k' : 'n';
      }
    } else if (write_file != 0 && work != 0) {
      // The file being written failed at its close (a full disk shows
      // there): its unit is gone, but the file is as incomplete as one
      // still open, and is kept and announced or deleted the same way.
      const int32_t kind = kind_on_unit(write_unit, write_file, 1);
      if (in_table(MMNFL, t.AFS.size(), write_file, kind) && afs(t, write_file, kind) == 'w') {
        forget_unit_use(write_unit);
        settle_written(e, work, write_file, kind, form_of(write_file, kind));
      }
    }
    for (int32_t row = 1; row <= rows; ++row)
      for (int32_t kind = 1; kind <= kFileNameSlots; ++kind) {
        if (afs(t, row, kind) != 'd') continue;
        if (row > e.NUMFL && !extra_calculation) QXTOWE('t', 0, 'x', "[EXTIF problem]");
        if (work != 0) settle_written(e, work, row, kind, form_of(row, kind));
      }
  } else {
    static constexpr std::array<int32_t, 6> kUpdateKinds{2, 5, 6, 7, 8, 9};
    for (int32_t row = 1; row <= rows; ++row)
      for (const int32_t kind : kUpdateKinds) {
        char& state = afs(t, row, kind);
        if (state == 'r' || state == 'w') {
          // A file of kind 5, 6 or 7 is on unit UXUN1, UXUN2 or UXUN3, any
          // other on UXUN4.
          const KVUN1& u = kvun1();
          const int32_t unit = kind == 5   ? u.uxun1
                               : kind == 6 ? u.uxun2
                               : kind == 7 ? u.uxun3
                                           : u.uxun4;
          close_quietly(e, unit, afn(t, row, kind), /*keep=*/false);
          state = 'n';
        } else if (state == 'd' && work != 0) {
          const char form = kind != 2 ? 'h' : form_of(row, kind);
          settle_written(e, work, row, kind, form);
        }
      }
  }
  if (work != 0) QXUNIT("end", work, mine);
  st = entry;
}

}  // namespace morvick
