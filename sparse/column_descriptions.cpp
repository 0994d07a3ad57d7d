/*
 * Turns a 1-based column number into a text for messages: it walks the variables in order until
 * the running column count covers the number, then translates the position inside that variable
 * into a component number. The text goes into the caller's COLDESC and its used length into
 * COLDESCLEN; a number that no variable covers ends in an internal error.
 */
#include "sparse/column_descriptions.h"

#include <algorithm>
#include <string_view>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/text_helpers.h"
#include "tables/components.h"

namespace morvick {

namespace {

constexpr std::string_view kColumnTrace = "EQDVLH";

int32_t trimmed_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int32_t>(last + 1);
}

}  // namespace

void EQDVLH(int32_t COLNO, const ColumnTables& t, bool switch1, bool switch2, bool switch3,
            std::string& COLDESC, int32_t& COLDESCLEN, Status& st) {
  // Find the variable and the component of the column.
  int32_t vcno = 0, cmpno = 0;
  const auto nvar = static_cast<std::size_t>(std::max(t.NVAR, 0));
  if (t.NCP.size() < nvar || t.NCOL.size() < nvar)
    return fail_internal("E-variable number not found", kColumnTrace, st);
  // u counts the columns of the variables passed so far, p their entries in CMPLIST. With NCP
  // {3,4}, NCOL {3,2} and CMPLIST {2,4}, column 5 passes the first variable (u=3, p=0), so at =
  // 0+5-3 = 2 and cmpno = 4.
  int64_t u = 0, p = 0;
  for (int32_t i = 1; i <= t.NVAR; ++i) {
    const int32_t ncol = t.NCOL[static_cast<std::size_t>(i - 1)];
    const int32_t ncp = t.NCP[static_cast<std::size_t>(i - 1)];
    if (COLNO >= u + 1 && COLNO <= u + ncol) {
      vcno = i;
      if (ncol == ncp) {
        cmpno = static_cast<int32_t>(COLNO - u);
      } else {
        const int64_t at = p + COLNO - u;  // 1-based in CMPLIST
        if (at > static_cast<int64_t>(t.CMPLIST.size()))
          return fail_internal("E-CMPLIST too short", kColumnTrace, st);
        cmpno = t.CMPLIST[static_cast<std::size_t>(at - 1)];
      }
      break;
    }
    if (ncol > 0 && ncol < ncp) p += ncol;
    u += std::max(ncol, 0);
  }
  if (vcno == 0) return fail_internal("E-variable number not found", kColumnTrace, st);

  if (switch1 && switch2 && switch3) {
    int32_t len = 0;
    QXCTA2(vcno, cmpno, t.NVAR, t.VCNAM, t.VCNIND, t.VCSTN, t.sets, ",", /*quote=*/false, COLDESC,
           len, st);
    if (trace_failed(st, kColumnTrace)) return;
    // The length stops at the last nonblank character that COLDESC really holds, even when len is
    // larger.
    COLDESCLEN = std::min(len, trimmed_length(COLDESC));
    return;
  }
  std::string digits(12, ' ');
  int32_t ndigits = 0;
  QXPITC(cmpno, digits, ndigits, st);
  if (trace_failed(st, kColumnTrace)) return;
  std::string text = "Variable \"";
  text += sig(t.VCNAM[static_cast<std::size_t>(vcno - 1)]);
  text += "\", component number ";
  text += digits.substr(0, static_cast<std::size_t>(ndigits));
  fassign(COLDESC, text);
  COLDESCLEN = trimmed_length(COLDESC);
}

}  // namespace morvick
