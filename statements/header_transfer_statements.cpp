// KVTRHD: one TRANSFER statement.
#include "statements/header_transfer_statements.h"

#include <array>
#include <string>

#include "datafiles/header_records.h"
#include "datafiles/header_transfer.h"
#include "datafiles/new_files.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

constexpr std::string_view kName = "KVTRHD";

bool failed(Status& st) { return trace_failed(st, kName); }

// The header without trailing blanks, upper-cased.
std::string upper(std::string_view header) {
  std::string h(sig(header));
  for (char& c : h)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return h;
}

bool same_header(std::string_view a, std::string_view b) {
  return !sig(b).empty() && b.find_first_not_of(' ') != std::string_view::npos &&
         upper(a) == upper(b);
}

// Reads one record of the statement; false after QXEOFE / QXRERR.
bool read_statement_record(int32_t unit, std::span<const io::InBytes> items, Status& st) {
  const int32_t r = io::read_record(unit, items);
  if (r == 0) return true;
  report_read(unit, r, st);
  PERET(kName);
  return false;
}

// Whether header, found on FLN1, is left out of a transfer of many headers.
bool left_out(std::string_view code, std::string_view header, int32_t FLN1, int32_t FLN2,
              bool updated) {
  const std::string h = upper(header);
  if (h.rfind("XX", 0) == 0) return true;
  const ZXINC5& z = zxinc5();
  const ZXINC1& c = zxinc1();
  if (code == " % r") {
    for (int32_t j = 0; j < c.NUMRD; ++j)
      if (c.RDFLN[static_cast<std::size_t>(j)] == FLN1 &&
          same_header(h, c.RDHD[static_cast<std::size_t>(j)]))
        return true;
    for (int32_t j = 0; j < z.NUMST; ++j)
      if (z.STELFN[static_cast<std::size_t>(j)] == FLN1 &&
          same_header(h, z.STELHD[static_cast<std::size_t>(j)]))
        return true;
    for (int32_t j = 0; j < z.NUMSS; ++j)
      if (z.SSENFN[static_cast<std::size_t>(j)] == FLN1 &&
          same_header(h, z.SSENHD[static_cast<std::size_t>(j)]))
        return true;
  }
  if (!updated)
    for (int32_t j = 0; j < z.NUMWR; ++j)
      if (z.WRFLN[static_cast<std::size_t>(j)] == FLN2 &&
          same_header(h, z.WRHD[static_cast<std::size_t>(j)]))
        return true;
  const int32_t destination = updated ? -FLN1 : FLN2;
  for (int32_t j = 0; j < z.NUMTR; ++j)
    if (z.TRFLN2[static_cast<std::size_t>(j)] == destination &&
        same_header(h, z.TRHD[static_cast<std::size_t>(j)]))
      return true;
  return false;
}

}  // namespace

void KVTRHD(std::string_view caller, int32_t AXSUN, bool DOWR, bool DOUD, bool FSTPAS, bool ECHO1,
            DataFileUnits& u, int32_t NUMFL, Status& st) {
  // 1. The stored statement.
  std::array<char, 4> marker{};
  if (caller == "kv") {
    std::array<char, 2> action{};
    if (!read_statement_record(
            AXSUN,
            {{io::bytes_into(std::span<char>(marker)), io::bytes_into(std::span<char>(action))}},
            st))
      return;
    if (std::string_view(action.data(), 2) != "tr")
      return fail_internal("E-Expected TR", kName, st);
  }
  std::array<char, 4> head{};
  int32_t FLN1 = 0;
  int32_t FLN2 = 0;
  char if_exists = ' ';
  if (!read_statement_record(
          AXSUN,
          {{io::bytes_into(std::span<char>(marker)), io::bytes_into(std::span<char>(head)),
            io::bytes_into(FLN1), io::bytes_into(FLN2), io::bytes_into(if_exists)}},
          st))
    return;
  const std::string_view TRHEAD(head.data(), head.size());

  // 2. The files, checked before any table is indexed.
  FileTable& t = zxinc5();
  const int32_t rows = std::min(NUMFL, t.MMNFL);
  if (FLN1 < 1 || FLN1 > rows) return fail_internal("E-FLN1 problem", kName, st);
  const bool updated = FLN2 < 1;
  if ((updated && FLN2 != -FLN1) || FLN2 > rows) return fail_internal("E-FLN2 problem", kName, st);

  // 3. Only on the first pass, when the destination is produced.
  if (!FSTPAS || !(updated ? DOUD : DOWR) || (cplog1(2) && !cplog7())) return;

  // 4.
  const auto fm = [&](int32_t f) { return t.FLFM[static_cast<std::size_t>(f - 1)]; };
  const auto type = [&](int32_t f) { return sig(t.FLTYP[static_cast<std::size_t>(f - 1)]); };
  if (fm(FLN1) != 'h') return fail_internal("E-FLFM(FLN1) problem", kName, st);
  if (!updated && fm(FLN2) != 'h') return fail_internal("E-FLFM(FLN2) problem", kName, st);
  if (!updated && type(FLN2) != "new") return fail_internal("E-FLTYP(FLN2) problem", kName, st);
  if (type(FLN1) != "old") return fail_internal("E-FLTYP(FLN1) problem", kName, st);
  if (TRHEAD == "    ") return fail_internal("E-TRHEAD is blank", kName, st);

  // 5.
  const bool unread = TRHEAD == " % r";
  const bool unwritten = TRHEAD == " % w" && !updated;
  const std::string_view from = sig(t.FLLNAM[static_cast<std::size_t>(FLN1 - 1)]);
  const std::string_view to =
      updated ? std::string_view() : sig(t.FLLNAM[static_cast<std::size_t>(FLN2 - 1)]);
  if (ECHO1) {
    if (!updated && unread)
      QXTO2(R"(Transferring unread from file '%t')", R"( to file '%t')", from, to, 0, 0, st);
    else if (!updated && unwritten)
      QXTO2(R"(Transferring unwritten from file '%t')", R"( to file '%t')", from, to, 0, 0, st);
    else if (!updated)
      QXTOG('t', 0, R"(Transferring "%t" from file '%t')", R"( to file '%t')", R"(\x)", sig(TRHEAD),
            from, to, 0, 0, 0.0f, 0.0f, st);
    else if (unread)
      QXTO1(R"(Transferring unread from file '%t' to updated file)", from, 0, st);
    else
      QXTO2(R"(Transferring "%t" from file '%t')", R"( to updated file)", sig(TRHEAD), from, 0, 0,
            st);
    if (failed(st)) return;
  }

  // 6. The source: the version of FLN1 this pass reads.
  if (u.LFNORD != FLN1) {
    KVCFN(t.MMNFL, t.AFN, FLN1, u.RDFSNO, st);
    if (failed(st)) return;
    int32_t recl = 0;
    KVCOFL(afn(t, FLN1, u.RDFSNO), u.RDUN, u.LFNORD, ' ', 'r', fm(FLN1), FLN1, u.RDFSNO, t.MMNFL,
           t.AFS, recl, st);
    if (failed(st)) return;
  }

  // 7. The destination.
  int32_t target = u.WRUN;
  const auto reopen_new = [&]() {
    KVCFN(t.MMNFL, t.AFN, FLN2, u.WRFSNO, st);
    if (failed(st)) return false;
    int32_t recl = 0;
    KVCOFL(afn(t, FLN2, u.WRFSNO), u.WRUN, u.LFNOWR, u.LFFOWR, 'w', fm(FLN2), FLN2, u.WRFSNO,
           t.MMNFL, t.AFS, recl, st);
    if (failed(st)) return false;
    u.LFFOWR = fm(FLN2);
    return true;
  };
  if (updated) {
    target = 0;
    QXUNIT("new", target, st);
    if (failed(st)) return;
    KVCFN(t.MMNFL, t.AFN, FLN1, 2, st);
    if (failed(st)) return;
    bool opened = false;
    OPFLPN(target, afn(t, FLN1, 2), "wro", "header", opened, st);
    if (failed(st)) return;
    if (!opened) return fail_traced("E-New file not opened", kName, st);
    bool done = false;
    ENDSEQ(target, "header", done, st);
    if (failed(st)) return;
    if (!done) return fail_traced("E-ENDSEQ failed", kName, st);
  } else if (u.LFNOWR != FLN2 && !reopen_new()) {
    return;
  }

  int32_t& transferred = t.FLNTRU[static_cast<std::size_t>(FLN1 - 1)];
  if (!unread && !unwritten) {
    // 8. One header.
    bool found = true;
    if (if_exists == 'y') {
      PS4BFSBS(u.RDUN, TRHEAD, found, st);
      if (failed(st)) return;
      if (!found && ECHO1) {
        QXTO1(R"([Header "%t" does not exist. Nothing to transfer.])", sig(TRHEAD), 0, st);
        if (failed(st)) return;
      }
    }
    if (found) {
      QXTRHD(sig(TRHEAD), u.RDUN, target, st);
      if (failed(st)) return;
      if (updated) ++transferred;
    }
  } else {
    // 9. Every header that qualifies, in file order.
    int32_t count = 0;
    TextArray none(1, 40);
    LSTHD2(u.RDUN, true, 1, "MXHD", none.span(), count, st);
    if (failed(st)) return;
    TextArray list(static_cast<std::size_t>(std::max(count, 1)), 40);
    LSTHD2(u.RDUN, false, std::max(count, 1), "MXHD", list.span(), count, st);
    if (failed(st)) return;
    for (int32_t j = 0; j < count; ++j) {
      const std::string_view header = list[static_cast<std::size_t>(j)];
      if (left_out(TRHEAD, header, FLN1, FLN2, updated)) continue;
      QXTRHD(sig(header), u.RDUN, target, st);
      if (failed(st)) return;
      if (updated) ++transferred;
    }
  }

  // 10. Finish.
  if (updated) {
    CLNWHF(target, "keep", st);
    if (failed(st)) return;
    QXUNIT("end", target, st);
    failed(st);
    return;
  }
  CLNWHF(u.WRUN, "keep", st);
  if (failed(st)) return;
  u.LFNOWR = 0;
  reopen_new();
}

}  // namespace morvick
