// The rules on file names that the record layer (runenv/file_io.h) and the
// layers it is built on share: which names can name no file, and the full
// name an open records for a name.
//
// They have a header of their own, below the record layer, so that what
// stands at a name (runenv/name_standing.h), the register of made files
// (runenv/made_files.h) and the name holds (runenv/file_holds.h) apply them
// without including the layer; runenv/file_io.h includes this header, and
// its callers see them there.  Nothing here looks at the disk.
//
//   if (io::bad_file_name(name)) return io::kBadFileName;  // runenv/io_status.h
//   const std::string full = io::absolute_name("sub/./x.har");  // "<current folder>/sub/x.har"
#ifndef MORVICK_RUNENV_FILE_NAME_RULES_H
#define MORVICK_RUNENV_FILE_NAME_RULES_H

#include <string>
#include <string_view>

namespace morvick::io {

// Whether a name can name no file: empty, or with a NUL in it (the I/O
// status kBadFileName).
inline bool bad_file_name(std::string_view path) {
  return path.empty() || path.find('\0') != std::string_view::npos;
}

// The absolute path of a name as an open records it: relative names are
// taken from the current folder, "." steps are dropped, links are not
// resolved.
std::string absolute_name(std::string_view path);

}  // namespace morvick::io

#endif
