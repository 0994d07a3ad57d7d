// Header records, header search and positioning.
#include "datafiles/header_records.h"

#include <array>

#include "datafiles/array_descriptions.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"

namespace morvick {
namespace {

using test::framed;
using test::has_line;
using test::le32;
using test::pad;

// The helpers share the unit's position: put_array appends at it, search moves it, and
// data_after_description reads from wherever the last search stopped. Every array carries its own
// value, so the value read back tells which of several equal headers was found.
class HeaderSearch : public test::BinaryFileTest {
 protected:
  // One "2I" array of one value: header record, description, data record.
  void put_array(int32_t unit, const std::string& header, int32_t value, char v2 = 'y') {
    // This is shared state that the writer consults, so it must be set before the call, and it
    // keeps the last value given. With 'a' even a 4-character header gets the version 2 layout.
    qxbas1().write_ha_v2 = v2;
    Status st;
    int32_t version = 0;
    // The writer makes the header and description records; the data record has to be added by the
    // write below.
    WRITER2HAM(unit, header, "2I", "FULL", "long name of " + header, 1, 1, version, st);
    ASSERT_FALSE(st.failed()) << header;
    ASSERT_EQ(io::write_record(unit, {io::bytes_of("    "), io::bytes_of(value)}), 0);
  }
  // The integer of the data record that follows the description.
  int32_t data_after_description(int32_t unit, int32_t description_records) {
    // The caller must know the layout: 1 description record for a version 1 array, 8 for a version
    // 2 array.
    for (int32_t i = 0; i < description_records; ++i) EXPECT_EQ(io::skip_record(unit), 0);
    char lead[4];
    // No array here holds -1, so a read that fails cannot pass for a value that was found.
    int32_t value = -1;
    EXPECT_EQ(io::read_record(unit, {io::bytes_into(lead), io::bytes_into(value)}), 0);
    return value;
  }
  bool search(int32_t unit, std::string_view header) {
    Status st;
    bool found = false;
    PS4BFS(unit, header, found, st);
    EXPECT_FALSE(st.failed()) << st;
    return found;
  }
};

TEST_F(HeaderSearch, FindsTheNextMatchAfterThePresentPositionWithoutRegardToCase) {
  const int32_t unit = create("case.har");
  put_array(unit, "abcd", 1);
  put_array(unit, "XYZW", 2);
  put_array(unit, "ABCD", 3);
  ASSERT_EQ(io::rewind(unit), 0);
  ASSERT_TRUE(search(unit, "ABCD"));
  // Reading the data also moves the unit to the XYZW header, so the next search passes that array
  // and stops at the third one, value 3, instead of finding "abcd" again.
  EXPECT_EQ(data_after_description(unit, 1), 1);
  ASSERT_TRUE(search(unit, "abcd"));  // the next one on
  EXPECT_EQ(data_after_description(unit, 1), 3);
  ASSERT_TRUE(search(unit, "aBcD"));  // past the end: from the start again
  EXPECT_EQ(data_after_description(unit, 1), 1);
  // After PS4BFS the next read is the description; after PS4BFSBS the
  // header record itself.
  ASSERT_TRUE(search(unit, "xyzw"));
  EXPECT_EQ(next_lead(unit), "    ");
  Status st;
  bool found = false;
  // The description of the sole XYZW array has just been read, so this search has to wrap round
  // the end of the file to come back to its header.
  PS4BFSBS(unit, "XYZW", found, st);
  ASSERT_TRUE(found);
  EXPECT_EQ(next_lead(unit), "XYZW");
  close(unit);
}

TEST_F(HeaderSearch, AbsentHeaderLeavesTheFileRewound) {
  const int32_t unit = create("absent.har");
  put_array(unit, "AAAA", 1);
  put_array(unit, "BBBB", 2);
  // This moves the unit away from the start; otherwise "AAAA" below would be read even if the
  // failed search had left the position alone.
  ASSERT_TRUE(search(unit, "BBBB"));
  EXPECT_FALSE(search(unit, "CCCC"));
  EXPECT_EQ(next_lead(unit), "AAAA");
  // An all-blank header is refused as an internal error.
  Status st;
  bool found = true;
  PS4BFS(unit, "    ", found, st);
  EXPECT_EQ(st, "E-INVALID HEADER: ALL BLANKS");
  EXPECT_EQ(qxbas1().internal_error, 1);
  close(unit);
}

TEST_F(HeaderSearch, LongHeadersOnFlaggedAndUnflaggedUnits) {
  {
    const int32_t unit = create("long.har");
    put_array(unit, "AAAA", 1);
    put_array(unit, "LongHeader1", 2);
    put_array(unit, "BBBB", 3, 'a');  // version 2 with a 4-character header
    close(unit);
  }
  // Flagged: the long header is what a search compares.
  const int32_t flagged = open_old("long.har", true);
  EXPECT_TRUE(search(flagged, pad("longheader1", 40)));
  EXPECT_EQ(data_after_description(flagged, 8), 2);
  // The first four letters of LongHeader1 do not count as a match here, because the whole long
  // header is compared.
  EXPECT_FALSE(search(flagged, "LONG"));
  EXPECT_TRUE(search(flagged, "bbbb"));
  EXPECT_EQ(data_after_description(flagged, 8), 3);
  // Each header record with what follows it.
  ASSERT_EQ(io::rewind(flagged), 0);
  // The number after is how many description records come before the data. BBBB has 8 in spite of
  // its short header, since the version decides and not the length.
  struct Next {
    std::string header;
    int32_t after;
  };
  const Next want[] = {{"AAAA", 1}, {"LongHeader1", 8}, {"BBBB", 8}};
  for (const Next& w : want) {
    Status st;
    bool got = false, eof = false;
    std::string header(40, '?');
    int32_t after = -1;
    // Nothing is skipped between the calls, so each one must pass the description and data left
    // over from the header before it. The '?' fill shows that the routine itself pads the header
    // to 40.
    GETNEXTHEADERON4BFILE(flagged, true, got, header, after, eof, st);
    ASSERT_TRUE(got && !eof);
    EXPECT_EQ(header, pad(w.header, 40));
    EXPECT_EQ(after, w.after);
  }
  close(flagged);
  // Not flagged: only the header record's 4 characters count.
  const int32_t plain = open_old("long.har", false);
  EXPECT_TRUE(search(plain, "LONG"));
  // The flag changes what is compared, not the layout: there are still 8 records to skip.
  EXPECT_EQ(data_after_description(plain, 8), 2);
  EXPECT_FALSE(search(plain, pad("LongHeader1", 40)));
  close(plain);
}

TEST_F(HeaderSearch, LongHeaderRefusedWhereNotAllowed) {
  const int32_t unit = create("refuse.har");
  put_array(unit, "LongHeader1", 2);
  ASSERT_EQ(io::rewind(unit), 0);
  Status st;
  bool got = false, eof = false;
  std::string header(40, ' ');
  int32_t after = 0;
  // The second argument, false, says that long headers are not accepted. The message quotes all of
  // "LongHeader1", more than the 4 characters of the header record.
  GETNEXTHEADERON4BFILE(unit, false, got, header, after, eof, st);
  EXPECT_EQ(st, "E-Header too long for this software version");
  EXPECT_TRUE(has_line(terminal_lines(), R"(  %% Sorry. Header as long as "LongHeader1" not supported here.)"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   You need a more recent version of this software"));
  EXPECT_TRUE(has_line(terminal_lines(), "     which supports Version 2 header arrays."));
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: GetNextHeaderOn4BFile)"))
      << terminal_text();
  // A file this program cannot handle is not counted as an internal error.
  EXPECT_EQ(qxbas1().internal_error, 0);
  close(unit);
}

TEST_F(HeaderSearch, MarkerSearchIsExactAndComparesTheMarkersLength) {
  const int32_t unit = open_bytes(
      "markers.bin", framed("abcdXYZ") + framed("ABCD" + le32(1)) + framed("ABCE"), false);
  Status st;
  bool found = false;
  // The work text must have the marker's length: 4 for "ABCD", 2 for "ab". The 3-character marker
  // at the end is refused for that reason.
  std::string work4(4, ' '), work2(2, ' ');
  // The first record starts with "abcd" and is passed over because case counts. The search stops
  // behind the second record, so the next lead is "ABCE".
  PSFILS(unit, "ABCD", work4, found, st);
  ASSERT_TRUE(found);
  EXPECT_EQ(next_lead(unit), "ABCE");
  PSFILS(unit, "ab", work2, found, st);  // wraps to the first record
  ASSERT_TRUE(found);
  EXPECT_EQ(next_lead(unit), "ABCD");
  PSFILS(unit, "abcx", work4, found, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(next_lead(unit), "abcd");  // rewound
  // For PSFILS an absent marker is an ordinary answer, given through found; POSFIL turns the same
  // outcome into a failure.
  ASSERT_FALSE(st.failed());
  PSFILS(unit, "ABC", work4, found, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  close(unit);
}

TEST_F(HeaderSearch, PosfilFailsForAMissingMarker) {
  const int32_t unit = open_bytes("aux.bin", framed("STMT") + framed("    " + le32(3)), false);
  Status st;
  std::string work(4, ' ');
  POSFIL(unit, "STMT", work, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(next_lead(unit), "    ");
  POSFIL(unit, "BCBC", work, st);
  EXPECT_EQ(st, "E-Header \"BCBC\" not found");
  EXPECT_TRUE(has_line(terminal_lines(), "  %% While searching unit number " +
                                             std::to_string(unit) + ","))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   unable to find header 'BCBC'."));
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: POSFIL)"));
  EXPECT_EQ(qxbas1().internal_error, 0);
  // A record shorter than the marker is a read error naming the marker.
  clear_terminal();
  // The status still holds the failure of the search for BCBC.
  st.clear();
  const int32_t bad = open_bytes("bad.bin", framed("AB"), false);
  POSFIL(bad, "BCBC", work, st);
  EXPECT_EQ(st, "E-Read error");
  EXPECT_TRUE(has_line(terminal_lines(), "  Header is: BCBC")) << terminal_text();
  close(bad);
  close(unit);
}

TEST_F(HeaderSearch, HeaderArrayFlagNeedsAUnitHandedOut) {
  Status st;
  bool flag = true;
  QXBAS1_GETQXISHAFILE(77, flag, st);
  EXPECT_EQ(st, "E-Unit not allocated");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: GetQXISHAFile)"));
  st.clear();
  QXBAS1_SETQXISHAFILE(77, true, st);
  EXPECT_EQ(st, "E-Unit not allocated");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: SetQXIsHAFile)"));
  // Read after both calls, so it does not tell which of the two raised it.
  EXPECT_EQ(qxbas1().internal_error, 1);
  // A search on such a unit fails the same way.
  st.clear();
  bool found = false;
  PS4BFS(77, "ABCD", found, st);
  EXPECT_EQ(st, "E-Unit not allocated");
}

TEST_F(HeaderSearch, CkhlnChecksVersion1Names) {
  // The out_length field sizes the output text, whose own length CKHLN checks as well. A null line
  // means that no terminal line is looked for.
  struct Case {
    std::string header;
    std::string long_name;
    std::size_t out_length;
    const char* status;
    const char* line;
  };
  // The last name has 75 + 3 = 78 characters, 8 over the limit: it is cut to 70 with a warning,
  // while the other faults are errors.
  const Case cases[] = {
      {"ABCD", "a long name", 70, "", nullptr},
      {"ABC", "x", 70, "E-UNEXPECTED HEADER LENGTH", "    header 'ABC' has 3 characters."},
      {"    ", "x", 70, "E-INVALID HEADER", "    This is not a valid header."},
      {"ABCD", "x", 60, "E-UNEXPECTED LONG NAME LENGTH", "    long name NDNAME has 60 characters."},
      {"ABCD", std::string(75, 'n') + "end", 70, "W-Long name truncated",
       "    long name has 78 characters."},
  };
  for (const Case& c : cases) {
    clear_terminal();
    Status st;
    std::string out(c.out_length, '?');
    CKHLN(c.header, c.long_name, out, st);
    EXPECT_EQ(st, c.status) << c.header << "|" << c.long_name;
    if (c.line != nullptr) {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
    // After an error the output is not looked at; after a warning it must hold the first 70
    // characters.
    if (st.blank() || st.first() == 'W') {
      EXPECT_EQ(out, pad(c.long_name, 70));
    }
  }
  // One warning is on count after the five cases, that of the 78-character name.
  EXPECT_EQ(QXWRN("hm", 0), 1);
}

}  // namespace
}  // namespace morvick
