// The resolving token readers KRNXT4, KRNXT3 and KRNXT2.
//
// One call decodes a token (formulas/token_reader.h) and also consumes
// what belongs to it, checked against the model's tables:
//   - a quantifier (ALL, VSUM, RSUM, RPROD, MAXS, MINS, ISUM, IPROD, IMAXS,
//     IMINS): its index ("in", or "i*" given as minus its number) and its
//     set; HASCOND tells whether the operator BCOND follows (also for BCE
//     and BICE);
//   - "rv", "vv", "$p" and a bare index expression (a leading "in", "el"
//     or "mp", returned as type "ie"): the argument list, each argument an
//     index, index pointer or element (with its set) after any number of
//     set mappings; "$p" then its set;
//   - a stand-alone "i*" is refused for the caller "kvzx".
// Every number that indexes a table is checked first: coefficients 1..NUMCS
// ("rv", "mp"), variables 1..NUMVC + 1 (NUMVC + 1 is the pseudo-variable
// "Zero", without arguments), an element's set and the element.
// Outputs a token does not set keep their values.
//
//   Token tk(6, 80);
//   ResolvedToken r(50, "DSTMAP declared locally in KRCNDM2");
//   const TokenTables tables = model_token_tables();
//   KRNXT2(0, rec, pos, last, next, tk, r, tables, st);
//   if (tk.tktp == "rv")
//     for (int32_t k = 1; k <= r.narg; ++k) use(r.arg(k).kind, r.arg(k).number);
#ifndef MORVICK_FORMULAS_RESOLVING_READER_H
#define MORVICK_FORMULAS_RESOLVING_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formulas/token_reader.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Arguments of a coefficient, variable or read: at most 7.
inline constexpr int32_t kMaxTokenArguments = 7;

struct TokenArgument {
  char kind = ' ';       // 'i' index, 'e' element, '*' index pointer
  int32_t number = 0;    // index, element or index-pointer number
  int32_t offset = 0;    // integer offset of an index; 0 when none
  int32_t set = 0;       // an element's set; 0 otherwise
  int32_t mappings = 0;  // set mappings applied to the argument
};

struct TokenMapping {
  int32_t number = 0;  // the coefficient that holds the mapping
  int32_t offset = 0;
};

// What KRNXT4 resolves besides the decoded token.
struct ResolvedToken {
  // A mapping list of at most `mapping_limit` entries, named in the
  // parameter message when it is exceeded.
  ResolvedToken(int32_t mapping_limit, std::string_view limit_name)
      : mappings(static_cast<std::size_t>(mapping_limit > 0 ? mapping_limit : 0)),
        mapping_limit_name(limit_name) {}

  int32_t qindex = 0;   // quantifier's index; negative for an index pointer
  int32_t qset = 0;     // quantifier's set; $POS's set
  int32_t hascond = 0;  // 1 when BCOND follows a quantifier, BCE or BICE
  int32_t narg = 0;
  std::array<TokenArgument, kMaxTokenArguments> args{};
  int32_t nmap = 0;     // mappings over all arguments, in order
  std::vector<TokenMapping> mappings;
  std::string_view mapping_limit_name;

  TokenArgument& arg(int32_t k) { return args[static_cast<std::size_t>(k - 1)]; }
  const TokenArgument& arg(int32_t k) const { return args[static_cast<std::size_t>(k - 1)]; }
  const TokenMapping& mapping(int32_t m) const { return mappings[static_cast<std::size_t>(m - 1)]; }
};

// The model tables the resolving reader checks against.  Each span holds
// the entries of the objects in use: coefficients 1..NUMCS, variables
// 1..NUMVC; the sets are 1..sets.count, of which the names, sizes and
// element status ("f" fixed, "k" known) are read.
struct TokenTables {
  std::span<const int32_t> coefficient_arguments;  // CSNIND
  std::span<const int32_t> variable_arguments;     // VCNIND
  SetTableView sets;

  int32_t coefficients() const { return static_cast<int32_t>(coefficient_arguments.size()); }
  int32_t variables() const { return static_cast<int32_t>(variable_arguments.size()); }
};

// The tables of the model loaded in this run (ZXINC1, ZXINC5, ZXINC3).
TokenTables model_token_tables();

// Caller "kovra" (elements of sets with fixed elements; stand-alone index
// pointers returned) or "kvzx" (elements of sets with known elements).
void KRNXT4(std::string_view caller, int32_t unit, TextArrayView rec, int32_t curpos,
            int32_t maxpos, int32_t& nextpos, Token& token, ResolvedToken& resolved,
            const TokenTables& tables, Status& st);
// KRNXT4, then an operator name takes its real form (real_operator_form).
void KRNXT3(std::string_view caller, int32_t unit, TextArrayView rec, int32_t curpos,
            int32_t maxpos, int32_t& nextpos, Token& token, ResolvedToken& resolved,
            const TokenTables& tables, Status& st);
// KRNXT3 for the caller "kovra": the statement checkers' reader.
void KRNXT2(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
            Token& token, ResolvedToken& resolved, const TokenTables& tables, Status& st);

}  // namespace morvick

#endif
