// Shared set-up of the manual-reference and option-help tests: a fixture
// that keeps the search for the local manual inside the test's own folder,
// and helpers that write local manuals from the built-in table.
#ifndef MORVICK_TESTS_HELP_MANUAL_REFS_SUPPORT_H
#define MORVICK_TESTS_HELP_MANUAL_REFS_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "help/manual_refs.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

// One row of a manual-reference table, its texts at their full widths.
struct TableRow {
  std::string id, section, title;  // 20, 12 and 70 characters
};

// The ids that the program's messages and help texts pass, with the
// section numbers they must lead to.
const std::vector<std::pair<std::string, std::string>>& message_ids();

// The rows the built-in table's operations deliver.
std::vector<TableRow> built_in_rows();

// The text of a local manual: some HTML, the marker line, the count line
// (count in columns 1-4, date in 7-14), the row lines and the end marker;
// every line ends with eol.
std::string local_manual(int32_t date, const std::vector<TableRow>& rows,
                         const std::string& eol = "\n");
void write_file(const std::filesystem::path& path, const std::string& bytes);

class ManualRefsTest : public MorvickTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Where tests put a local manual: the installation folder ($QXDIR) and
  // the second place.  Both exist and are empty at the start.
  std::filesystem::path install_dir();
  std::filesystem::path second_dir();

  // A fresh run within the test: the context reset as the fixture leaves
  // it, the terminal record cleared.
  void restart();

  // Fills the built-in table as the loader does and marks the tables
  // loaded, without looking for a local manual.
  void load_built_in_table();
  // Then makes rows the local manual's table, of the date given.
  void set_local_table(int32_t date, const std::vector<TableRow>& rows,
                       const std::string& file_name);

  // True when every unit of the unit table is free.
  static bool all_units_free();
};

}  // namespace morvick::test

#endif
