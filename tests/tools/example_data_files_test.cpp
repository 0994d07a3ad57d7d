// The logical data files of the bundled example at library level: the tiny
// data set and its run.cmf from morvick-gen, named and opened by KVOADF as
// the main program's set-up will (the program itself does not call it yet;
// tests/programs/data_files_runs_test.cpp holds the same checks on the
// program, skipped until then).
#include <filesystem>
#include <optional>
#include <string>

#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "statements/data_file_opening.h"
#include "tests/statements/logical_file_fixture.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/model.h"
#include "tools/morvick-gen/output_files.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

class ExampleDataFilesTest : public LogicalFileTest {
 protected:
  void SetUp() override {
    LogicalFileTest::SetUp();
    gen::prepare_context();
    std::string error;
    ASSERT_TRUE(gen::write_tiny(temp_dir(), false, error)) << error;
    set_start_defaults();
    echo("off");
    QXSEFO(true);
    QXSREC(false);
    here_.emplace(temp_dir());
  }
  void TearDown() override {
    here_.reset();
    LogicalFileTest::TearDown();
  }
  // The model's logical files, and KVOADF over run.cmf; the units are
  // closed afterwards (KVCDFE on the fatal path after a failure).
  Status open_example(const std::string& cmf_bytes) {
    std::vector<FileRow> rows;
    for (const auto& f : gen::morvick_model().files) rows.emplace_back(f.type, 'h');
    table(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
      files().FLLNAM.assign(i, gen::morvick_model().files[i].logical);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < cmf_bytes.size()) {
      const std::size_t end = cmf_bytes.find('\n', at);
      lines.push_back(cmf_bytes.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    EXPECT_FALSE(command_file(lines).failed());
    DataFileSetup s;
    s.WRNEW = true;
    DataFileUnits u;
    Status st = open_data_files(s, u);
    Status end = st;
    KVCDFE(u.RDUN, u.LFNORD, u.WRUN, u.LFNOWR, false, end);
    return st;
  }
  std::string cmf() { return file_bytes(path("run.cmf")); }
  std::optional<InTempDir> here_;
};

TEST_F(ExampleDataFilesTest, EveryFileIsAnnouncedAndTheOutputsCreated) {
  ASSERT_EQ(text(open_example(cmf())), "") << terminal_text();
  for (const auto& f : gen::morvick_model().files)
    EXPECT_TRUE(has_line(terminal_lines(), "  (Data file with logical name '" + f.logical + "')"))
        << f.logical << "\n"
        << terminal_text();
  for (const char* out : {"aggdata.har", "weights.har"})
    EXPECT_EQ(headers_of(out), (std::vector<std::string>{"XXCR", "XXCD", "XXCP"})) << out;
  // A second run there replaces each output, saying so.
  clear_terminal();
  ASSERT_EQ(text(open_example(cmf())), "") << terminal_text();
  for (const char* out : {"aggdata.har", "weights.har"})
    EXPECT_TRUE(has_line(terminal_lines(),
                         "   (Existing file '" + std::string(out) + "' has been deleted.)"))
        << terminal_text();
}

TEST_F(ExampleDataFilesTest, AMissingInputStopsBeforeAnyOutput) {
  fs::remove(path("aggmap.har"));
  EXPECT_EQ(text(open_example(cmf())), "E-File not opened");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVOADF)"))
      << terminal_text();
  EXPECT_NE(terminal_text().find("UNABLE TO OPEN EXISTING FILE"), std::string::npos)
      << terminal_text();
  EXPECT_FALSE(fs::exists(path("aggdata.har")));
}

TEST_F(ExampleDataFilesTest, AnOutputNamedLikeAnInputLeavesTheInput) {
  const std::string detail = file_bytes(path("detail.har"));
  std::string bytes = cmf();
  const std::size_t at = bytes.find("aggdata.har");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 11, "./detail.har");
  EXPECT_EQ(text(open_example(bytes)), "E-File name conflict");
  EXPECT_EQ(file_bytes(path("detail.har")), detail);
}

}  // namespace
}  // namespace morvick::test
