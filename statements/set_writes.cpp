/*
 * Puts the element names of sets, and coefficient values labelled by those names, onto an output
 * unit through the message, array and text writers. The writers check their sets against the
 * caller's SetTableView before using its element names, report trouble through Status, and stop at
 * the first failure, so earlier output stays on the unit. KVWSE and KVWRIG both hand SET
 * statements to KVWSEG, while KVWASE picks its own sets and headers. The SETDN letters, which
 * gams_sets_done_of keeps per logical file, carry over from one KVWRIG call to the next which sets
 * are already declared.
 */
#include "statements/set_writes.h"

#include <cmath>
#include <cstdio>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/text_data_writer.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The post-simulation flags are not among the arrays measured here, so KVWASE tests their length
// itself.
bool valid_set(int32_t setno, const SetTableView& t) {
  return t.valid(setno) && static_cast<std::size_t>(setno) <= t.names.size() &&
         static_cast<std::size_t>(setno) <= t.sizes.size() &&
         static_cast<std::size_t>(setno) <= t.element_status.size() &&
         static_cast<std::size_t>(setno) <= t.first_positions.size();
}

// The set's element names lie within STEL.
bool names_in_store(int32_t setno, const SetTableView& t) {
  // An empty set passes whatever its first position is. Otherwise the last name must fit too:
  // first 5 and size 3 need at least 7 names in the store.
  const int64_t first = t.first(setno);
  const int64_t size = t.size(setno);
  return size >= 0 && (size == 0 || (first >= 1 && first + size - 1 <= static_cast<int64_t>(t.elements.size())));
}

// One line of a unit through the message writer: tmpl with one text.
void line(int32_t unit, std::string_view tmpl, std::string_view text, Status& st) {
  QXTOG('u', unit, tmpl, R"(\x)", R"(\x)", text, "", "", 0, 0, 0.0f, 0.0f, st);
}

// STELST of the set must be "k".
bool elements_known(int32_t setno, const SetTableView& t, std::string_view routine, Status& st) {
  if (!valid_set(setno, t)) {
    fail_internal("E-SETNO problem", routine, st);
    return false;
  }
  const char code = t.status(setno);
  if (code != 'k') {
    fail_internal("E-Unexpected STELST " + std::string(1, code), routine, st);
    return false;
  }
  if (!names_in_store(setno, t)) {
    fail_internal("E-Unexpected ELAD", routine, st);
    return false;
  }
  return true;
}

// The set's element names as one character array at header.
void put_names(int32_t unit, int32_t setno, const SetTableView& t, std::string_view header,
               std::string_view long_name, Status& st) {
  PUTCV(unit, header, t.elements, static_cast<int32_t>(t.elements.size()), t.first(setno),
        t.size(setno), 12, long_name, st);
}

// Pads but never cuts: 7 in width 4 gives three blanks and "7", while 12345 comes back whole.
std::string right_justified(int64_t n, std::size_t width) {
  std::string s = std::to_string(n);
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::string gams_number(double value) {
  std::string field;
  // NaN and infinities are split off first, because printf gives them no exponent for the search
  // for 'E' below.
  if (std::isnan(value)) {
    field = "NaN";
  } else if (std::isinf(value)) {
    field = value < 0 ? "-Infinity" : "Infinity";
  } else if (value == 0.0) {
    // Zero needs its own text, since the exponent shift below would turn it into E+01. Negative
    // zero also lands here and loses its sign.
    field = "0.000000000000E+00";
  } else {
    // d.ddddddddddddE+xx holds the 12 significant digits of the exact
    // value rounded; 0.dddddddddddd takes one more in the exponent.
    char buf[40];
    // The sign is left out so that the digits sit at fixed places, and is put back at the end. For
    // -1234.5 the buffer is "1.23450000000E+03", the digits become 123450000000, the exponent 4,
    // and the field "-0.123450000000E+04" with one blank before it.
    std::snprintf(buf, sizeof buf, "%.11E", std::fabs(value));
    const std::string s(buf);
    const std::size_t e = s.find('E');
    const int exponent = std::atoi(s.c_str() + e + 1) + 1;
    const std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    field = (value < 0 ? "-0." : "0.") + digits + tail;
  }
  return field.size() >= 20 ? field : std::string(20 - field.size(), ' ') + field;
}

// The reference points into a growing vector, so a later call for a new file may invalidate it.
// numst counts only on the first request for a file, and KVWRIG insists that the string's length
// equals the table's set count.
std::string& gams_sets_done_of(int32_t file, int32_t numst) {
  auto& files = gams_sets_done().files;
  for (auto& [f, letters] : files)
    if (f == file) return letters;
  files.emplace_back(file, std::string(static_cast<std::size_t>(std::max(numst, 0)), 'n'));
  return files.back().second;
}

void KVWSE(char form, int32_t unit, int32_t setno, const SetTableView& t,
           std::string_view header, std::string_view long_name, Status& st) {
  if (!elements_known(setno, t, "KVWSE", st)) return;
  if (form == 'h') {
    put_names(unit, setno, t, header, long_name, st);
  } else if (form == 't') {
    TXWCAR(unit, t.elements, static_cast<int32_t>(t.elements.size()), t.first(setno),
           t.size(setno), 12, true, header, long_name, st);
  } else if (form == 'g') {
    // header and long_name play no part in this form.
    KVWSEG(unit, setno, t, st);
  } else {
    return fail_internal("E-Unexpected FLFORM", "KVWSE", st);
  }
  trace_failed(st, "KVWSE");
}

void KVWSEG(int32_t unit, int32_t setno, const SetTableView& t, Status& st) {
  if (!elements_known(setno, t, "KVWSEG", st)) return;
  const std::string head = "SET " + std::string(sig(t.name(setno))) + " /";
  line(unit, R"(\n%t\n)", head, st);
  if (trace_failed(st, "KVWSEG")) return;
  for (int64_t k = 1; k <= t.size(setno); ++k) {
    line(unit, "%t", t.element(setno, k), st);
    if (trace_failed(st, "KVWSEG")) return;
  }
  line(unit, R"(\n%t)", "/;", st);
  trace_failed(st, "KVWSEG");
}

void KVWASE(char form, int32_t unit, bool first_pass, bool postsim_pass3,
            const SetTableView& t, Status& st) {
  // If both flags are true, first_pass decides which sets are chosen below.
  if (!first_pass && !postsim_pass3)
    return fail_internal("E-Expect FSTPAS or PostsimPass3 to be true here", "KVWASE", st);
  QXTO(R"(\n (Writing all sets with known elements.))", st);
  if (trace_failed(st, "KVWASE")) return;
  if (form != 'h') return fail_internal("E-Unexpected FLFORM", "KVWASE", st);
  const int32_t numst = std::min<int32_t>(t.count, static_cast<int32_t>(t.names.size()));
  // An empty header is compared as four blanks, the same width as the generated candidates.
  auto stelhd = [&](int32_t j) {
    const std::string_view h = t.header(j);
    return h.empty() ? std::string_view("    ") : h;
  };
  for (int32_t i = 1; i <= numst; ++i) {
    if (!valid_set(i, t) || !t.known(i)) continue;
    // A set with no flag entry counts as 'n' and so belongs to the first pass.
    const char post =
        static_cast<std::size_t>(i) <= t.postsim_flags.size() ? t.postsim_flags[at(i)] : 'n';
    if (first_pass ? post != 'n' : post != 'y') continue;
    // A set with a header of its own tries that first and skips its own entry in the comparison,
    // which would always clash. A generated number is compared with every table header, including
    // those of sets that are not written.
    bool excluded = !all_blank(stelhd(i));
    int64_t number = i;
    std::string candidate = excluded ? std::string(stelhd(i)) : right_justified(number, 4);
    for (;;) {
      bool clash = false;
      for (int32_t j = 1; j <= numst && !clash; ++j) {
        if (excluded && j == i) continue;
        ICCHEQ(candidate, stelhd(j), clash, st);
        if (trace_failed(st, "KVWASE")) return;
      }
      if (!clash) break;
      // Stepping by the number of sets keeps generated headers distinct from each other without
      // comparing them: with 30 sets, set 7 tries 7, 37, 67, numbers no other set can reach.
      number += numst;
      if (number > 9999) return fail_internal("E-No free header for set", "KVWASE", st);
      candidate = right_justified(number, 4);
      excluded = false;
    }
    std::string long_name = "Set " + std::string(t.name(i)) + " ";
    const std::string_view label = t.label(i);
    long_name += label.substr(0, std::min<std::size_t>(53, label.size()));
    // Pads or cuts to exactly 70; a 12-character name with 53 characters of label fills it: 4 + 12
    // + 1 + 53.
    long_name.resize(70, ' ');
    QXTO1(R"( (Set '%t'))", t.name(i), 0, st);
    if (trace_failed(st, "KVWASE")) return;
    // elements_known is not used in this routine, because a set without known elements is skipped
    // rather than reported, so the store range is checked separately.
    if (!names_in_store(i, t)) return fail_internal("E-Unexpected ELAD", "KVWASE", st);
    put_names(unit, i, t, candidate, long_name, st);
    if (trace_failed(st, "KVWASE")) return;
  }
}

void KVWRIG(int32_t unit, const GamsValues& v, std::string_view name, const SetTableView& t,
            bool echo, bool sets_first, std::string& SETDN, bool parentheses,
            std::string_view text, Status& st) {
  if (v.type != 'r' && v.type != 'i') return fail_internal("E-Unexpected DATTP", "KVWRIG", st);
  const int32_t nargs = std::clamp(v.nargs, 0, 7);
  for (int32_t k = 1; k <= nargs; ++k)
    if (!valid_set(v.sets[at(k)], t)) return fail_internal("E-SETNO problem", "KVWRIG", st);
  if (sets_first) {
    // SETDN is indexed by set number below, so its length must match the table.
    if (static_cast<int32_t>(SETDN.size()) != t.count)
      return fail_internal("E-MMNST2 problem", "KVWRIG", st);
    for (int32_t k = 1; k <= nargs; ++k) {
      char& done = SETDN[at(v.sets[at(k)])];
      if (done == 'n') {
        KVWSEG(unit, v.sets[at(k)], t, st);
        if (trace_failed(st, "KVWRIG")) return;
        // Marked only after KVWSEG succeeds. A set that serves as two arguments is therefore
        // declared once, as the second finds 'w'.
        done = 'w';
      } else if (done != 'w') {
        return fail_internal("E-SETDN problem", "KVWRIG", st);
      }
    }
  }
  std::string head(nargs == 0 ? "SCALAR " : "PARAMETER ");
  const std::string_view trimmed = sig(name);
  head += trimmed.substr(0, std::min<std::size_t>(10, trimmed.size()));
  std::array<int64_t, 7> count{1, 1, 1, 1, 1, 1, 1};
  for (int32_t k = 1; k <= nargs; ++k) {
    const int32_t s = v.sets[at(k)];
    // Needed even when no SET statement is written here, because the element names label each
    // value line.
    if (!t.known(s) || !names_in_store(s, t))
      return fail_internal("E-The elements of one of the sets have not been specified", "KVWRIG",
                           st);
    count[at(k)] = t.size(s);
  }
  if (nargs > 0 && parentheses) {
    head += "(";
    for (int32_t k = 1; k <= nargs; ++k) {
      head += " ";
      head += sig(t.name(v.sets[at(k)]));
      head += k < nargs ? "," : ")";
    }
  }
  head += " ";
  if (!all_blank(text)) head += sig(text);
  head += " /";
  head.resize(std::min<std::size_t>(head.size(), 200));
  line(unit, R"(\n%t\n)", head, st);
  if (trace_failed(st, "KVWRIG")) return;

  // A scalar gives 1. An empty argument set gives 0, so the loop is passed over and the statement
  // closes without values.
  int64_t total = 1;
  for (int64_t c : count) total *= c;
  const int64_t held = v.type == 'r' ? static_cast<int64_t>(v.reals.size())
                                     : static_cast<int64_t>(v.integers.size());
  if (held < total) return fail_internal("E-Unexpected size", "KVWRIG", st);
  std::array<int64_t, 7> index{1, 1, 1, 1, 1, 1, 1};
  bool written = false;
  std::string text_line;
  text_line.reserve(200);
  for (int64_t p = 0; p < total; ++p) {
    const double value = v.type == 'r' ? static_cast<double>(v.reals[static_cast<std::size_t>(p)])
                                       : static_cast<double>(v.integers[static_cast<std::size_t>(p)]);
    // If all values are zero, the last one is still written, so a non-empty coefficient has at
    // least one line.
    if (value != 0.0 || (p == total - 1 && !written)) {
      text_line.clear();
      if (nargs == 0) text_line.assign(1, ' ');
      for (int32_t k = 1; k <= nargs; ++k) {
        text_line += '"';
        text_line += sig(t.element(v.sets[at(k)], index[at(k)]));
        text_line += '"';
        if (k < nargs) text_line += '.';
      }
      if (nargs > 0) text_line += "  ";
      text_line += gams_number(value);
      line(unit, "%t", text_line, st);
      if (trace_failed(st, "KVWRIG")) return;
      written = true;
    }
    // Advances the indices like an odometer, first argument fastest: counts 2 and 3 give (1,1),
    // (2,1), (1,2), (2,2). It must run for skipped zeros too, or the labels would fall behind p.
    for (int k = 0; k < 7; ++k) {
      if (++index[static_cast<std::size_t>(k)] <= count[static_cast<std::size_t>(k)]) break;
      index[static_cast<std::size_t>(k)] = 1;
    }
  }
  line(unit, R"(\n%t)", "/;", st);
  if (trace_failed(st, "KVWRIG")) return;
  if (echo) {
    Extents7 sizes{1, 1, 1, 1, 1, 1, 1};
    for (int k = 0; k < 7; ++k) sizes[static_cast<std::size_t>(k)] = static_cast<int32_t>(count[static_cast<std::size_t>(k)]);
    RPRWHS("w", "r", nargs, sizes, false, "    ", 78, st);
    trace_failed(st, "KVWRIG");
  }
}

}  // namespace morvick
