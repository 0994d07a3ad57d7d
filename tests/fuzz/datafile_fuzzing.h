// What the fuzz targets of the data-file readers share: a silent terminal,
// a scratch file holding the input, and units opened on it.
#ifndef MORVICK_TESTS_FUZZ_DATAFILE_FUZZING_H
#define MORVICK_TESTS_FUZZ_DATAFILE_FUZZING_H

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "includes/hooks.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/terminal.h"
#include "runenv/units.h"
#include "tests/support/temp_folder.h"

namespace morvick::fuzzing {

// How the last input ended, for the damage campaign that replays the
// targets over damaged copies of their seeds (tests/fuzz/campaign_main.cpp):
// the first failure a reader answered with, whether a reader refused the
// text in recovery mode (no failure, nothing read), and whether the
// internal-error flag was up then; with keep_lines, the lines written to the terminal
// (at most 64 KiB).  Replaying a corpus only notes.
struct InputOutcome {
  Status first_failure;
  bool refused = false;
  bool internal = false;
  bool keep_lines = false;
  std::string lines;
};

inline InputOutcome& input_outcome() {
  static InputOutcome o;
  return o;
}

// Ends an input of a target that resets the context itself: the
// internal-error flag is noted first, so the corpus replay still sees it.
inline void reset_after_input() {
  if (qxbas1().internal_error != 0) input_outcome().internal = true;
  reset_context();
}

// In a target whose input may legitimately end as an internal error (the
// input stands for a file the program writes itself), with the reason its
// header gives: the corpus replay then fails on crashes and sanitizer
// reports only, not on the internal-error flag (tests/fuzz/replay_main.cpp).
#define MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED(why) \
  extern "C" const char* MorvickFuzzInternalErrorsAllowed() { return why; }

// Notes a reader's status (a failure, and the internal-error flag) and,
// for a reader answering ok, whether it did.
inline void note(const Status& st, bool ok = true) {
  InputOutcome& o = input_outcome();
  if (qxbas1().internal_error != 0) o.internal = true;
  if (!ok && !st.failed()) o.refused = true;
  if (st.failed() && !o.first_failure.failed()) o.first_failure = st;
}

class NullTerminal final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    InputOutcome& o = input_outcome();
    if (o.keep_lines && o.lines.size() < (std::size_t{64} << 10)) {
      o.lines += text;
      o.lines += '\n';
    }
    return true;
  }
  int read_line(std::string&) override { return -1; }
};

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The program's exit (QXSTOP) as an exception the target catches, so that
// a run the program ends returns to the fuzzer.
struct Exited {
  int code;
};
[[noreturn]] inline void throw_exit(int code) { throw Exited{code}; }

// Elements past the end of an output a reader is given, and the values they
// hold: a reader that writes beyond its output changes them.
inline constexpr std::size_t kGuard = 16;
inline constexpr int32_t kGuardValue = -77;
inline constexpr float kGuardReal = -77.0f;

// The scratch folder of this process, in the temporary folder (TMPDIR, as
// std::filesystem::temp_directory_path gives it), removed with all it
// holds when the process ends: every scratch file and folder of a target
// is made in it, so whatever the readers write beside them goes too.
inline const std::filesystem::path& scratch_folder() {
  static const test::TempFolder folder("morvick-fuzz-");
  check(folder.made());
  return folder.path();
}

// A new folder of its own in the scratch folder ("<stem>XXXXXX").
inline std::filesystem::path scratch_subfolder(std::string_view stem) {
  std::filesystem::path folder = test::make_temp_folder(stem, scratch_folder());
  check(!folder.empty());
  return folder;
}

// A scratch file of this process, removed when the process ends.
struct ScratchFile {
  ScratchFile() {
    std::string name = (scratch_folder() / "file-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    check(fd >= 0);
    ::close(fd);
    path = name;
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
  std::string path;
};

// A fresh run: hooks installed as start-up installs them, context reset,
// the run-control positions as start-up leaves them (terminal only,
// recovery mode, full prompts, no Command, Stored-input, store-inputs or
// report file), but output to a silent terminal, echoes off, and files
// opened tested for the other record layout but not converted (a
// conversion writes a copy beside the file); this build's compiler code.
inline void fresh_run() {
  static NullTerminal null_terminal;
  install_hooks();
  reset_context();
  fill_run_control_at_start();
  qxrcon(run_control::output_state) = 'n';
  set_terminal(&null_terminal);
  Status st;
  int32_t unit = 0;
  QXSSTP(false);
  QXWRN("st", 0);
  QXUNIT("begin", unit, st);
  QXSLOG(false, 0, 'n', st);
  QXSREC(true);
  QXSSCC(false);
  QXSFPR(true);
  QXSCMF(false);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSEHA("off", st);
  QXSEFO(false);
  QXSECI(false);
  QXSRPT(false, 0);
  QXSWER(false);
  QXSTLF(true);
  QXSCLF(false, false);
  QXSCMP(st);
}

// A record of a binary file as the record layer frames it: a 4-byte
// little-endian length, the payload, the length again, within the file.
struct FramedRecord {
  std::size_t offset;  // of its leading length
  std::string_view payload;
};

// The sound records of a file's bytes from their start, up to the first
// byte that does not begin one; so a reader's view of the bytes can be
// checked against the bytes themselves.
inline std::vector<FramedRecord> framed_records(std::string_view file) {
  const auto length_at = [&file](std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  std::vector<FramedRecord> out;
  std::size_t p = 0;
  while (file.size() - p >= 8) {
    const uint32_t n = length_at(p);
    if (n > 0x7FFFFFFFu || file.size() - p - 8 < n || length_at(p + 4 + n) != n) break;
    out.push_back({p, file.substr(p + 4, n)});
    p += 8 + n;
  }
  return out;
}

inline void put_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A unit from the unit table with the file opened for reading: binary
// (flagged as a Header Array file or not) or text.
// A fresh unit from the unit table with the given description.
inline int32_t new_unit(std::string desc) {
  Status st;
  int32_t unit = 0;
  QXUNI2("new", unit, desc, st);
  check(!st.failed());
  return unit;
}

inline int32_t open_input(const std::string& path, bool binary, bool header_array) {
  Status st;
  const int32_t unit = new_unit("FUZZIN");
  io::OpenRequest how;
  how.form = binary ? io::Form::unformatted : io::Form::formatted;
  how.action = io::Action::read;
  how.buffer_bytes = 4096;  // small: fast, and buffer boundaries fall inside records
  check(io::open(unit, path, how) == 0);
  QXBAS1_SETQXISHAFILE(unit, header_array, st);
  return unit;
}

inline void close_input(int32_t unit) {
  check(io::close(unit) == 0);
  Status st;
  QXUNIT("end", unit, st);
}

}  // namespace morvick::fuzzing

#endif
