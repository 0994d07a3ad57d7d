// Tests of TRANSFER statements (KVTRHD).
#include "statements/header_transfer_statements.h"

#include "datafiles/matrices.h"
#include "tables/main_records.h"
#include "tests/statements/logical_file_fixture.h"

namespace morvick::test {
namespace {

// Each test writes a TRANSFER statement as binary records, lets KVTRHD read and carry it out on
// the files of SetUp, and compares the headers that end up in the target.
class TransferTest : public LogicalFileTest {
 protected:
  void SetUp() override {
    LogicalFileTest::SetUp();
    QXSEFO(false);
    QXSECI(false);
    table({{"old", 'h', true}, {"new"}});
    files().FLLNAM.assign(0, "IN");
    files().FLLNAM.assign(1, "OUT");
    name(1, 1, "in.har");
    name(1, 2, "upd.har");
    name(2, 1, "out.har");
    // XXCD is among the headers of the input but in none of the expected results: a transfer of
    // many headers leaves it behind.
    ha_file("in.har", {"AAAA", "bbbb", "XXCD", "RDME", "WRME", "TRME"});
    ha_file("out.har", {"ZZZZ"});
    ha_file("upd.har", {"YYYY"});
    Status st;
    ZXINC1_ALLRD(2, st);
    ZXINC5_ALLWR(2, st);
    ZXINC5_ALLTR(3, st);
    ASSERT_FALSE(st.failed()) << st;
    // The model reads RDME from IN, writes WRME to OUT, transfers TRME to OUT.
    zxinc1().NUMRD = 1;
    zxinc1().RDFLN[0] = 1;
    // The name is in lower case while the file holds "RDME", so the skipping of headers already
    // read must ignore case.
    zxinc1().RDHD.assign(0, "rdme");
    zxinc5().NUMWR = 1;
    zxinc5().WRFLN[0] = 2;
    zxinc5().WRHD.assign(0, "WRME");
    zxinc5().NUMTR = 1;
    zxinc5().TRFLN2[0] = 2;
    zxinc5().TRHD.assign(0, "TRME");
    u_ = units();
    // Kind 1 is the original of an old file and the only version of a new one; the tests start
    // with both units on that kind.
    u_.RDFSNO = 1;
    u_.WRFSNO = 1;
  }
  // The statement's records on a file, opened on a unit.
  int32_t statement(const std::string& head, int32_t fln1, int32_t fln2, char exists = 'n',
                    const std::string& action = "tr") {
    // The statement is two records, each led by four blanks: the action, then the header, two
    // 4-byte file numbers and one letter. A header like " % r" asks for many headers instead of
    // one.
    return open_bytes("stmt.axs",
                      framed("    " + action) +
                          framed("    " + head + le32(fln1) + le32(fln2) + std::string(1, exists)),
                      false);
  }
  Status transfer(int32_t axs, bool first_pass = true, bool echo = true) {
    Status st;
    KVTRHD("kv", axs, true, true, first_pass, echo, u_, 2, st);
    return st;
  }
  DataFileUnits u_;
};

// From AAAA, bbbb, XXCD, RDME, WRME, TRME, "unread" to OUT drops RDME as read and WRME and TRME as
// already going to OUT, leaving AAAA and bbbb. "Unwritten" keeps RDME. With FLN2 -1 the target is
// the updated file, so WRME and TRME are no longer duplicates and are taken.
TEST_F(TransferTest, ManyHeadersSkipThoseReadWrittenOrTransferred) {
  struct Case {
    const char* code;
    int32_t fln2;
    const char* file;
    std::vector<std::string> after;
    const char* echo;
  };
  const Case cases[] = {
      {" % r",
       2,
       "out.har",
       {"ZZZZ", "AAAA", "bbbb"},
       " Transferring unread from file 'IN' to file 'OUT'"},
      {" % w",
       2,
       "out.har",
       {"ZZZZ", "AAAA", "bbbb", "RDME"},
       " Transferring unwritten from file 'IN' to file 'OUT'"},
      {" % r",
       -1,
       "upd.har",
       {"YYYY", "AAAA", "bbbb", "WRME", "TRME"},
       " Transferring unread from file 'IN' to updated file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + std::string(" ") + c.file);
    // Transfers append, so both targets are written afresh for each case; leftovers would show up
    // in the next expected list.
    ha_file("out.har", {"ZZZZ"});
    ha_file("upd.har", {"YYYY"});
    files().FLNTRU[0] = 0;
    clear_terminal();
    const int32_t axs = statement(c.code, 1, c.fln2);
    EXPECT_EQ(text(transfer(axs)), "");
    EXPECT_TRUE(has_line(terminal_lines(), c.echo)) << terminal_text();
    Status st;
    // Both units are closed before headers_of opens the target on another unit, so that everything
    // written is on disk.
    CLSEQ(u_.WRUN, "keep", st);
    CLSEQ(u_.RDUN, "keep", st);
    // The units were closed here and not through KVCOFL, so the open-file numbers must be cleared
    // by hand, or the next case would start with files believed open.
    u_.LFNORD = u_.LFNOWR = 0;
    EXPECT_EQ(headers_of(c.file), c.after);
    // Only transfers to the updated file are counted: AAAA, bbbb, WRME and TRME make 4, and the
    // YYYY already there does not count.
    EXPECT_EQ(files().FLNTRU[0], c.fln2 < 0 ? 4 : 0);
    close(axs);
  }
}

TEST_F(TransferTest, OneHeaderAndAMissingOne) {
  int32_t axs = statement("AAAA", 1, 2);
  EXPECT_EQ(text(transfer(axs)), "");
  EXPECT_TRUE(has_line(terminal_lines(), R"( Transferring "AAAA" from file 'IN' to file 'OUT')"))
      << terminal_text();
  // The new file is open again for appending.
  EXPECT_EQ(u_.LFNOWR, 2);
  EXPECT_EQ(u_.LFFOWR, 'h');
  EXPECT_EQ(state(2, 1), 'w');
  EXPECT_EQ(u_.LFNORD, 1);
  close(axs);
  clear_terminal();
  // With the letter 'y' a header that is missing gives a message and a blank status, not a
  // failure.
  axs = statement("NONE", 1, 2, 'y');
  EXPECT_EQ(text(transfer(axs)), "");
  EXPECT_TRUE(
      has_line(terminal_lines(), R"( [Header "NONE" does not exist. Nothing to transfer.])"))
      << terminal_text();
  Status st;
  CLSEQ(u_.WRUN, "keep", st);
  // AAAA was appended after the existing ZZZZ, and the statement for NONE added nothing.
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"ZZZZ", "AAAA"}));
  close(axs);
}

TEST_F(TransferTest, NothingHappensAfterTheFirstPass) {
  const int32_t axs = statement("AAAA", 1, 2);
  EXPECT_EQ(text(transfer(axs, /*first_pass=*/false)), "");
  // Later passes must still read past the statement, or the next one would be read from the middle
  // of this one.
  EXPECT_EQ(next_lead(axs), "<eof>");  // both records consumed
  EXPECT_EQ(u_.LFNORD, 0);
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"ZZZZ"}));
  close(axs);
}

TEST_F(TransferTest, BadRecordsAreRefused) {
  struct Case {
    std::string bytes;
    const char* status;
    bool internal;
  };
  const std::string ok_action = framed("    tr");
  const auto record = [](int32_t a, int32_t b) {
    return framed("    AAAA" + le32(a) + le32(b) + "n");
  };
  // File numbers must lie in 1 to 2, except that FLN2 may also be -1, so -2 is refused. The last
  // three are damaged input: no second record, a record ending after the header, and a length of
  // 40 followed by only 3 bytes.
  const Case cases[] = {
      {framed("    xx") + record(1, 2), "E-Expected TR", true},
      {ok_action + record(0, 2), "E-FLN1 problem", true},
      {ok_action + record(3, 2), "E-FLN1 problem", true},
      {ok_action + record(1, -2), "E-FLN2 problem", true},
      {ok_action + record(1, 3), "E-FLN2 problem", true},
      {ok_action + record(2, 1), "E-FLFM(FLN1) problem", false},
      {ok_action, "E--END OF FILE DURING READ", false},
      {ok_action + framed("    AAAA"), "E-Read error", false},
      {ok_action + le32(40) + "cut", "E-Read error", false},
  };
  // This spoils the form of row 2 alone, so it is met only by the case that transfers from file 2.
  files().FLFM[1] = 'x';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The flag stays set once raised, so it is cleared before each case.
    qxbas1().internal_error = 0;
    const int32_t axs = open_bytes("stmt.axs", c.bytes, false);
    EXPECT_EQ(text(transfer(axs)), c.status);
    if (c.internal) {
      EXPECT_TRUE(internal_error());
    }
    close(axs);
  }
}

}  // namespace
}  // namespace morvick::test
