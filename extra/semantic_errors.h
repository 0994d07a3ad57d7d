// Reports of semantic errors in model-language statements being checked.
#ifndef MORVICK_EXTRA_SEMANTIC_ERRORS_H
#define MORVICK_EXTRA_SEMANTIC_ERRORS_H

#include "runenv/status.h"
#include "tables/checked_statements.h"

namespace morvick {

// Reports a semantic error of the statement (on the Command file, counting
// the error) so that checking goes on with the next statement.
void KRSME2(const CheckedStatement& statement, Status& st);

}  // namespace morvick

#endif
