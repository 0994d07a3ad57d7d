// Array descriptions: the writer's choice of version, the exact records,
// the reader's checks and the queries built on it.
#include "datafiles/array_descriptions.h"

#include <array>
#include <vector>

#include "datafiles/header_records.h"
#include "datafiles/size_texts.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"

namespace morvick {
namespace {

using test::framed;
using test::has_line;
using test::le32;
using test::pad;

// Tests the writers and readers of array descriptions by comparing them with records built here
// byte by byte. v1_record and V2 build the expected or damaged bytes, and read_description puts
// such bytes in a file, skips the header record and runs the reader on what follows. The Queries
// fixture instead writes three arrays through the real writers and asks about their type, sizes
// and amount. The last two fixtures check type codes, size comparison and size texts without a
// data file. Settings such as write_ha_v2 and the internal_error mark live in the shared qxbas1()
// state, so a test sets the version choice before it writes.
constexpr std::array<int32_t, 7> kOneSizes{1, 1, 1, 1, 1, 1, 1};

// Version-1 description record.
std::string v1_record(const std::string& type, const std::string& storage,
                      const std::string& long_name, const std::vector<int32_t>& sizes,
                      const std::string& lead = "    ") {
  // The dimension count is taken from the vector, so an empty vector gives a record claiming 0
  // dimensions and eight entries one claiming 8. With two sizes the payload is 4 + 2 + 4 + 70 + 4
  // + 8 = 92 bytes.
  std::string r = lead + type + storage + pad(long_name, 70) + le32(static_cast<int32_t>(sizes.size()));
  for (int32_t s : sizes) r += le32(s);
  return framed(r);
}

// The eight version-2 records after the header record.
struct V2 {
  // The defaults form a description the reader accepts. A test changes a single field to make one
  // value wrong while the other records stay well formed.
  std::string header = "LongHeader1";
  std::string type = "RL";
  std::string storage = "FULL";
  std::string long_name = "a long name";
  std::vector<int32_t> sizes = {2, 3};
  // nint counts the five lengths that follow it in the second record: header, long name, ls, le
  // and lc. nint2 does the same for blocks and names in the third record.
  int32_t nint = 5, ls = 12, le = 12, lc = 12;
  int32_t known = 1, nint2 = 2, blocks = 0, names = 0;
  int32_t nx = 0;
  int32_t final_integer = 4;
  std::string dummy = "02";
  // Lengths come from the strings themselves, so a 41-character header is also announced as 41 and
  // the reader meets a length that is too big, not one that disagrees with its text.
  int32_t lh() const { return static_cast<int32_t>(header.size()); }
  int32_t ll() const { return static_cast<int32_t>(long_name.size()); }
  std::string bytes() const {
    // The first record has the version-1 layout with the dummy type and the single size 2, so a
    // version-1 reader can still take it apart. The real type and sizes come only in the sixth of
    // the eight records.
    std::string b = v1_record(dummy, storage, long_name, {2});
    std::string d2 = "    " + le32(nint) + le32(lh()) + le32(ll()) + le32(ls) + le32(le) + le32(lc);
    // With nint below 5 the last length is left out of the record too, so the count is the only
    // thing the reader can object to.
    if (nint < 5) d2 = "    " + le32(nint) + le32(lh()) + le32(ll()) + le32(ls) + le32(le);
    b += framed(d2);
    b += framed("    " + le32(known) + le32(nint2) + le32(blocks) + le32(names));
    // nx announces how many extra records come before the long header. The loop writes just that
    // many, which keeps the later records where the reader looks for them.
    b += framed("    " + le32(nx) + le32(1));
    for (int32_t i = 0; i < nx; ++i) b += framed("    extra");
    b += framed("    " + header);
    std::string d7 = "    " + type + storage + le32(static_cast<int32_t>(sizes.size()));
    for (int32_t s : sizes) d7 += le32(s);
    b += framed(d7);
    b += framed("    " + long_name);
    b += framed("    " + le32(final_integer));
    return b;
  }
};

class Descriptions : public test::BinaryFileTest {
 protected:
  struct Read {
    Status st;
    // The reader checks the lengths of these two arguments, 2 for the type and 4 for the storage,
    // so they must have their full size before the call.
    std::string type = std::string(2, ' ');
    std::string storage = std::string(4, ' ');
    int32_t ndim = 0;
    std::array<int32_t, 7> sizes{};
    std::string long_name;
    bool v2 = false;
    HaExtraInfo info;
  };
  // Reads the description after the header record of the file's first
  // array.
  Read read_description(const std::string& bytes, std::size_t long_length = 70,
                        std::string_view expected = "", bool long_allowed = true) {
    const int32_t unit = open_bytes("d.har", bytes);
    EXPECT_EQ(io::skip_record(unit), 0);
    Read r;
    // The length of this string tells the reader how much of the long name to return. The question
    // marks would show up in a comparison if part of it were left unfilled.
    r.long_name.assign(long_length, '?');
    // The result of exit_code_of is not used. Callers judge the outcome by r.st and by the
    // terminal text.
    exit_code_of([&] {
      RDR2HAV2(unit, r.type, r.storage, 7, r.ndim, r.sizes, r.long_name, expected, long_allowed,
               false, r.v2, r.info, r.st);
    });
    close(unit);
    return r;
  }
};

TEST_F(Descriptions, WriteHav2CharDecidesTheVersion) {
  struct Case {
    char choice;
    std::string header;
    std::size_t long_length;  // of the long name, all non-blank
    // Together with the header and long name these decide the version. Version 1 has room for a
    // header of 4 characters, a long name of 70 and names of 12, so a value of 13 in either place
    // needs version 2.
    int32_t ls, le;
    int32_t version;  // 0: fails
    const char* status;
    const char* line;
  };
  // The rows sit on both sides of each limit. With 'y' version 2 is used only when something does
  // not fit, with 'a' even when all fits, and with 'n' the same excess is refused with a line
  // naming its cause. The later rows fail whatever the version: an unknown choice, a header over
  // 40, a long name over 1024, and headers whose first four characters are blank.
  const Case cases[] = {
      {'y', "ABCD", 70, 12, 12, 1, "", nullptr},
      {'n', "ABCD", 70, 12, 12, 1, "", nullptr},
      {'y', "ABCDE", 70, 12, 12, 2, "", nullptr},
      {'a', "ABCD", 10, 12, 12, 2, "", nullptr},
      {'y', "ABCD", 71, 12, 12, 2, "", nullptr},
      {'y', "ABCD", 10, 13, 12, 2, "", nullptr},
      {'n', "ABCDE", 70, 12, 12, 0, "E-Cannot write version 2 header here",
       " %% Cannot write this header since header is too long."},
      {'n', "ABCD", 71, 12, 12, 0, "E-Cannot write version 2 header here",
       " %% Cannot write this header since long name is too long."},
      {'n', "ABCD", 10, 13, 12, 0, "E-Cannot write version 2 header here",
       " %% Cannot write this header since one set name is too long."},
      {'n', "ABCD", 10, 12, 13, 0, "E-Cannot write version 2 header here",
       " %% Cannot write this header since one set element name is too long."},
      {'q', "ABCD", 10, 12, 12, 0, "E-Unexpected value of WriteHAV2Char: q", nullptr},
      {'y', std::string(41, 'H'), 10, 12, 12, 0, "E-Header too long", nullptr},
      {'y', "ABCD", 1025, 12, 12, 0, "E-LongName too long", nullptr},
      {'y', "    ABCDE", 10, 12, 12, 0, "E-First 4 characters in header are blank", nullptr},
      {'y', "  ", 10, 12, 12, 0, "E-First 4 characters in header are blank", nullptr},
  };
  for (const Case& c : cases) {
    clear_terminal();
    qxbas1().write_ha_v2 = c.choice;
    const int32_t unit = create("v.har");
    Status st;
    int32_t version = 0;
    std::array<int32_t, 7> sizes = kOneSizes;
    sizes[0] = 5;
    // Short headers are padded to 40, but the 41-character one is passed at its own length, since
    // padding to a fixed width could hide the excess the case is about.
    WRITER2HA7(unit, pad(c.header, std::max<std::size_t>(c.header.size(), 40)), "RL", "FULL", std::string(c.long_length, 'n'), 7, sizes,
               0, 0, c.ls, c.le, 12, version, st);
    EXPECT_EQ(st, c.status) << c.choice << " " << c.header;
    if (c.version != 0) {
      EXPECT_EQ(version, c.version) << c.choice << " " << c.header;
    }
    if (c.line != nullptr) {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
    close(unit);
    // Version 1 leaves the header record and one description, 2 in all; version 2 leaves the
    // header record and eight, 9 in all. A refused array leaves 0, which shows that the checks run
    // before the header record is written.
    const std::size_t records = record_lengths("v.har").size();
    EXPECT_EQ(records, c.version == 0 ? 0u : c.version == 1 ? 2u : 9u) << c.header;
    std::filesystem::remove(path("v.har"));
  }
  // Only a value that decides something is checked.
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(Descriptions, ExactRecordsOfBothVersions) {
  const int32_t unit = create("exact.har");
  Status st;
  int32_t version = 0;
  // The three arrays cover the three choices in one file: 'n' with a description that fits version
  // 1, 'y' with an 11-character header that forces version 2, and 'a' with a 4-character header
  // that would have fitted version 1.
  qxbas1().write_ha_v2 = 'n';
  WRITER2HAM(unit, "XXNB", "2I", "FULL",
             "How many blanks before each non-header record on this file", 1, 1, version, st);
  EXPECT_EQ(version, 1);
  qxbas1().write_ha_v2 = 'y';
  std::array<int32_t, 7> sizes{2, 3, 4, 1, 1, 1, 1};
  // The numbers 3, 17, 11, 9 and 7 all differ, so two arguments written in each other's place
  // would change the bytes. They return below as blocks, names, ls, le and lc.
  WRITER2HA7(unit, pad("LongHeader1", 40), "RE", "SPSE", "a long name", 7, sizes, 3, 17, 11, 9,
             7, version, st);
  EXPECT_EQ(version, 2);
  qxbas1().write_ha_v2 = 'a';
  WRITER2HAM(unit, "NAME", "1C", "FULL", "names", 4, 12, version, st);
  ASSERT_FALSE(st.failed());
  close(unit);
  std::string want = framed("XXNB") +
                     v1_record("2I", "FULL",
                               "How many blanks before each non-header record on this file",
                               {1, 1});
  V2 re;
  re.type = "RE";
  re.storage = "SPSE";
  re.sizes = {2, 3, 4, 1, 1, 1, 1};
  re.ls = 11;
  re.le = 9;
  re.lc = 7;
  re.blocks = 3;
  re.names = 17;
  // The header record carries just the first four characters, "Long". The full LongHeader1 stands
  // in a later record of the version-2 description.
  want += framed("Long") + re.bytes();
  V2 c1;
  c1.header = "NAME";
  c1.type = "1C";
  c1.long_name = "names";
  c1.sizes = {4, 12};
  // The last record holds 1 for this 1C array, where the RE array above has the default 4.
  c1.final_integer = 1;
  want += framed("NAME") + c1.bytes();
  // Comparing the whole file also catches a record too many, a wrong order or a wrong record
  // frame, which field by field checks would let through.
  EXPECT_EQ(test::file_bytes(path("exact.har")), want);
}

TEST_F(Descriptions, ReaderReturnsWhatTheWriterWrote) {
  V2 v;
  v.type = "RE";
  v.sizes = {2, 3, 4};
  v.ls = 11;
  v.le = 9;
  v.lc = 7;
  v.blocks = 3;
  v.names = 17;
  v.nx = 2;  // extra records are skipped
  v.long_name = std::string(100, 'L') + "end";
  // The expected header is given in lower case while the file has LongHeader1, so success shows
  // that the comparison ignores case.
  const Read r = read_description(framed("Long") + v.bytes(), 1024, pad("longheader1", 40));
  ASSERT_FALSE(r.st.failed()) << r.st;
  EXPECT_TRUE(r.v2);
  EXPECT_EQ(r.type, "RE");
  EXPECT_EQ(r.ndim, 3);
  EXPECT_EQ(r.sizes[2], 4);
  EXPECT_EQ(r.long_name, pad(v.long_name, 1024));
  const HaExtraInfo& i = r.info;
  EXPECT_EQ(i.header_length, 11);
  // 100 letters and "end" make 103, the length stored in the file and not the 1024 of the caller's
  // string.
  EXPECT_EQ(i.long_name_length, 103);
  EXPECT_EQ(i.set_name_length, 11);
  EXPECT_EQ(i.element_name_length, 9);
  EXPECT_EQ(i.coefficient_name_length, 7);
  EXPECT_EQ(i.version, 2);
  EXPECT_EQ(i.long_header, pad("LongHeader1", 40));
  EXPECT_EQ(i.final_integer, 4);
  // Counts the records after the first description record: the remaining 7 of the eight, plus the
  // 2 extra ones from nx. The header record is not included.
  EXPECT_EQ(i.records_beyond_first, 9);
  EXPECT_TRUE(i.sets_known);
  EXPECT_EQ(i.element_blocks, 3);
  EXPECT_EQ(i.element_names, 17);
  // A long name is returned at the caller's length.
  const Read cut = read_description(framed("Long") + v.bytes(), 70);
  EXPECT_EQ(cut.long_name, std::string(70, 'L'));
  // Version 1 keeps the version-1 values.
  const Read one = read_description(framed("ABCD") + v1_record("2R", "FULL", "two", {3, 0}));
  ASSERT_FALSE(one.st.failed());
  EXPECT_FALSE(one.v2);
  EXPECT_EQ(one.long_name, pad("two", 70));
  EXPECT_EQ(one.info.version, 1);
  EXPECT_EQ(one.info.records_beyond_first, 0);
  EXPECT_EQ(one.info.final_integer, -1);
  // A reader of version-1 records sees the dummy type.
  const int32_t unit = open_bytes("old.har", framed("Long") + v.bytes());
  ASSERT_EQ(io::skip_record(unit), 0);
  char lead[4], type[2], storage[4], name[70];
  int32_t ndim = 0, size = 0;
  // Reads the first version-2 record field by field with the version-1 layout, without the reader
  // under test. It must yield type 02, one dimension and the size 2.
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(lead), io::bytes_into(type),
                                   io::bytes_into(storage), io::bytes_into(name),
                                   io::bytes_into(ndim), io::bytes_into(size)}),
            0);
  EXPECT_EQ(std::string(type, 2), "02");
  EXPECT_EQ(ndim, 1);
  EXPECT_EQ(size, 2);
  close(unit);
}

// Every check fails on bytes of the file: none is an internal error; a
// value no file of this kind holds names the file as damaged.
TEST_F(Descriptions, EveryCheckOfTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
    const char* said;  // what the line naming the file says of it; none when null
  };
  // The cases share this one pointer, and the loop below compares said with it by address. A case
  // that spelled out the same words as its own literal would not count as damaged.
  const char* damaged = "is damaged or not a file of this kind.";
  // Builds a file from a good version-2 description with one change applied, so a case fails for
  // the reason it names.
  const auto v2 = [](auto change) {
    V2 v;
    change(v);
    return framed("Long") + v.bytes();
  };
  // Version-1 cases start with this 4-character header record, which read_description skips before
  // the check under test runs.
  const std::string h = framed("ABCD");
  // A row's status tells which check stopped the reader, so the rows differ in just enough to
  // reach it. For 1C a length of 0 is refused, whereas for 2I and 2R the negative value is what
  // fails. The last two rows are the exceptions without a damaged line: the dummy type with no
  // record after it, and a record of only 10 bytes.
  const Case cases[] = {
      {"ndim 0", h + v1_record("RL", "FULL", "x", {}), "E--TYPE: 3  POSITION: 105", damaged},
      {"ndim 8", h + v1_record("RL", "FULL", "x", {1, 1, 1, 1, 1, 1, 1, 1}),
       "E--TYPE: 3  POSITION: 110", damaged},
      {"lead", h + v1_record("RL", "FULL", "x", {1}, "ABCD"), "E--TYPE: 3  POSITION: 120", damaged},
      {"1C ndim", h + v1_record("1C", "FULL", "x", {1, 2, 3}), "E--TYPE: 3  POSITION: 230",
       damaged},
      {"1C count", h + v1_record("1C", "FULL", "x", {-1, 2}), "E--TYPE: 3  POSITION: 240", damaged},
      {"1C length", h + v1_record("1C", "FULL", "x", {1, 0}), "E--TYPE: 3  POSITION: 250", damaged},
      {"2I ndim", h + v1_record("2I", "FULL", "x", {1}), "E--TYPE: 3  POSITION: 330", damaged},
      {"2I rows", h + v1_record("2I", "FULL", "x", {-1, 0}), "E--TYPE: 3  POSITION: 340", damaged},
      {"2R columns", h + v1_record("2R", "FULL", "x", {0, -1}), "E--TYPE: 3  POSITION: 350",
       damaged},
      {"1C storage", h + v1_record("1C", "SPSE", "x", {1, 1}), "E-UNEXPECTED STORAGE METHOD",
       damaged},
      {"RL storage", h + v1_record("RL", "ABCD", "x", {1}), "E-UNEXPECTED STORAGE METHOD", damaged},
      {"type", h + v1_record("ZZ", "FULL", "x", {1}), "E-UNEXPECTED DATA TYPE: ZZ", damaged},
      {"v3", v2([](V2& v) { v.dummy = "03"; }), "E-Too recent HA version",
       "is of Header Array version 3, more recent than this program reads."},
      {"v1", v2([](V2& v) { v.dummy = "01"; }), "E-Unexpected HA version", damaged},
      {"nint", v2([](V2& v) { v.nint = 4; }), "E-NINT too small [1]", damaged},
      {"lh", v2([](V2& v) { v.header = std::string(41, 'H'); }),
       "E-MaxLenHeadHAFile is too small", damaged},
      {"ll", v2([](V2& v) { v.long_name = std::string(1025, 'n'); }),
       "E-MaxLenLongNameHAFile is too small", damaged},
      {"known", v2([](V2& v) { v.known = 0; }), "E-Expect KnowNumSetAndElt to be true", damaged},
      {"nint2", v2([](V2& v) { v.nint2 = 1; }), "E-NINT too small [2]", damaged},
      {"v2 type", v2([](V2& v) { v.type = "2Q"; }), "E-UNEXPECTED DATA TYPE: 2Q", damaged},
      {"end", h + v1_record("02", "FULL", "x", {2}), "E--END OF FILE DURING READ", nullptr},
      {"cut", h + framed("    RLFULL"), "E-Read error", nullptr},
  };
  for (const Case& c : cases) {
    // Sets the fixture up again for each row, so that the internal_error mark and the terminal
    // text checked below belong to this row alone.
    reset_context();
    SetUp();
    clear_terminal();
    const Read r = read_description(c.bytes);
    EXPECT_EQ(r.st, c.status) << c.name;
    EXPECT_EQ(qxbas1().internal_error, 0) << c.name;
    const std::string named = "  %% Data file '" + path("d.har").string() + "' ";
    // Works in both directions: the damaged line must appear for the rows that ask for it and must
    // be absent for the others.
    EXPECT_EQ(has_line(terminal_lines(), named + damaged), c.said == damaged)
        << c.name << "\n" << terminal_text();
    if (c.said != nullptr && c.said != damaged) {
      EXPECT_TRUE(has_line(terminal_lines(), named + c.said)) << c.name << "\n" << terminal_text();
    }
  }
  // The declared lengths of the type and storage arguments.
  const int32_t unit = open_bytes("len.har", h + v1_record("RL", "FULL", "x", {1}));
  ASSERT_EQ(io::skip_record(unit), 0);
  Read r;
  std::string type3(3, ' ');
  RDR2HAV2(unit, type3, r.storage, 7, r.ndim, r.sizes, r.long_name, "", true, false, r.v2,
           r.info, r.st);
  EXPECT_EQ(r.st, "E-UNEXPECTED DATA TYPE LENGTH");
  // The status still holds the first failure and has to be cleared, or the next check could not
  // tell a new failure from the old one. The unit is not repositioned, since both calls are
  // expected to fail on the length of an argument.
  r.st.clear();
  std::string storage5(5, ' ');
  RDR2HAV2(unit, r.type, storage5, 7, r.ndim, r.sizes, r.long_name, "", true, false, r.v2,
           r.info, r.st);
  EXPECT_EQ(r.st, "E-UNEXPECTED STORAGE METHOD LENGTH");
  close(unit);
}

TEST_F(Descriptions, ExpectedHeaderMustMatchTheLongHeader) {
  clear_terminal();
  // The two headers share their first four characters, so the header record cannot tell them
  // apart. Only the long header inside the version-2 description shows the difference.
  const Read r = read_description(framed("Long") + V2().bytes(), 70, pad("LongHeader2", 40));
  EXPECT_EQ(r.st, "E-ThisHeader/ActualHeader problem");
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(has_line(terminal_lines(), "  %% Data file '" + path("d.har").string() +
                                             "': header 'LongHeader2' is damaged or not a "
                                             "file of this kind."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  Error when header is: LongHeader2")) << terminal_text();
  // Backspace leaves the file just after the header record.
  const int32_t unit = open_bytes("b.har", framed("Long") + V2().bytes() + framed("NEXT"));
  ASSERT_EQ(io::skip_record(unit), 0);
  Read b;
  b.long_name.assign(70, ' ');
  RDR2HAV2(unit, b.type, b.storage, 7, b.ndim, b.sizes, b.long_name, "", true, true, b.v2, b.info,
           b.st);
  ASSERT_FALSE(b.st.failed());
  // After the backspace the eight description records are again ahead of the file position.
  // Skipping them must end just before NEXT; a reader that stopped one record off would make
  // next_lead return something else.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(io::skip_record(unit), 0);
  EXPECT_EQ(next_lead(unit), "NEXT");
  close(unit);
}

TEST_F(Descriptions, RdrhaReadsVersion1AndRefusesLongHeaders) {
  // Two arrays follow each other without data records, so after the first description is read the
  // next record is already the header record "Long".
  const int32_t unit = open_bytes(
      "older.har", framed("ABCD") + v1_record("2R", "FULL", "older", {2, 3}) + framed("Long") +
                       V2().bytes());
  ASSERT_EQ(io::skip_record(unit), 0);
  Read r;
  r.long_name.assign(70, ' ');
  RDR2HA(unit, r.type, r.storage, 7, r.ndim, r.sizes, r.long_name, r.st);
  ASSERT_FALSE(r.st.failed());
  EXPECT_EQ(r.type, "2R");
  EXPECT_EQ(r.ndim, 2);
  EXPECT_EQ(r.sizes[1], 3);
  EXPECT_EQ(r.long_name, pad("older", 70));
  ASSERT_EQ(io::skip_record(unit), 0);
  // This reader knows version 1 only. It meets the dummy type 02 in the first description record
  // and reports a header too long for it, in place of returning the dummy sizes.
  RDR2HA(unit, r.type, r.storage, 7, r.ndim, r.sizes, r.long_name, r.st);
  EXPECT_EQ(r.st, "E-Header too long for this software version");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: RDR2HA)"));
  close(unit);
}

class Queries : public test::BinaryFileTest {
 protected:
  // Writes a real, an integer and a character array. With 'y' the first two fit version 1 and the
  // 14-character header of the third forces version 2, so the queries meet both kinds. The rewind
  // lets each test start at the top of the file.
  void SetUp() override {
    test::BinaryFileTest::SetUp();
    qxbas1().write_ha_v2 = 'y';
    unit_ = create("q.har");
    Status st;
    int32_t version = 0;
    std::array<int32_t, 7> sizes{2, 3, 4, 1, 1, 1, 1};
    WRITER2HA7(unit_, "REAL", "RL", "FULL", "reals", 7, sizes, 0, 0, 12, 12, 12, version, st);
    data();
    WRITER2HAM(unit_, "INTS", "2I", "FULL", "integers", 5, 6, version, st);
    data();
    WRITER2HAM(unit_, pad("CharactersLong", 40), "1C", "FULL", "strings", 7, 12, version, st);
    data();
    ASSERT_FALSE(st.failed());
    ASSERT_EQ(io::rewind(unit_), 0);
  }
  // One short record stands in for the data of an array of whatever size. The amounts the tests
  // expect must therefore come from the descriptions, not from what the data record holds.
  void data() { ASSERT_EQ(io::write_record(unit_, {io::bytes_of("    data")}), 0); }
  // A "4b" file (not flagged as a Header Array file): a header record, the
  // how-much-data record (NSUM 2), one further array of chunk records, the
  // data.
  int32_t old_form_file() {
    // The 9 is the amount the tests expect back. The two records between it and DATA are the
    // further array, which a query must pass to end up in front of the data.
    const std::string bytes = framed("OLD4") + framed("    " + le32(2) + le32(9)) +
                              framed("    " + le32(2)) + framed("    " + le32(1)) +
                              framed("DATA");
    return open_bytes("q4b.bin", bytes, false);
  }
  void TearDown() override {
    // The unit is closed before the base class tears down, in the reverse order of SetUp.
    close(unit_);
    test::BinaryFileTest::TearDown();
  }
  int32_t unit_ = 0;
};

TEST_F(Queries, Hahmd7DescribesWithoutReading) {
  struct Case {
    std::string header;
    char letter;
    int32_t ndim;
    std::array<int32_t, 7> sizes;
    int64_t amount;
  };
  // The amount is the product of the sizes for numbers, 2 x 3 x 4 = 24 and 5 x 6 = 30. For
  // character data it is the number of strings, so 7 strings of length 12 give 7 and not 84.
  const Case cases[] = {
      {"real", 'r', 7, {2, 3, 4, 1, 1, 1, 1}, 24},
      {"INTS", 'i', 2, {5, 6, 1, 1, 1, 1, 1}, 30},
      {pad("characterslong", 40), 'c', 2, {7, 12, 1, 1, 1, 1, 1}, 7},
  };
  for (const Case& c : cases) {
    Status st;
    char letter = ' ';
    int32_t ndim = 0;
    // Filled with 9 so that the sizes beyond ndim are seen to be set to 1 by the call and not left
    // as they were.
    std::array<int32_t, 7> sizes{9, 9, 9, 9, 9, 9, 9};
    int64_t amount = 0;
    HAHMD7(unit_, c.header, true, true, true, c.letter, letter, ndim, sizes, amount, st);
    ASSERT_FALSE(st.failed()) << c.header;
    EXPECT_EQ(letter, c.letter);
    EXPECT_EQ(ndim, c.ndim);
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(amount, c.amount);
    // With backspace on the file stands before the header record.
    EXPECT_EQ(next_lead(unit_), pad(c.header, 4) == "real" ? "REAL" : pad(c.header, 4) ==
                                                                          "INTS"
                                                                      ? "INTS"
                                                                      : "Char");
  }
  Status st;
  int64_t amount = 0;
  HAHMD1(unit_, "INTS", amount, st);
  EXPECT_EQ(amount, 30);
  EXPECT_EQ(next_lead(unit_), "INTS");
  // Takes no header and describes the array the file stands at. It depends on HAHMD1 having gone
  // back to the front of INTS, and leaves the file there as well.
  HAHMD0(unit_, amount, st);
  EXPECT_EQ(amount, 30);
  EXPECT_EQ(next_lead(unit_), "INTS");
  // A type that differs is explained; an absent header fails.
  char letter = ' ';
  int32_t ndim = 0;
  std::array<int32_t, 7> sizes{};
  HAHMD7(unit_, "INTS", true, false, true, 'r', letter, ndim, sizes, amount, st);
  EXPECT_EQ(st, "E-Unexpected data type");
  EXPECT_TRUE(has_line(terminal_lines(), " Expected real data but found integer data on the file."))
      << terminal_text();
  st.clear();
  HAHMD7(unit_, "NONE", true, false, false, 'r', letter, ndim, sizes, amount, st);
  EXPECT_EQ(st, "E-HEADER NOT FOUND");
  EXPECT_TRUE(has_line(terminal_lines(), "  There is no header 'NONE' on the file."));
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(Queries, FndarrAndRhmdv2) {
  Status st;
  // The strings are given their full lengths of 2 and 70 beforehand, and the long name comes back
  // padded with blanks to that length.
  std::string type(2, ' '), long_name(70, ' ');
  int32_t rows = 0, columns = 0;
  bool found = false;
  FNDARR(unit_, "ints", type, rows, columns, long_name, found, st);
  ASSERT_TRUE(found);
  EXPECT_EQ(type, "2I");
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(columns, 6);
  EXPECT_EQ(long_name, pad("integers", 70));
  EXPECT_EQ(next_lead(unit_), "    ");  // just after the header record
  // An absent header is an ordinary answer here: found is false and the status stays good. An
  // unsuitable type, such as the RL array below, and a blank header are failures.
  FNDARR(unit_, "NONE", type, rows, columns, long_name, found, st);
  EXPECT_FALSE(found);
  ASSERT_FALSE(st.failed());
  FNDARR(unit_, "REAL", type, rows, columns, long_name, found, st);
  EXPECT_EQ(st, "E-UNEXPECTED DATA TYPE");
  st.clear();
  FNDARR(unit_, "    ", type, rows, columns, long_name, found, st);
  EXPECT_EQ(st, "E-HEADER CANNOT BE ALL BLANKS");
  st.clear();

  int64_t amount = 0;
  // In the "ha" style the amount is worked out from the description, 2 x 3 x 4 = 24, and the file
  // ends before the header record. In the "4b" style below it is read from the how-much-data
  // record, and the file ends after the further array.
  RHMDV2(unit_, "ha", "REAL", true, found, amount, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(amount, 24);
  EXPECT_EQ(next_lead(unit_), "REAL");
  const int32_t old = old_form_file();
  RHMDV2(old, "4b", "OLD4", true, found, amount, st);
  EXPECT_EQ(amount, 9);
  EXPECT_EQ(next_lead(old), "DATA");  // after the further array
  ASSERT_FALSE(st.failed());
  close(old);
  // The flag after the header decides what an absent header means. With false the call succeeds
  // with found false and the amount -1; with true it fails and is marked as an internal error.
  RHMDV2(unit_, "ha", "NONE", false, found, amount, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(amount, -1);
  ASSERT_FALSE(st.failed());
  RHMDV2(unit_, "ha", "NONE", true, found, amount, st);
  EXPECT_EQ(st, "E-Header not found");
  EXPECT_TRUE(has_line(terminal_lines(), R"(  Header "NONE" not found.)")) << terminal_text();
  EXPECT_EQ(qxbas1().internal_error, 1);
  st.clear();
  RHMDV2(unit_, "xx", "REAL", true, found, amount, st);
  EXPECT_EQ(st, "E-Unexpected ReadStyle:xx");
}

TEST_F(Queries, HowMuchDataRecordWithBackspace) {
  const int32_t old = old_form_file();
  Status st;
  bool found = false;
  // Finds the header and leaves the how-much-data record as the next one to read, which the two
  // calls below rely on.
  PS4BFS(old, "OLD4", found, st);
  ASSERT_TRUE(found);
  int32_t amount = 0;
  RHMD1V2(old, true, true, amount, st);
  EXPECT_EQ(amount, 9);
  RHMD1(old, true, amount, st);  // again: the backspace left it there
  EXPECT_EQ(amount, 9);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(next_lead(old), "DATA");
  close(old);
}

class TypeChecks : public test::MorvickTest {};

TEST_F(TypeChecks, TypesAndSizes) {
  struct TypeCase {
    const char* type;
    bool v1, dummy;
    int32_t version;
  };
  // The version-1 test accepts "1Cx", so text after the two type letters does not matter to it.
  // The dummy test wants exactly two characters: "2" and "021" are refused, and the version is
  // then -1099.
  for (const TypeCase& c : {TypeCase{"RL", true, false, -1099}, TypeCase{"1Cx", true, false, -1099},
                            TypeCase{"02", false, true, 2}, TypeCase{"2", false, false, -1099},
                            TypeCase{"021", false, false, -1099}}) {
    Status st;
    bool v1 = false, dummy = false;
    int32_t version = 0;
    ISHAV1DTYPE(c.type, v1, st);
    ISDUMMYHAV2DTYPE(c.type, dummy, version, st);
    EXPECT_EQ(v1, c.v1) << c.type;
    EXPECT_EQ(dummy, c.dummy) << c.type;
    EXPECT_EQ(version, c.version) << c.type;
  }
  Status st;
  bool same = false;
  QXCDT('c', 'c', same, st);
  EXPECT_TRUE(same);
  // Differing types give same as false and a line on the terminal, but no failed status. Only a
  // letter that is no known type fails, with a status naming the argument at fault.
  QXCDT('c', 'i', same, st);
  EXPECT_FALSE(same);
  ASSERT_FALSE(st.failed());
  EXPECT_TRUE(has_line(terminal_lines(), " Expected character data but found integer data on the file."));
  QXCDT('x', 'r', same, st);
  EXPECT_EQ(st, "E-Unexpected EXTP");
  st.clear();
  QXCDT('r', 'x', same, st);
  EXPECT_EQ(st, "E-Unexpected NEWTPE");
  st.clear();

  struct SizeCase {
    std::array<int32_t, 7> expected;
    int32_t ndim;
    std::array<int32_t, 7> found;
    bool match, exact;
  };
  // Sizes match when they agree after the 1s are dropped, so 3x1x4 matches 3x4, but exact needs
  // agreement place by place. Order counts: 3x4 does not match 4x3. Found sizes beyond ndim are
  // ignored, whether 9 or 0.
  const SizeCase sizes[] = {
      {{3, 1, 4, 1, 1, 1, 1}, 2, {3, 4, 9, 9, 9, 9, 9}, true, false},
      {{3, 4, 1, 1, 1, 1, 1}, 2, {4, 3, 9, 9, 9, 9, 9}, false, false},
      {{3, 4, 1, 1, 1, 1, 1}, 2, {3, 4, 0, 0, 0, 0, 0}, true, true},
      {{3, 4, 1, 1, 1, 1, 1}, 3, {3, 4, 2, 0, 0, 0, 0}, false, false},
      {{1, 1, 1, 1, 1, 1, 1}, 1, {1, 0, 0, 0, 0, 0, 0}, true, true},
  };
  for (const SizeCase& c : sizes) {
    // QXCHMD writes to the found sizes, setting those beyond ndim to 1, so it gets a copy of the
    // constant row.
    std::array<int32_t, 7> found = c.found;
    bool match = false, exact = false;
    QXCHMD(c.expected, c.ndim, found, match, exact, st);
    EXPECT_EQ(match, c.match);
    EXPECT_EQ(exact, c.exact);
    for (int32_t i = c.ndim; i < 7; ++i) EXPECT_EQ(found[static_cast<std::size_t>(i)], 1);
  }
  ASSERT_FALSE(st.failed());
  // The terminal was not cleared between the rows, so the lines of the two mismatches can be
  // looked up here together. The expected sizes are shown without their trailing 1s.
  EXPECT_TRUE(has_line(terminal_lines(), "  Expecting data of size 3x4 but found")) << terminal_lines().size();
  EXPECT_TRUE(has_line(terminal_lines(), "      data of size 4x3 on the file."));
  EXPECT_TRUE(has_line(terminal_lines(), "      data of size 3x4x2 on the file."));
  std::array<int32_t, 7> found{2, 2, 1, 1, 1, 1, 1};
  bool match = false, exact = false;
  // The given word takes the place of "data" in both lines, and expected sizes that are all 1 are
  // shown as a single 1.
  QXCHMD2(kOneSizes, 2, found, match, exact, "coefficient", st);
  EXPECT_TRUE(has_line(terminal_lines(), "  Expecting coefficient of size 1 but found"));
  EXPECT_TRUE(has_line(terminal_lines(), "      coefficient of size 2x2 on the file."));
}

class SizeTexts : public test::MorvickTest {};

TEST_F(SizeTexts, JoinedByX) {
  struct Case {
    int32_t acdim;
    std::array<int32_t, 7> sizes;
    std::size_t width;
    const char* text;
    const char* status;
  };
  // Sizes of 1 or 0 inside the count are kept, and a count of 0 gives "1". The text may fill the
  // buffer exactly: 30x4 fits in 4 characters. A width of 3 has room for "30x" but not the 4, a
  // width of 2 only for "30", and these fail as different cases.
  const Case cases[] = {
      {3, {3, 1, 4, 9, 9, 9, 9}, 20, "3x1x4", ""},
      {0, {3, 1, 4, 9, 9, 9, 9}, 20, "1", ""},
      {7, {1, 0, 12, 1, 1, 1, 2000000000}, 40, "1x0x12x1x1x1x2000000000", ""},
      {2, {30, 4, 1, 1, 1, 1, 1}, 4, "30x4", ""},
      {2, {30, 4, 1, 1, 1, 1, 1}, 3, "", "E-CHAR is not long enough (case 2)"},
      {2, {30, 4, 1, 1, 1, 1, 1}, 2, "", "E-CHAR is not long enough (case 1)"},
      {8, {1, 1, 1, 1, 1, 1, 1}, 20, "", "E-ACDIM is out of range"},
  };
  for (const Case& c : cases) {
    Status st;
    // The question marks reveal whether the rest of the buffer is blanked, since the comparison
    // below covers its full width and not just the used part.
    std::string buffer(c.width, '?');
    int32_t used = -1;
    QXCXSZ(c.acdim, c.sizes, buffer, used, st);
    EXPECT_EQ(st, c.status) << c.text;
    if (!st.failed()) {
      EXPECT_EQ(buffer, pad(c.text, c.width));
      EXPECT_EQ(used, static_cast<int32_t>(std::string_view(c.text).size()));
    }
  }
  Status st;
  std::string buffer(10, ' ');
  // A count of -1 asks the routine to find the count itself and return it. It stops at the last
  // size that is not 1, giving 2 for 3x4, and at least 1 when all sizes are 1.
  int32_t count = -1, used = 0;
  const std::array<int32_t, 7> sizes{3, 4, 1, 1, 1, 1, 1};
  QXCXSZ2(count, sizes, buffer, used, st);
  EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(used)), "3x4");
  EXPECT_EQ(count, 2);
  // The count is overwritten by the call, so it must be set to -1 again before the next one.
  count = -1;
  QXCXSZ2(count, kOneSizes, buffer, used, st);
  EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(used)), "1");
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace morvick
