// Outputs named before the run knows the files it reads, written under a
// staging name beside their own until then (runenv/file_roles.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/open_failures.h"
#include "runenv/open_refusals.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr int kStagingNames = 99;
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
    make_sequential_file(unit, candidate, "formatted", io::Making::where_nothing_is, opened,
                         taken, st);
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

void open_early_output(const EarlyOutput& out, bool& opened, Status& st) {
  const std::string own(sig(out.name));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(own, ec)) {
    OPFLPN(out.unit, own, out.status_word, "formatted", opened, st);
    if (!st.failed() && opened) note_run_file(out.role, own, FileUse::output, out.group);
    return;
  }
  const StagedOpening quiet(true);
  std::string staging;
  StagingRefusal why;
  opened = make_staging_file(out.unit, own, staging, why, st);
  if (st.failed()) return;
  if (!opened) return explain_staging_refused(own, why, st);
  wait_for_name(WaitingOutput{.unit = out.unit,
                              .role = std::string(out.role),
                              .name = own,
                              .group = out.group,
                              .echoes = quiet.echoes(kOpenedNewTextFile)});
}

}  // namespace morvick
