#include "extra/semantic_errors.h"

#include "cmdfile/statement_lookups.h"
#include "extra/checking_context.h"
#include "extra/compiler_stubs.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// The part both reports share: the Command-file report and the two flags.
void report(const CheckedStatement& statement, std::string_view name, Status& st) {
  ExtraChecking& x = extra_checking();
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
  CMSEP("sm", qxcm(), statement.number, statement.position, st);
  if (trace_failed(st, name)) return;
  x.QXOK = false;
  x.NOERRX = false;
}

}  // namespace

void KRSSE2(const CheckedStatement& statement, Status& st) { report(statement, "KRSSE2", st); }

void KRSME2(const CheckedStatement& statement, Status& st) {
  if (!extra_checking().SEMCHK)
    return fail_checking("E-Cannot be semantic error if SEMCHK is FALSE", "KRSME2", st);
  report(statement, "KRSME2", st);
}

void error_at(bool semantic, int64_t position, Status& st) {
  CheckedStatement where = extra_checking().statement;
  where.position = position;
  if (semantic) {
    KRSME2(where, st);
  } else {
    KRSSE2(where, st);
  }
}

void fail_checking(std::string_view status_text, std::string_view routine, Status& st) {
  st.set(status_text);
  QXPGER(0);
  const int32_t inf = extra_checking().inf_unit;
  if (inf != 0) QXPGER(inf);
  PERETM(routine, st);
}

namespace {

void write_explanation(std::string_view piece1, std::string_view piece2, std::string_view text1,
                       std::string_view text2, int32_t int1, Status& st) {
  // Without an INF file (a checker used on its own) the terminal alone.
  const int32_t inf = extra_checking().inf_unit;
  QXTOG(inf != 0 ? 'b' : 't', inf, piece1, piece2.empty() ? R"(\x)" : piece2, R"(\x)", text1,
        text2, "", int1, 0, 0.0f, 0.0f, st);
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
  const int32_t inf = extra_checking().inf_unit;
  QXTOG(inf != 0 ? 'b' : 't', inf, piece1, piece2, piece3, text1, text2, text3, 0, 0, 0.0f, 0.0f,
        st);
}

}  // namespace morvick
