// xwrite and xdisplay statements through the checking pass: the driver's
// tables, the order of the statement entries and the actions on the EXS
// file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/extra_checking.h"
#include "extra/read_write_display.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "statements/data_statement_records.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

using Strings = std::vector<std::string>;

// Takes xwrite and xdisplay statements through the checking pass and compares three results: the
// tables in ZXINC5, the order of the statement entries, and the actions on the EXS file. run()
// rebuilds the state and the model for its lines and returns the status of the check.
// actions_written() and entries() then read back what that check left, so they are meaningful only
// after run().
class WriteStatementTest : public test::ClauseTest {
 protected:
  // The checking pass over `lines` on the model of richer_model().
  Status run(const std::vector<std::string>& lines) {
    // The restart comes first, and the file table below is filled after the model is built. OUT
    // becomes file 1 with form 'h' and TXT file 2 with form 't'.
    restart();
    EXPECT_TRUE(read_lines(lines).blank());
    size_model();
    richer_model();
    ZXINC5& z = zxinc5();
    const char* names[] = {"OUT", "TXT"};
    const char forms[] = {'h', 't'};
    for (std::size_t k = 0; k < 2; ++k) {
      z.FLLNAM.assign(k, names[k]);
      z.FLTYP.assign(k, "new");
      z.FLFM[k] = forms[k];
      z.FLTOO.assign(k, "???");
    }
    zxinc1().VCSTAT[0] = 'c';
    el2_unit = extra_checking().ELTUN;
    return check();
  }
  // The actions on the EXS file.
  std::vector<DataStatementRecords> actions_written() {
    // Rewinds the EXS unit and reads until the "dn" record or a failed read. A code other than
    // "3t" ends the loop as well, because read_data_statement() is only meant for that kind. The
    // checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::vector<DataStatementRecords> out;
    const int32_t unit = kvun1().exsun;
    Status st;
    QXREW(unit, st);
    for (;;) {
      char tag[4], code[2];
      if (io::read_record(unit, {io::bytes_into(tag), io::bytes_into(code)}) != 0) break;
      const std::string actp(code, 2);
      if (actp == "dn") break;
      EXPECT_EQ(actp, "3t");
      if (actp != "3t") break;
      DataStatementRecords d;
      Status read;
      EXPECT_TRUE(read_data_statement(unit, d, read)) << read;
      out.push_back(d);
    }
    return out;
  }
  // Statement numbers count from 1 and IGTP from 0. The model's own statements are skipped, so the
  // result holds just what the extra statements added, in entry order.
  Strings entries() const {
    const ZXINC5& z = zxinc5();
    Strings out;
    for (int32_t k = model_statements + 1; k <= z.NUMIG; ++k)
      out.emplace_back(z.IGTP[static_cast<std::size_t>(k - 1)]);
    return out;
  }
};

TEST_F(WriteStatementTest, WritesAndDisplaysAreEnteredAndCompiled) {
  const Status st = run({R"(xwrite X to file OUT header "abcd" longname "my text" ;)",
                         "xwrite (all,c,COM) Y(c,\"c1\") to terminal ;",
                         "xdisplay (all,r,REG) X(\"c2\",r) ;"});
  ASSERT_TRUE(st.blank()) << st << "\n" << terminal_text();
  const ZXINC5& z = zxinc5();
  // Only the two xwrite statements count here; the display does not. WRFLN holds the file number,
  // 1 for OUT, and -1 for a write to the terminal.
  EXPECT_EQ(z.NUMWR, 2);
  EXPECT_EQ(z.WRFLN[0], 1);
  EXPECT_EQ(z.WRHD[0], "abcd");
  EXPECT_EQ(z.WRVLTP[0], 'c');
  EXPECT_EQ(z.WRFLN[1], -1);
  EXPECT_EQ(entries(), (Strings{"wr", "wr", "ds"}));
  EXPECT_EQ(csrig_used, 3);
  EXPECT_EQ(z.CSRIG[2], 1);
  const std::vector<DataStatementRecords> a = actions_written();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].number, model_statements + 1);
  EXPECT_EQ(a[0].HEADER, "abcd");
  // The long name is stored as fixed text, so the expected value is padded to 70 characters before
  // comparing.
  EXPECT_EQ(a[0].long_name, fixed("my text", 70));
  EXPECT_EQ(a[1].object, 2);
  EXPECT_EQ(a[1].ACTP, 'c');
  EXPECT_EQ(a[2].IGTYPE, "ds");
  EXPECT_EQ(a[2].IEINT[0], 2);
  EXPECT_EQ(a[2].postsim, 'n');
}

TEST_F(WriteStatementTest, PostSimulationLetterGoesToTheAction) {
  // The display gets its 'y' from the surrounding begin and end pair, while the write stands after
  // the end and gets it from its own qualifier. The xpostsim statements leave no action
  // themselves: four statements give two actions.
  const Status st = run({"xpostsim (begin) ;", "xdisplay v1 ;", "xpostsim (end) ;",
                         "xwrite (postsim) v1 to terminal ;"});
  ASSERT_TRUE(st.blank()) << st << "\n" << terminal_text();
  const std::vector<DataStatementRecords> a = actions_written();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].postsim, 'y');
  EXPECT_EQ(a[0].object, -1);
  EXPECT_EQ(a[1].postsim, 'y');
  EXPECT_TRUE(a[1].variable);
  EXPECT_EQ(zxinc5().IGPOSTSIM[static_cast<std::size_t>(zxinc5().NUMIG - 1)], 'y');
}

TEST_F(WriteStatementTest, AfterTwoWrongStatementsSevenQuantifiers) {
  // Builds the quantifiers i1 to i7, exactly the permitted number. The statement must fail only
  // because W7 is unknown, so the message about the limit must be absent.
  std::string seven = "xdisplay";
  for (int k = 1; k <= 7; ++k) seven += " (all,i" + std::to_string(k) + ",COM)";
  seven += " W7(i1,i2,i3,i4,i5,i6,i7) ;";
  restart();
  const Status st = run({"xdisplay nothing ;", "xwrite X to nowhere ;", seven});
  // Only the user's errors: the run stops after the checking, exit 1.
  EXPECT_EQ(st.significant(), R"(E-Errors found in "extra" statements on Command file)");
  EXPECT_FALSE(internal_error());
  // One report for each of the three statements shows that checking goes on after an error.
  EXPECT_EQ(reports(), 3);  // the third: W7 is unknown in this model
  EXPECT_FALSE(says(" At most 7 quantifiers are allowed in one statement."));
}

TEST_F(WriteStatementTest, ImpliedEntriesStandBeforeTheStatement) {
  const Status st = run({R"(xwrite Z("pork") to terminal ;)"});
  // The set action of the one-element set comes first, from the set
  // statement's compiler.
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(entries(), (Strings{"st", "ss", "wr"}));
}

TEST_F(WriteStatementTest, DriverEntryChecks) {
  statement("xwrite X to terminal ;");
  bool actions = false;
  // Each row is turned away for a different reason: the caller, the statement kind, or the EXTRAS
  // flag. Every row gets its own Status, so an earlier error cannot carry over.
  for (const auto& [caller, kind, extras, status] :
       {std::tuple{"xx", "wr", true, "E-unexpected caller"},
        std::tuple{"zx", "st", true, "E-Unexpected IGTYPE"},
        std::tuple{"kv", "ds", false, "E-Expect EXTRAS true"}}) {
    Status st;
    KVPE3T(0, caller, kind, extras, actions, st);
    EXPECT_EQ(st.significant(), status);
  }
}

}  // namespace
}  // namespace morvick
