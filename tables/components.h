// Components of model arrays: numbering and argument positions, argument
// texts for messages, marking selected components, carrying a position up
// a chain of subset declarations, and copying a block of a 7-dimensional
// array.
//
// An object with arguments over sets of sizes s1..sn has s1 x ... x sn
// components, numbered from 1 with the first argument fastest:
//   c = p1 + s1 * ((p2 - 1) + s2 * ((p3 - 1) + ... + s(n-1) * (pn - 1))).
// Component numbers and strides are formed in 64 bits.
#ifndef MORVICK_TABLES_COMPONENTS_H
#define MORVICK_TABLES_COMPONENTS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/array_view.h"

namespace morvick {

// Positions positions[0..narg-1] of component cmpno over sets of sizes
// setsz[0..narg-1].
void QXCNTA(int64_t cmpno, int32_t narg, std::span<const int32_t> setsz,
            std::span<int32_t> positions, Status& st);

// Component number of the positions; order 'f' first argument fastest
// (up to 10 arguments), 'l' last argument fastest (up to 7).
int64_t QXPARG(char order, int32_t mmarg, int32_t narg, std::span<const int32_t> setsz,
               std::span<const int32_t> positions, Status& st);

// Argument text of a component such as (e1,e2): element names from STEL
// where the set's STELST is "k", else element numbers; in double quotes
// when quote is set.  text's size is its capacity; len the length used.
void QXATC2(int32_t narg, int32_t mxarg, std::span<const int32_t> positions,
            std::span<const int32_t> argsets, std::span<const char> stelst,
            std::span<const int32_t> elad, TextArrayView stel, std::string_view separator,
            bool quote, std::string& text, int32_t& len, Status& st);
void QXATC2(int32_t narg, int32_t mxarg, std::span<const int32_t> positions,
            std::span<const int32_t> argsets, const SetTableView& sets,
            std::string_view separator, bool quote, std::string& text, int32_t& len, Status& st);

// "(" e1 sep e2 ... ")" from the names STEL(pos(offset + i - 1)),
// i = 1..narg (offset 1-based).  text's size is its capacity.
void QXAGST(int32_t narg, std::span<const int32_t> pos, int32_t offset, TextArrayView stel,
            std::string_view separator, std::string& text, int32_t& len, Status& st);

// Name of component cmpno of variable vcno with its arguments, such as
// x(e1,e2); cut to text's size, len the full length.
void QXCTA2(int32_t vcno, int64_t cmpno, int32_t nvc, TextArrayView vcnam,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstn,
            std::span<const char> stelst, std::span<const int32_t> ssz,
            std::span<const int32_t> elad, TextArrayView stel, std::string_view separator,
            bool quote, std::string& text, int32_t& len, Status& st);
void QXCTA2(int32_t vcno, int64_t cmpno, int32_t nvc, TextArrayView vcnam,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstn,
            const SetTableView& sets, std::string_view separator, bool quote, std::string& text,
            int32_t& len, Status& st);

// Marks the selected components in flags(start .. start + n - 1): groups
// of the given sizes, counts[g] selected in group g (all of it when the
// count is its size, else the next counts[g] positions of list).
void SSLTC2(bool keep, char mark, char blank, std::span<const int32_t> counts,
            std::span<const int32_t> list, std::span<const int32_t> sizes, int32_t n, int32_t g,
            int32_t start, std::string& flags, Status& st);

// Position in the declared set of argument k whose position in its own
// set is pos, carried up the argument's chain of subset declarations.
void CLCMA1(int32_t pos, int32_t k, std::span<const int32_t> ssmpst,
            std::span<const char> sttp, int32_t numss, std::span<const int32_t> ssios,
            int32_t narg, std::span<const int32_t> argsets, std::span<const int32_t> fixed,
            std::span<const int32_t> ssmp, std::span<const int32_t> chain_start,
            int32_t chain_end, std::span<const int32_t> chain, int32_t& result, Status& st);
void CLCMA1(int32_t pos, int32_t k, const SetTableView& sets, int32_t narg,
            std::span<const int32_t> argsets, std::span<const int32_t> fixed,
            std::span<const int32_t> chain_start, int32_t chain_end,
            std::span<const int32_t> chain, int32_t& result, Status& st);

// Copies the block first[k] .. first[k] + count[k] - 1 of source into the
// same places of target, both declared with extents d.
void QXEQAR(const Extents7& d, std::span<const float> source, std::span<float> target,
            const Extents7& first, const Extents7& count, Status& st);
void QXEQAI(const Extents7& d, std::span<const int32_t> source, std::span<int32_t> target,
            const Extents7& first, const Extents7& count, Status& st);
// The whole array.
void QXEQR7(const Extents7& d, std::span<const float> source, std::span<float> target,
            Status& st);
void QXEQI7(const Extents7& d, std::span<const int32_t> source, std::span<int32_t> target,
            Status& st);

}  // namespace morvick

#endif
