// The "3t" action of xwrite and xdisplay statements: the records written,
// read back with the data-statement reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extra/read_write_display.h"
#include "formulas/token_records.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/positions.h"
#include "statements/data_statement_records.h"
#include "statements/statement_executor.h"
#include "tables/pass_flags.h"
#include "tables/stores.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

using Ints = std::vector<int32_t>;

// Sets: COM 1, IND 2 (in COM), PS 3, REG 4, RT 5, RT2 6, TI 7, U 8, FOOD
// 9; X over COM and REG, Y over COM and COM, Z over RT; v1 over COM.
class ActionTest : public test::ClauseTest {
 protected:
  // What one statement leaves behind at both stages: `w` is the checker's result, `d` is what was
  // read back from the file. `st` is the status of the last checking or compiling call, while
  // `read_status` belongs to the reader alone.
  struct Compiled {
    Status st;
    CheckedWrite w;
    std::string action;
    DataStatementRecords d;
    // Stays -1 when not even the head record could be read; otherwise 0 when the statement's
    // records were read back and 1 when the reader refused them. A test that expects a refusal
    // looks at `st` instead.
    int32_t read = -1;
    Status read_status;
    std::array<int32_t, 7> descriptors{};  // of a READ
  };
  // Checks the statement, then compiles its tokens. `between` runs after the checker and before
  // the compiler, so a test can change the tables to a state the checker did not see. The checking
  // must succeed without a report, so this helper does not suit statements that are refused at
  // checking.
  Compiled compile(const std::string& text, const std::function<void()>& between = {},
                   char postsim = 'n') {
    const std::string kind = text.substr(0, 2) == "xd" ? "ds" : "wr";
    statement(text, 2);
    richer_model();
    ZXINC5& z = zxinc5();
    // Index 1 is file 2, TXT, since the tables count from 0. These two settings come back as
    // `TXOO` and `separator` when a test writes to that text file.
    z.FLTOO.assign(1, "row");
    z.FLSPSP[1] = ',';
    Compiled c;
    bool eof = false;
    KRSRWD(kind, eof, c.w, c.st);
    EXPECT_EQ(reports(), 0) << text << "\n" << terminal_text();
    if (between) between();
    // The checker's status is dropped here, so that what the tests see in `st` comes from the
    // compiler alone.
    c.st = Status{};
    compile_tokens(kind, c, postsim);
    return c;
  }
  // Compiles `c.w` into a fresh EXS file, rewinds it and reads it back into `c`. It can be called
  // again on the same `Compiled`, for instance with other switches: each call opens a new unit and
  // overwrites the status.
  void compile_tokens(const std::string& kind, Compiled& c, char postsim,
                      const ActionSwitches& switches = {}) {
    const int32_t unit = open_exs();
    // Kept so that a test can rewind the same records and hand them on to the executor.
    exs = unit;
    // The subsets to search, as the statement's driver leaves them.
    extra_checking().NSSBFI = zxinc5().NUMSS;
    KRCD3T(unit, entry, kind, c.w, postsim, switches, c.descriptors, c.st);
    // A separate status for the rewind, so that an error reported by the compiler is still in
    // `c.st` for the test to examine.
    Status st;
    QXREW(unit, st);
    // The action's head record is a four-byte tag and a two-letter code. It must be read first,
    // because the data-statement reader starts at the record after it.
    char tag[4], code[2];
    if (io::read_record(unit, {io::bytes_into(tag), io::bytes_into(code)}) == 0) {
      c.action.assign(code, 2);
      // A statement refused after its head record leaves the rest unread.
      c.read = read_data_statement(unit, c.d, c.read_status) ? 0 : 1;
    }
  }
  // Opens a new unformatted sequential file for writing and returns its unit. The counter gives
  // each call in a test its own file name, so several units can be open at once without sharing a
  // file.
  int32_t open_exs() {
    std::string desc = "EXS   ";
    int32_t unit = 0;
    Status st;
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.access = io::Access::sequential;
    how.form = io::Form::unformatted;
    EXPECT_EQ(io::open(unit, (temp_dir() / ("exs" + std::to_string(++files))).string(), how), 0);
    return unit;
  }
  // Cuts one of the seven-place argument arrays down to the `NARG` places in use, so that
  // expectations list just the real arguments. `NARG` must lie within 0 to 7.
  static Ints sets(const DataStatementRecords& d, const std::array<int32_t, 7>& a) {
    return Ints(a.begin(), a.begin() + d.NARG);
  }
  int files = 0;
  // Tests that only inspect the records can keep this arbitrary number, which must come back as
  // `d.number`. A test that runs the statement has to set it to a real place in the table.
  int32_t entry = 77;  // the statement's entry in the statement table
  int32_t exs = 0;     // the EXS unit of the last compile
};

TEST_F(ActionTest, DisplayOfAWholeCoefficient) {
  const Compiled c = compile("xdisplay X ;");
  ASSERT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.action, "3t");
  ASSERT_EQ(c.read, 0);
  const DataStatementRecords& d = c.d;
  EXPECT_EQ(d.IGTYPE, "ds");
  EXPECT_EQ(d.number, 77);
  // The letter for a coefficient taken whole, 's'. Part of a coefficient gives 'c' or 'S',
  // depending on whether subset maps are needed.
  EXPECT_EQ(d.ACTP, 's');
  EXPECT_EQ(d.object, 1);
  EXPECT_EQ(sets(d, d.sets), (Ints{1, 4}));
  EXPECT_EQ(d.FLNO, 0);
  EXPECT_EQ(d.NWFLNO, -2456);
  EXPECT_EQ(d.record_form, '?');
  EXPECT_EQ(d.HEADER, "    ");
  EXPECT_EQ(d.updated_header, "    ");
  // Without a long name the length is 1, not 0, and the text is all blanks.
  EXPECT_EQ(d.long_name_length, 1);
  EXPECT_EQ(d.CSTP, 'r');
  EXPECT_EQ(d.CVNAME, fixed("X", 15));
  EXPECT_EQ(d.first_read, 'y');
  EXPECT_EQ(d.TXOO, "???");
  EXPECT_EQ(d.separator, ' ');
  EXPECT_EQ(d.READNO, 0);
  EXPECT_EQ(d.CSIUFM, ' ');
  EXPECT_EQ(d.label, std::string(80, ' '));
  EXPECT_EQ(d.postsim, 'n');
  EXPECT_EQ(d.long_name, std::string(70, ' '));
  // Labelling.
  EXPECT_EQ(compile("xdisplay X #Sales by region# ;").d.label, fixed("Sales by region", 80));
}

TEST_F(ActionTest, WritesToFiles) {
  Compiled c = compile(R"(xwrite X to file OUT header "ABCD" longname "0123456789" ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "wr");
  EXPECT_EQ(c.d.FLNO, 1);
  // For a write to a file, both file fields hold the logical file number: 1 for OUT here and 2 for
  // TXT below. Writes to the terminal put -1 in both.
  EXPECT_EQ(c.d.NWFLNO, 1);
  EXPECT_EQ(c.d.record_form, 'h');
  EXPECT_EQ(c.d.HEADER, "ABCD");
  EXPECT_EQ(c.d.updated_header, "ABCD");
  EXPECT_EQ(c.d.long_name_length, 10);
  EXPECT_EQ(c.d.long_name, fixed("0123456789", 70));
  c = compile("xwrite X to file TXT ;");
  ASSERT_EQ(c.read, 0) << c.st;
  // The form follows the kind of file: 'h' for the header file above, 't' for this text file and
  // also for the terminal. A text file takes no header, so that field stays blank.
  EXPECT_EQ(c.d.record_form, 't');
  EXPECT_EQ(c.d.FLNO, 2);
  EXPECT_EQ(c.d.HEADER, "    ");
  EXPECT_EQ(c.d.long_name_length, 1);
  EXPECT_EQ(c.d.long_name, std::string(70, ' '));
  EXPECT_EQ(c.d.TXOO, "row");
  EXPECT_EQ(c.d.separator, ',');
  c = compile("xwrite X to terminal ;");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.FLNO, -1);
  EXPECT_EQ(c.d.NWFLNO, -1);
  EXPECT_EQ(c.d.record_form, 't');
}

TEST_F(ActionTest, ComplexitiesAndSubsetMaps) {
  // Every index over its declared set.
  Compiled c = compile(R"(xwrite (all,c,COM) (all,r,REG) X(c,r) to file OUT header "ABCD" ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.ACTP, 'c');
  // `IEINT` holds 0 for an argument that is an index and the element's position for one that is a
  // fixed element. Two indices therefore give {0, 0}, while "c3" with an index over REG gives {3,
  // 0}.
  EXPECT_EQ(sets(c.d, c.d.IEINT), (Ints{0, 0}));
  EXPECT_FALSE(c.d.file_flag);
  // An element of the declared set.
  c = compile(R"(xwrite (all,r,REG) X("c3",r) to terminal ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.ACTP, 'c');
  EXPECT_EQ(sets(c.d, c.d.IEINT), (Ints{3, 0}));
  // An index over a subset.
  c = compile("xwrite (all,i,IND) (all,r,REG) X(i,r) to terminal ;");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.ACTP, 'S');
  EXPECT_EQ(sets(c.d, c.d.IEINT), (Ints{0, 0}));
  // `data_sets` has the sets actually ranged over, IND (2) and REG (4). `NSSMAP` counts the subset
  // steps from each up to the declared set: one from IND to COM and none for REG. `entries_read`
  // names the subset-table entries for those steps, here entry 1.
  EXPECT_EQ(sets(c.d, c.d.data_sets), (Ints{2, 4}));
  EXPECT_EQ(sets(c.d, c.d.NSSMAP), (Ints{1, 0}));
  EXPECT_EQ(c.d.entries_read, (Ints{1}));
  // Two steps, nearest first: SUB (set 10) in IND in COM.
  // SUB below IND, declared before the checking.
  statement("xwrite (all,s,SUB) (all,r,REG) X(s,r) to terminal ;", 2);
  richer_model();
  ZXINC5& z = zxinc5();
  z.STNM.assign(9, "SUB");
  z.STTP[9] = 'n';
  z.STELST[9] = 'f';
  z.STPOSTSIM[9] = 'n';
  z.NUMST = 10;
  // Subset entry 2 at index 1: set 10 (SUB) lies in set 2 (IND). Entry 1 already puts IND in COM,
  // so the way from SUB to COM takes two steps.
  z.SSLTSN[1] = 10;
  z.SSBGSN[1] = 2;
  z.SSPOSTSIM[1] = 'n';
  z.NUMSS = 2;
  Compiled two;
  bool eof = false;
  KRSRWD("wr", eof, two.w, two.st);
  ASSERT_EQ(reports(), 0) << terminal_text();
  compile_tokens("wr", two, 'n');
  ASSERT_EQ(two.read, 0) << two.st;
  EXPECT_EQ(sets(two.d, two.d.NSSMAP), (Ints{2, 0}));
  // The entries stand in the order of the climb: entry 2 leads from SUB to IND, then entry 1 from
  // IND to COM.
  EXPECT_EQ(two.d.entries_read, (Ints{2, 1}));
  // An intertemporal quantifier set: the steps negated.
  c = compile("xwrite (all,i,IND) (all,r,REG) X(i,r) to terminal ;",
              [] { zxinc5().STTP[1] = 'i'; });
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(sets(c.d, c.d.NSSMAP), (Ints{-1, 0}));
}

TEST_F(ActionTest, ElementsOfRunTimeSets) {
  // The one-element set made for the element becomes an index over it.
  Compiled c = compile(R"(xwrite Z("pork") to terminal ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.ACTP, 'S');
  // The element does not appear as a position here: `IEINT` is 0, as for an index, and the new set
  // 10 takes its place in `data_sets`. Subset entry 2, made along with that set, gives the one
  // step up to RT.
  EXPECT_EQ(sets(c.d, c.d.IEINT), (Ints{0}));
  EXPECT_EQ(sets(c.d, c.d.data_sets), (Ints{10}));
  EXPECT_EQ(sets(c.d, c.d.NSSMAP), (Ints{1}));
  EXPECT_EQ(c.d.entries_read, (Ints{2}));
  // A set of two elements cannot stand for one.
  c = compile(R"(xwrite Z("pork") to terminal ;)", [] { zxinc5().SZUB[9] = 2; });
  EXPECT_EQ(c.st.significant(), "E - KRSCEN check failed");
  // Here the size is right but entry 2 now places the new set in set 6, RT2, whereas Z is declared
  // over set 5, RT. The compiler therefore finds no link to the argument's own set.
  c = compile(R"(xwrite Z("pork") to terminal ;)", [] { zxinc5().SSBGSN[1] = 6; });
  EXPECT_EQ(c.st.significant(), "E - KRSCEN check - not a subset");
}

TEST_F(ActionTest, SetsAndAllSets) {
  Compiled c = compile(R"(xwrite (set) REG to file OUT header "REGS" ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  // A set is recorded as its number negated, so REG, set 4, gives -4. It has no arguments, hence
  // `NARG` of 0.
  EXPECT_EQ(c.d.object, -4);
  EXPECT_EQ(c.d.NARG, 0);
  EXPECT_EQ(c.d.CSTP, 's');
  EXPECT_EQ(c.d.CVNAME, fixed("REG", 15));
  EXPECT_EQ(c.d.TXOO, "???");
  EXPECT_EQ(c.d.CSIUFM, 'n');
  c = compile(R"(xwrite (allsets) to file OUT ;)");
  ASSERT_EQ(c.read, 0) << c.st;
  // All sets together are recorded as -1, which is also what negating the number of set 1 would
  // give. The letter in `CSTP` tells the two apart: 'S' for all sets, 's' for a single one.
  EXPECT_EQ(c.d.object, -1);
  EXPECT_EQ(c.d.HEADER, "xXaS");
  EXPECT_EQ(c.d.updated_header, "xXaS");
  EXPECT_EQ(c.d.CSTP, 'S');
  EXPECT_EQ(c.d.CVNAME, std::string(15, ' '));
  // The set COM, number 1, is not all sets.
  c = compile(R"(xwrite (set) COM to file OUT header "COMS" ;)");
  EXPECT_EQ(c.d.CSTP, 's');
  EXPECT_EQ(c.d.CVNAME, fixed("COM", 15));
}

// The action runs in the data-statement executor: a WRITE of a set to the
// terminal, compiled here and carried out by KVSCRS in the preliminary
// pass, where terminal writes run; its records are consumed exactly.
TEST_F(ActionTest, TerminalWriteOfASetRunsThroughTheExecutor) {
  // The executor looks the statement up in the run's tables, so the entry must be 1, the one whose
  // flag `DOIG[0]` is set below. The default of 77 would not match.
  entry = 1;
  const Compiled c = compile(R"(xwrite (set) REG to terminal ;)");
  ASSERT_EQ(c.read, 0) << c.st << c.read_status;
  // The run's tables: the statement runs, REG's elements are known.
  ZXINC5& z = zxinc5();
  z.DOIG[0] = 'y';
  // Index 3 is set 4, REG. Its elements count as known from here on, and their names go into the
  // element store at positions 6 and 7.
  z.STELST[3] = 'k';
  ZXINC3& e = zxinc3();
  Status st;
  ZXINC3_ALLEL('p', 10, st);
  ASSERT_TRUE(st.blank()) << st;
  e.STEL.assign(6, "r1");
  e.STEL.assign(7, "r2");
  // `compile` has already read the records to their end. They are rewound, and the head record is
  // read off again, because `KVSCRS` is called with the unit standing just after it.
  QXREW(exs, st);
  char tag[4], code[2];
  ASSERT_EQ(io::read_record(exs, {io::bytes_into(tag), io::bytes_into(code)}), 0);
  ASSERT_EQ(std::string(code, 2), "3t");
  kvprei().running = true;
  DataStatementRun run;
  run.pass = 0;
  bool wrote = false;
  int32_t number = 0;
  clear_terminal();
  KVSCRS("kv", 1, exs, run, wrote, number, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(says("! Elements of the set 'REG'")) << terminal_text();
  EXPECT_TRUE(says("r1")) << terminal_text();
  EXPECT_TRUE(says("r2")) << terminal_text();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(number, 1);
  int64_t length = 0;
  EXPECT_NE(io::peek_record_length(exs, length), 0);  // nothing left
  // The flag is shared by the whole process and not owned by this fixture, so it is put back for
  // the tests that follow.
  kvprei().running = false;
}

TEST_F(ActionTest, SetMappings) {
  // Index 2 is coefficient 3, Z. The mapping's domain RT (5) and codomain COM (1) are set only
  // after the checking, so Z is checked as a plain coefficient and compiled as a mapping. The
  // statement type then becomes "wm" although "wr" was asked for.
  const auto mapping = [] {
    ZXINC1& k = zxinc1();
    k.CSMPDM[2] = 5;
    k.CSMPCD[2] = 1;
  };
  statement("x");
  Compiled c = compile("xwrite Z to terminal ;", mapping);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "wm");
  EXPECT_EQ(c.d.mapping_form, 'i');
  EXPECT_EQ(c.d.mapping_name, fixed("Z", 12));
  EXPECT_EQ(c.d.domain, 5);
  EXPECT_EQ(c.d.codomain, 1);
  EXPECT_EQ(c.d.mapping_long_name_length, 1);
}

TEST_F(ActionTest, Variables) {
  // Displayed with an argument list and no quantifiers: "vv".
  Compiled c = compile(R"(xdisplay (postsim) v1("c2") ;)", [] { zxinc1().VCSTAT[0] = 'c'; });
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.object, -1);
  EXPECT_EQ(c.d.CSTP, 'r');
  EXPECT_FALSE(c.d.variable);
  EXPECT_EQ(c.d.ACTP, 'c');
  // The letter comes from the argument passed to `compile`, here the default 'n', and not from the
  // word "postsim" in the statement's text. The next case passes 'y' and gets 'y' back.
  EXPECT_EQ(c.d.postsim, 'n');
  c = compile("xwrite (postsim) v1 to terminal ;", [] { zxinc1().VCSTAT[0] = 'b'; }, 'y');
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_TRUE(c.d.variable);
  EXPECT_EQ(c.d.object, 1);
  EXPECT_EQ(c.d.postsim, 'y');
  // Substituted out.
  c = compile("xdisplay (postsim) v1 ;", [] { zxinc1().VCSTAT[0] = 's'; });
  EXPECT_EQ(c.st.significant(), "E-Cannot write subbed out variable");
  EXPECT_TRUE(says(R"( %% Sorry, cannot write or display values of variable "v1")"));
  EXPECT_TRUE(says("  since it has been substituted out of the model."));
  // The head record is already in the file when the variable is refused, so the action code can
  // still be read although the statement failed.
  EXPECT_EQ(c.action, "3t");
}

// Token records written by hand, for what the checker never gives.
class HandTokenTest : public ActionTest {
 protected:
  // Appends one token after the last record in use. A token may take more than one record, so the
  // count moves on by the number `KRTTK1` reports and not by one.
  void put(std::string_view type, int32_t value, std::string_view text = " ") {
    ExtraChecking& x = extra_checking();
    int32_t used = 0;
    Status st;
    KRTTK1(0, TokenArray(x.records, "MMREC"), x.NREC + 1, type, value, text, used, st);
    ASSERT_TRUE(st.blank()) << st;
    x.NREC += used;
  }
  // Compiles all records put so far, as if the checker had produced them. The range starts at
  // record 1, so the token store must have been started afresh before the first `put`.
  Compiled run(const std::string& kind) {
    Compiled c;
    c.w.first_record = 1;
    c.w.last_record = extra_checking().NREC;
    compile_tokens(kind, c, 'n');
    return c;
  }
  // The statement "x" serves only to start the shared checking state; the tokens that matter are
  // added afterwards by hand.
  void SetUp() override {
    ActionTest::SetUp();
    statement("x");
    richer_model();
  }
};

TEST_F(HandTokenTest, EighthActiveIndex) {
  put("op", 0, "BWRIT");
  put("op", 0, "rv");
  put("op", 0, "in");
  // Eight quantifiers are opened and none is closed, so all of them are active at once. Seven fit,
  // as many as a coefficient can have arguments, and the eighth is refused before an object is
  // reached.
  for (int32_t k = 1; k <= 8; ++k) {
    put("op", 0, "ALL");
    put("in", k);
    put("st", 1);
  }
  EXPECT_EQ(run("wr").st.significant(), "E-TPINSK too large");
}

TEST_F(HandTokenTest, ByElementsOfAVariable) {
  zxinc1().VCSTAT[0] = 'c';
  put("op", 0, "BWRIT");
  put("op", 0, "vv");
  // "vv" announces a variable shown with an argument list, but "el" asks for writing by elements,
  // which belongs to set mappings. The two are refused together, after the head record has been
  // written.
  put("op", 0, "el");
  put("ar", 1);
  put("ln", -1);
  put("op", 0, "EWRIT");
  const Compiled c = run("wr");
  EXPECT_EQ(c.st.significant(), "E-WRMAP problem");
  EXPECT_EQ(c.action, "3t");
}

TEST_F(HandTokenTest, MalformedRecords) {
  // Each case goes wrong at its last token, and the status tells what was due there. A type
  // written as "op BWRIT" stands for an "op" token with the text BWRIT; other types carry only
  // their number.
  const struct {
    std::vector<std::pair<std::string, int32_t>> tokens;
    std::string status;
  } cases[] = {
      {{{"ar", 1}}, "E-Expected begin operator"},
      {{{"op BWRIT", 0}, {"ln", 1}}, "E-Expected AR, CS or ALL"},
      {{{"op BWRIT", 0}, {"op rv", 0}, {"op in", 0}, {"ar", 1}, {"hd", 0}},
       "E-Expecting a logical file name"},
      {{{"op BWRIT", 0}, {"op rv", 0}, {"op in", 0}, {"ar", 1}, {"ln", 1}, {"ln", 1}},
       "E-Expecting a header"},
      {{{"op BWRIT", 0}, {"op rv", 0}, {"op in", 0}, {"ar", 1}, {"ln", -1}, {"ln", 1}},
       "E-Expected end operator"},
      {{{"op BWRIT", 0}, {"op xx", 0}}, "E-Unexpected TKOP for type of write: xx"},
  };
  for (const auto& c : cases) {
    // Starting the statement again empties the token store, so each case is compiled from its own
    // tokens and not from those of the case before.
    statement("x");
    richer_model();
    for (const auto& [t, v] : c.tokens) {
      if (t.substr(0, 2) == "op") {
        put("op", 0, t.substr(3));
      } else {
        put(t, v);
      }
    }
    EXPECT_EQ(run("wr").st.significant(), c.status) << c.tokens.size();
  }
  // The tokens of the last case are still in place, yet the answer concerns the type and not the
  // operator xx: the kind of statement is checked before its tokens are read.
  EXPECT_EQ(run("xx").st.significant(), "E-Unexpected type");
}

TEST_F(HandTokenTest, TooManySubsetMaps) {
  // A chain of 31 subsets below COM; Y(i,j) with both over the smallest
  // needs 62 maps.
  ZXINC5& z = zxinc5();
  int32_t below = 1;
  for (int32_t k = 1; k <= 31; ++k) {
    // `s` is the index of the new set, and after the increment `NUMST` is its number. The first
    // set, 10, lies in COM; the next, 11, lies in 10; and so on to set 40, which lies in 39. From
    // there up to COM is 31 steps.
    const std::size_t s = static_cast<std::size_t>(z.NUMST++);
    z.STNM.assign(s, "C" + std::to_string(k));
    z.STTP[s] = 'n';
    z.STELST[s] = 'f';
    const std::size_t d = static_cast<std::size_t>(z.NUMSS++);
    z.SSLTSN[d] = z.NUMST;
    z.SSBGSN[d] = below;
    z.SSPOSTSIM[d] = 'n';
    below = z.NUMST;
  }
  put("op", 0, "BDISP");
  put("op", 0, "ALL");
  put("in", 1);
  put("st", below);
  put("op", 0, "ALL");
  put("in", 2);
  put("st", below);
  // Y has two arguments over COM, and both indices run over the innermost set, so 2 times 31 makes
  // 62 maps, above the limit of 60.
  put("rv", 2);
  put("in", 1);
  put("in", 2);
  put("op", 0, "EALL");
  put("op", 0, "EALL");
  put("op", 0, "EDISP");
  const Compiled c = run("ds");
  EXPECT_EQ(c.st.significant(), "E-Too many subset maps");
  EXPECT_TRUE(shown("Cannot write or display 'Y': its arguments need 62 subset maps; at most 60"))
      << terminal_text();
  EXPECT_TRUE(says(" are allowed."));
  // The limit can be reached by an ordinary model, so it is reported as the user's error and not
  // as an internal one.
  EXPECT_FALSE(internal_error());
}

TEST_F(HandTokenTest, RecordsRoundTripAndBadFields) {
  DataStatementRecords d;
  d.IGTYPE = "wm";
  d.number = 5;
  d.ACTP = 'S';
  d.NARG = 2;
  d.sets = {1, 4};
  d.IEINT = {0, 2};
  d.data_sets = {2, 4};
  d.NSSMAP = {1, 0};
  d.entries_read = {1};
  d.long_name_length = 3;
  d.long_name = "abc";
  d.file_flag = true;
  d.variable = true;
  d.label = fixed("lab", 80);
  const int32_t unit = open_exs();
  ASSERT_EQ(write_data_statement(unit, d), 0);
  // The writer puts down the value 9 without complaint, though there are only seven places for
  // arguments; the range is checked when the record is read.
  d.NARG = 9;
  d.ACTP = 's';
  ASSERT_EQ(write_data_statement(unit, d), 0);
  Status st;
  QXREW(unit, st);
  DataStatementRecords back;
  // The two statements lie one after the other in the file. This first read must consume its
  // records exactly, or the second would not start at its own beginning.
  ASSERT_TRUE(read_data_statement(unit, back, st)) << st;
  EXPECT_EQ(back.IGTYPE, "wm");
  EXPECT_EQ(sets(back, back.data_sets), (Ints{2, 4}));
  EXPECT_EQ(back.entries_read, (Ints{1}));
  EXPECT_EQ(back.long_name, fixed("abc", 70));
  EXPECT_TRUE(back.file_flag);
  EXPECT_TRUE(back.variable);
  EXPECT_EQ(back.label, fixed("lab", 80));
  // The reader refuses a field out of its range before it reads further.
  EXPECT_FALSE(read_data_statement(unit, back, st));
  EXPECT_EQ(std::string(st.significant()), "E-Unexpected NARG");
  EXPECT_TRUE(says(" [Statement 5: NARG is 9.]")) << terminal_text();
}

}  // namespace
}  // namespace morvick

namespace morvick {
namespace {

// READ statements, which only the model compiler gives: checked and
// compiled lightly.
class ReadTest : public ActionTest {
 protected:
  // Only checks the statement; nothing is compiled and reports are not tested, so callers can use
  // it for refusals as well. Unlike `between` in `compile`, `before` runs ahead of the checker, so
  // the checker sees its changes. It runs after `richer_model`, which would otherwise undo them.
  Compiled read(const std::string& text, const std::function<void()>& before = {},
                const StatementInputs& in = {}) {
    statement(text, 2);
    richer_model();
    if (before) before();
    Compiled c;
    bool eof = false;
    KRSRWD("rd", in, eof, c.w, c.st);
    return c;
  }
  // Z becomes a set mapping from COM to REG.
  static void mapping_z() {
    ZXINC1& k = zxinc1();
    // `CSSTNP[2]` is the 1-based place where Z's argument sets begin, and `at` turns it into an
    // index. Z's only argument thus moves from RT to COM, to agree with the domain set on the next
    // line.
    k.CSSTN[at(k.CSSTNP[2])] = 1;
    k.CSMPDM[2] = 1;
    k.CSMPCD[2] = 4;
    k.CSTP[2] = 'i';
  }
  // The records of the "me" action after its header.
  struct ByElements {
    int32_t file = 0, domain = 0, codomain = 0, object = 0, m = -1, b1 = 0;
    char header[4]{}, letter = '?', set_name[12]{}, element[12]{};
  };
  // Rewinds the unit and reads the head record and the one record after it. The fields must be
  // listed in the order in which they were written, since an unformatted record carries no names.
  ByElements by_elements_record(int32_t unit) {
    Status st;
    QXREW(unit, st);
    char tag[4], code[2];
    ByElements r;
    EXPECT_EQ(io::read_record(unit, {io::bytes_into(tag), io::bytes_into(code)}), 0);
    EXPECT_EQ(std::string(code, 2), "me");
    EXPECT_EQ(io::read_record(unit, {io::bytes_into(tag), io::bytes_into(r.file),
                                     io::bytes_into(r.header), io::bytes_into(r.domain),
                                     io::bytes_into(r.codomain), io::bytes_into(r.object),
                                     io::bytes_into(r.m), io::bytes_into(r.b1),
                                     io::bytes_into(r.letter), io::bytes_into(r.set_name),
                                     io::bytes_into(r.element)}),
              0);
    return r;
  }
};

TEST_F(ReadTest, CheckedReads) {
  Compiled c = read(R"(xread X from file OLD header "abcd" ;)");
  EXPECT_EQ(reports(), 0) << terminal_text();
  EXPECT_EQ(tokens(), (std::vector<std::string>{"op BREAD", "ar 1", "ln 3", "hd abcd",
                                                "op EREAD"}));
  EXPECT_EQ(c.w.ordinal, 1);
  EXPECT_EQ(c.w.read_kind, 'y');
  // The checker describes each argument by one number. For the whole coefficient these are its
  // declared sets, 1 and 4. Below, the index over IND gives 2 and the element "r2" gives its
  // position negated, -2.
  EXPECT_EQ(Ints(c.w.descriptors.begin(), c.w.descriptors.begin() + 2), (Ints{1, 4}));
  c = read(R"(xread (all,i,IND) X(i,"r2") from file OLD header "abcd" ;)");
  EXPECT_EQ(reports(), 0) << terminal_text();
  EXPECT_EQ(Ints(c.w.descriptors.begin(), c.w.descriptors.begin() + 2), (Ints{2, -2}));
  compile_tokens("rd", c, 'n');
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "rd");
  EXPECT_EQ(c.d.READNO, 1);
  EXPECT_EQ(c.d.first_read, 'y');
  EXPECT_EQ(c.d.updated_header, "abcd");
  // The index over IND needs a subset map to COM, so the complexity is 'S', just as for a write.
  EXPECT_EQ(c.d.ACTP, 'S');
}

TEST_F(ReadTest, RefusedReads) {
  read(R"(xread (ifheaderexists) X from file OLD ;)");
  EXPECT_TRUE(
      says(" Qualifier IfHeaderExists only allowed when a header to read from is specified."))
      << terminal_text();
  read(R"(xread X from file GMS ;)");
  EXPECT_TRUE(says(" Cannot READ from a GAMS file."));
  read(R"(xread (by_elements) X from file OLD header "abcd" ;)");
  EXPECT_TRUE(says(" Only set mappings can be read/written BY_ELEMENTS."));
  read(R"(xread (nonsense) X from file OLD header "abcd" ;)");
  EXPECT_TRUE(says(" Expecting READ qualifier BY_ELEMENTS or IFHeaderExists."));
}

TEST_F(ReadTest, InitializingReadsHaveNoLocation) {
  // The statement ends at the first token after the object.
  struct Case {
    // `from_file`, `file` and `header` are passed in by the caller, as an initializing statement
    // has no location in its text. `read_kind` and `file_out` are what the checker must make of
    // them.
    bool from_file;
    int32_t file;
    char read_kind;
    int32_t file_out;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {true, 3, 'f', 3, {"op BREAD", "ar 1", "ln 3", "hd ab", "lg Initial X", "op EREAD"}},
      {true, 2, 'f', 2, {"op BREAD", "ar 1", "ln 2", "op EREAD"}},  // a text file
      {false, 3, 'n', -1, {"op BREAD", "ar 1", "ln -1", "op EREAD"}},
  };
  for (const Case& k : cases) {
    StatementInputs in;
    in.initialize = true;
    in.from_file = k.from_file;
    in.file = k.file;
    in.header = "ab";
    in.text = fixed("Initial X", 80);
    const Compiled c = read("xinit X = 1 + 2 ;", {}, in);
    EXPECT_EQ(reports(), 0) << terminal_text();
    EXPECT_EQ(tokens(), k.tokens) << k.from_file << k.file;
    EXPECT_EQ(c.w.read_kind, k.read_kind);
    EXPECT_EQ(c.w.file, k.file_out);
    // The header is kept in the result, padded to four characters, whenever a file is named, even
    // for the text file, whose token list has no header.
    EXPECT_EQ(c.w.header, k.from_file ? "ab  " : "    ");
    EXPECT_EQ(c.w.argument_kind, 'a');
    EXPECT_EQ(c.w.ordinal, 1);
  }
}

TEST_F(ReadTest, InitializingReadsHaveTheirOwnWordsAndLetters) {
  StatementInputs in;
  in.initialize = true;
  // A part of the coefficient is kind "S"; BY_ELEMENTS is not taken.
  Compiled c = read(R"(xinit (by_elements) X("c1",r) = 0 ;)", {}, in);
  // The whole coefficient in the previous test gave 'a'. The qualifier is read past here and
  // leaves its letter blank, with no effect on the argument kind.
  EXPECT_EQ(c.w.argument_kind, 'S');
  EXPECT_EQ(c.w.by_elements, ' ');
  // The integer coefficients and the argument limit name the statement.
  read("xinit X = 0 ;", [] {
    zxinc1().CSTP[0] = 'i';
    zxinc1().CSNIND[0] = 3;
  }, in);
  EXPECT_TRUE(says(" Formula(Initial) only allowed into integer coefficients of at"))
      << terminal_text();
  EXPECT_TRUE(says(" most 2 dimensions."));
  read("xinit X = 0 ;", [] { zxinc1().CSNIND[0] = 8; }, in);
  EXPECT_TRUE(says(" Cannot  initialize coefficients with more than 7 arguments."))
      << terminal_text();
}

TEST_F(ReadTest, ReadsOfATextFileFollowOneAnother) {
  // Earlier reads 1 and 2 of the read table, at lines 10 and 12 of the
  // model file; TXT is file 2, OLD file 3.
  struct Case {
    // `files` gives the logical files of the two earlier reads, and `first_letter` the postsim
    // letter of the one that used TXT. The statement checked is a third read, from TXT and not
    // postsim.
    std::vector<int32_t> files;
    char first_letter;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> separated = {
      " Two READs from the same text file must not be separated",
      "  by a READ from another file.",
      " This READ is separated from the one at line number 10",
      "  by the READ from logical file 'OLD' at line number 12."};
  const std::vector<std::string> mixed = {
      " Cannot have both postsim and normal reads from the same file."};
  const Case cases[] = {
      {{2, 3}, 'n', separated},
      {{3, 2}, 'n', {}},
      {{1, 3}, 'n', {}},  // no earlier read of the file
      {{3, 2}, 'y', mixed},
  };
  for (const Case& k : cases) {
    const Compiled c = read("xread X from file TXT ;", [&k] {
      // TXT has to count as an existing file before it can be read from.
      zxinc5().FLTYP.assign(1, "old");
      Status st;
      ZXINC1_ALLRD(4, st);
      ZXINC1& z1 = zxinc1();
      z1.NUMRD = 2;
      z1.RDFLN[0] = k.files[0];
      z1.RDFLN[1] = k.files[1];
      ZXINC5& z = zxinc5();
      for (int32_t g = 1; g <= 2; ++g) {
        z.IGTP.assign(at(g), "rd");
        // Statement g of the table is read g, and its line is 8 + 2g, giving 10 and 12, the
        // numbers quoted in the expected messages.
        z.IGTBN[at(g)] = g;
        z.IGLNO[at(g)] = 8 + 2 * g;
      }
      // Picks the earlier read that used file 2. In the case {1, 3} neither did, and the letter
      // falls on read 2, where 'n' changes nothing.
      z.IGPOSTSIM[at(k.files[0] == 2 ? 1 : 2)] = k.first_letter;
    });
    EXPECT_EQ(reports(), k.lines.empty() ? 0 : 1) << terminal_text();
    for (const std::string& line : k.lines) EXPECT_TRUE(says(line)) << line << terminal_text();
    EXPECT_EQ(c.w.file, 2);
  }
}

TEST_F(ReadTest, AnElementOfAMappingReadByElementsFollowsItsArguments) {
  Compiled c = read(R"(xread (by_elements) Z("c2") from file OLD header "mp" ;)", mapping_z);
  EXPECT_EQ(reports(), 0) << terminal_text();
  EXPECT_EQ(tokens(), (std::vector<std::string>{"op BREAD", "rv 3", "el 2", "st 1", "lg c2",
                                                "ln 3", "hd mp", "op EREAD"}));
  const int32_t unit = open_exs();
  // `KRCD3T` is called directly because a mapping read by elements gives the "me" action, whose
  // records `compile_tokens` does not read. The subset count it would have set must therefore be
  // set here.
  extra_checking().NSSBFI = zxinc5().NUMSS;
  KRCD3T(unit, 9, "rd", c.w, 'n', c.st);
  ASSERT_TRUE(c.st.blank()) << c.st;
  const ByElements r = by_elements_record(unit);
  EXPECT_EQ(r.file, 3);
  EXPECT_EQ(r.domain, 1);
  EXPECT_EQ(r.codomain, 4);
  // The field starts at -1 in `ByElements`, so a 0 here shows that it was really read from the
  // record.
  EXPECT_EQ(r.m, 0);
  EXPECT_EQ(r.b1, 1);
  EXPECT_EQ(r.letter, 'e');
  EXPECT_EQ(std::string(r.element, 12), fixed("c2", 12));
}

TEST_F(ReadTest, ExtraStatementsOnlyCheckTheValuesOfWhatTheyShow) {
  // Statements of the model file (EXTRAS false): no assigned values are
  // needed; a display takes the coefficient's labelling and its letter.
  StatementInputs in;
  in.extras = false;
  statement("xdisplay X ;", 2);
  richer_model();
  ZXINC1& k = zxinc1();
  // Coefficient X is marked as having no assigned values. With `extras` false that is no obstacle,
  // and the display passes the checker without a report.
  k.CSAS[0] = 'n';
  k.CSLB.assign(0, "Sales");
  k.CSIUFM[0] = 'y';
  Compiled c;
  bool eof = false;
  KRSRWD("ds", in, eof, c.w, c.st);
  EXPECT_EQ(reports(), 0) << terminal_text();
  // The same switch must be given to the compiler. It then takes the label and letter from the
  // coefficient's own entries, where the extra display of X in the first test left both blank.
  compile_tokens("ds", c, 'n', ActionSwitches{.extras = false});
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.label, fixed("Sales", 80));
  EXPECT_EQ(c.d.CSIUFM, 'y');
}

TEST_F(ReadTest, ReadOfAMappingByElements) {
  const auto mapping = [] {
    // Unlike `mapping_z`, this leaves Z's argument over RT, so the domain is set 5. The whole
    // mapping is read, and the record's letter is blank where a single element gave 'e'.
    ZXINC1& k = zxinc1();
    k.CSMPDM[2] = 5;
    k.CSMPCD[2] = 1;
    k.CSTP[2] = 'i';
  };
  Compiled c = read(R"(xread (by_elements) Z from file OLD header "mp" ;)", mapping);
  EXPECT_EQ(reports(), 0) << terminal_text();
  const int32_t unit = open_exs();
  KRCD3T(unit, 9, "rd", c.w, 'n', c.st);
  ASSERT_TRUE(c.st.blank()) << c.st;
  Status st;
  QXREW(unit, st);
  char tag[4], code[2];
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(tag), io::bytes_into(code)}), 0);
  EXPECT_EQ(std::string(code, 2), "me");
  int32_t file = 0, domain = 0, codomain = 0, object = 0, m = -1, b1 = 0;
  char header[4], letter = '?';
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(tag), io::bytes_into(file),
                                   io::bytes_into(header), io::bytes_into(domain),
                                   io::bytes_into(codomain), io::bytes_into(object),
                                   io::bytes_into(m), io::bytes_into(b1), io::bytes_into(letter)}),
            0);
  EXPECT_EQ(file, 3);
  EXPECT_EQ(std::string(header, 4), "mp  ");
  EXPECT_EQ(domain, 5);
  EXPECT_EQ(codomain, 1);
  EXPECT_EQ(object, 3);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(b1, 5);
  EXPECT_EQ(letter, ' ');
}

TEST_F(ReadTest, TheDescriptorsOfARead) {
  struct Case {
    // The sign of the second number depends on the complexity. For 'c' the element "r2" gives -2.
    // For 'S' it gives 2, although the checker's own descriptor for that same statement is -2.
    const char* text;
    char complexity;
    std::array<int32_t, 7> descriptors;
  };
  const Case cases[] = {
      {R"(xread X from file OLD header "abcd" ;)", 's', {1, 4}},
      {R"(xread (all,c,COM) X(c,"r2") from file OLD header "abcd" ;)", 'c', {1, -2}},
      {R"(xread (all,i,IND) X(i,"r2") from file OLD header "abcd" ;)", 'S', {2, 2}},
  };
  for (const Case& k : cases) {
    Compiled c = read(k.text);
    ASSERT_EQ(reports(), 0) << terminal_text();
    // Filled with a value no case expects, so that comparing all seven places also proves that the
    // unused ones are set to 0.
    c.descriptors.fill(-99);
    compile_tokens("rd", c, 'n');
    ASSERT_EQ(c.read, 0) << c.st;
    EXPECT_EQ(c.d.ACTP, k.complexity) << k.text;
    EXPECT_EQ(c.descriptors, k.descriptors) << k.text;
  }
}

// The model compiler's update mode: a READ compiled as the WRITE of its
// coefficient's updated values.
TEST_F(ReadTest, UpdateModeWritesTheUpdatedValues) {
  const ActionSwitches update{.update_mode = true};
  Compiled c = read(R"(xread X from file OLD header "abcd" ;)");
  // A labelling is planted in the checked statement to show that it does not reach the records:
  // the label read back is blank.
  c.w.labelling = fixed("a write's labelling", 80);
  compile_tokens("rd", c, 'n', update);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.action, "3t");
  EXPECT_EQ(c.d.IGTYPE, "wr");
  EXPECT_TRUE(c.d.UPDMOD);
  EXPECT_EQ(c.d.FLNO, 3);
  EXPECT_EQ(c.d.NWFLNO, 3);
  EXPECT_EQ(c.d.HEADER, "abcd");
  EXPECT_EQ(c.d.updated_header, "abcd");
  // The length of "Updated value": seven letters, a space and five letters.
  EXPECT_EQ(c.d.long_name_length, 13);
  EXPECT_EQ(c.d.long_name, fixed("Updated value", 70));
  EXPECT_EQ(c.d.label, std::string(80, ' '));
  // The read's own kind and number are kept although the type is now "wr", so the record still
  // tells which read the values belong to.
  EXPECT_EQ(c.d.first_read, 'y');
  EXPECT_EQ(c.d.READNO, 1);
  EXPECT_EQ(c.descriptors[0], 1);
  // From a text file: the read's number for the header, no file used.
  c = read("xread X from file TXT ;", [] { zxinc5().FLTYP.assign(1, "old"); });
  compile_tokens("rd", c, 'n', update);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "wr");
  EXPECT_EQ(c.d.NWFLNO, 0);
  // Read number 1, right-justified in the four places of a header. No long name is written in this
  // case, so the length falls back to 1.
  EXPECT_EQ(c.d.updated_header, "   1");
  EXPECT_EQ(c.d.long_name_length, 1);
  // An initializing read gives its text, which the long name replaces.
  StatementInputs in;
  in.initialize = true;
  in.from_file = true;
  in.file = 3;
  in.header = "ab";
  in.text = fixed("Initial X", 80);
  c = read("xinit X = 0 ;", {}, in);
  compile_tokens("rd", c, 'n', update);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.long_name, fixed("Updated value", 70));
  EXPECT_EQ(c.d.first_read, 'f');
  // Only a READ is compiled so.
  c = compile("xwrite X to terminal ;");
  // The statement has just compiled normally inside `compile`; compiling the same tokens again
  // with the update switch is what is refused, and this second call's status replaces the first.
  compile_tokens("wr", c, 'n', update);
  EXPECT_EQ(c.st.significant(), "E-Expected read in update mode");
}

TEST_F(ReadTest, UpdateModeSearchesEverySubset) {
  // The subsets to search are all the model's, whatever the driver left.
  Compiled c = read(R"(xread (all,i,IND) X(i,"r2") from file OLD header "abcd" ;)");
  const int32_t unit = open_exs();
  // With a count of 0 the search for IND in COM would find nothing. Update mode still finds it and
  // gives descriptor 2; the same call without the switch fails with "Expect subset".
  extra_checking().NSSBFI = 0;
  KRCD3T(unit, 9, "rd", c.w, 'n', ActionSwitches{.update_mode = true}, c.descriptors, c.st);
  ASSERT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.descriptors[0], 2);
  extra_checking().NSSBFI = 0;
  KRCD3T(unit, 9, "rd", c.w, 'n', c.st);
  EXPECT_EQ(c.st.significant(), "E-Expect subset");
}

TEST_F(ReadTest, UpdateModeWritesAMappingReadByElementsByElements) {
  const ActionSwitches update{.update_mode = true};
  Compiled c = read(R"(xread (by_elements) Z from file OLD header "mp" ;)", mapping_z);
  compile_tokens("rd", c, 'n', update);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "wm");
  // The form 'c' marks a mapping written by its element names; the plain write of Z in the test of
  // set mappings gave 'i'.
  EXPECT_EQ(c.d.mapping_form, 'c');
  EXPECT_EQ(c.d.mapping_long_name_length, 13);
  // Read by its positions, the mapping's updated values are written as a
  // coefficient's.
  c = read(R"(xread Z from file OLD header "mp" ;)", mapping_z);
  compile_tokens("rd", c, 'n', update);
  ASSERT_EQ(c.read, 0) << c.st;
  EXPECT_EQ(c.d.IGTYPE, "wr");
}

TEST_F(ReadTest, WithoutTheActionsFileNoHeaderIsWritten) {
  const ActionSwitches bare{.actions_file = false};
  Compiled c = read(R"(xread X from file OLD header "abcd" ;)");
  const int32_t unit = open_exs();
  extra_checking().NSSBFI = zxinc5().NUMSS;
  // With this switch off no head record comes before the statement's own records. `compile_tokens`
  // would take the first of them for the head, so the compiler is called directly and the reader
  // starts at the very beginning of the file.
  KRCD3T(unit, 9, "rd", c.w, 'n', bare, c.descriptors, c.st);
  ASSERT_TRUE(c.st.blank()) << c.st;
  Status st;
  QXREW(unit, st);
  DataStatementRecords d;
  ASSERT_TRUE(read_data_statement(unit, d, st)) << st;
  EXPECT_EQ(d.IGTYPE, "rd");
  EXPECT_EQ(d.number, 9);
  // A mapping read by element names would become program lines, which
  // this program does not take.
  c = read(R"(xread (by_elements) Z from file OLD header "mp" ;)", mapping_z);
  KRCD3T(open_exs(), 9, "rd", c.w, 'n', bare, c.descriptors, c.st);
  EXPECT_EQ(c.st.significant(), "E-Routine should not be called");
  EXPECT_TRUE(shown("Subroutine 'KRCDSC' should not be called in this setting."))
      << terminal_text();
}

}  // namespace
}  // namespace morvick
