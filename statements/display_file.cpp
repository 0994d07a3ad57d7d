/*
 * Prints a coefficient, or part of one, as headed two-dimensional tables. KVDSP checks the
 * settings, puts the title, size and description lines into the headings of a SubmatrixPrint and
 * passes it to WR7DMT; when a size is zero it writes a no-data page itself. WR7DMT steps through
 * the submatrices, appends a header for each to the same lead-in lines and has WR2DMT print the
 * table. The page number and lines used travel in that SubmatrixPrint, and in continuous mode
 * KVDSP copies them back to the settings, so the next display goes on from there. A failed Status
 * ends the display.
 */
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

// Heading lines are kept at exactly kTemplateWidth characters: longer text is cut without a
// message, shorter text is padded with blanks.
std::string template_line(std::string_view text) {
  std::string line(text.substr(0, std::min(text.size(), kTemplateWidth)));
  line.resize(kTemplateWidth, ' ');
  return line;
}

// The longest int64_t text has 20 characters with its sign, so the buffer of 24 holds every value
// and the result of to_chars needs no check.
std::string number_text(int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The argument text of the display sets with the given elements.
void argument_text(const DisplayRequest& r, int32_t nargs, const Extents7& sets,
                   const Extents7& elements, std::string& text, Status& st) {
  // QXSESZ writes into a blank buffer of fixed length and reports the length in `used`. A negative
  // length is taken as 0, and the caller has to look at st before using the text.
  std::string buf(kArgText, ' ');
  int32_t used = 0;
  QXSESZ(nargs, sets, elements, r.sets, buf, used, st);
  text = buf.substr(0, static_cast<std::size_t>(std::max(used, 0)));
}

// The description lines that are not blank; at most two fit.
bool description_lines(const DisplayRequest& r, std::vector<std::string>& description,
                       Status& st) {
  for (const std::string& d : r.description) {
    // Blank lines are dropped before the count is checked, so three lines of which one is blank
    // still pass.
    if (!sig(d).empty() && KRSLL(d) > 0 && !all_blank(d)) {
      description.push_back(std::string(sig(d)));
    }
  }
  // The page heading holds 5 lines and the lead-in 8: room for two.
  if (description.size() <= 2) return true;
  // With two description lines the page heading is full: title, size, two lines and a rule make 5.
  // The lead-in then has 6 of its 8 lines, which leaves the 2 that room_for_headers asks for when
  // set labels are on.
  fail_internal("E-Too many description lines", "KVDSP", st);
  return false;
}

// The printer's page, layout and number settings for a display.
SubmatrixPrint display_print(const DisplayRequest& r, const KVDSPL& switches,
                             const KVDSPI& settings) {
  // A display on new pages starts from page 0 with no lines used and mode 3, which page_mode
  // splits into 1 (open a page) and 2 (close the last one). A continuous display takes up the page
  // and line count of the one before, with mode 0.
  const bool new_page = switches.new_page;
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
  return p;
}

// The display's title and size lines: of the whole coefficient, or of the
// part shown.
bool title_lines(const DisplayRequest& r, bool new_page, std::string& title,
                 std::string& size_line, Status& st) {
  // The display counts as whole only when every position starts at 1, covers its set, has no fixed
  // element and runs over the declared set. Positions beyond acdim pass by their defaults. One
  // failing position changes both the title and the size line.
  constexpr std::string_view me = "KVDSP";
  bool whole = true;
  for (int k = 0; k < 7; ++k) {
    if (r.start[k] > 1 || r.size[k] < r.set_size[k] || r.fixed[k] != 0 ||
        r.display_set[k] != r.declared_set[k]) {
      whole = false;
    }
  }
  std::string declared, part;
  if (r.acdim > 0) {
    // Zero elements make the argument text name the sets alone; the part's text is built with the
    // fixed elements instead.
    const Extents7 none{0, 0, 0, 0, 0, 0, 0};
    argument_text(r, r.acdim, r.declared_set, none, declared, st);
    if (trace_failed(st, me)) return false;
    if (!whole) {
      argument_text(r, r.acdim, r.display_set, r.fixed, part, st);
      if (trace_failed(st, me)) return false;
    }
  }
  const std::string name(sig(r.name));
  if (r.acdim == 0) {
    title = "Display of (all of) '" + name + "'.";
  } else if (whole) {
    title = "Display of (all of) '" + name + declared + "'.";
  } else {
    // For a part the sentence runs on into the size line: the title ends in "part of" and the next
    // line begins with the full name, as in 'EXPTS(COM,REG)'. This part is of size 3x1.
    title = "Display of the " + name + part + " part of";
  }
  // The %1 stays in the stored line and is filled in with the page number when the line is
  // written, so one heading serves all pages of the display.
  if (new_page) title = "Page %1 of " + title;
  std::string size_text(kArgText, ' ');
  int32_t size_used = 0;
  QXCXSZ(r.acdim, r.size, size_text, size_used, st);
  if (trace_failed(st, me)) return false;
  size_text.resize(static_cast<std::size_t>(std::max(size_used, 0)));
  if (whole) {
    size_line = " This coefficient is of size " + size_text + ".";
  } else {
    size_line = " '" + name + declared + "'." + " This part is of size " + size_text + ".";
  }
  return true;
}

// The page headings and footers of a display on pages of its own, or the
// page heading and the lead-in of a display in a continuous file.
void display_headings(const DisplayRequest& r, bool new_page, int32_t width,
                      std::string_view title, std::string_view size_line,
                      const std::vector<std::string>& description, SubmatrixPrint& p) {
  // The width must be at least 4 here, or the conversion to size_t would give a huge length. KVDSP
  // has already refused widths below 70.
  const std::string minus(static_cast<std::size_t>(width - 4), '-');
  const std::string plus(static_cast<std::size_t>(width), '+');
  DisplayHeadings& h = p.headings;
  // Lines are stored by index and the vectors are not grown, so they must already have their full
  // size. The limit in description_lines keeps the counts within it.
  auto add = [](std::vector<std::string>& lines, int32_t& count, std::string_view text) {
    lines[static_cast<std::size_t>(count++)] = template_line(text);
  };
  if (new_page) {
    add(h.page, h.page_count, title);
    add(h.page, h.page_count, size_line);
    for (const std::string& d : description) add(h.page, h.page_count, d);
    add(h.page, h.page_count, minus);
    add(h.footer, h.footer_count, minus);
    add(h.footer, h.footer_count, title);
    return;
  }
  add(h.page, h.page_count,
      r.caller == "kv" ? "Page %1 of this Display file" : "Page %1 of this DUVOSK output");
  add(h.page, h.page_count, minus);
  add(h.leadin, h.leadin_count, plus);
  add(h.leadin, h.leadin_count, title);
  add(h.leadin, h.leadin_count, size_line);
  for (const std::string& d : description) add(h.leadin, h.leadin_count, d);
  add(h.leadin, h.leadin_count, "");
  // Taken before WR7DMT appends submatrix headers, so it counts only the display's own lines: 4
  // without a description, 6 with two lines.
  p.out.display_heading_count = h.leadin_count;
}

// An empty set: the no-data page.
void no_data_page(const DisplayRequest& r, bool new_page, const DisplayHeadings& h,
                  KVDSPI& settings, Status& st) {
  constexpr std::string_view me = "KVDSP";
  // The page number is read from the settings at the time of the call and passed as the single
  // value for %1, so settings.page must be set before the headings are written.
  auto headings_out = [&](const std::vector<std::string>& lines, int32_t count) {
    const std::string v = number_text(settings.page);
    const std::string values[1] = {v};
    const int32_t lengths[1] = {static_cast<int32_t>(v.size())};
    WRPARL(r.unit, /*kind=*/0, lines, /*first=*/1, count, values, /*nvalues=*/1, lengths,
           settings.DSPWID, st);
  };
  if (new_page) {
    // A form feed starts the page, and numbering begins at 1 again because each display in this
    // mode has its own pages.
    const char ff = '\f';
    display_line(r.unit, std::string_view(&ff, 1), st);
    if (trace_failed(st, me)) return;
    settings.page = 1;
    settings.lines_used = 0;
    headings_out(h.page, h.page_count);
    if (trace_failed(st, me)) return;
    settings.lines_used += h.page_count;
  } else {
    QXTOG(/*dest=*/'u', r.unit, R"(\n\n\n )", R"(\x)", R"(\x)", " ", " ", " ", /*int1=*/0,
          /*int2=*/0, /*real1=*/0.0f, /*real2=*/0.0f, st);
    if (trace_failed(st, me)) return;
    headings_out(h.leadin, h.leadin_count);
    if (trace_failed(st, me)) return;
    // The 3 stands for the line ends written ahead of the lead-in; with a lead-in of 4 lines, 7
    // are added.
    settings.lines_used += h.leadin_count + 3;
  }
  QXTOG(/*dest=*/'u', r.unit, R"(\n\n  (There is no data to show since one of the %s.)\n\n)",
        R"(\x)", R"(\x)", "sets is empty", " ", " ", /*int1=*/0, /*int2=*/0, /*real1=*/0.0f,
        /*real2=*/0.0f, st);
  if (trace_failed(st, me)) return;
  settings.lines_used += 5;
  // In a file the page is filled with blank lines so that the footer comes at its foot; the
  // terminal (unit 0) gets neither. With DSPLPG 60, a heading of 3 lines and 5 for the message, 60
  // - 8 - 3 = 49 blank lines are written. The loop must not change lines_used, since its bound
  // depends on it.
  if (new_page && r.unit != 0) {
    for (int32_t k = 0; k < settings.DSPLPG - settings.lines_used - 3; ++k) {
      display_line(r.unit, " ", st);
      if (trace_failed(st, me)) return;
    }
    headings_out(h.footer, h.footer_count);
    trace_failed(st, me);
  }
}

}  // namespace

void KVDSP(const DisplayRequest& r, const KVDSPL& switches, KVDSPI& settings, Status& st) {
  constexpr std::string_view me = "KVDSP";
  // This must come first: the headings are built from the width, and the page arithmetic relies on
  // a sensible length.
  if (settings.DSPWID < 70 || settings.DSPWID > 200 || settings.DSPLPG < 20) {
    return fail_internal("E-DSPWID or DSPLPG not as expected", me, st);
  }
  // The clamped value is stored in the caller's settings, so 12 decimals become 10 for later
  // displays too. It has to happen before display_print copies it.
  settings.decimals = std::clamp(settings.decimals, 0, 10);
  const bool new_page = switches.new_page;
  // The caller is checked only in continuous mode, the one mode whose page heading depends on it.
  if (!new_page && r.caller != "kv" && r.caller != "du") {
    return fail_internal("E-Unexpected CALLER", me, st);
  }
  std::vector<std::string> description;
  if (!description_lines(r, description, st)) return;
  SubmatrixPrint p = display_print(r, switches, settings);
  std::string title, size_line;
  if (!title_lines(r, new_page, title, size_line, st)) return;
  display_headings(r, new_page, settings.DSPWID, title, size_line, description, p);
  if (!std::all_of(r.size.begin(), r.size.end(), [](int32_t s) { return s != 0; }))
    return no_data_page(r, new_page, p.headings, settings, st);
  WR7DMT(r, p, switches, st);
  if (trace_failed(st, me)) return;
  // The printer can stop with a message while the status is still good. The message is then turned
  // into a failure here, with its first character forced to E.
  if (!all_blank(p.out.message)) {
    std::string text = p.out.message;
    text[0] = 'E';
    return fail_traced(text, me, st);
  }
  // With new pages the counts are not copied back, as display_print starts such a display from 0
  // anyway.
  if (!new_page) {
    settings.page = p.page.page;
    settings.lines_used = p.page.used;
  }
}

namespace {

// The display of an array of up to seven dimensions as two-dimensional
// tables: the first two dimensions of size 2 or more are the rows and
// columns, the others vary from one submatrix to the next (the third
// fastest).  The lead-in counts are restored when it ends.
class SubmatrixDisplay {
 public:
  // Only references to the request, the print group and the switches are kept, so they must
  // outlive the object. ext_ is chosen by is_real_ and the entry counts are read through h_, so
  // those members must stay declared before the ones that use them.
  SubmatrixDisplay(const DisplayRequest& r, SubmatrixPrint& p, const KVDSPL& switches)
      : r_(r),
        p_(p),
        switches_(switches),
        h_(p.headings),
        is_real_(r.type == 'r'),
        ext_(is_real_ ? r.real_extents : r.integer_extents),
        page_on_entry_(h_.page_count),
        footer_on_entry_(h_.footer_count),
        leadin_on_entry_(h_.leadin_count) {}
  // Serves for one call per object: td_, ntd_ and nsub_ are built up from their initial values and
  // not reset.
  void run(Status& st);

 private:
  static constexpr std::string_view me = "WR7DMT";

  void restore() {
    h_.page_count = page_on_entry_;
    h_.footer_count = footer_on_entry_;
    h_.leadin_count = leadin_on_entry_;
  }
  bool inputs(Status& st);
  bool table_layout(Status& st);
  bool room_for_headers(Status& st);
  bool work_room(Status& st);
  void next_position(int64_t sub);
  MatrixSource submatrix() const;
  bool submatrix_header(Status& st);
  void page_mode(int64_t sub);
  MatrixLabels labels() const;

  const DisplayRequest& r_;
  SubmatrixPrint& p_;
  const KVDSPL& switches_;
  DisplayHeadings& h_;
  const bool is_real_;
  const Extents7& ext_;
  const int32_t page_on_entry_, footer_on_entry_, leadin_on_entry_;
  // Sizes 3, 1, 4, 2 give td_ = 0, 2, 3: dimension 0 becomes the rows, dimension 2 the columns,
  // and dimension 3 yields two submatrices.
  int td_[7] = {};  // the table dimensions: those of size 2 or more, in order
  int ntd_ = 0;
  int32_t named_ = 0;  // the dimensions named in the headers
  std::string whole_text_;
  int32_t rows_dim_ = -1, cols_dim_ = -1;
  int32_t nrows_ = 1, ncols_ = 1;
  int64_t stride_[7] = {};  // strides of the stored array
  Extents7 pos_{};          // the current submatrix's position
  int64_t nsub_ = 1;
  int32_t mode_ = 0;        // the page-control mode on entry
  bool as_row_ = false;     // one table dimension shown as a row
  int32_t trows_ = 1, tcols_ = 1;
  std::string name_;
};

// The type and the part shown inside the stored array; an array with a
// zero dimension has one line saying so.
bool SubmatrixDisplay::inputs(Status& st) {
  if (r_.type != 'r' && r_.type != 'i') {
    fail_internal("E-Unexpected DTYPE", me, st);
    return false;
  }
  int64_t stored = 1;
  for (int k = 0; k < 7; ++k) {
    // Both sets of extents must be at least 1, even the one for the type not shown. The last
    // position is computed in 64 bits so that start plus size cannot overflow: start 3 and size 2
    // end at 4, which fits an extent of 4.
    const bool ok = r_.real_extents[k] >= 1 && r_.integer_extents[k] >= 1 && r_.size[k] >= 0 &&
                    r_.start[k] >= 1 && int64_t{r_.start[k]} + r_.size[k] - 1 <= ext_[k];
    if (!ok) {
      fail_traced("E-Check failure on inputs", me, st);
      return false;
    }
    stored *= ext_[k];
  }
  if (stored > static_cast<int64_t>(is_real_ ? r_.reals.size() : r_.integers.size())) {
    fail_traced("E-Check failure on inputs", me, st);
    return false;
  }
  for (int k = 0; k < 7; ++k) {
    // False is returned here with the status still good, so run ends quietly after the message.
    // KVDSP deals with zero sizes itself, so this serves direct calls of WR7DMT.
    if (r_.size[k] == 0) {
      QXTOG(/*dest=*/'u', p_.out.unit, R"(\n\n %s%s\n)", R"(\x)", R"(\x)",
            "This array has a zero dimension and hence", " contains no data.", " ", /*int1=*/0,
            /*int2=*/0, /*real1=*/0.0f, /*real2=*/0.0f, st);
      trace_failed(st, me);
      return false;
    }
  }
  return true;
}

// The header lines the submatrices need on the lead-in.
bool SubmatrixDisplay::room_for_headers(Status& st) {
  // Must match what submatrix_header writes: two lines with set labels, one without, none when no
  // dimension is named.
  const int32_t reserved = named_ > 0 ? (p_.set_labels ? 2 : 1) : 0;
  if (reserved <= 0) return true;
  std::string_view refusal;
  if (kTemplateWidth < 70) {
    refusal = "E-Matrix headers too short";
  } else if (h_.leadin_count + reserved > 8) {
    refusal = "E-Too many matrix headers already defined";
  } else {
    return true;
  }
  p_.out.message.assign(refusal);
  p_.out.message.resize(70, ' ');
  fail_traced(refusal, me, st);
  return false;
}

// Without the work vectors the whole array is shown; with them they hold
// a submatrix.
bool SubmatrixDisplay::work_room(Status& st) {
  if (!r_.use_work) {
    // Without a work vector the printer gets a span of the stored array, which is right only if
    // each submatrix lies there in one unbroken piece. Showing every dimension in full guarantees
    // that.
    for (int k = 0; k < 7; ++k) {
      if (r_.start[k] != 1 || r_.size[k] != ext_[k]) {
        fail_internal("E-USEWK problem", me, st);
        return false;
      }
    }
    return true;
  }
  // The room needed is that of one submatrix, not of the whole part: a 3x4x2 part needs 12 values,
  // since the second table overwrites the first.
  const int64_t need = int64_t{nrows_} * ncols_;
  const int64_t have =
      static_cast<int64_t>(is_real_ ? r_.real_work.size() : r_.integer_work.size());
  if (need > have) {
    INCPAR(sat32(need), sat32(have), is_real_ ? r_.real_work_name : r_.integer_work_name, st);
    if (trace_failed(st, me)) return false;
  }
  return true;
}

// The table dimensions, the dimensions named, the rows and columns of a
// table, the strides and the number of submatrices.
bool SubmatrixDisplay::table_layout(Status& st) {
  for (int k = 0; k < 7; ++k) {
    if (r_.size[k] >= 2) td_[ntd_++] = k;
  }
  // Without declared arguments the headers name the dimensions up to the last one that has a size
  // or start above 1, so sizes 3, 1, 4 name three.
  named_ = r_.acdim;
  if (named_ == 0) {
    for (int k = 0; k < 7; ++k) {
      if (r_.size[k] > 1 || r_.start[k] > 1) named_ = k + 1;
    }
  }
  if (p_.set_labels && named_ > 0) {
    const Extents7 none{0, 0, 0, 0, 0, 0, 0};
    argument_text(r_, named_, r_.display_set, none, whole_text_, st);
    if (trace_failed(st, me)) return false;
  }
  if (!room_for_headers(st)) return false;
  rows_dim_ = ntd_ >= 1 ? td_[0] : -1;
  cols_dim_ = ntd_ >= 2 ? td_[1] : -1;
  nrows_ = rows_dim_ >= 0 ? r_.size[static_cast<std::size_t>(rows_dim_)] : 1;
  ncols_ = cols_dim_ >= 0 ? r_.size[static_cast<std::size_t>(cols_dim_)] : 1;
  if (!work_room(st)) return false;
  // Strides come from the stored extents, not the displayed sizes: extents 3, 4, 2 give 1, 3, 12.
  int64_t s = 1;
  for (int k = 0; k < 7; ++k) {
    stride_[k] = s;
    s *= ext_[k];
  }
  pos_ = r_.start;
  for (int k = 2; k < ntd_; ++k) nsub_ *= r_.size[static_cast<std::size_t>(td_[k])];
  mode_ = p_.page.mode;
  // One row of n columns, or a column of n rows, for one table dimension.
  as_row_ = ntd_ == 1 && switches_.one_dim_as_row;
  trows_ = as_row_ ? 1 : nrows_;
  tcols_ = as_row_ ? nrows_ : ncols_;
  if (tcols_ < 1) {
    restore();
    fail_internal("E-MDO(1) error", me, st);
    return false;
  }
  name_ = std::string(sig(r_.name));
  return true;
}

// The position of submatrix `sub` from the one before: table dimensions
// 3.. vary, 3 fastest.
void SubmatrixDisplay::next_position(int64_t sub) {
  // Works like a counter: the lowest dimension steps first, and one that is at its end returns to
  // its start and carries to the next. Two dimensions of size 2 run (1,1), (2,1), (1,2), (2,2). It
  // depends on being called once for each submatrix, in order.
  if (sub == 0) return;
  for (int k = 2; k < ntd_; ++k) {
    const std::size_t d = static_cast<std::size_t>(td_[k]);
    if (pos_[d] < r_.start[d] + r_.size[d] - 1) {
      ++pos_[d];
      return;
    }
    pos_[d] = r_.start[d];
  }
}

// The submatrix's values, rows fastest: copied into the work vector, or
// the stored array itself.
MatrixSource SubmatrixDisplay::submatrix() const {
  int64_t first = 0;
  // Positions count from 1 and offsets from 0. With strides 1, 3, 12 the position (1,1,2) starts
  // at offset 12. The row and column dimensions stay at their start in pos_, and the loops below
  // step through them.
  for (int k = 0; k < 7; ++k) first += stride_[k] * (pos_[k] - 1);
  MatrixSource m;
  m.type = r_.type;
  m.rows = trows_;
  m.columns = tcols_;
  const int64_t rs = rows_dim_ >= 0 ? stride_[rows_dim_] : 1;
  const int64_t cs = cols_dim_ >= 0 ? stride_[cols_dim_] : 1;
  const std::size_t n = static_cast<std::size_t>(int64_t{nrows_} * ncols_);
  if (r_.use_work) {
    for (int32_t j = 0; j < ncols_; ++j) {
      for (int32_t i = 0; i < nrows_; ++i) {
        const std::size_t from = static_cast<std::size_t>(first + rs * i + cs * j);
        const std::size_t to = static_cast<std::size_t>(i + int64_t{nrows_} * j);
        if (is_real_) {
          r_.real_work[to] = r_.reals[from];
        } else {
          r_.integer_work[to] = r_.integers[from];
        }
      }
    }
    if (is_real_) {
      // The span points into the work vector, which the next submatrix overwrites, so a table must
      // be printed before the next one is fetched.
      m.reals = std::span<const float>(r_.real_work.data(), n);
    } else {
      m.integers = std::span<const int32_t>(r_.integer_work.data(), n);
    }
  } else if (is_real_) {
    m.reals = r_.reals.subspan(static_cast<std::size_t>(first), n);
  } else {
    m.integers = r_.integers.subspan(static_cast<std::size_t>(first), n);
  }
  m.real_rows = is_real_ ? trows_ : 1;
  m.real_columns = is_real_ ? tcols_ : 1;
  m.integer_rows = is_real_ ? 1 : trows_;
  m.integer_columns = is_real_ ? 1 : tcols_;
  return m;
}

// The submatrix header on the lead-in: the positions it shows, with set
// labels also its elements.
bool SubmatrixDisplay::submatrix_header(Status& st) {
  // Going back to the entry count lets each header overwrite the one before instead of piling up
  // in the lead-in.
  h_.leadin_count = leadin_on_entry_;
  if (named_ <= 0) return true;
  std::string pieces;
  Extents7 elements{0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < named_; ++k) {
    if (k > 0) pieces += ", ";
    const std::size_t kk = static_cast<std::size_t>(k);
    if (k == rows_dim_ || k == cols_dim_) {
      // Rows and columns are shown as a range: start 2 and size 3 give "2-4".
      pieces += number_text(r_.start[kk]) + "-" + number_text(r_.start[kk] + r_.size[kk] - 1);
    } else if (r_.size[kk] == 1) {
      // With set labels a fixed dimension shows its element's number, otherwise its start
      // position. A zero in `elements` leaves the set itself in the argument text.
      const bool fixed = p_.set_labels && r_.fixed[kk] != 0;
      pieces += number_text(fixed ? r_.fixed[kk] : r_.start[kk]);
      elements[kk] = r_.fixed[kk];
    } else {
      pieces += number_text(pos_[kk]);
      elements[kk] = pos_[kk];
    }
  }
  pieces += ")";
  if (!p_.set_labels) {
    h_.leadin[static_cast<std::size_t>(h_.leadin_count++)] =
        template_line("Next submatrix contains numbers from (" + pieces);
    return true;
  }
  std::string stext;
  argument_text(r_, named_, r_.display_set, elements, stext, st);
  if (trace_failed(st, me)) return false;
  h_.leadin[static_cast<std::size_t>(h_.leadin_count++)] = template_line(
      " Next submatrix contains numbers from " + name_ + stext + " part, which are");
  h_.leadin[static_cast<std::size_t>(h_.leadin_count++)] =
      template_line("  positions (" + pieces + " of " + name_ + whole_text_ + ".");
  return true;
}

// The page-control mode of submatrix `sub`: a new page before the first,
// the last page closed after the last.
void SubmatrixDisplay::page_mode(int64_t sub) {
  // The entry mode is split over the tables: mode 3 with three submatrices gives 1, 0, 2. A single
  // submatrix has to do both, and mode 2 is raised to 3 for it.
  if (nsub_ == 1) {
    p_.page.mode = mode_ == 2 ? 3 : mode_;
  } else if (sub == 0) {
    p_.page.mode = mode_ & 1;
  } else if (sub == nsub_ - 1) {
    p_.page.mode = mode_ & 2;
  } else {
    p_.page.mode = 0;
  }
}

MatrixLabels SubmatrixDisplay::labels() const {
  MatrixLabels labels;
  labels.set_labels = p_.set_labels;
  // For a table shown as a row, the labels of its one dimension move to the columns. A direction
  // without a dimension gets set 0 and fixed element 0.
  const int32_t rdim = as_row_ ? -1 : rows_dim_;
  const int32_t cdim = as_row_ ? rows_dim_ : cols_dim_;
  labels.row_set = rdim >= 0 ? r_.display_set[static_cast<std::size_t>(rdim)] : 0;
  labels.row_fixed = rdim >= 0 ? r_.fixed[static_cast<std::size_t>(rdim)] : 0;
  labels.column_set = cdim >= 0 ? r_.display_set[static_cast<std::size_t>(cdim)] : 0;
  labels.column_fixed = cdim >= 0 ? r_.fixed[static_cast<std::size_t>(cdim)] : 0;
  labels.sets = r_.sets;
  return labels;
}

void SubmatrixDisplay::run(Status& st) {
  if (!inputs(st) || !table_layout(st)) return;
  for (int64_t sub = 0; sub < nsub_; ++sub) {
    next_position(sub);
    const MatrixSource m = submatrix();
    if (!submatrix_header(st)) return restore();
    page_mode(sub);
    WR2DMT(m, /*version=*/1, p_.page, p_.layout, p_.numbers, h_, p_.out, labels(), st);
    // The entry mode is put back before any return, so the caller does not see the mode of a
    // single submatrix.
    p_.page.mode = mode_;
    if (trace_failed(st, me)) return restore();
    // An E message from the printer ends the loop without failing the status; KVDSP makes the
    // failure of it.
    if (p_.out.message[0] == 'E') return restore();
    // Cleared after the first table, so the display heading is not written again for later
    // submatrices.
    p_.out.first_table = 0;
    // The answer f at a pause drops the remaining submatrices and is not an error.
    if (p_.out.pause_answer == 'f') break;
  }
  restore();
}

}  // namespace

void WR7DMT(const DisplayRequest& r, SubmatrixPrint& p, const KVDSPL& switches, Status& st) {
  SubmatrixDisplay(r, p, switches).run(st);
}

}  // namespace morvick
