// Arbitrary bytes as a Stored-input file, as lines of text and as command
// lines.  The first byte chooses which; the rest is the material.
//
// Stored input: the bytes are the file, read answer by answer through
// QXINCS (unit 0, state 'u', batch mode, process exit replaced) until the
// read fails; every answer must be free of control characters.  Lines:
// every line goes through QXISEX (compared with a plain reading of the
// comment rule) and is split into words by QXGNW3 with and without quotes
// and separators (every word inside the line, words in order).  Command
// line: the bytes split at NUL are the program's arguments, read by QXPCML
// with the maxima 15, 0 and 0 and the temporary LOG in place; the words it
// leaves go through the main program's own analysis of them.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "includes/hooks.h"
#include "includes/main_program.h"
#include "runenv/answers.h"
#include "runenv/command_line.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;

using fuzzing::check;
using fuzzing::NullTerminal;

using fuzzing::Exited;
using fuzzing::throw_exit;

// The scratch folder of this process, removed when the process ends.
struct AnswersFolder {
  AnswersFolder() {
    path = fuzzing::scratch_subfolder("answers-").string();
  }
  ~AnswersFolder() {
    for (const char* f : {"/run.sti", "/temp.log"}) ::unlink((path + f).c_str());
    ::rmdir(path.c_str());
  }
  std::string path;
};

// The state start-up leaves: hooks installed, terminal only, batch mode,
// nothing stored.
void start_run(int32_t& log_unit, const std::string& log_path, bool with_log) {
  install_hooks();
  reset_context();
  fill_run_control_at_start();
  Status st;
  QXSSTP(false);
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  QXSLOG(false, 0, 'n', st);
  QXSREC(false);
  QXSFPR(true);
  QXSCMF(false);
  QXSSIL(false);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSEFO(true);
  QXSRPT(false, 0);
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("b", 'n', c, line, position, count, st);
  log_unit = 0;
  if (with_log) {
    QXUNIT("new", log_unit, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.buffer_bytes = 4096;
    check(io::open(log_unit, log_path, how) == 0);
    QXSLOG(true, log_unit, 'b', st);
  }
  check(st.blank());
}

void stored_input(const AnswersFolder& dir, std::string_view bytes) {
  const std::string path = dir.path + "/run.sti";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  int32_t log_unit = 0;
  start_run(log_unit, dir.path + "/temp.log", false);
  Status st;
  int32_t unit = 0;
  QXUNIT("new", unit, st);
  io::OpenRequest how;
  how.action = io::Action::read;
  how.buffer_bytes = 4096;
  check(io::open(unit, path, how) == 0);
  QXSSTI('u', unit, st);
  std::string answer(512, ' ');
  for (int i = 0; i < 100000 && !st.failed(); ++i) {
    QXINCS(answer, st);
    fuzzing::note(st);
    if (st.failed()) break;
    for (char ch : answer) {
      const unsigned char u = static_cast<unsigned char>(ch);
      check(u >= 32 && u != 127);
    }
  }
  // Every file ends: the last read fails.
  check(st.failed());
}

// The comment rule read plainly: "!!" is one '!', a single '!' ends the
// text.
std::string without_comment(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '!') {
      out += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '!') {
      out += '!';
      ++i;
    } else {
      break;
    }
  }
  return out;
}

void lines(const AnswersFolder& dir, std::string_view bytes) {
  int32_t log_unit = 0;
  start_run(log_unit, dir.path + "/temp.log", false);
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);

    std::string text(line);
    int32_t length = static_cast<int32_t>(text.size());
    Status st;
    QXISEX(text, length, st);
    const std::string expected = without_comment(line);
    check(length == static_cast<int32_t>(expected.size()));
    check(text.substr(0, expected.size()) == expected);
    check(text.find_first_not_of(' ', expected.size()) == std::string::npos);

    for (int mode = 0; mode < 4; ++mode) {
      const bool quotes = (mode & 1) != 0;
      const bool separators = (mode & 2) != 0;
      int32_t pos = 1;
      for (;;) {
        bool found = false;
        int32_t first = 0, last = 0;
        Status ws;
        QXGNW3(line, pos, separators, "=;", quotes, found, first, last, ws);
        check(!ws.failed());
        if (!found) break;
        check(first >= pos && first <= last && last <= static_cast<int32_t>(line.size()));
        pos = last + 1;
      }
    }
    start = end + 1;
  }
}

// The main program's analysis of the words QXPCML left: it goes on or
// stops with a status; the words are only put in another order.
void main_program_words(QXBAS1& b) {
  std::vector<std::string> before;
  for (int32_t i = 0; i < b.extra_count; ++i)
    before.emplace_back(b.extra_words[static_cast<std::size_t>(i)]);
  main_program().word_count = b.extra_count;
  errmes().clear();
  const Next next = main_program_command_words();
  check((next == Next::go_on) == !errmes().failed());
  if (next != Next::go_on) return;
  std::vector<std::string> after;
  for (int32_t i = 0; i < b.extra_count; ++i)
    after.emplace_back(b.extra_words[static_cast<std::size_t>(i)]);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  check(before == after);
  for (int32_t i = 1; i <= 400; ++i) check(debg(i) == 0 || debg(i) == 1);
}

void command_line(const AnswersFolder& dir, std::string_view bytes) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= bytes.size() && args.size() < 64) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    args.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  int32_t log_unit = 0;
  start_run(log_unit, dir.path + "/temp.log", true);
  QXBAS1& b = qxbas1();
  b.max_extra = 15;
  set_program_arguments(args);
  Status st;
  QXPCML("KVPROG", st);
  fuzzing::note(st);
  check(st.blank() || st.failed());
  if (st.blank()) {
    check(b.in_count == 0 && b.out_count == 0);
    check(b.extra_count >= 0 && b.extra_count <= 15);
    for (int32_t i = 0; i < b.extra_count; ++i)
      check(sig(b.extra_words[static_cast<std::size_t>(i)]).find('"') == std::string_view::npos);
    check(!(b.sti_given && b.cmf_given));
    check(!(b.log_given && b.lon_given));
    main_program_words(b);
  }
  (void)io::close(log_unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnswersFolder dir;
  static NullTerminal terminal;
  static bool ready = [] {
    set_terminal(&terminal);
    set_exit_hook(&throw_exit);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 3) {
      case 0: stored_input(dir, bytes); break;
      case 1: lines(dir, bytes); break;
      default: command_line(dir, bytes); break;
    }
  } catch (const Exited& e) {
    // The program would have ended here (with 4 after an internal error).
    if (e.code == 4) fuzzing::input_outcome().internal = true;
  }
  io::close_all();
  fuzzing::reset_after_input();
  return 0;
}
