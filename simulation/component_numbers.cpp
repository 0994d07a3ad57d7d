#include "simulation/component_numbers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "runenv/answers.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "simulation/marked_lines.h"

namespace morvick {

namespace {

constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();

// The numbers of one list once it has stopped increasing: an open-addressed
// set, so that each further number is checked for a duplicate without a
// scan of the list.  It describes comp(offset+1 .. offset+covered) of the
// array at data; any other list is loaded afresh.
struct MembershipSet {
  const int32_t* data = nullptr;
  int32_t offset = -1;
  int64_t covered = 0;
  std::vector<int32_t> slots;
  std::size_t members = 0;

  static std::size_t hash(int32_t v) {
    uint64_t x = static_cast<uint32_t>(v);
    x *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(x >> 17);
  }
  bool contains(int32_t v) const {
    if (slots.empty()) return false;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash(v) & mask;; i = (i + 1) & mask) {
      if (slots[i] == v) return true;
      if (slots[i] == kEmpty) return false;
    }
  }
  void insert(int32_t v) {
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
    if (data != comp.data() || offset != off || covered > n) {
      clear();
      data = comp.data();
      offset = off;
    }
    for (; covered < n; ++covered) insert(comp[static_cast<std::size_t>(off + covered)]);
  }
};

// The reader's state between the lines of one list.
struct ListReaderState {
  int32_t state = 1;
  int32_t m = 0;
  int32_t n = 0;
  bool comma_allowed = false;
  MembershipSet members;
};

ListReaderState& reader() { return ctx().part<ListReaderState>(); }

int32_t clamp_position(int64_t p) {
  return static_cast<int32_t>(std::min<int64_t>(p, std::numeric_limits<int32_t>::max()));
}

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
  const std::size_t first = std::min(word.find_first_not_of('0'), word.size() - 1);
  const std::string_view significant = word.substr(first);
  if (significant.size() > 10) return;
  if (significant.size() == 10) {
    QXCTIP(significant, valid, value, st);
    return;
  }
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
  const int64_t at = int64_t{offset} + count + 1;
  count = clamp_position(int64_t{count} + 1);
  if (at > dcomp || at > static_cast<int64_t>(comp.size())) {
    code = 3;
    value = clamp_position(at);
    return;
  }
  comp[static_cast<std::size_t>(at - 1)] = number;
  if (count == 1) return;
  if (increasing && number > comp[static_cast<std::size_t>(at - 2)]) return;
  increasing = false;
  MembershipSet& set = reader().members;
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
  const int64_t size = int64_t{n} - m + 1;
  const int64_t end = int64_t{offset} + count + size;
  if (end > dcomp || end > static_cast<int64_t>(comp.size())) {
    code = 3;
    value = clamp_position(end);
    return;
  }
  const int64_t before = count;
  for (int64_t i = 0; i < size; ++i)
    comp[static_cast<std::size_t>(offset + before + i)] = static_cast<int32_t>(m + i);
  count = static_cast<int32_t>(before + size);
  if (before == 0) return;
  if (increasing && m > comp[static_cast<std::size_t>(offset + before - 1)]) return;
  increasing = false;
  MembershipSet& set = reader().members;
  set.cover(comp, offset, before);
  // Any earlier number inside m..n?  Probe the shorter of the range and the
  // list; the first in list order is looked for only when there is one.
  bool any = false;
  if (size <= before) {
    for (int64_t v = m; v <= n && !any; ++v) any = set.contains(static_cast<int32_t>(v));
  } else {
    for (int64_t i = 0; i < before && !any; ++i) {
      const int32_t v = comp[static_cast<std::size_t>(offset + i)];
      any = v >= m && v <= n;
    }
  }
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

void CLCMP2(char action, std::string_view line, bool check_var, std::string_view var_name,
            int32_t ncomp, int32_t dcomp, std::string_view param, std::span<int32_t> comp,
            int32_t offset, int32_t ntot, int32_t& count, bool& ok, bool& increasing, bool& ended,
            int32_t& end_pos, bool end_ni, bool end_sco, bool allow_dups, Status& st) {
  if (action != 's' && action != 'w' && action != 'c' && action != 'e')
    return fail_internal("E-Unexpected ACTION", kReader, st);
  if ((ntot > 0 ? 1 : 0) + (end_ni ? 1 : 0) + (end_sco ? 1 : 0) != 1)
    return fail_internal("E-NTOT,ENDNI,ENDSCO problem", kReader, st);
  ListReaderState& r = reader();
  if (action == 's' || action == 'w') {
    count = 0;
    r.state = 1;
    increasing = true;
    r.comma_allowed = false;
    r.members.clear();
    TSTLEI(0, offset, "E 1 110", st);
    if (trace_failed(st, kReader)) return;
    TSTLEI(offset, dcomp, "E 1 120", st);
    if (trace_failed(st, kReader)) return;
    if (ntot > 0) {
      INCPAR(clamp_position(int64_t{offset} + ntot), dcomp, param, st);
      if (trace_failed(st, kReader)) return;
    }
  }
  ok = true;
  ended = false;
  end_pos = 0;
  int32_t code = 0, value = 0;
  int32_t pos = 1;
  int32_t word_col = 1;  // first column of the word being examined
  const int32_t length = static_cast<int32_t>(line.size());

  // A fault in the user's text: the line, the marker and the reason.
  auto user_error = [&]() {
    ok = false;
    // The marker line is as long as the line needs: a word of a Command
    // file may take the column in error beyond 200.
    show_marker(line, word_col, std::max<int32_t>(200, length + 1), kReader, st);
    if (st.failed()) return;
    if (code == 1) {
      QXTO1(R"( Number %i is duplicated.)", "", value, st);
    } else if (code == 2) {
      QXTO1(R"( Input of the form M - N is only accepted if M %s)", "is less than or equal to N.",
            0, st);
    } else if (r.state == 1) {
      QXTO(r.comma_allowed ? R"( Expecting ',' or an integer.)" : R"( Expecting an integer.)", st);
    } else if (r.state == 2) {
      QXTO(R"( Expecting ',', '-' or an integer.)", st);
    } else {
      QXTO(R"( Expecting an integer.)", st);
    }
    trace_failed(st, kReader);
  };
  // No room: too many components for the variable, or the array too small.
  auto no_room = [&]() {
    if (check_var && value > ncomp) {
      QXTOG('t', 0, R"(\n You have specified at least %i components of)",
            R"(\n variable '%t' but this only has %i components.)", R"(\x)", var_name, "", "",
            value, ncomp, 0.0f, 0.0f, st);
      if (trace_failed(st, kReader)) return;
      return fail_traced("E-Too many components specified", kReader, st);
    }
    if (value > dcomp) {
      INCPAR(value, dcomp, param, st);
      trace_failed(st, kReader);
      return;
    }
    fail_internal("E-Expect ERVAL > DCOMP", kReader, st);
  };
  // After a store: true when reading goes on.
  auto stored = [&]() {
    if (code == 3) {
      no_room();
      return false;
    }
    if (code == 2 || (code == 1 && !allow_dups)) {
      user_error();
      return false;
    }
    code = 0;
    return true;
  };

  bool reexamine = false;
  int32_t first = 0, last = 0;
  for (;;) {
    if (!reexamine) {
      bool found = false;
      if (pos <= length) QXGNW2(line, pos, true, "-,;", found, first, last, st);
      if (trace_failed(st, kReader)) return;
      if (!found) break;
      word_col = first;
    }
    reexamine = false;
    const std::string_view word = line.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    if (end_sco && word == ";") {
      if (r.state == 3) return user_error();
      ended = true;
      end_pos = last + 1;
      break;
    }
    if (r.state == 1 && word == ",") {
      if (!r.comma_allowed) return user_error();
      r.comma_allowed = false;
    } else if (r.state == 1 || r.state == 3) {
      bool valid = false;
      int32_t number = 0;
      read_number(word, valid, number, st);
      if (trace_failed(st, kReader)) return;
      if (!valid) {
        if (end_ni) {
          ended = true;
          end_pos = first;
          break;
        }
        return user_error();
      }
      if (r.state == 1) {
        r.m = number;
        r.state = 2;
        r.comma_allowed = false;
      } else {
        r.n = number;
        PRANGE(dcomp, param, comp, offset, r.m, r.n, count, increasing, code, value);
        r.state = 1;
        if (!stored()) return;
        r.comma_allowed = true;
      }
    } else {  // state 2: a number is pending
      if (word == "-") {
        r.state = 3;
      } else {
        PONE(dcomp, param, comp, offset, r.m, count, increasing, code, value);
        r.state = 1;
        if (!stored()) return;
        if (word != ",") {
          reexamine = true;
          continue;
        }
      }
    }
    pos = last + 1;
  }

  // The end of the line.
  bool overfull = false;
  if (ntot > 0) {
    if (count > ntot || (count == ntot && (r.state == 2 || r.state == 3))) {
      if (count == ntot) ++count;
      overfull = true;
      ended = true;
    } else if (r.state == 2 && count == ntot - 1) {
      ended = true;
    }
  }
  if ((action == 's' || action == 'c') && !ended) return;
  if (!overfull) {
    if (r.state == 2) {
      PONE(dcomp, param, comp, offset, r.m, count, increasing, code, value);
      r.state = 1;
      if (!stored()) return;
    } else if (r.state == 3) {
      if (word_col > length) word_col = std::max(1, length);
      return user_error();
    }
  }
  if (ntot > 0 && count != ntot) {
    QXTO2I(R"(\n Expected %i integers but found %i.)", R"(\x)", ntot, count, st);
    if (trace_failed(st, kReader)) return;
    ok = false;
  }
}

void CLCMP(char action, std::string_view line, int32_t dcomp, std::string_view param,
           std::span<int32_t> comp, int32_t offset, int32_t ntot, int32_t& count, bool& ok,
           bool& increasing, bool& ended, int32_t& end_pos, bool end_ni, bool end_sco,
           bool allow_dups, Status& st) {
  CLCMP2(action, line, false, "", 0, dcomp, param, comp, offset, ntot, count, ok, increasing, ended,
         end_pos, end_ni, end_sco, allow_dups, st);
  trace_failed(st, "CLCMP");
}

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
    const std::size_t at = static_cast<std::size_t>(width - room);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
    room -= static_cast<int32_t>(text.size());
  };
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
  TSTLEI(clamp_position(int64_t{offset} + count),
         std::min(dcomp, clamp_position(static_cast<int64_t>(comp.size()))), "E 1 130", st);
  if (trace_failed(st, me)) return;
  TSTLEI(1, width, "E 1 140", st);
  if (trace_failed(st, me)) return;
  line.clear();
  int32_t room = width;
  int32_t i = offset + 1;
  const int32_t end = offset + count;
  while (i <= end) {
    int32_t j = i;
    while (j < end && int64_t{comp[static_cast<std::size_t>(j)]} ==
                          int64_t{comp[static_cast<std::size_t>(j - 1)]} + 1)
      ++j;
    int32_t n = 0;
    bool fits = false;
    PRSEQC(comp, i, j, width, room, line, n, fits, st);
    if (trace_failed(st, me)) return;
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
    for (std::size_t i = 0; i < text.size() && at + i < size; ++i) line[at + i] = text[i];
  };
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
  const int32_t w = std::min(width, static_cast<int32_t>(line.size()));
  if (add) {
    if (!open) {
      open = true;
      first = last = number;
      position = 0;
    } else if (int64_t{number} == int64_t{last} + 1) {
      last = number;
    } else {
      QXLSPR(unit, line, w, position, first, last, false, st);
      if (trace_failed(st, me)) return;
      first = last = number;
    }
    return;
  }
  if (open) {
    QXLSPR(unit, line, w, position, first, last, true, st);
    if (trace_failed(st, me)) return;
    open = false;
  }
}

}  // namespace morvick
