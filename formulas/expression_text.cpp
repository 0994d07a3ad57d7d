// The expression text writer KRCNDM2.
#include "formulas/expression_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "formulas/arithmetic_error_record.h"
#include "formulas/checker_units.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/routine_failures.h"
#include "formulas/token_reader.h"
#include "runenv/allocation.h"
#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Turns stored token records back into readable model text and sends it out in lines. KRCNDM2
// checks the caller and the mode, then a TextWriter reads one token at a time with KRNXT3, makes
// its text, places that on the current line and outputs the line when the next text no longer
// fits. Argument lists reach the line while their token is still being worked on, so one token can
// spread over several lines. The construct stack MOSK in KRSTACK remembers which open construct a
// condition belongs to, because the text that ends a condition depends on it.
constexpr std::string_view kTextName = "KRCNDM2";
// The next free column may reach 75 but text stops at 74, so a line holds at most 69 characters
// from column 6 on.
constexpr int32_t kLineLength = 75;   // the line, five leading blanks included
constexpr int32_t kFirstColumn = 6;
// The size compared with this is that of the whole piece: the first argument counts the name and
// "(" in front of it, and an argument that is not the last counts its comma.
constexpr std::size_t kLongArgument = 37;

// An index pointer's number: two digits, a leading zero below 10; all its
// digits from 100 on.
std::string pointer_digits(int32_t number) {
  // Widened to 64 bits before the sign is turned, since the smallest 32-bit number has no positive
  // counterpart. So -5 gives "05" and 123 gives "123".
  std::string digits = std::to_string(number < 0 ? -static_cast<int64_t>(number) : number);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

// One call of the writer.
class TextWriter : RoutineFailures {
 public:
  // The writer keeps views and references to its arguments, so the records and names must outlive
  // it; mode must come without trailing blanks, as it is compared with three-letter literals.
  TextWriter(std::string_view caller, int32_t unit, TextArrayView rec, std::string_view mode,
             int32_t file_unit, const ExpressionNames& names, Status& st)
      : RoutineFailures{kTextName, st},
        kovra_(fequal(caller, "kovra")), caller_(caller), unit_(unit), rec_(rec),
        mode_(mode), file_unit_(file_unit), names_(names), st_(st) {}

  void run(int32_t first, int32_t last);

 private:
  // "BOT" satisfies this test and the next, so end_line writes the same line to both places; "FIL"
  // satisfies neither and has its own branch there.
  bool terminal() const { return mode_ == "TER" || mode_ == "BOT"; }
  bool information() const { return mode_ == "INF" || mode_ == "BOT"; }

  bool make_piece(int32_t pos, std::string& piece);
  bool operator_piece(int32_t pos, std::string& piece);
  bool named_piece(std::string& piece);
  bool argument(int32_t k, int32_t& mapping, std::string& piece);
  bool place(const std::string& piece);
  bool place_argument(std::string& piece);
  bool end_line(bool last);
  bool unexpected(int32_t pos);
  bool push_mark(char mark);
  bool index_name(int32_t index, std::string& name);
  bool set_name(int32_t set, std::string& name);
  bool coefficient_name(int32_t number, std::string& name);
  bool element_name(int32_t set, int32_t element, std::string& name);

  bool kovra_;
  std::string_view caller_;
  int32_t unit_;
  TextArrayView rec_;
  std::string_view mode_;
  int32_t file_unit_;
  const ExpressionNames& names_;
  Status& st_;

  std::string line_ = std::string(kLineLength, ' ');
  // The next free column, counted from 1. The value kFirstColumn also means that the line is still
  // empty, which is what end_line tests.
  int32_t column_ = kFirstColumn;
  // Which bracket opens next: 1 for "{", 2 for "[", 3 for "(".
  int32_t bracket_ = 1;
  Token token_{6, 24};
  ResolvedToken resolved_{50, "DSTMAP declared locally in KRCNDM2"};
};

// Reads from first to last, where a token may cover several records and KRNXT3 says where the next
// one starts. An empty range prints nothing but still empties the construct stack.
void TextWriter::run(int32_t first, int32_t last) {
  // The walker keeps its marks on this same stack, so printing in the middle of a walk would lose
  // them.
  krstack().TPMOSK = 0;
  std::string piece;
  for (int32_t pos = first; pos <= last;) {
    int32_t next = 0;
    KRNXT3(caller_, unit_, rec_, pos, last, next, token_, resolved_, names_.tokens, st_);
    if (st_.failed()) return (void)failed_callee();
    piece.clear();
    if (!make_piece(pos, piece)) return;
    if (!place(piece)) return;
    pos = next;
  }
  // Tokens that print nothing, such as a lone begin marker, leave the column at 6 and no line is
  // output. In mode "FIL" the last line is written without a line end.
  if (column_ > kFirstColumn) end_line(/*last=*/true);
}

// The piece arrives empty. For a token that cannot be printed it stays empty, and place then adds
// nothing to the line.
bool TextWriter::make_piece(int32_t pos, std::string& piece) {
  const std::string& tktp = token_.tktp;
  if (tktp == "op") return operator_piece(pos, piece);
  if (tktp == "st") {
    if (!set_name(token_.tkint, piece)) return false;
    piece += ' ';
    return true;
  }
  if (tktp == "rc") {
    // A negative length cast to size_t would take the whole text, hence the clamp first. The
    // constant is taken as stored, while a function name goes through sig.
    piece = std::string_view(token_.tkcha2).substr(
        0, static_cast<std::size_t>(std::clamp(token_.chlen, 0, 24)));
    return true;
  }
  if (tktp == "fn") {
    piece = sig(std::string_view(token_.tkcha2)
                    .substr(0, static_cast<std::size_t>(std::clamp(token_.chlen, 0, 24))));
    return true;
  }
  if (tktp == "rv" || tktp == "vv" || tktp == "$p" || tktp == "ie") return named_piece(piece);
  return unexpected(pos);
}

// Most operators map straight to a text. The ones that can carry a condition push a letter on
// MOSK, and ECOND takes it off again, so a sum with a condition reads "SUM(i,COM:", the condition,
// " , ", the body and ")".
bool TextWriter::operator_piece(int32_t pos, std::string& piece) {
  const std::string_view op = sig(token_.tkcha);
  KRSTACK& s = krstack();
  if (op == "(" || op == ")") {
    // The brackets cycle { [ ( as they open, closing in the same order.
    static constexpr char kOpen[] = {'{', '[', '('};
    // Shifted by one place against kOpen, because bracket_ has already moved on when the closing
    // bracket comes: after "{" it is 2, and the second entry here is "}".
    static constexpr char kClose[] = {')', '}', ']'};
    if (bracket_ < 1 || bracket_ > 3) {
      fail_traced("E-Internal software error", kTextName, st_);
      return false;
    }
    if (op == "(") {
      piece = kOpen[bracket_ - 1];
      bracket_ = bracket_ % 3 + 1;
    } else {
      piece = kClose[bracket_ - 1];
      // Steps back one level. The third level moved from 3 to 1 when it opened, so 1 goes back to
      // 3. Brackets of argument lists, quantifiers and IF are written directly and do not count as
      // levels.
      bracket_ = bracket_ == 1 ? 3 : bracket_ - 1;
    }
    return true;
  }
  if (op == "SM" || op == "*") piece = " * ";
  else if (op == "R+" || op == "V+") piece = " + ";
  else if (op == "R-" || op == "V-") piece = " - ";
  else if (op == "RN" || op == "VN") piece = "-";
  else if (op == "RP") piece = " ";
  else if (op == ":=") piece = " = ";
  else if (op == "/") piece = " / ";
  else if (op == "^") piece = "^";
  else if (op == "LE" || op == "LT" || op == "GE" || op == "GT" || op == "EQ" || op == "NE")
    piece = " " + std::string(op) + " ";
  else if (op == "NOT" || op == "AND" || op == "OR")
    piece = " " + fixed(op, 3) + " ";
  else if (op == "IN") piece = "IN ";
  else if (op == "BCE") {
    piece = " IF(";
    return push_mark('e');
  } else if (op == "BCOND") {
    // A condition belongs to a construct that has pushed its letter, so an empty stack here means
    // the records are out of order.
    if (s.TPMOSK < 1) return fail("E-Expect TPMOSK > 0");
    piece = " ";
  } else if (op == "ECOND") {
    // An empty stack gives a blank, which matches none of the letters and ends in the failure
    // below.
    const char top = s.TPMOSK >= 1 ? s.MOSK[at(s.TPMOSK)] : ' ';
    if (top == 'a') {
      piece = " ) ";
    } else if (top == 's' || top == 'e') {
      piece = " , ";
    } else {
      return fail("E-MOSK problem");
    }
    // The letter goes here and not at the construct's end, since its one use is to choose between
    // " ) " after an ALL condition and " , " where a body follows.
    s.TPMOSK -= 1;
  } else if (op == "ESUM" || op == "ECE" || op == "EPROD" || op == "EMAXS" || op == "EMINS") {
    piece = ")";
  } else if (op == "BEQ" || op == "EEQ" || op == "BFM" || op == "EFM" || op == "BUD" ||
             op == "EUD" || op == "BBS" || op == "EBS" || op == "BFARG" || op == "EFARG" ||
             op == "EALL") {
    // Begin and end markers print nothing.
  } else if (op == ",") piece = " , ";
  else if (op == ";;") piece = " ; ";
  else if (op == "!!") piece = " ! ";
  else if (op == "ALL" || op == "RSUM" || op == "VSUM" || op == "RPROD" || op == "MAXS" ||
           op == "MINS") {
    std::string index;
    std::string set;
    if (!index_name(resolved_.qindex, index) || !set_name(resolved_.qset, set)) return false;
    const bool condition = resolved_.hascond != 0;
    if (op == "ALL") {
      // Without a condition the quantifier is complete, as in "(ALL,i,COM) ". With one it stops at
      // ": " and the bracket comes from ECOND.
      piece = "(ALL," + index + "," + set + (condition ? ": " : ") ");
      return !condition || push_mark('a');
    }
    const std::string_view word = op == "RPROD" ? "PROD" : op == "MAXS" ? "MAXS"
                                                 : op == "MINS"  ? "MINS"
                                                                 : "SUM";
    piece = std::string(word) + "(" + index + "," + set + (condition ? ":" : ",");
    // Sums, products, maxima and minima share the letter 's', because their conditions end in the
    // same text.
    return !condition || push_mark('s');
  } else {
    return unexpected(pos);
  }
  return true;
}

// A coefficient, variable, $POS or bare index expression: its name and
// its argument list, whose arguments go to the line one by one; the
// closing part is left in the piece.
bool TextWriter::named_piece(std::string& piece) {
  const std::string& tktp = token_.tktp;
  const int32_t number = token_.tkint;
  if (tktp == "vv") {
    const int32_t variables = names_.tokens.variables();
    // The number after the last variable stands for "Zero". It has no entry among the names, so it
    // is tested before the range check.
    if (number == variables + 1) {
      piece = "Zero";
    } else {
      if (number < 1 || static_cast<std::size_t>(number) > names_.variable_names.size())
        return fail("E-Variable number out of range");
      piece = sig(names_.variable_names[at(number)]);
    }
  } else if (tktp == "rv") {
    // A number of 0 or less has no coefficient name. For "kvzx" the kind of statement in
    // currentIGTP then supplies the word; for "kovra" it is a failure.
    if (number > 0) {
      if (!coefficient_name(number, piece)) return false;
    } else if (kovra_) {
      return fail("E-Expecting tkint greater than 0");
    } else {
      const std::string_view kind = aritherror().currentIGTP;
      if (fequal(kind, "as")) {
        piece = "Assertion";
      } else if (fequal(kind, "st")) {
        piece = "Data dependent set";
      } else {
        return fail("E-unexpected currentIGTP with tkint<0");
      }
    }
  } else if (tktp == "$p") {
    piece = "$POS";
  }
  if ((tktp == "$p" || tktp == "ie") && resolved_.narg != 1) return fail("E-Expect 1");
  if (resolved_.narg <= 0) return true;
  if (tktp != "ie") piece += "(";
  // Runs on through the whole list, as the token's mappings are numbered across its arguments: if
  // argument 1 has one mapping and argument 2 has two, they use entry 1 and entries 2 to 3.
  int32_t mapping = 0;
  for (int32_t k = 1; k <= resolved_.narg; ++k) {
    if (!argument(k, mapping, piece)) return false;
    if (k < resolved_.narg) piece += ",";
    // Empties the piece, so that after the loop it holds just the closing part, which run places
    // like any other piece.
    if (!place_argument(piece)) return false;
  }
  if (tktp == "rv" || tktp == "vv") {
    piece += ")";
  } else if (tktp == "$p") {
    std::string set;
    if (!set_name(resolved_.qset, set)) return false;
    piece += " , " + set + " )";
  } else {
    piece += " ";
  }
  return true;
}

// Argument k after its set mappings, with its offset and each mapping's
// closing bracket and offset, innermost first.
bool TextWriter::argument(int32_t k, int32_t& mapping, std::string& piece) {
  const TokenArgument& a = resolved_.arg(k);
  const int32_t first_mapping = mapping + 1;
  const int32_t last_mapping = mapping + a.mappings;
  std::string name;
  // Names are written outermost first and closed in reverse below: one mapping M with offset 2
  // around index i with offset 1 gives "M(i+1)+2".
  for (int32_t m = first_mapping; m <= last_mapping; ++m) {
    if (!coefficient_name(resolved_.mapping(m).number, name)) return false;
    piece += name + "(";
  }
  mapping = last_mapping;
  if (a.kind == 'i') {
    if (!index_name(a.number, name)) return false;
    piece += name;
  } else if (a.kind == 'e') {
    if (!element_name(a.set, a.number, name)) return false;
    piece += "\"" + name + "\"";
  } else if (a.kind == '*') {
    piece += '*';
    piece += pointer_digits(a.number);
  } else {
    fail_traced("E-Invalid ISINEL value", kTextName, st_);
    return false;
  }
  // Twelve characters hold a sign and the ten digits of the largest 32-bit number.
  std::string text(12, ' ');
  int32_t length = 0;
  const auto signed_offset = [&](int32_t offset) {
    QXISTC(offset, text, length, st_);
    if (st_.failed()) return failed_callee();
    piece.append(text, 0, static_cast<std::size_t>(length));
    return true;
  };
  if (a.offset != 0) {
    // This concerns the argument's own offset; a mapping around an element may still have one.
    if (a.kind == 'e') return fail("E-No offset with element");
    if (!signed_offset(a.offset)) return false;
  }
  for (int32_t m = last_mapping; m >= first_mapping; --m) {
    piece += ")";
    const int32_t offset = resolved_.mapping(m).offset;
    if (offset != 0 && !signed_offset(offset)) return false;
  }
  return true;
}

// A piece of the main loop goes to the line: on a new line when it would
// end after column 74.
bool TextWriter::place(const std::string& piece) {
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(piece.size(), 1000));
  // Refused before the current line is output. A piece of 70 to 75 characters passes here but
  // fails the second test after the line break, as 6 + 70 is more than 75.
  if (length > kLineLength) return fail("E-NUMADD too long");
  if (column_ + length > kLineLength && !end_line(/*last=*/false)) return false;
  if (column_ + length > kLineLength) return fail("E-NUMADD too long");
  // Replaces as many blanks as the piece has characters, so the line keeps its length of 75.
  line_.replace(at(column_), piece.size(), piece);
  column_ += length;
  return true;
}

// An argument (with what precedes it in the piece) goes to the line: a
// long one, or one that would end after column 74, on a new line.
bool TextWriter::place_argument(std::string& piece) {
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(piece.size(), 1000));
  // When the line is still empty end_line does nothing, so a long argument at the start of a line
  // leaves no blank line before it. At column 10, one of 38 characters moves to a new line while
  // one of 37 stays.
  if ((piece.size() > kLongArgument || column_ + length > kLineLength) &&
      !end_line(/*last=*/false))
    return false;
  if (column_ + length > kLineLength) return fail("E-NUMADD too long");
  line_.replace(at(column_), piece.size(), piece);
  column_ += length;
  piece.clear();
  return true;
}

// Outputs positions 1..column-1 of the line and starts a new one.  A line
// that holds nothing yet is not output.
bool TextWriter::end_line(bool last) {
  if (column_ <= kFirstColumn) return true;
  const std::string_view text = std::string_view(line_).substr(0, at(column_));
  if (terminal()) {
    QXTO1(R"( %s\n)", text, 0, st_);
    if (st_.failed()) return failed_callee();
  }
  if (information()) {
    QXTOG('f', units1().inf_unit, R"(     %s\n)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0F,
          0.0F, st_);
    if (st_.failed()) return failed_callee();
  }
  if (mode_ == "FIL") {
    QXTOG('f', file_unit_, last ? "%t" : R"(%t\n)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0F,
          0.0F, st_);
    if (st_.failed()) return failed_callee();
  }
  // Blanks must come back before the next piece, since pieces overwrite just their own columns.
  line_.assign(kLineLength, ' ');
  column_ = kFirstColumn;
  return true;
}

// A token the writer cannot print: reported (not in mode "FIL"), counted,
// and printing goes on.
bool TextWriter::unexpected(int32_t pos) {
  const bool is_op = token_.tktp == "op";
  constexpr std::string_view kIgnored = R"(\n \%\%W Record number %i ignored. TKTP is '%t'.)";
  constexpr std::string_view kOperator = R"(  [TKOP="%t"])";
  // Tests the mode itself and not terminal(), so that "BOT" is reported once, through the branch
  // below.
  if (mode_ == "TER") {
    QXTO1(kIgnored, token_.tktp, pos, st_);
    if (!st_.failed() && is_op) QXTO1(kOperator, token_.tkcha, 0, st_);
  } else if (information()) {
    QXTOG('b', units1().inf_unit, kIgnored, R"(\x)", R"(\x)", token_.tktp, " ", " ", pos, 0,
          0.0F, 0.0F, st_);
    if (!st_.failed() && is_op)
      QXTOG('b', units1().inf_unit, kOperator, R"(\x)", R"(\x)", token_.tkcha, " ", " ", 0, 0, 0.0F,
            0.0F, st_);
  }
  if (st_.failed()) return failed_callee();
  // The warning is set after the output has been checked, and the true result lets run go on with
  // the next token.
  QXWRN("in", 1);
  st_.set("W-Unexpected token encountered in KRCNDM2");
  return true;
}

// Pushes a construct's letter on MOSK, grown to exactly the entry needed.
bool TextWriter::push_mark(char mark) {
  KRSTACK& s = krstack();
  const int32_t needed = s.TPMOSK + 1;
  if (needed > s.MMMOSK) {
    KRAMOK('d', needed, s.MMMOSK, st_);
    if (st_.failed()) return failed_callee();
    // The capacity is looked at again, so the letter is not written unless the entry is there. The
    // stack top moves after that, and a failure leaves it as it was.
    if (needed > krstack().MMMOSK) {
      report_no_memory(kTextName, st_);
      return false;
    }
  }
  KRSTACK& t = krstack();
  t.TPMOSK = needed;
  t.MOSK[at(needed)] = mark;
  return true;
}

bool TextWriter::index_name(int32_t index, std::string& name) {
  // A negative index is a pointer and prints its number, -5 as "*05"; 0 falls through to the range
  // failure.
  if (index < 0) {
    name = '*' + pointer_digits(index);
    return true;
  }
  if (index < 1 || static_cast<std::size_t>(index) > names_.index_names.size())
    return fail("E-Index number out of range");
  name = sig(names_.index_names[at(index)]);
  return true;
}

bool TextWriter::set_name(int32_t set, std::string& name) {
  if (!names_.tokens.sets.valid(set)) return fail("E-Set number out of range");
  name = sig(names_.tokens.sets.name(set));
  return true;
}

bool TextWriter::coefficient_name(int32_t number, std::string& name) {
  if (number < 1 || static_cast<std::size_t>(number) > names_.coefficient_names.size())
    return fail("E-Coefficient number out of range");
  name = sig(names_.coefficient_names[at(number)]);
  return true;
}

// The name of element `element` of the set: from the element-name scratch
// unit for "kovra", from the element table for "kvzx".
bool TextWriter::element_name(int32_t set, int32_t element, std::string& name) {
  const SetTableView& sets = names_.tokens.sets;
  if (!sets.valid(set)) return fail("E-Set number out of range");
  const int64_t position = sets.position(set, element);
  if (kovra_) {
    std::string record(12, ' ');
    // KRGTRC takes a 32-bit record number, so the 64-bit position is checked before it is
    // narrowed.
    if (position < 1 || position > INT32_MAX) return fail("E-Unexpected eltpos");
    KRGTRC(units1().ELTUN, static_cast<int32_t>(position), record, st_);
    if (st_.failed()) return failed_callee();
    name = sig(record);
    return true;
  }
  if (position < 1 || position > static_cast<int64_t>(sets.elements.size()))
    return fail("E-Unexpected eltpos");
  name = sig(sets.element_at(position));
  return true;
}

}  // namespace

// The result holds views into the model's tables, good while those stay allocated. The counts are
// held between 0 and the array size, so a negative or too large count cannot run past the entries.
ExpressionNames model_expression_names() {
  const ZXINC1& z1 = zxinc1();
  const ZXINC5& z5 = zxinc5();
  const auto texts = [](const TextArray& array, int32_t n) {
    return array.view().slice(
        0, std::min(array.size(), static_cast<std::size_t>(std::max(n, 0))));
  };
  ExpressionNames names;
  names.tokens = model_token_tables();
  names.coefficient_names = texts(z1.CSNAM, z1.NUMCS);
  names.variable_names = texts(z1.VCNAM, z1.NUMVC);
  names.index_names = z5.INNAM.view();
  return names;
}

void KRCNDM2(std::string_view caller, int32_t unit, TextArrayView rec, int32_t first,
             int32_t last, std::string_view mode, int32_t file_unit,
             const ExpressionNames& names, Status& st) {
  const bool kovra = fequal(caller, "kovra");
  if (!kovra && !fequal(caller, "kvzx"))
    return fail_internal("E-unexpected caller: " + std::string(caller), kTextName, st);
  // The writer pushes letters on this stack, so it must exist before run; 50 entries are a start,
  // and push_mark makes more when needed.
  if (!krstack().ConstructStackGroup::allocated) {
    KRAMOK('p', 50, 50, st);
    if (trace_failed(st, kTextName)) return;
  }
  // The tests below and the writer use the mode as sig returns it, while the messages show it as
  // it was passed.
  const std::string_view m = sig(mode);
  if (m != "INF" && m != "TER" && m != "BOT" && m != "FIL")
    return fail_internal("E-Invalid MODE value: " + std::string(mode), kTextName, st);
  if (m == "FIL" && !kovra)
    return fail_internal("E-Invalid MODE value for kovra: " + std::string(mode), kTextName, st);
  TextWriter writer(caller, unit, rec, m, file_unit, names, st);
  writer.run(first, last);
}

}  // namespace morvick
