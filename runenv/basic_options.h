// The basic options shared by every options menu: the fourteen
// three-letter codes, applying one code, settling a selection, the basic
// section of the menu, the start-up selection, the help on the basic
// options and the choice of DEBUG options.
//
// A selection's state is held by its caller and passed by reference:
//
//   bool batch = false, brief = false, store = false, log = false;
//   bool temporary_log = true, report = false, keep = false;
//   char mode = 'n';                        // Stored-input: 'n', 'u', 'a'
//   std::string outcome(70, ' ');
//   QXPBOP('+', "bat", batch, brief, mode, store, log, outcome, program,
//          temporary_log, report, keep, st);  // outcome "Running in batch"
//   ...
//   QXSBOP(batch, brief, st);               // settles the selection
//
// Codes are three lower-case letters compared exactly; callers lower-case
// the user's line first.
#ifndef MORVICK_RUNENV_BASIC_OPTIONS_H
#define MORVICK_RUNENV_BASIC_OPTIONS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

struct HelpBlock;  // help/option_help.h

// basic is set when code is one of the fourteen basic codes; the status
// is never changed.
void QXBOP(std::string_view code, bool& basic, Status& st);

// Applies one code: sign '+' selects it, '-' deselects it.  The flags and
// the Stored-input mode are the caller's selection state; outcome (its
// declared length, 70) receives the one-line result; program is the
// program's name for the heading of a new LOG.
void QXPBOP(char sign, std::string_view code, bool& batch, bool& brief, char& sti_mode,
            bool& store_inputs, bool& log, std::string& outcome, std::string_view program,
            bool& temporary_log, bool& report, bool& keep_temporary_log, Status& st);

// Settles a finished selection: batch turns recovery off, brief prompts
// turn brief prompts on; the report file gets the release and the name of
// the Stored-input file.
void QXSBOP(bool batch, bool brief, Status& st);

// The "top" (title and options with their markers) or "bot" (legend) part
// of the basic menu.
void QXDBOP(std::string_view title, std::string_view part, bool batch, bool brief,
            char sti_mode, bool store_inputs, bool log, Status& st);

// The start-up selection.  With process_command_line and -sti, -cmf, -log
// or -lon on the command line the command line's choices are applied
// first; with finish the selection ends there, otherwise the menu follows.
void QXCBOP(std::string_view program, bool process_command_line, bool finish, Status& st);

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

// Asks for DEBUG option numbers: flags 1 to n of the table are cleared,
// then each number typed from 1 to n sets its flag to 1.
void QXDBSL(int32_t n, std::span<int32_t> flags, Status& st);

}  // namespace morvick

#endif
