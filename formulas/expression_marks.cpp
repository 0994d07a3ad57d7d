// The expression-information marks.  The unary side is here; the binary
// side (sign and conditional-factor rules of KRRWOB) is not built yet and
// fails loudly.
#include "formulas/expression_marks.h"

#include <string>
#include <string_view>

#include "formulas/evaluator_stacks.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/placeholder.h"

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

void mark_binary_operands(BinaryReduction&, int32_t, Status& st) {
  not_yet_built("mark_binary_operands", st);
}

void mark_binary_result(const BinaryReduction&, Status& st) {
  not_yet_built("mark_binary_result", st);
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
