// Arbitrary bytes given to the readers of component lists.  The first byte
// chooses:
//   0-2  the rest is a file holding a pointer record "OREX", read by RPTRD
//        as "4b", as "ha", or with the read type of its XXWT header;
//   3    the rest is a Solution file whose closure RDENSL reads through
//        the description readers that start-up installs in its hooks;
//   4    the rest is lines of typed component numbers, read by CLCMP2 with
//        the second byte choosing the ending (count, first word that is not
//        a number, semicolon), duplicates and the first action;
//   5    the rest is lines of an argument list, read by CLAS with the
//        second byte choosing elements, qualifiers and "w" or "s" then "c".
// Only statuses result: the arrays' guards are never touched, counts stay
// within their arrays.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/fixed_text.h"
#include "simulation/argument_lists.h"
#include "simulation/component_lists.h"
#include "simulation/component_numbers.h"
#include "simulation/solution_closure.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::kGuard;
using fuzzing::kGuardValue;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < 64) {
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, std::min<std::size_t>(lf, 200)));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

void pointer_record(int which, const std::string& path) {
  const int32_t unit = fuzzing::open_input(path, true, false);
  const std::vector<int32_t> vncp{4, 1, 6, 3};
  std::vector<int32_t> counts(4 + kGuard, kGuardValue), list(12 + kGuard, kGuardValue);
  int32_t nlist = -1;
  Status st;
  RPTRD(unit, "OREX", which != 2, which == 0 ? "4b" : "ha", 4, vncp,
        std::span<int32_t>(counts).first(4), nlist, 12, "MMLIST",
        std::span<int32_t>(list).first(12), st);
  for (std::size_t i = 4; i < counts.size(); ++i) check(counts[i] == kGuardValue);
  for (std::size_t i = 12; i < list.size(); ++i) check(list[i] == kGuardValue);
  if (!st.failed()) check(nlist >= 0 && nlist <= 12);
  fuzzing::close_input(unit);
}

void solution_closure(const std::string& path) {
  const int32_t unit = fuzzing::open_input(path, true, false);
  std::vector<int32_t> work(8), vncp(4), exo(4), endo(4), exo_list(12), endo_list(12);
  TextArray names(4, 15);
  std::string model(8, ' '), identifier(60, ' ');
  int32_t ncond = 0, version = 0, nexo = 0, nendo = 0;
  Status st;
  RDENSL(unit, false, ncond, 8, work, model, version, identifier,
         TextArraySpan(names.entry(0), 4, 15), vncp, exo, endo, 12, "MMLIST", nexo, exo_list, nendo,
         endo_list, true, st);
  fuzzing::close_input(unit);
}

void typed_numbers(uint8_t flags, std::string_view text) {
  std::vector<int32_t> comp(20 + kGuard, kGuardValue);
  const int mode = flags % 3;
  const int32_t ntot = mode == 0 ? 1 + (flags >> 4) : 0;
  int32_t count = 0, end_pos = 0;
  bool ok = true, increasing = true, ended = false;
  Status st;
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size() && ok && !ended && !st.failed(); ++i) {
    char action = i == 0 ? ((flags & 4) != 0 ? 'w' : 's') : (i + 1 == lines.size() ? 'e' : 'c');
    CLCMP2(action, lines[i], (flags & 8) != 0, "x", 7, 20, "MMCOMP",
           std::span<int32_t>(comp).first(20), 0, ntot, count, ok, increasing, ended, end_pos,
           mode == 1, mode == 2, (flags & 64) != 0, st);
    if (action == 'w') break;
  }
  for (std::size_t i = 20; i < comp.size(); ++i) check(comp[i] == kGuardValue);
  if (!st.failed() && ok) check(count >= 0 && count <= 20);
}

void argument_list(uint8_t flags, std::string_view text) {
  TextArray sets(3, 12);
  sets.assign(0, "COM");
  sets.assign(1, "REG");
  sets.assign(2, "RGR");
  std::vector<int32_t> arg_sets(7 + kGuard, kGuardValue);
  TextArray arg_texts(7, 12);
  int32_t narg = 0, end_pos = 0;
  bool ok = true, valid = true, ended = false;
  Status st;
  const bool whole = (flags & 4) != 0;
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size() && ok && !ended && !st.failed(); ++i) {
    CLAS(i == 0 ? (whole ? 'w' : 's') : 'c', lines[i], 3, 3, sets, (flags & 1) != 0, 7, narg,
         std::span<int32_t>(arg_sets).first(7), TextArraySpan(arg_texts.entry(0), 7, 12), ok, valid,
         ended, end_pos, (flags & 2) != 0, st);
    if (whole) break;
  }
  for (std::size_t i = 7; i < arg_sets.size(); ++i) check(arg_sets[i] == kGuardValue);
  check(!st.failed());
  if (ok && valid && ended) check(narg >= 0 && narg <= 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
    case 1:
    case 2:
      fuzzing::put_bytes(scratch.path, rest);
      pointer_record(data[0] % 6, scratch.path);
      break;
    case 3:
      fuzzing::put_bytes(scratch.path, rest);
      solution_closure(scratch.path);
      break;
    case 4:
      typed_numbers(data[1], rest.substr(1));
      break;
    default:
      argument_list(data[1], rest.substr(1));
      break;
  }
  fuzzing::reset_after_input();
  return 0;
}
