// The local manual qxmanual.htm: where it is looked for, and the reader of
// its table of reference ids.
#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "help/manual_refs.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr std::string_view kReader = "QXReadHTMManRefs";
constexpr std::string_view kManualName = "qxmanual.htm";
// Characters of a local-manual line that are read; the rest is skipped.
constexpr std::size_t kLineLength = 200;

// One field of the count line: blanks count for nothing, an all-blank
// field is 0, an optional sign comes before the digits; anything else (a
// sign without digits, a tab, a letter) makes the line unreadable.
bool count_field(std::string_view line, std::size_t first, std::size_t last, int32_t& value) {
  std::string kept;
  for (std::size_t i = first; i <= last && i <= line.size(); ++i)
    if (line[i - 1] != ' ') kept += line[i - 1];
  value = 0;
  if (kept.empty()) return true;
  std::size_t i = 0;
  const bool negative = kept[0] == '-';
  if (kept[0] == '+' || kept[0] == '-') i = 1;
  if (i == kept.size()) return false;
  for (; i < kept.size(); ++i) {
    if (kept[i] < '0' || kept[i] > '9') return false;
    value = value * 10 + (kept[i] - '0');  // at most 8 digits: no overflow
  }
  if (negative) value = -value;
  return true;
}

// Reads the table of the local manual open on unit; false when the file
// is bad.  Nothing past the line after the last row is read.
bool read_manual_table(int32_t unit, QXMANREF& m) {
  std::array<char, kLineLength> buffer;
  std::fill(buffer.begin(), buffer.end(), ' ');
  const std::string_view line(buffer.data(), buffer.size());
  auto next_line = [&]() { return io::read_line(unit, std::span<char>(buffer)) == 0; };

  do {
    if (!next_line()) return false;
  } while (line.find("BeginHelpIDs") == std::string_view::npos);

  if (!next_line()) return false;
  int32_t count = 0, date = 0;
  if (!count_field(line, 1, 4, count) || !count_field(line, 7, 14, date) ||
      !count_field(line, 17, 18, m.HTM_Extra[0]) || !count_field(line, 21, 22, m.HTM_Extra[1]) ||
      !count_field(line, 25, 26, m.HTM_Extra[2]))
    return false;
  // A negative count would make an empty table look complete.
  if (count < 0 || count > kManRefCapacity) return false;
  m.NHTM_ManRef = count;
  m.HTM_ManRef_Date = date;

  for (int32_t k = 1; k <= count; ++k) {
    if (!next_line()) return false;
    const int32_t len = KRSLL(line);
    if (len < 33) return false;
    const std::size_t title_end = static_cast<std::size_t>(std::min(len, 102));
    std::copy_n(buffer.data(), 20, m.HTM_ManRef_ID[k - 1].data());
    std::copy_n(buffer.data() + 20, 12, m.HTM_ManRef_SectionNo[k - 1].data());
    auto& title = m.HTM_ManRef_Text[k - 1];
    std::fill(title.begin(), title.end(), ' ');
    std::copy(buffer.data() + 32, buffer.data() + title_end, title.data());
  }

  if (!next_line()) return false;
  return line.find("EndHelpIDs") != std::string_view::npos;
}

// Tries the local manual in one folder: opened is true when it opened on
// unit.  A folder too long for the name, a name that is not a regular
// file (a folder, a FIFO, a dangling link) or a file that does not open is
// simply not there.
void open_manual_in(std::string_view folder, int32_t unit, QXMANREF& m, bool& opened,
                    Status& st) {
  opened = false;
  if (folder.size() + 1 + kManualName.size() > m.HTM_FileName.size()) return;
  std::string full(m.HTM_FileName.size(), ' ');
  QXFLFN(folder, kManualName, full, st);
  if (trace_failed(st, kReader)) return;
  m.HTM_FileName = full;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::string(sig(full)), ec)) return;
  bool done = false, exists = false;
  QXJOBS_QXFILEEXISTS(full, done, exists, st);
  if (trace_failed(st, kReader) || !exists) return;
  int32_t width_used = 0;
  OPSEQ(unit, full, "old", "formatted", 0, width_used, opened, st);
  if (trace_failed(st, kReader)) opened = false;
}

}  // namespace

void QXMANREF_QXREADHTMMANREFS(bool& found, Status& st) {
  QXMANREF& m = qxmanref();
  found = false;
  int32_t unit = 0;
  std::string description = "MREFUN";
  QXUNI2("new", unit, description, st);
  if (trace_failed(st, kReader)) return;

  // The unit goes back to the table in every outcome.
  const auto give_back_unit = [&]() {
    Status end_st;
    QXUNIT("end", unit, end_st);
    if (!st.failed()) st = end_st;
  };

  // First the installation folder, then the folder fixed at build time.
  bool opened = false;
  std::string folder(512, ' ');
  int32_t folder_len = 0;
  GETQXDIR(folder, folder_len, st);
  if (trace_failed(st, kReader)) return give_back_unit();
  const std::string_view install =
      sig(std::string_view(folder).substr(0, static_cast<std::size_t>(std::max(folder_len, 0))));
  if (!all_blank(install)) {
    open_manual_in(install, unit, m, opened, st);
    if (st.failed()) return give_back_unit();
  }
  if (!opened && !m.manual_folder.empty()) {
    open_manual_in(m.manual_folder, unit, m, opened, st);
    if (st.failed()) return give_back_unit();
  }
  if (!opened) return give_back_unit();

  m.HTM_FileName_Len = KRSLL(m.HTM_FileName);
  if (read_manual_table(unit, m)) {
    found = true;
  } else {
    warn_corrupt_local_manual(st);
    trace_failed(st, kReader);
  }
  Status close_st;
  CLSEQ(unit, "keep", close_st);
  if (!st.failed()) st = close_st;
  trace_failed(close_st, kReader);
  give_back_unit();
}

}  // namespace morvick
