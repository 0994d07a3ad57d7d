// The Environment file written and read back in both write types, and the
// start of a new Equations file with answers from a Stored-input file.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/creation_info.h"
#include "runenv/answers.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "solution/environment_file.h"
#include "tests/datafiles/record_files.h"
#include "tests/runenv/start_defaults.h"
#include "tests/solution/run_files_fixture.h"

namespace morvick::test {
namespace {

using Ints = std::vector<int32_t>;

// Gives a TextArray with one entry per value, in the order given. The width is that of an entry,
// not of the longest text, so "x" goes into an entry of 15 characters.
TextArray environment_texts(const std::vector<std::string>& values, std::size_t width) {
  TextArray t(values.size(), width);
  for (std::size_t i = 0; i < values.size(); ++i) t.assign(i, values[i]);
  return t;
}

// Writes e.en4 with WREN4 through write(), then reads it back with RDEN4 through read(). The
// member arrays describe one small model, and closure() wraps them, so a test can change single
// fields of the result before writing.
class EnvironmentFile : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    // With the echo of headers off, the round trip can expect an empty terminal after a read.
    QXSEHA("off", st);
  }
  // Variables x (3 components), y (1), z (2): x's components 1 and 3 are
  // exogenous, y is exogenous, z endogenous.
  TextArray names = environment_texts({"x", "y", "z"}, 15);
  // For each variable the exogenous and endogenous counts add up to its components: 3 = 2 + 1, 1 =
  // 1 + 0, 2 = 0 + 2. Positions are listed only for a variable that is split, here x with 1 and 3
  // against 2. The wholly exogenous y and the wholly endogenous z have no entry, and the zeros are
  // unused room.
  Ints counts{3, 1, 2}, exo{2, 1, 0}, endo{1, 0, 2}, exo_pos{1, 3, 0, 0}, endo_pos{2, 0, 0, 0};

  // The type sets the write type and also the form of the file: "ha" gives a Header Array file,
  // other texts a record file. One status runs through QXFLWT and WREN4 and is returned.
  Status write(const std::string& type, const EnvironmentClosure& c, bool with_xxwt = true) {
    Status st;
    qxbas1().environment_write_type = type;
    // A test may write more than once under this name, so what an earlier write left is removed
    // before the create.
    std::filesystem::remove(path("e.en4"));
    const int32_t u = create("e.en4", type == "ha");
    std::string wt = type;
    if (with_xxwt) QXFLWT("wr", u, wt, st);
    WREN4(u, "MODELNAM", 4, fixed("environment test", 60), c, st);
    close(u);
    return st;
  }
  // The lists have room for four positions, but nexo = 2 and nendo = 1 say how many are in use.
  // Three components are exogenous, yet nexo is 2 because y is not listed.
  EnvironmentClosure closure() {
    return {.nvars = 3, .names = names, .counts = counts, .exo_counts = exo, .endo_counts = endo,
            .dim_lists = 4, .nexo = 2, .exo_positions = exo_pos, .nendo = 1,
            .endo_positions = endo_pos};
  }
  // What RDEN4 fills in. The integers start at -1, a value the tests never write, so an untouched
  // entry can be told from a zero that was read. The room, 4 variables and 6 positions, is larger
  // than what was written.
  struct Read {
    std::string name = std::string(8, ' '), id = std::string(60, ' ');
    int32_t version = 0, nvars = 0, nexo = 0, nendo = 0;
    TextArray names = TextArray(4, 15);
    Ints counts = Ints(4, -1), exo = Ints(4, -1), endo = Ints(4, -1), exo_pos = Ints(6, -1),
         endo_pos = Ints(6, -1);
    Status st;
  };
  // The form must match the type given to write(). The default limit of 5 components lets x with
  // its 3 pass.
  Read read(bool header_array, int32_t largest_allowed = 5, bool echo = false) {
    Read r;
    const int32_t u = open_old("e.en4", header_array);
    RDEN4(u, r.name, r.version, r.id,
          {.dim_vars = 4, .dim_vars_name = "MMNVC", .largest_allowed = largest_allowed,
           .names = r.names, .counts = r.counts, .exo_counts = r.exo, .endo_counts = r.endo,
           .dim_lists = 6, .dim_lists_name = "MMLIST", .exo_positions = r.exo_pos,
           .endo_positions = r.endo_pos},
          r.nvars, r.nexo, r.nendo, echo, r.st);
    close(u);
    return r;
  }
};

TEST_F(EnvironmentFile, RoundTripInBothTypes) {
  struct Case {
    std::string type;
    bool with_xxwt;
  };
  // The last case leaves out the write type header, and the record file must read back just the
  // same.
  for (const Case& c : {Case{"ha", true}, Case{"4b", true}, Case{"4b", false}}) {
    SCOPED_TRACE(c.type + (c.with_xxwt ? "" : " without XXWT"));
    const Status w = write(c.type, closure(), c.with_xxwt);
    ASSERT_TRUE(w.blank()) << w << terminal_text();
    // Output from the writing is dropped here, so the last check of the loop sees only what the
    // read printed.
    clear_terminal();
    const Read r = read(c.type == "ha");
    ASSERT_TRUE(r.st.blank()) << r.st << terminal_text();
    EXPECT_EQ(r.name, "MODELNAM");
    EXPECT_EQ(r.version, 4);
    EXPECT_EQ(sig(r.id), "environment test");
    EXPECT_EQ(r.nvars, 3);
    EXPECT_EQ(sig(r.names[1]), "y");
    EXPECT_EQ(Ints(r.counts.begin(), r.counts.begin() + 3), counts);
    EXPECT_EQ(Ints(r.exo.begin(), r.exo.begin() + 3), exo);
    EXPECT_EQ(Ints(r.endo.begin(), r.endo.begin() + 3), endo);
    EXPECT_EQ(r.nexo, 2);
    EXPECT_EQ(Ints(r.exo_pos.begin(), r.exo_pos.begin() + 2), (Ints{1, 3}));
    EXPECT_EQ(r.nendo, 1);
    EXPECT_EQ(r.endo_pos[0], 2);
    EXPECT_TRUE(terminal_lines().empty()) << terminal_text();  // no echo asked for
  }
}

TEST_F(EnvironmentFile, EveryComponentExogenousAndFaults) {
  // All exogenous: ORND all zeros, both position lists empty.
  const Ints none{0, 0, 0};
  EnvironmentClosure all = closure();
  // The position arrays keep their old contents, but with nexo and nendo at 0 none of them count.
  all.exo_counts = counts;
  all.endo_counts = none;
  all.nexo = 0;
  all.nendo = 0;
  ASSERT_TRUE(write("ha", all).blank());
  Read r = read(true, 5, true);
  ASSERT_TRUE(r.st.blank()) << r.st;
  EXPECT_EQ(Ints(r.exo.begin(), r.exo.begin() + 3), counts);
  EXPECT_EQ(Ints(r.endo.begin(), r.endo.begin() + 3), none);
  EXPECT_EQ(r.nexo, 0);
  EXPECT_EQ(r.nendo, 0);
  EXPECT_TRUE(has_line(terminal_lines(), "  INFORMATION FROM THE OLD FILE IS AS FOLLOWS:"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  THE UNDERLYING MODEL IS 'MODELNAM'."))
      << terminal_text();

  // A variable with more components than allowed: nothing of the lists read.
  ASSERT_TRUE(write("4b", closure()).blank());
  // The limit is 2 and x has 3 components, so the read stops with the counts still at -1.
  r = read(false, 2);
  EXPECT_EQ(r.st, "E-MMCOMP too small");
  EXPECT_EQ(r.exo[0], -1);
  EXPECT_EQ(qxbas1().internal_error, 1);

  // An unknown write type writes nothing.
  EXPECT_EQ(write("xy", closure(), false), "E-Unexpected WriteType:xy");
  // The file exists because write() creates it before WREN4 refuses the type. No XXWT was asked
  // for, so it must be empty.
  EXPECT_EQ(file_bytes(path("e.en4")), "");
}

// KROPEQ asks for the file and the model's identity.
class NewEquationsFile : public StartedTest {
 protected:
  // The lines are used up in order, one for each question KROPEQ asks.
  void answers(const std::vector<std::string>& lines) {
    use_stored_input(temp_dir() / "run.sti", lines);
  }
  // Reserves a unit without opening a file on it; KROPEQ does the opening.
  int32_t unit() {
    Status st;
    std::string desc = "EQUATIONS";
    int32_t u = 0;
    QXUNI2("new", u, desc, st);
    return u;
  }
};

TEST_F(NewEquationsFile, NameAndModelIdentity) {
  QXSREC(false);
  const std::string base = (temp_dir() / "new").string();
  // In the order of the questions: file name without suffix, model name, version, identifier.
  // KROPEQ adds ".eq4" to the first.
  answers({base, "MYMODEL", "3", "my model's identifier"});
  std::string file(512, ' '), name(8, ' '), id(60, ' ');
  int32_t length = 0, version = 0;
  Status st;
  KROPEQ(unit(), ".eq4", file, length, name, version, id, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(sig(file), base + ".eq4");
  EXPECT_EQ(length, static_cast<int32_t>(base.size() + 4));
  EXPECT_TRUE(std::filesystem::exists(base + ".eq4"));
  // Seven letters are padded with a blank to the eight characters of a model name.
  EXPECT_EQ(name, "MYMODEL ");
  EXPECT_EQ(version, 3);
  EXPECT_EQ(sig(id), "my model's identifier");
  EXPECT_TRUE(has_line(terminal_lines(), "  Version is 3.")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   THE EQUATIONS FILE TO BE CREATED")) << terminal_text();
}

TEST_F(NewEquationsFile, UnwritableFolder) {
  // In recovery mode the user is asked whether to type another name.
  answers({(temp_dir() / "no-such-folder" / "new").string(), "n", "n"});
  std::string file(512, ' '), name(8, ' '), id(60, ' ');
  int32_t length = 0, version = 0;
  Status st;
  KROPEQ(unit(), ".eq4", file, length, name, version, id, st);
  EXPECT_EQ(st, "E-UNABLE TO OPEN THE NEW EQUATIONS FILE") << terminal_text();
}

}  // namespace
}  // namespace morvick::test
