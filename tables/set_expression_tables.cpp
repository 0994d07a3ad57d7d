// The set-expression tables and stacks of unit KVBAS1: operator codes,
// allocation and growth, and the four headers of the auxiliary table file.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

// Keeps the set-expression tables and evaluation stacks of the shared KVBAS1 state: it translates
// operator characters, allocates and grows the arrays, and loads or saves four of them. Allocation
// and growth run through a few local helpers that keep an array, its allocated flag and its Dim*
// value in step. Growth works only on what is already allocated, and loading needs NTermsSetExp
// and NumSetSingleton in place but allocates the other two tables itself. Errors travel in st, so
// functions of several steps test it after each one and stop at the first failure.
constexpr std::size_t kNameWidth12 = 12;

// Operator characters of the codes -1 .. -7.
constexpr std::array<char, 7> kOperators = {'(', ')', 'u', 'i', '+', '-', '\\'};

// Allocates one array of the unit: already allocated is reported as the
// allocators report it; the dimension holds n even when the allocation
// fails.
template <class Array, class Make>
void allocate_one(bool& allocated, int32_t& dim, Array& array, int32_t n, std::string_view trace,
                  Status& st, Make&& make) {
  // The flag decides, not the size of the array. It is set only after the assignment, so when make
  // throws, the array and the flag stay as they were and the call can be repeated.
  if (allocated) return report_already_allocated(trace, st);
  dim = n;
  allocate_or_report(trace, st, [&] {
    array = make(n);
    allocated = true;
  });
}

// The checks of a grow operation; true when the growth may go ahead.
bool growth_allowed(bool allocated, int32_t dim, int32_t n, std::string_view missing,
                    std::string_view trace, Status& st) {
  // The flag is tested before the size because a failed allocation leaves dim at the size asked
  // for. Without this order such a table would be judged by a size it never got.
  if (!allocated) {
    fail_internal(missing, trace, st);
    return false;
  }
  // An equal size is refused too: with dim 100, n = 100 fails and n = 101 passes.
  if (n <= dim) {
    fail_internal("E-Expect to be increasing size", trace, st);
    return false;
  }
  return true;
}

// n zeros.
std::vector<int32_t> zeros(int32_t n) {
  std::vector<int32_t> v;
  make_array(v, n, 0);
  return v;
}

// An array of n entries holding the first `keep` entries of old, the rest
// zero (blank).
std::vector<int32_t> grown(const std::vector<int32_t>& old, int32_t n) {
  std::vector<int32_t> fresh;
  make_array(fresh, n, 0);
  // The amount copied comes from the real vector lengths and not from a Dim* value, so the copy
  // stays inside both arrays.
  std::copy_n(old.begin(), std::min(old.size(), fresh.size()), fresh.begin());
  return fresh;
}
std::vector<char> grown(const std::vector<char>& old, int32_t n) {
  std::vector<char> fresh;
  make_array(fresh, n, ' ');
  std::copy_n(old.begin(), std::min(old.size(), fresh.size()), fresh.begin());
  return fresh;
}
TextArray grown(const TextArray& old, int32_t n) {
  // An array that has no width yet takes 12. Otherwise the old width is kept, because the block
  // copy below needs rows of equal length in both arrays.
  TextArray fresh = make_texts(n, old.width() == 0 ? kNameWidth12 : old.width());
  const std::size_t keep = std::min(old.size(), fresh.size());
  // Copies whole rows in one block: 3 names of width 12 are 36 bytes. With nothing to keep, memcpy
  // is not called, since its pointers must be valid even for zero bytes.
  if (keep > 0) std::memcpy(fresh.data(), old.data(), keep * fresh.width());
  return fresh;
}

template <class Array>
void grow_one(bool allocated, int32_t& dim, Array& array, int32_t n, std::string_view missing,
              std::string_view trace, Status& st) {
  if (!growth_allowed(allocated, dim, n, missing, trace, st)) return;
  allocate_or_report(trace, st, [&] {
    // The larger array is complete before the table is touched. If building it throws, the old
    // contents and dim remain usable, unlike in allocate_one, where dim changes first.
    Array fresh = grown(array, n);
    array = std::move(fresh);
    dim = n;
  });
}

// A total of table entries, each of which must not be negative (the
// writers of the table file never store one); 64-bit.
bool entries_total(std::span<const int32_t> entries, int32_t count, std::string_view code,
                   int64_t& total, std::string_view trace, Status& st) {
  // The caller must pass a count no larger than the table. A count of zero or less gives total 0
  // and succeeds. After a false return total holds only the sum up to the bad entry and must not
  // be used.
  total = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t v = entries[static_cast<std::size_t>(k)];
    if (v < 0) {
      TSTLEI(0, v, code, st);
      PERET(trace);
      return false;
    }
    total += v;
  }
  return true;
}

// The data of `count` values of `bytes_each` bytes must still lie in the
// file before anything is allocated for them; otherwise the end-of-file
// report the read would meet.
bool file_holds(int32_t unit, int64_t count, int64_t bytes_each, std::string_view trace,
                Status& st) {
  int64_t left = 0;
  const int32_t r = io::bytes_left(unit, left);
  if (r != 0) {
    QXRERR(unit, r, st);
    PERET(trace);
    return false;
  }
  // Dividing the bytes left avoids the overflow that count times bytes_each could meet. With 50
  // bytes left and 12 per name, 50 / 12 is 4, so 4 names pass and 5 are refused.
  if (count <= left / bytes_each) return true;
  QXEOFE(unit, st);
  PERET(trace);
  return false;
}

}  // namespace

// The tables belong to the current context, so functions that call this share one state without
// passing it as an argument.
KVBAS1& kvbas1() { return ctx().part<KVBAS1>(); }

// ---- Operator codes ---------------------------------------------------

int32_t KVBAS1_KVSETOPASINT(char op, Status& st) {
  // The place in kOperators is the code: "(" at index 0 gives -1 and "\" at index 6 gives -7.
  // These codes are stored in SetExpArray and written to the table file, so reordering the
  // characters would change the meaning of stored expressions.
  for (std::size_t k = 0; k < kOperators.size(); ++k)
    if (kOperators[k] == op) return -static_cast<int32_t>(k + 1);
  fail_internal(std::string("E-Unexpected ThisOp:") + op, "KVSETOPASINT", st);
  // 0 is not the code of any operator, so it cannot be mistaken for a valid answer.
  return 0;
}

char KVBAS1_KVSETOPASCHAR(int32_t code, Status& st) {
  // The inverse of KVSETOPASINT: code -3 gives index 2, which is "u". The range test must come
  // first because the index is taken without a further check.
  if (code <= -1 && code >= -7) return kOperators[static_cast<std::size_t>(-code - 1)];
  fail_internal("E-Unexpected ThisOpInt", "KVSETOPASCHAR", st);
  return ' ';
}

bool KVBAS1_KVINTISSETOP(int32_t term, char& op, Status& st) {
  // Terms of -20 and below are singletons and positive terms are set numbers, so both fall through
  // to the false answer with a blank op.
  if (term >= -19 && term <= -1) {
    op = KVBAS1_KVSETOPASCHAR(term, st);
    trace_failed(st, "KVINTISSETOP");
    return true;
  }
  op = ' ';
  return false;
}

// ---- Expression tables ------------------------------------------------

void KVBAS1_KVANTERMSSETEXP(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  allocate_one(b.NTermsSetExp_allocated, b.DimNTermsSetExp, b.NTermsSetExp, n,
               "KVANTERMSSETEXP", st, [](int32_t m) { return zeros(m); });
}

void KVBAS1_KVANUMSETSINGLETON(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  allocate_one(b.NumSetSingleton_allocated, b.DimNumSetSingleton, b.NumSetSingleton, n,
               "KVANUMSETSINGLETON", st, [](int32_t m) { return zeros(m); });
}

// The two tables are allocated one after the other and the first is not released when the second
// fails. A repeated call would then stop at NTermsSetExp as already allocated.
void KVBAS1_KVANTERMNSING(int32_t n, Status& st) {
  KVBAS1_KVANTERMSSETEXP(n, st);
  if (trace_failed(st, "KVANTERMNSING")) return;
  KVBAS1_KVANUMSETSINGLETON(n, st);
  trace_failed(st, "KVANTERMNSING");
}

void KVBAS1_KVASETEXPARRAY(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  allocate_one(b.SetExpArray_allocated, b.DimSetExpArray, b.SetExpArray, n, "KVASETEXPARRAY",
               st, [](int32_t m) { return zeros(m); });
}

void KVBAS1_KVASETSINGLETONARRAY(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  allocate_one(b.SetSingletonArray_allocated, b.DimSetSingletonArray, b.SetSingletonArray, n,
               "KVASETSINGLETONARRAY", st,
               [](int32_t m) { return make_texts(m, kNameWidth12); });
}

void KVBAS1_KVRASETEXPARRAY(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  grow_one(b.SetExpArray_allocated, b.DimSetExpArray, b.SetExpArray, n,
           "E-Expect SetExpArray to be allocated", "KVRASETEXPARRAY", st);
}

void KVBAS1_KVRANTERMSSETEXP(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  grow_one(b.NTermsSetExp_allocated, b.DimNTermsSetExp, b.NTermsSetExp, n,
           "E-Expect NTermsSetExp to be allocated", "KVRANTERMSSETEXP", st);
}

void KVBAS1_KVRASETSINGLETONARRAY(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  grow_one(b.SetSingletonArray_allocated, b.DimSetSingletonArray, b.SetSingletonArray, n,
           "E-Expect SetSingletonArray to be allocated", "KVRASETSINGLETONARRAY", st);
}

void KVBAS1_KVRANUMSETSINGLETON(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  grow_one(b.NumSetSingleton_allocated, b.DimNumSetSingleton, b.NumSetSingleton, n,
           "E-Expect NumSetSingleton to be allocated", "KVRANUMSETSINGLETON", st);
}

// Both tables are indexed by set number and so grow to the same n. If the second growth fails, the
// first table keeps its new size, and a repeated call with the same n is refused as not
// increasing.
void KVBAS1_KVRANTERMNSING(int32_t n, Status& st) {
  KVBAS1_KVRANTERMSSETEXP(n, st);
  if (trace_failed(st, "KVRANTERMNSING")) return;
  KVBAS1_KVRANUMSETSINGLETON(n, st);
  trace_failed(st, "KVRANTERMNSING");
}

// ---- The four headers ---------------------------------------------------

void KVBAS1_KVRDSETEXPINFO(int32_t NUMST, int32_t unit, Status& st) {
  constexpr std::string_view kName = "KVRDSETEXPINFO";
  KVBAS1& b = kvbas1();
  std::string work(4, ' ');
  bool found = false;
  PSFILS(unit, "NTSE", work, found, st);
  if (trace_failed(st, kName)) return;

  if (!found) {  // a table file without set expressions
    // The limit is the shorter of the two real arrays, because the fills below write NUMST entries
    // into both.
    INCPAR(NUMST, static_cast<int32_t>(std::min(b.NTermsSetExp.size(), b.NumSetSingleton.size())),
           "DimNTermsSetExp", st);
    if (trace_failed(st, kName)) return;
    // A negative NUMST becomes an empty fill.
    std::fill_n(b.NTermsSetExp.begin(), std::max(NUMST, 0), 0);
    std::fill_n(b.NumSetSingleton.begin(), std::max(NUMST, 0), 0);
    // One entry is enough when there are no expressions, but the arrays must still count as
    // allocated, or a later growth would be refused.
    KVBAS1_KVASETEXPARRAY(1, st);
    if (trace_failed(st, kName)) return;
    KVBAS1_KVASETSINGLETONARRAY(1, st);
    trace_failed(st, kName);
    return;
  }

  std::string long_name(70, ' ');
  // The counts are read before the terms because their sum is the only measure of how many terms
  // belong to the NUMST sets. Counts 3, 0, 2 call for exactly 5 values at "SXPA".
  GETIMC(unit, "NTSE", b.NTermsSetExp, b.DimNTermsSetExp, 1, NUMST, 1, long_name, st);
  if (trace_failed(st, kName)) return;
  int64_t terms = 0;
  if (!entries_total(b.NTermsSetExp, NUMST, "E 1 110", terms, kName, st)) return;
  // The amount of data at "SXPA" must be that total before anything is
  // allocated for it; the reader explains a mismatch.
  int64_t amount = 0;
  HAHMD1(unit, "SXPA", amount, st);
  if (trace_failed(st, kName)) return;
  if (amount != terms) {
    GETIMC(unit, "SXPA", {}, 0, 1, sat32(terms), 1, long_name, st);
    // This branch must end in failure even if the reader returns without one; otherwise the caller
    // would go on with SetExpArray never allocated.
    if (!st.failed()) fail_traced("E-SIZES DO NOT MATCH", "GETIMC", st);
    PERET(kName);
    return;
  }
  // A total that the rest of the file cannot hold at 4 bytes a term is refused here, before memory
  // is requested for it.
  if (!file_holds(unit, terms, 4, kName, st)) return;
  const auto s = static_cast<int32_t>(terms);
  // A total of 0 still allocates one entry, so the table exists and can grow later.
  KVBAS1_KVASETEXPARRAY(std::max(s, 1), st);
  if (trace_failed(st, kName)) return;
  GETIMC(unit, "SXPA", b.SetExpArray, b.DimSetExpArray, 1, s, 1, long_name, st);
  if (trace_failed(st, kName)) return;

  // The singleton names repeat the pattern of the terms: read the counts, add them up, compare
  // with the amount stored, check the file, allocate, then read.
  GETIMC(unit, "NSSG", b.NumSetSingleton, b.DimNumSetSingleton, 1, NUMST, 1, long_name, st);
  if (trace_failed(st, kName)) return;
  int64_t names = 0;
  if (!entries_total(b.NumSetSingleton, NUMST, "E 1 120", names, kName, st)) return;
  HAHMD1(unit, "SSGA", amount, st);
  if (trace_failed(st, kName)) return;
  if (amount != names) {
    // The destination has no storage, so this call serves only to get the reader's own report of
    // the mismatch. The line after it makes sure that a failure is set.
    GETCVC(unit, "SSGA", TextArraySpan(nullptr, 0, kNameWidth12), 0, 1, sat32(names),
           static_cast<int32_t>(kNameWidth12), long_name, st);
    if (!st.failed()) fail_traced("E-UNEXPECTED NUMBER OF STRINGS", "GETCVC", st);
    PERET(kName);
    return;
  }
  if (!file_holds(unit, names, static_cast<int64_t>(kNameWidth12), kName, st)) return;
  const auto u = static_cast<int32_t>(names);
  KVBAS1_KVASETSINGLETONARRAY(std::max(u, 1), st);
  if (trace_failed(st, kName)) return;
  GETCVC(unit, "SSGA", b.SetSingletonArray, b.DimSetSingletonArray, 1, u,
         static_cast<int32_t>(kNameWidth12), long_name, st);
  trace_failed(st, kName);
}

void KVBAS1_KVWRSETEXPINFO(int32_t NUMST, int32_t unit, Status& st) {
  constexpr std::string_view kName = "KVWRSETEXPINFO";
  const KVBAS1& b = kvbas1();
  PUTIM(unit, "NTSE", b.NTermsSetExp, b.DimNTermsSetExp, 1, NUMST, 1, "NTermsSetExp", st);
  if (trace_failed(st, kName)) return;
  int32_t terms = 0;
  // Adds up the counts of the first NUMST sets to find how many terms are in use.
  INTTOT(b.DimNTermsSetExp, NUMST, b.NTermsSetExp, terms, st);
  if (trace_failed(st, kName)) return;
  // Writes only the terms in use and not the whole allocated array. With a total of 5 in a table
  // of 500 entries, 5 values go out, which is what the reader compares with the sum of the counts.
  PUTIM(unit, "SXPA", b.SetExpArray, b.DimSetExpArray, 1, terms, 1, "SetExpArray", st);
  if (trace_failed(st, kName)) return;
  PUTIM(unit, "NSSG", b.NumSetSingleton, b.DimNumSetSingleton, 1, NUMST, 1, "NumSetSingleton",
        st);
  if (trace_failed(st, kName)) return;
  int32_t names = 0;
  INTTOT(b.DimNumSetSingleton, NUMST, b.NumSetSingleton, names, st);
  if (trace_failed(st, kName)) return;
  PUTCV(unit, "SSGA", b.SetSingletonArray, b.DimSetSingletonArray, 1, names,
        static_cast<int32_t>(kNameWidth12), "SetSingletonArray", st);
  trace_failed(st, kName);
}

// ---- Stacks -----------------------------------------------------------

void KVBAS1_KVASETEXPSTACK(bool minimal, Status& st) {
  constexpr std::string_view kName = "KVASETEXPSTACK";
  KVBAS1& b = kvbas1();
  // One flag stands for all seven stacks, so they are allocated together or not at all.
  if (b.stacks_allocated) return report_already_allocated(kName, st);
  const int32_t operands = minimal ? 2 : 100;
  const int32_t names = minimal ? 2 : 20000;
  const int32_t operators = minimal ? 2 : 100;
  // As in allocate_one, the three sizes are set first and hold the requested values even when the
  // allocation fails.
  b.DimSetExpStack = operands;
  b.DimSetExpEltStack = names;
  b.DimSetExpOpStack = operators;
  allocate_or_report(kName, st, [&] {
    // All seven arrays are built in a temporary and moved over only when complete. If one
    // allocation throws, the shared stacks are unchanged and the flag stays false.
    KVBAS1 fresh;
    make_array(fresh.SetExpSizeStack, operands, 0);
    make_array(fresh.SetExpStartStack, operands, 0);
    make_array(fresh.SetExpStPosStack, operands, 0);
    make_array(fresh.SetExpEndPosStack, operands, 0);
    fresh.SetExpEltStack = make_texts(names, kNameWidth12);
    make_array(fresh.SetExpOpStack, operators, ' ');
    make_array(fresh.SetExpOpPosStack, operators, 0);
    b.SetExpSizeStack = std::move(fresh.SetExpSizeStack);
    b.SetExpStartStack = std::move(fresh.SetExpStartStack);
    b.SetExpStPosStack = std::move(fresh.SetExpStPosStack);
    b.SetExpEndPosStack = std::move(fresh.SetExpEndPosStack);
    b.SetExpEltStack = std::move(fresh.SetExpEltStack);
    b.SetExpOpStack = std::move(fresh.SetExpOpStack);
    b.SetExpOpPosStack = std::move(fresh.SetExpOpPosStack);
    b.stacks_allocated = true;
  });
}

void KVBAS1_KVRASETEXPSTACK(int32_t n, Status& st) {
  constexpr std::string_view kName = "KVRASETEXPSTACK";
  KVBAS1& b = kvbas1();
  if (!growth_allowed(b.stacks_allocated, b.DimSetExpStack, n, "E-Expect already allocated", kName,
                      st))
    return;
  allocate_or_report(kName, st, [&] {
    // The four arrays describe the same operand levels and must keep equal lengths. All copies are
    // therefore made before the first move, so a failure halfway leaves the old set whole.
    std::vector<int32_t> size = grown(b.SetExpSizeStack, n);
    std::vector<int32_t> start = grown(b.SetExpStartStack, n);
    std::vector<int32_t> first = grown(b.SetExpStPosStack, n);
    std::vector<int32_t> last = grown(b.SetExpEndPosStack, n);
    b.SetExpSizeStack = std::move(size);
    b.SetExpStartStack = std::move(start);
    b.SetExpStPosStack = std::move(first);
    b.SetExpEndPosStack = std::move(last);
    b.DimSetExpStack = n;
  });
}

void KVBAS1_KVRASETEXPELTSTACK(int32_t n, Status& st) {
  KVBAS1& b = kvbas1();
  grow_one(b.stacks_allocated, b.DimSetExpEltStack, b.SetExpEltStack, n,
           "E-Expect already allocated", "KVRASETEXPELTSTACK", st);
}

void KVBAS1_KVRASETEXPOPSTACK(int32_t n, Status& st) {
  constexpr std::string_view kName = "KVRASETEXPOPSTACK";
  KVBAS1& b = kvbas1();
  if (!growth_allowed(b.stacks_allocated, b.DimSetExpOpStack, n, "E-Expect already allocated",
                      kName, st))
    return;
  allocate_or_report(kName, st, [&] {
    // An operator and its position share one level, so both copies exist before either array is
    // replaced. New levels hold a blank operator and position 0.
    std::vector<char> ops = grown(b.SetExpOpStack, n);
    std::vector<int32_t> positions = grown(b.SetExpOpPosStack, n);
    b.SetExpOpStack = std::move(ops);
    b.SetExpOpPosStack = std::move(positions);
    b.DimSetExpOpStack = n;
  });
}

}  // namespace morvick
