// A folder that another program keeps from a run, as tests need it: an
// inode flag on it (append-only: files can be made but not removed;
// immutable: nothing can be made), or a read lock over the whole of it.
//
//   const test::FolderFlag flag(folder, FS_APPEND_FL);
//   if (!flag.set()) GTEST_SKIP() << ...;   // needs root and a file system that keeps it
//   const test::FolderLock lock(folder, F_OFD_SETLK);
//   ASSERT_TRUE(lock.held());
#ifndef MORVICK_TESTS_SUPPORT_FOLDER_LOCKS_H
#define MORVICK_TESTS_SUPPORT_FOLDER_LOCKS_H

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace morvick::test {

// The flag set on the folder for as long as the object lives, where the
// system lets it be set.
class FolderFlag {
 public:
  FolderFlag(const std::filesystem::path& folder, int flag) : flag_(flag) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    const int with = flags_ | flag_;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &with) == 0;
  }
  FolderFlag(const FolderFlag&) = delete;
  FolderFlag& operator=(const FolderFlag&) = delete;
  ~FolderFlag() {
    if (set_) (void)::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool set() const { return set_; }

 private:
  int flag_ = 0;
  int fd_ = -1;
  int flags_ = 0;  // the folder's flags before
  bool set_ = false;
};

// A read lock over the whole folder, placed with command (F_OFD_SETLK: an
// open-file-description lock, which a second open in this process meets
// too; F_SETLK: a record lock of this process, which other processes
// meet), for as long as the object lives.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& folder, int command) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;  // from the start, to the end of the offsets
    held_ = fd_ >= 0 && ::fcntl(fd_, command, &whole) == 0;
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace morvick::test

#endif
