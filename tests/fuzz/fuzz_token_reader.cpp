// Arbitrary bytes as 4-character token records (the last one blank
// padded) through the decoder, the resolving reader for both callers and
// the marking scan, each from the first record to the last.  Stored
// records come from files: whatever they hold, the readers answer with a
// status, never read outside the records and always move forward.  With
// the first byte odd the records are also read from a scratch unit.
// The records stand for those the program stores itself: records the readers
// refuse are internal errors (the corpus replay allows them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formulas/resolving_reader.h"
#include "formulas/token_reader.h"
#include "runenv/file_io.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using morvick::fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the token records stand for those the program stores itself")

namespace {

constexpr std::size_t kMostTokenRecords = 4096;

// Three coefficients, two variables and three sets: COM fixed with 3
// elements, REG known with 2, MAR fixed and empty.
struct SmallTables {
  std::vector<int32_t> coefficient_arguments{0, 2, 1};
  std::vector<int32_t> variable_arguments{1, 0};
  std::vector<char> set_status{'f', 'k', 'f'};
  std::vector<int32_t> set_sizes{3, 2, 0};
  TextArray set_names{3, 12};
  SmallTables() {
    set_names.assign(0, "COM");
    set_names.assign(1, "REG");
    set_names.assign(2, "MAR");
  }
  TokenTables view() const {
    return {coefficient_arguments, variable_arguments,
            SetTableView{.count = 3,
                         .names = set_names,
                         .sizes = set_sizes,
                         .element_status = set_status}};
  }
};

// Decodes token after token; stops at the first failure.
void decode_all(int32_t unit, TextArrayView rec, int32_t last) {
  Token token(6, 24);
  for (int32_t pos = 1; pos <= last;) {
    Status st;
    int32_t next = 0;
    KRNXPT2(unit, rec, pos, last, next, token, st);
    if (!st.blank()) {
      check(st.failed());
      return;
    }
    check(next > pos && next <= last + 1);
    check(token.chlen >= 1 && token.chlen <= 24);
    check(token.tkcha.size() == 6 && token.tkcha2.size() == 24);
    pos = next;
  }
}

void resolve_all(std::string_view caller, TextArrayView rec, int32_t last,
                 const TokenTables& tables) {
  Token token(6, 80);
  ResolvedToken r(4, "DSTMAP declared locally in KRCNDM2");
  for (int32_t pos = 1; pos <= last;) {
    Status st;
    int32_t next = 0;
    KRNXT4(caller, 0, rec, pos, last, next, token, r, tables, st);
    if (!st.blank()) {
      check(st.failed());
      return;
    }
    check(next > pos && next <= last + 1);
    if (token.tktp == "rv" || token.tktp == "vv" || token.tktp == "$p" || token.tktp == "ie") {
      check(r.narg >= 0 && r.narg <= kMaxTokenArguments);
      check(r.nmap >= 0 && r.nmap <= 4);
      for (int32_t k = 1; k <= r.narg; ++k) {
        const TokenArgument& a = r.arg(k);
        check(a.kind == 'i' || a.kind == 'e' || a.kind == '*');
        if (a.kind == 'e') {
          check(tables.sets.valid(a.set));
          check(a.number >= 1 && a.number <= tables.sets.size(a.set));
          check(tables.sets.status(a.set) == (caller == "kovra" ? 'f' : 'k'));
        }
      }
      for (int32_t m = 1; m <= r.nmap; ++m)
        check(r.mapping(m).number >= 1 && r.mapping(m).number <= tables.coefficients());
    }
    pos = next;
  }
}

void mark_all(TextArrayView rec, int32_t last) {
  for (const char* wanted : {"rv", "mp", "vv"}) {
    std::string flags(3, '-');
    Status st;
    KRTOIX(0, rec, 1, last, wanted, 'y', flags, st);
    check(st.blank() || st.failed());
    check(flags.find_first_not_of("-y") == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::size_t count = (size + 3) / 4;
  if (count == 0 || count > kMostTokenRecords) return 0;
  fuzzing::fresh_run();
  // Exactly the records of the input: anything read beyond them is caught.
  TextArray rec(count, 4);
  std::memcpy(rec.data(), data, size);
  const int32_t last = static_cast<int32_t>(count);
  static const SmallTables tables;

  decode_all(0, rec, last);
  resolve_all("kovra", rec, last, tables.view());
  resolve_all("kvzx", rec, last, tables.view());
  mark_all(rec, last);

  if (data[0] % 2 == 1) {
    static const fuzzing::ScratchFile file;
    const int32_t unit = fuzzing::new_unit("TOKENS");
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    how.access = io::Access::direct;
    how.record_length = 4;
    how.buffer_bytes = 4096;
    check(io::open(unit, file.path, how) == 0);
    for (std::size_t i = 0; i < count; ++i)
      check(io::write_direct(unit, static_cast<int64_t>(i) + 1, io::bytes_of(rec[i])) == 0);
    decode_all(unit, {}, last);
    io::close(unit, io::Disposition::keep);
  }
  return 0;
}
