// The start of a simulation: the headers of the top of the Solution file,
// the set and subset headers, and KVSSIM's actions.
#include "solution/simulation_start.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "datafiles/real_finders.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "simulation/closure_shocks.h"
#include "tables/main_records.h"
#include "tables/solution_arrays.h"
#include "tests/runenv/start_defaults.h"
#include "tests/support/command_file_support.h"
#include "runenv/run_records.h"
#include "simulation/run_records.h"
#include "solution/shock_work_file.h"
#include "solution/verbal_description.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/simulation_records.h"
#include "tables/stores.h"
#include "tests/datafiles/record_files.h"
#include "tests/solution/run_files_fixture.h"

namespace morvick::test {
namespace {

using Ints = std::vector<int32_t>;
using Names = std::vector<std::string>;

// Holds at least one row, since the size is raised to 1 for an empty list; a list of five names
// gives five rows, each entry set to the given width.
TextArray start_texts(const Names& values, std::size_t width) {
  TextArray t(std::max<std::size_t>(values.size(), 1), width);
  for (std::size_t i = 0; i < values.size(); ++i) t.assign(i, values[i]);
  return t;
}

// The n integers of a 2I header on an open unit.
Ints ints_at(int32_t unit, const std::string& header, int32_t n) {
  // Filled with -7, a value none of the tests expects, so an entry that GETIVN leaves alone shows
  // up in the comparison. A failed read is reported here, but the vector is still returned.
  Ints v(static_cast<std::size_t>(n), -7);
  int32_t rows = 0, cols = 0;
  std::string long_name;
  Status st;
  GETIVN(unit, header, v, n, 1, rows, cols, long_name, st);
  EXPECT_TRUE(st.blank()) << header << ": " << st;
  return v;
}

// Variables x(COM) condensed %-change, y(REG) backsolved change, z a
// scalar "B", w(COM,REG) omitted, v a condensed scalar of type "n";
// sets COM(4), REG(3) and TIME(2), a post-simulation set; no subsets.
void fill_tables() {
  // The tables follow one another by position: entry i of each list below describes variable i in
  // the order x, y, z, w, v. A change to one list has to be carried through to the others.
  ZXINC1& z = zxinc1();
  z.NUMVC = 5;
  z.VCNAM = start_texts({"x", "y", "z", "w", "v"}, 15);
  z.VCNIND = {1, 1, 0, 2, 0, 0};
  // VCSTNP holds 1-based starts in VCSTN, and VCNIND says how many entries to take. For w the
  // start is 3 and the count 2, which gives sets 1 and 2, COM and REG. A scalar has count 0, so
  // its start is not used to pick a set.
  z.VCSTNP = {1, 2, 3, 3, 5};
  z.VCSTN = {1, 2, 1, 2};
  z.VCSTAT = {'c', 'b', 'B', 'o', 'c'};
  z.VCTP = {'p', 'c', 'p', 'p', 'n'};
  z.VCLB = start_texts({"prices", "quantities", "one", "rest", "scalar"}, 80);
  // Component counts are the products of the argument set sizes: x has 4, y has 3, w has 4 * 3 =
  // 12, and the scalars z and v have 1.
  z.NCP = {4, 3, 1, 12, 1};
  // Left blank here because KVSSIM works these letters out; TopSetsAndTheCndWorkFile checks the
  // result.
  z.SMND.assign(5, ' ');
  ZXINC5& s = zxinc5();
  s.MMNST = 3;
  s.NUMST = 3;
  s.STNM = start_texts({"COM", "REG", "TIME"}, 12);
  s.SSZ = {4, 3, 2};
  s.STLB = start_texts({"commodities", "regions", "years"}, 80);
  s.STIST = {0, 0, 1};
  s.STISTM = start_texts({"", "", "y"}, 6);
  s.STTP = {'n', 'n', 'i'};
  s.STELST = {'k', 'k', 'k'};
  // ELAD gives the 1-based place in STEL of a set's first element: COM takes 1 to 4, REG 5 to 7
  // and TIME 8 to 9, which makes up the 9 of MMEL.
  s.ELAD = {1, 5, 8};
  s.STPOSTSIM = {'n', 'n', 'y'};
  zxinc3().MMEL = 9;
  zxinc3().STEL = start_texts({"c1", "c2", "c3", "c4", "r1", "r2", "r3", "y1", "y2"}, 12);
  VERBAL_DESCRIPTION& d = verbal_description();
  // Three rows but only two in use, so a writer that goes by MMDES instead of NUMDES would add a
  // blank third line to VDSC.
  d.MMDES = 3;
  d.DESC = start_texts({"A first line", "A second line", ""}, 79);
  d.NUMDES = 2;
}

// Calls the writers directly on hand-made arrays, so the headers can be compared without a Command
// file. The arrays are members because top() builds its SolutionTop from them and a test may
// change the result before writing it.
class SolutionTopTest : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    // The echo is turned on so that the set header test can check that it is on again after the
    // writer has run.
    QXSEHA("on", st);
    fill_tables();
  }

  // The condensed and backsolved variables x, y, v (4, 3 and 1
  // components): x has components 1 and 3 shocked, v its one; y is
  // endogenous, so are x's 2 and 4; y and v are cumulatively retained.
  TextArray names = start_texts({"x", "y", "v"}, 15);
  Ints ncp{4, 3, 1};
  // A component list names components only for a variable that is partly in the group. x has 2 of
  // 4 exogenous, so 1 and 3 are listed; v has 1 of 1, so its count alone is enough.
  Ints exo{2, 0, 1}, exo_list{1, 3};
  // Complements the exogenous counts: 2 + 2 = 4 for x, 0 + 3 = 3 for y, 1 + 0 = 1 for v. y is
  // wholly endogenous and so adds nothing to the list.
  Ints endo{2, 3, 0}, endo_list{2, 4};
  Ints shocked{2, 0, 1}, sh_list{1, 3};
  // y and v are retained whole, 3 of 3 and 1 of 1, which is why top() passes an empty component
  // list with these counts.
  Ints cum{0, 3, 1};
  // One value per shocked component, in variable order: x1 gets 1.5, x3 gets -2 and v gets 10.
  std::vector<float> shocks{1.5f, -2.0f, 10.0f};

  // Members not named here, such as closure_analysis, cum_answer and subtotals, take their
  // defaults; tests that need other values set them on the returned object.
  SolutionTop top() const {
    return SolutionTop{.model_name = "morvtest", .version = 3, .model_id = "id of the model",
                       .nvar = 3, .names = names, .ncp = ncp,
                       .exogenous = {exo, exo_list}, .endogenous = {endo, endo_list},
                       .shocked = {shocked, sh_list}, .cumulative = {cum, {}},
                       .u_parameter = 0.1f, .shocks = shocks};
  }

  std::vector<std::string> written(const SolutionTop& t, const std::string& type,
                                   const std::string& name) {
    const int32_t unit = create(name);
    Status st;
    write_solution_top(unit, type, t, st);
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    // The unit is closed before headers_of opens the same file by its path, so the headers are
    // read from a finished file.
    close(unit);
    return headers_of(path(name));
  }

  Names strings_at(const std::filesystem::path& file, const std::string& header) {
    // Only the file name is handed to open_old, so the path given must lie in the fixture's own
    // folder.
    const int32_t unit = open_old(file.filename().string());
    // Room for 20 strings of 100 characters, more than the longest list and the widest text in
    // these tables. GETCVN reports the real count and length, which cut the result down below.
    TextArray t(20, 100);
    int32_t count = 0, length = 0;
    std::string long_name(70, ' ');
    Status st;
    GETCVN(unit, header, TextArraySpan(t.entry(0), 20, 100), 20, 1, count, length, long_name, st);
    EXPECT_TRUE(st.blank()) << header << ": " << st;
    close(unit);
    Names out;
    for (int32_t i = 0; i < count; ++i) {
      std::string v(t[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(length)));
      // For a string of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // string is erased and an empty one is stored.
      v.erase(v.find_last_not_of(' ') + 1);
      out.push_back(v);
    }
    return out;
  }

  Ints integers_at(const std::string& name, const std::string& header, int32_t n) {
    // Opened and closed on each call, so the headers of one file can be asked for in whatever
    // order a test likes.
    const int32_t unit = open_old(name);
    const Ints v = ints_at(unit, header, n);
    close(unit);
    return v;
  }
};

TEST_F(SolutionTopTest, HeadersInOrderWithTheirContents) {
  const std::vector<std::string> expected{
      "VCNM", "VCNI", "VCSP", "VCSN", "VCS0", "VCT0", "VCL0", "MODL", "VDSC",
      "VARS", "VNCP", "OREX", "OREL", "ORND", "ORNL", "UVAL", "SHCK", "SHCL",
      "PSHK", "SHOC", "CINA", "CMND", "CMNL", "PCUM"};
  // The whole list is compared, so an extra header fails the test as surely as a lost or misplaced
  // one.
  EXPECT_EQ(written(top(), "ha", "top.sl4"), expected);
  // "B" is written as "s"; the type letters as they are.
  EXPECT_EQ(strings_at(path("top.sl4"), "VCS0"), (Names{"c", "b", "s", "o", "c"}));
  EXPECT_EQ(strings_at(path("top.sl4"), "VCT0"), (Names{"p", "c", "p", "p", "n"}));
  EXPECT_EQ(strings_at(path("top.sl4"), "VDSC"), (Names{"A first line", "A second line"}));
  EXPECT_EQ(strings_at(path("top.sl4"), "VARS"), (Names{"x", "y", "v"}));
  // Start positions: 1 + the counts of the earlier variables, 0 for none.
  EXPECT_EQ(integers_at("top.sl4", "PSHK", 3), (Ints{1, 0, 3}));
  // x retains nothing and gets 0, y starts at 1, and v starts after the three components of y, at
  // 1 + 3 = 4.
  EXPECT_EQ(integers_at("top.sl4", "PCUM", 3), (Ints{0, 1, 4}));
  EXPECT_EQ(integers_at("top.sl4", "VCSN", 4), (Ints{1, 2, 1, 2}));
  EXPECT_EQ(strings_at(path("top.sl4"), "CINA"), (Names{"bn"}));

  // A closure analysis adds a zero cumulative solution.
  SolutionTop analysis = top();
  analysis.closure_analysis = true;
  std::vector<std::string> with_cums = expected;
  // CUMS comes after the headers of the ordinary top, so the expected list only needs it added at
  // the end.
  with_cums.push_back("CUMS");
  EXPECT_EQ(written(analysis, "ha", "analysis.sl4"), with_cums);
  const int32_t unit = open_old("analysis.sl4");
  // Four values, the sum of the cumulative counts 0 + 3 + 1. Starting from -1 shows that the zeros
  // come from the file.
  std::vector<float> cums(4, -1.0f);
  std::string long_name;
  Status st;
  GETRMC(unit, "CUMS", cums, 4, 1, 4, 1, long_name, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(cums, (std::vector<float>{0, 0, 0, 0}));
  close(unit);
}

TEST_F(SolutionTopTest, CumulativeAnswerHeader) {
  struct Case {
    char answer;
    int32_t subtotals;
    std::string cina;
  };
  // Of these four cases only the answer 'n' with no subtotals gives "yn"; with two subtotals the
  // same answer gives "bn", and so does 'y' with or without subtotals.
  for (const Case& c : {Case{'n', 0, "yn"}, Case{'n', 2, "bn"}, Case{'y', 0, "bn"},
                        Case{'y', 1, "bn"}}) {
    SolutionTop t = top();
    t.cum_answer = c.answer;
    t.subtotals = c.subtotals;
    written(t, "ha", "cina.sl4");
    EXPECT_EQ(strings_at(path("cina.sl4"), "CINA"), (Names{c.cina})) << c.answer << c.subtotals;
    // Removed at the end of a round because the next round creates a file of the same name.
    std::filesystem::remove(path("cina.sl4"));
  }
}

TEST_F(SolutionTopTest, OlderRecordForm) {
  written(top(), "4b", "top4b.sl4");
  const std::vector<std::string> records = records_of(path("top4b.sl4"));
  // Header records in order; the ones written only as Header Array
  // headers (PSHK, CINA) are absent.
  std::vector<std::string> headers;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A header is taken to be a record of exactly four bytes that is not blank. Short data records
    // can pass this test too, so the checks below look for presence and order and do not compare
    // the whole list.
    if (records[i].size() != 4 || records[i] == "    ") continue;
    headers.push_back(records[i]);
    // UVAL: a record of its own with the real.
    if (records[i] == "UVAL") {
      ASSERT_LT(i + 1, records.size());
      EXPECT_EQ(records[i + 1], le32f(0.1f));
      // The real after UVAL is itself four bytes long; stepping over it keeps it from being taken
      // for a header.
      ++i;
    }
  }
  for (const char* h : {"VCNM", "VCS0", "VDSC", "VARS", "OREX", "ORND", "UVAL", "SHCK", "SHOC",
                        "CMND", "PCUM"})
    EXPECT_NE(std::find(headers.begin(), headers.end(), h), headers.end()) << h;
  // CUMS is absent for another reason than the other two: top() does not ask for a closure
  // analysis.
  for (const char* h : {"PSHK", "CINA", "CUMS"})
    EXPECT_EQ(std::find(headers.begin(), headers.end(), h), headers.end()) << h;
  // Both names were shown to be present above, so comparing the iterators compares real positions
  // and not the end of the list.
  EXPECT_LT(std::find(headers.begin(), headers.end(), "UVAL"),
            std::find(headers.begin(), headers.end(), "SHCK"));
  EXPECT_LT(std::find(headers.begin(), headers.end(), "SHOC"),
            std::find(headers.begin(), headers.end(), "CMND"));
}

TEST_F(SolutionTopTest, Faults) {
  const int32_t unit = create("bad.sl4");
  Status st;
  write_solution_top(unit, "xx", top(), st);
  EXPECT_EQ(st, "E-Unexpected WriteType:xx");
  SolutionTop short_names = top();
  // names has three rows, so a count of four points past what is stored, and the writer has to
  // refuse it.
  short_names.nvar = 4;
  // Cleared so that the next message can only come from the second call.
  st.clear();
  write_solution_top(unit, "ha", short_names, st);
  EXPECT_EQ(st, "E-Storage smaller than its declared size");
  close(unit);
  // An empty file shows that both faults are found before the first record is written.
  EXPECT_TRUE(file_bytes(path("bad.sl4")).empty());
}

TEST_F(SolutionTopTest, SetHeadersWithAndWithoutThePostSimulationSets) {
  for (bool ignore : {false, true}) {
    // The second round creates the same file name again, so the file of the first round has to go;
    // in the first round there is nothing to remove.
    std::filesystem::remove(path("sets.sl4"));
    const int32_t unit = create("sets.sl4");
    Status st;
    write_solution_sets(unit, "ha", ignore, st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    const std::vector<std::string> h = headers_of(path("sets.sl4"));
    const std::vector<std::string> order{"STNM", "SSZ ", "STLB", "SIST", "STIM", "STEL",
                                         "SSLS", "SSMP"};
    std::size_t next = 0;
    // next moves on only when the header it is waiting for turns up. Other headers may stand in
    // between, but one out of order stops the count: if STLB came before SSZ, next would wait at
    // STLB and end short of the full size.
    for (const std::string& header : h)
      if (next < order.size() && header == order[next]) ++next;
    EXPECT_EQ(next, order.size()) << ::testing::PrintToString(h);
    // TIME is the one set marked 'y' in STPOSTSIM, so ignoring post-simulation sets leaves the
    // first two.
    const Names sets = ignore ? Names{"COM", "REG"} : Names{"COM", "REG", "TIME"};
    EXPECT_EQ(strings_at(path("sets.sl4"), "STNM"), sets);
    EXPECT_EQ(strings_at(path("sets.sl4"), "STIM").size(), sets.size());
    EXPECT_EQ(integers_at("sets.sl4", "SIST", ignore ? 2 : 3),
              (ignore ? Ints{0, 0} : Ints{0, 0, 1}));
  }
  // The echo of written headers is back.
  std::string echo(5, ' ');
  Status st;
  QXEHA(echo, st);
  EXPECT_EQ(echo.substr(0, 2), "on");
}

TEST_F(SolutionTopTest, ActionsAndWritingTwice) {
  // KVSSIM writes to the unit in slnun, so the file must be open and its unit stored there before
  // an action is run.
  kvun1().slnun = create("run.sl4");
  Status st;
  // An unknown action is refused by name, and the calls that follow show that it left nothing
  // marked as written.
  KVSSIM("most", false, 'y', {}, st);
  EXPECT_EQ(st, "E-Unexpected ACTION:most");

  // The accurate run of a complementarity simulation writes no top, but
  // the set headers all the same.
  cplog1().accurate_run = true;
  st.clear();
  KVSSIM("all", false, 'y', {}, st);
  EXPECT_TRUE(st.blank()) << st;
  KVSSIM("juststss", false, 'y', {}, st);
  EXPECT_TRUE(st.blank()) << st;
  // Read after both calls: the sets are marked as written and the top is not, which is the state
  // the repeats below start from.
  EXPECT_TRUE(solution_top_written().sets);
  EXPECT_FALSE(solution_top_written().top);
  // Switched off so that the refusals below belong to an ordinary run and not to the accurate one.
  cplog1().accurate_run = false;

  // Set headers again, alone or with the top.
  for (const char* action : {"juststss", "all"}) {
    // "all" is refused although no top was written: the set headers it would also write are
    // already on the file.
    st.clear();
    KVSSIM(action, false, 'y', {}, st);
    EXPECT_EQ(st, "E-Top of Solution file written twice") << action;
  }
  // A step redone in the approximate complementarity run.
  cplog1().approximate_run = true;
  cplog2().redoing_step = true;
  st.clear();
  // "notstss" leaves the sets out and no top exists yet, so the refusal here comes from the redone
  // step and not from writing twice.
  KVSSIM("notstss", false, 'y', {}, st);
  EXPECT_EQ(st, "E-Expect CPRDOS false here");
  close(kvun1().slnun);
  // Only the set headers were written, post-simulation set left out.
  const std::vector<std::string> h = headers_of(path("run.sl4"));
  ASSERT_FALSE(h.empty());
  // With STNM as the first header, nothing of the top can have come before the sets.
  EXPECT_EQ(h.front(), "STNM");
  EXPECT_EQ(strings_at(path("run.sl4"), "STNM"), (Names{"COM", "REG"}));
}

// The closure KVRESL leaves for the condensed variables x and v: x has
// components 1 and 3 exogenous and shocked, 2 and 4 endogenous; v is
// exogenous and shocked.  Extended to y (backsolved) it is the closure of
// SolutionTopTest.
void fill_closure() {
  // These arrays have one entry per condensed variable, so index 1 is v and not y. KVSSIM has to
  // bring them to the three-variable form that the expected headers use.
  ZXINC1& z = zxinc1();
  z.NUMCVC = 2;
  z.EXCMP = {2, 1};
  z.ENDCMP = {2, 0};
  z.SHCOMP = {2, 1};
  z.BVCNIN.assign(3, 0);
  // BVCSTN has four zero entries and DBVCSTN states that size, so the two must be changed
  // together.
  z.BVCSTN.assign(4, 0);
  z.DBVCSTN = 4;
  ZXINC5& s = zxinc5();
  // MMNLI is the declared length of the three lists, six; only the first two entries of each are
  // in use and the rest are zero. MMNSH does the same for the five places of SHOCK, where three
  // are used.
  s.MMNLI = 6;
  s.EXLST = {1, 3, 0, 0, 0, 0};
  s.ENDLST = {2, 4, 0, 0, 0, 0};
  s.SHLST = {1, 3, 0, 0, 0, 0};
  s.MMNSH = 5;
  s.SHOCK = {1.5f, -2.0f, 10.0f, 0.0f, 0.0f};
  // The counts agree with the arrays above: two entries in use in each component list and three
  // shocks.
  closure_counts() = ClosureCounts{2, 2, 2, 3};
  kvpf1().u_parameter = 0.1f;
}

// Runs KVSSIM as a whole, with its input from a Command file or from stored answers. Tests look at
// the files it leaves, the terminal lines and the shared records.
class SimulationStartTest : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    Status st;
    QXSCMP(st);
    QXSEHA("off", st);
    ASSERT_TRUE(st.blank()) << st;
    fill_tables();
    fill_closure();
    QXSREC(false);
    QXSCMF(true);
    // The CND work file is placed in the temporary folder. The name is stored at a fixed length of
    // 512, the form in which the record keeps it.
    kvmemwf().CDK_name = fixed(path("run.cnd").string(), 512);
  }
  std::filesystem::path path(const std::string& name) { return temp_dir() / name; }
  // Takes a new unit number, opens the file unformatted and marks the unit as a Header Array file.
  // Opening as new_file needs a name that is not yet in the folder, and close_file ends the use of
  // the unit.
  int32_t open_file(const std::string& name, io::OpenStatus status) {
    Status st;
    int32_t u = 0;
    std::string desc = "TESTER";
    QXUNI2("new", u, desc, st);
    io::OpenRequest how;
    how.status = status;
    how.form = io::Form::unformatted;
    EXPECT_EQ(io::open(u, path(name).string(), how), 0) << name;
    QXBAS1_SETQXISHAFILE(u, true, st);
    EXPECT_TRUE(st.blank()) << st;
    return u;
  }
  void close_file(int32_t u) {
    EXPECT_EQ(io::close(u), 0);
    Status st;
    QXUNIT("end", u, st);
  }
  Ints integers_at(const std::string& name, const std::string& header, int32_t n) {
    const int32_t u = open_file(name, io::OpenStatus::old_file);
    const Ints v = ints_at(u, header, n);
    close_file(u);
    return v;
  }
  // Answers from a Stored-input file holding lines.
  void stored_input(const std::vector<std::string>& lines) {
    use_stored_input(path("run.sti"), lines);
  }
  // KVSSIM "all" on a new Solution file run.sl4 with the Command file lines.
  Status start(const std::vector<std::string>& lines, const std::string& action = "all") {
    EXPECT_TRUE(read_lines(lines).blank());
    // Drops what reading the Command file printed, so wrote() finds only lines that came from
    // KVSSIM.
    clear_terminal();
    // Left open for the caller: a test closes the unit before it reads run.sl4 back, except where
    // KVSSIM has closed the file itself.
    kvun1().slnun = open_file("run.sl4", io::OpenStatus::new_file);
    // Declared ahead of the inputs and alive until KVSSIM returns, since the inputs are built on
    // it.
    const std::array<int32_t, 1> steps{4};
    const SimulationStartInputs in{.how = {.method = "euler", .nsim = 1, .steps = steps},
                                   .model_name = "morvtest", .version = 3,
                                   .model_id = "id of the model"};
    Status st;
    KVSSIM(action, false, 'y', in, st);
    return st;
  }
  bool wrote(const std::string& text) const {
    // Looks within single lines, so a text that the program splits over two terminal lines is not
    // found.
    for (const std::string& l : terminal_lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// Retains y whole and only component 4 of x, which gives the counts 1, 3 and 0 in the tests below.
const std::vector<std::string> kRun{"verbal description = A test run ;",
                                    "cumulatively-retained endogenous y x 4 ;"};

TEST_F(SimulationStartTest, TopSetsAndTheCndWorkFile) {
  const Status st = start(kRun);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  close_file(kvun1().slnun);
  EXPECT_TRUE(wrote(" CUMULATIVELY-RETAINED ENDOGENOUS")) << terminal_text();
  const std::vector<std::string> h = headers_of(path("run.sl4"));
  // The top, then the sets, then the variables' arguments.
  const std::vector<std::string> order{"VCNM", "MODL", "VDSC", "SHOC", "CINA", "CMND", "PCUM",
                                       "STNM", "SSMP", "VCNA", "VCST"};
  std::size_t next = 0;
  for (const std::string& header : h)
    if (next < order.size() && header == order[next]) ++next;
  EXPECT_EQ(next, order.size()) << ::testing::PrintToString(h);
  EXPECT_EQ(std::count(h.begin(), h.end(), "STNM"), 1);
  EXPECT_EQ(std::find(h.begin(), h.end(), "CUMS"), h.end());
  // One component of x, three of y, none of the exogenous v. The starts in PCUM follow from this:
  // 1, then 1 + 1 = 2, and 0 for v.
  EXPECT_EQ(integers_at("run.sl4", "CMND", 3), (Ints{1, 3, 0}));
  EXPECT_EQ(integers_at("run.sl4", "PCUM", 3), (Ints{1, 2, 0}));
  EXPECT_EQ(integers_at("run.sl4", "PSHK", 3), (Ints{1, 0, 3}));
  // ORND covers y as well, although fill_closure describes only x and v: the three endogenous
  // components of y are added.
  EXPECT_EQ(integers_at("run.sl4", "ORND", 3), (Ints{2, 3, 0}));
  // One multi-step calculation: no XAC-retained choice on the CND file.
  EXPECT_EQ(headers_of(path("run.cnd")), (std::vector<std::string>{"CMND", "CMNL"}));
  EXPECT_EQ(integers_at("run.cnd", "CMND", 3), (Ints{1, 3, 0}));
  EXPECT_TRUE(kvmemwf().CDK_on);
  EXPECT_FALSE(solution_top_written().slxr);
  EXPECT_TRUE(solution_top_written().top);
  EXPECT_TRUE(solution_top_written().sets);
  // SMND: x has endogenous components, v a shocked one; y is backsolved.
  EXPECT_EQ(std::string(zxinc1().SMND.begin(), zxinc1().SMND.end()), "ynnny");
  // Writing the top again.
  Status again;
  // The unit is closed by now, yet the call ends with the message about writing twice, so the
  // refusal does not depend on an open file.
  KVSSIM("notstss", false, 'y', {}, again);
  EXPECT_EQ(again, "E-Top of Solution file written twice");
}

TEST_F(SimulationStartTest, XacRetainedWithMoreThanOneCalculation) {
  // Two calculations are what brings the XAC-retained choice to the CND file; with one, as in the
  // test before, only CMND and CMNL are there.
  cpin1().user_calculations = 2;
  const Status st = start(kRun, "notstss");
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  close_file(kvun1().slnun);
  const std::vector<std::string> h = headers_of(path("run.sl4"));
  EXPECT_EQ(std::find(h.begin(), h.end(), "STNM"), h.end());
  EXPECT_FALSE(solution_top_written().sets);
  // Without a statement the endogenous components are taken.
  EXPECT_EQ(headers_of(path("run.cnd")),
            (std::vector<std::string>{"CMND", "CMNL", "SLXR", "SLXL"}));
  // Differs from the cumulative choice of kRun: both endogenous components of x are taken here,
  // not component 4 alone.
  EXPECT_EQ(integers_at("run.cnd", "SLXR", 3), (Ints{2, 3, 0}));
  EXPECT_TRUE(solution_top_written().slxr);
}

TEST_F(SimulationStartTest, AnalyseClosureEndsTheRun) {
  ctx().part<KVCLOSPLUSZEROS>().word1 = true;
  // Set beforehand so that finding it false afterwards shows that KVSSIM closed the file.
  kvlg1().solution_open = true;
  const Status st = start(kRun);
  EXPECT_EQ(st, "E-Solution contains closure and zero endogenous values");
  // The run ends with an "E-" status by design, so it must not be flagged as an internal error.
  EXPECT_FALSE(qxbas1().internal_error);
  EXPECT_FALSE(kvlg1().solution_open);
  EXPECT_TRUE(kvlg1().keep_solution);
  EXPECT_TRUE(wrote(R"(Have now completed the "simulation = analyse-closure ;" case.)"))
      << terminal_text();
  EXPECT_TRUE(wrote("Are about to end with a fatal error.")) << terminal_text();
  EXPECT_TRUE(wrote("files into Tracivon")) << terminal_text();
  EXPECT_TRUE(wrote(" Good luck with sorting out your closure problem!")) << terminal_text();
  // The file is closed and kept: CUMS (zeros) in the top, ANCL last.
  const std::vector<std::string> h = headers_of(path("run.sl4"));
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h.back(), "ANCL");
  EXPECT_NE(std::find(h.begin(), h.end(), "CUMS"), h.end());
  // The run stops before the CND work file is made.
  EXPECT_FALSE(std::filesystem::exists(path("run.cnd")));
  Status closing;
  // Only the unit is given up here. close_file would also call io::close and expect success, but
  // KVSSIM has already closed the file.
  QXUNIT("end", kvun1().slnun, closing);
}

TEST_F(SimulationStartTest, TerminalChoiceAndTypedDescription) {
  set_start_defaults();
  // Takes the choices from the answers and not from a Command file, which is also why start() is
  // not used.
  QXSCMF(false);
  // All endogenous components, then the description.
  stored_input({"a", "Typed at the terminal", "**end"});
  kvun1().slnun = open_file("run.sl4", io::OpenStatus::new_file);
  const std::array<int32_t, 1> steps{4};
  Status st;
  SimulationStartInputs in;
  in.how = {.method = "euler", .nsim = 1, .steps = steps};
  KVSSIM("notstss", false, 'n', in, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  close_file(kvun1().slnun);
  EXPECT_EQ(integers_at("run.sl4", "CMND", 3), (Ints{2, 3, 0}));
  const VERBAL_DESCRIPTION& d = verbal_description();
  ASSERT_GE(d.NUMDES, 1);
  // The text is 21 characters long; the rest of the row is padding and is left out of the
  // comparison.
  EXPECT_EQ(std::string(d.DESC[0]).substr(0, 21), "Typed at the terminal");
}

TEST_F(SimulationStartTest, ShocksReadAgainFromTheShockWorkFile) {
  // The shock work file's values replace those in SHOCK.
  const int32_t swk = open_file("run.swk", io::OpenStatus::new_file);
  // Only the condensed variables x and v appear, with 4 and 1 components, to match the closure
  // that fill_closure set up.
  const Ints ncp{4, 1}, exo{2, 1}, exo_list{1, 3}, endo{2, 0}, endo_list{2, 4}, shocked{2, 1},
      sh_list{1, 3};
  const std::vector<float> values{7.0f, 8.0f, 9.0f};
  Status st;
  write_shock_work_file(swk, {.ncp = ncp, .exogenous = {exo, exo_list},
                              .endogenous = {endo, endo_list}, .shocked = {shocked, sh_list},
                              .u_parameter = 0.1f, .shocks = values},
                        st);
  ASSERT_TRUE(st.blank()) << st;
  close_file(swk);
  kvun1().swkun = open_file("run.swk", io::OpenStatus::old_file);
  // Zeroed so that 7, 8 and 9 in the SHOC header can only have come from the work file.
  zxinc5().SHOCK.assign(5, 0.0f);
  EXPECT_TRUE(read_lines(kRun).blank());
  kvun1().slnun = open_file("run.sl4", io::OpenStatus::new_file);
  // The second argument is true here and false in the other calls; it makes KVSSIM take the shocks
  // from the unit in swkun.
  KVSSIM("all", true, 'y', {}, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  close_file(kvun1().slnun);
  close_file(kvun1().swkun);
  EXPECT_EQ(closure_counts().TSHOCK, 3);
  const int32_t u = open_file("run.sl4", io::OpenStatus::old_file);
  std::vector<float> shoc(3, -1.0f);
  std::string long_name;
  GETRMC(u, "SHOC", shoc, 3, 1, 3, 1, long_name, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(shoc, values);
  close_file(u);
}

TEST_F(SimulationStartTest, FaultsOfTheStart) {
  // The CND work file cannot be made.
  kvmemwf().CDK_name = fixed(path("no/such/folder/run.cnd").string(), 512);
  Status st = start(kRun);
  EXPECT_EQ(st, "E-Unable to open CND Work file");
  // After this fault the Solution file is still open, so the test closes it.
  close_file(kvun1().slnun);
  EXPECT_FALSE(kvmemwf().CDK_on);
}

// A policy-closure analysis against base files written with the top's
// own writer.  Current closure over x (4) and v (1): x1 and x3 shocked
// (1.5, -2), x2 and x4 exogenous, v exogenous: letters "sysy" + "y".
class PolicyClosureTest : public SimulationStartTest {
 protected:
  void SetUp() override {
    SimulationStartTest::SetUp();
    ZXINC1& z = zxinc1();
    z.CVCNCP = {4, 1};
    // Replaces the closure of the parent fixture: x and v are wholly exogenous, so their
    // components need no list, and only the shocked components 1 and 3 of x are listed.
    z.EXCMP = {4, 1};
    z.ENDCMP = {0, 0};
    z.SHCOMP = {2, 0};
    ZXINC5& s = zxinc5();
    s.SHLST = {1, 3, 0, 0, 0, 0};
    s.SHOCK = {1.5f, -2.0f, 0.0f, 0.0f, 0.0f};
    closure_counts() = ClosureCounts{0, 0, 2, 2};
  }
  // Describes a closure over x, y and v in that order, in the same counts-and-lists form as
  // SolutionTop. A list stays out of it when a variable is wholly in or out.
  struct Base {
    Ints exo, exo_list, endo, endo_list, shocked, shocked_list;
    std::vector<float> shocks;
  };
  void write_base(const std::string& name, const Base& b) {
    const int32_t u = open_file(name, io::OpenStatus::new_file);
    Status st;
    std::string wt = "ha";
    QXFLWT("wr", u, wt, st);
    const TextArray names = start_texts({"x", "y", "v"}, 15);
    const Ints ncp{4, 3, 1};
    const SolutionTop top{.model_name = "morvtest", .version = 3, .model_id = "id",
                          .nvar = 3, .names = names, .ncp = ncp,
                          .exogenous = {b.exo, b.exo_list}, .endogenous = {b.endo, b.endo_list},
                          .shocked = {b.shocked, b.shocked_list}, .cumulative = {b.endo, b.endo_list},
                          .shocks = b.shocks};
    write_solution_top(u, "ha", top, st);
    EXPECT_TRUE(st.blank()) << st;
    close_file(u);
  }
  // Base letters x "snyy", v "s"; and x "nyns", v "n".
  const Base base1{{3, 0, 1}, {1, 3, 4}, {1, 3, 0}, {2}, {1, 0, 1}, {1}, {4.0f, 9.0f}};
  // x has 2 and 4 exogenous, 1 and 3 endogenous and 4 shocked by 6; v is endogenous.
  const Base base2{{2, 0, 0}, {2, 4}, {2, 3, 1}, {1, 3}, {1, 0, 0}, {4}, {6.0f}};
};

TEST_F(PolicyClosureTest, NewShocksAgainstTheBaseClosure) {
  struct Case {
    const Base* base;
    Ints shcomp, shlst;
    std::vector<float> shock;
  };
  // s/s 333, y/n 111, s/y the current shock, y/y none, y/s the base shock;
  // s/n 222, y/y none, s/n 222, y/s the base shock, y/n 111.
  const Case cases[] = {
      {&base1, {3, 1}, {1, 2, 3}, {333.0f, 111.0f, -2.0f, 9.0f}},
      {&base2, {3, 1}, {1, 3, 4}, {222.0f, 222.0f, 6.0f, 111.0f}},
  };
  for (const Case& c : cases) {
    // policy_closure_shocks overwrites SHCOMP, SHLST and SHOCK in place, so the current closure
    // has to be set up afresh for the second base file.
    SetUp();
    write_base("base.sl4", *c.base);
    const int32_t u = open_file("base.sl4", io::OpenStatus::old_file);
    Status st;
    policy_closure_shocks(u, st);
    close_file(u);
    std::filesystem::remove(path("base.sl4"));
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(zxinc1().SHCOMP, c.shcomp);
    const ClosureCounts& n = closure_counts();
    // Only the part in use is compared. v is shocked whole and is not listed, so there are three
    // list entries against four shocks.
    EXPECT_EQ(Ints(zxinc5().SHLST.begin(), zxinc5().SHLST.begin() + n.nshlst), c.shlst);
    EXPECT_EQ(std::vector<float>(zxinc5().SHOCK.begin(), zxinc5().SHOCK.begin() + n.TSHOCK),
              c.shock);
  }
}

TEST_F(PolicyClosureTest, BaseFileThroughTheCommandFile) {
  ctx().part<KVANALPOLCLOSURE>().word1 = true;
  write_base("base.sl4", base1);
  // The Solution suffix given is replaced by the run's own.
  const Status st =
      start({"verbal description = A test run ;", "cumulatively-retained endogenous y ;",
             "base analyse-closure file = " + path("base.sl4").string() + " ;"});
  EXPECT_EQ(st, "E-Solution contains closure and zero endogenous values") << terminal_text();
  EXPECT_TRUE(
      wrote(R"(Have now completed the "simulation = policy-closure-analyse ;" case.)"))
      << terminal_text();
  // The new shocks reach the file: three on x and one on v as worked out for base1, with 0 put in
  // for the backsolved y.
  EXPECT_EQ(integers_at("run.sl4", "SHCK", 3), (Ints{3, 0, 1}));
  Status closing;
  QXUNIT("end", kvun1().slnun, closing);

  struct Case {
    std::vector<std::string> lines;
    const char* status;
    const char* line;
  };
  const Case faults[] = {
      {{"verbal description = A test run ;"}, "E-Base analyse-closure file not specified",
       " %% Expect statement of the form base analyse-closure file = * ;"},
      {{"base analyse-closure file = " + path("none.sl4").string() + " ;"},
       "E-Cannot open Base analyse-closure file", nullptr},
  };
  for (const Case& f : faults) {
    // Without this reset and the removal of run.sl4, the next start would meet the flags and the
    // file of the run before it.
    solution_top_written() = {};
    std::filesystem::remove(path("run.sl4"));
    // In recovery mode a name that does not open comes back unopened
    // (outside it the opener itself stops the run).
    QXSREC(f.line == nullptr);
    const Status fst = start(f.lines);
    EXPECT_EQ(fst, f.status);
    // A null line marks a case where only the status is checked.
    if (f.line != nullptr) {
      EXPECT_TRUE(wrote(f.line)) << terminal_text();
    }
    close_file(kvun1().slnun);
  }
}

TEST_F(PolicyClosureTest, BaseFileOfAnotherModel) {
  // One condensed variable fewer: the base file has x and y only.
  const int32_t u = open_file("other.sl4", io::OpenStatus::new_file);
  Status st;
  std::string wt = "ha";
  QXFLWT("wr", u, wt, st);
  // v is marked as omitted just while the base file is written, so the tables agree with the two
  // variables passed; the letter is put back before the comparison.
  zxinc1().VCSTAT[4] = 'o';
  const TextArray names = start_texts({"x", "y"}, 15);
  // Both variables lie wholly on one side of the closure, so the counts do the work and the
  // component lists stay empty.
  const Ints ncp{4, 3}, exo{4, 0}, endo{0, 3}, none{0, 0}, empty;
  write_solution_top(u, "ha",
                     SolutionTop{.model_name = "m", .version = 1, .model_id = "i", .nvar = 2,
                                 .names = names, .ncp = ncp, .exogenous = {exo, empty},
                                 .endogenous = {endo, empty}, .shocked = {none, empty},
                                 .cumulative = {none, empty}, .shocks = {}},
                     st);
  ASSERT_TRUE(st.blank()) << st;
  close_file(u);
  zxinc1().VCSTAT[4] = 'c';
  const int32_t in = open_file("other.sl4", io::OpenStatus::old_file);
  policy_closure_shocks(in, st);
  close_file(in);
  // The current tables have two condensed variables, x and v, against one in the base file.
  EXPECT_EQ(st, "E-KCVC/NUMCVC problem");
  EXPECT_TRUE(qxbas1().internal_error);

  // The same condensed variables, but y is not backsolved in the base.
  const int32_t u2 = open_file("nob.sl4", io::OpenStatus::new_file);
  st.clear();
  QXFLWT("wr", u2, wt, st);
  // Now the condensed variables agree and only y is taken out, so the check on their number passes
  // and the one on backsolved variables is reached.
  zxinc1().VCSTAT[1] = 'o';
  const TextArray xv = start_texts({"x", "v"}, 15);
  const Ints ncp2{4, 1}, exo2{4, 1}, none2{0, 0};
  write_solution_top(u2, "ha",
                     SolutionTop{.model_name = "m", .version = 1, .model_id = "i", .nvar = 2,
                                 .names = xv, .ncp = ncp2, .exogenous = {exo2, empty},
                                 .endogenous = {none2, empty}, .shocked = {none2, empty},
                                 .cumulative = {none2, empty}, .shocks = {}},
                     st);
  ASSERT_TRUE(st.blank()) << st;
  close_file(u2);
  zxinc1().VCSTAT[1] = 'b';
  const int32_t in2 = open_file("nob.sl4", io::OpenStatus::old_file);
  policy_closure_shocks(in2, st);
  close_file(in2);
  // One backsolved variable in the current tables against none in the base file.
  EXPECT_EQ(st, "E-KBVC/NUMBVC problem");
}

}  // namespace
}  // namespace morvick::test
