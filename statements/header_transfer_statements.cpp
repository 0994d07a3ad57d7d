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

constexpr std::string_view kTransferName = "KVTRHD";

bool transfer_failed(Status& st) { return trace_failed(st, kTransferName); }

// The header without trailing blanks, upper-cased.
std::string upper(std::string_view header) {
  std::string h(sig(header));
  for (char& c : h) c = ascii_upper(c);
  return h;
}

bool same_header(std::string_view a, std::string_view b) {
  return !sig(b).empty() && !all_blank(b) &&
         upper(a) == upper(b);
}

// Reads one record of the statement; false after QXEOFE / QXRERR.
bool read_statement_record(int32_t unit, std::span<const io::InBytes> items, Status& st) {
  const int32_t r = io::read_record(unit, items);
  if (r == 0) return true;
  report_read(unit, r, st);
  PERET(kTransferName);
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

// One TRANSFER statement as its steps read it: the stored record, what the
// header code says, and the unit of the destination.
struct Transfer {
  std::array<char, 4> head{};
  int32_t FLN1 = 0;
  int32_t FLN2 = 0;
  char if_exists = ' ';
  bool updated = false;    // to the updated values of FLN1
  bool unread = false;     // every header not read
  bool unwritten = false;  // every header not written
  int32_t target = 0;      // the destination's unit

  std::string_view header() const { return {head.data(), head.size()}; }
};

char file_form(int32_t f) { return zxinc5().FLFM[static_cast<std::size_t>(f - 1)]; }
std::string_view file_type(int32_t f) {
  return sig(zxinc5().FLTYP[static_cast<std::size_t>(f - 1)]);
}

// The stored statement and its files, checked before any table is
// indexed.
bool read_transfer(std::string_view caller, int32_t AXSUN, int32_t NUMFL, Transfer& x,
                   Status& st) {
  std::array<char, 4> marker{};
  if (caller == "kv") {
    std::array<char, 2> action{};
    if (!read_statement_record(
            AXSUN,
            {{io::bytes_into(std::span<char>(marker)), io::bytes_into(std::span<char>(action))}},
            st))
      return false;
    if (std::string_view(action.data(), 2) != "tr") {
      fail_internal("E-Expected TR", kTransferName, st);
      return false;
    }
  }
  if (!read_statement_record(
          AXSUN,
          {{io::bytes_into(std::span<char>(marker)), io::bytes_into(std::span<char>(x.head)),
            io::bytes_into(x.FLN1), io::bytes_into(x.FLN2), io::bytes_into(x.if_exists)}},
          st))
    return false;
  const int32_t rows = std::min(NUMFL, zxinc5().MMNFL);
  if (x.FLN1 < 1 || x.FLN1 > rows) {
    fail_internal("E-FLN1 problem", kTransferName, st);
    return false;
  }
  x.updated = x.FLN2 < 1;
  if ((x.updated && x.FLN2 != -x.FLN1) || x.FLN2 > rows) {
    fail_internal("E-FLN2 problem", kTransferName, st);
    return false;
  }
  return true;
}

// Both files Header Array files, the source old, the destination new,
// the header given.
bool files_suit(const Transfer& x, Status& st) {
  std::string_view fault;
  if (file_form(x.FLN1) != 'h') {
    fault = "E-FLFM(FLN1) problem";
  } else if (!x.updated && file_form(x.FLN2) != 'h') {
    fault = "E-FLFM(FLN2) problem";
  } else if (!x.updated && file_type(x.FLN2) != "new") {
    fault = "E-FLTYP(FLN2) problem";
  } else if (file_type(x.FLN1) != "old") {
    fault = "E-FLTYP(FLN1) problem";
  } else if (x.header() == "    ") {
    fault = "E-TRHEAD is blank";
  } else {
    return true;
  }
  fail_internal(fault, kTransferName, st);
  return false;
}

// The line that tells what is transferred where.
bool announce(const Transfer& x, Status& st) {
  const FileTable& t = zxinc5();
  const std::string_view TRHEAD = x.header();
  const std::string_view from = sig(t.FLLNAM[static_cast<std::size_t>(x.FLN1 - 1)]);
  const std::string_view to =
      x.updated ? std::string_view() : sig(t.FLLNAM[static_cast<std::size_t>(x.FLN2 - 1)]);
  if (!x.updated && x.unread) {
    QXTO2(R"(Transferring unread from file '%t')", R"( to file '%t')", from, to, /*int1=*/0,
          /*int2=*/0, st);
  } else if (!x.updated && x.unwritten) {
    QXTO2(R"(Transferring unwritten from file '%t')", R"( to file '%t')", from, to,
          /*int1=*/0, /*int2=*/0, st);
  } else if (!x.updated) {
    QXTOG(/*dest=*/'t', /*unit=*/0, R"(Transferring "%t" from file '%t')", R"( to file '%t')",
          R"(\x)", sig(TRHEAD), from, to, /*int1=*/0, /*int2=*/0, /*real1=*/0.0f,
          /*real2=*/0.0f, st);
  } else if (x.unread) {
    QXTO1(R"(Transferring unread from file '%t' to updated file)", from, 0, st);
  } else {
    QXTO2(R"(Transferring "%t" from file '%t')", R"( to updated file)", sig(TRHEAD), from,
          /*int1=*/0, /*int2=*/0, st);
  }
  return !transfer_failed(st);
}

// The source: the version of FLN1 this pass reads.
bool open_source(const Transfer& x, DataFileUnits& u, Status& st) {
  if (u.LFNORD == x.FLN1) return true;
  FileTable& t = zxinc5();
  KVCFN(t.MMNFL, t.AFN, x.FLN1, u.RDFSNO, st);
  if (transfer_failed(st)) return false;
  int32_t recl = 0;
  KVCOFL(afn(t, x.FLN1, u.RDFSNO), u.RDUN, u.LFNORD, /*cur_form=*/' ', /*access=*/'r',
         file_form(x.FLN1), x.FLN1, u.RDFSNO, t.MMNFL, t.AFS, recl, st);
  return !transfer_failed(st);
}

// The new file FLN2 opened again on the write unit, to be written on.
bool reopen_new(int32_t FLN2, DataFileUnits& u, Status& st) {
  FileTable& t = zxinc5();
  KVCFN(t.MMNFL, t.AFN, FLN2, u.WRFSNO, st);
  if (transfer_failed(st)) return false;
  int32_t recl = 0;
  KVCOFL(afn(t, FLN2, u.WRFSNO), u.WRUN, u.LFNOWR, u.LFFOWR, /*access=*/'w', file_form(FLN2),
         FLN2, u.WRFSNO, t.MMNFL, t.AFS, recl, st);
  if (transfer_failed(st)) return false;
  u.LFFOWR = file_form(FLN2);
  return true;
}

// The destination: the new file on the write unit, or the updated
// version of the source on a unit of its own, positioned at its end.
bool open_destination(Transfer& x, DataFileUnits& u, Status& st) {
  x.target = u.WRUN;
  if (!x.updated) return u.LFNOWR == x.FLN2 || reopen_new(x.FLN2, u, st);
  FileTable& t = zxinc5();
  x.target = 0;
  QXUNIT("new", x.target, st);
  if (transfer_failed(st)) return false;
  KVCFN(t.MMNFL, t.AFN, x.FLN1, 2, st);
  if (transfer_failed(st)) return false;
  bool opened = false;
  OPFLPN(x.target, afn(t, x.FLN1, 2), "wro", "header", opened, st);
  if (transfer_failed(st)) return false;
  if (!opened) {
    fail_traced("E-New file not opened", kTransferName, st);
    return false;
  }
  bool done = false;
  ENDSEQ(x.target, "header", done, st);
  if (transfer_failed(st)) return false;
  if (!done) {
    fail_traced("E-ENDSEQ failed", kTransferName, st);
    return false;
  }
  return true;
}

// One header; with IfHeaderExists only when the source has it.
bool transfer_one(const Transfer& x, const DataFileUnits& u, bool ECHO1, int32_t& transferred,
                  Status& st) {
  const std::string_view TRHEAD = x.header();
  bool found = true;
  if (x.if_exists == 'y') {
    PS4BFSBS(u.RDUN, TRHEAD, found, st);
    if (transfer_failed(st)) return false;
    if (!found && ECHO1) {
      QXTO1(R"([Header "%t" does not exist. Nothing to transfer.])", sig(TRHEAD), 0, st);
      if (transfer_failed(st)) return false;
    }
  }
  if (!found) return true;
  QXTRHD(sig(TRHEAD), u.RDUN, x.target, st);
  if (transfer_failed(st)) return false;
  if (x.updated) ++transferred;
  return true;
}

// Every header that qualifies, in file order.
bool transfer_many(const Transfer& x, const DataFileUnits& u, int32_t& transferred, Status& st) {
  int32_t count = 0;
  TextArray none(1, 40);
  LSTHD2(u.RDUN, /*count_only=*/true, /*size=*/1, "MXHD", none.span(), count, st);
  if (transfer_failed(st)) return false;
  TextArray list(static_cast<std::size_t>(std::max(count, 1)), 40);
  LSTHD2(u.RDUN, /*count_only=*/false, std::max(count, 1), "MXHD", list.span(), count, st);
  if (transfer_failed(st)) return false;
  for (int32_t j = 0; j < count; ++j) {
    const std::string_view header = list[static_cast<std::size_t>(j)];
    if (left_out(x.header(), header, x.FLN1, x.FLN2, x.updated)) continue;
    QXTRHD(sig(header), u.RDUN, x.target, st);
    if (transfer_failed(st)) return false;
    if (x.updated) ++transferred;
  }
  return true;
}

// The destination closed; the new file opened again for the writes
// that follow.
void finish(Transfer& x, DataFileUnits& u, Status& st) {
  if (x.updated) {
    CLNWHF(x.target, "keep", st);
    if (transfer_failed(st)) return;
    QXUNIT("end", x.target, st);
    transfer_failed(st);
    return;
  }
  CLNWHF(u.WRUN, "keep", st);
  if (transfer_failed(st)) return;
  u.LFNOWR = 0;
  reopen_new(x.FLN2, u, st);
}

}  // namespace

void KVTRHD(std::string_view caller, int32_t AXSUN, bool DOWR, bool DOUD, bool FSTPAS, bool ECHO1,
            DataFileUnits& u, int32_t NUMFL, Status& st) {
  Transfer x;
  if (!read_transfer(caller, AXSUN, NUMFL, x, st)) return;
  // Only on the first pass, when the destination is produced.
  if (!FSTPAS || !(x.updated ? DOUD : DOWR) || (cplog1().approximate_run && !cplog7())) return;
  if (!files_suit(x, st)) return;
  x.unread = x.header() == " % r";
  x.unwritten = x.header() == " % w" && !x.updated;
  if (ECHO1 && !announce(x, st)) return;
  if (!open_source(x, u, st) || !open_destination(x, u, st)) return;
  int32_t& transferred = zxinc5().FLNTRU[static_cast<std::size_t>(x.FLN1 - 1)];
  const bool done = !x.unread && !x.unwritten ? transfer_one(x, u, ECHO1, transferred, st)
                                              : transfer_many(x, u, transferred, st);
  if (done) finish(x, u, st);
}

}  // namespace morvick
