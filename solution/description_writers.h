// The model-description headers of Solution and Environment files: the
// variables' names and component counts, component lists of a closure,
// the variables' arguments, labels and status.
//
// Two write types:
//   "ha"  each array a Header Array header (1C strings, 2I n x 1 matrices);
//   "4b"  a record holding only the 4-character header name, then one or
//         more lists in chunk records [4 blanks, records left, total,
//         count, values] (records of at most "mmrli" - 4 integers or
//         (mmrlch - 4) / L strings of length L).
// Anything else is the internal error "E-Unexpected WriteType:" + the two
// characters, and nothing is written.
//
// A component list: counts (one per variable, how many of its components
// are listed) and positions (1-based, increasing, only for the variables
// whose count is strictly between 0 and their number of components).
//
// Letter arrays (status letters, post-simulation letters) are texts of one
// character per entry.
#ifndef MORVICK_SOLUTION_DESCRIPTION_WRITERS_H
#define MORVICK_SOLUTION_DESCRIPTION_WRITERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// VARS (names, 15 characters) and VNCP (component counts) of n variables;
// dim is the arrays' declared length.  which: "c", "b" or "?" (shown in the
// "ha" long name only).
void WRVARS(int32_t unit, std::string_view write_type, char which, int32_t dim, int32_t n,
            TextArrayView names, std::span<const int32_t> counts, Status& st);

// One component list under header (4 characters) and, in "ha", its
// positions under the header with "L" as its 4th character.
void WRPTR(int32_t unit, std::string_view header, std::string_view write_type,
           std::string_view long_name, int32_t n, int32_t dim_counts,
           std::span<const int32_t> counts, int32_t m, int32_t dim_positions,
           std::span<const int32_t> positions, Status& st);

// The argument description of the variables that action selects ("c" the
// condensed ones, "b" the condensed and backsolved ones): VCNA, VCAR, VCLB
// and, for "b", VCST.  With ignore_postsim the set numbers are those of
// KVORDS.
void KVWCVA(char action, int32_t unit, std::string_view write_type, int32_t numvc,
            std::string_view vcstat, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstn, TextArrayView vclb, bool ignore_postsim,
            int32_t mmnst, int32_t numst, std::string_view stpostsim, Status& st);
// KVWCVA with the sets' count and post-simulation letters from the set
// tables (the form the program calls; the one above builds the view).
void KVWCVA(char action, int32_t unit, std::string_view write_type, int32_t numvc,
            std::string_view vcstat, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstn, TextArrayView vclb, bool ignore_postsim,
            const SetTableView& sets, Status& st);

// VCNA (argument counts), VCAR (argument set numbers, declared length
// dim_args) and VCLB (labels) of n variables.
void WRVCAL(int32_t unit, std::string_view write_type, char which, int32_t n,
            std::span<const int32_t> vcnind, int32_t dim_args, std::span<const int32_t> vcstn,
            TextArrayView labels, Status& st);

// VCST: the status letter of each of n variables.
void WRVCST(int32_t unit, std::string_view write_type, int32_t n, std::string_view letters,
            Status& st);

// New set numbers: 1, 2, ... for the sets whose letter is "n", 0 for "y".
void KVORDS(int32_t numst, std::string_view stpostsim, std::span<int32_t> numbers, Status& st);
// KVORDS over the set tables: the count of sets and their post-simulation
// letters come from sets.
void KVORDS(const SetTableView& sets, std::span<int32_t> numbers, Status& st);

// ---- Shared by the writers of description headers ----------------------

// The write type must be "ha" or "4b".
bool known_write_type(std::string_view write_type, std::string_view routine, Status& st);
// The "4b" header record: exactly the 4 characters of header.
bool write_header_record4(int32_t unit, std::string_view header, std::string_view routine,
                          Status& st);
// A "4b" list of count integers or strings.
bool write_int_list(int32_t unit, std::span<const int32_t> values, int32_t count,
                    std::string_view routine, Status& st);
bool write_text_list(int32_t unit, TextArrayView values, int32_t count, std::string_view routine,
                     Status& st);

}  // namespace morvick

#endif
