// Standard failure reports, coded checks, the warning counter and the
// case-blind comparison.
#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// I/O values that mean "already allocated" and "not allocated" under each
// compiler code; 0 means none.
struct AllocationCodes {
  std::string_view code;
  int32_t already_allocated;
  int32_t not_allocated;
};

// A 0 in the first column means that code has no value for a repeated allocation, so such a
// failure is reported as lack of memory.
constexpr AllocationCodes kAllocationCodes[] = {
    {"MORVIK", 1001, 1003}, {"FXMRK2", 151, 153}, {"FXMRK3", 151, 153},
    {"VARMRK", 165, 166},   {"FXMRK4", 0, 1},     {"FXMRK5", 0, 1},
};

// Answers null for a code not in the table; the caller then reports a plain failure. The pointer
// refers to a constant table and stays valid.
const AllocationCodes* allocation_codes(std::string_view code) {
  for (const AllocationCodes& c : kAllocationCodes)
    if (fequal(c.code, code)) return &c;
  return nullptr;
}

// The shared shape of QXAERR and QXDERR.
void report_memory_failure(int32_t iostat, bool allocating, Status& st) {
  const std::string_view name = allocating ? "QXAERR" : "QXDERR";
  std::string code(6, ' ');
  QXCCMP(code, st);
  if (trace_failed(st, name)) return;
  const AllocationCodes* known = allocation_codes(code);
  // The value looked up depends on the direction. Under "MORVIK", 1001 counts as misuse when
  // allocating but as an ordinary error when deallocating, where 1003 is the misuse value.
  const int32_t special =
      known == nullptr ? 0 : (allocating ? known->already_allocated : known->not_allocated);
  // The test against 0 keeps an absent table value from matching an I/O value of 0.
  const bool misuse = special != 0 && iostat == special;
  if (allocating) {
    QXTO(misuse ? R"(\n \%\% Trying to allocate something already allocated.)"
                : R"(\n \%\% Unable to allocate sufficient memory.)",
         st);
  } else {
    QXTO(misuse ? R"(\n \%\% Trying to deallocate something not allocated.)"
                : R"(\n \%\% Error deallocating memory.)",
         st);
  }
  if (trace_failed(st, name)) return;
  QXTO1(R"( (IOSTAT value is %i.))", "", iostat, st);
  if (trace_failed(st, name)) return;
  QXTIOS(iostat);
  // Misuse is an internal error, with banner and trace. A plain failure only sets the status, and
  // no trace is written here.
  if (misuse) {
    fail_internal(allocating ? "E-Trying to allocate something already allocated"
                             : "E-Trying to deallocate something not allocated",
                  name, st);
    return;
  }
  st.set(allocating ? "E-Insufficient memory" : "E-Deallocation error");
}

// A coded check whose code does not begin with "E" is itself misused: a
// warning, one more warning counted and "E" in character 1 of the status.
// TSTLEI marks the status even when the warning could not be written.
void misused_check(std::string_view routine, std::string_view code, bool mark_always,
                   Status& st) {
  QXTO2(R"( \%\%WARNING in subroutine '%t')", R"(\n  ERRVAL is \b'%t'.)", routine, code, 0, 0,
        st);
  // Taken before the "E" is stored below, because that mark would hide whether the message itself
  // was written.
  const bool unwritten = st.failed();
  // Without mark_always, a failed write ends here: the status of that write stands and the warning
  // is not counted.
  if (unwritten && !mark_always) {
    PERET(routine);
    return;
  }
  st.at(1) = 'E';
  QXWRN("in", 1);
  if (unwritten) PERET(routine);
}

// The end of a failed check: the status from the code, the banner and the
// trace.
void failed_check(std::string_view code, std::string_view routine, Status& st) {
  // The status is set first because the trace at the end shows it.
  DCDEV(code, st);
  QXPGER(0);
  PERETM(routine, st);
}

// An empty code counts as misuse too, and is tested first so that character 0 is not read from an
// empty text.
bool is_error_code(std::string_view code) { return !code.empty() && code[0] == 'E'; }

}  // namespace

void QXAERR(int32_t iostat, Status& st) { report_memory_failure(iostat, true, st); }

void QXDERR(int32_t iostat, Status& st) { report_memory_failure(iostat, false, st); }

void QXRERR(int32_t unit, int32_t iostat, Status& st) {
  // With a separate status for the message, a failure to write it cannot replace the read error
  // set at the end.
  Status mine;
  QXTO2(R"(\n  **STOP since error during read from unit number %i.)",
        R"(\n     (IOSTAT value is %i.))", "", "", unit, iostat, mine);
  QXTUN(unit);
  QXTIOS(iostat);
  st.set("E-Read error");
}

void QXWERR(int32_t unit, int32_t iostat, Status& st) {
  QXSWER(true);
  // A later flush, rewind or close of the unit meets the same failure: it
  // is named here once.
  io::note_failed_write_told(unit);
  Status mine;
  // The values fill the two templates in order: unit goes to the first %i, iostat to the second,
  // and the disk question to %s.
  QXTO2(R"(\n  ** ERROR during write to unit number %i.)",
        R"(\n     (IOSTAT value is %i.) \n%s\n)", " Is the disk full?", "", unit, iostat, mine);
  QXTUN(unit);
  QXTIOS(iostat);
  st.set("E-WRITE ERROR");
}

void QXEOFE(int32_t unit, Status& st) {
  Status mine;
  QXTO2(R"(\n  **STOP since end of file reached during)",
        R"(\n    a read statement from unit number %i.)", "", "", unit, 0, mine);
  QXTUN(unit);
  st.set("E--END OF FILE DURING READ");
}

void report_read(int32_t unit, int32_t iostat, Status& st) {
  // The end of the file is told apart by its I/O value alone, and its report does not show that
  // value.
  if (iostat == io::kEndOfFile) {
    QXEOFE(unit, st);
  } else {
    QXRERR(unit, iostat, st);
  }
}

void QXIWER(int32_t iostat, Status& st) {
  Status mine;
  QXTO2(R"(\n  ** ERROR during internal write.)", R"(\n     (IOSTAT value is %i.))", "", "",
        iostat, 0, mine);
  QXTIOS(iostat);
  st.set("E-Internal write error");
}

void QXEFER(int32_t unit, int32_t iostat, Status& st) {
  Status mine;
  QXTO2(R"(\n  **STOP since error putting ENDFILE record on %s %i.)",
        R"(\n     (IOSTAT value is %i.))", "unit number", "", unit, iostat, mine);
  QXTIOS(iostat);
  // Unlike the read and write reports, this one keeps a failure already in the status.
  if (!st.failed()) st.set("E-ENDFILE error");
}

void TSTEQI(int32_t a, int32_t b, std::string_view code, Status& st) {
  // The code is judged before the values, so a bad code gives its warning even when a equals b,
  // and the values are then not compared.
  if (!is_error_code(code)) return misused_check("TSTEQI", code, false, st);
  if (a == b) return;
  QXTO2(R"(\n \%\% Two unequal integers should have been equal.)",
        R"(\n  Their values are %i and %i.\n)", "", "", a, b, st);
  if (trace_failed(st, "TSTEQI")) return;
  failed_check(code, "TSTEQI", st);
}

void TSTLEI(int32_t a, int32_t b, std::string_view code, Status& st) {
  // Passing true makes the status begin with "E" and the warning count rise even if the message
  // could not be written.
  if (!is_error_code(code)) return misused_check("TSTLEI", code, true, st);
  if (a <= b) return;
  QXTO2(R"(\n \%\% One integer with value %i)", R"(\b  should not have been greater than %i.\n)",
        "", "", a, b, st);
  if (trace_failed(st, "TSTLEI")) return;
  failed_check(code, "TSTLEI", st);
}

void TSTEQC(std::string_view a, std::string_view b, std::string_view code, Status& st) {
  // Unequal lengths only warn. "AB" against "AB" with two trailing blanks leaves the warning
  // status and then passes, since the comparison pads the shorter text.
  if (a.size() != b.size()) {
    QXTO2(R"( \%\%WARNING in subroutine '%t')", R"(\n  Unequal lengths %i and %i.)", "TSTEQC",
          "", static_cast<int32_t>(a.size()), static_cast<int32_t>(b.size()), st);
    if (trace_failed(st, "TSTEQC")) return;
    QXWRN("in", 1);
    st.set("W-Warning in TSTEQC");
  }
  if (!is_error_code(code)) return misused_check("TSTEQC", code, false, st);
  if (fequal(a, b)) return;
  QXTO2(R"(\n \%\% Unequal character variables should have been equal.)",
        R"(\n  Their values are \b'%t' and \b'%t'.\n)", a, b, 0, 0, st);
  if (trace_failed(st, "TSTEQC")) return;
  failed_check(code, "TSTEQC", st);
}

// The length of the code picks the form: "E" stays "E", "E 1" becomes "E- TYPE: 1", and from four
// characters on the rest after the third is the position. The blanks inside the code are carried
// over, which is why no blank follows the colons here. An empty code leaves the status as it was.
void DCDEV(std::string_view code, Status& st) {
  const std::size_t n = code.size();
  if (n == 0) return;
  std::string text(1, code[0]);
  if (n == 1) {
    // the code itself
  } else if (n <= 3) {
    text += "- TYPE:";
    text += code.substr(1);
  } else {
    text += "--TYPE:";
    text += code.substr(1, 2);
    text += "  POSITION:";
    text += code.substr(3);
  }
  st.set(text);
}

void INCPAR(int32_t required, int32_t current, std::string_view name, Status& st) {
  // Equality passes. With 20 required and 15 current, the message gives 15 first and then 20, so
  // the two are passed in the reverse of the parameter order.
  if (current >= required) return;
  QXTO2(R"(\n (Parameter problem with '%t'.))",
        R"(\n (Current value is %i but should be at least %i.)\n)", name, "", current, required,
        st);
  if (trace_failed(st, "INCPAR")) return;
  fail_internal("E-Parameter value problem", "INCPAR", st);
}

void QXNCAL(std::string_view routine, Status& st) {
  QXTO1(R"(\n Subroutine '%t' should not be called in this setting.)", routine, 0, st);
  // If the explanation cannot be written, that failure is traced and the status text below is not
  // set.
  if (trace_failed(st, "QXNCAL")) return;
  fail_internal("E-Routine should not be called", "QXNCAL", st);
}

int32_t QXWRN(std::string_view action, int32_t value) {
  // A reference into the run's records, so a change made here lasts beyond the call.
  int32_t& count = qxruni(run_integer::warning_count);
  if (fequal(action, "st")) {
    count = value;
  } else if (fequal(action, "in")) {
    // Adding as unsigned makes an overflow wrap round instead of being undefined: the largest
    // count plus 1 becomes the most negative one.
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(value));
  } else if (fequal(action, "hm")) {
    return count;
  }
  return value;
}

void ICCHEQ(std::string_view a, std::string_view b, bool& equal, Status& st) {
  // Set first, so each early return below answers false. Two empty texts skip the loop and are
  // equal.
  equal = false;
  if (a.size() != b.size()) return;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char swapped;
    // Swapping one side is enough for both directions: 'a' against 'A' and 'A' against 'a' each
    // match after one swap. The first pair that still differs ends the comparison.
    CHCS1(a[i], swapped, st);
    if (swapped != b[i]) return;
  }
  equal = true;
}

}  // namespace morvick
