// The message formatter and the line writers.
//
// Templates are the formatter's own language: "\n" a new line, "\f" a page
// break, "\t" a tab, "\b" a place where a long line may be broken, "\x"
// nothing, "\\" and "\%" the characters themselves; "%t" the next text
// without its trailing blanks, "%s" the next text at full length, "%i" the
// next integer, "%r" the next real (d.ddddddddE+xx).  Write templates as raw
// string literals so that the backslashes reach the formatter:
//   QXTO(R"(\n \%\% Done.)", st);
// Never put user text into a template; pass it as a text argument.
//
// Lines are wrapped to the destination's width: the terminal has 80 columns
// (one leading blank and 79 characters); a file unit has the record width of
// the unit table.  Terminal lines are copied to the LOG as the run-control
// position output_state says; control characters in terminal and LOG copies
// are shown as "?".  Nothing is allocated while a message is written.
#ifndef MORVICK_RUNENV_MESSAGES_H
#define MORVICK_RUNENV_MESSAGES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The number of control characters replaced in the lines of the message
// being written (reset by QXTOG, raised by QXTOW).
struct QXTOXX {
  int32_t count = 0;
};
inline QXTOXX& qxtoxx() { return ctx().part<QXTOXX>(); }

// The stop QXTOG enters when it is called with a failed status: QXSTOP
// (runenv/start_stop.h), which writes the closing lines and ends the
// process.
struct MessageServices {
  Hook<"QXSTOP", void(Status&)> stop;
};
inline MessageServices& message_services() { return installed_hooks<MessageServices>; }

// Destination 't' terminal (with the LOG copy), 'u' a unit (0 = terminal),
// 'f' a file unit, 'b' the terminal and a file unit.
void QXTOG(char dest, int32_t unit, std::string_view piece1, std::string_view piece2,
           std::string_view piece3, std::string_view text1, std::string_view text2,
           std::string_view text3, int32_t int1, int32_t int2, float real1, float real2,
           Status& st);

// Short forms: all write to the terminal.
void QXTO(std::string_view tmpl, Status& st);
void QXTO1(std::string_view tmpl, std::string_view text, int32_t int1, Status& st);
void QXTO2(std::string_view piece1, std::string_view piece2, std::string_view text1,
           std::string_view text2, int32_t int1, int32_t int2, Status& st);
void QXTO2I(std::string_view piece1, std::string_view piece2, int32_t int1, int32_t int2,
            Status& st);
void QXTO2C(std::string_view piece1, std::string_view piece2, std::string_view text1,
            std::string_view text2, Status& st);
void QXTO2R(std::string_view piece1, std::string_view piece2, std::string_view text1,
            std::string_view text2, float real1, float real2, Status& st);
void QXTO2RB(std::string_view piece1, std::string_view piece2, float real1, float real2,
             Status& st);
// " <text> is true" or " <text> is false".
void QXTOL(std::string_view text, bool flag, Status& st);
// Elements first..first+count-1 (1-based) of a text array, one trimmed line
// each; size is the array's declared number of elements.
void QXTOAC(char dest, int32_t unit, int32_t size, TextArrayView array, int32_t first,
            int32_t count, Status& st);

// Form 'x' writes one blank before the text, 'a' the text unchanged.
void QXTOW(char dest, int32_t unit, char form, std::string_view text, Status& st);
// The same without status or checks; used by the error routines.  Unit 0
// with 'f' is the console without a LOG copy.
void QXTOWE(char dest, int32_t unit, char form, std::string_view text);
// The record width of a unit (unit table "width").
void QXWIDE(int32_t unit, int32_t& width, Status& st);

// Control-character filter: characters of to_blank become blanks; other
// characters below code 32 or equal to 127 that are not in allowed become
// replacement and are counted; out (declared length kept) receives the
// converted text when copy is true.  first is the 1-based position of the
// first replaced character (0 when none).
void QXRMCC2(std::string_view text, std::string_view to_blank, std::string_view allowed,
             char replacement, bool copy, std::string& out, bool& found, int32_t& first,
             int32_t& count, Status& st);
// QXRMCC2 with the replacement blank and the copy on.
void QXRMCC(std::string_view text, std::string_view to_blank, std::string_view allowed,
            std::string& out, bool& found, int32_t& first, Status& st);

// Writes the run-time text for an I/O status value.
void QXTIOS(int32_t iostat);
// Writes the description and the file name of a unit.
void QXTUN(int32_t unit);
// Whether a file is connected to the unit; with report on, a note when none
// is (and, outside a fatal situation, "E-No file connected to unit").
void QXFLATUN(int32_t unit, bool report, std::string_view kind, bool& connected, Status& st);
// Parses a comma-separated list of unsigned integers into values (at most
// max_count); count is the number read; all_read when every item converted.
void QXPLI(std::string_view text, int32_t max_count, int32_t& count, std::span<int32_t> values,
           bool& all_read, Status& st);

}  // namespace morvick

#endif
