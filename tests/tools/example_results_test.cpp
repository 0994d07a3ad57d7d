// The example model's results written as the typical run writes them:
// every real result coefficient of the model, its tables loaded from the
// auxiliary files morvick-gen writes, goes through KVWCVVA "har" from a
// small fake store, and comes back through FGR7CESS as an RE array with
// its coefficient's name, its sets and their element names, its long name
// and its values.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmdfile/auxiliary_tables.h"
#include "datafiles/array_descriptions.h"
#include "datafiles/real_finders.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/units.h"
#include "statements/model_storage.h"
#include "statements/value_writers.h"
#include "tables/model_tables.h"
#include "tests/cmdfile/auxiliary_support.h"
#include "tests/programs/program_runs.h"
#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/model.h"

namespace morvick {
namespace {

// Values by one-based coefficient number, shared by the tests and stored_coefficient. The map
// outlives a single test, so the fixture clears it in both SetUp and TearDown.
std::map<int32_t, std::vector<float>>& store() {
  static std::map<int32_t, std::vector<float>> s;
  return s;
}

// The coefficient's extents from the set sizes.
std::array<int64_t, 7> extents_of(int32_t c, int& rank) {
  // Coefficient and set numbers are one-based, hence the - 1 at each index. CSSTNP[o] is where the
  // coefficient's run of set numbers starts in CSSTN: with a start of 4, argument k = 0 reads
  // CSSTN[3]. Extents past the rank stay 1, so callers can multiply all seven.
  const ZXINC1& z = zxinc1();
  const std::size_t o = static_cast<std::size_t>(c - 1);
  rank = z.CSNIND[o];
  std::array<int64_t, 7> e{1, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < rank; ++k) {
    const int32_t set = z.CSSTN[static_cast<std::size_t>(z.CSSTNP[o] - 1 + k)];
    e[static_cast<std::size_t>(k)] = zxinc5().SSZ[static_cast<std::size_t>(set - 1)];
  }
  return e;
}

// Stands in for the program's coefficient storage once SetUp installs it. Both view sets are
// emptied first, then one real view is filled, so a coefficient missing from the store gives an
// error and no stale view.
void stored_coefficient(int32_t c, RealViews& R, IntegerViews& I, Status& st) {
  R = RealViews{};
  I = IntegerViews{};
  const auto found = store().find(c);
  if (found == store().end()) return st.set("E-Unexpected CSNO");
  int rank = 0;
  const std::array<int64_t, 7> e = extents_of(c, rank);
  // The view goes in the slot of its rank: rank 3 in R[2], and a scalar, treated as one dimension
  // of extent 1, in R[0]. It is built on the vector's own data pointer, so that vector must not be
  // resized while the view is in use.
  R[static_cast<std::size_t>(std::max(rank, 1) - 1)] =
      View7<float>(found->second.data(), std::max(rank, 1), e);
}

// An RE array read back whole with its set and element information.
struct Result {
  std::vector<float> values;
  std::string long_name = std::string(70, ' ');
  test::SetInformation info;
};
// Reads the array at header on an open unit. Each extent in d must be at least 1, since their
// product sizes the buffer.
Result read_result(int32_t unit, std::string_view header, const std::array<int32_t, 7>& d,
                   Status& st) {
  Result r;
  int64_t n = 1;
  for (const int32_t x : d) n *= x;
  // The first test stores only positive values, so an element the reader leaves unfilled shows up
  // as -9.
  r.values.assign(static_cast<std::size_t>(n), -9.0f);
  test::SetInformation& s = r.info;
  const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1}, no_maps{};
  // The 7 and the 2000 are the lengths of set_names and stel in SetInformation; change them
  // together.
  FGR7CESS(unit, header, r.values, d, ones, d, no_maps, {}, {}, {}, {}, false, r.long_name, true,
           s.dim_check, s.acdim, s.coefficient, s.set_info, 7, s.set_names, s.first_arg,
           s.stelst, s.positions, s.elad, s.blocks_read, s.block_sizes, 2000, "MMEL", s.stel,
           s.tpstel, st);
  return r;
}

class ExampleResults : public test::AuxiliaryTest {
 protected:
  void SetUp() override {
    AuxiliaryTest::SetUp();
    std::string error;
    // The auxiliary files must exist before open_both, and the head read from them sizes the
    // tables that KVRXT1 then fills.
    ASSERT_TRUE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error)) << error;
    open_both();
    AuxiliaryHead head;
    ASSERT_TRUE(read_head(head).blank());
    ASSERT_TRUE(test::allocate_model_tables(head, 2, 200));
    Status st;
    std::string creation;
    int32_t nucs = 0;
    KVRXT1(axt, head, creation, nucs, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();

    // The sets read at run time get the example's sizes and names of their
    // own after the 19 names the model lists.
    const gen::DataSizes sizes = gen::kExamplePreset;
    // In the order of sets 5 to 8, which the loop below reaches as index 4 + k.
    const int32_t runtime[4] = {sizes.dreg, sizes.dcomm, sizes.reg, sizes.comm};
    const char* stems[4] = {"dr", "dc", "ar", "ac"};
    const std::vector<std::string> listed = gen::derive(gen::morvick_model()).STEL;
    const int32_t total = static_cast<int32_t>(listed.size()) + runtime[0] + runtime[1] +
                          runtime[2] + runtime[3];
    // The cast picks the allocated flag of the ElementNames part, and the letter passed depends on
    // it. The listed names are assigned again afterwards, so nothing relies on the old contents
    // surviving this call.
    ZXINC3_ALLEL(static_cast<ElementNames&>(zxinc3()).allocated ? 'd' : 'p', total, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& s = zxinc5();
    ZXINC3& e = zxinc3();
    for (std::size_t k = 0; k < listed.size(); ++k) e.STEL.assign(k, listed[k]);
    // One-based position of the next free name. With 19 listed names set 5 starts at 20, stored at
    // index 19, and each later set starts where the one before it ended.
    int32_t at = static_cast<int32_t>(listed.size()) + 1;
    for (int k = 0; k < 4; ++k) {
      const std::size_t set = static_cast<std::size_t>(4 + k);
      s.SSZ[set] = runtime[k];
      s.ELAD[set] = at;
      s.STELST[set] = 'k';
      for (int32_t i = 1; i <= runtime[k]; ++i) {
        e.STEL.assign(static_cast<std::size_t>(at++ - 1), std::string(stems[k]) + std::to_string(i));
      }
    }
    // The first four sets have their elements among the listed names, so they only need a size,
    // taken from SZUB, and a status.
    for (std::size_t set = 0; set < 4; ++set) {
      s.SSZ[set] = s.SZUB[set];
      s.STELST[set] = 'k';
    }
    model_storage_services().coefficient = &stored_coefficient;
    store().clear();
  }
  void TearDown() override {
    store().clear();
    AuxiliaryTest::TearDown();
  }
  // A Header Array file of the test's folder on a unit of the unit table.
  int32_t header_array(const std::string& name, io::OpenStatus status) {
    // The unit table hands out the number first, the file is opened on it, and only then is the
    // unit marked as a Header Array file. close() gives both back, the file before the table
    // entry.
    Status st;
    int32_t unit = 0;
    std::string desc = "RESULT";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = status;
    how.form = io::Form::unformatted;
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    QXBAS1_SETQXISHAFILE(unit, true, st);
    EXPECT_FALSE(st.failed());
    return unit;
  }
  int32_t create(const std::string& name) {
    return header_array(name, io::OpenStatus::new_file);
  }
  int32_t open_old(const std::string& name) {
    return header_array(name, io::OpenStatus::old_file);
  }
  void close(int32_t unit) {
    EXPECT_EQ(io::close(unit), 0);
    Status st;
    QXUNIT("end", unit, st);
  }
};

TEST_F(ExampleResults, EveryResultIsAnREArrayWithItsSetsAndLongName) {
  const gen::Model& model = gen::morvick_model();
  const int32_t unit = create("results.har");
  int written = 0;
  for (const gen::WriteDef& w : model.writes) {
    if (w.object <= 0) continue;  // set writes are not values
    int rank = 0;
    const std::array<int64_t, 7> ext = extents_of(w.object, rank);
    int64_t n = 1;
    for (const int64_t x : ext) n *= x;
    // The vector stays in the store after the write, because the second loop compares what was
    // read with it.
    std::vector<float>& v = store()[w.object];
    v.resize(static_cast<std::size_t>(n));
    // For coefficient 9 this gives 9, 9.25, 9.5 and so on, so misplaced elements differ from their
    // neighbours. Quarters are exact in a float at moderate sizes, which lets the test compare
    // with plain equality.
    for (int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = 0.25f * static_cast<float>(k) + static_cast<float>(w.object);
    const std::string label(zxinc1().CSLB[static_cast<std::size_t>(w.object - 1)].substr(0, 70));
    Status st;
    std::array<float, 1> none{};
    const std::array<int32_t, 7> zeros{};
    KVWCVVA("kv", "cs", w.object, false, "har", unit, w.header, label, false, false, 1, none, 1,
            false, zeros, zeros, false, 0, st);
    ASSERT_FALSE(st.failed()) << st << terminal_text();
    ++written;
  }
  // Guards against both loops passing with nothing written.
  EXPECT_EQ(written, 8);
  close(unit);

  for (const gen::WriteDef& w : model.writes) {
    if (w.object <= 0) continue;
    SCOPED_TRACE(w.header);
    const gen::CoefficientDef& c = model.coefficients[static_cast<std::size_t>(w.object - 1)];
    int rank = 0;
    const std::array<int64_t, 7> ext = extents_of(w.object, rank);
    std::array<int32_t, 7> d{};
    for (std::size_t k = 0; k < 7; ++k) d[k] = static_cast<int32_t>(ext[k]);
    // Opened afresh for each header, so no lookup depends on where the previous one left the file.
    const int32_t in = open_old("results.har");
    Status st;
    const Result r = read_result(in, w.header, d, st);
    // Closed before the assertion, so a failed read does not leave the unit open.
    close(in);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(r.values, store()[w.object]);
    EXPECT_EQ(sig(r.info.coefficient), c.name);
    EXPECT_EQ(sig(r.long_name), std::string_view(c.label).substr(0, 70));
    ASSERT_EQ(r.info.acdim, static_cast<int32_t>(c.sets.size()));
    for (int32_t k = 0; k < r.info.acdim; ++k) {
      const gen::SetDef& set = model.sets[static_cast<std::size_t>(c.sets[static_cast<std::size_t>(k)] - 1)];
      EXPECT_EQ(sig(r.info.set_names[static_cast<std::size_t>(k)]), set.name);
      // The last element of each argument's set, as the tables name it.
      const ZXINC5& s = zxinc5();
      const std::size_t si = static_cast<std::size_t>(c.sets[static_cast<std::size_t>(k)] - 1);
      // ELAD is a one-based start: with ELAD 20 and size 3 the last name is at index 20 - 1 + 3 -
      // 1 = 21.
      const std::string want(sig(zxinc3().STEL[static_cast<std::size_t>(s.ELAD[si] - 1 + s.SSZ[si] - 1)]));
      // The same offset from the file's own elad, since the names read back are numbered
      // separately from the model's tables.
      EXPECT_EQ(sig(r.info.stel[static_cast<std::size_t>(r.info.elad[static_cast<std::size_t>(k)] - 1 + s.SSZ[si] - 1)]), want);
    }
  }
}

// The same check on the files the built program writes from the tiny
// data set.
TEST_F(ExampleResults, ProgramWritesEveryResultAsAnREArray) {
  // The generator runs first because the program's run.cmf and input data come from it. Both are
  // separate processes, so the fixture's store plays no part and the values themselves are not
  // compared.
  const test::Outcome made =
      test::run_program(MORVICK_GEN_EXE, {"tiny", "--out", temp_dir().string()}, temp_dir());
  ASSERT_EQ(made.code, 0) << made.out;
  const test::Outcome run = test::run_program(MORVICK_EXE, {"-cmf", "run.cmf"}, temp_dir());
  ASSERT_EQ(run.code, 0) << run.out;
  const gen::Model& model = gen::morvick_model();
  for (const gen::WriteDef& w : model.writes) {
    if (w.object <= 0) continue;
    SCOPED_TRACE(w.header);
    const gen::CoefficientDef& c = model.coefficients[static_cast<std::size_t>(w.object - 1)];
    const std::string file =
        model.files[static_cast<std::size_t>(w.file - 1)].actual;  // aggdata.har, weights.har
    const int32_t in = open_old(file);
    Status st;
    char letter = ' ';
    int32_t ndim = 0;
    int64_t amount = 0;
    std::array<int32_t, 7> d{1, 1, 1, 1, 1, 1, 1};
    // The extents come from the header, because extents_of would give the sizes SetUp put in this
    // process's tables, not those of the data the program ran on.
    HAHMD7(in, w.header, true, true, false, 'r', letter, ndim, d, amount, st);
    ASSERT_FALSE(st.failed()) << st;
    // Keeps the element count in read_result from becoming zero when a dimension is reported as 0.
    for (int32_t& x : d) x = std::max(x, 1);
    const Result r = read_result(in, w.header, d, st);
    close(in);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(sig(r.info.coefficient), c.name);
    EXPECT_EQ(sig(r.long_name), std::string_view(c.label).substr(0, 70));
    ASSERT_EQ(r.info.acdim, static_cast<int32_t>(c.sets.size()));
    for (int32_t k = 0; k < r.info.acdim; ++k) {
      EXPECT_EQ(sig(r.info.set_names[static_cast<std::size_t>(k)]),
                model.sets[static_cast<std::size_t>(c.sets[static_cast<std::size_t>(k)] - 1)].name);
    }
  }
}

}  // namespace
}  // namespace morvick
