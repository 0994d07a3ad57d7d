// Outputs named before the run knows the files it reads, written under a
// staging name beside their own until then, and settled once it knows them
// or at its stop.
#include "runenv/staged_outputs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/open_failures.h"
#include "runenv/open_refusals.h"
#include "runenv/run_control.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr int kStagingNames = 99;
// The outputs staged are text files.
constexpr std::string_view kTextForm = "formatted";
// The longest name of a file the openers take.
constexpr std::size_t kLongestName = 512;

// The longest last part of a name that the folder takes.
std::size_t name_limit_of(const std::string& folder) {
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : std::size_t{NAME_MAX};
}

// text cut to at most n bytes, never inside a character of several bytes.
std::string_view cut_to(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// A name and the parts a staging name is made of.
struct NameParts {
  std::string_view folder;  // up to and with its last "/"; empty for none
  std::string_view last;    // after it
  std::size_t limit = 0;    // the folder's limit on a name
};

NameParts parts_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  NameParts p;
  p.folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
  p.last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  p.limit = name_limit_of(p.folder.empty()          ? std::string(".")
                          : p.folder.size() == 1 ? std::string("/")
                                                 : std::string(name.substr(0, slash)));
  return p;
}

// The k-th staging name (1 to 99): "<stem>.qxnew" and its number beyond
// the first, stem the last part cut so that the name fits the folder's
// limit and the longest name; empty when no part of it fits.
std::string staging_candidate(const NameParts& p, int k) {
  std::string suffix = ".qxnew";
  if (k > 1) suffix += std::to_string(k);
  if (suffix.size() >= p.limit || p.folder.size() + suffix.size() >= kLongestName) return {};
  const std::size_t room =
      std::min(p.limit - suffix.size(), kLongestName - p.folder.size() - suffix.size());
  const std::string_view stem = cut_to(p.last, room);
  if (stem.empty()) return {};
  return std::string(p.folder) + std::string(stem) + suffix;
}

// Errors that say the folder may not be written (rather than full).
bool may_not_write(int32_t iostat) {
  return iostat == EACCES || iostat == EPERM || iostat == EROFS;
}

}  // namespace

bool make_staging_file(int32_t unit, std::string_view name, std::string& staging,
                       StagingRefusal& why, Status& st) {
  why = {};
  const NameParts parts = parts_of(sig(name));
  for (int k = 1; k <= kStagingNames; ++k) {
    const std::string candidate = staging_candidate(parts, k);
    if (candidate.empty()) {
      why.omess = OSEQ::kStagingNotMade;
      why.iostat = ENAMETOOLONG;
      return false;
    }
    if (k == 1) why.first = candidate;
    why.last = candidate;
    bool opened = false;
    bool taken = false;
    make_sequential_file(unit, candidate, kTextForm, io::Making::where_nothing_is, opened, taken,
                         st);
    if (st.failed()) return false;
    if (opened) {
      staging = candidate;
      QXBAS1_SETQXISHAFILE(unit, false, st);
      return !st.failed();
    }
    if (taken) continue;
    // The folder or the system refuses the file: no other name helps.
    const OSEQ& o = oseq();
    why.iostat = o.iostat_known != 0 ? o.iostat : 0;
    why.omess = may_not_write(why.iostat) ? OSEQ::kStagingFolderNotWritten : OSEQ::kStagingNotMade;
    return false;
  }
  why.omess = OSEQ::kStagingNamesTaken;
  return false;
}

void explain_staging_refused(std::string_view name, const StagingRefusal& why, Status& st) {
  OSEQ& o = oseq();
  o = OSEQ{};
  o.omess = why.omess;
  if (why.iostat != 0) {
    o.iostat = why.iostat;
    o.iostat_known = 1;
  }
  const std::string names = why.omess == OSEQ::kStagingNamesTaken
                                ? "'" + why.first + "' to '" + why.last + "'"
                                : std::string();
  explain_failed_open(sig(name), /*creating=*/true, st, names);
}

namespace {

// The echo of an opening under a staging name waits: while one lives, the
// echo of opened files is off; at its end it is as before.
class StagedOpening {
 public:
  StagedOpening() {
    Status mine;
    QXEFO(echo_, mine);
    QXSEFO(false);
  }
  ~StagedOpening() { QXSEFO(echo_); }
  StagedOpening(const StagedOpening&) = delete;
  StagedOpening& operator=(const StagedOpening&) = delete;
  // The opener's echo line, text, when the opening would have been echoed.
  std::vector<std::string> echoes(std::string_view text) const {
    if (!echo_) return {};
    return {std::string(text)};
  }

 private:
  bool echo_ = true;
};

// An output whose staging name no longer held its file when it was to take
// its name, for the closing lines.
struct LostOutput {
  std::string role;
  std::string staging;
};
struct LostOutputs {
  std::vector<LostOutput> list;
};

// The progress lines of an output that has taken its own name.
void echo_its_name(const WaitingOutput& w) {
  for (const std::string& text : w.echoes) {
    Status mine;
    QXIEFN(0, w.unit, text, mine);
  }
}

// A waiting output is no longer a file of the run under its own name, nor
// waits.
void forget_waiting(const WaitingOutput& w) {
  forget_run_output(w.role, w.name);
  std::erase_if(waiting_outputs().list, [&](const WaitingOutput& x) { return x.unit == w.unit; });
}

// What the output recorded stops: the LOG (from here on the terminal
// alone), the store-inputs file, the report file.
void stop_recording(const WaitingOutput& w) {
  stop_log_on(w.unit);
  Status mine;
  int32_t unit = 0;
  bool on = false;
  QXSIF(on, unit, mine);
  if (on && unit == w.unit) QXSSIF(false, 0);
  QXRPT(on, unit, mine);
  if (on && unit == w.unit) QXSRPT(false, 0);
}

// A waiting output refused: what it recorded stops, its staging file is
// closed and removed as the run's own (a file another program put at the
// staging name is left: the register of made files tells), and it is no
// longer a file of the run nor waits.
void drop(const WaitingOutput& w) {
  stop_recording(w);
  (void)io::close(w.unit, io::Disposition::remove);
  forget_waiting(w);
}

// A LOG refused its name because the name is a file of the run in another
// role: the LOG holds the run's record so far, so it is kept under a
// temporary LOG's name, or under its staging name where no such name is
// free, and goes on there.  LOG-only output ends, so that the refusal and
// the closing lines, which name the file, reach the terminal.
void keep_refused_log(const WaitingOutput& w) {
  (void)keep_as_temporary_log(w.unit);
  forget_waiting(w);
  end_log_only();
}

// An output whose staging name no longer holds its file: nothing is
// renamed, and the file the run has open is closed as it stands (a LOG is
// given up, output going on to the terminal alone); no file the run knows
// holds the output, which the closing lines say.
void lose(const WaitingOutput& w) {
  std::string staging;
  (void)io::full_name(w.unit, staging);
  if (w.group == FileGroup::log) {
    give_up_log();
  } else {
    stop_recording(w);
    (void)io::close(w.unit);
  }
  ctx().part<LostOutputs>().list.push_back({w.role, staging});
}

// Gives a waiting output its own name as a new file takes it
// (rename_as_new_file: what stands there deleted first, saying so, or the
// name refused, saying why).  Refused, it is no longer noted under its own
// name: a LOG or store-inputs file stays the run's file under its staging
// name, which the closing lines name (the LOG goes on there), a report file
// is deleted, and one whose staging name no longer holds its file is lost;
// the run fails with "E-Unable to open log file" for a LOG, else
// "E-Unable to open <role>", traced under routine.
bool take_its_name(const WaitingOutput& w, std::string_view routine, Status& st) {
  // A LOG refused its name is told on the terminal even where output goes
  // to the LOG alone.
  LogOnlyWatch watch;
  if (rename_as_new_file(w.unit, w.name, st)) return true;
  const bool lost = oseq().omess == OSEQ::kStagingNotOurs;
  if (w.group == FileGroup::log) watch.tell_terminal();
  forget_run_output(w.role, w.name);
  if (lost) {
    lose(w);
  } else if (w.group == FileGroup::report) {
    drop(w);
  }
  if (trace_failed(st, routine)) return false;
  fail_traced(w.group == FileGroup::log ? std::string("E-Unable to open log file")
                                        : "E-Unable to open " + w.role,
              routine, st);
  return false;
}

// An output still under its staging name at the stop: a report file, which
// holds no part of the run's record, is deleted as the run's own; the LOG
// and the store-inputs file stay, named by the closing lines.  A LOG
// written alone first shows on the terminal the lines that say why the run
// stopped, and output goes to both from then on.
void follow_to_the_stop(const WaitingOutput& w) {
  switch (w.group) {
    case FileGroup::report: return drop(w);
    case FileGroup::log: return LogOnlyWatch::from_first_error().tell_terminal();
    default: return;
  }
}

}  // namespace

bool stage_output(const StagedOutput& out, StagingRefusal& why, Status& st) {
  const StagedOpening quiet;
  std::string staging;
  if (!make_staging_file(out.unit, out.name, staging, why, st)) return false;
  std::vector<std::string> echoes = quiet.echoes(kOpenedNewTextFile);
  echoes.insert(echoes.end(), out.then_echo.begin(), out.then_echo.end());
  WaitingOutput w{.unit = out.unit,
                  .role = std::string(out.role),
                  .name = std::string(sig(out.name)),
                  .group = out.group,
                  .noted = out.noted,
                  .echoes = std::move(echoes)};
  if (w.noted) note_run_file(w.role, w.name, FileUse::output, w.group);
  waiting_outputs().list.push_back(std::move(w));
  return true;
}

void open_early_output(const EarlyOutput& out, bool& opened, Status& st) {
  const std::string own(sig(out.name));
  const io::AtName there = io::on_disk(own).at;
  if (there != io::AtName::other_file && there != io::AtName::link_to_file) {
    OPFLPN(out.unit, own, out.status_word, kTextForm, opened, st);
    if (!st.failed() && opened) note_run_file(out.role, own, FileUse::output, out.group);
    return;
  }
  StagingRefusal why;
  opened = stage_output({.unit = out.unit, .name = own, .role = out.role, .group = out.group},
                        why, st);
  if (!st.failed() && !opened) explain_staging_refused(own, why, st);
}

void forget_early_output(std::string_view role) {
  forget_run_output(role);
  std::erase_if(waiting_outputs().list, [&](const WaitingOutput& w) { return w.role == role; });
}

bool drop_waiting_output(FileGroup group) {
  for (const WaitingOutput& w : waiting_outputs().list) {
    if (w.group != group) continue;
    drop(WaitingOutput(w));
    return true;
  }
  return false;
}

bool settle_waiting_outputs(std::string_view routine, Status& st, FileGroup group, bool echo) {
  std::vector<WaitingOutput>& waiting = waiting_outputs().list;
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
      if (w.group == FileGroup::log) {
        keep_refused_log(w);
      } else {
        drop(w);
      }
      refuse_clash(w.role, w.name, other, routine, st);
      return true;
    }
    note_run_file(w.role, w.name, FileUse::output, w.group);
    it = waiting.erase(it);
    if (!take_its_name(w, routine, st)) return false;
    if (echo) echo_its_name(w);
  }
  return false;
}

void settle_waiting_outputs_at_stop(Status& st) {
  if (!st.failed()) (void)settle_waiting_outputs("QXSTOP", st, FileGroup::none, /*echo=*/false);
  const std::vector<WaitingOutput> left = std::move(waiting_outputs().list);
  waiting_outputs().list.clear();
  for (const WaitingOutput& w : left) follow_to_the_stop(w);
}

void announce_lost_outputs() {
  LostOutputs& lost = ctx().part<LostOutputs>();
  for (const LostOutput& l : lost.list) {
    Status mine;
    QXTO2(R"(\n (No file holds the %t of this run: the file at)",
          R"(\n  \b'%t'\b is no longer this run's.))", l.role, l.staging, 0, 0, mine);
  }
  lost.list.clear();
}

}  // namespace morvick
