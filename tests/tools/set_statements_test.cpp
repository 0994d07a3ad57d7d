// The SET and SUBSET records morvick-gen writes, run by the program's own
// KVST and KVNISS on the preliminary pass and on pass 1, over the set table
// its table file gives and the tiny data set: sizes, element positions,
// names and subset maps, and the statement file left at the first READ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "tables/set_mappings.h"
#include "tests/tables/set_statement_fixture.h"
#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/output_files.h"

namespace morvick {
namespace {

class GeneratedSetStatements : public test::SetStatementTest {
 protected:
  void SetUp() override {
    SetStatementTest::SetUp();
    gen::prepare_context();
    std::string error;
    ASSERT_TRUE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error)) << error;
    ASSERT_TRUE(gen::write_tiny(temp_dir(), false, error)) << error;
    restart();  // the writers' run state gone; a run's own from here

    // The set table as the table file gives it (ELST "f" and "r" are both
    // known names once the run has set them up).
    const int32_t axt = open_old("morvick.axt");
    Status st;
    std::string long_name(70, ' ');
    TextArray set_names(8, 12);
    TextArray stel(19, 12);
    std::vector<int32_t> szub(8), elad(8);
    GETCVC(axt, "STNM", set_names, 8, 1, 8, 12, long_name, st);
    GETIMC(axt, "SZUB", szub, 8, 1, 8, 1, long_name, st);
    GETIMC(axt, "ELAD", elad, 8, 1, 8, 1, long_name, st);
    GETCVC(axt, "STEL", stel, 19, 1, 19, 12, long_name, st);
    close(axt);
    ASSERT_FALSE(st.failed()) << st;
    std::vector<test::TableSet> sets;
    for (std::size_t k = 0; k < 8; ++k) {
      test::TableSet s{std::string(sig(set_names[k])), szub[k] > 0 ? szub[k] : -1, szub[k], elad[k]};
      for (int32_t e = 0; e < szub[k]; ++e)
        s.names.emplace_back(sig(stel[static_cast<std::size_t>(elad[k] - 1 + e)]));
      sets.push_back(s);
    }
    tables(sets, 19, 2, 8);
    detail_ = open_old("detail.har");
    aggmap_ = open_old("aggmap.har");
  }
  void TearDown() override {
    names_unit_ = 0;  // the data files are this fixture's
    if (detail_ != 0) close(detail_);
    if (aggmap_ != 0) close(aggmap_);
    SetStatementTest::TearDown();
  }

  // One pass over the SET and SUBSET statements of the statement file, from
  // its marker BCBC; each set read at a header finds its logical file open
  // on the read unit.
  void pass(bool first_pass) {
    if (stmt_unit_ != 0) test::close_records(stmt_unit_);
    stmt_unit_ = test::open_records(temp_dir() / "morvick.axs");
    Status st;
    std::string work(4, ' ');
    POSFIL(stmt_unit_, "BCBC", work, st);
    ASSERT_FALSE(st.failed()) << st;
    // The statement routine reserves the maps on the preliminary pass.
    if (kvprei().running) test::set_values(zxinc5().SSMPST, std::vector<int32_t>{1, 5});
    const auto set = [&](int32_t file) {
      lfnord_ = file;
      names_unit_ = file == 1 ? detail_ : file == 3 ? aggmap_ : 0;
      ASSERT_FALSE(kvst(first_pass).failed()) << terminal_text();
    };
    const auto subset = [&](int32_t ssno) {
      ZXINC5& z = zxinc5();
      ZXINC6& m = zxinc6();
      Status s;
      KVNISS("kv", stmt_unit_, ssno, m.DSSMP, m.SSMP, z.MMNST, z.STNM, z.SSZ, z.ELAD,
             zxinc3().MMEL, zxinc3().STEL, 0, TextArrayView(), std::span<char>(), lfnord_, 1,
             names_unit_, first_pass, z.MMNSS, z.SSMPST, s);
      ASSERT_FALSE(s.failed()) << s << terminal_text();
    };
    set(0);
    set(0);
    set(0);
    subset(1);
    set(0);
    subset(2);
    set(1);
    set(1);
    set(3);
    set(3);
    // Next come the data statements: the READ of statement 24.
    EXPECT_EQ(test::next_payload(stmt_unit_), "    rd" + test::le32(24));
  }

  int32_t detail_ = 0;
  int32_t aggmap_ = 0;
};

TEST_F(GeneratedSetStatements, RunOnThePreliminaryPassAndConsumeTheirRecordsOnPassOne) {
  kvprei().wanted = true;
  kvprei().running = true;
  kvtpei().counted = true;
  kvtpei().all_counted = true;  // the preliminary pass counts every total
  pass(false);

  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.SSZ, (std::vector<int32_t>{3, 8, 4, 4, 3, 2, 3, 2}));
  EXPECT_EQ(z.SZUB, z.SSZ);
  EXPECT_EQ(z.ELAD, (std::vector<int32_t>{1, 4, 12, 16, 20, 23, 25, 28}));
  EXPECT_EQ(kvtpei().NEL, 29);
  EXPECT_EQ(names(1), (std::vector<std::string>{"tariff", "exptax", "freight"}));
  EXPECT_EQ(names(5), (std::vector<std::string>{"ra", "rb", "rc"}));
  EXPECT_EQ(names(6), (std::vector<std::string>{"wheat", "oil"}));
  EXPECT_EQ(names(7), (std::vector<std::string>{"east", "west", "far"}));
  EXPECT_EQ(names(8), (std::vector<std::string>{"food", "fuel"}));
  // IMPIND is BPIND's elements 2 4 6 8, EXPIND its 1 3 5 7.
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{2, 4, 6, 8, 1, 3, 5, 7}));

  // Pass 1: the statements only consume their records.
  kvprei().running = false;
  kvprei().done = true;
  clear_terminal();
  pass(true);
  EXPECT_EQ(z.ELAD, (std::vector<int32_t>{1, 4, 12, 16, 20, 23, 25, 28}));
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{2, 4, 6, 8, 1, 3, 5, 7}));
  EXPECT_EQ(terminal_text().find("Set '"), std::string::npos) << terminal_text();
}

}  // namespace
}  // namespace morvick
