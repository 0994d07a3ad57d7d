// The binary-operator handler KRRWOB.
#include <array>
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

constexpr std::string_view kBinaryName = "KRRWOB";

constexpr std::array<std::string_view, 17> kAllowed{
    "*", "/", "SM", "R+", "LT", "LE", "GT", "GE", "NE", "EQ", "OR", "AND", "V+", "R-", "V-",
    "^", ":="};
constexpr std::array<std::string_view, 13> kAllowedWithMarks{
    "*", "/", "R+", "LT", "LE", "GT", "GE", "NE", "EQ", "OR", "AND", "R-", "^"};
constexpr std::array<std::string_view, 11> kRealOperators{
    "*", "/", "R+", "R-", "^", "LT", "LE", "GT", "GE", "NE", "EQ"};
constexpr std::array<std::string_view, 6> kComparisons{"LT", "LE", "GT", "GE", "NE", "EQ"};

// One piece of a rebuilt value that is not one of the operands: a token
// to encode, or the operator's own records on OESK.
struct Insert {
  std::string_view tktp;
  std::string_view tkcha;
  bool operator_records = false;
};

// The inserts that go in one place, with the records they take.
struct InsertGroup {
  std::array<Insert, 4> items{};
  int32_t count = 0;
  int32_t records = 0;

  void add_token(std::string_view tktp, std::string_view tkcha) {
    items[static_cast<std::size_t>(count++)] = {tktp, tkcha, false};
  }
  void add_operator_records() { items[static_cast<std::size_t>(count++)] = {{}, {}, true}; }

  // Counts the records: the operator's N1, each token as the writer
  // encodes it.
  void measure(int32_t n1, Status& st) {
    records = 0;
    for (int32_t k = 0; k < count; ++k) {
      const Insert& item = items[static_cast<std::size_t>(k)];
      records += item.operator_records ? n1 : walk::token_records(item.tktp, item.tkcha, st);
      if (st.failed()) return;
    }
  }

  // Writes the inserts from pos on.
  void write(int32_t pos, int32_t n1, Status& st) const {
    const KRSTACK& s = krstack();
    for (int32_t k = 0; k < count; ++k) {
      const Insert& item = items[static_cast<std::size_t>(k)];
      if (item.operator_records) {
        walk::copy_oesk_to_vesk(s.TPOESK - n1 + 1, pos, n1);
        pos += n1;
        continue;
      }
      int32_t n = 0;
      walk::write_vesk_token(pos, item.tktp, item.tkcha, n, st);
      if (st.failed()) return;
      pos += n;
    }
  }
};

// The value types an operator takes.
bool types_suit(std::string_view op, char vt1, char vt2, int32_t intflag) {
  const std::string_view reals = intflag != 0 ? "r01i" : "r01";
  const bool real1 = vt1 == 'r' || (intflag != 0 && vt1 == 'i');
  if (listed(op, kRealOperators)) return walk::one_of(vt1, reals) && walk::one_of(vt2, reals);
  if (op == "V+" || op == "V-") return walk::one_of(vt1, "vz") && walk::one_of(vt2, "vz");
  if (op == "SM") return walk::one_of(vt2, "vz") && real1;
  if (op == ":=") {
    if (vt1 == 'r') return walk::one_of(vt2, reals);
    if (vt1 == 'v') return walk::one_of(vt2, "vzr");
    return true;
  }
  return vt1 == 'l' && vt2 == 'l';  // AND, OR
}

// The lines written before "E-Unexpected value types": the record counts,
// the records of both operands, the operator and the two types.
void report_value_types(std::string_view op, char vt1, char vt2, int32_t lv1, int32_t lv2,
                        Status& st) {
  QXTO2I(R"(LV1=%i, LV2=%i)", R"(\x)", lv1, lv2, st);
  if (trace_failed(st, kBinaryName)) return;
  const KRSTACK& s = krstack();
  const int64_t from = int64_t{s.TPVESK} - lv1 - lv2 + 1;
  for (int64_t p = from < 1 ? 1 : from; p <= s.TPVESK; ++p) {
    const int32_t pos = static_cast<int32_t>(p);
    QXTO1(R"(VESK(%i)="%t")", walk::vesk(pos), pos, st);
    if (trace_failed(st, kBinaryName)) return;
  }
  QXTO1(R"( KRRWOB. OP="%t")", op, 0, st);
  if (trace_failed(st, kBinaryName)) return;
  QXTO2(R"( KRRWOB. VT1="%t", VT2="%t")", R"(\x)", std::string_view(&vt1, 1),
        std::string_view(&vt2, 1), 0, 0, st);
  if (trace_failed(st, kBinaryName)) return;
  fail_internal("E-Unexpected value types", kBinaryName, st);
}

// The general case: the operands rebuilt with the operator between them
// and the parentheses their complexity needs; answers the records added.
int32_t rebuild(const BinaryReduction& r, Status& st) {
  const std::string_view op = r.op;
  const bool product = op == "SM" || op == "*" || op == "/";
  const bool p1 = op == "^" || (product && r.ec1 == 'w');
  const bool p2 = op == "^" || (op == "/" && walk::one_of(r.ec2, "ws")) ||
                  ((product && op != "/") && r.ec2 == 'w') ||
                  ((op == "V-" || op == "R-") && r.ec2 == 'w');
  // A zero left operand has no records: its constant stands in its place,
  // inside the parentheses that enclose the left operand.
  const bool zero_in_parentheses = p1 && r.vt1 == '0';

  InsertGroup before;  // in front of the left operand
  InsertGroup middle;  // between the operands
  InsertGroup after;   // after the right operand
  if (p1) before.add_token("op", "(");
  if (zero_in_parentheses) before.add_token("rc", "0");
  if (p1) middle.add_token("op", ")");
  if (op == "SM" && r.ec2 == 's') {
    middle.add_token("op", "*");
  } else if (op == "V-" && r.vt1 == 'z') {
    middle.add_token("op", r.ec2 == 's' ? "RN" : "VN");
  } else if (op == "R-" && r.vt1 == '0') {
    middle.add_token("op", "RN");
  } else {
    if (r.vt1 == '0' && !zero_in_parentheses) middle.add_token("rc", "0");
    middle.add_operator_records();
    if (r.vt2 == '0') middle.add_token("rc", "0");
  }
  if (p2) {
    middle.add_token("op", "(");
    after.add_token("op", ")");
  }
  for (InsertGroup* g : {&before, &middle, &after}) {
    g->measure(r.n1, st);
    if (trace_failed(st, kBinaryName)) return 0;
  }

  KRSTACK& s = krstack();
  const int32_t added = before.records + middle.records + after.records;
  if (!walk::vesk_room(int64_t{s.TPVESK} + added, st)) {
    trace_failed(st, kBinaryName);
    return 0;
  }
  const int32_t start_l = s.TPVESK - r.lv1 - r.lv2 + 1;
  const int32_t new_l = start_l + before.records;
  const int32_t new_r = new_l + r.lv1 + middle.records;
  walk::move_vesk(start_l + r.lv1, new_r, r.lv2);  // the right operand first: it moves further
  walk::move_vesk(start_l, new_l, r.lv1);
  before.write(start_l, r.n1, st);
  if (!st.failed()) middle.write(new_l + r.lv1, r.n1, st);
  if (!st.failed()) after.write(new_r + r.lv2, r.n1, st);
  if (trace_failed(st, kBinaryName)) return 0;
  krstack().TPVESK += added;
  return added;
}

// The type of a rebuilt value.
char rebuilt_type(const BinaryReduction& r, int32_t intflag) {
  const std::string_view op = r.op;
  if (op == "SM" || op == "V-") return 'v';
  if (listed(op, kComparisons)) return 'l';
  if (op == "*" || op == "/" || op == "^" || op == "R+" || op == "R-")
    return intflag != 0 && r.vt1 == 'i' && r.vt2 == 'i' && op != "/" ? 'i' : 'r';
  return r.vt1;  // AND, OR, V+, :=
}

// The complexity kind of a rebuilt value; ' ' when the division's kind is
// not one the handler can give.
char rebuilt_kind(const BinaryReduction& r) {
  const std::string_view op = r.op;
  if (op == "SM" || op == "*") return 's';
  if (op == "/") {
    const char kind = krstack().DivisionECSKChar;
    return kind == 's' || kind == 'w' ? kind : ' ';
  }
  if ((op == "V-" && r.vt1 == 'z') || (op == "R-" && r.vt1 == '0'))
    return r.ec2 == 's' ? 's' : 't';
  if (op == "AND") return 's';
  if (op == "OR") return 'w';
  if (listed(op, kComparisons)) return 't';
  return 'w';
}

// The "*" records on OESK become those of "SM" (a real times a variable,
// while fixing).
bool convert_to_sm(const BinaryReduction& r, Status& st) {
  const int32_t times = walk::token_records("op", "*", st);
  const int32_t sm = st.failed() ? 0 : walk::token_records("op", "SM", st);
  if (trace_failed(st, kBinaryName)) return false;
  if (times != sm || r.n1 != times) {
    fail_internal("E-ConvertMultToSM problem", kBinaryName, st);
    return false;
  }
  int32_t n = 0;
  KRTTK(/*unit=*/0, TokenArray::oesk(), krstack().TPOESK - r.n1 + 1, "op", /*tkint=*/0, "SM", n,
        st);
  return !trace_failed(st, kBinaryName);
}

// The operator and its two operands from the stacks, checked: an operator
// the handler knows, value types it takes (a real times a variable while
// fixing becomes "SM", `converted`), complexity kinds and record counts
// that agree.  False on failure (status set).
bool operands(BinaryReduction& r, int32_t eiflag, int32_t intflag, bool& converted,
              Status& st) {
  const bool allowed = eiflag != 0 ? listed(r.op, kAllowedWithMarks) : listed(r.op, kAllowed);
  std::string_view fault;
  const KRSTACK& s = krstack();
  if (!allowed) {
    fail_internal(std::string(eiflag != 0 ? "E-UNEXPECTED OPERATION [1]:"
                                          : "E-UNEXPECTED OPERATION [2]:") +
                      r.op,
                  kBinaryName, st);
    return false;
  }
  if (s.TPVTSK < 2 || s.TPOPSK < 1) {
    fault = "E-TOO FEW VALUES ON STACK";
  } else if (!walk::tops_hold(2, 1)) {
    fault = "E-Stacks do not hold the values";
  }
  if (!fault.empty()) {
    fail_internal(fault, kBinaryName, st);
    return false;
  }
  const int32_t left = s.TPVTSK - 1;
  const int32_t right = s.TPVTSK;
  r.vt1 = walk::vt(left);
  r.vt2 = walk::vt(right);
  r.lv1 = walk::velsk(left);
  r.lv2 = walk::velsk(right);
  r.ec1 = walk::ecsk(left);
  r.ec2 = walk::ecsk(right);
  r.n1 = walk::oelsk(s.TPOPSK);
  if (!types_suit(r.op, r.vt1, r.vt2, intflag)) {
    if (krrw().AreFixing != 1 || r.op != "*" || r.vt1 != 'r' || r.vt2 != 'v') {
      report_value_types(r.op, r.vt1, r.vt2, r.lv1, r.lv2, st);
      return false;
    }
    r.vt2 = 'r';
    converted = true;
  }
  if (converted && !convert_to_sm(r, st)) return false;
  if (!walk::one_of(r.ec1, "tsw") || !walk::one_of(r.ec2, "tsw")) {
    fault = "E-unexpected expression complexity";
  } else if (r.op == "AND" && (r.ec1 == 'w' || r.ec2 == 'w')) {
    fault = "E-Unexpected EC for AND";
  } else if ((walk::one_of(r.vt1, "z0") && r.lv1 != 0) ||
             (walk::one_of(r.vt2, "z0") && r.lv2 != 0)) {
    fault = "E-length error";
  } else if (r.lv1 < 0 || r.lv2 < 0) {
    fault = "E-LV error";
  }
  if (fault.empty()) return true;
  fail_internal(fault, kBinaryName, st);
  return false;
}

// The value that takes the operands' place: its type, records and
// complexity kind.
struct Reduced {
  char type = ' ';
  int32_t records = 0;
  char kind = 't';
};

// x := 0: the left-hand side, the assignment and the constant 0.0.
bool assign_zero(const BinaryReduction& r, Reduced& out, Status& st) {
  const int32_t start_l = krstack().TPVESK - r.lv1 - r.lv2 + 1;
  int32_t zero = 0;
  const int32_t lhs_end = start_l + r.lv1 - 1;
  if (!walk::vesk_room(int64_t{lhs_end} + r.n1, st)) {
    trace_failed(st, kBinaryName);
    return false;
  }
  walk::copy_oesk_to_vesk(krstack().TPOESK - r.n1 + 1, lhs_end + 1, r.n1);
  krstack().TPVESK = lhs_end + r.n1;
  walk::write_vesk_token(krstack().TPVESK + 1, "rc", "0.0", zero, st);
  if (trace_failed(st, kBinaryName)) return false;
  krstack().TPVESK += zero;
  out = {r.vt1, r.n1 + r.lv1 + zero, r.ec1};
  return true;
}

// The operation in full: the operands rebuilt around the operator.
bool rebuilt(const BinaryReduction& r, int32_t intflag, Reduced& out, Status& st) {
  out.kind = rebuilt_kind(r);
  if (out.kind == ' ') {
    fail_internal(
        "E-Unexpected value for DivisionECSKChar:" + std::string(1, krstack().DivisionECSKChar),
        kBinaryName, st);
    return false;
  }
  const int32_t added = rebuild(r, st);
  if (st.failed()) return false;
  out.type = rebuilt_type(r, intflag);
  out.records = added + r.lv1 + r.lv2;
  return true;
}

// The operation on its operands: a zero, one or empty operand decides the
// result or drops out, else the operation is written in full.  False when
// KRRWOB ends here (status set; or stop set for an allowed division by
// zero).
bool reduce(const BinaryReduction& r, int32_t zero_division, int32_t& stop, int32_t intflag,
            Reduced& out, Status& st) {
  const std::string_view op = r.op;
  const int32_t start_l = krstack().TPVESK - r.lv1 - r.lv2 + 1;
  if ((op == "SM" && r.vt2 == 'z') || (op == "*" && r.vt2 == '0')) {
    krstack().TPVESK -= r.lv1;
    out.type = r.vt2;
  } else if (op == "/" && r.vt2 == '0') {
    stop = 1;
    if (zero_division == 0) fail_internal("E-Division by zero", kBinaryName, st);
    return false;
  } else if (op == "^" && r.vt1 == '0' && r.vt2 == '0') {
    fail_traced("E-Zero raised to the power zero is undefined", kBinaryName, st);
    return false;
  } else if (op == "^" && r.vt2 == '0') {
    krstack().TPVESK = start_l - 1;
    walk::write_vesk_token(start_l, "rc", "1.0", out.records, st);
    if (trace_failed(st, kBinaryName)) return false;
    krstack().TPVESK += out.records;
    out.type = '1';
  } else if (r.vt1 == '0' && (op == "*" || op == "/")) {
    krstack().TPVESK -= r.lv2;
    out.type = '0';
  } else if ((r.vt2 == '0' && (op == "R+" || op == "R-")) ||
             (r.vt2 == '1' && (op == "*" || op == "/")) ||
             (r.vt2 == 'z' && (op == "V+" || op == "V-")) ||
             (op == "^" && (r.vt1 == '1' || r.vt2 == '1'))) {
    krstack().TPVESK -= r.lv2;
    out = {r.vt1, r.lv1, r.ec1};
  } else if ((r.vt1 == '0' && op == "R+") || (r.vt1 == '1' && op == "*") ||
             (r.vt1 == 'z' && op == "V+")) {
    walk::move_vesk(start_l + r.lv1, start_l, r.lv2);
    krstack().TPVESK -= r.lv1;
    out = {r.vt2, r.lv2, r.ec2};
  } else if (op == ":=" && (r.vt2 == '0' || r.vt2 == 'z')) {
    return assign_zero(r, out, st);
  } else {
    return rebuilt(r, intflag, out, st);
  }
  return true;
}

}  // namespace

void KRRWOB(std::string_view op_in, int32_t zero_division, int32_t& stop, int32_t eiflag,
            int32_t intflag, Status& st) {
  BinaryReduction r;
  r.op = std::string(sig(op_in));
  stop = 0;
  bool converted = false;
  if (!operands(r, eiflag, intflag, converted, st)) return;
  const int32_t left = krstack().TPVTSK - 1;
  if (eiflag != 0) {
    mark_binary_operands(r, intflag, st);
    if (trace_failed(st, kBinaryName)) return;
    if (r.done) return;
  }
  Reduced out;
  if (!reduce(r, zero_division, stop, intflag, out, st)) return;
  KRSTACK& t = krstack();
  walk::vt(left) = out.type;
  walk::velsk(left) = out.records;
  walk::ecsk(left) = out.kind;
  t.TPVTSK -= 1;
  t.TPOESK -= r.n1;
  t.TPOPSK -= 1;
  if (eiflag != 0) {
    mark_binary_result(r, st);
    if (trace_failed(st, kBinaryName)) return;
  }
  if (out.records < 0) return fail_internal("E-New LV error", kBinaryName, st);
  if (converted) walk::vt(left) = 'v';
}

}  // namespace morvick
