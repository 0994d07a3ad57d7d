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
// In the test build one program, fuzz_replay, holds every target (each
// target's entry points renamed after it, listed in the table
// that tests/fuzz/CMakeLists.txt writes) and the first argument names the
// target:
//
//   fuzz_replay fuzz_<name> <file or folder>...
//
// or replays several targets' corpora one after the other in one process
// (CTest's way: a sanitizer process costs more to start and end than most
// corpora take to replay):
//
//   fuzz_replay --corpora <folder> fuzz_<name>...
//
// each target over <folder>/fuzz_<name>, in the working folder
// ./fuzz_<name> (made if missing), from a fresh process context, after a
// line "replay: target fuzz_<name>"; a finding ends the process there, so
// the output names the target and the input that found it.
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
#include <chrono>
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

#include "runenv/context.h"
#include "runenv/run_records.h"
#include "tests/fuzz/datafile_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Defined by MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED in a target whose input
// may end as an internal error.
extern "C" __attribute__((weak)) const char* MorvickFuzzInternalErrorsAllowed();

#ifdef MORVICK_REPLAY_TABLE
// The targets of the one replay program (replay_targets.cpp, generated).
struct ReplayTarget {
  const char* name;
  int (*one_input)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
  const char* (*internal_errors_allowed)();     // null unless the target allows them
};
extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
#endif

// Read by AddressSanitizer at start-up (unused in a build without it).
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=2048:hard_rss_limit_mb=2048";
}

namespace {

namespace fs = std::filesystem;

// The target's entry point, and why its input may end as an internal error
// (null: it may not).
int (*one_input)(const uint8_t* data, size_t size) = nullptr;
const char* (*internal_errors_allowed)() = nullptr;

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
    one_input(data.get(), size);
  }
  const bool internal =
      morvick::qxbas1().internal_error != 0 || morvick::fuzzing::input_outcome().internal;
  if (internal && internal_errors_allowed == nullptr)
    found("raised the internal-error flag");
#ifdef MORVICK_REPLAY_LEAK_CHECK
  // After each input, as libFuzzer does, so a leak is laid to its input.
  if (__lsan_do_recoverable_leak_check() != 0) found("leaked memory");
#endif
}

// Replays the empty input, then every input of the files and folders
// named in argv[1..argc) through one_input; the exit status of the replay.
int replay_inputs(int argc, char** argv) {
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

  if (internal_errors_allowed != nullptr)
    std::fprintf(stderr, "replay: internal errors allowed: %s\n", internal_errors_allowed());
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

#ifdef MORVICK_REPLAY_TABLE
// The target of the table named so; null when there is none.
const ReplayTarget* find_target(const std::string& name) {
  for (size_t k = 0; k < kReplayTargetCount; ++k) {
    if (name == kReplayTargets[k].name) return &kReplayTargets[k];
  }
  std::fprintf(stderr, "replay: no fuzz target named %s\n", name.c_str());
  return nullptr;
}

// Replays the inputs named in argv[1..argc) through the target, which sees
// argv as on its own.
int replay_target(const ReplayTarget& target, int argc, char** argv) {
  one_input = target.one_input;
  internal_errors_allowed = target.internal_errors_allowed;
  if (target.initialize) target.initialize(&argc, &argv);
  return replay_inputs(argc, argv);
}

// fuzz_replay --corpora <folder> fuzz_<name>...: each target over its
// corpus <folder>/fuzz_<name>, in the working folder ./fuzz_<name>; stops at
// the first target that fails.  Each target's seconds follow its inputs'
// count, for scripts/test-costs.
int replay_corpora(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s --corpora <folder> fuzz_<name>...\n", argv[0]);
    return 1;
  }
  const fs::path corpora(argv[2]);
  std::error_code ec;
  const fs::path work = fs::current_path(ec);
  if (ec) {
    std::fprintf(stderr, "replay: no working folder: %s\n", ec.message().c_str());
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const ReplayTarget* target = find_target(argv[i]);
    if (target == nullptr) return 1;
    std::fprintf(stderr, "replay: target %s\n", argv[i]);
    const fs::path folder = work / argv[i];
    fs::create_directories(folder, ec);
    if (!ec) fs::current_path(folder, ec);
    if (ec) {
      std::fprintf(stderr, "replay: cannot work in %s: %s\n", folder.c_str(), ec.message().c_str());
      return 1;
    }
    // What the previous target left in the process context goes, as at the
    // end of a process of its own.
    if (i > 3) morvick::reset_context();
    std::string corpus = (corpora / argv[i]).string();
    char* target_argv[] = {argv[0], corpus.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    const int status = replay_target(*target, 2, target_argv);
    if (status != 0) return status;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "replay: target %s ran clean in %.2f s\n", argv[i], seconds.count());
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef MORVICK_REPLAY_TABLE
  if (argc >= 2 && std::string(argv[1]) == "--corpora") return replay_corpora(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s fuzz_<name> <file or folder>...\n"
                         "       %s --corpora <folder> fuzz_<name>...\n", argv[0], argv[0]);
    return 1;
  }
  const ReplayTarget* target = find_target(argv[1]);
  if (target == nullptr) return 1;
  // The target sees the program's name and the inputs, as on its own.
  argv[1] = argv[0];
  return replay_target(*target, argc - 1, argv + 1);
#else
  one_input = LLVMFuzzerTestOneInput;
  internal_errors_allowed = MorvickFuzzInternalErrorsAllowed;
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  return replay_inputs(argc, argv);
#endif
}
