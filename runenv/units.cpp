/*
 * Hands out unit numbers from one table held in the program's context and keeps a small record for
 * each. QXUNI2 does the work, steered by an action word; QXUNIT passes most actions on to it with
 * a blank description. The action "new" takes the lowest free entry and "end" frees it, but no
 * file is opened or closed here, so the caller closes its file before "end". The two Header Array
 * routines use the same entries and accept only a unit in use.
 */
#include "runenv/units.h"

#include <cstdio>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

bool is(std::string_view action, std::string_view word) { return fequal(action, word); }

// The table position of a unit number, or -1 when it is not one of 51..290.
int32_t position_of(int32_t unit) {
  // Unit 51 gives position 0 and unit 290 gives 239; 50 and 291 both give -1.
  const int32_t p = unit - UnitTable::kFirst;
  return p >= 0 && p < UnitTable::kCount ? p : -1;
}

}  // namespace

void QXUNI2(std::string_view action, int32_t& unit, std::string& description, Status& st) {
  UnitTable& t = unit_table();
  // Caught ahead of the general test for a leading 'w', which would take the "?" for the digits of
  // a width.
  if (is(action, "w?")) {
    QXTOWE('t', 0, 'x', " QXUNI2 called with invalid action = (w?)");
    fail_internal("E - bad QXUNIT action (w?)", "QXUNI2", st);
    return;
  }
  if (is(action, "begin")) {
    for (UnitTable::Entry& e : t.entries) {
      e.in_use = 0;
      e.temp_copy = '?';
    }
    return;
  }
  if (is(action, "new")) {
    for (int32_t p = 0; p < UnitTable::kCount; ++p) {
      UnitTable::Entry& e = t.entries[static_cast<std::size_t>(p)];
      if (e.in_use != 0) continue;
      e.in_use = 1;
      e.width = 80;
      const std::string d = fixed(description, e.description.size());
      d.copy(e.description.data(), e.description.size());
      e.temp_copy = 'n';
      e.header_array = false;
      unit = p + UnitTable::kFirst;
      return;
    }
    st.set("E - No unit numbers left");
    return;
  }
  // These actions work on an existing entry, so the word is checked first and then the unit,
  // before the table is touched. The earlier actions need no valid unit on entry.
  const bool known = is(action, "end") || (!action.empty() && action[0] == 'w') ||
                     is(action, "desc") || is(action, "tempcopy") || is(action, "nottempc") ||
                     is(action, "tempc?");
  if (!known) {
    st.set(std::string("E - Unexpected Action - ") + std::string(action));
    return;
  }
  const int32_t p = position_of(unit);
  if (p < 0) {
    st.set("E - LUNIT does not exist");
    return;
  }
  UnitTable::Entry& e = t.entries[static_cast<std::size_t>(p)];
  const std::string_view desc(e.description.data(), e.description.size());
  if (is(action, "end")) {
    e.in_use = 0;
    e.temp_copy = '?';
    e.header_array = false;
  } else if (is(action, "width")) {
    // The answer replaces the unit number in unit, so a caller that still needs the number must
    // keep a copy. This branch has to come before the one for a leading 'w', which would read
    // "idth" as digits.
    unit = e.width;
  } else if (action[0] == 'w') {
    // The digits after the 'w', up to the word's significant length.
    const std::string_view digits = sig(action).substr(1);
    int32_t width = 0;
    QXCHTI(digits, width, st);
    if (trace_failed(st, "QXUNI2")) return;
    // "w132" stores 132, while "w1500" stores 999.
    e.width = width > 999 ? 999 : width;
  } else if (is(action, "desc")) {
    fassign(description, desc);
  } else if (is(action, "tempcopy")) {
    e.temp_copy = 'y';
  } else if (is(action, "nottempc")) {
    e.temp_copy = 'n';
  } else {  // "tempc?"
    // A free entry holds '?', so asking about a unit that was never handed out or was given back
    // ends in this error.
    if (e.temp_copy != 'y' && e.temp_copy != 'n') {
      char line[80];
      std::snprintf(line, sizeof line, "QXUNI2. ACTION=tempc?. UNIT=%6d. UNDESC=", unit);
      QXTOWE('t', 0, 'x', " ");
      QXTOWE('t', 0, 'x', std::string(line) + std::string(desc));
      fail_internal(std::string("E-Unexpected value \"") + e.temp_copy +
                         "\" in IsTempCopyOpen array",
                     "QXUNI2", st);
      return;
    }
    fassign(description, std::string_view(&e.temp_copy, 1));
  }
}

void QXUNIT(std::string_view action, int32_t& unit, Status& st) {
  // "desc" and "tempc?" answer through the description, which is a local here, so their answers
  // would be lost.
  if (is(action, "desc") || is(action, "tempcopy") || is(action, "nottempc") ||
      is(action, "tempc?")) {
    fail_internal(std::string("E-Unexpected ACTION:") + std::string(action), "QXUNIT", st);
    return;
  }
  // A unit taken by "new" through this routine is therefore recorded with six blanks as its
  // description.
  std::string description(6, ' ');
  QXUNI2(action, unit, description, st);
  if (trace_failed(st, "QXUNIT")) return;
}

// A free unit is refused because "new" clears the flag, so a value set before the unit is handed
// out would not last.
void QXBAS1_SETQXISHAFILE(int32_t unit, bool flag, Status& st) {
  const int32_t p = position_of(unit);
  if (p < 0 || unit_table().entries[static_cast<std::size_t>(p)].in_use == 0) {
    fail_internal("E-Unit not allocated", "SetQXIsHAFile", st);
    return;
  }
  unit_table().entries[static_cast<std::size_t>(p)].header_array = flag;
}

// On failure flag keeps the value it had, so st must be looked at before flag is used.
void QXBAS1_GETQXISHAFILE(int32_t unit, bool& flag, Status& st) {
  const int32_t p = position_of(unit);
  if (p < 0 || unit_table().entries[static_cast<std::size_t>(p)].in_use == 0) {
    fail_internal("E-Unit not allocated", "GetQXISHAFile", st);
    return;
  }
  flag = unit_table().entries[static_cast<std::size_t>(p)].header_array;
}

}  // namespace morvick
