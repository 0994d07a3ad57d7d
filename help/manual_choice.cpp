// Choosing the section number and title to cite for a reference id, and
// the note lines that qualify them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

constexpr std::string_view kWhich = "QXWhichManRef";

// The first of rows 1..count whose id equals RefID as a 20-character text
// (blank padded, case counting); 0 when none does.  An id with a
// non-blank character past the 20th equals no row.
int32_t find_row(const ManRefIdColumn& ids, int32_t count, std::string_view RefID) {
  if (KRSLL(RefID) > 20) return 0;
  // The 20 characters as two 8-byte words and a 4-byte one.
  struct Id {
    uint64_t a, b;
    uint32_t c;
    bool operator==(const Id&) const = default;
  };
  const auto id_of = [](const char* p) {
    Id id;
    std::memcpy(&id.a, p, 8);
    std::memcpy(&id.b, p + 8, 8);
    std::memcpy(&id.c, p + 16, 4);
    return id;
  };
  const Id key = id_of(fixed(RefID, 20).data());
  count = std::clamp(count, 0, kManRefCapacity);
  for (int32_t r = 1; r <= count; ++r)
    if (id_of(ids[static_cast<std::size_t>(r - 1)].data()) == key) return r;
  return 0;
}

// A date text or file name up to its length.
std::string_view cut(std::string_view text, int32_t length) {
  return text.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(length, 0, text.size())));
}

}  // namespace

void QXMANREF_QXFINDMANREFID(std::string_view RefID, int32_t& row, Status& st) {
  const QXMANREF& m = qxmanref();
  row = find_row(m.ManRef_ID, m.NManRef, RefID);
  if (row == 0) {
    fail_internal("E-ManRef identifier not found:" + std::string(RefID), "QXFindManRefID", st);
  }
}

void QXMANREF_QXFINDHTMMANREFID(std::string_view RefID, int32_t& row, Status&) {
  const QXMANREF& m = qxmanref();
  row = find_row(m.HTM_ManRef_ID, m.NHTM_ManRef, RefID);
}

void QXMANREF_QXWHICHMANREF(std::string_view RefID, std::string& SectionNo, std::string& Title,
                            bool& HasNotes, int32_t NNotes, TextArray& Notes, Status& st) {
  const QXMANREF& m = qxmanref();
  if (!m.USE_QXMANREF) {
    return fail_internal("E-USE_QXMANREF is FALSE", kWhich, st);
  }
  HasNotes = false;
  const std::size_t notes = std::min(static_cast<std::size_t>(std::max(NNotes, 0)), Notes.size());
  for (std::size_t k = 0; k < notes; ++k) Notes.assign(k, "");
  const auto note = [&](std::size_t line, const std::string& text) {
    if (line <= notes) Notes.assign(line - 1, text);
  };

  int32_t r = 0;
  QXMANREF_QXFINDMANREFID(RefID, r, st);
  if (trace_failed(st, kWhich)) return;
  const auto cite_built_in = [&]() {
    fassign(SectionNo, manref_row(m.ManRef_SectionNo, r));
    fassign(Title, manref_row(m.ManRef_Text, r));
  };
  const std::string built_in_date(cut(m.ManRef_Date_PString, m.ManRef_Date_Len));
  const std::string archive = manual_archive_address();
  const std::string first_note =
      "  The reference given above is for the version of QXMANUAL.HTM dated";

  if (!m.HTM_Found) {
    cite_built_in();
    note(1, first_note);
    note(2, "  " + built_in_date + ". A local copy of QXMANUAL.HTM was not found. Download");
    note(3, "  the appropriate version at:");
    note(4, "    " + archive + ".");
    HasNotes = true;
    return;
  }
  if (m.HTM_ManRef_Date == m.ManRef_Creation_Date) {
    // Two tables of one date are the same table, row for row.  Should the
    // local one lack row r, or hold another id there, the built-in row is
    // cited, without notes.
    if (r <= m.NHTM_ManRef && fequal(manref_row(m.HTM_ManRef_ID, r), RefID)) {
      fassign(SectionNo, manref_row(m.HTM_ManRef_SectionNo, r));
      fassign(Title, manref_row(m.HTM_ManRef_Text, r));
    } else {
      cite_built_in();
    }
    return;
  }
  int32_t h = 0;
  QXMANREF_QXFINDHTMMANREFID(RefID, h, st);
  if (trace_failed(st, kWhich)) return;
  bool same_title = false;
  if (h > 0) {
    ICCEQ2(manref_row(m.ManRef_Text, r), manref_row(m.HTM_ManRef_Text, h), same_title, st);
    if (trace_failed(st, kWhich)) return;
  }
  if (same_title) {
    fassign(SectionNo, manref_row(m.HTM_ManRef_SectionNo, h));
    fassign(Title, manref_row(m.ManRef_Text, r));
    return;
  }
  cite_built_in();
  note(1, first_note);
  note(2, "  " + built_in_date + ". The local file");
  note(3, "    " + std::string(cut(m.HTM_FileName, m.HTM_FileName_Len)));
  note(4, "  is dated " + std::string(cut(m.HTM_Date_PString, m.HTM_Date_Len)) +
              " and may be significantly different at the");
  note(5, "  given reference. Download the appropriate version at:");
  note(6, "    " + archive + ".");
  HasNotes = true;
}

}  // namespace morvick
