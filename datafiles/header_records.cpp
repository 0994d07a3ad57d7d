// Header records, header search and positioning.
#include "datafiles/header_records.h"

#include <algorithm>
#include <array>

#include "datafiles/array_descriptions.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/units.h"

namespace morvick {

// Finds headers on a data file by reading forward record by record, and checks a header and long
// name that a caller supplies. The shared state is the file position: a search runs from where the
// file stands to its end, rewinds and goes through the file once more, so a match at or after the
// starting point wins over an earlier one. PS4BFS takes its candidates from GETNEXTHEADERON4BFILE,
// while PSFILS compares whole marker texts. When nothing matches, both leave the file rewound;
// POSFIL turns that outcome into an error. CKHLN does not touch the file position.
bool same_header(std::string_view a, std::string_view b) {
  a = a.substr(0, std::min(a.size(), kLongHeaderWidth));
  b = b.substr(0, std::min(b.size(), kLongHeaderWidth));
  // Positions past the end of a text count as blanks, so "ABCD" matches "abcd  ".
  for (std::size_t i = 0; i < kLongHeaderWidth; ++i) {
    const char x = i < a.size() ? a[i] : ' ';
    const char y = i < b.size() ? b[i] : ' ';
    if (ascii_upper(x) != ascii_upper(y)) return false;
  }
  return true;
}

// On success the file stands just after the header's own record, ready for whatever follows it. A
// missing header is not an error: found stays false and st is not set for it.
void PS4BFS(int32_t unit, std::string_view header, bool& found, Status& st) {
  found = false;
  // The reader skips blank headers, so a blank one could never match.
  if (all_blank(header)) return fail_internal("E-INVALID HEADER: ALL BLANKS", "PS4BFS", st);
  // Sized for a long header, because the reader fills this text without changing its size.
  std::string next(kLongHeaderWidth, ' ');
  for (int pass = 1; pass <= 2;) {
    bool got = false, eof = false;
    int32_t after = 0;
    GETNEXTHEADERON4BFILE(unit, true, got, next, after, eof, st);
    if (trace_failed(st, "PS4BFS")) return;
    // Only end of file advances pass, so an empty file ends the search after two rewinds.
    if (eof) {
      QXREW(unit, st);
      if (trace_failed(st, "PS4BFS")) return;
      ++pass;
      continue;
    }
    if (got && same_header(next, header)) {
      // The reader may already have consumed description records; with after = 1, one step back
      // returns to just after the header record.
      QXBSP(unit, after, st);
      if (trace_failed(st, "PS4BFS")) return;
      found = true;
      return;
    }
  }
}

// Steps back over the header record as well, so the next read returns the header itself.
void PS4BFSBS(int32_t unit, std::string_view header, bool& found, Status& st) {
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, "PS4BFSBS")) return;
  if (found) {
    QXBSP(unit, 1, st);
    if (trace_failed(st, "PS4BFSBS")) return;
  }
}

// records_after tells the caller how many records were read beyond the header record, which is the
// count to backspace. At end of file got is false and header is all blanks.
void GETNEXTHEADERON4BFILE(int32_t unit, bool long_allowed, bool& got, std::string& header,
                           int32_t& records_after, bool& eof, Status& st) {
  constexpr std::string_view kName = "GetNextHeaderOn4BFile";
  header.assign(header.size(), ' ');
  got = false;
  eof = false;
  records_after = 0;
  bool flagged = false;
  QXBAS1_GETQXISHAFILE(unit, flagged, st);
  if (trace_failed(st, kName)) return;

  char first[4];
  for (;;) {
    const int32_t r = io::read_record(unit, {io::bytes_into(first)});
    if (r == io::kEndOfFile) {
      eof = true;
      return;
    }
    if (r != 0) {
      QXRERR(unit, r, st);
      PERET(kName);
      return;
    }
    // Records starting with four blanks are passed over; the first other record supplies the
    // header.
    if (!all_blank(std::string_view(first, 4))) break;
  }
  fassign(header, std::string_view(first, 4));
  got = true;
  note_header_read(unit, std::string_view(first, 4));
  // Without the flag no description record is read, so records_after stays 0.
  if (!flagged) return;

  std::string type(2, ' '), storage(4, ' '), long_name(70, ' ');
  Extents7 sizes{};
  int32_t ndim = 0;
  bool version2 = false;
  HaExtraInfo info;
  RDR2HAV2(unit, std::string_view(first, 4), type, storage, 7, ndim, sizes, long_name, "",
           long_allowed, false, version2, info, st);
  if (trace_failed(st, kName)) return;
  records_after = 1;
  if (version2) {
    fassign(header, info.long_header);
    note_header_read(unit, info.long_header);
    // The long header replaces the four-character one, and its extra records count too: 2 beyond
    // the first give 3.
    records_after = info.records_beyond_first + 1;
  }
}

// The match is exact, including case and trailing blanks. work sets how much of each record is
// read, so its size must equal the marker's.
void PSFILS(int32_t unit, std::string_view marker, std::string& work, bool& found, Status& st) {
  found = false;
  TSTEQI(static_cast<int32_t>(marker.size()), static_cast<int32_t>(work.size()), "E 1 110", st);
  if (trace_failed(st, "PSFILS")) return;
  for (int pass = 1; pass <= 2;) {
    const int32_t r = io::read_record(unit, {io::bytes_into(work)});
    if (r == 0) {
      if (std::string_view(work) == marker) {
        found = true;
        return;
      }
      continue;
    }
    if (r == io::kEndOfFile) {
      QXREW(unit, st);
      if (trace_failed(st, "PSFILS")) return;
      ++pass;
      continue;
    }
    // A separate status keeps a failure in printing this line out of st, which goes on to receive
    // the read error.
    Status mine;
    QXTO1(R"(\n Header is: %t)", marker.substr(0, std::min<std::size_t>(marker.size(), 80)), 0,
          mine);
    QXRERR(unit, r, st);
    PERET("PSFILS");
    return;
  }
}

void POSFIL(int32_t unit, std::string_view marker, std::string& work, Status& st) {
  bool found = false;
  PSFILS(unit, marker, work, found, st);
  if (trace_failed(st, "POSFIL")) return;
  if (found) return;
  QXTO2(R"( \%\% While searching unit number %i,)", R"(\n  unable to find header '%s'.)",
        marker, "", unit, 0, st);
  if (trace_failed(st, "POSFIL")) return;
  QXTUN(unit);
  std::string text = "E-Header \"";
  text += marker;
  text += "\" not found";
  st.set(text);
  PERET("POSFIL");
}

// long_name_out must arrive with 70 characters already; its size is checked, not set. It is left
// unchanged if any of these checks fails.
void CKHLN(std::string_view header, std::string_view long_name, std::string& long_name_out,
           Status& st) {
  constexpr std::string_view kName = "CKHLN";
  const auto call_line = [&](std::string_view what, int32_t length) {
    QXTO2(R"(  but, in one call to subroutine '%t', the)", what, kName, "", length, 0, st);
  };
  if (header.size() != 4) {
    QXTO1(R"(\n Headers on Header Array files must have exactly %i%s)", " characters,", 4, st);
    if (trace_failed(st, kName)) return;
    QXTO2(R"(  but, in one call to subroutine '%t', the)", R"(\n   header '%t' has %i characters.)",
          kName, header, static_cast<int32_t>(header.size()), 0, st);
    if (trace_failed(st, kName)) return;
    st.set("E-UNEXPECTED HEADER LENGTH");
    PERET(kName);
    return;
  }
  // An empty header never gets here, since the length test has already rejected it.
  if (all_blank(header)) {
    QXTO2(R"(  ** ERROR in subroutine '%t'.)",
          R"(\n   When called in that subroutine, the variable HEADER%s\n)", kName, "", 0, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO2(R"(    contained only blank characters.)", R"(\n   This is not a valid header.)", "", "",
          0, 0, st);
    if (trace_failed(st, kName)) return;
    st.set("E-INVALID HEADER");
    PERET(kName);
    return;
  }
  const auto rule_line = [&] {
    QXTO1(R"(\n Long names on Header Array files must have exactly %i%s)", " characters,", 70,
          st);
  };
  if (long_name_out.size() != 70) {
    rule_line();
    if (trace_failed(st, kName)) return;
    call_line(R"(\n   long name NDNAME has %i characters.)",
              static_cast<int32_t>(long_name_out.size()));
    if (trace_failed(st, kName)) return;
    st.set("E-UNEXPECTED LONG NAME LENGTH");
    PERET(kName);
    return;
  }
  // The name is stored before its length is judged, so the caller has the shortened text even when
  // the warning below is given.
  fassign(long_name_out, long_name);
  const int32_t length = KRSLL(long_name);
  if (length <= 70) return;
  QXTO(R"(\n  \%\%WARNING **)", st);
  if (trace_failed(st, kName)) return;
  rule_line();
  if (trace_failed(st, kName)) return;
  call_line(R"(\n   long name has %i characters.)", length);
  if (trace_failed(st, kName)) return;
  QXTO2(R"( It has been truncated to:\n   '%t'.)", R"(\n  ** END OF WARNING **)", long_name_out,
        "", 0, 0, st);
  if (trace_failed(st, kName)) return;
  QXWRN("in", 1);
  // Here st carries a warning although long_name_out holds a usable name, unlike the "E-" exits
  // above.
  st.set("W-Long name truncated");
}

}  // namespace morvick
