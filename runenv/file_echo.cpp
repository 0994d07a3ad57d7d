// The echo of a file's full name: "(Opened new text file '<name>'.)".
#include <cstdio>
#include <string>

#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// The longest full name the echo asks for.
constexpr std::size_t kEchoName = 522;
// Text and name together below this length share one line.
constexpr std::size_t kOneLine = 72;

}  // namespace

void QXIEFN(int32_t out_unit, int32_t file_unit, std::string_view text, Status& st) {
  const bool failed_on_entry = st.failed();
  std::string name;
  const bool known = file_unit != 0 && io::full_name(file_unit, name);
  if (name.size() > kEchoName) name.resize(kEchoName);
  const std::string_view n = sig(name);
  if (!known || n.empty() || n == " ") {
    if (failed_on_entry) return;
    const int32_t iostat = io::kNotConnected;
    char line[80];
    QXTOWE('t', 0, 'x', " ");
    std::snprintf(line, sizeof line, "   ** INQUIRE ERROR on unit number %6d.", file_unit);
    QXTOWE('t', 0, 'x', line);
    std::snprintf(line, sizeof line, "      (IOSTAT value is %6d.)", iostat);
    QXTOWE('t', 0, 'x', line);
    QXTIOS(iostat);
    st.set("E-INQUIRE ERROR");
    PERETM("QXIEFN", st);
    return;
  }
  echo_file_name(out_unit, text, n, failed_on_entry);
}

void echo_file_name(int32_t out_unit, std::string_view text, std::string_view name, bool quiet) {
  const std::string opening = out_unit == 0 ? "(" : "! (";
  const std::size_t k = text.size() + (out_unit == 0 ? 0 : 2);
  if (k + name.size() < kOneLine) {
    std::string line = opening;
    line += text;
    line += " '";
    line += name;
    line += "'.)";
    QXTOWE('u', out_unit, 'x', line);
    return;
  }
  QXTOWE('u', out_unit, 'x', opening + std::string(text));
  std::string second = out_unit == 0 ? " '" : "! '";
  second += name;
  second += "'.)";
  if (quiet) {
    QXTOWE('u', out_unit, 'x', second);
    return;
  }
  // Through the formatter, so that a long name is wrapped at the
  // destination's width; what goes wrong here is not passed on.
  Status mine;
  if (out_unit == 0) {
    QXTO1(R"( %t)", second, 0, mine);
  } else {
    QXTOG('f', out_unit, R"( %t)", R"(\x)", R"(\x)", second, "", "", 0, 0, 0.0f, 0.0f, mine);
  }
}

}  // namespace morvick
