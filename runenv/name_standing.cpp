#include "runenv/name_standing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "runenv/file_holds.h"
#include "runenv/file_identity.h"
#include "runenv/file_name_rules.h"
#include "runenv/io_status.h"
#include "runenv/made_files.h"

namespace morvick::io {

namespace {

constexpr Decision kOpen{Verdict::open, Refusal::none};
constexpr Decision kReplace{Verdict::delete_then_make, Refusal::none};
constexpr Decision refuse(Refusal why) { return {Verdict::refuse, why}; }

// Each way of making, in the order of Making, for one thing at the name.
struct Row {
  AtName at;
  Decision by_way[kMakingCount];
};

constexpr Decision kTaken = refuse(Refusal::taken);
constexpr Decision kNotMade = refuse(Refusal::not_the_file_made);
constexpr Decision kNothing = refuse(Refusal::nothing_there);

// Columns: where nothing is, replace own, replace a file, empty in place,
// open what is there.
constexpr Row kDecisions[] = {
    {AtName::nothing, {kOpen, kOpen, kOpen, kOpen, kNothing}},
    // A file this run made is replaced by the run's own openers; an opener
    // that makes only where nothing is keeps it, as any file.
    {AtName::made_file, {kTaken, kReplace, kReplace, kOpen, kOpen}},
    {AtName::other_file, {kTaken, kTaken, kReplace, kOpen, kOpen}},
    // A FIFO, socket or device is never deleted nor emptied; it may be read
    // from (an input given as a named pipe).
    {AtName::special_file,
     {kTaken, kTaken, refuse(Refusal::special_file), refuse(Refusal::special_file), kOpen}},
    // A link is deleted, never its target; emptied in place it would empty
    // its target.
    {AtName::link_to_file, {kTaken, kTaken, kReplace, refuse(Refusal::link), kOpen}},
    // A link to a FIFO, socket or device is refused as what it leads to is.
    {AtName::link_to_special_file,
     {kTaken, kTaken, refuse(Refusal::link_to_special_file), refuse(Refusal::link), kOpen}},
    {AtName::dangling_link, {kTaken, kTaken, kReplace, refuse(Refusal::link), kNothing}},
    {AtName::link_to_folder,
     {refuse(Refusal::link_to_folder), refuse(Refusal::link_to_folder),
      refuse(Refusal::link_to_folder), refuse(Refusal::link_to_folder),
      refuse(Refusal::link_to_folder)}},
    {AtName::folder,
     {refuse(Refusal::folder), refuse(Refusal::folder), refuse(Refusal::folder),
      refuse(Refusal::folder), refuse(Refusal::folder)}},
    {AtName::held_by_another,
     {refuse(Refusal::held_by_another), refuse(Refusal::held_by_another),
      refuse(Refusal::held_by_another), refuse(Refusal::held_by_another),
      refuse(Refusal::held_by_another)}},
    {AtName::not_the_file_made, {kNotMade, kNotMade, kNotMade, kNotMade, kNotMade}},
    // A file made where nothing is touches nothing found in the folder now
    // at the path; an opening in place could meet a file put there
    // meanwhile, and an opening of what is there would open another's.
    {AtName::made_folder_replaced, {kOpen, kOpen, kOpen, kNotMade, kNotMade}},
    {AtName::unknown,
     {refuse(Refusal::look_failed), refuse(Refusal::look_failed), refuse(Refusal::look_failed),
      refuse(Refusal::look_failed), refuse(Refusal::look_failed)}},
};
static_assert(std::size(kDecisions) == kAtNameCount);

constexpr bool rows_in_order() {
  for (int i = 0; i < kAtNameCount; ++i)
    if (static_cast<int>(kDecisions[i].at) != i) return false;
  return true;
}
static_assert(rows_in_order(), "one row per AtName, in its order");

bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

// What kind of special file a file of that mode is; none for a regular
// file, a folder or a link.
Special special_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return Special::fifo;
  if (S_ISSOCK(mode)) return Special::socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Special::device;
  return Special::none;
}

Standing as_standing(const OnDisk& there) { return {there.at, there.error, there.special}; }

// What stands at the name of a file this run made, given what the file
// system has there and what became of the made file.
Standing at_made_name(const Standing& there, MadeName state) {
  switch (state) {
    case MadeName::not_made:
    case MadeName::removed: return there;
    case MadeName::in_place: return {AtName::made_file};
    case MadeName::folder_removed:
    case MadeName::folder_replaced:
      return {there.at == AtName::nothing ? AtName::made_folder_replaced
                                          : AtName::not_the_file_made};
    case MadeName::replaced_by_link:
    case MadeName::replaced_by_folder:
    case MadeName::replaced: return {AtName::not_the_file_made};
  }
  return there;
}

// What became of a made file as the openers see it: a link at its name
// that leads to the made file itself (moved elsewhere) is the made file.
MadeName as_opened(const std::string& name, MadeName state, const FileIdentity& made_as) {
  if (state != MadeName::replaced_by_link) return state;
  // Opened, so that the generation tells a file made later on the made
  // file's inode number.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  FileIdentity target;
  const bool made = fd >= 0 && identity_of_open(fd, target) && target.same_as(made_as);
  if (fd >= 0) ::close(fd);
  return made ? MadeName::in_place : state;
}

}  // namespace

Decision decide(AtName at, Making way) {
  return kDecisions[static_cast<int>(at)].by_way[static_cast<int>(way)];
}

OnDisk on_disk(std::string_view path) {
  if (bad_file_name(path)) return {AtName::unknown, kBadFileName};
  const std::string name(path);
  struct stat sb {};
  if (::lstat(name.c_str(), &sb) != 0)
    return missing(errno) ? OnDisk{} : OnDisk{AtName::unknown, errno};
  if (S_ISDIR(sb.st_mode)) return {AtName::folder, 0, true};
  if (const Special special = special_kind(sb.st_mode); special != Special::none)
    return {AtName::special_file, 0, true, special};
  if (!S_ISLNK(sb.st_mode)) return {AtName::other_file, 0, true};
  struct stat target {};
  if (::stat(name.c_str(), &target) != 0)
    return missing(errno) ? OnDisk{AtName::dangling_link, 0, true}
                          : OnDisk{AtName::unknown, errno, true};
  if (S_ISDIR(target.st_mode)) return {AtName::link_to_folder, 0, true};
  const Special special = special_kind(target.st_mode);
  return {special == Special::none ? AtName::link_to_file : AtName::link_to_special_file, 0, true,
          special};
}

Standing standing_at(std::string_view path, Holding holding) {
  if (bad_file_name(path)) return {AtName::unknown, kBadFileName};
  const std::string name(path);
  // Held first, then looked at: a file another run makes there before the
  // hold is seen, and none is made there after it.
  const bool held_by_another =
      holding == Holding::hold_first && hold_file_name(name) == NameHold::other_run;
  const Standing there = as_standing(on_disk(name));
  if (there.at == AtName::unknown) return there;
  FileIdentity made_as;
  const MadeName state = made_file_at(name, &made_as);
  const Standing at = at_made_name(there, as_opened(name, state, made_as));
  if (at.at == AtName::nothing && held_by_another) return {AtName::held_by_another};
  return at;
}

Standing standing_at_made(std::string_view path, const MadeFiles::Made& made,
                          const std::string& full, bool other_folder) {
  const std::string name(path);
  const Standing there = as_standing(on_disk(name));
  if (there.at == AtName::unknown) return there;
  return at_made_name(there, as_opened(name, made_name_at(made, full, other_folder), made.file));
}

bool something_at(std::string_view path) { return on_disk(path).something; }

}  // namespace morvick::io
