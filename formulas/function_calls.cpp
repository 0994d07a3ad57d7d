// The function-call handler KRRWOF.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "formulas/evaluator_stacks.h"
#include "formulas/operator_handlers.h"
#include "formulas/token_reader.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

constexpr std::string_view kCallName = "KRRWOF";

// The function name of the call value on top of VTSK: its first token,
// which must be "fn"; 12 characters.
bool call_name(std::string& name, Status& st) {
  const KRSTACK& s = krstack();
  const int32_t first = s.TPVESK - walk::velsk(s.TPVTSK) + 1;
  Token token(6, 24);
  int32_t next = 0;
  KRNXPT(0, krstack().VESK, first, s.TPVESK, next, token, st);
  if (trace_failed(st, kCallName)) return false;
  if (token.tktp != "fn") {
    fail_internal(R"(E-Expect "fn")", kCallName, st);
    return false;
  }
  name = fixed(token.tkcha2, 12);
  return true;
}

// State 1: the function's name, a new value of type "f".
void function_name(int32_t& state, std::string_view tktp, std::string_view tkch, int32_t ltkch,
                   Status& st) {
  if (tktp != "fn") return fail_internal("E-Expected function", kCallName, st);
  const std::size_t used = std::min(tkch.size(), static_cast<std::size_t>(std::max(ltkch, 0)));
  int32_t n = 0;
  walk::write_vesk_token(krstack().TPVESK + 1, "fn", tkch.substr(0, used), n, st);
  if (trace_failed(st, kCallName)) return;
  krstack().TPVESK += n;
  if (!walk::push_value('f', n, ' ', st)) return (void)trace_failed(st, kCallName);
  state = 6;
}

// State 6: the "(" after the name joins the call's value.
void open_arguments(int32_t& state, Status& st) {
  KRSTACK& s = krstack();
  if (s.TPVTSK < 1) return fail_internal("E-Expected TPVTSK at least 1", kCallName, st);
  if (!walk::tops_hold(1, 0))
      return fail_internal("E-Stacks do not hold the values", kCallName, st);
  int32_t n = 0;
  walk::write_vesk_token(s.TPVESK + 1, "op", "(", n, st);
  if (trace_failed(st, kCallName)) return;
  KRSTACK& t = krstack();
  walk::velsk(t.TPVTSK) += n;
  t.TPVESK += n;
  state = 7;
}

// State 7: an argument begins (BFARG on the operator stack).
void argument_begins(int32_t& state, std::string_view tkop, Status& st) {
  if (!walk::push_operator(tkop, st)) return (void)trace_failed(st, kCallName);
  int32_t n = 0;
  KRTTK(/*unit=*/0, TokenArray::oesk(), krstack().TPOESK + 1, "op", /*tkint=*/0, fixed(tkop, 6),
        n, st);
  if (trace_failed(st, kCallName)) return;
  KRSTACK& t = krstack();
  walk::oelsk(t.TPOPSK) = n;
  t.TPOESK += n;
  state = 1;
}

// The type of an integer call and the integer function's name, when it
// takes one: ROUND, TRUNC0 and TRUNCB are integer, ABS of an integer is
// IAB, MAX and MIN with an integer argument are IMX and IMN.
std::string_view integer_call(std::string_view function, bool closed, int32_t call,
                              char argument_type) {
  std::string_view new_name;
  if (closed) {
    if (function == "ROUND" || function == "TRUNC0" || function == "TRUNCB") {
      walk::vt(call) = 'i';
    } else if (function == "ABS") {
      walk::vt(call) = argument_type;
      if (argument_type == 'i') new_name = "IAB";
    }
  }
  if (function == "MAX" || function == "MIN") {
    // An integer argument makes the call integer; at the ")" only the
    // last argument counts.
    if (argument_type == 'i') walk::vt(call) = 'i';
    if (closed && walk::vt(call) == 'i') new_name = function == "MAX" ? "IMX" : "IMN";
  }
  return new_name;
}

// State 8: the "," or ")" after an argument; the argument's value joins
// the call's, and the ")" closes the call.
void argument_ends(int32_t& state, std::string_view tkop, int32_t eiflag, int32_t intflag,
                   Status& st) {
  KRSTACK& s = krstack();
  if (s.TPVTSK < 2) return fail_internal("E-Expected TPVTSK at least 2", kCallName, st);
  if (!walk::tops_hold(2, 0))
      return fail_internal("E-Stacks do not hold the values", kCallName, st);
  int32_t n = 0;
  walk::write_vesk_token(s.TPVESK + 1, "op", tkop.substr(0, 1), n, st);
  if (trace_failed(st, kCallName)) return;
  KRSTACK& t = krstack();
  t.TPVESK += n;
  // The argument's records already follow the call's: the two values
  // become one.
  const char argument_type = walk::vt(t.TPVTSK);
  const int32_t argument_records = walk::velsk(t.TPVTSK);
  t.TPVTSK -= 1;
  const int32_t call = t.TPVTSK;
  walk::velsk(call) += argument_records + n;

  std::string name(12, ' ');
  if (intflag != 0 && !call_name(name, st)) return;
  const bool closed = tkop == ")";
  if (closed) walk::vt(call) = 'r';
  const std::string_view new_name =
      intflag != 0 ? integer_call(sig(name), closed, call, argument_type) : std::string_view();
  if (closed) {
    walk::ecsk(call) = 't';
    if (eiflag != 0) krstack().EISK.assign(walk::at(call), "    ");
    state = 2;
  } else {
    state = 7;
  }
  if (new_name.empty()) return;
  const int32_t first = krstack().TPVESK - walk::velsk(call) + 1;
  int32_t written = 0;
  walk::write_vesk_token(first, "fn", new_name, written, st);
  if (trace_failed(st, kCallName)) return;
  if (written != 1) return fail_internal("E-Expect NREC=1", kCallName, st);
}

}  // namespace

void KRRWOF(int32_t& state, std::string_view tktp, std::string_view tkop_in,
            std::string_view tkch, int32_t ltkch, int32_t eiflag, int32_t intflag, Status& st) {
  const std::string_view tkop = sig(tkop_in);
  if (state == 1) return function_name(state, tktp, tkch, ltkch, st);
  if (state != 6 && state != 7 && state != 8)
    return fail_internal("E-Unexpected state", kCallName, st);
  if (tktp != "op") {
    QXTO1(R"(STATE=%i, TKTP="%t")", tktp, state, st);
    if (trace_failed(st, kCallName)) return;
    return fail_internal("E-Expected operator", kCallName, st);
  }
  if (state == 6 && tkop == "(") return open_arguments(state, st);
  if (state == 7 && tkop == "BFARG") return argument_begins(state, tkop, st);
  if (state == 8 && (tkop == "," || tkop == ")")) {
    return argument_ends(state, tkop, eiflag, intflag, st);
  }
  QXTO1(R"(STATE=%i, TKOP="%t")", tkop_in, state, st);
  if (trace_failed(st, kCallName)) return;
  fail_internal("E-Unexpected operator for this state", kCallName, st);
}

}  // namespace morvick
