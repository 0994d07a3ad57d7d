// Basic options: the help request, the pages of help texts and the help of
// the basic options themselves, shared by every options menu.
#ifndef MORVICK_RUNENV_BASIC_OPTIONS_H
#define MORVICK_RUNENV_BASIC_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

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

}  // namespace morvick

#endif
