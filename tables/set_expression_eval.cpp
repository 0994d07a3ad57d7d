// The set-expression evaluator KVSTEXP and the text of a sub-expression
// for its messages (KVSTEXP1).
//
// Operands lie on the operand stack, their names contiguous on the element
// stack, operand k+1's right after operand k's.  An operation looks the
// names of one operand up among the other's through a case-folded index
// built once per operation from the names of the operand looked in, as
// they were before it: L's for a union, R's for the operations that keep
// names of L (and L's first, for the complement's check that R lies in
// L).  The names kept are moved down in place as they are found.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/name_index.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

constexpr std::string_view kExpressionName = "KVSTEXP";

// Work space of the evaluator kept between calls, so that evaluating many
// expressions does not allocate for each.
struct SetExpressionScratch {
  // Rebuilt by each operation before it looks anything up, and twice by "-", so nothing in it
  // carries over from one operation to the next.
  FoldedListIndex index;
  std::vector<int32_t> block;  // the answers for a block of names looked up
  // KVSTEXP1 takes the length of the string it is given as its limit and blanks it without
  // resizing, so both strings must keep this length between calls.
  std::string left = std::string(kExpressionTextLength, ' ');
  std::string right = std::string(kExpressionTextLength, ' ');
};

// Zero and codes below -19 are not operators, so KVSTEXP1 counts them as singletons. The evaluator
// asks KVBAS1_KVINTISSETOP instead, and the two tests must agree or the message text would number
// singletons differently.
inline bool is_operator_code(int32_t term) { return term >= -19 && term <= -1; }

// 32-bit sum and difference with wrap-around, as the sizes are kept.
inline int32_t wrap_add(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic: 2147483647 +
  // 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Evaluates one expression with an operand stack and an operator stack, both held in KVBAS1. An
// object serves one run: locate adds to x_ and y_ and push_singleton to singletons_, and nothing
// sets them back to zero.
class Evaluator {
 public:
  Evaluator(bool kv, int32_t setno, const SetTableView& sets, int32_t eltun, bool just_size,
            int32_t report_unit, const CheckedStatement& statement, Status& st)
      : kv_(kv),
        setno_(setno),
        sets_(sets),
        eltun_(eltun),
        just_size_(just_size),
        report_unit_(report_unit),
        statement_(statement),
        st_(st),
        b_(kvbas1()),
        scratch_(ctx().part<SetExpressionScratch>()) {}

  // Evaluates the expression of SETNO; true with the result as the one
  // operand left, false on any failure (reported, traced) or refusal.
  bool run(std::string& error_type, bool& refused);

  // Meaningful only after run has returned true, when the bottom entry is the one operand left.
  int32_t result_size() const { return b_.SetExpSizeStack[0]; }
  int32_t result_start() const { return b_.SetExpStartStack[0]; }
  // The 1-based position in SetExpArray of the expression's first term: with 6 terms before it, x_
  // is 6 and this gives 7.
  int32_t first_term() const { return static_cast<int32_t>(x_) + 1; }

 private:
  bool locate();
  bool push_operator(char op, int32_t pos);
  bool push_operand(int32_t size, int32_t pos);
  bool push_set(int32_t set, int32_t pos);
  bool push_singleton(int32_t pos);
  bool append_names(int32_t set, int32_t size);
  bool room_for_names(int32_t needed);
  bool room_for(int32_t needed, int32_t held, void (*grow)(int32_t, Status&));
  // False covers both a failure and a refusal; refused is what tells them apart.
  bool apply(char op, std::string& error_type, bool& refused);
  bool filter_left(char op, int32_t sl, int32_t nl, int32_t sr, int32_t nr, int32_t& size,
                   std::string& error_type, bool& refused);
  // Answers false in every case, so that callers can return it directly. It sets refused only once
  // the whole explanation has been written; if a message fails on the way, the outcome is an
  // ordinary failure.
  bool refuse(std::string_view type, std::string_view element, std::string& error_type,
              bool& refused);
  // Answers false so that a check can report and leave in one statement.
  bool internal(std::string_view text) {
    fail_internal(text, kExpressionName, st_);
    return false;
  }
  // Turns trace_failed round, so that true means carry on.
  bool traced() { return !trace_failed(st_, kExpressionName); }

  // Chooses where names come from: STEL in memory when true, records of unit eltun_ when false. It
  // also chooses where refuse sends its messages.
  const bool kv_;
  const int32_t setno_;
  const SetTableView& sets_;
  const int32_t eltun_;
  // When true no names are put on the element stack, and operand sizes alone are combined.
  const bool just_size_;
  const int32_t report_unit_;
  const CheckedStatement& statement_;
  Status& st_;
  KVBAS1& b_;
  SetExpressionScratch& scratch_;
  // Kept in 64 bits so that adding up 32-bit counts cannot overflow before locate compares the
  // total with the table.
  int64_t x_ = 0;  // terms of the sets before SETNO
  int64_t y_ = 0;  // singletons of the sets before SETNO
  // Singletons met so far in this expression. They carry no number in their term, so y_ plus this
  // count is what finds their name.
  int32_t singletons_ = 0;
};

// X and Y, and that the expression lies inside its tables.
bool Evaluator::locate() {
  // Both the recorded dimension and the actual length of the arrays must cover SETNO, since either
  // could be the smaller.
  if (setno_ < 1 || setno_ > std::min(b_.DimNTermsSetExp, b_.DimNumSetSingleton) ||
      static_cast<std::size_t>(setno_) > std::min(b_.NTermsSetExp.size(), b_.NumSetSingleton.size()))
    return internal("E-Unexpected SETNO");
  // The counts of SETNO itself are checked for sign but not added. For SETNO 3 with term counts 4,
  // 2 and 5, x_ becomes 6 and the expression occupies terms 7 to 11.
  for (int32_t k = 0; k < setno_; ++k) {
    if (b_.NTermsSetExp[static_cast<std::size_t>(k)] < 0 ||
        b_.NumSetSingleton[static_cast<std::size_t>(k)] < 0)
      return internal("E-Unexpected NTermsSetExp");
    if (k + 1 == setno_) break;
    x_ += b_.NTermsSetExp[static_cast<std::size_t>(k)];
    y_ += b_.NumSetSingleton[static_cast<std::size_t>(k)];
  }
  const int64_t last = x_ + b_.NTermsSetExp[static_cast<std::size_t>(setno_ - 1)];
  const int64_t held = std::min<int64_t>(b_.DimSetExpArray, static_cast<int64_t>(b_.SetExpArray.size()));
  // Passing this test also means that x_ fits in 32 bits, which the later casts of it rely on.
  // Singletons are not checked here; push_singleton tests each one as it is met.
  if (last > held) {
    INCPAR(sat32(last), static_cast<int32_t>(held), "DimSetExpArray", st_);
    PERET(kExpressionName);
    return false;
  }
  return true;
}

bool Evaluator::push_operator(char op, int32_t pos) {
  // Levels count from 1, with 0 for an empty stack, so level n lives at index n - 1. The top is
  // moved only after room is certain and the entry is written.
  const int32_t level = b_.TopSetExpOpStack + 1;
  if (!room_for(level, b_.DimSetExpOpStack, KVBAS1_KVRASETEXPOPSTACK)) return false;
  b_.SetExpOpStack[static_cast<std::size_t>(level - 1)] = op;
  b_.SetExpOpPosStack[static_cast<std::size_t>(level - 1)] = pos;
  b_.TopSetExpOpStack = level;
  return true;
}

// Must run before the operand's names are appended, because the start is taken as one past the
// current top of the element stack. When only sizes are wanted that top stays 0 and each start is
// 1.
bool Evaluator::push_operand(int32_t size, int32_t pos) {
  const int32_t level = b_.TopSetExpStack + 1;
  if (!room_for(level, b_.DimSetExpStack, KVBAS1_KVRASETEXPSTACK)) return false;
  const auto i = static_cast<std::size_t>(level - 1);
  b_.SetExpSizeStack[i] = size;
  b_.SetExpStartStack[i] = b_.TopSetExpEltStack + 1;
  // A fresh operand is a single term, so its text starts and ends at the same position. Operators
  // and brackets widen the range later, and refuse uses it to quote the operand.
  b_.SetExpStPosStack[i] = pos;
  b_.SetExpEndPosStack[i] = pos;
  b_.TopSetExpStack = level;
  return true;
}

// A stack of `held` entries made to hold `needed` (grown to exactly that
// by its allocator when it is smaller).
bool Evaluator::room_for(int32_t needed, int32_t held, void (*grow)(int32_t, Status&)) {
  if (needed <= held) return true;
  grow(needed, st_);
  return traced();
}

// The element stack holds at least `needed` names.
bool Evaluator::room_for_names(int32_t needed) {
  return room_for(needed, b_.DimSetExpEltStack, KVBAS1_KVRASETEXPELTSTACK);
}

// Appends the names of a set to the element stack.
bool Evaluator::append_names(int32_t set, int32_t size) {
  const int32_t top = b_.TopSetExpEltStack;
  // Tested by subtraction because top + size itself could overflow.
  if (size > INT32_MAX - top) return internal("E-Unexpected value in state 1");
  if (!room_for_names(top + size)) return false;
  const int32_t first = sets_.first(set);
  if (kv_) {
    if (size > 0) {
      const TextArray& stel = zxinc3().STEL;
      const int64_t held = std::min<int64_t>(zxinc3().MMEL, static_cast<int64_t>(stel.size()));
      // The last name wanted is at first + size - 1, worked out in 64 bits: first 10 and size 5
      // read entries 10 to 14. An empty set skips this, so its first position does not matter.
      if (first < 1 || int64_t{first} + size - 1 > held) {
        INCPAR(sat32(int64_t{first} + size - 1), sat32(held), "MMEL", st_);
        PERET(kExpressionName);
        return false;
      }
      TextArray& stack = b_.SetExpEltStack;
      for (int32_t k = 0; k < size; ++k)
        stack.assign(static_cast<std::size_t>(top + k), stel[static_cast<std::size_t>(first - 1 + k)]);
    }
  } else {
    std::string name(kNameWidth, ' ');
    for (int32_t k = 0; k < size; ++k) {
      // The names of a set lie in consecutive records, so name k is read from record first + k.
      // One buffer serves for all of them.
      KRGTRC(eltun_, first + k, name, st_);
      if (!traced()) return false;
      b_.SetExpEltStack.assign(static_cast<std::size_t>(top + k), name);
    }
  }
  // Moved only when all the names are in place, so the names of a set that could not be read
  // completely are never counted as held.
  b_.TopSetExpEltStack = top + size;
  return true;
}

bool Evaluator::push_set(int32_t set, int32_t pos) {
  // The caller passes only positive set numbers, so just the upper bound is tested, against the
  // count and against both arrays that are read for the set.
  if (set > sets_.count ||
      static_cast<std::size_t>(set) > std::min(sets_.sizes.size(), sets_.first_positions.size()))
    return internal("E-Unexpected value in state 1");
  const int32_t size = sets_.size(set);
  // A negative size would break the copying of names. When only sizes are wanted it is let through
  // and takes part in the arithmetic.
  if (!just_size_ && size < 0) return internal("E-Unexpected value in state 1");
  if (!push_operand(size, pos)) return false;
  return just_size_ || append_names(set, size);
}

bool Evaluator::push_singleton(int32_t pos) {
  // Counted before any return and in both modes, so that the next singleton finds its own name.
  // With y_ at 4, the second singleton of the expression is entry 6, at index 5.
  ++singletons_;
  const int64_t at = y_ + singletons_;
  if (at > b_.DimSetSingletonArray || at > static_cast<int64_t>(b_.SetSingletonArray.size())) {
    QXTO2I(R"(SingletonPos=%i, DimSetSingletonArray=%i)", R"(\x)",
           sat32(at), b_.DimSetSingletonArray, st_);
    if (!traced()) return false;
    return internal("E-DimSetSingletonArray problem");
  }
  if (!push_operand(1, pos)) return false;
  if (just_size_) return true;
  const int32_t top = b_.TopSetExpEltStack;
  if (!room_for_names(top + 1)) return false;
  b_.SetExpEltStack.assign(static_cast<std::size_t>(top),
                           b_.SetSingletonArray[static_cast<std::size_t>(at - 1)]);
  b_.TopSetExpEltStack = top + 1;
  return true;
}

// Each name of probes looked up in index, a block at a time, and
// visit(k, position) called in their order (k from 0) until it answers
// false.  The names of probes from the block being visited on are read
// before visit runs for them, so visit may move names down over those
// already visited.
template <class Visit>
void look_up_each(const FoldedListIndex& index, TextArrayView probes, std::vector<int32_t>& block,
                  Visit&& visit) {
  constexpr std::size_t kBlock = 1024;
  block.resize(kBlock);
  // 2500 probes are taken as blocks of 1024, 1024 and 452. When visit answers false the remaining
  // blocks are never looked up, so an early refusal costs at most one block too many.
  for (std::size_t first = 0; first < probes.size(); first += kBlock) {
    const std::size_t m = std::min(kBlock, probes.size() - first);
    index.find_all(probes.slice(first, m), std::span(block).first(m));
    for (std::size_t k = 0; k < m; ++k)
      if (!visit(first + k, block[k])) return;
  }
}

// "i", "-" and "\": the names of L that are (are not) in R, in the order of
// L, moved down in place to L's start.
bool Evaluator::filter_left(char op, int32_t sl, int32_t nl, int32_t sr, int32_t nr,
                            int32_t& size, std::string& error_type, bool& refused) {
  FoldedListIndex& index = scratch_.index;
  TextArray& names = b_.SetExpEltStack;
  const TextArrayView left = names.view().slice(static_cast<std::size_t>(sl - 1), static_cast<std::size_t>(nl));
  const TextArrayView right = names.view().slice(static_cast<std::size_t>(sr - 1), static_cast<std::size_t>(nr));
  if (op == '-') {
    // Every name of R must be in L: the first that is not is refused.
    index.build(left);
    // The length of R stands for "none missing", as no real position can equal it.
    std::size_t missing = right.size();
    look_up_each(index, right, scratch_.block, [&](std::size_t k, int32_t p) {
      // An answer of 0 means that the name is not in the index.
      if (p == 0) missing = k;
      return p != 0;
    });
    // This comes before any name is moved, so the offending name and both operands are still
    // intact for the message.
    if (missing < right.size()) return refuse("set comp", right[missing], error_type, refused);
  }
  // L's names looked up among R's: equal names of L get equal answers.
  index.build(right);
  // "i" keeps the names found in R; "-" and "\" keep those not found. Once R is known to lie in L,
  // the last two give the same result.
  const bool wanted = op == 'i';
  const std::size_t width = names.width();
  int32_t count = 0;
  look_up_each(index, left, scratch_.block, [&](std::size_t k, int32_t p) {
    if ((p != 0) != wanted) return true;
    // With L = a b c d and R = b d, "\" leaves a where it is and moves c from the third place to
    // the second, so count ends at 2. The target is never beyond the source, so names still to be
    // visited are not overwritten, and R's part is not touched.
    const auto to = static_cast<std::size_t>(sl - 1 + count);
    const std::size_t from = static_cast<std::size_t>(sl - 1) + k;
    // memcpy must not be given overlapping ranges, so a name already in its place is skipped; two
    // different entries do not overlap.
    if (to != from) std::memcpy(names.entry(to), names.entry(from), width);
    ++count;
    return true;
  });
  // The stack grows as if the result were built above its top and copied
  // down, so that its size is what that needs.
  const int32_t top = b_.TopSetExpEltStack;
  if (count > INT32_MAX - top) return internal("E-Expect 2 sets on set expression stack");
  // Done after the last use of left and right, since they are views into the stack that may be
  // grown here.
  if (!room_for_names(top + count)) return false;
  size = count;
  return true;
}

// Applies operator op to the two top operands.
bool Evaluator::apply(char op, std::string& error_type, bool& refused) {
  if (b_.TopSetExpStack < 2) return internal("E-Expect 2 sets on set expression stack");
  const auto li = static_cast<std::size_t>(b_.TopSetExpStack - 2);
  const auto ri = li + 1;
  const int32_t nl = b_.SetExpSizeStack[li];
  const int32_t sl = b_.SetExpStartStack[li];
  const int32_t nr = b_.SetExpSizeStack[ri];
  int32_t size = 0;
  // Only these two operators have a size that follows from the sizes of their operands: 3 + 2
  // gives 5 and 5 - 2 gives 3. Whether the operands are disjoint, or one lies in the other, is not
  // checked in this mode.
  if (just_size_) {
    if (op == '+') {
      size = wrap_add(nl, nr);
    } else if (op == '-') {
      size = wrap_sub(nl, nr);
    } else {
      return internal(std::string("E-When JustDoSize is true, do not expect ") + op);
    }
  } else {
    // Relies on R's names following directly on L's: with sl 1 and nl 3, R starts at 4.
    const int32_t sr = sl + nl;
    switch (op) {
      case 'u':
      case '+': {
        // R's names looked up among L's as they were before the operation.
        FoldedListIndex& index = scratch_.index;
        TextArray& names = b_.SetExpEltStack;
        const TextArrayView right =
            names.view().slice(static_cast<std::size_t>(sr - 1), static_cast<std::size_t>(nr));
        index.build(names.view().slice(static_cast<std::size_t>(sl - 1), static_cast<std::size_t>(nl)));
        if (op == '+') {
          // The length of R stands for "no common name"; the search stops at the first name found
          // in both.
          std::size_t common = right.size();
          look_up_each(index, right, scratch_.block, [&](std::size_t k, int32_t p) {
            if (p != 0) common = k;
            return p == 0;
          });
          if (common < right.size()) return refuse("disj union", right[common], error_type, refused);
          // Nothing has to be moved, because the names of L and R already lie next to each other
          // as one run.
          size = nl + nr;
          break;
        }
        // R's new names moved down in place, in their order.
        int32_t added = 0;
        look_up_each(index, right, scratch_.block, [&](std::size_t k, int32_t p) {
          if (p != 0) return true;
          // With L = a b and R = b c a d, c moves to the third place and d to the fourth, giving a
          // b c d. The index holds L's names only and is not added to, so a name that R holds
          // twice and L lacks is kept twice.
          const auto to = static_cast<std::size_t>(sr - 1 + added);
          const std::size_t from = static_cast<std::size_t>(sr - 1) + k;
          if (to != from) std::memcpy(names.entry(to), names.entry(from), names.width());
          ++added;
          return true;
        });
        size = nl + added;
        break;
      }
      case 'i':
      case '-':
      case '\\':
        if (!filter_left(op, sl, nl, sr, nr, size, error_type, refused)) return false;
        break;
      default:
        return internal(std::string("E-Unexpected operator in state 2: ") + op);
    }
    // Drops whatever lies beyond the result, so that the next operand pushed starts right after
    // it. An empty result puts the top at sl - 1.
    b_.TopSetExpEltStack = sl + size - 1;
  }
  // The result takes over L's entry: its start and first text position stay, and its end position
  // comes from R, so the range covers both operands and the operator between them.
  b_.SetExpSizeStack[li] = size;
  b_.SetExpEndPosStack[li] = b_.SetExpEndPosStack[ri];
  b_.TopSetExpStack -= 1;
  b_.TopSetExpOpStack -= 1;
  return true;
}

// An operation refused for its operands: the explanation (with the texts of
// the two operands), then the caller's ending.
bool Evaluator::refuse(std::string_view type, std::string_view element, std::string& error_type,
                       bool& refused) {
  // Set before anything here can fail. KVSTEXP reads it afterwards to choose its closing error.
  fassign(error_type, type);
  if (just_size_) return internal("E-Should not get here when JustDoSize is true");
  const auto li = static_cast<std::size_t>(b_.TopSetExpStack - 2);
  const auto ri = li + 1;
  std::string& left = scratch_.left;
  std::string& right = scratch_.right;
  bool left_single = false, right_single = false;
  int32_t length = 0;
  // Both operands must still be on the stack, which holds because apply pops only after success.
  // The count passed is y_ without singletons_, since KVSTEXP1 counts this expression's own
  // singletons from its first term.
  KVSTEXP1(first_term(), static_cast<int32_t>(y_), b_.SetExpStPosStack[li], b_.SetExpEndPosStack[li],
           sets_, left_single, left, length, st_);
  if (!traced()) return false;
  KVSTEXP1(first_term(), static_cast<int32_t>(y_), b_.SetExpStPosStack[ri], b_.SetExpEndPosStack[ri],
           sets_, right_single, right, length, st_);
  if (!traced()) return false;

  const char dest = kv_ ? 't' : 'b';
  const int32_t unit = kv_ ? 0 : report_unit_;
  if (!kv_) {
    set_expression_services().report_semantic_error(statement_, st_);
    if (!traced()) return false;
  } else {
    const std::string_view set_name = sets_.name(setno_);
    QXTO2(R"(\n \%\% Sorry, there was an error while working out the)",
          R"(\n     expression for set "%t".)", set_name, "", 0, 0, st_);
    if (!traced()) return false;
  }
  // Only when both operands are plain sets can the message call them sets; otherwise it quotes
  // them as expressions.
  const bool sets = left_single && right_single;
  if (type == "disj union") {
    if (sets) {
      QXTOG(dest, unit, R"( Problem forming disjoint union of sets "%t" and "%t")",
            R"(\n  since element "%t" is in both sets.)", R"(\x)", left, right, element, 0, 0, 0.0f,
            0.0f, st_);
    } else {
      QXTOG(dest, unit, R"( Problem forming disjoint union of expressions\b  <%t> and)",
            R"(\n  <%t>\b  since element "%t" is in both sets.)", R"(\x)", left, right, element, 0,
            0, 0.0f, 0.0f, st_);
    }
    if (!traced()) return false;
    QXTOG(dest, unit, R"( Maybe use operator "UNION" here instead of "%t"?)", R"(\x)", R"(\x)", "+",
          "", "", 0, 0, 0.0f, 0.0f, st_);
    if (!traced()) return false;
  } else if (type == "set comp") {
    if (sets) {
      // The operands are named in reverse order, because L - R is the complement of R in L.
      QXTOG(dest, unit, R"( Problem forming complement of set "%t" in "%t")",
            R"(\n  since element "%t" is in first set above but not in second.)", R"(\x)", right,
            left, element, 0, 0, 0.0f, 0.0f, st_);
    } else {
      QXTOG(dest, unit, R"( Problem forming complement of expression <%t> in <%t>)",
            R"(\n  since element "%t" is in first expression above but not in second.)", R"(\x)",
            right, left, element, 0, 0, 0.0f, 0.0f, st_);
    }
    if (!traced()) return false;
    QXTOG(dest, unit, R"( Maybe use relative complement operator "%t" here )", R"(instead of "-"?)",
          R"(\x)", "\\", "", "", 0, 0, 0.0f, 0.0f, st_);
    if (!traced()) return false;
  } else {
    return internal("E-Unexpected ErrorType: " + std::string(type));
  }
  // Reached only with all messages written, which tells KVSTEXP that the failure is explained
  // already.
  refused = true;
  return false;
}

bool Evaluator::run(std::string& error_type, bool& refused) {
  if (!locate()) return false;
  const int32_t nterms = b_.NTermsSetExp[static_cast<std::size_t>(setno_ - 1)];
  // The stacks are shared through KVBAS1 and may hold the remains of an earlier evaluation, so
  // each run empties them first.
  b_.TopSetExpStack = 0;
  b_.TopSetExpEltStack = 0;
  b_.TopSetExpOpStack = 0;
  // A marker at the bottom of the operator stack. It is never applied; meeting it at the end of
  // the expression shows that all operators have been used up.
  if (!push_operator('B', static_cast<int32_t>(x_))) return false;
  int state = 1;
  const int64_t last = x_ + nterms;
  // Runs one position past the last term. That extra pass stands for the end of the expression and
  // applies the operators still waiting.
  for (int64_t pos64 = x_ + 1; pos64 <= last + 1; ++pos64) {
    const auto pos = static_cast<int32_t>(pos64);
    const bool end = pos64 > last;
    int32_t term = 0;
    char op = ' ';
    bool is_op = false;
    if (!end) {
      term = b_.SetExpArray[static_cast<std::size_t>(pos - 1)];
      is_op = KVBAS1_KVINTISSETOP(term, op, st_);
      if (!traced()) return false;
    }
    // State 1 expects an operand or an opening bracket, state 2 an operator, a closing bracket or
    // the end.
    if (state == 1) {
      // An expression with no terms ends here, as does one whose last term is an operator.
      if (end) return internal("E-Expect STATE=2 at end of expression");
      // A positive term is the number of a set. What is neither positive nor an operator is a
      // singleton, whose name is found by counting.
      if (term > 0) {
        if (!push_set(term, pos)) return false;
        state = 2;
      } else if (is_op) {
        if (op != '(') return internal(std::string("E-Unexpected OP in state 1: ") + op);
        if (!push_operator('(', pos)) return false;
      } else {
        if (!push_singleton(pos)) return false;
        state = 2;
      }
      continue;
    }
    if (state != 2) return internal("E-Unexpected STATE");
    if (!end && (term >= 0 || !is_op)) {
      QXTO1(R"(ThisOpInt=%i)", "", term, st_);
      if (!traced()) return false;
      return internal("E-Unexpected value in state 2");
    }
    const char incoming = end ? 'E' : op;
    for (;;) {
      if (b_.TopSetExpOpStack < 1) return internal("E-Expect at least one operator on stack in STATE 2");
      const char top = b_.SetExpOpStack[static_cast<std::size_t>(b_.TopSetExpOpStack - 1)];
      if (end && top == 'B') {
        if (b_.TopSetExpStack != 1 || b_.TopSetExpOpStack != 1) {
          QXTO2I(R"(TopSetExpStack=%i, TopSetExpOpStack=%i)", R"(\x)", b_.TopSetExpStack,
                 b_.TopSetExpOpStack, st_);
          if (!traced()) return false;
          return internal("E-Expect TopSetExpStack=1 and TopSetExpOpStack=1");
        }
        return true;
      }
      // The bracket is dropped and the operand inside it stays. State remains 2, since a bracketed
      // expression is followed by the same things as a plain operand.
      if (!end && incoming == ')' && top == '(') {
        b_.TopSetExpOpStack -= 1;
        if (b_.TopSetExpStack >= 1) {
          const auto i = static_cast<std::size_t>(b_.TopSetExpStack - 1);
          // The text range takes in the brackets themselves: an operand spanning terms 3 to 5
          // becomes 2 to 6, so that messages quote it with them.
          b_.SetExpStPosStack[i] -= 1;
          b_.SetExpEndPosStack[i] += 1;
        }
        break;
      }
      // Operators have no precedence: a waiting one is applied as soon as the next arrives, so A +
      // B - C is (A + B) - C. Each apply pops one operator, so the loop comes to an end. A bracket
      // still open at the end also gets here, and apply fails on it.
      if (end || (top != 'B' && top != '(')) {
        if (!apply(top, error_type, refused)) return false;
        continue;
      }
      if (!push_operator(incoming, pos)) return false;
      state = 1;
      break;
    }
  }
  // The pass for the end of the expression returns from inside the loop in each case, so this
  // merely closes the function.
  return internal("E-Expect STATE=2 at end of expression");
}

}  // namespace

void KVSTEXP(std::string_view caller, int32_t SETNO, int32_t /*MMNST*/, int32_t NUMST,
             std::span<const int32_t> SSZ, std::span<const int32_t> ELAD, TextArrayView STNM,
             int32_t ELTUN, bool DoElements, bool JustDoSize, int32_t report_unit,
             const CheckedStatement& statement, bool& DoneOK, std::string& ErrorType,
             int32_t& ThisSetSize, Status& st) {
  // Gathers the separate arrays into one view for the overload that does the work; MMNST plays no
  // part.
  KVSTEXP(caller, SETNO,
          SetTableView{.count = NUMST, .names = STNM, .sizes = SSZ, .first_positions = ELAD},
          ELTUN, DoElements, JustDoSize, report_unit, statement, DoneOK, ErrorType, ThisSetSize,
          st);
}

void KVSTEXP(std::string_view caller, int32_t SETNO, const SetTableView& sets, int32_t ELTUN,
             bool DoElements, bool JustDoSize, int32_t report_unit,
             const CheckedStatement& statement, bool& DoneOK, std::string& ErrorType,
             int32_t& ThisSetSize, Status& st) {
  // The outputs start as "not done" and DoneOK turns true only on the last line. ThisSetSize can
  // already hold the size when storing the names fails, so callers must go by DoneOK.
  fassign(ErrorType, "");
  DoneOK = false;
  const bool kv = caller == "kv";
  if (!kv && caller != "kr")
    return fail_internal("E-Unexpected CALLER: " + std::string(caller), kExpressionName, st);
  if (DoElements && JustDoSize)
    return fail_internal("E-Do not allow both JustDoSize and DoElements true", kExpressionName, st);
  ThisSetSize = 0;

  Evaluator eval(kv, SETNO, sets, ELTUN, JustDoSize, report_unit, statement, st);
  bool refused = false;
  bool ran = false;
  // The answer of run comes out through ran, apart from the answer of allocate_or_report, which is
  // tested first.
  if (!allocate_or_report(kExpressionName, st, [&] { ran = eval.run(ErrorType, refused); })) return;
  if (!ran) {
    if (!refused) return;
    // The operands did not allow the operation: explained already.
    if (kv) {
      fail_traced(fequal(ErrorType, "disj union") ? "E-Sets not disjoint"
                                                  : "E-Error forming set complement",
                  kExpressionName, st);
    }
    return;
  }

  const KVBAS1& b = kvbas1();
  const int32_t size = eval.result_size();
  ThisSetSize = size;
  if (DoElements && size > 0) {
    const TextArray& stack = b.SetExpEltStack;
    // The start is 1-based, the stack index 0-based. The names are still on the shared stack and
    // must be copied out before another evaluation empties it.
    const auto from = static_cast<std::size_t>(eval.result_start() - 1);
    if (static_cast<std::size_t>(SETNO) > sets.first_positions.size())
      return fail_internal("E-Unexpected SETNO", kExpressionName, st);
    const int32_t first = sets.first(SETNO);
    if (kv) {
      TextArray& stel = zxinc3().STEL;
      const int64_t held = std::min<int64_t>(zxinc3().MMEL, static_cast<int64_t>(stel.size()));
      // The whole range is checked before the first name is stored, so STEL is never left partly
      // written.
      if (first < 1 || int64_t{first} + size - 1 > held) {
        INCPAR(sat32(int64_t{first} + size - 1), sat32(held), "MMEL", st);
        PERET(kExpressionName);
        return;
      }
      for (int32_t k = 0; k < size; ++k)
        stel.assign(static_cast<std::size_t>(first - 1 + k), stack[from + static_cast<std::size_t>(k)]);
    } else {
      if (ELTUN == 0) return fail_internal("E-Expect ELTUN nonzero", kExpressionName, st);
      for (int32_t k = 0; k < size; ++k) {
        // Each record is written separately, so a failure part of the way leaves the earlier names
        // of the set already on the unit.
        KRPTRC(ELTUN, first + k, stack[from + static_cast<std::size_t>(k)], st);
        if (trace_failed(st, kExpressionName)) return;
      }
    }
  } else if (DoElements && !kv && ELTUN == 0) {
    return fail_internal("E-Expect ELTUN nonzero", kExpressionName, st);
  }
  DoneOK = true;
}

void KVSTEXP1(int32_t first_term, int32_t singletons_before, int32_t sub_first, int32_t sub_last,
              int32_t /*SETNO*/, int32_t /*MMNST*/, int32_t NUMST, TextArrayView STNM,
              bool& single_set, std::string& text, int32_t& length, Status& st) {
  // Only the count and the names are needed for the text, so sizes and first positions are left
  // out of the view.
  KVSTEXP1(first_term, singletons_before, sub_first, sub_last,
           SetTableView{.count = NUMST, .names = STNM}, single_set, text, length, st);
}

void KVSTEXP1(int32_t first_term, int32_t singletons_before, int32_t sub_first, int32_t sub_last,
              const SetTableView& sets, bool& single_set, std::string& text, int32_t& length,
              Status& st) {
  constexpr std::string_view kName1 = "KVSTEXP1";
  // The length of text on entry is the room available. It is blanked but not resized, so the
  // unused end stays blank.
  text.assign(text.size(), ' ');
  length = 0;
  single_set = false;
  const KVBAS1& b = kvbas1();
  const int64_t held = std::min<int64_t>(b.DimSetExpArray, static_cast<int64_t>(b.SetExpArray.size()));
  // The sub-expression must lie within the table and not start before the expression, since the
  // singletons are counted from first_term on.
  if (first_term < 1 || sub_first < first_term || sub_last < sub_first || sub_last > held)
    return fail_internal("E-Unexpected term position", kName1, st);
  const auto term_at = [&](int32_t pos) { return b.SetExpArray[static_cast<std::size_t>(pos - 1)]; };
  int64_t singleton = singletons_before;
  // Singletons ahead of the sub-expression are passed over so that its own get the right names:
  // with 4 before the expression and 1 skipped here, the next is entry 6.
  for (int32_t pos = first_term; pos < sub_first; ++pos) {
    const int32_t t = term_at(pos);
    if (t <= 0 && !is_operator_code(t)) ++singleton;
  }
  int64_t count = 0;  // characters wanted so far
  const auto put = [&](std::string_view piece) {
    for (char c : piece) {
      // Characters beyond the room are counted but not written, so the message below can tell how
      // much was wanted so far.
      if (count < static_cast<int64_t>(text.size())) text[static_cast<std::size_t>(count)] = c;
      ++count;
    }
  };
  for (int32_t pos = sub_first; pos <= sub_last; ++pos) {
    const int32_t t = term_at(pos);
    if (t > 0) {
      if (t > sets.count || static_cast<std::size_t>(t) > sets.names.size())
        return fail_internal("E-Unexpected term position", kName1, st);
      put(sig(sets.name(t)));
    } else if (is_operator_code(t)) {
      const char op = KVBAS1_KVSETOPASCHAR(t, st);
      if (trace_failed(st, kName1)) return;
      put(std::string_view(&op, 1));
    } else {
      ++singleton;
      if (singleton > b.DimSetSingletonArray ||
          singleton > static_cast<int64_t>(b.SetSingletonArray.size()))
        return fail_internal("E-DimSetSingletonArray problem", kName1, st);
      // Quotes set a singleton apart from a set name: set S, "+" and singleton x come out as
      // S+"x".
      put("\"");
      put(sig(b.SetSingletonArray[static_cast<std::size_t>(singleton - 1)]));
      put("\"");
    }
    if (count > static_cast<int64_t>(text.size())) {
      // The text is cut at its full length, and length says so even though the call fails.
      length = static_cast<int32_t>(text.size());
      QXTO2I(R"(ExpLen=%i, LenOutputString=%i)", R"(\x)",
             sat32(count),
             static_cast<int32_t>(text.size()), st);
      if (trace_failed(st, kName1)) return;
      return fail_internal("E-ThisExpression not long enough", kName1, st);
    }
  }
  length = static_cast<int32_t>(count);
  // A set in brackets spans three terms, so it does not count as a single set.
  single_set = sub_first == sub_last && term_at(sub_first) > 0;
}

}  // namespace morvick
