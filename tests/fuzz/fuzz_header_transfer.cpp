// Arbitrary bytes as a Header Array file from which QXTRHD copies a header
// to a new file: the first byte chooses the unit's Header Array flag, the
// sparse option, and a short or a long header; the next four are the
// header; the rest is the file.  No crash, no allocation the file's bytes
// do not back (the sparse option on), and every work array freed on every
// path.
#include <cstdint>
#include <string>

#include "datafiles/header_transfer.h"
#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  static const fuzzing::ScratchFile target;
  if (size < 5) return 0;
  const bool flagged = (data[0] & 1) != 0;
  const bool sparse = (data[0] & 2) == 0;
  std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  if ((data[0] & 4) != 0) header.resize(40, ' ');
  fuzzing::text_run(true);
  qxbas1().sparse_write = sparse;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));
  const int32_t source = fuzzing::open_input(scratch.path, true, flagged);
  int32_t to = fuzzing::open_output(target.path, true);
  Status st;
  QXTRHD(header, source, to, st);
  check(!qxcwk().allocated && !qxrwk().allocated && !qxiwk().allocated);
  fuzzing::close_input(source);
  io::close(to);
  Status sc;
  QXUNIT("end", to, sc);
  return 0;
}
