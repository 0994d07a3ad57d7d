// What the tests of the expression walker, its handlers and the text
// writer share: a small model (tables and names), token streams written
// with the writers into VESK, stack states pushed by hand, the decoded
// records of a range and its printed text.
//
// The model: sets COM (3 elements AGRIC MANUF SERV), REG (2: NORTH SOUTH),
// MAR (fixed, 2: ROAD RAIL); indices i, j, r, t; coefficients
//    1 X   2 A   3 B   4 C   (no arguments)
//    5 D(1) 6 E(1) 7 MAP(1, a set mapping)  8 K (integer, no arguments)
//    9 F(2) 10 VERYLONGNAME (1);
// variables 1 p, 2 q (no arguments), 3 w (1 argument); the variable 4 is
// "Zero".
#ifndef MORVICK_TESTS_FORMULAS_WALK_TEST_H
#define MORVICK_TESTS_FORMULAS_WALK_TEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/evaluator_stacks.h"
#include "formulas/expression_text.h"
#include "formulas/expression_walker.h"
#include "formulas/token_reader.h"
#include "formulas/token_records.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "tests/formulas/token_test.h"

namespace morvick::test {

// Tokens, shortly.
inline Tok op(const std::string& name) { return {"op", 0, name}; }
inline Tok rv(int32_t n) { return {"rv", n}; }
inline Tok vv(int32_t n) { return {"vv", n}; }
inline Tok rc(const std::string& text) { return {"rc", 0, text}; }
inline Tok fn(const std::string& name) { return {"fn", 0, name}; }
inline Tok in(int32_t n) { return {"in", n}; }
inline Tok st(int32_t n) { return {"st", n}; }
inline Tok el(int32_t n) { return {"el", n}; }
inline Tok mp(int32_t n) { return {"mp", n}; }
inline Tok ip(int32_t n) { return {"i*", n}; }
inline Tok pos() { return {"$p", 0}; }

enum : int32_t { X = 1, A = 2, B = 3, C = 4, D = 5, E = 6, MAP = 7, K = 8, F = 9, LONG = 10 };
enum : int32_t { COM = 1, REG = 2, MAR = 3 };
enum : int32_t { I = 1, J = 2, R = 3, T = 4 };

struct SmallModel {
  std::vector<int32_t> coefficient_arguments{0, 0, 0, 0, 1, 1, 1, 0, 2, 1};
  std::vector<char> coefficient_types{'r', 'r', 'r', 'r', 'r', 'r', 'r', 'i', 'r', 'r'};
  std::vector<int32_t> variable_arguments{0, 0, 1};
  std::vector<char> set_status{'k', 'k', 'f'};
  std::vector<int32_t> set_sizes{3, 2, 2};
  std::vector<int32_t> set_first_element{1, 4, 6};
  TextArray set_names{3, 12};
  TextArray coefficient_names{10, 12};
  TextArray variable_names{3, 15};
  TextArray element_names{7, 12};
  TextArray index_names{4, 12};

  SmallModel() {
    const char* sets[] = {"COM", "REG", "MAR"};
    for (std::size_t k = 0; k < 3; ++k) set_names.assign(k, sets[k]);
    const char* coefficients[] = {"X", "A", "B", "C", "D", "E", "MAP", "K", "F", "VERYLONGNAME"};
    for (std::size_t k = 0; k < 10; ++k) coefficient_names.assign(k, coefficients[k]);
    const char* variables[] = {"p", "q", "w"};
    for (std::size_t k = 0; k < 3; ++k) variable_names.assign(k, variables[k]);
    const char* elements[] = {"AGRIC", "MANUF", "SERV", "NORTH", "SOUTH", "ROAD", "RAIL"};
    for (std::size_t k = 0; k < 7; ++k) element_names.assign(k, elements[k]);
    const char* indices[] = {"i", "j", "r", "t"};
    for (std::size_t k = 0; k < 4; ++k) index_names.assign(k, indices[k]);
  }
  TokenTables tokens() const {
    return {coefficient_arguments, variable_arguments,
            SetTableView{.count = 3,
                         .names = set_names,
                         .sizes = set_sizes,
                         .first_positions = set_first_element,
                         .element_status = set_status,
                         .elements = element_names}};
  }
  WalkTables walk() const { return {tokens(), coefficient_types}; }
  ExpressionNames names() const {
    return {tokens(), coefficient_names, variable_names, index_names};
  }
};

class WalkTest : public TokenTest {
 protected:
  // VESK made with `size` records, empty.
  static void make_vesk(int32_t size = 400) {
    Status st;
    if (!krstack().VeskGroup::allocated) KRAVEK('p', size, size, st);
    EXPECT_TRUE(st.blank()) << st;
    krstack().TPVESK = 0;
  }

  // The tokens written into VESK from record 1; answers the records used.
  static int32_t load_vesk(const std::vector<Tok>& tokens, int32_t size = 400) {
    make_vesk(size);
    return write_vesk(1, tokens);
  }

  // The tokens written into VESK from `first`; answers the last record.
  static int32_t write_vesk(int32_t first, const std::vector<Tok>& tokens) {
    int32_t pos = first;
    for (const Tok& t : tokens) {
      int32_t nrec = 0;
      Status st;
      KRTTK(0, TokenArray::vesk(), pos, t.tktp, t.tkint, t.tkcha, nrec, st);
      EXPECT_TRUE(st.blank()) << t.tktp << " " << st;
      pos += nrec;
    }
    return pos - 1;
  }

  // The tokens of VESK(first..last) as text: operators by name, "rv2",
  // "vv1", "in3", "st1", "$p", "el2", "mp7", constants and function names
  // as stored.
  static std::string decoded(int32_t first, int32_t last, bool oesk = false) {
    std::string out;
    Token t(6, 24);
    for (int32_t p = first; p <= last;) {
      int32_t next = 0;
      Status st;
      KRNXPT2(0, oesk ? TextArrayView(krstack().OESK) : TextArrayView(krstack().VESK), p, last,
              next, t, st);
      if (st.failed()) return out + " <" + std::string(st.significant()) + ">";
      if (!out.empty()) out += ' ';
      if (t.tktp == "op") {
        out += std::string(sig(t.tkcha));
      } else if (t.tktp == "rc" || t.tktp == "fn") {
        out += std::string(sig(std::string_view(t.tkcha2).substr(0, static_cast<std::size_t>(t.chlen))));
      } else if (t.tktp == "$p") {
        out += "$p";
      } else {
        out += t.tktp + std::to_string(t.tkint);
        if (t.offset != 0) out += (t.offset > 0 ? "+" : "") + std::to_string(t.offset);
      }
      p = next;
    }
    return out;
  }

  // The text KRCNDM2 prints for VESK(first..last) in mode "TER": the
  // lines, their leading blanks removed, joined by " | "; after a failure
  // only its status.
  std::string printed(int32_t first, int32_t last, std::string_view caller = "kvzx") {
    clear_terminal();
    Status st;
    KRCNDM2(caller, 0, krstack().VESK, first, last, "TER", 0, model_.names(), st);
    if (st.failed()) return "<" + std::string(st.significant()) + ">";
    std::string out;
    for (const std::string& l : terminal_lines()) {
      const std::size_t b = l.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      if (!out.empty()) out += " | ";
      out += l.substr(b);
    }
    if (!st.blank()) out += " <" + std::string(st.significant()) + ">";
    return out;
  }

  SmallModel model_;
};

}  // namespace morvick::test

#endif
