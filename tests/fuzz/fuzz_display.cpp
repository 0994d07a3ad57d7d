// Arbitrary inputs into the Display file's pieces.  The first byte chooses:
// 0 the sub-array copies KVTRSS and KVTISS with arbitrary sizes, begins,
// steps, step lists, maps and offsets (a failing call must change neither
// vector nor array, and no access may leave them); 1 the matrix table
// printer WR2DMT with arbitrary parameter groups, headings and a small
// matrix of arbitrary bits (NaN, infinities, huge values), whose lines
// must never pass 200 characters; 2 the number fields, which must keep
// their widths.
// The sizes, begins, steps and maps of the copies and the printer's settings
// stand for the caller's, which the program forms itself: an impossible one
// is an internal error (the corpus replay allows it).
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "statements/display_numbers.h"
#include "statements/matrix_printer.h"
#include "statements/subarray_copies.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED(
    "the copies' sizes and the printer's settings stand for the caller's")

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  int32_t small(int32_t base, int32_t span) { return base + next() % span; }
  uint32_t word() {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w = (w << 8) | next();
    return w;
  }
};

using I7 = std::array<int32_t, 7>;

template <class T>
void copies(Bytes& in, bool real) {
  I7 n{}, bd{}, bs{}, steps{};
  for (int d = 0; d < 7; ++d) {
    n[d] = in.small(-1, 5);
    bd[d] = in.small(0, 6);
    bs[d] = in.small(0, 5);
    steps[d] = in.small(-2, 5);
  }
  std::vector<int32_t> list(in.next() % 8), map(in.next() % 12), offsets(in.next() % 4);
  for (auto& v : list) v = in.small(-2, 10);
  for (auto& v : map) v = in.small(-1, 8);
  for (auto& v : offsets) v = in.small(-3, 7);
  const char act = "tfx"[in.next() % 3];
  int64_t declared = 1;
  for (int d = 0; d < 7; ++d) declared *= bd[d];
  std::vector<T> array(static_cast<std::size_t>(declared), T(7));
  std::vector<T> vect(in.next() % 40, T(3));
  const int64_t dsvect = static_cast<int64_t>(in.next() % 48);
  const std::vector<T> a0 = array, v0 = vect;
  Status st;
  if constexpr (std::is_same_v<T, float>) {
    KVTRSS(act, dsvect, real ? "DWA" : "?", vect, n, bd, array, bs, map, steps, list, offsets, st);
  } else {
    KVTISS(act, dsvect, real ? "DIWA" : "?", vect, n, bd, array, bs, map, steps, list, offsets, st);
  }
  if (st.failed()) check(array == a0 && vect == v0);
}

void printer(Bytes& in, const std::string& path) {
  MatrixSource m;
  m.type = (in.next() & 1) != 0 ? 'r' : 'i';
  m.rows = in.small(0, 6);
  m.columns = in.small(0, 9);
  m.real_rows = m.integer_rows = std::max(m.rows, 1);
  m.real_columns = m.integer_columns = std::max(m.columns, 1);
  std::vector<float> reals(static_cast<std::size_t>(m.real_rows * m.real_columns));
  std::vector<int32_t> ints(reals.size());
  const float specials[] = {std::bit_cast<float>(0x7fc00000u), std::bit_cast<float>(0x7f800000u),
                            std::bit_cast<float>(0xff800000u), 3.4e38f, -3.4e38f, 0.0f, -0.0f};
  for (std::size_t k = 0; k < reals.size(); ++k) {
    const uint8_t how = in.next();
    reals[k] = how < 40 ? specials[how % 7] : std::bit_cast<float>(in.word());
    ints[k] = static_cast<int32_t>(in.word());
  }
  m.reals = reals;
  m.integers = ints;
  PageGroup page{in.small(-5, 80), in.small(0, 260), in.small(-2, 5), in.small(-1, 5),
                 in.small(-3, 70), in.small(-1, 12)};
  LayoutGroup layout{in.small(-1, 7), in.small(-1, 100000), in.small(-1, 100000), 1};
  NumberGroup numbers{in.small(0, 45), in.small(-2, 40), 1, in.small(-2, 5), 1};
  DisplayHeadings h;
  h.page_count = in.small(0, 6);
  h.footer_count = in.small(0, 3);
  h.leadin_count = in.small(0, 9);
  for (auto* lines : {&h.page, &h.footer, &h.leadin}) {
    for (auto& l : *lines) {
      const char* pieces[] = {"Page %1", "%C(x%C)", "%R(right%R)", "%L(%2 %4-%5%L)", "", "%"};
      l = pieces[in.next() % 6];
      l.resize(200, in.next() < 20 ? 'x' : ' ');
    }
  }
  Status st;
  const int32_t unit = fuzzing::new_unit("FUZDSP");
  io::OpenRequest how;
  how.form = io::Form::formatted;
  how.status = io::OpenStatus::replace_file;
  check(io::open(unit, path, how) == 0);
  int32_t u = unit;
  QXUNIT("w999", u, st);
  PrinterOutput out;
  out.unit = unit;
  MatrixLabels labels;
  WR2DMT(m, 1, page, layout, numbers, h, out, labels, st);
  check(io::close(unit) == 0);
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) check(line.size() <= 200);
}

void fields(Bytes& in) {
  for (int k = 0; k < 8; ++k) {
    const float v = std::bit_cast<float>(in.word());
    const int w = 1 + in.next() % kMaxEditWidth;
    const int d = in.next() % 31;
    char field[kMaxEditWidth + 2];
    std::memset(field, 0, sizeof field);
    if (k % 3 == 0) {
      edit_f(v, w, d, field);
    } else if (k % 3 == 1) {
      edit_g(v, w, d, field);
    } else {
      edit_i(static_cast<int32_t>(std::bit_cast<uint32_t>(v)), w, field);
    }
    for (int i = 0; i < w; ++i) check(field[i] != 0);
    check(field[w] == 0 && field[w + 1] == 0);
    if (w <= 39 && d <= w - 6) {
      // The printer's own fields.
      char p[kMaxEditWidth + 2];
      std::memset(p, 0, sizeof p);
      display_real_field(v, w, d, p);
      for (int i = 0; i < w; ++i) check(p[i] != 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  Bytes in{data + 1, size - 1};
  switch (data[0] % 4) {
    case 0:
      copies<float>(in, true);
      break;
    case 1:
      printer(in, scratch.path);
      break;
    case 2:
      fields(in);
      break;
    default:
      copies<int32_t>(in, false);
      break;
  }
  return 0;
}
