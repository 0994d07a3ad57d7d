// The statement a model-language checker is checking, as it hands it on to
// its error reports.  The set-expression evaluator (tables/) passes it
// through to the reports of the extra statements (extra/), so it lives here,
// below both.
#ifndef MORVICK_TABLES_CHECKED_STATEMENTS_H
#define MORVICK_TABLES_CHECKED_STATEMENTS_H

#include <cstdint>
#include <string_view>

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

}  // namespace morvick

#endif
