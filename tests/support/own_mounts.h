// Mounts of a test process's own: the process takes a mount namespace of
// its own, once, so that what it mounts there is seen by it and by the
// programs it starts (which inherit the namespace), never by the rest of
// the machine, and none outlives the process.
//
//   std::string why;
//   if (!test::own_mount_namespace(why)) GTEST_SKIP() << why;
//   if (test::own_mount("tmpfs", at, "tmpfs", 0, "size=4k") != 0) ...
//   ...
//   test::own_unmount(at);
//
// Root takes a mount namespace alone.  Another user takes a user namespace
// with it, in which the user keeps its own ids (mapped to themselves) and
// holds the capabilities that mounting needs; they are effective only
// within own_mount and own_unmount, so that the rest of the process reads
// and writes files as before, and the programs it starts hold none.
#ifndef MORVICK_TESTS_SUPPORT_OWN_MOUNTS_H
#define MORVICK_TESTS_SUPPORT_OWN_MOUNTS_H

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace morvick::test {

namespace own_mounts_detail {

// Writes the text into a file of /proc; false when it cannot.
inline bool write_proc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && whole;
}

// Makes the capabilities the process holds effective, or none of them.
inline bool effective_capabilities(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (__user_cap_data_struct& d : data) d.effective = on ? d.permitted : 0;
  return ::syscall(SYS_capset, &header, data) == 0;
}

struct Namespace {
  int error = 0;          // why none could be had (an errno), 0 when it is there
  const char* step = "";  // the step that failed
  bool user_namespace = false;
};

// Enters the namespaces: a mount namespace (with a user namespace for a
// user other than root); the mounts the process inherited are made
// private to it, so that nothing it mounts reaches the namespace it came
// from.  The capabilities of a user namespace are left not effective.
inline Namespace enter_namespace(bool user_namespace) {
  Namespace n;
  n.user_namespace = user_namespace;
  const auto failed = [&n](const char* step) {
    n.error = errno;
    n.step = step;
    if (n.user_namespace) effective_capabilities(false);
    return n;
  };
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (!user_namespace) {
    if (::unshare(CLONE_NEWNS) != 0) return failed("unshare(CLONE_NEWNS)");
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return failed("mapping the user's ids");
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return failed("making the mounts private");
  if (user_namespace && !effective_capabilities(false)) return failed("capset");
  return n;
}

// Takes the namespace.  A user namespace cannot be left, so it is first
// entered by a child process, and by this one only when the child
// succeeded: a process is never left in a user namespace without its ids.
inline Namespace take_namespace() {
  const bool user_namespace = ::geteuid() != 0;
  if (user_namespace) {
    const pid_t child = ::fork();
    if (child < 0) return {errno, "fork", false};
    if (child == 0) ::_exit(enter_namespace(true).error);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return {ECHILD, "a user namespace tried by a child process", false};
    if (WEXITSTATUS(status) != 0)
      return {WEXITSTATUS(status), "a user namespace tried by a child process", false};
  }
  return enter_namespace(user_namespace);
}

inline const Namespace& the_namespace() {
  static const Namespace n = take_namespace();
  return n;
}

}  // namespace own_mounts_detail

// True when the process has a mount namespace of its own (taken at the
// first call); else false, with why.  A namespace not had is not tried
// again.
inline bool own_mount_namespace(std::string& why) {
  const own_mounts_detail::Namespace& n = own_mounts_detail::the_namespace();
  if (n.error == 0) return true;
  why = std::string("no mount namespace of this test process's own: ") + n.step + ": " +
        std::strerror(n.error);
  return false;
}

// mount(2) in the namespace of own_mount_namespace, which must have
// answered true: 0, or the errno of the failure.
inline int own_mount(const char* source, const char* target, const char* type,
                     unsigned long flags, const char* data) {
  const bool raise = own_mounts_detail::the_namespace().user_namespace;
  if (raise && !own_mounts_detail::effective_capabilities(true)) return errno;
  const int error = ::mount(source, target, type, flags, data) == 0 ? 0 : errno;
  if (raise) own_mounts_detail::effective_capabilities(false);
  return error;
}

// Detaches what own_mount mounted at `target`.
inline void own_unmount(const char* target) {
  const bool raise = own_mounts_detail::the_namespace().user_namespace;
  if (raise && !own_mounts_detail::effective_capabilities(true)) return;
  ::umount2(target, MNT_DETACH);
  if (raise) own_mounts_detail::effective_capabilities(false);
}

}  // namespace morvick::test

#endif
