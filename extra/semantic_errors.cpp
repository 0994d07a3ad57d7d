/*
 * Reports a checker's findings to the user and records that the statement has failed. Syntax and
 * semantic errors both end in report(), the semantic ones by way of semantic_report(), which first
 * requires SEMCHK. error_at() places an error by copying the statement being checked and changing
 * its position alone. For a Command-file statement report() clears QXOK and NOERRX once the report
 * is written, so a checker can test QXOK later. The explain functions add lines and leave those
 * flags alone, so they belong after an error report.
 */
#include "extra/semantic_errors.h"

#include <span>

#include "cmdfile/statement_words.h"
#include "extra/checking_context.h"
#include "extra/compiler_stubs.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// A checker's explanation goes to the terminal and, when one is open, the
// INF file; without one (a checker used on its own) to the terminal alone.
FaultMessage to_checker_files(FaultMessage m) {
  const int32_t inf = extra_checking().inf_unit;
  m.destination = inf != 0 ? 'b' : 't';
  m.unit = inf;
  return m;
}

// The part both reports share: the Command-file report with the
// explanation, and the two flags.
void report(const CheckedStatement& statement, std::string_view name,
            std::span<const FaultMessage> explanation, Status& st) {
  ExtraChecking& x = extra_checking();
  // Numbers of zero or below go to the model compiler's reporters and return before show_fault()
  // and the two flag lines are reached.
  if (statement.number <= 0) {
    // A statement of a model description, which only the model compiler reads.
    if (name == "KRSSE2") {
      KRSSE(st);
    } else {
      KRSME(st);
    }
    PERET(name);
    return;
  }
  // A false return leaves both flags as they were, so a caller has to test the status as well as
  // QXOK.
  if (!show_fault(qxcm(), statement.number, FaultPlace::stored(statement.position), explanation,
                  name, st))
    return;
  x.QXOK = false;
  x.NOERRX = false;
}

void semantic_report(const CheckedStatement& statement, std::span<const FaultMessage> explanation,
                     Status& st) {
  // A semantic error while SEMCHK is off counts as a mistake of the checker, so callers test
  // SEMCHK before they look for one.
  if (!extra_checking().SEMCHK)
    return fail_checking("E-Cannot be semantic error if SEMCHK is FALSE", "KRSME2", st);
  report(statement, "KRSME2", explanation, st);
}

void report_at(bool semantic, int64_t position, std::span<const FaultMessage> explanation,
               Status& st) {
  // Working on a copy keeps the position held in the shared statement unchanged for later reports.
  CheckedStatement where = extra_checking().statement;
  where.position = position;
  if (semantic) {
    semantic_report(where, explanation, st);
  } else {
    report(where, "KRSSE2", explanation, st);
  }
}

}  // namespace

void KRSSE2(const CheckedStatement& statement, Status& st) { report(statement, "KRSSE2", {}, st); }

void KRSME2(const CheckedStatement& statement, Status& st) { semantic_report(statement, {}, st); }

void error_at(bool semantic, int64_t position, Status& st) {
  report_at(semantic, position, {}, st);
}

void error_at(bool semantic, int64_t position, const FaultMessage& explanation, Status& st) {
  const FaultMessage explained[] = {to_checker_files(explanation)};
  report_at(semantic, position, explained, st);
}

void refuse_operator_name(int64_t position, std::string_view token, std::string_view use,
                          Status& st) {
  error_at(/*semantic=*/false, position,
           {.piece1 = " %t is reserved as an operator.", .piece2 = use, .text1 = token}, st);
  // The manual's reference follows only when the error report went through.
  if (st.failed()) return;
  QXMANREF_MANREFTT("qxd2.4.2.1", "[See Section 4.2.1 of QXD-2.]", st);
}

void fail_checking(std::string_view status_text, std::string_view routine, Status& st) {
  st.set(status_text);
  QXPGER(0);
  const int32_t inf = extra_checking().inf_unit;
  // Unit 0 is the terminal, which has had its banner already, so only a nonzero unit gets a second
  // one.
  if (inf != 0) QXPGER(inf);
  PERETM(routine, st);
}

namespace {

// A message written where a checker's explanations go (to_checker_files).
void write_to_checker_files(const FaultMessage& message, Status& st) {
  const FaultMessage m = to_checker_files(message);
  QXTOG(m.destination, m.unit, m.piece1, m.piece2, m.piece3, m.text1, m.text2, m.text3, m.int1,
        m.int2, 0.0f, 0.0f, st);
}

void write_explanation(std::string_view piece1, std::string_view piece2, std::string_view text1,
                       std::string_view text2, int32_t int1, Status& st) {
  // An empty second piece is passed as the same "\x" text as the unused third piece; explain3()
  // hands on its pieces just as given.
  write_to_checker_files({.piece1 = piece1,
                          .piece2 = piece2.empty() ? R"(\x)" : piece2,
                          .piece3 = R"(\x)",
                          .text1 = text1,
                          .text2 = text2,
                          .text3 = "",
                          .int1 = int1},
                         st);
}

}  // namespace

void explain(std::string_view piece1, std::string_view piece2, std::string_view text,
             int32_t int1, Status& st) {
  write_explanation(piece1, piece2, text, "", int1, st);
}

void explain2(std::string_view piece1, std::string_view piece2, std::string_view text1,
              std::string_view text2, Status& st) {
  write_explanation(piece1, piece2, text1, text2, 0, st);
}

void explain3(std::string_view piece1, std::string_view piece2, std::string_view piece3,
              std::string_view text1, std::string_view text2, std::string_view text3,
              Status& st) {
  write_to_checker_files({.piece1 = piece1,
                          .piece2 = piece2,
                          .piece3 = piece3,
                          .text1 = text1,
                          .text2 = text2,
                          .text3 = text3},
                         st);
}

}  // namespace morvick
