// morvick-gen's files made once per test program and copied where a case
// needs them.  morvick-gen writes the same files for the same words, and
// under the sanitizers each of its starts costs about as much as a run of
// the program, so the cases of a suite share one making per set of words:
//
//   test::copy_generated({"data"}, dir);             // as "morvick-gen data --out dir"
//   test::copy_generated({"tables", "--version", "61"}, dir);
//
// The files of a single word ("data", "tables", "tiny") are written at
// build time into MORVICK_GENERATED_FILES/<word> (tests/programs/
// CMakeLists.txt).  For other words the first call runs morvick-gen into a
// folder of its own in the temporary folder (removed when the test program
// ends).  Every call
// copies each file of the folder into dir, replacing a file of the same
// name, as "morvick-gen <words> --force" would have written it there.
#ifndef MORVICK_TESTS_PROGRAMS_GENERATED_COPIES_H
#define MORVICK_TESTS_PROGRAMS_GENERATED_COPIES_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/programs/program_runs.h"
#include "tests/support/temp_folder.h"

namespace morvick::test {

// The folders made so far, by the words that made them.
class GeneratedFolders {
 public:
  ~GeneratedFolders() {
    std::error_code ec;
    for (const auto& [words, dir] : made_) std::filesystem::remove_all(dir, ec);
  }
  // The folder holding morvick-gen's files for words; empty when
  // morvick-gen failed (a test failure names its output).
  std::filesystem::path folder(const std::vector<std::string>& words) {
    const auto found = made_.find(words);
    if (found != made_.end()) return found->second;
#ifdef MORVICK_GENERATED_FILES
    if (words.size() == 1) {
      const std::filesystem::path built = std::filesystem::path(MORVICK_GENERATED_FILES) / words[0];
      if (std::filesystem::is_directory(built)) return built;
    }
#endif
    const std::filesystem::path dir = make_temp_folder("morvick-gen-");
    if (dir.empty()) {
      ADD_FAILURE() << "no temporary folder for morvick-gen";
      return {};
    }
    std::vector<std::string> args = words;
    args.insert(args.begin() + 1, {"--out", dir.string()});
    const Outcome made = run_program(MORVICK_GEN_EXE, args, dir);
    if (made.code != 0) {
      ADD_FAILURE() << "morvick-gen failed:\n" << made.out;
      std::filesystem::remove_all(dir);
      return {};
    }
    made_.emplace(words, dir);
    return dir;
  }

 private:
  std::map<std::vector<std::string>, std::filesystem::path> made_;
};

// Puts into dir the files "morvick-gen <words> --out dir" writes; false
// (with a test failure) when morvick-gen failed.
inline bool copy_generated(const std::vector<std::string>& words,
                           const std::filesystem::path& dir) {
  static GeneratedFolders folders;
  const std::filesystem::path from = folders.folder(words);
  if (from.empty()) return false;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(from))
    std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace morvick::test

#endif
