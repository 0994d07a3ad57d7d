// What stands at a file's name, and what an opener may do there: the one
// place that decides whether a run opens a name, deletes what stands there
// and then makes its file, or refuses, and why.
//
// Each opener that makes a file says how it makes it (Making), looks at the
// name (standing_at) and does what decide() answers:
//   - the sequential opener (OPSEQ2 "new" and "nwk") and the opener of
//     fixed-length-record files (OPDIR "new") replace a file;
//   - the temporary LOG (make_sequential_file) replaces only what this run
//     made there;
//   - the scratch files named after a temporary stem (make_at_temporary_stem,
//     runenv/temporary_names.h) are made only where nothing is;
//   - the I/O layer's replace_file (the conversion's copy,
//     datafiles/record_layout.cpp) empties what stands there in place;
//   - the I/O layer's opens of the name of a file this run made ask which of
//     them found another file in its place (io::open, kNotTheFileMade).
// Temporary names are held for the run before they are looked at
// (Holding::hold_first), so that another run choosing among the same names
// in the same folder never takes one this run has seen free.
//
// What the file system has at a name, the register of made files aside, is
// looked at in one place too (on_disk), and every question about a name on
// disk is answered from that look: what stands there for an opener
// (standing_at), whether anything stands there (something_at), whether a
// file or folder is there (io::exists; QXJOBS_QXFILEEXISTS and
// QXJOBS_QXDIREXISTS, runenv/os_services.h), and what the record layer's
// io::remove_unless_folder removes.
//
// Calls go one way: the record layer (runenv/file_io.h) and the services
// above it call here; this file calls only the register of made files
// (runenv/made_files.h), the name holds (runenv/file_holds.h), file
// identities (runenv/file_identity.h) and the rules on names and status
// values (runenv/file_name_rules.h, runenv/io_status.h), never the record
// layer.
//
//   const io::Standing at = io::standing_at(name);
//   const io::Decision d = io::decide(at.at, io::Making::replace_file);
//   switch (d.verdict) {
//     case io::Verdict::open: ... make the file ...
//     case io::Verdict::delete_then_make: ... delete what is there, then make ...
//     case io::Verdict::refuse: ... say d.reason; touch nothing ...
//   }
#ifndef MORVICK_RUNENV_NAME_STANDING_H
#define MORVICK_RUNENV_NAME_STANDING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/made_files.h"

namespace morvick::io {

// What stands at a name.
enum class AtName : uint8_t {
  nothing,          // no file, folder or link
  made_file,        // the file this run made there, in its place
  other_file,       // a file this run did not make there
  special_file,     // a FIFO, a socket or a device (Standing::special says which)
  link_to_file,     // a symbolic link to a regular file
  // A symbolic link to a FIFO, a socket or a device (Standing::special says
  // which).
  link_to_special_file,
  dangling_link,    // a symbolic link that leads nowhere
  link_to_folder,   // a symbolic link to a folder
  folder,           // a folder
  held_by_another,  // nothing, but another run (or another program) holds the name
  // At the name of a file this run made: another file, a link or a folder
  // put in its place, or anything in a folder put in the place of the one
  // the file was made in.
  not_the_file_made,
  // Nothing, at the name of a file this run made, in a folder put in the
  // place of the one the file was made in.
  made_folder_replaced,
  unknown,  // the name could not be looked at (Standing::error says why)
};
inline constexpr int kAtNameCount = static_cast<int>(AtName::unknown) + 1;

// How an opener makes its file at a name.
enum class Making : uint8_t {
  where_nothing_is,  // a new file only where nothing stands
  replace_own,       // ... or in the place of the file this run made there
  replace_file,      // in the place of a file or a link that leads nowhere: deleted first
  empty_in_place,    // what stands there opened and emptied; made where nothing is
  open_existing,     // no file made: what stands there opened as it is
};
inline constexpr int kMakingCount = static_cast<int>(Making::open_existing) + 1;

// What the opener does.
enum class Verdict : uint8_t {
  open,              // opens (makes) the file at the name as it stands
  delete_then_make,  // deletes what stands there, then makes the file
  refuse,            // touches nothing
};

// Why an opener refuses.
enum class Refusal : uint8_t {
  none,
  taken,              // something stands at the name that the way of making keeps
  held_by_another,    // nothing stands there, but another run holds the name
  not_the_file_made,  // another file in the place of one this run made
  link_to_folder,     // a link to a folder: no file can be made in its place
  folder,             // a folder: no file can be made in its place
  special_file,       // a FIFO, socket or device: no file can be made in its place
  // A link to a FIFO, socket or device: no file is made in its place, as
  // none is in the place of what it leads to.
  link_to_special_file,
  link,               // a link, which an opening in place would follow
  nothing_there,      // nothing to open
  look_failed,        // the name could not be looked at
};

struct Decision {
  Verdict verdict = Verdict::refuse;
  Refusal reason = Refusal::none;
  bool operator==(const Decision&) const = default;
};

// Whether the name is held for this run before it is looked at.
enum class Holding : uint8_t { look_only, hold_first };

// What a special file at a name is.
enum class Special : uint8_t { none, fifo, socket, device };

struct Standing {
  AtName at = AtName::nothing;
  int32_t error = 0;  // for AtName::unknown: the system's error number
  // For AtName::special_file and AtName::link_to_special_file.
  Special special = Special::none;
};

// The decision for what stands at a name and a way of making.
Decision decide(AtName at, Making way);

// What stands at the name (without trailing blanks): on_disk's look (below),
// then the register of made files.  With hold_first the name is held for
// the run first (hold_file_name, runenv/file_holds.h), and held_by_another
// tells a name with nothing at it that another holds.
Standing standing_at(std::string_view path, Holding holding = Holding::look_only);

// The same for the name of a file this run made, found in the register
// (MadeFiles::find, which gives its full name and tells other_folder): the
// I/O layer's question before it opens such a name again.
Standing standing_at_made(std::string_view path, const MadeFiles::Made& made,
                          const std::string& full, bool other_folder);

// What the file system has at a name, the register of made files aside:
// the one look that every question about a name on disk is answered from
// (standing_at here; something_at; io::exists and io::remove_unless_folder,
// runenv/file_io.h; QXJOBS_QXFILEEXISTS and QXJOBS_QXDIREXISTS,
// runenv/os_services.h).  The name itself is looked at first, a link not
// followed; a link is then followed to tell what it leads to.
struct OnDisk {
  // nothing, other_file (a regular file), special_file (a FIFO, socket or
  // device), link_to_file (to a regular file), link_to_special_file,
  // dangling_link, link_to_folder, folder, or unknown.
  AtName at = AtName::nothing;
  // For unknown: the system's error number, or kBadFileName for a name that
  // can name no file (runenv/file_name_rules.h).
  int32_t error = 0;
  // Something stands at the name itself: a file, a folder or a link of any
  // kind, even a link whose target could not be looked at (unknown).
  bool something = false;
  Special special = Special::none;  // for special_file and link_to_special_file

  // What the name leads to, a link followed: a folder, or a file of any
  // other kind.  Neither for nothing, a link that leads nowhere, unknown.
  bool leads_to_folder() const { return at == AtName::folder || at == AtName::link_to_folder; }
  bool leads_to_file() const {
    return at == AtName::other_file || at == AtName::special_file ||
           at == AtName::link_to_file || at == AtName::link_to_special_file;
  }
};
OnDisk on_disk(std::string_view path);

// Whether anything stands at the name itself, a link not followed: a file,
// a folder, a link (even one that leads nowhere or cannot be followed).
// False for a name that can name no file or cannot be looked at.
bool something_at(std::string_view path);

}  // namespace morvick::io

#endif
