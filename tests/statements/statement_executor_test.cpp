// The data-statement executor over record groups: reading a coefficient
// from a Header Array file, the checks on damaged groups, the run rules of
// the passes, the echo lines and check-on-read through a READ.
#include <gtest/gtest.h>

#include "datafiles/char_arrays.h"
#include "datafiles/real_writer.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "statements/data_statement_records.h"
#include "tests/statements/statement_fixture.h"

namespace morvick {
namespace {

using test::Group;

// Runs small record groups through KVSCRS and checks the status, the terminal text, the
// coefficient storage, and the wrote and number results. A test usually takes a good group from
// read_expts() or write_set(), changes some fields and hands it to run_groups, while run_file runs
// a file of records already on disk. Whether a statement runs depends on the pass flags in run,
// kvprei and kvpostsim1 and on the DOIG letters, so tests set these before the run. The nine
// values fill the 3 x 3 coefficient EXPTS, and none equals the -1 its storage is preset to, which
// tells a read from no read.
const std::vector<float> kFlows{1, 2, 3, 4, 5, 6, 7, 8, 9};

class ExecutorTest : public test::DataStatementTest {
 protected:
  // The records of d as the program's own writer (the one the extra
  // statements' compiler uses) puts them on a file: their bytes.
  std::string written_by_program(const DataStatementRecords& d, const std::string& name) {
    const int32_t unit = create(name, false);
    EXPECT_EQ(write_data_statement(unit, d), 0);
    close(unit);
    return test::file_bytes(path(name));
  }
  // Runs KVSCRS once over the file `name`.
  Status run_file(const std::string& name) {
    const int32_t unit = test::open_records(path(name));
    Status st;
    KVSCRS("kv", 1, unit, run, wrote, number, st);
    // Asked before the unit is closed: a length can be peeked only if another record follows, so
    // records_left shows whether the executor stopped short of the end.
    records_left = io::peek_record_length(unit, last_length) == 0;
    test::close_records(unit);
    return st;
  }
};

// The program's own record writer writes what the tests' independent
// writer writes, and its records run: a WRITE of a set to the terminal,
// and a DISPLAY as the extra statements' compiler gives it (file 0, file
// used -2456, form "?", text layout "???", post-simulation letter), whose
// fields the executor passes through.
TEST_F(ExecutorTest, TheProgramsOwnRecordWriterRuns) {
  // These fields must describe the same statement as write_set(1, -1, 't', "The goods") below,
  // since the two files are compared byte for byte. The object -1 stands for set 1, and file -1 is
  // the terminal.
  DataStatementRecords w;
  w.IGTYPE = "wr";
  w.number = 2;
  w.ACTP = 's';
  w.object = -1;
  w.FLNO = -1;
  w.NWFLNO = -1;
  w.record_form = 't';
  w.HEADER = "SET1";
  w.CSTP = 's';
  w.CVNAME = test::pad("COM", 15);
  w.first_read = 'y';
  w.TXOO = "row";
  w.CSIUFM = 'n';
  w.postsim = 'n';
  // The length counts the 9 characters of "The goods", while the text itself is padded to 70.
  w.long_name_length = 9;
  w.long_name = test::pad("The goods", 70);
  const std::string own = written_by_program(w, "own.axs");
  test::RecordFile f;
  write_set(1, -1, 't', "The goods").put(f);
  EXPECT_EQ(own, f.bytes());
  kvprei().running = true;  // a terminal write runs in the preliminary pass
  run.first_pass = false;
  run.pass = 0;
  Status st = run_file("own.axs");
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("! Elements of the set 'COM'")) << terminal_text();
  EXPECT_TRUE(wrote);
  EXPECT_FALSE(records_left);

  DataStatementRecords d;
  d.IGTYPE = "ds";
  d.number = 4;
  d.ACTP = 's';
  d.object = 1;
  d.NARG = 2;
  d.sets = {1, 2};
  d.FLNO = 0;
  d.NWFLNO = -2456;
  d.record_form = '?';
  d.long_name_length = 1;
  d.CSTP = 'r';
  d.CVNAME = test::pad("EXPTS", 15);
  d.first_read = 'y';
  d.TXOO = "???";
  d.postsim = 'n';
  reals()[1] = kFlows;
  written_by_program(d, "display.axs");
  // Leaves the preliminary pass set up for the first statement, so that the display runs in pass
  // 1.
  kvprei().running = false;
  run.first_pass = true;
  run.pass = 1;
  clear_terminal();
  st = run_file("display.axs");
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("Displaying 'EXPTS'")) << terminal_text();
  EXPECT_FALSE(records_left);
}

TEST_F(ExecutorTest, ReadsARealCoefficientStraightIntoItsStorage) {
  write_array("in.har", "EXPT", kFlows);
  for (bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    clear_terminal();
    // Reset in each round, so the values of the first round cannot make the second one pass.
    reals()[1].assign(9, -1.0f);
    zxinc1().pass_echo = echo;
    const Status st = run_groups({read_expts()});
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(reals()[1], kFlows);
    EXPECT_EQ(zxinc1().RDLNM[0], test::pad("Basic flows", 70));
    EXPECT_EQ(terminal_has("Reading 'EXPTS'"), echo) << terminal_text();
    // The values went straight into the storage: no coefficient memory.
    EXPECT_FALSE(zxinc4().RealCoefficientMemory::allocated);
    EXPECT_EQ(qxrwk().DimRWORK, 0);  // freed at the end of the statement
    // A READ alone does not set wrote.
    EXPECT_FALSE(wrote);
  }
}

// Records that the model compiler cannot have written are the statement
// file's fault: an own error (no internal-error flag) naming the statement
// and the file, the status kept.
TEST_F(ExecutorTest, DamagedGroupsAreOwnErrorsNamingTheFile) {
  write_array("in.har", "EXPT", kFlows);
  struct Case {
    // Each case changes one good READ group through damage, a plain function pointer, so the
    // lambdas can capture nothing. The field what only labels the case in a failure trace.
    const char* what;
    void (*damage)(Group&);
    std::string status;
    std::string line;  // a line the report holds ("" none asked)
  };
  // The number in brackets in a report line is the damaged value itself. In the first case NARG
  // follows from the length of the sets list, so eight sets give 8, one more than the seven
  // arguments a coefficient can have.
  const std::vector<Case> cases{
      {"NARG", [](Group& g) { g.object.sets = {1, 2, 1, 2, 1, 2, 1, 2}; }, "E-Unexpected NARG",
       "[Statement 1: NARG is 8.]"},
      {"IGTYPE", [](Group& g) { g.head.IGTYPE = "xx"; }, "E-Unexpected IGTYPE:xx", ""},
      {"ACTP", [](Group& g) { g.object.ACTP = 'q'; }, "E-Unexpected ACTP", ""},
      {"CSOW", [](Group& g) { g.object.CSOW = true; }, "E-Expect CSOW false", ""},
      {"statement", [](Group& g) { g.head.statement = 99; }, "E-Unexpected statement number",
       "[Statement 99: statement number is 99.]"},
      {"statement of a WRITE",
       [](Group& g) {
         // The head is replaced whole by that of a WRITE, and the group gains a long-name record
         // to go with it, so that the bad statement number is what the run stops at.
         g.head = {.IGTYPE = "wr", .statement = -5};
         g.long_name = test::LongNameRecord{.text = " "};
       },
       "E-Unexpected statement number", "[Statement -5: statement number is -5.]"},
      {"object", [](Group& g) { g.object.object = 9; }, "E-Unexpected object number",
       "[Statement 1: object number is 9.]"},
      {"CSTP", [](Group& g) { g.object.CSTP = 'i'; }, "E-Unexpected CSTP", ""},
      {"argument set", [](Group& g) { g.object.sets = {1, 3}; }, "E-Unexpected argument set",
       "[Statement 1: argument set is 3.]"},
      {"FLNO", [](Group& g) { g.object.FLNO = 7; }, "E-Unexpected FLNO",
       "[Statement 1: FLNO is 7.]"},
      {"READNO", [](Group& g) { g.object.READNO = 4; }, "E-Unexpected READNO",
       "[Statement 1: READNO is 4.]"},
      {"IEINT",
       [](Group& g) {
         g.object.ACTP = 'c';
         // COM has three elements, so element 4 is one past its end.
         g.elements = test::ElementRecord{.IEINT = {4, 0}};
       },
       "E-Unexpected IEINT", "[Statement 1: IEINT is 4.]"},
      {"61 map entries",
       [](Group& g) {
         g.object.ACTP = 'S';
         // The count and the entries agree at 61, so the refusal comes from the size of the map
         // and not from a short record.
         g.subsets = test::SubsetArgumentRecord{.IEINT = {0, 0}, .data_sets = {1, 2},
                                                .NSSMAP = {61, 0},
                                                .entries = std::vector<int32_t>(61, 1)};
       },
       "E-MXMPSK too small", ""},
      {"fixed and mapped",
       [](Group& g) {
         g.object.ACTP = 'S';
         // The first argument is given both a fixed element and a subset map, which exclude each
         // other.
         g.subsets = test::SubsetArgumentRecord{.IEINT = {1, 0}, .data_sets = {1, 2},
                                                .NSSMAP = {1, 0}, .entries = {1}};
       },
       "E-IEINT,NSSMAP error", ""},
      {"map entry",
       [](Group& g) {
         g.object.ACTP = 'S';
         g.subsets = test::SubsetArgumentRecord{.IEINT = {0, 0}, .data_sets = {1, 2},
                                                .NSSMAP = {1, 0}, .entries = {9}};
       },
       "E-Unexpected subset map entry", "[Statement 1: subset map entry is 9.]"},
      {"map count",
       [](Group& g) {
         g.object.ACTP = 'S';
         // The count promises two map entries but the record holds one.
         g.subsets = test::SubsetArgumentRecord{.IEINT = {0, 0}, .data_sets = {1, 2},
                                                .NSSMAP = {2, 0}, .entries = {1}};
       },
       "E-Coded check failed", ""},
      {"long-name length",
       [](Group& g) {
         g.head.IGTYPE = "wr";
         // One more than the 70 characters a long name can have; the text has the same 71, so the
         // record agrees with its length.
         g.object.long_name_length = 71;
         g.long_name = test::LongNameRecord{.text = std::string(71, 'x')};
       },
       "E-Unexpected long-name length", "[Statement 1: long-name length is 71.]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    // Cleared before each case, so the check for 0 below speaks for this case alone.
    qxbas1().internal_error = 0;
    Group g = read_expts();
    c.damage(g);
    const Status st = run_groups({g});
    EXPECT_EQ(qxbas1().internal_error, 0) << terminal_text();
    EXPECT_TRUE(terminal_has(" on the Auxiliary Statement file is damaged.")) << terminal_text();
    EXPECT_TRUE(terminal_has("File is: ") && terminal_has("statements.axs")) << terminal_text();
    // This status text serves as a marker: for the map-count case any failure is accepted, and the
    // exact status is not compared.
    if (c.status == "E-Coded check failed") {
      EXPECT_TRUE(st.failed()) << st;
    } else {
      EXPECT_EQ(text(st), c.status) << terminal_text();
    }
    if (!c.line.empty()) {
      EXPECT_TRUE(terminal_has(c.line)) << terminal_text();
    }
    // Holds for the cases turned into a WRITE as well: a damaged group stops before it counts as
    // one.
    EXPECT_FALSE(wrote);
  }
}

TEST_F(ExecutorTest, RecordsCutShortAreReadErrors) {
  write_array("in.har", "EXPT", kFlows);
  Group g = read_expts();
  // The group ends after its head record.
  test::RecordFile f;
  // With the head record alone, the read of the next record meets the end of the file. The second
  // half cuts inside a record, and the status is then a read error, not an end of file.
  f.record(test::payload(g.head));
  f.save(path("short.axs"));
  int32_t unit = test::open_records(path("short.axs"));
  Status st;
  KVSCRS("kv", 1, unit, run, wrote, number, st);
  test::close_records(unit);
  EXPECT_EQ(text(st), "E--END OF FILE DURING READ");
  // An object record shorter than its fields.
  std::string object = test::payload(g.object);
  object.resize(40);
  // A fresh file is needed, because the old one already holds the head record of the first half.
  f = test::RecordFile{};
  f.record(test::payload(g.head)).record(object);
  f.save(path("short.axs"));
  unit = test::open_records(path("short.axs"));
  st.clear();
  KVSCRS("kv", 1, unit, run, wrote, number, st);
  test::close_records(unit);
  EXPECT_EQ(text(st), "E--READ ERROR");
  // The caller's flag that must be false.
  run.UCSHM = true;
  EXPECT_EQ(text(run_groups({read_expts()})), "E-Expect UCSHM to be false");
}

TEST_F(ExecutorTest, AStatementThatDoesNotRunLeavesTheNextOneReadable) {
  write_array("in.har", "EXPT", kFlows);
  // Statement 2 is not done on this pass; its group has every kind of
  // record (mapping, long name, subset record).
  zxinc5().DOIG[1] = 'n';
  // These tables give the skipped group's subset record something to refer to, as its first
  // argument has one map entry.
  zxinc5().NUMSS = 1;
  zxinc5().SSMPST[0] = 1;
  Group skipped;
  skipped.head = {.IGTYPE = "wm", .statement = 2};
  skipped.mapping = test::MappingRecord{.name = "DSSMP", .domain = 3, .codomain = 2};
  skipped.object = read_expts().object;
  skipped.object.ACTP = 'S';
  // The length must match "hello", which is 5 characters.
  skipped.object.long_name_length = 5;
  skipped.long_name = test::LongNameRecord{.text = "hello"};
  skipped.subsets = test::SubsetArgumentRecord{.IEINT = {0, 0}, .data_sets = {1, 2},
                                               .NSSMAP = {1, 0}, .entries = {1}};
  // The skipped group comes first on purpose. If one of its records were left unread, the READ
  // after it would start in the wrong place, and its values would not arrive.
  const Status st = run_groups({skipped, read_expts()});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(reals()[1], kFlows);
  EXPECT_TRUE(wrote);  // the mapping write reported itself
  // The number is that of the mapping write, statement 2, although the READ that ran after it is
  // statement 1.
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(records_left);
  // A count of 0 reads nothing.
  reals()[1].assign(9, -1.0f);
  EXPECT_TRUE(run_groups({read_expts()}, 0).blank());
  EXPECT_TRUE(records_left);
  EXPECT_EQ(reals()[1], std::vector<float>(9, -1.0f));
}

TEST_F(ExecutorTest, ReadsRunInThePassesTheirRulesName) {
  write_array("in.har", "EXPT", kFlows);
  struct Case {
    const char* pass;
    bool prelim, postsim1, first_pass;
    int32_t pass_number;
    char first_read, csiufm, doig;
    bool reads;
  };
  // The first-read letter decides in the preliminary pass and in pass 1, while post-simulation
  // pass 1 reads even with 'n'. A DOIG letter 'n' stops the READ although its first-read letter is
  // 'y'.
  const std::vector<Case> cases{
      {"preliminary, first-read y", true, false, false, 0, 'y', 'n', 'y', true},
      {"preliminary, first-read n", true, false, false, 0, 'n', 'n', 'y', false},
      {"pass 1, first-read y", false, false, true, 1, 'y', 'n', 'y', true},
      {"pass 1, first-read n: never read in a one-pass run", false, false, true, 1, 'n', 'n', 'y',
       false},
      {"pass 2, CSIUFM n", false, false, false, 2, 'y', 'n', 'y', false},
      {"post-simulation pass 1, DOIG y", false, true, false, 1, 'n', 'n', 'y', true},
      {"pass 1, DOIG n", false, false, true, 1, 'y', 'n', 'n', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    reals()[1].assign(9, -1.0f);
    kvprei().running = c.prelim;
    kvpostsim1().pass1 = c.postsim1;
    run.first_pass = c.first_pass;
    run.pass = c.pass_number;
    zxinc5().DOIG[0] = c.doig;
    Group g = read_expts();
    g.object.first_read = c.first_read;
    g.object.CSIUFM = c.csiufm;
    const Status st = run_groups({g});
    // A READ left out in a pass is no error, so the status must be blank in each case; only the
    // storage shows whether values came in.
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(reals()[1] == kFlows, c.reads);
  }
}

TEST_F(ExecutorTest, WritesRunInThePassesTheirRulesName) {
  struct Case {
    const char* pass;
    bool prelim, first_pass;
    int32_t pass_number;
    int32_t file;  // -1 the terminal, 2 out.har
    bool writes;
  };
  // A terminal write runs in the preliminary pass and again in later passes, but a write to a file
  // runs in pass 1 only.
  const std::vector<Case> cases{
      {"preliminary, terminal", true, false, 0, -1, true},
      {"preliminary, file", true, false, 0, 2, false},
      {"pass 1, file", false, true, 1, 2, true},
      {"pass 2, file", false, false, 2, 2, false},
      {"pass 2, terminal", false, false, 2, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    clear_terminal();
    attach_write();
    kvprei().running = c.prelim;
    run.first_pass = c.first_pass;
    run.pass = c.pass_number;
    const Status st = run_groups({write_set(1, c.file, c.file == -1 ? 't' : 'h', "The goods")});
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    if (c.file == -1) {
      EXPECT_EQ(terminal_has("! Elements of the set 'COM'"), c.writes) << terminal_text();
    } else {
      // The header name stands as plain text in the file, so finding SET1 among its bytes shows
      // that the set was written.
      EXPECT_EQ(written().find("SET1") != std::string::npos, c.writes);
    }
    EXPECT_EQ(terminal_has("Writing elements of set 'COM'"), c.writes);
    // Both results are set even in the passes where nothing is written: they report that the group
    // was a WRITE, not that output was made.
    EXPECT_TRUE(wrote);
    EXPECT_EQ(number, 2);
  }
}

TEST_F(ExecutorTest, AllSetsAreWrittenOnlyInTheFirstPassWithTheWriteSwitch) {
  for (bool write_switch : {true, false}) {
    SCOPED_TRACE(write_switch);
    clear_terminal();
    attach_write();
    run.write_switch = write_switch;
    Group g = write_set(1, 2, 'h', "all");
    // CSTP 'S' turns the write of one set into a write of all sets, unlike the small 's' of a
    // single set.
    g.object.CSTP = 'S';
    const Status st = run_groups({g});
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    // With the switch off the statement is passed over with a blank status.
    EXPECT_EQ(terminal_has("(Writing all sets with known elements.)"), write_switch);
  }
  // To a text file it is refused.
  run.write_switch = true;
  Group g = write_set(1, -1, 't', "all");
  g.object.CSTP = 'S';
  EXPECT_EQ(text(run_groups({g})), "E-Problem when CSTP=S");
}

TEST_F(ExecutorTest, AnAbsentHeaderReadsNothingWhenTheStatementSaysSo) {
  // The file exists but holds the header OTHR, not the EXPT that the READ asks for, so this tests
  // an absent header and not an absent file.
  write_array("in.har", "OTHR", kFlows);
  Group g = read_expts();
  g.object.if_header_exists = 'y';
  const Status st = run_groups({g});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(terminal_has(R"([Header "EXPT" does not exist so nothing read.])")) << terminal_text();
  EXPECT_EQ(reals()[1], std::vector<float>(9, -1.0f));
}

TEST_F(ExecutorTest, CheckOnReadStopsAChangedElementNameUnlessTurnedOff) {
  // Only the second element of COM differs, mfx for mfg. A changed element name is fatal, while a
  // changed set name, as in the next test, is a warning.
  write_array("in.har", "EXPT", kFlows, "EXPTS", {"COM", "REG"},
              {{"food", "mfx", "svcs"}, {"usa", "eu", "row"}});
  Status st = run_groups({read_expts()});
  EXPECT_EQ(text(st), "E:Check-on-read fatal error");
  EXPECT_TRUE(terminal_has("Element number 2 in set at argument 1 on file")) << terminal_text();
  EXPECT_TRUE(terminal_has("is 'mfx' but expected 'mfg'.")) << terminal_text();
  EXPECT_TRUE(terminal_has("(Element information mismatch reading from header 'EXPT')"));
  EXPECT_TRUE(terminal_has("(ERROR RETURN FROM ROUTINE: KVSCRS)"));
  // "check-on-read all = no ;"
  kvchel().letter = {'n', 'n', 'n', 'n'};
  clear_terminal();
  st = run_groups({read_expts()});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(reals()[1], kFlows);
}

TEST_F(ExecutorTest, AWarningIsPassedOnAndTheReadGoesOn) {
  write_array("in.har", "EXPT", kFlows, "EXPTS", {"CMDTY", "REG"});
  // Taken before the run, because only the difference counts: two READs with the same mismatch add
  // two warnings. The second READ running at all shows that the first warning did not end the run.
  const int32_t warnings = QXWRN("hm", 0);
  const Status st = run_groups({read_expts(), read_expts()});
  EXPECT_EQ(text(st), "W-Check-on-read warning");
  EXPECT_EQ(reals()[1], kFlows);
  EXPECT_EQ(QXWRN("hm", 0), warnings + 2);
  EXPECT_TRUE(terminal_has("(%%WARNING. Set info mismatch reading from header 'EXPT')"))
      << terminal_text();
}

TEST_F(ExecutorTest, LongNamesShowTheirFirstTenCharacters) {
  write_array("in.har", "EXPT", kFlows, "THIRTEENCHARS");
  kvchel().letter = {'n', 'n', 'n', 'n'};
  Group g = read_expts();
  g.object.CVNAME = "THIRTEENCHARS";
  const Status st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st;
  // A name of 13 characters is cut to its first ten, THIRTEENCH, and two dots mark the cut.
  EXPECT_TRUE(terminal_has("Reading 'THIRTEENCH..'")) << terminal_text();
}

}  // namespace
}  // namespace morvick

namespace morvick {
namespace {

TEST_F(ExecutorTest, TerminalAnswersAreReadBackFromTheTerminalDataFile) {
  // The preliminary pass kept READ 1's answers at header "0001".
  std::filesystem::remove(path("rdt.har"));
  int32_t unit = create("rdt.har");
  // The sizes, start positions and section sizes for seven dimensions: the 3 x 3 array is written
  // whole, with the unused dimensions at 1.
  const std::array<int32_t, 7> n{3, 3, 1, 1, 1, 1, 1}, ones{1, 1, 1, 1, 1, 1, 1};
  Status st;
  PUT7R(unit, "0001", kFlows, n, ones, n, test::pad("Read number 0001 from terminal", 70), false,
        st);
  ASSERT_TRUE(st.blank()) << st;
  close(unit);
  rdti().unit = open_old("rdt.har");
  // Together with the terminal as the file of the READ, this makes the values come from the kept
  // answers. The header is left blank because "0001" follows from the READ number 1.
  kvprei().done = true;  // the preliminary pass has been done
  kvchel().letter = {'n', 'n', 'n', 'n'};
  Group g = read_expts();
  g.object.FLNO = -1;
  g.object.form = 't';
  g.object.HEADER = "    ";
  st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(reals()[1], kFlows);
  EXPECT_EQ(zxinc1().RDLNM[0], test::pad("Read number 0001 from terminal", 70));
  // No answers wait on the terminal, so the values can only have come from the data file.
  EXPECT_TRUE(term().input.empty());
  close(rdti().unit);
}

}  // namespace
}  // namespace morvick

namespace morvick {
namespace {

// The interpreting solver's statements keep the values in the memories
// themselves: a coefficient gets its place there in the preliminary pass.
TEST_F(ExecutorTest, AnotherCallerReadsIntoTheMemoriesAtTheCoefficientsPlace) {
  write_array("in.har", "EXPT", kFlows);
  Status st;
  // The four cells allocated here come first, so the coefficient's place is expected to start at
  // 5, counted from 1. Its nine values then fill cells 5 to 13, which are indexes 4 to 12 of
  // RCMEM, and the memory must have grown to at least 13.
  ZXINC4_ALLRCM('p', 4, st);
  ASSERT_TRUE(st.blank()) << st;
  ZXINC1& t = zxinc1();
  kvprei().running = true;
  test::RecordFile f;
  read_expts().put(f);
  f.save(path("zx.axs"));
  // Calls KVSCRS with "zx" in place of the "kv" used by run_file. The file is opened anew in each
  // call, so the same READ can run again from its first record.
  auto run_zx = [&]() {
    const int32_t unit = test::open_records(path("zx.axs"));
    Status s;
    KVSCRS("zx", 1, unit, run, wrote, number, s);
    test::close_records(unit);
    return s;
  };
  st = run_zx();
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(t.CSWKST[0], 5);
  EXPECT_EQ(t.CSDIM[0], 3);
  // CSDIM holds the first argument's size for all coefficients, then the second's, so the second
  // size of coefficient 1 lies MMNCS entries further on.
  EXPECT_EQ(t.CSDIM[static_cast<std::size_t>(t.MMNCS)], 3);
  const ZXINC4& m = zxinc4();
  ASSERT_GE(m.DRCMEM, 13);
  EXPECT_EQ(std::vector<float>(m.RCMEM.begin() + 4, m.RCMEM.begin() + 13), kFlows);
  EXPECT_EQ(reals()[1], std::vector<float>(9, -1.0f));  // the model's own storage is not used

  // A place outside the memory.
  kvprei().running = false;
  t.CSWKST[0] = 20;
  clear_terminal();
  EXPECT_EQ(text(run_zx()), "E-CSPOS out of range, RCMEM case");
  EXPECT_TRUE(terminal_has("CSPOS=20, DRCMEM=")) << terminal_text();
  // A coefficient without a place whose values are not in memory.
  kvprei().running = true;
  t.CSWKST[0] = 0;
  // CSOW and CSWKST now contradict each other, which is refused before a place is given, even in
  // the preliminary pass.
  t.CSOW[0] = 1;
  EXPECT_EQ(text(run_zx()), "E-CSOW/CSWKST problem");
}

}  // namespace
}  // namespace morvick
