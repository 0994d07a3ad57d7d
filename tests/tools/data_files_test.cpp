// The data sets morvick-gen writes: the same bytes for the same arguments,
// names that agree across the files, mappings onto codomain names, RE
// arrays that carry their sets and elements, values on their grids, the
// hand-made tiny set, and the bundled example kept up to date.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/data_files.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::dims;

// Tests here generate a data set into a subfolder of the temporary folder, then read it back
// through the fixture's readers or compare raw bytes. These four names drive the byte comparisons,
// between seeds and against the bundled example, so a file missing from the list escapes both.
const std::vector<std::string> kDataFiles = {"detail.har", "indicators.har", "aggmap.har",
                                             "run.cmf"};

// A test first calls write() or tiny() with a subfolder name, then reads with names() or array()
// using paths such as "d/detail.har". Reading a header also fills the set information that
// sets_of() and elements_of() take apart.
class DataFiles : public test::GeneratedFilesTest {
 protected:
  // ASSERT_TRUE returns from this helper only, which is why it must be void. After a failed write
  // the calling test still runs on, and its reads fail too.
  void write(const std::string& sub, const gen::DataSizes& sizes, uint64_t seed = gen::kDefaultSeed) {
    std::string error;
    ASSERT_TRUE(gen::write_data(temp_dir() / sub, sizes, seed, error)) << error;
  }
  void tiny(const std::string& sub, bool arith_error) {
    std::string error;
    ASSERT_TRUE(gen::write_tiny(temp_dir() / sub, arith_error, error)) << error;
  }
  // ASSERT_ macros need a void function, so a failed read is recorded with EXPECT_FALSE and
  // whatever was read is still returned.
  std::vector<std::string> names(const std::string& file, const std::string& header) {
    Status st;
    std::vector<std::string> n = names_at(file, header, st);
    EXPECT_FALSE(st.failed()) << file << " " << header << ": " << st;
    return n;
  }
  // The caller gives the extents n it expects, first argument first. The values come back flat
  // with the first argument varying fastest, and s receives the header's set information.
  std::vector<float> array(const std::string& file, const std::string& header, const test::I7& n,
                           test::SetInformation& s) {
    Status st;
    std::vector<float> a = array_at(file, header, n, s, st);
    EXPECT_FALSE(st.failed()) << file << " " << header << ": " << st;
    return a;
  }
  // The set names and the element names of each argument of an RE array.
  static std::vector<std::string> sets_of(const test::SetInformation& s) {
    std::vector<std::string> out;
    // acdim is the number of arguments, so a set used twice, as DREG in DTRADE, appears twice in
    // the result.
    for (int32_t k = 0; k < s.acdim; ++k) out.emplace_back(sig(s.set_names[static_cast<std::size_t>(k)]));
    return out;
  }
  static std::vector<std::string> elements_of(const test::SetInformation& s, int32_t arg,
                                              std::size_t count) {
    std::vector<std::string> out;
    // elad holds a 1-based position in stel, where an argument's element names lie one after
    // another. A value of 6 therefore means index 5, and count names are taken from there.
    const auto first = static_cast<std::size_t>(s.elad[static_cast<std::size_t>(arg)] - 1);
    for (std::size_t k = 0; k < count; ++k) out.emplace_back(sig(s.stel[first + k]));
    return out;
  }
};

TEST_F(DataFiles, TheSameArgumentsGiveTheSameBytes) {
  write("a", gen::kExamplePreset);
  write("b", gen::kExamplePreset);
  write("c", gen::kExamplePreset, 7);
  for (const std::string& f : kDataFiles) {
    SCOPED_TRACE(f);
    const std::string a = file_bytes(temp_dir() / "a" / f);
    // Without this, files that came back empty from both folders would compare equal and the test
    // would prove nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, file_bytes(temp_dir() / "b" / f));
    // Another seed draws other values; names and mappings stay.
    const bool drawn = f == "detail.har" || f == "indicators.har";
    // One comparison covers both cases: detail.har and indicators.har must differ under seed 7,
    // while aggmap.har and run.cmf must stay identical.
    EXPECT_EQ(a == file_bytes(temp_dir() / "c" / f), !drawn);
  }
}

// Uneven sizes: 7 detailed regions onto 3, 5 commodities onto 2.
TEST_F(DataFiles, NamesAgreeAcrossFilesAndMappingsNameTheirAggregates) {
  write("d", {7, 5, 3, 2});
  const std::vector<std::string> dreg = names("d/detail.har", "DRGN");
  const std::vector<std::string> dcom = names("d/detail.har", "DCMN");
  const std::vector<std::string> reg = names("d/aggmap.har", "AREG");
  const std::vector<std::string> com = names("d/aggmap.har", "ACOM");
  EXPECT_EQ(dreg, (std::vector<std::string>{"dreg1", "dreg2", "dreg3", "dreg4", "dreg5", "dreg6",
                                            "dreg7"}));
  EXPECT_EQ(dcom, (std::vector<std::string>{"dcom1", "dcom2", "dcom3", "dcom4", "dcom5"}));
  EXPECT_EQ(reg, (std::vector<std::string>{"reg1", "reg2", "reg3"}));
  EXPECT_EQ(com, (std::vector<std::string>{"com1", "com2"}));
  // Detailed i goes to ((i - 1) R div N) + 1.
  EXPECT_EQ(names("d/aggmap.har", "DREG"),
            (std::vector<std::string>{"reg1", "reg1", "reg1", "reg2", "reg2", "reg3", "reg3"}));
  // With N = 5 and R = 2, commodity 3 gives (2 * 2 div 5) + 1 = 1 and commodity 4 gives (3 * 2 div
  // 5) + 1 = 2, hence three com1 and two com2.
  EXPECT_EQ(names("d/aggmap.har", "DCOM"),
            (std::vector<std::string>{"com1", "com1", "com1", "com2", "com2"}));

  // Each RE array carries its coefficient, its sets and their elements.
  struct Case {
    const char* file;
    const char* header;
    test::I7 n;
    const char* coefficient;
    // One set name for each argument, in the order of the extents in n.
    std::vector<std::string> sets;
  };
  // The IM and IX headers of one year suffix share a coefficient name, so only their second set,
  // IMPIND or EXPIND, tells them apart.
  const std::vector<Case> cases = {
      {"d/detail.har", "DTRD", dims({5, 7, 7}), "DTRADE", {"DTRAD_COMM", "DREG", "DREG"}},
      {"d/detail.har", "DTAU", dims({3, 5, 7, 7}), "DTAU", {"RATE", "DTRAD_COMM", "DREG", "DREG"}},
      {"d/indicators.har", "IM07", dims({7, 4}), "DB07", {"DREG", "IMPIND"}},
      {"d/indicators.har", "IX07", dims({7, 4}), "DB07", {"DREG", "EXPIND"}},
      {"d/indicators.har", "IM12", dims({7, 4}), "DB12", {"DREG", "IMPIND"}},
      {"d/indicators.har", "IX12", dims({7, 4}), "DB12", {"DREG", "EXPIND"}},
  };
  // Keyed by set name. The region and commodity lists are those read from DRGN and DCMN, so the
  // arrays' own element names are held against the name headers.
  const std::map<std::string, std::vector<std::string>> elements = {
      {"DREG", dreg},
      {"DTRAD_COMM", dcom},
      {"RATE", {"tariff", "exptax", "freight"}},
      {"IMPIND", {"mproc", "mdelay", "mcharge", "mcheck"}},
      {"EXPIND", {"xproc", "xdelay", "xcharge", "xcheck"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    test::SetInformation s;
    // The values are dropped; the call is made for s, which the checks below read.
    array(c.file, c.header, c.n, s);
    EXPECT_TRUE(s.set_info);
    EXPECT_EQ(sig(s.coefficient), c.coefficient);
    EXPECT_EQ(sets_of(s), c.sets);
    for (std::size_t k = 0; k < c.sets.size(); ++k) {
      EXPECT_EQ(s.stelst[k], 'k');
      const std::vector<std::string>& e = elements.at(c.sets[k]);
      EXPECT_EQ(elements_of(s, static_cast<int32_t>(k), e.size()), e) << c.sets[k];
    }
  }
}

TEST_F(DataFiles, NamesArePaddedToTheWidthOfTheirCount) {
  write("e", gen::kExamplePreset);
  const std::vector<std::string> dreg = names("e/detail.har", "DRGN");
  // front() and back() on an empty vector are undefined, so a wrong count must stop the test here.
  ASSERT_EQ(dreg.size(), 12u);
  EXPECT_EQ(dreg.front(), "dreg01");
  EXPECT_EQ(dreg.back(), "dreg12");
  // Four regions need one digit, so the name is reg4 and not reg04, while twelve need two.
  EXPECT_EQ(names("e/aggmap.har", "AREG").back(), "reg4");
}

// Every value lies on its grid and in its range; flows are zero on the
// diagonal and for about a quarter of the other draws.
TEST_F(DataFiles, ValuesLieOnTheirGrids) {
  const gen::DataSizes z{30, 12, 4, 3};
  write("v", z);
  test::SetInformation s;
  const std::vector<float> flows = array("v/detail.har", "DTRD", dims({12, 30, 30}), s);
  int zeros = 0;
  int off_diagonal = 0;
  for (int32_t sd = 0; sd < 30; ++sd)
    for (int32_t r = 0; r < 30; ++r)
      for (int32_t c = 0; c < 12; ++c) {
        // The commodity varies fastest, then the source, then the destination: c = 1, r = 2, sd =
        // 3 is at 1 + 12 * (2 + 30 * 3) = 1105.
        const float v = flows[static_cast<std::size_t>(c + 12 * (r + 30 * sd))];
        if (r == sd) {
          EXPECT_EQ(v, 0.0f);
          continue;
        }
        ++off_diagonal;
        zeros += v == 0.0f;
        // Quarters up to 1000 are exact in a float, so v * 4 must be a whole number with no
        // tolerance.
        EXPECT_TRUE(v >= 0.0f && v <= 1000.0f && std::floor(v * 4) == v * 4) << v;
      }
  // The count is 30 * 29 * 12 = 10440 draws, for which the spread of a 0.25 share is about 0.004,
  // so 0.03 leaves ample room. The cast prevents an integer division.
  EXPECT_NEAR(static_cast<double>(zeros) / off_diagonal, 0.25, 0.03);

  const std::vector<float> rates = array("v/detail.har", "DTAU", dims({3, 12, 30, 30}), s);
  float top[3] = {};
  for (std::size_t k = 0; k < rates.size(); ++k) {
    const float v = rates[k];
    EXPECT_TRUE(v >= 0.0f && std::floor(v * 2) == v * 2) << v;
    // The rate kind is the first argument and varies fastest, so k % 3 picks tariff, export tax or
    // freight.
    top[k % 3] = std::max(top[k % 3], v);
  }
  // Equality checks two things at once: no rate exceeds its limit, and the limit is actually
  // reached.
  EXPECT_EQ(top[0], 30.0f);  // tariffs and export taxes reach 30, freight 10
  EXPECT_EQ(top[1], 30.0f);
  EXPECT_EQ(top[2], 10.0f);

  for (const char* h : {"IM07", "IX07", "IM12", "IX12"}) {
    for (float v : array("v/indicators.har", h, dims({30, 4}), s)) {
      // Tenths are mostly not exact in a float, so the whole-number test used above would not do.
      // The nearest tenth is found and divided again, which must give the same float, as 3 / 10.0f
      // does for 0.3f.
      const float tenths = std::round(v * 10);
      EXPECT_TRUE(tenths >= 0 && tenths <= 1000 && tenths / 10.0f == v) << h << " " << v;
    }
  }
}

TEST_F(DataFiles, TheTinySetIsTheHandMadeOne) {
  tiny("t", false);
  tiny("x", true);
  EXPECT_EQ(names("t/detail.har", "DRGN"), (std::vector<std::string>{"ra", "rb", "rc"}));
  EXPECT_EQ(names("t/detail.har", "DCMN"), (std::vector<std::string>{"wheat", "oil"}));
  EXPECT_EQ(names("t/aggmap.har", "AREG"), (std::vector<std::string>{"east", "west", "far"}));
  EXPECT_EQ(names("t/aggmap.har", "ACOM"), (std::vector<std::string>{"food", "fuel"}));
  // No detailed region maps to "far", so the set includes an aggregate that has no members.
  EXPECT_EQ(names("t/aggmap.har", "DREG"), (std::vector<std::string>{"east", "east", "west"}));
  EXPECT_EQ(names("t/aggmap.har", "DCOM"), (std::vector<std::string>{"food", "fuel"}));

  test::SetInformation s;
  // DTRADE(c, r, s), c fastest: wheat rows ra (0 4 2), rb (1 0 3), rc (0 5 0);
  // oil ra (0 0 6), rb (2 0 0), rc (8 0 0).
  const std::vector<float> flows = {0, 0, 1, 2, 0, 8,  4, 0, 0, 0, 5, 0,  2, 6, 3, 0, 0, 0};
  EXPECT_EQ(array("t/detail.har", "DTRD", dims({2, 3, 3}), s), flows);
  std::vector<float> broken = flows;
  // The index is 0 + 2 * (1 + 3 * 2) = 14, where flows holds 3. Only this value may differ between
  // the two sets.
  broken[0 + 2 * (1 + 3 * 2)] = -2;  // DTRADE(wheat, rb, rc)
  EXPECT_EQ(array("x/detail.har", "DTRD", dims({2, 3, 3}), s), broken);

  // DTAU(t, c, r, s): tariff by destination 4 2 8, export tax by source 1 0 3,
  // freight 5.
  const std::vector<float> rates = array("t/detail.har", "DTAU", dims({3, 2, 3, 3}), s);
  for (int sd = 0; sd < 3; ++sd)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) {
        // Position of the tariff; export tax and freight follow it. For c = 1, r = 2, sd = 1 it is
        // 3 * (1 + 2 * (2 + 3)) = 33.
        const std::size_t at = static_cast<std::size_t>(3 * (c + 2 * (r + 3 * sd)));
        EXPECT_EQ(rates[at], (std::vector<float>{4, 2, 8})[static_cast<std::size_t>(sd)]);
        EXPECT_EQ(rates[at + 1], (std::vector<float>{1, 0, 3})[static_cast<std::size_t>(r)]);
        EXPECT_EQ(rates[at + 2], 5.0f);
      }
  // DB07(r, p) = 10 pos(r) + pos(p in BPIND), DB12 = DB07 + 50; the
  // import side is BPIND's elements 2 4 6 8, the export side 1 3 5 7.
  EXPECT_EQ(array("t/indicators.har", "IM07", dims({3, 4}), s),
            (std::vector<float>{12, 22, 32, 14, 24, 34, 16, 26, 36, 18, 28, 38}));
  // The last value, third region and element 7, is 10 * 3 + 7 + 50 = 87.
  EXPECT_EQ(array("t/indicators.har", "IX12", dims({3, 4}), s),
            (std::vector<float>{61, 71, 81, 63, 73, 83, 65, 75, 85, 67, 77, 87}));
}

TEST_F(DataFiles, TheCommandFileNamesEveryLogicalFileAndALog) {
  tiny("t", false);
  // The whole text is compared, so order, spacing and line ends count. It also names aggdata.har
  // and weights.har, which are not in kDataFiles.
  EXPECT_EQ(file_bytes(temp_dir() / "t" / "run.cmf"),
            "! Command file of a morvick run: the model's logical files and a LOG.\n"
            "file DETAIL = detail.har ;\n"
            "file INDICATORS = indicators.har ;\n"
            "file AGGMAP = aggmap.har ;\n"
            "file AGGDATA = aggdata.har ;\n"
            "file WEIGHTS = weights.har ;\n"
            "log file = run.log ;\n");
}

// examples/ holds what "morvick-gen data --preset example" writes.
TEST_F(DataFiles, TheBundledExampleIsWhatTheToolWrites) {
  write("example", gen::kExamplePreset);
  for (const std::string& f : kDataFiles) {
    SCOPED_TRACE(f);
    const fs::path committed = fs::path(MORVICK_SOURCE_DIR) / "examples" / f;
    ASSERT_TRUE(fs::exists(committed));
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both files' binary contents;
    // the message gives the command instead.
    EXPECT_TRUE(file_bytes(committed) == file_bytes(temp_dir() / "example" / f))
        << "regenerate with: morvick-gen data --preset example --force --out examples";
  }
}

TEST_F(DataFiles, AFailureLeavesNoneOfTheFiles) {
  // A folder where the second file should go makes its creation fail.
  fs::create_directories(temp_dir() / "f" / "indicators.har");
  std::string error;
  EXPECT_FALSE(gen::write_data(temp_dir() / "f", gen::kExamplePreset, gen::kDefaultSeed, error));
  EXPECT_NE(error.find("indicators.har"), std::string::npos) << error;
  // indicators.har is left out because the test itself made that folder. detail.har comes before
  // the failing file, so it must not remain either.
  for (const char* f : {"detail.har", "aggmap.har", "run.cmf"})
    EXPECT_FALSE(fs::exists(temp_dir() / "f" / f)) << f;
}

}  // namespace
}  // namespace morvick
