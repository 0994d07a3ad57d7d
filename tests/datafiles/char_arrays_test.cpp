// Character-string arrays (1C): the block records, the writers, the readers
// and their refusals.
#include "datafiles/char_arrays.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datafiles/matrices.h"
#include "tests/datafiles/array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::has_line;
using test::le32;
using test::nonblank;
using test::pad;
using test::v1_head;

// Fixture for the writer tests. A test builds a TextArray, written() puts it in a file, and the
// bytes are compared with a head and framed records put together by hand, so a change of layout
// shows even where writer and reader still agree with each other.
class CharArrays : public test::ArrayFileTest {
 protected:
  // Writes with PUTCV to a new file and returns its bytes.
  std::string written(const TextArray& strings, int32_t count, int32_t length,
                      const std::string& header = "ABCD") {
    const int32_t unit = fresh("w.har");
    Status st;
    // The whole array is declared as the room, and strings are taken from position 1 (positions
    // count from 1). count and length may be less than the array holds; they decide what goes out.
    PUTCV(unit, header, strings, static_cast<int32_t>(strings.size()), 1, count, length,
          pad("Some names", 70), st);
    // EXPECT and not ASSERT: a fatal googletest assertion returns without a value, which does not
    // compile in a function that returns a string.
    EXPECT_FALSE(st.failed()) << st;
    // The unit is closed before the file is read back, since records may still be in its buffer.
    close(unit);
    return test::file_bytes(path("w.har"));
  }
};

TEST_F(CharArrays, BlockRecordsAsLaidOut) {
  // Three strings of 70 from entries declared 70 long: one record.
  TextArray three(3, 70);
  three.assign(0, "first");
  three.assign(1, "second");
  three.assign(2, "third");
  // After the four blanks of the lead come three counters: the records left, this one included;
  // the strings in the whole array; the strings in this record. Here they are 1, 3, 3, followed by
  // 3 * 70 characters, a payload of 16 + 210 = 226 bytes.
  EXPECT_EQ(written(three, 3, 70),
            v1_head("ABCD", "1C", "Some names", 3, 70) +
                framed("    " + le32(1) + le32(3) + le32(3) + pad("first", 70) + pad("second", 70) +
                       pad("third", 70)));

  // No strings: one record 1, 0, 0.
  EXPECT_EQ(written(three, 0, 5), v1_head("ABCD", "1C", "Some names", 0, 5) +
                                      framed("    " + le32(1) + le32(0) + le32(0)));

  // Shorter strings than the entries: only their first characters go out.
  EXPECT_EQ(written(three, 2, 3), v1_head("ABCD", "1C", "Some names", 2, 3) +
                                      framed("    " + le32(1) + le32(2) + le32(2) + "firsec"));
}

// The splits fit the limit 30000 that XMPWCB is given further down: 2499 names of 12 take 29988
// characters and a 2500th would use up all 30000; 29 entries of 1024 take 29696 and a 30th would
// pass the limit.
TEST_F(CharArrays, RecordsHoldWhatTheDeclaredLengthAllows) {
  // 2500 names declared 12 long: 2499 in the first record, 1 in the second.
  TextArray names(2500, 12);
  // Each name is different, n1 to n2500, so a string lost, repeated or swapped where one record
  // ends and the next begins would show.
  for (std::size_t i = 0; i < names.size(); ++i) names.assign(i, "n" + std::to_string(i + 1));
  std::string expected = v1_head("ABCD", "1C", "Some names", 2500, 12);
  // The entries of a TextArray lie end to end, so reading on from names[0] gives the first 2499
  // names with their padding. The first counter falls from 2 to 1 over the two records while the
  // total stays 2500 in both.
  expected +=
      framed("    " + le32(2) + le32(2500) + le32(2499) + std::string(names[0].data(), 2499 * 12));
  expected += framed("    " + le32(1) + le32(2500) + le32(1) + pad("n2500", 12));
  EXPECT_EQ(written(names, 2500, 12), expected);

  // Strings per record come from the declared length, not the length
  // written: entries of 1024 give 29 a record even for strings of 4.
  TextArray wide(30, 1024);
  // Only the file is wanted here, not the returned bytes. Thirty strings of 4 would fit in one
  // record if the written length set the capacity; the last two lengths, 132 and 20, show that it
  // does not.
  written(wide, 30, 4);
  EXPECT_EQ(record_lengths("w.har"),
            (std::vector<int64_t>{4, 4 + 2 + 4 + 70 + 12, 16 + 29 * 4, 16 + 4}));

  // And they read back whole.
  const int32_t u2 = fresh("n.har");
  Status st;
  PUTCV(u2, "NAME", names, 2500, 1, 2500, 12, pad("", 70), st);
  close(u2);
  const int32_t r = open_old("n.har");
  TextArray back(2500, 12);
  std::string long_name(70, ' ');
  // The header was written as NAME and is asked for as name, so the search must ignore case. The
  // count and length given have to be those on the file, 2500 and 12, or GETCVC refuses.
  GETCVC(r, "name", back, 2500, 1, 2500, 12, long_name, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(std::string(back.data(), 2500 * 12), std::string(names.data(), 2500 * 12));
  close(r);
}

TEST_F(CharArrays, PiecesOfOneLongText) {
  struct Case {
    std::string text;
    int32_t piece;
    std::vector<std::string> strings;
  };
  const std::string path150 = std::string(90, 'a') + std::string(60, 'b');
  // The first text has 150 characters before its trailing blanks: 60 a's, then 30 a's with 30 b's,
  // then 30 b's filled up with blanks. A text that is all blank still gives one string, not none,
  // and a text shorter than the piece is padded to the piece's length.
  const std::vector<Case> cases = {
      {path150 + "   ",
       60,
       {std::string(60, 'a'), std::string(30, 'a') + std::string(30, 'b'),
        std::string(30, 'b') + std::string(30, ' ')}},
      {std::string(40, ' '), 60, {std::string(60, ' ')}},
      {"short", 128, {pad("short", 128)}},
  };
  for (const Case& c : cases) {
    const int32_t unit = fresh("p.har");
    Status st;
    PUTCSHA(c.text, unit, "PGNM", pad("Full path", 70), c.piece, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    std::string strings;
    for (const std::string& s : c.strings) strings += s;
    const int32_t n = static_cast<int32_t>(c.strings.size());
    EXPECT_EQ(test::file_bytes(path("p.har")),
              v1_head("PGNM", "1C", "Full path", n, c.piece) +
                  framed("    " + le32(1) + le32(n) + le32(n) + strings))
        << c.text;
  }

  // More than 10 pieces, and pieces longer than 1024 of a text longer than
  // 1024, are internal errors.
  const int32_t unit = fresh("q.har");
  Status st;
  // 660 characters in pieces of 60 make 11 strings, one more than the 10 allowed.
  PUTCSHA(std::string(11 * 60, 'x'), unit, "PGNM", pad("", 70), 60, st);
  EXPECT_EQ(text(st), "E-LocalMaxNumStrings is too small");
  // One Status serves all three calls, so it is cleared between them; otherwise an expectation
  // could be met by what an earlier call left.
  st.clear();
  PUTCSHA(std::string(1500, 'x'), unit, "PGNM", pad("", 70), 1500, st);
  EXPECT_EQ(text(st), "E-LocalMaxLen is too small");
  st.clear();
  // The piece is as long as before but the text has only 10 characters, and the status is another
  // one. The LocalMaxLen refusal therefore depends on the text's length as well, and here a coded
  // check stops the call.
  PUTCSHA(std::string(10, 'x'), unit, "PGNM", pad("", 70), 1500, st);
  EXPECT_EQ(text(st), "E--TYPE: 1  POSITION: 120");
  EXPECT_TRUE(internal_error());
  close(unit);
}

TEST_F(CharArrays, DeclaredSizeBeyondTheStorageGiven) {
  // A caller whose array is shorter than the size it declares is stopped
  // before anything reaches beyond it.
  TextArray two(2, 12);
  const int32_t unit = fresh("d.har");
  Status st;
  // The numbers passed agree with each other: 5 entries declared, 5 strings from position 1. Only
  // the storage itself, 2 entries of 12, shows the mismatch, and without this check strings 3 to 5
  // would be taken from beyond its end.
  XMPWCB(unit, 5, two, 1, 5, 12, 30000, "    ", st);
  EXPECT_EQ(text(st), "E-Storage smaller than its declared size");
  EXPECT_TRUE(internal_error());
  close(unit);
  // The empty file shows that the refusal comes before the first record, not after part of the
  // array is written.
  EXPECT_EQ(test::file_bytes(path("d.har")), "");
}

TEST_F(CharArrays, EchoOfWritesAndReads) {
  struct Case {
    std::string header, setting;
    bool echoed;
  };
  // ABCD is echoed under "on" and "local" but not under "off". A header that begins with XX stays
  // silent even when the echo is on, and xxcr and xXab show that the two letters count in either
  // case.
  const std::vector<Case> cases = {
      {"ABCD", "on", true},  {"ABCD", "local", true},  {"ABCD", "off", false},
      {"XXCR", "on", false}, {"xxcr", "local", false}, {"xXab", "on", false},
  };
  TextArray one(1, 8);
  one.assign(0, "value");
  for (const Case& c : cases) {
    echo(c.setting);
    clear_terminal();
    const int32_t unit = fresh("e.har");
    Status st;
    PUTCV(unit, c.header, one, 1, 1, 1, 8, pad("", 70), st);
    TextArray back(1, 8);
    std::string long_name(70, ' ');
    // The read follows the write on the same unit with no rewind in between, so GETCVC has to find
    // the header although the unit stands after the array.
    GETCVC(unit, c.header, back, 1, 1, 1, 8, long_name, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    const std::vector<std::string> expected =
        c.echoed ? std::vector<
                       std::string>{"   (1 character strings, each of length 8 written. Header '" +
                                        c.header + "')",
                                    "   (1 character strings, each of length 8 read. Header '" +
                                        c.header + "')"}
                 : std::vector<std::string>{};
    EXPECT_EQ(nonblank(terminal_lines()), expected) << c.header << " " << c.setting;
  }
}

using CharReaders = test::ArrayReadersTest;

// In the file behind unit_, NAME holds 4 strings of 12 characters, elt1 to elt4, with the long
// name Names; REAL and INTS hold data of other types. The expected messages and counts below
// depend on this content.
TEST_F(CharReaders, EachRefusalExplained) {
  // dim is the room in entries, count and length are what the caller says is on the file, and decl
  // is the declared length of an entry. For NAME the values that would succeed are 10, 4, 12 and
  // 12, and each NAME case departs from them in one place.
  struct Case {
    std::string header;
    int32_t dim, count, length, decl;
    std::vector<std::string> lines;
    std::string status;
    bool internal;
  };
  const std::string unable = "   ** Unable to read character data with header 'NAME'.";
  const std::vector<Case> cases = {
      {"NAME",
       10,
       5,
       12,
       12,
       {unable, "   ** Unexpected number of strings.", "   Array on file contains 4 strings but",
        "    number of strings specified is 5."},
       "E-UNEXPECTED NUMBER OF STRINGS",
       false},
      {"NAME",
       10,
       4,
       10,
       12,
       {unable, "   The strings on the file have length 12 but",
        "    the length of the strings was specified as 10."},
       "E-UNEXPECTED LENGTH OF STRINGS",
       false},
      {"NAME",
       10,
       4,
       12,
       8,
       {unable, "   The length of the strings to be read is specified as 12 but",
        "    you are attempting to read them into memory as",
        "     substrings of an array of strings of length 8."},
       "E-LENGTH ERROR IN SUBROUTINE GETCVC",
       false},
      {"NONE",
       10,
       4,
       12,
       12,
       {"  There is no header 'NONE' on the file."},
       "E-HEADER NOT FOUND",
       false},
      {"REAL",
       10,
       2,
       12,
       12,
       {"  Expected character data, found real data", "   at header 'REAL'."},
       "E-Expected character data, found real data",
       false},
      {"INTS",
       10,
       2,
       12,
       12,
       {"  Expected character data, found integer data", "   at header 'INTS'."},
       "E-Expected character data, found integer data",
       false},
      {"NAME",
       3,
       4,
       12,
       12,
       {unable, "  Insufficient memory has been allocated to read these",
        "   character strings, because", "     (i) there are 4 strings on the file but",
        "    (ii) you are attempting to read them into a character",
        "         vector of total size 3,", "         starting in position 1.",
        "  This can only be remedied by increasing the size of the",
        "   vector in (ii) to at least 4.",
        "    (You may be able to do this by increasing one or more",
        "     parameter values, as declared in the main program.)"},
       "E-INSUFFICIENT MEMORY TO READ DATA",
       false},
  };
  for (const Case& c : cases) {
    clear_terminal();
    // The flag lives in shared state, not in the Status, so a new Status does not reset it. It is
    // zeroed for each case so that the check below speaks of this call alone.
    qxbas1().internal_error = 0;
    TextArray into(static_cast<std::size_t>(c.dim), static_cast<std::size_t>(c.decl));
    // A marker in the first entry, where a read from position 1 would store its first string. It
    // has to survive each refusal, which shows that nothing was stored there before the checks
    // were done.
    into.assign(0, "keep");
    std::string long_name(70, ' ');
    Status st;
    GETCVC(unit_, c.header, into, c.dim, 1, c.count, c.length, long_name, st);
    EXPECT_EQ(text(st), c.status) << c.header;
    EXPECT_EQ(internal_error(), c.internal) << c.status;
    const std::vector<std::string> lines = nonblank(terminal_lines());
    // Only the opening lines are compared, since more follow, such as the file's name. The size
    // check must be fatal: with fewer lines, the iterator below would run past the end.
    ASSERT_GE(lines.size(), c.lines.size()) << c.status;
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + static_cast<std::ptrdiff_t>(c.lines.size())),
              c.lines)
        << c.status;
    EXPECT_EQ(test::trimmed({std::string(into[0])})[0], "keep") << c.status;
    // Every refusal names the file: the number and length of the strings
    // are often the file's own (GETCVN).
    EXPECT_TRUE(has_line(lines, "   File is: " + path("r.har").string())) << c.status;
  }

  // GETCVN takes the number and the length from the file, and refuses an
  // array too small before anything is read.
  clear_terminal();
  TextArray small(3, 12);
  int32_t count = 0, length = 0;
  std::string long_name(70, ' ');
  Status st;
  GETCVN(unit_, "NAME", small, 3, 1, count, length, long_name, st);
  EXPECT_EQ(text(st), "E-INSUFFICIENT MEMORY TO READ DATA");
  // The number and length are handed back even though the read is refused, so a caller can learn
  // the size needed: 4 strings from position 1 need 4 entries, and small has 3.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(std::string(small.data(), 36), std::string(36, ' '));
  EXPECT_TRUE(has_line(terminal_lines(), "   vector in (ii) to at least 4."));

  st.clear();
  TextArray enough(6, 12);
  // Starting at position 2, the four strings fill entries 2 to 5 of the 6. Entries 1 and 6 stay
  // blank, which shows that the start is honoured and nothing is stored beyond the count.
  GETCVN(unit_, "name", enough, 6, 2, count, length, long_name, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(std::string(enough.data(), 72), std::string(12, ' ') + pad("elt1", 12) +
                                                pad("elt2", 12) + pad("elt3", 12) +
                                                pad("elt4", 12) + std::string(12, ' '));
  EXPECT_EQ(long_name, pad("Names", 70));

  st.clear();
  GETCVN(unit_, "ABSENT", enough, 6, 1, count, length, long_name, st);
  EXPECT_EQ(text(st), "E-HEADER NOT FOUND");
  EXPECT_TRUE(has_line(terminal_lines(), "  There is no header 'ABSENT' on the file."));
}

// Character-block records read on their own.
class BlockReads : public CharArrays {
 protected:
  // Reads one block from a file of the given records into 5 entries of 12.
  Status read_block(const std::string& records, TextArray& into, int32_t len = 12) {
    const int32_t unit = open_bytes("b.bin", records, false);
    int32_t count = 0;
    std::string buffer(4, ' ');
    Status st;
    // The room is 5 entries from position 1. "MMEL" is the name that the message gives when the
    // array on file needs more, and len is the number of characters read for each string, which
    // may differ from the 12 of an entry.
    XMRCBD(unit, 5, "MMEL", into, 1, len, count, "    ", buffer, st);
    // Closed after a refused read too: the expected messages name unit 51 in one case after
    // another, so the number has to be free again.
    close(unit);
    return st;
  }
};

TEST_F(BlockReads, FaultyBlocksRefused) {
  struct Case {
    std::string records;
    std::string status;
    std::vector<std::string> lines;
  };
  const std::string two = pad("aa", 12) + pad("bb", 12);
  // Each case breaks one rule, in this order: the lead is not the one expected; the records-left
  // counter goes from 2 to 3 instead of 1; a record claims 3 strings of a total of 2; the last
  // record leaves 2 strings of 3; the total 9 exceeds the room of 5; a second record is promised
  // but the file ends; the counters claim 24 characters where 12 follow.
  const std::vector<Case> cases = {
      {framed("XXXX" + le32(1) + le32(2) + le32(2) + two), "E--TYPE: 2  POSITION: 225", {}},
      {framed("    " + le32(2) + le32(2) + le32(1) + pad("aa", 12)) +
           framed("    " + le32(3) + le32(2) + le32(1) + pad("bb", 12)),
       "E--TYPE: 2  POSITION: 230",
       {}},
      {framed("    " + le32(1) + le32(2) + le32(3) + two + pad("cc", 12)),
       "E--TYPE: 1  POSITION: 220",
       {}},
      {framed("    " + le32(1) + le32(3) + le32(2) + two), "E--TYPE: 4  POSITION: 260", {}},
      {framed("    " + le32(1) + le32(9) + le32(2) + two),
       "E-Parameter value problem",
       {"  (Parameter problem with 'MMEL'.)"}},
      {framed("    " + le32(2) + le32(2) + le32(1) + pad("aa", 12)),
       "E--END OF FILE DURING READ",
       {"   **STOP since end of file reached during",
        "     a read statement from unit number 51."}},
      {framed("    " + le32(1) + le32(2) + le32(2) + pad("aa", 12)),
       "E--READ ERROR",
       {"   **STOP since error during read from unit number 51.", "      (IOSTAT value is 2012.)"}},
  };
  for (const Case& c : cases) {
    clear_terminal();
    TextArray into(5, 12);
    const Status st = read_block(c.records, into);
    EXPECT_EQ(text(st), c.status);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has_line(terminal_lines(), line)) << line << " for " << c.status;
  }

  // A read of more characters than the entries hold.
  clear_terminal();
  // The block itself is well formed and fits the room of 5, so the width is the only thing to
  // refuse: 12 characters a string into entries of 8.
  TextArray narrow(5, 8);
  const Status st =
      read_block(framed("    " + le32(1) + le32(1) + le32(1) + pad("aa", 12)), narrow);
  EXPECT_EQ(text(st), "E-ATTEMPT TO READ TOO MANY CHARACTERS");
  EXPECT_EQ(
      nonblank(terminal_lines()),
      (std::vector<std::string>{
          "   **STOP because of attempt to read", "   more characters from unit 51",
          "    than there is room for in the receiving", "     character variables.",
          "     LENTOREAD = 12", "     LEN(ARR(1)) = 8", "   (ERROR RETURN FROM ROUTINE: XMRCBD)",
          "   (E-ATTEMPT TO READ TOO MANY CHARACTERS)"}));
}

TEST_F(BlockReads, ShortReadsFillOnlyTheirCharacters) {
  // Four characters of each name into entries of 12: the rest of each entry
  // keeps what it held; names beyond the room are passed over.
  TextArray into(5, 12);
  // The filler is not blank, so a reader that padded the short strings with blanks would be found
  // out.
  for (std::size_t i = 0; i < 5; ++i) into.assign(i, "############");
  const Status st = read_block(framed("    " + le32(1) + le32(2) + le32(2) + "abcdefgh"), into, 4);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(into[0], "abcd########");
  EXPECT_EQ(into[1], "efgh########");
  // The block holds two names, so the third entry keeps its filler although the room goes up to 5.
  EXPECT_EQ(into[2], "############");
}

}  // namespace
}  // namespace morvick
