/*
 * Turns typed component numbers into a caller's array and prints such arrays back in compact form.
 * Reading runs word by word: a number waits in the context's record until the next word shows
 * whether it stands alone or opens a range, then PONE or PRANGE appends it and answers with a code
 * that becomes a user message or a status. Because that record and its membership set outlive the
 * call, a list must be opened with action 's' or 'w', and the caller must pass the same array,
 * offset, count and increasing flag for its later lines. Printing splits the array into runs of
 * consecutive numbers and tracks the columns left on the line, so an item that does not fit moves
 * to the next one.
 */
#include "simulation/component_numbers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "runenv/answers.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "simulation/marked_lines.h"

namespace morvick {

namespace {

// Marks a free slot, so this one value cannot itself be held as a member.
constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();

// The numbers of one list once it has stopped increasing: an open-addressed
// set, so that each further number is checked for a duplicate without a
// scan of the list.  It describes comp(offset+1 .. offset+covered) of the
// array at data; any other list is loaded afresh.
struct MembershipSet {
  // Together with offset this identifies the list by its place in memory; the contents are not
  // compared.
  const int32_t* data = nullptr;
  int32_t offset = -1;
  // Counts list positions, not distinct values, so with duplicates it runs ahead of members.
  int64_t covered = 0;
  // Its size is zero or a power of two (64, then doubled), which lets the probes wrap with a mask
  // instead of a division.
  std::vector<int32_t> slots;
  std::size_t members = 0;

  static std::size_t hash(int32_t v) {
    uint64_t x = static_cast<uint32_t>(v);
    x *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(x >> 17);
  }
  // Probes slot after slot until the value or a free slot turns up. The loop ends because insert
  // keeps at least half of the slots free.
  bool contains(int32_t v) const {
    if (slots.empty()) return false;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash(v) & mask;; i = (i + 1) & mask) {
      if (slots[i] == v) return true;
      if (slots[i] == kEmpty) return false;
    }
  }
  void insert(int32_t v) {
    // Room is made before probing. With 64 slots the 33rd member gives 66 > 64 and doubles the
    // table, and an empty table gives 2 > 0 and gets its first 64 slots.
    if ((members + 1) * 2 > slots.size()) grow();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash(v) & mask;; i = (i + 1) & mask) {
      if (slots[i] == v) return;
      if (slots[i] == kEmpty) {
        slots[i] = v;
        ++members;
        return;
      }
    }
  }
  void grow() {
    std::vector<int32_t> old = std::move(slots);
    slots.assign(std::max<std::size_t>(64, old.size() * 2), kEmpty);
    // Reset because the insert calls below count the members again. They cannot trigger another
    // growth, since the old members fill at most a quarter of the doubled table.
    members = 0;
    for (int32_t v : old)
      if (v != kEmpty) insert(v);
  }
  void clear() {
    data = nullptr;
    offset = -1;
    covered = 0;
    slots.clear();
    members = 0;
  }
  // Makes the set describe the first n entries of the list.
  void cover(std::span<const int32_t> comp, int32_t off, int64_t n) {
    // A covered length beyond n means the list has become shorter, and single members cannot be
    // taken out of the set, so it is rebuilt from the start.
    if (data != comp.data() || offset != off || covered > n) {
      clear();
      data = comp.data();
      offset = off;
    }
    // Adds just the entries not yet covered, so a list growing at its end costs one insertion per
    // number over its whole life.
    for (; covered < n; ++covered) insert(comp[static_cast<std::size_t>(off + covered)]);
  }
};

// The reader's state between the lines of one list.
struct ListReaderState {
  int32_t state = 1;
  // The pending number: a single component, or the start of a range whose end is still to come.
  int32_t m = 0;
  int32_t n = 0;
  // True just after a completed range, whose following comma is still unread. After a single
  // number the comma is consumed in state 2 instead, so "1,,2" is refused at the second comma.
  bool comma_allowed = false;
  MembershipSet members;
};

// One record per context, so the lines of two lists must not be interleaved: the second list's
// start would wipe the first one's state.
ListReaderState& reader() { return ctx().part<ListReaderState>(); }

constexpr std::string_view kReader = "CLCMP2";

// A word as QXCTIP reads it.  Words of digits are read here: up to 9
// significant digits directly, more than 10 are too large, and only a
// 10-digit number goes to QXCTIP; so a long word of digits typed by a user
// never reaches the real-number reading QXCTIP uses for long texts.
void read_number(std::string_view word, bool& valid, int32_t& value, Status& st) {
  valid = false;
  value = -1;
  const bool digits = !word.empty() && std::all_of(word.begin(), word.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    QXCTIP(word, valid, value, st);
    return;
  }
  // For a word of zeros find_first_not_of gives npos, and the minimum then keeps the last digit:
  // "000" becomes "0", while "007" becomes "7".
  const std::size_t first = std::min(word.find_first_not_of('0'), word.size() - 1);
  const std::string_view significant = word.substr(first);
  // Leaves valid false, so the caller treats so large a number like a word that is not a number.
  if (significant.size() > 10) return;
  if (significant.size() == 10) {
    QXCTIP(significant, valid, value, st);
    return;
  }
  // At most nine digits arrive here, so the largest result, 999999999, cannot overflow.
  int32_t v = 0;
  for (char c : significant) v = v * 10 + (c - '0');
  value = v;
  valid = true;
}

}  // namespace

// ---------------------------------------------------------------- storing

void PONE(int32_t dcomp, std::string_view, std::span<int32_t> comp, int32_t offset, int32_t number,
          int32_t& count, bool& increasing, int32_t& code, int32_t& value) {
  code = 0;
  value = 0;
  // The 1-based position of the new number, computed in 64 bits so that a large offset and count
  // cannot wrap round.
  const int64_t at = int64_t{offset} + count + 1;
  // Raised before the room check, so with code 3 the count includes a number that was not stored.
  // PRANGE differs: it leaves count alone when there is no room.
  count = sat32(int64_t{count} + 1);
  if (at > dcomp || at > static_cast<int64_t>(comp.size())) {
    code = 3;
    value = sat32(at);
    return;
  }
  comp[static_cast<std::size_t>(at - 1)] = number;
  if (count == 1) return;
  // While the list is strictly increasing, a number above the last one cannot be a duplicate, so
  // no set is needed.
  if (increasing && number > comp[static_cast<std::size_t>(at - 2)]) return;
  increasing = false;
  MembershipSet& set = reader().members;
  // The set must cover just the earlier entries here; with the new one included, each number would
  // look like a duplicate of itself. For 3, 5 followed by 4 it loads 3 and 5, finds no 4, and
  // takes 4 in at the end.
  set.cover(comp, offset, count - 1);
  if (set.contains(number)) {
    code = 1;
    value = number;
  }
  set.cover(comp, offset, count);
}

void PRANGE(int32_t dcomp, std::string_view, std::span<int32_t> comp, int32_t offset, int32_t m,
            int32_t n, int32_t& count, bool& increasing, int32_t& code, int32_t& value) {
  code = 0;
  value = 0;
  if (m > n) {
    code = 2;
    return;
  }
  // Done in 64 bits because n - m + 1 can exceed the 32-bit range.
  const int64_t size = int64_t{n} - m + 1;
  const int64_t end = int64_t{offset} + count + size;
  if (end > dcomp || end > static_cast<int64_t>(comp.size())) {
    code = 3;
    value = sat32(end);
    return;
  }
  const int64_t before = count;
  for (int64_t i = 0; i < size; ++i)
    comp[static_cast<std::size_t>(offset + before + i)] = static_cast<int32_t>(m + i);
  // The cast cannot lose anything, because the end of the range was checked against dcomp above.
  count = static_cast<int32_t>(before + size);
  if (before == 0) return;
  // Comparing m alone is enough, since the numbers after it in the range increase by themselves.
  if (increasing && m > comp[static_cast<std::size_t>(offset + before - 1)]) return;
  increasing = false;
  MembershipSet& set = reader().members;
  set.cover(comp, offset, before);
  // Any earlier number inside m..n?  Probe the shorter of the range and the
  // list; the first in list order is looked for only when there is one.
  bool any = false;
  // For example, 1 - 1000 after three stored numbers looks at those three entries rather than
  // probing a thousand values.
  if (size <= before) {
    // The 64-bit counter lets the loop end even when n is the largest 32-bit integer.
    for (int64_t v = m; v <= n && !any; ++v) any = set.contains(static_cast<int32_t>(v));
  } else {
    for (int64_t i = 0; i < before && !any; ++i) {
      const int32_t v = comp[static_cast<std::size_t>(offset + i)];
      any = v >= m && v <= n;
    }
  }
  // The probing above may meet a different duplicate first. With 9, 4 in the list and the range 3
  // - 9 added, the value reported is 9, the earliest in the list.
  if (any) {
    for (int64_t i = 0; i < before; ++i) {
      const int32_t v = comp[static_cast<std::size_t>(offset + i)];
      if (v >= m && v <= n) {
        code = 1;
        value = v;
        break;
      }
    }
  }
  set.cover(comp, offset, count);
}

// ---------------------------------------------------------------- reading

namespace {

// CLCMP2's arguments, as given.
struct ComponentListArgs {
  char action;
  std::string_view line;
  bool check_var;
  std::string_view var_name;
  int32_t ncomp;
  int32_t dcomp;
  std::string_view param;
  std::span<int32_t> comp;
  int32_t offset;
  int32_t ntot;
  // This and the following references are the caller's own variables. On a continuing line count
  // and increasing are read as the previous line left them.
  int32_t& count;
  bool& ok;
  bool& increasing;
  bool& ended;
  int32_t& end_pos;
  bool end_ni;
  bool end_sco;
  bool allow_dups;
};

// The reading of one line of a component list: a state machine over its
// words (state 1: a number or a comma expected; 2: a number is pending,
// "-" may follow; 3: the end of a range expected), carried between lines
// in the reader's record.  Each step returns false once the call must end.
class ComponentListLine {
 public:
  ComponentListLine(const ComponentListArgs& a, Status& st)
      : a_(a), st_(st), r_(reader()), length_(static_cast<int32_t>(a.line.size())) {}

  void run() {
    // Actions 'c' and 'e' skip the reset and resume in the state the previous line left, possibly
    // in the middle of a range.
    if ((a_.action == 's' || a_.action == 'w') && !start()) return;
    a_.ok = true;
    a_.ended = false;
    a_.end_pos = 0;
    // False means a failed status or an explained user error; the end-of-line work is then
    // skipped, so a pending number is not stored.
    if (!words()) return;
    end_of_line();
  }

 private:
  // What a word leads to.
  enum class Step { next, reexamine, end, stop };

  bool failed() { return trace_failed(st_, kReader); }

  // A new list: the counts cleared and the room checked.
  bool start() {
    a_.count = 0;
    r_.state = 1;
    a_.increasing = true;
    r_.comma_allowed = false;
    // A new list may sit at the same array and offset as the previous one, which the set could not
    // tell apart from a continuation.
    r_.members.clear();
    TSTLEI(0, a_.offset, "E 1 110", st_);
    if (failed()) return false;
    TSTLEI(a_.offset, a_.dcomp, "E 1 120", st_);
    if (failed()) return false;
    // With a fixed number of components the whole room is asked for at once: offset 10 and ntot 5
    // need a dimension of 15.
    if (a_.ntot > 0) {
      INCPAR(sat32(int64_t{a_.offset} + a_.ntot), a_.dcomp, a_.param, st_);
      if (failed()) return false;
    }
    return true;
  }

  // A fault in the user's text: the line, the marker and the reason.
  bool user_error() {
    a_.ok = false;
    // The marker line is as long as the line needs: a word of a Command
    // file may take the column in error beyond 200.
    show_marker(a_.line, word_col_, std::max<int32_t>(200, length_ + 1), kReader, st_);
    if (st_.failed()) return false;
    // A store's code is tested before the state, because by then the state has already gone back
    // to 1 and would select the wrong message. A zero code means the word itself did not fit the
    // state.
    if (code_ == 1) {
      QXTO1(R"( Number %i is duplicated.)", "", value_, st_);
    } else if (code_ == 2) {
      QXTO1(R"( Input of the form M - N is only accepted if M %s)", "is less than or equal to N.",
            0, st_);
    } else if (r_.state == 1) {
      QXTO(r_.comma_allowed ? R"( Expecting ',' or an integer.)" : R"( Expecting an integer.)",
           st_);
    } else if (r_.state == 2) {
      QXTO(R"( Expecting ',', '-' or an integer.)", st_);
    } else {
      QXTO(R"( Expecting an integer.)", st_);
    }
    failed();
    return false;
  }

  // No room: too many components for the variable, or the array too small.
  void no_room() {
    // Reached after a store found no room; value_ is the array position that store needed, or for
    // a range the position of its last number.
    if (a_.check_var && value_ > a_.ncomp) {
      QXTOG('t', 0, R"(\n You have specified at least %i components of)",
            R"(\n variable '%t' but this only has %i components.)", R"(\x)", a_.var_name, "", "",
            value_, a_.ncomp, 0.0f, 0.0f, st_);
      if (failed()) return;
      return fail_traced("E-Too many components specified", kReader, st_);
    }
    if (value_ > a_.dcomp) {
      INCPAR(value_, a_.dcomp, a_.param, st_);
      failed();
      return;
    }
    // The position lies within dcomp, so the store failed because the span handed in is shorter
    // than the dimension claimed for it.
    fail_internal("E-Expect ERVAL > DCOMP", kReader, st_);
  }

  // After a store: true when reading goes on.
  bool stored() {
    if (code_ == 3) {
      no_room();
      return false;
    }
    if (code_ == 2 || (code_ == 1 && !a_.allow_dups)) return user_error();
    // Clears an accepted duplicate; otherwise a later word in error on this line would be reported
    // as a duplicate number.
    code_ = 0;
    return true;
  }

  void store_one() {
    PONE(a_.dcomp, a_.param, a_.comp, a_.offset, r_.m, a_.count, a_.increasing, code_, value_);
  }

  // The words of the line, up to its end or the end of the list.
  bool words() {
    int32_t pos = 1;
    bool reexamine = false;
    for (;;) {
      if (!reexamine) {
        bool found = false;
        if (pos <= length_) QXGNW2(a_.line, pos, true, "-,;", found, first_, last_, st_);
        if (failed()) return false;
        if (!found) return true;
        word_col_ = first_;
      }
      reexamine = false;
      const std::string_view word = a_.line.substr(static_cast<std::size_t>(first_ - 1),
                                                   static_cast<std::size_t>(last_ - first_ + 1));
      switch (one_word(word)) {
        case Step::stop: return false;
        case Step::end: return true;
        case Step::reexamine: reexamine = true; continue;
        case Step::next: break;
      }
      pos = last_ + 1;
    }
  }

  // Tracing "1 3 - 5, 8": 1 becomes pending; 3 stores it and is examined again to become pending
  // itself; "-" asks for a range end; 5 stores 3 to 5 and permits the comma; 8 stays pending for
  // end_of_line, which brings the count to 5 if the list ends there.
  Step one_word(std::string_view word) {
    if (a_.end_sco && word == ";") {
      // A semicolon cannot close a half-typed range such as "3 -", but a single pending number is
      // left for end_of_line to store.
      if (r_.state == 3) return (user_error(), Step::stop);
      a_.ended = true;
      a_.end_pos = last_ + 1;
      return Step::end;
    }
    if (r_.state == 1 && word == ",") {
      if (!r_.comma_allowed) return (user_error(), Step::stop);
      r_.comma_allowed = false;
      return Step::next;
    }
    if (r_.state == 1 || r_.state == 3) return number(word);
    // State 2: a number is pending.
    if (word == "-") {
      r_.state = 3;
      return Step::next;
    }
    store_one();
    r_.state = 1;
    if (!stored()) return Step::stop;
    // A comma has done its work as separator. Another word may be the next number or the end of
    // the list, so it is judged afresh in state 1.
    return word == "," ? Step::next : Step::reexamine;
  }

  // A number: the start of a range (state 1) or its end (state 3).
  Step number(std::string_view word) {
    bool valid = false;
    int32_t number = 0;
    read_number(word, valid, number, st_);
    if (failed()) return Step::stop;
    if (!valid) {
      if (!a_.end_ni) return (user_error(), Step::stop);
      a_.ended = true;
      // The column of the word itself, since it belongs to whatever follows the list: "1 4 abc"
      // gives 5. After a semicolon the position is instead the column behind it.
      a_.end_pos = first_;
      return Step::end;
    }
    if (r_.state == 1) {
      r_.m = number;
      // Storing waits, because a "-" may follow, even at the start of the next line.
      r_.state = 2;
      r_.comma_allowed = false;
      return Step::next;
    }
    r_.n = number;
    PRANGE(a_.dcomp, a_.param, a_.comp, a_.offset, r_.m, r_.n, a_.count, a_.increasing, code_,
           value_);
    r_.state = 1;
    if (!stored()) return Step::stop;
    r_.comma_allowed = true;
    return Step::next;
  }

  // The end of the line: the list ends when it is full or was ended; a
  // pending number is stored then.
  void end_of_line() {
    bool overfull = false;
    if (a_.ntot > 0) {
      if (a_.count > a_.ntot || (a_.count == a_.ntot && (r_.state == 2 || r_.state == 3))) {
        // Counts the pending number without storing it, so the message below is right: ntot 3 with
        // "1 2 3 4" has stored three and reports 4 found.
        if (a_.count == a_.ntot) ++a_.count;
        overfull = true;
        a_.ended = true;
      } else if (r_.state == 2 && a_.count == a_.ntot - 1) {
        a_.ended = true;
      }
    }
    // The list goes on, so a pending number or open range stays in the reader's record for the
    // next line.
    if ((a_.action == 's' || a_.action == 'c') && !a_.ended) return;
    if (!overfull) {
      if (r_.state == 2) {
        store_one();
        r_.state = 1;
        if (!stored()) return;
      } else if (r_.state == 3) {
        if (word_col_ > length_) word_col_ = std::max(1, length_);
        user_error();
        return;
      }
    }
    if (a_.ntot > 0 && a_.count != a_.ntot) {
      QXTO2I(R"(\n Expected %i integers but found %i.)", R"(\x)", a_.ntot, a_.count, st_);
      if (failed()) return;
      a_.ok = false;
    }
  }

  ComponentListArgs a_;
  Status& st_;
  ListReaderState& r_;
  const int32_t length_;
  int32_t code_ = 0, value_ = 0;  // PONE's and PRANGE's answer
  int32_t word_col_ = 1;          // first column of the word being examined
  int32_t first_ = 0, last_ = 0;  // the word's columns
};

}  // namespace

void CLCMP2(char action, std::string_view line, bool check_var, std::string_view var_name,
            int32_t ncomp, int32_t dcomp, std::string_view param, std::span<int32_t> comp,
            int32_t offset, int32_t ntot, int32_t& count, bool& ok, bool& increasing, bool& ended,
            int32_t& end_pos, bool end_ni, bool end_sco, bool allow_dups, Status& st) {
  if (action != 's' && action != 'w' && action != 'c' && action != 'e')
    return fail_internal("E-Unexpected ACTION", kReader, st);
  // The three ways to end a list exclude each other; none or several of them is a caller's
  // mistake, not a user's.
  if ((ntot > 0 ? 1 : 0) + (end_ni ? 1 : 0) + (end_sco ? 1 : 0) != 1)
    return fail_internal("E-NTOT,ENDNI,ENDSCO problem", kReader, st);
  ComponentListLine({action, line, check_var, var_name, ncomp, dcomp, param, comp, offset, ntot,
                     count, ok, increasing, ended, end_pos, end_ni, end_sco, allow_dups},
                    st)
      .run();
}

void CLCMP(char action, std::string_view line, int32_t dcomp, std::string_view param,
           std::span<int32_t> comp, int32_t offset, int32_t ntot, int32_t& count, bool& ok,
           bool& increasing, bool& ended, int32_t& end_pos, bool end_ni, bool end_sco,
           bool allow_dups, Status& st) {
  CLCMP2(action, line, false, "", 0, dcomp, param, comp, offset, ntot, count, ok, increasing, ended,
         end_pos, end_ni, end_sco, allow_dups, st);
  trace_failed(st, "CLCMP");
}

// False can also come with a failed status from writing the message, so callers check st before
// treating it as a refused answer.
bool answer_fits(std::string_view answer, int32_t limit, Status& st) {
  const int32_t length = KRSLL(answer);
  if (length <= limit) return true;
  QXTO2I(R"(\n Your input has %i characters, but at most %i are accepted here.)", R"(\x)", length,
         limit, st);
  return false;
}

void RDCMP(int32_t dcomp, std::string_view param, std::span<int32_t> comp, int32_t ntot,
           int32_t offset, int32_t max_line, std::string& answer, Status& st) {
  constexpr std::string_view me = "RDCMP";
  TSTLEI(1, max_line, "E 1 105", st);
  if (trace_failed(st, me)) return;
  int32_t limit = max_line;
  if (limit > 200) {
    limit = 200;
    QXTO2(R"(\n \%\%WARNING from routine '%t'.)",
          R"(\n Only the first %i characters per line will be read.\n)", me, "", 200, 0, st);
    if (trace_failed(st, me)) return;
    QXWRN("in", 1);
    st.set("W-INPUT LINE SHORTENED IN RDCMP");
  }
  std::string line(static_cast<std::size_t>(kLongestAnswer), ' ');
  int32_t count = 0;
  bool ok = false, increasing = false, ended = false;
  int32_t end_pos = 0;
  // The first line opens the list and later ones continue it, so the numbers may be spread over
  // several lines. Neither 'w' nor 'e' is used, since the last line is not known beforehand.
  char action = 's';
  for (;;) {
    QXINCS(line, st);
    if (trace_failed(st, me)) return;
    if (!answer_fits(line, limit, st)) {
      if (trace_failed(st, me)) return;
      fassign(answer, "no");
      return;
    }
    const std::string_view used(line.data(), static_cast<std::size_t>(KRSLL(line)));
    CLCMP(action, used, dcomp, param, comp, offset, ntot, count, ok, increasing, ended, end_pos,
          false, false, false, st);
    if (trace_failed(st, me)) return;
    if (!ok) {
      fassign(answer, "no");
      return;
    }
    // Tested on count, because a list completed by a range, such as 1 - 3 for ntot 3, leaves ended
    // false.
    if (count == ntot) {
      fassign(answer, "ok");
      return;
    }
    action = 'c';
  }
}

// ---------------------------------------------------------------- printing

void PRNUMC(int32_t number, int32_t separator, int32_t width, int32_t& room, std::string& line,
            bool& fits, Status&) {
  fits = false;
  auto put = [&](std::string_view text) {
    // The write position follows from the room left, so width and room must belong to the same
    // line throughout.
    const std::size_t at = static_cast<std::size_t>(width - room);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
    room -= static_cast<int32_t>(text.size());
  };
  // Room below width means that something is already on the line. The comma goes out before the
  // number is known to fit, so a line that is continued ends in a comma.
  if (separator == 1 && room < width) {
    if (room >= 2) {
      put(", ");
    } else if (room == 1) {
      put(",");
      return;
    } else {
      return;
    }
  }
  const std::string digits = std::to_string(number);
  // One column beyond the digits is demanded, which leaves space for a following comma: 12 needs 3
  // columns.
  if (room < static_cast<int32_t>(digits.size()) + 1) return;
  put(digits);
  fits = true;
}

void PRDSHC(int32_t m, int32_t n, int32_t width, int32_t& room, std::string& line, bool& fits,
            Status& st) {
  constexpr std::string_view me = "PRDSHC";
  const int32_t lm = static_cast<int32_t>(std::to_string(m).size());
  const int32_t ln = static_cast<int32_t>(std::to_string(n).size());
  const bool empty = room >= width;
  // Both numbers, " - " and one spare column, plus ", " on a line in use: 3 - 12 after other items
  // needs 1 + 2 + 6 = 9. Checking the total first keeps a range from being split between lines.
  const int32_t need = lm + ln + (empty ? 4 : 6);
  fits = false;
  if (need > room) {
    if (!empty && room >= 1) {
      const std::size_t at = static_cast<std::size_t>(width - room);
      if (line.size() < at + 1) line.resize(at + 1, ' ');
      line[at] = ',';
      --room;
    }
    return;
  }
  bool placed = false;
  PRNUMC(m, 1, width, room, line, placed, st);
  if (!placed) return fail_internal("E-Expected room", me, st);
  const std::size_t at = static_cast<std::size_t>(width - room);
  if (line.size() < at + 3) line.resize(at + 3, ' ');
  line.replace(at, 3, " - ");
  room -= 3;
  PRNUMC(n, 0, width, room, line, placed, st);
  if (!placed) return fail_internal("E-Expected room", me, st);
  fits = true;
}

void PRSEQC(std::span<const int32_t> comp, int32_t first, int32_t last, int32_t width,
            int32_t& room, std::string& line, int32_t& placed, bool& fits, Status& st) {
  constexpr std::string_view me = "PRSEQC";
  placed = 0;
  fits = false;
  TSTLEI(1, first, "E 1 110", st);
  if (trace_failed(st, me)) return;
  TSTLEI(first, last, "E 1 120", st);
  if (trace_failed(st, me)) return;
  // A pair is written as two numbers and may be split: when just the first fits, placed is 1 and
  // fits is false, and the caller resumes at the second. Longer runs go out whole or not at all.
  if (last - first + 1 <= 2) {
    for (int32_t i = first; i <= last; ++i) {
      bool one = false;
      PRNUMC(comp[static_cast<std::size_t>(i - 1)], 1, width, room, line, one, st);
      if (!one) return;
      ++placed;
    }
    fits = true;
    return;
  }
  PRDSHC(comp[static_cast<std::size_t>(first - 1)], comp[static_cast<std::size_t>(last - 1)], width,
         room, line, fits, st);
  if (trace_failed(st, me)) return;
  if (fits) placed = last - first + 1;
}

void PRCMPC(int32_t dcomp, std::span<const int32_t> comp, int32_t count, int32_t offset,
            int32_t width, std::string& line, int32_t& used, int32_t& placed, Status& st) {
  constexpr std::string_view me = "PRCMPC";
  used = placed = 0;
  TSTLEI(0, offset, "E 1 110", st);
  if (trace_failed(st, me)) return;
  TSTLEI(1, count, "E 1 120", st);
  if (trace_failed(st, me)) return;
  TSTLEI(sat32(int64_t{offset} + count), std::min(dcomp, dim_of(comp.size())), "E 1 130", st);
  if (trace_failed(st, me)) return;
  TSTLEI(1, width, "E 1 140", st);
  if (trace_failed(st, me)) return;
  line.clear();
  int32_t room = width;
  int32_t i = offset + 1;
  const int32_t end = offset + count;
  while (i <= end) {
    int32_t j = i;
    // Since j is 1-based, comp[j] is the entry after the j-th. The 64-bit sum avoids overflow at
    // the largest integer. The entries 1 3 4 5 8 form the runs 1, 3 to 5 and 8.
    while (j < end && int64_t{comp[static_cast<std::size_t>(j)]} ==
                          int64_t{comp[static_cast<std::size_t>(j - 1)]} + 1)
      ++j;
    int32_t n = 0;
    bool fits = false;
    PRSEQC(comp, i, j, width, room, line, n, fits, st);
    if (trace_failed(st, me)) return;
    // Added before fits is tested, because a pair can be placed in part.
    placed += n;
    if (!fits) break;
    i = j + 1;
  }
  used = width - room;
  line.resize(static_cast<std::size_t>(used), ' ');
}

void PRCMP(int32_t unit, int32_t dcomp, std::span<const int32_t> comp, int32_t count,
           int32_t offset, int32_t width, Status& st) {
  constexpr std::string_view me = "PRCMP";
  const int32_t w = std::min(width, 200);
  std::string line;
  int32_t done = 0;
  while (done < count) {
    int32_t used = 0, placed = 0;
    PRCMPC(dcomp, comp, count - done, offset + done, w, line, used, placed, st);
    if (trace_failed(st, me)) return;
    // Not even the first item fits on an empty line, for example 10 - 12 in 5 columns where 8 are
    // needed; without this stop the loop would not end.
    if (placed == 0) return fail_traced("E-No room to write next part", me, st);
    QXTOG('u', unit, R"( %s)", R"(\x)", R"(\x)", line, "", "", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    done += placed;
  }
}

void QXLSPR(int32_t unit, std::string& line, int32_t width, int32_t& position, int32_t first,
            int32_t last, bool flush, Status& st) {
  constexpr std::string_view me = "QXLSPR";
  std::string item = std::to_string(first);
  if (last > first) {
    item += '-';
    item += std::to_string(last);
  }
  const int32_t length = static_cast<int32_t>(item.size());
  const std::size_t size = line.size();
  auto put = [&](std::size_t at, std::string_view text) {
    // Text beyond the end of line is dropped; its size is fixed by the caller and is not changed
    // here.
    for (std::size_t i = 0; i < text.size() && at + i < size; ++i) line[at + i] = text[i];
  };
  // The limit keeps a column for the comma that may follow. With width 20 and position 12, "14-17"
  // gives 19 <= 19 and fits, and the comma can still take the last column.
  if (position + length + 2 <= width - 1) {
    if (position == 0) {
      std::fill(line.begin(), line.end(), ' ');
      put(1, item);
      position = length + 1;
    } else {
      put(static_cast<std::size_t>(position), ", ");
      put(static_cast<std::size_t>(position) + 2, item);
      position += length + 2;
    }
  } else {
    put(static_cast<std::size_t>(position), ",");
    QXTOG('u', unit, "%t", R"(\x)", R"(\x)",
          std::string_view(line).substr(0, std::min<std::size_t>(size, position + 1)), "", "", 0, 0,
          0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    std::fill(line.begin(), line.end(), ' ');
    put(0, item);
    position = length;
  }
  // Writes what is left without a trailing comma and returns position to 0, the mark of an empty
  // line.
  if (flush) {
    QXTOG('u', unit, "%t", R"(\x)", R"(\x)",
          std::string_view(line).substr(0, std::min<std::size_t>(size, position)), "", "", 0, 0,
          0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    position = 0;
  }
}

void QXLSTC(int32_t unit, int32_t width, std::string& line, bool add, int32_t number, bool& open,
            int32_t& last, int32_t& first, int32_t& position, Status& st) {
  constexpr std::string_view me = "QXLSTC";
  // The width may not exceed the buffer the caller keeps as the line.
  const int32_t w = std::min(width, static_cast<int32_t>(line.size()));
  if (add) {
    if (!open) {
      open = true;
      first = last = number;
      position = 0;
    } else if (int64_t{number} == int64_t{last} + 1) {
      last = number;
    } else {
      // A run is handed on when a number breaks it, so the latest one is held back until the
      // closing call. Feeding 3, 4, 7 and then add false prints " 3-4, 7".
      QXLSPR(unit, line, w, position, first, last, false, st);
      if (trace_failed(st, me)) return;
      first = last = number;
    }
    return;
  }
  // Ending a list that received no numbers prints nothing.
  if (open) {
    QXLSPR(unit, line, w, position, first, last, true, st);
    if (trace_failed(st, me)) return;
    open = false;
  }
}

}  // namespace morvick
