// The Display file's number fields checked against an independent
// implementation: the F, G and I edits of gfortran's formatted output, for
// every width and number of decimals the matrix printer can form, over
// chosen values and many random single-precision bit patterns.
#include <spawn.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "statements/display_numbers.h"
#include "tests/support/morvick_test.h"

// Compares edit_f, edit_g and edit_i with gfortran's formatted output, field by field. The test
// builds a list of cases, writes them to a text file, runs the Fortran program on it and reads
// back one line per case. Results are matched to cases by position alone, so both sides must keep
// the order of the list. Floats travel as bit patterns, which spares them any decimal rounding on
// the way.
extern char** environ;

namespace morvick {
namespace {

int run(const char* program, const std::string& in, const std::string& out) {
  pid_t pid = 0;
  std::string prog = program, a = in, b = out;
  char* argv[] = {prog.data(), a.data(), b.data(), nullptr};
  if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct EditCase {
  char kind;
  int w;
  int d;
  uint32_t bits;
};

std::string ours(const EditCase& c) {
  char field[kMaxEditWidth];
  if (c.kind == 'F') {
    edit_f(std::bit_cast<float>(c.bits), c.w, c.d, field);
  } else if (c.kind == 'G') {
    edit_g(std::bit_cast<float>(c.bits), c.w, c.d, field);
  } else {
    edit_i(static_cast<int32_t>(c.bits), c.w, field);
  }
  // The length comes from the width, so the edit functions need not end the field with a null.
  return std::string(field, static_cast<std::size_t>(c.w));
}

class NumberEdits : public test::MorvickTest {};

TEST_F(NumberEdits, EqualGfortranOverEveryPrinterWidth) {
  std::vector<std::pair<int, int>> shapes;  // (w, d) the printer can form
  for (int d = 0; d <= 10; ++d) {
    // The width leaves at least 6 places beyond the decimals: d = 2 gives widths 8 to 39. Over all
    // d this makes 319 shapes.
    for (int w = d + 6; w <= 39; ++w) shapes.emplace_back(w, d);
  }
  const float chosen[] = {1.0f,        -1.0f,     0.5f,      -0.5f,     123456.7f, -12345.6f,
                          999999.7f,   0.1f,      0.0999999f, 1e-5f,    3.4e38f,   -3.4e38f,
                          1.4e-45f,    2.5f,      0.125f,    0.0625f,   99999.5f,  1e10f,
                          -1e-10f,     7.0f,      1234.5678f, 0.05f,    0.95f,     9.5f,
                          10.5f,       1.1754944e-38f, 100000.0f, 1e6f, -0.0004f,  0.00049f,
                          99999.99f,   -9999.999f, 0.3333333f, 65536.0f, 1048575.9f, 8.5f};
  std::vector<EditCase> cases;
  for (const float v : chosen) {
    for (const auto& [w, d] : shapes) {
      cases.push_back({'F', w, d, std::bit_cast<uint32_t>(v)});
      // G with no decimals is refused by gfortran at run time ("scale
      // factor out of range"); our "0.E+xx" form is checked in the
      // statements tests instead.
      if (d > 0) cases.push_back({'G', w, d, std::bit_cast<uint32_t>(v)});
    }
  }
  // The fixed seed gives the same cases on each run, so a mismatch can be reproduced.
  std::mt19937 gen(20261214);
  std::size_t taken = 0;
  for (std::size_t i = 0; taken < 100000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(gen());
    const float v = std::bit_cast<float>(bits);
    // Infinities, NaNs and zeros are drawn again without counting. As taken also picks the shape,
    // each shape still gets 313 or 314 of the 100000 values.
    if (!std::isfinite(v) || v == 0.0f) continue;
    const auto& [w, d] = shapes[taken % shapes.size()];
    cases.push_back({'F', w, d, bits});
    if (d > 0) cases.push_back({'G', w, d, bits});
    ++taken;
  }
  // Mostly values that just fill their width, sign included: -99 in 3 places, the smallest 32-bit
  // integer in 11.
  const std::pair<int, int32_t> ints[] = {{3, 0}, {3, 999}, {3, -99}, {4, 9999}, {4, -999},
                                          {4, 1}, {5, 99999}, {5, -9999}, {11, 2147483647},
                                          {11, -2147483647 - 1}, {11, 0}, {11, -5}};
  for (const auto& [w, v] : ints) cases.push_back({'I', w, 0, static_cast<uint32_t>(v)});
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = static_cast<int32_t>(gen());
    cases.push_back({'I', 11, 0, static_cast<uint32_t>(v)});
    // The remainder lies between -9999 and 9999, so it fits 5 places even with a sign.
    cases.push_back({'I', 5, 0, static_cast<uint32_t>(v % 10000)});
  }

  const std::string in = (temp_dir() / "edits.in").string();
  const std::string out = (temp_dir() / "edits.out").string();
  {
    // The inner block closes the stream, so the file is complete before the Fortran program opens
    // it.
    std::ofstream f(in);
    char line[32];
    for (const EditCase& c : cases) {
      // Each line has fixed columns; 1.0 with width 8 and 2 decimals becomes "F  8  2 3F800000".
      std::snprintf(line, sizeof line, "%c %2d %2d %08X\n", c.kind, c.w, c.d, c.bits);
      f << line;
    }
  }
  ASSERT_EQ(run(FORTRAN_EDITS, in, out), 0);
  std::ifstream f(out);
  std::string line;
  std::size_t k = 0, wrong = 0;
  while (std::getline(f, line) && k < cases.size()) {
    const EditCase& c = cases[k++];
    // One character is dropped at each end, so a line of 10 yields a field of 8 with its blanks
    // kept.
    const std::string theirs = line.substr(1, line.size() - 2);
    const std::string mine = ours(c);
    // Every mismatch is counted, but only the first 20 are printed.
    if (theirs != mine && ++wrong <= 20) {
      ADD_FAILURE() << c.kind << c.w << "." << c.d << " of " << std::bit_cast<float>(c.bits)
                    << " (bits " << std::hex << c.bits << std::dec << "): gfortran [" << theirs
                    << "], ours [" << mine << "]";
    }
  }
  // Catches a Fortran program that stopped early, which would otherwise leave the remaining cases
  // uncompared.
  EXPECT_EQ(k, cases.size());
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace morvick
