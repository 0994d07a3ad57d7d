// A fresh folder holding a copy of the program with morvick-gen's auxiliary
// files and example data beside it, as a new user would have it; the
// program runs there with "-cmf run.cmf" and the given words.
#ifndef MORVICK_TESTS_PROGRAMS_GENERATED_FOLDER_H
#define MORVICK_TESTS_PROGRAMS_GENERATED_FOLDER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/support/temp_folder.h"

namespace morvick::test {

// Puts the program and morvick-gen's auxiliary files and example data
// into the folder `dir`: an empty text when they are there, else what is
// missing.
inline std::string place_generated(const std::filesystem::path& dir) {
  std::string missing = place_program(MORVICK_EXE, dir / "morvick");
  for (const char* what : {"data", "tables"})
    if (missing.empty() && !copy_generated({what}, dir))
      missing = std::string("morvick-gen's ") + what + " files could not be put in " + dir.string();
  return missing;
}

// Makes such a folder in the temporary folder (TMPDIR): `dir` is the
// folder made (left empty when none could be), which the caller removes.
// An empty text when the program and morvick-gen's files are there, else
// what is missing.
inline std::string make_generated_folder(std::filesystem::path& dir) {
  dir = make_temp_folder("morvick-run-");
  if (dir.empty()) return "no temporary folder";
  return place_generated(dir);
}

class GeneratedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(make_generated_folder(dir_), ""); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Puts the files of "morvick-gen <words> --out dir_" into the folder.
  void generate(const std::vector<std::string>& words) { ASSERT_TRUE(copy_generated(words, dir_)); }
  Outcome run(const std::vector<std::string>& words = {}) {
    std::vector<std::string> args = {"-cmf", "run.cmf"};
    args.insert(args.end(), words.begin(), words.end());
    return run_program((dir_ / "morvick").string(), args, dir_);
  }

  std::filesystem::path dir_;
};

// The byte where each record's leading length marker starts, in the bytes
// of a file of records (morvick-gen's auxiliary and Header Array files).
inline std::vector<std::size_t> record_starts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    starts.push_back(at);
    at += 8 + static_cast<std::size_t>(n);
  }
  return starts;
}

}  // namespace morvick::test

#endif
