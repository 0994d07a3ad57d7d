// WRITEs and DISPLAYs through the data-statement executor: a coefficient
// to a Header Array file with the long name its READ found, integers of
// three arguments as reals, a mapping as element names, GAMS text, a
// display; terminal answers kept for the passes that follow.
#include <gtest/gtest.h>

#include "datafiles/char_arrays.h"
#include "datafiles/real_writer.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "statements/check_on_read.h"
#include "tests/statements/statement_fixture.h"

namespace morvick {
namespace {

using test::Group;

const std::vector<float> kWriteFlows{1, 2, 3, 4, 5, 6, 7, 8, 9};

class WriteStatementTest : public test::DataStatementTest {
 protected:
  // READ 1 of SCALAR from the terminal in the preliminary pass, a new
  // terminal-data file rdt.har on its unit.
  Group terminal_read_in_preliminary_pass() {
    std::filesystem::remove(path("rdt.har"));
    rdti().unit = create("rdt.har");
    kvprei().running = true;
    Group g = read_expts();
    g.object.object = 2;
    g.object.sets = {};
    g.object.CVNAME = "SCALAR";
    g.object.FLNO = -1;
    g.object.form = 't';
    return g;
  }

  // The WRITE of coefficient `object` as statement `statement`.
  static Group write_of(int32_t object, const std::vector<int32_t>& sets, char type,
                        const std::string& name, int32_t file, char form,
                        const std::string& header, int32_t statement = 2) {
    Group g;
    g.head = {.IGTYPE = "wr", .statement = statement};
    g.object.ACTP = 's';
    g.object.object = object;
    g.object.sets = sets;
    g.object.FLNO = file;
    g.object.NWFLNO = file;
    g.object.form = form;
    g.object.HEADER = header;
    g.object.CSTP = type;
    g.object.CVNAME = name;
    g.object.long_name_length = 1;
    g.long_name = test::LongNameRecord{.text = " "};
    return g;
  }

  // The real array at header of out.har, read back unchecked.
  std::vector<float> read_back(const std::string& header, std::string& long_name) {
    const int32_t unit = open_old("out.har");
    std::vector<float> values(9, 0.0f);
    ArrayRead read;
    read.array = values;
    read.d = {3, 3, 1, 1, 1, 1, 1};
    read.n = read.d;
    TextArray rdstel(6, 12);
    long_name.assign(70, ' ');
    Status st;
    KVGR7C(unit, header, read, "nnnn", ExpectedArray{}, SetTableView{}, rdstel, long_name, st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return values;
  }
};

TEST_F(WriteStatementTest, ACoefficientIsWrittenWithTheLongNameItsReadFound) {
  write_array("in.har", "EXPT", kWriteFlows);
  earlier_read();
  zxinc5().IGTP.assign(1, "wr");
  zxinc5().IGTP.assign(0, "rd");
  attach_write();
  const Status st =
      run_groups({read_expts(), write_of(1, {1, 2}, 'r', "EXPTS", 2, 'h', "EXPO")});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("Writing 'EXPTS'")) << terminal_text();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(number, 2);
  // In the second pass the write to the file does nothing.
  run.first_pass = false;
  run.pass = 2;
  EXPECT_TRUE(run_groups({write_of(1, {1, 2}, 'r', "EXPTS", 2, 'h', "EXP2")}).blank());
  written();
  std::string long_name;
  EXPECT_EQ(read_back("EXPO", long_name), kWriteFlows);
  EXPECT_EQ(long_name, test::pad("Basic flows", 70));
  EXPECT_EQ(test::file_bytes(path("out.har")).find("EXP2"), std::string::npos);
}

TEST_F(WriteStatementTest, IntegersOfThreeArgumentsAreWrittenAsRealNumbers) {
  integers()[4] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Status st = run_groups({write_of(4, {1, 2, 4}, 'i', "INT3", -1, 't', "    ")});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has(" !  [Writing values of this integer coefficient as real numbers.]"))
      << terminal_text();
  // Only a whole coefficient can be written so.
  Group part = write_of(4, {1, 2, 4}, 'i', "INT3", -1, 't', "    ");
  part.object.ACTP = 'c';
  part.elements = test::ElementRecord{.IEINT = {0, 1, 0}};
  EXPECT_EQ(text(run_groups({part})), "E-Only simple write of int coeff of dim 3 plus allowed");
}

TEST_F(WriteStatementTest, AMappingIsWrittenAsElementNames) {
  integers()[3] = {1, 2, 3, 1, 2};
  Group g = write_of(3, {3}, 'i', "DSSMP", -1, 't', "DMAP");
  g.head.IGTYPE = "wm";
  g.mapping = test::MappingRecord{.form = 'c', .name = "DSSMP", .domain = 3, .codomain = 2};
  g.object.ACTP = 'c';
  g.elements = test::ElementRecord{.IEINT = {0}};
  Status st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const std::string all = terminal_text();
  const std::size_t at = all.find("5 strings length 12 ;");
  ASSERT_NE(at, std::string::npos) << all;
  EXPECT_NE(all.find(" usa\n eu\n row\n usa\n eu\n", at), std::string::npos) << all;

  // On a Header Array file: one character array with the default long name.
  attach_write();
  g.object.FLNO = 2;
  g.object.form = 'h';
  st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  written();
  std::string long_name;
  EXPECT_EQ(names_at("out.har", "DMAP", 5, long_name),
            (std::vector<std::string>{"usa", "eu", "row", "usa", "eu"}));
  EXPECT_EQ(sig(long_name), "Mapping DSSMP from DREG(5) to REG(3)");

  // A value outside the codomain is a fault in the data.
  integers()[3] = {1, 2, 4, 1, 2};
  clear_terminal();
  attach_write();
  st = run_groups({g});
  EXPECT_EQ(text(st), "E-Mapping value out of range");
  EXPECT_TRUE(terminal_has("%% Value 4 at position 3 of mapping 'DSSMP' is not between 1 and 3."))
      << terminal_text();
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(WriteStatementTest, GamsTextAndDisplays) {
  reals()[1] = kWriteFlows;
  Group gams = write_of(1, {1, 2}, 'r', "EXPTS", 3, 'g', "    ");
  Status st = run_groups({gams});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("SET COM /")) << terminal_text();
  EXPECT_TRUE(terminal_has("PARAMETER EXPTS( COM, REG)  /")) << terminal_text();
  EXPECT_TRUE(terminal_has(R"("svcs"."row"    0.900000000000E+01)")) << terminal_text();
  // The sets are written once on each file.
  clear_terminal();
  st = run_groups({gams});
  EXPECT_FALSE(terminal_has("SET COM /")) << terminal_text();

  Group display = read_expts();
  display.head = {.IGTYPE = "ds", .statement = 4};
  display.object.FLNO = 0;
  display.object.form = ' ';
  clear_terminal();
  st = run_groups({display});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("Displaying 'EXPTS'")) << terminal_text();
  zxinc5().DOIG[3] = 'n';
  clear_terminal();
  EXPECT_TRUE(run_groups({display}).blank());
  EXPECT_FALSE(terminal_has("Displaying")) << terminal_text();
}

TEST_F(WriteStatementTest, TerminalAnswersOfThePreliminaryPassAreKept) {
  const Group g = terminal_read_in_preliminary_pass();
  type_line("2.5");
  const Status st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(reals()[2], std::vector<float>{2.5f});
  EXPECT_EQ(zxinc1().RDTXOR[0], 'r');
  close(rdti().unit);
  const int32_t unit = open_old("rdt.har");
  std::vector<float> value(1, 0.0f);
  ArrayRead read;
  read.array = value;
  TextArray rdstel(1, 12);
  std::string long_name(70, ' ');
  Status back;
  KVGR7C(unit, "0001", read, "nnnn", ExpectedArray{}, SetTableView{}, rdstel, long_name, back);
  close(unit);
  ASSERT_TRUE(back.blank()) << back;
  EXPECT_EQ(value[0], 2.5f);
  EXPECT_EQ(long_name, test::pad("Read number 0001 from terminal", 70));
}

TEST_F(WriteStatementTest, TerminalInputIsShownOnTheTerminalWhileALogTakesTheOutput) {
  // A Command file is in use and the output goes to the LOG only: while
  // the values are typed the prompts go to the terminal as well.
  const int32_t log = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::formatted;
  ASSERT_EQ(io::open(log, path("run.log").string(), how), 0);
  Status st;
  QXSLOG(true, log, 'l', st);
  QXSCMF(true);
  const Group g = terminal_read_in_preliminary_pass();
  type_line("3.5");
  clear_terminal();
  st = run_groups({g});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(terminal_has("Expecting input of an array of size 1")) << terminal_text();
  EXPECT_FALSE(terminal_has("Reading 'SCALAR'")) << terminal_text();  // before: LOG only
  char letter = ' ';
  int32_t unit = 0;
  QXLOG(letter, unit, st);
  EXPECT_EQ(letter, 'l');
  EXPECT_EQ(reals()[2], std::vector<float>{3.5f});
  close(rdti().unit);
  io::close(log);
}

}  // namespace
}  // namespace morvick
