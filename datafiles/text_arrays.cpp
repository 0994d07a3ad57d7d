// RWR7TX, RWI2TX and WRMPTX.
#include "datafiles/text_arrays.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/creation_info.h"
#include "datafiles/how_much_data.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "datafiles/size_texts.h"
#include "datafiles/text_data_writer.h"
#include "datafiles/text_numbers.h"
#include "datafiles/text_values.h"
#include "runenv/compiler_warnings.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Copies between the section of a 7-dimensional array (extents d, from
// start, sizes n; first index fastest) and a run of the vector from place
// `at` (0-based).  into_vector chooses the direction.
void copy_section(std::span<float> array, std::span<const int32_t, 7> d,
                  std::span<const int32_t, 7> start, std::span<const int32_t, 7> n,
                  std::span<float> vector, int64_t at, bool into_vector) {
  const int64_t total = real_walk::elements_sat(n);
  // The loop below advances by n[0]; with an empty section it could stand still, so it must not be
  // entered.
  if (total == 0) return;
  std::array<int64_t, 7> stride{};
  int64_t s = 1;
  // The distance in storage between neighbours along each dimension. Extents 4, 3, 2 give strides
  // 1, 4, 12.
  for (std::size_t k = 0; k < 7; ++k) {
    stride[k] = s;
    s *= d[k];
  }
  Extents7 i{};  // 0-based indexes within the section
  for (int64_t done = 0; done < total;) {
    int64_t base = 0;
    // Dimensions 2 to 7 fix the start of the run and dimension 1 adds its own offset below. With
    // extents 4 and 3, start (2, 1) and i[1] = 1, base is 1 * 4 + 1 = 5.
    for (std::size_t k = 1; k < 7; ++k) base += (start[k] - 1 + i[k]) * stride[k];
    base += start[0] - 1;
    // One run along the first dimension.
    for (int32_t r = 0; r < n[0]; ++r) {
      float& a = array[static_cast<std::size_t>(base + r)];
      float& v = vector[static_cast<std::size_t>(at + done + r)];
      if (into_vector) v = a; else a = v;
    }
    done += n[0];
    // Counts like an odometer: the second index steps, and one that reaches its size returns to 0
    // and carries to the next. The first index is left out because the run has covered it. After
    // the last run all are back at 0 and done ends the loop.
    for (std::size_t k = 1; k < 7; ++k) {
      if (++i[k] < n[k]) break;
      i[k] = 0;
    }
  }
}

// The report of a spreadsheet line that could not be written.
void report_write_failure(int32_t unit, int32_t iostat, Status& st) {
  QXTOG('t', 0, R"(\n  ** ERROR during write to unit number %i.)",
        R"(\n     (IOSTAT value is %i.) \n%s\n)", R"(\x)", " ", " ", " ", unit, iostat, 0.0f, 0.0f,
        st);
  // The details of the unit and the IOSTAT value follow only if the message itself could be
  // written.
  if (st.failed()) return;
  QXTUN(unit);
  QXTIOS(iostat);
}

// The blank line after a matrix.
bool blank_line(int32_t unit, std::string_view me, Status& st) {
  QXTOG('u', unit, " ", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  return !trace_failed(st, me);
}

// A label of 12 characters.
std::string label12(std::string_view text) {
  // Short texts are blank filled and long ones cut, so that row and column labels keep the widths
  // that per_line_ is worked out from.
  std::string out(12, ' ');
  fassign(out, text);
  return out;
}

// One transfer of a text array as RWR7TX and RWI2TX both describe it, and
// what the how-much-data information tells about it.
struct TextTransfer {
  // The routine's name, under which failures are traced and which the messages show.
  std::string_view me;
  char action;  // 'r' or 'w'
  int32_t unit;  // 0: the terminal
  char type;     // 'r' a real array, 'i' an integer matrix
  bool sizes_given;
  bool keep_all;
  // The order as the caller gave it. The helpers work on the_order, a copy of three characters
  // that they may change.
  std::string_view order;
  char separator;
  bool solution_style;
  bool labelled;
  HeaderEcho header_echo;
  // Refers to the caller's flag. It becomes false when a transfer is refused or not completed
  // without the status having failed, so a caller has to look at both.
  bool& ok;
  // From the how-much-data information.
  std::string the_order = std::string(3, ' ');
  bool reading = false, writing = false, terminal = false;
  Extents7 shown{1, 1, 1, 1, 1, 1, 1};  // the sizes shown, nshown of them
  // Entries are argument numbers from 1; 0 stands for a size that belongs to no argument.
  Extents7 dimnum{};                     // the argument of each size shown
  int32_t nshown = 0;
};

// Reads or writes the how-much-data information; false when the transfer
// stops there (the status failed, or ok is false: the information refused).
bool how_much_data(TextTransfer& t, bool show_size, const Extents7& expected, Status& st) {
  // The copy must be filled before the call, which receives it together with the caller's sizes
  // and fills in the second half of the structure.
  fassign(t.the_order, t.order);
  bool match = false, info_ok = false;
  TXPHMD(t.action, t.unit, t.type, t.sizes_given, t.keep_all, t.the_order, t.separator,
         t.solution_style, show_size, expected, t.reading, t.writing, t.terminal, t.shown,
         t.nshown, t.dimnum, t.labelled, match, info_ok, t.header_echo.header_flag,
         t.header_echo.header, t.header_echo.long_name, st);
  if (trace_failed(st, t.me)) return false;
  // A refusal is not a status failure, so it is passed on through ok alone.
  if (!info_ok) {
    t.ok = false;
    return false;
  }
  return true;
}

// Reading at the terminal: the order the values will be typed in.
bool ask_order(TextTransfer& t, Status& st) {
  // In the other cases the order is already settled and nothing is asked.
  if (!t.reading || !t.terminal) return true;
  TXORTR(t.nshown, t.the_order, st);
  return !trace_failed(st, t.me);
}

// The sizes read or written, echoed to the terminal.
void echo_sizes(const TextTransfer& t, Status& st) {
  // With the terminal as the unit the sizes are not echoed there a second time.
  if (!t.header_echo.echo || t.unit == 0) return;
  RPRWHS(t.reading ? "r" : "w", std::string_view(&t.type, 1), t.nshown, t.shown, false,
         t.header_echo.header, 78, st);
  trace_failed(st, t.me);
}

// RWR7TX's call beside the shared arguments, with its set tables.
struct RealArrayTransfer {
  // A reference, so the checks can set ok and later steps see what how_much_data filled in, even
  // through a const RealArrayTransfer.
  TextTransfer& t;
  const RealTextCall& c;
  // Kept within 0..7 so that loops over the arguments stay inside the tables of seven entries.
  int32_t args;  // nargs within 0..7
  const SetTableView& sets;

  bool in_array() const { return c.array_or_vector == 'a'; }
};

// The checks of RWR7TX's call; false when one failed (status set).
bool real_call_checked(const RealArrayTransfer& r, Status& st) {
  const TextTransfer& t = r.t;
  if (r.c.array_or_vector != 'a' && r.c.array_or_vector != 'v') {
    fail_internal("E-Unexpected AVCH", t.me, st);
    return false;
  }
  // Unit 0 is the terminal and needs no check that a file is connected.
  if (t.unit > 0) {
    bool connected = false;
    QXFLATUN(t.unit, true, "internal", connected, st);
    if (trace_failed(st, t.me)) return false;
  }
  if (t.action == 'w') {
    // The order is checked here for writes only; a read may still get its order from the
    // information on the file or from the terminal.
    const bool spreadsheet = fequal(t.order, "sse") || fequal(t.order, "sso");
    if (!spreadsheet && !fequal(t.order, "row") && !fequal(t.order, "col")) {
      QXTO(R"( Allowed values of DFTOPT are row, col, sse or sso)", st);
      if (trace_failed(st, t.me)) return false;
      fail_internal("E - bad call to RWR7TX", t.me, st);
      return false;
    }
    // Spreadsheet lines go out through io::write_line on the unit, and this form is refused for
    // the terminal before anything is written.
    if (spreadsheet && t.unit == 0) {
      QXTO2(R"( Terminal writes (unit %i) are not allowed for DFTOPT = '%t')", R"(\x)", t.order,
            "", t.unit, 0, st);
      if (trace_failed(st, t.me)) return false;
      fail_internal("E - bad call to RWR7TX", t.me, st);
      return false;
    }
  }
  if (t.action != 'r' && t.action != 'w') {
    fail_internal("E-Unexpected ACTTP", t.me, st);
    return false;
  }
  // Starts count from 1. copy_section subtracts 1 from them, so a lower value would lead to a
  // place before the array.
  if (r.in_array()) {
    for (int32_t s : r.c.start)
      if (s < 1) {
        fail_internal("E-Start pos error", t.me, st);
        return false;
      }
  }
  // Labels assume that place i of a free argument is element i of its set, hence a start of 1 in
  // an array. A fixed argument is labelled by its one fixed element, hence a size of 1.
  if (t.action == 'w' && t.labelled) {
    for (int32_t k = 0; k < r.args; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      if (r.c.fixed[kk] > 0 && r.c.sizes[kk] != 1) {
        fail_internal("E-Expect ORSZ=1", t.me, st);
        return false;
      }
      if (r.c.fixed[kk] <= 0 && r.in_array() && r.c.start[kk] != 1) {
        fail_internal("E-Expect ORST=1", t.me, st);
        return false;
      }
    }
  }
  return true;
}

// Whether the vector (and the array) hold the total values; when not, the
// report is written and ok is false.  False also when the status failed.
bool room_for_data(const RealArrayTransfer& r, int64_t total, Status& st) {
  const std::string_view me = r.t.me;
  // With vector_start 11 and vector_length 20 there are 10 places left, so a total of 12 is
  // refused. The message then asks for 10 + 12 = 22.
  if (r.c.vector_start < 1 || total > r.c.vector_length - r.c.vector_start + 1) {
    // Stays at the largest value when the start is below 1 or the sum would overflow; sat32 then
    // brings it into the range of the message.
    int64_t needed = INT64_MAX;
    if (r.c.vector_start >= 1 && total <= INT64_MAX - r.c.vector_start)
      needed = r.c.vector_start - 1 + total;
    QXTO2(R"(\n \%\% The vector array in subroutine '%s' is not large )",
          R"(\n  enough to complete this read/write.)", me, "", 0, 0, st);
    if (trace_failed(st, me)) return false;
    QXTO2(R"(\n For this to succeed, the value of the parameter '%s' %s)", R"(\x)",
          r.c.length_name, "would need to", 0, 0, st);
    if (trace_failed(st, me)) return false;
    QXTOG('t', 0, R"(  be increased from its present value of %i %s %i.)", R"(\x)", R"(\x)",
          "to at least", " ", " ", sat32(r.c.vector_length), sat32(needed), 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return false;
    QXTO(R"(    [Is the amount of data on the file as expected?])", st);
    if (trace_failed(st, me)) return false;
    // Too little room is an outcome for the caller to handle, not a status failure. The
    // explanation has been written by now.
    r.t.ok = false;
    return false;
  }
  if (r.in_array()) {
    bool fits = true;
    // All seven dimensions are tested, in 64 bits so that the sum cannot overflow. Start 3 with
    // size 5 ends at 7, which the declared extent must reach.
    for (std::size_t k = 0; k < 7; ++k)
      fits = fits && int64_t{r.c.start[k]} + r.c.sizes[k] - 1 <= r.c.d[k];
    if (!fits) {
      QXTO2(R"(\n \%\% The array in subroutine '%s' is not large )",
            R"(\n  enough to complete this read/write.)", me, "", 0, 0, st);
      if (trace_failed(st, me)) return false;
      QXTO1(R"(\n For this to succeed, at least one of its %s)",
            "dimensions would need to be increased.", 0, st);
      if (trace_failed(st, me)) return false;
      QXTO(R"(    [Is the amount of data on the file as expected?])", st);
      if (trace_failed(st, me)) return false;
      r.t.ok = false;
      return false;
    }
    // The declared extents must also be backed by the storage passed in, because copy_section
    // works out its places from them without further tests.
    if (!storage_holds(real_walk::elements_sat(r.c.d), r.c.array.size(), me, st)) return false;
  }
  return storage_holds(r.c.vector_length, r.c.vector.size(), me, st);
}

// Writes a real array from the vector as a series of matrices of its first
// two shown sizes: each matrix a heading and its rows or columns (QXOARE),
// or spreadsheet rows formatted here.  Every step returns false when the
// write stops (status failed, or ok false after a failed line).
class MatrixWriter {
 public:
  // Takes the order and sizes from the transfer, so it must be built after how_much_data has
  // filled them and nshown is at least 1. A single size is treated as a matrix with one column.
  MatrixWriter(const RealArrayTransfer& r, int64_t total, int64_t at)
      : r_(r), t_(r.t), total_(total), at_(at) {
    sso_ = fequal(t_.the_order, "sso");
    sse_ = fequal(t_.the_order, "sse");
    col_ = fequal(t_.the_order, "col");
    a_ = t_.shown[0];
    b_ = t_.nshown >= 2 ? t_.shown[1] : 1;
  }

  // Matrices are written in storage order, one block of a_ * b_ values after another. With no
  // values the note is all the output, and the division by the matrix size is not reached.
  bool write(Status& st) {
    if (!note(st)) return false;
    if (total_ == 0) return true;
    prepare();
    // Sizes 3, 4 and 2 hold 24 values and make 24 / 12 = 2 matrices, the second starting 12 places
    // after the first.
    const int64_t matrices = total_ / (a_ * b_);
    for (int64_t m = 0; m < matrices; ++m) {
      place_matrix(m);
      const int64_t base = at_ + a_ * b_ * m;  // 0-based place of the matrix
      // Cleared for each matrix, since the column label lines use a positive length as the sign
      // that a heading expression exists.
      used_ = 0;
      if (heading_ && !write_heading(st)) return false;
      if (!sso_ && !sse_) {
        if (!rows_or_columns(base, st)) return false;
      } else {
        if (column_labels_ && !column_label_lines(st)) return false;
        if (!spreadsheet_rows(base, st)) return false;
      }
      if (!blank_line(t_.unit, t_.me, st)) return false;
    }
    return true;
  }

 private:
  // The comment line before the matrices: no data, or how many matrices.
  bool note(Status& st) {
    // The count of matrices is announced for more than two sizes, but not in the spreadsheet forms
    // without labels, whose lines hold just values.
    const bool several = t_.nshown > 2 && !sso_ && !(sse_ && !t_.labelled);
    if (total_ != 0 && !several) return true;
    std::string text;
    if (total_ == 0) {
      text = " ! (Is no data to show.)";
    } else {
      std::string sizes_text(100, ' ');
      int32_t used = 0;
      QXCXSZ(2, t_.shown, sizes_text, used, st);
      if (trace_failed(st, t_.me)) return false;
      text = " ! (This array is shown as " + std::to_string(total_ / (a_ * b_)) +
             " matrices - each of size " + sizes_text.substr(0, static_cast<std::size_t>(used)) +
             ".)";
    }
    QXTOG('u', t_.unit, R"(%t\n)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
    return !trace_failed(st, t_.me);
  }

  // The coefficient's dimensions: the shown ones from dimnum, the others at
  // their fixed element (or 1); the layout of the lines.
  void prepare() {
    // Must run before the first matrix, as place_matrix, the heading and the line splitting all
    // use what is set here.
    const int32_t nshown = t_.nshown;
    row_dim_ = t_.dimnum[0];
    // With one size shown there is usually no column argument, and 0 then stands for none; set_of
    // and index_in_set both accept it.
    col_dim_ = nshown >= 2 || t_.keep_all ? t_.dimnum[1] : 0;
    // The heading must cover every argument of the call and the last one shown, but no fewer than
    // the sizes shown and no more than seven.
    ndim_ = std::max(r_.args, t_.dimnum[static_cast<std::size_t>(nshown - 1)]);
    ndim_ = std::clamp(ndim_, nshown, 7);
    for (std::size_t k = 0; k < 7; ++k) index_[k] = r_.c.fixed[k] > 0 ? r_.c.fixed[k] : 1;
    // In a comma separated file a comma inside the heading expression would split its cell, so a
    // colon takes its place.
    heading_separator_ = (sso_ || sse_) && t_.separator == ',' ? ':' : ',';
    const bool labels = sse_ && t_.labelled;
    // A lone row with one size shown gets a label only if its set's elements are known.
    rows_labelled_ = labels && (nshown >= 2 || a_ >= 2 || r_.sets.known(set_of(row_dim_)));
    column_labels_ = labels && col_dim_ >= 1 && r_.sets.known(set_of(col_dim_));
    heading_ = nshown >= 2 && (!(sso_ || sse_) || labels);
    per_line_ = b_;
    // 52 is the leading blank, a corner cell of up to 50 characters and its separator; 16 is a
    // label of 12, three blanks and a separator. A record length of 200 gives (200 - 52) / 16 = 9
    // values with row labels and 199 / 16 = 12 without. A length of 0 or less keeps a row on one
    // line.
    if (r_.c.record_length > 0)
      per_line_ = rows_labelled_ ? (r_.c.record_length - 52) / 16 : (r_.c.record_length - 1) / 16;
    // The line loops step by this number and would not advance with 0.
    per_line_ = std::max<int64_t>(per_line_, 1);
  }

  // Dimensions count from 1 here, so 0 (no argument) gives set 0.
  int32_t set_of(int32_t dim) const {
    return dim >= 1 ? r_.c.dim_sets[static_cast<std::size_t>(dim - 1)] : 0;
  }
  // The element of dimension dim at place i of the matrix.
  int32_t index_in_set(int32_t dim, int64_t i) const {
    // A fixed argument keeps its element whatever i is; a free one has element i at place i.
    return dim >= 1 && r_.c.fixed[static_cast<std::size_t>(dim - 1)] > 0
               ? r_.c.fixed[static_cast<std::size_t>(dim - 1)]
               : static_cast<int32_t>(i);
  }
  std::string element_label(int32_t dim, int64_t i) const {
    const int32_t set = set_of(dim);
    // Two steps lead to the name: the set and index give a position in the common list of element
    // names, and the position gives the text.
    return label12(r_.sets.element_at(r_.sets.position(set, index_in_set(dim, i))));
  }

  // The elements of the dimensions beyond the first two for matrix m, the
  // third fastest.
  void place_matrix(int64_t m) {
    // Splits m into one index for each further dimension by repeated division. With third and
    // fourth sizes 2 and 5, m = 3 gives 3 % 2 + 1 = 2, then rest 1 gives 1 % 5 + 1 = 2.
    int64_t rest = m;
    for (int32_t s = 2; s < t_.nshown; ++s) {
      const int32_t dim = t_.dimnum[static_cast<std::size_t>(s)];
      const int64_t size = t_.shown[static_cast<std::size_t>(s)];
      if (dim >= 1) index_[static_cast<std::size_t>(dim - 1)] = index_in_set(dim, rest % size + 1);
      // Also done for a size without an argument, or the dimensions after it would get wrong
      // indexes.
      rest /= size;
    }
  }

  bool write_heading(Status& st) {
    // TXSMHD gets a copy, so index_ keeps the elements set for this matrix. The expression and its
    // length come back in expression_ and used_, from where the spreadsheet form takes its corner
    // cell.
    Extents7 idx = index_;
    TXSMHD(!sse_ || t_.nshown > 2, t_.unit, ndim_, t_.labelled, r_.c.name, heading_separator_,
           r_.c.dim_sets, idx, row_dim_, col_dim_, static_cast<int32_t>(a_),
           static_cast<int32_t>(b_), r_.sets, expression_, used_, st);
    return !trace_failed(st, t_.me);
  }

  // The matrix in "row" or "col" order: one QXOARE call a row (a column).
  bool rows_or_columns(int64_t base, Status& st) {
    const int64_t calls = col_ ? b_ : a_;
    const int32_t line_dim = col_ ? col_dim_ : row_dim_;
    const int32_t other_dim = col_ ? row_dim_ : col_dim_;
    for (int64_t j = 1; j <= calls; ++j) {
      // The first index runs fastest, so a column is a run with stride 1 and a row takes every
      // a_-th value. In a matrix of 3 rows and 4 columns at base 0, row 2 has the 1-based places
      // 2, 5, 8 and 11.
      const int64_t first = col_ ? base + a_ * (j - 1) : base + (j - 1);
      const NumberRow row{.first = static_cast<int32_t>(first + 1),
                          .count = static_cast<int32_t>(col_ ? a_ : b_),
                          .stride = static_cast<int32_t>(col_ ? 1 : a_),
                          .labelled = !r_.c.plain_rows && r_.args > 0,
                          .element_names_ok = t_.labelled,
                          .always_label = j == 1,
                          .row_name = col_ ? '2' : '1',
                          .column_name = t_.nshown >= 2 ? (col_ ? '1' : '2') : ' ',
                          .row_set = set_of(line_dim),
                          .row_index = index_in_set(line_dim, j),
                          .column_set = set_of(other_dim)};
      write_numbers<float>('u', t_.unit, r_.c.vector, row, r_.sets, st);
      if (trace_failed(st, t_.me)) return false;
    }
    return true;
  }

  // One spreadsheet line; a failed write is reported and ends the transfer.
  bool put(const std::string& text, Status& st) {
    // A result other than 0 is the IOSTAT value. If the report goes out, ok tells the caller; if
    // the report fails too, the status does.
    if (const int32_t iostat = io::write_line(t_.unit, text)) {
      report_write_failure(t_.unit, iostat, st);
      if (!trace_failed(st, t_.me)) t_.ok = false;
      return false;
    }
    return true;
  }

  // The line(s) of column labels over a spreadsheet matrix.
  bool column_label_lines(Status& st) {
    const std::string sep(1, t_.separator);
    std::string cell;
    // The corner cell stands above the row labels, so it is needed only when rows have them.
    if (rows_labelled_) {
      if (heading_ && used_ > 0) {
        cell = expression_.substr(0, static_cast<std::size_t>(used_));
        // 47 characters and the three of the mark make 50, the most that per_line_ allows for.
        if (cell.size() > 50) cell = cell.substr(0, 47) + ".. ";
      } else {
        // As wide as a row label, so that the column labels stay over their values.
        cell = std::string(12, ' ');
      }
      cell += sep;
    }
    // Labels are split just as the values below them. With 20 columns and 9 a line, the lines hold
    // columns 1 to 9, 10 to 18 and 19 to 20.
    for (int64_t j0 = 1; j0 <= b_; j0 += per_line_) {
      line_ = " " + cell;
      for (int64_t j = j0; j < std::min(b_ + 1, j0 + per_line_); ++j) {
        line_ += element_label(col_dim_, j);
        line_ += "   ";
        line_ += sep;
      }
      if (!put(line_, st)) return false;
    }
    return true;
  }

  // The rows of a spreadsheet matrix, each split into lines of per_line
  // values.
  bool spreadsheet_rows(int64_t base, Status& st) {
    // Each value is followed by a separator, the last on the line included, as the column labels
    // are.
    const std::string sep(1, t_.separator);
    for (int64_t i = 1; i <= a_; ++i) {
      std::string label;
      // The label is made once per row, since a long row may need several lines. Without known
      // elements row 3 is labelled "#3".
      if (rows_labelled_) {
        MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
        label = r_.sets.known(set_of(row_dim_)) ? element_label(row_dim_, i)
                                                : label12("#" + std::to_string(i));
        MORVICK_FALSE_RESTRICT_END
      }
      for (int64_t j0 = 1; j0 <= b_; j0 += per_line_) {
        MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
        line_ = " ";
        // Continuation lines of a row get 12 blanks instead of the label, which keeps the number
        // of cells before the values the same.
        if (rows_labelled_) line_ += (j0 == 1 ? label : std::string(12, ' ')) + sep;
        MORVICK_FALSE_RESTRICT_END
        const int64_t k = std::min(per_line_, b_ - j0 + 1);
        std::size_t p = line_.size();
        // The line grows once to its full length, then each value is written in place into its own
        // field of kRealField characters, with the separator straight after it.
        line_.resize(p + static_cast<std::size_t>(k) * (kRealField + 1));
        for (int64_t j = j0; j < j0 + k; ++j, p += kRealField + 1) {
          // Row i, column j of the matrix is a_ * (j - 1) + (i - 1) places after base.
          put_real_g(r_.c.vector[static_cast<std::size_t>(base + (i - 1) + a_ * (j - 1))], &line_[p]);
          line_[p + kRealField] = t_.separator;
        }
        if (!put(line_, st)) return false;
      }
    }
    return true;
  }

  // Both references must outlive the writer; it keeps no copy of the call or the transfer.
  const RealArrayTransfer& r_;
  const TextTransfer& t_;
  const int64_t total_;
  const int64_t at_;  // 0-based place of the first value in the vector
  bool sso_ = false, sse_ = false, col_ = false;
  // 64 bits wide, so the products of sizes and matrix numbers are not formed in 32 bits.
  int64_t a_ = 1, b_ = 1;  // the matrix: a_ rows of b_ values
  int32_t row_dim_ = 0, col_dim_ = 0, ndim_ = 0;
  // The element of each dimension for the present matrix. prepare sets all seven and place_matrix
  // changes those beyond the first two shown.
  Extents7 index_{};
  char heading_separator_ = ',';
  bool rows_labelled_ = false, column_labels_ = false, heading_ = false;
  int64_t per_line_ = 1;
  // Kept between calls so that its storage can be used again for the next line.
  std::string line_;
  std::string expression_ = std::string(512, ' ');
  int32_t used_ = 0;  // length of the heading's expression
};

// RWI2TX's call beside the shared arguments, with its set tables.
struct IntegerMatrixTransfer {
  TextTransfer& t;
  const IntegerTextCall& c;
  int32_t args;  // nargs within 0..2
  const SetTableView& sets;

  // 1-based place of element (r, k) of the data.
  int64_t place(int64_t r, int64_t k) const {
    // With 10 declared rows and start (2, 3), element (1, 1) is at 2 + 10 * (3 + 1 - 2) = 22, the
    // place of row 2, column 3 in the whole matrix. The products are taken in 64 bits.
    return c.start_row + r - 1 + int64_t{c.declared_rows} * (c.start_column + k - 2);
  }
};

// The checks of RWI2TX's call; false when one failed (status set).
bool integer_call_checked(const IntegerMatrixTransfer& m, Status& st) {
  const TextTransfer& t = m.t;
  // Starts count from 1; place relies on it to stay inside the matrix.
  if (m.c.start_row < 1 || m.c.start_column < 1) {
    fail_internal("E-Start pos error", t.me, st);
    return false;
  }
  // The ends are added in 64 bits, so large starts and sizes cannot wrap round and pass. Sizes of
  // 0 are accepted, negative ones are not.
  if (int64_t{m.c.start_row} + m.c.rows - 1 > m.c.declared_rows ||
      int64_t{m.c.start_column} + m.c.columns - 1 > m.c.declared_columns || m.c.rows < 0 ||
      m.c.columns < 0) {
    fail_traced("E-End pos error", t.me, st);
    return false;
  }
  // Follows the test of the ends, so a section inside the declared matrix is also inside the
  // storage given.
  if (!storage_holds(int64_t{m.c.declared_rows} * m.c.declared_columns, m.c.matrix.size(), t.me, st))
    return false;
  if (t.action != 'r' && t.action != 'w') {
    fail_internal("E-Unexpected ACTTP", t.me, st);
    return false;
  }
  const bool spreadsheet = fequal(t.order, "sso") || fequal(t.order, "sse");
  if (t.action == 'w') {
    if (spreadsheet && t.unit == 0) {
      fail_internal("E-Spreadsheet to terminal not allowed", t.me, st);
      return false;
    }
    if (!spreadsheet && !fequal(t.order, "row") && !fequal(t.order, "col")) {
      fail_internal("E-Unexpected DFTOPT:" + std::string(t.order), t.me, st);
      return false;
    }
  }
  return true;
}

// The matrix as spreadsheet rows (TXWISS): a single row or column on one
// line, otherwise a line a row.
bool write_integer_spreadsheet(const IntegerMatrixTransfer& m, Status& st) {
  const TextTransfer& t = m.t;
  const int64_t lead = m.c.declared_rows;
  // Elements along a row are declared_rows apart and along a column 1 apart, so one call serves
  // both. A line that was not written without a status failure is passed on through ok.
  auto row_call = [&](int64_t first, int32_t count, int64_t stride) {
    bool written = false;
    TXWISS(t.unit, 0, m.c.matrix, static_cast<int32_t>(first), count,
           static_cast<int32_t>(stride), m.c.record_length, std::string_view(&t.separator, 1),
           written, st);
    if (trace_failed(st, t.me)) return false;
    if (!written) t.ok = false;
    return written;
  };
  if (m.c.rows == 1) return row_call(m.place(1, 1), m.c.columns, lead);
  // A single column goes across the line too, so that a vector looks the same whichever way it is
  // held.
  if (m.c.columns == 1) return row_call(m.place(1, 1), m.c.rows, 1);
  for (int32_t i = 1; i <= m.c.rows; ++i)
    if (!row_call(m.place(i, 1), m.c.columns, lead)) return false;
  return true;
}

// The matrix in "row" or "col" order (QXOAIE), a matrix of both sizes over
// 1 under its heading.
bool write_integer_rows(const IntegerMatrixTransfer& m, Status& st) {
  const TextTransfer& t = m.t;
  const int64_t lead = m.c.declared_rows;
  // Rows are labelled only when the call has arguments to name and plain rows were not asked for.
  const bool form = !m.c.plain_rows && m.args > 0;
  // Set 0 stands for a dimension that has no argument.
  const int32_t set1 = m.args >= 1 ? m.c.arg_sets[0] : 0;
  const int32_t set2 = m.args >= 2 ? m.c.arg_sets[1] : 0;
  auto row_of_values = [&](int64_t first, int32_t count, int64_t stride, char row_name,
                           char column_name, int32_t row_set, int32_t row_index,
                           int32_t column_set, bool always) {
    // The fields are given by position, so this list depends on the order in which NumberRow
    // declares them.
    const NumberRow row{static_cast<int32_t>(first), count, static_cast<int32_t>(stride), form,
                        t.labelled, always, row_name, column_name, row_set, row_index,
                        column_set};
    write_numbers<int32_t>('u', t.unit, m.c.matrix, row, m.sets, st);
    return !trace_failed(st, t.me);
  };
  // One row needs no heading and no row name. Its values are labelled from the second argument's
  // set, but a lone value takes no set.
  if (m.c.rows == 1)
    return row_of_values(m.place(1, 1), m.c.columns, lead, ' ', ' ', 0, 1,
                         m.c.columns >= 2 ? set2 : 0, true);
  // A single column is written as one line, labelled from the first argument's set.
  if (m.c.columns == 1) return row_of_values(m.place(1, 1), m.c.rows, 1, ' ', ' ', 0, 1, set1, true);
  const Extents7 pair{set1, set2, 0, 0, 0, 0, 0};
  Extents7 idx{1, 1, 1, 1, 1, 1, 1};
  std::string expression(512, ' ');
  int32_t used = 0;
  TXSMHD(true, t.unit, 2, t.labelled, m.c.name, ',', pair, idx, 1, 2, m.c.rows, m.c.columns, m.sets,
         expression, used, st);
  if (trace_failed(st, t.me)) return false;
  const bool col = fequal(t.the_order, "col");
  // In "col" order a call writes one column, whose values are neighbours in storage, and the roles
  // of the two sets are exchanged.
  const int32_t calls = col ? m.c.columns : m.c.rows;
  for (int32_t k = 1; k <= calls; ++k) {
    const bool done =
        col ? row_of_values(m.place(1, k), m.c.rows, 1, '2', '1', set2, k, set1, k == 1)
            : row_of_values(m.place(k, 1), m.c.columns, lead, '1', '2', set1, k, set2, k == 1);
    if (!done) return false;
  }
  return true;
}

}  // namespace

// The vector is the working space for both directions. A write from an array gathers its section
// there first, and a read spreads the vector into the array at the end. Sizes must be settled by
// how_much_data before the room is checked, and the room before any value moves.
void RWR7TX(const RealTextCall& c, const SetTableView& sets, bool& ok, Status& st) {
  // Set first, because the steps below only ever clear it. A status failure may leave it true.
  ok = true;
  // A negative unit counts as 0, the terminal.
  TextTransfer t{.me = "RWR7TX", .action = c.action, .unit = std::max(c.unit, 0), .type = 'r',
                 .sizes_given = c.sizes_given, .keep_all = c.keep_all, .order = c.order,
                 .separator = c.separator, .solution_style = c.solution_style,
                 .labelled = c.labelled, .header_echo = c.header_echo, .ok = ok};
  const RealArrayTransfer r{.t = t, .c = c, .args = std::clamp(c.nargs, 0, 7), .sets = sets};
  if (!real_call_checked(r, st)) return;

  bool show_size = false;
  // Looks at the call's arguments only; sizes beyond them do not count.
  for (int32_t k = 0; k < r.args; ++k)
    show_size = show_size || c.sizes[static_cast<std::size_t>(k)] == 1;
  const Extents7 expected{c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3],
                          c.sizes[4], c.sizes[5], c.sizes[6]};
  if (!how_much_data(t, show_size, expected, st)) return;
  // Makes shown[0] and the last shown size valid places in the tables, whatever number came back.
  t.nshown = std::clamp(t.nshown, 1, 7);
  // Sizes found on the file go back to the caller and replace the old ones before total is formed
  // from them.
  if (t.reading && !c.sizes_given) std::copy(t.shown.begin(), t.shown.end(), c.sizes.begin());
  if (!ask_order(t, st)) return;

  const int64_t total = real_walk::elements_sat(c.sizes);
  if (!room_for_data(r, total, st)) return;
  const int64_t at = c.vector_start - 1;  // 0-based place of the first value
  // Without an array the caller has the values in the vector already.
  if (t.writing && r.in_array()) copy_section(c.array, c.d, c.start, c.sizes, c.vector, at, true);
  if (t.reading) {
    bool read = false;
    R7RVTX(t.unit, t.the_order, t.shown, t.nshown, c.vector, c.vector_length, c.vector_start, read,
           st);
    if (trace_failed(st, t.me)) return;
    if (!read) {
      ok = false;
      return;
    }
    // Reached after a complete read, so a failed one leaves the array unchanged, though the vector
    // may hold part of the data.
    if (r.in_array()) copy_section(c.array, c.d, c.start, c.sizes, c.vector, at, false);
  } else {
    MatrixWriter writer(r, total, at);
    if (!writer.write(st)) return;
  }
  // The echo comes last, so it reports finished transfers only.
  echo_sizes(t, st);
}

// The integer matrix is read and written where it stands, with no vector between. Its sizes are
// fixed by the call, which is why the checks of place and storage can all be made before the
// information on the file is handled.
void RWI2TX(const IntegerTextCall& c, const SetTableView& sets, bool& ok, Status& st) {
  ok = true;
  TextTransfer t{.me = "RWI2TX", .action = c.action, .unit = std::max(c.unit, 0), .type = 'i',
                 .sizes_given = true, .keep_all = false, .order = c.order,
                 .separator = c.separator, .solution_style = false, .labelled = c.labelled,
                 .header_echo = c.header_echo, .ok = ok};
  const IntegerMatrixTransfer m{.t = t, .c = c, .args = std::clamp(c.nargs, 0, 2), .sets = sets};
  if (!integer_call_checked(m, st)) return;

  // A size of 1 matters only when an argument of the call belongs to it.
  const bool show_size = (m.args >= 1 && c.rows == 1) || (m.args >= 2 && c.columns == 1);
  if (!how_much_data(t, show_size, Extents7{c.rows, c.columns, 1, 1, 1, 1, 1}, st)) return;
  if (!ask_order(t, st)) return;
  if (t.reading) {
    bool read = false;
    // Gets both the sizes of the call and those found on the file, and puts the values straight
    // into the matrix.
    R2IATX(t.unit, c.declared_rows, c.declared_columns, c.matrix, c.start_row, c.start_column,
           c.rows, c.columns, t.nshown, t.shown[0], t.shown[1], t.the_order, read, st);
    if (trace_failed(st, t.me)) return;
    if (!read) {
      ok = false;
      return;
    }
  } else if (fequal(c.order, "sso") || fequal(c.order, "sse")) {
    if (!write_integer_spreadsheet(m, st)) return;
  } else {
    if (!write_integer_rows(m, st)) return;
  }
  echo_sizes(t, st);
}

// Gathers the separate set tables into one view and hands over to the other form; the view refers
// to the caller's arrays.
void WRMPTX(char type, int32_t unit, std::string_view mapping, std::span<const int32_t> values,
            int32_t first, int32_t domain, int32_t codomain, std::span<const int32_t> set_sizes,
            TextArrayView set_names, std::span<const int32_t> set_first,
            TextArrayView element_names, Status& st) {
  WRMPTX(type, unit, mapping, values, first, domain, codomain,
         SetTableView{.names = set_names,
                      .sizes = set_sizes,
                      .first_positions = set_first,
                      .elements = element_names},
         st);
}

// Writes a heading, then one line for each element of the domain: the value or element it maps to,
// and a comment saying so in words. A value outside the codomain is marked in its comment and does
// not stop the write.
void WRMPTX(char type, int32_t unit, std::string_view mapping, std::span<const int32_t> values,
            int32_t first, int32_t domain, int32_t codomain, const SetTableView& sets,
            Status& st) {
  constexpr std::string_view me = "WRMPTX";
  // Set numbers count from 1, and all three tables must reach the set, since its size, name and
  // first position are looked up next.
  const auto in_table = [&](int32_t s) {
    return s >= 1 && static_cast<std::size_t>(s) <= sets.sizes.size() &&
           static_cast<std::size_t>(s) <= sets.names.size() &&
           static_cast<std::size_t>(s) <= sets.first_positions.size();
  };
  if (!in_table(domain) || !in_table(codomain))
    return fail_internal("E-Unexpected set number", me, st);
  const int32_t a = sets.size(domain);
  const int32_t b = sets.size(codomain);
  const std::string_view name_a = sig(sets.name(domain));
  const std::string_view name_b = sig(sets.name(codomain));
  const int32_t first_a = sets.first(domain);
  const int32_t first_b = sets.first(codomain);
  // A first position below 1 means that the set's elements have no names in the table.
  const bool known_a = first_a >= 1;
  const bool known_b = first_b >= 1;
  if (type != 'i' && type != 'c') return fail_internal("E-Unexpected WRTP", me, st);
  // This type writes the names of codomain elements as the data, so they have to be known.
  if (type == 'c' && !known_b) return fail_internal("E-Unexpected CODESK for WRTP c", me, st);
  // Covers every value the loop will read, with the sum in 64 bits. An empty domain reads none and
  // passes with any first.
  if (a > 0 && (first < 1 || int64_t{first} + a - 1 > static_cast<int64_t>(values.size())))
    return fail_internal("E-Values outside the array", me, st);
  auto element = [&](int32_t set_first_position, int64_t k) -> std::string {
    // The first element is at the set's first position itself: with 5 as that position, element 3
    // is at 7.
    return label12(sets.element_at(int64_t{set_first_position} + k - 1));
  };

  MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
  std::string text = " " + std::to_string(std::max(a, 0)) +
                     (type == 'i' ? " integer longname" : " strings length 12 longname");
  MORVICK_FALSE_RESTRICT_END
  QXTOG('u', unit, "%t", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  std::string long_name = "Mapping " + std::string(sig(mapping)) + " from " + std::string(name_a) +
                          "(" + std::to_string(a) + ") to " + std::string(name_b) + "(" +
                          std::to_string(b) + ")";
  // Keeps the long name within 70 characters, which long set names could exceed.
  if (long_name.size() > 70) long_name.resize(70);
  QXTOG('u', unit, R"( "%t" ;)", R"(\x)", R"(\x)", long_name, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;

  for (int32_t i = 1; i <= a; ++i) {
    const int32_t v = values[static_cast<std::size_t>(first - 1 + i - 1)];
    // Also guards the name lookup: outside 1..b the position would belong to another set or to
    // none.
    const bool in_range = v >= 1 && v <= b;
    const std::string element_a = known_a ? element(first_a, i) : std::string();
    std::string line;
    std::string comment;
    if (type == 'c' && in_range) {
      line = element(first_b, v);
      // 12 characters of name and three blanks, so that the comments start in one column.
      line.resize(15, ' ');
      comment = known_a ? "! " + std::string(sig(element_a)) + " maps to " + element(first_b, v)
                        : "! Element number " + std::to_string(i) + " of set " +
                              std::string(name_a) + " maps to " + element(first_b, v);
    } else {
      // A value out of range is written as a number even for type 'c', but filled to that type's
      // 15 places. A number wider than its column is not cut.
      line = std::to_string(v);
      if (line.size() < (type == 'c' ? 15u : 10u)) line.resize(type == 'c' ? 15 : 10, ' ');
      if (!in_range) {
        comment = "! %% Value not in the required range 1 to " + std::to_string(b);
      } else if (known_a && known_b) {
        comment = "! " + std::string(sig(element_a)) + " maps to " + element(first_b, v);
      } else if (known_b) {
        comment = "! Element number " + std::to_string(i) + " of set " + std::string(name_a) +
                  " maps to " + element(first_b, v);
      } else if (known_a) {
        comment = "! " + element_a + " maps to element number " + std::to_string(v) + " of set " +
                  std::string(name_b);
      } else {
        comment = "! Element number " + std::to_string(i) + " of set " + std::string(name_a) +
                  " maps to element number " + std::to_string(v) + " of set " +
                  std::string(name_b);
      }
    }
    line += comment;
    // The data take at most the first 15 places, so a cut here shortens just the comment.
    if (line.size() > 128) line.resize(128);
    write_whole_line(unit, line, st);
    if (trace_failed(st, me)) return;
  }
}

}  // namespace morvick
