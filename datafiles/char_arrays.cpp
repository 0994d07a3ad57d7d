/*
 * Writes and reads blocks of fixed-length character strings as "1C" arrays on Header Array files.
 * Writing runs from PUTCSHA, which cuts one text into pieces, through PUTCV, which puts out the
 * header and description, to XMPWCB, which spreads the strings over records. Reading runs from
 * GETCVN, which takes the sizes from the file, through GETCVC, which compares them with the
 * caller's, to read_described_block. Both directions share one record layout: prefix, records left
 * including this one, total strings, strings in this record, then the characters. Each step relies
 * on the file position the previous one leaves.
 */
#include "datafiles/char_arrays.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/header_records.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

// The items of `count` strings of `length` characters taken from entries
// of `width` characters starting at `first` (0-based): one item when the
// entries are used whole, else one per string.
void string_items(const char* data, std::size_t width, std::size_t first, std::size_t count,
                  std::size_t length, std::vector<io::OutBytes>& items) {
  // An empty block adds no item, so its record ends after the prefix and the three counts.
  if (count == 0) return;
  // Whole entries lie next to each other in memory, so one item covers them all. The items point
  // into the caller's storage, which has to stay unchanged until the record is written.
  if (length == width) {
    items.emplace_back(reinterpret_cast<const std::byte*>(data + first * width), count * width);
    return;
  }
  // A shorter length takes the leading characters of each entry and leaves out its tail: with
  // width 12 and length 5, the items start 12 bytes apart and hold 5 bytes each.
  for (std::size_t i = 0; i < count; ++i)
    items.emplace_back(reinterpret_cast<const std::byte*>(data + (first + i) * width), length);
}

}  // namespace

void header_echo_wanted(std::string_view header, bool& wanted, Status& st) {
  // Set first, so that the early returns, for a header starting with XX or a failing status, leave
  // the echo off.
  wanted = false;
  bool xx = false;
  if (header.size() >= 2) ICCHEQ(header.substr(0, 2), "XX", xx, st);
  if (xx) return;
  std::string word(5, ' ');
  QXEHA(word, st);
  if (st.failed()) return;
  wanted = fequal(word, "on") || fequal(word, "local");
}

// Called after the strings have been moved, so a failure here fails the calling routine although
// its data transfer is already complete. n1 and n2 fill the two %i places of first_piece, and the
// header fills the %s in done.
void echo_array(std::string_view header, std::string_view first_piece, std::string_view done,
                int32_t n1, int32_t n2, std::string_view routine, Status& st) {
  bool echo = false;
  header_echo_wanted(header, echo, st);
  if (trace_failed(st, routine) || !echo) return;
  QXTO2(first_piece, done, header, "", n1, n2, st);
  trace_failed(st, routine);
}

void XMPWCB(int32_t unit, int32_t dim, TextArrayView strings, int32_t first, int32_t count,
            int32_t length, int32_t limit, std::string_view prefix, Status& st) {
  constexpr std::string_view kName = "XMPWCB";
  const int32_t decl = static_cast<int32_t>(strings.width());
  // In each row the first value must not exceed the second. The last entry used, first + count -
  // 1, is summed in 64 bits so that large arguments cannot wrap round and pass the test against
  // dim.
  if (!arguments_hold({{1, first, "E 1 110"},
                       {first, dim, "E 1 120"},
                       {0, count, "E 1 130"},
                       {sat32(int64_t{first} + count - 1), dim, "E 1 140"},
                       {1, length, "E 1 142"},
                       {length, decl, "E 1 145"}},
                      kName, st))
    return;
  if (!storage_holds(dim, strings.size(), kName, st)) return;
  // Strings per record follow from the declared width, not from length, so writing shorter strings
  // does not put more of them in a record. With limit 1004 and width 10 this is (1004 - 4) / 10 =
  // 100.
  const int32_t per_record = (limit - 4) / decl;
  // An entry wider than limit - 4 gives 0 here and must stop before the division below.
  TSTLEI(1, per_record, "E 1 150", st);
  if (trace_failed(st, kName)) return;

  // Rounds up to the number of records, which is also the first countdown value. For 250 strings
  // at 100 per record, 249 / 100 + 1 = 3, and the records carry 3, 2, 1 with 100, 100 and 50
  // strings. For count 0 at 100 per record, -1 / 100 truncates to 0, giving one record without
  // strings.
  int32_t krec = (count - 1) / per_record + 1;
  int32_t left = count;
  std::size_t next = static_cast<std::size_t>(first - 1);
  std::vector<io::OutBytes> items;
  items.reserve(static_cast<std::size_t>(std::min(per_record, count)) + 4);
  // The body runs before the test, so that an empty block still gets a record for the reader to
  // find.
  do {
    const int32_t k = std::min(per_record, left);
    items.clear();
    items.push_back(io::bytes_of(prefix));
    items.push_back(io::bytes_of(krec));
    items.push_back(io::bytes_of(count));
    items.push_back(io::bytes_of(k));
    string_items(strings.data(), strings.width(), next, static_cast<std::size_t>(k),
                 static_cast<std::size_t>(length), items);
    if (int32_t r = io::write_record(unit, items)) {
      QXWERR(unit, r, st);
      PERET(kName);
      return;
    }
    next += static_cast<std::size_t>(k);
    left -= k;
    // Lowered after the write, because the item made from krec refers to the variable and the
    // record must carry the value for this pass.
    --krec;
  } while (left > 0);
  // Cross-checks the countdown against the loop: the strings must run out exactly when the
  // computed number of records has been written.
  TSTEQI(krec, 0, "E 4 210", st);
  if (trace_failed(st, kName)) return;
}

void XMRCBD(int32_t unit, int32_t dim, std::string_view name, TextArraySpan array, int32_t first,
            int32_t len_to_read, int32_t& count, std::string_view expected, std::string& buffer,
            Status& st) {
  // With -1 there is no described count to compare with, so the total in the first record is
  // accepted as it stands, subject to the room in the array.
  read_described_block(unit, -1, dim, name, array, first, len_to_read, count, expected, buffer, st);
}

void read_described_block(int32_t unit, int32_t described, int32_t dim, std::string_view name,
                          TextArraySpan array, int32_t first, int32_t len_to_read, int32_t& count,
                          std::string_view expected, std::string& buffer, Status& st) {
  constexpr std::string_view kName = "XMRCBD";
  const int32_t decl = static_cast<int32_t>(array.width());
  TSTLEI(1, first, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  if (!buffer_matches(expected, buffer, "E 1 130", kName, st)) return;
  TSTLEI(1, len_to_read, "E 1 140", st);
  if (trace_failed(st, kName)) return;
  // With dim 0 there is no entry to overrun, so the width is not tested; an empty block can then
  // still be read with first 1.
  if (dim > 0 && len_to_read > decl) {
    QXTO(R"(\n  **STOP because of attempt to read)", st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(  more characters from unit %i)", "", unit, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"(   than there is room for in the receiving)", st);
    if (trace_failed(st, kName)) return;
    QXTO(R"(    character variables.)", st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(    LENTOREAD = %i)", "", len_to_read, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(    LEN(ARR(1)) = %i)", "", decl, st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-ATTEMPT TO READ TOO MANY CHARACTERS", kName, st);
  }
  if (!storage_holds(dim, array.size(), kName, st)) return;

  // Position and total are kept in 64 bits because they grow by counts taken from the file, which
  // are checked record by record but whose sum is checked after the last record.
  int64_t current = first;  // the next entry to fill (1-based)
  int64_t total = 0;
  int32_t previous_krec = 0;
  bool first_record = true;
  // Strings read whole into their entries when the entries are read whole;
  // otherwise through one buffer, then copied into the leading characters
  // of each entry (the rest of an entry keeps its characters).
  const bool whole = len_to_read == decl;
  std::vector<char> scratch;
  // Declared outside the lambda because the span it returns points at this object, which must
  // still exist when the read uses it.
  io::InBytes into;
  int64_t placed = 0;
  bool too_short = false;
  // Bytes ahead of the characters: the prefix plus three 4-byte integers, so 16 for a prefix of 4.
  const int64_t head_bytes = static_cast<int64_t>(buffer.size()) + 12;
  for (;;) {
    int32_t krec = 0, ntot = 0, n = 0;
    placed = 0;
    // Decides where the characters go once the leading integers are in, since n is needed for it.
    // The number placed is cut to the room left, so a wrong n cannot write past dim: with dim 10
    // and current 8, at most 3 strings are taken. A negative n or a full array takes none, and the
    // checks after the read judge the counts.
    auto more = [&](int64_t length) -> std::span<const io::InBytes> {
      const int64_t k = std::min<int64_t>(n, int64_t{dim} - current + 1);
      if (k <= 0) return {};
      const int64_t wanted = k * len_to_read;
      // Asking the record for more than it holds fails the read; nothing
      // is set aside for it.
      if (wanted > length - head_bytes) {
        too_short = true;
        return {};
      }
      placed = k;
      const std::size_t bytes = static_cast<std::size_t>(wanted);
      if (whole) {
        into = {reinterpret_cast<std::byte*>(array.entry(static_cast<std::size_t>(current - 1))),
                bytes};
      } else {
        scratch.resize(bytes);
        into = {reinterpret_cast<std::byte*>(scratch.data()), bytes};
      }
      return {&into, 1};
    };
    const int32_t r = io::read_record_then(
        unit,
        {io::bytes_into(buffer), io::bytes_into(krec), io::bytes_into(ntot), io::bytes_into(n)},
        more);
    if (r != 0) return report_record_read_failure(unit, r, kName, st);
    // The lambda can refuse a record while the read itself returns 0, so the flag needs its own
    // test.
    if (too_short) return report_record_read_failure(unit, io::kRecordTooShort, kName, st);
    // Characters reach the array before the record's counts are checked, here as in the direct
    // read. After a failure the array may therefore hold part of the block.
    if (!whole)
      for (int64_t i = 0; i < placed; ++i)
        std::copy_n(scratch.data() + i * len_to_read, len_to_read,
                    array.entry(static_cast<std::size_t>(current - 1 + i)));
    // The records' own counts and order: a failure is a damaged file.
    if (!file_value_holds(0 <= n, unit, "E 1 210", kName, st)) return;
    if (!file_value_holds(n <= ntot, unit, "E 1 220", kName, st)) return;
    if (!file_value_holds(buffer == expected, unit, "E 2 225", kName, st)) return;
    // Each record must count one lower than the one before, so a missing, repeated or misplaced
    // record is caught. The first record has no predecessor and sets the starting value.
    if (!first_record &&
        !file_value_holds(int64_t{krec} == int64_t{previous_krec} - 1, unit, "E 2 230", kName, st))
      return;
    // The first record's total becomes count, and later records must repeat it. The last entry
    // needed is first + ntot - 1: with first 5 and 10 strings, dim must be at least 14.
    if (first_record) {
      count = ntot;
      if (described >= 0 && !file_value_holds(ntot == described, unit, "E 4 250", kName, st))
        return;
      // Room the caller chose: a block larger than it is the caller's limit.
      INCPAR(sat32(int64_t{first} + ntot - 1), dim, name, st);
      if (trace_failed(st, kName)) return;
    }
    if (!file_value_holds(ntot == count, unit, "E 4 250", kName, st)) return;
    total += n;
    current += n;
    previous_krec = krec;
    first_record = false;
    // A countdown of 1 marks the last record. As the value must fall by one each time, the loop
    // ends even on a damaged file.
    if (krec <= 1) break;
  }
  // The strings of all records together must make up the announced total, for example 100 + 100 +
  // 50 = 250; a countdown that ends early fails here.
  file_value_holds(total == count, unit, "E 4 260", kName, st);
}

void PUTCV(int32_t unit, std::string_view header, TextArrayView strings, int32_t dim, int32_t first,
           int32_t count, int32_t length, std::string_view long_name, Status& st) {
  constexpr std::string_view kName = "PUTCV";
  int32_t limit = 0;
  QXBNF1("mmrlch", limit, st);
  if (trace_failed(st, kName)) return;
  // The length is tested before WRITER2HAM, so a bad one leaves nothing on the file. XMPWCB tests
  // first, count and dim later, when the header and description are already out.
  if (!arguments_hold(
          {{1, length, "E 1 110"}, {length, static_cast<int32_t>(strings.width()), "E 1 120"}},
          kName, st))
    return;
  int32_t version = 0;
  WRITER2HAM(unit, header, "1C", "FULL", long_name, count, length, version, st);
  if (trace_failed(st, kName)) return;
  XMPWCB(unit, dim, strings, first, count, length, limit, kBlanks4, st);
  if (trace_failed(st, kName)) return;
  echo_array(header, R"(  (%i character strings, each of length %i)", R"( written. Header '%s'))",
             count, length, kName, st);
}

void PUTCSHA(std::string_view text, int32_t unit, std::string_view header,
             std::string_view long_name, int32_t piece_len, Status& st) {
  constexpr std::string_view kName = "PUTCSHA";
  constexpr int32_t kMaxPieces = 10;
  constexpr int32_t kMaxLength = 1024;
  const int32_t length = KRSLL(text);
  // A piece length below 1 is refused as PUTCV refuses it, before the
  // division that needs it.
  TSTLEI(1, piece_len, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  // Rounds up: a text of 100 characters in pieces of 40 gives 99 / 40 + 1 = 3 pieces, starting at
  // 0, 40 and 80, the last one 20 characters long.
  const int32_t pieces = (length - 1) / piece_len + 1;
  if (pieces > kMaxPieces) return fail_internal("E-LocalMaxNumStrings is too small", kName, st);
  if (piece_len > kMaxLength && length > kMaxLength)
    return fail_internal("E-LocalMaxLen is too small", kName, st);
  TextArray list(kMaxPieces, kMaxLength);
  for (int32_t k = 0; k < pieces; ++k) {
    const std::size_t from = static_cast<std::size_t>(k) * static_cast<std::size_t>(piece_len);
    const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(length),
                                                 from + static_cast<std::size_t>(piece_len));
    if (from < to) list.assign(static_cast<std::size_t>(k), text.substr(from, to - from));
  }
  PUTCV(unit, header, list, kMaxPieces, 1, pieces, piece_len, long_name, st);
  if (trace_failed(st, kName)) return;
}

void GETCVC(int32_t unit, std::string_view header, TextArraySpan array, int32_t dim, int32_t first,
            int32_t count, int32_t length, std::string& long_name, Status& st) {
  constexpr std::string_view kName = "GETCVC";
  constexpr std::string_view kUnable = R"(\n  ** Unable to read character data with header '%s'.)";
  const int32_t decl = static_cast<int32_t>(array.width());
  TSTLEI(0, count, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  TSTLEI(1, length, "E 1 120", st);
  if (trace_failed(st, kName)) return;
  if (count > 0 && length > decl) {
    QXTO1(kUnable, header, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(  The length of the strings to be read is specified as %i%s)", " but", length, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"(   you are attempting to read them into memory as )", st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(    substrings of an array of strings of length %i.)", "", decl, st);
    if (trace_failed(st, kName)) return;
    // The length is often the one the file gives (GETCVN): the file is named.
    return fail_naming_file(unit, "E-LENGTH ERROR IN SUBROUTINE GETCVC", kName, st);
  }

  std::string type, storage;
  Extents7 sizes{};
  if (!find_described(unit, header, long_name, type, storage, sizes, kName, st)) return;
  // Known numeric types get a message naming the kind of data found, while a type outside the
  // known set is treated as a damaged description.
  if (type == "2R" || type == "RL" || type == "RE" || type == "2I") {
    return expected_other_data(unit, header, "character", type != "2I" ? "real" : "integer", kName,
                               st);
  }
  if (type != "1C") {
    if (!explain_type_found(R"(\n Unexpected data type)", header, kName, st)) return;
    return fail_damaged(unit, header, "E-Unexpected data type: " + type, kName, st);
  }
  if (storage != "FULL") return fail_naming_file(unit, "E-UNEXPECTED STORAGE METHOD", kName, st);
  const int32_t nstr = sizes[0];
  const int32_t lstr = sizes[1];
  if (!file_value_holds(0 <= nstr, unit, header, "E 3 340", kName, st)) return;
  if (!file_value_holds(1 <= lstr, unit, header, "E 3 350", kName, st)) return;

  // The count must match exactly, so part of an array cannot be read by asking for fewer strings.
  // The lengths are held to the same rule below. GETCVN meets both by passing on the sizes from
  // the description.
  if (count != nstr) {
    QXTO1(kUnable, header, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"(\n  ** Unexpected number of strings.)", st);
    if (trace_failed(st, kName)) return;
    QXTO2I(R"(  Array on file contains %i strings but)",
           R"(\n   number of strings specified is %i.)", nstr, count, st);
    if (trace_failed(st, kName)) return;
    return fail_naming_file(unit, "E-UNEXPECTED NUMBER OF STRINGS", kName, st);
  }
  if (length != lstr) {
    QXTO1(kUnable, header, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO2I(R"(  The strings on the file have length %i but)",
           R"(\n   the length of the strings was specified as %i.)", lstr, length, st);
    if (trace_failed(st, kName)) return;
    return fail_naming_file(unit, "E-UNEXPECTED LENGTH OF STRINGS", kName, st);
  }
  // Tested before any data is read, so that the caller gets the full explanation with the size
  // needed and the array stays untouched.
  if (int64_t{first} + nstr - 1 > dim) {
    QXTO1(kUnable, header, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(\n Insufficient memory has been allocated to read these\n%s)",
          "  character strings, because", 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(    (i) there are %i strings on the file but\n%s)",
          "   (ii) you are attempting to read them into a character", nstr, st);
    if (trace_failed(st, kName)) return;
    QXTO2I(R"(        vector of total size %i,)", R"(\n        starting in position %i.)", dim,
           first, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"(\n This can only be remedied by increasing the size of the)", st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(  vector in (ii) to at least %i.)", "", sat32(int64_t{first} + nstr - 1), st);
    if (trace_failed(st, kName)) return;
    if (!explain_parameters(kName, st)) return;
    return fail_naming_file(unit, "E-INSUFFICIENT MEMORY TO READ DATA", kName, st);
  }

  int32_t got = 0;
  // The size of this string sets how many bytes of each record are read as prefix, so it has to
  // match the 4 blanks PUTCV writes.
  std::string prefix(4, ' ');
  read_described_block(unit, nstr, dim, " DIMARR in call to subroutine GETCVC", array, first, lstr,
                       got, kBlanks4, prefix, st);
  if (trace_failed(st, kName)) return;
  if (!file_value_holds(got == nstr, unit, header, "E 3 510", kName, st)) return;
  echo_array(header, R"(  (%i character strings, each of length %i)", R"( read. Header '%s'))", got,
             length, kName, st);
}

void GETCVN(int32_t unit, std::string_view header, TextArraySpan array, int32_t dim, int32_t first,
            int32_t& count, int32_t& length, std::string& long_name, Status& st) {
  constexpr std::string_view kName = "GETCVN";
  std::string type(2, ' ');
  int32_t size1 = 0, size2 = 0;
  bool found = false;
  FNDARR(unit, header, type, size1, size2, long_name, found, st);
  if (trace_failed(st, kName)) return;
  if (!found) {
    QXTO1(R"(\n There is no header '%s' on the file.)", header, 0, st);
    if (trace_failed(st, kName)) return;
    QXTUN(unit);
    return fail_traced("E-HEADER NOT FOUND", kName, st);
  }
  // Both outputs are set before the strings are read, so they keep the file's sizes even when
  // GETCVC then fails. The type is not tested here; GETCVC reads the description again and refuses
  // one that is not "1C".
  count = size1;
  length = size2;
  // Back over the header record, so that the search of GETCVC meets this
  // array at once.
  QXBSP(unit, 1, st);
  if (trace_failed(st, kName)) return;
  GETCVC(unit, header, array, dim, first, count, length, long_name, st);
  if (trace_failed(st, kName)) return;
}

}  // namespace morvick
