// The expression-information marks: not built yet.  Each operation fails
// loudly until the marks replace it here.
#include "formulas/expression_marks.h"

#include "runenv/placeholder.h"

namespace morvick {

void mark_binary_operands(BinaryReduction&, int32_t, Status& st) {
  not_yet_built("mark_binary_operands", st);
}

void mark_binary_result(const BinaryReduction&, Status& st) {
  not_yet_built("mark_binary_result", st);
}

void check_unary_mark(const UnaryReduction&, Status& st) { not_yet_built("check_unary_mark", st); }

void negate_marked_operand(UnaryReduction&, int32_t, Status& st) {
  not_yet_built("negate_marked_operand", st);
}

}  // namespace morvick
