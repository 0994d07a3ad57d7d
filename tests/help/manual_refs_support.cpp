/*
 * Supplies the help tests with manual-reference tables, local manual files and a fixture that
 * keeps the manual search inside the test's temporary folder. A test can take the built-in rows,
 * change them, and either write them out as a manual for the loader to read or place them straight
 * in the shared record qxmanref(). The second way needs the built-in table filled first, since
 * that step marks the local manual as not found. The fixture redirects both search places, one
 * through the environment and one through the record, and a restart within a test has to repeat
 * the second.
 */
#include "tests/help/manual_refs_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

namespace morvick::test {

// A number without a point names a chapter. The test that goes through these pairs also checks
// that there are 38, so a new pair needs that count raised.
const std::vector<std::pair<std::string, std::string>>& message_ids() {
  static const std::vector<std::pair<std::string, std::string>> ids = {
      {"qxd1.2.8.1", "3.8.1"}, {"qxd2.3.1", "10.1"}, {"qxd2.4.2.1", "11.2.1"},
      {"qxd2.4.2.4", "11.2.5"}, {"qxd2.4.6.9", "11.7.10"}, {"qxd2.4.14", "11.14"},
      {"qxd9.7.10.5", "11.15.5"}, {"qxd2.7.4", "16.4"}, {"qxd3.2", "20"},
      {"qxd3.4.4", "22.4"}, {"qxd3.6.1", "25.1"}, {"qxd3.7.2.3", "26.2.3"},
      {"qxd3.7.2.4", "26.2.6"}, {"qxd3.7.3", "26.3"}, {"qxd3.7.5", "26.5"},
      {"qxd3.7.7.1", "26.7.1"}, {"qxd3.12.1", "30.1"}, {"qxd9.7.6", "30.1.3"},
      {"qxd3.12.2", "30.2"}, {"qxd3.12.3", "30.3"}, {"qxd3.12.5", "30.4"},
      {"qxd3.12.6.1", "30.6.1"}, {"qxd3.13.3", "32.3"}, {"qxd3.14", "33"},
      {"qxd3.14.2", "33.2"}, {"qxd3.14.4", "33.4"}, {"qxd3.15.2", "34.2"},
      {"qxd9.7.4", "34.3"}, {"qxd3.18", "35"}, {"qxd4.6", "38"}, {"qxd1.5.3", "48.3"},
      {"qxd1.5.3.3", "48.3.3"}, {"qxd1.5.4", "48.4"}, {"qxd9.4.1.1", "49.3.4"},
      {"qxd9.4.1.2", "49.3.5"}, {"qxd3.16.5.6", "51.5.6"}, {"qxd5.5.2.1", "61.2.3.1"},
      {"qxd5.5.2.2", "61.2.3.2"},
  };
  return ids;
}

// The columns are held on the heap because they have room for whole tables. Rows count from 1, and
// each text is copied into a string of its own before the columns are released on return.
std::vector<TableRow> built_in_rows() {
  int32_t n = 0;
  GETNHELPID(n);
  auto ids = std::make_unique<ManRefIdColumn>();
  auto sections = std::make_unique<ManRefSectionColumn>();
  auto titles = std::make_unique<ManRefTextColumn>();
  SETMANREF_ID(*ids, n);
  SETMANREF_SECTIONNO(*sections, n);
  SETMANREF_TEXT(*titles, n);
  std::vector<TableRow> rows;
  for (int32_t r = 1; r <= n; ++r)
    rows.push_back({std::string(manref_row(*ids, r)), std::string(manref_row(*sections, r)),
                    std::string(manref_row(*titles, r))});
  return rows;
}

// Nothing separates id, section and title, so a row must have its id at 20 and its section at 12
// characters or the title starts in the wrong column. Trailing blanks of the title are dropped. A
// count above 9999 would widen its field and shift the date.
std::string local_manual(int32_t date, const std::vector<TableRow>& rows, const std::string& eol) {
  std::string text = "<html><head><title>QUORLAX Manual</title></head>" + eol;
  text += "<!-- BeginHelpIDs" + eol;
  char count_line[40];
  std::snprintf(count_line, sizeof count_line, "%4d  %8d  %2d  %2d  %2d",
                static_cast<int>(rows.size()), static_cast<int>(date), 1, 2, 3);
  text += count_line + eol;
  for (const TableRow& r : rows) text += r.id + r.section + std::string(sig(r.title)) + eol;
  text += "EndHelpIDs -->" + eol + "<p>The manual.</p>" + eol;
  return text;
}

// Binary mode keeps "\n" and "\r\n" as given. An existing file is replaced, which lets a test
// write one case after another to the same path.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void ManualRefsTest::SetUp() {
  MorvickTest::SetUp();
  std::filesystem::create_directories(install_dir());
  std::filesystem::create_directories(second_dir());
  ::setenv("QXDIR", install_dir().c_str(), 1);
  qxmanref().manual_folder = second_dir().string();
}

// The variable belongs to the whole process, so it is removed before a later test could pick up
// this test's folder.
void ManualRefsTest::TearDown() {
  ::unsetenv("QXDIR");
  MorvickTest::TearDown();
}

// Files on disk and QXDIR survive, so a manual written before the restart is still found after it.
// The second folder's name lives in the context and must be set again.
void ManualRefsTest::restart() {
  reset_context();
  qxrcon(run_control::output_state) = 'n';  // messages to the terminal only
  qxmanref().manual_folder = second_dir().string();
  clear_terminal();
}

std::filesystem::path ManualRefsTest::install_dir() { return temp_dir() / "install"; }
std::filesystem::path ManualRefsTest::second_dir() { return temp_dir() / "shared"; }

void ManualRefsTest::load_built_in_table() {
  QXMANREF& m = qxmanref();
  // The row count comes first because the three column fills below take it.
  GETNHELPID(m.NManRef);
  GETHELPDATE(m.ManRef_Creation_Date);
  SETMANREF_ID(m.ManRef_ID, m.NManRef);
  SETMANREF_SECTIONNO(m.ManRef_SectionNo, m.NManRef);
  SETMANREF_TEXT(m.ManRef_Text, m.NManRef);
  Status st;
  QXMANREF_QXMRCDPS(m.ManRef_Creation_Date, m.ManRef_Date_PString, m.ManRef_Date_Len, st);
  ASSERT_TRUE(st.blank()) << st;
  m.HTM_Found = false;
  m.ManRefTablesLoaded = true;
}

void ManualRefsTest::set_local_table(int32_t date, const std::vector<TableRow>& rows,
                                     const std::string& file_name) {
  QXMANREF& m = qxmanref();
  m.NHTM_ManRef = static_cast<int32_t>(rows.size());
  m.HTM_ManRef_Date = date;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Pads or cuts the text to the column's width, then copies exactly that many characters
    // without a terminator. The number of rows must not exceed what the columns hold.
    fixed(rows[i].id, 20).copy(m.HTM_ManRef_ID[i].data(), 20);
    fixed(rows[i].section, 12).copy(m.HTM_ManRef_SectionNo[i].data(), 12);
    fixed(rows[i].title, 70).copy(m.HTM_ManRef_Text[i].data(), 70);
  }
  fassign(m.HTM_FileName, file_name);
  m.HTM_FileName_Len = KRSLL(m.HTM_FileName);
  Status st;
  QXMANREF_QXMRCDPS(date, m.HTM_Date_PString, m.HTM_Date_Len, st);
  ASSERT_TRUE(st.blank()) << st;
  // Set last: if the date is refused above, the assertion leaves this function and the local table
  // stays unused.
  m.HTM_Found = true;
}

// A unit still in use after a load means that some path through the reader did not close its file.
bool ManualRefsTest::all_units_free() {
  for (const UnitTable::Entry& e : unit_table().entries)
    if (e.in_use != 0) return false;
  return true;
}

}  // namespace morvick::test
