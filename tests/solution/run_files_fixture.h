// Shared set-up of the tests of the run's files: a Command file read
// through both passes, an auxiliary table file written with our own
// Header Array writers, the run-control settings start-up leaves, and
// KVONDF run on them.  Files go to the test's temporary folder: the
// Command file is <temp>/run.cmf, so its root is <temp>/run.
#ifndef MORVICK_TESTS_SOLUTION_RUN_FILES_FIXTURE_H
#define MORVICK_TESTS_SOLUTION_RUN_FILES_FIXTURE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runenv/status.h"
#include "solution/simulation_options.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {

// What the auxiliary table file holds besides DTXT.
struct TableFile {
  bool dtxt = true;
  bool tsfn = true;
  bool krfl = true;
  bool stfl = false;
};

inline constexpr const char* kTableStamp = "at 10:11:12 on 01-FEB-2010               ";
inline constexpr const char* kModelFileName = "examples/model.wep";
inline constexpr const char* kStiFileName = "examples/model.sti";

// The temporary folder is the current folder for the whole test, so that a
// relative name (a temporary name, a name without folder) lands there.
class RunFilesTest : public CommandFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh run inside the same test: the context reset, the temporary
  // folder emptied, the settings of SetUp made again.
  void again();

  // Writes <temp>/model.axt and opens it on the table file's unit
  // (kvun1().axtun, kvlg1().axt_open), as the loading of the auxiliary files
  // leaves it.
  void open_table_file(const TableFile& contents = {});

  // Reads the lines as the Command file and runs KVONDF with setup and
  // words; the terminal record then holds only KVONDF's lines.  Without
  // a table file open, one with the default contents is opened first.
  Status run(const std::vector<std::string>& lines);
  // KVONDF without a Command file.
  Status run_without_command_file();

  // The lines KVONDF wrote, and those beginning with text.
  std::vector<std::string> lines_with(const std::string& text) const;
  bool wrote(const std::string& line) const;

  // This process becomes the servant of calculation k, with the names its
  // master prepared in the temporary folder (stem "servant-output") and
  // the files the master makes before it starts the servant (the SLC,
  // SWK and PWK files).
  void become_servant(int32_t k);

  // The run-control settings and records start-up leaves.
  void settings();

  // Writes out what every unit holds buffered, so that the files can be
  // read while they stay open.
  void flush_all();

  // A path in the temporary folder.
  std::filesystem::path path(const std::string& name);

  RunSetup setup;
  OptionWords words;
  bool table_open = false;
  // The name the run knows its Command file by, in the temporary folder
  // (the file read is copied there when it is not run.cmf).
  std::string command_file_name = "run.cmf";
  bool copy_command_file = true;

 private:
  std::optional<InTempDir> here_;
};

// The headers of a Header Array file in order (4-character header
// records, read straight from the fixed-marker layout).
std::vector<std::string> headers_of(const std::filesystem::path& file);
// The records of a binary file in the fixed-marker layout.
std::vector<std::string> records_of(const std::filesystem::path& file);
// Writes lines as the Stored-input file file and makes the run take its
// answers from it.
void use_stored_input(const std::filesystem::path& file, const std::vector<std::string>& lines);
// The lines of a text file.
std::vector<std::string> text_lines_of(const std::filesystem::path& file);
// The 40-character stamp at a header and its long name (trailing blanks
// cut); found false when absent.
std::string stamp_at(const std::filesystem::path& file, const std::string& header,
                     std::string* long_name = nullptr);
// The strings of a 1C header of a Header Array file, trailing blanks cut.
std::vector<std::string> strings_at(const std::filesystem::path& file, const std::string& header);

}  // namespace morvick::test

#endif
