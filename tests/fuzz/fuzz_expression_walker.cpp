// Arbitrary token records through the expression walker and the
// expression text writer.  The first byte chooses how the walk is made;
// the rest, in 4-character records (the last blank padded), is the stored
// statement, laid into VESK(1..N) as the arithmetic-error report lays it.
//   bit 0     the arithmetic-error search on
//   bits 1-3  its kind (divz power log10 loge logn clogn sqrt), target 1
//   bits 4-5  the statement type: fm ud bs sm ("kovra": fm ud eq eq)
//   bit 6     the output base at 0, below the input, instead of N
//   bit 7     the caller "kovra" with integer typing, else "kvzx"
// The walk is in "check" mode.  Whatever the records hold, the walker and
// the writer answer with a status, stay within the stacks, and the stacks
// stay within a small multiple of the input; a walk that ends well leaves
// consistent tops.  Then the input, and a successful walk's output, are
// printed in mode "TER" to a silent terminal.
// The records stand for those the program builds itself (the arithmetic-
// error report checks stored ones first): records the walker refuses are
// internal errors (the corpus replay allows them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_text.h"
#include "formulas/expression_walker.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using morvick::fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the token records stand for those the program builds itself")

namespace {

constexpr std::size_t kMostWalkRecords = 2048;

// Four coefficients (X, A with one argument, MAP a mapping, K integer),
// three variables (p, q, and w with one argument), sets COM (known, 3
// elements) and MAR (fixed, 2), indices i and j.
struct SmallModel {
  std::vector<int32_t> coefficient_arguments{0, 1, 1, 0};
  std::vector<char> coefficient_types{'r', 'r', 'r', 'i'};
  std::vector<int32_t> variable_arguments{0, 0, 1};
  std::vector<char> set_status{'k', 'f'};
  std::vector<int32_t> set_sizes{3, 2};
  std::vector<int32_t> set_first_element{1, 4};
  TextArray set_names{2, 12};
  TextArray coefficient_names{4, 12};
  TextArray variable_names{3, 15};
  TextArray element_names{5, 12};
  TextArray index_names{2, 12};
  SmallModel() {
    set_names.assign(0, "COM");
    set_names.assign(1, "MAR");
    const char* coefficients[] = {"X", "A", "MAP", "K"};
    for (std::size_t k = 0; k < 4; ++k) coefficient_names.assign(k, coefficients[k]);
    const char* variables[] = {"p", "q", "w"};
    for (std::size_t k = 0; k < 3; ++k) variable_names.assign(k, variables[k]);
    const char* elements[] = {"AGRIC", "MANUF", "SERV", "ROAD", "RAIL"};
    for (std::size_t k = 0; k < 5; ++k) element_names.assign(k, elements[k]);
    index_names.assign(0, "i");
    index_names.assign(1, "j");
  }
  TokenTables tokens() const {
    return {coefficient_arguments, variable_arguments,
            SetTableView{.count = 2,
                         .names = set_names,
                         .sizes = set_sizes,
                         .first_positions = set_first_element,
                         .element_status = set_status,
                         .elements = element_names}};
  }
};

bool status_ok(const Status& st, bool warning_allowed) {
  return st.blank() || st.failed() || (warning_allowed && st.first() == 'W');
}

// The tops lie within the stacks.
void check_tops() {
  const KRSTACK& s = krstack();
  check(s.TPVESK >= 0 && s.TPVESK <= s.MMVESK);
  check(s.TPOESK >= 0 && s.TPOESK <= s.MMOESK);
  check(s.TPVTSK >= 0 && s.TPVTSK <= s.MMVTSK);
  check(s.TPOPSK >= 0 && s.TPOPSK <= s.MMOPSK);
  check(s.TPMOSK >= 0 && s.TPMOSK <= s.MMMOSK);
}

// No stack far beyond what the input and the search's fixed size explain.
void check_sizes(std::size_t records) {
  const int64_t bound = 10000 + 64 * static_cast<int64_t>(records);
  const KRSTACK& s = krstack();
  for (int32_t capacity : {s.MMVESK, s.MMOESK, s.MMVTSK, s.MMOPSK, s.MMMOSK, s.MMINSK})
    check(capacity <= bound);
}

void print(TextArrayView rec, int32_t first, int32_t last, const ExpressionNames& names) {
  if (first > last) return;
  Status st;
  KRCNDM2("kvzx", 0, rec, first, last, "TER", 0, names, st);
  check(status_ok(st, /*warning_allowed=*/true));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t how = data[0];
  const std::size_t count = (size - 1 + 3) / 4;
  if (count > kMostWalkRecords) return 0;
  fuzzing::fresh_run();
  static const SmallModel model;
  const ExpressionNames names{model.tokens(), model.coefficient_names, model.variable_names,
                              model.index_names};
  const WalkTables tables{model.tokens(), model.coefficient_types};

  const int32_t n = static_cast<int32_t>(count);
  Status st;
  KRAVEK('p', 10 * n, 10 * n, st);
  check(st.blank());
  std::memcpy(krstack().VESK.data(), data + 1, size - 1);

  const bool kovra = (how & 0x80) != 0;
  const char* kinds[] = {"divz", "power", "log10", "loge", "logn", "clogn", "sqrt", "divz"};
  const char* types[] = {"fm", "ud", "bs", "sm"};
  const char* kovra_types[] = {"fm", "ud", "eq", "eq"};
  const int type = (how >> 4) & 3;
  ArithmeticErrorSearch search;
  search.on = how & 1;
  search.kind = kinds[(how >> 1) & 7];
  search.div_no = search.power_no = search.log10_no = search.loge_no = search.sqrt_no =
      search.lognormal_no = search.cumlognormal_no = 1;
  if (search.on == 0) {
    prepare_walker_stacks(st);
    check(st.blank());
  }
  const int32_t base = (how & 0x40) != 0 ? 0 : n;
  int32_t stop = 0, start = 0, end = 0, nquant = 0;
  KRRWOV2(kovra ? "kovra" : "kvzx", kovra ? kovra_types[type] : types[type], 0, "check", 1, n,
          "kok", 0, stop, base, start, end, 1, nquant, tables, kovra ? 1 : 0, search, st);
  check(status_ok(st, /*warning_allowed=*/false));
  check_sizes(count);
  if (!st.failed()) {
    check_tops();
    const KRSTACK& s = krstack();
    if (search.found == 1) {
      const int64_t first = int64_t{search.error_top} - search.right_records -
                            search.left_records + 1;
      check(search.left_records >= 0 && search.right_records >= 0);
      check(first >= base + 1 && search.error_top == s.TPVESK);
    } else if (stop == 0) {
      check(s.TPVTSK == 1 || end == s.TPVESK);
    }
    print(krstack().VESK, base + 1, s.TPVESK, names);
  }
  // The input again, printed from a copy of its records.
  TextArray input(count, 4);
  std::memcpy(input.data(), data + 1, size - 1);
  print(input, 1, n, names);
  return 0;
}
