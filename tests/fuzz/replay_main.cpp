// The replay entry point of the fuzz targets.
//
// Every tests/fuzz/fuzz_<name>.cpp is built twice: with libFuzzer by
// scripts/fuzz (clang, build/fuzz), and linked with this file into the test
// build (GCC with AddressSanitizer and UndefinedBehaviorSanitizer), where
// CTest runs it over the target's corpus on every run.  An input that once
// found a fault stays in the corpus, so the fault cannot come back unseen.
//
//   fuzz_<name> <file or folder>...
//
// Runs the empty input, then every regular file named or found (not
// recursively) in a named folder, in name order, each once, as libFuzzer
// runs a corpus: the bytes in a buffer of exactly their size, so a read one
// past the end is caught.  A finding ends the process through the
// sanitizer or the target's own trap or abort, after the line naming the
// input; under AddressSanitizer memory leaked by an input is a finding too.
// So is an input that leaves the internal-error flag raised (or noted by
// the target before it reset the context, fuzzing::reset_after_input):
// outside input never ends in an internal error.  A target whose input may
// legitimately end as one (it stands for a file the program writes itself)
// says why in its header and in MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED
// (tests/fuzz/datafile_fuzzing.h); its replay then checks for crashes and
// sanitizer reports only.
// Exits 0 when every input ran clean; 1 on a leak, on an internal error,
// when there was nothing to run or when an input could not be read.
//
// As under libFuzzer, a single allocation or a resident size of 2 GiB or
// more is a finding: no size read off an input may allocate without bound.
// Options set in ASAN_OPTIONS add to these or override them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// Built with AddressSanitizer (GCC's macro, or clang's feature test).
#if defined(__SANITIZE_ADDRESS__)
#define MORVICK_REPLAY_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVICK_REPLAY_LEAK_CHECK 1
#endif
#endif
#ifdef MORVICK_REPLAY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "runenv/run_records.h"
#include "tests/fuzz/datafile_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Defined by MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED in a target whose input
// may end as an internal error.
extern "C" __attribute__((weak)) const char* MorvickFuzzInternalErrorsAllowed();

// Read by AddressSanitizer at start-up (unused in a build without it).
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=2048:hard_rss_limit_mb=2048";
}

namespace {

namespace fs = std::filesystem;

// Reads the whole file; false when it cannot.
bool read_input(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Ends the replay with a finding of the input last named, at once: the
// leak check at the process exit would report a leak again.
[[noreturn]] void found(const char* what) {
  std::fprintf(stderr, "replay: the input above %s\n", what);
  std::_Exit(1);
}

// Runs one input from a heap buffer of exactly its size; ends the replay
// when the input raised the internal-error flag (unless the target allows
// it) or leaked memory (LeakSanitizer has written the report).
void run_input(const std::vector<char>& bytes) {
  const std::size_t size = bytes.size();
  morvick::fuzzing::input_outcome() = morvick::fuzzing::InputOutcome();
  {
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), size);
  }
  const bool internal =
      morvick::qxbas1().internal_error != 0 || morvick::fuzzing::input_outcome().internal;
  if (internal && MorvickFuzzInternalErrorsAllowed == nullptr)
    found("raised the internal-error flag");
#ifdef MORVICK_REPLAY_LEAK_CHECK
  // After each input, as libFuzzer does, so a leak is laid to its input.
  if (__lsan_do_recoverable_leak_check() != 0) found("leaked memory");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
    return 1;
  }

  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> found;
      for (fs::directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) found.push_back(it->path());
      }
      if (ec) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], ec.message().c_str());
        return 1;
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs in the files and folders named\n");
    return 1;
  }

  if (MorvickFuzzInternalErrorsAllowed != nullptr)
    std::fprintf(stderr, "replay: internal errors allowed: %s\n", MorvickFuzzInternalErrorsAllowed());
  std::fprintf(stderr, "replay: running the empty input\n");
  run_input({});
  std::vector<char> bytes;
  for (const fs::path& path : inputs) {
    // Named before it runs, so a finding's report follows its input's name.
    std::fprintf(stderr, "replay: running %s\n", path.c_str());
    if (!read_input(path, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 1;
    }
    run_input(bytes);
  }
  std::fprintf(stderr, "replay: %zu inputs ran clean\n", inputs.size() + 1);
  return 0;
}
