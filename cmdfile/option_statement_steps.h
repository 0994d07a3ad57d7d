// The two halves of KVOPCF (cmdfile/option_statements.h) and what they
// share: the LOG file and the switches up to the Command file's file
// names (option_statements.cpp), then check-on-read, the complementarity,
// memory, sparse-solver, servant and header-array statements
// (option_statement_groups.cpp).
#ifndef MORVICK_CMDFILE_OPTION_STATEMENT_STEPS_H
#define MORVICK_CMDFILE_OPTION_STATEMENT_STEPS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/option_statements.h"
#include "cmdfile/run_options.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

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
// The same for a word of KVPF1 (1 true, 0 false).
bool option_yes_no_word(OptionPass& p, std::string_view keyword, int32_t word, bool inverse,
                        std::string_view yes_text, std::string_view no_text);
// A word accepted by its first letter.
bool option_letter(OptionPass& p, std::string_view keyword, int32_t nw, std::string_view allowed,
                   bool& found, char& letter);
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
