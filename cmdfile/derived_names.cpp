// The Command file's stem and the replacement of "<cmf>" in file names.
#include "cmdfile/derived_names.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// A name that would pass its limit once "<cmf>" is replaced: the user's
// mistake, reported without the internal-error banner.
void name_too_long(std::string_view given, int32_t limit, Status& st) {
  QXTOG('t', 0, R"(\n \%\% This file name is too long once "<cmf>" is replaced:)", R"(\n  '%t')",
        R"(\n  At most %i characters are allowed.)", given, "", "", limit, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, "QXREPS")) return;
  fail_traced("E-Name too long after <cmf> replacement", "QXREPS", st);
}

}  // namespace

void KVCMRT2(std::string_view name, bool& flag, std::string& cmroot, int32_t& length,
             Status& st) {
  flag = false;
  fassign(cmroot, "");
  length = 0;
  const std::string_view n = without_trailing_blanks(name);
  if (n.size() <= 4) return;
  bool cmf = false;
  ICCHEQ(n.substr(n.size() - 4), ".cmf", cmf, st);
  if (trace_failed(st, "KVCMRT2")) return;
  if (!cmf) return;
  const std::string_view stem = n.substr(0, n.size() - 4);
  if (stem.size() > cmroot.size()) return fail_internal("E-CMROOT not long enough", "KVCMRT2", st);
  flag = true;
  fassign(cmroot, stem);
  length = static_cast<int32_t>(stem.size());
}

void KVCMRT(bool& flag, std::string& cmroot, int32_t& length, Status& st) {
  KVCMRT2(qxbas1().cmf_name, flag, cmroot, length, st);
  trace_failed(st, "KVCMRT");
}

void QXREPS(std::string_view key, bool repok, std::string_view replacement, std::string& name,
            Status& st) {
  // Longer than any name the run can build: refused before the quotes go.
  const std::string_view given = without_trailing_blanks(name);
  if (given.size() > static_cast<std::size_t>(kReplacedNameLimit))
    return name_too_long(given, kReplacedNameLimit, st);
  std::string work = name;
  QXOMQ(work, st);
  if (trace_failed(st, "QXREPS")) return;
  const std::string_view text = without_trailing_blanks(work);
  const std::string_view k = without_trailing_blanks(key);
  // "<key>" at position i of the text.
  const auto keyed = [&](std::size_t i) {
    return text[i] == '<' && i + k.size() + 1 < text.size() && text[i + k.size() + 1] == '>' &&
           equal_ignoring_case(text.substr(i + 1, k.size()), k);
  };
  // A name holding no "<key>" is never refused: it only loses its quotes.
  std::size_t i = text.find('<');
  while (i != std::string_view::npos && !keyed(i)) i = text.find('<', i + 1);
  if (i == std::string_view::npos) {
    name = std::move(work);
    return;
  }
  if (!repok) {
    if (!equal_ignoring_case(k, "cmf")) return fail_traced("E-REPOK is false", "QXREPS", st);
    QXTOG('t', 0, R"(\n \%\% You are not allowed to use "<cmf>" as a %s)",
          R"(\n  Command file since its name does not end with ".cmf"\n)", R"(\x)",
          "replacement string in your", "", "", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "QXREPS")) return;
    return fail_traced("E-<cmf> replacement not allowed here", "QXREPS", st);
  }
  // The result must fit both 1024 characters and the caller's field.
  const std::size_t limit = std::min<std::size_t>(kReplacedNameLimit, name.size());
  const std::string_view with = without_trailing_blanks(replacement);
  std::string built;
  built.reserve(limit);
  i = 0;
  while (i < text.size()) {
    const bool replace = keyed(i);
    const std::string_view piece = replace ? with : text.substr(i, 1);
    if (built.size() + piece.size() > limit)
      return name_too_long(given, static_cast<int32_t>(limit), st);
    built += piece;
    i += replace ? k.size() + 2 : 1;
  }
  fassign(name, built);
}

void KVECMF(std::string& name, Status& st) {
  bool flag = false;
  std::string root(512, ' ');
  int32_t length = 0;
  KVCMRT(flag, root, length, st);
  if (trace_failed(st, "KVECMF")) return;
  QXREPS("cmf", flag, root, name, st);
  trace_failed(st, "KVECMF");
}

}  // namespace morvick
