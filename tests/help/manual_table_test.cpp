// The built-in manual-reference table, checked on what its five operations
// deliver: counts, the forms of ids, section numbers and titles, and every
// id and section number that the program's messages rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "help/manual_table.h"
#include "tests/help/manual_refs_support.h"

namespace morvick {
namespace {

using test::message_ids;

// Owned copies of one table row, built once by the fixture, so the tests can compare ids and
// sections as ordinary strings without knowing the field widths.
struct Row {
  std::string id, section, title;  // without their trailing blanks
};

// The length is passed in because a field is padded with blanks to its full width and has no
// terminating NUL. Only trailing blanks go: leading and inner blanks and NUL bytes stay for the
// tests to find, and an all-blank field becomes "".
std::string trimmed(const char* p, std::size_t n) {
  std::string s(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<int> components(const std::string& section) {
  std::vector<int> out;
  std::stringstream in(section);
  std::string part;
  while (std::getline(in, part, '.')) out.push_back(std::stoi(part));
  return out;
}

// "3.1.2" gives "3.1". Without a point, rfind returns npos and the whole string comes back, so a
// caller has to treat chapter numbers separately.
std::string parent_of(const std::string& section) {
  return section.substr(0, section.rfind('.'));
}

// Digits separated by single points, as in 3.1.0 or 16.8.4.2.
bool is_plain_number(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      // Reading s[i - 1] is in range because the first check has already turned away a string that
      // starts with a point, so i is at least 1 here.
      if (s[i - 1] == '.') return false;
    } else if (s[i] < '0' || s[i] > '9') {
      return false;
    }
  }
  return true;
}

// A section number: a plain number whose components have no leading zeros
// and whose chapter is not 0.
bool is_section_number(const std::string& s) {
  // A leading '0' rules out chapter 0 and forms such as 05 at once. The loop then rejects a
  // component that starts with 0 and goes on, so 5.01 fails while 5.0.1 passes. It stops before
  // the last character because it reads s[i + 1]; a final component 0, as in 5.0, is therefore
  // accepted here and excluded by the test on component zero.
  if (!is_plain_number(s) || s.front() == '0') return false;
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '0' && (i == 0 || s[i - 1] == '.') && s[i + 1] != '.') return false;
  return true;
}

// An old number followed by exactly `tail`, as 3.1.2 and "a" in 3.1.2a.
bool is_number_then(const std::string& s, const std::string& tail) {
  // The size comparison must come first: it keeps the unsigned subtractions below from wrapping,
  // and being strict it leaves at least one character for the number, so "a" alone does not match.
  return s.size() > tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0 &&
         is_plain_number(s.substr(0, s.size() - tail.size()));
}

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Reads the whole table once for the suite and keeps it in static members that the tests share.
// The tests only read them; one that wrote to them would change what later tests see.
class ManualTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The braces value-initialise the column, so rows that no fill touches stay zero. The test of
    // the fills depends on this to tell written rows from unwritten ones.
    ids_ = new ManRefIdColumn{};
    sections_ = new ManRefSectionColumn{};
    titles_ = new ManRefTextColumn{};
    // The count has to be known before the fills, which take it as an argument, and before the
    // loop that builds the rows.
    GETNHELPID(nrows_);
    GETHELPDATE(date_);
    SETMANREF_ID(*ids_, nrows_);
    SETMANREF_SECTIONNO(*sections_, nrows_);
    SETMANREF_TEXT(*titles_, nrows_);
    rows_ = new std::vector<Row>;
    // The second bound keeps a wrong count from reading past the columns: this runs before any
    // test has had the chance to check nrows_.
    for (int32_t i = 0; i < nrows_ && i < kManRefCapacity; ++i)
      rows_->push_back({trimmed((*ids_)[i].data(), 20), trimmed((*sections_)[i].data(), 12),
                        trimmed((*titles_)[i].data(), 70)});
  }
  // The rows hold their own strings and do not point into the columns, so the order of the deletes
  // does not matter. Set-up assigns all four pointers anew if the suite is run again.
  static void TearDownTestSuite() {
    delete ids_;
    delete sections_;
    delete titles_;
    delete rows_;
  }

  // Exact, case-sensitive search from the first row; nullptr means the id is absent. The pointer
  // leads into rows_ and stays valid until the suite is torn down. Taking the first match is
  // enough because another test requires ids to be unique.
  static const Row* row_of(const std::string& id) {
    for (const Row& r : *rows_)
      if (r.id == id) return &r;
    return nullptr;
  }

  // Static because the suite's set-up is a static function and GoogleTest creates a new fixture
  // object for each test; ordinary members would not carry the table from one test to the next.
  static inline int32_t nrows_ = 0;
  static inline int32_t date_ = 0;
  static inline ManRefIdColumn* ids_ = nullptr;
  static inline ManRefSectionColumn* sections_ = nullptr;
  static inline ManRefTextColumn* titles_ = nullptr;
  static inline std::vector<Row>* rows_ = nullptr;
};

// The row count is tied to other figures here: the section levels add up to it (84 + 399 + 805 +
// 61 = 1349), and so do the document and word ids (1270 + 79). Adding or removing a row means
// changing all of them.
TEST_F(ManualTable, CountAndDateLieInTheLoadersRanges) {
  EXPECT_EQ(nrows_, 1349);
  EXPECT_EQ(date_, 20111010);
}

TEST_F(ManualTable, FillsWriteRowsOneTo1349InFullAndNothingElse) {
  // Whatever count a fill is given, it writes the same 1349 full rows.
  for (int32_t count : {0, 5, 1349, 2000}) {
    // New zeroed columns for each count, so that rows left by an earlier fill cannot hide one that
    // this fill failed to write. Comparing whole columns also covers the rows after the last one.
    auto ids = std::make_unique<ManRefIdColumn>();
    auto secs = std::make_unique<ManRefSectionColumn>();
    auto titles = std::make_unique<ManRefTextColumn>();
    SETMANREF_ID(*ids, count);
    SETMANREF_SECTIONNO(*secs, count);
    SETMANREF_TEXT(*titles, count);
    EXPECT_EQ(*ids, *ids_) << count;
    EXPECT_EQ(*secs, *sections_) << count;
    EXPECT_EQ(*titles, *titles_) << count;
  }
  for (int32_t i = 0; i < kManRefCapacity; ++i) {
    // Index 1348 is the last written row. Up to there no byte may be NUL, which shows that each
    // field is padded to its full width; from index 1349 on each byte must still be NUL. ASSERT
    // ends the test at the first wrong byte instead of reporting thousands.
    const bool written = i < 1349;
    for (char c : (*ids_)[i]) ASSERT_EQ(c == '\0', !written) << "id row " << i + 1;
    for (char c : (*sections_)[i]) ASSERT_EQ(c == '\0', !written) << "section row " << i + 1;
    for (char c : (*titles_)[i]) ASSERT_EQ(c == '\0', !written) << "title row " << i + 1;
  }
  // Compared at full width to pin the padding itself: six characters and 14 blanks make 20, and
  // one digit and 11 blanks make 12.
  EXPECT_EQ(std::string((*ids_)[0].data(), 20), "qxd1.1              ");
  EXPECT_EQ(std::string((*sections_)[0].data(), 12), "1           ");
  EXPECT_EQ(rows_->back().id, "docend");
  EXPECT_EQ(rows_->back().section, "84");
}

TEST_F(ManualTable, IdsAreUniqueLowerCaseAndLeftAligned) {
  std::set<std::string> seen;
  for (int32_t i = 0; i < nrows_; ++i) {
    const std::string field((*ids_)[i].data(), 20);
    const std::string id = trimmed(field.data(), 20);
    EXPECT_GE(id.size(), 4u) << id;
    // A leading or inner blank survives the trimming and is not an id character, so this check is
    // also the one that proves the id starts in the first column.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), is_id_character)) << id;
    EXPECT_EQ(field.find_first_not_of(' ', id.size()), std::string::npos) << id;
    EXPECT_TRUE(seen.insert(id).second) << "twice: " << id;
  }
}

TEST_F(ManualTable, DocumentAndWordIdsComeInTheStatedNumbers) {
  std::map<int, int> per_document, per_components;
  int ending_a = 0, ending_b = 0, other = 0, words = 0;
  for (const Row& r : *rows_) {
    // A document id is "qxd", one digit from 1 to 9, a point and at least one more character. The
    // size is tested first so that positions 3 and 4 exist and substr(5) below is not empty.
    // Anything else counts as a word id.
    const bool document = r.id.size() > 5 && r.id.rfind("qxd", 0) == 0 && r.id[3] >= '1' &&
                          r.id[3] <= '9' && r.id[4] == '.';
    if (!document) {
      ++words;
      continue;
    }
    ++per_document[r.id[3] - '0'];
    const std::string old = r.id.substr(5);
    if (is_plain_number(old))
      ++per_components[1 + static_cast<int>(std::count(old.begin(), old.end(), '.'))];
    else if (is_number_then(old, "a"))
      ++ending_a;
    else if (is_number_then(old, "b"))
      ++ending_b;
    else
      ++other;
  }
  // There is no entry for 7, and since the maps are compared as a whole, an id of that document
  // would fail the test too.
  const std::map<int, int> documents = {{1, 143}, {2, 213}, {3, 312}, {4, 178},
                                        {5, 128}, {6, 47},  {8, 167}, {9, 82}};
  EXPECT_EQ(per_document, documents);
  const std::map<int, int> forms = {{1, 69}, {2, 409}, {3, 723}, {4, 23}};
  EXPECT_EQ(per_components, forms);
  EXPECT_EQ(ending_a, 16);
  EXPECT_EQ(ending_b, 14);
  // Thirteen of these stand in kListedDocumentIds, such as 2.mirrowen and 5s; the other three are
  // the unlisted ones checked further down.
  EXPECT_EQ(other, 16);
  EXPECT_EQ(words, 79);
}

// The document ids of the manual, per document; "x.k-x.m" stands for every
// number from x.k to x.m that differs from them in the last component only.
const std::map<int, std::string> kListedDocumentIds = {
    {1, "1, 1.2-1.4, 1.5.1, 1.5.2, 1.7.1, 1.8, 1.9, 1.9.1-1.9.3, 1.9.5, 1.9.7, 2, 2.mirrowen, "
        "2.naxult1, 2.naxult2, 2.1, 2.1.1, 2.1.2, 2.3, 2.4, 2.4.1-2.4.7, 2.5, 2.5.othsims, "
        "2.5.1, 2.5.2, 2.7, 2.8, 2.8.1, 2.9, 2.10, 2.10.1, 2.11, 2.13, 2.13.1-2.13.3, 2.14, "
        "2.14.1-2.14.7, 2.15, 2.15.1-2.15.7, 2.16, 3, 3.1, 3.1.1, 3.2, 3.2.1, 3.3, "
        "3.3.1-3.3.7, 3.4, 3.4.1-3.4.7, 3.5, 3.5.1, 3.7, 3.8, 3.8.1-3.8.8, 3.9, 3.9.1, 3.9.2, "
        "4, 4.2-4.4, 4.5.8, 4.7, 4.7.1-4.7.4, 4.8, 4.9, 5, 5.1, 5.1.1-5.1.6, 5.2, 5.3, "
        "5.3.1-5.3.4, 5.4, 5.4.1, 5.4.2, 5.5, 5.5.1-5.5.3, 5.6-5.8, 5.8.1-5.8.4, 5.9, 5.9.4, "
        "5.9.5"},
    {2, "1, 1.1, 1.1.1, 1.1.2, 1.2, 1.4, 1.5, 1.5.1, 1.5.2, 1.6, 2, 2.1, 2.1.1-2.1.6, 2.2, "
        "2.2.1-2.2.6, 2.3, 2.3.1, 2.3.2, 2.3.4, 2.4, 2.4.1, 2.5, 3, 3.1, 3.1.0, 3.1.0b, 3.1.2, "
        "3.1.2a, 3.1.2b, 3.1.3-3.1.6, 3.1.6a, 3.2, 3.2.1, 3.2.2, 3.3-3.9, 3.9.1, 3.10-3.13, "
        "3.13.1, 3.13.2, 3.14, 3.15, 3.16_17_18, 3.18.1, 3.19, 3.19a, 3.20, 3.21, 3.21.1, 4, "
        "4.1, 4.1.1-4.1.6, 4.2, 4.2.0-4.2.4, 4.3, 4.4, 4.4.1, 4.4.2, 4.4.2a, 4.4.3, 4.4.4, "
        "4.4.4.1-4.4.4.5, 4.4.5, 4.4.6, 4.4.6b, 4.4.7-4.4.10, 4.4.10.1, 4.4.10.2, 4.5, "
        "4.5.1-4.5.7, 4.6, 4.6.1-4.6.4, 4.6.4b, 4.6.5-4.6.9, 4.6.9.1, 4.6.9.2, 4.6.10, 4.7, "
        "4.7.1, 4.8, 4.8.1-4.8.12, 4.8.14, 4.8.15, 4.9, 4.9.1, 4.10, 4.10.1-4.10.6, 4.11, "
        "4.11.1-4.11.8, 4.12, 4.12.1, 4.13, 4.13.1, 4.13.2, 4.14, 4.14.1, 4.14.2, 4.15, "
        "4.15.1-4.15.6, 4.16, 5, 5.1.1, 5.1.2, 5.1.4, 6, 6.1, 6.1.1, 7, 7.1, 7.2, 7.2.1, "
        "7.3-7.6, 7.6.1, 7.7, 8, 8.1-8.3, 8.3b, 8.4, 8.5, 9, 9.1, 9.2, 9.2.1-9.2.4, 9.3, 9.3b, "
        "9.4, 9.4b"},
    {3, "1, 2, 2.1-2.4, 2.4.1, 2.4.2, 2.5, 2.5.1-2.5.4, 2.6-2.8, 3, 3.1-3.4, 3.4.1, 3.5, "
        "3.5.1, 3.5.2, 4, 4.1, 4.1.1, 4.2, 4.2.1-4.2.4, 4.3, 4.3.1, 4.4, 4.4.1-4.4.3, 4.5, "
        "4.5.1, 5.textfile, 5.1, 5.1.1, 5.1a, 5.2, 5.2.1, 5.2.1a, 5.2.2, 5.2.3a, 5.2.4-5.2.7, "
        "5.3, 5.3.1, 5.4, 5.4.2, 5.4.3, 5.5, 5.5.1, 5.5.1b, 5.5.2-5.5.4, 5.5.4b, 5.5.4x, "
        "5.5.5, 5.6-5.8, 5.8.1, 5.8.2, 5.8b, 5.9-5.11, 5.11.1, 5.11.2, 6, 6.1, 6.1.1-6.1.6, "
        "6.1.6a, 6.1.7-6.1.11, 6.2, 6.2.1-6.2.3, 6.3, 6.4, 6.4.1-6.4.4, 6.5, 6.6, "
        "6.6.1-6.6.3, 6.7, 6.8, 6.8.1, 6.8.2, 7, 7.1, 7.1.1, 7.1.2, 7.2, 7.2.1-7.2.4, 7.3, "
        "7.3.1, 7.4, 7.4.1, 7.4.2, 7.4.4-7.4.7, 7.5, 7.5.1-7.5.4, 7.6, 7.6.1-7.6.5, 7.7, "
        "7.7.1, 7.7.2, 7.8, 7.8.1, 7.8.2, 8, 8.1, 8.2, 8.2.1, 8.2.2, 8.3, 8.4, 8.4.1, 8.5, "
        "8.5.1-8.5.3, 8.6, 8.7, 9, 9.1, 9.1.1-9.1.3, 9.3, 10, 10.1, 10.1.1-10.1.5, 10.2, "
        "10.2.1-10.2.3, 10.2.5, 10.3, 11, 11.1-11.6, 11.6.1, 12, 12.1, 12.1.1, 12.1.2, "
        "12.2-12.4, 12.4.1, 12.4.2, 12.5, 12.5a, 12.6, 12.6.1-12.6.6, 12.7, 13, 13.1-13.4, "
        "13.4.1, 14, 14.1-14.7, 14.7.1, 15, 15.1, 15.1.1, 15.2, 15.2.1, 16, 16.1, "
        "16.1.1-16.1.3, 16.2, 16.2.1, 16.3, 16.3.1-16.3.7, 16.4, 16.4.1-16.4.3, 16.5, "
        "16.5.1-16.5.6, 16.5.6a, 16.6, 16.7, 16.7.1-16.7.5, 16.8, 16.8.1-16.8.4, 16.8.4.2, "
        "16.8.5-16.8.8, 16.9, 16.9.1-16.9.3, 16.10, 16.10.1, 16.10.2, 18, 18.1, 18.2, "
        "18.2.1-18.2.19, 18.3, 18.4, 18.4.1-18.4.8, 18.5"},
    {4, "2, 2.1, 2.2, 2.2.1, 2.3-2.5, 2.5.1-2.5.4, 2.6, 2.6.1, 2.6.2, 2.7, 3, 3.1, 3.1.1, "
        "3.1.2, 3.2, 3.2a, 3.2b, 3.3, 3.3.1, 3.4, 3.4.1, 3.5, 3.6, 3.6.1, 3.6.2, 3.7, 3.8, "
        "3.8.1-3.8.4, 3.9, 3.9.1, 3.9.2, 3.10, 3.11, 4, 4.1, 4.1.1-4.1.4, 4.2, 4.2.1-4.2.3, "
        "4.3, 4.4, 5, 5.1, 5.1.1-5.1.5, 5.2, 5.3, 5.3.1-5.3.5, 5.4, 5.5, 5a, 6, 6.1, "
        "6.1.1-6.1.7, 6.2, 6.2.1-6.2.14, 7, 7.1, 7.2, 7.2.1-7.2.3, 7.3-7.5, 8, 8.1, "
        "8.2.1-8.2.4, 8.3, 8.3.1, 8.4, 8.4.1, 8.4.1a, 8.4.1b, 8.4.2, 8.5, 8.6, 8.6.1, 8.6.2, "
        "8.7-8.9, 8.9des, 8.9hss, 8.9nel, 8.9sep, 9, 9.1, 9.1.1, 9.2, 9.2.1, 9.3, 9.3.1, "
        "9.3.2, 9.4, 9.5, 10, 10.1, 10.1.1, 10.2, 10.2.1-10.2.4, 10.3, 10.3.1-10.3.3, 11, "
        "11.1-11.3, 11.3.1, 11.4, 11.5, 12, 12.1-12.3, 13, 13.1.1, 13.2, 13.2.1-13.2.3, 14, "
        "15, 15.0-15.2, 15.2.1, 17, 17.1-17.3, 17.3.1, 17.4"},
    {5, "1.4, 2, 2.1, 2.1.1-2.1.3, 2.2, 2.2.1-2.2.4, 2.3, 2.3.1, 2.4, 2.5, 2.5.1-2.5.9, "
        "2.6-2.8, 2.8.1, 2.8.2, 2.9, 2.9.1-2.9.3, 2.10, 3, 3.1, 3.1.1, 3.2, 3.3, 3.3.1, 3.3.2, "
        "4.2, 4.2.1-4.2.13, 5, 5.1, 5.1.1, 5.2, 5.2.1-5.2.3, 5.3, 5.3.1, 5.4, 6.1, 6.1.1, "
        "6.2, 7, 7.1, 7.2, 7.2.1, 7.3, 7.3.1, 7.4, 7.4.1-7.4.7, 7.5, 8.1, 8.1.1, 8.2, 8.5, "
        "8.6, 9.1, 9.2.1, 9.2.2, 9.3, 9.3.1, 9.3.3, 9.5.1, 9.5.3, 9.7, 9.8, 9.8.1, 9.8.2, "
        "9.10, 9.10.1, 9.11, 9.13, 9.13.1-9.13.3, 9.14, 9.14.1, 9.14.2, 9.15, 9.16, 9.16.1, "
        "9.17, 9.17.1, 9.17.2, 9.18, 10.1.2, 10.1.2a, 10.1.3, 10.1.4, 10.2, 10.3, 10.5, 12, "
        "12.1, 12.2, 14"},
    {6, "1, 2, 2.1, 3.3, 4, 4.1.1, 4.2, 4.2.1, 4.3, 4.4, 4.4a, 5, 5.3, 5s, 6, 6.2-6.6, 6.6.1, "
        "6.6.2, 6.7-6.9, 7, 7.1.1, 7.1.2, 7.1.4, 7.1.5, 7.2.1, 7.2.2, 7.3, 7.5, 7.5.1-7.5.3, "
        "7.5a, 7.6, 7.7, 7.7.1, 7.7.1b, 7.7.2, 7.7.4, 7.8, 7.8.1, 8"},
    {8, "1, 1.1-1.4, 1.4.1, 1.4.2, 1.5, 1.6, 1.6.1, 1.6.2, 1.7-1.9, 1.9.1, 1.10-1.13, 1b, 1c, "
        "2, 2.1, 2.2, 2.2.1, 2.4, 2.4.1-2.4.6, 2.4.6.1-2.4.6.3, 2.4.7, 2.4.7.1-2.4.7.3, "
        "2.4.8-2.4.10, 2.4.10.1, 2.4.10.2, 2.4.11, 2.4.12, 2.4.12.1, 2.4.13-2.4.16, 2.4.16.1, "
        "2.4.17-2.4.19, 2.5, 2.5.1-2.5.8, 2.6, 2.6.1-2.6.12, 2.7, 2.7.1-2.7.6, 2.8, "
        "2.8.1-2.8.7, 2.9, 2.9.1-2.9.5, 2.10, 2.10.1-2.10.6, 2.11-2.13, 3, 3.1, 3.1.1-3.1.10, "
        "3.1.13, 3.2, 3.2.1-3.2.4, 3.2.4.1, 3.2.4.2, 3.2.5, 3.2.6, 3.3, 3.4, 4, 5, 5.0.0.1, "
        "5.1, 5.1.1-5.1.3, 5.2, 5.2.1-5.2.4, 5.3-5.5, 6, 6.1, 6.1.1-6.1.17, 6.2"},
    {9, "1.4, 1.5, 1.5.1, 1.5.2, 2, 2.1, 2.2, 2.2.1, 2.3-2.6, 2.6.1-2.6.3, 2.7, 2.8, 2.8.1, "
        "2.8.2, 2.9, 2.9.1, 2.10, 3, 3.2, 4, 4.1, 4.1.1, 4.1.2, 5, 5.1, 5.1.1, 5.1.2, 5.2-5.5, "
        "6, 6.1, 6.1.1, 6.1.2, 6.2, 6.2.1, 7.1, 7.2, 7.4, 7.4.1, 7.4.2, 7.5, 7.5.1-7.5.3, "
        "7.6-7.10, 7.10.1-7.10.6, 7.11, 7.11.1-7.11.3, 7.12, 7.12.1, 7.16-7.18, 7.18.1, 7.19, "
        "7.19.1, 7.20.2, 7.21, 7.21.1, 7.22, 7.22.1, 8.1, 8.2, 9.2"},
};

// Splits the list at ", " and writes out each run. "3.1.3-3.1.6" has the stem "3.1." and yields
// 3.1.3, 3.1.4, 3.1.5 and 3.1.6; items without a dash are copied as they are. The first dash in an
// item is taken as a run, so an id that itself contains a dash cannot be listed.
std::vector<std::string> expand_runs(const std::string& list) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(", ", pos);
    // The last item has no separator after it. Setting end to the size makes the next pos size +
    // 2, which ends the loop.
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(pos, end - pos);
    const std::size_t dash = item.find('-');
    if (dash == std::string::npos) {
      out.push_back(item);
    } else {
      const std::string first = item.substr(0, dash), last = item.substr(dash + 1);
      // For a run of chapters, such as 6-8, rfind returns npos and adding 1 wraps to 0, so the
      // stem is empty and the whole text is the number.
      const std::string stem = first.substr(0, first.rfind('.') + 1);
      // Only the last component is counted up, so both ends must share everything before it.
      EXPECT_EQ(stem, last.substr(0, last.rfind('.') + 1)) << item;
      // std::stoi stops at the first non-digit and would silently drop a letter, so the ends of a
      // run have to be plain numbers; ids like 3.1.6a are listed singly.
      const int from = std::stoi(first.substr(stem.size()));
      const int to = std::stoi(last.substr(stem.size()));
      for (int k = from; k <= to; ++k) out.push_back(stem + std::to_string(k));
    }
    pos = end + 2;
  }
  return out;
}

TEST_F(ManualTable, EveryListedDocumentIdIsPresent) {
  // Number of ids after expansion, which catches a mistyped run. It matches the table's own count
  // except for document 1 (141 of 143) and document 3 (311 of 312); the next test accounts for
  // those three rows.
  const std::map<int, std::size_t> listed = {{1, 141}, {2, 213}, {3, 311}, {4, 178},
                                             {5, 128}, {6, 47},  {8, 167}, {9, 82}};
  for (const auto& [doc, list] : kListedDocumentIds) {
    const std::vector<std::string> olds = expand_runs(list);
    EXPECT_EQ(olds.size(), listed.at(doc)) << "QXD-" << doc;
    for (const std::string& old : olds) {
      const std::string id = "qxd" + std::to_string(doc) + "." + old;
      EXPECT_NE(row_of(id), nullptr) << id;
    }
  }
  // The expansion itself: a run counts its end points and what lies between.
  EXPECT_EQ(expand_runs("2.4.1-2.4.3, 15.0-15.2"),
            (std::vector<std::string>{"2.4.1", "2.4.2", "2.4.3", "15.0", "15.1", "15.2"}));
}

TEST_F(ManualTable, UnlistedIdsAreTheStatedKinds) {
  // Besides the listed ids: two document ids of QXD-1 and one of QXD-3,
  // neither ending in a lone a or b, and thirteen word ids.
  std::set<std::string> listed;
  for (const auto& [doc, list] : kListedDocumentIds)
    for (const std::string& old : expand_runs(list))
      listed.insert("qxd" + std::to_string(doc) + "." + old);
  std::map<std::string, int> unlisted_documents;
  for (const Row& r : *rows_) {
    // Word ids are passed over here. Their thirteen unlisted ones follow from two other tests: 79
    // word ids in the table less the 66 named in the section test.
    if (r.id.rfind("qxd", 0) != 0 || listed.count(r.id) != 0) continue;
    ++unlisted_documents[r.id.substr(0, 4)];
    // Ends in letters, but not in a lone a or b after the number.
    EXPECT_TRUE(r.id[3] == '1' || r.id[3] == '3') << r.id;
    EXPECT_TRUE(r.id.back() >= 'a' && r.id.back() <= 'z') << r.id;
    EXPECT_FALSE(is_number_then(r.id.substr(5), "a") || is_number_then(r.id.substr(5), "b"));
  }
  EXPECT_EQ(unlisted_documents, (std::map<std::string, int>{{"qxd1", 2}, {"qxd3", 1}}));
}

TEST_F(ManualTable, GivenIdsHaveTheirSections) {
  // Order matters: the first 66 entries must be the word ids in table order, because the end of
  // this test addresses them by index. A new word id goes in at its row position and raises each
  // 66 below; other ids belong after them.
  std::vector<std::pair<std::string, std::string>> given = {
      // Word ids in row order.
      {"manualoutline", "1.1"}, {"usingmanual", "1.2"}, {"supportedos", "1.3"},
      {"citingquorlax", "1.7"}, {"ackintro", "1.9"}, {"instdir", "2.1.3"},
      {"itsupport", "2.1.4"}, {"pcawarning", "2.2.1"}, {"witsend", "2.5"},
      {"envvartrouble", "2.8.2"}, {"harfiles", "5"}, {"kovracode", "8.1.3"},
      {"autoclosure", "8.4.2"}, {"autocmf", "8.4.3"}, {"beautyparlour", "8.4.4"},
      {"oldsticond", "8.5.1"}, {"statistical", "11.5.3"}, {"postsimexm", "12.1"},
      {"condense", "14"}, {"shcoeff", "24.8"}, {"shcoeff1", "24.8.1"}, {"shcoeff2", "24.8.2"},
      {"shcoeff3", "24.8.3"}, {"shcoeff4", "24.8.4"}, {"slcfiles", "28"},
      {"fenvoro.mmnz", "32.4.1"}, {"cmfsum.pivots", "35.2.17"}, {"cmfsum.newton", "35.2.18"},
      {"cmfsum.sharemem", "35.2.19"}, {"pelun.cmfs", "35.5"}, {"solketzoreb", "37.3.1"},
      {"runningnaxult", "39.1.1"}, {"naxulthar", "39.2"}, {"endprint", "47"},
      {"miscstuff", "49"}, {"laa-exe", "49.3.2"}, {"2gblimit", "49.3.2.1"},
      {"postsim2", "53"}, {"ordering", "55"}, {"whenpelun", "58.4"}, {"models", "60"},
      {"pivots", "61"}, {"technical", "63"}, {"legacy", "64"}, {"oldshkclos", "66"},
      {"better", "67"}, {"better1", "67.1"}, {"unix", "69"}, {"unixshell", "69.1"},
      {"transdata", "69.2"}, {"transtxt", "69.3"}, {"oldnewfeat", "72"},
      {"beginnings", "72.1"}, {"new4rel5.2", "72.2"}, {"new4rel6", "72.3"},
      {"new4rel7", "72.4"}, {"new4rel8", "72.5"}, {"rel11-new", "72.8"},
      {"rel10plus", "72.8.1"}, {"gdxhar", "78"}, {"gdxhar1", "78.1"},
      {"gdxformat", "78.1.1"}, {"gdxhar2", "78.2"}, {"references", "82"}, {"index", "83"},
      {"docend", "84"},
      // Chapter 30 gathers ids of several documents.
      {"qxd3.12", "30"}, {"qxd5.5", "30.5"},
      // First and last rows.
      {"qxd1.1", "1"}};
  // Appended at the end so that the indices of the word ids stay as they are. The two calls must
  // refer to the same container, or the iterators would not form a range.
  given.insert(given.end(), message_ids().begin(), message_ids().end());
  for (const auto& [id, section] : given) {
    const Row* r = row_of(id);
    // ASSERT rather than EXPECT, since r is dereferenced on the next line.
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->section, section) << id;
  }
  // The word ids of the list stand in the table in the listed order.
  std::vector<std::string> word_order;
  // The outer loop runs over the table, so word_order comes out in row order whatever the order of
  // the list. Comparing it with the list is then a real check of the order.
  for (const Row& r : *rows_)
    for (std::size_t k = 0; k < 66; ++k)
      if (r.id == given[k].first) word_order.push_back(r.id);
  // Must stop the test on a mismatch, because the loop below indexes word_order up to 65.
  ASSERT_EQ(word_order.size(), 66u);
  for (std::size_t k = 0; k < 66; ++k) EXPECT_EQ(word_order[k], given[k].first);
}

TEST_F(ManualTable, SectionNumbersFormOneAscendingTree) {
  std::set<std::string> all;
  std::map<int, int> per_level;
  std::set<int> chapters;
  for (int32_t i = 0; i < nrows_; ++i) {
    const Row& r = (*rows_)[i];
    EXPECT_TRUE(is_section_number(r.section)) << r.section;
    EXPECT_LE(r.section.size(), 9u) << r.section;
    EXPECT_TRUE(all.insert(r.section).second) << "twice: " << r.section;
    if (i > 0) {
      // Compared as numbers, so 2.9 comes before 2.10. A shorter number precedes its extensions,
      // which gives the order 5, 5.0.1, 5.1 and puts each parent ahead of its sections.
      EXPECT_LT(components((*rows_)[i - 1].section), components(r.section)) << r.section;
    }
    const std::vector<int> c = components(r.section);
    ++per_level[static_cast<int>(c.size())];
    if (c.size() == 1) chapters.insert(c[0]);
  }
  EXPECT_EQ(per_level, (std::map<int, int>{{1, 84}, {2, 399}, {3, 805}, {4, 61}}));
  // With 84 different chapters, the lowest 1 and the highest 84, no chapter in between can be
  // missing.
  EXPECT_EQ(chapters.size(), 84u);
  EXPECT_EQ(*chapters.begin(), 1);
  EXPECT_EQ(*chapters.rbegin(), 84);

  for (const std::string& s : all) {
    const std::vector<int> c = components(s);
    // No gap between siblings.
    if (c.back() > 1) {
      // Only the direct predecessor is looked up: 2.1.4 needs 2.1.3, which in turn needs 2.1.2,
      // and so on down to 1. A chapter number has no parent to prepend, hence the two cases.
      const std::string last = std::to_string(c.back() - 1);
      EXPECT_TRUE(all.count(c.size() == 1 ? last : parent_of(s) + "." + last)) << s;
    }
    // Every prefix that does not end in 0 is a row of its own.
    std::string prefix;
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
      prefix += (k ? "." : "") + std::to_string(c[k]);
      if (c[k] != 0) {
        EXPECT_TRUE(all.count(prefix)) << prefix << " above " << s;
      }
    }
    // Chapter 84 closes the manual and has no sections.
    if (c.size() > 1) {
      EXPECT_NE(c[0], 84) << s;
    }
  }
}

TEST_F(ManualTable, ComponentZeroStandsInExactlyTheThirtyEightRows) {
  // Listed in table order, since the vectors are compared element by element. These are 24
  // numbers, followed by the 5 below 76.0.1, then 2, the 5 below 76.0.3 and 2 more, 38 together.
  std::vector<std::string> expected = {"5.0.1", "5.0.2", "5.0.3", "5.0.4", "5.0.5", "6.1.0.1",
                                       "7.0.1", "7.0.2", "7.0.3", "7.0.4", "11.8.0.1",
                                       "40.0.1", "45.0.0.1", "50.0.1", "50.0.2", "50.0.3",
                                       "57.0.1", "74.0.1", "74.0.2", "74.0.3", "75.0.1",
                                       "75.0.2", "75.0.3", "76.0.1"};
  for (int k = 1; k <= 5; ++k) expected.push_back("76.0.1." + std::to_string(k));
  expected.insert(expected.end(), {"76.0.2", "76.0.3"});
  for (int k = 1; k <= 5; ++k) expected.push_back("76.0.3." + std::to_string(k));
  expected.insert(expected.end(), {"76.0.4", "76.0.5"});
  ASSERT_EQ(expected.size(), 38u);
  std::vector<std::string> found;
  for (const Row& r : *rows_) {
    const std::vector<int> c = components(r.section);
    if (std::find(c.begin(), c.end(), 0) != c.end()) found.push_back(r.section);
    // A zero may stand inside a number but not at its end, so there is no row 5.0 above 5.0.1. The
    // tree test leaves out such prefixes for this reason.
    EXPECT_NE(c.back(), 0) << r.section;
  }
  EXPECT_EQ(found, expected);
}

TEST_F(ManualTable, TitlesFollowTheRulesOfTheManualsHeadings) {
  std::map<std::string, int> uses;
  int full = 0, en_dash = 0;
  for (int32_t i = 0; i < nrows_; ++i) {
    const std::string field((*titles_)[i].data(), 70);
    const std::string t = trimmed(field.data(), 70);
    EXPECT_GE(t.size(), 3u) << i + 1;
    EXPECT_NE(t.front(), ' ') << t;
    EXPECT_EQ(t.find("  "), std::string::npos) << t;
    EXPECT_EQ(t.find_first_of("\"\\"), std::string::npos) << t;
    bool has_dash = false;
    // Runs over the untrimmed field, so the padding is checked as well: blanks pass as 0x20, a NUL
    // would fail.
    for (char c : field) {
      // Where plain char is signed, the byte 0x96 reads as -106 and would never equal 0x96, so it
      // is compared as unsigned. In Windows-1252 this single byte is the en dash.
      const auto b = static_cast<unsigned char>(c);
      if (b == 0x96)
        has_dash = true;
      else
        EXPECT_TRUE(b >= 0x20 && b < 0x7f) << "row " << i + 1 << " byte " << int(b);
    }
    // Adds one per title, however many dashes the title has.
    en_dash += has_dash;
    // Counts titles that fill all 70 characters and so have no trailing blank.
    full += t.size() == 70;
    ++uses[t];
  }
  EXPECT_EQ(full, 8);
  EXPECT_EQ(en_dash, 1);
  std::map<int, int> repeated;  // rows per title -> titles
  for (const auto& [title, n] : uses)
    if (n > 1) ++repeated[n];
  // Titles may repeat, unlike ids and section numbers. 51 titles are used twice, 6 three times,
  // one four times and one five times: 59 titles on 129 rows.
  EXPECT_EQ(repeated, (std::map<int, int>{{2, 51}, {3, 6}, {4, 1}, {5, 1}}));
}

TEST_F(ManualTable, QXD3IdsFallIntoTwentyTwoChapters) {
  std::set<int> chapters;
  // The chapter comes from the row's section and not from the id: qxd3.12, for instance, stands in
  // chapter 30.
  for (const Row& r : *rows_)
    if (r.id.rfind("qxd3.", 0) == 0) chapters.insert(components(r.section)[0]);
  EXPECT_EQ(chapters.size(), 22u);
}

}  // namespace
}  // namespace morvick
