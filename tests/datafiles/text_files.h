// Helpers of the tests of text data files: text files put on units, files
// written through a unit and read back whole, and the model's set tables
// for labels.
#ifndef MORVICK_TESTS_DATAFILES_TEXT_FILES_H
#define MORVICK_TESTS_DATAFILES_TEXT_FILES_H

#include <array>
#include <string>
#include <vector>

#include "runenv/run_control.h"
#include "tests/datafiles/array_files.h"
#include "tests/runenv/start_defaults.h"

namespace morvick::test {

using I7 = std::array<int32_t, 7>;

// The lines of a text, without their ends.
inline std::vector<std::string> split_lines(const std::string& all) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(all.substr(at));
      break;
    }
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Sets COM (c1, c2), REG (r1, r2, r3) and IND (unknown elements, size 4):
// the set tables the labelled writers take.
struct ThreeSets {
  TextArray names{3, 12};
  std::string flags = "kku";
  std::vector<int32_t> first{1, 3, 0};
  TextArray elements{5, 12};
  std::vector<int32_t> sizes{2, 3, 4};
  ThreeSets() {
    names.assign(0, "COM");
    names.assign(1, "REG");
    names.assign(2, "IND");
    const char* e[] = {"c1", "c2", "r1", "r2", "r3"};
    for (std::size_t i = 0; i < 5; ++i) elements.assign(i, e[i]);
  }
};

class TextFileTest : public ArrayFileTest {
 protected:
  // The run-control state start-up leaves (recovery mode, answers from the
  // terminal), without the echo of headers.
  void SetUp() override {
    ArrayFileTest::SetUp();
    set_start_defaults();
    Status st;
    QXSEHA("off", st);
    ASSERT_FALSE(st.failed());
  }

  // A text file holding exactly these bytes, open for reading.
  int32_t text_in(const std::string& name, const std::string& bytes) {
    put_file(path(name), bytes);
    return open_text(name, io::OpenStatus::old_file);
  }
  // A new text file open for writing.
  int32_t text_out(const std::string& name) {
    std::filesystem::remove(path(name));
    return open_text(name, io::OpenStatus::new_file);
  }
  // Closes the unit and gives the file's bytes.
  std::string finish(int32_t unit, const std::string& name) {
    close(unit);
    return file_bytes(path(name));
  }
  // The status as its significant text.
  static std::string text(const Status& st) { return std::string(st.significant()); }
};

}  // namespace morvick::test

#endif
