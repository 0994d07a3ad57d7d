// Arbitrary bytes as a binary file of either record layout: the quiet
// queries, the copies between the layouts and the conversion the opener
// asks for.  The first byte chooses the build's group; the rest is the file.
//
// Queries end done, silently.  A copy that succeeds is checked by copying it
// back: a fixed-marker file survives fixed -> variable -> fixed byte for
// byte, and a variable-marker file's copy reads as fixed-marker records to
// its end.  A failed conversion leaves no copy behind.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "datafiles/record_layout.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
namespace fs = std::filesystem;

class LayoutTerminal final : public Terminal {
 public:
  bool write_line(std::string_view) override {
    ++lines;
    return true;
  }
  int read_line(std::string&) override { return -1; }
  int lines = 0;
};

using fuzzing::check;

struct LayoutFolder {
  LayoutFolder() {
    path = fuzzing::scratch_subfolder("layout-");
    fs::create_directory(path / "tmp");
  }
  ~LayoutFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::string layout_file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Result {
  bool done = false, answer = false;
  Status st;
};

Result copy(std::string_view read, const fs::path& from, std::string_view write,
            const fs::path& to) {
  Result r;
  QXTCLF(read, from.string(), write, to.string(), true, r.done, r.answer, r.st);
  check(r.done != r.st.failed());
  if (r.st.failed())
    check(r.st == "E--END OF FILE DURING READ" || r.st == "E-Read error");
  return r;
}

// Every record of a fixed-marker file reads to a clean end.
void check_fixed_marker(const fs::path& p) {
  const int32_t unit = fuzzing::open_input(p.string(), true, false);
  int32_t r = 0;
  while ((r = io::skip_record(unit)) == 0) {
  }
  check(r == io::kEndOfFile);
  fuzzing::close_input(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const LayoutFolder scratch;
  static LayoutTerminal terminal;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  set_terminal(&terminal);
  terminal.lines = 0;
  Status st;
  if (data[0] & 1) set_run_control_text(run_control::compiler_code, "vm");
  QXSTLF(true);
  QXSCLF(true, false);
  qxruni(run_integer::start_day) = 1 + data[0] % 366;
  ::setenv("TEMP", (scratch.path / "tmp").c_str(), 1);

  const fs::path in = scratch.path / "in.bin";
  const fs::path a = scratch.path / "a.bin";
  const fs::path b = scratch.path / "b.bin";
  fuzzing::put_bytes(in.string(),
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // Quiet queries: done, no status, nothing written.
  for (const char* q : {"fmq", "vmq"}) {
    const Result r = copy(q, in, "   ", "");
    check(r.done && r.st.blank());
  }
  int32_t code = 0;
  QXVMKTBF(in.string(), code, st);
  check(st.blank() && (code == 0 || code == 21 || code == 22));
  check(terminal.lines == 0);

  // Fixed -> variable -> fixed gives the file back.
  const Result fv = copy("fmk", in, "vmk", a);
  if (fv.answer) {
    const Result vf = copy("vmk", a, "fmk", b);
    check(vf.answer);
    check(layout_file_bytes(b) == layout_file_bytes(in));
  }
  // Variable -> fixed reads as fixed-marker records.
  const Result vf = copy("vmk", in, "fmk", a);
  if (vf.answer) check_fixed_marker(a);

  // The opener's conversion: a copy only when it succeeded.
  bool converted = false;
  std::string convnm(512, ' ');
  Status cv;
  QXCVBF(in.string(), converted, convnm, cv);
  std::size_t copies = 0;
  for (const auto& e : fs::directory_iterator(scratch.path / "tmp")) {
    (void)e;
    ++copies;
  }
  check(copies == (converted ? 1u : 0u));
  if (converted) fs::remove(std::string(convnm.substr(0, convnm.find_last_not_of(' ') + 1)));
  fuzzing::reset_after_input();
  return 0;
}
