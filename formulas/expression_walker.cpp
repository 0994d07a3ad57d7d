// The expression walker KRRWOV2 with KRPREC and KRPSOP.
#include "formulas/expression_walker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "formulas/evaluator_stacks.h"
#include "formulas/operator_handlers.h"
#include "formulas/routine_failures.h"
#include "formulas/token_reader.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Walks a stored statement token by token and rebuilds it in reduced form on the stacks of
// KRSTACK. KRRWOV2 checks its arguments and starts a Walk, whose steps read one token and act on
// it by the current state. Operands go onto the value stack with their records in VESK; operators
// wait with theirs on OESK until a token of equal or weaker binding arrives, and are then reduced
// by KRRWOU or KRRWOB. KRRWOE closes constructs and KRRWOF handles function calls. Input and
// output may share VESK, so the output must not reach records still unread. With a search on, the
// walk instead stops at a chosen operation and reports its operands' records.
constexpr std::string_view kWalkerName = "KRRWOV2";
constexpr int32_t kSearchStackSize = 10000;

// A smaller value binds tighter: "*" at 40 is reduced before "R+" at 70.
struct Priority {
  std::string_view name;
  int32_t value;
};

// An end operator lies just below its begin operator, as ESUM 80 under RSUM 90. Operators inside
// the construct have smaller values still, so they are reduced first and the end then meets its
// begin operator on top. A change of one value must keep these pairs in order.
constexpr std::array<Priority, 50> kPriorities{{
    {"^", 5},       {"/", 40},      {"*", 40},      {")", 100},     {"(", 102},
    {"RN", 10},     {"VN", 10},     {"RP", 20},     {"VP", 20},     {"SM", 40},
    {"R-", 60},     {"V-", 60},     {"R+", 70},     {"V+", 70},     {"LT", 72},
    {"LE", 72},     {"EQ", 72},     {"NE", 72},     {"GT", 72},     {"GE", 72},
    {"OR", 78},     {":=", 113},    {"NOT", 74},    {"AND", 76},    {"ECE", 80},
    {"BCE", 90},    {"ALL", 130},   {"EEQ", 140},   {"EFM", 140},   {"EUD", 140},
    {"EBS", 140},   {"BEQ", 150},   {"BFM", 150},   {"BUD", 150},   {"BBS", 150},
    {"ESUM", 80},   {"RSUM", 90},   {"VSUM", 90},   {"VSU(", 90},   {"MAXS", 90},
    {"MINS", 90},   {"EALL", 120},  {"EMAXS", 80},  {"EMINS", 80},  {"EPROD", 82},
    {"RPROD", 88},  {"ECOND", 105}, {"BCOND", 106}, {"EFARG", 111}, {"BFARG", 112},
}};

// The statement kinds.
enum class Kind { none, equation, update, formula, backsolve, sm };

// These may stand where an operand is expected. They are pushed without comparing priorities,
// since nothing before them can be reduced until their own operand is there.
constexpr std::array<std::string_view, 12> kStateOneOperators{
    "(", "RN", "RP", "VN", "VP", "NOT", "RSUM", "BCE", "RPROD", "MAXS", "MINS", "VSUM"};
constexpr std::array<std::string_view, 5> kUnary{"RP", "RN", "NOT", "VP", "VN"};
constexpr std::array<std::string_view, 17> kBinary{"*",  "/",  "R+", "R-", "V+", "V-",
                                                   "LT", "LE", "GT", "GE", "EQ", "NE",
                                                   "AND", "OR", "^",  ":=", "SM"};
constexpr std::array<std::string_view, 13> kEnds{")",   "ESUM",  "EALL",  "EEQ",   "EUD",
                                                 "EFM", "EBS",   "ECE",   "EPROD", "EMAXS",
                                                 "EMINS", "ECOND", "EFARG"};


// One call of the walker: its arguments and the state kept between steps.
class Walk : RoutineFailures {
 public:
  // The results are references to the caller's variables and are written as the walk goes, so
  // after a failure they may hold values from part of the way.
  Walk(std::string_view caller, int32_t unit, int32_t first, int32_t rdend,
       std::string_view keep, int32_t zero_division, int32_t& stop, int32_t output_base,
       int32_t& output_start, int32_t& output_end, int32_t index_base, int32_t& nquant,
       const WalkTables& tables, int32_t intflag, ArithmeticErrorSearch& search, Status& st)
      : RoutineFailures{kWalkerName, st},
        caller_(caller), unit_(unit), first_(first), rdend_(rdend), keep_(keep),
        zero_division_(zero_division), stop_(stop), output_base_(output_base),
        output_start_(output_start), output_end_(output_end), index_base_(index_base),
        nquant_(nquant), tables_(tables), intflag_(intflag), search_(search), st_(st) {}

  void run(Kind kind);

 private:
  // The records the reader reads: VESK itself for unit 0.
  TextArrayView input() const {
    return unit_ == 0 ? TextArrayView(krstack().VESK) : TextArrayView();
  }
  bool step();
  bool begin();
  bool quantifiers();
  bool operand_expected();
  bool operator_expected();
  bool reduce();
  bool end_of_construct(std::string_view topop);
  bool function_call();
  bool condition();
  bool in_condition();
  bool condition_set();

  bool push_operand();
  bool push_with_records(std::string_view name);
  bool push_mark(char mark);
  bool copy_token_records();
  bool copy_input(int32_t from, int32_t count, int32_t to);
  bool searched(std::string_view what, bool binary);
  bool output_reaches(int32_t from) const;
  bool is_kind(std::initializer_list<Kind> kinds) const {
    return std::find(kinds.begin(), kinds.end(), kind_) != kinds.end();
  }

  // Arguments.
  std::string_view caller_;
  int32_t unit_;
  int32_t first_;
  int32_t rdend_;
  std::string_view keep_;
  int32_t zero_division_;
  int32_t& stop_;
  int32_t output_base_;
  int32_t& output_start_;
  int32_t& output_end_;
  int32_t index_base_;
  int32_t& nquant_;
  const WalkTables& tables_;
  int32_t intflag_;
  ArithmeticErrorSearch& search_;
  Status& st_;

  // State between steps.
  Kind kind_ = Kind::none;
  // The state says what may come next: -1 the begin operator, 0 quantifiers, 1 an operand, 2 an
  // operator, 6 to 8 parts of a function call, 16 BCOND, 26 IN and 27 the set after IN.
  int32_t state_ = -1;
  int32_t previous_ = 0;     // the state at the start of the previous step
  int32_t last_start_ = 0;   // the state at the start of this step
  // Set for updates, formulas and backsolves until their first operand has been pushed.
  bool expect_lhs_ = false;
  // Set by that first operand; the next operator must then be ":=".
  bool lhs_seen_ = false;
  // EALL operators met so far, which must equal the quantifiers at the statement's end.
  int32_t neall_ = 0;
  // VSUMs now open. Their indices lie on the index stack directly above those of the quantifiers.
  int32_t vsum_depth_ = 0;
  // Output records at the first EALL or statement end, taken before KRRWOE handles that operator;
  // output_end_ is worked out from it.
  int32_t end_length_ = 0;
  bool end_recorded_ = false;
  // First input record of an IN condition, from which condition_set gets the length of the whole
  // condition.
  int32_t in_start_ = 0;
  int32_t count_ = 0;  // operations of the searched kind reduced so far
  // Tells a walk that has ended as intended from a step that failed: step then returns true with
  // this set.
  bool finished_ = false;

  // The token of this step.
  int32_t token_start_ = 0;
  // First unread record. Setting it back to token_start_ makes the next step read the same token
  // again.
  int32_t nxtpos_ = 0;
  Token token_{6, 24};
  ResolvedToken resolved_{50, "DSTMAP declared locally in KRRWOV2"};
  std::string tktp_ = "  ";
  std::string tkop_ = std::string(6, ' ');
};

void Walk::run(Kind kind) {
  kind_ = kind;
  KRSTACK& s = krstack();
  state_ = -1;
  // Output begins right after the base, and records up to the base are left alone.
  s.TPVESK = output_base_;
  s.TPVTSK = 0;
  s.TPOPSK = 0;
  s.TPOESK = 0;
  s.TPMOSK = 0;
  nxtpos_ = first_;
  previous_ = 0;
  last_start_ = 0;
  while (step()) {
    // Tested before the overlap, which no longer matters once the walk reads nothing more.
    if (finished_) return;
    if (output_reaches(nxtpos_)) {
      fail("E-Output reached unread tokens");
      return;
    }
  }
}

// With the input in VESK: whether the output, VESK(output base + 1 ..
// TPVESK), has reached an input record from `from` on that is still to
// be read.
bool Walk::output_reaches(int32_t from) const {
  if (unit_ != 0) return false;
  // The two ranges are compared: with base 0, the top at 12 and unread records 10 to 30, low is 10
  // and high is 12, so they overlap. With the base at or after rdend, low is greater than high and
  // the output is clear of the input.
  const int64_t low = std::max<int64_t>(int64_t{output_base_} + 1, from);
  const int64_t high = std::min<int64_t>(krstack().TPVESK, rdend_);
  return low <= high;
}

bool Walk::step() {
  previous_ = last_start_;
  last_start_ = state_;
  token_start_ = nxtpos_;
  KRNXT3(caller_, unit_, input(), token_start_, rdend_, nxtpos_, token_, resolved_,
         tables_.tokens, st_);
  if (st_.failed()) return failed_callee();
  tktp_ = token_.tktp;
  // With intflag 0 a constant is handled as a coefficient would be, and push_operand gives it the
  // type 'r'.
  if (tktp_ == "rc" && intflag_ == 0) tktp_ = "rv";
  // Blank for tokens that are not operators, so that no text is left over from an earlier step.
  tkop_ = tktp_ == "op" ? fixed(token_.tkcha, 6) : std::string(6, ' ');
  switch (state_) {
    case -1: return begin();
    case 0: return quantifiers();
    case 1: return operand_expected();
    case 2: return operator_expected();
    // Of these three Walk itself sets just 8, at EFARG; the others come from KRRWOF, which is
    // given state_.
    case 6:
    case 7:
    case 8: return function_call();
    case 16: return condition();
    case 26: return in_condition();
    case 27: return condition_set();
    default: return fail("E-Unexpected state");
  }
}

bool Walk::begin() {
  if (tktp_ != "op") {
    fail_traced("E-BEQ operator expected", kWalkerName, st_);
    return false;
  }
  std::string_view wanted;
  switch (kind_) {
    case Kind::equation:
    case Kind::sm: wanted = "BEQ"; break;
    case Kind::backsolve: wanted = "BBS"; break;
    case Kind::update: wanted = "BUD"; break;
    case Kind::formula: wanted = "BFM"; break;
    case Kind::none: break;
  }
  // An unknown statement type from "kvzx" gets as far as this with the kind none; its empty name
  // makes the walk fail here.
  if (wanted.empty() || sig(tkop_) != wanted)
    return fail("E-Begin operator expected. TKOP=" + tkop_);
  if (!push_with_records(tkop_)) return false;
  state_ = 0;
  nquant_ = 0;
  neall_ = 0;
  vsum_depth_ = 0;
  end_recorded_ = false;
  // Set from the base, as the begin operator's records have gone to OESK and VESK has none yet.
  output_start_ = output_base_ + 1;
  return true;
}

bool Walk::quantifiers() {
  if (tktp_ == "op" && sig(tkop_) == "ALL") {
    if (!push_with_records(tkop_)) return false;
    // Quantifiers take the slots after the base in the order read: with base 0 the second ALL gets
    // slot 2. The count goes up after the room is assured, so it does not include a slot that
    // could not be had.
    const int32_t position = index_base_ + nquant_ + 1;
    if (!walk::index_room(position, st_)) return failed_callee();
    ++nquant_;
    KRSTACK& s = krstack();
    s.INNISK[walk::at(index_base_ + nquant_)] = resolved_.qindex;
    s.STNISK[walk::at(index_base_ + nquant_)] = resolved_.qset;
    // The state goes to 16 for BCOND and comes back to 0 at ECOND, so further quantifiers can
    // follow a conditional one.
    if (resolved_.hascond != 0) {
      if (!is_kind({Kind::update, Kind::formula}))
        return fail("E-ALL condition not allowed in eq/bs");
      if (!push_mark('a')) return false;
      state_ = 16;
    }
    return true;
  }
  // The token is not a quantifier, so it is put back and read again as the start of the
  // expression.
  nxtpos_ = token_start_;
  state_ = 1;
  if (is_kind({Kind::update, Kind::formula, Kind::backsolve})) expect_lhs_ = true;
  return true;
}

bool Walk::operand_expected() {
  if (expect_lhs_) {
    if (is_kind({Kind::update, Kind::formula}) && tktp_ != "rv")
      return fail("E-Expected LHS of update/formula");
    if (kind_ == Kind::backsolve && tktp_ != "vv") return fail("E-Expected LHS of backsolve");
  }
  if (tktp_ == "op") {
    const std::string_view op = sig(tkop_);
    if (!listed(op, kStateOneOperators)) {
      fail_traced("E-Invalid operator for state 1: " + tkop_, kWalkerName, st_);
      return false;
    }
    if (!push_with_records(tkop_)) return false;
    char mark = ' ';
    // Covers RSUM and VSUM, which share the letter 's' because ESUM closes both.
    if (op.size() == 4 && op.substr(1, 3) == "SUM") mark = 's';
    if (op == "BCE") mark = 'e';
    if (op == "RPROD") mark = 'p';
    if (op == "MAXS") mark = 'x';
    if (op == "MINS") mark = 'n';
    // The letter stays until the matching end operator, which checks it. Without a condition the
    // state remains 1, as the body starts with an operand.
    if (mark != ' ') {
      if (!push_mark(mark)) return false;
      if (resolved_.hascond != 0) state_ = 16;
    }
    if (op == "VSUM") {
      ++vsum_depth_;
      // With base 0, two quantifiers and a first open VSUM the slot is 3. The search below covers
      // the slots before it, so an index already in use there is refused.
      const int32_t position = index_base_ + nquant_ + vsum_depth_;
      if (!walk::index_room(position, st_)) return failed_callee();
      const KRSTACK& s = krstack();
      bool found = false;
      int32_t at = 0;
      IARFD(resolved_.qindex, s.MMINSK, s.INNISK, 1, position - 1, found, at, st_);
      if (st_.failed()) return failed_callee();
      if (found) return fail("E-Index is already on index stack");
      krstack().INNISK[walk::at(position)] = resolved_.qindex;
      krstack().STNISK[walk::at(position)] = resolved_.qset;
    }
    return true;
  }
  if (tktp_ == "rv" || tktp_ == "vv" || tktp_ == "rc" || tktp_ == "$p") {
    if (!push_operand()) return false;
    state_ = 2;
    return true;
  }
  if (tktp_ == "fn") {
    const std::string name =
        fixed(std::string_view(token_.tkcha2).substr(
                  0, static_cast<std::size_t>(std::clamp(token_.chlen, 0, 24))),
              12);
    // The name is kept for function_call, which needs it at the closing bracket. A stack is used
    // because an argument may itself contain a call.
    if (search_.on != 0) {
      if (!walk::function_room(st_)) return failed_callee();
      KRZXIM& z = krzxim();
      ++z.TPFSK;
      z.FNSK.assign(walk::at(z.TPFSK), name);
    }
    if (sig(name) == "RAS_MATRIX") {
      // The statement is copied as it is.
      const int32_t count = rdend_ - first_ + 1;
      // The source records must lie in VESK before they are copied as one block.
      if (unit_ == 0 && rdend_ > krstack().MMVESK)
        return fail("E-Record position outside the array");
      if (!walk::vesk_room(int64_t{output_base_} + count, st_)) return failed_callee();
      // Written from the start of the output area, over whatever the walk has put there so far,
      // and the walk ends with it.
      if (!copy_input(first_, count, output_base_ + 1)) return false;
      krstack().TPVESK = output_base_ + count;
      output_end_ = krstack().TPVESK;
      finished_ = true;
      return true;
    }
    KRRWOF(state_, tktp_, tkop_, token_.tkcha2, token_.chlen, /*eiflag=*/0, intflag_, st_);
    if (st_.failed()) return failed_callee();
    return true;
  }
  if (tktp_ == "ie") {
    // An index expression may stand as an operand just after the BCOND of an IF: previous_ is 16
    // right after that step, and under the condition's 'c' lies the 'e' of BCE.
    const KRSTACK& s = krstack();
    if (previous_ != 16 || s.TPMOSK < 2 || walk::mosk(s.TPMOSK - 1) != 'e')
      return fail("E-IE not allowed here");
    // Its records go to VESK but no value is pushed yet; condition_set does that once IN and the
    // set have followed.
    if (!copy_token_records()) return false;
    in_start_ = token_start_;
    state_ = 26;
    return true;
  }
  fail_traced("E-Invalid token type", kWalkerName, st_);
  return false;
}

bool Walk::operator_expected() {
  if (tktp_ != "op") return fail("E-Expected OP in state 2");
  // An IN condition stands alone: after the set nothing but the end of the condition is accepted,
  // so it cannot be joined with AND or OR.
  if (previous_ == 27 && sig(tkop_) != "ECOND") return fail("E-Expect ECOND");
  if (lhs_seen_) {
    if (sig(tkop_) != ":=") return fail("E-Expected :=");
    lhs_seen_ = false;
  }
  return reduce();
}

// Reduces the operator on top as long as it binds at least as tightly as the one just read, then
// pushes the new one or closes a construct. Equal priorities reduce, so a - b - c is worked from
// the left.
bool Walk::reduce() {
  for (;;) {
    KRSTACK& s = krstack();
    if (s.TPOPSK < 1) {
      fail_traced("E- No operators in stack", kWalkerName, st_);
      return false;
    }
    // A copy, since the handlers take the operator off the stack while its name is still in use.
    const std::string topop = fixed(walk::opsk(s.TPOPSK), 6);
    const int32_t a = KRPREC(tkop_, st_);
    if (st_.failed()) return failed_callee();
    const int32_t b = KRPREC(topop, st_);
    if (st_.failed()) return failed_callee();
    const std::string_view top = sig(topop);
    // For a + b * c and then EEQ: "*" (40) under "R+" (70) is pushed; EEQ (140) then reduces "*"
    // and "R+" and closes at BEQ (150).
    if (a < b) {
      if (listed(sig(tkop_), kEnds)) return end_of_construct(topop);
      if (!push_with_records(tkop_)) return false;
      state_ = 1;
      return true;
    }
    if (listed(top, kUnary)) {
      KRRWOU(topop, /*eiflag=*/0, intflag_, st_);
      if (st_.failed()) return failed_callee();
    } else if (listed(top, kBinary)) {
      if (search_.on != 0 && ((top == "/" && search_.kind == "divz") ||
                              (top == "^" && search_.kind == "power"))) {
        // Must come before KRRWOB, which would replace the two operands whose records the search
        // wants.
        if (searched(top == "/" ? "divz" : "power", /*binary=*/true)) return true;
      }
      KRRWOB(topop, zero_division_, stop_, /*eiflag=*/0, intflag_, st_);
      if (st_.failed()) return failed_callee();
      // A stop asked for by KRRWOB ends the walk without a failure of its own; the caller sees it
      // in stop.
      if (stop_ != 0) {
        finished_ = true;
        return true;
      }
    } else {
      QXTO1(R"(\n [TOPOP="%t"] )", topop, 0, st_);
      if (st_.failed()) return failed_callee();
      fail_traced("E-Invalid use of an operation", kWalkerName, st_);
      return false;
    }
    // The operator just read is still to be copied from the input.
    if (output_reaches(token_start_)) return fail("E-Output reached unread tokens");
  }
}

// KRRWOE does the work on the stacks; this keeps the walk's own counts and marks in step and sets
// the next state. Where no state is set it stays 2, because an operator follows a closed
// construct.
bool Walk::end_of_construct(std::string_view topop_text) {
  const std::string_view tkop = sig(tkop_);
  const std::string_view topop = sig(topop_text);
  const bool statement_end = tkop == "EEQ" || tkop == "EUD" || tkop == "EFM" || tkop == "EBS";
  // Recorded once, at whichever of these operators comes first, so later EALLs and the statement
  // end leave the length alone.
  if ((statement_end || tkop == "EALL") && !end_recorded_) {
    end_length_ = krstack().TPVESK - output_base_;
    end_recorded_ = true;
  }
  if (tkop == "EALL") ++neall_;
  // ESUM closes both kinds of sum, so the operator on top decides; just VSUM had taken an index
  // slot, which is free again now.
  if (tkop == "ESUM" && topop == "VSUM") --vsum_depth_;
  KRRWOE(topop_text, tkop_, unit_, token_start_, nxtpos_, output_start_, /*eiflag=*/0, intflag_,
         st_);
  if (st_.failed()) return failed_callee();

  KRSTACK& s = krstack();
  if (statement_end) {
    // A complete statement has no operator left, as many EALLs as quantifiers, one value, and its
    // last token ending exactly at rdend: with rdend 40 the next position must be 41.
    if (s.TPOPSK == 0 && neall_ == nquant_ && nxtpos_ == rdend_ + 1 && s.TPVTSK == 1) {
      output_end_ = output_start_ + end_length_ - 1;
      finished_ = true;
      return true;
    }
    QXTO2I(R"(TPOPSK=%i, TPVTSK=%i)", R"(\x)", s.TPOPSK, s.TPVTSK, st_);
    if (!st_.failed()) QXTO2I(R"(NEALL=%i, NQUANT=%i)", R"(\x)", neall_, nquant_, st_);
    if (!st_.failed()) QXTO2I(R"(NXTPOS=%i, RDEND=%i)", R"(\x)", nxtpos_, rdend_, st_);
    if (st_.failed()) return failed_callee();
    return fail("E-problem at EEQ");
  }
  constexpr std::array<std::pair<std::string_view, char>, 5> kMarks{
      {{"ESUM", 's'}, {"ECE", 'e'}, {"EPROD", 'p'}, {"EMAXS", 'x'}, {"EMINS", 'n'}}};
  for (const auto& [end, mark] : kMarks) {
    if (tkop != end) continue;
    // Each construct has its own letter here, so an end operator that does not belong to the
    // innermost open construct is caught.
    if (s.TPMOSK < 1 || walk::mosk(s.TPMOSK) != mark) return fail("E-Expect s/e/p/x/n on MOSK");
    s.TPMOSK -= 1;
    return true;
  }
  if (tkop == "ECOND") {
    if (s.TPMOSK < 2) return fail("E-TPMOSK too small at ECOND");
    const char below = walk::mosk(s.TPMOSK - 1);
    // After an ALL condition both letters go, since nothing else closes the quantifier on this
    // stack, and the next quantifier or the expression may follow. For the other constructs just
    // 'c' goes; their own letter waits for the end operator while the body is read.
    if (walk::mosk(s.TPMOSK) == 'c' && below == 'a') {
      s.TPMOSK -= 2;
      state_ = 0;
    } else if (walk::mosk(s.TPMOSK) == 'c' && walk::one_of(below, "sepxn")) {
      s.TPMOSK -= 1;
      state_ = 1;
    } else {
      return fail("E-Expect 'c' and 's/a/e' on MOSK");
    }
    return true;
  }
  if (tkop == "EFARG") state_ = 8;
  return true;
}

// Passes the token on to KRRWOF. During a search the closing bracket is looked at first, while the
// argument is still the top value.
bool Walk::function_call() {
  if (search_.on != 0 && state_ == 8 && tktp_ == "op" && sig(tkop_) == ")") {
    KRZXIM& z = krzxim();
    if (z.TPFSK < 1) return fail("E-Expect TPFSK>=1");
    // Taken off at the closing bracket whether or not it is of the kind searched, so the enclosing
    // call's name is on top again afterwards.
    const std::string name(z.FNSK[walk::at(z.TPFSK)]);
    z.TPFSK -= 1;
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFunctions{
        {{"log10", "LOG10"}, {"loge", "LOGE"}, {"sqrt", "SQRT"}, {"logn", "LOGNORMAL"},
         {"clogn", "CUMLOGNORMAL"}}};
    for (const auto& [kind, function] : kFunctions) {
      if (search_.kind == kind && fequal(name, function)) {
        if (searched(kind, /*binary=*/false)) return true;
      }
    }
  }
  KRRWOF(state_, tktp_, tkop_, token_.tkcha2, token_.chlen, /*eiflag=*/0, intflag_, st_);
  if (st_.failed()) return failed_callee();
  return true;
}

bool Walk::condition() {
  if (tktp_ != "op" || sig(tkop_) != "BCOND") return fail("E-Expected BCOND");
  if (!push_with_records(tkop_)) return false;
  // Goes on top of the construct's own letter, so ECOND finds two: 'c' and below it the letter
  // that tells where the condition belongs.
  if (!push_mark('c')) return false;
  state_ = 1;
  return true;
}

bool Walk::in_condition() {
  if (tktp_ != "op" || sig(tkop_) != "IN") return fail("E-Expected IN");
  if (!copy_token_records()) return false;
  state_ = 27;
  return true;
}

bool Walk::condition_set() {
  if (tktp_ != "st") return fail("E-Expected set");
  if (!copy_token_records()) return false;
  // The expression, IN and the set lie one after another in the input and were copied in turn, so
  // one value covers them: with 3, 1 and 1 records its length is 5.
  if (!walk::push_value('l', nxtpos_ - in_start_, 's', st_)) return failed_callee();
  state_ = 2;
  return true;
}

// Counts one operation of the searched kind; at the target the walk ends
// with the operands' records.  For a binary operator both top values are
// its operands; for a function the top value is its argument.
bool Walk::searched(std::string_view what, bool binary) {
  int32_t target = 0;
  if (what == "divz") target = search_.div_no;
  if (what == "power") target = search_.power_no;
  if (what == "log10") target = search_.log10_no;
  if (what == "loge") target = search_.loge_no;
  if (what == "sqrt") target = search_.sqrt_no;
  if (what == "logn") target = search_.lognormal_no;
  if (what == "clogn") target = search_.cumlognormal_no;
  ++count_;
  // Operations are counted in the order they are reduced, starting from 1, so a target of 0 is not
  // met.
  if (count_ != target) return false;
  const KRSTACK& s = krstack();
  if (binary) {
    if (s.TPVTSK < 2) return false;  // the reduction refuses it
    // The right operand's records end at error_top and the left's end just before them: with the
    // top at 50, left 4 and right 3, the right has 48 to 50 and the left 44 to 47.
    search_.left_records = walk::velsk(s.TPVTSK - 1);
  } else {
    search_.left_records = 0;
  }
  search_.right_records = s.TPVTSK >= 1 ? walk::velsk(s.TPVTSK) : 0;
  search_.found = 1;
  search_.error_top = s.TPVESK;
  finished_ = true;
  return true;
}

// Pushes a coefficient, constant, variable or $POS as a value, its type decided here and its
// records copied to VESK. The type later guides the reductions, so an omitted variable can be
// pushed as a value without records.
bool Walk::push_operand() {
  char type = 'r';
  const int32_t number = token_.tkint;
  if (tktp_ == "rv") {
    const std::span<const char> types = tables_.coefficient_types;
    // Integer type needs intflag and an 'i' in the table; a number of 0 or less, which has no
    // entry there, stays real.
    if (intflag_ != 0 && number > 0 && static_cast<std::size_t>(number) <= types.size() &&
        types[walk::at(number)] == 'i')
      type = 'i';
  } else if (tktp_ == "$p") {
    type = intflag_ != 0 ? 'i' : 'r';
  } else if (tktp_ == "rc") {
    const std::size_t used = static_cast<std::size_t>(std::clamp(token_.chlen, 0, 24));
    // A decimal point makes the constant real: "2.5" gives 'r' and "3" gives 'i'.
    type = std::string_view(token_.tkcha2).substr(0, used).find('.') != std::string_view::npos
               ? 'r'
               : 'i';
  } else {
    // A variable: kept or omitted; "Zero" counts as kept.
    const int32_t variables = tables_.tokens.variables();
    char keep = ' ';
    if (number == variables + 1) {
      keep = 'k';
    } else if (number >= 1 && static_cast<std::size_t>(number) <= keep_.size()) {
      keep = keep_[walk::at(number)];
    }
    // A kept variable is 'v' in an equation or "sm" statement and 'r' elsewhere. An omitted one is
    // 'z' in an equation and '0' in an update or backsolve; in a formula or "sm" statement it is a
    // failure.
    if (keep == 'k') {
      type = is_kind({Kind::equation, Kind::sm}) ? 'v' : 'r';
    } else if (keep == 'o' && kind_ == Kind::equation) {
      type = 'z';
    } else if (keep == 'o' && is_kind({Kind::update, Kind::backsolve})) {
      type = '0';
    } else {
      return fail("E-unexpected keep character");
    }
  }
  // The types 'z' and '0' carry no records, so nothing is copied for them.
  const int32_t n = walk::one_of(type, "z0") ? 0 : nxtpos_ - token_start_;
  if (!walk::push_value(type, n, 't', st_)) return failed_callee();
  if (n > 0) {
    if (!walk::vesk_room(int64_t{krstack().TPVESK} + n, st_)) return failed_callee();
    if (!copy_input(token_start_, n, krstack().TPVESK + 1)) return false;
    krstack().TPVESK += n;
  }
  if (expect_lhs_) {
    expect_lhs_ = false;
    lhs_seen_ = true;
  }
  return true;
}

bool Walk::push_with_records(std::string_view name) {
  // The operator must be on the stack first, because KRPSOP stores the record count in the entry
  // on top.
  if (!walk::push_operator(name, st_)) return failed_callee();
  KRPSOP(unit_, input(), token_start_, nxtpos_, st_);
  if (st_.failed()) return failed_callee();
  return true;
}

bool Walk::push_mark(char mark) {
  if (!walk::mark_room(st_)) return failed_callee();
  KRSTACK& s = krstack();
  ++s.TPMOSK;
  walk::mosk(s.TPMOSK) = mark;
  return true;
}

// The records of the token just read, onto VESK.
bool Walk::copy_token_records() {
  const int32_t n = nxtpos_ - token_start_;
  // The room is made first, since copy_input does not check it. The source is named by position
  // and not by address, so it can still be found if VESK was enlarged.
  if (!walk::vesk_room(int64_t{krstack().TPVESK} + n, st_)) return failed_callee();
  if (!copy_input(token_start_, n, krstack().TPVESK + 1)) return false;
  krstack().TPVESK += n;
  return true;
}

// Input records from..from+count-1 to VESK(to..), which has the room.
bool Walk::copy_input(int32_t from, int32_t count, int32_t to) {
  if (unit_ == 0) {
    walk::move_vesk(from, to, count);
    return true;
  }
  std::string record(4, ' ');
  for (int32_t i = 0; i < count; ++i) {
    KRGTRC(unit_, from + i, record, st_);
    if (st_.failed()) return failed_callee();
    walk::set_vesk(to + i, record);
  }
  return true;
}

// The statement kind of a caller and statement type; false after
// "E-Unexpected type:".
bool statement_kind(bool kovra, std::string_view type, Kind& kind, Status& st) {
  const std::string_view t = sig(type);
  kind = Kind::none;
  if (kovra) {
    if (t == "eq") kind = Kind::equation;
    if (t == "ud") kind = Kind::update;
    if (t == "fm") kind = Kind::formula;
    if (kind == Kind::none) {
      fail_internal("E-Unexpected type:" + std::string(type), kWalkerName, st);
      return false;
    }
    return true;
  }
  if (t == "ud") kind = Kind::update;
  if (t == "fm") kind = Kind::formula;
  if (t == "bs") kind = Kind::backsolve;
  if (t == "sm") kind = Kind::sm;
  return true;
}

}  // namespace

// The tables are views of the model's own arrays, so these must stay in place during a walk. The
// number of types is held between 0 and the size of CSTP.
WalkTables model_walk_tables() {
  const ZXINC1& z1 = zxinc1();
  WalkTables t;
  t.tokens = model_token_tables();
  const std::size_t n =
      std::min(z1.CSTP.size(), static_cast<std::size_t>(std::max(z1.NUMCS, 0)));
  t.coefficient_types = std::span(z1.CSTP.data(), n);
  return t;
}

// Gives six stacks at least kSearchStackSize entries and empties them; larger ones keep their
// size. After a failure the remaining stacks are skipped. VESK is not among them, since it may
// hold the statement to be walked.
void prepare_walker_stacks(Status& st) {
  KRSTACK& s = krstack();
  const auto prepare = [&st](bool allocated, int32_t capacity, auto allocate) {
    if (st.failed()) return;
    // 'p' is passed for a stack that does not exist yet, 'd' for one that exists but is too small.
    if (!allocated) {
      allocate('p', kSearchStackSize, kSearchStackSize, st);
    } else if (capacity < kSearchStackSize) {
      allocate('d', kSearchStackSize, kSearchStackSize, st);
    }
  };
  prepare(s.OperatorStackGroup::allocated, s.MMOPSK, KRAOPK);
  prepare(krstack().ValueStackGroup::allocated, krstack().MMVTSK, KRAVTK);
  prepare(krstack().ConstructStackGroup::allocated, krstack().MMMOSK, KRAMOK);
  prepare(krstack().IndexStackGroup::allocated, krstack().MMINSK, KRAINK);
  prepare(krstack().OeskGroup::allocated, krstack().MMOESK, KRAOEK);
  prepare(krzxim().FunctionStackGroup::allocated, krzxim().MMFNSK, KRAFSK);
  if (st.failed()) return;
  KRSTACK& t = krstack();
  t.TPOPSK = 0;
  t.TPVTSK = 0;
  t.TPMOSK = 0;
  t.TPOESK = 0;
  krzxim().TPFSK = 0;
}

// The settings and search results are put in order before the statement type is checked, so a
// refused type still leaves AreFixing changed.
void KRRWOV2(std::string_view caller, std::string_view statement_type, int32_t token_unit,
             std::string_view check_fix, int32_t first, int32_t rdend, std::string_view keep,
             int32_t zero_division, int32_t& stop, int32_t output_base, int32_t& output_start,
             int32_t& output_end, int32_t index_base, int32_t& nquant, const WalkTables& tables,
             int32_t intflag, ArithmeticErrorSearch& search, Status& st) {
  const bool kovra = fequal(caller, "kovra");
  if (!kovra && !fequal(caller, "kvzx"))
    return fail_internal("E-unexpected caller: " + std::string(caller), kWalkerName, st);
  if (fequal(check_fix, "check")) {
    krrw().AreFixing = 0;
  } else if (fequal(check_fix, "fix")) {
    krrw().AreFixing = 1;
  } else {
    return fail_internal("E-Unexpected CheckFixACTION:" + std::string(check_fix), kWalkerName, st);
  }
  // Cleared even with the search off, so the caller does not take results of an earlier walk for
  // new ones.
  search.error_top = 0;
  search.left_records = 0;
  search.right_records = 0;
  if (search.on != 0) {
    constexpr std::array<std::string_view, 7> kKinds{"divz", "power", "log10", "loge",
                                                     "logn", "clogn", "sqrt"};
    if (!listed(sig(search.kind), kKinds))
      return fail_internal("E-Unexpected ArithErrorType: " + search.kind, kWalkerName, st);
    // Stored back as sig returns it, because reduce and function_call compare it directly with the
    // short names.
    search.kind = std::string(sig(search.kind));
    search.found = 0;
    prepare_walker_stacks(st);
    if (trace_failed(st, kWalkerName)) return;
  }
  Kind kind = Kind::none;
  if (!statement_kind(kovra, statement_type, kind, st)) return;
  // Positions below 0 would place records before the stacks.
  if (output_base < 0 || index_base < 0)
    return fail_internal("E-Negative output or index base", kWalkerName, st);

  Walk walk(caller, token_unit, first, rdend, keep, zero_division, stop, output_base,
            output_start, output_end, index_base, nquant, tables, intflag, search, st);
  walk.run(kind);
}

// Looks the name up in kPriorities. On failure it returns -1000, which would compare as binding
// tighter than every operator, so callers must test the status before using the value.
int32_t KRPREC(std::string_view name_in, Status& st) {
  constexpr std::string_view kPrec = "KRPREC";
  const std::string name = fixed(name_in, 6);
  const std::size_t length = name.find(' ');
  // The name ends at its first blank: "R+    " has length 2. Six characters without a blank, or a
  // blank in front, are refused.
  if (length == std::string::npos || length < 1 || length > 5) {
    fail_internal("E-Length error for '" + name + "'", kPrec, st);
    return -1000;
  }
  const std::string_view wanted = std::string_view(name).substr(0, length);
  for (const Priority& p : kPriorities)
    if (p.name == wanted) return p.value;
  fail_internal("E-Unknown operator: " + name, kPrec, st);
  return -1000;
}

// Copies the records of the token from first to next - 1 onto OESK for the operator on top of the
// operator stack. The operator must have been pushed before.
void KRPSOP(int32_t unit, TextArrayView rec, int32_t first, int32_t next, Status& st) {
  constexpr std::string_view kPsop = "KRPSOP";
  const int32_t n = next - first;
  KRSTACK& s = krstack();
  if (n < 0 || s.TPOPSK < 1 || s.TPOPSK > s.MMOPSK || s.TPOESK < 0)
    return fail_internal("E-Stacks do not hold the values", kPsop, st);
  if (unit == 0 && n > 0 && (first < 1 || static_cast<std::size_t>(next - 1) > rec.size()))
    return fail_internal("E-Record position outside the array", kPsop, st);
  if (!walk::oesk_room(int64_t{s.TPOESK} + n, st)) return (void)trace_failed(st, kPsop);
  std::string record(4, ' ');
  for (int32_t i = 0; i < n; ++i) {
    if (unit == 0) {
      record.assign(rec[walk::at(first + i)].substr(0, 4));
    } else {
      KRGTRC(unit, first + i, record, st);
      if (trace_failed(st, kPsop)) return;
    }
    walk::set_oesk(krstack().TPOESK + 1 + i, record);
  }
  KRSTACK& t = krstack();
  // Top and count change after the last record has been copied, so a failed read leaves both as
  // they were. The count tells later how many records belong to this operator; 0 is allowed.
  t.TPOESK += n;
  walk::oelsk(t.TPOPSK) = n;
}

}  // namespace morvick
