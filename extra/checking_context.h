// The checking context of the extra statements of the Command file: what
// the checking pass (KVPEAC), the statement checkers, the lexer and the
// error reports share while the extra statements are checked.  One record
// in the process context, handed to no routine as arguments: every checker
// reads it through extra_checking().
//
//   ExtraChecking& x = extra_checking();
//   x.RDCPOS = start + keyword_length;     // the lexer starts after the keyword
//   x.statement = {0, number, end};        // the statement being checked
//   x.QXOK = true;
#ifndef MORVICK_EXTRA_CHECKING_CONTEXT_H
#define MORVICK_EXTRA_CHECKING_CONTEXT_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "runenv/text_array.h"
#include "tables/checked_statements.h"

namespace morvick {

// The most quantifiers (active indices) one statement may have.
inline constexpr int32_t kMaxActiveIndices = 7;  // MMINSK

// The records of the token-record array of the statement being checked.
inline constexpr int32_t kTokenRecords = 1000;  // MMREC

// The read position of the statement being checked: the line fields serve
// statements read line by line from a model file, which this program never
// reads; on the Command file only RDCPOS moves.
struct ReadPosition {
  int32_t line_counter = 0;
  int64_t RDCPOS = 0;  // store position of the last character handed out
  std::string line_buffer = std::string(80, ' ');
  int32_t line_length = 0;
};

// The indices that the quantifiers of the statement being checked made
// active (filled by the quantifier reader of the write and display checker).
struct ActiveIndices {
  int32_t TPINSK = 0;
  TextArray names = TextArray(kMaxActiveIndices, 12);
  std::array<int32_t, kMaxActiveIndices> numbers{};
  std::array<int32_t, kMaxActiveIndices> sets{};
};

struct ExtraChecking {
  // KRSDEC
  ReadPosition read;
  ReadPosition saved;  // the one save slot of KRSSRP
  bool saved_valid = false;
  bool QXOK = false;
  char CURPOSTSIM = 'n';  // the post-simulation block flag
  char STMPOSTSIM = 'n';  // CurrentPostsim: the letter of the statement
  bool set_parser_switch = false;
  // PFLGL
  bool SEMCHK = false;
  bool NOERRX = false;
  // UNITS1
  int32_t inf_unit = 0;    // word 3: the INF file, beside the terminal
  int32_t token_unit = 0;  // word 4: 0, tokens stay in the record array
  int32_t ELTUN = 0;       // word 11: the element-name scratch file
  // The number of subsets before the statement being checked.
  int32_t NSSBFI = 0;
  // The logical files in use and the number of displays: the main
  // program's counts, kept here while the checking runs (KVPEAC hands them
  // back at its end).
  int32_t NUMFL = 0;
  int32_t displays = 0;
  // READ statements checked (only the model compiler gives them).
  int32_t reads = 0;
  // Entries of CSRIG in use.
  int32_t csrig_used = 0;
  ActiveIndices active;
  // The token records of the write or display statement being checked
  // (MMREC records of 4 characters) and the number written (NREC).
  TextArray records = TextArray(kTokenRecords, 4);
  int32_t NREC = 0;
  // The index names met in the extra statements of the run: the checking
  // pass owns this table (the model's own INNAM stays as the model made it).
  TextArray index_names;  // (12)
  int32_t index_name_count = 0;
  // The statement being checked (number and end position; the position
  // field is the caller's, set for each report).
  CheckedStatement statement;
  // 1: statements come from the Command file (always, in this program);
  // 0 would read them line by line from a model file.
  int32_t command_file_flag = 1;
};
inline ExtraChecking& extra_checking() { return ctx().part<ExtraChecking>(); }

}  // namespace morvick

#endif
