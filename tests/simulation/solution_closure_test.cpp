// The closure of an earlier Solution file (RDENSL) on Solution files
// written with our own Header Array writers: first with plain doubles of
// the description readers in their hooks, then through the real readers.
#include "simulation/solution_closure.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "solution/description_readers.h"
#include "solution/description_writers.h"
#include "tests/datafiles/record_files.h"

namespace morvick::test {
namespace {

// Each test writes a small Solution file, reopens it, runs RDENSL into presized buffers and checks
// the condensed variables, their exogenous and endogenous components, the status and some terminal
// lines. RDENSL reaches the description readers through the hooks in solution_file_services(),
// which SetUp installs again for each test, so a test may null one. The derived fixture lets the
// base SetUp run and then puts the real routines in place of the doubles. Both kinds of file
// describe variables a, b and c plus an omitted z, so the same endogenous components, 2 and 4 of
// a, are expected either way.
TextArray texts(const std::vector<std::string>& values, std::size_t width) {
  TextArray t(values.size(), width);
  for (std::size_t i = 0; i < values.size(); ++i) t.assign(i, values[i]);
  return t;
}

// Doubles of the description readers, as much as the closure needs.
void read_vars(int32_t unit, bool, std::string_view, int32_t dim, std::string_view,
               int32_t& largest, int32_t& nvars, TextArraySpan names, std::span<int32_t> counts,
               Status& st) {
  std::string long_name(70, ' ');
  int32_t length = 0;
  // dim is only the room in the arrays; the number of names found comes back in nvars and then
  // sets how many counts are asked of VNCP.
  GETCVN(unit, "VARS", names, dim, 1, nvars, length, long_name, st);
  if (st.failed()) return;
  GETIMC(unit, "VNCP", counts, dim, 1, nvars, 1, long_name, st);
  // Only the first nvars counts belong to this file, so the maximum stops there; for 4, 2, 3 it is
  // 4. At least one variable is required, since the result is dereferenced.
  largest = *std::max_element(counts.begin(), counts.begin() + nvars);
}
// Fixed answers, because solution_file writes no model record that could be read.
void read_model(int32_t, bool, std::string_view, std::string& name, int32_t& version,
                std::string& identifier, Status&) {
  fassign(name, "TESTMOD");
  version = 3;
  fassign(identifier, "the test model");
}
void show_model(int32_t, std::string_view name, int32_t version, std::string_view, Status& st) {
  QXTO2(R"(\n THE UNDERLYING MODEL IS '%t'.)", R"(\n  VERSION NUMBER IS %i)", name, "", version, 0,
        st);
}
// Turns a closure into its opposite by marking the listed components of each variable in work and
// collecting the unmarked ones. Components 4 and 3 with counts 2 and 3 and the list 1, 3 give
// opposite counts 2 and 0 and the list 2, 4. work must hold as many entries as the largest
// variable that is only partly listed.
void complement(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> counts,
                std::span<const int32_t> positions, int32_t, std::span<int32_t> comp_counts,
                int32_t& comp_length, std::span<int32_t> comp_positions, std::span<int32_t> work,
                Status&) {
  comp_length = 0;
  // q runs on through the list across variables and is not reset, since the entries of successive
  // variables follow one another.
  std::size_t q = 0;
  for (int32_t v = 0; v < nvar; ++v) {
    const int32_t n = vncp[static_cast<std::size_t>(v)], c = counts[static_cast<std::size_t>(v)];
    comp_counts[static_cast<std::size_t>(v)] = n - c;
    // A variable listed not at all or as a whole has no entries in either list, so q must not move
    // for it; its count alone tells the two cases apart.
    if (c == 0 || c == n) continue;
    // Marks left by the variable before would hide components of this one.
    std::fill(work.begin(), work.begin() + n, 0);
    for (int32_t k = 0; k < c; ++k) work[static_cast<std::size_t>(positions[q++] - 1)] = 1;
    for (int32_t k = 1; k <= n; ++k)
      if (work[static_cast<std::size_t>(k - 1)] == 0)
        comp_positions[static_cast<std::size_t>(comp_length++)] = k;
  }
}

class SolutionClosure : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    QXSEHA("off", st);
    solution_file_services().rdvars = &read_vars;
    solution_file_services().rmodel = &read_model;
    solution_file_services().tmodel = &show_model;
    solution_file_services().opptr = &complement;
  }
  // Variables a (condensed, 4 components), z (omitted), b (backsolved, 2)
  // and c (condensed, 3); exogenous: components 1 and 3 of a, all of c.
  int32_t solution_file(const std::string& type = "ha", std::vector<int32_t> orex = {2, 0, 3}) {
    Status st;
    std::filesystem::remove(path("old.sl4"));
    const int32_t unit = create("old.sl4");
    std::string wt(type);
    QXFLWT("wr", unit, wt, st);
    const TextArray vars = texts({"a", "b", "c"}, 15);
    PUTCV(unit, "VARS", vars, 3, 1, 3, 15, "Variables", st);
    const std::vector<int32_t> vncp{4, 2, 3};
    PUTIM(unit, "VNCP", vncp, 3, 1, 3, 1, "Components", st);
    // This list also holds the omitted z, so positions differ from those in VARS: c is third there
    // and fourth here. The status letters below follow this longer list.
    const TextArray all = texts({"a", "z", "b", "c"}, 15);
    PUTCV(unit, "VCNM", all, 4, 1, 4, 15, "All variables", st);
    const TextArray status = texts({"c", "o", "b", "c"}, 1);
    PUTCV(unit, "VCS0", status, 4, 1, 4, 1, "Status", st);
    PUTIM(unit, "OREX", orex, 3, 1, 3, 1, "Exogenous", st);
    // Both entries belong to a. All 3 components of c are exogenous, so c adds nothing to the
    // list.
    const std::vector<int32_t> list{1, 3};
    PUTIM(unit, "OREL", list, 2, 1, 2, 1, "LIST for Exogenous", st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return open_old("old.sl4");
  }
  // What RDENSL returns. The numbers start at -1 so that an entry left unwritten cannot pass for a
  // genuine 0, such as the endogenous count of c. The texts are presized to fixed widths.
  struct Closure {
    int32_t ncond = -1, version = 0, exo_nlist = -1, endo_nlist = -1;
    std::string model = std::string(8, ' '), identifier = std::string(60, ' ');
    TextArray names{4, 15};
    std::vector<int32_t> vncp = std::vector<int32_t>(4, -1), exo = std::vector<int32_t>(4, -1),
                         endo = std::vector<int32_t>(4, -1), exo_list = std::vector<int32_t>(8, -1),
                         endo_list = std::vector<int32_t>(8, -1), work = std::vector<int32_t>(8, 0);
    Status st;
  };
  // Closes the unit whatever the status, so a unit serves one read and each case needs a new file.
  // mmcomp can be lowered without shrinking the work array, which keeps 8 entries.
  Closure read(int32_t unit, bool count_only = false, int32_t mmcomp = 8) {
    Closure c;
    RDENSL(unit, count_only, c.ncond, mmcomp, c.work, c.model, c.version, c.identifier,
           TextArraySpan(c.names.entry(0), 4, 15), c.vncp, c.exo, c.endo, 8, "MMLIST", c.exo_nlist,
           c.exo_list, c.endo_nlist, c.endo_list, true, c.st);
    close(unit);
    return c;
  }
};

TEST_F(SolutionClosure, CondensedVariablesAndTheirClosure) {
  const Closure c = read(solution_file());
  ASSERT_TRUE(c.st.blank()) << c.st << terminal_text();
  EXPECT_EQ(c.ncond, 2);
  EXPECT_EQ(sig(c.names[0]), "a");
  EXPECT_EQ(sig(c.names[1]), "c");
  EXPECT_EQ(std::vector<int32_t>(c.vncp.begin(), c.vncp.begin() + 2), (std::vector<int32_t>{4, 3}));
  EXPECT_EQ(std::vector<int32_t>(c.exo.begin(), c.exo.begin() + 2), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(c.exo_nlist, 2);
  EXPECT_EQ(c.exo_list[1], 3);
  EXPECT_EQ(std::vector<int32_t>(c.endo.begin(), c.endo.begin() + 2), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(c.endo_nlist, 2);
  EXPECT_EQ(std::vector<int32_t>(c.endo_list.begin(), c.endo_list.begin() + 2),
            (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(sig(c.model), "TESTMOD");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  INFORMATION FROM THE OLD FILE IS AS FOLLOWS:"))
      << terminal_text();
}

TEST_F(SolutionClosure, CountOnlyAndFaults) {
  // The count alone: the model description is not read.
  solution_file_services().rmodel = nullptr;
  // With its hook null, a blank status shows that RDENSL did not need the model reader here.
  Closure c = read(solution_file(), true);
  EXPECT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.ncond, 2);
  solution_file_services().rmodel = &read_model;
  struct Case {
    std::string type;
    std::vector<int32_t> orex;
    int32_t mmcomp;
    const char* status;
  };
  // The second case gives the backsolved b exogenous components, and the third allows 3 components
  // where a has 4.
  const Case cases[] = {
      {"4b", {2, 0, 3}, 8, "E-Can only read HA Solution file"},
      {"ha", {2, 2, 3}, 8, "E-Expect EXCMPFile=0"},
      {"ha", {2, 0, 3}, 3, "E-MMCOMP too small"},
  };
  for (const Case& k : cases) {
    c = read(solution_file(k.type, k.orex), false, k.mmcomp);
    EXPECT_EQ(c.st, k.status) << k.status;
    EXPECT_TRUE(qxbas1().internal_error);
  }
  // Without the description readers the run stops at their placeholder.
  solution_file_services().rdvars = nullptr;
  c = read(solution_file());
  EXPECT_EQ(c.st, "E-Hook not installed: RDVARS");
}


// The same closure through the real description readers, on files whose
// model description the real writers wrote.
class SolutionClosureRealReaders : public SolutionClosure {
 protected:
  void SetUp() override {
    // The base must run first: it installs the doubles, which the assignment below then replaces.
    SolutionClosure::SetUp();
    solution_file_services() = {
        .rmodel = &RMODEL, .tmodel = &TMODEL, .rdvars = &RDVARS, .opptr = &OPPTR};
  }
  // The defaults make a good file; each fault case changes one field. The version is text because
  // it is stored as a line of the model record, which lets a case write a word there.
  struct File {
    int32_t name_length = 15;
    std::string version = "3";
    std::vector<int32_t> orel{1, 3};
  };
  int32_t written_file(const File& f) {
    Status st;
    std::filesystem::remove(path("real.sl4"));
    const int32_t unit = create("real.sl4");
    std::string wt = "ha";
    QXFLWT("wr", unit, wt, st);
    const TextArray modl = texts({"TESTMOD", f.version, "the test model"}, 60);
    PUTCV(unit, "MODL", modl, 3, 1, 3, 60, "Model", st);
    const std::vector<int32_t> vncp{4, 2, 3};
    // The real writer is used for width 15; another value leads to names 12 wide written directly,
    // to give the reader a width it must refuse.
    if (f.name_length == 15) {
      WRVARS(unit, "ha", 'b', 3, 3, texts({"a", "b", "c"}, 15), vncp, st);
    } else {
      PUTCV(unit, "VARS", texts({"a", "b", "c"}, 12), 3, 1, 3, 12, "Variables", st);
      PUTIM(unit, "VNCP", vncp, 3, 1, 3, 1, "Components", st);
    }
    PUTCV(unit, "VCNM", texts({"a", "z", "b", "c"}, 15), 4, 1, 4, 15, "All variables", st);
    PUTCV(unit, "VCS0", texts({"c", "o", "b", "c"}, 1), 4, 1, 4, 1, "Status", st);
    WRPTR(unit, "OREX", "ha", "Exogenous components (condensed+backsolved)", 3, 3,
          std::vector<int32_t>{2, 0, 3}, static_cast<int32_t>(f.orel.size()),
          static_cast<int32_t>(f.orel.size()), f.orel, st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return open_old("real.sl4");
  }
};

TEST_F(SolutionClosureRealReaders, ClosureIdentityAndFaults) {
  Closure c = read(written_file({}));
  ASSERT_TRUE(c.st.blank()) << c.st << terminal_text();
  // Compared with its trailing blank, as the model name fills a field of 8 characters.
  EXPECT_EQ(c.model, "TESTMOD ");
  EXPECT_EQ(c.version, 3);
  EXPECT_EQ(sig(c.identifier), "the test model");
  EXPECT_EQ(std::vector<int32_t>(c.endo.begin(), c.endo.begin() + 2), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(c.endo_nlist, 2);
  EXPECT_EQ(std::vector<int32_t>(c.endo_list.begin(), c.endo_list.begin() + 2),
            (std::vector<int32_t>{2, 4}));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  THE UNDERLYING MODEL IS 'TESTMOD'."))
      << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(), "   VERSION NUMBER IS 3")) << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(), "    IDENTIFIER IS 'the test model'"))
      << terminal_text();

  struct Case {
    File file;
    const char* status;
    int internal_error;
  };
  // In the last case the list 1, 1 names one distinct component for a count of 2, so 3 components
  // of a stay unlisted where 4 - 2 = 2 are due.
  const Case cases[] = {
      {{.name_length = 12}, "E-NCRead/LLVC problem", 1},
      {{.version = "three"}, "E-Problem getting model version number", 1},
      {{.orel = {1, 1}}, "E-addition check failed", 0},
  };
  for (const Case& k : cases) {
    // The flag outlasts a read, and the last case expects 0 after two that set it.
    qxbas1().internal_error = 0;
    c = read(written_file(k.file));
    EXPECT_EQ(c.st, k.status) << k.status;
    EXPECT_EQ(qxbas1().internal_error, k.internal_error) << k.status;
  }
}

}  // namespace
}  // namespace morvick::test
