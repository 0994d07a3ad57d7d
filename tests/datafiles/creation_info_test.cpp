// Creation information, history and the metadata headers of data files.
#include "datafiles/creation_info.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/fixed_text.h"
#include "tests/datafiles/array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::has_line;
using test::le32;
using test::nonblank;
using test::pad;
using test::trimmed;
using test::v1_head;

// At 53 characters this is shorter than the 70 that the creation records give each line, so the
// expected bytes below wrap it in pad(..., 70).
const std::string kProgram = "MORVICK  model program of the data-processing example";
// The tests never pass this text or kWhen to the writers. Both must equal what the writers produce
// by themselves, so a change of release text has to be made here too.
const std::string kRelease = "<QUORLAX  Release 11.0-001   November 2011>";
const std::string kWhen = "at 15:37:46 on 15-OCT-2013";

// Shared base of the tests: it reads back a character header through the library's own reader,
// while the byte comparisons in the tests check the layout independently.
class CreationInfo : public test::ArrayFileTest {
 protected:
  // The strings of a 1C header of the file.
  std::vector<std::string> strings_at(const std::string& name, const std::string& header,
                                      std::string* long_name = nullptr) {
    const int32_t unit = open_old(name);
    // Room for 30 strings of 128 characters. GETCVN reports through count and length how much of
    // it the header really filled.
    TextArray into(30, 128);
    int32_t count = 0, length = 0;
    std::string ln(70, ' ');
    Status st;
    GETCVN(unit, header, into, 30, 1, count, length, ln, st);
    close(unit);
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void.
    // After a failure the loop still runs, on whatever count holds; it starts at 0.
    EXPECT_FALSE(st.failed()) << header << ": " << st;
    std::vector<std::string> out;
    // Each 128-character slot is cut back to the string length on the file, so callers see the
    // stored width with its trailing blanks.
    for (int32_t i = 0; i < count; ++i)
      out.emplace_back(
          into[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(length)));
    if (long_name != nullptr) *long_name = ln;
    return out;
  }
};

// Compares the whole file byte by byte, so order, padding and the absence of extra records are all
// checked. The program and release lines share XXCR, while the date has its own header XXCD and
// the compiler its own XXCP.
TEST_F(CreationInfo, HeaderArrayFilesStartWithThreeHeaders) {
  const int32_t unit = fresh("new.har");
  Status st;
  WRCREF(unit, kProgram, "HEADER", st);  // any case, at the keyword's length
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // After four blanks come three integers. The last two follow the number of strings: 2 and 2
  // here, 1 and 1 for the date below, 3 and 3 for MODL in a later test. The data record is 4 + 12
  // + 2 * 70 = 156 bytes.
  std::string expected =
      v1_head("XXCR", "1C", "CREATION INFORMATION", 2, 70) +
      framed("    " + le32(1) + le32(2) + le32(2) + pad(kProgram, 70) + pad(kRelease, 70));
  expected += v1_head("XXCD", "1C", "CREATION INFORMATION", 1, 70) +
              framed("    " + le32(1) + le32(1) + le32(1) + pad(kWhen, 70));
  const std::string compiler = "GNU C++ compiler used to make EXE which created this file";
  ASSERT_EQ(compiler.size(), 57u);
  // For the compiler header the information is in the long name; its single string is only 6
  // characters wide, so the data record is just 4 + 12 + 6 = 22 bytes.
  expected += v1_head("XXCP", "1C", compiler, 1, 6) +
              framed("    " + le32(1) + le32(1) + le32(1) + "MORVIK");
  EXPECT_EQ(test::file_bytes(path("new.har")), expected);

  // The kind counts only at its declared length; an unknown kind is an
  // internal error.
  const int32_t other = fresh("other.har");
  // The trailing blank makes this 7 characters against the 6 of the keyword, which is enough to be
  // refused. The empty file checked below shows that the refusal comes before anything is written.
  WRCREF(other, kProgram, "header ", st);
  EXPECT_EQ(text(st), "E-UNEXPECTED FILE TYPE");
  EXPECT_TRUE(internal_error());
  close(other);
  EXPECT_EQ(test::file_bytes(path("other.har")), "");
}

TEST_F(CreationInfo, TextBinaryAndPrintForms) {
  int32_t unit = open_text("f.txt", io::OpenStatus::new_file);
  Status st;
  WRCREF(unit, kProgram, "formatted", st);
  close(unit);
  // The text form holds the keyword, the program and the release, but no date line. Both lines
  // keep their padding to 70.
  EXPECT_EQ(test::file_bytes(path("f.txt")),
            "CREI\n" + pad(kProgram, 70) + "\n" + pad(kRelease, 70) + "\n");

  unit = fresh("u.bin", false);
  WRCREF(unit, kProgram, "Unformatted", st);
  close(unit);
  EXPECT_EQ(
      test::file_bytes(path("u.bin")),
      framed("CREI") + framed("    " + pad(kProgram, 70) + pad(kRelease, 70) + pad(kWhen, 70)));
  // The first record is the bare keyword; the second is four blanks and three lines of 70, 4 + 3 *
  // 70 = 214 bytes. The reader tests below rely on the same sizes.
  EXPECT_EQ(record_lengths("u.bin"), (std::vector<int64_t>{4, 214}));

  unit = open_text("p.txt", io::OpenStatus::new_file);
  WRCREF(unit, kProgram, "print", st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // The print form is for people: comment lines between two empty ones, with the date inside a
  // sentence. Trailing blanks are trimmed before the comparison, leading ones count.
  EXPECT_EQ(trimmed(text_lines("p.txt")),
            (std::vector<std::string>{
                "", " ! This file was created " + kWhen + " by the program", " !  " + kProgram,
                " ! which accesses some of the routines in the QUORLAX software release",
                " !  " + kRelease, ""}));
}

// Feeds hand-made records to RCREPW, so layouts that WRCREF does not write, such as undated or
// incomplete ones, can be tried as well.
class ReadCreation : public CreationInfo {
 protected:
  // RCREPW on a binary file of the given records, printing to the
  // terminal; then the first 4 bytes of the next record.
  std::string read_binary(const std::string& records, Status& st, bool print = true) {
    const int32_t unit = open_bytes("c.bin", records, false);
    RCREPW(unit, "unformatted", print, 0, st);
    // The lead of the next record shows where RCREPW left the file. It is read only after success;
    // a failed status gives an empty string, so a status reused between calls must be cleared
    // after a failure.
    const std::string next = st.failed() ? "" : next_lead(unit);
    close(unit);
    return next;
  }
  std::vector<std::string> report() const { return trimmed(terminal_lines()); }
};

TEST_F(ReadCreation, BinaryFiles) {
  const std::string data = framed("DATA");
  // The record of this release, with the date line.
  Status st;
  // Getting "DATA" back means that both creation records were consumed and the file stands at the
  // first record after them.
  EXPECT_EQ(read_binary(
                framed("CREI") +
                    framed("    " + pad(kProgram, 70) + pad(kRelease, 70) + pad(kWhen, 70)) + data,
                st),
            "DATA");
  EXPECT_FALSE(st.failed()) << st;
  // On the terminal each line gets its leading blank.
  const std::vector<std::string> found = {
      "",
      "  !  This file was created " + kWhen + " by the program",
      "  !    " + kProgram,
      "  !  which accesses some of the routines in the QUORLAX software release",
      "  !    " + kRelease,
      ""};
  EXPECT_EQ(report(), found);

  // An older release's record of 144 bytes: no date line.
  clear_terminal();
  // The record length tells the two layouts apart: 4 + 2 * 70 = 144 bytes without a date, 214 with
  // one.
  EXPECT_EQ(read_binary(
                framed("CREI") + framed("    " + pad(kProgram, 70) + pad(kRelease, 70)) + data, st),
            "DATA");
  EXPECT_FALSE(st.failed()) << st;
  std::vector<std::string> undated = found;
  // The sentence keeps its shape without a date: three blanks stand between "created" and "by"
  // where the date and its separators would be.
  undated[1] = "  !  This file was created   by the program";
  EXPECT_EQ(report(), undated);

  // No creation information: the file is left at its start.
  clear_terminal();
  EXPECT_EQ(read_binary(data + data, st), "DATA");
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "", "  !  (There is no CREATION information on this file.)", ""}));
  EXPECT_FALSE(st.failed());

  // A creation record that is not there: the failure report, naming the
  // file and the run-time text of the value.
  clear_terminal();
  // The keyword promises a second record, but the file ends there, hence the end-of-file value -1
  // in the report. This counts as a damaged file and not as a caller's mistake, so the
  // internal-error flag stays off.
  read_binary(framed("CREI"), st);
  EXPECT_EQ(text(st), "E--ERROR READING CREATION INFORMATION");
  EXPECT_FALSE(internal_error());
  EXPECT_EQ(
      nonblank(terminal_lines()),
      (std::vector<std::string>{"  **ERROR reading Creation Information from this file.",
                                "     (FILE TYPE IS 'unformatted'.)", "  (IOSTAT value is -1.)",
                                "   [Unit is TESTER]", "   File is: " + path("c.bin").string(),
                                " %% Tarnu error message is:", " End of file",
                                "   (ERROR RETURN FROM ROUTINE: RCREPW)",
                                "   (E--ERROR READING CREATION INFORMATION)"}));

  // Blanks of the creation record are checked.
  st.clear();
  // The record has the full length, 4 + 210 = 214 bytes, so only the four leading characters that
  // should be blank can cause the failure.
  read_binary(framed("CREI") + framed("XXXX" + pad(kProgram, 210)), st);
  EXPECT_EQ(text(st), "E--TYPE: 3  POSITION: 210");
}

TEST_F(ReadCreation, HeaderArrayAndTextFiles) {
  // A Header Array file met as a binary file: read as one, with the
  // compiler line.
  int32_t unit = fresh("h.har");
  Status st;
  WRCREF(unit, kProgram, "header", st);
  close(unit);
  unit = open_old("h.har", false);
  // The kind passed is "unformatted", yet the file begins with XXCR. RCREPW has to recognise the
  // Header Array layout from the content, and then also finds the compiler name that a plain
  // binary creation record lacks.
  RCREPW(unit, "unformatted", true, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  !  [The program which created this file was compiled with MORVIK.]"));
  EXPECT_TRUE(
      has_line(terminal_lines(), "  !  This file was created " + kWhen + " by the program"));

  // Without the print flag nothing of a Header Array file is read.
  clear_terminal();
  unit = open_old("h.har");
  RCREPW(unit, "header", false, 0, st);
  EXPECT_FALSE(st.failed());
  // Finding XXCR as the next record shows that the file has not moved from its start.
  EXPECT_EQ(next_lead(unit), "XXCR");
  close(unit);
  EXPECT_TRUE(terminal_lines().empty());

  // Text files: after the creation lines, or at the start without them.
  test::put_file(path("t.txt"), "CREI\n" + kProgram + "\nrelease\nfirst data line\n");
  // Three lines are skipped: the keyword, the program and the release. The lines here are not
  // padded to 70, so the reader must go by lines and not by a fixed width.
  unit = open_text("t.txt", io::OpenStatus::old_file);
  RCREPW(unit, "formatted", false, 0, st);
  std::array<char, 15> line{};
  EXPECT_EQ(io::read_line(unit, line), 0);
  EXPECT_EQ(std::string(line.data(), line.size()), "first data line");
  close(unit);
  // "CRE" is one letter short of the keyword, so it is ordinary data. RCREPW had to read the line
  // to find out, and must step back so that the caller gets it again.
  test::put_file(path("n.txt"), "CRE\nsecond\n");
  unit = open_text("n.txt", io::OpenStatus::old_file);
  RCREPW(unit, "formatted", false, 0, st);
  std::array<char, 3> start{};
  EXPECT_EQ(io::read_line(unit, start), 0);
  EXPECT_EQ(std::string(start.data(), 3), "CRE");
  close(unit);
  EXPECT_FALSE(st.failed()) << st;

  // "print" is an internal error, an unknown kind an ordinary one.
  st.clear();
  // The unit is already closed here. The kind alone decides the error, before the file matters.
  RCREPW(unit, "print", false, 0, st);
  EXPECT_EQ(text(st), "E-Print file creation read error");
  EXPECT_TRUE(internal_error());
  // The flag is global and outlives the call; without this reset the check after the next call
  // would still see the error of the "print" case.
  qxbas1().internal_error = 0;
  st.clear();
  RCREPW(unit, "text", false, 0, st);
  EXPECT_EQ(text(st), "E-UNEXPECTED FILE TYPE");
  EXPECT_FALSE(internal_error());
}

class History : public CreationInfo {
 protected:
  // Writes a history to a new file and returns the XXHS lines without trailing blanks. A failure
  // gives an empty list, so callers have to look at st before they index the result.
  std::vector<std::string> history(const std::string& kind, std::vector<int32_t> steps,
                                   const std::string& method, Status& st) {
    const int32_t unit = fresh("hist.har");
    KVWHS(unit, kind, pad(kProgram, 70), static_cast<int32_t>(steps.size()), steps, method, st);
    close(unit);
    if (st.failed()) return {};
    std::vector<std::string> lines;
    // trimmed works on a list of lines, so each line is wrapped in a list of one and taken out
    // again.
    for (const std::string& l : strings_at("hist.har", "XXHS")) lines.push_back(trimmed({l})[0]);
    return lines;
  }
};

TEST_F(History, LinesByKindAndMethod) {
  struct Case {
    std::string kind;
    std::vector<int32_t> steps;
    std::string method;
    std::vector<std::string> fourth;  // the method line, when there is one
    std::string word;
  };
  // Method "euler" is reported as Johansen's only for a single solution of one step: {1} gives
  // Johansen, {1, 1} gives Euler. The kinds eq4 and slc get no method line, and their method is
  // not checked either, so "bogus" and an empty name both succeed.
  const std::vector<Case> cases = {
      {"sl4", {2, 4, 6}, "gragg", {"A 2,4,6-step simulation using Gragg's method."}, "Solution"},
      {"header", {1}, "euler", {"Simulation used Johansen's method."}, "updated data"},
      {"sl4", {3}, "midpt", {"A 3-step simulation using the midpoint method."}, "Solution"},
      {"header", {1, 1}, "euler", {"A 1,1-step simulation using Euler's method."}, "updated data"},
      {"eq4", {2, 4}, "bogus", {}, "Equations"},
      {"slc", {2}, "", {}, "SLC"},
  };
  for (const Case& c : cases) {
    Status st;
    std::vector<std::string> expected = {"This " + c.word + " file was created",
                                         " " + kWhen + " by the program", "  " + kProgram + "."};
    // For kinds without a method line fourth is empty and nothing is added, leaving the three
    // common lines.
    expected.insert(expected.end(), c.fourth.begin(), c.fourth.end());
    EXPECT_EQ(history(c.kind, c.steps, c.method, st), expected) << c.kind << " " << c.method;
    EXPECT_FALSE(st.failed()) << st;
  }

  Status st;
  // The same kind of unknown method that eq4 accepts is refused for sl4, where it would have to be
  // put into words.
  history("sl4", {2}, "newton", st);
  EXPECT_EQ(text(st), "E-Unexpected METHOD");
  st.clear();
  history("sl5", {2}, "euler", st);
  EXPECT_EQ(text(st), "E-Unexpected FTYPE: sl5");
  EXPECT_TRUE(internal_error());
}

TEST_F(History, CommandFileLines) {
  // Turns on the command file lines. LinesByKindAndMethod does not make this call and expects
  // none.
  QXSCMF(true);
  // 37 + 4 = 41 characters is the longest name that fits the one-line form: 18 characters up to
  // and including the opening quote, 41 for the name and 1 for the closing quote fill a
  // 60-character record exactly. One character more moves the name to a line of its own, without
  // quotes.
  const std::string name41 = std::string(37, 'c') + ".cmf";
  struct Case {
    std::string name;
    std::vector<std::string> lines;
  };
  std::vector<std::string> pieces512 = {"Command file was:"};
  const std::string name512 = std::string(508, 'd') + ".cmf";
  // Pieces start at 0, 60, ..., 480, which makes nine; the last has 512 - 480 = 32 characters.
  // With the heading that is the 10 lines checked below.
  for (std::size_t at = 0; at < 512; at += 60) pieces512.push_back(name512.substr(at, 60));
  const std::vector<Case> cases = {
      {name41, {"Command file was \"" + name41 + "\""}},
      {name41 + "x", {"Command file was:", name41 + "x"}},
      {name512, pieces512},
  };
  for (const Case& c : cases) {
    fassign(qxbas1().cmf_name, c.name);
    Status st;
    const std::vector<std::string> lines = history("eq4", {1}, "euler", st);
    // Must stop the test here: after a failure history returns an empty list, and begin() + 3
    // would be out of range.
    ASSERT_FALSE(st.failed()) << st;
    // Skips the three common lines. Kind eq4 writes no method line, so the command file lines
    // start at index 3.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.lines) << c.name.size();
  }
  EXPECT_EQ(pieces512.size(), 10u);

  // On a text file the lines are comments.
  fassign(qxbas1().cmf_name, "run.cmf");
  const int32_t unit = open_text("h.txt", io::OpenStatus::new_file);
  Status st;
  KVWHS(unit, "text", kProgram, 1, std::array<int32_t, 1>{4}, "euler", st);
  close(unit);
  EXPECT_EQ(trimmed(text_lines("h.txt")),
            (std::vector<std::string>{"", " ! This updated data file was created",
                                      " !  " + kWhen + " by the program", " !   " + kProgram + ".",
                                      " ! A 4-step simulation using Euler's method.",
                                      " ! Command file was \"run.cmf\"", ""}));
}

TEST_F(History, HistoryRecordsMustBe60Long) {
  const int32_t unit = fresh("w.har");
  // The slots are 50 characters wide instead of 60. WRHIST refuses the width itself, as an
  // ordinary error.
  TextArray lines(20, 50);
  Status st;
  WRHIST(unit, 20, lines, 3, st);
  EXPECT_EQ(text(st), "E-UNEXPECTED LENGTH OF HISTORY RECORDS");
  EXPECT_FALSE(internal_error());
  close(unit);
}

class FileTypeHeaders : public CreationInfo {
 protected:
  // A file with creation information and `headers` small 2I headers.
  int32_t file_with(int32_t headers, bool write_type_after, bool blank_count = false) {
    const int32_t unit = fresh("wt.har");
    Status st;
    WRCREF(unit, kProgram, "header", st);
    const std::vector<int32_t> values(100, 3);
    // The names are built with one digit, so headers must stay below 10 to keep them at four
    // characters.
    for (int32_t i = 0; i < headers; ++i)
      PUTIV(unit, "H00" + std::to_string(i), values, 100, 1, 10, 10, pad("", 70), st);
    if (write_type_after) {
      // A named variable is needed because the same argument receives the answer when the action
      // is "rd"; the blank count below works the same way.
      std::string ha = "ha";
      QXFLWT("wr", unit, ha, st);
    }
    if (blank_count) {
      int32_t zero = 0;
      QXFLNB("wr", unit, zero, st);
    }
    EXPECT_FALSE(st.failed()) << st;
    return unit;
  }
  std::string write_type(int32_t unit) {
    std::string wt(2, ' ');
    Status st;
    QXFLWT("rd", unit, wt, st);
    EXPECT_FALSE(st.failed()) << st;
    return wt;
  }
};

TEST_F(FileTypeHeaders, WriteTypeAmongTheFirstSixHeaders) {
  struct Case {
    int32_t headers_before;
    bool xxwt;
    std::string expected;
  };
  // Three creation headers come first; data records never count.
  const std::vector<Case> cases = {
      {0, false, "4b"}, {0, true, "ha"}, {2, true, "ha"}, {3, true, "4b"}, {5, false, "4b"}};
  for (const Case& c : cases) {
    const int32_t unit = file_with(c.headers_before, c.xxwt);
    EXPECT_EQ(write_type(unit), c.expected) << c.headers_before << " " << c.xxwt;
    EXPECT_EQ(next_lead(unit), "XXCR");  // rewound
    close(unit);
  }

  // An empty file is "4b" and stays rewound.
  const int32_t empty = fresh("empty.har");
  EXPECT_EQ(write_type(empty), "4b");
  EXPECT_EQ(next_lead(empty), "<eof>");
  close(empty);

  const int32_t unit = fresh("bad.har");
  std::string wt = "hb";
  Status st;
  QXFLWT("wr", unit, wt, st);
  EXPECT_EQ(text(st), "E-Unexpected WriteType:hb");
  st.clear();
  // wt still holds the bad "hb", yet the message names the action, so the action is checked before
  // the type.
  QXFLWT("rw", unit, wt, st);
  EXPECT_EQ(text(st), "E-Unexpected ACTION:rw");
  int32_t blanks = 0;
  st.clear();
  QXFLNB("wd", unit, blanks, st);
  EXPECT_EQ(text(st), "E-Unexpected ACTION:wd");
  EXPECT_TRUE(internal_error());
  close(unit);
}

TEST_F(FileTypeHeaders, BlankCountAndAmounts) {
  int32_t unit = file_with(1, true);
  Status st;
  int32_t blanks = -1;
  QXFLNB("rd", unit, blanks, st);
  EXPECT_EQ(blanks, 4);  // absent
  close(unit);
  unit = file_with(1, true, true);
  // Set back to -1, a value neither file should give, so that the 0 below must come from the call.
  blanks = -1;
  QXFLNB("rd", unit, blanks, st);
  EXPECT_EQ(blanks, 0);
  ASSERT_FALSE(st.failed()) << st;

  // The amount at a header of an "ha" file comes from its description.
  int64_t amount = 0;
  // H000 was written with 100 values, and the amount reported is that number.
  RHMD1H(unit, "H000", amount, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(amount, 100);
  clear_terminal();
  RHMD1H(unit, "NONE", amount, st);
  EXPECT_EQ(text(st), "E-Header not found");
  EXPECT_TRUE(has_line(terminal_lines(), " Header is NONE"));
  close(unit);

  // On a "4b" file from its how-much-data record.
  st.clear();
  // The amount is the second integer after the four blanks, 17. The file has no write type header,
  // so it is handled as "4b".
  unit = open_bytes("4b.bin", framed("HMD4") + framed("    " + le32(1) + le32(17)), false);
  RHMD1H(unit, "HMD4", amount, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(amount, 17);
  close(unit);
}

TEST_F(CreationInfo, ReleaseIntegersAndModel) {
  int32_t unit = fresh("pr.har");
  Status st;
  QXSPVI(7);
  QXWPRI(unit, st);
  WMODEL(unit, "ha", "MORVICK", 12, "data-processing example", st);
  // An unknown file type is neither an error nor written; the byte comparison below would show an
  // extra header.
  WMODEL(unit, "xx", "MORVICK", 12, "ignored", st);
  EXPECT_FALSE(st.failed()) << st;
  close(unit);
  // For a 2I header the integers after the blanks are 1, the size 2 x 1, the row range 1 to 2 and
  // the column range 1 to 1, then the values: the 7 set by QXSPVI and the release 11.0-001 as
  // 110001.
  std::string expected =
      v1_head("XXPR", "2I", "Program and QUORLAX Release version integers", 2, 1) +
      framed("    " + le32(1) + le32(2) + le32(1) + le32(1) + le32(2) + le32(1) + le32(1) +
             le32(7) + le32(110001));
  // All three items are strings here, each padded to 60, so the version 12 is stored as text. The
  // "4b" form below stores it as an integer between an 8-character name and a 60-character
  // identifier.
  expected += v1_head("MODL", "1C", "Model name, version number and model identifier", 3, 60) +
              framed("    " + le32(1) + le32(3) + le32(3) + pad("MORVICK", 60) + pad("12", 60) +
                     pad("data-processing example", 60));
  EXPECT_EQ(test::file_bytes(path("pr.har")), expected);

  unit = fresh("m4.bin", false);
  WMODEL(unit, "4b", "MORVICK ", 12, pad("id", 60), st);
  close(unit);
  EXPECT_EQ(test::file_bytes(path("m4.bin")),
            framed("MODL") + framed("    MORVICK " + le32(12) + pad("id", 60)));

  unit = fresh("neg.har");
  WMODEL(unit, "ha", "M", -1, "x", st);
  EXPECT_EQ(text(st), "E-Negative integer not allowed here");
  close(unit);
}

TEST_F(CreationInfo, TimeDateStamps) {
  const std::string stamp = pad("at 10:00:00 on 01-JAN-2024", 40);
  std::string got(40, ' '), long_name(70, ' ');
  bool found = true;
  Status st;

  // Binary: a 1C header; absent gives "??" and "?".
  int32_t unit = fresh("s.har");
  // found starts as true and the file is empty, so the call itself must clear it and fill in the
  // placeholders. A missing stamp is not a failure.
  RDTMDT(unit, "unformatted", "XXTD", found, got, long_name, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(got, pad("??", 40));
  EXPECT_EQ(long_name, pad("?", 70));
  WRTMDT(unit, "unformatted", stamp, "XXTD", pad("when SL4 and SLC files created", 70), st);
  // The stamp is read back on the same unit straight after writing, with no rewind by the caller;
  // RDTMDT has to find the header by itself.
  RDTMDT(unit, "unformatted", "XXTD", found, got, long_name, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_TRUE(found);
  EXPECT_EQ(got, stamp);
  EXPECT_EQ(long_name, pad("when SL4 and SLC files created", 70));
  close(unit);

  // Text: two lines.
  unit = open_text("s.txt", io::OpenStatus::new_file);
  WRTMDT(unit, "formatted", stamp, "DTXT", "", st);
  close(unit);
  EXPECT_EQ(test::file_bytes(path("s.txt")), "DTXT\n" + stamp + "\n");
  unit = open_text("s.txt", io::OpenStatus::old_file);
  // Blanked so that the old stamp from the binary part cannot satisfy the comparison below.
  got.assign(40, ' ');
  RDTMDT(unit, "formatted", "DTXT", found, got, long_name, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(got, stamp);
  RDTMDT(unit, "formatted", "XXTT", found, got, long_name, st);
  EXPECT_FALSE(found);
  EXPECT_FALSE(st.failed()) << st;

  struct Bad {
    std::string kind, header;
    std::size_t stamp_length;
    std::string status;
  };
  // One wrong argument per case: a header name of 80 characters, a kind without a stamp format,
  // and a stamp variable of 39 characters instead of 40.
  const std::vector<Bad> bad = {{"formatted", std::string(80, 'H'), 40, "E-TEMPLN too short"},
                                {"print", "XXTD", 40, "E-Unexpected FILTYP"},
                                {"formatted", "XXTD", 39, "E-Unexpected TMDATE length"}};
  for (const Bad& b : bad) {
    std::string short_stamp(b.stamp_length, ' ');
    st.clear();
    RDTMDT(unit, b.kind, b.header, found, short_stamp, long_name, st);
    EXPECT_EQ(text(st), b.status);
  }
  close(unit);
}

TEST_F(CreationInfo, EchoLineOfOneArray) {
  struct Case {
    std::string setting, action, type;
    int32_t ndim;
    std::vector<int32_t> sizes;
    bool has_header;
    std::string header;
    int32_t width;
    std::string line, status;
  };
  // Only trailing sizes of 1 are dropped: {3, 1, 4} gives 3x1x4, {3, 4, 1} gives 3x4, and {1, 1}
  // still shows a single 1. A header name is printed without its padding. With the setting "off"
  // nothing is printed and nothing checked, so the wrong action, type and width of the last case
  // pass.
  const std::vector<Case> cases = {
      {"on", "w", "i", 1, {10}, false, "", 80, "(Written integer array, size 10.)", ""},
      {"local",
       "r",
       "r",
       3,
       {3, 1, 4},
       true,
       "ABCD",
       80,
       "(Read real array, size 3x1x4, header \"ABCD\".)",
       ""},
      {"on",
       "r",
       "r",
       3,
       {3, 4, 1},
       true,
       pad("long header", 40),
       80,
       "(Read real array, size 3x4, header \"long header\".)",
       ""},
      {"on", "w", "r", 2, {1, 1}, false, "", 80, "(Written real array, size 1.)", ""},
      {"on", "w", "i", 1, {10}, true, "ABCD", 35, "", "E-LINWID too small"},
      {"on", "x", "i", 1, {10}, false, "", 80, "", "E-ACT or TYPE incorrect"},
      {"on", "rw", "i", 1, {10}, false, "", 80, "", "E-length error"},
      {"on", "r", "i", 8, {1, 1, 1, 1, 1, 1, 1}, false, "", 80, "", "E--TYPE: 1  POSITION: 110"},
      {"off", "x", "q", 9, {}, true, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    echo(c.setting);
    clear_terminal();
    Status st;
    RPRWHS(c.action, c.type, c.ndim, c.sizes, c.has_header, c.header, c.width, st);
    // An unfailed status has the text of one blank, which stands for the empty status in the
    // table.
    EXPECT_EQ(text(st), c.status.empty() ? " " : c.status) << c.line;
    if (c.status.empty()) {
      EXPECT_EQ(nonblank(terminal_lines()), c.line.empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{" " + c.line});
    }
  }
}

}  // namespace
}  // namespace morvick
