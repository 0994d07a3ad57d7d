// The text of a manual reference, and the two entry operations that print
// it (MANREFTT) or hand it to a help text (MANREFR2L).
#include "help/manual_refs.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// The longest line of a reference written without the lookup.
constexpr int32_t kDefaultMaxLL = 79;
// The closing text of a reference: quotation mark, full stop, bracket.
constexpr std::string_view kClose = "\".]";

std::string blanks(int32_t n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Characters a to b (1-based, inclusive) of text; empty when b < a.
std::string_view part(std::string_view text, int32_t a, int32_t b) {
  a = std::max(a, 1);
  b = std::min<int32_t>(b, static_cast<int32_t>(text.size()));
  if (b < a) return {};
  return text.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

// Line 2 longer than C ends at column C - 1 with three full stops and the
// closing text; columns after C are blank.
void cut_line(std::string& line, int32_t C) {
  const std::string tail = "..." + std::string(kClose) + " ";
  line.replace(static_cast<std::size_t>(C - 7), tail.size(), tail);
  std::fill(line.begin() + C, line.end(), ' ');
}

// Loads the tables at the first reference of the run, then chooses the
// section number, title and note lines for RefID.  False after a failure,
// with the trace line of the entry operation `name`.
bool load_and_choose(std::string_view RefID, std::string& section, std::string& title,
                     bool& has_notes, std::string_view name, Status& st) {
  QXMANREF& m = qxmanref();
  if (!m.ManRefTablesLoaded) {
    QXMANREF_QXIMANREFS(st);
    if (trace_failed(st, name)) return false;
    m.ManRefTablesLoaded = true;
  }
  QXMANREF_QXWHICHMANREF(RefID, section, title, has_notes, kManRefNotes, m.notes, st);
  return !trace_failed(st, name);
}

}  // namespace

void QXMANREF_QXFMTMRTTS(std::string_view RefID, std::string_view SectionNo,
                         std::string_view Title, bool ShowTopicID, int32_t ReqMaxLL,
                         int32_t Indent1, std::string& ManRefMess1, int32_t& lenManRefMess1,
                         int32_t Indent2, std::string& ManRefMess2, int32_t& lenManRefMess2,
                         bool& TwoLines, Status& st) {
  constexpr std::string_view kName = "QXFMTMRTTS";
  if (ReqMaxLL != 0 && (ReqMaxLL < 48 || ReqMaxLL > 79)) {
    QXTO1("QXFMTMRTTS: ReqMaxLL=%i", "", ReqMaxLL, st);
    if (trace_failed(st, kName)) return;
    return fail_internal("E-ReqMaxLL out of allowed range", kName, st);
  }
  const int32_t C = ReqMaxLL == 0 ? 79 : ReqMaxLL;
  TwoLines = false;
  std::fill(ManRefMess1.begin(), ManRefMess1.end(), ' ');
  std::fill(ManRefMess2.begin(), ManRefMess2.end(), ' ');
  lenManRefMess1 = 0;
  lenManRefMess2 = 0;
  if (ManRefMess1.size() < static_cast<std::size_t>(C) ||
      ManRefMess2.size() < static_cast<std::size_t>(C))
    return fail_internal("E-length of ManRefMess1/2 too small", kName, st);

  const std::string_view number = part(SectionNo, 1, KRSLL(SectionNo));
  const int32_t t = KRSLL(Title);
  const std::string_view id = part(RefID, 1, std::min(KRSLL(RefID), 21));
  const std::string word = number.find('.') != std::string_view::npos ? "Section" : "Chapter";
  const std::string prefix = blanks(Indent1) + "[See " + word + " " + std::string(number) +
                             " of the QUORLAX Manual, \"";
  const int32_t p = static_cast<int32_t>(prefix.size());
  const std::string topic = ShowTopicID ? "[TopicID:" + std::string(id) + "]" : "";
  const int32_t k = static_cast<int32_t>(topic.size());
  const std::string title(part(Title, 1, t));
  const auto title_part = [&](int32_t a, int32_t b) { return std::string(part(Title, a, b)); };

  // The last blank within the part of the title that fits on line 1.
  int32_t B = 0;
  for (int32_t j = std::min(t, C - p); j >= 1; --j)
    if (Title[static_cast<std::size_t>(j - 1)] == ' ') {
      B = j;
      break;
    }

  std::string line1, line2;
  bool cut = false;
  if (p + t + 3 + k <= C) {
    line1 = prefix + title + std::string(kClose) + topic;
  } else if (ShowTopicID && p + t + 3 <= C) {
    line1 = prefix + title + std::string(kClose);
    line2 = blanks(Indent1) + topic;
  } else if (B == 0) {
    // No blank to break at: the whole title goes to line 2.  Without the
    // topic id line 1 ends with "Manual".
    line1 = prefix.substr(0, static_cast<std::size_t>(ShowTopicID ? p - 1 : p - 3));
    line2 = blanks(Indent2) + "\"" + title + std::string(kClose);
    if (ShowTopicID && Indent2 + t + 4 + k <= C) line2 += topic;
    cut = Indent2 + t + 4 > C;
  } else if (ShowTopicID && Indent2 + (t - B) + 3 + k <= C) {
    line1 = prefix + title_part(1, B - 1);
    line2 = blanks(Indent2) + title_part(B + 1, t) + std::string(kClose) + topic;
  } else if (ShowTopicID && Indent2 + (t - (C - p)) + 3 + k <= C) {
    // Line 1 is exactly C long; the title breaks inside a word.
    line1 = prefix + title_part(1, C - p);
    line2 = blanks(Indent2) + title_part(C - p + 1, t) + std::string(kClose) + topic;
  } else {
    line1 = prefix + title_part(1, B - 1);
    line2 = blanks(Indent2) + title_part(B + 1, t) + std::string(kClose);
    cut = Indent2 + (t - B) + 3 > C;
  }
  TwoLines = !line2.empty();
  fassign(ManRefMess1, line1);
  fassign(ManRefMess2, line2);
  if (cut) cut_line(ManRefMess2, C);

  lenManRefMess1 = KRSLL(ManRefMess1);
  lenManRefMess2 = KRSLL(ManRefMess2);
  if (lenManRefMess1 > C || lenManRefMess2 > C) {
    QXTO1(R"(lenManRefMess1=%i\nManRefMess1=%t)", ManRefMess1, lenManRefMess1, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(lenManRefMess2=%i\nManRefMess2=%t)", ManRefMess2, lenManRefMess2, st);
    if (trace_failed(st, kName)) return;
    return fail_internal("E-lenManReffMess1/2 too big, something went wrong", kName, st);
  }
}

void QXMANREF_MANREFTT(std::string_view RefID, std::string_view OldManRef, Status& st) {
  constexpr std::string_view kName = "MANREFTT";
  QXMANREF& m = qxmanref();
  std::fill(m.tt_line1.begin(), m.tt_line1.end(), ' ');
  std::fill(m.tt_line2.begin(), m.tt_line2.end(), ' ');
  bool two_lines = false;
  int32_t len1 = 0, len2 = 0;

  if (!m.USE_QXMANREF) {
    if (KRSLL(OldManRef) > kDefaultMaxLL)
      return fail_internal("E-Old manual reference string too long", kName, st);
    fassign(m.tt_line1, "  " + std::string(sig(OldManRef)));
    QXTO1("%t", sig(m.tt_line1), 0, st);
    trace_failed(st, kName);
    return;
  }
  std::string section(12, ' '), title(70, ' ');
  bool has_notes = false;
  if (!load_and_choose(RefID, section, title, has_notes, kName, st)) return;
  QXMANREF_QXFMTMRTTS(RefID, section, title, m.ShowTopicID, 79, 2, m.tt_line1, len1, 3,
                      m.tt_line2, len2, two_lines, st);
  if (trace_failed(st, kName)) return;

  QXTO1("%t", std::string_view(m.tt_line1).substr(0, static_cast<std::size_t>(len1)), 0, st);
  if (trace_failed(st, kName)) return;
  if (two_lines) {
    QXTO1("%t", std::string_view(m.tt_line2).substr(0, static_cast<std::size_t>(len2)), 0, st);
    if (trace_failed(st, kName)) return;
  }
  if (!has_notes) return;
  for (std::size_t i = 0; i < m.notes.size(); ++i) {
    const std::string_view note = m.notes[i];
    if (all_blank(note)) continue;
    QXTO1("%t", note, 0, st);
    if (trace_failed(st, kName)) return;
  }
}

void QXMANREF_MANREFR2L(std::string_view RefID, std::string_view OldManRef, int32_t ReqMaxLL,
                        int32_t Indent1, std::string& ManRefMess1, int32_t& lenManRefMess1,
                        int32_t Indent2, std::string& ManRefMess2, int32_t& lenManRefMess2,
                        Status& st) {
  constexpr std::string_view kName = "MANREFR2L";
  QXMANREF& m = qxmanref();
  std::fill(ManRefMess1.begin(), ManRefMess1.end(), ' ');
  std::fill(ManRefMess2.begin(), ManRefMess2.end(), ' ');
  lenManRefMess1 = 0;
  lenManRefMess2 = 0;

  if (!m.USE_QXMANREF) {
    if (Indent1 + KRSLL(OldManRef) > kDefaultMaxLL)
      return fail_internal("E-Old manual ref string longer than defaultMaxLL", kName, st);
    fassign(ManRefMess1, blanks(Indent1) + std::string(OldManRef));
    lenManRefMess1 = KRSLL(ManRefMess1);
    lenManRefMess2 = KRSLL(ManRefMess2);
    return;
  }
  std::string section(12, ' '), title(70, ' ');
  bool has_notes = false;  // the notes are dropped
  if (!load_and_choose(RefID, section, title, has_notes, kName, st)) return;
  bool two_lines = false;
  QXMANREF_QXFMTMRTTS(RefID, section, title, m.ShowTopicID, ReqMaxLL, Indent1, ManRefMess1,
                      lenManRefMess1, Indent2, ManRefMess2, lenManRefMess2, two_lines, st);
  trace_failed(st, kName);
}

}  // namespace morvick
