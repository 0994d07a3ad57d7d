/*
 * Gathers a run's verbal description as 79-character lines and adds summary lines on how the run
 * is solved. The text comes either from terminal prompts or from a Command-file statement, and
 * both routes collect it in a local list before the shared VERBAL_DESCRIPTION record is touched.
 * That record is then sized, filled and passed to the summary step, which advances its line count.
 * Errors travel through the Status argument, and a routine that finds one returns at once.
 */
#include "solution/verbal_description.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

constexpr int32_t kWidth = static_cast<int32_t>(kDescriptionWidth);

// Gives an empty string on failure, so callers must look at st before using the result. A negative
// count is taken as zero.
std::string digits_of(int32_t value, std::string_view routine, Status& st) {
  std::string text(12, ' ');
  int32_t count = 0;
  QXPITC(value, text, count, st);
  if (trace_failed(st, routine)) return {};
  return text.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

bool is_johansen(std::string_view method) {
  const std::string_view m = sig(method);
  if (m.size() != 8) return false;
  std::string lower(m);
  for (char& c : lower) c = ascii_lower(c);
  return lower == "johansen";
}

// DESC of mmdes lines holding lines, then VBDSCE.
void store_description(const std::vector<std::string>& lines, int32_t mmdes,
                       const SolutionSummary& how, std::string_view routine, Status& st) {
  // The caller must pass mmdes no smaller than lines.size(), since each line is assigned without a
  // check here. NUMDES goes to VBDSCE by reference and so ends up counting the added lines too.
  VERBAL_DESCRIPTION& vd = verbal_description();
  vd.DESC.reset(static_cast<std::size_t>(std::max(mmdes, 1)), kDescriptionWidth);
  vd.MMDES = mmdes;
  vd.NUMDES = 0;
  for (const std::string& line : lines) vd.DESC.assign(static_cast<std::size_t>(vd.NUMDES++), line);
  VBDSCE(vd.MMDES, vd.NUMDES, vd.DESC, how, st);
  trace_failed(st, routine);
}

}  // namespace

void VBDSCE(int32_t mmdes, int32_t& numdes, TextArraySpan desc, const SolutionSummary& how,
            Status& st) {
  constexpr std::string_view kName = "VBDSCE";
  // Later writes index desc by numdes, so the storage must really hold mmdes lines and numdes must
  // not be negative.
  if (desc.size() < static_cast<std::size_t>(std::max(mmdes, 0)) || numdes < 0)
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // With no spare line the method summary is skipped without an error.
  if (numdes < mmdes) {
    std::string line = "[Solution method is " + std::string(sig(fixed(how.method, 80))) + ".";
    if (is_johansen(how.method)) {
      line += "]";
    } else {
      line += " Steps = ";
      // Bounded by both nsim and the steps supplied; a negative nsim gives an empty list.
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(how.nsim, 0)),
                                                   how.steps.size());
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) line += ",";
        line += digits_of(how.steps[i], kName, st);
        if (st.failed()) return;
      }
      // Automatic accuracy takes precedence: the subinterval count is then not shown, whatever its
      // value.
      if (how.automatic_accuracy) {
        line += ". Automatic accuracy.]";
      } else if (how.subintervals == 1) {
        line += ".]";
      } else {
        line += ". " + digits_of(how.subintervals, kName, st) + " subintervals.]";
        if (st.failed()) return;
      }
    }
    // The line is built in 100 characters, of which 79 are kept.
    desc.assign(static_cast<std::size_t>(numdes), fixed(line, 100).substr(0, kDescriptionWidth));
    ++numdes;
  }
  bool cmf = false;
  QXCMDF(cmf, st);
  if (trace_failed(st, kName) || !cmf) return;
  const std::string_view name = sig(qxbas1().cmf_name);
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(KRSLL(qxbas1().cmf_name), 512));
  // Lines needed for the 11 characters of "[CMF file: ", the name and the closing "]", rounded up.
  // A name of 67 characters gives 78 / 79 + 1 = 1 line, filled exactly; one of 68 gives 79 / 79 +
  // 1 = 2.
  const int32_t g = (length + 11) / kWidth + 1;
  // The name goes in whole or not at all. The sum is taken in 64 bits so that it cannot overflow.
  if (int64_t{numdes} + g > mmdes) return;
  std::string text = "[CMF file: " + std::string(name.substr(0, static_cast<std::size_t>(length)));
  text = fixed(text, static_cast<std::size_t>(g) * kDescriptionWidth);
  // "]" right after the last non-blank character; g leaves room for it.
  const std::size_t last = text.find_last_not_of(' ');
  // The text begins with "[", so the search always finds a character.
  text[last + 1] = ']';
  for (int32_t k = 0; k < g; ++k)
    desc.assign(static_cast<std::size_t>(numdes + k),
                std::string_view(text).substr(static_cast<std::size_t>(k) * kDescriptionWidth,
                                              kDescriptionWidth));
  numdes += g;
}

void VBDSC(const SolutionSummary& how, Status& st) {
  constexpr std::string_view kName = "VBDSC";
  bool full = false;
  QXFPRT(full, st);
  if (trace_failed(st, kName)) return;
  QXTO(R"(\n VERBAL DESCRIPTION)", st);
  if (trace_failed(st, kName)) return;
  if (full) {
    QXTO1(R"( Type in the description, one line at a time, and\n%s)",
          "     press RETURN after each line.", 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(  Each line can have at most %i characters.)", "", kWidth, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"( After the last line is typed, press %s)", "RETURN and then type", 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(%t               (followed by RETURN))", "**end", 0, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"( at the beginning of the next line.)", st);
  } else {
    QXTO1(R"( (Type '%t' to end it.))", "**end", 0, st);
  }
  if (trace_failed(st, kName)) return;
  QXTO(" ", st);
  if (trace_failed(st, kName)) return;

  // Padded to the full line width, to match the blank-filled buffer each typed line is read into.
  const std::string end_marker = fixed("**end", kDescriptionWidth);
  std::vector<std::string> lines;
  for (;;) {
    std::string line(kDescriptionWidth, ' ');
    QXINCS(line, st);
    if (trace_failed(st, kName)) return;
    bool at_end = false;
    ICCHEQ(line, end_marker, at_end, st);
    if (trace_failed(st, kName)) return;
    if (at_end) break;
    lines.push_back(std::move(line));
  }
  // Capped one below the largest int32_t so that typed + 1 cannot overflow. The one spare line is
  // used by the method summary, so a typed description gets no Command file name.
  const int32_t typed = static_cast<int32_t>(std::min<std::size_t>(lines.size(), INT32_MAX - 1));
  store_description(lines, typed + 1, how, kName, st);
}

void PLVDCF(QXCM& cm, const SolutionSummary& how, Status& st) {
  constexpr std::string_view kName = "PLVDCF";
  std::string marker_text(1, ' ');
  int32_t marker_length = 0;
  QXBNFC("npch", marker_text, marker_length, st);
  if (trace_failed(st, kName)) return;
  const char marker = marker_text[0];

  // A statement number counted from 1, with 0 meaning none was found. The same lookup is repeated
  // further down to detect a second statement.
  int64_t num = 0;
  CMGNCK("verbal", num, cm, st);
  if (trace_failed(st, kName)) return;
  if (num == 0) {
    QXTO(R"(\n Verbal description missing.)", st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-no verbal description", kName, st);
  }
  std::string word(40, ' ');
  int64_t next = 0;
  CMGNWC(word, num, 1, next, 1, cm, st);
  if (trace_failed(st, kName)) return;
  // The start may be stored negative; its magnitude is the position. Start and end count from 1
  // and are inclusive, so 5 and 10 select six characters from offset 4.
  int64_t s = cm.CMST[static_cast<std::size_t>(num - 1)];
  if (s < 0) s = -s;
  const int64_t e = cm.CMEN[static_cast<std::size_t>(num - 1)];
  const std::string_view text(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
  // "=" stands one blank after the second word, ";" ends the statement.
  const std::size_t equals = static_cast<std::size_t>(next);  // offset next + 1
  if (equals >= text.size() || text[equals] != '=')
    return fail_internal("E-expected =", kName, st);
  // The second test also keeps the length of body from wrapping below zero. For "=;" the body is
  // empty and yields one blank line.
  if (text.back() != ';' || equals + 1 >= text.size())
    return fail_internal("E-expected ;", kName, st);
  const std::string_view body = text.substr(equals + 1, text.size() - equals - 2);

  const int64_t nlines = 1 + std::count(body.begin(), body.end(), marker);
  // Leaves room for the three spare lines added when the description is stored.
  if (nlines > INT32_MAX - 3) return fail_internal("E-CURNUM,MMDES error", kName, st);
  std::vector<std::string> lines(1, std::string());
  for (char c : body) {
    if (c == marker) {
      // Each marker starts a new line, so two in a row leave a blank one. Characters beyond the
      // 79th of a line are dropped, not carried over.
      lines.emplace_back();
    } else if (lines.back().size() < kDescriptionWidth) {
      lines.back().push_back(c);
    }
  }

  // The shared record is filled after this check, so a repeated statement leaves it unchanged.
  CMGNCK("verbal", num, cm, st);
  if (trace_failed(st, kName)) return;
  if (num != 0) {
    QXTO1(R"(\n Found at least two lots of verbal description.\n%s)", "  This is not allowed.", 0,
          st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-Repeated verbal description", kName, st);
  }
  // One spare line takes the method summary and two remain for the Command file name, enough for 2
  // * 79 - 12 = 146 characters; a longer name is left out.
  store_description(lines, static_cast<int32_t>(nlines) + 3, how, kName, st);
  if (st.failed()) return;
  QXTO(R"(\n VERBAL DESCRIPTION IS AS FOLLOWS:\n)", st);
  if (trace_failed(st, kName)) return;
  const VERBAL_DESCRIPTION& vd = verbal_description();
  // NUMDES now includes the summary lines, so they are echoed along with the user's text.
  QXTOAC('t', 0, vd.MMDES, vd.DESC, 1, vd.NUMDES, st);
  trace_failed(st, kName);
}

}  // namespace morvick
