// The expression-information marks of the binary and unary handlers.
//
// A conditional value lies on VESK as BCE, BCOND, the condition, ECOND, the
// information record (the condition's complexity kind and three blanks),
// the body and ECE.  Moves and merges rebuild that layout: a condition moved
// in front of a product gives BCE BCOND condition ECOND information, the
// product of the body and the other factor, ECE; two different conditions
// merge as BCE BCOND ( condition 1 ) AND ( condition 2 ) ECOND, the
// information record "s", the product of the bodies, ECE.
#include "formulas/expression_marks.h"

#include <string>
#include <string_view>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/operator_handlers.h"
#include "formulas/token_reader.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/context.h"
#include "runenv/fixed_text.h"

namespace morvick {

namespace {

// An internal error found by the marks: the banner; the handler that
// called them adds its trace line.
void marks_internal(std::string_view text, Status& st) {
  st.set(text);
  QXPGER(0);
}

// Whether a value's mark agrees with its complexity kind.
bool mark_suits(std::string_view mark, char kind) {
  if (mark == "    ") return true;
  if (mark[0] == 'C' || mark == "N1  ") return kind == 't';
  return kind == 't' || kind == 's';
}

// The matching "ECOND" of the first "BCOND" of records first..last (nested
// pairs counted); 0 when there is none.
int32_t condition_end(int32_t first, int32_t last) {
  const LENGTHS& l = lengths();
  int32_t depth = 0;
  bool started = false;
  for (int32_t k = first; k <= last; ++k) {
    const std::string_view rec = walk::vesk(k);
    if (rec == l.begin_condition) {
      started = true;
      ++depth;
    } else if (rec == l.end_condition && started) {
      if (--depth == 0) return k;
    }
  }
  return 0;
}

// The information record after a condition: its complexity kind and three
// blanks (no token starts with these letters).
bool is_information_record(std::string_view rec) {
  return rec.size() == 4 && walk::one_of(rec[0], "tsw") && rec.substr(1) == "   ";
}

}  // namespace

void KRRWSC(int32_t, TextArrayView rec, int32_t top, int32_t lv1, int32_t lv2, int32_t& same,
            int32_t& length, int32_t& left_start, int32_t& left_end, int32_t& right_start,
            int32_t& right_end, Status& st) {
  same = 0;
  length = 0;
  const LENGTHS& l = lengths();
  // The matching ECOND scanning from `first` through `last`; 0 when none.
  const auto end_of = [&](int32_t first, int32_t last) {
    int32_t depth = 0;
    for (int32_t k = first; k <= last; ++k) {
      const std::string_view r = rec[static_cast<std::size_t>(k - 1)];
      if (r == l.begin_condition) ++depth;
      if (r == l.end_condition && --depth <= 0) return k;
    }
    return 0;
  };
  if (top - lv1 - lv2 < 0 || static_cast<std::size_t>(top) > rec.size())
    return fail_internal("E-ECOND not found", "KRRWSC", st);
  left_start = top - lv1 - lv2 + 1;
  left_end = end_of(left_start, top - lv2);
  right_start = top - lv2 + 1;
  right_end = end_of(right_start, top);
  if (left_end == 0 || right_end == 0) return fail_internal("E-ECOND not found", "KRRWSC", st);
  const int32_t n = left_end - left_start + 1;
  if (n != right_end - right_start + 1) return;
  for (int32_t k = 0; k < n; ++k)
    if (rec[static_cast<std::size_t>(left_start + k - 1)] !=
        rec[static_cast<std::size_t>(right_start + k - 1)])
      return;
  same = 1;
  length = n;
}

void KRRWIS(int32_t, TextArrayView rec, int32_t first, int32_t last, int32_t& found, Status& st) {
  found = 0;
  if (first > last) return fail_internal("E-Unexpected BCE,ECO pos", "KRRWIS", st);
  Token tk(6, 24);
  for (int32_t pos = first; pos <= last;) {
    int32_t next = 0;
    KRNXPT(0, rec, pos, last, next, tk, st);
    if (trace_failed(st, "KRRWIS")) return;
    if (tk.tktp == "op" && fequal(tk.tkcha, "IN")) {
      found = 1;
      return;
    }
    pos = next;
  }
}

namespace {

// What the operand rules leave for the result's mark.
struct PendingMark {
  bool negate_whole = false;   // put one RN in front of the result, mark "N"
  std::string mark = "    ";  // the result's mark otherwise
};
PendingMark& pending() { return ctx().part<PendingMark>(); }

// The parts of a conditional value at first..last: the prefix up to the
// information record (or ECOND), the body, the ECE record.
struct ConditionalParts {
  int32_t bcond = 0;      // the BCOND record
  int32_t econd = 0;      // the ECOND record
  int32_t body_first = 0;
  int32_t body_last = 0;  // the record before ECE
  char information = 's';
};

bool conditional_parts(int32_t first, int32_t last, ConditionalParts& p) {
  p.econd = condition_end(first, last);
  if (p.econd == 0) return false;
  for (int32_t k = first; k <= p.econd; ++k)
    if (walk::vesk(k) == lengths().begin_condition) {
      p.bcond = k;
      break;
    }
  p.body_first = p.econd + 1;
  if (p.body_first <= last && is_information_record(walk::vesk(p.body_first))) {
    p.information = walk::vesk(p.body_first)[0];
    p.body_first += 1;
  }
  p.body_last = last - 1;
  return p.bcond != 0 && walk::vesk(last) == lengths().end_ce;
}

std::vector<std::string> records(int32_t first, int32_t last) {
  std::vector<std::string> out;
  for (int32_t k = first; k <= last; ++k) out.emplace_back(walk::vesk(k));
  return out;
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::vector<std::string> bracketed(std::vector<std::string> body, bool brackets) {
  if (!brackets) return body;
  body.insert(body.begin(), lengths().open_parenthesis);
  body.push_back(lengths().close_parenthesis);
  return body;
}

// The operator's records on OESK.
std::vector<std::string> operator_records(int32_t n1) {
  std::vector<std::string> out;
  const int32_t top = krstack().TPOESK;
  for (int32_t k = top - n1 + 1; k <= top; ++k) out.emplace_back(walk::oesk(k));
  return out;
}

// The two values replaced by `rebuilt`, a conditional value of type "r",
// kind "t" and that mark; the operator popped.
bool replace_with(const BinaryReduction& r, const std::vector<std::string>& rebuilt,
                  const std::string& mark, Status& st) {
  KRSTACK& s = krstack();
  const int32_t start = s.TPVESK - r.lv1 - r.lv2 + 1;
  const auto n = static_cast<int32_t>(rebuilt.size());
  if (!walk::vesk_room(int64_t{start} + n, st)) return false;
  for (int32_t k = 0; k < n; ++k) walk::set_vesk(start + k, rebuilt[static_cast<std::size_t>(k)]);
  KRSTACK& t = krstack();
  t.TPVESK = start + n - 1;
  const int32_t left = t.TPVTSK - 1;
  walk::vt(left) = 'r';
  walk::velsk(left) = n;
  walk::ecsk(left) = 't';
  t.EISK.assign(walk::at(left), mark);
  t.TPVTSK -= 1;
  t.TPOESK -= r.n1;
  t.TPOPSK -= 1;
  return true;
}

// The operator on top becomes RN and negates the value now on top.
void negate_instead(BinaryReduction& r, int32_t intflag, Status& st) {
  KRSTACK& s = krstack();
  s.TPOESK -= r.n1;
  walk::set_oesk(s.TPOESK + 1, lengths().real_negation);
  s.TPOESK += 1;
  walk::oelsk(s.TPOPSK) = 1;
  s.OPSK.assign(walk::at(s.TPOPSK), "RN    ");
  KRRWOU("RN    ", 1, intflag, st);
  r.done = true;
}

// Value k (1-based on VTSK) takes the fields of value k + 1.
void shift_value_down(int32_t k) {
  walk::vt(k) = walk::vt(k + 1);
  walk::velsk(k) = walk::velsk(k + 1);
  walk::ecsk(k) = walk::ecsk(k + 1);
  krstack().EISK.assign(walk::at(k), walk::eisk_text(k + 1));
  krstack().TPVTSK -= 1;
}

// The leading RN of the value of `lv` records starting at `first` removed.
bool drop_leading_negation(int32_t first, int32_t lv, Status& st) {
  if (lv < 1 || walk::vesk(first) != lengths().real_negation) {
    marks_internal("E-No RN in front of a negated value", st);
    return false;
  }
  walk::move_vesk(first + 1, first, krstack().TPVESK - first);
  krstack().TPVESK -= 1;
  return true;
}

// The two values of a binary operation as the marks see them: their
// places on VTSK and VESK, their marks, and whether each is conditional.
struct Operands {
  int32_t left = 0, right = 0;  // on VTSK
  std::string ml, mr;           // their marks
  int32_t start_l = 0, start_r = 0;  // their first records on VESK
  bool cl = false, cr = false;  // conditional values
};

// x + (-y) is x - y, x - (-y) is x + y: the negation dropped, the operator
// turned.
void flip_negated_term(BinaryReduction& r, const Operands& o, Status& st) {
  if (!drop_leading_negation(o.start_r, r.lv2, st)) return;
  r.lv2 -= 1;
  walk::velsk(o.right) = r.lv2;
  krstack().EISK.assign(walk::at(o.right), "    ");
  r.op = r.op == "R+" ? "R-" : "R+";
  KRSTACK& t = krstack();
  t.TPOESK -= r.n1;
  int32_t n = 0;
  KRTTK(/*unit=*/0, TokenArray::oesk(), t.TPOESK + 1, "op", /*tkint=*/0, fixed(r.op, 6), n, st);
  if (st.failed()) return;
  krstack().TPOESK += n;
  r.n1 = n;
  walk::oelsk(krstack().TPOPSK) = n;
  krstack().OPSK.assign(walk::at(krstack().TPOPSK), fixed(r.op, 6));
}

// The operands' conditions compared (KRRWSC); false on failure.
bool same_conditions(const BinaryReduction& r, int32_t& same, Status& st) {
  int32_t length = 0, ls = 0, le = 0, rs = 0, re = 0;
  KRRWSC(/*unit=*/0, krstack().VESK, krstack().TPVESK, r.lv1, r.lv2, same, length, ls, le, rs, re,
         st);
  return !st.failed();
}

// The parts of both conditional operands; false (internal error) when one
// is not laid out as a conditional value.
bool both_parts(const Operands& o, ConditionalParts& pl, ConditionalParts& pr, Status& st) {
  if (conditional_parts(o.start_l, o.start_r - 1, pl) &&
      conditional_parts(o.start_r, krstack().TPVESK, pr))
    return true;
  marks_internal("E-ECO not found", st);
  return false;
}

// A sum or difference: 0 - x is -x, a negated right term turns the
// operator, two values under the same condition add under it once.
void mark_sum_operands(BinaryReduction& r, const Operands& o, int32_t intflag, Status& st) {
  if (r.op == "R-" && r.vt1 == '0') {
    // 0 - x is -x.
    shift_value_down(o.left);
    return negate_instead(r, intflag, st);
  }
  if (o.mr == "N   ") return flip_negated_term(r, o, st);
  if (o.cl && o.cr) {
    int32_t same = 0;
    if (!same_conditions(r, same, st)) return;
    if (same == 1) {
      ConditionalParts pl, pr;
      if (!both_parts(o, pl, pr, st)) return;
      std::vector<std::string> out = records(o.start_l, pl.body_first - 1);
      append(out, records(pl.body_first, pl.body_last));
      append(out, operator_records(r.n1));
      append(out, bracketed(records(pr.body_first, pr.body_last), r.op == "R-"));
      out.push_back(lengths().end_ce);
      if (!replace_with(r, out, std::string{'C', 'w', ' ', o.ml[3]}, st)) return;
      r.done = true;
      return;
    }
  }
  if ((o.cl && r.vt2 == '0') || (o.cr && r.vt1 == '0' && r.op == "R+"))
    pending().mark = o.cl ? o.ml : o.mr;
}

// A product or quotient of two conditional values: under one condition
// when they share it, else under the two conditions joined by AND (not
// when either condition tests membership with IN).
void merge_conditional_factors(BinaryReduction& r, const Operands& o, Status& st) {
  int32_t same = 0;
  if (!same_conditions(r, same, st)) return;
  ConditionalParts pl, pr;
  if (!both_parts(o, pl, pr, st)) return;
  std::vector<std::string> out;
  char information = pl.information;
  if (same == 1) {
    out = records(o.start_l, pl.body_first - 1);
  } else {
    int32_t in_left = 0, in_right = 0;
    KRRWIS(/*unit=*/0, krstack().VESK, pl.bcond + 1, pl.econd - 1, in_left, st);
    if (!st.failed()) KRRWIS(/*unit=*/0, krstack().VESK, pr.bcond + 1, pr.econd - 1, in_right, st);
    if (st.failed()) return;
    if (in_left == 1 || in_right == 1) return;  // multiplied as ordinary values
    out = records(o.start_l, pl.bcond);
    append(out, bracketed(records(pl.bcond + 1, pl.econd - 1), true));
    out.push_back(lengths().and_operator);
    append(out, bracketed(records(pr.bcond + 1, pr.econd - 1), true));
    out.push_back(lengths().end_condition);
    information = 's';
    out.push_back(std::string(1, information) + "   ");
  }
  append(out, bracketed(records(pl.body_first, pl.body_last), true));
  append(out, operator_records(r.n1));
  append(out, bracketed(records(pr.body_first, pr.body_last), true));
  out.push_back(lengths().end_ce);
  if (!replace_with(r, out, std::string{'C', 't', ' ', information}, st)) return;
  r.done = true;
}

// A product or quotient with one conditional factor: zero is unmarked, one
// keeps the condition's mark, any other factor has the condition moved in
// front of the product.
void move_condition_out(BinaryReduction& r, const Operands& o, Status& st) {
  const bool cl = o.cl;
  const char other = cl ? r.vt2 : r.vt1;
  if (other == '0') return;  // a zero product: unmarked
  if (other == '1') {
    pending().mark = cl ? o.ml : o.mr;
    return;
  }
  const int32_t cfirst = cl ? o.start_l : o.start_r;
  const int32_t clast = cl ? o.start_r - 1 : krstack().TPVESK;
  ConditionalParts p;
  if (!conditional_parts(cfirst, clast, p)) return marks_internal("E-ECO not found", st);
  const std::vector<std::string> body = bracketed(records(p.body_first, p.body_last), true);
  const std::vector<std::string> plain =
      cl ? bracketed(records(o.start_r, krstack().TPVESK), r.ec2 != 't')
         : bracketed(records(o.start_l, o.start_r - 1), r.ec1 == 'w');
  std::vector<std::string> out = records(cfirst, p.body_first - 1);
  if (static_cast<int32_t>(out.size()) > p.body_first - cfirst)
    return marks_internal("E-NEWST GT OLDST", st);
  append(out, cl ? body : plain);
  append(out, operator_records(r.n1));
  append(out, cl ? plain : body);
  out.push_back(lengths().end_ce);
  const std::string& m = cl ? o.ml : o.mr;
  if (!replace_with(r, out, std::string{'C', 't', m[2], m[3]}, st)) return;
  r.done = true;
}

// Signs of negated factors come out: both cancel, one negates the product
// as a whole.
void negated_factors(BinaryReduction& r, const Operands& o, Status& st) {
  const bool nl = o.ml == "N   ";
  const bool nr = o.mr == "N   ";
  if (!nl && !nr) return;
  if (nr) {
    if (!drop_leading_negation(o.start_r, r.lv2, st)) return;
    r.lv2 -= 1;
    walk::velsk(o.right) = r.lv2;
    krstack().EISK.assign(walk::at(o.right), "    ");
  }
  if (nl) {
    if (!drop_leading_negation(o.start_l, r.lv1, st)) return;
    r.lv1 -= 1;
    walk::velsk(o.left) = r.lv1;
    krstack().EISK.assign(walk::at(o.left), "    ");
  }
  const bool zero = r.vt1 == '0' || r.vt2 == '0';
  pending().negate_whole = (nl != nr) && !zero;
}

// A product or quotient: conditions merged or moved out, a factor -1 made
// a negation, negated factors' signs taken out.
void mark_product_operands(BinaryReduction& r, const Operands& o, int32_t intflag, Status& st) {
  if (o.cl && o.cr) return merge_conditional_factors(r, o, st);
  if (o.cl || o.cr) return move_condition_out(r, o, st);
  if (r.op == "*" && o.ml == "N1  ") {
    // (-1) * x is -x.
    walk::move_vesk(o.start_r, o.start_l, r.lv2);
    krstack().TPVESK -= r.lv1;
    shift_value_down(o.left);
    return negate_instead(r, intflag, st);
  }
  if (o.mr == "N1  ") {
    // x * (-1) and x / (-1) are -x.
    krstack().TPVESK -= r.lv2;
    krstack().TPVTSK -= 1;
    return negate_instead(r, intflag, st);
  }
  negated_factors(r, o, st);
}

}  // namespace

void mark_binary_operands(BinaryReduction& r, int32_t intflag, Status& st) {
  KRSTACK& s = krstack();
  pending() = PendingMark{};
  Operands o;
  o.left = s.TPVTSK - 1;
  o.right = s.TPVTSK;
  o.ml = walk::eisk_text(o.left);
  o.mr = walk::eisk_text(o.right);
  if (!mark_suits(o.ml, r.ec1) || !mark_suits(o.mr, r.ec2))
    return marks_internal("E-EC,EI mismatch", st);
  if (r.op == "/" && o.mr[0] == 'C') return marks_internal("E-Not / IF2", st);
  o.start_l = s.TPVESK - r.lv1 - r.lv2 + 1;
  o.start_r = s.TPVESK - r.lv2 + 1;
  o.cl = o.ml[0] == 'C';
  o.cr = o.mr[0] == 'C';
  if (r.op == "R+" || r.op == "R-") return mark_sum_operands(r, o, intflag, st);
  // Comparisons and logical operators are unmarked.
  if (r.op == "*" || r.op == "/") mark_product_operands(r, o, intflag, st);
}

void mark_binary_result(const BinaryReduction& r, Status& st) {
  KRSTACK& s = krstack();
  const int32_t top = s.TPVTSK;
  const PendingMark p = pending();
  pending() = PendingMark{};
  if (p.negate_whole && walk::vt(top) != '0') {
    const int32_t lv = walk::velsk(top);
    if (walk::ecsk(top) == 'w') return marks_internal("E-EC,EI mismatch", st);
    if (!walk::vesk_room(int64_t{s.TPVESK} + 1, st)) return;
    const int32_t first = krstack().TPVESK - lv + 1;
    walk::move_vesk(first, first + 1, lv);
    walk::set_vesk(first, lengths().real_negation);
    krstack().TPVESK += 1;
    walk::velsk(top) = lv + 1;
    krstack().EISK.assign(walk::at(top), "N   ");
    return;
  }
  if (p.mark[0] == 'C' && walk::vt(top) == '0') return marks_internal("E-IF(cond,0) not allowed", st);
  if (p.mark[0] == 'C' && (r.op != "*" && r.op != "/" && r.op != "R+" && r.op != "R-"))
    return marks_internal("E-C not expected", st);
  krstack().EISK.assign(walk::at(top), p.mark);
}

void check_unary_mark(const UnaryReduction& r, Status& st) {
  if (!mark_suits(walk::eisk_text(krstack().TPVTSK), r.ec))
    marks_internal("E-EC,EI mismatch", st);
}

void negate_marked_operand(UnaryReduction& r, int32_t, Status& st) {
  const LENGTHS& l = lengths();
  const int32_t top = krstack().TPVTSK;
  char* mark = walk::eisk(top);
  if (r.op == "NOT") {
    std::string("    ").copy(mark, 4);
    return;
  }
  if (r.op != "RN") return;
  const int32_t first = krstack().TPVESK - r.lv + 1;
  const std::string_view m = walk::eisk_text(top);
  if (m == "N1  ") {
    // -(-1): the constant one.
    walk::set_vesk(first, l.real_one);
    krstack().TPVESK = first;
    walk::velsk(top) = 1;
    walk::vt(top) = '1';
    walk::ecsk(top) = 't';
    std::string("    ").copy(mark, 4);
    r.done = true;
    return;
  }
  if (m == "N   ") {
    // -(-x): x, its leading negation dropped.
    if (r.lv < 1 || walk::vesk(first) != l.real_negation)
      return marks_internal("E-No RN in front of a negated value", st);
    walk::move_vesk(first + 1, first, r.lv - 1);
    krstack().TPVESK -= 1;
    walk::velsk(top) = r.lv - 1;
    std::string("    ").copy(mark, 4);
    r.done = true;
    return;
  }
  if (m[0] == 'C') {
    // A conditional value: its body's sign is kept by an "RN" just after
    // the condition (and its information record).
    int32_t end = condition_end(first, krstack().TPVESK);
    if (end == 0) return marks_internal("E-No ECO op", st);
    // The information record the end-of-construct handler puts after the
    // condition stays with it: the body's sign goes after that record.
    if (end < krstack().TPVESK && is_information_record(walk::vesk(end + 1))) end += 1;
    if (m[1] != 't' && m[1] != 's') return marks_internal("E-Unexpected EI2", st);
    if (m[2] == ' ') {
      if (!walk::vesk_room(int64_t{krstack().TPVESK} + 1, st)) return;
      walk::move_vesk(end + 1, end + 2, krstack().TPVESK - end);
      walk::set_vesk(end + 1, l.real_negation);
      krstack().TPVESK += 1;
      walk::velsk(top) = r.lv + 1;
      mark[2] = 'N';
    } else if (m[2] == 'N') {
      if (end + 1 > krstack().TPVESK || walk::vesk(end + 1) != l.real_negation)
        return marks_internal("E-No RN after the condition", st);
      walk::move_vesk(end + 2, end + 1, krstack().TPVESK - end - 1);
      krstack().TPVESK -= 1;
      walk::velsk(top) = r.lv - 1;
      mark[2] = ' ';
    } else {
      return marks_internal("E-Unexpected EI3", st);
    }
    r.done = true;
    return;
  }
  // The ordinary negation follows; the result is marked negated.
  (r.vt == '1' ? std::string("N1  ") : std::string("N   ")).copy(mark, 4);
}

}  // namespace morvick
