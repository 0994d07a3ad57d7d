// The run-control string, the run integers and the basic facts.
//
// QXRCON (record QXRUN, runenv/run_records.h) holds one setting per character
// position, QXRUNI the run integers (the units of some settings, the warning
// count, the release integers, the start date); both are reached by name
// (qxrcon(run_control::output_state), qxruni(run_integer::log_unit)).  In the
// program a position, and the unit that goes with it, is read and written
// only through these setters and getters, with two exceptions: QXDPHS
// (runenv/duplicate_headers.h) is the setter and getter of the
// duplicate-header positions, and the line writer (runenv/line_writer.cpp)
// reads the output state and the LOG unit itself, since a getter reports a
// bad letter through the line writer and the writer must reach the terminal
// before start-up has set the position.  The run integers of no position are
// read and written by the routines named beside them in runenv/run_records.h
// (QXWRN the warning count; RELINF and the writers and checkers of program
// information the release integer; start-up and the maker of temporary names
// the start date).  Set-ups of tests, benchmarks and tools write positions
// and run integers directly, in place of start-up or to make a letter no
// setter makes.  A getter checks that its position holds one of its legal
// letters, so a position never set is caught at its first use.
//
//   QXSREC(false);               // batch mode: recovery becomes 'n'
//   bool rec; QXREC(rec, st);    // rec == false
//
// Flags are bool; units are 32-bit integers.  Texts with a declared length
// (QXEHA's 5-character word, QXCCMP's code, GETQXDIR's folder) are
// std::string whose size() is that length.
#ifndef MORVICK_RUNENV_RUN_CONTROL_H
#define MORVICK_RUNENV_RUN_CONTROL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// What start-up does first: every position '?' (no setting yet) and every
// run integer -1; start-up then sets the defaults through the setters.
void fill_run_control_at_start();

// Position 1 (recovery): 'r' recovery mode, 'n' batch.
void QXSREC(bool flag);
void QXREC(bool& flag, Status& st);
// Position 2 (program_kind): one-letter program kind (the first character of
// text).
void QXSAPN(std::string_view text);
char QXAPN();
// Position 3 (unread3): 'c' or 'n'; nothing reads it.
void QXSSCC(bool flag);
// Position 5 (full_prompts): 'f' full prompts, 'b' brief.
void QXSFPR(bool flag);
void QXFPRT(bool& flag, Status& st);
// Position 7 (command_file): Command file in use.
void QXSCMF(bool flag);
void QXCMDF(bool& flag, Status& st);
// Position 8 (silent): 's' silent (LOG only).
void QXSSIL(bool flag);
void QXSIL(bool& flag, Status& st);
// Position 9 (stored_input): Stored-input state 'u', 'a' (with the unit in
// run integer stored_input_unit) or 'n'.
void QXSSTI(char letter, int32_t unit, Status& st);
void QXSTI(char& letter, int32_t& unit, Status& st);
// Position 10 (test_record_layout): test binary sequential files for the other
// record layout.
void QXSTLF(bool flag);
void QXTLF(bool& test, Status& st);
// Position 11 (store_inputs): store-inputs file (unit in run integer
// store_inputs_unit).
void QXSSIF(bool flag, int32_t unit);
void QXSIF(bool& flag, int32_t& unit, Status& st);
// Position 12 (convert_record_layout): convert binary files of the other
// layout: 'Y' convert and report, 'y' convert quietly, 'n' never.
void QXSCLF(bool convert, bool report);
void QXCLF(bool& convert, bool& report, Status& st);
// Position 13 (echo_headers): echo of header reads and writes, "on", "off" or
// "local".
void QXSEHA(std::string_view word, Status& st);
// word must have size 5.
void QXEHA(std::string& word, Status& st);
// Position 15 (echo_file_names): echo the full name of files opened.
void QXSEFO(bool flag);
void QXEFO(bool& flag, Status& st);
// Position 17 (echo_creation_info): echo creation information of Header Array
// files.
void QXSECI(bool flag);
void QXECI(bool& flag, Status& st);
// Position 19 (output_state): 'n' terminal only, 'l' LOG only, 'b' both (LOG
// unit in run integer log_unit).  The unit made the LOG writes through
// (io::set_write_through).
void QXSLOG(bool flag, int32_t unit, char letter, Status& st);
void QXLOG(char& letter, int32_t& unit, Status& st);
// Positions 20 and 22 (delete_on_success, delete_on_error): the files to
// delete when the run ends without and with an error, their units in run
// integers delete_on_success_unit and delete_on_error_unit.  Actions "so",
// "se" register (flag false clears); "?o", "?e" ask.  name is a text of declared
// length (512 for the registry).
void QXDFRO(std::string_view action, bool& flag, int32_t& unit, std::string& name, Status& st);
// Position 21 (stopping): the program is stopping.
void QXSSTP(bool flag);
bool QXISTP();
// Position 23 (report_file): report file (unit in run integer report_unit).
void QXSRPT(bool flag, int32_t unit);
void QXRPT(bool& flag, int32_t& unit, Status& st);
// Position 25 (write_error_reported): a write error has been reported.
void QXSWER(bool flag);
// Positions 27-28: the build's compiler code, by its two-letter
// abbreviation.  code must have size 6 or more.
void QXSCMP(Status& st);
void QXCCMP(std::string& code, Status& st);
// Positions 31-38: program name, upper case, 8 characters.
void QXSPRN(std::string_view name, Status& st);
std::string QXPRN();
// Run integer program_version: release version of the program (QXPVI answers 1 while
// it is negative).
void QXSPVI(int32_t version);
int32_t QXPVI();

// The version text of the build's compiler; blank for this build.  The
// text keeps its declared length.
void QXCCVER(std::string& text);
// A logical read from a file: exactly 1 when nonzero, else 0.
void QXCLOG(int32_t& flag);

// Numeric facts by key ("mmrlr", "tab", "dirsep", ...).
void QXBNF1(std::string_view key, int32_t& value, Status& st);
// Character facts by key ("max int", "min real", ...); text keeps its
// declared length.
void QXBNFC(std::string_view key, std::string& text, int32_t& length, Status& st);
// The operating system of the build, 7 characters: "unix   ".
std::string QXWOPSYS();
// Writes the operating-system line of start-up.
void QXEOPSYS(Status& st);
// The installation folder (environment variable QXDIR); folder must have
// size 512 or more.
void GETQXDIR(std::string& folder, int32_t& length, Status& st);

// The build groups of compiler codes, by the binary record layout a build
// writes as its own.  This build is in the fixed-marker group.
enum class BuildGroup { fixed_marker, variable_marker, other };
// The group of a six-character compiler code; a code not in the table is
// in the other group.
BuildGroup compiler_code_group(std::string_view code);
// This build's six-character compiler code.
std::string_view build_compiler_code();

// Names the Windows version from the platform identifier and version
// numbers, as the operating-system line does; blank when it has no name.
std::string_view windows_version_name(int32_t platform, int32_t major, int32_t minor);

}  // namespace morvick

#endif
