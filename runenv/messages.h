// The message formatter and the line writers.
//
// Templates are the formatter's own language ("\n" a new line, "%t" a text
// without its trailing blanks, ...): write them as raw string literals so
// that the backslashes reach the formatter, e.g. QXTO(R"(\n \%\% Done.)", st).
// Never put user text into a template; pass it as a text argument.
#ifndef MORVICK_RUNENV_MESSAGES_H
#define MORVICK_RUNENV_MESSAGES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Destination 't' terminal (with the LOG copy), 'u' a unit (0 = terminal),
// 'f' a file unit, 'b' terminal and a file unit.
void QXTOG(char dest, int32_t unit, std::string_view piece1, std::string_view piece2,
           std::string_view piece3, std::string_view text1, std::string_view text2,
           std::string_view text3, int32_t int1, int32_t int2, float real1, float real2,
           Status& st);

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
void QXTOL(std::string_view text, bool flag, Status& st);

// Form 'x' writes one blank before the text, 'a' the text unchanged.
void QXTOW(char dest, int32_t unit, char form, std::string_view text, Status& st);
// The same without status or checks; used by the error routines.
void QXTOWE(char dest, int32_t unit, char form, std::string_view text);

// Writes the run-time text for an I/O status value.
void QXTIOS(int32_t iostat);
// Writes the description and the file name of a unit.
void QXTUN(int32_t unit);

}  // namespace morvick

#endif
