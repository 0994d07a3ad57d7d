// The two halves of KVOPCF (cmdfile/option_statements.h) and what they
// share: the LOG file and the switches up to the Command file's file
// names (option_statements.cpp), then check-on-read, the complementarity,
// memory, sparse-solver, servant and header-array statements
// (option_statement_groups.cpp).
#ifndef MORVICK_CMDFILE_OPTION_STATEMENT_STEPS_H
#define MORVICK_CMDFILE_OPTION_STATEMENT_STEPS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/option_statements.h"
#include "cmdfile/run_options.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// KVOPCF's name in the traces of both halves.
inline constexpr std::string_view kOptionStatementsName = "KVOPCF";

struct OptionPass {
  std::string_view caller;
  const OptionInputs& in;
  RunOptions& o;
  QXCM& cm;
  Status& st;
  // The Command file's stem (its name less ".cmf") and whether its name
  // ends in ".cmf", for "<cmf>" in names and "log file = yes ;".
  std::string stem = {};
  bool cmf_suffix = false;
};

// Each answers false when the status failed (traced under KVOPCF).
bool option_statements_first(OptionPass& p);
bool option_statements_later(OptionPass& p);

// Shared steps: the trace of a callee's failure; a failure found here
// (status set, PERETM).
bool option_ok(OptionPass& p);
bool option_fail(OptionPass& p, std::string_view status_text);
// "<keyword> = yes|no ;" into flag; inverse stores the opposite.
bool option_yes_no(OptionPass& p, std::string_view keyword, bool& flag, bool inverse,
                   std::string_view yes_text, std::string_view no_text);
// A word accepted by its first letter.
bool option_letter(OptionPass& p, std::string_view keyword, int32_t nw, std::string_view allowed,
                   bool& found, char& letter);
// A message of its own, written to the terminal.
bool option_tell(OptionPass& p, std::string_view message);

// One answer of a statement accepted by its first letter: the message it
// writes and, where the option keeps a word for it, that word.
struct LetterChoice {
  char letter;
  std::string_view message;
  std::string_view value = {};
};
// option_letter over the letters of `choices`, in their order; when the
// statement is there, `apply` gets the chosen answer, then its message is
// written.
template <class Apply>
bool option_choice(OptionPass& p, std::string_view keyword, int32_t nw,
                   std::span<const LetterChoice> choices, bool& found, Apply apply) {
  std::string allowed;
  for (const LetterChoice& c : choices) allowed += c.letter;
  char letter = ' ';
  if (!option_letter(p, keyword, nw, allowed, found, letter)) return false;
  if (!found) return true;
  for (const LetterChoice& c : choices) {
    if (c.letter != letter) continue;
    apply(c);
    return option_tell(p, c.message);
  }
  return true;
}
// "<keyword> <value> ;" with a word (fitted to word's length), an integer
// or a real as value.
bool option_word(OptionPass& p, std::string_view keyword, int32_t nw, bool& found,
                 std::string& word);
bool option_integer(OptionPass& p, std::string_view keyword, int32_t nw, bool& found,
                    int32_t& value);
bool option_real(OptionPass& p, std::string_view keyword, int32_t nw, bool& found, float& value);
// A message with one text.
bool option_say(OptionPass& p, std::string_view tmpl, std::string_view text);

}  // namespace morvick

#endif
