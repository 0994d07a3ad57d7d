// Loading the manual-reference tables, and the date text of their dates.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

#ifndef MORVICK_MANUAL_FOLDER
#define MORVICK_MANUAL_FOLDER "/usr/local/share/quorlax"
#endif
#ifndef MORVICK_MANUAL_ARCHIVE
#define MORVICK_MANUAL_ARCHIVE "https://manual-archive.example.org/quorlax"
#endif

namespace morvick {

std::string default_manual_folder() { return MORVICK_MANUAL_FOLDER; }
std::string manual_archive_address() { return MORVICK_MANUAL_ARCHIVE; }

namespace {

constexpr std::string_view kLoader = "QXIQXMANREFS";

// The decimal digits of a non-negative value, as QXPITC writes them.
bool digits_of(int32_t value, std::string& digits, std::string_view name, Status& st) {
  std::string text(12, ' ');
  int32_t count = 0;
  QXPITC(value, text, count, st);
  if (trace_failed(st, name)) return false;
  digits = text.substr(0, static_cast<std::size_t>(count));
  return true;
}

// A date the date text accepts: eight digits, month digits 01 to 12.
bool is_table_date(int32_t date) {
  const int32_t month = date / 100 % 100;
  return date >= 10000000 && date <= 99999999 && month >= 1 && month <= 12;
}

}  // namespace

// The warning for a local manual that cannot be used.  Not counted as a
// warning of the run: the file is the user's, and the run goes on.
void warn_corrupt_local_manual(Status& st) {
  const QXMANREF& m = qxmanref();
  QXTO1(R"(\n %t Corrupt QXMANUAL.HTM file. An error occurred reading)", "%%WARNING.", 0, st);
  if (st.failed()) return;
  const std::size_t len = static_cast<std::size_t>(std::max(m.HTM_FileName_Len, 0));
  QXTO2(R"(    %t.)",
        R"(  To fix this please re-install the manual using the qxmanual.exe install\n  program. You can download the QUORLAX manual from\n    %t.\n)",
        std::string_view(m.HTM_FileName).substr(0, len), manual_archive_address(), 0, 0, st);
}

void QXMANREF_QXIMANREFS(Status& st) {
  QXMANREF& m = qxmanref();
  std::string digits;

  GETNHELPID(m.NManRef);
  if (m.NManRef < 1 || m.NManRef > kManRefCapacity) {
    if (digits_of(m.NManRef, digits, kLoader, st))
      fail_internal("E-Bad NManRef value: " + digits, kLoader, st);
    return;
  }
  GETHELPDATE(m.ManRef_Creation_Date);
  if (m.ManRef_Creation_Date < 20110101 || m.ManRef_Creation_Date > 21110101) {
    if (digits_of(m.ManRef_Creation_Date, digits, kLoader, st))
      fail_internal("E-Bad ManRef_Creation_Date value: " + digits, kLoader, st);
    return;
  }
  // A row count larger than the rows a fill writes leaves the last row NUL.
  const std::size_t last = static_cast<std::size_t>(m.NManRef - 1);
  const auto check_filled = [&](bool filled, std::string_view column) {
    if (filled) return true;
    if (digits_of(m.NManRef, digits, kLoader, st))
      fail_internal("E-" + std::string(column) + "(" + digits + ") is NULL", kLoader, st);
    return false;
  };
  SETMANREF_ID(m.ManRef_ID, m.NManRef);
  if (!check_filled(m.ManRef_ID[last][0] != '\0', "ManRef_ID")) return;
  SETMANREF_SECTIONNO(m.ManRef_SectionNo, m.NManRef);
  if (!check_filled(m.ManRef_SectionNo[last][0] != '\0', "ManRef_SectionNo")) return;
  SETMANREF_TEXT(m.ManRef_Text, m.NManRef);
  if (!check_filled(m.ManRef_Text[last][0] != '\0', "ManRef_Text")) return;

  QXMANREF_QXMRCDPS(m.ManRef_Creation_Date, m.ManRef_Date_PString, m.ManRef_Date_Len, st);
  if (trace_failed(st, kLoader)) return;

  m.HTM_Found = false;
  bool found = false;
  QXMANREF_QXREADHTMMANREFS(found, st);
  if (trace_failed(st, kLoader) || !found) return;
  // The date of a local manual is the user's data: a date the date text
  // cannot show makes the file bad, never an internal error.
  if (!is_table_date(m.HTM_ManRef_Date)) {
    warn_corrupt_local_manual(st);
    trace_failed(st, kLoader);
    return;
  }
  m.HTM_Found = true;
  QXMANREF_QXMRCDPS(m.HTM_ManRef_Date, m.HTM_Date_PString, m.HTM_Date_Len, st);
  trace_failed(st, kLoader);
}

void QXMANREF_QXMRCDPS(int32_t DateInt, std::string& PString, int32_t& length, Status& st) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  constexpr std::string_view kName = "QXMRCDPS";
  std::fill(PString.begin(), PString.end(), ' ');
  if (PString.size() < static_cast<std::size_t>(kMMLenPString)) {
    QXTO("  Date string not long enough", st);
    if (trace_failed(st, kName)) return;
    return fail_internal("E-Length PString must be at least MMLenPString", kName, st);
  }
  std::string digits(10, ' ');
  int32_t count = 0;
  QXPITC(DateInt, digits, count, st);
  if (trace_failed(st, kName)) return;
  if (KRSLL(digits) != 8) return fail_internal("E-DateInt must be exactly 8 digits", kName, st);
  const std::string_view month = std::string_view(digits).substr(4, 2);
  const int32_t m = (month[0] - '0') * 10 + (month[1] - '0');  // QXPITC wrote digits
  if (m < 1 || m > 12)
    return fail_internal("E-Month identifier must be one of 01,...,12", kName, st);
  std::string text = digits.substr(6, 2);
  text += ' ';
  text += kMonths[static_cast<std::size_t>(m - 1)];
  text += ' ';
  text += digits.substr(0, 4);
  fassign(PString, text);
  length = KRSLL(PString);
}

}  // namespace morvick
