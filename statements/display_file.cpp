#include "statements/display_file.h"

#include <algorithm>
#include <charconv>

#include "datafiles/size_texts.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "statements/page_headings.h"

namespace morvick {
namespace {

constexpr std::size_t kArgText = 128;

std::string template_line(std::string_view text) {
  std::string line(text.substr(0, std::min(text.size(), kTemplateWidth)));
  line.resize(kTemplateWidth, ' ');
  return line;
}

std::string number_text(int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The argument text of the display sets with the given elements.
void argument_text(const DisplayRequest& r, int32_t nargs, const Extents7& sets,
                   const Extents7& elements, std::string& text, Status& st) {
  std::string buf(kArgText, ' ');
  int32_t used = 0;
  QXSESZ(nargs, sets, elements, r.sets.set_names, r.sets.set_flags, r.sets.set_first,
         r.sets.element_names, buf, used, st);
  text = buf.substr(0, static_cast<std::size_t>(std::max(used, 0)));
}

}  // namespace

void KVDSP(const DisplayRequest& r, const KVDSPL& switches, KVDSPI& settings, Status& st) {
  constexpr std::string_view me = "KVDSP";
  if (settings.DSPWID < 70 || settings.DSPWID > 200 || settings.DSPLPG < 20) {
    return fail_internal("E-DSPWID or DSPLPG not as expected", me, st);
  }
  settings.decimals = std::clamp(settings.decimals, 0, 10);
  const bool new_page = switches.new_page;
  if (!new_page && r.caller != "kv" && r.caller != "du") {
    return fail_internal("E-Unexpected CALLER", me, st);
  }
  std::vector<std::string> description;
  for (const std::string& d : r.description) {
    if (!sig(d).empty() && KRSLL(d) > 0 && d.find_first_not_of(' ') != std::string::npos) {
      description.push_back(std::string(sig(d)));
    }
  }
  // The page heading holds 5 lines and the lead-in 8: room for two.
  if (description.size() > 2) return fail_internal("E-Too many description lines", me, st);

  SubmatrixPrint p;
  p.page.length = settings.DSPLPG;
  p.page.width = settings.DSPWID;
  p.page.page = new_page ? 0 : settings.page;
  p.page.mode = new_page ? 3 : 0;
  p.page.used = new_page ? 0 : settings.lines_used;
  p.page.min_data = 9;
  p.layout = LayoutGroup{1, 1, 1, 1};
  p.numbers = NumberGroup{9, settings.decimals, 1, switches.no_identical_rows ? 0 : 1, 1};
  p.out.unit = r.unit;
  p.set_labels = true;

  // The whole coefficient, or a part of it.
  bool whole = true;
  for (int k = 0; k < 7; ++k) {
    if (r.start[k] > 1 || r.size[k] < r.set_size[k] || r.fixed[k] != 0 ||
        r.display_set[k] != r.declared_set[k]) {
      whole = false;
    }
  }
  std::string declared, part;
  if (r.acdim > 0) {
    const Extents7 none{0, 0, 0, 0, 0, 0, 0};
    argument_text(r, r.acdim, r.declared_set, none, declared, st);
    if (trace_failed(st, me)) return;
    if (!whole) {
      argument_text(r, r.acdim, r.display_set, r.fixed, part, st);
      if (trace_failed(st, me)) return;
    }
  }
  const std::string name(sig(r.name));
  std::string h1;
  if (r.acdim == 0) {
    h1 = "Display of (all of) '" + name + "'.";
  } else if (whole) {
    h1 = "Display of (all of) '" + name + declared + "'.";
  } else {
    h1 = "Display of the " + name + part + " part of";
  }
  if (new_page) h1 = "Page %1 of " + h1;
  std::string size_text(kArgText, ' ');
  int32_t size_used = 0;
  QXCXSZ(r.acdim, r.size, size_text, size_used, st);
  if (trace_failed(st, me)) return;
  size_text.resize(static_cast<std::size_t>(std::max(size_used, 0)));
  std::string size_line;
  if (whole) {
    size_line = " This coefficient is of size " + size_text + ".";
  } else {
    size_line = " '" + name + declared + "'." + " This part is of size " + size_text + ".";
  }
  const std::string minus(static_cast<std::size_t>(settings.DSPWID - 4), '-');
  const std::string plus(static_cast<std::size_t>(settings.DSPWID), '+');

  DisplayHeadings& h = p.headings;
  auto add = [](std::vector<std::string>& lines, int32_t& count, std::string_view text) {
    lines[static_cast<std::size_t>(count++)] = template_line(text);
  };
  if (new_page) {
    add(h.page, h.page_count, h1);
    add(h.page, h.page_count, size_line);
    for (const std::string& d : description) add(h.page, h.page_count, d);
    add(h.page, h.page_count, minus);
    add(h.footer, h.footer_count, minus);
    add(h.footer, h.footer_count, h1);
  } else {
    add(h.page, h.page_count,
        r.caller == "kv" ? "Page %1 of this Display file" : "Page %1 of this DUVOSK output");
    add(h.page, h.page_count, minus);
    add(h.leadin, h.leadin_count, plus);
    add(h.leadin, h.leadin_count, h1);
    add(h.leadin, h.leadin_count, size_line);
    for (const std::string& d : description) add(h.leadin, h.leadin_count, d);
    add(h.leadin, h.leadin_count, "");
    p.out.display_heading_count = h.leadin_count;
  }

  if (std::all_of(r.size.begin(), r.size.end(), [](int32_t s) { return s != 0; })) {
    WR7DMT(r, p, switches, st);
    if (trace_failed(st, me)) return;
    if (p.out.message.find_first_not_of(' ') != std::string::npos) {
      std::string text = p.out.message;
      text[0] = 'E';
      return fail_traced(text, me, st);
    }
    if (!new_page) {
      settings.page = p.page.page;
      settings.lines_used = p.page.used;
    }
    return;
  }

  // An empty set: the no-data page.
  const std::string page_no = number_text(settings.page);
  auto headings_out = [&](const std::vector<std::string>& lines, int32_t count) {
    const std::string v = number_text(settings.page);
    const std::string values[1] = {v};
    const int32_t lengths[1] = {static_cast<int32_t>(v.size())};
    WRPARL(r.unit, 0, lines, 1, count, values, 1, lengths, settings.DSPWID, st);
  };
  if (new_page) {
    const char ff = '\f';
    display_line(r.unit, std::string_view(&ff, 1), st);
    if (trace_failed(st, me)) return;
    settings.page = 1;
    settings.lines_used = 0;
    headings_out(h.page, h.page_count);
    if (trace_failed(st, me)) return;
    settings.lines_used += h.page_count;
  } else {
    QXTOG('u', r.unit, R"(\n\n\n )", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    headings_out(h.leadin, h.leadin_count);
    if (trace_failed(st, me)) return;
    settings.lines_used += h.leadin_count + 3;
  }
  QXTOG('u', r.unit, R"(\n\n  (There is no data to show since one of the %s.)\n\n)", R"(\x)",
        R"(\x)", "sets is empty", " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  settings.lines_used += 5;
  if (new_page && r.unit != 0) {
    for (int32_t k = 0; k < settings.DSPLPG - settings.lines_used - 3; ++k) {
      display_line(r.unit, " ", st);
      if (trace_failed(st, me)) return;
    }
    headings_out(h.footer, h.footer_count);
    if (trace_failed(st, me)) return;
  }
}

void WR7DMT(const DisplayRequest& r, SubmatrixPrint& p, const KVDSPL& switches, Status& st) {
  constexpr std::string_view me = "WR7DMT";
  if (r.type != 'r' && r.type != 'i') return fail_internal("E-Unexpected DTYPE", me, st);
  const bool is_real = r.type == 'r';
  const Extents7& ext = is_real ? r.real_extents : r.integer_extents;
  int64_t stored = 1;
  for (int k = 0; k < 7; ++k) {
    const bool ok = r.real_extents[k] >= 1 && r.integer_extents[k] >= 1 && r.size[k] >= 0 &&
                    r.start[k] >= 1 && int64_t{r.start[k]} + r.size[k] - 1 <= ext[k];
    if (!ok) return fail_traced("E-Check failure on inputs", me, st);
    stored *= ext[k];
  }
  if (stored > static_cast<int64_t>(is_real ? r.reals.size() : r.integers.size())) {
    return fail_traced("E-Check failure on inputs", me, st);
  }
  for (int k = 0; k < 7; ++k) {
    if (r.size[k] == 0) {
      QXTOG('u', p.out.unit, R"(\n\n %s%s\n)", R"(\x)", R"(\x)",
            "This array has a zero dimension and hence", " contains no data.", " ", 0, 0, 0.0f,
            0.0f, st);
      trace_failed(st, me);
      return;
    }
  }
  // Table dimensions: those of size 2 or more, in order.
  int td[7];
  int ntd = 0;
  for (int k = 0; k < 7; ++k) {
    if (r.size[k] >= 2) td[ntd++] = k;
  }
  int32_t named = r.acdim;
  if (named == 0) {
    for (int k = 0; k < 7; ++k) {
      if (r.size[k] > 1 || r.start[k] > 1) named = k + 1;
    }
  }
  std::string whole_text;
  if (p.set_labels && named > 0) {
    const Extents7 none{0, 0, 0, 0, 0, 0, 0};
    argument_text(r, named, r.display_set, none, whole_text, st);
    if (trace_failed(st, me)) return;
  }
  DisplayHeadings& h = p.headings;
  const int32_t page_on_entry = h.page_count;
  const int32_t footer_on_entry = h.footer_count;
  const int32_t leadin_on_entry = h.leadin_count;
  auto restore = [&]() {
    h.page_count = page_on_entry;
    h.footer_count = footer_on_entry;
    h.leadin_count = leadin_on_entry;
  };
  const int32_t reserved = named > 0 ? (p.set_labels ? 2 : 1) : 0;
  if (reserved > 0) {
    if (kTemplateWidth < 70) {
      p.out.message.assign("E-Matrix headers too short");
      p.out.message.resize(70, ' ');
      return fail_traced("E-Matrix headers too short", me, st);
    }
    if (h.leadin_count + reserved > 8) {
      p.out.message.assign("E-Too many matrix headers already defined");
      p.out.message.resize(70, ' ');
      return fail_traced("E-Too many matrix headers already defined", me, st);
    }
  }
  const int32_t rows_dim = ntd >= 1 ? td[0] : -1;
  const int32_t cols_dim = ntd >= 2 ? td[1] : -1;
  const int32_t nrows = rows_dim >= 0 ? r.size[static_cast<std::size_t>(rows_dim)] : 1;
  const int32_t ncols = cols_dim >= 0 ? r.size[static_cast<std::size_t>(cols_dim)] : 1;
  if (!r.use_work) {
    for (int k = 0; k < 7; ++k) {
      if (r.start[k] != 1 || r.size[k] != ext[k]) {
        return fail_internal("E-USEWK problem", me, st);
      }
    }
  } else {
    const int64_t need = int64_t{nrows} * ncols;
    const int64_t have = static_cast<int64_t>(is_real ? r.real_work.size() : r.integer_work.size());
    if (need > have) {
      INCPAR(static_cast<int32_t>(std::min<int64_t>(need, INT32_MAX)),
             static_cast<int32_t>(std::min<int64_t>(have, INT32_MAX)),
             is_real ? r.real_work_name : r.integer_work_name, st);
      if (trace_failed(st, me)) return;
    }
  }
  // Strides of the stored array.
  int64_t stride[7];
  int64_t s = 1;
  for (int k = 0; k < 7; ++k) {
    stride[k] = s;
    s *= ext[k];
  }
  // Submatrix positions: table dimensions 3.. vary, 3 fastest.
  Extents7 pos = r.start;
  int64_t nsub = 1;
  for (int k = 2; k < ntd; ++k) nsub *= r.size[static_cast<std::size_t>(td[k])];
  const int32_t M = p.page.mode;
  // One row of n columns, or a column of n rows, for one table dimension.
  const bool as_row = ntd == 1 && switches.one_dim_as_row;
  int32_t trows = nrows, tcols = ncols;
  if (as_row) {
    trows = 1;
    tcols = nrows;
  }
  if (tcols < 1) {
    restore();
    return fail_internal("E-MDO(1) error", me, st);
  }
  const std::string name(sig(r.name));
  for (int64_t sub = 0; sub < nsub; ++sub) {
    if (sub > 0) {
      for (int k = 2; k < ntd; ++k) {
        const std::size_t d = static_cast<std::size_t>(td[k]);
        if (pos[d] < r.start[d] + r.size[d] - 1) {
          ++pos[d];
          break;
        }
        pos[d] = r.start[d];
      }
    }
    int64_t first = 0;
    for (int k = 0; k < 7; ++k) first += stride[k] * (pos[k] - 1);
    // The submatrix's values, rows fastest.
    MatrixSource m;
    m.type = r.type;
    m.rows = trows;
    m.columns = tcols;
    const int64_t rs = rows_dim >= 0 ? stride[rows_dim] : 1;
    const int64_t cs = cols_dim >= 0 ? stride[cols_dim] : 1;
    if (r.use_work) {
      for (int32_t j = 0; j < ncols; ++j) {
        for (int32_t i = 0; i < nrows; ++i) {
          const std::size_t from = static_cast<std::size_t>(first + rs * i + cs * j);
          const std::size_t to = static_cast<std::size_t>(i + int64_t{nrows} * j);
          if (is_real) {
            r.real_work[to] = r.reals[from];
          } else {
            r.integer_work[to] = r.integers[from];
          }
        }
      }
      if (is_real) {
        m.reals = std::span<const float>(r.real_work.data(), static_cast<std::size_t>(int64_t{nrows} * ncols));
      } else {
        m.integers =
            std::span<const int32_t>(r.integer_work.data(), static_cast<std::size_t>(int64_t{nrows} * ncols));
      }
    } else {
      const std::size_t n = static_cast<std::size_t>(int64_t{nrows} * ncols);
      if (is_real) {
        m.reals = r.reals.subspan(static_cast<std::size_t>(first), n);
      } else {
        m.integers = r.integers.subspan(static_cast<std::size_t>(first), n);
      }
    }
    m.real_rows = is_real ? trows : 1;
    m.real_columns = is_real ? tcols : 1;
    m.integer_rows = is_real ? 1 : trows;
    m.integer_columns = is_real ? 1 : tcols;

    // The submatrix header.
    h.leadin_count = leadin_on_entry;
    if (named > 0) {
      std::string pieces;
      Extents7 elements{0, 0, 0, 0, 0, 0, 0};
      for (int k = 0; k < named; ++k) {
        if (k > 0) pieces += ", ";
        const std::size_t kk = static_cast<std::size_t>(k);
        if (k == rows_dim || k == cols_dim) {
          pieces += number_text(r.start[kk]) + "-" + number_text(r.start[kk] + r.size[kk] - 1);
        } else if (r.size[kk] == 1) {
          const bool fixed = p.set_labels && r.fixed[kk] != 0;
          pieces += number_text(fixed ? r.fixed[kk] : r.start[kk]);
          elements[kk] = r.fixed[kk];
        } else {
          pieces += number_text(pos[kk]);
          elements[kk] = pos[kk];
        }
      }
      pieces += ")";
      if (!p.set_labels) {
        h.leadin[static_cast<std::size_t>(h.leadin_count++)] =
            template_line("Next submatrix contains numbers from (" + pieces);
      } else {
        std::string stext;
        argument_text(r, named, r.display_set, elements, stext, st);
        if (trace_failed(st, me)) return restore();
        h.leadin[static_cast<std::size_t>(h.leadin_count++)] = template_line(
            " Next submatrix contains numbers from " + name + stext + " part, which are");
        h.leadin[static_cast<std::size_t>(h.leadin_count++)] =
            template_line("  positions (" + pieces + " of " + name + whole_text + ".");
      }
    }
    // The page-control mode of this table.
    if (nsub == 1) {
      p.page.mode = M == 2 ? 3 : M;
    } else if (sub == 0) {
      p.page.mode = M & 1;
    } else if (sub == nsub - 1) {
      p.page.mode = M & 2;
    } else {
      p.page.mode = 0;
    }
    MatrixLabels labels;
    labels.set_labels = p.set_labels;
    const int32_t rdim = as_row ? -1 : rows_dim;
    const int32_t cdim = as_row ? rows_dim : cols_dim;
    labels.row_set = rdim >= 0 ? r.display_set[static_cast<std::size_t>(rdim)] : 0;
    labels.row_fixed = rdim >= 0 ? r.fixed[static_cast<std::size_t>(rdim)] : 0;
    labels.column_set = cdim >= 0 ? r.display_set[static_cast<std::size_t>(cdim)] : 0;
    labels.column_fixed = cdim >= 0 ? r.fixed[static_cast<std::size_t>(cdim)] : 0;
    labels.set_flags = r.sets.set_flags;
    labels.set_first = r.sets.set_first;
    labels.element_names = r.sets.element_names;
    WR2DMT(m, 1, p.page, p.layout, p.numbers, h, p.out, labels, st);
    p.page.mode = M;
    if (trace_failed(st, me)) return restore();
    if (p.out.message[0] == 'E') return restore();
    p.out.first_table = 0;
    if (p.out.pause_answer == 'f') break;
  }
  restore();
}

}  // namespace morvick
