// Displays on the Display file: headings of whole coefficients, parts and
// scalars, submatrices, page breaks in both modes, empty sets and the
// checks of the display settings, against pages written by hand.
#include <numeric>

#include "statements/display_file.h"
#include "statements/page_headings.h"
#include "tests/statements/display_fixture.h"

namespace morvick {
namespace {

// Sets 1 COM (agr man ser), 2 REG (usa eu jpn row), 3 ONE (all), 4 PAIR
// (p1 p2), 5 EMPTY, 6 IND (20 elements without names).
struct DisplayTables {
  TextArray names{6, 12};
  std::string flags = "kkkkku";
  // One-based position of each set's first name in elements: REG starts at 4 and ONE at 8, so REG
  // owns 4 to 7. EMPTY and IND both hold 11, one past the ten names, because neither has a name to
  // point at.
  std::vector<int32_t> first{1, 4, 8, 9, 11, 11};
  TextArray elements{10, 12};
  DisplayTables() {
    const char* n[] = {"COM", "REG", "ONE", "PAIR", "EMPTY", "IND"};
    for (std::size_t i = 0; i < 6; ++i) names.assign(i, n[i]);
    const char* e[] = {"agr", "man", "ser", "usa", "eu", "jpn", "row", "all", "p1", "p2"};
    for (std::size_t i = 0; i < 10; ++i) elements.assign(i, e[i]);
  }
  SetTableView sets() const {
    return {.names = names, .first_positions = first, .element_status = flags, .elements = elements};
  }
};

class DisplayFile : public test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    settings.DSPWID = 80;
    settings.DSPLPG = 30;
    settings.decimals = 3;
    settings.page = 1;
    // A count that is not zero, so the tests can tell whether a display kept it, replaced it or
    // added to it.
    settings.lines_used = 15;
  }
  // A whole real coefficient over the given sets (sizes of the sets).
  DisplayRequest whole(std::string_view name, std::vector<int32_t> sets,
                       std::vector<int32_t> sizes) {
    // sizes must be at least as long as sets, since both are read with the same index. The caller
    // still has to attach the values in reals.
    DisplayRequest r;
    r.name = name;
    r.acdim = static_cast<int32_t>(sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
      // The storage extent is at least 1 while size and set_size keep the true 0, so a coefficient
      // over EMPTY still comes with one stored value.
      r.real_extents[k] = std::max(sizes[k], 1);
      r.size[k] = sizes[k];
      r.set_size[k] = sizes[k];
      r.declared_set[k] = sets[k];
      r.display_set[k] = sets[k];
    }
    r.sets = tables.sets();
    return r;
  }
  // The request is a copy, so setting its unit leaves the caller's request untouched and it can be
  // shown again. switches and settings belong to the fixture, so what one display changes in
  // settings is seen by the next. Pass status when an error is expected; without it a failure
  // fails the test.
  std::vector<std::string> show(DisplayRequest r, Status* status = nullptr) {
    const int32_t unit = display_unit();
    r.unit = unit;
    Status st;
    KVDSP(r, switches, settings, st);
    if (status != nullptr) {
      *status = st;
    } else {
      EXPECT_FALSE(st.failed()) << st;
    }
    // Reading the lines closes the unit, which is why each call opens a new one.
    return display_lines(unit);
  }
  DisplayTables tables;
  KVDSPL switches;
  KVDSPI settings;
};

std::vector<float> expts() {  // EXPTS(i, j) = (i - 1) * 4 + j
  std::vector<float> v(12);
  for (int j = 1; j <= 4; ++j) {
    // The first index runs fastest, as in Fortran: EXPTS(3, 1) = 9 lies at offset 2 and EXPTS(1,
    // 2) = 2 at offset 3.
    for (int i = 1; i <= 3; ++i) v[static_cast<std::size_t>((i - 1) + 3 * (j - 1))] = static_cast<float>((i - 1) * 4 + j);
  }
  return v;
}

TEST_F(DisplayFile, WholeCoefficientOnAPageOfItsOwn) {
  switches.new_page = true;
  const std::vector<float> v = expts();
  DisplayRequest r = whole("EXPTS", {1, 2}, {3, 4});
  r.reals = v;
  expect_lines(golden("kvdsp_whole_new_page.txt"), show(r));
  // New-page mode leaves the running page and lines as they were.
  EXPECT_EQ(settings.page, 1);
  EXPECT_EQ(settings.lines_used, 15);
}

TEST_F(DisplayFile, PartWithAFixedElementIsOneRowThroughTheWorkVector) {
  switches.new_page = true;
  const std::vector<float> v = expts();
  std::vector<float> work(3);
  DisplayRequest r = whole("EXPTS", {1, 2}, {3, 4});
  r.reals = v;
  // These three entries together narrow the second dimension to element 2 of REG, eu, while
  // set_size stays 4. What remains is 3 by 1, the length of work, with the values 2, 6 and 10.
  r.start[1] = 2;
  r.size[1] = 1;
  r.fixed[1] = 2;
  r.use_work = true;
  r.real_work = work;
  r.real_work_name = "DRWALOC";
  expect_lines(golden("kvdsp_part_new_page.txt"), show(r));
}

TEST_F(DisplayFile, ScalarIsOneByOneWithoutSubmatrixHeader) {
  switches.new_page = true;
  const std::vector<float> v{7.5f};
  DisplayRequest r = whole("X", {}, {});
  r.reals = v;
  expect_lines(golden("kvdsp_scalar.txt"), show(r));
}

TEST_F(DisplayFile, FourDimensionsGiveTwoSubmatrices) {
  switches.new_page = true;
  settings.DSPLPG = 58;
  DisplayRequest r = whole("Y", {1, 3, 2, 4}, {3, 1, 4, 2});
  std::vector<float> v(24);
  for (int k = 1; k <= 2; ++k) {
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 3; ++i) {
        // The dimension over ONE has a single element and adds nothing to the offset. The digits
        // of a value tell its place: i = 2, j = 3, k = 2 gives 232 at offset 1 + 6 + 12 = 19.
        v[static_cast<std::size_t>((i - 1) + 3 * (j - 1) + 12 * (k - 1))] = static_cast<float>(i + 10 * j + 100 * k);
      }
    }
  }
  r.reals = v;
  expect_lines(golden("kvdsp_four_dimensions.txt"), show(r));
}

// X(IND) of 20 values as a column (D1C in effect) over pages of 30 lines.
TEST_F(DisplayFile, PageBreaksInsideATableInBothModes) {
  std::vector<float> v(20);
  std::iota(v.begin(), v.end(), 1.0f);
  // As a column the 20 values need 20 rows, more than the 15 lines left on a page of 30 with 15
  // used.
  switches.one_dim_as_row = false;
  DisplayRequest r = whole("X", {6}, {20});
  r.reals = v;
  switches.new_page = true;
  expect_lines(golden("kvdsp_new_page_break.txt"), show(r));
  switches.new_page = false;
  expect_lines(golden("kvdsp_continuous_break.txt"), show(r));
  // Settings are not reset between the two displays, so these counts are the state after both.
  EXPECT_EQ(settings.page, 3);
  EXPECT_EQ(settings.lines_used, 26);
}

TEST_F(DisplayFile, EmptySetWritesTheNoDataPage) {
  const std::vector<float> v{0.0f};
  DisplayRequest r = whole("Z", {5}, {0});
  r.reals = v;
  switches.new_page = true;
  expect_lines(golden("kvdsp_empty_new_page.txt"), show(r));
  EXPECT_EQ(settings.page, 1);
  // Unlike a display with data, the no-data page in new-page mode does change the line count, from
  // 15 to 8, so it is put back before the continuous display.
  EXPECT_EQ(settings.lines_used, 8);
  switches.new_page = false;
  settings.lines_used = 15;
  expect_lines(golden("kvdsp_empty_continuous.txt"), show(r));
  // The sum is 27, which still fits the page of 30 lines.
  EXPECT_EQ(settings.lines_used, 15 + 4 + 3 + 5);
  // On the terminal the page is neither filled nor closed with a footer.
  switches.new_page = true;
  clear_terminal();
  Status st;
  // Called directly, not through show, so the request keeps its default unit and the output goes
  // to the terminal.
  KVDSP(r, switches, settings, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(terminal_lines().size(), 1u + 3u + 5u);
}

TEST_F(DisplayFile, SettingsAreCheckedBeforeAnythingIsWritten) {
  const std::vector<float> v = expts();
  struct Case {
    int32_t width, length, decimals;
    const char* status;
    // The decimals left in settings after the call. Values out of range are pulled to the nearest
    // bound and the display goes on, 12 to 10 and -1 to 0; a refused width or length leaves the 3
    // as it was.
    int32_t stored;
  } cases[] = {{69, 30, 3, "E-DSPWID or DSPLPG not as expected", 3},
               {201, 30, 3, "E-DSPWID or DSPLPG not as expected", 3},
               {80, 19, 3, "E-DSPWID or DSPLPG not as expected", 3},
               {80, 30, 12, "", 10},
               {80, 30, -1, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.length);
    settings.DSPWID = c.width;
    settings.DSPLPG = c.length;
    settings.decimals = c.decimals;
    DisplayRequest r = whole("EXPTS", {1, 2}, {3, 4});
    r.reals = v;
    Status st;
    const auto lines = show(r, &st);
    EXPECT_EQ(st, c.status);
    // An empty expected status means success, so lines must be missing exactly in the cases that
    // expect an error.
    EXPECT_EQ(lines.empty(), *c.status != '\0');
    EXPECT_EQ(settings.decimals, c.stored);
  }
}

TEST_F(DisplayFile, MoreThanTwoDescriptionLinesAreRefused) {
  const std::vector<float> v{1.0f};
  const std::vector<std::string> three{"one", "two", "three"};
  DisplayRequest r = whole("X", {}, {});
  r.reals = v;
  r.description = three;
  Status st;
  EXPECT_TRUE(show(r, &st).empty());
  EXPECT_EQ(st, "E-Too many description lines");
}

// ---- Templates, argument texts and fills ------------------------------------

class PageHeadings : public test::DisplayTest {
 protected:
  std::string expand(std::string t, std::vector<std::string> values, int32_t width = 80) {
    t.resize(200, ' ');
    std::vector<std::string> lines{t};
    std::vector<int32_t> lengths;
    for (std::string& v : values) {
      // The length has to be taken before the padding: "12" counts 2 and "" counts 0, though both
      // texts become 200 long.
      lengths.push_back(static_cast<int32_t>(v.size()));
      v.resize(200, ' ');
    }
    const int32_t unit = display_unit();
    Status st;
    WRPARL(unit, 0, lines, 1, 1, values, static_cast<int32_t>(values.size()), lengths, width, st);
    EXPECT_FALSE(st.failed()) << st;
    const auto got = display_lines(unit);
    return got.empty() ? "<none>" : got[0];
  }
};

TEST_F(PageHeadings, TemplatesExpand) {
  struct Case {
    std::string templ;
    std::vector<std::string> values;
    // At width 80 the last column written is 79. TITLE after 37 blanks fills columns 38 to 42 and
    // leaves 37 more up to 79; "right" would fill 76 to 80 and loses its last letter. A number
    // without a value stays as typed, while an empty value removes it.
    std::string want;
  } cases[] = {
      {"Page %1 of this Display file", {"12"}, "Page 12 of this Display file"},
      {"Page %1 of this Display file", {}, "Page %1 of this Display file"},
      {"Page %9 of it", {"1"}, "Page %9 of it"},
      {"A %1 B", {""}, "A  B"},
      {"%C(TITLE%C)", {}, std::string(37, ' ') + "TITLE"},
      {"%R(page 3%R)", {}, std::string(74, ' ') + "page"},  // 75-80, cut at 79
      {"left %R(right%R)", {}, "left" + std::string(71, ' ') + "righ"},
      {"%L(in%L) and %L(out%L)", {}, "in and out"},
      {"%C(%R(", {}, "%C(%R("},
      {"50% off", {}, "50% off"},
      // a later "%L(" is found before an earlier "%C(": the "%C(" stays
      {"%C(x%C) %L(y%L)", {}, "%C(x%C) y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(expand(c.templ, c.values), c.want);
  }
  // A full line of 200 characters is written 79 wide.
  EXPECT_EQ(expand(std::string(200, 'x'), {}), std::string(79, 'x'));
}

TEST_F(PageHeadings, ArgumentTextsAndFills) {
  DisplayTables t;
  std::string buf(128, ' ');
  // Length of the text built by the last call. Comparisons stop there because buf is reused and
  // the third text, 7 characters, is shorter than the second, 10.
  int32_t used = 0;
  Status st;
  // The first list holds set numbers, the second the fixed element of each dimension, with 0 for
  // the whole set.
  QXSESZ(2, Extents7{1, 2, 0, 0, 0, 0, 0}, Extents7{0, 0, 0, 0, 0, 0, 0}, t.names, t.flags,
         t.first, t.elements, buf, used, st);
  EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(used)), "(COM,REG)");
  // Element 2 of REG is at position 4 + 2 - 1 = 5 of the names, so the text shows "eu" in quotes.
  QXSESZ(2, Extents7{1, 2, 0, 0, 0, 0, 0}, Extents7{0, 2, 0, 0, 0, 0, 0}, t.names, t.flags,
         t.first, t.elements, buf, used, st);
  EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(used)), "(COM,\"eu\")");
  // IND has no element names, so its fixed element appears as a bare number.
  QXSESZ(2, Extents7{1, 6, 0, 0, 0, 0, 0}, Extents7{0, 2, 0, 0, 0, 0, 0}, t.names, t.flags,
         t.first, t.elements, buf, used, st);
  EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(used)), "(COM,2)");
  // Five characters cannot hold "(COM,REG)", which needs nine; this is reported through the
  // status.
  std::string tiny(5, ' ');
  QXSESZ(2, Extents7{1, 2, 0, 0, 0, 0, 0}, Extents7{0, 0, 0, 0, 0, 0, 0}, t.names, t.flags,
         t.first, t.elements, tiny, used, st);
  EXPECT_EQ(st, "E-SECH too small");
  std::string text(6, ' ');
  Status fill;
  INITCH(text, "-", fill);
  EXPECT_EQ(text, "------");
  // The fill must be a single character, so two are refused.
  INITCH(text, "ab", fill);
  EXPECT_EQ(fill, "E-LEN(CH) not 1");
}

}  // namespace
}  // namespace morvick
