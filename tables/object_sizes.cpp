// Sizes of coefficients, variables and other objects, the array size
// limit, the levels values kept, and the records of a coefficient on a
// work file.
#include "tables/object_sizes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/size_limits.h"

namespace morvick {

// Gets the limit as text from QXBNFC and has QXCTIP turn it into a number. False means st already
// holds the failure, so the caller returns without using value.
bool largest_integer(std::string_view routine, int32_t& value, Status& st) {
  std::string text(11, ' ');
  int32_t length = 0;
  QXBNFC("max int", text, length, st);
  if (trace_failed(st, routine)) return false;
  bool valid = false;
  QXCTIP(text, valid, value, st);
  if (trace_failed(st, routine)) return false;
  if (!valid) {
    fail_internal("E-Expect integer from max int call", routine, st);
    return false;
  }
  return true;
}

void KVTARSZ(int32_t nargs, std::span<const int32_t> sizes, std::string_view description,
             int32_t& size, Status& st) {
  int32_t max_int = 0;
  if (!largest_integer("KVTARSZ", max_int, st)) return;
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(nargs, 0)), sizes.size());
  // The product twice: wrapped in 32 bits, where a negative partial product
  // shows an overflow, and in floating point, which catches the products
  // that wrap round to a positive value.
  uint32_t wrapped = 1;
  // Stays set once a partial product has bit 31 set: 65536 * 32768 is 2147483648, negative as
  // int32_t. But 65536 * 65536 wraps to 0 and leaves it false, so only the floating-point product
  // shows that overflow.
  bool negative = false;
  double product = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    wrapped *= static_cast<uint32_t>(sizes[k]);
    if (static_cast<int32_t>(wrapped) < 0) negative = true;
    product *= static_cast<double>(sizes[k]);
  }
  // The 1 percent of slack lets no oversized product through. With a max int of 2147483647 and
  // non-negative sizes, a product above the limit but within the slack wraps to a negative value,
  // which the other test catches.
  const double limit = static_cast<double>(1.01f) * static_cast<double>(max_int);
  if (!negative && product <= limit) {
    // Having passed both tests, the wrapped value is the true product for non-negative sizes;
    // without arguments it is the initial 1.
    size = static_cast<int32_t>(wrapped);
    return;
  }
  size = 0;
  QXTO2(R"(\n \%\% It seems that the array for %t has size)",
        R"(\n   larger than %i. At present QUORLAX does not %t.)", description,
        "allow such arrays", max_int, 0, st);
  if (trace_failed(st, "KVTARSZ")) return;
  QXMANREF_MANREFTT("qxd9.4.1.1", "[See section 4.1.1 of QXD-9.]", st);
  if (trace_failed(st, "KVTARSZ")) return;
  fail_traced("E-One array too large", "KVTARSZ", st);
}

namespace {

// The name of an object for the size messages: the kind word and the name,
// blank filled to 80 characters.
std::string described(std::string_view kind, std::string_view name) {
  std::string text(80, ' ');
  fassign(text, std::string(kind) + std::string(name));
  return text;
}

}  // namespace

// Looks up the sizes of n sets listed in set_numbers from the 1-based place first: first 4 and n 2
// read elements 3 and 4 and need a list of at least 5. With n 0 the value of first does not
// matter. On failure some entries of out may already be filled.
bool argument_sizes(int32_t n, int32_t first, std::span<const int32_t> set_numbers,
                    const SetTableView& set_table, std::span<int32_t> out,
                    std::string_view routine, Status& st) {
  // Added in 64 bits, since first + n can pass the 32-bit range before it is tested.
  const int64_t last = int64_t{first} + n - 1;
  bool ok = n >= 0 && static_cast<std::size_t>(n) <= out.size() &&
            (n == 0 || (first >= 1 && last <= static_cast<int64_t>(set_numbers.size())));
  for (int32_t k = 0; ok && k < n; ++k) {
    const int32_t set = set_numbers[static_cast<std::size_t>(first - 1 + k)];
    ok = set >= 1 && static_cast<std::size_t>(set) <= set_table.sizes.size();
    if (ok) out[static_cast<std::size_t>(k)] = set_table.size(set);
  }
  if (!ok) fail_internal("E-Argument set out of range", routine, st);
  return ok;
}

// For callers whose own 64-bit product is already beyond the limit. KVTARSZ runs here for its
// messages, its size is dropped, and st has failed on return whichever of the two calls reports
// it.
void refuse_array(int32_t n, std::span<const int32_t> sizes, std::string_view description,
                  std::string_view routine, Status& st) {
  int32_t refused = 0;
  KVTARSZ(n, sizes, description, refused, st);
  // KVTARSZ refuses every such product of non-negative sizes; with a
  // negative size its wrapped product can pass, and is refused here.
  if (!st.failed()) fail_traced("E-One array too large", "KVTARSZ", st);
  PERET(routine);
}

void KVCVSIZ(std::string_view kind, int32_t number, int32_t& size, Status& st) {
  const ZXINC1& z = zxinc1();
  const bool cs = fequal(kind, "cs");
  if (!cs && !fequal(kind, "vc")) return fail_internal("E-bad csvctp (cs/vc)", "KVCVSIZ", st);
  const int32_t count = cs ? z.NUMCS : z.NUMVC;
  // The shortest table bounds the rows, so the index below is inside each of them even when the
  // count in use is larger. The name tables are left out: a missing name only leaves the message
  // without one.
  const std::size_t rows = cs ? std::min(z.CSNIND.size(), z.CSSTNP.size())
                              : std::min({z.VCNIND.size(), z.VCSTNP.size(), z.VCSTAT.size()});
  if (number < 1 || number > count || static_cast<std::size_t>(number) > rows)
    return fail_internal(cs ? "E - csno out of range" : "E - vcno out of range", "KVCVSIZ", st);
  const std::size_t i = static_cast<std::size_t>(number - 1);
  const int32_t nargs = cs ? z.CSNIND[i] : z.VCNIND[i];
  const std::string description =
      cs ? described("Coefficient ", z.CSNAM.size() > i ? z.CSNAM[i] : "")
         : described("Variable ", z.VCNAM.size() > i ? z.VCNAM[i] : "");

  std::array<int32_t, kMaxArguments> sizes{};
  if (!argument_sizes(nargs, cs ? z.CSSTNP[i] : z.VCSTNP[i], cs ? z.CSSTN : z.VCSTN,
                      model_set_view(), sizes, "KVCVSIZ", st))
    return;
  int64_t product = 1;
  for (int32_t k = 0; k < nargs; ++k) {
    // Refused before KVTARSZ sees it, as two negative sizes would multiply to a plausible positive
    // count.
    if (sizes[static_cast<std::size_t>(k)] < 0)
      return fail_internal("E-Set size should not be negative", "KVCVSIZ", st);
    product = capped_product(product, sizes[static_cast<std::size_t>(k)]);
  }
  const std::span<const int32_t> list(sizes.data(), static_cast<std::size_t>(nargs));

  const char status = cs ? 'c' : z.VCSTAT[i];
  const bool tested = status == 'c' || status == 'b' || status == 'B';
  if (!tested) {
    // Not tested against the limit, but a size beyond it would wrap in
    // every figure and allocation made from it: refused the same way.
    if (product > kLargestSize) return refuse_array(nargs, list, description, "KVCVSIZ", st);
    size = static_cast<int32_t>(product);
    return;
  }
  int32_t checked = 0;
  KVTARSZ(nargs, list, description, checked, st);
  if (trace_failed(st, "KVCVSIZ")) return;
  // The 32-bit product of KVTARSZ and the 64-bit one made here must agree, as 12 and 12 do for
  // sizes 3 and 4. On each failure size keeps the caller's value, so st has to be looked at first.
  if (checked != product) return fail_internal("E-SIZE1 problem", "KVCVSIZ", st);
  size = checked;
}

void KVLEVC(int32_t numvc, std::span<const char> vcstat, std::span<const int32_t> ncp,
            std::span<const int32_t> levels, int32_t expected, std::span<char> letters,
            int32_t& total, Status& st) {
  // The three tables are read at the same index, so the shortest must hold numvc entries. A
  // negative numvc counts as 0 and the loop does not run.
  INCPAR(std::max(numvc, 0),
         static_cast<int32_t>(std::min({vcstat.size(), ncp.size(), levels.size(),
                                        static_cast<std::size_t>(kLargestSize)})),
         "MMNVC", st);
  if (trace_failed(st, "KVLVEC")) return;
  uint32_t sum = 0;  // 32-bit, as the levels count is kept
  int32_t count = 0;
  for (int32_t v = 0; v < numvc; ++v) {
    const char status = vcstat[static_cast<std::size_t>(v)];
    // The letter 'B', which KVCVSIZ tests like 'b', is passed over here.
    if (status != 'c' && status != 'b') continue;
    const bool kept = levels[static_cast<std::size_t>(v)] != 0;
    // Past the end of letters nothing is written but count goes on, so the test after the loop
    // sees the overrun. Statuses c, o, b with levels 1, 1, 0 and ncp 5, 7, 9 give letters "yn",
    // count 2 and total 5.
    if (static_cast<std::size_t>(count) < letters.size())
      letters[static_cast<std::size_t>(count)] = kept ? 'y' : 'n';
    ++count;
    if (kept) sum += static_cast<uint32_t>(ncp[static_cast<std::size_t>(v)]);
  }
  total = static_cast<int32_t>(sum);
  if (count != expected || static_cast<std::size_t>(count) > letters.size())
    fail_internal("E-Unexpected KBVC", "KVLVEC", st);
}

void KVOBSZ(int32_t nobj, std::span<const int32_t> nargs, std::span<const int32_t> sets,
            std::span<const char> flags, std::span<const int32_t> ssz, std::span<int32_t> sizes,
            Status& st) {
  KVOBSZ(nobj, nargs, sets, flags, SetTableView{.sizes = ssz}, sizes, st);
}

void KVOBSZ(int32_t nobj, std::span<const int32_t> nargs, std::span<const int32_t> sets,
            std::span<const char> flags, const SetTableView& set_table, std::span<int32_t> sizes,
            Status& st) {
  INCPAR(std::max(nobj, 0),
         static_cast<int32_t>(std::min({nargs.size(), flags.size(), sizes.size(),
                                        static_cast<std::size_t>(kLargestSize)})),
         "objects", st);
  if (trace_failed(st, "KVOBSZ")) return;
  int32_t first = 1;  // position in sets of the object's first argument set
  for (int32_t i = 0; i < nobj; ++i) {
    const std::size_t o = static_cast<std::size_t>(i);
    const int32_t n = nargs[o];
    if (flags[o] == 'n') {
      sizes[o] = 0;
    } else if (flags[o] == 'y') {
      std::array<int32_t, kMaxArguments> list{};
      if (!argument_sizes(n, first, sets, set_table, list, "KVOBSZ", st)) return;
      const std::span<const int32_t> used(list.data(), static_cast<std::size_t>(n));
      int64_t product = 1;
      for (const int32_t s : used) product = capped_product(product, s);
      // Tested on both sides because negative set sizes are not refused here; the cast below then
      // fits 32 bits.
      if (product > kLargestSize || product < -kLargestSize)
        return refuse_array(n, used, described("Object ", std::to_string(i + 1)), "KVOBSZ", st);
      sizes[o] = static_cast<int32_t>(product);
    } else {
      return fail_internal("E-Unexpected OBINCH", "KVOBSZ", st);
    }
    // A negative n gets this far only with flag 'n', since argument_sizes refuses it for 'y'. The
    // second test keeps first within 32 bits.
    if (n < 0 || int64_t{first} + n > kLargestSize)
      return fail_internal("E-Argument set out of range", "KVOBSZ", st);
    // Moves on for 'n' objects too, as their sets are listed as well: nargs 2, 1, 2 start at
    // places 1, 3 and 4 whatever the flags.
    first += n;
  }
}

int32_t KVCSMR(int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
               std::span<const int32_t> csstn, std::span<const int32_t> ssz, Status& st) {
  return KVCSMR(csno, csnind, csstnp, csstn, SetTableView{.sizes = ssz}, st);
}

// Fills a record with whole leading arguments, then with as many steps of the next argument as
// fit, and adds 1 to the record count. With capacity 2000 and sizes 100, 7, 30, 4: 700 values fit
// together, 2 steps of the 30 per record make 15 records, times 4 is 60, and the answer is 61. A
// failure answers 0.
int32_t KVCSMR(int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
               std::span<const int32_t> csstn, const SetTableView& set_table, Status& st) {
  int32_t mmrdr = 0;
  QXBNF1("mmrdr", mmrdr, st);
  if (trace_failed(st, "KVCSMR")) return 0;
  const int64_t capacity = int64_t{mmrdr} - 20;
  if (csno < 1 || static_cast<std::size_t>(csno) > std::min(csnind.size(), csstnp.size())) {
    fail_internal("E - csno out of range", "KVCSMR", st);
    return 0;
  }
  const std::size_t c = static_cast<std::size_t>(csno - 1);
  const int32_t n = csnind[c];
  std::array<int32_t, kMaxArguments> sizes{};
  if (!argument_sizes(n, csstnp[c], csstn, set_table, sizes, "KVCSMR", st)) return 0;
  // An empty coefficient answers 2, like one that fits a single record. Without this, sizes 3000
  // and 0 at capacity 2000 would come to 2 * 0 + 1 = 1.
  for (int32_t k = 0; k < n; ++k)
    if (sizes[static_cast<std::size_t>(k)] == 0) return 2;
  // The leading arguments that fit one record together.
  int64_t fitting = 1;
  int32_t k = 0;
  while (k < n && fitting * sizes[static_cast<std::size_t>(k)] <= capacity)
    fitting *= sizes[static_cast<std::size_t>(k++)];
  // One record holds everything, also when there are no arguments: 1 + 1, as in the last line.
  if (k == n) return 2;
  const int64_t per_record = capacity / fitting;
  if (per_record < 1) {
    fail_internal("E-Record length too small", "KVCSMR", st);
    return 0;
  }
  // Rounds up: 31 steps at 2 per record make (31 - 1) / 2 + 1 = 16 records, the last one half
  // full.
  int64_t records = (int64_t{sizes[static_cast<std::size_t>(k)]} - 1) / per_record + 1;
  for (int32_t later = k + 1; later < n; ++later)
    records = capped_product(records, sizes[static_cast<std::size_t>(later)]);
  return static_cast<int32_t>(std::min<int64_t>(records + 1, kLargestSize));
}

}  // namespace morvick
