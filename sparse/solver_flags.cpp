/*
 * Turns the flag of a factorisation or solve into printed messages and a final status. The routine
 * name decides where the flag is read from, then the cases are tried from the specific to the
 * general: structurally singular, numerically singular, too little memory, and last whatever
 * non-zero value is left for that routine. A message is written only while st shows no failure, so
 * a failed write ends the report and its status stands in place of the verdict.
 */
#include "sparse/solver_flags.h"

#include <algorithm>
#include <string>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "sparse/sparse_records.h"

namespace morvick {

namespace {

constexpr std::string_view kFlagsTrace = "PLIFLG";

// Words are counted from 1, so word 10 is INFO[9], and i must be at least 1. A word beyond the
// span reads as 0, so a short INFO gives no flag or a rank of 0 instead of a read past the end.
int32_t info_word(std::span<const int32_t> INFO, std::size_t i) {
  return i <= INFO.size() ? INFO[i - 1] : 0;
}

// The two lines that open every memory report.
void not_enough_memory(Status& st) {
  QXTO2(R"(\n  \%\% Not enough memory has been allocated to carry out)",
        R"(\n    the LU decomposition of the left-hand-side matrix.)", "", "", 0, 0, st);
}

void one_parameter(std::string_view name, int32_t present, int32_t needed, Status& st) {
  QXTO2(R"(\n  The parameter %t must be increased)", R"(\n   from its present value of %i to %i.)",
        name, "", present, needed, st);
}

void two_parameters(std::string_view first, std::string_view second, int32_t needed, Status& st) {
  QXTO2(R"(\n  The parameters %t and %t)",
        R"(\n   must be increased from their present value to %i.)", second, first, needed, 0, st);
}

void may_not_be_enough(int32_t needed, Status& st) {
  QXTO1(R"(  However the value %i may not be large enough to %s)", "ensure completion of", needed,
        st);
  if (st.failed()) return;
  QXTO1(R"(   the LU decomposition, so we suggest using a larger %s)", "value if possible.", 0, st);
}

// Memory group A: one parameter (MA28A) or two (MA48B) must grow.
void memory_group_a(std::string_view routine, int32_t IFLAG, std::span<const int32_t> INFO,
                    char calctp, int32_t present1, std::string_view name1, std::string_view name2,
                    int32_t needed1, Status& st) {
  not_enough_memory(st);
  if (st.failed()) return;
  if (routine == "ma28a") {
    QXTO1(R"(    (IFLAG returned from MA28A has the value %i.))", "", IFLAG, st);
    if (!st.failed()) one_parameter(name1, present1, needed1, st);
  } else {
    // On this branch the size comes from INFO(4) and is quoted for both names; present1 and
    // needed1 are not used.
    QXTO1(R"(    (INFO(1) returned from MA48B has the value %i.))", "", info_word(INFO, 1), st);
    if (!st.failed()) two_parameters(name1, name2, info_word(INFO, 4), st);
  }
  // Only a multi-step calculation gets the added note, since a size that suffices now may be too
  // small for a later step.
  if (st.failed() || calctp != 'm') return;
  QXTO1(R"(  (Increasing to this value will ensure completion of %s)", "the LU decomposition", 0,
        st);
  if (st.failed()) return;
  QXTO2(R"(   for the current step of your multi-step )", R"(calculation, but it may need to \n%s)",
        "   be more for subsequent steps.)", "", 0, 0, st);
}

// Memory group B: the first parameter (always for MA48A, for MA28A when
// it is below its need), then for MA28A the second when it is.
void memory_group_b(std::string_view routine, int32_t IFLAG, std::span<const int32_t> INFO,
                    int32_t present1, std::string_view name1, int32_t present2,
                    std::string_view name2, int32_t needed1, int32_t needed2, Status& st) {
  const bool ma28 = routine == "ma28a";
  // The two shortages of MA28A are tested separately, so one call can print no report, one or two.
  // With present1 100, needed1 150 and present2 and needed2 both 80, only the first is printed.
  if (!ma28 || present1 < needed1) {
    not_enough_memory(st);
    if (st.failed()) return;
    int32_t needed = needed1;
    if (ma28) {
      QXTO1(R"(   (IFLAG returned from MA28A has the value %i.))", "", IFLAG, st);
      if (!st.failed()) one_parameter(name1, present1, needed, st);
    } else {
      // For MA48A the need is INFO(3) in place of needed1, and the closing remark must quote this
      // same number.
      needed = info_word(INFO, 3);
      QXTO1(R"(   (INFO(1) returned from MA48A has the value %i.))", "", info_word(INFO, 1), st);
      if (!st.failed()) two_parameters(name1, name2, needed, st);
    }
    if (!st.failed()) may_not_be_enough(needed, st);
    if (st.failed()) return;
  }
  if (ma28 && present2 < needed2) {
    not_enough_memory(st);
    if (!st.failed()) QXTO1(R"(\n   (IFLAG returned from MA28A has the value %i.))", "", IFLAG, st);
    if (!st.failed()) one_parameter(name2, present2, needed2, st);
    if (!st.failed()) may_not_be_enough(needed2, st);
  }
}

void advice(std::string_view caller, Status& st) {
  if (caller != "kv") return;
  QXTO2(R"(\n  You should edit this KOVRA-generated program to %s)",
        R"(\n   rerun KOVRA and choose Code option CDM to set %s)", "make this change or",
        "the desired values.", 0, 0, st);
  if (st.failed()) return;
  QXTO1(R"(  In either case you must then recompile and relink\n%s)",
        "   the program before running it again.", 0, st);
}

// "E-Must increase " and the names: group A the first name only, group B
// the first name, " and/or " and the second as room allows.
std::string must_increase(std::string_view name1, std::string_view name2, bool both) {
  // The prefix is 16 characters, so 54 characters of the first name fill the 70 the text may have.
  // With two names of 12 characters the result is 16 + 12 + 8 + 12 = 48; a longer second name is
  // cut by the final substr.
  std::string text = "E-Must increase ";
  text += name1.substr(0, 54);
  if (both) {
    text += " and/or ";
    text += name2;
  }
  return text.substr(0, 70);
}

}  // namespace

void manual_reference(std::string_view id, std::string_view old_text, std::string_view routine,
                      Status& st) {
  Status own;
  QXMANREF_MANREFTT(id, old_text, own);
  if (!own.failed()) return;
  st = own;
  PERET(routine);
}

void PLIFLG(std::string_view caller, std::string_view routine, int32_t IFLAG,
            std::span<const int32_t> INFO, char calctp, int32_t present1, std::string_view name1,
            int32_t present2, std::string_view name2, int32_t needed1, int32_t needed2,
            Status& st) {
  const bool ma28a = routine == "ma28a", ma48a = routine == "ma48a", ma48b = routine == "ma48b",
             ma48c = routine == "ma48c";
  // The arguments are checked before the flag, so a routine, calctp or caller outside its list is
  // an error even when the flag is 0.
  if (!ma28a && !ma48a && !ma48b && !ma48c) {
    return fail_internal("E-Unexpected WHICHR", kFlagsTrace, st);
  }
  if (!ma48c) {
    if (calctp != '1' && calctp != 'm') {
      return fail_internal("E-Unexpected CALCTP", kFlagsTrace, st);
    }
    if (caller != "kv" && caller != "zx" && caller != "pl")
      return fail_internal("E-Unexpected CALLER", kFlagsTrace, st);
  }
  const int32_t info1 = info_word(INFO, 1);
  // MA28A is judged by IFLAG and the MA48 routines by INFO(1). A caller may fill both, as
  // factorise_lhs does; the one that does not belong to the routine is ignored here.
  const int32_t flag = ma28a ? IFLAG : info1;
  if (flag == 0) return;

  // True when a message could not be written. It also calls PERET for the trace, so it is used
  // once, after a group of writes.
  auto failed = [&] {
    if (!st.failed()) return false;
    PERET(kFlagsTrace);
    return true;
  };
  auto fail_with = [&](std::string_view text) { fail_traced(text, kFlagsTrace, st); };

  if ((ma28a && IFLAG == -1) || (ma48a && info1 == -4)) {
    QXTO(R"(\n  \%\% Left-hand-side matrix is STRUCTURALLY singular.)", st);
    if (!st.failed())
      QXTO1(R"(   This indicates that either the exogenous/endogenous %s)", "split is not", 0, st);
    if (!st.failed())
      QXTO1(R"(    appropriate or else there is an error in %s)", "the model implementation.", 0,
            st);
    if (!st.failed() && ma48a) QXTO1(R"(   (Structural rank is %i.))", "", info_word(INFO, 10), st);
    if (failed()) return;
    // Set only after the messages went out: a failed write returns above with the singular flag
    // unchanged.
    kvsin1().word1 = 1;
    return fail_with("E-LHS structurally singular");
  }
  if ((ma28a && IFLAG == -2) || ((ma48a || ma48b) && info1 == 2)) {
    QXTO(R"(\n  \%\% Left-hand-side matrix is NUMERICALLY singular.)", st);
    if (!st.failed() && !ma28a)
      QXTO1(R"(  (Numerical rank seems to be %i.))", "", info_word(INFO, 5), st);
    if (failed()) return;
    kvsin1().word1 = 1;
    return fail_with("E-LHS numerically singular");
  }
  // INFO(1) = -3 falls in group A from MA48B and in group B from MA48A, so the routine must be
  // tested along with the number. The group also decides the status text: A names one parameter, B
  // names both, even when only one of them was short.
  const bool group_a = (ma28a && IFLAG == -5) || (ma48b && info1 == -3);
  const bool group_b =
      (ma28a && (IFLAG == -3 || IFLAG == -4 || IFLAG == -6)) || (ma48a && info1 == -3);
  if (group_a || group_b) {
    if (group_a)
      memory_group_a(routine, IFLAG, INFO, calctp, present1, name1, name2, needed1, st);
    else
      memory_group_b(routine, IFLAG, INFO, present1, name1, present2, name2, needed1, needed2, st);
    if (!st.failed()) advice(caller, st);
    if (failed()) return;
    return fail_with(must_increase(name1, name2, group_b));
  }
  if (ma28a) {
    QXTO1(R"(\n  After call to MA28A, IFLAG = %i.)", "", IFLAG, st);
    if (failed()) return;
    return fail_with("E--Problem detected in MA28A");
  }
  // INFO(1) = 4 from MA48A is only noted: no error is set, so st changes only if the write fails.
  // This test must stay ahead of the general one below, which would turn the same value into an
  // error.
  if (ma48a && info1 == 4) {
    QXTO1(R"(  [After call to %t, INFO(1) = %i.])", routine, info1, st);
    failed();
    return;
  }
  if (ma48a || ma48b) {
    QXTO1(R"(\n  After call to %t, INFO(1) = %i.)", routine, info1, st);
    if (failed()) return;
    return fail_with("E--Problem detected in MA48A/MA48B");
  }
  // Only MA48C reaches this point. Its -8 ends in a warning status, while the other non-zero
  // values fall through to the error at the end.
  if (info1 == -8) {
    QXTO2(R"(\n \%\%WARNING. Iterative refinement in MA48C %s)",
          R"(\n   The LHS matrix may be very ill-conditioned.)", "has not converged.", "", 0, 0,
          st);
    if (failed()) return;
    QXWRN("in", 1);
    st.set("W-Iterative refinement in MA48C did not converge");
    return;
  }
  QXTO1(R"(\n  After call to MA48C, INFO(1) = %i.)", "", info1, st);
  if (failed()) return;
  fail_with("E--Problem detected in MA48C");
}

}  // namespace morvick
