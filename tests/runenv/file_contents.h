// Whole files as the tests of the run environment write and compare them.
#ifndef MORVICK_TESTS_RUNENV_FILE_CONTENTS_H
#define MORVICK_TESTS_RUNENV_FILE_CONTENTS_H

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/whole_file.h"

namespace morvick::test {

// The bytes of a file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& p) { return whole_file(p); }

// Makes (or replaces) a file holding exactly these bytes.
inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace morvick::test

#endif
