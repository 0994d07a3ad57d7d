/*
 * Feeds the lexer single characters, from the stored Command file text or from the current line of
 * a model file, and builds the small token tests of the statement checkers on top. Both sources
 * move the same read position in the checking context, so saving and restoring that structure is
 * what lets tokens be read twice.
 */
#include "extra/statement_reading.h"

#include <string>

#include "extra/checking_context.h"
#include "extra/compiler_stubs.h"
#include "extra/lexer.h"
#include "extra/semantic_errors.h"
#include "runenv/error_reports.h"
#include "tables/stores.h"

namespace morvick {

void KRSGNC(int32_t, bool& end_text, bool& end_line, char& ch, Status& st) {
  end_text = false;
  end_line = false;
  ExtraChecking& x = extra_checking();
  ReadPosition& r = x.read;
  if (x.command_file_flag != 0) {
    const QXCM& cm = qxcm();
    const int64_t end = x.statement.end;
    // RDCPOS counts the characters already handed out: at 4 with end 10 it becomes 5, and index 4,
    // the fifth character, is returned. A position or end outside the stored text gives end of
    // text instead of an outside read.
    if (r.RDCPOS < end && r.RDCPOS >= 0 && end <= static_cast<int64_t>(cm.CMCH.size())) {
      ++r.RDCPOS;
      ch = cm.CMCH[static_cast<std::size_t>(r.RDCPOS - 1)];
    } else {
      ch = ' ';
      end_text = true;
    }
    return;
  }
  // Line mode: the characters of the line, one blank at its end, then the
  // next line of the model file.
  if (r.RDCPOS >= 0 && r.RDCPOS < r.line_length) {
    ++r.RDCPOS;
    ch = r.line_buffer[static_cast<std::size_t>(r.RDCPOS - 1)];
  } else if (r.RDCPOS == r.line_length) {
    // For a line of 5 characters, the call at RDCPOS 5 gives this blank and moves to 6, and the
    // call at 6 fetches a line. The blank keeps the last word of one line apart from the first of
    // the next.
    ++r.RDCPOS;
    ch = ' ';
    end_line = true;
  } else if (r.RDCPOS == r.line_length + 1) {
    KRSGNL(st);
    if (trace_failed(st, "KRSGNC")) return;
  } else {
    fail_checking("E-Unexpected value of RDCPOS", "KRSGNC", st);
  }
}

bool is_name(std::string_view token, char cls, std::string_view word, Status& st) {
  if (cls != 'n') return false;
  bool equal = false;
  ICCHEQ(token, word, equal, st);
  return equal;
}

void KRSXW(std::string_view token, char cls, int64_t position, std::string_view keyword,
           int32_t& not_found, Status& st) {
  // Set before the comparison, so that a failed comparison also leaves 1.
  not_found = 1;
  if (cls == 'n') {
    bool equal = false;
    ICCHEQ(token, keyword, equal, st);
    if (trace_failed(st, "KRSXW")) return;
    if (equal) {
      not_found = 0;
      return;
    }
  }
  error_at(/*semantic=*/false, position, {.piece1 = R"( Expecting '%s'.)", .text1 = keyword}, st);
  trace_failed(st, "KRSXW");
}

void KRSIQ(int32_t NMCHRQ, int32_t& bad, int32_t& found, Status& st) {
  bad = 0;
  found = 0;
  if (NMCHRQ < 1 || NMCHRQ > 3) return fail_checking("E-Unexpected value of NMCHRQ", "KRSIQ", st);
  std::string text(kTokenWidth, ' ');
  for (int32_t step = 1; step <= NMCHRQ; ++step) {
    char cls = ' ';
    int64_t position = 0;
    int32_t length = 0;
    KRSNT2(0, cls, position, text, length, st);
    if (trace_failed(st, "KRSIQ")) return;
    // Class 'f' leaves bad and found both 0, the same answer as a token that does not match.
    if (cls == 'f') return;
    if (cls == 'e') {
      bad = 1;
      return;
    }
    const std::string_view token(text.data(), static_cast<std::size_t>(length));
    // A mismatch has already used up its token: for "(x" with NMCHRQ 3 two tokens are gone, so a
    // caller that needs them again must call KRSSRP first.
    if (step == 1) {
      if (cls != 'o' || token != "(") return;
    } else if (step == 2) {
      bool equal = false;
      if (cls == 'n') ICCHEQ(token, "ALL", equal, st);
      if (trace_failed(st, "KRSIQ")) return;
      if (!equal) return;
    } else {
      if (cls != 'o' || token != ",") return;
    }
  }
  found = 1;
}

void KRSSRP(Status&) {
  ExtraChecking& x = extra_checking();
  x.saved = x.read;
  x.saved_valid = true;
}

void KRSRRP(Status& st) {
  ExtraChecking& x = extra_checking();
  if (!x.saved_valid) return fail_checking("E-values not stored", "KRSRRP", st);
  x.read = x.saved;
  // A second restore without a new save then fails instead of going back to an old place.
  x.saved_valid = false;
}

}  // namespace morvick
