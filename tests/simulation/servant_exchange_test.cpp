// The servant's job and set files and the output file that goes back to
// the master, on small fixture files written with our own record and
// Header Array writers.
#include "simulation/servant_exchange.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/run_sizes.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// What a fixture job file holds; an integer header can be given another
// value or left out.
struct JobContents {
  // write_job looks each integer record up here by its header, so changing a vector changes the
  // record's values and length, and a header that is erased writes no record. The values must
  // agree with what JobFileForEachAction expects: KSNT {2, 7}, for example, comes back as KSINT 2
  // and second_ksnt 7.
  std::map<std::string, std::vector<int32_t>> integers = {
      {"PSP1", {1}}, {"KSNT", {2, 7}}, {"CPDA", {0}}, {"LNZ1", {55}},
      {"NZBG", {3, 4, 5}}, {"US48", {1}}, {"P2L2", {1}}};
  std::string cmf = "/home/user/sim.cmf";
  std::vector<double> sidn = {0.25, 0.5, 0.75};
  // Four leading bytes and three doubles of eight make 28. The failure cases use 20, which has
  // room for two doubles, and 36, which leaves eight bytes too many.
  int64_t sidn_bytes = 4 + 24;  // another length breaks the record
  std::vector<float> msts = {1, 2, 3, 4, 5, 6};  // 3 rows x 2 columns
};

// Takes a new unit and opens the named file on it. It checks with EXPECT because a fatal ASSERT
// can't stand in a function that returns a value. The caller gives the unit back through
// close_unit.
int32_t open_unit(const std::string& name, std::string_view status_word, std::string_view type) {
  Status st;
  int32_t unit = 0;
  std::string desc = "TSTUN ";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  OPFLPN(unit, name, status_word, type, opened, st);
  EXPECT_TRUE(opened && st.blank()) << name << st.text();
  return unit;
}

// Closes with "keep", so that the file stays on disk for the routine under test, and then ends the
// unit.
void close_unit(int32_t unit) {
  Status st;
  CLSEQ(unit, "keep", st);
  QXUNIT("end", unit, st);
}

// Writes the records in the fixed order of the calls below, not in the sorted order of the map.
// The file is opened as "new", so a job file of an earlier case has to be removed first.
void write_job(const std::string& name, const JobContents& c) {
  const int32_t unit = open_unit(name, "new", "header");
  Status st;
  // The count comes from the vector, so a record is as long as its values. All the calls share st,
  // which is checked once at the end.
  const auto ints = [&](const std::string& header) {
    const auto it = c.integers.find(header);
    if (it == c.integers.end()) return;
    const int32_t n = static_cast<int32_t>(it->second.size());
    PUTIM(unit, header, it->second, n, 1, n, 1, "job value", st);
  };
  ints("PSP1");
  TextArray cmf(1, 512);
  cmf.assign(0, c.cmf);
  PUTCV(unit, "MCMF", cmf, 1, 1, 1, 512, "Master Command file", st);
  ints("KSNT");
  // SIDN is written as two raw records, its header and then its data, so that sidn_bytes can give
  // the data a wrong length on purpose.
  io::write_record(unit, {io::bytes_of("SIDN")});
  // Starting from blanks gives the four leading bytes their value and fills what the doubles don't
  // cover.
  std::vector<char> record(static_cast<std::size_t>(c.sidn_bytes), ' ');
  // A double is copied only if it fits whole: the three need 12, 20 and 28 bytes. With 20 bytes
  // the third is dropped; with 36 all three go in and the last eight bytes stay blank.
  for (std::size_t i = 0; i < 3 && 4 + 8 * (i + 1) <= record.size(); ++i)
    std::memcpy(record.data() + 4 + 8 * i, &c.sidn[i], 8);
  io::write_record(unit, {io::bytes_of(std::string_view(record.data(), record.size()))});
  ints("CPDA");
  ints("LNZ1");
  ints("NZBG");
  ints("US48");
  PUTRM(unit, "MSTS", c.msts, 3, 2, 3, 2, "cumulative results", st);
  ints("P2L2");
  // A failure here leaves write_job but not the test that called it, which goes on with the file
  // as it is.
  ASSERT_TRUE(st.blank()) << st.text();
  close_unit(unit);
}

// Sets up one process as the servant of calculation 2, with its files in the folder "s" of a
// temporary folder and tables just large enough for the small fixtures. Tests that need the
// master's side switch on the master flag themselves.
class ServantExchangeTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    // Comes before the folder "s" is made, because the tests name their files by relative paths.
    in_dir_.emplace(temp_dir());
    fs::create_directory("s");
    // The run environment as start-up leaves it.
    {
      Status st;
      int32_t unused = 0;
      QXUNIT("begin", unused, st);
      QXSEFO(false);
      QXSECI(false);
      QXSREC(true);
      QXSTLF(false);
      QXSCLF(false, false);
      QXSCMP(st);
      QXSEHA("off", st);
      ASSERT_TRUE(st.blank()) << st.text();
    }
    // The calculation number chooses the plane that KVWSLO writes; OutputRoundTrip sets it again
    // for each case.
    MSLAVE& m = mslave();
    m.servant = true;
    m.ThisSlaveKMSTSL = 2;
    Status st;
    QXFLFN("s", "servant-job.ms0", m.job_file, st);
    QXFLFN("s", "servant-set.ms0", m.set_file, st);
    QXFLFN("s", "servant-output", m.output_file, st);
    // Three result rows, one subtotal, three calculations.
    ZXINC5& z = zxinc5();
    // One result column and one subtotal column over three rows give 3 x 2 = 6 values for each
    // calculation. The tests rely on this 6 when they index MSTSOL, and MSTS in the job file has
    // the same shape.
    z.NSUBTO = 1;
    z.NMSTSL = 3;
    z.MBNCOL = 3;
    ZXINC5_ALLMNR(3, st);
    ZXINC5_ALL_MSTSOL(3, st);
    ASSERT_TRUE(st.blank()) << st.text();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the temporary folder is left before the base class
    // tears down.
    in_dir_.reset();
    MorvickTest::TearDown();
  }
  // SetUp leaves both echoes off. Tests switch them on before a call so that expect_echoes_on can
  // tell whether the routine gave them back as it found them.
  static void echoes_on() {
    Status st;
    QXSEHA("on", st);
    QXSEFO(true);
  }
  static void expect_echoes_on(const char* what) {
    Status st;
    std::string word(5, ' ');
    QXEHA(word, st);
    bool flag = false;
    QXEFO(flag, st);
    EXPECT_EQ(sig(word), "on") << what;
    EXPECT_TRUE(flag) << what;
  }

 private:
  std::optional<InTempDir> in_dir_;
};

// Runs the actions one after another on the same file and job. Fields that an action must not
// reach are checked for still being 0, which shows where its reading stops.
TEST_F(ServantExchangeTest, JobFileForEachAction) {
  write_job("s/servant-job.ms0", JobContents{});
  const std::string before = read_file("s/servant-job.ms0");
  echoes_on();
  Status st;
  ServantJob job;
  KVRJSL("psp1", 0, job, st);
  EXPECT_TRUE(job.MasterDoPostsimPass1);
  EXPECT_EQ(job.KSINT, 0) << "psp1 reads nothing else";
  KVRJSL("cmffile", 0, job, st);
  EXPECT_EQ(sig(mslave().master_cmf), "/home/user/sim.cmf");
  // The blanks after the word are part of the test: an action padded to eight characters must be
  // recognised like the short form.
  KVRJSL("ksint   ", 0, job, st);
  EXPECT_EQ(job.KSINT, 2);
  EXPECT_EQ(job.second_ksnt, 7);
  EXPECT_EQ(job.sidn, (std::array<double, 3>{0.25, 0.5, 0.75}));
  EXPECT_EQ(job.LNZ1, 0) << "ksint stops after SIDN";
  KVRJSL("rest", 3, job, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_EQ(job.LNZ1, 55);
  EXPECT_EQ(job.NZBG, (std::array<int32_t, 3>{3, 4, 5}));
  EXPECT_TRUE(job.USE48);
  EXPECT_FALSE(job.MasterCPDOAC);
  EXPECT_TRUE(ctx().part<KVPIV2LH2>().word1);
  // The six values are compared in storage order, so this also fails if rows and columns are
  // exchanged on the way.
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(std::vector<float>(z.CUMCOL.begin(), z.CUMCOL.begin() + 6),
            (std::vector<float>{1, 2, 3, 4, 5, 6}));
  expect_echoes_on("after every action");
  EXPECT_EQ(read_file("s/servant-job.ms0"), before) << "the job file is left as it was";
  // The declared form: "psp1" answers in the first character, "cmffile"
  // with the name.
  std::string answer(512, ' ');
  KVRJSL("psp1    ", answer, st);
  EXPECT_EQ(answer[0], 'y');
  KVRJSL("cmffile", answer, st);
  EXPECT_EQ(sig(answer), "/home/user/sim.cmf");
}

// Each case spoils one thing and checks the status, the trace line, the banner and the echoes,
// which must be on again after a failure too.
TEST_F(ServantExchangeTest, JobFileFailures) {
  struct Case {
    const char* what;
    std::string action;
    // A null function means that no job file is written at all.
    std::function<void(JobContents&)> change;
    std::string status;
    // True where a banner of percent signs is expected. That holds for unexpected values and an
    // unknown action, not for files that can't be opened or read.
    bool internal;
  };
  const std::vector<Case> cases = {
      {"psp1 value", "psp1", [](JobContents& c) { c.integers["PSP1"] = {2}; },
       "E-Unexpected integer value for MasterDoPostsimPass1", true},
      {"cpda value", "rest", [](JobContents& c) { c.integers["CPDA"] = {-1}; },
       "E-Unexpected integer value for MasterCPDOAC", true},
      {"use48 value", "rest", [](JobContents& c) { c.integers["US48"] = {3}; },
       "E-Unexpected value for USE48", true},
      {"p2l2 value", "rest", [](JobContents& c) { c.integers["P2L2"] = {9}; },
       "E-Unexpected value for PIV2LH2Valid", true},
      {"action", "other", [](JobContents&) {}, "E-Unexpected ACTION: other", true},
      {"short sidn", "ksint", [](JobContents& c) { c.sidn_bytes = 20; }, "E-Read error", false},
      {"long sidn", "ksint", [](JobContents& c) { c.sidn_bytes = 36; }, "E-Read error", false},
      {"no job file", "psp1", nullptr, "E-Unable to open Slave Job file", false},
  };
  for (const Case& c : cases) {
    fs::remove("s/servant-job.ms0");
    if (c.change) {
      JobContents contents;
      c.change(contents);
      write_job("s/servant-job.ms0", contents);
    }
    // Cleared after the job file is written, so that the lines examined below come from KVRJSL.
    clear_terminal();
    echoes_on();
    ServantJob job;
    Status st;
    KVRJSL(c.action, 3, job, st);
    EXPECT_EQ(st, c.status) << c.what;
    EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVRJSL)")) << c.what;
    bool banner = false;
    for (const std::string& l : terminal_lines())
      if (l.find("%%%%%%%%") != std::string::npos) banner = true;
    EXPECT_EQ(banner, c.internal) << c.what;
    expect_echoes_on(c.what);
  }
}

// A set file with two sets of 2 and 3 elements, a subset map of 3 entries.
void write_set_file(const std::string& name, int32_t stel_count) {
  // The records fit each other when stel_count is 5: sets of 2 and 3 elements start at 1 and 3,
  // and the map of 3 entries starts at 1 and ends before 4. A larger count lengthens STEL alone.
  const int32_t unit = open_unit(name, "new", "header");
  Status st;
  PUTIM(unit, "SSZ ", std::vector<int32_t>{2, 3}, 2, 1, 2, 1, "sizes", st);
  PUTIM(unit, "ELAD", std::vector<int32_t>{1, 3}, 2, 1, 2, 1, "starts", st);
  TextArray names(static_cast<std::size_t>(stel_count), 12);
  // Rows count from 0 and names from 1, so row 4 holds "e5".
  for (int32_t i = 0; i < stel_count; ++i) names.assign(static_cast<std::size_t>(i), "e" + std::to_string(i + 1));
  PUTCV(unit, "STEL", names, stel_count, 1, stel_count, 12, "elements", st);
  PUTIM(unit, "SSMP", std::vector<int32_t>{1, 2, 3}, 3, 1, 3, 1, "maps", st);
  PUTIM(unit, "SSIO", std::vector<int32_t>{0}, 1, 1, 1, 1, "offsets", st);
  PUTIM(unit, "SSMS", std::vector<int32_t>{1, 4}, 2, 1, 2, 1, "map starts", st);
  TextArray order(1, 1);
  order.assign(0, "c");
  PUTCV(unit, "RDTX", order, 1, 1, 1, 1, "read order", st);
  ASSERT_TRUE(st.blank()) << st.text();
  close_unit(unit);
}

TEST_F(ServantExchangeTest, SetFileFillsTheTables) {
  Status st;
  // Room for two sets, one subset and one read. The element store is asked for a single element,
  // so the five names of the file must make it grow.
  ZXINC5_ALLST('p', 2, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC1_ALLRD(1, st);
  ZXINC6_ALLSSM('p', 1, st);
  ZXINC3_ALLEL('p', 1, st);
  ASSERT_TRUE(st.blank()) << st.text();
  ZXINC5& z = zxinc5();
  // The set file written here has no record with these counts, so they are put in place before
  // KVRSSL runs.
  z.NUMST = 2;
  z.NUMSS = 1;
  zxinc1().NUMRD = 1;
  write_set_file("s/servant-set.ms0", 5);
  KVRSSL(st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_EQ(z.SSZ[0], 2);
  EXPECT_EQ(z.SSZ[1], 3);
  EXPECT_EQ(z.ELAD[1], 3);
  EXPECT_GE(zxinc3().MMEL, 5);
  EXPECT_EQ(sig(zxinc3().STEL[4]), "e5");
  EXPECT_EQ(zxinc6().SSMP[2], 3);
  EXPECT_EQ(kvtpsi().NSSMP, 3);
  EXPECT_EQ(z.SSIOS[0], 0);
  EXPECT_EQ(z.SSMPST[1], 4);
  EXPECT_EQ(zxinc1().RDTXOR[0], 'c');
  // Element names cut short: refused before the store grows for them.
  const int64_t grown = zxinc3().MMEL;
  write_set_file("s/servant-set.ms0", 400);
  // 400 names of 12 characters take 4800 bytes. Cutting 4000 off the end reaches back into them,
  // while the header still announces 400.
  fs::resize_file("s/servant-set.ms0", fs::file_size("s/servant-set.ms0") - 4000);
  st.clear();
  KVRSSL(st);
  EXPECT_EQ(st, "E-Slave Set file holds less than its headers say");
  EXPECT_EQ(zxinc3().MMEL, grown);
  // No set file.
  fs::remove("s/servant-set.ms0");
  // st still holds the error of the cut file and would hide the result of the next call.
  st.clear();
  KVRSSL(st);
  EXPECT_EQ(st, "E-Unable to open Slave Set file");
}

// One process plays both parts: it writes the output file as servant k, moves it, clears the
// arrays and reads it back as the master. The cases cover no complementarities and both copies,
// UCMEMUD6 for k = 2 and UCMEMUD7 for k = 3.
TEST_F(ServantExchangeTest, OutputRoundTrip) {
  struct Case {
    int32_t complementarities;
    int32_t k;
  };
  for (const Case& c : {Case{0, 2}, Case{2, 2}, Case{1, 3}}) {
    // The servant's plane k holds 10k + position.
    mslave().ThisSlaveKMSTSL = c.k;
    ZXINC5& z = zxinc5();
    // Plane k starts at 6(k - 1): for k = 2, elements 6 to 11 get 20 to 25; for k = 3, elements 12
    // to 17 get 30 to 35. Data read into the wrong plane would show.
    for (std::size_t i = 0; i < 6; ++i)
      z.MSTSOL[6 * static_cast<std::size_t>(c.k - 1) + i] = static_cast<float>(10 * c.k) + static_cast<float>(i);
    Status st;
    if (c.complementarities > 0) {
      static_cast<UpdatedValues&>(zxinc7()).DUCMEM = 2;
      // Allocated by the first case that needs it; the next one finds the arrays in place. The
      // casts name the base whose member is meant.
      if (!static_cast<UpdatedValuesByCalculation&>(zxinc7()).allocated) ZXINC7_ALLUCMEXTRAP(2, st);
      StoreArray<float>& copy = c.k == 2 ? zxinc7().UCMEMUD6 : zxinc7().UCMEMUD7;
      copy[0] = 7.5f;
      copy[1] = -1.25f;
    }
    KVWSLO(c.complementarities, st);
    ASSERT_TRUE(st.blank()) << st.text();
    const std::string bytes = read_file("s/servant-output");
    EXPECT_NE(bytes.find("MSTSOL results from slave"), std::string::npos);
    const std::string copy_name = c.k == 2 ? "UcmemUD6" : "UcmemUD7";
    // The UCMX record must be there exactly when there are complementarities.
    EXPECT_EQ(bytes.find("UCMX") != std::string::npos, c.complementarities > 0);
    EXPECT_EQ(bytes.find(copy_name + " results from servant") != std::string::npos,
              c.complementarities > 0);

    // The master reads it back into a cleared plane.
    MSLAVE& m = mslave();
    m.master = true;
    // The new name shows that KVRSLO goes by the name stored for calculation k.
    fs::rename("s/servant-output", "out");
    fassign(m.calculation_files[static_cast<std::size_t>(c.k - 1)].output_file, "out");
    // Zeroed so that the values found afterwards can only have come from the file.
    for (std::size_t i = 0; i < 6; ++i) z.MSTSOL[6 * static_cast<std::size_t>(c.k - 1) + i] = 0;
    if (c.complementarities > 0) {
      StoreArray<float>& copy = c.k == 2 ? zxinc7().UCMEMUD6 : zxinc7().UCMEMUD7;
      copy[0] = copy[1] = 0;
    }
    KVRSLO(c.k, c.complementarities, st);
    ASSERT_TRUE(st.blank()) << st.text();
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(z.MSTSOL[6 * static_cast<std::size_t>(c.k - 1) + i], static_cast<float>(10 * c.k) + static_cast<float>(i));
    if (c.complementarities > 0) {
      StoreArray<float>& copy = c.k == 2 ? zxinc7().UCMEMUD6 : zxinc7().UCMEMUD7;
      EXPECT_EQ(copy[0], 7.5f);
      EXPECT_EQ(copy[1], -1.25f);
    }
    fs::remove("out");
    KVRSLO(c.k, c.complementarities, st);
    EXPECT_EQ(st, "E-Unable to open Slave Output file");
  }
}

}  // namespace
}  // namespace morvick::test
