// Lists of bare component numbers as users type them, and their printers.
//
// A list occupies comp(offset+1 .. offset+count) of the caller's array of
// dimension dcomp, in the order typed.  The reader CLCMP2 takes one line
// at a time ("1 3 - 5, 8"): numbers and ranges "M - N" separated by blanks
// or commas, ended by a semicolon (end_sco), by the first word that is not
// a number (end_ni) or after ntot numbers; its state between the lines of
// one list lives in the context, so a range may run over two lines.  PONE
// and PRANGE store and keep the increasing flag; once it is cleared,
// duplicates are found through a membership set kept beside the list, so
// reading a long list stays linear.
//
// The printers: PRCMP writes runs of three or more consecutive numbers as
// "M - N"; QXLSTC, fed one number at a time, writes runs of two or more as
// "M-N".
#ifndef MORVICK_SIMULATION_COMPONENT_NUMBERS_H
#define MORVICK_SIMULATION_COMPONENT_NUMBERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Reads one line of a list.  action 's' starts a list that goes on in
// later lines, 'w' is a whole list, 'c' continues, 'e' is the list's last
// line.  Exactly one of ntot > 0, end_ni and end_sco must hold.  With
// check_var, a list longer than the variable's ncomp components is the
// user's error "E-Too many components specified"; otherwise room is asked
// of the dimension named param.  ok false: the text was wrong (explained,
// status blank).  ended: the list ended on this line, with end_pos the
// column where the line goes on.
void CLCMP2(char action, std::string_view line, bool check_var, std::string_view var_name,
            int32_t ncomp, int32_t dcomp, std::string_view param, std::span<int32_t> comp,
            int32_t offset, int32_t ntot, int32_t& count, bool& ok, bool& increasing, bool& ended,
            int32_t& end_pos, bool end_ni, bool end_sco, bool allow_dups, Status& st);

// CLCMP2 without the check against a variable.
void CLCMP(char action, std::string_view line, int32_t dcomp, std::string_view param,
           std::span<int32_t> comp, int32_t offset, int32_t ntot, int32_t& count, bool& ok,
           bool& increasing, bool& ended, int32_t& end_pos, bool end_ni, bool end_sco,
           bool allow_dups, Status& st);

// Stores one number after the list.  code 0 stored; 1 stored, but already
// in the list (value the number); 3 no room (value the position needed).
void PONE(int32_t dcomp, std::string_view param, std::span<int32_t> comp, int32_t offset,
          int32_t number, int32_t& count, bool& increasing, int32_t& code, int32_t& value);

// Stores m..n after the list.  code 0 stored; 1 stored, but a number of
// the range was in the list before (value the first such in list order);
// 2 m > n, nothing stored; 3 no room, nothing stored.
void PRANGE(int32_t dcomp, std::string_view param, std::span<int32_t> comp, int32_t offset,
            int32_t m, int32_t n, int32_t& count, bool& increasing, int32_t& code, int32_t& value);

// Reads exactly ntot numbers from the terminal into comp(offset+1 ..),
// lines of at most max_line characters (200 at most).  answer (2
// characters) "ok", or "no" after a wrong list (explained).
void RDCMP(int32_t dcomp, std::string_view param, std::span<int32_t> comp, int32_t ntot,
           int32_t offset, int32_t max_line, std::string& answer, Status& st);

// Prints comp(offset+1 .. offset+count) on unit (0 the terminal) in lines
// of at most width (and 200) columns.
void PRCMP(int32_t unit, int32_t dcomp, std::span<const int32_t> comp, int32_t count,
           int32_t offset, int32_t width, Status& st);
// One print line from comp(offset+1 ..): line's used part is
// line[0 .. used), placed the number of components on it.
void PRCMPC(int32_t dcomp, std::span<const int32_t> comp, int32_t count, int32_t offset,
            int32_t width, std::string& line, int32_t& used, int32_t& placed, Status& st);
// One run of consecutive numbers comp(first .. last) (1-based positions).
void PRSEQC(std::span<const int32_t> comp, int32_t first, int32_t last, int32_t width,
            int32_t& room, std::string& line, int32_t& placed, bool& fits, Status& st);
// "m - n" on the line.
void PRDSHC(int32_t m, int32_t n, int32_t width, int32_t& room, std::string& line, bool& fits,
            Status& st);
// One number, after ", " when separator is 1 and the line is not empty.
void PRNUMC(int32_t number, int32_t separator, int32_t width, int32_t& room, std::string& line,
            bool& fits, Status& st);

// The incremental printer.  The caller keeps line (its size is the line's
// length), open, last, first and position between the calls; add true
// feeds number (in increasing order), add false ends the list.
void QXLSTC(int32_t unit, int32_t width, std::string& line, bool add, int32_t number, bool& open,
            int32_t& last, int32_t& first, int32_t& position, Status& st);
void QXLSPR(int32_t unit, std::string& line, int32_t width, int32_t& position, int32_t first,
            int32_t last, bool flush, Status& st);

// The longest answer line these dialogues read, and the refusal of a typed
// answer longer than limit: "Your input has n characters, but at most
// limit are accepted here."  Answers true when the answer may be used.
bool answer_fits(std::string_view answer, int32_t limit, Status& st);

}  // namespace morvick

#endif
