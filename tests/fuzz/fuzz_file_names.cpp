// Arbitrary names through the file-name routines.  Names reach them from the
// command line and the Command file, so no input may crash them or make
// them write outside their texts.  The input is a folder and a name
// separated by the first NUL (no NUL: the folder "/work").
//
// Checked: QXFLPN either succeeds or fails with one of its two statuses; a
// result is at most 512 characters, an absolute name is kept, and a result
// built on a clean absolute folder is clean itself (no empty, "." or ".."
// component; names and folders with a component that ends in a blank are
// left out).
// QXCFE keeps the part of the name before its suffix.  QXOMQ,
// QXOMSF and QXSHFN keep their texts' declared lengths.
// The folder names stand for those the program forms itself (the current
// folder, a file's folder): an impossible combination is an internal error
// (the corpus replay allows it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "tests/fuzz/datafile_fuzzing.h"

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the folder names stand for those the program forms itself")

namespace {

using namespace morvick;

class SilentTerminal final : public Terminal {
 public:
  bool write_line(std::string_view) override { return true; }
  int read_line(std::string&) override { return -1; }
};

using fuzzing::check;

std::string_view trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t p = 0;
  for (;;) {
    const std::size_t q = path.find('/', p);
    parts.push_back(path.substr(p, q == std::string_view::npos ? path.npos : q - p));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  return parts;
}

// Absolute, and no empty, "." or ".." component after the root.
bool clean_absolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  const std::vector<std::string_view> parts = components(path.substr(1));
  for (std::string_view c : parts)
    if (c.empty() || c == "." || c == "..") return false;
  return true;
}

void full_paths(std::string_view directory, std::string_view relative) {
  std::string full(512, ' ');
  Status st;
  QXFLPN(directory, relative, full, st);
  check(full.size() == 512);
  if (st.failed()) {
    check(st == "E-Output name too long" || st == "E-Expect / in DirectoryName here");
    return;
  }
  check(st.blank());
  const std::string_view result = trimmed(full);
  const std::string_view r = trimmed(relative);
  if (!r.empty() && r.front() == '/') {
    check(result == r.substr(0, 512));
    return;
  }
  // Blanks that end the last component of a result cannot be told from the
  // blank padding of a fixed-length text; names and folders with a
  // component that ends in a blank are left out here (".." can make the
  // folder's component the result's last: "/. /x" and ".." give "/. ").
  bool blank_ended = false;
  for (std::string_view path : {r, trimmed(directory)})
    for (std::string_view c : components(path))
      blank_ended = blank_ended || (!c.empty() && c.back() == ' ');
  if (!blank_ended && clean_absolute(trimmed(directory))) check(clean_absolute(result));

  // A shorter text receives the same name, cut.
  std::string small(20, ' ');
  Status st2;
  QXFLPN(directory, relative, small, st2);
  check(st2.blank() && small.size() == 20);
  check(std::string_view(full).substr(0, 20) == small);
}

void suffixes(std::string_view name, std::string_view suffix) {
  std::string out(512, ' ');
  Status st;
  QXCFE(name, suffix, out, st);
  check(out.size() == 512);
  if (st.failed()) {
    check(st == "E-NEWFN not long enough");
    return;
  }
  const std::string_view n = trimmed(name);
  const std::string_view s = trimmed(suffix);
  const std::string_view result = trimmed(out);
  // The name up to its suffix, then the new suffix.
  check(result.size() >= s.size() || s.empty());
  const std::string_view stem = std::string_view(out).substr(0, result.size() - s.size());
  check(n.substr(0, stem.size()) == stem);
  check(std::string_view(out).substr(stem.size(), s.size()) == s);
}

void quotes_and_short_names(std::string_view text) {
  if (text.size() > 2000) text = text.substr(0, 2000);
  std::string name(text);
  Status st;
  QXOMQ(name, st);
  check(name.size() == text.size());
  if (name != text) check(!text.empty() && text.front() == '"');

  std::string cut(text);
  Status st2;
  QXOMSF(cut, ".cmf", st2);
  check(cut.size() == text.size());

  std::string short_name(512, ' ');
  Status st3;
  QXSHFN(text, short_name, st3);
  check(st3.blank() && short_name.size() == 512);
  const std::string_view s = trimmed(short_name);
  check(s.find('/') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static SilentTerminal null_terminal;
  set_terminal(&null_terminal);
  reset_context();
  qxrcon(run_control::output_state) = 'n';

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view directory =
      cut == std::string_view::npos ? std::string_view("/work") : input.substr(0, cut);
  const std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);

  full_paths(directory, name);
  suffixes(name, ".log");
  suffixes(directory, name.substr(0, 8));
  quotes_and_short_names(name);
  return 0;
}
