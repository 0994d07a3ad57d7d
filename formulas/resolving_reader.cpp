// The resolving token readers.
#include "formulas/resolving_reader.h"

#include <algorithm>
#include <array>
#include <string>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Reads one token of an expression and gathers the tokens that belong to it: a quantifier's index
// and set, or the arguments of a coefficient, variable, $POS or bare index expression. KRNXT2
// calls KRNXT3, which calls KRNXT4, and KRNXPT2 reads the single tokens beneath them. nextpos ends
// up past what was consumed, so the caller passes it back as the next curpos. The follow-up tokens
// share one scratch token in the context, so its fields must be copied out before the next read.
constexpr std::string_view kResolverName = "KRNXT4";

// The token the resolving reader reads after the one it returns: kept in
// the context so that no call allocates.  Its text room holds the longest
// text a writer stores.
struct ResolvingScratch {
  Token token{6, 128};
};

// Operators followed by an index token and then a set token. A name added here makes KRNXT4
// consume two more tokens after that operator.
constexpr std::array<std::string_view, 10> kQuantifiers{
    "ALL", "VSUM", "RSUM", "RPROD", "MAXS", "MINS", "ISUM", "IPROD", "IMAXS", "IMINS"};

bool is_quantifier(std::string_view name) {
  return std::find(kQuantifiers.begin(), kQuantifiers.end(), sig(name)) != kQuantifiers.end();
}

// Numbers are one-based, so 0 is out of range, and with an empty table (high 0) no number passes.
bool in_range(int32_t value, int32_t high) { return value >= 1 && value <= high; }

void out_of_range(Status& st) { fail_internal("E-TKINT out of range", kResolverName, st); }

// Reads the token at nextpos into `next` and moves nextpos past it.
void read_next(int32_t unit, TextArrayView rec, int32_t maxpos, int32_t& nextpos, Token& next,
               Status& st) {
  // The new position goes to a local first, so a failed read leaves nextpos where it was.
  int32_t after = 0;
  KRNXPT2(unit, rec, nextpos, maxpos, after, next, st);
  if (trace_failed(st, kResolverName)) return;
  nextpos = after;
}

// The set after an element: in range, with elements of the status the
// caller needs, and the element within its size.
void check_element(bool kovra, int32_t k, int32_t element, int32_t set,
                   const TokenTables& tables, Status& st) {
  // The set number must be checked before the name, status and size are looked up with it.
  if (!tables.sets.valid(set)) {
    QXTO2I(R"(\n ELSTN(%i)=%i is out of range.)", R"(\x)", k, set, st);
    if (trace_failed(st, kResolverName)) return;
    return fail_internal("E-ELSTN out of range", kResolverName, st);
  }
  const std::string_view name = sig(tables.sets.name(set));
  const char status = tables.sets.status(set);
  // The status must match exactly: "kovra" accepts only 'f' and the other caller only 'k', so a
  // set of status 'f' fails for "kvzx".
  if (status != (kovra ? 'f' : 'k')) {
    QXTO1(R"(tkint1=%i, stelst(tkint1)=%t)", std::string_view(&status, 1), set, st);
    if (trace_failed(st, kResolverName)) return;
    QXTO1(kovra ? R"(\n Set '%t' does not have fixed elements.)"
                : R"(\n Set '%t' does not have known elements.)",
          name, 0, st);
    if (trace_failed(st, kResolverName)) return;
    return fail_internal(kovra ? "E-STELST not fixed" : "E-STELST not known", kResolverName, st);
  }
  if (!in_range(element, tables.sets.size(set))) {
    QXTO1(R"(\n Element number %i is out of range for set '%t'.)", name, element, st);
    if (trace_failed(st, kResolverName)) return;
    return fail_internal("E-IEINT(INDREC) out of range", kResolverName, st);
  }
}

// The argument list of a coefficient, variable, $POS or bare index
// expression, read from nextpos.
void read_arguments(bool kovra, int32_t unit, TextArrayView rec, int32_t maxpos,
                    int32_t& nextpos, int32_t narg, ResolvedToken& resolved,
                    const TokenTables& tables, Status& st) {
  Token& next = ctx().part<ResolvingScratch>().token;
  resolved.narg = narg;
  // Mappings of all arguments lie one after another in resolved.mappings, and arg.mappings tells
  // how many belong to each. With 2, 0 and 1 mappings on three arguments, nmap ends at 3 and the
  // third argument's mapping is mappings[2].
  resolved.nmap = 0;
  for (int32_t k = 1; k <= narg; ++k) {
    TokenArgument& arg = resolved.arg(k);
    arg.mappings = 0;
    // An argument is any number of mappings closed by one index, index pointer or element; only
    // that closing token leaves the loop.
    for (;;) {
      read_next(unit, rec, maxpos, nextpos, next, st);
      if (st.failed()) return;
      if (next.tktp == "mp") {
        if (!in_range(next.tkint, tables.coefficients())) return out_of_range(st);
        ++resolved.nmap;
        ++arg.mappings;
        // The raised count is checked against the array's size before the store, which is skipped
        // when the status has failed.
        INCPAR(resolved.nmap, static_cast<int32_t>(resolved.mappings.size()),
               resolved.mapping_limit_name, st);
        if (trace_failed(st, kResolverName)) return;
        resolved.mappings[static_cast<std::size_t>(resolved.nmap - 1)] = {next.tkint, next.offset};
        continue;
      }
      if (next.tktp == "in" || next.tktp == "i*") {
        arg.kind = next.tktp == "in" ? 'i' : '*';
        arg.number = next.tkint;
        arg.offset = next.offset;
        // Set 0 marks an argument that names no set; valid set numbers begin above it only for
        // elements.
        arg.set = 0;
        break;
      }
      if (next.tktp == "el") {
        arg.kind = 'e';
        // Number and offset are saved now because reading the set overwrites the same scratch
        // token.
        arg.number = next.tkint;
        arg.offset = next.offset;
        read_next(unit, rec, maxpos, nextpos, next, st);
        if (st.failed()) return;
        if (next.tktp != "st")
            return fail_internal("E-Expect set following element", kResolverName, st);
        arg.set = next.tkint;
        check_element(kovra, k, arg.number, arg.set, tables, st);
        if (st.failed()) return;
        break;
      }
      return fail_internal("E-Unexpected TKTP1: " + next.tktp, kResolverName, st);
    }
  }
}

}  // namespace

TokenTables model_token_tables() {
  const ZXINC1& z1 = zxinc1();
  // The span covers the smaller of the array's size and the count in use, and a negative count
  // gives an empty one. It views the model's own array, so no argument counts are copied.
  const auto first = [](auto& array, int32_t n) {
    const std::size_t count = std::min(array.size(), static_cast<std::size_t>(std::max(n, 0)));
    return std::span(array.data(), count);
  };
  TokenTables t;
  t.coefficient_arguments = first(z1.CSNIND, z1.NUMCS);
  t.variable_arguments = first(z1.VCNIND, z1.NUMVC);
  t.sets = model_set_view();
  return t;
}

// Fields of `resolved` that the token's kind does not use keep their earlier values, so the caller
// must look at token.tktp before reading them.
void KRNXT4(std::string_view caller, int32_t unit, TextArrayView rec, int32_t curpos,
            int32_t maxpos, int32_t& nextpos, Token& token, ResolvedToken& resolved,
            const TokenTables& tables, Status& st) {
  const bool kovra = fequal(caller, "kovra");
  if (!kovra && !fequal(caller, "kvzx"))
    return fail_internal("E-unexpected caller: " + std::string(caller), kResolverName, st);

  // The token's own offset is not returned.
  const int32_t offset = token.offset;
  KRNXPT2(unit, rec, curpos, maxpos, nextpos, token, st);
  // Restored before the status is tested, so the caller's offset also survives a failed read.
  token.offset = offset;
  if (trace_failed(st, kResolverName)) return;

  // A leading index, element or mapping is read again as the first
  // argument of a one-argument list.
  if (token.tktp == "in" || token.tktp == "el" || token.tktp == "mp") {
    token.tktp = "ie";
    // With a mapping at curpos 5, nextpos returns to 5 and read_arguments takes that mapping
    // together with the index or element that ends the argument.
    nextpos = curpos;
  }

  if (token.tktp == "op") {
    Token& next = ctx().part<ResolvingScratch>().token;
    const bool quantifier = is_quantifier(token.tkcha);
    if (quantifier) {
      read_next(unit, rec, maxpos, nextpos, next, st);
      if (st.failed()) return;
      if (next.tktp == "i*") {
        // The sign tells the two kinds apart: an index pointer numbered 4 gives -4, a plain index
        // numbered 4 gives 4.
        resolved.qindex = -next.tkint;
      } else if (next.tktp == "in") {
        resolved.qindex = next.tkint;
      } else {
        return fail_internal("E-Index expected", kResolverName, st);
      }
      read_next(unit, rec, maxpos, nextpos, next, st);
      if (st.failed()) return;
      if (next.tktp != "st") return fail_internal("E-Set expected", kResolverName, st);
      resolved.qset = next.tkint;
    }
    if (quantifier || fequal(sig(token.tkcha), "BCE") || fequal(sig(token.tkcha), "BICE")) {
      // A look at the next token, when the expression has one.
      resolved.hascond = 0;
      if (nextpos <= maxpos) {
        int32_t after = 0;
        // The position after the looked-at token is dropped, so a BCOND is still there for the
        // next call to read.
        KRNXPT2(unit, rec, nextpos, maxpos, after, next, st);
        if (trace_failed(st, kResolverName)) return;
        if (next.tktp == "op" && fequal(sig(next.tkcha), "BCOND")) resolved.hascond = 1;
      }
    }
    return;
  }

  const bool is_rv = token.tktp == "rv";
  if (is_rv || token.tktp == "vv" || token.tktp == "$p" || token.tktp == "ie") {
    // One argument is the count for "$p" and "ie"; the other two kinds replace it below.
    int32_t narg = 1;
    if (is_rv) {
      if (token.tkint > 0) {
        if (!in_range(token.tkint, tables.coefficients())) return out_of_range(st);
        narg = tables.coefficient_arguments[static_cast<std::size_t>(token.tkint - 1)];
      } else {
        // A number of zero or less carries the argument count itself, negated: -3 means three
        // arguments, 0 none.
        narg = -token.tkint;
      }
    } else if (token.tktp == "vv") {
      // One number past the last variable is accepted and takes no arguments: with 10 variables,
      // 11 passes with a count of 0 and 12 fails.
      if (!in_range(token.tkint, tables.variables() + 1)) return out_of_range(st);
      narg = token.tkint <= tables.variables()
                 ? tables.variable_arguments[static_cast<std::size_t>(token.tkint - 1)]
                 : 0;
    }
    // Must precede read_arguments, which fills one argument entry for each count; a negative count
    // from the tables is read as 0.
    if (narg > kMaxTokenArguments) return fail_internal("E-Too many arguments", kResolverName, st);
    read_arguments(kovra, unit, rec, maxpos, nextpos, std::max(narg, 0), resolved, tables, st);
    if (st.failed()) return;
    if (token.tktp == "$p") {
      Token& next = ctx().part<ResolvingScratch>().token;
      // The set of $POS comes after its argument, so it can be read only once the argument list is
      // consumed.
      read_next(unit, rec, maxpos, nextpos, next, st);
      if (st.failed()) return;
      if (next.tktp != "st") return fail_internal("E-Expect set for $POS", kResolverName, st);
      resolved.qset = next.tkint;
    }
    return;
  }

  // Tokens of other kinds are returned just as read.
  if (token.tktp == "i*" && !kovra)
    return fail_internal("E-Index pointers not expected here", kResolverName, st);
}

void KRNXT3(std::string_view caller, int32_t unit, TextArrayView rec, int32_t curpos,
            int32_t maxpos, int32_t& nextpos, Token& token, ResolvedToken& resolved,
            const TokenTables& tables, Status& st) {
  KRNXT4(caller, unit, rec, curpos, maxpos, nextpos, token, resolved, tables, st);
  if (trace_failed(st, "KRNXT3")) return;
  // Done last, because KRNXT4 compares the operator's name as it was read.
  if (token.tktp == "op") real_operator_form(token.tkcha);
}

void KRNXT2(int32_t unit, TextArrayView rec, int32_t curpos, int32_t maxpos, int32_t& nextpos,
            Token& token, ResolvedToken& resolved, const TokenTables& tables, Status& st) {
  // Passing "kovra" means that sets after elements need status 'f' and that a leading index
  // pointer is accepted.
  KRNXT3("kovra", unit, rec, curpos, maxpos, nextpos, token, resolved, tables, st);
  if (trace_failed(st, "KRNXT2")) return;
}

}  // namespace morvick
