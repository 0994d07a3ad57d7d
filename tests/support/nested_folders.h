// A chain of nested folders whose full name may be longer than the system
// takes in one call (PATH_MAX), as a user gets who nests folders deep
// enough: no call can name the deepest folder from the root, so the chain
// is made one level at a time through descriptors, entered one level at a
// time, and its deepest folder read and written through a descriptor.
//
//   test::NestedFolders deep(dir, test::NestedFolders::levels_of(dir, PATH_MAX + 400));
//   ASSERT_TRUE(deep.made());
//   // in a child process before it starts the program:
//   if (!deep.enter()) ::_exit(127);
//   // in the test's own process:
//   { test::NestedFolders::Inside in(deep); ASSERT_TRUE(in.ok()); ... }
//   EXPECT_TRUE(deep.files().empty());
//
// The chain is removed with the folder it is in (std::filesystem::remove_all
// walks it through descriptors too).
//
// folder_of_length makes an ordinary folder of a chosen full-name length
// the same way under a given folder (test::ExactLengthFolder makes its
// longer folders with it; a test of how a long name is laid out uses that,
// which holds under any TMPDIR):
//
//   const fs::path folder = test::folder_of_length(base, 290);
//   ASSERT_FALSE(folder.empty());
#ifndef MORVICK_TESTS_SUPPORT_NESTED_FOLDERS_H
#define MORVICK_TESTS_SUPPORT_NESTED_FOLDERS_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::test {

class NestedFolders {
 public:
  // The names of the levels under base that make a folder whose full name
  // has total characters: levels of at most 220 characters each, none
  // shorter than one (a level that would leave a single character over,
  // room for a "/" alone, is one shorter).
  static std::vector<std::string> levels_of(const std::filesystem::path& base, std::size_t total) {
    std::vector<std::string> levels;
    std::size_t length = base.string().size();
    while (length + 2 <= total) {
      std::size_t n = std::min<std::size_t>(220, total - length - 1);
      if (total - length - n - 1 == 1) --n;
      levels.push_back(std::string(n, 'x'));
      length += n + 1;
    }
    return levels;
  }

  // Makes the levels under base (an existing folder), one inside the other.
  NestedFolders(std::filesystem::path base, std::vector<std::string> levels)
      : base_(std::move(base)), levels_(std::move(levels)) {
    int fd = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& level : levels_) {
      if (fd < 0) break;
      const int next = ::mkdirat(fd, level.c_str(), 0755) == 0
                           ? ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1;
      ::close(fd);
      fd = next;
    }
    deepest_ = fd;
  }
  ~NestedFolders() {
    if (deepest_ >= 0) ::close(deepest_);
  }
  NestedFolders(const NestedFolders&) = delete;
  NestedFolders& operator=(const NestedFolders&) = delete;

  bool made() const { return deepest_ >= 0; }
  // The deepest folder's full name.
  std::string name() const {
    std::string n = base_.string();
    for (const std::string& level : levels_) n += "/" + level;
    return n;
  }

  // Makes the deepest folder the current one, one level at a time; only
  // chdir calls, so a child process may call it between fork and exec.
  bool enter() const {
    if (::chdir(base_.c_str()) != 0) return false;
    for (const std::string& level : levels_)
      if (::chdir(level.c_str()) != 0) return false;
    return true;
  }

  // While it lives, the deepest folder is the current one (when ok()); at
  // its end the folder that was current before is again.
  class Inside {
   public:
    explicit Inside(const NestedFolders& folders)
        : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          ok_(saved_ >= 0 && folders.enter()) {}
    ~Inside() {
      if (saved_ < 0) return;
      (void)::fchdir(saved_);
      ::close(saved_);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool ok() const { return ok_; }

   private:
    int saved_;
    bool ok_;
  };

  // The names of the entries of the deepest folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    const int fd = made() ? ::dup(deepest_) : -1;
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
      if (fd >= 0) ::close(fd);
      return names;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes a file of these bytes into the deepest folder.
  bool write(const std::string& name, std::string_view bytes) const {
    const int fd =
        ::openat(deepest_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool whole = ::write(fd, bytes.data(), bytes.size()) ==
                       static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && whole;
  }

 private:
  std::filesystem::path base_;
  std::vector<std::string> levels_;
  int deepest_ = -1;
};

// A folder made under base (an existing folder) whose full name is total
// characters long (within PATH_MAX), a chain of levels.  Empty when
// base's own name leaves no room for it (it must be at least two
// characters shorter) or the folder cannot be made.
inline std::filesystem::path folder_of_length(const std::filesystem::path& base,
                                              std::size_t total) {
  std::filesystem::path folder = base;
  for (const std::string& level : NestedFolders::levels_of(base, total)) folder /= level;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || folder.string().size() != total) return {};
  return folder;
}

}  // namespace morvick::test

#endif
