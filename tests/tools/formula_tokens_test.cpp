// The token records of the eight formulas on the statement file, read back
// with the chunk reader and resolved token by token by the program's token
// reader against the model's tables: every token decodes, every
// quantifier has its index and set, every coefficient its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "formulas/resolving_reader.h"
#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"

namespace morvick {
namespace {

class FormulaTokens : public test::GeneratedFilesTest {
 protected:
  void SetUp() override {
    GeneratedFilesTest::SetUp();
    std::string error;
    ASSERT_TRUE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error)) << error;
  }

  // The token records of every stored array of the statement file, in
  // order: a record of four blanks, KREC, TOTAL and N is an array's first.
  std::vector<TextArray> formulas() {
    std::vector<TextArray> out;
    const int32_t unit = open_old("morvick.axs", false);
    Status st;
    std::string work(4, ' ');
    POSFIL(unit, "BCBC", work, st);
    for (std::string p = test::next_payload(unit); p != "<eof>" && p != "<bad>";
         p = test::next_payload(unit)) {
      if (p.size() < 16 || p.substr(0, 4) != "    " || test::int_at(p, 4) != 1) continue;
      const int32_t n = test::int_at(p, 12);
      if (test::int_at(p, 8) != n || p.size() != 16 + 4 * static_cast<std::size_t>(n)) continue;
      EXPECT_EQ(io::backspace(unit), 0);
      TextArray records(static_cast<std::size_t>(n), 4);
      int32_t count = 0;
      RD1C1B(unit, n, records, 1, count, "    ", work, st);
      EXPECT_FALSE(st.failed()) << st;
      EXPECT_EQ(count, n);
      out.push_back(std::move(records));
    }
    close(unit);
    return out;
  }
};

// One token as text: an operator by name, a quantifier with (index,set)
// and "?" when a condition follows, a coefficient or $POS with its
// arguments' indices (and $POS's set after ";").
std::string describe(const Token& tk, const ResolvedToken& r) {
  std::string d;
  if (tk.tktp == "op") {
    d = std::string(sig(tk.tkcha));
    if (r.qset > 0) d += "(" + std::to_string(r.qindex) + "," + std::to_string(r.qset) + ")";
    if (r.hascond == 1) d += "?";
    return d;
  }
  if (tk.tktp == "rv" || tk.tktp == "$p") {
    d = tk.tktp == "rv" ? "C" + std::to_string(tk.tkint) : std::string("$POS");
    d += "(";
    for (int32_t k = 1; k <= r.narg; ++k)
      d += (k > 1 ? "," : "") + std::string(1, r.arg(k).kind) + std::to_string(r.arg(k).number);
    if (tk.tktp == "$p") d += ";" + std::to_string(r.qset);
    return d + ")";
  }
  return tk.tktp + std::to_string(tk.tkint);
}

TEST_F(FormulaTokens, EveryFormulaResolvesTokenByToken) {
  // The conditional sums SUM(x, set: MAP(x) EQ $POS(y, set_y), ...).
  auto sum_if = [](int x, int set, int map, int y, int set_y) {
    return "RSUM(" + std::to_string(x) + "," + std::to_string(set) + ")? BCOND C" +
           std::to_string(map) + "(i" + std::to_string(x) + ") EQ $POS(i" + std::to_string(y) +
           ";" + std::to_string(set_y) + ") ECOND ";
  };
  const std::string three = sum_if(8, 6, 1, 1, 8) + sum_if(2, 5, 2, 6, 7) + sum_if(3, 5, 2, 7, 7);
  auto indicator = [&](int c, int side, int db, int weight) {
    return "BFM ALL(9,7) ALL(5," + std::to_string(side) + ") C" + std::to_string(c) +
           "(i9,i5) := " + sum_if(10, 5, 2, 9, 7) + "C" + std::to_string(db) + "(i10,i5) * C" +
           std::to_string(weight) + "(i10) / " + sum_if(11, 5, 2, 9, 7) + "C" +
           std::to_string(weight) + "(i11) ESUM ESUM EALL EALL EFM ";
  };
  const std::vector<std::string> expected = {
      "BFM ALL(2,5) C7(i2) := RSUM(3,5) RSUM(1,6) C3(i1,i2,i3) ESUM ESUM EALL EFM ",
      "BFM ALL(3,5) C8(i3) := RSUM(2,5) RSUM(1,6) C3(i1,i2,i3) ESUM ESUM EALL EFM ",
      "BFM ALL(1,8) ALL(6,7) ALL(7,7) C9(i1,i6,i7) := " + three +
          "C3(i8,i2,i3) ESUM ESUM ESUM EALL EALL EALL EFM ",
      "BFM ALL(4,1) ALL(1,8) ALL(6,7) ALL(7,7) C10(i4,i1,i6,i7) := " + three +
          "C4(i4,i8,i2,i3) * C3(i8,i2,i3) ESUM ESUM ESUM / C9(i1,i6,i7) EALL EALL EALL EALL EFM ",
      indicator(11, 4, 5, 7),
      indicator(12, 4, 6, 7),
      indicator(13, 3, 5, 8),
      indicator(14, 3, 6, 8),
  };

  const std::vector<int32_t> arguments = {1, 1, 3, 4, 2, 2, 1, 1, 3, 4, 2, 2, 2, 2};
  const std::vector<char> status(8, 'k');
  const std::vector<int32_t> sizes = {3, 8, 4, 4, 3, 2, 3, 2};
  TextArray set_names(8, 12);
  const char* names[] = {"RATE", "BPIND", "IMPIND", "EXPIND", "DREG", "DTRAD_COMM", "REG",
                         "TRAD_COMM"};
  for (std::size_t k = 0; k < 8; ++k) set_names.assign(k, names[k]);
  const TokenTables tables{
      arguments, {},
      SetTableView{.count = 8, .names = set_names, .sizes = sizes, .element_status = status}};

  const std::vector<TextArray> stored = formulas();
  ASSERT_EQ(stored.size(), expected.size());
  for (std::size_t f = 0; f < stored.size(); ++f) {
    SCOPED_TRACE("formula " + std::to_string(f + 1));
    const auto last = static_cast<int32_t>(stored[f].size());
    std::string got;
    Status st;
    for (int32_t pos = 1; pos <= last && !st.failed();) {
      Token tk(6, 24);
      ResolvedToken r(50, "DSTMAP");
      int32_t next = 0;
      KRNXT4("kvzx", 0, stored[f], pos, last, next, tk, r, tables, st);
      if (st.failed()) break;
      got += describe(tk, r) + " ";
      ASSERT_GT(next, pos);
      pos = next;
    }
    EXPECT_FALSE(st.failed()) << st << terminal_text();
    EXPECT_EQ(got, expected[f]);
  }
}

}  // namespace
}  // namespace morvick
