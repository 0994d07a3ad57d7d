// The token writers: the encoder KRTTK0 and the writers built on it.
#include "formulas/token_records.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "formulas/evaluator_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Turns typed tokens into 4-character records and stores them in a caller's array, on one of the
// two stacks or on a scratch unit. KRTTK0 does the encoding: it picks the code and payload, counts
// the records, checks the room and writes through put_record. KRTTK runs it twice for an array,
// first only to count, so that a stack can be grown before anything is stored. KRTIO builds an
// index from one or two KRTTK calls. No writer here moves a stack top; the caller does that with
// NREC.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// The 1-based number of the two-letter type in a type string; 0 when the
// type is not one of its entries.
int32_t type_number(std::string_view types, std::string_view tktp) {
  const std::string type = fixed(tktp, 2);
  // Steps by two so that a match starts only at a type boundary: "ar" is found at k = 2 and gives
  // 2, while "va", which straddles "rv" and "ar", is not found.
  for (std::size_t k = 0; k + 1 < types.size(); k += 2)
    if (types.substr(k, 2) == type) return static_cast<int32_t>(k / 2 + 1);
  return 0;
}

// An operator name is long when its first blank lies after position 4,
// or when it has no blank and more than three characters.
bool long_operator_name(std::string_view name) {
  // The index is 0-based, so "RSUM  " (first blank at 4) is long and "NOT   " (first blank at 3)
  // is short. Padding therefore does not change the answer.
  const std::size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return name.size() > 3;
  return blank >= 4;
}

// A record: the code (or "*", or nothing) and up to the next characters
// of the payload, blank padded to 4.
std::string record_of(std::string_view lead, std::string_view payload, std::size_t from) {
  std::string record(kTokenRecordLength, ' ');
  lead.copy(record.data(), lead.size());
  // A start at or past the payload's end leaves the lead and blanks. With no lead all 4 characters
  // come from the payload, with a one-character lead only 3.
  if (from < payload.size()) {
    const std::size_t room = record.size() - lead.size();
    payload.substr(from, room).copy(record.data() + lead.size(), room);
  }
  return record;
}

// Stores one record at position pos: on the scratch unit, or as array
// element pos (the caller has checked the room).
void put_record(int32_t unit, const TokenArray& target, int32_t pos, std::string_view record,
                Status& st) {
  if (unit != 0) {
    KRPTRC(unit, pos, record, st);
    return;
  }
  target.records().assign(static_cast<std::size_t>(pos - 1), record);
}

}  // namespace

std::string_view expand_operator(std::string_view letters) {
  // The letters must match in full, so an argument with a trailing blank or a fourth letter finds
  // nothing.
  for (const OperatorAbbreviation& a : kOperatorAbbreviations)
    if (a.letters == letters) return a.name;
  return {};
}

std::string_view TokenArray::dname() const {
  switch (stack_) {
    case Stack::vesk:
      return "MMVESK";
    case Stack::oesk:
      return "MMOESK";
    case Stack::none:
      break;
  }
  return dname_;
}

TextArraySpan TokenArray::records() const {
  switch (stack_) {
    case Stack::vesk:
      return krstack().VESK.span();
    case Stack::oesk:
      return krstack().OESK.span();
    case Stack::none:
      break;
  }
  return records_;
}

void TokenArray::grow(int32_t needed, Status& st) const {
  // Doubled in 64 bits and then clamped, so a large request cannot wrap to a negative size. A
  // caller's own array is neither stack and is left as it is.
  const int32_t twice = sat32(int64_t{needed} * 2);
  if (stack_ == Stack::vesk) {
    KRAVEK('d', twice, needed, st);
  } else if (stack_ == Stack::oesk) {
    KRAOEK('d', twice, needed, st);
  }
}

void KRTTK0(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
            int32_t tkint, std::string_view tkcha, int32_t& nrec, bool count_only, Status& st) {
  constexpr std::string_view kName = "KRTTK0";
  const bool array_mode = unit == 0;
  const int32_t dim = array_mode ? target.dim() : 0;
  // Positions past the largest record number cannot be written in either
  // mode.
  if ((array_mode && (stpos < 1 || stpos > int64_t{dim} + 1)) || stpos > kMaxInt - 64)
    return fail_internal("E-Impossible starting position", kName, st);

  const int32_t integer_type = type_number(kIntegerTokenTypes, tktp);
  const int32_t text_type = integer_type == 0 ? type_number(kTextTokenTypes, tktp) : 0;
  if (integer_type == 0 && text_type == 0)
    return fail_internal("E-Unexpected TKTP", kName, st);

  char code = ' ';
  std::string digits(20, ' ');
  std::string_view payload;
  int32_t count = 1;
  bool is_operator = false;
  if (integer_type != 0) {
    code = kIntegerTokenCodes[static_cast<std::size_t>(integer_type - 1)];
    int32_t n = 0;
    if (tkint >= 0) {
      QXPITC(tkint, digits, n, st);
    } else {
      QXAITC(tkint, digits, n, st);
    }
    if (trace_failed(st, kName)) return;
    // The payload is a view into digits, so digits must stay unchanged until the last record is
    // written.
    payload = std::string_view(digits).substr(0, static_cast<std::size_t>(n));
    // Three characters fit beside the code: 12 gives (2-1)/3+1 = 1 record, 12345 gives (5-1)/3+1 =
    // 2. The minus sign takes up a character too.
    count = (n - 1) / 3 + 1;
  } else {
    code = kTextTokenCodes[static_cast<std::size_t>(text_type - 1)];
    is_operator = text_type == 1;
    if (code == 'p') {
      payload = " ";
    } else {
      if (tkcha.size() > static_cast<std::size_t>(kLongestTokenText))
        return fail_internal("E-TKCHA2 too short", kName, st);
      payload = tkcha;
      // An operator keeps count 1 however long its name is, because record_of cuts it to three
      // characters: "RSUM" is stored as XRSU.
      if (is_operator) {
        if (long_operator_name(tkcha)) code = 'X';
      } else if (payload.size() > 3) {
        count = (static_cast<int32_t>(payload.size()) - 1) / 3 + 1;
      }
    }
  }

  nrec = 0;
  if (array_mode) {
    nrec = count;
    if (!count_only) {
      // Tests the last record the token needs, not the first. A start at DIM + 1 thus passes when
      // counting but fails here when storing.
      INCPAR(sat32(int64_t{stpos} + count - 1), dim, target.dname(), st);
      if (trace_failed(st, kName)) return;
    }
  }
  if (count_only) return;

  // A long integer's first record: its code, two characters and "*".
  std::string lead(1, code);
  // 12345 becomes "C12*" here. The "*" in position 4 tells the reader that a second record
  // follows, so it must not appear there in a one-record integer.
  if (integer_type != 0 && payload.size() > 3) {
    lead.append(payload.substr(0, 2)).push_back('*');
    put_record(unit, target, stpos, record_of(lead, {}, 0), st);
  } else {
    put_record(unit, target, stpos, record_of(lead, payload, 0), st);
  }
  if (trace_failed(st, kName)) return;
  nrec = 1;
  if (integer_type != 0) {
    if (payload.size() <= 3) return;
    // Two characters went into the first record and the second holds four, which makes six the
    // limit.
    if (payload.size() > 6) return fail_internal("E-TKINT too large", kName, st);
    // The second record has no code and no "*" in front: 12345 continues as "345 " and 123456 as
    // "3456".
    put_record(unit, target, stpos + 1, record_of({}, payload, 2), st);
    if (trace_failed(st, kName)) return;
    nrec = 2;
    return;
  }
  if (is_operator || count == 1) return;
  for (int32_t i = 1; i < count; ++i) {
    // Record i starts at payload character 3*i, since each earlier record took three. For "0.25"
    // the record for i = 1 is "*5  ".
    put_record(unit, target, stpos + i, record_of("*", payload, static_cast<std::size_t>(3 * i)),
               st);
    if (trace_failed(st, kName)) return;
  }
  nrec = count;
}

void KRTTK1(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
            int32_t tkint, std::string_view tkcha, int32_t& nrec, Status& st) {
  // Nothing is grown on this path, so a token that does not fit the target ends in the INCPAR
  // failure.
  KRTTK0(unit, target, stpos, tktp, tkint, tkcha, nrec, /*count_only=*/false, st);
  if (trace_failed(st, "KRTTK1")) return;
}

void KRTTK(int32_t unit, const TokenArray& target, int32_t stpos, std::string_view tktp,
           int32_t tkint, std::string_view tkcha, int32_t& nrec, Status& st) {
  constexpr std::string_view kName = "KRTTK";
  if (unit != 0) {
    KRTTK0(unit, target, stpos, tktp, tkint, tkcha, nrec, /*count_only=*/false, st);
    if (trace_failed(st, kName)) return;
    return;
  }
  if (!target.is_stack() && target.dname() != "MMREC") {
    KRTTK9(unit, target, stpos, tktp, tkint, tkcha, nrec, st);
    if (trace_failed(st, kName)) return;
    return;
  }
  int32_t count = 0;
  // The counting pass must come first, as growth needs the token's size. With 200 records all in
  // use, STPOS 201 and a two-record token give needed = 202, and grow asks for 404 but accepts
  // 202.
  KRTTK0(0, target, stpos, tktp, tkint, tkcha, count, /*count_only=*/true, st);
  if (trace_failed(st, kName)) return;
  const int64_t needed = int64_t{stpos} + count - 1;
  if (target.is_stack()) {
    if (needed > target.dim()) {
      target.grow(sat32(needed), st);
      if (trace_failed(st, kName)) return;
    }
  } else if (needed > target.dim()) {
    QXTO2(R"( %t. STPOS=%i, NREC0=%i, DNAME=MMREC)", R"(\x)", kName, " ", stpos, count, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"( But DIM=%i)", " ", target.dim(), st);
    if (trace_failed(st, kName)) return;
    return fail_internal("E-Not enough room in REC [declared in KVPE3T?]", kName, st);
  }
  KRTTK0(0, target, stpos, tktp, tkint, tkcha, nrec, /*count_only=*/false, st);
  if (trace_failed(st, kName)) return;
  // Room was made for the counted records, so both passes must arrive at the same number.
  if (nrec != count) return fail_internal("E-NREC problem", kName, st);
}

void KRTIO(int32_t unit, const TokenArray& target, int32_t stpos, bool pointer, int32_t index,
           int32_t offset, int32_t& nrec, Status& st) {
  constexpr std::string_view kName = "KRTIO";
  if (offset == 0) {
    KRTTK(unit, target, stpos, pointer ? "i*" : "in", index, " ", nrec, st);
    if (trace_failed(st, kName)) return;
    return;
  }
  int32_t first = 0;
  KRTTK(unit, target, stpos, pointer ? "j*" : "jn", index, " ", first, st);
  if (trace_failed(st, kName)) return;
  int32_t second = 0;
  // The "os" token has to follow its index directly, because the reader takes the offset from the
  // next record. Index 3 with offset -1 is stored as "J3  " and "o-1 ", giving NREC 2.
  KRTTK(unit, target, stpos + first, "os", offset, " ", second, st);
  if (trace_failed(st, kName)) return;
  nrec = first + second;
}

void KRTTK9(int32_t, const TokenArray&, int32_t, std::string_view, int32_t, std::string_view,
            int32_t&, Status& st) {
  QXNCAL("KRTTK9", st);
  PERET("KRTTK9");
}

}  // namespace morvick
