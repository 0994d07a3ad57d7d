/*
 * Refuses a write or transfer whose header an earlier statement already puts on the same file.
 * KRSWTR validates its arguments, then scans the tables of earlier transfers, writes and reads; a
 * match goes through report, which raises the semantic error and sets clash. Transfer codes are
 * tested only against earlier transfer codes and leave before the ordinary header comparisons.
 * Other headers are compared with writes and transfers for a new file, and with reads and
 * transfers for an updated one. The tables are only read here, so the caller must have filled in
 * entry NUMTR + 1 before a transfer code to a new file is tested.
 */
#include "extra/header_clashes.h"

#include <algorithm>
#include <string>

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Header names compare without regard to case, both at 4 characters.
bool same_header(std::string_view a, std::string_view b) {
  // Positions past the end of either text count as blanks, so "AB" matches "ab  ". Characters
  // after the fourth are not compared.
  for (std::size_t k = 0; k < 4; ++k) {
    const char x = k < a.size() ? a[k] : ' ';
    const char y = k < b.size() ? b[k] : ' ';
    if (ascii_upper(x) != ascii_upper(y)) return false;
  }
  return true;
}

bool is_code(std::string_view header) {
  // Exact comparison, case included, so the header must already have its full four characters.
  return header == kTransferUnread || header == kTransferUnwritten;
}

// One clash: the semantic error with its message, and the clash noted.
void report(int64_t position, std::string_view piece1, std::string_view piece2,
            std::string_view piece3, std::string_view text1, std::string_view text2,
            std::string_view text3, int32_t& clash, Status& st) {
  error_at(/*semantic=*/true, position,
           {.piece1 = piece1, .piece2 = piece2, .piece3 = piece3,
            .text1 = text1, .text2 = text2, .text3 = text3}, st);
  // On a failed status clash keeps the value it had, so callers must test the status before clash.
  if (st.failed()) return;
  clash = 1;
}

}  // namespace

void KRSWTR(int32_t WRFLNO, std::string_view WRHEAD, char WRFLTP, int64_t position,
            int32_t& clash, Status& st) {
  constexpr std::string_view kName = "KRSWTR";
  clash = 0;
  const ZXINC5& z = zxinc5();
  const ZXINC1& r = zxinc1();
  const std::string head(WRHEAD.substr(0, std::min<std::size_t>(WRHEAD.size(), 4)));
  // Cut to four characters, then padded: "AB" becomes "AB  ". The blank test and the comparison
  // with the transfer codes both rely on this width.
  const std::string header = head + std::string(4 - head.size(), ' ');
  const int32_t files = static_cast<int32_t>(z.FLLNAM.size());
  if (WRFLNO <= 0 || WRFLNO > files || header == "    ")
    return fail_checking("E-Unexpected WRFLNO/WRHEAD", kName, st);
  if (WRFLTP != 'w' && WRFLTP != 'u') return fail_checking("E-Unexpected WRFLTP", kName, st);
  const bool updated = WRFLTP == 'u';
  const std::string_view file_name = sig(z.FLLNAM[at(WRFLNO)]);
  // The source file number comes from the transfer table and not from the checked arguments, so
  // one out of range is shown as "?" instead of being used as an index.
  const auto name_of = [&](int32_t f) {
    return f >= 1 && f <= files ? sig(z.FLLNAM[at(f)]) : std::string_view("?");
  };
  constexpr std::string_view kAlready = " A previous TRANSFER statement already does this.";

  // Repeated UNREAD to the updated version of the file.
  if (updated && header == kTransferUnread) {
    for (int32_t i = 1; i <= z.NUMTR; ++i) {
      // A transfer to an updated file is stored with a negative target: for file 3 the match is
      // source 3 and target -3.
      if (z.TRHD[at(i)] == header && z.TRFLN1[at(i)] == WRFLNO &&
          z.TRFLN2[at(i)] == -WRFLNO) {
        report(position, kAlready, R"(\x)", R"(\x)", "", "", "", clash, st);
        if (trace_failed(st, kName)) return;
        break;
      }
    }
  }
  // UNREAD and UNWRITTEN between the same files.
  if (!updated && is_code(header)) {
    // The new transfer stands in entry NUMTR + 1, which must exist.
    if (z.NUMTR + 1 > z.MMNTR || z.NUMTR + 1 > static_cast<int32_t>(z.TRFLN1.size()))
      return fail_checking("E-Unexpected WRFLNO/WRHEAD", kName, st);
    // The source file is not among the arguments, so it is taken from the new entry. The loop
    // stops at NUMTR so that this entry cannot match itself.
    const int32_t source = z.TRFLN1[at(z.NUMTR + 1)];
    for (int32_t i = 1; i <= z.NUMTR; ++i) {
      const std::string_view earlier = z.TRHD[at(i)];
      if (!is_code(earlier) || z.TRFLN1[at(i)] != source || z.TRFLN2[at(i)] != WRFLNO) continue;
      // The same code twice is a plain repeat. Different codes are refused as well, because unread
      // and unwritten headers between the same two files can overlap. Only the first matching
      // transfer is reported.
      if (earlier == header) {
        report(position, kAlready, R"(\x)", R"(\x)", "", "", "", clash, st);
      } else if (header == kTransferUnread) {
        report(position, R"( This transfers all unread from file "%t" to file "%t".)",
               R"(\n A previous TRANSFER statement transfers all unwritten)",
               R"(\n  between the same files. \n Together these will %s.)", name_of(source),
               file_name, "produce duplicate headers on the new file", clash, st);
      } else {
        report(position, R"( This transfers all unwritten from file "%t" to file "%t".)",
               R"(\n A previous TRANSFER statement transfers all unread)",
               R"(\n  between the same files. \n Together these will %s.)", name_of(source),
               file_name, "produce duplicate headers on the new file", clash, st);
      }
      if (trace_failed(st, kName)) return;
      break;
    }
  }
  // Transfer codes take part in no other test.
  if (is_code(header)) return;

  if (!updated) {
    constexpr std::string_view kSame = R"(\n  same header "%s" on this file '%t'.)";
    for (int32_t i = 1; i <= z.NUMWR; ++i) {
      const int32_t f = z.WRFLN[at(i)];
      if (f <= 0 || f != WRFLNO || !same_header(z.WRHD[at(i)], header)) continue;
      report(position, " A previous WRITE statement writes to the", kSame, R"(\x)", header, file_name,
             "", clash, st);
      if (trace_failed(st, kName)) return;
      // Leaves only this loop: the transfers are still searched, so one statement can be reported
      // once for a WRITE and once for a TRANSFER.
      break;
    }
    for (int32_t i = 1; i <= z.NUMTR; ++i) {
      const int32_t f = z.TRFLN2[at(i)];
      if (f <= 0 || f != WRFLNO || !same_header(z.TRHD[at(i)], header)) continue;
      report(position, " A previous TRANSFER statement writes to the", kSame, R"(\x)", header,
             file_name, "", clash, st);
      if (trace_failed(st, kName)) return;
      return;
    }
    return;
  }
  constexpr std::string_view kSameUpdated = R"(\n  same header "%s" on updated file '%t'.)";
  // For an updated file, an earlier READ of the header counts as a write to the updated version,
  // so the read table is searched here instead of the write table.
  for (int32_t i = 1; i <= r.NUMRD; ++i) {
    const int32_t f = r.RDFLN[at(i)];
    if (f <= 0 || f != WRFLNO || !same_header(r.RDHD[at(i)], header)) continue;
    report(position, " A previous READ statement means is a write to the", kSameUpdated, R"(\x)",
           header, file_name, "", clash, st);
    if (trace_failed(st, kName)) return;
    break;
  }
  for (int32_t i = 1; i <= z.NUMTR; ++i) {
    const int32_t f = z.TRFLN2[at(i)];
    // Only negative targets count here: with WRFLNO 2 an entry of -2 matches, while 2 means the
    // new file and is passed over.
    if (f >= 0 || f != -WRFLNO || !same_header(z.TRHD[at(i)], header)) continue;
    report(position, " A previous TRANSFER statement writes to the", kSameUpdated, R"(\x)",
           header, file_name, "", clash, st);
    if (trace_failed(st, kName)) return;
    return;
  }
}

}  // namespace morvick
