// Arbitrary bytes stored after the keyword of an extra statement, read
// token by token with the lexer until the statement's end.  Every call moves
// the read position on and keeps it inside the statement; each bad token
// ("e") follows exactly one error report; nothing is an internal error and
// the status stays blank.
#include <cstdint>
#include <string>
#include <string_view>

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/support/store_statements.h"

namespace {

using namespace morvick;
using fuzzing::check;

// A terminal that counts the error reports written to it: the lines that
// name the statement's number.  The statement's own text, shown in the
// report, never holds "%%" (the input's doubled percent signs are broken
// up), so no line of it is counted.
class LexerTerminal final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    const std::string_view report = "  %% Semantic error in Command file statement number 1 near";
    if (text.substr(0, text.find_last_not_of(' ') + 1) == report) ++reports;
    return true;
  }
  int read_line(std::string&) override { return -1; }
  int reports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LexerTerminal terminal;
  fuzzing::fresh_run();
  set_terminal(&terminal);
  terminal.reports = 0;
  std::string text = "xset " + std::string(reinterpret_cast<const char*>(data), size);
  for (std::size_t k = 1; k < text.size(); ++k)
    if (text[k] == '%' && text[k - 1] == '%') text[k] = ' ';
  test::put_statements({text});
  ExtraChecking& x = extra_checking();
  x.statement = CheckedStatement{0, 1, static_cast<int64_t>(text.size())};
  x.read.RDCPOS = 5;
  x.SEMCHK = x.QXOK = x.NOERRX = true;

  const int64_t end = static_cast<int64_t>(text.size());
  std::string token(kTokenWidth, ' ');
  int errors = 0;
  bool finished = false;
  // Every token but the end takes at least one character.
  for (std::size_t n = 0; n <= size + 1 && !finished; ++n) {
    const int64_t before = x.read.RDCPOS;
    char cls = ' ';
    int64_t position = 0;
    int32_t length = 0;
    Status st;
    KRSNT2(0, cls, position, token, length, st);
    check(st.blank());
    check(qxbas1().internal_error == 0);
    check(x.read.RDCPOS <= end);
    check(token.size() == static_cast<std::size_t>(kTokenWidth));
    check(length >= 1 && length <= kTokenWidth);
    if (cls == 'f') {
      // Blanks before the end are passed over.
      check(x.read.RDCPOS == end && position == end);
      finished = true;
      continue;
    }
    check(x.read.RDCPOS > before);
    check(position > 5 && position <= x.read.RDCPOS);
    check(std::string_view("ondr$qie").find(cls) != std::string_view::npos);
    if (cls == 'e') ++errors;
    const bool lone_dot = cls == 'r' && token.compare(0, 2, ". ") == 0;
    if (lone_dot) ++errors;
    check(terminal.reports == errors);
  }
  check(finished);
  return 0;
}
