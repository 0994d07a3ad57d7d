// Component lists of variables: the pointer list, the flag string and the
// pointer record on file, and the components a variable with an argument
// list selects.
//
// A list ranges over nvar variables fixed by its owner, with vncp(v)
// components each (numbered from 1, the first argument fastest).  The
// pointer list is counts(v) per variable and one list of component numbers:
// counts(v) = vncp(v) means every component and adds no list entries,
// 0 < counts(v) < vncp(v) adds exactly counts(v) strictly increasing
// entries after those of the variables before.  The flag string has one
// character per component, variable after variable from position start.
// The pointer record under header H is, on a Header Array file, H (the
// counts, nvar x 1) and H with its 4th character "L" (the list, nlist x
// 1); in the "4b" form the record H, then the counts and the list as chunk
// records with a blank prefix.
#ifndef MORVICK_SIMULATION_COMPONENT_LISTS_H
#define MORVICK_SIMULATION_COMPONENT_LISTS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The model's tables that argument lists are checked and resolved against,
// for the variables of one choice (in its order): vcnind(v) arguments,
// their sets one after another in vcstn (variable after variable); the set
// tables (the count and names always; with set_info also the sizes, first
// positions, element names and status, types and the subset declarations
// with their maps).  A choice whose caller has no such tables leaves
// var_info or set_info false.
struct ArgumentTables {
  bool var_info = false;
  std::span<const int32_t> vcnind{};
  std::span<const int32_t> vcstn{};
  bool set_info = false;
  SetTableView sets{};

  // The argument sets of variable v (1-based), in order; false when the
  // tables do not hold them (no variable information, v outside them, or
  // counts the set list cannot hold).
  bool argument_sets(int32_t v, std::span<const int32_t>& sets_of_v) const {
    if (!var_info || v < 1 || static_cast<std::size_t>(v) > vcnind.size()) return false;
    int64_t before = 0;
    for (int32_t u = 1; u < v; ++u) before += vcnind[static_cast<std::size_t>(u - 1)];
    const int32_t n = vcnind[static_cast<std::size_t>(v - 1)];
    if (n < 0 || n > 7 || before < 0 || before + n > static_cast<int64_t>(vcstn.size()))
      return false;
    sets_of_v = vcstn.subspan(static_cast<std::size_t>(before), static_cast<std::size_t>(n));
    return true;
  }
};

// A pointer list held by its owner: counts per variable, the list (its
// size is the list's dimension) and its used length.
struct PointerList {
  std::span<int32_t> counts;
  std::span<int32_t> list;
  int32_t nlist = 0;
};

// The start of each of the nvar variables' components in a pointer list:
// list[v] is the sum of vncp over the variables before v (0 for the first).
void start_pointer_list(std::span<const int32_t> vncp, int32_t nvar, std::span<int32_t> list);

// The flags among f[0..n-1] equal to mark (a count over millions of
// flags takes a fraction of a millisecond).
int64_t count_marked(const char* f, int64_t n, char mark);

// Pointer list -> flag string: positions start .. start + npos - 1 of
// flags get clear, then the listed components get mark.
void SSLTC(char mark, char clear, std::span<const int32_t> counts, std::span<const int32_t> list,
           std::span<const int32_t> vncp, int32_t npos, int32_t nvar, int32_t start,
           std::string& flags, Status& st);

// Flag string -> list entries: each variable whose flags are mixed adds
// its marked components at list(list_base + added + 1 ..); the count
// found must equal expected(count_offset + v) ("E-Count mismatch").
void SSCTL(char mark, int32_t start, std::string_view flags, int32_t nvar,
           std::span<const int32_t> vncp, int32_t count_offset, std::span<const int32_t> expected,
           int32_t list_dim, std::string_view dim_name, int32_t list_base, std::span<int32_t> list,
           int32_t& added, Status& st);

// Copies a pointer list; empties one.
void EQPTR(int32_t nvar, std::span<const int32_t> counts, int32_t nlist,
           std::span<const int32_t> list, std::span<int32_t> target_counts, int32_t& target_nlist,
           std::span<int32_t> target_list);
void ZROPTR(int32_t nvar, std::span<int32_t> counts, int32_t& nlist);

// Reads the pointer record under header (4 characters) from unit: its
// read type "ha" or "4b" is read_type when type_given, else the file's
// XXWT.  The list holds at most list_dim entries (dim_name in the report).
// Entries that are not strictly increasing within a variable are read with
// a warning and the status "W-Components not in increasing order".
void RPTRD(int32_t unit, std::string_view header, bool type_given, std::string_view read_type,
           int32_t nvar, std::span<const int32_t> vncp, std::span<int32_t> counts, int32_t& nlist,
           int32_t list_dim, std::string_view dim_name, std::span<int32_t> list, Status& st);

// The components that variable name with narg arguments selects: for
// argument k a set arg_sets(k) (the variable's own set or a subset of it)
// or, when arg_sets(k) is 0, the element arg_texts(k) of its set.  They
// are appended at list(list_base + 1 ..), added their number; increasing
// tells whether they came out strictly increasing.  With second_table the
// name is also looked up among second_names (parallel to names).  A user's
// fault leaves ok false: explained, and in recovery mode the status is
// left blank, otherwise "E-Unexpected input in non-recovery mode".
void CLCMPA(std::string_view name, int32_t narg, std::span<const int32_t> arg_sets,
            TextArrayView arg_texts, int32_t nvar, TextArrayView names,
            const ArgumentTables& tables, int32_t list_dim, std::string_view dim_name,
            int32_t list_base, std::span<int32_t> list, int32_t& added, bool second_table,
            TextArrayView second_names, bool& ok, bool& increasing, Status& st);

}  // namespace morvick

#endif
