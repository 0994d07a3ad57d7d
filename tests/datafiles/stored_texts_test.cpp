// QXDT4B: text files stored as lines on Header Array and "4b" files and
// written back as text or direct-access records.
#include "datafiles/stored_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "runenv/text_helpers.h"
#include "tests/datafiles/text_files.h"

namespace morvick {
namespace {

using test::file_bytes;
using test::framed;
using test::le32;
using test::pad;

class StoredTexts : public test::TextFileTest {
 protected:
  // QXDT4B with a text file holding `text` and a new storage file.
  Status store(const std::string& action, const std::string& text, int32_t& nlines,
               const std::string& header = "CMDF") {
    const int32_t in = text_in("run.cmf", text);
    const int32_t out = fresh("store.har");
    bool found = false;
    Status st;
    QXDT4B(action, in, out, 0, header, found, nlines, st);
    close(in);
    close(out);
    return st;
  }
  // QXDT4B writing stored lines of store.har back to a new text file.
  Status restore(const std::string& action, std::string& text, bool& found, int32_t& nlines,
                 const std::string& header = "CMDF") {
    const int32_t in = open_old("store.har", action.starts_with("ha"));
    const int32_t out = text_out("back.txt");
    Status st;
    QXDT4B(action, out, in, 0, header, found, nlines, st);
    close(in);
    text = finish(out, "back.txt");
    return st;
  }
  // A direct-access file of records of `length` characters.
  int32_t direct(const std::string& name, int32_t length, io::OpenStatus status) {
    const int32_t unit = new_unit();
    io::OpenRequest how;
    how.status = status;
    how.access = io::Access::direct;
    how.form = io::Form::formatted;
    how.record_length = length;
    EXPECT_EQ(io::open(unit, path(name).string(), how), 0);
    return unit;
  }
};

TEST_F(StoredTexts, CommandFileAsAHeader) {
  // Lines of 1, 2 and 0 characters: 3 strings of length 2.
  int32_t n = 0;
  EXPECT_TRUE(store("ttoha", "a\nbc\n\n", n).blank());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(file_bytes(path("store.har")),
            test::v1_head("CMDF", "1C", "Lines of the Command file", 3, 2) +
                framed("    " + le32(1) + le32(3) + le32(3) + "a bc  "));
  // Written back without trailing blanks, an empty line as an empty line.
  std::string text;
  bool found = false;
  int32_t back = 0;
  EXPECT_TRUE(restore("hatot", text, found, back).blank());
  EXPECT_TRUE(found);
  EXPECT_EQ(back, 3);
  EXPECT_EQ(text, "a\nbc\n\n");

  // Other headers get their own long names; 59 lines need two records
  // (58 to a record, as from entries of 512 characters).
  std::string many;
  for (int k = 0; k < 59; ++k) many += "line " + std::to_string(k) + "\n";
  EXPECT_TRUE(store("ttoha", many, n, "KRFL").blank());
  EXPECT_EQ(record_lengths("store.har"),
            (std::vector<int64_t>{4, 4 + 2 + 4 + 70 + 12, 16 + 58 * 7, 16 + 7}));
  const int32_t in = open_old("store.har");
  TextArray got(59, 7);
  int32_t count = 0, length = 0;
  std::string long_name(70, ' ');
  Status st;
  GETCVN(in, "KRFL", got, 59, 1, count, length, long_name, st);
  close(in);
  EXPECT_EQ(long_name, pad("Lines of the KOVRA Input file", 70));
  EXPECT_EQ(got[58], "line 58");
  EXPECT_TRUE(store("ttoha", "x\n", n, "STFL").blank());
  EXPECT_NE(file_bytes(path("store.har")).find("Lines of the STI file used to run KOVRA"),
            std::string::npos);
  EXPECT_TRUE(store("ttoha", "x\n", n, "ABCD").blank());
  EXPECT_NE(file_bytes(path("store.har")).find("[Written by QXDT4B]"), std::string::npos);
}

TEST_F(StoredTexts, FourBForm) {
  // A line of 300 characters is kept at 256.
  const std::string long_line = std::string(299, 'x') + "y";
  int32_t n = 0;
  EXPECT_TRUE(store("tto4b", "first\n  \n" + long_line + "\n", n).blank());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(file_bytes(path("store.har")),
            framed("CMDF") + framed("    " + le32(3) + le32(256)) + framed("    " + pad("first", 256)) +
                framed("    " + std::string(256, ' ')) + framed("    " + long_line.substr(0, 256)));
  std::string text;
  bool found = false;
  int32_t back = 0;
  EXPECT_TRUE(restore("4btot", text, found, back).blank());
  EXPECT_EQ(text, "first\n\n" + long_line.substr(0, 256) + "\n");

  // Copied from one storage file to another.
  const int32_t from = open_old("store.har", false);
  const int32_t to = fresh("copy.har", false);
  Status st;
  QXDT4B("4bto4b", from, to, 0, "CMDF", found, back, st);
  close(from);
  close(to);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(file_bytes(path("copy.har")), file_bytes(path("store.har")));
}

TEST_F(StoredTexts, DirectAccessRecords) {
  // Records 1..3 of 20 characters stored, then written back to records.
  const int32_t scratch = direct("lines.dat", 20, io::OpenStatus::new_file);
  Status st;
  KRPTRC(scratch, 1, pad("one", 20), st);
  KRPTRC(scratch, 2, pad("two 2", 20), st);
  KRPTRC(scratch, 3, pad("", 20), st);
  const int32_t out = fresh("store.har");
  bool found = false;
  int32_t n = 3;
  QXDT4B("dto4b", scratch, out, 20, "CMDF", found, n, st);
  close(out);
  close(scratch);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(file_bytes(path("store.har")),
            framed("CMDF") + framed("    " + le32(3) + le32(5)) + framed("    one  ") +
                framed("    two 2") + framed("         "));
  const int32_t again = direct("again.dat", 10, io::OpenStatus::new_file);
  const int32_t in = open_old("store.har", false);
  int32_t back = 0;
  QXDT4B("4btod", again, in, 10, "CMDF", found, back, st);
  close(in);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(back, 3);
  std::string record(10, '#');
  KRGTRC(again, 2, record, st);
  EXPECT_EQ(record, pad("two 2", 10));
  close(again);

  // As a 1C header and back.
  const int32_t source = direct("lines.dat", 20, io::OpenStatus::old_file);
  const int32_t header_array = fresh("store.har");
  n = 2;
  QXDT4B("dtoha", source, header_array, 20, "CMDF", found, n, st);
  close(header_array);
  close(source);
  const int32_t target = direct("back.dat", 8, io::OpenStatus::new_file);
  const int32_t ha = open_old("store.har");
  QXDT4B("hatod", target, ha, 8, "CMDF", found, back, st);
  close(ha);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(back, 2);
  std::string first(8, '#');
  KRGTRC(target, 1, first, st);
  EXPECT_EQ(first, pad("one", 8));
  close(target);
}

TEST_F(StoredTexts, Refusals) {
  // Absent: found false, nothing written, blank status.
  int32_t n = 0;
  store("ttoha", "a\n", n);
  std::string written;
  bool found = true;
  EXPECT_TRUE(restore("hatot", written, found, n, "NONE").blank());
  EXPECT_FALSE(found);
  EXPECT_EQ(written, "");
  EXPECT_TRUE(restore("4btot", written, found, n, "NONE").blank());
  EXPECT_FALSE(found);

  // An empty text file: the end of the file, no header written.
  EXPECT_EQ(text(store("ttoha", "", n)), "E--END OF FILE DURING READ");
  EXPECT_EQ(file_bytes(path("store.har")), "");
  EXPECT_EQ(text(store("tto4b", "", n)), "E--END OF FILE DURING READ");
  EXPECT_EQ(file_bytes(path("store.har")), "");

  // Stored lines of 80 into records of 72.
  store("tto4b", std::string(80, 'z') + "\n", n);
  const int32_t scratch = direct("d.dat", 72, io::OpenStatus::new_file);
  const int32_t in = open_old("store.har", false);
  Status st;
  QXDT4B("4btod", scratch, in, 72, "CMDF", found, n, st);
  EXPECT_EQ(text(st), "E-LLDAF,MAXL problem");
  close(in);
  close(scratch);

  struct Bad {
    const char* action;
    int32_t record_length, lines;
    const char* header;
    const char* status;
  };
  for (const Bad& b : {Bad{"xyz", 0, 0, "CMDF", "E-Unexpected ACTION: xyz"},
                       Bad{"dtoha", 257, 1, "CMDF", "E-MMLINE is too small"},
                       Bad{"hatod", 300, 1, "CMDF", "E-MMLINE is too small"},
                       Bad{"dto4b", 20, 0, "CMDF", "E-Number of lines below 1"},
                       Bad{"ttoha", 0, 0, "CMDFX", "E-HEADER problem"}}) {
    Status bad;
    int32_t lines = b.lines;
    QXDT4B(b.action, 0, 0, b.record_length, b.header, found, lines, bad);
    EXPECT_EQ(text(bad), b.status);
  }
}

}  // namespace
}  // namespace morvick
