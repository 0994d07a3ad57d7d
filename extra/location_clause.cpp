#include "extra/location_clause.h"

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// A semantic (or syntax) error at the token, then its line.
void refuse_at(bool syntax, int64_t position, std::string_view line, std::string_view text,
               Status& st) {
  error_at(!syntax, position, st);
  if (st.failed()) return;
  explain(line, "", text, 0, st);
}

// The header codes of the transfers of all unread and all unwritten headers.
bool is_transfer_code(std::string_view header) { return header == " % r" || header == " % w"; }

bool is_name(std::string_view token, char cls, std::string_view word, Status& st) {
  if (cls != 'n') return false;
  bool equal = false;
  ICCHEQ(token, word, equal, st);
  return equal;
}

}  // namespace

void KRSLOC(char& kind, int32_t& state, std::string_view token, char cls, int64_t position,
            bool ha_required, Location& where, bool& complete, bool& wrong, bool& used,
            Status& st) {
  const bool all_sets = kind == 'S';
  if (all_sets) kind = 'w';
  if (kind != 'r' && kind != 'w' && kind != 'W')
    return fail_checking("E-Unexpected type", "KRSLOC", st);
  complete = false;
  wrong = true;
  used = true;
  const ExtraChecking& x = extra_checking();
  const ZXINC5& z = zxinc5();
  const auto form = [&](int32_t file) { return z.FLFM[at(file)]; };
  switch (state) {
    case 1: {
      where = Location{};
      int32_t not_found = 1;
      KRSXW(token, cls, position, kind == 'r' ? "FROM" : "TO", not_found, st);
      if (trace_failed(st, "KRSLOC")) return;
      wrong = not_found != 0;
      if (!wrong) state = 2;
      break;
    }
    case 2: {
      const bool file = is_name(token, cls, "FILE", st);
      if (trace_failed(st, "KRSLOC")) return;
      const bool terminal = is_name(token, cls, "TERMINAL", st);
      if (trace_failed(st, "KRSLOC")) return;
      if (file) {
        wrong = false;
        state = 3;
      } else if (terminal) {
        wrong = false;
        where.file = -1;
        complete = true;
        if (ha_required) {
          refuse_at(true, position, " Header Array file required here.", "", st);
          if (trace_failed(st, "KRSLOC")) return;
          wrong = true;
        }
      }
      break;
    }
    case 3: {
      if (cls != 'n') break;
      if (x.SEMCHK) {
        bool found = false;
        int32_t k = 0;
        if (token.size() <= 20) {
          GICFD(token, z.MMNFL, z.FLLNAM, 1, x.NUMFL, found, k, st);
          if (trace_failed(st, "KRSLOC")) return;
        }
        if (found) {
          where.file = k;
          const std::string_view type = z.FLTYP[at(k)];
          const char* bad = nullptr;
          if (kind == 'r' && type != "old") bad = " Wrong file type to read from.";
          if (kind == 'w' && type != "new") bad = " Wrong file type to write to.";
          if (kind == 'W' && type != "old" && type != "wuv")
            bad = " Wrong file type to write updated values to.";
          if (bad != nullptr) {
            refuse_at(false, position, bad, "", st);
            if (trace_failed(st, "KRSLOC")) return;
          }
          if (ha_required && form(k) != 'h') {
            refuse_at(false, position, " Header Array file expected.", "", st);
            if (trace_failed(st, "KRSLOC")) return;
          }
        } else {
          where.file = 0;
          refuse_at(false, position, " Unknown logical file.", "", st);
          if (trace_failed(st, "KRSLOC")) return;
        }
      }
      wrong = false;
      state = 4;
      break;
    }
    case 4: {
      wrong = false;
      used = false;
      if (all_sets) break;
      const bool header = is_name(token, cls, "HEADER", st);
      if (trace_failed(st, "KRSLOC")) return;
      if (header) {
        state = 5;
        used = true;
      }
      if (x.SEMCHK && where.file > 0) {
        if (header && form(where.file) != 'h') {
          refuse_at(false, position, " Header specified but file is not Header Array file.", "",
                    st);
        } else if (!header && form(where.file) == 'h') {
          refuse_at(false, position, " Header not specified but file is Header Array file.", "",
                    st);
        }
        if (trace_failed(st, "KRSLOC")) return;
      }
      break;
    }
    case 5: {
      if (cls != 'q') break;
      if (x.SEMCHK) {
        const char* bad = nullptr;
        bool reserved = false;
        if (token.size() >= 2) {
          ICCHEQ(token.substr(0, 2), "XX", reserved, st);
          if (trace_failed(st, "KRSLOC")) return;
        }
        if (token.size() > 4) {
          bad = " Headers must not have more than 4 characters.";
        } else if (all_blank(token)) {
          bad = " Headers must contain an nonblank character.";
        } else if (reserved) {
          bad = " Headers beginning with XX are reserved for system use.";
        } else if (is_transfer_code(fixed(token, 4))) {
          bad = R"( Header "%s" is reserved for UNREAD and UNWRITTEN transfers.)";
        }
        if (bad != nullptr) {
          refuse_at(false, position, bad, sig(fixed(token, 4)), st);
          if (trace_failed(st, "KRSLOC")) return;
        }
      }
      where.header = fixed(token, 4);
      wrong = false;
      if (kind == 'r') {
        complete = true;
      } else {
        state = 6;
      }
      break;
    }
    case 6: {
      wrong = false;
      used = false;
      const bool long_name = is_name(token, cls, "LONGNAME", st);
      if (trace_failed(st, "KRSLOC")) return;
      if (long_name) {
        state = 7;
        used = true;
        if (x.SEMCHK && where.file > 0 && form(where.file) != 'h') {
          refuse_at(false, position, " Longname specified but file is not Header Array file.",
                    "", st);
          if (trace_failed(st, "KRSLOC")) return;
        }
      }
      break;
    }
    case 7: {
      if (cls != 'q') break;
      if (x.SEMCHK && token.size() > 70) {
        refuse_at(false, position, " Long names must not have more than 70 characters.", "",
                  st);
        if (trace_failed(st, "KRSLOC")) return;
      }
      where.long_name = fixed(token, 70);
      if (kind == 'w' && all_blank(where.long_name))
        where.long_name = fixed(" % Blank long name %", 70);
      wrong = false;
      complete = true;
      break;
    }
    case 11:
    case 12: {
      int32_t not_found = 1;
      KRSXW(token, cls, position, state == 11 ? "UPDATED" : "VALUE", not_found, st);
      if (trace_failed(st, "KRSLOC")) return;
      wrong = not_found != 0;
      if (!wrong) state = state == 11 ? 12 : 1;
      break;
    }
    default:
      return fail_checking("E-Unexpected substate", "KRSLOC", st);
  }
  if (wrong && (state == 2 || state == 3 || state == 5 || state == 7)) {
    const char* item = state == 2   ? "'FILE' or 'TERMINAL'"
                       : state == 3 ? "a logical file name"
                       : state == 5 ? "a header"
                                    : "a long name";
    refuse_at(true, position, " Expecting %t.", item, st);
    if (trace_failed(st, "KRSLOC")) return;
  }
  if (!used) complete = true;
}

}  // namespace morvick
