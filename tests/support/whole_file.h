// A whole file read into a string in one piece, for the tests: the string is
// sized from the file's size and filled by one read, so that the files of
// several or tens of megabytes some tests compare (data files, the program
// itself) cost neither a string stream grown step by step nor characters
// taken one at a time, in a build that is unoptimised and instrumented.
//
//   const std::string bytes = morvick::test::whole_file(dir / "detail.har");
#ifndef MORVICK_TESTS_SUPPORT_WHOLE_FILE_H
#define MORVICK_TESTS_SUPPORT_WHOLE_FILE_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace morvick::test {

// The whole file; "" when it cannot be read.
inline std::string whole_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string text;
  if (!in) return text;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (!ec && size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() < size) return text;
  }
  // What is past the size found (a file still growing, or one whose size
  // is not known in advance).
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    text.append(block, static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace morvick::test

#endif
