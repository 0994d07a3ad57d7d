// Feeds arbitrary bytes to the program as the local manual qxmanual.htm,
// loads the manual-reference tables and resolves every id of the built-in
// table at the settings of both entry operations.  Whatever the file
// holds, no reference may fail or raise the internal-error flag: the local
// manual is the user's file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "help/manual_refs.h"
#include "runenv/context.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;

class QuietTerminal final : public Terminal {
 public:
  bool write_line(std::string_view) override { return true; }
  int read_line(std::string& line) override {
    line.clear();
    return -1;
  }
};

// The folder that holds the manual; made once for the fuzzing process, in
// its scratch folder (removed when the process ends).
const std::filesystem::path& manual_folder() {
  static const std::filesystem::path folder = fuzzing::scratch_subfolder("manual-");
  return folder;
}

void require(bool ok, const Status& st) {
  if (ok && !st.failed() && qxbas1().internal_error == 0) return;
  std::fprintf(stderr, "failed: %.*s\n", static_cast<int>(st.text().size()), st.text().data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietTerminal quiet;
  set_terminal(&quiet);
  reset_context();
  qxrcon(run_control::output_state) = 'n';  // messages to the terminal only, as after start-up
  const std::filesystem::path file = manual_folder() / "qxmanual.htm";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ::setenv("QXDIR", manual_folder().c_str(), 1);
  qxmanref().manual_folder.clear();

  Status st;
  QXMANREF_QXIMANREFS(st);
  require(true, st);
  QXMANREF& m = qxmanref();
  std::string section(12, ' '), title(70, ' ');
  std::string line1(99, ' '), line2(99, ' ');
  for (int32_t r = 1; r <= m.NManRef; ++r) {
    const std::string id(manref_row(m.ManRef_ID, r));
    bool has_notes = false;
    QXMANREF_QXWHICHMANREF(id, section, title, has_notes, kManRefNotes, m.notes, st);
    require(true, st);
    const struct {
      int32_t max_length, indent1, indent2;
    } settings[] = {{79, 2, 3}, {67, 11, 12}};
    for (const auto& s : settings) {
      int32_t len1 = 0, len2 = 0;
      bool two = false;
      QXMANREF_QXFMTMRTTS(id, section, title, m.ShowTopicID, s.max_length, s.indent1, line1,
                          len1, s.indent2, line2, len2, two, st);
      require(len1 <= s.max_length && len2 <= s.max_length, st);
    }
  }
  fuzzing::reset_after_input();
  return 0;
}
