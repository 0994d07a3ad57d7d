// The end-of-construct handler KRRWOE.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formulas/construct_ends.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/operator_handlers.h"
#include "formulas/token_reader.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Passed to the failure reports and traces of all the helpers below, so a failure in any of them
// is reported under KRRWOE.
constexpr std::string_view kEndsName = "KRRWOE";

// A construct: its begin and end operators, the body types it accepts and
// whether an integer body is accepted too when integer typing is on ("*"
// for any type).
struct Construct {
  std::string_view begin;
  std::string_view end;
  std::string_view types;
  bool integer = false;
  // Empty when the begin operator keeps its name. BFM, for one, takes an integer body but has no
  // integer form, so its records on OESK stay as they are.
  std::string_view integer_form;  // the begin operator's integer name
};

// Each begin and end pair occurs once, so the order of the rows does not matter. "ESUM" alone does
// not identify a construct: it ends RSUM, VSUM and also a BCE that is still open when the sum
// closes.
constexpr std::array<Construct, 15> kConstructs{{
    {"BEQ", "EEQ", "vzr", false, {}},
    {"BUD", "EUD", "r0", false, {}},
    {"BFM", "EFM", "r0", true, {}},
    {"BBS", "EBS", "*", false, {}},
    {"RSUM", "ESUM", "r01", true, "ISUM"},
    {"VSUM", "ESUM", "vz", false, {}},
    {"ALL", "EALL", "vrz01", true, {}},
    {"BCOND", "ECOND", "l", false, {}},
    {"(", ")", "vrz01l", true, {}},
    {"BFARG", "EFARG", "r01", true, {}},
    {"BCE", "ECE", "r0zv1", true, "BICE"},
    {"BCE", "ESUM", "r0zv1", true, {}},
    {"RPROD", "EPROD", "r", true, "IPROD"},
    {"MAXS", "EMAXS", "r", true, "IMAXS"},
    {"MINS", "EMINS", "r", true, "IMINS"},
}};

const Construct* construct_of(std::string_view begin, std::string_view end, int32_t eiflag) {
  for (const Construct& c : kConstructs) {
    if (c.begin != begin || c.end != end) continue;
    // A sum of variables closes by "ESUM" only while the marks are off.
    if (c.begin == "VSUM" && eiflag != 0) return nullptr;
    return &c;
  }
  return nullptr;
}

// An 'i' body passes only where the row allows integers and intflag is on: BFM then takes it,
// while BUD refuses it either way. The "*" of BBS skips the test.
bool body_type_accepted(const Construct& c, char vt, int32_t intflag) {
  if (c.types == "*") return true;
  return walk::one_of(vt, c.types) || (c.integer && intflag != 0 && vt == 'i');
}

// The end token's records, taken from the input before any record of
// VESK moves (the input may be VESK itself).
bool take_end_token(int32_t unit, int32_t pos, int32_t n1, std::string& records, Status& st) {
  // A record is four characters, so record i starts at offset 4 * i. With n1 = 0 the text is empty
  // and the caller copies nothing.
  records.assign(static_cast<std::size_t>(n1) * 4, ' ');
  if (n1 <= 0) return true;
  if (unit == 0) {
    // The limit is MMVESK and not TPVESK, because the token may lie above the top value. The sum
    // is taken in 64 bits so that a large pos cannot wrap.
    if (pos < 1 || int64_t{pos} + n1 - 1 > krstack().MMVESK) {
      fail_internal("E-Stacks do not hold the values", kEndsName, st);
      return false;
    }
    for (int32_t i = 0; i < n1; ++i) records.replace(static_cast<std::size_t>(i) * 4, 4, walk::vesk(pos + i));
    return true;
  }
  std::string record(4, ' ');
  for (int32_t i = 0; i < n1; ++i) {
    KRGTRC(unit, pos + i, record, st);
    if (trace_failed(st, kEndsName)) return false;
    records.replace(static_cast<std::size_t>(i) * 4, 4, record);
  }
  return true;
}

// With integer typing, an integer sum, product, MAXS, MINS or IN
// construct takes the integer form of its begin operator.
void integer_begin(const Construct& c, int32_t nb, Status& st) {
  const KRSTACK& s = krstack();
  // The begin operator owns the top nb records of OESK: with TPOESK = 10 and nb = 3 its token
  // starts at 8.
  const int32_t first = s.TPOESK - nb + 1;
  Token token(6, 24);
  int32_t next = 0;
  KRNXPT(0, krstack().OESK, first, s.TPOESK, next, token, st);
  if (trace_failed(st, kEndsName)) return;
  if (token.tktp != "op" || sig(token.tkcha) != c.begin)
    return fail_internal("E-Expect RSUM/RPROD etc", kEndsName, st);
  int32_t n = 0;
  // The integer name is written over the old one in place while nb stays unchanged, so it has to
  // fill exactly one record; the test on n below enforces this.
  KRTTK(0, TokenArray::oesk(), first, "op", 0, fixed(c.integer_form, 6), n, st);
  if (trace_failed(st, kEndsName)) return;
  if (n != 1) return fail_internal("E-Expect N2=1 for ISUM etc", kEndsName, st);
}

// A condition closes; its records and the "ECOND" join the records
// of the operator that owns it.
void close_condition(int32_t lv, int32_t n1, const std::string& end_records, int32_t eiflag,
                     Status& st) {
  constexpr std::array<std::string_view, 7> kOwners{"ALL",  "VSUM", "RSUM", "RPROD",
                                                    "MAXS", "MINS", "BCE"};
  KRSTACK& s = krstack();
  bool owned = false;
  std::string_view owner;
  // The top of OPSK is the condition's own begin operator, so its owner is the entry beneath it
  // and at least two entries are needed.
  if (s.TPOPSK >= 2) {
    owner = sig(walk::opsk(s.TPOPSK - 1));
    for (std::string_view o : kOwners) owned = owned || owner == o;
  }
  if (!owned) return fail_internal("E-Unexp OPSK at ECOND", kEndsName, st);
  const int32_t nb = walk::oelsk(s.TPOPSK);
  // Read now, because the pop of the value stack below would leave another value's kind on top.
  const char condition_kind = walk::ecsk(s.TPVTSK);
  if (!walk::oesk_room(int64_t{lv} + s.TPOESK + n1, st)) return (void)trace_failed(st, kEndsName);
  KRSTACK& t = krstack();
  walk::copy_vesk_to_oesk(t.TPVESK - lv + 1, t.TPOESK + 1, lv);
  for (int32_t i = 0; i < n1; ++i)
    walk::set_oesk(t.TPOESK + lv + 1 + i,
                   std::string_view(end_records).substr(static_cast<std::size_t>(i) * 4, 4));
  t.TPOPSK -= 1;
  // The owner's records lie directly under those of the condition's begin operator, so adding the
  // counts joins one unbroken run. With 2 owner records, nb = 1, lv = 4 and n1 = 1 the owner ends
  // with 8, while TPOESK grows by only 5 since the nb records were already there.
  walk::oelsk(t.TPOPSK) += nb + lv + n1;
  t.TPOESK += lv + n1;
  t.TPVTSK -= 1;
  t.TPVESK -= lv;
  if (eiflag != 0 && owner == "BCE") {
    // The information record: the condition's complexity kind.
    if (!walk::oesk_room(int64_t{krstack().TPOESK} + 1, st))
        return (void)trace_failed(st, kEndsName);
    KRSTACK& u = krstack();
    // It goes on top of OESK, where general_close reads its first character back and leaves the
    // record out of the finished value.
    walk::set_oesk(u.TPOESK + 1, std::string(1, condition_kind) + "   ");
    walk::oelsk(u.TPOPSK) += 1;
    u.TPOESK += 1;
  }
}

// The begin operator's records, the body, a constant for a record-less "0"
// or "1" body, and the end token become one value.
void general_close(const Construct& c, int32_t nb, int32_t n1, const std::string& end_records,
                   int32_t& output_start, int32_t eiflag, Status& st) {
  KRSTACK& s = krstack();
  const int32_t top = s.TPVTSK;
  const char vt = walk::vt(top);
  const char ec = walk::ecsk(top);
  const int32_t lv = walk::velsk(top);
  const bool in_construct = c.begin == "BCE";
  // With the marks on, the last record of a BCE is its information record:
  // set aside, its first character kept.
  const bool set_aside = eiflag != 0 && in_construct;
  if (set_aside && nb < 1) return fail_internal("E-Stacks do not hold the values", kEndsName, st);
  const int32_t nb_copied = set_aside ? nb - 1 : nb;
  const char information = set_aside ? walk::oesk(s.TPOESK)[0] : ' ';

  std::string_view constant;
  if (lv == 0 && vt == '0') constant = "0";
  if (lv == 0 && vt == '1') constant = "1";
  // Only '0' and '1' get a constant. A 'z' body has no records either, but it stays without any
  // between the begin and end tokens.
  const int32_t nc = constant.empty() ? 0 : walk::token_records("rc", constant, st);
  if (trace_failed(st, kEndsName)) return;

  if (!walk::vesk_room(int64_t{nb_copied} + s.TPVESK + nc + n1, st))
    return (void)trace_failed(st, kEndsName);
  KRSTACK& t = krstack();
  const int32_t start = t.TPVESK - lv + 1;
  // The body moves up before the begin records are copied in, or they would overwrite it. With
  // TPVESK = 10, lv = 3 and two begin records, start is 8: the body goes to 10 to 12, the begin
  // records to 8 and 9, and the end token follows at 13.
  walk::move_vesk(start, start + nb_copied, lv);
  walk::copy_oesk_to_vesk(t.TPOESK - nb + 1, start, nb_copied);
  int32_t pos = start + nb_copied + lv;
  if (nc > 0) {
    int32_t n = 0;
    walk::write_vesk_token(pos, "rc", constant, n, st);
    if (trace_failed(st, kEndsName)) return;
    pos += n;
  }
  // The token just read ends the sum, not this BCE, so the missing "ECE" is written here. KRRWOE
  // set n1 to 1 for this case and the counts below rely on it, hence the comparison with n.
  if (in_construct && c.end == "ESUM") {
    int32_t n = 0;
    walk::write_vesk_token(pos, "op", "ECE", n, st);
    if (trace_failed(st, kEndsName)) return;
    TSTEQI(n, n1, "E 1 210", st);
    if (st.failed()) return PERETM(kEndsName, st);
  } else {
    for (int32_t i = 0; i < n1; ++i)
      walk::set_vesk(pos + i,
                     std::string_view(end_records).substr(static_cast<std::size_t>(i) * 4, 4));
  }

  KRSTACK& u = krstack();
  if (eiflag != 0) {
    std::string mark = "    ";
    if (in_construct) {
      const std::string_view old = walk::eisk_text(top);
      const bool negated = walk::one_of(ec, "ts") && (old == "N   " || old == "N1  ");
      // A body of kind 's' marked "N1  " or "N   ", under a condition of kind 't', gives "CsNt".
      // Constructs other than BCE get a blank mark.
      mark = {'C', ec, negated ? 'N' : ' ', information};
    }
    u.EISK.assign(walk::at(top), mark);
  }
  u.TPVESK += nb_copied + n1 + nc;
  walk::velsk(top) = nb_copied + lv + n1 + nc;
  // The value now has records, so it can no longer carry a type that stands for a record-less
  // constant.
  if (vt == '1' || (vt == '0' && nc > 0)) walk::vt(top) = 'r';
  if ((c.end == "EEQ" || c.end == "EALL") && vt == 'z') walk::vt(top) = 'v';
  // Enclosed by its own begin and end tokens, the value is 't' whatever kind its body had.
  walk::ecsk(top) = 't';
  if (c.end == "EEQ" || c.end == "EUD" || c.end == "EALL") output_start += nb;
}

}  // namespace

// Checks the construct and its body before changing any stack, then takes one of four ways: a
// rearranged sum, a condition handed to its owner, a body left without its begin and end tokens,
// or general_close.
void KRRWOE(std::string_view topop_in, std::string_view tkop_in, int32_t unit, int32_t pos,
            int32_t nxtpos, int32_t& output_start, int32_t eiflag, int32_t intflag, Status& st) {
  const std::string_view topop = sig(topop_in);
  const std::string_view tkop = sig(tkop_in);
  const Construct* c = construct_of(topop, tkop, eiflag);
  if (c == nullptr) return fail_internal("E-UNEXPECTED OPERATIONS", kEndsName, st);
  KRSTACK& s = krstack();
  if (s.TPVTSK < 1 || s.TPOPSK < 1) return fail_internal("E-TOO FEW VALUES", kEndsName, st);
  if (!walk::tops_hold(1, 1))
      return fail_internal("E-Stacks do not hold the values", kEndsName, st);

  const int32_t top = s.TPVTSK;
  const int32_t nb = walk::oelsk(s.TPOPSK);
  const int32_t lv = walk::velsk(top);
  const char vt = walk::vt(top);
  const char ec = walk::ecsk(top);
  const bool in_by_sum = c->begin == "BCE" && c->end == "ESUM";
  // A BCE closed by "ESUM" gets a one-record "ECE" instead of the input token, so the distance
  // from pos to nxtpos does not apply to it.
  const int32_t n1 = in_by_sum ? 1 : nxtpos - pos;
  if (n1 < 0) return fail_internal("E-Stacks do not hold the values", kEndsName, st);

  if (!body_type_accepted(*c, vt, intflag)) {
    QXTO1(R"(KRRWOE. VT="%t")", std::string_view(&vt, 1), 0, st);
    if (trace_failed(st, kEndsName)) return;
    QXTO2(R"(KRRWOE. TOPOP="%t", TKOP="%t)", R"(\x)", topop, tkop, 0, 0, st);
    if (trace_failed(st, kEndsName)) return;
    return fail_internal("E-UNEXPECTED VALUE TYPE", kEndsName, st);
  }
  if (!walk::one_of(ec, "tsw"))
      return fail_internal("E-Unexpected expression complexity", kEndsName, st);
  if ((walk::one_of(vt, "z0") && lv > 0) || lv < 0)
    return fail_internal("E-length mismatch", kEndsName, st);
  // The mark limits the kind: a closed IN construct or "N1  " must be 't', any other nonblank mark
  // allows 't' or 's', and a blank one allows all three.
  if (eiflag != 0) {
    const std::string_view mark = walk::eisk_text(top);
    bool agrees = true;
    if (mark[0] == 'C' || mark == "N1  ") {
      agrees = ec == 't';
    } else if (mark != "    ") {
      agrees = ec == 't' || ec == 's';
    }
    if (!agrees) return fail_internal("E-EC,EI mismatch", kEndsName, st);
  }
  // Done while the begin records are still on OESK, so that whatever is built from them later
  // carries the integer name.
  if (intflag != 0 && vt == 'i' && !c->integer_form.empty()) {
    integer_begin(*c, nb, st);
    if (st.failed()) return;
  }
  if (eiflag != 0 && c->begin == "RSUM" && walk::eisk_text(top)[0] == 'C') {
    const SumConditionOutcome done = rearrange_sum_condition(nb, n1, st);
    if (done == SumConditionOutcome::failed) return (void)trace_failed(st, kEndsName);
    // The sum is already popped in this case, so the pops at the end must be skipped. The
    // general_close outcome carries on below.
    if (done == SumConditionOutcome::rearranged) return;
  }

  std::string end_records;
  if (!in_by_sum && !take_end_token(unit, pos, n1, end_records, st)) return;

  // close_condition pops the stacks itself and keeps the records on OESK for the owner, so the
  // common pops must not follow.
  if (tkop == "ECOND") return close_condition(lv, n1, end_records, eiflag, st);

  // A sum, IN construct or parentheses around a zero is still that zero: the value keeps its type
  // and has no records, and the begin records vanish with the pops below.
  if (walk::one_of(vt, "z0") && (tkop == ")" || tkop == "ESUM" || tkop == "ECE")) {
    walk::ecsk(top) = 't';
  } else if (tkop == ")" && vt != 'l') {
    // Parentheses around a value that is not logical are dropped.
  } else {
    general_close(*c, nb, n1, end_records, output_start, eiflag, st);
    if (st.failed()) return;
  }
  KRSTACK& t = krstack();
  t.TPOPSK -= 1;
  // Takes off all nb records, including the information record of a BCE that general_close did not
  // copy.
  t.TPOESK -= nb;
}

}  // namespace morvick
