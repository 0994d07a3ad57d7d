// The coefficient-value files: KVWACV's tables and values on the SLC, CVL,
// UDC, temporary UDC and AVC files, KVWAVC's averages, and KVRWCV's moves
// to and from the work files, on the small model of the value-writer tests
// (sets COM, REG, ...; coefficients EXPTS, MAPC, SCAL, INT2, AB, UPD, EMP,
// INT3, PSIM, TV) and files read back with our own readers.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "solution/coefficient_files.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tests/solution/run_files_fixture.h"
#include "tests/statements/value_fixture.h"

namespace morvick::test {
namespace {

using Lines = std::vector<std::string>;

const Lines kSetGroup = {"SZUB", "SSZ ", "SIST", "STNM", "STTP", "STIM", "ELST", "STLB", "ELAD",
                         "STEL", "SSMP", "SSIO", "SSMS", "SSLS", "SSBS", "STPS", "SSPS"};
const Lines kCoefficientGroup = {"RDTX", "RDLN", "LCNH", "CSNM", "CSNI", "CSSN", "CSLB",
                                 "CSTP", "CSMD", "CSMC", "CSPS", "IGPS", "CSCL"};

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The text without blanks at either end.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// Whether a line is among the lines, blanks at either end aside.
bool has_line(const Lines& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (trimmed(l) == trimmed(line)) return true;
  }
  return false;
}

// Each header of a file with the type its description gives ("0001 RE").
Lines listing(const std::filesystem::path& file) {
  const Lines records = records_of(file);
  Lines out;
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    if (records[i].size() != 4 || records[i] == "    ") continue;
    out.push_back(records[i] + " " + records[i + 1].substr(4, 2));
  }
  return out;
}
// The headers alone.
Lines headers(const std::filesystem::path& file) {
  Lines out;
  for (const std::string& h : listing(file)) out.push_back(h.substr(0, 4));
  return out;
}

class CoefficientFilesTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Status st;
    ZXINC1& z = zxinc1();
    ZXINC5& s = zxinc5();
    ZXINC1_ALLRD(2, st);
    ZXINC5_ALLIG(2, st);
    ZXINC4_ALLRCM('p', 12 * 10, st);
    ZXINC4_ALLICM('p', 12 * 10, st);
    ASSERT_FALSE(st.failed()) << st;
    z.NUMRD = 2;
    z.RDTXOR = {'r', 'c'};
    z.RDLNM.assign(0, "first read");
    z.RDLNM.assign(1, "second read");
    s.NUMIG = 2;
    s.IGPOSTSIM = {'n', 'y'};
    for (std::size_t c = 0; c < static_cast<std::size_t>(z.NUMCS); ++c) {
      z.CSCALC[c] = 'y';
      z.CSLB.assign(c, "label of " + std::string(sig(z.CSNAM[c])));
    }
    z.CSMPDM[1] = 1;  // MAPC maps COM to REG
    z.CSMPCD[1] = 2;
    for (std::size_t k = 0; k < static_cast<std::size_t>(s.NUMST); ++k) {
      s.STPOSTSIM[k] = 'n';
      s.STLB.assign(k, "set " + std::string(sig(s.STNM[k])));
    }
    s.SSPOSTSIM = {'n', 'n', 'n'};
    kvtpsi().NSSMP = 4;
  }

  // A new Header Array file as the SLC (or CVL) file of KVSLC1.
  int32_t slc_file(const std::string& name = "run.slc") {
    const int32_t unit = fresh(name);
    kvslc1() = KVSLC1{.unit = unit, .open = true, .complete = false};
    return unit;
  }

  std::string status_of(const CoefficientWrite& w) {
    Status st;
    KVWACV(w, st);
    return plain(st);
  }
  // The status without trailing blanks ("" when blank).
  static std::string plain(const Status& st) { return std::string(sig(text(st)) == " " ? "" : sig(text(st))); }

  // The reals at header on a closed file.
  std::vector<float> reals_at(const std::string& name, const std::string& header) {
    const int32_t unit = open_old(name);
    std::vector<float> v(64);
    std::array<int32_t, 7> sizes{};
    std::string long_name(70, ' ');
    Status st;
    GTRVAD(unit, header, v, 64, 1, sizes, 7, long_name, false, st);
    EXPECT_FALSE(st.failed()) << st;
    close(unit);
    int64_t n = 1;
    for (int32_t s : sizes) n *= s;
    v.resize(static_cast<std::size_t>(st.failed() ? 0 : n));
    last_long_name = std::string(sig(long_name));
    return v;
  }
  std::vector<int32_t> integers_at(const std::string& name, const std::string& header) {
    const int32_t unit = open_old(name);
    std::vector<int32_t> v(64);
    int32_t rows = 0, columns = 0;
    std::string long_name(70, ' ');
    Status st;
    GETIVN(unit, header, v, 64, 1, rows, columns, long_name, st);
    EXPECT_FALSE(st.failed()) << st;
    close(unit);
    v.resize(static_cast<std::size_t>(st.failed() ? 0 : rows * columns));
    last_long_name = std::string(sig(long_name));
    return v;
  }
  Lines strings_of(const std::string& name, const std::string& header) {
    return strings_at(path(name), header);
  }

  // Closes a unit the writer may already have closed.
  void done(int32_t unit) {
    if (io::connected(unit)) close(unit);
  }

  std::string last_long_name;
};

std::vector<float> as_reals(const std::vector<int32_t>& v) {
  return std::vector<float>(v.begin(), v.end());
}

// ---- Header names ------------------------------------------------------------------------------

TEST(CoefficientHeaders, NumbersAndLetters) {
  struct Case {
    int32_t c;
    bool lettered;
    const char* header;  // nullptr: refused
  } cases[] = {{1, false, "0001"},   {12, false, "0012"},  {9999, false, "9999"},
               {10000, false, nullptr}, {1, true, "U001"}, {999, true, "U999"},
               {1000, true, "V000"}, {6999, true, "[999"}, {7001, true, "A001"},
               {23999, true, "Q999"}, {24999, true, "T999"}, {25000, true, nullptr}};
  for (const Case& k : cases) {
    std::string h = "....";
    EXPECT_EQ(coefficient_header(k.c, k.lettered, h), k.header != nullptr) << k.c;
    EXPECT_EQ(h, k.header ? k.header : "....") << k.c;
  }
}

// ---- KVWACV ------------------------------------------------------------------------------------

// The data-processing run: the CVL file gets the version, both table groups
// and every calculated coefficient, is reported and closed.
TEST_F(CoefficientFilesTest, CvlFileOfARunWithoutSimulation) {
  slc_file("run.cvl");
  Status st;
  QXSRPT(true, [&] {
    int32_t unit = new_unit();
    bool opened = false;
    OPFLPN(unit, path("run.rpt").string(), "new", "formatted", opened, st);
    return unit;
  }());
  const CoefficientWrite w{.NUCS = 10, .presim_pass = true, .report_pass = true,
                           .cvl_wanted = true};
  KVWACV(w, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_FALSE(kvslc1().open);
  EXPECT_TRUE(has_line(terminal_lines(), " (Writing the Coefficient Values (CVL) file.)"));
  bool echoed = false;
  for (const std::string& l : terminal_lines()) {
    echoed = echoed || l.find("CVL (Coefficient Values) file [for Tracivon] is") != std::string::npos;
  }
  EXPECT_TRUE(echoed);
  Lines got = listing(path("run.cvl"));
  ASSERT_EQ(got.size(), 1 + kSetGroup.size() + kCoefficientGroup.size() + 9) << got.size();
  // Integer tables as integers, character tables as strings.
  EXPECT_EQ(got[0], "VRNO 2I");
  EXPECT_EQ(got[1], "SZUB 2I");
  EXPECT_EQ(got[4], "STNM 1C");
  EXPECT_EQ(got[11], "SSMP 2I");
  EXPECT_EQ(got[30], "CSCL 1C");
  // The values: integer mappings of up to two arguments as integers, the
  // rest as reals; PSIM (post-simulation) is left out.
  EXPECT_EQ(Lines(got.begin() + 31, got.end()),
            (Lines{"0001 RE", "0002 2I", "0003 RE", "0004 2I", "0005 RE", "0006 RE", "0007 RE",
                   "0008 RE", "0010 RE"}));
  EXPECT_EQ(reals_at("run.cvl", "0001"), fake_store().reals[1]);
  EXPECT_EQ(last_long_name, "EXPTS label of EXPTS");
  EXPECT_EQ(integers_at("run.cvl", "0004"), fake_store().ints[4]);
  EXPECT_EQ(reals_at("run.cvl", "0008"), as_reals(fake_store().ints[8]));
  EXPECT_EQ(integers_at("run.cvl", "VRNO"), std::vector<int32_t>{6});
  EXPECT_EQ(integers_at("run.cvl", "LCNH"), std::vector<int32_t>{10});
  EXPECT_EQ(integers_at("run.cvl", "SSMP"), (std::vector<int32_t>{1, 3, 2, 0}));
  EXPECT_EQ(integers_at("run.cvl", "CSSN").size(), 14u);
  EXPECT_EQ(strings_of("run.cvl", "STEL").size(), 21u);
  EXPECT_EQ(strings_of("run.cvl", "RDLN"), (Lines{"first read", "second read"}));
  Status flushing;
  bool open = false;
  int32_t report = 0;
  QXRPT(open, report, flushing);
  (void)io::flush(report);
  EXPECT_EQ(text_lines_of(path("run.rpt")), Lines{"cvl file = " + path("run.cvl").string()});
}

// Which groups each (action, selection, pass) writes, on which file.
TEST_F(CoefficientFilesTest, SelectionsActionsAndPasses) {
  const Lines values = {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0010"};
  const Lines updated = {"U001", "U002", "U003", "U004", "U005", "U006", "U007", "U008", "U010"};
  struct Case {
    const char* name;
    const char* action;
    const char* selection;
    int pass;  // 0 pre-simulation, 1 or 3 post-simulation, 2 another pass
    const char* file;
    Lines headers;
  } cases[] = {
      {"all", "slc", "all", 0, "run.slc", Lines{"VRNO"} + kSetGroup + kCoefficientGroup + values},
      {"notstss", "slc", "notstss", 0, "run.slc", Lines{"VRNO"} + kCoefficientGroup + values},
      {"juststss outside pass 3", "slc", "juststss", 1, "run.slc", kSetGroup},
      {"juststss on pass 3", "slc", "juststss", 3, "run.slc", kSetGroup + Lines{"0009"}},
      {"none on pass 1", "slc", "none", 1, "run.slc", updated},
      {"other pass", "slc", "none", 2, "run.slc",
       Lines{"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010"}},
      {"udc", "udc", "notstss", 1, "run.udc", Lines{"VRNO"} + kCoefficientGroup + values},
      {"top", "top", "all", 2, "run.udc", Lines{"VRNO"} + kSetGroup + kCoefficientGroup},
      {"avc on pass 1", "avc", "all", 1, "run.avc", Lines{"VRNO"} + kSetGroup + kCoefficientGroup},
      {"avc on pass 3", "avc", "juststss", 3, "run.avc", kSetGroup + Lines{"0009"}},
      {"udctmp", "udctmp", "all", 2, "run.uc6", values},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kvpostsim1().pass1 = k.pass == 1;
    kvpostsim1().pass3 = k.pass == 3;
    ctx().part<PSIMMOD1>().DoPostsim = {true, false, true};  // nothing finishes here
    const int32_t slc = slc_file();
    const int32_t udc = fresh("run.udc");
    const int32_t avc = fresh("run.avc");
    std::filesystem::remove(path("run.uc6"));
    const std::string udc_name = path("run.udc").string();
    const CoefficientWrite w{.selection = k.selection, .action = k.action, .udc_unit = udc,
                             .udc_name = udc_name, .avc_unit = avc, .calculation = 2,
                             .NUCS = 10, .presim_pass = k.pass == 0};
    EXPECT_EQ(status_of(w), "");
    for (int32_t u : {slc, udc, avc}) done(u);
    EXPECT_EQ(headers(path(k.file)), k.headers);
  }
  // The long names of the updated values and of post-simulation values.
  kvpostsim1().pass1 = true;
  kvpostsim1().pass3 = false;
  close(slc_file());
  const int32_t slc = slc_file();
  EXPECT_EQ(status_of({.selection = "none", .NUCS = 10}), "");
  close(slc);
  (void)reals_at("run.slc", "U001");
  EXPECT_EQ(last_long_name, "[Updated] EXPTS label of EXPTS");
  kvpostsim1().pass1 = false;
  kvpostsim1().pass3 = true;
  const int32_t again = slc_file();
  EXPECT_EQ(status_of({.selection = "none", .NUCS = 10}), "");
  done(again);
  (void)reals_at("run.slc", "0009");
  EXPECT_EQ(last_long_name, "PSIM [Postsim] label of PSIM");
}

TEST_F(CoefficientFilesTest, RefusalsAreInternalErrors) {
  struct Case {
    const char* selection;
    const char* action;
    const char* status;
  } cases[] = {{"some", "slc", "E-Unexpected STSSACT:some"},
               {"all", "sl", "E-Unexpected ACTTP: sl"}};
  for (const Case& k : cases) {
    qxbas1().internal_error = 0;
    slc_file();
    EXPECT_EQ(status_of({.selection = k.selection, .action = k.action, .NUCS = 10}), k.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
  EXPECT_TRUE(has_line(terminal_lines(), "  (ERROR RETURN FROM ROUTINE: KVWACV)"));
}

// Skipped coefficients, the CSOW check, NCS against NUMCS and an empty STEL.
TEST_F(CoefficientFilesTest, SkipsCountsAndEmptyElementList) {
  ZXINC1& z = zxinc1();
  z.CSCALC[2] = 'n';  // SCAL is listed but has no values
  ZXINC5& s = zxinc5();
  for (std::size_t k = 0; k < static_cast<std::size_t>(s.NUMST); ++k) s.STELST[k] = 'u';
  const int32_t udc = fresh("run.udc");
  EXPECT_EQ(status_of({.action = "udc", .udc_unit = udc, .NUCS = 4, .all_coefficients = false,
                       .presim_pass = true}),
            "");
  close(udc);
  EXPECT_EQ(strings_of("run.udc", "STEL"), Lines{});
  EXPECT_EQ(strings_of("run.udc", "CSNM").size(), 4u);
  EXPECT_EQ(strings_of("run.udc", "CSCL").size(), 10u);
  EXPECT_EQ(integers_at("run.udc", "CSSN"), (std::vector<int32_t>{1, 2, 1, 1, 2}));
  const Lines h = headers(path("run.udc"));
  EXPECT_EQ(Lines(h.end() - 3, h.end()), (Lines{"0001", "0002", "0004"}));

  z.CSOW[3] = 1;  // INT2 computed but not in memory
  const int32_t again = fresh("run.udc");
  qxbas1().internal_error = 0;
  EXPECT_EQ(status_of({.selection = "none", .action = "udc", .udc_unit = again, .NUCS = 10,
                       .presim_pass = true}),
            "E-CSCALC,CSOW mismatch");
  EXPECT_EQ(qxbas1().internal_error, 1);
  close(again);
  EXPECT_EQ(headers(path("run.udc")), (Lines{"0001", "0002"}));
}

// Coefficient 10000 has no four-digit header: refused before any of its
// values is written.
TEST_F(CoefficientFilesTest, TenThousandCoefficientsRefused) {
  std::vector<CoefficientSpec> many(10000, CoefficientSpec{"C", 'r', {}});
  static_cast<CoefficientTable&>(zxinc1()) = CoefficientTable{};
  static_cast<CoefficientArgumentSets&>(zxinc1()) = CoefficientArgumentSets{};
  load_coefficients(many);
  ZXINC1& z = zxinc1();
  for (std::size_t c = 0; c < 10000; ++c) z.CSCALC[c] = c >= 9998 ? 'y' : 'n';
  fake_store().reals[9999] = {1.0f};
  fake_store().reals[10000] = {2.0f};
  const int32_t udc = fresh("run.udc");
  EXPECT_EQ(status_of({.selection = "none", .action = "udc", .udc_unit = udc, .NUCS = 10000,
                       .presim_pass = true}),
            "E-Not enough headers");
  close(udc);
  EXPECT_EQ(headers(path("run.udc")), Lines{"9999"});
}

// The SLC file: marked complete on the pre-simulation pass, closed and
// kept (or deleted) when finished, left open otherwise.
TEST_F(CoefficientFilesTest, SlcClosing) {
  PSIMMOD1& p = ctx().part<PSIMMOD1>();
  struct Case {
    const char* name;
    bool presim, pass1, pass3, switch3, switch5, discard;
    int complementarities;
    bool open, complete, exists;
  } cases[] = {
      {"pre-simulation pass", true, false, false, false, false, false, 0, true, true, true},
      {"pre-simulation pass, switch 3", true, false, false, true, false, false, 0, true, false, true},
      {"pass 1 finishes", false, true, false, true, false, false, 0, false, true, true},
      {"pass 1 with switch 5", false, true, false, true, true, false, 0, true, false, true},
      {"pass 3 finishes", false, false, true, true, true, false, 0, false, true, true},
      {"not wanted", false, true, false, true, false, true, 0, false, false, false},
      {"complementarities", false, true, false, true, false, false, 1, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clear_terminal();
    slc_file();
    kvpostsim1().pass1 = k.pass1;
    kvpostsim1().pass3 = k.pass3;
    p.DoPostsim = {k.switch3, false, k.switch5};
    kvslc2().discard = k.discard;
    EXPECT_EQ(status_of({.selection = "none", .NUCS = 10, .presim_pass = k.presim,
                         .complementarities = k.complementarities}),
              "");
    EXPECT_EQ(kvslc1().open, k.open);
    EXPECT_EQ(kvslc1().complete, k.complete);
    if (kvslc1().open) close(kvslc1().unit);
    EXPECT_EQ(std::filesystem::exists(path("run.slc")), k.exists);
    EXPECT_EQ(has_line(terminal_lines(), "Closing and deleting new SLC file"), k.discard);
  }
  // A finished UDC file is reported and closed.
  kvpostsim1().pass1 = true;
  kvpostsim1().pass3 = false;
  p.DoPostsim = {true, false, false};
  const int32_t udc = fresh("run.udc");
  EXPECT_EQ(status_of({.selection = "none", .action = "udc", .udc_unit = udc, .NUCS = 10}), "");
  EXPECT_FALSE(io::connected(udc));
}

// The temporary UDC file of each calculation, and one that cannot open.
TEST_F(CoefficientFilesTest, TemporaryUdcFiles) {
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string udc = path("run.udc").string();
    EXPECT_EQ(status_of({.action = "udctmp", .udc_name = udc, .calculation = k, .NUCS = 10}), "");
    const std::string name = "run.uc" + std::to_string(k + 4);
    EXPECT_EQ(headers(path(name)).size(), 9u) << name;
  }
  EXPECT_TRUE(has_line(terminal_lines(), " (Writing Coefficient values to temporary UDC file.)"));
  const std::string nowhere = path("missing/run.udc").string();
  EXPECT_EQ(status_of({.action = "udctmp", .udc_name = nowhere, .NUCS = 10}),
            "E-Could not open temporary UDC file");
}

// ---- KVWAVC ------------------------------------------------------------------------------------

class AverageFileTest : public CoefficientFilesTest {
 protected:
  // The SLC file with the store's values, the UDC file with post-simulation
  // values (EXPTS doubled, UPD + 2), both closed; the AVC file open with
  // its top.
  int32_t files() {
    const int32_t slc = slc_file();
    EXPECT_EQ(status_of({.NUCS = 10, .presim_pass = true}), "");
    close(slc);
    FakeStore& f = fake_store();
    for (float& v : f.reals[1]) v *= 2;
    for (float& v : f.reals[6]) v += 2;
    f.ints[4][0] = 99;
    kvpostsim1().pass1 = true;
    const int32_t udc = fresh("run.udc");
    EXPECT_EQ(status_of({.action = "udc", .udc_unit = udc, .NUCS = 10}), "");
    done(udc);
    const int32_t avc = fresh("run.avc");
    EXPECT_EQ(status_of({.action = "avc", .avc_unit = avc, .NUCS = 10}), "");
    return avc;
  }
  std::string average(int32_t avc, const std::string& slc = "run.slc",
                      const std::string& udc = "run.udc") {
    Status st;
    KVWAVC(path(slc).string(), path(udc).string(), avc, 10, st);
    return plain(st);
  }
};

TEST_F(AverageFileTest, AveragesOfRealsIntegersUnchanged) {
  const std::vector<float> pre1 = fake_store().reals[1];
  const std::vector<int32_t> pre4 = fake_store().ints[4];
  const int32_t avc = files();
  zxinc1().CSOW[4] = 1;  // AB not in memory: no average
  EXPECT_EQ(average(avc), "");
  EXPECT_FALSE(io::connected(avc));
  EXPECT_TRUE(std::filesystem::exists(path("run.slc")));
  EXPECT_TRUE(std::filesystem::exists(path("run.udc")));
  EXPECT_TRUE(has_line(terminal_lines(), " (Writing Average values of all Coefficients to AVC file.)"));
  const Lines h = listing(path("run.avc"));
  EXPECT_EQ(Lines(h.end() - 8, h.end()), (Lines{"0001 RE", "0002 2I", "0003 RE", "0004 2I",
                                                "0006 RE", "0007 RE", "0008 RE", "0010 RE"}))
      << "no header for AB (CSOW) or PSIM (post-simulation)";
  std::vector<float> want1 = pre1;
  for (float& v : want1) v = (v + 2 * v) * 0.5f;
  EXPECT_EQ(reals_at("run.avc", "0001"), want1);
  EXPECT_EQ(last_long_name, "EXPTS         (Average values)");
  EXPECT_EQ(reals_at("run.avc", "0006"), (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(integers_at("run.avc", "0004"), pre4);
  EXPECT_EQ(reals_at("run.avc", "0008"), as_reals(fake_store().ints[8]));
}

TEST_F(AverageFileTest, FileThatDoesNotReopen) {
  const int32_t avc = files();
  EXPECT_EQ(average(avc, "gone.slc"), "E-Unable to reopen SLC file");
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(average(avc, "run.slc", "gone.udc"), "E-Unable to reopen UDC file");
  EXPECT_EQ(qxbas1().internal_error, 0);
}

// Sizes on the files that are not the sets' sizes.
TEST_F(AverageFileTest, SizesThatDiffer) {
  const int32_t avc = files();
  zxinc5().SSZ[1] = 5;  // REG grows: EXPTS was written 3 x 4
  EXPECT_EQ(average(avc), "E-RDSZ() and N() differ");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// A missing header stops the averaging with the reader's status.
TEST_F(AverageFileTest, MissingHeader) {
  const int32_t avc = files();
  zxinc1().CSPOSTSIM[8] = 'n';  // PSIM has no pre-simulation values
  EXPECT_EQ(average(avc), "E-HEADER NOT FOUND");
}

// An average that overflows, with arithmetic problems fatal.
TEST_F(AverageFileTest, ArithmeticProblem) {
  fake_store().reals[3] = {FLT_MAX};
  const int32_t avc = files();
  qxbas1().arith_fatal = 1;
  EXPECT_EQ(average(avc), "E-Arithmetic problem encountered during routine KVWAVC");
  EXPECT_TRUE(has_line(terminal_lines(), "(E-Arithmetic problem encountered during routine KVWAVC)"));
  EXPECT_TRUE(has_line(terminal_lines(), "to find updated values of coefficient \"SCAL\"."));
}

// ---- KVRWCV ------------------------------------------------------------------------------------

class WorkFileTest : public CoefficientFilesTest {
 protected:
  void SetUp() override {
    CoefficientFilesTest::SetUp();
    // In-place values of every coefficient for caller "zx", with integers
    // beyond 2^24 and reals that only compare bit for bit.
    ZXINC4& m = zxinc4();
    for (std::size_t k = 0; k < m.RCMEM.size(); ++k) {
      m.RCMEM[k] = static_cast<float>(k) * 1.25f + 0.1f;
    }
    m.RCMEM[0] = -0.0f;
    m.RCMEM[1] = std::bit_cast<float>(0x7fc12345u);
    for (std::size_t k = 0; k < m.ICMEM.size(); ++k) {
      m.ICMEM[k] = 16777217 + static_cast<int32_t>(k) * 3 - 200;
    }
  }
  std::string transfer(const CoefficientTransfer& t) {
    Status st;
    KVRWCV(t, st);
    return plain(st);
  }
  // The memories with every value of a coefficient that is moved changed.
  static void clobber() {
    ZXINC4& m = zxinc4();
    std::fill(m.RCMEM.begin(), m.RCMEM.end(), 7.0f);
    std::fill(m.ICMEM.begin(), m.ICMEM.end(), 7);
  }
  // The values of coefficient c in place.
  static std::vector<uint32_t> bits_of(int32_t c, int32_t n) {
    const ZXINC1& z = zxinc1();
    const ZXINC4& m = zxinc4();
    std::vector<uint32_t> out;
    const std::size_t start = static_cast<std::size_t>(z.CSWKST[static_cast<std::size_t>(c - 1)] - 1);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      out.push_back(z.CSTP[static_cast<std::size_t>(c - 1)] == 'r'
                        ? std::bit_cast<uint32_t>(m.RCMEM[start + k])
                        : static_cast<uint32_t>(m.ICMEM[start + k]));
    }
    return out;
  }
};

TEST_F(WorkFileTest, UpdateWorkRoundTripBitForBit) {
  const int32_t sizes[] = {12, 3, 1, 12, 6, 3, 0, 12, 3, 4};
  for (int deb : {0, 1}) {
    SCOPED_TRACE(deb);
    SetUp();
    debg(124) = deb;
    std::vector<std::vector<uint32_t>> before;
    for (int32_t c = 1; c <= 10; ++c) before.push_back(bits_of(c, sizes[c - 1]));
    const std::string uw = path("run.uwk").string();
    int32_t unit = new_unit();
    EXPECT_EQ(transfer({.caller = "zx", .action = 'w', .unit = unit, .name = uw,
                        .report_pass = true}),
              "");
    EXPECT_TRUE(kvlg1().update_work_open);
    (void)io::flush(unit);
    EXPECT_EQ(listing(path("run.uwk")),
              (Lines{"0001 RL", "0002 2I", "0003 RL", "0004 2I", "0005 RL", "0006 RL", "0007 RL",
                     "0008 2I", "0010 RL"}));
    clobber();
    EXPECT_EQ(transfer({.caller = "zx", .action = 'r', .unit = unit, .name = uw,
                        .report_pass = true}),
              "");
    EXPECT_FALSE(kvlg1().update_work_open);
    for (int32_t c = 1; c <= 10; ++c) {
      if (c == 9) continue;  // post-simulation: not moved
      EXPECT_EQ(bits_of(c, sizes[c - 1]), before[static_cast<std::size_t>(c - 1)]) << c;
    }
    EXPECT_EQ(bits_of(9, 3), (std::vector<uint32_t>(3, std::bit_cast<uint32_t>(7.0f))));
    EXPECT_EQ(std::filesystem::exists(path("run.uwk")), deb == 1);
    EXPECT_TRUE(has_line(terminal_lines(), " (Writing the Update Work file.)"));
    EXPECT_TRUE(has_line(terminal_lines(), " (Reading the Update Work file.)"));
  }
}

// Through the model's own storage ("kv"): the same values come back.
TEST_F(WorkFileTest, UpdateWorkThroughModelStorage) {
  const FakeStore before = fake_store();
  const std::string uw = path("run.uwk").string();
  const int32_t unit = new_unit();
  EXPECT_EQ(transfer({.action = 'w', .unit = unit, .name = uw}), "");
  FakeStore& f = fake_store();
  for (auto& [c, v] : f.reals) std::fill(v.begin(), v.end(), -1.0f);
  for (auto& [c, v] : f.ints) std::fill(v.begin(), v.end(), -1);
  EXPECT_EQ(transfer({.action = 'r', .unit = unit, .name = uw}), "");
  for (const auto& [c, v] : before.reals) {
    if (c != 9) {
      EXPECT_EQ(f.reals[c], v) << c;
    }
  }
  EXPECT_EQ(f.ints, before.ints);
}

// The selection flags, and the Interval Work file used from the second
// subinterval whatever unit is passed.
TEST_F(WorkFileTest, SelectionAndIntervalWork) {
  std::vector<char> flags(10, 'n');
  flags[0] = 'y';
  const std::string iw = path("run.iwk").string();
  const int32_t iwk = fresh("run.iwk");
  EXPECT_EQ(transfer({.caller = "zx", .action = 'w', .kind = 'b', .unit = 0, .name = iw,
                      .subinterval = 2, .interval_unit = iwk, .select = true, .flags = flags}),
            "");
  (void)io::flush(iwk);
  EXPECT_EQ(headers(path("run.iwk")), (Lines{"0001", "0002"})) << "MAPC is a set mapping";
  const std::vector<uint32_t> expts = bits_of(1, 12);
  clobber();
  EXPECT_EQ(transfer({.caller = "zx", .action = 'r', .kind = 'b', .unit = 12345, .name = iw,
                      .subinterval = 3, .interval_unit = iwk}),
            "E-HEADER NOT FOUND");
  EXPECT_EQ(transfer({.caller = "zx", .action = 'r', .kind = 'b', .unit = 12345, .name = iw,
                      .subinterval = 3, .interval_unit = iwk, .select = true, .flags = flags}),
            "");
  EXPECT_EQ(bits_of(1, 12), expts);
}

// Base values from an old SLC file: its CSCL, RDTX and RDLN replace the
// model's before any value is read; integers of three arguments come from
// real data.
TEST_F(WorkFileTest, BaseValuesFromAnOldSlcFile) {
  fake_store().ints[8][0] = 16777217;  // rounds to 16777216 as a real
  zxinc1().CSCALC[4] = 'n';            // AB not calculated in the old run
  const int32_t written = slc_file("old.slc");
  EXPECT_EQ(status_of({.NUCS = 10, .presim_pass = true}), "");
  close(written);
  kvslc1() = KVSLC1{};
  ZXINC1& z = zxinc1();
  z.CSCALC[4] = 'y';
  z.RDTXOR = {'x', 'x'};
  z.RDLNM.assign(0, "changed");
  const std::vector<float> expts = fake_store().reals[1];
  std::fill(fake_store().reals[1].begin(), fake_store().reals[1].end(), -1.0f);
  std::fill(fake_store().reals[5].begin(), fake_store().reals[5].end(), -1.0f);
  const int32_t unit = open_old("old.slc");
  EXPECT_EQ(transfer({.action = 'r', .kind = 'b', .unit = unit, .name = path("old.slc").string()}),
            "");
  EXPECT_TRUE(has_line(terminal_lines(), " (Reading pre-sim values from the old SLC file.)"));
  EXPECT_EQ(z.CSCALC[4], 'n');
  EXPECT_EQ(z.RDTXOR, (std::vector<char>{'r', 'c'}));
  EXPECT_EQ(sig(z.RDLNM[0]), "first read");
  // INT3 came from real data; AB, not calculated in the old run, is not read.
  EXPECT_EQ(fake_store().reals[1], expts);
  EXPECT_EQ(fake_store().ints[8][0], 16777216);
  EXPECT_EQ(fake_store().reals[5], std::vector<float>(6, -1.0f));
  close(unit);
}

// Reading the current SLC file leaves it at its end: appending after the
// read gives the same file as appending without it.
TEST_F(WorkFileTest, CurrentSlcFileStaysAppendable) {
  for (const char* name : {"with.slc", "without.slc"}) {
    slc_file(name);
    EXPECT_EQ(status_of({.NUCS = 10, .presim_pass = true}), "");
    if (std::string(name) == "with.slc") {
      EXPECT_EQ(transfer({.action = 'r', .kind = 'b', .unit = kvslc1().unit,
                          .name = path(name).string()}),
                "");
      EXPECT_TRUE(has_line(terminal_lines(), " (Reading pre-sim values from the current SLC file.)"));
    }
    kvpostsim1().pass1 = true;
    EXPECT_EQ(status_of({.selection = "none", .NUCS = 10}), "");
    kvpostsim1().pass1 = false;
    done(kvslc1().unit);
  }
  EXPECT_EQ(records_of(path("with.slc")), records_of(path("without.slc")));
}

TEST_F(WorkFileTest, Refusals) {
  const std::string nowhere = path("missing/run.uwk").string();
  struct Case {
    CoefficientTransfer t;
    const char* status;
    int internal;
  } cases[] = {
      {{.kind = 'x'}, "E-Unexpected CFHTP", 1},
      {{.action = 'w', .kind = 'b'}, "E-Should not be called here", 1},
      {{.action = 'x'}, "E-Unexpected ACT", 1},
      {{.action = 'w', .kind = 'u', .unit = 0, .name = nowhere}, "E-Unable to open UW file", 0},
  };
  for (Case& k : cases) {
    qxbas1().internal_error = 0;
    if (k.t.unit == 0 && k.t.name == nowhere) k.t.unit = new_unit();
    EXPECT_EQ(transfer(k.t), k.status);
    EXPECT_EQ(qxbas1().internal_error, k.internal) << k.status;
  }
  // The current SLC file gone before it is read again.
  const int32_t unit = slc_file();
  qxbas1().internal_error = 0;
  EXPECT_EQ(transfer({.action = 'r', .kind = 'b', .unit = unit, .name = path("gone.slc").string()}),
            "E-Unable to re-open current SLC file");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

}  // namespace
}  // namespace morvick::test
