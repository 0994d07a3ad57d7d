/*
 * Prepares a temporary folder, the run-wide settings and a small table file, then calls KVONDF on
 * a Command file and hands back its status. A test changes setup, words or the table file first,
 * calls run() and then inspects the printed lines or the files, with flush_all() before it reads a
 * file that is still open. The free functions read result files in two ways: by raw records, for
 * the order of headers, or through the program's own readers on a unit of their own, for the
 * contents of one header.
 */
#include "tests/solution/run_files_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/stored_texts.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"

namespace morvick::test {

// The base class comes first because here_ and the settings rely on its temporary folder and its
// started run.
void RunFilesTest::SetUp() {
  CommandFileTest::SetUp();
  here_.emplace(temp_dir());
  settings();
}

// Taken down in the opposite order: here_ was built on the temporary folder and has to go before
// the base class clears up.
void RunFilesTest::TearDown() {
  here_.reset();
  CommandFileTest::TearDown();
}

// Lets one test run several cases. The table file goes with the rest of the folder, so table_open
// is cleared and the next run() writes a new one. A test must set its own names and options after
// this call, not before.
void RunFilesTest::again() {
  restart();
  for (const auto& e : std::filesystem::directory_iterator(temp_dir()))
    std::filesystem::remove_all(e.path());
  setup = RunSetup{};
  words = OptionWords{};
  table_open = false;
  command_file_name = "run.cmf";
  copy_command_file = true;
  settings();
}

void RunFilesTest::settings() {
  Status st;
  QXSEHA("on", st);
  QXSRPT(false, 0);
  QXSPRN("MORVICK", st);
  QXSPVI(41000);
  QXSFPR(true);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSSTP(false);
  // One status passes through the calls above and is checked once. If it is not blank, the lines
  // below are skipped.
  ASSERT_TRUE(st.blank()) << st;
  fassign(setup.program, "MORVICK test program");
  // The Newton records as the main program starts them.
  ctx().part<NEWTC>().word1 = 'c';
  newti() = {.steps_per_euler = 2, .extra_steps_at_end = 4};
  newtrptlog() = {.at_start = true};
}

// Turns the run into servant k; call it after again() and before run(). The output names share the
// stem servant-output, so the first work file is servant-output.swk.
void RunFilesTest::become_servant(int32_t k) {
  MSLAVE& m = mslave();
  m.servant = true;
  m.ThisSlaveKMSTSL = k;
  const std::string stem = path("servant-output").string();
  fassign(m.output_file, stem);
  fassign(m.slc_file, path("servant-slc.ms0").string());
  const char* suffixes[] = {".swk", ".pwk", ".sbt", ".bcv", ".iwk", ".en0", ".pn0"};
  // The position in the suffix list is the index in work_files, so the order of the suffixes
  // matters.
  for (std::size_t i = 0; i < 7; ++i) m.work_files.assign(i, stem + suffixes[i]);
  // These three are opened as existing files, so empty ones are put in place.
  for (const char* f : {"servant-slc.ms0", "servant-output.swk", "servant-output.pwk"})
    std::ofstream(path(f)) << "";
}

// Goes through the whole range of the unit table and skips units without a file. The files stay
// open.
void RunFilesTest::flush_all() {
  for (int32_t u = UnitTable::kFirst; u < UnitTable::kFirst + UnitTable::kCount; ++u)
    if (io::connected(u)) (void)io::flush(u);
}

std::filesystem::path RunFilesTest::path(const std::string& name) { return temp_dir() / name; }

// Builds model.axt with the headers chosen by the flags and leaves it open for reading, as KVONDF
// expects to find it. The unit and the open flag are recorded only at the end, after the last
// check.
void RunFilesTest::open_table_file(const TableFile& contents) {
  Status st;
  const std::string name = path("model.axt").string();
  int32_t unit = 0;
  std::string desc = "AXTUN ";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  OPFLPN(unit, name, "new", "header", opened, st);
  ASSERT_TRUE(opened);
  if (contents.krfl) {
    TextArray lines(3, 80);
    lines.assign(0, "set COM (c1-c3);");
    lines.assign(1, "coefficient (all,c,COM) V(c);");
    lines.assign(2, "read V from file IN;");
    PUTCV(unit, "KRFL", lines, 3, 1, 3, 80, "Lines of the KOVRA Input file", st);
  }
  if (contents.stfl) {
    TextArray lines(1, 80);
    lines.assign(0, "model");
    PUTCV(unit, "STFL", lines, 1, 1, 1, 80, "Lines of the STI file used to run KOVRA", st);
  }
  if (contents.dtxt) {
    TextArray stamp(1, 40);
    stamp.assign(0, kTableStamp);
    PUTCV(unit, "DTXT", stamp, 1, 1, 1, 40, "Creation time of the auxiliary files", st);
  }
  if (contents.tsfn) {
    TextArray names(2, 256);
    names.assign(0, kModelFileName);
    names.assign(1, kStiFileName);
    PUTCV(unit, "TSFN", names, 2, 1, 2, 256, "Files used when KOVRA ran", st);
  }
  // STNM does not depend on a flag, so the file has at least one header even when the optional
  // ones are all left out.
  TextArray other(1, 12);
  other.assign(0, "COM");
  PUTCV(unit, "STNM", other, 1, 1, 1, 12, "Set names", st);
  // Closed and opened again as old on the same unit, so that it is read as a finished file.
  CLSEQ(unit, "keep", st);
  OPFLPN(unit, name, "old", "header", opened, st);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(st.blank()) << st;
  kvun1().axtun = unit;
  kvlg1().axt_open = true;
  table_open = true;
}

// The statements are always read from run.cmf. For another name the file is copied, unless the
// test wants that name to have no file behind it.
Status RunFilesTest::run(const std::vector<std::string>& lines) {
  Status st = read_lines(lines);
  EXPECT_TRUE(st.blank()) << st;
  if (command_file_name != "run.cmf" && copy_command_file)
    std::filesystem::copy_file(path("run.cmf"), path(command_file_name),
                               std::filesystem::copy_options::overwrite_existing);
  fassign(qxbas1().cmf_name, path(command_file_name).string());
  QXSCMF(true);
  if (!table_open) open_table_file();
  // Cleared last, so that the lines a test looks at come from KVONDF alone.
  clear_terminal();
  KVONDF(setup, words, store(), st);
  return st;
}

// As run(), but with an empty Command file name and the flag for a Command file off.
Status RunFilesTest::run_without_command_file() {
  fassign(qxbas1().cmf_name, "");
  QXSCMF(false);
  if (!table_open) open_table_file();
  clear_terminal();
  Status st;
  KVONDF(setup, words, store(), st);
  return st;
}

// Finds a part of a line but returns whole lines, with their leading blanks.
std::vector<std::string> RunFilesTest::lines_with(const std::string& text) const {
  std::vector<std::string> out;
  for (const std::string& l : terminal_lines())
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

bool RunFilesTest::wrote(const std::string& line) const {
  for (const std::string& l : terminal_lines())
    if (l == line) return true;
  return false;
}

// Splits a file into its unformatted records. A record is a four-byte length, the data and the
// length again, so "XXCR" takes 4 + 4 + 4 = 12 bytes and the next record starts 12 bytes on.
std::vector<std::string> records_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  std::vector<std::string> records;
  std::size_t p = 0;
  while (p + 4 <= bytes.size()) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + p, 4);
    // A negative length, or one that runs past the end of the file, ends the reading; the records
    // found so far are kept.
    if (n < 0 || p + 8 + static_cast<std::size_t>(n) > bytes.size()) break;
    records.emplace_back(bytes.substr(p + 4, static_cast<std::size_t>(n)));
    p += 8 + static_cast<std::size_t>(n);
  }
  return records;
}

// Recognises a header name by size alone: a record of exactly four bytes that are not all blanks.
std::vector<std::string> headers_of(const std::filesystem::path& file) {
  std::vector<std::string> headers;
  for (const std::string& r : records_of(file))
    if (r.size() == 4 && r != "    ") headers.push_back(r);
  return headers;
}

void use_stored_input(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  {
    // The inner block closes the stream, so the lines are on disk before the unit opens the file.
    std::ofstream out(file, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
  }
  Status st;
  std::string desc = "TESTSTI";
  int32_t u = 0;
  QXUNI2("new", u, desc, st);
  io::OpenRequest how;
  how.action = io::Action::read;
  ASSERT_EQ(io::open(u, file.string(), how), 0);
  QXSSTI('u', u, st);
  ASSERT_TRUE(st.blank()) << st;
}

// Drops trailing blanks, and keeps a blank line as an empty text so that line positions still
// agree.
std::vector<std::string> text_lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    const std::size_t end = l.find_last_not_of(' ');
    lines.push_back(end == std::string::npos ? std::string() : l.substr(0, end + 1));
  }
  return lines;
}

namespace {

// A unit with the Header Array file opened old; 0 when it does not open.
int32_t open_old(const std::filesystem::path& file) {
  Status st;
  int32_t unit = 0;
  std::string desc = "TESTIN";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  OPFLPN(unit, file.string(), "old", "header", opened, st);
  return opened ? unit : 0;
}

// Uses a status of its own, so that closing cannot change the result of the read before it.
void close_old(int32_t unit) {
  Status closing;
  CLSEQ(unit, "keep", closing);
  QXUNIT("end", unit, closing);
}

}  // namespace

std::string stamp_at(const std::filesystem::path& file, const std::string& header,
                     std::string* long_name) {
  const int32_t unit = open_old(file);
  if (unit == 0) return "<not opened>";
  Status st;
  bool found = false;
  std::string stamp(40, ' ');
  std::string name(70, ' ');
  RDTMDT(unit, "unformatted", header, found, stamp, name, st);
  close_old(unit);
  if (!found || st.failed()) return "<none>";
  if (long_name) *long_name = std::string(sig(name));
  return std::string(sig(stamp));
}

// Reads up to 200 strings of the header. A file that does not open and a header that cannot be
// read both give an empty list.
std::vector<std::string> strings_at(const std::filesystem::path& file, const std::string& header) {
  std::vector<std::string> out;
  const int32_t unit = open_old(file);
  if (unit == 0) return out;
  Status st;
  constexpr int32_t kRoom = 200;
  TextArray texts(kRoom, 1024);
  int32_t count = 0;
  int32_t length = 0;
  std::string long_name(70, ' ');
  GETCVN(unit, header, TextArraySpan(texts.entry(0), kRoom, 1024), kRoom, 1, count, length,
         long_name, st);
  close_old(unit);
  if (st.failed()) return out;
  // An entry has room for 1024 characters, of which only the header's own string length is
  // meaningful; sig() then takes off the padding.
  for (int32_t i = 0; i < count; ++i)
    out.emplace_back(sig(texts[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(length))));
  return out;
}

}  // namespace morvick::test
