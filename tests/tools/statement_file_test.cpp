// The auxiliary statement file morvick-gen writes: its head read back field
// by field, the walk of its statement records with the record layer and
// SKARB, and records of each kind against bytes built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/header_records.h"
#include "datafiles/skip_arrays.h"
#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"

namespace morvick {
namespace {

using test::le32;
using test::next_payload;
using test::pad;

std::string ints(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) s += le32(v);
  return s;
}

class StatementFile : public test::GeneratedFilesTest {
 protected:
  void SetUp() override {
    GeneratedFilesTest::SetUp();
    std::string error;
    ASSERT_TRUE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error)) << error;
  }
  // Every payload of the file.
  std::vector<std::string> payloads() {
    return test::payloads(test::file_bytes(temp_dir() / "morvick.axs"));
  }
};

TEST_F(StatementFile, HeadSectionsHoldTheModelsCountsAndFlags) {
  const int32_t unit = open_old("morvick.axs", false);
  // Each record: the marker alone, or four blanks and the fields.
  const std::vector<std::string> head = {
      "XSVN",
      "    " + ints({62}),
      "BENF",
      "    " + ints({0, 0, 0, 0}),   // condensed and backsolved variables
      "    " + ints({56, 49, 0}),    // statements, CSRIG entries, CSMVC
      "    " + ints({11}),           // indices
      "    " + ints({8}),            // formulas
      "    " + ints({0, 0}),
      "ZXEN",
      "    " + ints({0, 0, 0, 0, 0, 0, 0, 0}),
      "BPNF",
      // 17 flags, only flag 8 (writes are done) set.
      "    " + ints({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      // coefficients, variables, equations, files, sets, subsets, reads,
      // writes, displays, VCSTN, EQSTN, CSSTN, assertions, transfers,
      // complementarities
      "    " + ints({14, 0, 0, 5, 8, 2, 8, 11, 0, 0, 0, 30, 0, 0, 0}),
      "    " + ints({0, 0, 11, 0, 0}),
      "    " + pad("morvick.inf", 512),
      "    " + pad("at 15:37:46 on 15-OCT-2013", 40),
      "BCBC",
  };
  for (std::size_t k = 0; k < head.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k + 1));
    EXPECT_EQ(next_payload(unit), head[k]);
  }
  close(unit);
}

// After BCBC: the records of the statements in model order, each group of
// the sizes its kind has, then the end of the file.
TEST_F(StatementFile, WalkMeetsEveryStatementsRecordsInModelOrder) {
  struct Group {
    const char* kind;  // "st", "ss", "rd", "fm", "wr"
    int32_t id;        // set, subset, or statement number
    std::vector<int64_t> sizes;
  };
  const std::vector<Group> expected = {
      {"st", 1, {6, 75}},         {"st", 2, {6, 75}},         {"st", 3, {6, 75}},
      {"ss", 1, {6, 50}},         {"st", 4, {6, 75}},         {"ss", 2, {6, 50}},
      {"st", 5, {6, 75}},         {"st", 6, {6, 75}},         {"st", 7, {6, 75}},
      {"st", 8, {6, 75}},
      // DTRADE, DTAU, then DB07 and DB12 in two parts with subset records
      {"rd", 24, {10, 166}},      {"rd", 25, {10, 170}},      {"rd", 26, {10, 162, 40}},
      {"rd", 27, {10, 162, 40}},  {"rd", 28, {10, 162, 40}},  {"rd", 29, {10, 162, 40}},
      // one chunk record: 16 bytes and 4 a token
      {"fm", 31, {16 + 4 * 21}},  {"fm", 33, {16 + 4 * 21}},  {"fm", 35, {16 + 4 * 59}},
      {"fm", 37, {16 + 4 * 75}},  {"fm", 39, {16 + 4 * 47}},  {"fm", 41, {16 + 4 * 47}},
      {"fm", 43, {16 + 4 * 47}},  {"fm", 45, {16 + 4 * 47}},
      // sets with their long names, coefficients with one blank
      {"wr", 46, {10, 154, 4 + 18}}, {"wr", 47, {10, 154, 4 + 29}}, {"wr", 48, {10, 166, 5}},
      {"wr", 49, {10, 170, 5}},      {"wr", 50, {10, 162, 5}},      {"wr", 51, {10, 162, 5}},
      {"wr", 52, {10, 162, 5}},      {"wr", 53, {10, 162, 5}},      {"wr", 54, {10, 154, 4 + 16}},
      {"wr", 55, {10, 158, 5}},      {"wr", 56, {10, 158, 5}},
  };
  const int32_t unit = open_old("morvick.axs", false);
  Status st;
  std::string work(4, ' ');
  POSFIL(unit, "BCBC", work, st);
  ASSERT_FALSE(st.failed()) << st;
  int counts[5] = {};
  const std::vector<std::string> kinds = {"st", "ss", "rd", "fm", "wr"};
  for (const Group& g : expected) {
    SCOPED_TRACE(std::string(g.kind) + " " + std::to_string(g.id));
    ++counts[std::find(kinds.begin(), kinds.end(), g.kind) - kinds.begin()];
    if (std::string(g.kind) == "fm") {
      // One stored array that SKARB steps over, of one record.
      int64_t length = 0;
      ASSERT_EQ(io::peek_record_length(unit, length), 0);
      EXPECT_EQ(length, g.sizes[0]);
      SKARB(unit, 1, "    ", work, st);
      ASSERT_FALSE(st.failed()) << st;
      continue;
    }
    std::vector<std::string> group;
    for (std::size_t k = 0; k < g.sizes.size(); ++k) group.push_back(next_payload(unit));
    for (std::size_t k = 0; k < g.sizes.size(); ++k)
      ASSERT_EQ(static_cast<int64_t>(group[k].size()), g.sizes[k]) << "record " << k + 1;
    const std::string kind = g.kind;
    if (kind == "st" || kind == "ss") {
      EXPECT_EQ(group[0], "    " + kind);
      EXPECT_EQ(test::int_at(group[1], 4), g.id);  // N1 or SSNO
    } else {
      EXPECT_EQ(group[0], "    " + kind + le32(g.id));  // IGTYPE and statement number
    }
  }
  EXPECT_EQ(next_payload(unit), "<eof>");
  close(unit);
  EXPECT_EQ(counts[0], 8);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 6);
  EXPECT_EQ(counts[3], 8);
  EXPECT_EQ(counts[4], 11);
}

// One record group of each kind, against bytes built field by field.
TEST_F(StatementFile, RecordsOfEachKindHoldTheirFieldsInOrder) {
  const std::string blank4 = "    ";
  const std::string set_dreg =
      blank4 + le32(5) + pad("DREG", 12) + le32(0) + "n" + "e" + "r" + le32(1) + "DRGN" +
      le32(0) + le32(0) + le32(0) + le32(-1) + le32(-1) + pad("", 6) + " " + le32(0) + le32(0) +
      le32(0) + "n";
  const std::string set_rate =
      blank4 + le32(1) + pad("RATE", 12) + le32(3) + "n" + "f" + "f" + le32(0) + blank4 +
      le32(0) + le32(0) + le32(0) + le32(-1) + le32(-1) + pad("", 6) + " " + le32(0) + le32(0) +
      le32(0) + "n";
  const std::string subset_impind = blank4 + le32(1) + le32(3) + le32(2) + "e" + le32(0) + blank4 +
                                    pad("IMPIND", 12) + pad("BPIND", 12) + "n";
  // The object record of a data statement from ACTP to IfHeaderExists.
  auto object = [&](char actp, int32_t number, std::vector<int32_t> sets, int32_t file,
                    const std::string& header, int32_t long_name_length, char cstp,
                    const std::string& name, int32_t readno) {
    std::string o = blank4 + actp + le32(number) + le32(static_cast<int32_t>(sets.size()));
    for (int32_t s : sets) o += le32(s);
    return o + le32(file) + le32(file) + "h" + header + header + le32(long_name_length) + cstp +
           le32(0) + pad(name, 15) + le32(0) + "y" + "row" + " " + le32(readno) + "n" +
           pad("", 80) + "n" + le32(0) + " ";
  };
  const std::string tokens =
      "OBFMOALLI2  S5  C7  I2  O:= XRSUI3  S5  XRSUI1  S6  C3  I1  I2  I3  XESUXESUXEALOEFM";

  struct Case {
    const char* what;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"SET of a listed set", {blank4 + "st", set_rate}},
      {"SET read at a header", {blank4 + "st", set_dreg}},
      {"SUBSET", {blank4 + "ss", subset_impind}},
      {"READ of a whole coefficient",
       {blank4 + "rd" + le32(24), object('s', 3, {6, 5, 5}, 1, "DTRD", 1, 'r', "DTRADE", 3)}},
      {"READ of a part through a subset",
       {blank4 + "rd" + le32(26), object('S', 5, {5, 2}, 2, "IM07", 1, 'r', "DB07", 5),
        // IEINT, data argument sets, NSSMAP, one map entry (subset 1), flag
        blank4 + ints({0, 0, 5, 3, 0, 1, 1, 1, 0})}},
      {"WRITE of a set",
       {blank4 + "wr" + le32(46), object('s', -7, {}, 4, "AREG", 18, 's', "REG", 0),
        blank4 + "Aggregated regions"}},
      {"WRITE of a coefficient",
       {blank4 + "wr" + le32(55), object('s', 7, {5}, 5, "EXPT", 1, 'r', "EXPTS", 0),
        blank4 + " "}},
      {"FORMULA", {blank4 + ints({1, 21, 21}) + tokens}},
  };
  const std::vector<std::string> all = payloads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(std::search(all.begin(), all.end(), c.records.begin(), c.records.end()), all.end());
  }
  EXPECT_EQ(tokens.size(), 84u);
}

}  // namespace
}  // namespace morvick
