// Set and element tables of Solution, Equations and base-value files.
#include "datafiles/set_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "tests/datafiles/array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::le32;
using test::pad;

// Four sets: REG known (3), UNK unknown, COM known (2, a post-simulation
// set), SEC known (2); their names packed in STEL in set order.
class SetTables : public test::ArrayFileTest {
 protected:
  void SetUp() override {
    test::ArrayFileTest::SetUp();
    const std::vector<std::string> names = {"r1", "r2", "r3", "c1", "c2", "s1", "s2"};
    for (std::size_t i = 0; i < names.size(); ++i) stel_.assign(i, names[i]);
  }

  Status write(int32_t unit, const std::string& wt, bool leave_out,
               const std::string& postsim = "nnyn", int32_t numst = 4) {
    Status st;
    WRSTEL(unit, wt, 4, numst, ssz_, codes_, 7, stel_, true, leave_out, 4, postsim, true, elad_,
           st);
    return st;
  }

  // The headers of a file in order (leads of records that are not blank).
  std::vector<std::string> headers(const std::string& name) {
    const int32_t unit = open_old(name, false);
    std::vector<std::string> out;
    for (std::string lead = next_lead(unit); lead != "<eof>"; lead = next_lead(unit))
      if (lead != "    ") out.push_back(lead);
    close(unit);
    return out;
  }

  struct Tables {
    int32_t numst = 4, n_read = -1;
    bool elad_found = false, names_read = false;
    std::array<int32_t, 4> elad{-1, -1, -1, -1};
    std::string codes = std::string(4, '?');
    TextArray stel = TextArray(9, 12);
  };
  Tables read(const std::string& name, bool header_array, bool given, const std::string& wt,
              Status& st, int32_t numst = 4) {
    Tables t;
    t.numst = numst;
    const int32_t unit = open_old(name, header_array);
    RDSTE2(unit, given, wt, 4, "MMNST", t.numst, ssz_, t.elad, t.elad_found, t.names_read, t.codes,
           9, "MMEL", t.stel, t.n_read, st);
    close(unit);
    return t;
  }

  std::string names(const Tables& t, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i)
      out += test::trimmed({std::string(t.stel[static_cast<std::size_t>(i)])})[0] + " ";
    return out;
  }

  std::array<int32_t, 4> ssz_{3, 5, 2, 2};
  std::string codes_ = "kukk";
  std::array<int32_t, 4> elad_{1, 0, 4, 6};
  TextArray stel_ = TextArray(7, 12);
};

TEST_F(SetTables, HeaderArrayFormWithAndWithoutPostSimulationSets) {
  struct Case {
    bool leave_out;
    std::string postsim;
    int32_t numst;
    std::string codes;
    std::array<int32_t, 4> elad;
    std::string names;
  };
  const std::vector<Case> cases = {
      {false, "nnyn", 4, "kukk", {1, 0, 4, 6}, "r1 r2 r3 c1 c2 s1 s2 "},
      {true, "nnnn", 4, "kukk", {1, 0, 4, 6}, "r1 r2 r3 c1 c2 s1 s2 "},
      // COM left out: the known set after the unknown one points at its
      // first name in the shorter STEL.
      {true, "nnyn", 3, "kuk", {1, 4, 4, -1}, "r1 r2 r3 s1 s2 "},
      {true, "yyyy", 0, "", {-1, -1, -1, -1}, ""},
  };
  for (const Case& c : cases) {
    const int32_t unit = fresh("t.har");
    Status st = write(unit, "ha", c.leave_out, c.postsim);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    EXPECT_EQ(headers("t.har"), (std::vector<std::string>{"ELST", "STEL", "ELAD"}));
    const Tables t = read("t.har", true, true, "ha", st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(t.numst, c.numst) << c.postsim;
    EXPECT_EQ(t.codes.substr(0, c.codes.size()), c.codes);
    EXPECT_TRUE(t.elad_found);
    EXPECT_EQ(t.elad, c.elad) << c.postsim;
    EXPECT_TRUE(t.names_read);
    EXPECT_EQ(names(t, t.n_read), c.names);
  }

  // A post-simulation code other than "y" or "n" is an internal error.
  const int32_t unit = fresh("bad.har");
  Status st = write(unit, "ha", true, "nnxn");
  EXPECT_EQ(text(st), "E-Unexpected STPostsim value:x");
  st = write(unit, "hx", false);
  EXPECT_EQ(text(st), "E-Unexpected WriteType:hx");
  close(unit);
}

TEST_F(SetTables, OlderFormWithElementHeaders) {
  const int32_t unit = fresh("t.4b", false);
  Status st = write(unit, "4b", false);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(headers("t.4b"),
            (std::vector<std::string>{"ELST", "E001", "E003", "E004", "STEL", "ELAD"}));
  // ELST as chunk records right after its header record.
  const std::string bytes = test::file_bytes(path("t.4b"));
  EXPECT_EQ(bytes.substr(0, 12 + 28),
            framed("ELST") + framed("    " + le32(1) + le32(4) + le32(4) + "kukk"));

  // The reader takes STEL, not the element headers.
  Tables t = read("t.4b", false, true, "4b", st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(t.codes, "kukk");
  EXPECT_EQ(t.elad, (std::array<int32_t, 4>{1, 0, 4, 6}));
  EXPECT_EQ(names(t, t.n_read), "r1 r2 r3 c1 c2 s1 s2 ");

  // Without STEL and ELAD the element headers are read and the addresses
  // rebuilt; a missing element header leaves the names unread, no error.
  const std::string no_stel = bytes.substr(0, bytes.find(framed("STEL")));
  test::put_file(path("e.4b"), no_stel);
  t = read("e.4b", false, true, "4b", st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_FALSE(t.elad_found);
  EXPECT_EQ(t.elad, (std::array<int32_t, 4>{1, 0, 4, 6}));
  EXPECT_TRUE(t.names_read);
  EXPECT_EQ(t.n_read, 7);
  EXPECT_EQ(names(t, 7), "r1 r2 r3 c1 c2 s1 s2 ");

  const std::size_t e003 = no_stel.find(framed("E003"));
  const std::size_t e004 = no_stel.find(framed("E004"));
  test::put_file(path("m.4b"), no_stel.substr(0, e003) + no_stel.substr(e004));
  t = read("m.4b", false, true, "4b", st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_FALSE(t.names_read);

  // A file without ELST: nothing read, no error.
  test::put_file(path("n.4b"), framed("OTHR"));
  t = read("n.4b", false, true, "4b", st);
  EXPECT_FALSE(st.failed());
  EXPECT_FALSE(t.names_read);
  EXPECT_FALSE(t.elad_found);
}

TEST_F(SetTables, FewerCodesAndRebuiltAddresses) {
  // ELST of 3 sets read by a caller with 4: NUMST becomes 3.
  int32_t unit = fresh("three.har");
  Status st = write(unit, "ha", false, "nnnn", 3);
  close(unit);
  Tables t = read("three.har", true, true, "ha", st, 4);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(t.numst, 3);
  EXPECT_EQ(t.elad, (std::array<int32_t, 4>{1, 0, 4, -1}));

  // No ELAD: rebuilt, known sets packed from 1, unknown ones 0.
  unit = fresh("noelad.har");
  TextArray codes(4, 1);
  for (std::size_t i = 0; i < 4; ++i) codes.assign(i, codes_.substr(i, 1));
  PUTCV(unit, "ELST", codes, 4, 1, 4, 1, pad("", 70), st);
  PUTCV(unit, "STEL", stel_, 7, 1, 7, 12, pad("", 70), st);
  close(unit);
  t = read("noelad.har", true, true, "ha", st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_FALSE(t.elad_found);
  EXPECT_EQ(t.elad, (std::array<int32_t, 4>{1, 0, 4, 6}));

  // More names expected than the file has: internal error.
  ssz_[0] = 9;
  t = read("noelad.har", true, true, "ha", st);
  EXPECT_EQ(text(st), "E-NEltExpect too large");
  EXPECT_TRUE(test::has_line(terminal_lines(), " NEltExpect=13, NEltFound=7"));
}

TEST_F(SetTables, WriteTypeOfOrdinaryDataFiles) {
  // A data file starts with its creation headers and has no XXWT: its own
  // write type reads "4b", so its reader passes "ha".
  int32_t unit = fresh("data.har");
  Status st;
  WRCREF(unit, "program", "header", st);
  st = write(unit, "ha", false);
  ASSERT_FALSE(st.failed()) << st;
  std::string wt(2, ' ');
  QXFLWT("rd", unit, wt, st);
  EXPECT_EQ(wt, "4b");
  close(unit);
  const Tables t = read("data.har", true, true, "ha", st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(names(t, t.n_read), "r1 r2 r3 c1 c2 s1 s2 ");

  // A Solution-type file carries XXWT: its write type is taken from it.
  unit = fresh("sol.har");
  WRCREF(unit, "program", "header", st);
  std::string ha = "ha";
  QXFLWT("wr", unit, ha, st);
  st = write(unit, "ha", false);
  close(unit);
  const Tables s = read("sol.har", true, false, "", st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(s.elad, (std::array<int32_t, 4>{1, 0, 4, 6}));
}

TEST_F(SetTables, TooManySetsForElementHeaders) {
  std::vector<int32_t> ssz(1000, 0), elad(1000, 1);
  std::string codes(1000, 'u');
  codes[999] = 'k';
  ssz[999] = 1;
  const int32_t unit = fresh("many.4b", false);
  Status st;
  WRSTEL(unit, "4b", 1000, 1000, ssz, codes, 7, stel_, false, false, 0, "", false, elad, st);
  EXPECT_EQ(text(st), "E - too many sets");
  EXPECT_TRUE(test::has_line(terminal_lines(), " Unable to write header Eddd for set 1000"));
  EXPECT_TRUE(internal_error());
  close(unit);
}

TEST_F(SetTables, HowManyNamesAndSetNames) {
  // QXHMEL: STEL's amount, else the known sets of ELST, else nothing.
  int32_t unit = fresh("h.4b", false);
  Status st = write(unit, "4b", false);
  close(unit);
  const std::string bytes = test::file_bytes(path("h.4b"));
  test::put_file(path("nostel.4b"), bytes.substr(0, bytes.find(framed("STEL"))));
  struct Case {
    std::string file;
    bool found;
    int32_t names;
  };
  for (const Case& c : std::vector<Case>{{"h.4b", true, 7}, {"nostel.4b", true, 7}}) {
    unit = open_old(c.file, false);
    bool found = false;
    std::string codes(4, ' ');
    int32_t n = -1;
    QXHMEL(unit, 4, 4, ssz_, found, codes, n, st);
    close(unit);
    EXPECT_FALSE(st.failed()) << st;
    EXPECT_EQ(found, c.found) << c.file;
    EXPECT_EQ(n, c.names) << c.file;
  }
  test::put_file(path("none.4b"), framed("OTHR"));
  unit = open_old("none.4b", false);
  bool found = true;
  std::string codes(4, ' ');
  int32_t n = -1;
  QXHMEL(unit, 4, 4, ssz_, found, codes, n, st);
  close(unit);
  EXPECT_FALSE(found);
  EXPECT_EQ(n, 0);

  // RDSTS on both write types.
  TextArray stnm(4, 12), stlb(4, 80);
  for (std::size_t i = 0; i < 4; ++i) {
    stnm.assign(i, std::string("SET") + static_cast<char>('1' + i));
    stlb.assign(i, "label of set " + std::to_string(i + 1));
  }
  unit = fresh("s.har");
  PUTCV(unit, "STNM", stnm, 4, 1, 4, 12, pad("", 70), st);
  PUTIV(unit, "SSZ ", ssz_, 4, 1, 4, 1, pad("", 70), st);
  const std::string without_labels = "nolb.har";
  io::flush(unit);
  std::filesystem::copy_file(path("s.har"), path(without_labels));
  PUTCV(unit, "STLB", stlb, 4, 1, 4, 80, pad("", 70), st);
  close(unit);
  unit = fresh("s.4b", false);
  io::write_record(unit, {io::bytes_of("STNM")});
  WR1C1B(unit, 4, stnm, 1, 4, 30000, "    ", st);
  io::write_record(unit, {io::bytes_of("STSZ")});
  WR1I1B(unit, 4, ssz_, 1, 4, 8000, "    ", st);
  io::write_record(unit, {io::bytes_of("STLB")});
  WR1C1B(unit, 4, stlb, 1, 4, 30000, "    ", st);
  close(unit);
  ASSERT_FALSE(st.failed()) << st;
  for (const std::string& file : {std::string("s.har"), std::string("s.4b")}) {
    const bool ha = file == "s.har";
    unit = open_old(file, ha);
    TextArray names(4, 12), labels(4, 80);
    std::array<int32_t, 4> sizes{};
    int32_t nsets = 0;
    RDSTS(unit, true, ha ? "ha" : "4b", 4, "MMNST", found, nsets, names, sizes, labels, st);
    close(unit);
    ASSERT_FALSE(st.failed()) << file << ": " << st;
    EXPECT_TRUE(found);
    EXPECT_EQ(nsets, 4);
    EXPECT_EQ(std::string(names.data(), 48), std::string(stnm.data(), 48));
    EXPECT_EQ(sizes, ssz_);
    EXPECT_EQ(labels[3], pad("label of set 4", 80));
  }

  // "4b" without STLB: not found, no error; "ha" without it: an error.
  const std::string s4b = test::file_bytes(path("s.4b"));
  test::put_file(path("nolb.4b"), s4b.substr(0, s4b.find(framed("STLB"))));
  unit = open_old("nolb.4b", false);
  TextArray names(4, 12), labels(4, 80);
  std::array<int32_t, 4> sizes{};
  int32_t nsets = 0;
  RDSTS(unit, true, "4b", 4, "MMNST", found, nsets, names, sizes, labels, st);
  EXPECT_FALSE(st.failed());
  EXPECT_FALSE(found);
  close(unit);
  unit = open_old(without_labels);
  RDSTS(unit, true, "ha", 4, "MMNST", found, nsets, names, sizes, labels, st);
  EXPECT_EQ(text(st), "E-HEADER NOT FOUND");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  There is no header 'STLB' on the file."));
  close(unit);
}

}  // namespace
}  // namespace morvick
