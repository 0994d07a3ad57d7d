// Arbitrary bytes as a text data file read line after line by TXHMDF, as a
// reader of such files does: the first byte chooses recovery mode and the
// type expected (none, real, integer, character); the rest is the file.
// Each array's line must give sizes, type and order the reader can use, a
// fault must end in ok false (recovery) or the non-recovery status, and no
// text may end in an internal error.
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/how_much_data.h"
#include "runenv/fixed_text.h"
#include "runenv/text_array.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  const bool recovery = (data[0] & 1) != 0;
  const int expect = (data[0] >> 1) % 4;
  const bool long_header = (data[0] & 8) != 0;
  fuzzing::text_run(recovery);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const int32_t unit = fuzzing::open_input(scratch.path, false, false);

  for (int array = 0; array < 50; ++array) {
    std::array<int32_t, 7> sizes{};
    sizes.fill(-5);
    int32_t nsizes = -1;
    char type = expect == 0 ? '?' : "ric"[expect - 1];
    std::string order(3, '?');
    bool nothing = false, ok = false, header_found = false, long_name_found = false;
    bool coefficient_found = false;
    std::string header(long_header ? 40 : 4, '?');
    std::string long_name(70, '?');
    std::string coefficient(12, '?');
    std::array<int32_t, 7> arg_sets{};
    TextArray arg_elements(7, 12);
    Status st;
    TXHMDF(unit, sizes, nsizes, expect != 0, type, order, nothing, ok, header_found, header,
           long_name_found, long_name, false, coefficient_found, 0, 0, {}, coefficient, arg_sets,
           arg_elements, st);
    fuzzing::note(st, ok || nothing);
    fuzzing::no_internal_error();
    check(header.size() == (long_header ? 40u : 4u) && long_name.size() == 70);
    if (st.failed()) {
      check(!recovery && st == "E-Unexpected input in non-recovery mode");
      break;
    }
    if (nothing || !ok) break;
    check(nsizes >= 1 && nsizes <= 7);
    for (int32_t k = 0; k < 7; ++k) check(k < nsizes ? sizes[k] >= 0 : sizes[k] == 1);
    check(type == 'r' || type == 'i' || type == 'c');
    if (expect != 0) check(type == "ric"[expect - 1]);
    check(order == "row" || order == "col" || order == "sso");
    if (type == 'c') check(nsizes == 2);
  }
  fuzzing::close_input(unit);
  return 0;
}
