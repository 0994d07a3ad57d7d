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

// The product of the sizes (negative ones as 0), saturating: sizes read
// off a file may multiply beyond 64 bits.
int64_t product_of(std::span<const int32_t> s) {
  for (int32_t x : s)
    if (x <= 0) return 0;
  int64_t p = 1;
  for (int32_t x : s) p = real_walk::mul_sat(p, x);
  return p;
}

// Copies between the section of a 7-dimensional array (extents d, from
// start, sizes n; first index fastest) and a run of the vector from place
// `at` (0-based).  into_vector chooses the direction.
void copy_section(std::span<float> array, std::span<const int32_t, 7> d,
                  std::span<const int32_t, 7> start, std::span<const int32_t, 7> n,
                  std::span<float> vector, int64_t at, bool into_vector) {
  const int64_t total = product_of(n);
  if (total == 0) return;
  std::array<int64_t, 7> stride{};
  int64_t s = 1;
  for (std::size_t k = 0; k < 7; ++k) {
    stride[k] = s;
    s *= d[k];
  }
  Extents7 i{};  // 0-based indexes within the section
  for (int64_t done = 0; done < total;) {
    int64_t base = 0;
    for (std::size_t k = 1; k < 7; ++k) base += (start[k] - 1 + i[k]) * stride[k];
    base += start[0] - 1;
    // One run along the first dimension.
    for (int32_t r = 0; r < n[0]; ++r) {
      float& a = array[static_cast<std::size_t>(base + r)];
      float& v = vector[static_cast<std::size_t>(at + done + r)];
      if (into_vector) v = a; else a = v;
    }
    done += n[0];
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
  std::string out(12, ' ');
  fassign(out, text);
  return out;
}

}  // namespace

void RWR7TX(char action, int32_t unit, char array_or_vector, bool sizes_given, bool keep_all,
            int32_t nargs, std::span<const int32_t, 7> d, std::span<float> array,
            std::span<const int32_t, 7> start, int64_t vector_length,
            std::string_view length_name, std::span<float> vector, int64_t vector_start,
            std::span<int32_t, 7> sizes, std::string_view order, char separator,
            bool solution_style, int32_t record_length, bool plain_rows, bool labelled,
            std::string_view name, std::span<const int32_t, 7> dim_sets,
            std::span<const int32_t, 7> fixed, TextArrayView set_names, std::string_view set_flags,
            std::span<const int32_t> set_first, TextArrayView element_names, bool echo, bool& ok,
            bool header_flag, std::string_view header, std::string_view long_name, Status& st) {
  RWR7TX(action, unit, array_or_vector, sizes_given, keep_all, nargs, d, array, start,
         vector_length, length_name, vector, vector_start, sizes, order, separator,
         solution_style, record_length, plain_rows, labelled, name, dim_sets, fixed,
         SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         echo, ok, header_flag, header, long_name, st);
}

void RWR7TX(char action, int32_t unit, char array_or_vector, bool sizes_given, bool keep_all,
            int32_t nargs, std::span<const int32_t, 7> d, std::span<float> array,
            std::span<const int32_t, 7> start, int64_t vector_length,
            std::string_view length_name, std::span<float> vector, int64_t vector_start,
            std::span<int32_t, 7> sizes, std::string_view order, char separator,
            bool solution_style, int32_t record_length, bool plain_rows, bool labelled,
            std::string_view name, std::span<const int32_t, 7> dim_sets,
            std::span<const int32_t, 7> fixed, const SetTableView& sets, bool echo, bool& ok,
            bool header_flag, std::string_view header, std::string_view long_name, Status& st) {
  constexpr std::string_view me = "RWR7TX";
  ok = true;
  if (unit < 0) unit = 0;
  if (array_or_vector != 'a' && array_or_vector != 'v')
    return fail_internal("E-Unexpected AVCH", me, st);
  if (unit > 0) {
    bool connected = false;
    QXFLATUN(unit, true, "internal", connected, st);
    if (trace_failed(st, me)) return;
  }
  if (action == 'w') {
    const bool spreadsheet = fequal(order, "sse") || fequal(order, "sso");
    if (!spreadsheet && !fequal(order, "row") && !fequal(order, "col")) {
      QXTO(R"( Allowed values of DFTOPT are row, col, sse or sso)", st);
      if (trace_failed(st, me)) return;
      return fail_internal("E - bad call to RWR7TX", me, st);
    }
    if (spreadsheet && unit == 0) {
      QXTO2(R"( Terminal writes (unit %i) are not allowed for DFTOPT = '%t')", R"(\x)", order, "",
            unit, 0, st);
      if (trace_failed(st, me)) return;
      return fail_internal("E - bad call to RWR7TX", me, st);
    }
  }
  if (action != 'r' && action != 'w') return fail_internal("E-Unexpected ACTTP", me, st);
  const bool in_array = array_or_vector == 'a';
  if (in_array) {
    for (int32_t s : start)
      if (s < 1) return fail_internal("E-Start pos error", me, st);
  }
  const int32_t args = std::clamp(nargs, 0, 7);
  if (action == 'w' && labelled) {
    for (int32_t k = 0; k < args; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      if (fixed[kk] > 0 && sizes[kk] != 1) return fail_internal("E-Expect ORSZ=1", me, st);
      if (fixed[kk] <= 0 && in_array && start[kk] != 1)
        return fail_internal("E-Expect ORST=1", me, st);
    }
  }

  // The how-much-data information.
  bool show_size = false;
  for (int32_t k = 0; k < args; ++k) show_size = show_size || sizes[static_cast<std::size_t>(k)] == 1;
  const Extents7 expected{sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], sizes[6]};
  std::string the_order(3, ' ');
  fassign(the_order, order);
  bool reading = false, writing = false, terminal = false, match = false, info_ok = false;
  Extents7 shown{1, 1, 1, 1, 1, 1, 1};
  Extents7 dimnum{};
  int32_t nshown = 0;
  TXPHMD(action, unit, 'r', sizes_given, keep_all, the_order, separator, solution_style, show_size,
         expected, reading, writing, terminal, shown, nshown, dimnum, labelled, match, info_ok,
         header_flag, header, long_name, st);
  if (trace_failed(st, me)) return;
  if (!info_ok) {
    ok = false;
    return;
  }
  nshown = std::clamp(nshown, 1, 7);
  if (reading && !sizes_given) std::copy(shown.begin(), shown.end(), sizes.begin());
  if (reading && terminal) {
    TXORTR(nshown, the_order, st);
    if (trace_failed(st, me)) return;
  }

  // Room for the data.
  const int64_t total = product_of(sizes);
  if (vector_start < 1 || total > vector_length - vector_start + 1) {
    int64_t needed = INT64_MAX;
    if (vector_start >= 1 && total <= INT64_MAX - vector_start) needed = vector_start - 1 + total;
    QXTO2(R"(\n \%\% The vector array in subroutine '%s' is not large )",
          R"(\n  enough to complete this read/write.)", me, "", 0, 0, st);
    if (trace_failed(st, me)) return;
    QXTO2(R"(\n For this to succeed, the value of the parameter '%s' %s)", R"(\x)", length_name,
          "would need to", 0, 0, st);
    if (trace_failed(st, me)) return;
    QXTOG('t', 0, R"(  be increased from its present value of %i %s %i.)", R"(\x)", R"(\x)",
          "to at least", " ", " ", sat32(vector_length), sat32(needed), 0.0f,
          0.0f, st);
    if (trace_failed(st, me)) return;
    QXTO(R"(    [Is the amount of data on the file as expected?])", st);
    if (trace_failed(st, me)) return;
    ok = false;
    return;
  }
  if (in_array) {
    bool fits = true;
    for (std::size_t k = 0; k < 7; ++k)
      fits = fits && int64_t{start[k]} + sizes[k] - 1 <= d[k];
    if (!fits) {
      QXTO2(R"(\n \%\% The array in subroutine '%s' is not large )",
            R"(\n  enough to complete this read/write.)", me, "", 0, 0, st);
      if (trace_failed(st, me)) return;
      QXTO1(R"(\n For this to succeed, at least one of its %s)",
            "dimensions would need to be increased.", 0, st);
      if (trace_failed(st, me)) return;
      QXTO(R"(    [Is the amount of data on the file as expected?])", st);
      if (trace_failed(st, me)) return;
      ok = false;
      return;
    }
    if (!storage_holds(product_of(d), array.size(), me, st)) return;
  }
  if (!storage_holds(vector_length, vector.size(), me, st)) return;
  const int64_t at = vector_start - 1;  // 0-based place of the first value
  if (writing && in_array) copy_section(array, d, start, sizes, vector, at, true);

  if (reading) {
    bool read = false;
    R7RVTX(unit, the_order, shown, nshown, vector, vector_length, vector_start, read, st);
    if (trace_failed(st, me)) return;
    if (!read) {
      ok = false;
      return;
    }
    if (in_array) copy_section(array, d, start, sizes, vector, at, false);
  } else {
    const bool sso = fequal(the_order, "sso");
    const bool sse = fequal(the_order, "sse");
    const bool col = fequal(the_order, "col");
    const int64_t a = shown[0];
    const int64_t b = nshown >= 2 ? shown[1] : 1;
    if (total == 0 || (nshown > 2 && !sso && !(sse && !labelled))) {
      std::string text;
      if (total == 0) {
        text = " ! (Is no data to show.)";
      } else {
        std::string sizes_text(100, ' ');
        int32_t used = 0;
        QXCXSZ(2, shown, sizes_text, used, st);
        if (trace_failed(st, me)) return;
        text = " ! (This array is shown as " + std::to_string(total / (a * b)) +
               " matrices - each of size " + sizes_text.substr(0, static_cast<std::size_t>(used)) +
               ".)";
      }
      QXTOG('u', unit, R"(%t\n)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, me)) return;
    }
    if (total > 0) {
      // The coefficient's dimensions: the shown ones from dimnum, the
      // others at their fixed element (or 1).
      const int32_t row_dim = dimnum[0];
      const int32_t col_dim = nshown >= 2 || keep_all ? dimnum[1] : 0;
      int32_t ndim = std::max(args, dimnum[static_cast<std::size_t>(nshown - 1)]);
      ndim = std::clamp(ndim, nshown, 7);
      Extents7 index{};
      for (std::size_t k = 0; k < 7; ++k) index[k] = fixed[k] > 0 ? fixed[k] : 1;
      auto set_of = [&](int32_t dim) { return dim >= 1 ? dim_sets[static_cast<std::size_t>(dim - 1)] : 0; };
      auto index_in_set = [&](int32_t dim, int64_t i) {
        return dim >= 1 && fixed[static_cast<std::size_t>(dim - 1)] > 0
                   ? fixed[static_cast<std::size_t>(dim - 1)]
                   : static_cast<int32_t>(i);
      };
      const bool form = !plain_rows && args > 0;
      const char heading_separator = (sso || sse) && separator == ',' ? ':' : ',';
      const bool rows_labelled =
          sse && labelled && (nshown >= 2 || a >= 2 || sets.known(set_of(row_dim)));
      const bool column_labels = sse && labelled && col_dim >= 1 && sets.known(set_of(col_dim));
      int64_t per_line = b;
      if (record_length > 0) per_line = rows_labelled ? (record_length - 52) / 16 : (record_length - 1) / 16;
      per_line = std::max<int64_t>(per_line, 1);
      const std::string sep(1, separator);
      std::string line;
      std::string expression(512, ' ');
      const int64_t matrices = total / (a * b);
      for (int64_t m = 0; m < matrices; ++m) {
        int64_t r = m;
        for (int32_t s = 2; s < nshown; ++s) {
          const int32_t dim = dimnum[static_cast<std::size_t>(s)];
          const int64_t size = shown[static_cast<std::size_t>(s)];
          if (dim >= 1) index[static_cast<std::size_t>(dim - 1)] = index_in_set(dim, r % size + 1);
          r /= size;
        }
        const int64_t base = at + a * b * m;  // 0-based place of the matrix
        int32_t used = 0;
        const bool heading = nshown >= 2 && (!(sso || sse) || (sse && labelled));
        if (heading) {
          Extents7 idx = index;
          TXSMHD(!sse || nshown > 2, unit, ndim, labelled, name, heading_separator, dim_sets, idx,
                 row_dim, col_dim, static_cast<int32_t>(a), static_cast<int32_t>(b), sets,
                 expression, used, st);
          if (trace_failed(st, me)) return;
        }
        if (!sso && !sse) {
          const int64_t calls = col ? b : a;
          for (int64_t j = 1; j <= calls; ++j) {
            const int64_t first = col ? base + a * (j - 1) : base + (j - 1);
            const int32_t row_set = set_of(col ? col_dim : row_dim);
            QXOARE('u', unit, vector, static_cast<int32_t>(first + 1),
                   static_cast<int32_t>(col ? a : b), static_cast<int32_t>(col ? 1 : a), form,
                   labelled, j == 1, col ? '2' : '1', nshown >= 2 ? (col ? '1' : '2') : ' ',
                   row_set, index_in_set(col ? col_dim : row_dim, j), set_of(col ? row_dim : col_dim),
                   sets, st);
            if (trace_failed(st, me)) return;
          }
          if (!blank_line(unit, me, st)) return;
          continue;
        }
        // Spreadsheet rows, written whole.
        auto put = [&](const std::string& text) {
          if (const int32_t r2 = io::write_line(unit, text)) {
            report_write_failure(unit, r2, st);
            if (!trace_failed(st, me)) ok = false;
            return false;
          }
          return true;
        };
        if (column_labels) {
          std::string cell;
          if (rows_labelled) {
            if (heading && used > 0) {
              cell = std::string(std::string_view(expression).substr(0, static_cast<std::size_t>(used)));
              if (cell.size() > 50) cell = cell.substr(0, 47) + ".. ";
            } else {
              cell = std::string(12, ' ');
            }
            cell += sep;
          }
          for (int64_t j0 = 1; j0 <= b; j0 += per_line) {
            line = " " + cell;
            for (int64_t j = j0; j < std::min(b + 1, j0 + per_line); ++j) {
              const int32_t set = set_of(col_dim);
              line += label12(sets.element_at(sets.position(set, index_in_set(col_dim, j))));
              line += "   ";
              line += sep;
            }
            if (!put(line)) return;
          }
        }
        for (int64_t i = 1; i <= a; ++i) {
          std::string label;
          if (rows_labelled) {
            const int32_t set = set_of(row_dim);
            MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
            label = sets.known(set)
                        ? label12(sets.element_at(sets.position(set, index_in_set(row_dim, i))))
                        : label12("#" + std::to_string(i));
            MORVICK_FALSE_RESTRICT_END
          }
          for (int64_t j0 = 1; j0 <= b; j0 += per_line) {
            MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
            line = " ";
            if (rows_labelled) line += (j0 == 1 ? label : std::string(12, ' ')) + sep;
            MORVICK_FALSE_RESTRICT_END
            const int64_t k = std::min(per_line, b - j0 + 1);
            std::size_t p = line.size();
            line.resize(p + static_cast<std::size_t>(k) * (kRealField + 1));
            for (int64_t j = j0; j < j0 + k; ++j, p += kRealField + 1) {
              put_real_g(vector[static_cast<std::size_t>(base + (i - 1) + a * (j - 1))], &line[p]);
              line[p + kRealField] = separator;
            }
            if (!put(line)) return;
          }
        }
        if (!blank_line(unit, me, st)) return;
      }
    }
  }
  if (echo && unit != 0) {
    RPRWHS(reading ? "r" : "w", "r", nshown, shown, false, header, 78, st);
    trace_failed(st, me);
  }
}

void RWI2TX(char action, int32_t unit, std::string_view order, int32_t nargs,
            std::span<int32_t> matrix, char separator, int32_t record_length,
            int32_t declared_rows, int32_t declared_columns, int32_t start_row,
            int32_t start_column, int32_t rows, int32_t columns, bool plain_rows, bool labelled,
            std::string_view name, std::span<const int32_t, 2> arg_sets, TextArrayView set_names,
            std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, bool echo, bool& ok, bool header_flag,
            std::string_view header, std::string_view long_name, Status& st) {
  RWI2TX(action, unit, order, nargs, matrix, separator, record_length, declared_rows,
         declared_columns, start_row, start_column, rows, columns, plain_rows, labelled, name,
         arg_sets,
         SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         echo, ok, header_flag, header, long_name, st);
}

void RWI2TX(char action, int32_t unit, std::string_view order, int32_t nargs,
            std::span<int32_t> matrix, char separator, int32_t record_length,
            int32_t declared_rows, int32_t declared_columns, int32_t start_row,
            int32_t start_column, int32_t rows, int32_t columns, bool plain_rows, bool labelled,
            std::string_view name, std::span<const int32_t, 2> arg_sets,
            const SetTableView& sets, bool echo, bool& ok, bool header_flag,
            std::string_view header, std::string_view long_name, Status& st) {
  constexpr std::string_view me = "RWI2TX";
  ok = true;
  if (unit < 0) unit = 0;
  if (start_row < 1 || start_column < 1) return fail_internal("E-Start pos error", me, st);
  if (int64_t{start_row} + rows - 1 > declared_rows ||
      int64_t{start_column} + columns - 1 > declared_columns || rows < 0 || columns < 0)
    return fail_traced("E-End pos error", me, st);
  if (!storage_holds(int64_t{declared_rows} * declared_columns, matrix.size(), me, st)) return;
  if (action != 'r' && action != 'w') return fail_internal("E-Unexpected ACTTP", me, st);
  const bool spreadsheet = fequal(order, "sso") || fequal(order, "sse");
  if (action == 'w') {
    if (spreadsheet && unit == 0)
      return fail_internal("E-Spreadsheet to terminal not allowed", me, st);
    if (!spreadsheet && !fequal(order, "row") && !fequal(order, "col"))
      return fail_internal("E-Unexpected DFTOPT:" + std::string(order), me, st);
  }
  const int32_t args = std::clamp(nargs, 0, 2);
  bool show_size = (args >= 1 && rows == 1) || (args >= 2 && columns == 1);
  const Extents7 expected{rows, columns, 1, 1, 1, 1, 1};
  std::string the_order(3, ' ');
  fassign(the_order, order);
  bool reading = false, writing = false, terminal = false, match = false, info_ok = false;
  Extents7 shown{1, 1, 1, 1, 1, 1, 1};
  Extents7 dimnum{};
  int32_t nshown = 0;
  TXPHMD(action, unit, 'i', true, false, the_order, separator, false, show_size, expected, reading,
         writing, terminal, shown, nshown, dimnum, labelled, match, info_ok, header_flag, header,
         long_name, st);
  if (trace_failed(st, me)) return;
  if (!info_ok) {
    ok = false;
    return;
  }
  if (reading && terminal) {
    TXORTR(nshown, the_order, st);
    if (trace_failed(st, me)) return;
  }
  const int64_t lead = declared_rows;
  // 1-based place of element (r, c) of the data.
  auto place = [&](int64_t r, int64_t c) {
    return start_row + r - 1 + lead * (start_column + c - 2);
  };
  if (reading) {
    bool read = false;
    R2IATX(unit, declared_rows, declared_columns, matrix, start_row, start_column, rows, columns,
           nshown, shown[0], shown[1], the_order, read, st);
    if (trace_failed(st, me)) return;
    if (!read) {
      ok = false;
      return;
    }
  } else if (spreadsheet) {
    auto row_call = [&](int64_t first, int32_t count, int64_t stride) {
      bool written = false;
      TXWISS(unit, 0, matrix, static_cast<int32_t>(first), count, static_cast<int32_t>(stride),
             record_length, std::string_view(&separator, 1), written, st);
      if (trace_failed(st, me)) return false;
      if (!written) ok = false;
      return written;
    };
    if (rows == 1) {
      if (!row_call(place(1, 1), columns, lead)) return;
    } else if (columns == 1) {
      if (!row_call(place(1, 1), rows, 1)) return;
    } else {
      for (int32_t i = 1; i <= rows; ++i)
        if (!row_call(place(i, 1), columns, lead)) return;
    }
  } else {
    const bool form = !plain_rows && args > 0;
    const int32_t set1 = args >= 1 ? arg_sets[0] : 0;
    const int32_t set2 = args >= 2 ? arg_sets[1] : 0;
    auto row_of_values = [&](int64_t first, int32_t count, int64_t stride, char row_name,
                             char column_name, int32_t row_set, int32_t row_index,
                             int32_t column_set, bool always) {
      QXOAIE('u', unit, matrix, static_cast<int32_t>(first), count, static_cast<int32_t>(stride),
             form, labelled, always, row_name, column_name, row_set, row_index, column_set, sets,
             st);
      return !trace_failed(st, me);
    };
    if (rows == 1) {
      if (!row_of_values(place(1, 1), columns, lead, ' ', ' ', 0, 1, columns >= 2 ? set2 : 0, true))
        return;
    } else if (columns == 1) {
      if (!row_of_values(place(1, 1), rows, 1, ' ', ' ', 0, 1, set1, true)) return;
    } else {
      const Extents7 pair{set1, set2, 0, 0, 0, 0, 0};
      Extents7 idx{1, 1, 1, 1, 1, 1, 1};
      std::string expression(512, ' ');
      int32_t used = 0;
      TXSMHD(true, unit, 2, labelled, name, ',', pair, idx, 1, 2, rows, columns, sets, expression,
             used, st);
      if (trace_failed(st, me)) return;
      const bool col = fequal(the_order, "col");
      const int32_t calls = col ? columns : rows;
      for (int32_t k = 1; k <= calls; ++k) {
        const bool done = col ? row_of_values(place(1, k), rows, 1, '2', '1', set2, k, set1, k == 1)
                              : row_of_values(place(k, 1), columns, lead, '1', '2', set1, k, set2,
                                              k == 1);
        if (!done) return;
      }
    }
  }
  if (echo && unit != 0) {
    RPRWHS(reading ? "r" : "w", "i", nshown, shown, false, header, 78, st);
    trace_failed(st, me);
  }
}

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

void WRMPTX(char type, int32_t unit, std::string_view mapping, std::span<const int32_t> values,
            int32_t first, int32_t domain, int32_t codomain, const SetTableView& sets,
            Status& st) {
  constexpr std::string_view me = "WRMPTX";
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
  const bool known_a = first_a >= 1;
  const bool known_b = first_b >= 1;
  if (type != 'i' && type != 'c') return fail_internal("E-Unexpected WRTP", me, st);
  if (type == 'c' && !known_b) return fail_internal("E-Unexpected CODESK for WRTP c", me, st);
  if (a > 0 && (first < 1 || int64_t{first} + a - 1 > static_cast<int64_t>(values.size())))
    return fail_internal("E-Values outside the array", me, st);
  auto element = [&](int32_t set_first_position, int64_t k) -> std::string {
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
  if (long_name.size() > 70) long_name.resize(70);
  QXTOG('u', unit, R"( "%t" ;)", R"(\x)", R"(\x)", long_name, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;

  for (int32_t i = 1; i <= a; ++i) {
    const int32_t v = values[static_cast<std::size_t>(first - 1 + i - 1)];
    const bool in_range = v >= 1 && v <= b;
    const std::string element_a = known_a ? element(first_a, i) : std::string();
    std::string line;
    std::string comment;
    if (type == 'c' && in_range) {
      line = element(first_b, v);
      line.resize(15, ' ');
      comment = known_a ? "! " + std::string(sig(element_a)) + " maps to " + element(first_b, v)
                        : "! Element number " + std::to_string(i) + " of set " +
                              std::string(name_a) + " maps to " + element(first_b, v);
    } else {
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
    if (line.size() > 128) line.resize(128);
    write_whole_line(unit, line, st);
    if (trace_failed(st, me)) return;
  }
}

}  // namespace morvick
