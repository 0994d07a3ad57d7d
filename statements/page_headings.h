// Page-heading templates of the Display file, argument texts and filled
// texts.
//
// A template line (200 characters) is literal text with directives:
//   %n          value n of the value list (1..count), its used length;
//               a reference that cannot be read stays literal
//   %L( ... %L) the enclosed text appended (nested at most 4 levels)
//   %C( ... %C) the enclosed text centred on the width
//   %R( ... %R) the enclosed text right-justified against the width
// Each expanded line is written cut to width - 1 characters.  The program's
// own templates use only %1 (the page number):
//
//   std::vector<std::string> lines{pad200("Page %1 of this Display file")};
//   WRPARL(unit, 0, lines, 1, 1, {{"12"}}, 1, {{2}}, 132, st);
#ifndef MORVICK_STATEMENTS_PAGE_HEADINGS_H
#define MORVICK_STATEMENTS_PAGE_HEADINGS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The width of template lines, value texts and heading buffers.
inline constexpr std::size_t kTemplateWidth = 200;

// Expands and writes template lines first..last (1-based; nothing when
// last < first) to unit (0: the terminal).  values[0..nvalues-1] with their
// used lengths.  kind has no effect.
void WRPARL(int32_t unit, int32_t kind, std::span<const std::string> templates, int32_t first,
            int32_t last, std::span<const std::string> values, int32_t nvalues,
            std::span<const int32_t> lengths, int32_t width, Status& st);

// The argument text "(COM,REG)" of nargs arguments through QXSES2 with ","
// between them; buffer keeps its declared length, used the characters.
void QXSESZ(int32_t nargs, std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements,
            TextArrayView set_names, std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, std::string& buffer, int32_t& used, Status& st);
void QXSESZ(int32_t nargs, std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements,
            const SetTableView& tables, std::string& buffer, int32_t& used, Status& st);

// Every character of text becomes fill, which must be one character.
void INITCH(std::string& text, std::string_view fill, Status& st);

// One line to a unit (0: the terminal) through the template "%t".
void display_line(int32_t unit, std::string_view text, Status& st);

}  // namespace morvick

#endif
