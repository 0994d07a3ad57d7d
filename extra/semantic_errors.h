// Reports of syntax and semantic errors in extra statements being checked,
// and the internal-error report of the checkers.
//
//   error_at(/*semantic=*/false, token_position, {.piece1 = R"( Expected ')'.)"}, st);
//   if (trace_failed(st, "KRSDEM")) return;   // the statement with "?" under
//                                             // the token, then the line
#ifndef MORVICK_EXTRA_SEMANTIC_ERRORS_H
#define MORVICK_EXTRA_SEMANTIC_ERRORS_H

#include <cstdint>
#include <string_view>

#include "cmdfile/statement_words.h"
#include "runenv/status.h"
#include "tables/checked_statements.h"

namespace morvick {

// Reports a syntax error of the statement at statement.position: the
// Command-file report (the statement with "?" under the character, and the
// line naming the statement and character numbers; it names a semantic
// error, as every Command-file report does), then clears QXOK and NOERRX.
// A statement of a model description (number 0) goes to the model
// compiler's reporter, a stub here.
void KRSSE2(const CheckedStatement& statement, Status& st);

// The same for a semantic error; SEMCHK must be on ("E-Cannot be semantic
// error if SEMCHK is FALSE", internal).
void KRSME2(const CheckedStatement& statement, Status& st);

// A syntax (semantic false) or semantic error at a store position of the
// statement being checked.
void error_at(bool semantic, int64_t position, Status& st);
// The same with the checker's explanation under the statement, written to
// the terminal and, when one is open, the INF file (its destination and
// unit are set here).
void error_at(bool semantic, int64_t position, const FaultMessage& explanation, Status& st);

// A name that is an operator, refused as a syntax error at position: the
// token, what it cannot be used as (use: the line saying so) and the
// manual's reference.
void refuse_operator_name(int64_t position, std::string_view token, std::string_view use,
                          Status& st);

// An internal inconsistency found while checking: the status, the banner
// on the terminal and on the INF file (when one is open) and the trace.
void fail_checking(std::string_view status_text, std::string_view routine, Status& st);

// One explanation of a checker, written to the terminal and, when one is
// open, the INF file (QXTOG destination "b"); the two pieces are joined.
void explain(std::string_view piece1, std::string_view piece2, std::string_view text,
             int32_t int1, Status& st);
// The same with two texts.
void explain2(std::string_view piece1, std::string_view piece2, std::string_view text1,
              std::string_view text2, Status& st);
// Three pieces with up to three texts (for %t, %t and %s in that order).
void explain3(std::string_view piece1, std::string_view piece2, std::string_view piece3,
              std::string_view text1, std::string_view text2, std::string_view text3,
              Status& st);

}  // namespace morvick

#endif
