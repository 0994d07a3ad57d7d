// Closing new Header Array files: header lists, duplicate headers and the
// policy.
#include "datafiles/new_files.h"

#include <vector>

#include "datafiles/array_descriptions.h"
#include "runenv/duplicate_headers.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::pad;

class NewFiles : public test::BinaryFileTest {
 protected:
  // Policy 'd' is the starting point of every test, so a test that expects anything else has to
  // set its own.
  void SetUp() override {
    test::BinaryFileTest::SetUp();
    QXSEFO(false);
    policy('d');
  }
  // Setting the policy also puts the record of duplicates found back to 'n', because the "s"
  // action stores both values. A test that calls this halfway loses what was noted before.
  void policy(char letter) {
    Status st;
    char p = letter, occurred = 'n';
    QXDPHS("s", p, occurred, 0, st);
    ASSERT_FALSE(st.failed());
  }
  // A new Header Array file holding one "2I" array per header.
  int32_t new_file(const std::string& name, const std::vector<std::string>& headers) {
    const int32_t unit = create(name);
    // Headers of more than four characters, such as LongHeader1, need a version 2 description,
    // which is refused unless this is switched on.
    qxbas1().write_ha_v2 = 'y';
    for (const std::string& h : headers) {
      Status st;
      int32_t version = 0;
      WRITER2HAM(unit, pad(h, 40), "2I", "FULL", "x", 1, 1, version, st);
      EXPECT_FALSE(st.failed());
      const int32_t one = 1;
      // The data record is just the filler and one integer, without the row and column fields of a
      // real matrix. That is enough here, where only headers are looked at.
      EXPECT_EQ(io::write_record(unit, {io::bytes_of("    "), io::bytes_of(one)}), 0);
    }
    return unit;
  }
  // The lines of the duplicate report, trailing blanks removed.
  std::vector<std::string> lines() { return test::trimmed(terminal_lines()); }
};

TEST_F(NewFiles, ListsHeadersInFileOrder) {
  const int32_t unit = new_file("list.har", {"AAAA", "LongHeader1", "BBBB"});
  Status st;
  int32_t count = 0;
  // The first call only counts, so it gets no list at all; a caller can size its list from the
  // count before the second call.
  LSTHD2(unit, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, 40), count, st);
  EXPECT_EQ(count, 3);
  TextArray list(3, 40);
  LSTHD2(unit, false, 3, "MMHEAD", list, count, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(list[0], pad("AAAA", 40));
  EXPECT_EQ(list[1], pad("LongHeader1", 40));
  EXPECT_EQ(list[2], pad("BBBB", 40));
  EXPECT_EQ(next_lead(unit), "AAAA");  // left rewound
  // Two places for three headers must be refused, not filled with the first two.
  TextArray small(2, 40);
  LSTHD2(unit, false, 2, "MMHEAD", small, count, st);
  EXPECT_EQ(st, "E-Parameter value problem");
  EXPECT_TRUE(has_line(terminal_lines(), "  (Parameter problem with 'MMHEAD'.)"));
  st.clear();
  // LongHeader1 has only 11 characters and would fit into 12, so it is the width of the list
  // itself that is checked, not the headers found.
  TextArray narrow(3, 12);
  LSTHD2(unit, false, 3, "MMHEAD", narrow, count, st);
  EXPECT_EQ(st, "E-Strings in HEAD() array may be too short");
  close(unit);
}

TEST_F(NewFiles, DuplicatesDifferingInCaseGiveOneDetailBlock) {
  // Headers are grouped without regard to case but shown as spelled on the file. The groups follow
  // the position of their first member, here 1 before 2, and the positions rise within each group.
  const std::vector<std::string> block = {
      "",
      "  %%WARNING.   This Header Array file contains two or more",
      "   different arrays with headers which are identical (apart",
      "    from possible differences between upper and lower case",
      "     letters).",
      "",
      "  NOTE that a Header Array file should not contain two such",
      "   headers because results of reading data from such a file",
      "    are unpredictable.",
      "",
      "  Details of such duplicate headers are displayed below.",
      "",
      "",
      "  **** Below are details  of two (or more) identical headers. ***",
      "",
      "    POSITION ON FILE        HEADER",
      "",
      "        1                  abcd",
      "        3                  ABCD",
      "        4                  Abcd",
      "",
      "",
      "  **** Below are details  of two (or more) identical headers. ***",
      "",
      "    POSITION ON FILE        HEADER",
      "",
      "        2                  XYZW",
      "        5                  xyzw",
      " **** END OF WARNING about duplicate headers.  ********",
      "",
      " (Headers above are on file",
  };
  // The block is the same under every policy.
  for (char p : {'w', 'i', 'k', 'd'}) {
    // The rounds share one test, so the state is reset by hand. Otherwise the warning count would
    // go on from round to round and could not be 1 each time. SetUp puts back policy 'd', so the
    // policy of the round has to be set after it.
    reset_context();
    SetUp();
    policy(p);
    const int32_t unit = new_file("dup.har", {"abcd", "XYZW", "ABCD", "Abcd", "xyzw"});
    Status st;
    CLNWHF(unit, "keep", st);
    const std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), block.size()) << terminal_text();
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(block.size())),
              block)
        << p << "\n" << terminal_text();
    EXPECT_EQ(QXWRN("hm", 0), 1);
    EXPECT_EQ(qxrcon(run_control::duplicate_headers_found), 'y');
    EXPECT_FALSE(io::connected(unit));
    // The flag starts as true so that the false expected below must come from the call: closing
    // has to remove the unit's mark as a Header Array file, or a later file on the same unit would
    // inherit it.
    bool flag = true;
    Status mine;
    QXBAS1_GETQXISHAFILE(unit, flag, mine);
    EXPECT_FALSE(flag);
    // With 'w' and 'i' duplicates are only a warning and the file stays. With 'k' and 'd' they are
    // an error, and these two differ just in whether the file is kept or deleted.
    if (p == 'w' || p == 'i') {
      EXPECT_EQ(st, "W-Duplicate headers");
      EXPECT_TRUE(fs::exists(path("dup.har")));
    } else {
      EXPECT_EQ(st, "E-Duplicate headers");
      const bool keep = p == 'k';
      EXPECT_EQ(fs::exists(path("dup.har")), keep);
      EXPECT_TRUE(has_line(terminal_lines(),
                           keep ? "  This new Header Array file kept despite the above errors."
                                : "  This new Header Array file deleted because of the above errors."))
          << terminal_text();
      EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: CLNWHF)"));
    }
    EXPECT_EQ(qxbas1().internal_error, 0);
    // The next round creates the same name again. After policy 'd' the file is already gone, and
    // removing an absent file does no harm.
    fs::remove(path("dup.har"));
  }
}

TEST_F(NewFiles, CleanFilesAndDeletionCloseQuietly) {
  // No arrays at all: a list of one header is still obtained.
  const int32_t empty = new_file("empty.har", {});
  Status st;
  CLNWHF(empty, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(io::connected(empty));
  EXPECT_TRUE(fs::exists(path("empty.har")));
  // The long headers differ only in their last character, so a comparison of just the first four
  // would report them as duplicates.
  const int32_t clean = new_file("clean.har", {"AAAA", "AAAB", "LongHeader1", "LongHeader2"});
  CLNWHF(clean, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(fs::exists(path("clean.har")));
  // "delete" in any case never lists the headers.
  const int32_t dup = new_file("gone.har", {"ABCD", "abcd"});
  // Under policy 'd' these two headers would give an error if they were compared, so the blank
  // status and the 'n' below show that the check was left out.
  CLNWHF(dup, "DELETE", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(fs::exists(path("gone.har")));
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
  EXPECT_EQ(qxrcon(run_control::duplicate_headers_found), 'n');
}

TEST_F(NewFiles, EndOfRunWarningNamesTheFirstFile) {
  policy('w');
  for (const char* name : {"first.har", "second.har"}) {
    const int32_t unit = new_file(name, {"ABCD", "abcd"});
    Status st;
    CLNWHF(unit, "keep", st);
    EXPECT_EQ(st, "W-Duplicate headers");
  }
  clear_terminal();
  Status st;
  char p = ' ', occurred = ' ';
  QXDPHS("m", p, occurred, 0, st);
  EXPECT_EQ(st, "W-Have been duplicate headers");
  EXPECT_TRUE(test::printed_between(
      lines(),
      {"", "  %%WARNING. There have been duplicate headers on at least one file.",
       "  First such file is"},
      path("first.har").string(), {"  See the LOG file (if is one) for details.", ""}));
  // Each of the two files counted one warning, and the message at the end of the run is the third.
  EXPECT_EQ(QXWRN("hm", 0), 3);
  // Under a fatal policy the run has stopped already: nothing more.
  clear_terminal();
  policy('d');
  char yes = 'y';
  // policy() has just cleared the record of duplicates, so it is set to 'y' again here. Without
  // that, the silence below would prove nothing about the policy.
  QXDPHS("s", p = 'd', yes, 0, st);
  st.clear();
  QXDPHS("m", p, occurred, 0, st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(NewFiles, PolicyKeeper) {
  Status st;
  char p = 'k', occurred = 'y';
  QXDPHS("s", p, occurred, 0, st);
  // Both are blanked so that the values checked next can only come from the "?" action.
  p = occurred = ' ';
  QXDPHS("?", p, occurred, 0, st);
  EXPECT_EQ(p, 'k');
  EXPECT_EQ(occurred, 'y');
  p = 'w';
  occurred = ' ';  // left alone
  QXDPHS("s", p, occurred, 0, st);
  QXDPHS("?", p, occurred, 0, st);
  EXPECT_EQ(occurred, 'y');
  ASSERT_FALSE(st.failed());
  struct Case {
    const char* action;
    char policy, occurred;
    const char* status;
  };
  const Case cases[] = {
      {"x", 'd', 'n', "E-Unexpected ACTION=x"},
      {"s", 'q', 'n', "E-Unexpected DUPFAT value to set q"},
      {"s", 'k', 'z', "E-Unexpected DUPOCC value to set"},
  };
  for (const Case& c : cases) {
    Status s;
    char cp = c.policy, co = c.occurred;
    QXDPHS(c.action, cp, co, 0, s);
    EXPECT_EQ(s, c.status);
  }
  // A refused call may still change the state: the last case gave 'k' with a bad second value, and
  // the policy went from 'w' to 'k' all the same. The record of duplicates is no longer 'y'
  // either.
  EXPECT_EQ(qxrcon(run_control::duplicate_headers_policy), 'k');
  EXPECT_EQ(qxrcon(run_control::duplicate_headers_found), 'n');
  // An unknown letter is put straight into the shared record, past the checks of "s". Asking for
  // the policy then reports it, notes an internal error and falls back to 'd'.
  qxrcon(run_control::duplicate_headers_policy) = '?';
  Status s;
  QXDPHS("?", p, occurred, 0, s);
  EXPECT_EQ(s, "E-Unexpected value in QXRCON(16:16)");
  EXPECT_EQ(qxrcon(run_control::duplicate_headers_policy), 'd');
  EXPECT_EQ(qxbas1().internal_error, 1);
}

}  // namespace
}  // namespace morvick
