// The basic options shared by every options menu: the fourteen
// three-letter codes, applying one code, settling a selection, the basic
// section of the menu, the start-up selection and the choice of DEBUG
// options.  The help on the basic options is in help/basic_option_help.h.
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

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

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

// The help that "?" in the start-up menu gives: QXHOP
// (help/basic_option_help.h), installed at start-up.
struct BasicOptionServices {
  Hook<"QXHOP", void(std::string&, int32_t, std::string&, Status&)> help;
};
inline BasicOptionServices& basic_option_services() {
  return installed_hooks<BasicOptionServices>;
}

// Asks for DEBUG option numbers: flags 1 to n of the table are cleared,
// then each number typed from 1 to n sets its flag to 1.
void QXDBSL(int32_t n, std::span<int32_t> flags, Status& st);

}  // namespace morvick

#endif
