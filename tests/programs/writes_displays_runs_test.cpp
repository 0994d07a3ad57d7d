// Writes and displays of the extra statements and the display options, in
// runs on a copy of the bundled example: what reaches the terminal, text
// files, a new Header Array file and the Display file, read back and
// compared with values worked out from the example's input files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/example_outputs.h"
#include "tests/support/echoed_name.h"
#include "tests/support/exact_length_folder.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

class WriteRuns : public test::ExampleOutputRuns {
 protected:
  // The lines of the Display file of a run that displays ATAU and DB07
  // after the display option given, the file named `name` when one is
  // given; none when the run fails.
  std::vector<std::string> displays_with(const std::string& option, const std::string& name = "") {
    const fs::path file = name.empty() ? temp_dir() / "run.dis" : fs::path(name);
    fs::remove(file);
    const std::string named = name.empty() ? "" : "display file = " + name + " ;\n";
    const Outcome o = run(option + "\n" + named + "xdisplay ATAU ;\nxdisplay DB07 ;\n");
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    if (o.code != 0) return {};
    return test::lines_of(test::file_text(file));
  }
};

// A whole real coefficient goes to the terminal or a text file through the
// text writer's work vector, with or without quantifiers, and so does a part
// over a subset.
TEST_F(WriteRuns, RealCoefficientsToTheTerminalAndTextFiles) {
  const std::vector<float> expts = exports();
  int32_t regions = 0;
  const std::vector<float> db07 = indicators_2007(regions);
  ASSERT_EQ(static_cast<std::size_t>(regions), expts.size());
  // DB07 row by row (the text files' row order), all of BPIND or IMPIND.
  std::vector<float> db07_rows, db07_imports;
  for (int32_t r = 0; r < regions; ++r)
    for (int32_t p = 0; p < 8; ++p) {
      const float v = db07[static_cast<std::size_t>(r + regions * p)];
      db07_rows.push_back(v);
      if (p % 2 == 1) db07_imports.push_back(v);
    }

  struct Case {
    std::string statements;
    std::string file;  // empty: the terminal
    std::string how_much;
    const std::vector<float>& expected;
  };
  const std::string n = std::to_string(regions);
  const std::vector<Case> cases = {
      {"xwrite EXPTS to terminal ;", "", n + "  real ;", expts},
      {"xwrite (all,r,DREG) EXPTS(r) to terminal ;", "", n + "  real ;", expts},
      {"xfile (new,text) TXT \"exp.txt\" ;\nxwrite EXPTS to file TXT ;", "exp.txt", n + "  real ;",
       expts},
      {"xfile (new,text) TXT \"db07.txt\" ;\nxwrite DB07 to file TXT ;", "db07.txt",
       n + " 8  real row_order;", db07_rows},
      {"xwrite (all,r,DREG)(all,p,IMPIND) DB07(r,p) to terminal ;", "", n + " 4  real row_order;",
       db07_imports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    const Outcome o = run(c.statements + "\n");
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(containing(o, "RWR7TX"), 0) << o.out;
    const std::vector<std::string> lines = c.file.empty() ? o.lines : file_lines(c.file);
    expect_same(text_values(lines, c.how_much, c.expected.size()), c.expected);
  }
}

// "TWC = yes|no ;" lays every write to the terminal out in the order a text
// file of that order has: the same comment line before the how-much-data
// line, the same line and the values in the same order.
TEST_F(WriteRuns, TerminalWritesFollowTheTerminalOrderOption) {
  Status st;
  const std::string n = std::to_string(names_at("detail.har", "DRGN", st).size());
  const std::string nc = std::to_string(names_at("detail.har", "DCMN", st).size());
  ASSERT_FALSE(st.failed()) << st;
  struct Case {
    std::string object;
    std::string how_much;  // "%o" for the order's word
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"(all,r,DREG)(all,p,IMPIND) DB07(r,p)", n + " 4  real %o;", std::stoul(n) * 4},
      {"DB07", n + " 8  real %o;", std::stoul(n) * 8},
      {"(all,c,DTRAD_COMM) COM(c)", nc + "  integer ;", std::stoul(nc)},
  };
  // The last non-blank line before the how-much-data line, blanks cut.
  const auto line_before = [](const std::vector<std::string>& lines, const std::string& how_much) {
    std::string last;
    for (const std::string& l : lines) {
      const std::size_t first = l.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      if (l.substr(first) == how_much) return last;
      last = l.substr(first);
    }
    return std::string("(no how-much-data line)");
  };
  for (const auto& [option, order] : {std::pair{"yes", "col"}, std::pair{"no", "row"}}) {
    SCOPED_TRACE(option);
    std::string text = "TWC = " + std::string(option) + " ;\nxfile (new,text," + order +
                       "_order) TXT \"order.txt\" ;\n";
    for (const Case& c : cases)
      text += "xwrite " + c.object + " to terminal ;\nxwrite " + c.object + " to file TXT ;\n";
    const Outcome o = run(text);
    ASSERT_TRUE(o.exited);
    ASSERT_EQ(o.code, 0) << o.out;
    const std::vector<std::string> file = file_lines("order.txt");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.object);
      std::string how_much = c.how_much;
      if (const std::size_t at = how_much.find("%o"); at != std::string::npos)
        how_much.replace(at, 2, std::string(order) + "_order");
      const std::vector<float> expected = text_values(file, how_much, c.count);
      ASSERT_EQ(expected.size(), c.count);
      expect_same(text_values(o.lines, how_much, c.count), expected);
      EXPECT_EQ(line_before(o.lines, how_much), line_before(file, how_much)) << o.out;
    }
  }
}

// "xwrite (allsets)" puts every set with known elements on the file, each
// at its own header (the one its elements were read from, or its number).
TEST_F(WriteRuns, AllSetsToANewHeaderArrayFile) {
  const Outcome o = run("xfile (new) OUT \"out.har\" ;\nxset NEWS (n1 - n3) ;\n"
                        "xwrite (allsets) to file OUT ;\n");
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has(o, "  (Writing all sets with known elements.)")) << o.out;
  EXPECT_TRUE(has(o, "  (Set 'RATE')")) << o.out;
  EXPECT_TRUE(has(o, "  (Set 'NEWS')")) << o.out;

  Status st;
  struct Set {
    std::string name, header, label;
    std::vector<std::string> elements;
  };
  const std::vector<Set> sets = {
      {"RATE", "   1", "Kinds of rate on trade flows", {"tariff", "exptax", "freight"}},
      {"BPIND", "   2", "Border-procedure indicators",
       {"xproc", "mproc", "xdelay", "mdelay", "xcharge", "mcharge", "xcheck", "mcheck"}},
      {"IMPIND", "   3", "Import-side border-procedure indicators",
       {"mproc", "mdelay", "mcharge", "mcheck"}},
      {"EXPIND", "   4", "Export-side border-procedure indicators",
       {"xproc", "xdelay", "xcharge", "xcheck"}},
      {"DREG", "DRGN", "Detailed regions", names_at("detail.har", "DRGN", st)},
      {"DTRAD_COMM", "DCMN", "Detailed traded commodities", names_at("detail.har", "DCMN", st)},
      {"REG", "AREG", "Aggregated regions", names_at("aggmap.har", "AREG", st)},
      {"TRAD_COMM", "ACOM", "Aggregated traded commodities", names_at("aggmap.har", "ACOM", st)},
      {"NEWS", "   9", "", {"n1", "n2", "n3"}},
  };
  ASSERT_FALSE(st.failed()) << st;
  std::vector<std::string> headers = headers_of("out.har", st);
  ASSERT_FALSE(st.failed()) << st;
  std::erase_if(headers, [](const std::string& h) { return h.starts_with("XX"); });
  std::vector<std::string> expected_headers;
  for (const Set& s : sets) expected_headers.push_back(s.header);
  EXPECT_EQ(headers, expected_headers);
  for (const Set& s : sets) {
    SCOPED_TRACE(s.name);
    std::string long_name;
    EXPECT_EQ(names_with_long_name("out.har", s.header, long_name, st), s.elements);
    ASSERT_FALSE(st.failed()) << st;
    std::string name = s.name;
    name.resize(12, ' ');
    EXPECT_EQ(long_name, std::string(sig("Set " + name + " " + s.label.substr(0, 53))));
  }
}

// The Display file is laid out for the display width: no line is longer
// but those of its head that echo its name, which are laid out at its
// record width (the display width, or 80 for a narrower display), the
// heading lines are as wide as the width allows, and every value of a
// table row is on its row.  The file's full name is made 300 characters
// long, longer than any width.
TEST_F(WriteRuns, DisplayWidthsLayTheDisplayFileOut) {
  int32_t regions = 0;
  const std::vector<float> db07 = indicators_2007(regions);
  const test::ExactLengthFolder folder(300 - std::string("/run.dis").size(), "morvick-display-");
  if (folder.for_environment()) GTEST_SKIP() << folder.why();
  ASSERT_TRUE(folder.made()) << folder.why();
  const std::string name = (folder.path() / "run.dis").string();
  ASSERT_EQ(name.size(), 300u);
  for (const int width : {70, 80, 132, 150, 200}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines =
        displays_with("display width = " + std::to_string(width) + " ;", name);
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> head =
        test::echoed_name_lines("This Display file is", name,
                                static_cast<std::size_t>(std::max(width, 80)));
    ASSERT_GT(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    long plus_lines = 0, minus_lines = 0;
    for (std::size_t k = head.size(); k < lines.size(); ++k) {
      const std::string& l = lines[k];
      EXPECT_LE(l.size(), static_cast<std::size_t>(width)) << l;
      if (!l.empty() && l.find_first_not_of('+') == std::string::npos) {
        EXPECT_EQ(l.size(), static_cast<std::size_t>(width - 1));
        ++plus_lines;
      }
      if (!l.empty() && l.find_first_not_of('-') == std::string::npos) {
        EXPECT_EQ(l.size(), static_cast<std::size_t>(width - 4));
        ++minus_lines;
      }
    }
    EXPECT_EQ(plus_lines, 2);  // one display heading each
    EXPECT_GE(minus_lines, 1);
    // The rows of DB07: "<number> <region> <values>", the values of one
    // region over the column blocks in BPIND order, then its row total.
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(regions));
    bool in_db07 = false;
    for (const std::string& l : lines) {
      if (l.find("Display of (all of) '") != std::string::npos)
        in_db07 = l.find("'DB07(") != std::string::npos;
      if (!in_db07) continue;
      int number = 0, used = 0;
      char region[16] = {};
      if (std::sscanf(l.c_str(), "%d %15s%n", &number, region, &used) != 2) continue;
      if (number < 1 || number > regions || !std::string(region).starts_with("dreg")) continue;
      const char* p = l.c_str() + used;
      for (char* end = nullptr;; p = end) {
        const double v = std::strtod(p, &end);
        if (end == p) break;
        rows[static_cast<std::size_t>(number - 1)].push_back(v);
      }
    }
    for (int32_t r = 0; r < regions; ++r) {
      const std::vector<double>& row = rows[static_cast<std::size_t>(r)];
      ASSERT_EQ(row.size(), 9u) << "row " << r + 1;
      for (int32_t p = 0; p < 8; ++p)  // shown with 6 decimals
        EXPECT_NEAR(row[static_cast<std::size_t>(p)], db07[static_cast<std::size_t>(r + regions * p)],
                    5.1e-7)
            << "row " << r + 1 << " column " << p + 1;
    }
  }
}

// The Display file's first page holds its heading and creation lines, so
// the first page break gives page 2, and the pages follow in order, none
// longer than the page length.
TEST_F(WriteRuns, DisplayPagesCountFromTheFirstPageOfTheFile) {
  for (const int length : {58, 25}) {
    SCOPED_TRACE(length);
    const std::vector<std::string> lines =
        displays_with("display length = " + std::to_string(length) + " ;");
    ASSERT_FALSE(lines.empty());
    // The file's own lines end before the blank line that leads in the
    // first display's line of "+".
    std::size_t own = 0;
    while (own + 1 < lines.size() && !lines[own + 1].starts_with("++")) ++own;
    ASSERT_LT(own + 1, lines.size());
    std::vector<std::size_t> breaks;
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k] == "\f") breaks.push_back(k);
    ASSERT_GE(breaks.size(), 2u);
    // Fifteen lines count as used on the first page before the displays.
    EXPECT_LE(breaks[0] - own + 15, static_cast<std::size_t>(length));
    for (std::size_t b = 0; b < breaks.size(); ++b) {
      ASSERT_LT(breaks[b] + 1, lines.size());
      EXPECT_EQ(lines[breaks[b] + 1], "Page " + std::to_string(b + 2) + " of this Display file");
      const std::size_t end = b + 1 < breaks.size() ? breaks[b + 1] : lines.size();
      EXPECT_LE(end - breaks[b] - 1, static_cast<std::size_t>(length)) << "page " << b + 2;
    }
  }
}

// Statements the run refuses are reported once, each as itself.
TEST_F(WriteRuns, RefusedStatementsAreReportedOnce) {
  struct Case {
    std::string statement;
    std::vector<std::string> lines;  // consecutive
    std::string status;
    std::string absent;
  };
  const std::string nsc = "  %% The statements \"NSC = yes|no ;\" and \"NSE = yes|no ;\"";
  const std::vector<Case> cases = {
      {"NSC = yes ;", {nsc, "   are no longer available."},
       "(E-NSC/NSE statements no longer available)", ""},
      {"NSE = no ;", {nsc, "   are no longer available."},
       "(E-NSC/NSE statements no longer available)", ""},
      {"xwrite (all,r,DREG: EXPTS(r) > 0) EXPTS(r) to terminal ;",
       {"  Conditionals not allowed here."}, "(E-Errors found in \"extra\" statements", "Expecting"},
      {"xdisplay (all,r,DREG: EXPTS(r) > 0) EXPTS(r) ;", {"  Conditionals not allowed here."},
       "(E-Errors found in \"extra\" statements", "Expecting"},
      {"xfile (new) OUT \"out.har\" ;\nxwrite (all,r,DREG: r > 2) EXPTS(r) to file OUT header "
       "\"EXPT\" ;",
       {"  Conditionals not allowed here."}, "(E-Errors found in \"extra\" statements", "Expecting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome o = run(c.statement + "\n");
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    const auto first = std::find(o.lines.begin(), o.lines.end(), c.lines[0]);
    ASSERT_NE(first, o.lines.end()) << o.out;
    ASSERT_GE(static_cast<std::size_t>(o.lines.end() - first), c.lines.size());
    EXPECT_TRUE(std::equal(c.lines.begin(), c.lines.end(), first)) << o.out;
    EXPECT_EQ(containing(o, c.lines[0]), 1) << o.out;
    EXPECT_NE(o.out.find(c.status), std::string::npos) << o.out;
    if (!c.absent.empty()) {
      EXPECT_EQ(containing(o, c.absent), 0) << o.out;
      EXPECT_EQ(containing(o, "error in Command file statement number"), 1) << o.out;
    }
  }
}

}  // namespace
}  // namespace morvick
