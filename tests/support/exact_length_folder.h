// A folder whose full name, as the test and the programs it starts see
// it, is exactly a chosen number of characters long (up to kLongest),
// shorter or longer than the temporary folder's own name, while every
// file in it lies under the temporary folder (TMPDIR), for a test of what
// the program prints about a folder name of a stated length.
//
//   test::ExactLengthFolder folder(24, "morvick-page-");
//   if (folder.for_environment()) GTEST_SKIP() << folder.why();
//   ASSERT_TRUE(folder.made()) << folder.why();
//   ... folder.path() ...   // removed with all it holds at the object's end
//
// Where the temporary folder's name leaves room, the folder is made in it.
// Where the name left for it fits one path component (NAME_MAX), it is
// that one component, "<stem>nnn...XXXXXX" (the X's made unique by
// mkdtemp, as many n's as the length asks); a longer one is a chain: a
// first level "<stem>XXXXXX" and under it levels of at most 220
// characters (test::NestedFolders::levels_of) that end at the length.
// Where the temporary folder's name leaves no room, the process takes a
// mount namespace of its own (tests/support/own_mounts.h), makes a folder
// in the temporary folder and mounts it on the first existing of /mnt,
// /srv, /media and /opt (never one that holds the temporary folder), and
// makes the folder there, in the same two forms; the mount is shared by
// the folders that live at once and detached, and its folder removed,
// when the last of them ends.  Where no namespace can be had, none is
// made, for the environment alone.
#ifndef MORVICK_TESTS_SUPPORT_EXACT_LENGTH_FOLDER_H
#define MORVICK_TESTS_SUPPORT_EXACT_LENGTH_FOLDER_H

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/nested_folders.h"
#include "tests/support/own_mounts.h"
#include "tests/support/temp_folder.h"

namespace morvick::test {

class ExactLengthFolder {
 public:
  // The longest full name it makes: well within PATH_MAX, so that a file's
  // name in the folder, or a name that goes up and down from it, is one a
  // single call takes.
  static constexpr std::size_t kLongest = PATH_MAX / 2;

  ExactLengthFolder(std::size_t length, std::string_view stem) : length_(length), stem_(stem) {
    namespace fs = std::filesystem;
    if (length > kLongest) {
      why_ = "no folder name of " + std::to_string(length) + " characters: the longest made is " +
             std::to_string(kLongest);
      return;
    }
    std::error_code ec;
    const fs::path base = fs::canonical(fs::temp_directory_path(ec), ec);
    if (ec) {
      why_ = "no temporary folder: " + ec.message();
      return;
    }
    if (fits_under(base)) {
      make_under(base);
      return;
    }
    std::string no_namespace;
    if (!own_mount_namespace(no_namespace)) {
      environment_ = true;
      why_ = "the temporary folder " + base.string() + " (" + std::to_string(base.string().size()) +
             " characters) leaves no room for a folder name of " + std::to_string(length) +
             " characters, and " + no_namespace;
      return;
    }
    const fs::path at = hold_mount(base);
    if (at.empty()) return;
    mounted_ = true;
    if (!fits_under(at)) {
      why_ = "no folder name of " + std::to_string(length) + " characters under " + at.string() +
             " with the stem \"" + stem_ + "\"";
      return;
    }
    make_under(at);
  }
  ~ExactLengthFolder() {
    std::error_code ec;
    if (!top_.empty()) std::filesystem::remove_all(top_, ec);
    if (mounted_) release_mount();
  }
  ExactLengthFolder(const ExactLengthFolder&) = delete;
  ExactLengthFolder& operator=(const ExactLengthFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // Why none was made; and whether for the environment alone (a test
  // skips then), not for a length or stem that cannot be.
  const std::string& why() const { return why_; }
  bool for_environment() const { return environment_; }

 private:
  // The mount the folders that need one share.
  struct Mount {
    int users = 0;
    std::filesystem::path folder;  // in the temporary folder
    std::filesystem::path at;      // where it is mounted
  };
  static Mount& mount() {
    static Mount m;
    return m;
  }

  bool fits_under(const std::filesystem::path& base) const {
    return base.string().size() + 1 + stem_.size() + 6 <= length_;
  }

  // Makes the folder under base, which fits_under: one component where
  // the name left fits one, else a chain of levels.
  void make_under(const std::filesystem::path& base) {
    namespace fs = std::filesystem;
    const bool one_component = length_ - base.string().size() - 1 <= NAME_MAX;
    std::string name = stem_;
    if (one_component) name.append(length_ - base.string().size() - 1 - name.size() - 6, 'n');
    const std::string top = make_temp_folder(name, base).string();
    if (top.empty()) {
      why_ = "cannot make " + (base / name).string() + "XXXXXX: " + std::strerror(errno);
      return;
    }
    const fs::path folder = one_component ? fs::path(top) : folder_of_length(top, length_);
    std::error_code ec;
    if (folder.empty() || fs::canonical(folder, ec).string().size() != length_) {
      why_ = "no folder of " + std::to_string(length_) + " characters, for a program in it, under " +
             top;
      fs::remove_all(top, ec);
      return;
    }
    top_ = top;
    path_ = folder;
  }

  // The folder where the mount is, mounted for this one if no other
  // folder holds it; empty (with why_) when it cannot be.
  std::filesystem::path hold_mount(const std::filesystem::path& temporary) {
    namespace fs = std::filesystem;
    Mount& m = mount();
    if (m.users > 0) {
      ++m.users;
      return m.at;
    }
    environment_ = true;
    fs::path at;
    for (const char* candidate : {"/mnt", "/srv", "/media", "/opt"}) {
      std::error_code ec;
      const fs::path c = fs::canonical(candidate, ec);
      if (ec || !fs::is_directory(c, ec)) continue;
      // Not one that holds the temporary folder, which the mount would hide.
      if (std::mismatch(c.begin(), c.end(), temporary.begin(), temporary.end()).first == c.end())
        continue;
      at = c;
      break;
    }
    if (at.empty()) {
      why_ = "none of /mnt, /srv, /media and /opt is a folder to mount on";
      return {};
    }
    const fs::path folder = make_temp_folder("morvick-mount-");
    if (folder.empty()) {
      environment_ = false;
      why_ = "no folder in the temporary folder to mount";
      return {};
    }
    if (const int error = own_mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr);
        error != 0) {
      why_ = "cannot mount " + folder.string() + " on " + at.string() + ": " + std::strerror(error);
      std::error_code ec;
      fs::remove(folder, ec);
      return {};
    }
    environment_ = false;
    m = {1, folder, at};
    return at;
  }

  static void release_mount() {
    Mount& m = mount();
    if (--m.users > 0) return;
    own_unmount(m.at.c_str());
    std::error_code ec;
    std::filesystem::remove_all(m.folder, ec);
    m = {};
  }

  std::size_t length_;
  std::string stem_;
  std::filesystem::path top_;   // the level made in base, removed at the end
  std::filesystem::path path_;  // the folder of the length
  std::string why_;
  bool environment_ = false;
  bool mounted_ = false;
};

}  // namespace morvick::test

#endif
