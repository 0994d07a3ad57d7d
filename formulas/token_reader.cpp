// The token decoder and the marking scan.
#include "formulas/token_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "formulas/checker_units.h"
#include "formulas/token_records.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Parallel to the types below: the code at position k gives the type at position k, so both lists
// change together. J, j and n share the types of I, i and m and differ only in carrying an offset
// record.
constexpr std::string_view kReaderIntegerCodes = "IJijESVACFedmn";
constexpr std::array<std::string_view, 14> kReaderIntegerTypes{
    "in", "in", "i*", "i*", "el", "st", "vv", "ar", "rv", "ln", "ex", "df", "mp", "mp"};
constexpr std::string_view kOffsetCodes = "Jjn";
// Also matched by position with its type list. O and X both give "op"; they differ in how the name
// is spelled, which KRNXPT2 settles last.
constexpr std::string_view kReaderTextCodes = "OXRfHLp";
constexpr std::array<std::string_view, 7> kReaderTextTypes{"op", "op", "rc", "fn",
                                                           "hd", "lg", "$p"};

// Fetches record pos into `record` (4 characters).  In an array, pos must
// lie in 1..DIM; a record narrower than 4 is blank padded.
void fetch_record(int32_t unit, TextArrayView rec, int64_t pos, std::string& record,
                  std::string_view routine, Status& st) {
  if (unit != 0) {
    if (pos < 1 || pos > std::numeric_limits<int32_t>::max())
      return fail_internal("E-Record position outside the array", routine, st);
    KRGTRC(unit, static_cast<int32_t>(pos), record, st);
    if (trace_failed(st, routine)) return;
    return;
  }
  if (pos < 1 || pos > static_cast<int64_t>(rec.size()))
    return fail_internal("E-Record position outside the array", routine, st);
  const std::string_view element = rec[static_cast<std::size_t>(pos - 1)];
  fassign(record, element.substr(0, std::min<std::size_t>(element.size(), kTokenRecordLength)));
}

// An integer field: an optional "-" and digits, blanks ignored anywhere;
// an all-blank field is 0.
bool read_integer_field(std::string_view field, int32_t& value) {
  bool negative = false;
  bool sign_allowed = true;
  bool digits = false;
  int32_t v = 0;
  for (const char c : field) {
    if (c == ' ') continue;
    if (c == '-' && sign_allowed) {
      negative = true;
      sign_allowed = false;
      continue;
    }
    if (c < '0' || c > '9') return false;
    sign_allowed = false;
    digits = true;
    v = v * 10 + (c - '0');  // at most 6 digits: no overflow
  }
  if (negative && !digits) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

// Decodes the integer whose first record the caller has already fetched, and reports in `used` how
// many records it took. One record holds three characters after the code, so "I 12" gives 12.
void KRNXTI(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos,
            std::string_view first, int32_t& tkint, int32_t& used, Status& st) {
  constexpr std::string_view kName = "KRNXTI";
  if (maxpos < curpos) return fail_internal("E-MAXPOS too small", kName, st);
  const std::string head = fixed(first, kTokenRecordLength);
  std::string field;
  // A star in the last column continues the number: two characters come from this record and all
  // four of the next, which has no code column. "I12*" then "3456" gives 123456 with `used` 2.
  if (head[3] == '*') {
    if (int64_t{curpos} + 1 > maxpos) return fail_internal("E-MAXPOS too small", kName, st);
    std::string second(kTokenRecordLength, ' ');
    fetch_record(unit, rec, int64_t{curpos} + 1, second, kName, st);
    if (st.failed()) return;
    field = head.substr(1, 2) + second;
    used = 2;
  } else {
    field = head.substr(1, 3);
    used = 1;
  }
  if (!read_integer_field(field, tkint))
    return fail_internal("E-Bad integer in token record", kName, st);
}

// Gathers text three characters per record, the first column being the code or, on a continuation,
// a star. "Habc" then "*def" gives "abcdef", `chlen` 6 and `used` 2. `chlen` counts whole records,
// trailing blanks included, so it is a multiple of 3.
void KRNXTC(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos,
            std::string_view first, std::string& tkcha2, int32_t& chlen, int32_t& used,
            Status& st) {
  constexpr std::string_view kName = "KRNXTC";
  if (maxpos < curpos) return fail_internal("E-MAXPOS too small", kName, st);
  const int64_t room = static_cast<int64_t>(tkcha2.size());
  std::fill(tkcha2.begin(), tkcha2.end(), ' ');
  chlen = 0;
  used = 1;
  std::string current = fixed(first, kTokenRecordLength);
  for (;;) {
    // Characters past the buffer are dropped here but still counted, which lets the check after
    // the loop report them.
    for (int32_t j = 1; j <= 3; ++j)
      if (chlen + j <= room) tkcha2[static_cast<std::size_t>(chlen + j - 1)] = current[j];
    chlen += 3;
    const int64_t next = int64_t{curpos} + used;
    // Text may end exactly at maxpos, so running out of records is a normal end here, unlike a
    // missing continuation in KRNXTI.
    if (next > maxpos) break;
    fetch_record(unit, rec, next, current, kName, st);
    if (st.failed()) return;
    // The record just read belongs to the next token; it is not added to `used`, so the caller
    // will read it again.
    if (current[0] != '*') break;
    if (chlen >= room) return fail_internal("E-No room for continuation", kName, st);
    ++used;
  }
  if (chlen > room) return fail_internal("E-CHAR not long enough", kName, st);
}

// Decodes one token by its code character and sets nextpos just past its last record. Operator
// names keep their integer forms here; KRNXPT converts them. An integer token leaves tkcha2 alone,
// and a text token other than "op" leaves tkcha alone.
void KRNXPT2(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
             Token& token, Status& st) {
  constexpr std::string_view kName = "KRNXPT2";
  std::string record(kTokenRecordLength, ' ');
  fetch_record(unit, rec, curpos, record, kName, st);
  if (st.failed()) return;
  const char code = record[0];
  int32_t used = 0;
  const std::size_t integer_code = kReaderIntegerCodes.find(code);
  const std::size_t text_code =
      integer_code == std::string_view::npos ? kReaderTextCodes.find(code) : std::string_view::npos;
  if (integer_code != std::string_view::npos) {
    token.tktp = kReaderIntegerTypes[integer_code];
    KRNXTI(unit, rec, curpos, maxpos, record, token.tkint, used, st);
    if (trace_failed(st, kName)) return;
    token.chlen = 1;
    std::fill(token.tkcha.begin(), token.tkcha.end(), ' ');
    token.offset = 0;
    // "J  5" then "o  2" gives tkint 5, offset 2 and nextpos curpos + 2. If the payload itself
    // continues, `used` is 2 and the offset is sought one record later.
    if (kOffsetCodes.find(code) != std::string_view::npos) {
      // The "os" record right after the payload.  Beyond MAXPOS it is not
      // fetched: KRNXTI refuses it.
      const int64_t pos = int64_t{curpos} + used;
      if (pos > maxpos) {
        fail_internal("E-MAXPOS too small", "KRNXTI", st);
        PERET(kName);
        return;
      }
      std::string offset_record(kTokenRecordLength, ' ');
      fetch_record(unit, rec, pos, offset_record, kName, st);
      if (st.failed()) return;
      if (offset_record[0] != 'o') return fail_internal("E-Expected offset", kName, st);
      int32_t offset_used = 0;
      KRNXTI(unit, rec, static_cast<int32_t>(pos), maxpos, offset_record, token.offset,
             offset_used, st);
      if (trace_failed(st, kName)) return;
      used += offset_used;
    }
  } else if (text_code != std::string_view::npos) {
    token.tktp = kReaderTextTypes[text_code];
    KRNXTC(unit, rec, curpos, maxpos, record, token.tkcha2, token.chlen, used, st);
    if (trace_failed(st, kName)) return;
    token.tkint = 0;
    token.offset = 0;
  } else {
    std::string text = "E-Unexpected next token: \"";
    text += record;
    text += '"';
    return fail_internal(text, kName, st);
  }
  // curpos <= maxpos here, so the sum stays within 32 bits.
  nextpos = sat32(int64_t{curpos} + used);
  if (token.tktp != "op") return;
  // KRNXTC has succeeded, so chlen does not exceed the size of tkcha2.
  fassign(token.tkcha, std::string_view(token.tkcha2).substr(0, static_cast<std::size_t>(token.chlen)));
  // An O record spells the name out; an X record holds a three-character short form that must be
  // looked up. nextpos is already set when the lookup fails.
  if (code != 'X') return;
  const std::string_view name = expand_operator(std::string_view(token.tkcha2).substr(0, 3));
  if (name.empty()) {
    std::string text = "E-Unexpected operator:";
    text += sig(token.tkcha);
    return fail_internal(text, kName, st);
  }
  fassign(token.tkcha, name);
}

// Names not in the table stay unchanged, and no real form is itself an integer form, so a second
// call changes nothing.
void real_operator_form(std::string& name) {
  struct Form {
    std::string_view integer;
    std::string_view real;
  };
  static constexpr Form kForms[] = {
      {"ISUM", "RSUM"}, {"IPROD", "RPROD"}, {"IMAXS", "MAXS"}, {"IMINS", "MINS"}, {"BICE", "BCE"}};
  for (const Form& f : kForms) {
    if (fequal(name, f.integer)) {
      fassign(name, f.real);
      return;
    }
  }
}

void KRNXPT(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
            Token& token, Status& st) {
  KRNXPT2(unit, rec, curpos, maxpos, nextpos, token, st);
  if (trace_failed(st, "KRNXPT")) return;
  // Only tkcha is converted, ISUM to RSUM for example; tkcha2 keeps the text as read.
  if (token.tktp == "op") real_operator_form(token.tkcha);
}

void KRTOIX(int32_t unit, TextArrayView rec, int32_t first, int32_t last, std::string_view wanted,
            char mark, std::span<char> flags, Status& st) {
  constexpr std::string_view kName = "KRTOIX";
  Token token(6, 24);
  const std::string type = fixed(wanted, 2);
  for (int32_t pos = first; pos <= last;) {
    int32_t next = 0;
    KRNXPT(unit, rec, pos, last, next, token, st);
    if (trace_failed(st, kName)) return;
    if (token.tktp == type) {
      // The number comes from the records, so it is checked against the caller's flags before it
      // is used as a subscript.
      if (token.tkint < 1 || static_cast<std::size_t>(token.tkint) > flags.size()) {
        st.set("E-TKINT out of range");
        QXPGER(0);
        // The second banner goes to the checkers' information file when
        // it is open.
        const int32_t info = units1().inf_unit;
        if (info != 0 && io::connected(info)) QXPGER(info);
        PERETM(kName, st);
        return;
      }
      flags[static_cast<std::size_t>(token.tkint - 1)] = mark;
    }
    // Without this stop, a position that did not advance would decode the same token forever.
    if (next <= pos) break;  // the last record number there is
    pos = next;
  }
}

}  // namespace morvick
