// A fuzz target over a reader with faults planted in it, to show that the
// corpus replay fails when a corpus holds an input that finds a fault.  It
// is not a tests/fuzz/fuzz_*.cpp target: scripts/fuzz must not fuzz it.
//
// The input is a record in the fixed-marker layout: a 4-byte little-endian
// length, the payload, the length again.  The first payload byte names
// what the payload holds; each kind but "T" (plain text) carries a fault
// of a kind the real targets must report:
//   "T" text   read safely: the length is checked against the bytes there
//   "C" copy   the length field is trusted: a record cut short is read past
//              the end of the input (AddressSanitizer)
//   "N" count  a count in the payload is scaled in 32 bits without a check
//              (UndefinedBehaviorSanitizer, signed overflow)
//   "K" check  the target's own check of a result fails (trap)
//   "L" leak   a buffer is dropped without being freed (LeakSanitizer)
//   "I" internal  the reader ends in an internal error that the target
//              does not check (the replay's own check of the flag); built
//              with MORVICK_PLANTED_ALLOWS_INTERNAL_ERRORS the target says
//              its input may end so, and the replay lets it pass
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/status.h"
#include "tests/fuzz/datafile_fuzzing.h"

#ifdef MORVICK_PLANTED_ALLOWS_INTERNAL_ERRORS
MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the planted reader's records stand for a work file")
#endif

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t int_at(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int32_t>(v);
}

// Where the leaked buffer passes through, so the compiler keeps it.
void* volatile g_last_buffer = nullptr;

__attribute__((noinline)) void leak_buffer(std::size_t n) {
  g_last_buffer = std::malloc(n);
  g_last_buffer = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int32_t length = int_at(data);
  if (length < 1) return 0;
  const uint8_t kind = data[4];

  if (kind == 'C') {
    // Planted fault: the payload is copied as long as the field says.
    std::vector<uint8_t> payload(static_cast<std::size_t>(length));
    std::memcpy(payload.data(), data + 4, payload.size());
    return payload[0] == 'C' ? 0 : 1;
  }
  if (static_cast<std::size_t>(length) > size - 4 || size - 4 - length < 4) return 0;
  if (int_at(data + 4 + length) != length) return 0;
  const uint8_t* payload = data + 4;

  switch (kind) {
    case 'N': {
      if (length < 5) return 0;
      // Planted fault: a count read off the input scaled without a check.
      volatile int32_t count = int_at(payload + 1);
      volatile int32_t bytes = count * 1024;
      return bytes > 0 ? 0 : 1;
    }
    case 'K': {
      // Planted fault: a record that says it holds more than it does.
      check(length == 1);
      return 0;
    }
    case 'L':
      // Planted fault: a work buffer is not freed.
      leak_buffer(static_cast<std::size_t>(length) * 16);
      return 0;
    case 'I': {
      // Planted fault: the record is refused as an internal error, and
      // nothing here looks at the flag.
      morvick::fuzzing::fresh_run();
      morvick::Status st;
      morvick::fail_internal("E-Planted record refused", "PLANTED", st);
      return 0;
    }
    default:
      return 0;
  }
}
