// QXOARE, QXTOAR, QXOAIE, TXWISS, TXWCAR, QXCPSZ and QXSES2.
#include "datafiles/text_data_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>

#include "datafiles/record_checks.h"
#include "datafiles/text_numbers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Lays out real and integer values in 80-column lines and sends them to the terminal, a file or
// both. write_numbers picks a layout from the value type, and write_row does the shared work: it
// checks the row, then builds each output line in one reused buffer and passes it to put_text.
// TXWISS and TXWCAR bypass these layouts and write spreadsheet rows and strings. QXCPSZ and QXSES2
// write nothing out; they build bracketed argument lists in the caller's string. Failures are
// recorded in the Status argument, and callers stop as soon as a step has failed.
constexpr std::size_t kLine = 80;

// Decimal text of an integer (at most 11 characters).
std::string_view decimal(int64_t v, char (&buf)[24]) {
  // 24 characters hold any int64_t (at most 20 with the sign), so the conversion cannot fail. The
  // returned view points into buf and changes when buf is reused.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

// Where the lines of a row go.
struct Destinations {
  bool terminal = false;
  bool file = false;
};

// Only ever sets flags to true, so d must come in with both false. With 'u', unit 0 means the
// terminal and any other unit the file; an unknown letter returns false and leaves d as it was.
bool destinations(char dest, int32_t unit, Destinations& d) {
  switch (dest) {
    case 't': d.terminal = true; return true;
    case 'f': d.file = true; return true;
    case 'b': d.terminal = d.file = true; return true;
    case 'u': (unit == 0 ? d.terminal : d.file) = true; return true;
    default: return false;
  }
}

// One 80-column text: to the terminal as it is, to the file with one
// more blank in front.
bool put_text(const Destinations& d, int32_t unit, const char* text, Status& st) {
  if (d.terminal) {
    // Only the first 79 columns are passed on, here and in the file branch, where the leading
    // blank takes the place of the last one. Nothing that must be seen may be put in text[79].
    QXTOG('t', 0, "%t", R"(\x)", R"(\x)", std::string_view(text, kLine - 1), " ", " ", 0, 0, 0.0f,
          0.0f, st);
    if (st.failed()) return false;
  }
  if (d.file) {
    char shifted[kLine];
    shifted[0] = ' ';
    std::memcpy(shifted + 1, text, kLine - 1);
    QXTOG('f', unit, "%t", R"(\x)", R"(\x)", std::string_view(shifted, kLine), " ", " ", 0, 0,
          0.0f, 0.0f, st);
    if (st.failed()) return false;
  }
  return true;
}

// The line holding one blank.
bool put_empty(const Destinations& d, int32_t unit, Status& st) {
  if (d.terminal) {
    QXTOG('t', 0, " ", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.failed()) return false;
  }
  if (d.file) {
    QXTOG('f', unit, " ", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.failed()) return false;
  }
  return true;
}

// The layout of reals and of integers.
struct RealLayout {
  static constexpr std::size_t kLabelAt[5] = {5, 20, 36, 52, 67};  // 0-based columns
  // Labelled lines hold one value fewer, which leaves the columns from 63 on for the row label.
  static int32_t per_line(bool labelled) { return labelled ? 4 : 5; }
  static void put(float v, bool, std::size_t m, char* text) { put_real_e(v, text + 16 * m); }
  static std::size_t row_label_at(std::size_t n, bool) { return 16 * n - 1; }
  // Names as they are in 12 columns, numbers centred.
  static bool label(std::string_view name, bool is_name, std::size_t m, char* text, Status& st) {
    char* at = text + kLabelAt[m];
    if (is_name) {
      const std::size_t k = std::min<std::size_t>(name.size(), 12);
      // No padding is needed for a short name because write_row has already blanked the line.
      std::memcpy(at, name.data(), k);
      return true;
    }
    std::string field(12, ' ');
    QXPTCS('c', name, field, st);
    if (st.failed()) return false;
    std::memcpy(at, field.data(), 12);
    return true;
  }
};

struct IntegerLayout {
  static int32_t per_line(bool) { return 5; }
  static void put(int32_t v, bool labelled, std::size_t m, char* text) {
    if (labelled) {
      // Labelled numbers use the same 11 columns, from 12*m+4, as the label above them; change
      // both together or the columns no longer line up.
      put_integer(v, 11, text + 12 * m + 4);
    } else {
      put_integer(v, 10, text + 11 * m + 1);
    }
  }
  static std::size_t row_label_at(std::size_t n, bool labelled) {
    return labelled ? 12 * n + 4 : 11 * n;
  }
  // Names and numbers right-justified in 11 columns, long names cut.
  static bool label(std::string_view name, bool, std::size_t m, char* text, Status& st) {
    std::string field(11, ' ');
    QXPTCS('r', name, field, st);
    if (st.failed()) return false;
    std::memcpy(text + 12 * m + 4, field.data(), 11);
    return true;
  }
};

// The label of entry k of set s: with names, its element name (an
// internal error when outside the element names); without, the number k
// (written in number).
bool label_of(bool names, const SetTableView& sets, int32_t s, int32_t k, std::string_view routine,
              char (&number)[24], std::string_view& label, Status& st) {
  // The label is a view, either into number or into the element names. With numbers it must be
  // copied before number is used for the next label, as write_row does.
  if (!names) {
    label = decimal(k, number);
    return true;
  }
  // Turns the entry k within set s into a 1-based position in the element names of all sets,
  // checked before anything is read there.
  const int64_t p = sets.position(s, k);
  if (p < 1 || p > static_cast<int64_t>(sets.elements.size())) {
    fail_internal("E-Element outside the element names", routine, st);
    return false;
  }
  label = sets.element_at(p);
  return true;
}

// Set 0 stands for no set and is ruled out before the table is asked. A set without known elements
// is labelled by numbers instead.
bool has_names(bool names_ok, int32_t set, const SetTableView& sets) {
  return names_ok && set > 0 && sets.known(set);
}

// Works in two stages: all checks on destination, sets and range come first, so a bad row writes
// nothing; then each line is an optional label line followed by its values. An error while writing
// leaves the earlier lines in place.
template <class Layout, class T>
void write_row(std::string_view me, char dest, int32_t unit, std::span<const T> values,
               const NumberRow& row, const SetTableView& sets, Status& st) {
  // The binding copies row, so count can be adjusted below without changing the caller's row. The
  // names bind by position and must follow the member order of NumberRow.
  auto [first, count, stride, labelled, names_ok, always_label, row_name, column_name, row_set,
        row_index, column_set] = row;
  Destinations d;
  if (!destinations(dest, unit, d)) return fail_internal("E-Unexpected DEST", me, st);
  const int32_t per = Layout::per_line(labelled);
  if (labelled && (row_set < 0 || column_set < 0)) return fail_internal("E-Bad SETNO", me, st);
  count = std::max(count, 0);
  if (count > 0) {
    // Computed in 64 bits so that a large count or stride cannot overflow. Positions move in one
    // direction, so testing both ends covers those between, also for a negative stride. First 3,
    // count 4 and stride 5 give last 18.
    const int64_t last = int64_t{first} + int64_t{count - 1} * stride;
    const int64_t size = static_cast<int64_t>(values.size());
    if (first < 1 || first > size || last < 1 || last > size)
      return fail_internal("E-Values outside the array", me, st);
  }
  const bool row_names = has_names(names_ok, row_set, sets);
  const bool column_names = has_names(names_ok, column_set, sets);
  // Rounds up: 7 values at 5 a line give (7 + 4) / 5 = 2 lines. Without labels, a count of 0 still
  // writes one blank line.
  const int32_t lines = std::max<int32_t>((count + per - 1) / per, 1);
  // A labelled row of reals with 4 values fits one line and gets no column labels unless
  // always_label is set; with 5 values both of its lines get them.
  const bool label_lines = labelled && column_set > 0 && (count > per || always_label);

  char text[kLine];
  char number[24];
  // The 0-based position runs on across the lines and is not reset for each one.
  int64_t at = first - 1;
  for (int32_t line = 0; line < lines; ++line) {
    const int32_t from = line * per;
    const int32_t n = std::min(per, count - from);
    if (label_lines) {
      // The blank line comes once, before the first label line of the row, not between its later
      // lines.
      if (line == 0 && !put_empty(d, unit, st)) return PERET(me);
      std::memset(text, ' ', kLine);
      text[0] = '!';
      if (column_name != ' ') {
        text[1] = '%';
        text[2] = column_name;
        text[3] = '=';
      }
      for (int32_t m = 0; m < n; ++m) {
        const int32_t column = from + m + 1;
        std::string_view label;
        // Returns without PERET because label_of has already reported the error under this
        // routine's name.
        if (!label_of(column_names, sets, column_set, column, me, number, label, st)) return;
        if (!Layout::label(label, column_names, static_cast<std::size_t>(m), text, st))
          return PERET(me);
      }
      if (!put_text(d, unit, text, st)) return PERET(me);
    }
    // The buffer still holds the column labels or the previous line, so it is blanked before the
    // values go in.
    std::memset(text, ' ', kLine);
    for (int32_t m = 0; m < n; ++m, at += stride) {
      Layout::put(values[static_cast<std::size_t>(at)], labelled, static_cast<std::size_t>(m),
                  text);
    }
    if (line == 0 && labelled && row_set > 0) {
      // For a full line of 4 reals s is 63, so the label text starts at column 68 and has 11
      // columns; for 5 integers s is 64, which leaves 10.
      const std::size_t s = Layout::row_label_at(static_cast<std::size_t>(std::max(n, 0)), labelled);
      std::memcpy(text + s, " !%", 3);
      text[s + 3] = row_name;
      text[s + 4] = '=';
      std::string_view label;
      if (!label_of(row_names, sets, row_set, row_index, me, number, label, st)) return;
      // Left-justified up to column 79, cut with ".." when longer.
      std::string field(kLine - 1 - (s + 5), ' ');
      QXPTCS('l', label, field, st);
      if (trace_failed(st, me)) return;
      std::memcpy(text + s + 5, field.data(), field.size());
    }
    if (!put_text(d, unit, text, st)) return PERET(me);
  }
}

}  // namespace

template <class T>
void write_numbers(char dest, int32_t unit, std::span<const T> values, const NumberRow& row,
                   const SetTableView& sets, Status& st) {
  if constexpr (std::is_same_v<T, float>) {
    write_row<RealLayout>("QXOARE", dest, unit, values, row, sets, st);
  } else {
    write_row<IntegerLayout>("QXOAIE", dest, unit, values, row, sets, st);
  }
}
// The template body is visible only in this source file, so a further value type needs its own
// instantiation here to link, and a layout chosen in write_numbers.
template void write_numbers<float>(char, int32_t, std::span<const float>, const NumberRow&,
                                   const SetTableView&, Status&);
template void write_numbers<int32_t>(char, int32_t, std::span<const int32_t>, const NumberRow&,
                                     const SetTableView&, Status&);

void QXTOAR(char dest, int32_t unit, int32_t count, std::span<const float> reals, Status& st) {
  write_numbers(dest, unit, reals, NumberRow{.count = count}, /*sets=*/SetTableView{}, st);
  if (trace_failed(st, "QXTOAR")) return;
}

// Two separate results: ok turns false only when a line cannot be written, while a range outside
// the array is reported through st with ok still true. A count of 0 or less succeeds and writes
// nothing.
void TXWISS(int32_t unit, int32_t, std::span<const int32_t> values, int32_t first, int32_t count,
            int32_t stride, int32_t longest, std::string_view separator, bool& ok, Status& st) {
  constexpr std::string_view me = "TXWISS";
  ok = true;
  if (count <= 0) return;
  const int64_t last = int64_t{first} + int64_t{count - 1} * stride;
  const int64_t size = static_cast<int64_t>(values.size());
  if (first < 1 || first > size || last < 1 || last > size)
    return fail_internal("E-Values outside the array", me, st);
  // Allows 12 columns a value after the leading blank, enough for 10 digits and a separator of up
  // to two characters: longest 80 gives 79 / 12 = 6 values. At least 1 is kept so that the loop
  // below advances.
  const int32_t n = std::max(longest > 0 ? (longest - 1) / 12 : count, 1);
  const std::size_t field = 10 + separator.size();
  std::string line;
  line.reserve(1 + static_cast<std::size_t>(std::min(n, count)) * field);
  int64_t at = first - 1;
  for (int32_t done = 0; done < count;) {
    const int32_t k = std::min(n, count - done);
    // The last line is sized for the values left, so it may be shorter. A separator follows each
    // value, the last on the line included.
    line.assign(1 + static_cast<std::size_t>(k) * field, ' ');
    char* p = line.data() + 1;
    for (int32_t m = 0; m < k; ++m, at += stride, p += field) {
      put_integer(values[static_cast<std::size_t>(at)], 10, p);
      std::memcpy(p + 10, separator.data(), separator.size());
    }
    if (io::write_line(unit, line) != 0) {
      ok = false;
      QXTO1(R"(\n Error writing integer data to text file in %s)", "spreadsheet form.", 0, st);
      trace_failed(st, me);
      return;
    }
    done += k;
  }
}

void write_whole_line(int32_t unit, std::string_view text, Status& st) {
  const std::string_view line = text.substr(0, static_cast<std::size_t>(KRSLL(text)));
  if (unit != 0) {
    int32_t width = 0;
    QXWIDE(unit, width, st);
    if (trace_failed(st, "TXWLINE")) return;
    // Lines longer than the unit's width go straight to the file, past QXTOG; the others, and
    // anything for unit 0, go through it.
    if (line.size() > static_cast<std::size_t>(std::max(width, 0))) {
      if (const int32_t r = io::write_line(unit, line.empty() ? std::string_view(" ") : line)) {
        QXWERR(unit, r, st);
        PERET("TXWLINE");
      }
      return;
    }
  }
  QXTOG('u', unit, "%t", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
  trace_failed(st, "TXWLINE");
}

void TXWCAR(int32_t unit, TextArrayView strings, int32_t nstrings, int32_t first, int32_t count,
            int32_t length, bool header_flag, std::string_view header, std::string_view long_name,
            Status& st) {
  constexpr std::string_view me = "TXWCAR";
  if (!arguments_hold({{1, length, "E 1 110"},
                       {length, static_cast<int32_t>(strings.width()), "E 1 120"},
                       {length, 2048, "E 1 130"},
                       {1, first, "E 1 140"},
                       {0, count, "E 1 150"}},
                      me, st))
    return;
  // A count of 0 gives last = first - 1, so the header line is still written and the loop does
  // nothing.
  const int64_t last = int64_t{first} + count - 1;
  TSTLEI(sat32(last), nstrings, "E 1 160", st);
  if (trace_failed(st, me)) return;
  // nstrings is only the size the caller declares; this checks the storage really there before the
  // loop indexes it.
  if (last > static_cast<int64_t>(strings.size()))
    return fail_internal("E-Storage smaller than its declared size", me, st);
  if (header_flag) {
    QXTOG('u', unit, R"( %i strings length %i header "%s"  longname)", R"(\x)", R"(\x)", header,
          " ", " ", count, length, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    QXTOG('u', unit, R"(  "%t" ;)", R"(\x)", R"(\x)", long_name, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
  } else {
    QXTOG('u', unit, R"( %i strings length %i ;)", R"(\x)", R"(\x)", " ", " ", " ", count, length,
          0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
  }
  for (int64_t i = first; i <= last; ++i) {
    write_whole_line(unit, strings[static_cast<std::size_t>(i - 1)].substr(0, static_cast<std::size_t>(length)), st);
    if (trace_failed(st, me)) return;
  }
}

// Example: indexes 2, -1, 4 with ranges 3, 1, 1 give "(2-4,%1,4)". The result is built aside and
// copied at the end, so text and length stay unchanged on an error.
void QXCPSZ(int32_t ndim, std::span<const int32_t, 7> indexes, std::span<const int32_t, 7> ranges,
            std::string& text, int32_t& length, Status& st) {
  constexpr std::string_view me = "QXCPSZ";
  if (ndim < 1) return fail_internal("E-Expected ACDIM at least 1", me, st);
  if (ndim > 7) return fail_internal("E-Expected ACDIM at most 7", me, st);
  std::string out = "(";
  char number[24];
  int32_t free = 0;
  for (int32_t k = 0; k < ndim; ++k) {
    if (k > 0) out += ',';
    const int32_t index = indexes[static_cast<std::size_t>(k)];
    const int32_t range = ranges[static_cast<std::size_t>(k)];
    // Tested before the range, so the range of a free argument is not looked at. Free arguments
    // are numbered in order of appearance, whatever their negative value.
    if (index < 0) {
      out += '%';
      out += decimal(++free, number);
    } else if (range < 0) {
      return fail_internal("E-Unexpected N value", me, st);
    } else if (range == 0) {
      out += '0';
    } else {
      out += decimal(index, number);
      if (range >= 2) {
        out += '-';
        out += decimal(int64_t{index} + range - 1, number);
      }
    }
  }
  out += ')';
  // text must be at least one character longer than the result.
  if (out.size() + 1 > text.size()) return fail_traced("E-CHAR not long enough", me, st);
  fassign(text, out);
  length = static_cast<int32_t>(out.size());
}

void QXSES2(int32_t nargs, char separator, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> indexes, TextArrayView set_names,
            std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, std::string& text, int32_t& length, Status& st) {
  QXSES2(nargs, separator, sets, indexes,
         SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         text, length, st);
}

// Index 0 gives the set's name, a negative index the next free number as %1, %2, and a positive
// one the quoted element name, or the plain number if the elements are not known. Items go
// directly into text, so it may be partly filled after an error; length is set only on success.
void QXSES2(int32_t nargs, char separator, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> indexes, const SetTableView& tables, std::string& text,
            int32_t& length, Status& st) {
  constexpr std::string_view me = "QXSES2";
  fassign(text, "(");
  const std::size_t size = text.size();
  std::size_t p = 1;
  bool too_small = size < 1;
  int32_t free = 0;
  char number[24];
  for (int32_t k = 0; k < std::min(nargs, 7); ++k) {
    const int32_t set = sets[static_cast<std::size_t>(k)];
    const int32_t index = indexes[static_cast<std::size_t>(k)];
    std::string item;
    if (index == 0) {
      const std::string_view set_name = tables.name(set);
      if (set_name.empty()) return fail_internal("E-Unexpected set number", me, st);
      item = sig(set_name);
    } else if (index < 0) {
      item = "%";
      item += decimal(++free, number);
    } else if (tables.known(set)) {
      std::string_view name;
      if (!label_of(/*names=*/true, tables, set, index, me, number, name, st)) return;
      item = '"';
      item += sig(name.substr(0, std::min<std::size_t>(name.size(), 50)));
      item += '"';
    } else {
      item = decimal(index, number);
    }
    // The strict comparison keeps room for the separator or bracket after the item. With p = 1 and
    // a 3-character item, the item fills 1 to 3, the separator goes to 4 and p becomes 5. An item
    // that does not fit is left out and reported after the loop.
    if (p + item.size() < size) {
      item.copy(text.data() + p, item.size());
      p += item.size() + 1;
      text[p - 1] = k + 1 == std::min(nargs, 7) ? ')' : separator;
    } else {
      too_small = true;
    }
  }
  // With no arguments the loop never writes the closing bracket, so it is added here, giving "()"
  // and length 2.
  if (nargs <= 0 && size > 1) text[p++] = ')';
  if (too_small) return fail_internal("E-SECH too small", me, st);
  length = static_cast<int32_t>(p);
}

}  // namespace morvick
