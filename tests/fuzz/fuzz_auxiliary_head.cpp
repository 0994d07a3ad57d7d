// Arbitrary bytes as the Auxiliary Statement file: KVRAXS reads its head
// beside a table file of a fixed size.  Nothing may crash; a head read
// without failure holds only counts between 0 and the table file's size,
// and its copies are those counts.  The seeds are heads written by the
// test-side record writer (tools/records/data_statement_records.h): the small
// model and morvick's shape of the tests, one after statement records, one
// of version 61.
#include <cstdint>
#include <string>

#include "cmdfile/auxiliary_files.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {
constexpr int64_t kTableBytes = 3000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile statements;
  static const fuzzing::ScratchFile table;
  static const bool table_written = [] {
    fuzzing::put_bytes(table.path, std::string(static_cast<std::size_t>(kTableBytes), 'x'));
    return true;
  }();
  (void)table_written;
  fuzzing::fresh_run();
  fuzzing::put_bytes(statements.path,
                     std::string_view(reinterpret_cast<const char*>(data), size));
  const int32_t axs = fuzzing::open_input(statements.path, true, false);
  const int32_t axt = fuzzing::open_input(table.path, true, false);

  AuxiliaryHead h;
  bool complementarities = true;
  Status st;
  KVRAXS(axs, 62, axt, h, complementarities, st);
  fuzzing::note(st);
  if (!st.failed()) {
    check(h.version == 62);
    for (int32_t v : {h.NCVC, h.DCVCSTN, h.NBVC, h.DBVCSTN, h.NUMIG, h.DCSRIG, h.DCSMVC, h.NUMIN,
                      h.NUMFM, h.DEqOccInfo, h.DVcOccInfo, h.NUMCS, h.NUMVC, h.NUMEQ, h.NUMFL,
                      h.NUMST, h.NUMSS, h.NUMRD, h.NUMWR, h.NUMDS, h.NVCSTN, h.DEQSTN, h.DCSSTN,
                      h.NUMAS, h.NUMTR, h.NUMCP})
      check(v >= 0 && v <= kTableBytes);
    check(h.model_statements == h.NUMIG && h.assertions_to_check == h.NUMAS);
    check(complementarities == (h.NUMCP != 0));
    check(h.information_file.size() == 512 && h.creation.size() == 40);
  }
  fuzzing::close_input(axs);
  fuzzing::close_input(axt);
  return 0;
}
