/*
 * Rebuilds the absolute path component by component, leaving out "." but keeping ".." as written.
 */
#include "runenv/file_name_rules.h"

#include <filesystem>
#include <system_error>

namespace morvick::io {

std::string absolute_name(std::string_view path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(std::string(path), ec);
  // On failure the name comes back unchanged, so it may still be relative.
  if (ec) return std::string(path);
  std::filesystem::path out;
  for (const auto& part : abs) {
    if (part == ".") continue;
    out /= part;
  }
  return out.string();
}

}  // namespace morvick::io
