// Temporary names: whether the current folder takes their files, the names
// in turn, the search for a free one, and the scratch files made at a
// temporary stem.
#include "runenv/temporary_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/test_checkpoints.h"

namespace morvick {

namespace {

// "qxxxx" with k written over its end ('qxxx1', 'qxx10'), and the suffix,
// at the declared length n.
std::string temporary_name(int k, std::string_view suffix, std::size_t n) {
  std::string stem(kTemporaryStem);
  if (k > 0) {
    const std::string digits = std::to_string(k);
    stem.replace(stem.size() - digits.size(), digits.size(), digits);
  }
  const std::size_t end = suffix.find_last_not_of(' ');
  stem += end == std::string_view::npos ? std::string_view() : suffix.substr(0, end + 1);
  return fixed(stem, n);
}

// A temporary name without its suffix: the stem the other files of the
// stem are named after.
std::string stem_of(std::string_view name, std::string_view suffix) {
  const std::string_view given = sig(name);
  return std::string(given.substr(0, given.size() - std::min(given.size(), sig(suffix).size())));
}

}  // namespace

void QXTMN2(std::string_view suffix, std::string_view avoid, std::string& name, Status& st) {
  const std::string one(avoid);
  QXTMN2(suffix, std::span(&one, 1), name, st);
}

void QXTMN2(std::string_view suffix, std::span<const std::string> avoid, std::string& name,
            Status& st) {
  for (int k = 1; k <= 99; ++k) {
    const std::string candidate = temporary_name(k, suffix, name.size());
    bool same = false;
    for (std::size_t a = 0; !same && !st.failed() && a < avoid.size(); ++a)
      ICCHEQ(candidate, avoid[a], same, st);
    if (trace_failed(st, "QXTMN2")) return;
    if (same) continue;
    Status mine;
    bool exists = true;
    QXFLEXST(candidate, exists, mine);
    if (mine.failed()) break;
    if (!exists) {
      name = candidate;
      return;
    }
  }
  name = temporary_name(0, suffix, name.size());
}

int32_t current_folder_takes_files(std::string& folder, std::size_t name_length) {
  folder.clear();
  char buf[PATH_MAX + 1];
  bool removed = false;
  bool unnamed = false;
  if (::getcwd(buf, sizeof buf) != nullptr) {
    folder = buf;
  } else {
    removed = errno == ENOENT;
    // A folder nested so deep that its name is longer than the system
    // takes in a call.
    unnamed = errno == ENAMETOOLONG || errno == ERANGE;
    // A removed folder has no path of its own any more; the system still
    // tells the one it had, marked " (deleted)".
    const ssize_t n = ::readlink("/proc/self/cwd", buf, sizeof buf - 1);
    if (n > 0) {
      folder.assign(buf, static_cast<std::size_t>(n));
      constexpr std::string_view kDeleted = " (deleted)";
      if (folder.ends_with(kDeleted)) folder.resize(folder.size() - kDeleted.size());
    }
  }
  struct stat sb {};
  if (::stat(".", &sb) != 0) return errno > 0 ? errno : ENOENT;
  if (removed || sb.st_nlink == 0) return ENOENT;
  // The run names each of its files by its full name, the folder's name
  // and the file's: where that is longer than the system takes, a file can
  // be made under its short name but never found, removed or renamed again
  // by its full one.
  if (unnamed || folder.size() + 1 + name_length >= PATH_MAX) return ENAMETOOLONG;
  if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno > 0 ? errno : EACCES;
  return 0;
}

TemporaryName temporary_name_state(std::string_view name) {
  const io::Standing at = io::standing_at(sig(name), io::Holding::hold_first);
  const io::Decision d = io::decide(at.at, io::Making::where_nothing_is);
  if (d.verdict != io::Verdict::refuse) return TemporaryName::free;
  return d.reason == io::Refusal::held_by_another ? TemporaryName::held_by_another
                                                  : TemporaryName::taken;
}

namespace {

// A temporary name with the names derived from its stem: the worst of
// their states (taken before held by another before free).
TemporaryName stem_state(const std::string& name, const TemporarySearch& search) {
  TemporaryName state = temporary_name_state(name);
  if (state != TemporaryName::free || search.derived.empty()) return state;
  const std::string stem = stem_of(name, search.suffix);
  for (std::string_view tail : search.derived) {
    const TemporaryName derived = temporary_name_state(stem + std::string(tail));
    if (derived == TemporaryName::taken) return derived;
    if (derived == TemporaryName::held_by_another) state = derived;
  }
  return state;
}

}  // namespace

TemporaryEnd find_temporary_name(const TemporarySearch& search, std::string& name,
                                 const std::function<NameTry(const std::string&)>& make,
                                 Status& st) {
  TemporaryEnd end = TemporaryEnd::locked;
  // Names passed over: not chosen again.
  std::vector<std::string> passed;
  for (int attempt = 1; search.tries == 0 || attempt <= search.tries; ++attempt) {
    QXTMN2(search.suffix, passed, name, st);
    if (st.failed()) return TemporaryEnd::refused;
    // QXTMN2 gives a name passed already only when its names have run out.
    if (std::find(passed.begin(), passed.end(), name) != passed.end()) break;
    // Held first, then looked at: a name with anything at it, or that
    // another run holds for its own file (made, or about to be), is passed
    // over.
    TemporaryName state = stem_state(name, search);
    if (state == TemporaryName::free) {
      if (!make) return TemporaryEnd::free;
      const NameTry t = make(name);
      if (st.failed() || t == NameTry::refused) return TemporaryEnd::refused;
      if (t == NameTry::made) return TemporaryEnd::free;
      state = TemporaryName::taken;
    }
    if (state == TemporaryName::taken) end = TemporaryEnd::taken;
    passed.push_back(name);
  }
  return end;
}

void temporary_file_not_made(std::string_view what, const std::string& folder, TemporaryEnd why) {
  Status said;
  const std::string shown = folder.empty() ? std::string("(unknown)") : folder;
  const char* const reason =
      why == TemporaryEnd::taken ? R"(\n  \b'%t':\b each name tried is taken.)"
      : why == TemporaryEnd::locked
          ? R"(\n  \b'%t':\b it is locked by another run of this program, or another program.)"
          : R"(\n  \b'%t'.)";
  QXTO2(R"(\n \%\% Unable to create the %t in the current folder)", reason, what, shown, 0, 0,
        said);
}

namespace {

// A name of a scratch file at a temporary stem, in its role.
struct NameAtStem {
  std::string_view role;
  std::string name;
};

// The names of a scratch stem's files at the stem of candidate.
std::vector<NameAtStem> names_at_stem(const ScratchStem& stem, const std::string& candidate) {
  std::vector<NameAtStem> names = {{stem.role, std::string(sig(candidate))}};
  const std::string at = stem_of(candidate, stem.suffix);
  for (const StemName& d : stem.derived) names.push_back({d.role, at + std::string(d.tail)});
  return names;
}

// The names of a stem no longer files of the run.
void forget_names(const std::vector<NameAtStem>& names) {
  for (const NameAtStem& n : names) forget_run_output(n.role, n.name);
}

// One try at a free stem.  Its names become files of the run before their
// files are made, so that no file the run names later can be one of them;
// where they are not made (something found at one, or the try refused),
// they are files of the run no longer, and a file found there is nothing
// of the run's, whatever it is (a link to a file the run reads, say).
NameTry try_at_stem(const ScratchStem& stem, const std::string& candidate,
                    const std::function<NameTry(const std::string&)>& make, Status& st) {
  const std::vector<NameAtStem> names = names_at_stem(stem, candidate);
  for (const NameAtStem& n : names) {
    if (run_file_is_free(n.role, n.name, FileUse::output, FileGroup::scratch, stem.routine, st))
      continue;
    forget_names(names);
    return NameTry::refused;
  }
  test_checkpoint("temporary-stem" + std::string(sig(stem.suffix)));
  const NameTry t = make(candidate);
  if (t != NameTry::made) forget_names(names);
  return t;
}

}  // namespace

bool make_at_temporary_stem(const ScratchStem& stem, std::string& name,
                            const std::function<NameTry(const std::string&)>& make, Status& st) {
  std::vector<std::string_view> tails;
  for (const StemName& d : stem.derived) tails.push_back(d.tail);
  const auto try_name = [&](const std::string& candidate) {
    return try_at_stem(stem, candidate, make, st);
  };
  const TemporaryEnd end = find_temporary_name({stem.suffix, tails, 0}, name, try_name, st);
  if (st.failed() || end == TemporaryEnd::free) return end == TemporaryEnd::free;
  // A try refused by the folder or the system has been explained by its
  // opener.
  if (end != TemporaryEnd::refused) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    temporary_file_not_made(stem.role, ec ? std::string() : folder.string(), end);
  }
  return false;
}

void QXTMPN(std::string_view suffix, std::string& name, Status& st) {
  QXTMPN(suffix, {}, name, st);
}

void QXTMPN(std::string_view suffix, std::span<const std::string_view> derived,
            std::string& name, Status& st) {
  // Another run may be choosing among the same names in the same folder.
  find_temporary_name({suffix, derived, 0}, name, nullptr, st);
  trace_failed(st, "QXTMPN");
}

}  // namespace morvick
