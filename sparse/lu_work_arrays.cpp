/*
 * Allocates, enlarges and shrinks the three shared work arrays EQROW, EQCOEF and EQCOL, whose
 * lengths stand in MMNZ, MMNZ1 and MMNZ2 of one KVMNZ object. Plain allocation starts with fresh
 * contents. A resize that must keep the contents writes them to a work file, frees the arrays,
 * allocates the new lengths and reads the file back, so the old and new arrays aren't in memory at
 * once. The file is read in the order it was written. When memory is refused, an enlargement with
 * margins tries smaller ones, and the factorization may be switched to compression instead.
 */
#include "sparse/lu_work_arrays.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "sparse/solver_flags.h"

namespace morvick {

namespace {

constexpr std::string_view kAllocate = "ALLMNZ2";
constexpr std::string_view kEnlarge = "KVSVRAMNZ";
constexpr std::string_view kShrink = "KVSVRAEQCOL";

// A fresh array of n entries of fill through the allocation seam; false
// when memory (or the seam) refuses it, the array then empty.
template <class V>
bool try_array(V& v, int64_t n, const typename V::value_type& fill = {}) {
  try {
    make_array(v, n, fill);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  free_array(v);
  return false;
}

// MMNZMIN is the length that both EQROW and EQCOEF reach, MMNZMIN3 the length that all three
// reach: MMNZ=1200, MMNZ1=1000 and MMNZ2=800 give 1000 and 800. They must follow each change of a
// length, because arguments_valid tests a request against MMNZMIN.
void set_minima(KVMNZ& k) {
  k.MMNZMIN = std::min(k.MMNZ, k.MMNZ1);
  k.MMNZMIN3 = std::min(k.MMNZMIN, k.MMNZ2);
}

// The lengths are read off the arrays and not taken from the request, so a freed or refused array
// counts as 0.
void set_sizes(KVMNZ& k) {
  k.MMNZ = static_cast<int32_t>(k.EQROW.size());
  k.MMNZ1 = static_cast<int32_t>(k.EQCOEF.size());
  k.MMNZ2 = static_cast<int32_t>(k.EQCOL.size());
  set_minima(k);
}

void free_all(KVMNZ& k) {
  free_array(k.EQROW);
  free_array(k.EQCOEF);
  free_array(k.EQCOL);
}

// The digits of a size, as the messages show the third one.
std::string digits(int32_t value, Status& st) {
  std::string text(12, ' ');
  int32_t count = 0;
  QXPITC(value, text, count, st);
  // A negative count gives an empty text; cast as it is, it would become a huge length.
  return text.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

// "<routine>. Trying MMNZ=..., MMNZ1=..., MMNZ2=..." and its twins: the
// template takes the routine (when given), two sizes and the third as text.
void sizes_line(std::string_view tmpl, std::string_view routine, int32_t a, int32_t b, int32_t c,
                Status& st) {
  // The QXTOG call has room for two integers, so the third size goes in as text. Without a routine
  // name that text moves up to the first text argument, and the first %t of the template is then
  // the size.
  const std::string third = digits(c, st);
  if (st.failed()) return;
  if (routine.empty())
    QXTOG('t', 0, tmpl, R"(\x)", R"(\x)", third, "", "", a, b, 0.0f, 0.0f, st);
  else
    QXTOG('t', 0, tmpl, R"(\x)", R"(\x)", routine, third, "", a, b, 0.0f, 0.0f, st);
}

// The work file of one save and restore: made exclusively under a name of
// its own, readable by its owner only, no link followed, and removed on
// every way out.
class WorkFile {
 public:
  // unit_ is nonzero only while this object has a file open. The early returns of the callers
  // therefore still remove the file, and a close that has already run isn't repeated.
  ~WorkFile() {
    if (unit_ != 0) discard();
  }
  int32_t unit() const { return unit_; }

  bool open(std::string_view trace, Status& st) {
    std::string description = "NZWKUN";
    int32_t unit = 0;
    QXUNI2("new", unit, description, st);
    if (trace_failed(st, trace)) return false;
    // The name is built from NZWKFILE, the process id and a counter: lu.w5k in process 4321 with
    // work_files at 6 gives lu_4321_7.w5k. The counter lives in the shared KVMNZ, so two saves of
    // one process get different names.
    std::string stem(sig(qxbas1().NZWKFILE));
    std::string suffix = ".w5k";
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, suffix) == 0)
      stem.resize(stem.size() - 4);
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    how.owner_only = true;
    how.no_follow = true;
    KVMNZ& k = kvmnz();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name =
          stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++k.work_files) + suffix;
      const int32_t r = io::open(unit, name, how);
      if (r == 0) {
        unit_ = unit;
        return true;
      }
      // Only a name that is already taken leads to another try with the next counter; any other
      // error ends the loop at once.
      if (r != EEXIST) break;
    }
    // The unit is given back under a status of its own, so that st carries the failed open and not
    // the result of the release.
    Status own;
    QXUNIT("end", unit, own);
    fail_traced("E-Unable to open work file", trace, st);
    return false;
  }

  // Closes and removes the file and gives the unit back.
  void close(std::string_view trace, Status& st) {
    int32_t unit = unit_;
    // Cleared before the file is closed, so that the destructor doesn't close the file or release
    // the unit a second time, even when this close fails.
    unit_ = 0;
    if (int32_t r = io::close(unit, io::Disposition::remove)) {
      QXRERR(unit, r, st);
      PERETM(trace, st);
      Status own;
      QXUNIT("end", unit, own);
      return;
    }
    QXUNIT("end", unit, st);
    trace_failed(st, trace);
  }

  void rewind(std::string_view trace, Status& st) {
    if (int32_t r = io::rewind(unit_)) {
      QXRERR(unit_, r, st);
      PERETM(trace, st);
    }
  }

 private:
  // Runs from the destructor, where no caller can take a status, so the results of the close and
  // of the release are dropped.
  void discard() {
    io::close(unit_, io::Disposition::remove);
    Status own;
    QXUNIT("end", unit_, own);
    unit_ = 0;
  }
  int32_t unit_ = 0;
};

int32_t record_limit(std::string_view key, Status& st) {
  int32_t limit = 0;
  QXBNF1(key, limit, st);
  return limit;
}

// Writes array(1..length) as chunk records.
template <class T>
void save(int32_t unit, const StoreArray<T>& a, int32_t length, int32_t limit, Status& st) {
  // length may be smaller than the array, as when EQCOL is shrunk and only the part to be kept is
  // written. It must not be larger.
  const std::span<const T> values(a.data(), static_cast<std::size_t>(length));
  if constexpr (std::is_same_v<T, float>)
    WR1R1(unit, length, values, 1, length, limit, st);
  else
    WR1I1(unit, length, values, 1, length, limit, st);
}

// Reads a saved array into the leading positions of a; the count read
// must equal the saved length, else the internal error `problem`.
template <class T>
void restore(int32_t unit, StoreArray<T>& a, int32_t saved, std::string_view problem,
             std::string_view trace, Status& st) {
  int32_t count = 0;
  // The whole array is offered as room although the file may hold fewer values; the positions
  // after the saved ones keep the fill of their allocation. The array must be at least as long as
  // the saved contents.
  const std::span<T> values(a.data(), a.size());
  const auto dim = static_cast<int32_t>(a.size());
  if constexpr (std::is_same_v<T, float>)
    RD1R1(unit, dim, values, 1, count, st);
  else
    RD1I1(unit, dim, values, 1, count, st);
  if (trace_failed(st, trace)) return;
  if (count != saved) fail_internal(problem, trace, st);
}

// The arrays that an enlargement changes and their saved lengths.
struct Changing {
  bool coef = false, row = false, col = false;
  // Set for arrays that stay as well, but they matter only where the flag is true.
  int32_t saved_coef = 0, saved_row = 0, saved_col = 0;
};

// Allocates the changing arrays at the given lengths, in the order
// EQCOEF, EQROW, EQCOL, stopping at the first failure (those allocated
// are then freed again).
bool allocate_changing(KVMNZ& k, const Changing& c, int32_t coef, int32_t row, int32_t col) {
  // The chain stops at the first refusal. An array whose flag is false isn't touched and keeps its
  // contents while the others are replaced.
  bool ok = (!c.coef || try_array(k.EQCOEF, coef, kEnlargedCoefficient)) &&
            (!c.row || try_array(k.EQROW, row)) && (!c.col || try_array(k.EQCOL, col));
  if (!ok) {
    if (c.coef) free_array(k.EQCOEF);
    if (c.row) free_array(k.EQROW);
    if (c.col) free_array(k.EQCOL);
  }
  return ok;
}

// The "Trying ..." lines of the enlargement, with or without MMNZ2.
void trying_line(bool three, std::string_view what, int32_t mmnz, int32_t mmnz1, int32_t mmnz2,
                 Status& st) {
  const std::string head = "  [%t. Trying " + std::string(what);
  if (three)
    sizes_line(head + "MMNZ=%i, MMNZ1=%i, MMNZ2=%t.]", kEnlarge, mmnz, mmnz1, mmnz2, st);
  else
    QXTOG('t', 0, head + "MMNZ=%i, MMNZ1=%i.]", R"(\x)", R"(\x)", kEnlarge, "", "", mmnz, mmnz1,
          0.0f, 0.0f, st);
}

// The enlargement near the largest integer: the rate slows down.
void slow_down_near_limit(int32_t new_minimum, Status& st) {
  std::string text(20, ' ');
  int32_t length = 0;
  QXBNFC("max int", text, length, st);
  if (trace_failed(st, kEnlarge)) return;
  bool valid = false;
  int32_t largest = 0;
  QXCTIP(text.substr(0, static_cast<std::size_t>(std::max(length, 0))), valid, largest, st);
  if (trace_failed(st, kEnlarge)) return;
  if (!valid) return fail_internal("E-Expect integer from max int call", kEnlarge, st);
  std::string& rate = qxbas1().IncreaseMMNZRateMA48;
  // A margin should stay within 98 percent of the largest integer. If that is 2147483647, the
  // bound is about 2.1045e9: a minimum of 1.7e9 gives 2.04e9 at factor 1.2 but 2.21e9 at 1.3, so
  // fast becomes medium. A minimum of 1.8e9 gives 2.16e9 at 1.2 already, and the rate becomes
  // slow.
  const float need = static_cast<float>(new_minimum), bound = 0.98f * static_cast<float>(largest);
  const std::string_view now = sig(rate);
  std::string_view changed;
  if (1.2f * need > bound) {
    if (now != "slow") changed = "slow";
  } else if (1.3f * need > bound && (now == "fast" || now == "veryfast")) {
    changed = "medium";
  }
  if (changed.empty()) return;
  // The rate is changed in the shared settings, so it holds for later enlargements too, and
  // choose_factors reads the new value in this call.
  fassign(rate, changed);
  QXTOG('t', 0, R"(\n Are setting INCREASE_MMNZ )",
        R"(\n  to "%t" since new minimum value %i for MMNZ)",
        R"(\n   is close to the largest value %i allowed.)", changed, "", "", new_minimum, largest,
        0.0f, 0.0f, st);
  if (trace_failed(st, kEnlarge)) return;
  manual_reference("qxd5.5.2.2", "[See section 5.2.2 of QXD-5.]", kEnlarge, st);
}

// A length f x n truncated toward zero, never beyond the largest integer.
int32_t times(float f, int32_t n) {
  // The limit is tested in double before the cast, because converting a value outside the range of
  // int32_t is undefined. Factor 1.5 on 2000000000 gives 3000000000 and is cut to 2147483647;
  // factor 1.05 on 10 gives 10.
  const double v = std::trunc(static_cast<double>(f * static_cast<float>(n)));
  return v >= static_cast<double>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(v);
}

}  // namespace

// Action 'p' needs the arrays to be absent; 'd' and 'e' replace existing arrays and drop their
// contents. Only 'e' tries margins of 20, 10 and 5 percent first; the other two go straight to the
// exact sizes of attempt 4. N1 must not exceed N2. allocated stays false from the release until
// all three arrays exist, so a failure in between leaves it false.
void KVMNZ_ALLMNZ2(char action, int32_t N1, int32_t N2, int32_t N3, Status& st) {
  KVMNZ& k = kvmnz();
  if (action == 'd' || action == 'e') {
    if (!k.allocated) return report_not_allocated(kAllocate, st);
    free_all(k);
    k.allocated = false;
    set_sizes(k);
  } else if (action == 'p') {
    if (k.allocated) return report_already_allocated(kAllocate, st);
  } else {
    return fail_internal("E-Unexpected ACTION", kAllocate, st);
  }
  const std::string n3 = digits(N3, st);
  if (trace_failed(st, kAllocate)) return;
  if (N1 > N2) return fail_internal("E-MMNZ/MMNZ1 problem", kAllocate, st);
  plnznx().MNZNOX = false;
  QXTOG('t', 0, R"((ALLMNZ2 - ACTION="%s", N1=%i, N2=%i, N3=%t, MNZNOX is FALSE))", R"(\x)",
        R"(\x)", std::string(1, action), n3, "", N1, N2, 0.0f, 0.0f, st);
  if (trace_failed(st, kAllocate)) return;

  QXBAS1& bas = qxbas1();
  const int32_t overflow_before = bas.integer_overflow;
  const float factors[3] = {1.2f, 1.1f, 1.05f};
  const auto allocate_three = [&] {
    // A refusal frees the arrays already made, so that the next attempt starts with all three
    // empty and their memory available.
    const bool ok = try_array(k.EQROW, k.MMNZ) && try_array(k.EQCOL, k.MMNZ2) &&
                    try_array(k.EQCOEF, k.MMNZ1, kFreshCoefficient);
    if (!ok) free_all(k);
    return ok;
  };
  const auto fail_memory = [&] {
    bas.integer_overflow = overflow_before;
    set_sizes(k);
    report_no_memory(kAllocate, st);
  };
  for (int32_t attempt = 1; attempt <= 4; ++attempt) {
    float f = 1.0f;
    if (attempt < 4) {
      if (action != 'e') continue;
      f = factors[attempt - 1];
      bas.integer_overflow = 0;
      k.MMNZ = QXRINTOP('*', f, N1, st);
      k.MMNZ1 = QXRINTOP('*', f, N2, st);
      k.MMNZ2 = QXRINTOP('*', f, N3, st);
      if (trace_failed(st, kAllocate)) return;
      // A margin whose product overflows is passed over for the next smaller one; attempt 4 needs
      // no product.
      if (bas.integer_overflow != 0) continue;
    } else {
      k.MMNZ = N1;
      k.MMNZ1 = N2;
      k.MMNZ2 = N3;
    }
    sizes_line("%t. Trying MMNZ=%i, MMNZ1=%i, MMNZ2=%t", kAllocate, k.MMNZ, k.MMNZ1, k.MMNZ2, st);
    if (trace_failed(st, kAllocate)) return;
    if (!allocate_three()) {
      if (attempt == 4) return fail_memory();
      QXTOG('t', 0, "(%t - TRY %i did not work)", R"(\x)", R"(\x)", kAllocate, "", "", attempt, 0,
            0.0f, 0.0f, st);
      if (trace_failed(st, kAllocate)) return;
      continue;
    }
    if (attempt < 4) {
      // Keep half of the margin that worked.
      free_all(k);
      // With N1 = 1000, a trial that worked at factor 1.2 (1200 entries) ends at 1.1 (1100
      // entries), and the difference stays free for other allocations.
      f = (f + 1.0f) * 0.5f;
      k.MMNZ = times(f, N1);
      k.MMNZ1 = times(f, N2);
      k.MMNZ2 = times(f, N3);
      sizes_line("%t. Trying (to be used) MMNZ=%i, MMNZ1=%i, MMNZ2=%t", kAllocate, k.MMNZ, k.MMNZ1,
                 k.MMNZ2, st);
      if (trace_failed(st, kAllocate)) return;
      // This is a new allocation after a release, so it can be refused although a larger one has
      // just worked. No further margin is tried then.
      if (!allocate_three()) {
        QXTO(R"(\n ** Reallocation failed.)", st);
        return fail_memory();
      }
    }
    if (action != 'p') {
      sizes_line("(Reallocated MMNZ=%i, MMNZ1=%i, MMNZ2=%t)", "", k.MMNZ, k.MMNZ1, k.MMNZ2, st);
      if (trace_failed(st, kAllocate)) return;
    }
    break;
  }
  // The trials' overflow flag would otherwise be reported later as an
  // arithmetic problem of the run.
  bas.integer_overflow = overflow_before;
  k.allocated = true;
  debg(208) = 1;
  set_sizes(k);
}

// EQCOL gets the same length as EQCOEF, N2.
void KVMNZ_ALLMNZ(char action, int32_t N1, int32_t N2, Status& st) {
  KVMNZ_ALLMNZ2(action, N1, N2, N2, st);
  trace_failed(st, "ALLMNZ");
}

namespace {

// KVSVRAMNZ: the enlargement of the LU work arrays to at least a new
// minimum length, or compression within the factorization instead.  The
// changing arrays are saved on a work file and freed, tried at lengths
// from the largest margin down, and their contents read back.  Each step
// returns false once the call must end (the status set where it failed).
class Enlargement {
 public:
  Enlargement(std::string_view caller, bool margin, int32_t new_minimum, bool& compressed,
              Status& st)
      : ma48ag_(sig(caller) == "ma48ag"),
        margin_(margin),
        new_minimum_(new_minimum),
        compressed_(compressed),
        st_(st) {}

  // Each step relies on those before it: the rate may be lowered before the factors are chosen,
  // the factors decide which arrays change, and these are saved before the tries allocate
  // anything. When compression answers a refusal, the arrays are back at their old lengths but
  // without their contents, so that path needs restore_contents too. compressed_ is cleared first,
  // which gives the caller a defined answer on each return.
  void run(std::string_view dowhich) {
    compressed_ = false;
    if (!arguments_valid(dowhich)) return;
    if (compress_instead()) return;
    slow_down_near_limit(new_minimum_, st_);
    if (st_.failed()) return;
    if (!choose_factors()) return;
    choose_changing();
    if (!save_changing()) return;
    switch (tries()) {
      case Outcome::stop: return;
      case Outcome::refused:
        if (!compress_after_failure()) return;
        break;
      case Outcome::worked: break;
    }
    restore_contents();
  }

 private:
  // After worked the changing arrays stand at their final lengths. After refused they are all
  // freed. After stop the failure has been reported and the call must end.
  enum class Outcome { worked, refused, stop };

  bool arguments_valid(std::string_view dowhich) {
    const std::string_view which = sig(dowhich);
    if (which != "3" && which != "fr")
      return fail("E-Unexpected DOWHICH: " + std::string(dowhich));
    three_ = which == "3";
    if (new_minimum_ <= 0) {
      QXTO1(" NewMinValue=%i", "", new_minimum_, st_);
      return fail("E-Negative NewMinValue");
    }
    // The request must exceed the shortest array concerned, so at least one array has to grow.
    // With "fr", EQCOL isn't looked at and keeps its length.
    const int32_t test = three_ ? std::min({k_.MMNZ, k_.MMNZ1, k_.MMNZ2}) : k_.MMNZMIN;
    if (new_minimum_ > test) return true;
    QXTOG('t', 0, " NewMinValue=%i, TestVal=%i", R"(\x)", R"(\x)", "", "", "", new_minimum_, test,
          0.0f, 0.0f, st_);
    return fail("E-NewMinValue not bigger than TESTVAL");
  }

  bool fail(const std::string& text) {
    fail_internal(text, kEnlarge, st_);
    return false;
  }

  // Compression instead of yet another enlargement.  True when the call ends
  // here.
  bool compress_instead() {
    // Only the caller ma48ag can be switched to compression, and only while the setting isn't yes
    // already. Three refusals counted for first and second tries, or four earlier enlargements,
    // are enough to do it.
    if (debg(138) != 0 || !ma48ag_ || sig(bas_.CompressMA48) == "yes") return false;
    std::string_view reason;
    if (k_.NTRYFAIL[0] + k_.NTRYFAIL[1] >= 3)
      reason = "Looks like cannot increase MMNZ etc much more";
    else if (k_.NMNZINC > 3)
      reason = "Have increased MMNZ etc a few times before";
    if (reason.empty()) return false;
    fassign(bas_.CompressMA48, "yes");
    QXTOG('t', 0, R"(\n \%\%INFORMATION. %t. So, \n%t,)",
          R"(\n    are turning on compression within MA48AG and\n%t.)", R"(\x)", reason,
          "     instead of increasing MMNZ etc", "     continuing with the same MMNZ etc values", 0,
          0, 0.0f, 0.0f, st_);
    if (trace_failed(st_, kEnlarge)) return true;
    // Nothing has been saved or freed yet, so the call can end with the arrays as they were.
    compressed_ = true;
    return true;
  }

  // The factors of the tries.
  bool choose_factors() {
    rate_ = sig(bas_.IncreaseMMNZRateMA48);
    // Each list falls from its largest margin to 1.0, and tries treats the last entry as the try
    // at the bare minimum. Without a margin that is the only try.
    if (!margin_ || rate_ == "slow")
      factors_ = {1.0f};
    else if (rate_ == "medium")
      factors_ = {1.2f, 1.1f, 1.05f, 1.0f};
    else if (rate_ == "fast")
      factors_ = {1.3f, 1.2f, 1.1f, 1.0f};
    else if (rate_ == "veryfast")
      factors_ = {1.5f, 1.35f, 1.15f, 1.0f};
    else
      return fail("E-Unexpected value of IncreaseMMNZRateMA48: " +
                  std::string(bas_.IncreaseMMNZRateMA48));
    return true;
  }

  // Which arrays change.
  void choose_changing() {
    float top = 1.0f;
    for (std::size_t i = 0; i + 1 < factors_.size(); ++i) top = std::max(top, factors_[i]);
    // An array already as long as the largest try is left alone. With the rate fast and a minimum
    // of 1000 the need is 1300, so an array of 1250 entries changes and one of 1300 doesn't.
    const int32_t need = times(top, new_minimum_);
    c_.coef = k_.MMNZ1 < need;
    c_.row = k_.MMNZ < need;
    c_.col = three_ && k_.MMNZ2 < need;
    c_.saved_coef = k_.MMNZ1;
    c_.saved_row = k_.MMNZ;
    c_.saved_col = k_.MMNZ2;
  }

  // Save the changing arrays and free them.
  bool save_changing() {
    if (!file_.open(kEnlarge, st_)) return false;
    const int32_t limit_r = record_limit("mmrlr", st_), limit_i = record_limit("mmrli", st_);
    if (trace_failed(st_, kEnlarge)) return false;
    // EQCOEF, EQROW, EQCOL is the order of the records in the file, and read_back has to follow
    // it.
    if (c_.coef) save(file_.unit(), k_.EQCOEF, c_.saved_coef, limit_r, st_);
    if (!st_.failed() && c_.row) save(file_.unit(), k_.EQROW, c_.saved_row, limit_i, st_);
    if (!st_.failed() && c_.col) save(file_.unit(), k_.EQCOL, c_.saved_col, limit_i, st_);
    if (trace_failed(st_, kEnlarge)) return false;
    // Freed only when all saves have succeeded, since until then the arrays hold the only full
    // copy.
    free_changing();
    return true;
  }

  void free_changing() {
    if (c_.coef) free_array(k_.EQCOEF);
    if (c_.row) free_array(k_.EQROW);
    if (c_.col) free_array(k_.EQCOL);
  }

  // Brings back the lengths only; the contents need a read_back afterwards.
  bool restore_saved() {
    return allocate_changing(k_, c_, c_.saved_coef, c_.saved_row, c_.saved_col);
  }

  // Reads the saved arrays back into the leading positions.
  void read_back(Status& s) {
    // The saves leave the file positioned at its end, so reading has to begin with a rewind.
    file_.rewind(kEnlarge, s);
    if (s.failed()) return;
    if (c_.coef)
      restore(file_.unit(), k_.EQCOEF, c_.saved_coef, "E-NHERE1,CoefDimOrig problem", kEnlarge, s);
    if (!s.failed() && c_.row)
      restore(file_.unit(), k_.EQROW, c_.saved_row, "E-NHERE2,RowDimOrig problem", kEnlarge, s);
    if (!s.failed() && c_.col)
      restore(file_.unit(), k_.EQCOL, c_.saved_col, "E-NHERE3,ColDimOrig problem", kEnlarge, s);
  }

  // Whatever was freed comes back, with its contents, at its saved length
  // when it can, so the arrays are never left half-made.
  Outcome fail_memory() {
    // Expects the changing arrays to be freed. The read uses a status of its own, so that an error
    // there doesn't take the place of the memory failure reported below. If even the saved lengths
    // are refused, the arrays stay empty and set_sizes records 0 for them.
    if (restore_saved()) {
      Status own;
      read_back(own);
    }
    set_sizes(k_);
    report_no_memory(kEnlarge, st_);
    return Outcome::stop;
  }

  // The tries, from the largest factor down; after a refusal just
  // before the last try, three smaller factors between the refused one
  // and 1 replace the rest.
  Outcome tries() {
    int32_t failed_bound = 0;
    bool replaced = false;
    std::size_t attempt = 1;
    while (attempt <= factors_.size()) {
      const bool last = attempt == factors_.size();
      const float f = factors_[attempt - 1];
      // The last try takes the minimum itself, because times goes through float, which can't hold
      // every integer above 2^24: 16777217 would come back as 16777216 and fail the check below.
      const int32_t try_value = last ? new_minimum_ : times(f, new_minimum_);
      if (try_value <= 0 || try_value < new_minimum_) return bad_try(try_value);
      // failed_bound is the smallest size refused so far, and sizes from there up are skipped. It
      // starts one above the first try so that this one is made.
      if (attempt == 1 && !replaced) failed_bound = try_value + 1;
      if (try_value >= failed_bound) {
        ++attempt;
        continue;
      }
      const Outcome o = one_try(try_value, f, last);
      if (o == Outcome::worked) ++k_.NMNZINC;
      if (o != Outcome::refused || last) return o;
      failed_bound = try_value;
      if (attempt + 1 == factors_.size() && try_value > new_minimum_) {
        QXTO1(" [Trying %i failed. Trying smaller values.]", "", try_value, st_);
        if (trace_failed(st_, kEnlarge)) return fail_memory();
        // Two thirds and one third of the refused margin, then the minimum. With a minimum of
        // 1000, a refusal at factor 1.05 (1050) leads to tries at 1033, 1016 and 1000. If 1016 is
        // refused as well, the same step gives 1011 and 1005, and so on until truncation brings a
        // try down to the minimum.
        factors_ = {(2.0f * f + 1.0f) / 3.0f, (f + 2.0f) / 3.0f, 1.0f};
        replaced = true;
        attempt = 1;
        continue;
      }
      QXTOG('t', 0, "(%t - TRY %i did not work)", R"(\x)", R"(\x)", kEnlarge, "", "",
            static_cast<int32_t>(attempt), 0, 0.0f, 0.0f, st_);
      if (trace_failed(st_, kEnlarge)) return fail_memory();
      // The counts outlive this call, and compress_instead reads the first two of them in later
      // calls. A refusal that leads to new factors above isn't counted.
      if (attempt <= 3) ++k_.NTRYFAIL[attempt - 1];
      ++attempt;
    }
    // Reached when the last try was skipped, because a factor just above 1 had already come down
    // to the minimum and been refused.
    return Outcome::refused;
  }

  Outcome bad_try(int32_t try_value) {
    QXTOG('t', 0, "NewMinValue=%i but TryValue=%i.", R"(\x)", R"(\x)", "", "", "", new_minimum_,
          try_value, 0.0f, 0.0f, st_);
    restore_saved();
    set_sizes(k_);
    fail("E-Bad TryValue");
    return Outcome::stop;
  }

  // One try at try_value (factor f).  The last try takes at least the
  // saved lengths, so the saved contents always fit.
  Outcome one_try(int32_t try_value, float f, bool last) {
    const int32_t coef_len = last ? std::max(try_value, c_.saved_coef) : try_value;
    const int32_t row_len = last ? std::max(try_value, c_.saved_row) : try_value;
    const int32_t col_len = last ? std::max(try_value, c_.saved_col) : try_value;
    trying_line(three_, "", c_.row ? row_len : k_.MMNZ, c_.coef ? coef_len : k_.MMNZ1,
                c_.col ? col_len : k_.MMNZ2, st_);
    if (trace_failed(st_, kEnlarge)) return fail_memory();
    if (!allocate_changing(k_, c_, coef_len, row_len, col_len)) return Outcome::refused;
    // A try with a margin only finds out what fits; keep_part_of_margin then allocates the arrays
    // again at the lengths to be used.
    return last ? Outcome::worked : keep_part_of_margin(f);
  }

  // Keep part of the margin that worked.
  Outcome keep_part_of_margin(float f) {
    free_changing();
    // The rate decides how much of the margin stays: medium keeps half (1.2 becomes 1.1), fast
    // five sixths (1.3 becomes 1.25), veryfast all of it.
    float g = f;
    if (rate_ == "medium") g = (f + 1.0f) / 2.0f;
    if (rate_ == "fast") g = (5.0f * f + 1.0f) / 6.0f;
    const int32_t use = times(g, new_minimum_);
    // The saved length is the floor, because the reduced size can fall below it. With the rate
    // fast and a minimum of 1000, an array of 1280 entries changes, since 1280 is less than 1300;
    // use is 1250, and the array gets 1280 again.
    const int32_t coef_use = std::max(use, c_.saved_coef), row_use = std::max(use, c_.saved_row),
                  col_use = std::max(use, c_.saved_col);
    trying_line(three_, "(to be used) ", c_.row ? row_use : k_.MMNZ,
                c_.coef ? coef_use : k_.MMNZ1, c_.col ? col_use : k_.MMNZ2, st_);
    if (trace_failed(st_, kEnlarge)) return fail_memory();
    if (allocate_changing(k_, c_, coef_use, row_use, col_use)) return Outcome::worked;
    QXTO(R"(\n ** Reallocation failed.)", st_);
    return fail_memory();
  }

  // The last try failed, or every try left was at or above a size that
  // had already failed: compression instead, when it may be used.
  bool compress_after_failure() {
    if (debg(134) != 0 || !ma48ag_ || sig(bas_.CompressMA48) == "yes")
      return (fail_memory(), false);
    // The old lengths must be allocated again before compression is turned on, since the
    // factorization goes on with them. The contents follow in restore_contents.
    if (!restore_saved()) return (fail_memory(), false);
    fassign(bas_.CompressMA48, "yes");
    QXTO2(R"(\n \%\%INFORMATION. Could not increase MMNZ etc because\n%t.)",
          R"(\n  Instead turning on compression within MA48AG and\n%t.)",
          "     of insufficient memory", "     continuing with the same MMNZ etc values", 0, 0,
          st_);
    if (trace_failed(st_, kEnlarge)) return false;
    compressed_ = true;
    return true;
  }

  // Restore the contents.
  void restore_contents() {
    debg(208) = 1;
    set_sizes(k_);
    if (three_)
      sizes_line("  [%t. Reallocated MMNZ=%i, MMNZ1=%i, MMNZ2=%t.]", kEnlarge, k_.MMNZ, k_.MMNZ1,
                 k_.MMNZ2, st_);
    else
      QXTOG('t', 0, "  [%t. Reallocated MMNZ=%i, MMNZ1=%i.]", R"(\x)", R"(\x)", kEnlarge, "", "",
            k_.MMNZ, k_.MMNZ1, 0.0f, 0.0f, st_);
    if (trace_failed(st_, kEnlarge)) return;
    read_back(st_);
    // After a failed read the file is left to the destructor of file_, which removes it.
    if (st_.failed()) return;
    file_.close(kEnlarge, st_);
  }

  KVMNZ& k_ = kvmnz();
  QXBAS1& bas_ = qxbas1();
  const bool ma48ag_;  // called from the factorization, which may compress
  const bool margin_;
  const int32_t new_minimum_;
  bool& compressed_;
  Status& st_;
  bool three_ = false;  // MMNZ2 is enlarged too
  // Set by choose_factors, after slow_down_near_limit may have changed the setting, and read again
  // by keep_part_of_margin.
  std::string_view rate_;
  std::vector<float> factors_;
  Changing c_;
  WorkFile file_;
};

}  // namespace

void KVMNZ_KVSVRAMNZ(std::string_view caller, std::string_view dowhich, bool margin,
                     int32_t new_minimum, bool& compressed, Status& st) {
  // The object ends with this statement and its work file with it, so no file remains after an
  // early return either.
  Enlargement(caller, margin, new_minimum, compressed, st).run(dowhich);
}

// Enlarges each array by its own count, with no margin and no smaller tries. A count of zero or
// less leaves that array alone. The counts come in the order EQCOEF, EQROW, EQCOL.
void KVMNZ_KVSVRAMNZXX(int32_t increase1, int32_t increase, int32_t increase2, Status& st) {
  KVMNZ& k = kvmnz();
  WorkFile file;
  if (!file.open(kEnlarge, st)) return;
  const int32_t limit_r = record_limit("mmrlr", st), limit_i = record_limit("mmrli", st);
  if (trace_failed(st, kEnlarge)) return;
  // Kept apart because set_sizes overwrites the fields below, while restore still has to check the
  // file against the old lengths.
  const int32_t old1 = k.MMNZ1, old = k.MMNZ, old2 = k.MMNZ2;
  if (increase1 > 0) save(file.unit(), k.EQCOEF, old1, limit_r, st);
  if (!st.failed() && increase > 0) save(file.unit(), k.EQROW, old, limit_i, st);
  if (!st.failed() && increase2 > 0) save(file.unit(), k.EQCOL, old2, limit_i, st);
  if (trace_failed(st, kEnlarge)) return;
  if (increase1 > 0) free_array(k.EQCOEF);
  if (increase > 0) free_array(k.EQROW);
  if (increase2 > 0) free_array(k.EQCOL);

  // In the order EQCOL, EQCOEF, EQROW.
  struct Growth {
    std::string_view name;
    int32_t increase, old;
    bool (*grow)(KVMNZ&, int64_t);
  };
  const Growth growths[] = {
      {"MMNZ2", increase2, old2, [](KVMNZ& m, int64_t n) { return try_array(m.EQCOL, n); }},
      {"MMNZ1", increase1, old1, [](KVMNZ& m, int64_t n) { return try_array(m.EQCOEF, n); }},
      {"MMNZ", increase, old, [](KVMNZ& m, int64_t n) { return try_array(m.EQROW, n); }}};
  for (const Growth& g : growths) {
    if (g.increase <= 0) continue;
    // Added in 64 bits, since 2000000000 + 200000000 doesn't fit in int32_t. A sum beyond
    // INT32_MAX is reported below as memory refused, without an attempt to allocate it.
    const int64_t length = static_cast<int64_t>(g.old) + g.increase;
    const std::string name(g.name);
    QXTOG('t', 0, "  [%t. Increasing " + name + " by %i.]", R"(\x)", R"(\x)", kEnlarge, "", "",
          g.increase, 0, 0.0f, 0.0f, st);
    if (!st.failed())
      QXTOG('t', 0, "  [%t. Increasing " + name + " from %i to %i.]", R"(\x)", R"(\x)", kEnlarge,
            "", "", g.old, sat32(length), 0.0f, 0.0f, st);
    if (trace_failed(st, kEnlarge)) return;
    if (length > INT32_MAX || !g.grow(k, length)) {
      // The fields then show what really exists: an array that was freed and not yet grown counts
      // as 0.
      set_sizes(k);
      return report_no_memory(kEnlarge, st);
    }
  }
  set_sizes(k);
  file.rewind(kEnlarge, st);
  if (st.failed()) return;
  // Read in the order of the saves, not in the order of growth above; otherwise one array would
  // receive the values of another.
  if (increase1 > 0)
    restore(file.unit(), k.EQCOEF, old1, "E-NHERE1,MMNZ1Orig problem", kEnlarge, st);
  if (!st.failed() && increase > 0)
    restore(file.unit(), k.EQROW, old, "E-NHERE2,MMNZOrig problem", kEnlarge, st);
  if (!st.failed() && increase2 > 0)
    restore(file.unit(), k.EQCOL, old2, "E-NHERE3,MMNZ2Orig problem", kEnlarge, st);
  if (st.failed()) return;
  file.close(kEnlarge, st);
}

// Cuts EQCOL to its first new_value entries and drops the rest. The old length itself is accepted;
// a larger or negative value is an internal error, found before a file is opened.
void KVMNZ_KVSVRAEQCOL(int32_t new_value, Status& st) {
  KVMNZ& k = kvmnz();
  const int32_t old = k.MMNZ2;
  if (new_value > old || new_value < 0)
    return fail_internal("E-NewValue,DimOrig problem", kShrink, st);
  WorkFile file;
  if (!file.open(kShrink, st)) return;
  const int32_t limit_i = record_limit("mmrli", st);
  if (trace_failed(st, kShrink)) return;
  // Only the part to be kept is written, so the count read back has to equal the new length
  // exactly.
  save(file.unit(), k.EQCOL, new_value, limit_i, st);
  if (trace_failed(st, kShrink)) return;
  free_array(k.EQCOL);
  QXTOG('t', 0, "  [%t. Reallocating MMNZ2 from %i down to %i.]", R"(\x)", R"(\x)", kShrink, "", "",
        old, new_value, 0.0f, 0.0f, st);
  if (trace_failed(st, kShrink)) return;
  if (!try_array(k.EQCOL, new_value)) {
    set_sizes(k);
    return report_no_memory(kShrink, st);
  }
  // MMNZMIN3 can fall together with MMNZ2, so the minima are taken again here.
  set_sizes(k);
  file.rewind(kShrink, st);
  if (st.failed()) return;
  restore(file.unit(), k.EQCOL, new_value, "E-NHERE,NewValue problem", kShrink, st);
  if (st.failed()) return;
  file.close(kShrink, st);
}

}  // namespace morvick
