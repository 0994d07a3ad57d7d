// Reports of semantic errors in model-language statements being checked.
#ifndef MORVICK_EXTRA_SEMANTIC_ERRORS_H
#define MORVICK_EXTRA_SEMANTIC_ERRORS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// What a statement checker knows of the statement it checks and hands on,
// unchanged, to its error reports: the flag that the statement comes from
// the Command file and the lexer's eight position values (the third is a
// text), in the order the checkers pass them.
struct CheckedStatement {
  int32_t from_command_file = 0;
  int32_t lexer1 = 0;
  int32_t lexer2 = 0;
  std::string_view lexer_text;
  int32_t lexer4 = 0;
  int32_t lexer5 = 0;
  int32_t lexer6 = 0;
  int32_t lexer7 = 0;
  int32_t lexer8 = 0;
};

// Reports a semantic error of the statement (on the Command file, counting
// the error) so that checking goes on with the next statement.
void KRSME2(const CheckedStatement& statement, Status& st);

}  // namespace morvick

#endif
