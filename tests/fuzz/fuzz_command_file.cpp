// Arbitrary bytes as a Command file, read through both passes with the
// store sized by the first; then the stem of a Command-file name and the
// "<cmf>" replacement on every stored word.
//
// Layout: byte 0 holds flags (bit 0: debug option 130); the bytes up to the
// first LF among the next 512 are the Command file's name; the rest is the
// Command file.  The run must end with a blank status or one of the user
// failures; the internal-error flag is never set; a store that was read
// keeps its invariants: statements one after another from position 1, no
// leading blank, ";" last, words (a quoted word whole) separated by one
// blank and no control characters (verbal statements may space their
// description lines as typed and carry the line marker).
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/command_file.h"
#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;

bool one_of(const Status& st, std::initializer_list<std::string_view> allowed) {
  if (st.blank()) return true;
  for (std::string_view a : allowed)
    if (st == a) return true;
  return false;
}

// The words of a stored statement: blank-separated, a word that begins
// with a double quote running to the next one.  With strict, exactly one
// blank between words.  Calls each(word).
template <class Each>
bool split_words(std::string_view text, bool strict, Each&& each) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      end = close + 1;
    } else {
      end = text.find(' ', i);
      if (end == std::string_view::npos) end = text.size();
    }
    each(text.substr(i, end - i));
    if (end == text.size()) return true;
    if (text[end] != ' ') return false;
    i = end + 1;
    if (strict && (i >= text.size() || text[i] == ' ')) return false;
    while (!strict && i < text.size() && text[i] == ' ') ++i;
  }
  return true;
}

void check_store(const QXCM& cm, int64_t characters) {
  int64_t next = 1;
  for (int64_t k = 1; k <= cm.NCM; ++k) {
    const int64_t s = cm.CMST[static_cast<std::size_t>(k - 1)];
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k - 1)];
    check(s == next && e >= s);
    next = e + 1;
    const std::string_view text(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
    check(text.front() != ' ' && text.back() == ';');
    const bool verbal = text.rfind("verbal ", 0) == 0;
    for (char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      check(u >= 32 ? u != 127 : (verbal && u == 1));
    }
    if (!verbal) check(split_words(text, true, [](std::string_view) {}));
  }
  check(next - 1 == characters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchFile file;
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool path = (data[0] & 1) != 0;
  std::string_view rest = input.substr(1);
  const std::size_t lf = rest.substr(0, 513).find('\n');
  const std::string_view cmf_name = lf == std::string_view::npos ? std::string_view() : rest.substr(0, lf);
  if (lf != std::string_view::npos) rest.remove_prefix(lf + 1);

  fuzzing::fresh_run();
  debg(130) = path ? 1 : 0;
  fuzzing::put_bytes(file.path, rest);
  const int32_t unit = fuzzing::open_input(file.path, false, false);

  Status st;
  QXCM& cm = qxcm();
  QXCM_QXALCM('p', 1, 1, st);
  check(!st.failed());
  KVRCMF(unit, cm, 1, ctx().part<KVDEBG>().DEBG, st);
  fuzzing::note(st);
  const std::initializer_list<std::string_view> failures = {
      "E-Error in command file input", "E-Line too long", "E-Control character in Command file"};
  check(one_of(st, failures));
  check(qxbas1().internal_error == 0);
  if (st.failed()) return 0;
  const int64_t statements = cm.NCM;
  const int64_t characters = cm.characters_needed;
  QXCM_QXALCM('d', statements, characters, st);
  check(!st.failed());
  KVRCMF(unit, cm, 0, ctx().part<KVDEBG>().DEBG, st);
  fuzzing::note(st);
  check(one_of(st, failures));
  check(qxbas1().internal_error == 0);
  if (st.failed()) return 0;
  check(cm.NCM == statements);
  check_store(cm, characters);

  // The stem of the name, and "<cmf>" on every stored word.
  bool flag = false;
  std::string stem(512, ' ');
  int32_t length = 0;
  std::string name(512, ' ');
  fassign(name, cmf_name);
  KVCMRT2(name, flag, stem, length, st);
  check(st.blank());
  for (int64_t k = 1; k <= cm.NCM; ++k) {
    const int64_t s = cm.CMST[static_cast<std::size_t>(k - 1)];
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k - 1)];
    const std::string_view text(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
    split_words(text, false, [&](std::string_view word) {
      std::string field(512, ' ');
      fassign(field, word);
      Status rst;
      QXREPS("cmf", flag, stem, field, rst);
      check(one_of(rst, {"E-<cmf> replacement not allowed here",
                         "E-Name too long after <cmf> replacement"}));
    });
    // The error report marks any place of the statement.
    Status sst;
    CMSEP("sm", cm, k, s + static_cast<int64_t>((k * 7919) % (e - s + 1)), sst);
    check(sst.blank());
    check(qxbas1().internal_error == 0);
  }
  return 0;
}
