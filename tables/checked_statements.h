// The statement a model-language checker is checking, as it hands it on to
// its error reports.  The set-expression evaluator (tables/) passes it
// through to the reports of the extra statements (extra/), so it lives here,
// below both.
#ifndef MORVICK_TABLES_CHECKED_STATEMENTS_H
#define MORVICK_TABLES_CHECKED_STATEMENTS_H

#include <cstdint>

namespace morvick {

// Where an error of a statement on the Command file stands: the store
// position of the offending character (1-based into QXCM::CMCH), the
// statement's number in the store and the position of its last character.
// The rest of what a report needs (the store itself, the parser flags) is
// in the checking context of the extra statements.  An empty one (number
// 0) is what a run-time caller passes, which reports nothing.
struct CheckedStatement {
  int64_t position = 0;
  int64_t number = 0;
  int64_t end = 0;
};

}  // namespace morvick

#endif
