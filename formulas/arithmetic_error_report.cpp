/*
 * Prints the report of one arithmetic error and leaves the caller a fatal status that names it.
 * The error's texts come from a table keyed by the error code, its numbers from the
 * arithmetic-error record. The failing statement is read back from its file, checked token by
 * token, walked again to find the operands that failed, and printed. Then the values of the
 * coefficients and variables it uses go to the Assert Fail file. Steps run in a fixed order on one
 * object and share the statement's records, the list of objects to write and the caller's status;
 * the first step to answer false ends the report with that status.
 */
#include "formulas/arithmetic_error_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/chunk_records.h"
#include "formulas/arithmetic_error_record.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/expression_text.h"
#include "formulas/expression_walker.h"
#include "formulas/resolving_reader.h"
#include "formulas/token_reader.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "statements/value_writers.h"
#include "tables/components.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/statement_file.h"

namespace morvick {

namespace {

constexpr std::string_view kReportName = "KVIER";
// The Assert Fail file's headers are "0001" to "9999".
constexpr int32_t kLastHeader = 9999;

// One row of the table of error codes.
struct ErrorKind {
  // The error code handed to KVIER. Codes that differ only in their tens digit, such as 12 and 22,
  // share one text, apart from 14 and 24.
  int32_t ier;
  const char* description;  // template of the description lines
  const char* described;    // its %s text, or nullptr
  const char* status;
  const char* value_line;   // nullptr when there is none
  int values;               // 1: ErrorRVal1, 2: ErrorRVal2, 3: both
};

// Passed as the second template after the description, so the lines on the statement and indices
// that follow read as the place of the first error.
constexpr const char* kFirst = R"(\n    This occurred first when:\n)";

// Looks the code up by a linear scan; nullptr means a code outside the table, which the report
// treats as an internal error. The array size must equal the number of rows: spare rows would be
// zero-filled and would match code 0 with null texts.
const ErrorKind* error_kind(int32_t ier) {
  static const std::array<ErrorKind, 17> kinds{{
      {2, R"(\n    Division by zero when this is not allowed.)", nullptr, "E-Division by zero",
       "    numerator=%r", 1},
      {3, R"(\n    Division of zero by zero when this is not allowed.)", nullptr,
       "E-Unexpected division of zero by zero", nullptr, 0},
      {4, R"(\n    Division of a nonzero by zero when this is not allowed.)", nullptr,
       "E-Unexpected division of nonzero by zero", "    nonzero numerator=%r", 1},
      {11, R"(\n    Zero raised to the power zero.)", nullptr, "E-Zero raised to power zero",
       nullptr, 0},
      {21, R"(\n    Zero raised to the power zero.)", nullptr, "E-Zero raised to power zero",
       nullptr, 0},
      {12, R"(\n    Zero raised to a negative power.)", nullptr, "E-Zero raised to negative power",
       "    power = %r", 2},
      {22, R"(\n    Zero raised to a negative power.)", nullptr, "E-Zero raised to negative power",
       "    power = %r", 2},
      {13, R"(\n    Negative number raised to the power zero.)", nullptr,
       "E-Negative number raised to power zero", "    negative number = %r", 1},
      {23, R"(\n    Negative number raised to the power zero.)", nullptr,
       "E-Negative number raised to power zero", "    negative number = %r", 1},
      {14, R"(\n    Negative number raised to %s.)", "non-integer power",
       "E-Negative raised to non-integer power", "    negative = %r, non-integer power= %r", 3},
      {24, R"(\n    Integer raised to negative power %s.)", "in an integer expression",
       "E-integer raised to negative power in int expression",
       "    integer = %r, negative power = %r", 3},
      {31, R"(\n    Attempt to take square root %s.)", "of a negative number",
       "E-square root of a negative number", "    value of square root argument is %r", 1},
      {32, R"(\n    Attempt to take LOGE %s.)", "of zero or of a negative number",
       "E-loge of zero or of a negative number", "    value of LOGE argument is %r", 1},
      {33, R"(\n    Attempt to take LOG10 %s.)", "of zero or of a negative number",
       "E-log10 of zero or of a negative number", "    value of LOG10 argument is %r", 1},
      {34, R"(\n    Attempt to take LOGNORMAL %s.)", "of zero or of a negative number",
       "E-LOGNORMAL of zero or of a negative number", "    value of LOGNORMAL argument is %r",
       1},
      {35, R"(\n    Attempt to take CUMLOGNORMAL %s.)", "of zero or of a negative number",
       "E-CUMLOGNORMAL of zero or of a negative number",
       "    value of CUMLOGNORMAL argument is %r", 1},
      {-1, nullptr, nullptr, nullptr, nullptr, 0},
  }};
  for (const ErrorKind& k : kinds)
    if (k.ier == ier) return &k;
  return nullptr;
}

// The walker's search kind of an error code; empty for a code outside the
// table.
std::string_view search_kind(int32_t ier) {
  // Keep these cases in step with the error table. A code that has texts there but no kind here
  // prints its description and then stops in replay with "Unexpected ier".
  switch (ier) {
    case 2: case 3: case 4: return "divz";
    case 11: case 12: case 13: case 14: case 21: case 22: case 23: case 24: return "power";
    case 31: return "sqrt";
    case 32: return "loge";
    case 33: return "log10";
    case 34: return "logn";
    case 35: return "clogn";
    default: return {};
  }
}

// Drops trailing blanks only; an all-blank text gives an empty view. The result points into the
// argument, so it must not outlive it.
std::string_view trimmed(std::string_view t) {
  const std::size_t e = t.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view{} : t.substr(0, e + 1);
}

// The report of one call.  Every step answers false once the report has
// ended (its status and trace written).
class Report {
 public:
  // Holds the caller's status by reference: whatever a step leaves in it when the report ends
  // early is what the caller gets.
  Report(int32_t ier, int32_t key, Status& st) : ier_(ier), key_(key), st_(st) {}
  void run();

 private:
  // Answers false in every case, so that a step can end the report with "return internal(...)".
  bool internal(std::string_view text) {
    fail_internal(text, kReportName, st_);
    return false;
  }
  // A called operation or message writer left a fatal status.
  bool ok() {
    // Call this after each operation that takes st_, before using its results. On failure it adds
    // this routine to the trace, so a step that gets false only has to pass it on.
    if (!st_.failed()) return true;
    PERET(kReportName);
    return false;
  }
  bool message(std::string_view tmpl) {
    QXTO(tmpl, st_);
    return ok();
  }
  bool message1(std::string_view tmpl, std::string_view text, int32_t i = 0) {
    QXTO1(tmpl, text, i, st_);
    return ok();
  }
  // Both action texts go into one template, the first for what was being done and the second for
  // where. The "\x" fills the unused second template.
  bool actions(std::string_view tmpl) {
    const ARITHERROR& a = aritherror();
    QXTO2(tmpl, R"(\x)", a.CurrentAction, a.CurrentAction2, 0, 0, st_);
    return ok();
  }

  bool opening();
  bool describe_error();
  bool active_indices();
  bool read_statement();
  bool records_decode();
  bool replay();
  bool print_records(TextArrayView rec, int32_t first, int32_t last) {
    KRCNDM2("kvzx", 0, rec, first, last, "TER", 0, model_expression_names(), st_);
    return ok();
  }
  bool mark_right_hand_side();
  bool update_entries(bool& any);
  bool write_values();
  bool trailer();

  int32_t ier_;
  int32_t key_;
  Status& st_;
  // "kv" in the generated program, "zx" when the solver interprets the statements; KVWCVV is told
  // which one is asking for the values.
  std::string caller_;
  // The status the report will end with. It is kept apart from st_ until the last step, because an
  // error status in st_ would make the next ok() stop the report.
  Status report_status_;
  int32_t n_ = 0;
  // The statement's n_ token records, four characters each. This copy stays as read while the
  // walker works on VESK, so the whole statement can still be printed and scanned afterwards.
  TextArray tmp_vesk_;
  // Objects whose values are to be written, coefficients and variables told apart by sign: 5 is
  // coefficient 5, -5 is variable 5, and 0 is not valid.
  std::vector<int32_t> coefvar_;
};

// Codes above -100 start a report of their own with a heading; -100 and -120 add to an error
// already described, so they print only where it occurred. For -120 only the first action text is
// used.
bool Report::opening() {
  if (ier_ > -100) {
    QXTO1(R"(\n    Arithmetic error report\n%t)", "    -----------------------", 0, st_);
    if (!ok()) return false;
    return actions(R"(\n \%\% Error doing %t,\n    %t.)");
  }
  if (ier_ == -120) {
    return message1(R"(\n   This occurred while completing %t.)", aritherror().CurrentAction);
  }
  return actions(R"(\n   This occurred doing %t,\n    %t.)");
}

bool Report::describe_error() {
  if (ier_ == -100 || ier_ == -120) {
    report_status_.set("E-Arithmetic error");
    return true;
  }
  // Codes of -100 and -120 have returned by now, so any other code must be in the table. The 12
  // blanks below hold the longest 32-bit integer, 11 characters with its sign.
  const ErrorKind* k = error_kind(ier_);
  if (k == nullptr) {
    std::string digits(12, ' ');
    int32_t used = 0;
    QXAITC(ier_, digits, used, st_);
    if (!ok()) return false;
    return internal("E-Unexpected IER=" + digits.substr(0, static_cast<std::size_t>(used)));
  }
  const ARITHERROR& a = aritherror();
  QXTOG('t', 0, k->description, kFirst, R"(\x)", k->described ? k->described : " ", " ", " ", 0,
        0, 0.0F, 0.0F, st_);
  if (!ok()) return false;
  report_status_.set(k->status);
  if (k->value_line == nullptr) return true;
  // The first %r gets r1 and the second, if there is one, ErrorRVal2. For code 12 (values 2) with
  // power -2, r1 is -2 and the line reads "power = -2"; for code 14 (values 3) r1 is the negative
  // number and the second value is the power.
  const float r1 = k->values == 2 ? a.ErrorRVal2 : a.ErrorRVal1;
  QXTOG('t', 0, k->value_line, R"(\x)", R"(\x)", " ", " ", " ", 0, 0, r1, a.ErrorRVal2, st_);
  return ok();
}

// Prints how many indices were active, then the name, set and element of each. With a count of 0
// it prints nothing and answers true.
bool Report::active_indices() {
  const ARITHERROR& a = aritherror();
  const int32_t count = a.NumActiveInd;
  if (count == 1) {
    if (!message("    (There is 1 active index)")) return false;
  } else if (count > 1) {
    QXTO1("    (There are %i active indices)", " ", count, st_);
    if (!ok()) return false;
  }
  // The record's arrays have kMaxRecordedIndices places, so a larger count must stop here, before
  // the loop reads past their end.
  if (count > kMaxRecordedIndices) return internal("E-Unexpected NumActiveInd");
  const SetTableView set_table = model_set_view();
  for (int32_t n = 0; n < count; ++n) {
    const int32_t set = a.ErrorIndSetNo[static_cast<std::size_t>(n)];
    const int32_t element = a.ErrorIndVal[static_cast<std::size_t>(n)];
    std::string name(80, ' ');
    int32_t len = 0;
    const std::array<int32_t, 1> positions{element};
    const std::array<int32_t, 1> sets{set};
    // Turns the element's position within its set into its name, with len as the length used. A
    // length of 0 still prints one character of the blank-filled name.
    QXATC2(1, 1, positions, sets, set_table, ",", false, name, len, st_);
    if (!ok()) return false;
    if (set < 1 || static_cast<std::size_t>(set) > set_table.names.size())
      return internal("E-Unexpected set number");
    QXTOG('t', 0, R"(    index "%t" from set "%t", value "%t" (element %i))", R"(\x)", R"(\x)",
          a.ErrorIndName[static_cast<std::size_t>(n)], set_table.name(set),
          std::string_view(name).substr(0, static_cast<std::size_t>(std::max(len, 1))), element,
          0, 0.0F, 0.0F, st_);
    if (!ok()) return false;
  }
  return true;
}

bool Report::read_statement() {
  int32_t amount = 0;
  RHMD1V2(key_, true, true, amount, st_);
  if (!ok()) return false;
  // The count comes off the Auxiliary Statement file: a stored statement
  // has at least one token record, each taking 4 bytes of the file.  A count
  // the file cannot hold means the file is damaged.
  int64_t left = 0;
  // A nonzero answer means the bytes left could not be found out, so the count cannot be checked.
  // This must come before the count is used to size the record array.
  if (io::bytes_left(key_, left) != 0) return internal("E-nrec/nrec2 problem");
  // Multiplied in 64 bits: a count of 600,000,000 needs 2,400,000,000 bytes, more than a 32-bit
  // integer holds, and could otherwise pass the test as a negative number.
  if (amount < 1 || static_cast<int64_t>(amount) * 4 > left) {
    fail_statement_damaged(key_, 0, "E-nrec/nrec2 problem", kReportName, st_);
    return false;
  }
  n_ = amount;
  tmp_vesk_.reset(static_cast<std::size_t>(n_), 4);
  std::string work(4, ' ');
  int32_t got = 0;
  RD1C1B(key_, n_, tmp_vesk_.span(), 1, got, "    ", work, st_);
  if (!ok()) return false;
  if (got != n_) return internal("E-nrec/nrec2 problem");
  return true;
}

// Every token of the statement read off the file decodes and resolves
// against the model's tables: a record the reader refuses (an unknown code
// or operator, a bad integer, a token running past the statement, an
// argument naming a set that cannot be one) means the file is damaged, not
// the program.
bool Report::records_decode() {
  // Walks the statement as the printing and the replay will, each token giving the position of the
  // next. Running it first lets a bad record be reported as file damage instead of as an internal
  // error halfway through the report.
  Token tk(6, 80);
  ResolvedToken resolved(50, "DSTMAP declared locally in KRCNDM2");
  const TokenTables tables = model_token_tables();
  for (int32_t pos = 1; pos <= n_;) {
    int32_t next = 0;
    {
      // Covers the read alone: its block ends before the damage is reported below, so that message
      // is not held back.
      ScopedInternalErrorSuppression quiet;
      KRNXT4("kvzx", 0, tmp_vesk_, pos, n_, next, tk, resolved, tables, st_);
    }
    if (st_.failed()) {
      // Copied before the status is cleared, because the text becomes the reason given in the
      // damage message.
      const std::string text(st_.significant());
      st_.clear();
      fail_statement_damaged(key_, 0, text, kReportName, st_);
      return false;
    }
    pos = next;
  }
  return true;
}

// Evaluates nothing: it lets the expression walker reduce the statement again in "check" mode and
// stop at the operation whose number was recorded at the first error. The walker's stack then
// still holds that operation's operands, which are printed as expressions.
bool Report::replay() {
  ARITHERROR& a = aritherror();
  KRSTACK& s = krstack();
  // VESK: the statement in records 1..N, the walker's output above N.
  const int64_t wanted64 = 10 * static_cast<int64_t>(std::max(n_, 1));
  // The test is made in 64 bits because ten times the record count can pass the 32-bit limit that
  // KRAVEK's sizes have.
  if (wanted64 > INT32_MAX) return internal("E-Statement too long to replay");
  const auto wanted = static_cast<int32_t>(wanted64);
  if (!s.VeskGroup::allocated)
    KRAVEK('p', wanted, wanted, st_);
  else if (s.MMVESK < wanted)
    KRAVEK('d', wanted, wanted, st_);
  if (!ok()) return false;
  for (int32_t r = 0; r < n_; ++r)
    s.VESK.assign(static_cast<std::size_t>(r), tmp_vesk_[static_cast<std::size_t>(r)]);
  // One 'k' for each variable, so the walker is given the same mark for all of them. The lower
  // bound of 0 stops a negative count from becoming a huge length.
  const std::string keep(static_cast<std::size_t>(std::max(zxinc1().MMNVC, 0)), 'k');

  ArithmeticErrorSearch search;
  search.on = 1;
  const std::string_view kind = search_kind(ier_);
  if (kind.empty()) return internal("E-Unexpected ier");
  search.kind = std::string(kind);
  // All the counters are handed over, and the kind says which one is the target. For a "divz"
  // error with ErrorDivNo 3, the search is for the third division in the walker's order, not the
  // third in the printed text.
  search.div_no = a.ErrorDivNo;
  search.power_no = a.ErrorPowerNo;
  search.log10_no = a.ErrorLog10No;
  search.loge_no = a.ErrorLogeNo;
  search.sqrt_no = a.ErrorSqrtNo;
  search.lognormal_no = a.ErrorLogNormalNo;
  search.cumlognormal_no = a.ErrorCumLogNormalNo;
  // Statements of kinds "as" and "st" are walked as "fm"; the other kinds go to the walker under
  // their own name.
  const std::string type =
      fequal(a.currentIGTP, "as") || fequal(a.currentIGTP, "st") ? "fm" : a.currentIGTP;
  int32_t stop = 0, start = 0, end = 0, nquant = 0;
  // The walker gets a status of its own, so that its failure does not end the report through st_.
  Status walk;
  {
    // The walker's failure is taken over here: no banner, no exit code 4.
    ScopedInternalErrorSuppression quiet;
    KRRWOV2("kvzx", type, 0, "check", 1, n_, keep, 0, stop, n_, start, end, 1, nquant,
            model_walk_tables(), 0, search, walk);
  }
  // A failed walk costs only the operand details. Clearing found sends control to the "not found"
  // message below, so no half-finished positions are used, and the report goes on to print the
  // statement.
  if (walk.failed()) {
    search.found = 0;
    QXWRN("in", 1);
    st_.set("W-Fatal error from KRRWOV2. Please notify suppliers of this code.");
    QXTO2(R"(\n  \%\%INFORMATION. Suppressing the fatal error in %t)",
          R"(   so that can continue with this error report.\n)", "KRRWOV2", " ", 0, 0, st_);
    if (!ok()) return false;
  }
  // The operands lie at the top of the stack, the right one last. With error_top 20, 3 right and 4
  // left records, the left operand is records 14 to 17 and the right one 18 to 20. A function has
  // just one argument, printed from the right-hand records.
  if (search.found == 1) {
    const int32_t e = search.error_top;
    const int32_t r = search.right_records;
    const int32_t l = search.left_records;
    if (e - r - l < 0 || e > s.MMVESK) return internal("E-Unexpected operand records");
    const bool divz = kind == "divz";
    const bool power = kind == "power";
    if (divz || power) {
      if (!message(divz ? R"(\n    Expression for numerator is:\n)"
                        : R"(\n    Expression for value being raised to power is:\n)"))
        return false;
      if (!print_records(s.VESK, e - r - l + 1, e - r)) return false;
    }
    if (!message(divz    ? R"(\n    Expression for the denominator is:\n)"
                 : power ? R"(\n    Expression for the power is:\n)"
                         : R"(\n    Expression for the function argument is:\n)"))
      return false;
    return print_records(s.VESK, e - r + 1, e);
  }
  if (!message(" [Extra info about the error not found in KRRWOV2]")) return false;
  // With debug switch 45 on, the number searched for is printed too. The kind is one of the seven
  // below, since an empty one has already returned, so tmpl is set when it is used.
  if (debg(45) == 0) return true;
  const char* tmpl = nullptr;
  int32_t target = 0;
  if (kind == "divz") tmpl = " [ErrorDivNo=%i]", target = a.ErrorDivNo;
  if (kind == "power") tmpl = " [ErrorPowerNo=%i]", target = a.ErrorPowerNo;
  if (kind == "sqrt") tmpl = " [ErrorSqrtNo=%i]", target = a.ErrorSqrtNo;
  if (kind == "loge") tmpl = " [ErrorLogeNo=%i]", target = a.ErrorLogeNo;
  if (kind == "log10") tmpl = " [ErrorLog10No=%i]", target = a.ErrorLog10No;
  if (kind == "logn") tmpl = " [ErrorLogNormalNo=%i]", target = a.ErrorLogNormalNo;
  if (kind == "clogn") tmpl = " [ErrorCumLogNormalNo=%i]", target = a.ErrorCumLogNormalNo;
  return message1(tmpl, " ", target);
}

// Lists the coefficients and variables the expression uses. Only the part after ":=" is scanned,
// so the object being assigned is listed only if it also appears there. An "sm" statement has no
// assignment to look for: it is scanned from record 1, and for coefficients only.
bool Report::mark_right_hand_side() {
  const ZXINC1& z1 = zxinc1();
  const bool sm = fequal(aritherror().currentIGTP, "sm");
  int32_t first = 1;
  if (!sm) {
    Token tk(6, 24);
    bool found = false;
    for (int32_t pos = 1; pos <= n_;) {
      int32_t next = 0;
      KRNXPT(0, tmp_vesk_, pos, n_, next, tk, st_);
      if (!ok()) return false;
      if (tk.tktp == "op" && fequal(tk.tkcha, ":=")) {
        first = next;
        found = true;
        break;
      }
      pos = next;
    }
    if (!found) return internal("E-Did not find assignment operator");
  }
  // One flag for each coefficient and variable, at its number less one. Both coefficient scans
  // mark the same flags, so an object used several times is listed once.
  std::vector<char> cs(static_cast<std::size_t>(std::max(z1.MMNCS, 0)), 'n');
  std::vector<char> vc(static_cast<std::size_t>(std::max(z1.MMNVC, 0)), 'n');
  KRTOIX(0, tmp_vesk_, first, n_, "rv", 'y', cs, st_);
  if (!ok()) return false;
  KRTOIX(0, tmp_vesk_, first, n_, "mp", 'y', cs, st_);
  if (!ok()) return false;
  if (!sm) {
    KRTOIX(0, tmp_vesk_, first, n_, "vv", 'y', vc, st_);
    if (!ok()) return false;
  }
  // Coefficients come first, then variables, each in rising order, which is also the order of
  // their headers in the file. A mark at index 4 of cs gives 5; one at index 2 of vc gives -3.
  for (std::size_t c = 0; c < cs.size(); ++c)
    if (cs[c] == 'y') coefvar_.push_back(static_cast<int32_t>(c + 1));
  for (std::size_t v = 0; v < vc.size(); ++v)
    if (vc[v] == 'y') coefvar_.push_back(-static_cast<int32_t>(v + 1));
  return true;
}

// For code -120 the objects come from the update tables, not from a statement. UDCVI holds the
// entries of all updates end to end, and UDNCVI says how many belong to each. With counts 2, 3 and
// 1, the second update's entries start at offset 2 and fill indices 2 to 4.
bool Report::update_entries(bool& any) {
  const ZXINC1& z1 = zxinc1();
  const auto updates = static_cast<std::size_t>(std::max(z1.MMNUD, 0));
  if (updates > z1.UDLSCN.size() || updates > z1.UDNCVI.size())
    return internal("E-UDCVISkip problem");
  // The first pass adds up the entries of the updates stored under this key. A total of 0 lets run
  // skip the writing; otherwise it is the ceiling for the list built below.
  int64_t count = 0;
  for (std::size_t u = 0; u < updates; ++u)
    if (z1.UDLSCN[u] == key_) count += z1.UDNCVI[u];
  any = count > 0;
  if (!any) return true;
  // The usable length is the smaller of the array's real size and its recorded one, so neither can
  // lead to a read past the end.
  const auto items = static_cast<int64_t>(std::min<std::size_t>(
      z1.UDCVI.size(), static_cast<std::size_t>(std::max(z1.DUDCVI, 0))));
  int64_t o = 0;
  for (std::size_t u = 0; u < updates; ++u) {
    const int32_t k = z1.UDNCVI[u];
    if (z1.UDLSCN[u] == key_ && k > 0) {
      if (o + k > items) return internal("E-UDCVISkip problem");
      for (int32_t i = 1; i <= k; ++i) {
        const int32_t entry = z1.UDCVI[static_cast<std::size_t>(o + i - 1)];
        // An object named by more than one update is written once, at its first place.
        if (std::find(coefvar_.begin(), coefvar_.end(), entry) != coefvar_.end()) continue;
        if (static_cast<int64_t>(coefvar_.size()) >= count)
          return internal("E-NumCoefVar problem");
        coefvar_.push_back(entry);
      }
    }
    // The offset moves on for updates of other keys too; without that, the entries of later
    // updates would be taken from the wrong place. A negative count that takes it below zero is
    // caught by the next test.
    o += k;
    if (o > items || o < 0) return internal("E-UDCVISkip problem");
  }
  return true;
}

// Writes one array to the Assert Fail file for each listed object, under the next free header
// number, then tells the user which headers were used. The counter lives in the shared record, so
// numbering goes on from what was written before.
bool Report::write_values() {
  KVBAS1& b = kvbas1();
  const ZXINC1& z1 = zxinc1();
  bool sorry = false;
  bool coefficients = false, variables = false;
  int32_t first = 0, last = 0;
  for (const int32_t entry : coefvar_) {
    if (entry == 0) return internal("E-Unexpected ThisCVNO=0");
    std::string name;
    if (entry > 0) {
      if (static_cast<std::size_t>(entry) > z1.CSNAM.size())
        return internal("E-Unexpected ThisCVNO");
      name = std::string(z1.CSNAM[static_cast<std::size_t>(entry - 1)]) + "   ";
    } else {
      // Widened before the sign is changed, because the lowest 32-bit integer has no positive
      // counterpart in 32 bits.
      if (static_cast<std::size_t>(-static_cast<int64_t>(entry)) > z1.VCNAM.size())
        return internal("E-Unexpected ThisCVNO");
      name = std::string(z1.VCNAM[static_cast<std::size_t>(-entry - 1)]);
    }
    // Once header 9999 is used, the first object left out is named in a message and later ones are
    // passed over silently. The report itself goes on, as the values are only an aid.
    if (b.assert_failures >= kLastHeader) {
      if (!sorry) {
        sorry = true;
        if (!message1(R"( [Sorry unable to write values of "%t" - have run out of headers])",
                      name))
          return false;
      }
      continue;
    }
    // Counted up before use: from 36 the next header is 37, written as "0037", and the first
    // header of an empty file is "0001".
    ++b.assert_failures;
    // Room for any int, though the count stops at kLastHeader (4 digits).
    char header[12];
    std::snprintf(header, sizeof header, "%04d", static_cast<int>(b.assert_failures));
    if (first == 0) first = b.assert_failures;
    last = b.assert_failures;
    std::string long_name = "Values of ";
    long_name += trimmed(name);
    // Brings the long name to exactly 70 characters, with blanks added or the end cut off.
    long_name.resize(70, ' ');
    KVWCVV(caller_, entry > 0 ? "cs" : "vc", entry > 0 ? entry : -entry, "har", b.assert_unit,
           header, long_name, false, true, st_);
    if (!ok()) return false;
    (entry > 0 ? coefficients : variables) = true;
  }
  // Nothing was written, either because the list is empty or because the headers had run out, so
  // there is no range to announce.
  if (first == 0) return true;
  const char* word = coefficients && variables ? "Coeff/Variable"
                     : coefficients            ? "Coefficient"
                                               : "Variable";
  char h1[8], h2[8];
  std::snprintf(h1, sizeof h1, "%04d", static_cast<int>(first));
  std::snprintf(h2, sizeof h2, "%04d", static_cast<int>(last));
  // These messages open a square bracket that the file-name message after them closes, so the two
  // must stay together and in this order.
  if (first == last)
    QXTOG('t', 0, R"( [Have written %t values to header "%t")", R"(\x)", R"(\x)", word, h1, " ",
          0, 0, 0.0F, 0.0F, st_);
  else
    QXTOG('t', 0, R"( [Have written %t values to headers "%t" to "%t")", R"(\x)", R"(\x)", word,
          h1, h2, 0, 0, 0.0F, 0.0F, st_);
  if (!ok()) return false;
  return message1(R"(  of file "%t".])", b.assert_name);
}

// Repeats where the error occurred, since the expressions printed in between may have pushed the
// opening lines out of sight. For -120 that is left out.
bool Report::trailer() {
  if (ier_ != -120 && !actions(R"(\n    This occurred doing %t,\n    %t.)")) return false;
  QXMANREF_MANREFTT("qxd9.7.4", "[See section 7.4 of QXD-9.]", st_);
  if (!ok()) return false;
  if (!message(
          R"(\n    If you have a log file search for "Arithmetic error report" to locate the\n    start of the report.)"))
    return false;
  QXTO1(R"(\n    End of arithmetic error report\n%t)", "    ------------------------------", 0,
        st_);
  return ok();
}

// Exactly one of the two program flags must be set; both or neither is an internal error, as the
// caller's name could not be chosen.
void Report::run() {
  const KVBAS1& b = kvbas1();
  if (b.generated_program && !b.interpreting_solver)
    caller_ = "kv";
  else if (!b.generated_program && b.interpreting_solver)
    caller_ = "zx";
  else
    return void(internal("E-Unexpected caller"));
  // Any status the caller brings is dropped here. If an earlier failure stayed in st_, the first
  // ok() would end the report before anything useful was printed.
  st_.clear();
  report_status_.clear();
  if (ier_ == 1) return void(internal("E-Do not expect IER=1 here"));
  if (!opening() || !describe_error()) return;
  if (ier_ > -100 && !active_indices()) return;
  if (ier_ == -120) {
    bool any = false;
    if (!update_entries(any)) return;
    if (any && !write_values()) return;
  } else {
    const std::string_view type = aritherror().currentIGTP;
    const bool known = fequal(type, "fm") || fequal(type, "ud") || fequal(type, "sm") ||
                       fequal(type, "bs") || fequal(type, "as") || fequal(type, "st");
    // Tested before the file is read, because the kind decides below whether the statement is
    // replayed and how its right-hand side is found.
    if (!known) return void(internal("E-Unexpected currentIGTP:" + std::string(type)));
    // The records must be read and found to decode before anything else uses them: the replay, the
    // printing and the scan for objects all work on them.
    if (!read_statement() || !records_decode()) return;
    // The operands are looked for only when this report describes the error itself, so not for
    // -100, and not for "sm" statements, which are just printed whole.
    if (ier_ > -100 && !fequal(type, "sm") && !replay()) return;
    if (!message(R"(\n    Expression being evaluated is:\n)")) return;
    if (!print_records(tmp_vesk_, 1, n_)) return;
    if (!mark_right_hand_side() || !write_values()) return;
  }
  if (!trailer()) return;
  // Done last, when all output has succeeded: the caller now gets the arithmetic error as its
  // failure. An early return skips this and leaves the status of the step that failed.
  st_ = report_status_;
  PERETM(kReportName, st_);
}

}  // namespace

void KVIER(int32_t ier, int32_t key, Status& st) { Report(ier, key, st).run(); }

}  // namespace morvick
