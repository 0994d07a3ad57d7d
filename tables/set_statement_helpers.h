// Helpers of the SET statement: ranked sets, the element names of set
// products and the look-ahead at a set's record.
//
// The set record (ST) on the auxiliary statement file, after a marker
// record of a tag (4) and the kind "st" (2) when the caller is "kv":
//   tag (4), N1, name (12), size, TYPE (1), SZST (1), ELST (1), file,
//   header (4), start, IEIN, SZCN, ISCN, IECN, ISTEM (6), SETCND (1),
//   first set, second set, ISCOMP (4-byte logical), post-sim flag (1)
// 75 bytes; KVRSTI reads the first 74.
#ifndef MORVICK_TABLES_SET_STATEMENT_HELPERS_H
#define MORVICK_TABLES_SET_STATEMENT_HELPERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Writes the N names of the source set (entries source_start.. of STEL) to
// the ranked set's entries ranked_start.. in the order of values ascending
// (descending when asked); equal values keep the order QXRANK gives them.
// The two areas may overlap.
void KVSTRNK(int32_t N, bool descending, int32_t source_start, int32_t ranked_start,
             TextArraySpan STEL, std::span<const float> values, Status& st);

// Makes the n1 x n2 names of the product of two sets (the first set's
// element fastest) from entry product_start on, each a part of the first
// set's element name, "_" and a part of the second's, shortened to fit 12
// characters.  unit 0: names in STEL; otherwise in the records of the
// direct-access element scratch file on unit (same numbering).  OK is false
// when two product names are equal (letters without case): name1, name2,
// number1 and number2 then give the element names and numbers of the first
// product element that repeats an earlier one.  Every name is stored.
void KVELPR(int32_t unit, TextArraySpan STEL, std::string_view first_set,
            std::string_view second_set, int32_t first_start, int32_t second_start,
            int32_t product_start, int32_t n1, int32_t n2, bool& OK, std::string& name1,
            std::string& name2, int32_t& number1, int32_t& number2, Status& st);

// Reads a set's ST record (after its marker for "kv") and steps back over
// what it read: the executor reads the same records next.  Returns the set
// number and the coefficient numbers SZCN, ISCN and IECN.
void KVRSTI(std::string_view caller, int32_t unit, int32_t& N1, int32_t& SZCN, int32_t& ISCN,
            int32_t& IECN, Status& st);

}  // namespace morvick

#endif
