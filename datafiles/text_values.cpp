// QXINRA, QXINI2, QXCTMR, R7RVTX and R2IATX, with the list reading of
// spreadsheet rows.
#include "datafiles/text_values.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/record_checks.h"
#include "datafiles/text_data_writer.h"
#include "runenv/answers.h"
#include "runenv/arithmetic.h"
#include "runenv/compiler_warnings.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

constexpr std::size_t kValueLine = 510;     // characters of a value line read
constexpr std::size_t kLongestValueLine = 500;
constexpr std::size_t kItemKept = 512;      // characters of a list item kept

// A faulty item: where (1-based, in its line), the item and the
// explanation.
struct Fault {
  int64_t position = 0;
  std::string item;
  std::string_view text;
};

// QXCTMR with its conversion of the value: QXCHTR, or text_to_real where
// the caller keeps the floating-point flags.
template <class Convert>
void repeat_item(std::string_view item, bool& ok, int32_t& count, float& value, int32_t& fault,
                 Status& st, Convert convert) {
  constexpr std::string_view me = "QXCTMR";
  ok = false;
  count = 0;
  value = 0.0f;
  const int32_t length = KRSLL(item);
  const std::string_view s = item.substr(0, static_cast<std::size_t>(length));
  const std::size_t star = s.find('*');
  bool valid = false;
  if (star == std::string_view::npos) {
    count = 1;
    convert(s, valid, value, st);
    if (trace_failed(st, me)) return;
    fault = valid ? 0 : 1;
    ok = valid;
    return;
  }
  if (star == 0) {
    fault = 1;
    return;
  }
  if (static_cast<int32_t>(star) == length - 1) {
    fault = length;
    return;
  }
  QXCTIP(s.substr(0, star), valid, count, st);
  if (trace_failed(st, me)) return;
  if (!valid) {
    count = 0;
    fault = 1;
    return;
  }
  convert(s.substr(star + 1), valid, value, st);
  if (trace_failed(st, me)) return;
  fault = valid ? 0 : static_cast<int32_t>(star) + 2;
  ok = valid;
}

struct RealKind {
  using T = float;
  static constexpr std::string_view kBadItem = "Expecting one or more real numbers.";
  static constexpr std::string_view kWhat = "real numbers";
  static constexpr std::string_view kFileNote = R"(\n (Reading real data from a text file.))";
  static constexpr std::string_view kAgainOne = R"(\n Please input the number again.)";
  static constexpr std::string_view kAgain = R"(\n Please input the %i numbers again.)";
  // A repeat item; fault_at is the 1-based place of the fault in item.
  static bool parse(std::string_view item, int32_t& count, T& value, int32_t& fault_at,
                    std::string_view& why, Status& st) {
    // The flags are kept once around the whole read (read_free, ListRead).
    bool ok = false;
    repeat_item(item, ok, count, value, fault_at, st,
                [](std::string_view t, bool& v, float& x, Status&) { text_to_real(t, v, x); });
    why = kBadItem;
    return ok;
  }
};

struct IntegerKind {
  using T = int32_t;
  static constexpr std::string_view kBadItem = "Expecting an integer.";
  static constexpr std::string_view kWhat = "integers";
  static constexpr std::string_view kFileNote = R"(\n (Reading integer data from a text file.))";
  static constexpr std::string_view kAgainOne = R"(\n Please input the integer again.)";
  static constexpr std::string_view kAgain = R"(\n Please input the %i integers again.)";
  static bool parse(std::string_view item, int32_t& count, T& value, int32_t& fault_at,
                    std::string_view& why, Status& st) {
    const int32_t length = static_cast<int32_t>(item.size());
    const std::size_t star = item.find('*');
    bool valid = false;
    if (star == std::string_view::npos) {
      count = 1;
      QXCTAI(item, valid, value, st);
      fault_at = 1;
      why = kBadItem;
      return valid;
    }
    if (star == 0) {
      fault_at = 1;
      why = "Expecting a (positive) integer.";
      return false;
    }
    if (static_cast<int32_t>(star) == length - 1) {
      fault_at = length;
      why = kBadItem;
      return false;
    }
    QXCTIP(item.substr(0, star), valid, count, st);
    if (!valid) {
      fault_at = 1;
      why = "Expecting a (positive) integer.";
      return false;
    }
    QXCTAI(item.substr(star + 1), valid, value, st);
    fault_at = static_cast<int32_t>(star) + 2;
    why = kBadItem;
    return valid;
  }
};

// The fault shown under its line (or alone when the line is long) and
// explained.  line_length: the line's length without trailing blanks;
// line: the line, at least its first 80 characters.
void show_fault(bool terminal, std::string_view line, std::size_t line_length, const Fault& f,
                Status& st) {
  if (terminal || (f.position <= 78 && line_length <= 79)) {
    line = line.substr(0, std::min(line.size(), line_length));
    QXTO1(R"(\n%t)", line, 0, st);
    if (st.failed()) return;
    std::string marker(static_cast<std::size_t>(std::max<int64_t>(f.position, 1)), ' ');
    for (std::size_t i = 0; i + 1 < marker.size() && i < line.size(); ++i)
      if (line[i] == '\t') marker[i] = '\t';
    marker.back() = '?';
    QXTO1("%t", marker, 0, st);
  } else {
    QXTO1("%t", f.item, 0, st);
    if (st.failed()) return;
    std::string marker(std::max<std::size_t>(f.item.size(), 1), ' ');
    marker.back() = '?';
    QXTO1("%t", marker, 0, st);
  }
  if (st.failed()) return;
  QXTO1("%t", f.text, 0, st);
}

// After a fault: false when the caller must stop (a file in recovery
// mode, ok false; or the fatal status); true when the terminal asks again.
bool ask_again(std::string_view me, bool terminal, bool recovery, Status& st) {
  if (!recovery) {
    fail_traced("E-Unexpected input in non-recovery mode", me, st);
    return false;
  }
  return terminal;
}

// Coded checks of a read of count values from first with stride into an
// array of declared size held in `held` entries.
bool read_fits(std::string_view me, int64_t size, std::size_t held, int64_t first, int64_t count,
               int64_t stride, Status& st) {
  TSTLEI(1, sat32(first), "E 1 110", st);
  if (trace_failed(st, me)) return false;
  TSTLEI(0, sat32(count), "E 1 120", st);
  if (trace_failed(st, me)) return false;
  check_not_greater(first + count - 1, size, "E 1 130", st);
  if (trace_failed(st, me)) return false;
  if (count > 0) {
    // Every place the stride reaches lies in the array too.
    const int64_t last = first + (count - 1) * stride;
    check_not_greater(1, last, "E 1 130", st);
    if (trace_failed(st, me)) return false;
    check_not_greater(last, size, "E 1 130", st);
    if (trace_failed(st, me)) return false;
  }
  return storage_holds(size, held, me, st);
}

// One unformatted record of exactly count values.
template <class T>
void read_record_style(int32_t unit, std::span<T> values, int64_t first, int64_t count,
                       int64_t stride, bool& ok, Status& st) {
  std::vector<T> buffer(static_cast<std::size_t>(count));
  int64_t length = 0;
  int32_t r = io::read_record(unit, {io::bytes_into(std::span<T>(buffer))}, &length);
  if (r == 0 && length != count * static_cast<int64_t>(sizeof(T))) r = io::kRecordTooLong;
  if (r == io::kEndOfFile) {
    QXTO1(R"(\n  End of file reached unexpectedly while reading %s)", "data from a text file.", 0,
          st);
    return;
  }
  if (r != 0) {
    QXTO1(R"(\n  There was an error reading %s)", "data from a text file.", 0, st);
    return;
  }
  for (int64_t k = 0; k < count; ++k)
    values[static_cast<std::size_t>(first - 1 + k * stride)] = buffer[static_cast<std::size_t>(k)];
  ok = true;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// The "qx" style: count values from the lines read, items separated by
// blanks, tabs or a comma.  An attempt takes lines until it has them all;
// a faulty item or too many values are shown under the line, and at the
// terminal in recovery mode all the values are asked for again.
template <class Kind>
class FreeRead {
 public:
  using T = typename Kind::T;
  FreeRead(std::string_view me, int32_t unit, std::span<T> values, int64_t first, int64_t count,
           int64_t stride, bool recovery, bool& ok, Status& st)
      : me_(me), unit_(unit), terminal_(unit == 0), values_(values), first_(first),
        count_(count), stride_(stride), recovery_(recovery), ok_(ok), st_(st) {}

  void run() {
    for (;;) {
      const Outcome o = attempt();
      if (o == Outcome::kEnd) return;
      if (o == Outcome::kFaulty && !show()) return;
      if (!ask_again(me_, terminal_, recovery_, st_)) return;
      if (count_ == 1) {
        QXTO(Kind::kAgainOne, st_);
      } else {
        QXTO1(Kind::kAgain, "", static_cast<int32_t>(count_), st_);
      }
      if (trace_failed(st_, me_)) return;
    }
  }

 private:
  // How an attempt or a line of it ends: the read ends (all values, or a
  // failure), a fault to show, a line refused (already shown), or the next
  // line is wanted.
  enum class Outcome { kEnd, kFaulty, kRefused, kNextLine };

  // One attempt at all count values.
  Outcome attempt() {
    taken_ = 0;
    at_ = first_ - 1;
    fault_ = Fault{};
    last_start_ = last_end_ = length_ = 0;
    for (;;) {
      if (taken_ == count_) {
        ok_ = true;
        return Outcome::kEnd;
      }
      if (taken_ > count_) {
        fault_.position = static_cast<int64_t>(last_end_);
        fault_.item = line_.substr(last_start_, last_end_ - last_start_);
        fault_.text = {};
        return Outcome::kFaulty;
      }
      bool got = false;
      bool cut = false;
      QXINC2(unit_, line_, got, cut, st_);
      if (trace_failed(st_, me_)) return Outcome::kEnd;
      if (!got) return Outcome::kEnd;
      length_ = static_cast<std::size_t>(KRSLL(line_));
      if (cut || line_.find_first_not_of(' ', kLongestValueLine) != std::string::npos)
        return too_long() ? Outcome::kRefused : Outcome::kEnd;
      const Outcome o = items();
      if (o != Outcome::kNextLine) return o;
    }
  }

  // A line longer than a value line may be, reported (no marker, no
  // further message); false after a failure.
  bool too_long() {
    if (!terminal_) {
      QXTO(Kind::kFileNote, st_);
      if (trace_failed(st_, me_)) return false;
    }
    QXTO1(R"( \%\% Line is too long. Line length should not exceed %i.)", "",
          static_cast<int32_t>(kLongestValueLine), st_);
    if (trace_failed(st_, me_)) return false;
    QXTO1(R"( Positions 1 to 70 in this line are \n '%s')", std::string_view(line_).substr(0, 70),
          0, st_);
    if (trace_failed(st_, me_)) return false;
    QXTOG('t', 0, R"( Positions %i to %i in this line are \n '%s')", R"(\x)", R"(\x)",
          std::string_view(line_).substr(459), " ", " ", 460, 510, 0.0f, 0.0f, st_);
    return !trace_failed(st_, me_);
  }

  // The items of the line: blanks and tabs separate; a comma is an item of
  // its own, and one comma right after an item is its separator.
  Outcome items() {
    bool after_item = false;
    std::size_t i = 0;
    while (i < length_) {
      while (i < length_ && is_space(line_[i])) ++i;
      if (i >= length_) break;
      std::size_t end = i + 1;
      if (line_[i] == ',') {
        if (after_item) {
          after_item = false;
          i = end;
          continue;
        }
      } else {
        while (end < length_ && !is_space(line_[end]) && line_[end] != ',') ++end;
      }
      const Outcome o = item(i, end);
      if (o != Outcome::kNextLine) return o;
      after_item = true;
      i = end;
    }
    return Outcome::kNextLine;
  }

  // The item at [i, end) of the line: its values stored (those beyond
  // count are not), or the fault in it.
  Outcome item(std::size_t i, std::size_t end) {
    const std::string_view item(line_.data() + i, end - i);
    int32_t repeat = 0;
    T value{};
    int32_t fault_at = 0;
    std::string_view why;
    const bool good = Kind::parse(item, repeat, value, fault_at, why, st_);
    if (trace_failed(st_, me_)) return Outcome::kEnd;
    if (!good) {
      fault_.position = static_cast<int64_t>(i) + fault_at;
      fault_.item = std::string(item);
      fault_.text = why;
      return Outcome::kFaulty;
    }
    const int64_t store = std::min<int64_t>(repeat, std::max<int64_t>(count_ - taken_, 0));
    for (int64_t k = 0; k < store; ++k, at_ += stride_) values_[static_cast<std::size_t>(at_)] = value;
    taken_ += repeat;
    last_start_ = i;
    last_end_ = end;
    return Outcome::kNextLine;
  }

  // The fault shown under its line (too many values when it has no text);
  // false after a failure.
  bool show() {
    std::string too_many;
    if (fault_.text.empty()) {
      too_many = "Expecting " + std::to_string(count_) + " " + std::string(Kind::kWhat) +
                 " but found (at least) " + std::to_string(taken_) + ".";
      fault_.text = too_many;
    }
    show_fault(terminal_, line_, length_, fault_, st_);
    return !trace_failed(st_, me_);
  }

  const std::string_view me_;
  const int32_t unit_;
  const bool terminal_;
  const std::span<T> values_;
  const int64_t first_, count_, stride_;
  const bool recovery_;
  bool& ok_;
  Status& st_;
  std::string line_ = std::string(kValueLine, ' ');
  int64_t taken_ = 0;           // values met in this attempt
  int64_t at_ = 0;              // the next place to store (0-based)
  Fault fault_;
  std::size_t last_start_ = 0;  // the line's last item (0-based) and its end
  std::size_t last_end_ = 0;
  std::size_t length_ = 0;      // the line without trailing blanks
};

template <class Kind>
void read_free(std::string_view me, int32_t unit, std::string_view style, int32_t size,
               std::span<typename Kind::T> values, int32_t first, int32_t count, int32_t stride,
               bool& ok, Status& st) {
  ok = false;
  const KeepSseFlags keep;  // reading numbers raises no flag of the run
  const bool terminal = unit == 0;
  const bool qx = fequal(style, "qx");
  if (!qx && !fequal(style, "ft")) return fail_internal("E-Unexpected STYLE", me, st);
  if (terminal && !qx) return fail_internal("E-Bad terminal STYLE", me, st);
  if (!read_fits(me, size, values.size(), first, count, stride, st)) return;
  bool recovery = false;
  QXREC(recovery, st);
  if (trace_failed(st, me)) return;
  if (!qx) {
    read_record_style(unit, values, first, count, stride, ok, st);
    trace_failed(st, me);
    return;
  }
  FreeRead<Kind>(me, unit, values, first, count, stride, recovery, ok, st).run();
}

// The list reading of spreadsheet rows: count values from the start of the
// next line on, however long its lines.
template <class Kind>
class ListRead {
 public:
  using T = typename Kind::T;
  ListRead(std::span<T> values, int64_t first, int64_t count, int64_t stride)
      : values_(values), at_(first - 1), count_(count), stride_(stride) {}

  // False when the status failed; ok tells whether all values were read.
  bool run(std::string_view me, int32_t unit, bool& ok, Status& st) {
    ok = false;
    const KeepSseFlags keep;  // reading numbers raises no flag of the run
    bool recovery = false;
    QXREC(recovery, st);
    if (trace_failed(st, me)) return false;
    st_ = &st;
    while (taken_ < count_) {
      column_ = 0;
      last_nonblank_ = 0;
      head_.clear();
      const int32_t r = io::read_line(unit, {}, nullptr, &ListRead::piece, this);
      if (r == 0 && !faulty_ && !st.failed()) end_of_line();
      if (st.failed()) return !trace_failed(st, me);
      if (r != 0) {
        QXTO1(r == io::kEndOfFile ? R"(\n  End of file reached unexpectedly while reading %s)"
                                  : R"(\n  There was an error reading %s)",
              "data from a text file.", 0, st);
        return !trace_failed(st, me);
      }
      if (faulty_) {
        show_fault(false, head_, last_nonblank_, fault_, st);
        if (trace_failed(st, me)) return false;
        if (!recovery) {
          fail_traced("E-Unexpected input in non-recovery mode", me, st);
          return false;
        }
        return true;
      }
    }
    ok = true;
    return true;
  }

 private:
  static bool piece(void* self, std::string_view p) {
    return static_cast<ListRead*>(self)->take(p);
  }

  bool take(std::string_view p) {
    for (const char c : p) {
      ++column_;
      if (head_.size() < 80) head_ += c;
      if (c != ' ') last_nonblank_ = static_cast<std::size_t>(column_);
      if (faulty_) continue;  // the rest of the line is only measured
      if (is_space(c)) {
        end_item();
      } else if (c == ',') {
        end_item();
        if (!faulty_ && taken_ < count_ && ++commas_ >= 2) {
          fault_.position = column_;
          MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
          fault_.item = ",";
          MORVICK_FALSE_RESTRICT_END
          fault_.text = Kind::kBadItem;
          faulty_ = true;
        }
      } else {
        if (!in_item_) {
          in_item_ = true;
          item_start_ = column_;
          item_length_ = 0;
          item_.clear();
        }
        if (item_.size() < kItemKept) item_ += c;
        ++item_length_;
      }
      if (st_->failed()) return false;
      if (taken_ >= count_) return false;  // the rest of the line is skipped
    }
    return true;
  }

  void end_of_line() { end_item(); }

  void end_item() {
    if (!in_item_) return;
    in_item_ = false;
    if (taken_ >= count_) return;
    int32_t repeat = 0;
    T value{};
    int32_t fault_at = 1;
    std::string_view why = Kind::kBadItem;
    // An item too long to keep is no number.
    const bool good = item_length_ <= static_cast<int64_t>(kItemKept) &&
                      Kind::parse(item_, repeat, value, fault_at, why, *st_);
    if (st_->failed()) return;
    if (!good) {
      fault_.position = item_start_ + fault_at - 1;
      fault_.item = item_;
      fault_.text = why;
      faulty_ = true;
      return;
    }
    const int64_t store = std::min<int64_t>(repeat, count_ - taken_);
    for (int64_t k = 0; k < store; ++k, at_ += stride_)
      values_[static_cast<std::size_t>(at_)] = value;
    taken_ += repeat;
    commas_ = 0;
  }

  std::span<T> values_;
  int64_t at_;
  int64_t count_;
  int64_t stride_;
  int64_t taken_ = 0;
  int32_t commas_ = 0;  // commas since the last value
  bool in_item_ = false;
  int64_t item_start_ = 0;
  int64_t item_length_ = 0;
  std::string item_;
  int64_t column_ = 0;
  std::string head_;  // the line's first 80 characters
  std::size_t last_nonblank_ = 0;
  bool faulty_ = false;
  Fault fault_;
  Status* st_ = nullptr;
};

template <class Kind>
void list_read(std::string_view me, int32_t unit, int64_t size, std::span<typename Kind::T> values,
               int64_t first, int64_t count, int64_t stride, bool& ok, Status& st) {
  ok = false;
  if (!read_fits(me, size, values.size(), first, count, stride, st)) return;
  if (count == 0) {
    ok = true;
    return;
  }
  ListRead<Kind> reader(values, first, count, stride);
  reader.run(me, unit, ok, st);
}

}  // namespace

void QXINRA(int32_t unit, std::string_view style, int32_t size, std::span<float> values,
            int32_t first, int32_t count, int32_t stride, bool& ok, Status& st) {
  read_free<RealKind>("QXINRA", unit, style, size, values, first, count, stride, ok, st);
}

void QXINI2(int32_t unit, std::string_view style, int32_t size, std::span<int32_t> values,
            int32_t first, int32_t count, int32_t stride, bool& ok, Status& st) {
  read_free<IntegerKind>("QXINI2", unit, style, size, values, first, count, stride, ok, st);
}

void QXCTMR(std::string_view item, bool& ok, int32_t& count, float& value, int32_t& fault,
            Status& st) {
  repeat_item(item, ok, count, value, fault, st,
              [](std::string_view t, bool& v, float& x, Status& s) { QXCHTR(t, v, x, s); });
}

void R7RVTX(int32_t unit, std::string_view order, std::span<const int32_t, 7> sizes,
            int32_t nsizes, std::span<float> values, int64_t size, int64_t first, bool& ok,
            Status& st) {
  constexpr std::string_view me = "R7RVTX";
  ok = false;
  const int32_t n = std::clamp(nsizes, 1, 7);
  std::array<int64_t, 7> d{1, 1, 1, 1, 1, 1, 1};
  int64_t product = 1;
  for (int32_t k = 0; k < n; ++k) {
    d[static_cast<std::size_t>(k)] = sizes[static_cast<std::size_t>(k)];
    product *= std::max<int64_t>(sizes[static_cast<std::size_t>(k)], 0);
    if (product == 0) break;
  }
  if (product == 0) {
    ok = true;
    return;
  }
  if (size > INT32_MAX || first + product - 1 > INT32_MAX)
    return fail_internal("E-Array too large for a text read", me, st);
  const auto size32 = static_cast<int32_t>(size);
  const bool file = unit != 0;
  const bool sso = fequal(order, "sso");
  if (file && n == 1) {
    int64_t rest = 1;
    for (std::size_t k = 1; k < 7; ++k) rest *= sizes[k];
    if (rest != 1) return fail_internal("E-Unexpected RDSZ(2..7)", me, st);
    if (sso) {
      list_read<RealKind>(me, unit, size, values, first, d[0], 1, ok, st);
    } else {
      QXINRA(unit, "qx", size32, values, static_cast<int32_t>(first), static_cast<int32_t>(d[0]),
             1, ok, st);
    }
    trace_failed(st, me);
    return;
  }
  const bool col = fequal(order, "col");
  if (!col && !fequal(order, "row") && !sso)
    return fail_internal("E- Bad value of data format option DFTOPT on file", me, st);

  Extents7 index{1, 1, 1, 1, 1, 1, 1};
  const int64_t matrices = product / (d[0] * d[1]);
  for (int64_t m = 0; m < matrices; ++m) {
    // Indexes 3..7 of matrix m, the third fastest.
    int64_t r = m;
    for (std::size_t k = 2; k < 7; ++k) {
      index[k] = static_cast<int32_t>(r % d[k] + 1);
      r /= d[k];
    }
    const int64_t base = first + d[0] * d[1] * m;
    const int64_t lines = col ? d[1] : d[0];
    for (int64_t j = 1; j <= lines; ++j) {
      const int64_t start = col ? base + d[0] * (j - 1) : base + (j - 1);
      const int64_t count = col ? d[0] : d[1];
      const int64_t stride = col ? 1 : d[0];
      if (!file) {
        Extents7 idx = index;
        Extents7 range{1, 1, 1, 1, 1, 1, 1};
        idx[0] = col ? 1 : static_cast<int32_t>(j);
        idx[1] = col ? static_cast<int32_t>(j) : 1;
        range[col ? 0 : 1] = static_cast<int32_t>(count);
        std::string text(100, ' ');
        int32_t used = 0;
        QXCPSZ(n, idx, range, text, used, st);
        if (trace_failed(st, me)) return;
        QXTO1(R"(\n%s)", " Please input the " + text.substr(0, static_cast<std::size_t>(used)) +
                             " entries.",
              0, st);
        if (trace_failed(st, me)) return;
      }
      bool read = false;
      if (file && sso) {
        list_read<RealKind>(me, unit, size, values, start, count, stride, read, st);
      } else {
        QXINRA(unit, "qx", size32, values, static_cast<int32_t>(start),
               static_cast<int32_t>(count), static_cast<int32_t>(stride), read, st);
      }
      if (trace_failed(st, me)) return;
      if (!read) return;
    }
  }
  ok = true;
}

void R2IATX(int32_t unit, int32_t lead, int32_t bound, std::span<int32_t> values,
            int32_t first_row, int32_t first_column, int32_t rows, int32_t columns,
            int32_t nfile, int32_t size1, int32_t size2, std::string_view order, bool& ok,
            Status& st) {
  constexpr std::string_view me = "R2IATX";
  ok = false;
  const bool col = fequal(order, "col");
  const bool sso = fequal(order, "sso");
  if (!col && !sso && !fequal(order, "row")) return fail_internal("E-Unexpected DFTOPT", me, st);
  if (first_row < 1 || first_column < 1 || rows < 0 || columns < 0 ||
      int64_t{first_row} + rows - 1 > lead || int64_t{first_column} + columns - 1 > bound)
    return fail_internal("E-Not enough room in array", me, st);
  const int64_t size = int64_t{lead} * std::max(bound, 0);
  if (size > INT32_MAX) return fail_internal("E-Array too large for a text read", me, st);
  const bool file = unit != 0;
  // Place (1-based) of element (r, c) of the matrix.
  auto place = [&](int64_t r, int64_t c) {
    return int64_t{first_row} + r - 1 + int64_t{lead} * (first_column + c - 2);
  };
  // One read of count values from place p with stride s.
  auto read = [&](int64_t p, int64_t count, int64_t s, bool list) {
    bool got = false;
    if (list) {
      list_read<IntegerKind>(me, unit, size, values, p, count, s, got, st);
    } else {
      QXINI2(unit, "qx", static_cast<int32_t>(size), values, static_cast<int32_t>(p),
             static_cast<int32_t>(count), static_cast<int32_t>(s), got, st);
    }
    return !trace_failed(st, me) && got;
  };
  const bool full = file ? nfile == 2 && size1 == rows && size2 == columns
                         : rows >= 2 && columns >= 2;
  if (file && nfile == 1) {
    if (size2 != 1) return fail_internal("E-Unexpected FLSZ2", me, st);
    if (size1 == rows) {
      if (!read(place(1, 1), rows, 1, sso)) return;
    } else {
      if (size1 != columns) return fail_internal("E-FLSZ1 problem", me, st);
      if (!read(place(1, 1), columns, lead, sso)) return;
    }
    ok = true;
    return;
  }
  if (full) {
    const int32_t outer = col ? columns : rows;
    for (int32_t k = 1; k <= outer; ++k) {
      if (!file) {
        QXTO2(R"(\n Please input the %i entries in)",
              col ? R"( column %i of this matrix.)" : R"( row %i of this matrix.)", "", "",
              col ? rows : columns, k, st);
        if (trace_failed(st, me)) return;
      }
      const bool done = col ? read(place(1, k), rows, 1, false)
                            : read(place(k, 1), columns, lead, file && sso);
      if (!done) return;
    }
    ok = true;
    return;
  }
  if (!file) {
    QXTO1(R"(\n Please input the %i integers.)", "", sat32(int64_t{rows} * columns), st);
    if (trace_failed(st, me)) return;
    const bool done = rows == 1 ? read(place(1, 1), columns, lead, false)
                                : read(place(1, 1), rows, 1, false);
    if (!done) return;
    ok = true;
    return;
  }
  // A file whose two sizes are the matrix's shape transposed.
  if (rows == 1) {
    if (col) {
      if (!read(place(1, 1), columns, lead, false)) return;
    } else {
      for (int32_t c = 1; c <= columns; ++c)
        if (!read(place(1, c), 1, 1, sso)) return;
    }
  } else if (columns == 1) {
    if (col) {
      for (int32_t r = 1; r <= rows; ++r)
        if (!read(place(r, 1), 1, 1, false)) return;
    } else {
      if (!read(place(1, 1), rows, 1, sso)) return;
    }
  }
  ok = true;
}

}  // namespace morvick
