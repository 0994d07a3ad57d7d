// Help on the basic options: the help request, the page heading, the pause
// between pages and the nine pages themselves.  The start-up menu of the
// basic options (runenv/basic_options.h) reaches QXHOP through its hook.
#ifndef MORVICK_HELP_BASIC_OPTION_HELP_H
#define MORVICK_HELP_BASIC_OPTION_HELP_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "help/option_help.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Help after "?" in the start-up menu; text is the rest of the line.  code
// (its declared length) receives the code asked for.
void QXHOP(std::string& text, int32_t longest, std::string& code, Status& st);

// Reads a help request: the first word of request (asking for a new line
// while there is none) gives the option code, at most `longest` characters
// of it, blank padded to code's length; a word "?" sets all to 1 (callers
// clear it first) and blanks the code.  basic is 1 when the code is one of
// the basic options.
void QXIBOP(std::string& request, int32_t longest, std::string& code, int32_t& basic,
            int32_t& all, Status& st);
// Lines 1 to 3 of a help page: a blank line, the heading rule of the given
// width with " <label>  <title> " over it, a blank line.
void QXBHM(std::string_view label, std::string_view title, int32_t width, TextArray& lines,
           Status& st);
// The pause between help pages; stop becomes 1 when the user's answer is
// not blank.
void QXBBM(int32_t& stop, Status& st);
// The help of one basic option, or of all of them (all = 1), then the line
// "End of help - Returned to main menu".
void QXBHOP(std::string_view code, int32_t all, Status& st);
// The nine pages QXBHOP writes, in their order.
std::span<const HelpBlock> basic_help_pages();

}  // namespace morvick

#endif
