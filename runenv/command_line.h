// The command line of the run environment and its words.
//
// main() hands the program's arguments over once (set_program_arguments);
// QXCML gives them back as one line, and QXPCML, during start-up, takes out
// the keys the run environment owns (-sti, -cmf, -log, -lon, -los, -in=,
// -out=) and keeps every other word for the main program.  What it finds
// is in QXBAS1 (runenv/run_records.h): the flags and names, the -in/-out
// lists and the extra words, each with its count.
//
//   set_program_arguments(argc, argv);     // main(), before start-up
//   qxbas1().max_extra = 15;               // the main program's maxima
//   QXPCML("KVPROG", st);                  // start-up
//   if (qxbas1().cmf_given) ... sig(qxbas1().cmf_name) ...
#ifndef MORVICK_RUNENV_COMMAND_LINE_H
#define MORVICK_RUNENV_COMMAND_LINE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The longest command line (the arguments joined) the run accepts.
inline constexpr std::size_t kCommandLineLength = 1024;

// The program's arguments after its name.
void set_program_arguments(int argc, const char* const* argv);
void set_program_arguments(std::span<const std::string> arguments);

// The command line: the arguments joined with one blank, empty ones
// skipped, one holding a blank or a tab in double quotes; cut or blank
// padded to line.size().
void QXCML(std::string& line);

// Reads and records the command line.  program_kind is the program-kind
// word ("KVPROG", "ZANTEX", "PELUN" allow -cmf).
void QXPCML(std::string_view program_kind, Status& st);

// What find_word found from a position: no word (only blanks and tabs
// remain), a word, or a word that begins with a double quote that has no
// closing quote on the line.
enum class WordFound { none, word, unmatched_quote };

// Where the next word of line from position pos lies, without a message:
// blanks and tabs separate; with use_separators each character of
// separators is a word of its own; with quotes a word that begins with a
// double quote runs to the next one, both included.  first and last are
// 1-based and set for a word; for an unmatched quote first is the quote's
// position.
WordFound find_word(std::string_view line, int32_t pos, bool use_separators,
                    std::string_view separators, bool quotes, int32_t& first, int32_t& last);

// The report of a double quote at position (1-based) with no closing quote
// on line: the line, a "?" under the quote, and " %% No matching quote for
// quote in position <position>.".
void report_unmatched_quote(std::string_view line, int32_t position, Status& st);

// The next word of line from position pos, as find_word finds it; an
// unmatched quote is reported (report_unmatched_quote) and gives no word,
// the status staying blank.
void QXGNW3(std::string_view line, int32_t pos, bool use_separators,
            std::string_view separators, bool quotes, bool& found, int32_t& first,
            int32_t& last, Status& st);

}  // namespace morvick

#endif
