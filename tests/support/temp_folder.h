// A folder of a test's own under the temporary folder: TMPDIR as
// std::filesystem::temp_directory_path gives it (/tmp when TMPDIR is
// unset), never a fixed folder, so the tests run wherever TMPDIR points
// and leave nothing there.  Plain C++ and POSIX only: the fuzz targets use
// it too.
//
//   const std::filesystem::path dir = test::make_temp_folder("morvick-run-");
//   ASSERT_FALSE(dir.empty());
//   ...
//   std::filesystem::remove_all(dir);
//
//   test::TempFolder scratch("morvick-gen-");   // removed at its end
#ifndef MORVICK_TESTS_SUPPORT_TEMP_FOLDER_H
#define MORVICK_TESTS_SUPPORT_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace morvick::test {

// Makes a new folder "<stem>XXXXXX" (the X's made unique by mkdtemp) in
// base; its full name, or an empty path when none could be made (errno
// says why).
inline std::filesystem::path make_temp_folder(std::string_view stem,
                                              const std::filesystem::path& base) {
  std::string pattern = (base / (std::string(stem) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The same in the temporary folder.
inline std::filesystem::path make_temp_folder(std::string_view stem) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  return make_temp_folder(stem, base);
}

// Such a folder, removed with all it holds when the object ends.
class TempFolder {
 public:
  explicit TempFolder(std::string_view stem) : path_(make_temp_folder(stem)) {}
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace morvick::test

#endif
