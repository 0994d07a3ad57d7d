/*
 * Turns heading templates into finished output lines. WRPARL pads one template at a time to 200
 * characters and has Expansion scan it from the left, copying literal text and values into the
 * buffer of the current level. A group is expanded by recursion into a buffer of its own and then
 * placed in the enclosing one, since centring and right-justifying need its finished length. Text
 * that does not fit is cut without an error; a failure from the output call ends the loop over the
 * lines.
 */
#include "statements/page_headings.h"

#include <algorithm>
#include <charconv>

#include "datafiles/text_data_writer.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {
namespace {

constexpr int kLevels = 4;
constexpr int kLine = static_cast<int>(kTemplateWidth);

// The expansion of one segment at one level.
struct LevelText {
  std::string buf = std::string(kTemplateWidth, ' ');
  int used = 0;   // characters written from the start
  int limit = 0;  // width limit of this level
};

// Holds references and spans, so it must not outlive the caller's line, values and lengths.
// Positions are tested against kLine, so the line must be exactly 200 characters long.
struct Expansion {
  const std::string& line;  // blank padded to 200
  std::span<const std::string> values;
  int nvalues;
  std::span<const int32_t> lengths;
  int width;

  // Appends text at the level's end, cut at its limit.
  static void append(LevelText& out, std::string_view text) {
    // With limit 132 and 130 characters used, a text of 5 adds only its first 2.
    const int room = std::max(0, std::min(out.limit, kLine) - out.used);
    const int n = std::min(room, static_cast<int>(text.size()));
    if (n <= 0) return;
    std::copy_n(text.begin(), n, out.buf.begin() + out.used);
    out.used += n;
  }

  // Literal text [pos, end); trailing blanks dropped when it runs to the
  // end of the line.
  void literal(LevelText& out, int pos, int end) const {
    int e = end;
    // Inside a group trailing blanks stay and count towards the length that is centred or
    // right-justified.
    if (end == kLine) {
      while (e > pos && line[static_cast<std::size_t>(e - 1)] == ' ') --e;
    }
    append(out, std::string_view(line).substr(static_cast<std::size_t>(pos),
                                              static_cast<std::size_t>(e - pos)));
  }

  int find(std::string_view what, int pos, int end) const {
    const std::string_view seg =
        std::string_view(line).substr(static_cast<std::size_t>(pos),
                                      static_cast<std::size_t>(end - pos));
    const std::size_t at = seg.find(what);
    return at == std::string_view::npos ? -1 : pos + static_cast<int>(at);
  }

  void expand(int pos, int end, int level, LevelText& out) const {
    while (pos < end && out.used < out.limit) {
      int at = -1;
      char group = 0;
      for (const char g : {'L', 'C', 'R'}) {
        const char opener[4] = {'%', g, '(', 0};
        at = find(opener, pos, end);
        if (at >= 0) {
          group = g;
          break;
        }
      }
      if (at < 0) at = find("%", pos, end);
      if (at < 0) {
        literal(out, pos, end);
        return;
      }
      append(out, std::string_view(line).substr(static_cast<std::size_t>(pos),
                                                static_cast<std::size_t>(at - pos)));
      pos = at;
      if (group == 0) {
        pos = value_reference(pos, end, out);
        continue;
      }
      // The line itself is level 1; an opener met at level 4 is copied as three literal
      // characters, which bounds the recursion.
      if (level == kLevels) {
        append(out, std::string_view(line).substr(static_cast<std::size_t>(pos), 3));
        pos += 3;
        continue;
      }
      if (end - pos < 6) {
        literal(out, pos, end);
        return;
      }
      const char closer[4] = {'%', group, ')', 0};
      // The first closer with the same letter ends the group, so a group nested in it needs a
      // different letter.
      const int close = find(closer, pos + 3, end);
      if (close < 0) {
        append(out, std::string_view(line).substr(static_cast<std::size_t>(pos), 3));
        pos += 3;
        continue;
      }
      if (close > pos + 3) {
        LevelText inner;
        inner.limit = width;
        expand(pos + 3, close, level + 1, inner);
        place(group, inner, out);
      }
      pos = close + 3;
    }
  }

  // A "%" at pos: a value reference, or a literal "%".  Answers where
  // scanning goes on.
  int value_reference(int pos, int end, LevelText& out) const {
    if (pos + 1 >= end || line[static_cast<std::size_t>(pos + 1)] == ' ') {
      append(out, "%");
      return pos + 1;
    }
    int stop = find(" ", pos + 1, end);
    // The number must fill everything up to the next blank or the end of the range: "%1" before a
    // blank gives the value, while "%1," stays as it is, because the comma is left over.
    if (stop < 0) stop = end;
    const char* b = line.data() + pos + 1;
    const char* e = line.data() + stop;
    int v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || v < 1 || v > nvalues) {
      append(out, "%");
      return pos + 1;
    }
    const std::string& value = values[static_cast<std::size_t>(v - 1)];
    const int n = std::min(static_cast<int>(value.size()),
                           static_cast<int>(lengths[static_cast<std::size_t>(v - 1)]));
    if (n >= 1) append(out, std::string_view(value).substr(0, static_cast<std::size_t>(n)));
    return stop;
  }

  void place(char group, const LevelText& inner, LevelText& out) const {
    const int n = inner.used;
    const std::string_view text = std::string_view(inner.buf).substr(0, static_cast<std::size_t>(n));
    if (group == 'L') {
      append(out, text);
    } else if (group == 'C') {
      // With width 132, 20 characters start at offset 56. Neither used nor limit changes, so text
      // appended later goes on from the old position.
      const int start = std::max((width - n) / 2, 0);  // 0-based
      const int m = std::max(0, std::min(n, kLine - start));
      std::copy_n(text.begin(), m, out.buf.begin() + start);
    } else {
      const int W = std::min(out.limit, kLine);
      // With width 132, 10 characters start at offset 122 and the limit drops to 122, so a second
      // right-justified group of 5 starts at 117. Text already appended is not overwritten; a
      // group too long for the gap loses its end.
      const int start = std::max(W - n, out.used);  // 0-based
      const int m = std::max(0, std::min(n, W - start));
      std::copy_n(text.begin(), m, out.buf.begin() + start);
      out.limit = start;
    }
  }
};

}  // namespace

void display_line(int32_t unit, std::string_view text, Status& st) {
  // The text is passed as the value of "%t", not as the template, because an expanded line can
  // still hold "%" characters.
  QXTOG('u', unit, "%t", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

void WRPARL(int32_t unit, int32_t, std::span<const std::string> templates, int32_t first,
            int32_t last, std::span<const std::string> values, int32_t nvalues,
            std::span<const int32_t> lengths, int32_t width, Status& st) {
  std::string line(kTemplateWidth, ' ');
  // The count is held to the shorter of the two spans, so a reference accepted by the scanner has
  // both a value and a length.
  const int32_t n = std::min<int32_t>(nvalues, static_cast<int32_t>(
                                                   std::min(values.size(), lengths.size())));
  for (int32_t i = std::max(first, 1); i <= last && i <= static_cast<int32_t>(templates.size());
       ++i) {
    const std::string& t = templates[static_cast<std::size_t>(i - 1)];
    std::fill(line.begin(), line.end(), ' ');
    std::copy_n(t.begin(), std::min(t.size(), kTemplateWidth), line.begin());
    const Expansion x{line, values, n, lengths, width};
    LevelText top;
    top.limit = width;
    x.expand(0, kLine, 1, top);
    int len = top.used;
    // top.used does not count centred or right-justified text, so the length is taken from the
    // last non-blank character; an all-blank line is written with length 0.
    for (int k = kLine; k > 0; --k) {
      if (top.buf[static_cast<std::size_t>(k - 1)] != ' ') {
        len = k;
        break;
      }
      len = 0;
    }
    len = std::min(len, std::max(width - 1, 0));
    display_line(unit, std::string_view(top.buf).substr(0, static_cast<std::size_t>(len)), st);
    if (trace_failed(st, "WRPARL")) return;
  }
}

void QXSESZ(int32_t nargs, std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements,
            TextArrayView set_names, std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, std::string& buffer, int32_t& used, Status& st) {
  QXSESZ(nargs, sets, elements,
         SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         buffer, used, st);
}

void QXSESZ(int32_t nargs, std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements,
            const SetTableView& tables, std::string& buffer, int32_t& used, Status& st) {
  QXSES2(nargs, ',', sets, elements, tables, buffer, used, st);
  trace_failed(st, "QXSESZ");
}

void INITCH(std::string& text, std::string_view fill, Status& st) {
  // A fill of any other length fails and leaves text unchanged; otherwise text keeps its size.
  if (fill.size() != 1) return fail_traced("E-LEN(CH) not 1", "INITCH", st);
  std::fill(text.begin(), text.end(), fill[0]);
}

}  // namespace morvick
