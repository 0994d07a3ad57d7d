// How morvick-gen puts a command's files into the folder of --out without
// losing what a user keeps there (an edited run.cmf, say).  The command
// writes all its files into a staging folder of its own inside that folder;
// then each is compared with the file of its name there:
//
//   none there            the new file is moved in;
//   the same bytes        the file there is left alone (its time too);
//   other bytes, or not   the file there is named and nothing at all is
//   a regular file        moved in, unless force: then the new file
//                         replaces it (a folder in the way is an error).
//
// Every decision is made before the first file moves, and the staging
// folder is removed on every way out, so a refused or failed command leaves
// the folder as it found it.
//
//   gen::StagingFolder staging;
//   if (!staging.make(dir, error)) return false;
//   ... write detail.har, run.cmf, ... into staging.path() ...
//   gen::Placement placed;
//   if (!gen::place_files(staging.path(), dir, names, force, placed, error)) return false;
//   if (!placed.differing.empty()) ...  // refused: name them
#ifndef MORVICK_TOOLS_MORVICK_GEN_PLACED_FILES_H
#define MORVICK_TOOLS_MORVICK_GEN_PLACED_FILES_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::gen {

// A fresh folder ".morvick-gen-XXXXXX" inside a folder, owner only,
// removed with what it still holds when the object goes.
class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  // Makes the folder inside dir; false with error set when it cannot.
  bool make(const std::filesystem::path& dir, std::string& error);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What place_files did with each name, as paths in the target folder.
struct Placement {
  std::vector<std::filesystem::path> written;    // moved in: new, or replaced by force
  std::vector<std::filesystem::path> unchanged;  // already held the same bytes
  std::vector<std::filesystem::path> differing;  // refused: nothing was moved in
};

// Moves the files names from staged into dir as described above.  False
// with error set when a file cannot be compared or moved.
bool place_files(const std::filesystem::path& staged, const std::filesystem::path& dir,
                 const std::vector<std::string_view>& names, bool force, Placement& placed,
                 std::string& error);

}  // namespace morvick::gen

#endif
