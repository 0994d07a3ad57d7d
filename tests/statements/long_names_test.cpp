// The default long names of WRITEs to Header Array files.
#include <gtest/gtest.h>

#include "datafiles/char_arrays.h"
#include "runenv/fixed_text.h"
#include "statements/data_statement.h"
#include "tests/statements/statement_fixture.h"

namespace morvick {
namespace {

// Checks the default long name a WRITE gets for each kind of object, first by calling
// default_long_name on a statement built in memory, then by running a set write as a record group
// and reading the long name back from out.har. built() fills in the fields the cases share, and
// earlier_read() sets up the READ whose long name may be taken over. Cases run in order on shared
// zxinc1 tables, so a changed label or RDINIT letter still holds for the cases after it.
class LongNamesTest : public test::DataStatementTest {
 protected:
  // The long name built for a WRITE of statement 5 from its fields.
  std::string built(DataStatement s) {
    s.number = 5;
    s.is_write = true;
    s.long_name_flag = true;
    if (s.data_sets == Extents7{}) s.data_sets = s.sets;
    StatementContext c{"kv", run, s, "nnnn"};
    Status st;
    EXPECT_TRUE(default_long_name(c, st)) << st;
    return std::string(sig(s.long_name));
  }
  static DataStatement expts(char actp) {
    DataStatement s;
    s.ACTP = actp;
    s.object = 1;
    s.NARG = 2;
    s.sets = {1, 2};
    s.CSTP = 'r';
    fassign(s.CVNAME, "EXPTS");
    return s;
  }
};

TEST_F(LongNamesTest, EachKindOfObjectGetsItsOwnDefault) {
  DataStatement mapping;
  mapping.mapping_write = true;
  mapping.object = 3;
  mapping.CSTP = 'i';
  fassign(mapping.mapping_name, "DSSMP");
  mapping.domain = 3;
  mapping.codomain = 2;
  EXPECT_EQ(built(mapping), "Mapping DSSMP from DREG(5) to REG(3)");

  DataStatement set;
  set.object = -1;
  set.CSTP = 's';
  EXPECT_EQ(built(set), "Set COM Commodities");

  // Without a READ: the label for a whole write, else name and arguments.
  EXPECT_EQ(built(expts('s')), "Exports of each commodity");
  // The second argument is fixed at element 2 of REG, so the name shows "eu" there and the set
  // name COM for the free argument.
  DataStatement part = expts('c');
  part.IEINT = {0, 2};
  part.fixed = {0, 2};
  EXPECT_EQ(built(part), R"(EXPTS(COM:"eu") Exports of each commodity)");
  // Sixty letters overrun the 70 characters of a long name. "EXPTS(COM:REG) " takes 15 of them and
  // leaves 55 for the label; with "eu" in quotes the prefix takes 16 and leaves 54.
  zxinc1().CSLB.assign(0, std::string(60, 'L'));
  EXPECT_EQ(built(expts('c')), "EXPTS(COM:REG) " + std::string(55, 'L'));

  // The READ's long name when its argument description matches.
  earlier_read();
  EXPECT_EQ(built(expts('s')), "Basic flows");
  EXPECT_EQ(built(part), "EXPTS(COM:\"eu\") " + std::string(54, 'L'));
  zxinc1().RDINIT[0] = 'n';
  EXPECT_EQ(built(expts('c')), "EXPTS(COM:REG) " + std::string(55, 'L'));
}

TEST_F(LongNamesTest, UpdateWritesTakeTheReadsLongName) {
  earlier_read();
  DataStatement s = expts('s');
  s.UPDMOD = true;
  s.READNO = 1;
  s.long_name_flag = false;
  EXPECT_EQ(built(s), "Basic flows");
  // With the READ's long name blank, the update write falls back to the label.
  zxinc1().RDLNM.assign(0, "");
  EXPECT_EQ(built(s), "Exports of each commodity");
}

TEST_F(LongNamesTest, ASetWrittenWithoutALongNameGetsTheDefault) {
  attach_write();
  // An empty text asks for the default, while the second text asks for a name that stays blank.
  for (const std::string& given : {std::string(""), std::string(" % Blank long name %")}) {
    SCOPED_TRACE(given);
    attach_write();
    const Status st = run_groups({write_set(1, 2, 'h', given)});
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    written();
    const int32_t unit = open_old("out.har");
    TextArray names(3, 12);
    std::string long_name(70, ' ');
    Status read;
    GETCVC(unit, "SET1", names, 3, 1, 3, 12, long_name, read);
    close(unit);
    ASSERT_TRUE(read.blank()) << read;
    EXPECT_EQ(sig(long_name), given.empty() ? "Set COM Commodities" : " ");
  }
}

}  // namespace
}  // namespace morvick
