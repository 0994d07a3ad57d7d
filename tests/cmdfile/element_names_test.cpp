// The element names the model lists itself, through the EL2 scratch file
// into the element store (KVRFE, KVTEM).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cmdfile/auxiliary_tables.h"
#include "datafiles/record_checks.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tests/cmdfile/auxiliary_support.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"agri",  "manu",  "serv", "ind1", "ind2",
                                         "ind3",  "ind4",  "ind5", "ind6", "ind7",
                                         "ind8",  "dom",   "imp",  "exp",  "oth",
                                         "trade", "trans", "ins",  "fin"};

class ElementNamesTest : public AuxiliaryTest {
 protected:
  void SetUp() override {
    AuxiliaryTest::SetUp();
    here_.emplace(temp_dir());
  }
  void TearDown() override {
    here_.reset();
    AuxiliaryTest::TearDown();
  }

  // Loads the model's tables; false when that failed.
  bool load(const AuxiliaryModel& m) {
    AuxiliaryHead head;
    if (!load_head(m, head)) return false;
    std::string creation;
    int32_t nucs = 0;
    Status st;
    KVRXT1(axt, head, creation, nucs, st);
    EXPECT_TRUE(st.blank()) << st;
    return st.blank();
  }
  Status to_el2() {
    ZXINC5& z = zxinc5();
    Status st;
    KVRFE(axt, z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
    return st;
  }
  // KVTEM with the set table's columns, or over the set-table view as the
  // run passes it.
  Status from_el2(bool over_view = false) {
    ZXINC5& z = zxinc5();
    Status st;
    if (over_view)
      KVTEM(model_set_view(), el2, st);
    else
      KVTEM(z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
    return st;
  }
  // The files with suffix ".el2" in the current folder.
  static std::vector<std::string> el2_files() {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().extension() == ".el2") found.push_back(e.path().filename().string());
    return found;
  }
  std::vector<std::string> store() const {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < zxinc3().STEL.size(); ++k) names.emplace_back(sig(zxinc3().STEL[k]));
    return names;
  }

  std::vector<int32_t> first_elad() const {
    const auto& e = zxinc5().ELAD;
    return std::vector<int32_t>(e.begin(), e.begin() + 4);
  }

  int32_t el2 = 0;

 private:
  std::optional<InTempDir> here_;
};

TEST_F(ElementNamesTest, TheListedNamesReachTheElementStore) {
  struct Case {
    std::string what;
    bool preliminary_pass;
    bool over_view;
  };
  for (const Case& c : {Case{"with the preliminary pass", true, false},
                        Case{"without it", false, false},
                        Case{"without it, over the set-table view", false, true}}) {
    SCOPED_TRACE(c.what);
    restart_files();
    reset_tables();
    kvprei().wanted = c.preliminary_pass;
    kvtpei().counted = c.preliminary_pass;
    AuxiliaryModel m = morvick_shaped_model();
    // ELAD on the table file as KVRXT1 finds it is read again by KVRFE.
    ASSERT_TRUE(load(m));
    zxinc5().ELAD[0] = -7;
    Status st = to_el2();
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(first_elad(), (std::vector<int32_t>{1, 4, 12, 16}));
    EXPECT_EQ(kvtpei().NEL, 19);
    // The scratch file, named after no Command file, holds 19 records of 12.
    const std::vector<std::string> files = el2_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(io::flush(el2), 0);
    EXPECT_EQ(fs::file_size(files[0]), 19u * 12u);
    std::string desc(6, ' ');
    int32_t u = el2;
    QXUNI2("desc", u, desc, st);
    EXPECT_EQ(desc, "EL2UN ");

    st = from_el2(c.over_view);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(zxinc3().MMEL, 19);
    EXPECT_EQ(store(), kNames);
    EXPECT_TRUE(el2_files().empty()) << "KVTEM deletes the EL2 file";
    EXPECT_FALSE(io::connected(el2));
  }
}

TEST_F(ElementNamesTest, TheFileIsNamedAfterTheCommandFile) {
  ASSERT_TRUE(load(morvick_shaped_model()));
  fassign(qxbas1().cmf_name, (temp_dir() / "study.cmf").string());
  QXSCMF(true);
  Status st = to_el2();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(el2_files(), std::vector<std::string>{"study.el2"});
  st = from_el2();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(el2_files().empty());
}

TEST_F(ElementNamesTest, NoListedNames) {
  // Sets whose names the model does not give: K is 0, STEL holds 0
  // strings, and the file stays empty.
  AuxiliaryModel m = morvick_shaped_model();
  m.table.find("ELST")->strings = std::vector<std::string>(8, "u");
  m.table.find("ELAD")->ints = std::vector<int32_t>(8, 0);
  m.table.find("STEL")->strings.clear();
  ASSERT_TRUE(load(m));
  Status st = to_el2();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(kvtpei().NEL, 0);
  ASSERT_EQ(el2_files().size(), 1u);
  EXPECT_EQ(fs::file_size(el2_files()[0]), 0u);
  st = from_el2();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(zxinc3().MMEL, 1);
  EXPECT_TRUE(el2_files().empty());
}

// The set tables as KVRFE takes them (KVRXT1 refuses such values on the
// table file; here they are changed after it): a damaged table file, an own
// error naming the file, the header and the entry.
TEST_F(ElementNamesTest, DamagedSetTablesAreRefused) {
  struct Case {
    std::string what;
    std::function<void(AuxiliaryModel&)> change_file;
    std::function<void()> change_tables;
    std::string status;
    std::string line;  // a line of the report
  };
  const std::string damaged =
      " %% The Auxiliary Table file '" + axt_path().string() + "' is damaged: ";
  const std::vector<Case> cases = {
      {"a listed set of negative size", nullptr, [] { zxinc5().SZUB[2] = -4; },
       std::string(kTableDamaged), damaged + "SZUB entry 3 is -4, expected 0 or more."},
      {"more names than the file can hold", nullptr, [] { zxinc5().SZUB[3] = 2000000000; },
       std::string(kTableDamaged),
       damaged + "SZUB lists 2000000015 names, more than the file holds."},
      {"a listed set without its place", nullptr, [] { zxinc5().STELST[4] = 'f'; },
       std::string(kTableDamaged),
       damaged + "ELAD entry 5 is 0, expected 20 (after the names of the sets before it)."},
      {"STEL with another number of names",
       [](AuxiliaryModel& m) { m.table.find("STEL")->strings.pop_back(); }, nullptr,
       "E-UNEXPECTED NUMBER OF STRINGS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    reset_tables();
    AuxiliaryModel m = morvick_shaped_model();
    if (c.change_file) c.change_file(m);
    ASSERT_TRUE(load(m));
    if (c.change_tables) c.change_tables();
    const Status st = to_el2();
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRFE)"), 1);
    if (!c.line.empty()) {
      EXPECT_EQ(count_printed(terminal_text(), c.line), 1u);
    }
    // The run stops: the scratch file goes with the process.
    io::close_all();
    EXPECT_TRUE(el2_files().empty());
    Status freed;
    QXUNIT("end", el2, freed);
  }
}

TEST_F(ElementNamesTest, WithoutTheScratchFileNothingIsRead) {
  // The Command file's folder does not exist: the file cannot be made.
  ASSERT_TRUE(load(morvick_shaped_model()));
  fassign(qxbas1().cmf_name, (temp_dir() / "absent" / "run.cmf").string());
  QXSCMF(true);
  const Status st = to_el2();
  EXPECT_EQ(st.significant(), "E-EL2UN not open");
  EXPECT_EQ(count_lines_with(terminal_lines(), "**UNABLE TO OPEN FILE"), 1);
  EXPECT_EQ(kvtpei().NEL, 0);
}

TEST_F(ElementNamesTest, NamesBeyondTheStoreAreAParameterProblem) {
  // The path without a preliminary pass checks each set against MMEL.
  ASSERT_TRUE(load(morvick_shaped_model()));
  Status st = to_el2();
  ASSERT_TRUE(st.blank()) << st;
  zxinc5().ELAD[3] = 17;  // as if the tables had changed since
  st = from_el2();
  EXPECT_EQ(st.significant(), "E-Parameter value problem");
  EXPECT_EQ(count_lines_with(terminal_lines(), "(Parameter problem with 'MMEL'.)"), 1);
  EXPECT_EQ(count_lines_with(terminal_lines(), "(Current value is 19 but should be at least 20.)"),
            1);
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// A view that counts more sets than its columns hold is refused before
// anything is allocated or read.
TEST_F(ElementNamesTest, AViewCountingMoreSetsThanItsColumnsIsRefused) {
  ASSERT_TRUE(load(morvick_shaped_model()));
  Status st = to_el2();
  ASSERT_TRUE(st.blank()) << st;
  const ZXINC5& z = zxinc5();
  const SetTableView sets{.count = 5,
                          .size_bounds = std::span(z.SZUB).first(4),
                          .first_positions = std::span(z.ELAD).first(4),
                          .element_status = std::span(z.STELST).first(4)};
  KVTEM(sets, el2, st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110") << st;
  EXPECT_EQ(count_lines_with(terminal_lines(),
                             "%% One integer with value 5  should not have been greater than 4."),
            1);
  EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVTEM)"), 1);
  EXPECT_EQ(zxinc3().MMEL, 0) << "the element store is not allocated";
}

// A run that fails between KVRFE and KVTEM (a faulty extra statement)
// ends through the process exit, which removes the scratch file.
TEST_F(ElementNamesTest, AFailureBetweenTheTwoLeavesNoScratchFile) {
  ASSERT_TRUE(load(morvick_shaped_model()));
  fassign(qxbas1().cmf_name, (temp_dir() / "run.cmf").string());
  QXSCMF(true);
  Status st = to_el2();
  ASSERT_TRUE(st.blank()) << st;
  // Another file on a unit that is not a temporary copy is kept.
  int32_t kept = 0;
  std::string desc = "KEPTUN";
  QXUNI2("new", kept, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::formatted;
  ASSERT_EQ(io::open(kept, (temp_dir() / "kept.txt").string(), how), 0);
  ASSERT_EQ(io::write_line(kept, "kept"), 0);
  EXPECT_EQ(el2_files(), std::vector<std::string>{"run.el2"});
  EXPECT_EQ(exit_code_of([] { process_exit(1); }), 1);
  EXPECT_TRUE(el2_files().empty());
  EXPECT_TRUE(fs::exists(temp_dir() / "kept.txt"));
  EXPECT_EQ(fs::file_size(temp_dir() / "kept.txt"), 5u);
}

}  // namespace
}  // namespace morvick::test
