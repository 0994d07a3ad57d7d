// Runs of the program on a copy of the bundled example whose outputs are
// read back: new Header Array files with the program's own readers, text
// data files, the Display file and the terminal as text.  The values they
// should hold are worked out here from the example's input files.
//
//   class MyRuns : public morvick::test::ExampleOutputRuns {};
//   TEST_F(MyRuns, Something) {
//     const Outcome o = run("xwrite EXPTS to terminal ;\n");
//     EXPECT_EQ(text_values(o.lines, "12  real ;", 12), exports());
//   }
#ifndef MORVICK_TESTS_PROGRAMS_EXAMPLE_OUTPUTS_H
#define MORVICK_TESTS_PROGRAMS_EXAMPLE_OUTPUTS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/tools/generated_files.h"

namespace morvick::test {

class ExampleOutputRuns : public GeneratedFilesTest {
 protected:
  void SetUp() override {
    GeneratedFilesTest::SetUp();
    ASSERT_EQ(place_program(MORVICK_EXE, temp_dir() / "morvick"), "");
    for (const char* what : {"data", "tables"}) ASSERT_TRUE(copy_generated({what}, temp_dir()));
    example_ = file_text(temp_dir() / "run.cmf");
    if (!example_.empty() && example_.back() != '\n') example_ += '\n';
  }

  // The example's Command file, with `from` replaced by `to` when given,
  // and `more` after it.
  std::string command_file(const std::string& more, const std::string& from = "",
                           const std::string& to = "") const {
    std::string text = example_;
    if (!from.empty()) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text + more;
  }

  // Writes the Command file under `name` and runs "morvick -cmf name".
  Outcome run_file(const std::string& text, const std::string& name = "run.cmf") {
    std::ofstream(temp_dir() / name, std::ios::binary) << text;
    return run_program((temp_dir() / "morvick").string(), {"-cmf", name}, temp_dir());
  }
  Outcome run(const std::string& more) { return run_file(command_file(more)); }

  static bool has(const Outcome& o, const std::string& line) {
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  std::vector<std::string> file_lines(const std::string& name) {
    return lines_of(file_text(temp_dir() / name));
  }

  // The element names at a header of an input or output file, and the
  // header's long name (trailing blanks cut).
  std::vector<std::string> names_with_long_name(const std::string& file, const std::string& header,
                                                std::string& long_name, Status& st) {
    const int32_t unit = open_old(file);
    TextArray names(5000, 12);
    int32_t count = 0;
    int32_t length = 0;
    long_name.assign(70, ' ');
    GETCVN(unit, header, names, 5000, 1, count, length, long_name, st);
    close(unit);
    long_name = std::string(sig(long_name));
    std::vector<std::string> out;
    for (int32_t k = 0; k < count && !st.failed(); ++k)
      out.emplace_back(sig(names[static_cast<std::size_t>(k)]));
    return out;
  }

  // DTRADE(c, r, s) of the example, first argument fastest.
  std::vector<float> trade(const std::string& file, int32_t& commodities, int32_t& regions) {
    Status st;
    commodities = static_cast<int32_t>(names_at(file, "DCMN", st).size());
    regions = static_cast<int32_t>(names_at(file, "DRGN", st).size());
    EXPECT_FALSE(st.failed()) << st;
    SetInformation s;
    std::vector<float> v = array_at(file, "DTRD", dims({commodities, regions, regions}), s, st);
    EXPECT_FALSE(st.failed()) << st;
    return v;
  }

  // EXPTS(r) = SUM(s, DREG, SUM(c, DTRAD_COMM, DTRADE(c,r,s))), every
  // partial sum rounded to single precision in that order.
  std::vector<float> exports(const std::string& file = "detail.har") {
    int32_t nc = 0, nr = 0;
    const std::vector<float> t = trade(file, nc, nr);
    std::vector<float> out(static_cast<std::size_t>(nr), 0.0f);
    for (int32_t r = 0; r < nr; ++r) {
      float total = 0.0f;
      for (int32_t s = 0; s < nr; ++s) {
        float inner = 0.0f;
        for (int32_t c = 0; c < nc; ++c)
          inner += t[static_cast<std::size_t>(c + nc * (r + nr * s))];
        total += inner;
      }
      out[static_cast<std::size_t>(r)] = total;
    }
    return out;
  }

  // DB07(r, p) over DREG x BPIND, first argument fastest, put together
  // from the import-side (IM07, BPIND positions 2 4 6 8) and export-side
  // (IX07, positions 1 3 5 7) headers of the indicators file.
  std::vector<float> indicators_2007(int32_t& regions) {
    Status st;
    regions = static_cast<int32_t>(names_at("detail.har", "DRGN", st).size());
    SetInformation s;
    const std::vector<float> imports = array_at("indicators.har", "IM07", dims({regions, 4}), s, st);
    const std::vector<float> exports = array_at("indicators.har", "IX07", dims({regions, 4}), s, st);
    EXPECT_FALSE(st.failed()) << st;
    std::vector<float> out(static_cast<std::size_t>(regions * 8), 0.0f);
    for (int32_t r = 0; r < regions; ++r)
      for (int32_t k = 0; k < 4; ++k) {
        const auto from = static_cast<std::size_t>(r + regions * k);
        out[static_cast<std::size_t>(r + regions * (2 * k + 1))] = imports[from];
        out[static_cast<std::size_t>(r + regions * (2 * k))] = exports[from];
      }
    return out;
  }

  // The `count` numbers of a text data array after its how-much-data line
  // (compared without its leading blanks): comment lines and the comments
  // after "!" are skipped.  Fewer numbers than asked for give what there is.
  static std::vector<float> text_values(const std::vector<std::string>& lines,
                                        const std::string& how_much, std::size_t count,
                                        std::size_t occurrence = 1) {
    std::vector<float> out;
    std::size_t k = 0;
    for (; k < lines.size(); ++k) {
      const std::size_t first = lines[k].find_first_not_of(' ');
      if (first != std::string::npos && lines[k].substr(first) == how_much && --occurrence == 0)
        break;
    }
    for (++k; k < lines.size() && out.size() < count; ++k) {
      std::string line = lines[k].substr(0, lines[k].find('!'));
      const char* p = line.c_str();
      for (;;) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
      }
    }
    return out;
  }

  static void expect_same(const std::vector<float>& got, const std::vector<float>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(same_bits(got[k], expected[k]))
          << "value " << k + 1 << ": " << got[k] << " instead of " << expected[k];
  }

 private:
  std::string example_;
};

}  // namespace morvick::test

#endif
