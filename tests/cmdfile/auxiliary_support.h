// The fixture of the auxiliary-file tests: the run-control state start-up
// leaves, a model's two files written to the test's folder, and both
// opened for reading as the opener leaves them (binary, not flagged as
// Header Array files).
#ifndef MORVICK_TESTS_CMDFILE_AUXILIARY_SUPPORT_H
#define MORVICK_TESTS_CMDFILE_AUXILIARY_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdfile/auxiliary_files.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"
#include "tests/cmdfile/auxiliary_fixtures.h"
#include "tests/runenv/start_defaults.h"

namespace morvick::test {

class AuxiliaryTest : public StartedTest {
 protected:
  void SetUp() override {
    StartedTest::SetUp();
    QXSEFO(false);
    QXSECI(false);
    Status st;
    QXSEHA("off", st);
  }

  std::filesystem::path axs_path() { return temp_dir() / "morvick.axs"; }
  std::filesystem::path axt_path() { return temp_dir() / "morvick.axt"; }

  // Writes the statement file (the head, after `before` records) and the
  // table file of a model.
  void write(const AuxiliaryModel& m, const RecordFile& before = RecordFile()) {
    RecordFile f = before;
    put_head(f, m.head).save(axs_path());
    ASSERT_TRUE(m.table.write(axt_path()));
  }
  // Opens both files for reading; the units are closed after the test.
  void open_both() {
    axs = open_records(axs_path());
    axt = open_records(axt_path());
    ASSERT_NE(axs, 0);
    ASSERT_NE(axt, 0);
  }
  // KVRAXS on the open files, RQVNO 62.
  Status read_head(AuxiliaryHead& head) {
    Status st;
    bool complementarities = true;
    KVRAXS(axs, 62, axt, head, complementarities, st);
    return st;
  }
  // Writes the model, opens both files, reads the head and allocates the
  // tables with `spare` entries more; false when any step failed.
  bool load_head(const AuxiliaryModel& m, AuxiliaryHead& head, int32_t spare = 2) {
    write(m);
    open_both();
    const Status st = read_head(head);
    EXPECT_TRUE(st.blank()) << st;
    const TableHeader* tpcr = m.table.find("TPCR");
    const int32_t letters = tpcr != nullptr && !tpcr->ints.empty() ? tpcr->ints[0] : 1;
    return st.blank() && allocate_model_tables(head, spare, letters);
  }

  // For the next case of a table: both files closed, the terminal record
  // and the internal-error flag cleared, the echo of headers off.
  void restart_files() {
    for (int32_t* unit : {&axs, &axt}) {
      if (*unit != 0) close_records(*unit);
      *unit = 0;
    }
    clear_terminal();
    qxbas1().internal_error = 0;
    Status st;
    QXSEHA("off", st);
  }

  // Frees every model table, as before the main program allocates them.
  void reset_tables() {
    zxinc5() = ZXINC5{};
    zxinc1() = ZXINC1{};
    zxinc3() = ZXINC3{};
    zxcomp() = ZXCOMP{};
    kvbas1() = KVBAS1{};
    kvtpei() = KVTPEI{};
  }

  int32_t axs = 0;
  int32_t axt = 0;
};

// Lines of the terminal that contain the text.
inline int count_lines_with(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace morvick::test

#endif
