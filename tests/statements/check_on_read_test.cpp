// Check-on-read: the stored set and element information of an array
// compared with the model under the four letters, with the reports of a
// fatal mismatch and of a warning; R7RDC's size check.
#include <gtest/gtest.h>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "statements/check_on_read.h"
#include "tables/model_set_view.h"
#include "tests/statements/statement_fixture.h"

namespace morvick {
namespace {

// The information a file stores: one set-list entry per argument.
struct StoredInfo {
  // Becomes dim_check. When it is false nothing is compared, even under the letters "ffff".
  bool stored = true;
  bool sets = true;
  std::string coefficient = "EXPTS";
  std::vector<std::string> set_names{"COM", "REG"};
  // 0 means the argument runs over its whole set; a positive number is the position of a single
  // element, and the argument then has extent 1.
  std::vector<int32_t> positions{0, 0};
  std::vector<std::vector<std::string>> elements{{"food", "mfg", "svcs"}, {"usa", "eu", "row"}};
  int32_t names_cut = -1;  // names the reader returned (-1: all)

  // Flattens the names of all arguments into one list and gives each argument its 1-based start in
  // it. With the defaults the list is food, mfg, svcs, usa, eu, row and elad begins 1, 4. An
  // argument's names have to stay together and in order, since elad records just where they start.
  SetElementInfo info() const {
    SetElementInfo f(12);
    f.dim_check = stored;
    f.set_info = sets;
    f.acdim = static_cast<int32_t>(set_names.size());
    std::vector<std::string> all;
    for (std::size_t k = 0; k < set_names.size(); ++k) {
      f.set_names.assign(k, set_names[k]);
      f.first_arg[k] = static_cast<int32_t>(k + 1);
      f.elt_positions[k] = positions[k];
      f.stelst[k] = 'k';
      f.elad[k] = static_cast<int32_t>(all.size() + 1);
      for (const std::string& e : elements[k]) all.push_back(e);
    }
    // At least one entry is kept, even when no argument has element names.
    f.stel.reset(std::max<std::size_t>(all.size(), 1), 12);
    for (std::size_t k = 0; k < all.size(); ++k) f.stel.assign(k, all[k]);
    fassign(f.coef_name, coefficient);
    // Lowering this count leaves the names in the list but tells the check that fewer were
    // returned.
    f.tpstel = names_cut < 0 ? static_cast<int32_t>(all.size()) : names_cut;
    return f;
  }
};

class CheckOnReadTest : public test::DataStatementTest {
 protected:
  // KVCSE of EXPTS over `sets` (set numbers, with fixed elements) against
  // the stored information; extents are those of the file's arguments.
  Status check(const std::string& letters, StoredInfo file, std::vector<int32_t> sets = {1, 2},
               std::vector<int32_t> elements = {0, 0}, int32_t* result = nullptr) {
    // The number of arguments comes from the model's side, while info() takes its own from the
    // file's set names. The two may differ, which is what the cases with a missing argument rely
    // on.
    ExpectedArray e{.name = "EXPTS       ", .nargs = static_cast<int32_t>(sets.size())};
    for (std::size_t k = 0; k < sets.size(); ++k) {
      e.sets[k] = sets[k];
      e.elements[k] = elements[k];
    }
    const SetTableView m = model_set_view();
    // Arguments the file does not have keep extent 1. For a file holding COM alone the extents are
    // 3, 1, 1 and so on, which agrees with a second model argument over a set of size 1.
    std::array<int32_t, 7> extents{1, 1, 1, 1, 1, 1, 1};
    for (std::size_t k = 0; k < file.elements.size(); ++k)
      extents[k] = file.positions[k] > 0 ? 1 : static_cast<int32_t>(file.elements[k].size());
    const SetElementInfo info = file.info();
    Status st;
    // Starts at a value that is neither of the two expected results, so a call that left it unset
    // would be noticed.
    int32_t r = -1;
    clear_terminal();
    KVCSE(letters, "EXPT", e, m, info, /*unit=*/0, extents, r, st);
    if (result) *result = r;
    return st;
  }
};

TEST_F(CheckOnReadTest, LettersDecideWhatIsComparedAndHowHard) {
  // In the letters the first place governs sets, the second elements, the third the coefficient
  // name and the fourth exact mode. An "f" makes a mismatch fatal, a "w" makes it a warning and an
  // "n" leaves the comparison out.
  StoredInfo swapped;
  swapped.set_names = {"REG", "COM"};
  swapped.elements = {{"usa", "eu", "row"}, {"food", "mfg", "svcs"}};
  StoredInfo other_name;
  other_name.coefficient = "OTHER";
  StoredInfo lower;
  lower.set_names = {"com", "reg"};
  lower.elements = {{"FOOD", "Mfg", "svcs"}, {"usa", "EU", "row"}};
  StoredInfo third;
  third.elements[0][2] = "serv";
  StoredInfo cut;
  // The four names returned are food, mfg, svcs and usa. REG starts at entry 4, so its first
  // element still matches and the mismatch is reported at element 2.
  cut.names_cut = 4;  // the names of REG are missing: they compare as blanks
  StoredInfo foreign;
  foreign.set_names = {"COM", "WORLD"};
  StoredInfo com_only;
  com_only.set_names = {"COM"};
  com_only.positions = {0};
  com_only.elements = {{"food", "mfg", "svcs"}};
  // Built from data that would mismatch, so a clean result shows that the stored flag alone stops
  // the comparison.
  StoredInfo nothing = swapped;
  nothing.stored = false;
  // The set names are wrong as well, but with the sets flag off the report must mention just the
  // coefficient name.
  StoredInfo no_sets = other_name;
  no_sets.sets = false;
  no_sets.set_names = {"XXX", "YYY"};

  struct Case {
    const char* what;
    std::string letters;
    StoredInfo file;
    std::vector<int32_t> sets;
    std::string status;
    std::vector<std::string> lines;  // pieces the report holds, in order
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases{
      {"default letters, set differs: warning", "wynn", swapped, {1, 2},
       "W-Check-on-read warning",
       {"(%%WARNING. Set info mismatch reading from header 'EXPT')", "qxd3.4.4"},
       {"Set at argument"}},
      {"sets fatal", "fynn", swapped, {1, 2}, "E:Check-on-read fatal error",
       {"%% Set at argument 1 on file is 'REG' but expected 'COM'.",
        "(Set information mismatch reading from header 'EXPT')",
        " You can turn off check-on-read.", "qxd3.4.4"},
       {}},
      {"nothing stored", "ffff", nothing, {1, 2}, "", {}, {"mismatch"}},
      {"sets flag off: only the name", "ffyn", no_sets, {1, 2}, "E:Check-on-read fatal error",
       {"%% Coefficient name on file is 'OTHER' but expected 'EXPTS'.",
        "(Coefficient information mismatch reading from header 'EXPT')"},
       {"Set at"}},
      {"names compared without regard to case", "fffn", lower, {1, 2}, "", {}, {"mismatch"}},
      {"element 3 differs", "wfnn", third, {1, 2}, "E:Check-on-read fatal error",
       {"%% Element number 3 in set at argument 1 on file", "is 'serv' but expected 'svcs'.",
        "(Set is 'COM'.)", "(Element information mismatch reading from header 'EXPT')"},
       {}},
      {"names beyond those returned are blank", "wfnn", cut, {1, 2},
       "E:Check-on-read fatal error", {"Element number 2 in set at argument 2 on file"}, {}},
      {"a set of size 1 is left out outside exact mode", "ffnn", com_only, {1, 4}, "", {},
       {"mismatch"}},
      {"a file with fewer arguments: the missing one is a blank set", "ffnn", com_only, {1, 2},
       "E:Check-on-read fatal error",
       {"%% Set at argument 2 on file is ' ' but expected 'REG'."}, {}},
      {"exact mode counts the arguments", "ffny", com_only, {1, 4}, "E:Check-on-read fatal error",
       {"%% Number of arguments on file is 1, expected 2.",
        "(Number of arguments information mismatch reading from header 'EXPT')"},
       {}},
      {"a foreign set, sets fatal", "fnnn", foreign, {1, 2}, "E:Check-on-read fatal error",
       {R"(%% Unexpected set "WORLD" on the file.)",
        "Unexpected since this set is not in the WEP file.",
        "(Set information mismatch reading from header 'EXPT')"},
       {}},
      {"a foreign set, sets warn", "wnnn", foreign, {1, 2}, "W-Check-on-read warning",
       {"(%%WARNING. Set info mismatch reading from header 'EXPT')"}, {"Unexpected set"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The warning count runs on through all the cases, so it is read before each check and the
    // difference is tested. A fatal mismatch must leave it unchanged.
    const int32_t warnings = QXWRN("hm", 0);
    int32_t result = -1;
    const Status st = check(c.letters, c.file, c.sets, {0, 0}, &result);
    EXPECT_EQ(text(st), c.status.empty() ? " " : c.status) << terminal_text();
    // The result is 1 when all that was compared agrees, and 0 for a warning as well as for a
    // fatal mismatch.
    EXPECT_EQ(result, c.status.empty() ? 1 : 0);
    EXPECT_EQ(QXWRN("hm", 0), warnings + (c.status[0] == 'W' ? 1 : 0));
    // Each piece is searched for after the end of the one before, which tests their order too. A
    // piece that is not found leaves the start where it was, so the later pieces are still looked
    // for.
    std::size_t from = 0;
    const std::string all = terminal_text();
    for (const std::string& piece : c.lines) {
      const std::size_t at = all.find(piece, from);
      EXPECT_NE(at, std::string::npos) << piece << "\n" << all;
      if (at != std::string::npos) from = at + piece.size();
    }
    for (const std::string& piece : c.absent) EXPECT_EQ(all.find(piece), std::string::npos) << all;
  }
}

TEST_F(CheckOnReadTest, FixedElementsAreComparedOnlyWhereTheFileStoresTheirNames) {
  // An element argument on file carries code "e": its name is not read, so
  // a different element there is not reported.
  StoredInfo elements;
  // The file holds element 2 of COM and the model expects element 3; outside exact mode this
  // passes.
  elements.positions = {2, 0};
  EXPECT_TRUE(check("ffnn", elements, {1, 2}, {3, 0}).blank()) << terminal_text();
  // Exact mode: a whole set on file where the model expects one element.
  StoredInfo whole;
  const Status st = check("ffny", whole, {1, 2}, {3, 0});
  EXPECT_EQ(text(st), "E:Check-on-read fatal error");
  EXPECT_TRUE(terminal_has("%% Found set 'COM' at argument 1 on file but")) << terminal_text();
  EXPECT_TRUE(terminal_has("expected element 'svcs'.")) << terminal_text();
}

TEST_F(CheckOnReadTest, SizesOfADirectAccessArrayAreChecked) {
  // The array is 3 by 2, padded to seven dimensions with ones.
  const std::array<int32_t, 7> n{3, 2, 1, 1, 1, 1, 1};
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  how.access = io::Access::direct;
  // The longer record sets the length: 15 integers and 6 reals are 21 words of 4 bytes, 84 bytes.
  // The size record fills 9 of those words.
  how.record_length = 4 * 21;
  ASSERT_EQ(io::open(unit, path("r.dir").string(), how), 0);
  std::string size = test::le32(2) + test::le32(7);  // records to come, dimensions
  for (int32_t x : n) size += test::le32(x);
  std::string chunk;
  // After the count of records to come, the 14 integers are a first and last index for each
  // dimension: 1 to 3, 1 to 2, and five times 1 to 1.
  for (int32_t x : {1, 1, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) chunk += test::le32(x);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) chunk += test::le32f(v);
  ASSERT_EQ(io::write_direct(unit, 1, io::bytes_of(std::string_view(size))), 0);
  ASSERT_EQ(io::write_direct(unit, 2, io::bytes_of(std::string_view(chunk))), 0);
  const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1};
  std::vector<float> a(6, 0.0f);
  int32_t recno = 1;
  Status st;
  R7RDC(unit, recno, n, a, ones, n, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // 2 by 3 also has six elements, so this fails because the dimensions are compared one by one and
  // not by their product.
  const std::array<int32_t, 7> other{2, 3, 1, 1, 1, 1, 1};
  // Reading starts again from the size record.
  recno = 1;
  R7RDC(unit, recno, n, a, ones, other, st);
  EXPECT_EQ(text(st), "E-Sizes not as expected");
  EXPECT_TRUE(terminal_has("(ERROR RETURN FROM ROUTINE: R7RDC)"));
  io::close(unit);
}

}  // namespace
}  // namespace morvick
