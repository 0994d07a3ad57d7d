// The unary-operator handler KRRWOU.
#include <cstdint>
#include <string>
#include <string_view>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_marks.h"
#include "formulas/operator_handlers.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// Applies the operator on top of the operator stack to the value on top of the value stack, in
// place. KRRWOU loads both into one UnaryReduction, turns a real operator into its variable form
// in fix mode when the operand calls for it, and checks type, complexity and length. The operand's
// records are then left alone, handled by negate_marked_operand, or rewritten by write_operation.
// The operator is popped last, while the value entry stays where it was. The helpers that return
// false have already put their failure into st, so the caller just returns.
constexpr std::string_view kUnaryName = "KRRWOU";

// A failure the handler found itself: the operand's records, one line
// each, then the internal-error banner and the trace with the status.
void fail_listing(std::string_view text, Status& st) {
  const KRSTACK& s = krstack();
  // The value top is checked before it is used as an index, since this runs on failures where the
  // stacks may be inconsistent.
  if (s.TPVTSK >= 1 && s.TPVTSK <= s.MMVTSK) {
    const int32_t lv = walk::velsk(s.TPVTSK);
    const int64_t from = int64_t{s.TPVESK} - lv + 1;
    Status own;
    // With TPVESK = 10 and a length of 3 this lists records 8 to 10. The start is raised to 1 and
    // the end held to the capacity, so a wrong length cannot lead outside the stack.
    for (int64_t p = from < 1 ? 1 : from; p <= s.TPVESK && p <= s.MMVESK; ++p) {
      const int32_t pos = static_cast<int32_t>(p);
      QXTO1(R"(VESK(%i)="%t")", walk::vesk(pos), pos, own);
      // If the listing itself fails, that status replaces st and the banner for the original text
      // is not issued.
      if (own.failed()) {
        st = own;
        return (void)trace_failed(st, kUnaryName);
      }
    }
  }
  fail_internal(text, kUnaryName, st);
}

// The operator and its operand from the stacks: an operator the handler
// knows, with the values it needs on the stacks.
bool unary_operand(UnaryReduction& r, int32_t eiflag, Status& st) {
  const std::string_view op = r.op;
  const bool real_op = op == "RP" || op == "RN";
  const bool variable_op = op == "VP" || op == "VN";
  // With eiflag set the variable operators VP and VN are refused; NOT and the real operators pass
  // either way.
  const bool allowed = eiflag != 0 ? real_op || op == "NOT" : real_op || variable_op || op == "NOT";
  if (!allowed) {
    fail_listing(std::string(eiflag != 0 ? "E-UNEXPECTED OPERATION [1]:"
                                         : "E-UNEXPECTED OPERATION [2]:") +
                     r.op,
                 st);
    return false;
  }
  const KRSTACK& s = krstack();
  if (s.TPVTSK < 1 || s.TPOPSK < 1) {
    fail_listing("E-TOO FEW VALUES ON STACK", st);
    return false;
  }
  // From here on the operand's records and the operator's n1 records are known to lie on their
  // stacks, which the position arithmetic below and the final pops rely on. A negative operand
  // length counts as zero in this check, so KRRWOU tests for it separately.
  if (!walk::tops_hold(1, 1)) {
    fail_internal("E-Stacks do not hold the values", kUnaryName, st);
    return false;
  }
  const int32_t top = s.TPVTSK;
  r.vt = walk::vt(top);
  r.ec = walk::ecsk(top);
  r.lv = walk::velsk(top);
  r.n1 = walk::oelsk(s.TPOPSK);
  return true;
}

// The value type the operator takes: real (or integer), variable, or
// logical for NOT.
bool type_suits(const UnaryReduction& r, int32_t intflag, Status& st) {
  const std::string_view op = r.op;
  const bool real_op = op == "RP" || op == "RN";
  const bool variable_op = op == "VP" || op == "VN";
  bool suits = false;
  if (real_op) {
    // Type i is accepted only with intflag. In fix mode r.vt has already been mapped by KRRWOU, so
    // a variable operand arrives here as r or 0.
    suits = walk::one_of(r.vt, intflag != 0 ? "r01i" : "r01");
  } else if (variable_op) {
    suits = walk::one_of(r.vt, "vz");
  } else {
    suits = r.vt == 'l';
  }
  if (suits) return true;
  const std::string vt(1, r.vt);
  if (real_op) {
    QXTOL("AreFixing", krrw().AreFixing != 0, st);
    if (trace_failed(st, kUnaryName)) return false;
    QXTO2(R"(VT="%t", OP="%t")", R"(\x)", vt, op, /*int1=*/0, /*int2=*/0, st);
    if (trace_failed(st, kUnaryName)) return false;
    fail_listing((intflag != 0 ? "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [1]:"
                               : "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:") +
                     vt,
                 st);
  } else if (variable_op) {
    fail_listing("E-UNEXPECTED VALUE TYPE FOR VECTOR OPERATION:" + vt, st);
  } else {
    fail_listing("E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:" + vt, st);
  }
  return false;
}

// The real operator's records on OESK become those of its variable form.
bool convert_to_variable_op(const UnaryReduction& r, Status& st) {
  const std::string_view op = r.op;
  // Each count is taken only if the one before succeeded; a failed chain leaves zeros that are not
  // used, because the trace check returns first.
  const int32_t rp = walk::token_records("op", "RP", st);
  const int32_t vp = st.failed() ? 0 : walk::token_records("op", "VP", st);
  const int32_t rn = st.failed() ? 0 : walk::token_records("op", "RN", st);
  const int32_t vn = st.failed() ? 0 : walk::token_records("op", "VN", st);
  if (trace_failed(st, kUnaryName)) return false;
  // The operator's own records must take as many as those written over
  // them.
  if (rp != vp || (op == "RP" && r.n1 != vp)) {
    fail_listing("E-ConvertROPtoVOP problem [1]", st);
    return false;
  }
  if (rn != vn || (op == "RN" && r.n1 != vn)) {
    fail_listing("E-ConvertROPtoVOP problem [2]", st);
    return false;
  }
  int32_t n = 0;
  // The operator owns the last n1 records of OESK. r.op keeps the real name, so write_operation
  // later copies these converted records as they are.
  KRTTK(/*unit=*/0, TokenArray::oesk(), krstack().TPOESK - r.n1 + 1, "op", /*tkint=*/0,
        op == "RN" ? "VN" : "VP", n, st);
  return !trace_failed(st, kUnaryName);
}

// The operator written in front of its operand (in parentheses when the
// operand needs them); the value's records, kind and type follow.
bool write_operation(const UnaryReduction& r, int32_t top, int32_t intflag, Status& st) {
  const std::string_view op = r.op;
  if (op == "NOT" && r.ec != 't') {
    fail_listing("E-NOT only applies to t", st);
    return false;
  }
  // A VN before an operand of kind s is written as RN, so its record count is worked out afresh
  // and not taken from OESK.
  const bool as_rn = op == "VN" && r.ec == 's';
  const bool parentheses = r.ec == 'w' && op != "NOT";
  const int32_t operator_records = as_rn ? walk::token_records("op", "RN", st) : r.n1;
  const int32_t open = parentheses && !st.failed() ? walk::token_records("op", "(", st) : 0;
  const int32_t close = parentheses && !st.failed() ? walk::token_records("op", ")", st) : 0;
  if (trace_failed(st, kUnaryName)) return false;
  const int32_t added = operator_records + open + close;
  // Room for the operator and both parentheses is made in one step, before any record moves, so
  // running out of memory leaves the operand intact.
  if (!walk::vesk_room(int64_t{krstack().TPVESK} + added, st)) {
    trace_failed(st, kUnaryName);
    return false;
  }
  const int32_t start = krstack().TPVESK - r.lv + 1;
  // The operand moves up first, or the operator would overwrite it. With TPVESK = 10, length 3, a
  // one-record operator and parentheses, records 8 to 10 go to 10 to 12, the operator takes 8, "("
  // 9 and ")" 13.
  walk::move_vesk(start, start + operator_records + open, r.lv);
  int32_t n = 0;
  if (as_rn) {
    walk::write_vesk_token(start, "op", "RN", n, st);
  } else {
    walk::copy_oesk_to_vesk(krstack().TPOESK - r.n1 + 1, start, r.n1);
  }
  if (!st.failed() && parentheses) {
    walk::write_vesk_token(start + operator_records, "op", "(", n, st);
    if (!st.failed())
      walk::write_vesk_token(start + operator_records + open + r.lv, "op", ")", n, st);
  }
  if (trace_failed(st, kUnaryName)) return false;
  // The top and the length change only after all the writes succeeded. In the example above TPVESK
  // becomes 13 and the length 6.
  krstack().TPVESK += added;
  walk::velsk(top) = added + r.lv;
  // Once in parentheses the value counts as kind t; otherwise its kind stays.
  if (parentheses) walk::ecsk(top) = 't';
  if (op == "RN") {
    // A negated 1 becomes a plain r, while an integer stays i only with intflag.
    walk::vt(top) = intflag != 0 && r.vt == 'i' ? 'i' : 'r';
  } else if (op == "VN") {
    walk::vt(top) = 'v';
  }
  return true;
}

}  // namespace

void KRRWOU(std::string_view op_in, int32_t eiflag, int32_t intflag, Status& st) {
  UnaryReduction r;
  r.op = std::string(sig(op_in));
  if (!unary_operand(r, eiflag, st)) return;
  const std::string_view op = r.op;
  const int32_t top = krstack().TPVTSK;
  // Fix mode: a real plus or minus of a variable term is its
  // variable-term form.
  const char came_with = r.vt;
  const bool real_op = op == "RP" || op == "RN";
  const bool converted = real_op && krrw().AreFixing == 1 && walk::one_of(r.vt, "vz");
  // Maps v to r and z to 0, so that the type check and the zero rules for real operators apply.
  // The original type is put back at the end.
  if (converted) r.vt = r.vt == 'v' ? 'r' : '0';
  if (!type_suits(r, intflag, st)) return;
  if (converted && !convert_to_variable_op(r, st)) return;
  if (!walk::one_of(r.ec, "tsw")) return fail_listing("E-Unexpected expression complexity", st);
  // A zero value owns no records on VESK, which is why negating one needs no rewriting.
  if (walk::one_of(r.vt, "z0") && r.lv != 0) return fail_listing("E-length error", st);
  if (r.lv < 0) return fail_listing("E-length error", st);
  // The mark is checked even for operators that leave the value unchanged.
  if (eiflag != 0) {
    check_unary_mark(r, st);
    if (trace_failed(st, kUnaryName)) return;
  }
  // A plus, or the negation of a zero, alters neither records nor type, so only the operator has
  // to go.
  const bool unchanged = r.vt == 'z' || op == "RP" || op == "VP" || (op == "RN" && r.vt == '0');
  if (!unchanged && eiflag != 0) {
    negate_marked_operand(r, intflag, st);
    if (trace_failed(st, kUnaryName)) return;
  }
  if (!unchanged && !r.done && !write_operation(r, top, intflag, st)) return;
  // Popped last, because write_operation still reads the operator's records from the top of OESK.
  // On a failure above, the operator stays on its stacks.
  krstack().TPOESK -= r.n1;
  krstack().TPOPSK -= 1;
  // write_operation sets r for a converted RN, so the variable type is restored here.
  if (converted) walk::vt(top) = came_with;
}

}  // namespace morvick
