/*
 * Compares freshly written files with those already in the target folder and then moves them in,
 * all decisions first and all moves second. look_at sorts what lies at a name into one of the
 * Found cases, calling same_bytes only for regular files. place_files turns each case into an
 * entry of the Placement or a pending move, and renames only if nothing was refused. The staging
 * folder must outlive that call, because its files are the source of the renames.
 */
#include "tools/morvick-gen/placed_files.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace morvick::gen {

namespace fs = std::filesystem;

namespace {

// What lies at a name of the target folder.
enum class Found { nothing, same, other_bytes, other_kind, folder };

// Whether two regular files hold the same bytes, read a block at a time
// (a generated data set may run to gigabytes).  False with error set when
// either cannot be read.
bool same_bytes(const fs::path& a, const fs::path& b, bool& same, std::string& error) {
  std::error_code ec_a;
  std::error_code ec_b;
  const std::uintmax_t size_a = fs::file_size(a, ec_a);
  const std::uintmax_t size_b = fs::file_size(b, ec_b);
  if (ec_a || ec_b) {
    error = "cannot compare " + b.string() + ": " + (ec_a ? ec_a : ec_b).message();
    return false;
  }
  same = size_a == size_b;
  // Files of different sizes are settled without reading a byte.
  if (!same) return true;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::string block_a(kBlock, '\0');
  std::string block_b(kBlock, '\0');
  // Counts down the bytes still to compare: 2.5 MiB is read as 1, 1 and 0.5 MiB. Two empty files
  // skip the loop and stay the same. Asking for exactly n bytes makes a short read set the
  // stream's fail state, so a file that shrinks meanwhile is an error, not a match.
  for (std::uintmax_t left = size_a; left > 0 && same;) {
    const std::size_t n = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
    in_a.read(block_a.data(), static_cast<std::streamsize>(n));
    in_b.read(block_b.data(), static_cast<std::streamsize>(n));
    if (!in_a || !in_b) {
      error = "cannot compare " + b.string() + ": a read failed";
      return false;
    }
    same = std::memcmp(block_a.data(), block_b.data(), n) == 0;
    left -= n;
  }
  return true;
}

bool look_at(const fs::path& fresh, const fs::path& there, Found& found, std::string& error) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(there, ec);
  // Tested before ec, since a missing name may set ec as well. symlink_status does not follow
  // links, so a link that leads nowhere counts as something there and is not taken for a free
  // name.
  if (own.type() == fs::file_type::not_found) {
    found = Found::nothing;
    return true;
  }
  if (ec) {
    error = "cannot look at " + there.string() + ": " + ec.message();
    return false;
  }
  // A link counts as what it leads to; a link that leads nowhere, a device
  // or a pipe is never read.
  const fs::file_status led = fs::status(there, ec);
  if (fs::is_directory(led)) {
    found = Found::folder;
  } else if (!fs::is_regular_file(led)) {
    found = Found::other_kind;
  } else {
    bool same = false;
    if (!same_bytes(fresh, there, same, error)) return false;
    found = same ? Found::same : Found::other_bytes;
  }
  return true;
}

}  // namespace

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool StagingFolder::make(const fs::path& dir, std::string& error) {
  std::string pattern = (dir / ".morvick-gen-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so pattern must be a modifiable string.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the new files in " + dir.string() + ": " +
            std::generic_category().message(errno);
    return false;
  }
  // Set only after success: the destructor removes path_ with its contents and takes an empty path
  // to mean that no folder was made.
  path_ = pattern;
  return true;
}

bool place_files(const fs::path& staged, const fs::path& dir,
                 const std::vector<std::string_view>& names, bool force, Placement& placed,
                 std::string& error) {
  placed = {};
  std::vector<fs::path> moves;
  for (std::string_view name : names) {
    const fs::path there = dir / name;
    Found found = Found::nothing;
    if (!look_at(staged / name, there, found, error)) return false;
    if (found == Found::same) {
      placed.unchanged.push_back(there);
      continue;
    }
    // Without force a folder in the way lands here too, as a refusal; only with force does it
    // reach the error below.
    if (found != Found::nothing && !force) {
      placed.differing.push_back(there);
      continue;
    }
    if (found == Found::folder) {
      error = "cannot replace " + there.string() + ": it is a folder";
      return false;
    }
    moves.push_back(there);
  }
  // A refusal returns true, so the caller must look at differing as well as at the result.
  if (!placed.differing.empty()) return true;
  for (const fs::path& there : moves) {
    std::error_code ec;
    // The staged file is found again by the last part of the target path, so names must be plain
    // file names without folders. If the target is a link, the rename replaces the link, not the
    // file it leads to.
    fs::rename(staged / there.filename(), there, ec);
    if (ec) {
      error = "cannot put the new file at " + there.string() + ": " + ec.message();
      return false;
    }
    placed.written.push_back(there);
  }
  return true;
}

}  // namespace morvick::gen
