// The READ action of the data-statement executor: the values of a real or
// integer coefficient (or a set mapping) from a Header Array file, a text
// file or the terminal, and the terminal's answers kept for later passes.
#include <cstdio>

#include "datafiles/array_descriptions.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/real_writer.h"
#include "datafiles/text_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/work_arrays.h"
#include "statements/check_on_read.h"
#include "statements/data_statement.h"
#include "statements/model_storage.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// A view of the first two entries, not a copy, so the argument must outlive the call that uses it.
std::span<const int32_t, 2> first_two(const Extents7& s) {
  return std::span<const int32_t, 2>(s.data(), 2);
}

// Real values from a Header Array file straight into the coefficient's
// storage, checked against the model on the way.
void read_real_array(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  ArrayRead read;
  // There are two destinations. For the caller "kv" the values go into the coefficient's own
  // array, reached through the storage hook; otherwise they go into RCMEM. Only the extents and
  // the array differ, so the start, counts and subset mapping below serve both.
  if (c.caller == "kv") {
    if (!s.no_copy1)
      return fail_internal("E-Must not copy from RCMEM after KVGR7C", kDataStatementName, st);
    RealViews real;
    IntegerViews integer;
    model_storage_services().coefficient(s.object, real, integer, st);
    if (trace_failed(st, kDataStatementName)) return;
    const View7<float>& v = real[static_cast<std::size_t>(std::max(s.NARG, 1) - 1)];
    for (int k = 1; k <= 7; ++k)
      read.d[static_cast<std::size_t>(k - 1)] = static_cast<int32_t>(v.extent(k));
    // All seven extents must agree with the declared ones, because start and count are positions
    // within those extents; with other extents the values would land in the wrong elements.
    if (!v.associated() || read.d != s.declared)
      return fail_internal("E-Coefficient storage does not match its sets", kDataStatementName, st);
    read.array = v.flat();
  } else {
    // The memory holds the coefficient itself from its CSWKST.
    read.d = s.declared;
    read.array = s.rmem;
  }
  read.start = s.begin;
  read.n = s.count;
  read.map_count = s.NSSMAP;
  read.map_subsets = s.entries_read;
  read.echo = zxinc1().pass_echo;
  // One 12-character name for each element along each dimension, so the counts are added, not
  // multiplied: 3, 4 and five 1s give 12 names. At least one entry is kept so that the array is
  // not empty.
  int64_t names = 0;
  for (int32_t n : s.count) names += n;
  TextArray rdstel(static_cast<std::size_t>(std::max<int64_t>(names, 1)), 12);
  ExpectedArray expected{.name = std::string_view(s.CVNAME).substr(0, 12), .nargs = s.NARG};
  expected.sets = s.data_sets;
  expected.elements = s.fixed;
  KVGR7C(s.unit, s.HEADER, read, c.letters, expected, model_set_view(), rdstel, s.found_long_name,
         st);
  trace_failed(st, kDataStatementName);
}

// Real values from a text file or the terminal into RCMEM.
void read_real_text(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  QXRWK& w = qxrwk();
  Extents7 sizes = s.count;
  bool ok = false;
  // With ACTP 'S' the values are read as one packed vector into RWORK and distributed afterwards;
  // otherwise they go straight to their place in RCMEM, using the declared extents and the start
  // positions.
  const bool vector = s.ACTP == 'S';
  RWR7TX(RealTextCall{.action = 'r', .unit = s.unit, .array_or_vector = vector ? 'v' : 'a',
                      .sizes_given = true, .keep_all = false, .nargs = s.NARG, .d = s.declared,
                      .array = s.rmem, .start = s.begin, .vector_length = w.DimRWORK,
                      .length_name = "DRWALOC", .vector = w.RWORK, .vector_start = 1,
                      .sizes = sizes, .order = s.TXOO, .separator = s.separator,
                      .solution_style = false, .record_length = 0, .plain_rows = c.run.plain_rows,
                      .labelled = true, .name = s.CVNAME, .dim_sets = s.data_sets, .fixed = s.fixed,
                      .header_echo = {.echo = zxinc1().pass_echo, .header_flag = false,
                                      .header = s.HEADER, .long_name = s.found_long_name}},
         model_set_view(), ok, st);
  if (trace_failed(st, kDataStatementName)) return;
  // The reader reports bad text through ok as well as through the status, so both are tested
  // before the values are used.
  if (!ok) return fail_traced("E-Stop because of RWR7TX error", kDataStatementName, st);
  if (!vector) return;
  // 't' moves the values from the work array to the selected elements; store_terminal_values uses
  // 'f' for the opposite direction.
  copy_selected_part('t', 'r', s, st);
  trace_failed(st, kDataStatementName);
}

// Integer values take one of three routes: a header array by way of IWORK when ACTP is 'S', a
// header array directly into the integer memory, or text into either of the two. Whatever was read
// into IWORK still has to be copied to the selected elements at the end.
void read_integers(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  if (s.NARG > 2)
    return fail_internal("E-Int coeffs read must have dim at most 2 here", kDataStatementName, st);
  QXIWK& w = qxiwk();
  const bool mapped = s.ACTP == 'S';
  if (mapped) {
    // The 64-bit size of IWORK is capped at 1073741824 to fit the 32-bit argument. A failure here
    // returns before anything is read into the work array.
    INCPAR(s.count[0] * s.count[1], static_cast<int32_t>(std::min<int64_t>(w.DimIWORK, 1 << 30)),
           "DIWA", st);
    if (trace_failed(st, kDataStatementName)) return;
  }
  if (s.form == 'h' && mapped) {
    char letter = ' ';
    int32_t ndim = 0;
    Extents7 found{};
    int64_t amount = 0;
    // The array's dimensions are fetched and compared before its values are read, so a wrong size
    // stops the statement with IWORK still unfilled. For counts 3 and 4 the expected extents are
    // 3, 4 and five 1s; exact is not used.
    HAHMD7(s.unit, s.HEADER, true, true, true, 'i', letter, ndim, found, amount, st);
    if (trace_failed(st, kDataStatementName)) return;
    const Extents7 expected{s.count[0], s.count[1], 1, 1, 1, 1, 1};
    bool match = false, exact = false;
    QXCHMD(expected, ndim, found, match, exact, st);
    if (trace_failed(st, kDataStatementName)) return;
    if (!match) return fail_traced("E-Size mismatch", kDataStatementName, st);
    int32_t rows = 0, columns = 0;
    GETIVN(s.unit, s.HEADER, w.IWORK, static_cast<int32_t>(w.DimIWORK), 1, rows, columns,
           s.found_long_name, st);
  } else if (s.form == 'h') {
    // This route fills the final elements itself, so it returns without the copy step below.
    GETISC(s.unit, s.HEADER, s.imem, s.declared[0], s.declared[1], s.begin[0], s.begin[1],
           s.count[0], s.count[1], s.found_long_name, st);
    trace_failed(st, kDataStatementName);
    return;
  } else {
    bool ok = false;
    const std::span<int32_t> into = mapped ? std::span<int32_t>(w.IWORK) : s.imem;
    // In IWORK the matrix is packed: its declared size is the count and it starts at row 1, column
    // 1. In the integer memory the declared extents and start positions of the coefficient apply.
    const Extents7& d = mapped ? s.count : s.declared;
    const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
    const Extents7& b = mapped ? ones : s.begin;
    RWI2TX(IntegerTextCall{.action = 'r', .unit = s.unit, .order = s.TXOO, .nargs = s.NARG,
                           .matrix = into, .separator = s.separator, .record_length = 0,
                           .declared_rows = d[0], .declared_columns = d[1], .start_row = b[0],
                           .start_column = b[1], .rows = s.count[0], .columns = s.count[1],
                           .plain_rows = c.run.plain_rows, .labelled = true, .name = s.CVNAME,
                           .arg_sets = first_two(s.data_sets),
                           .header_echo = {.echo = zxinc1().pass_echo, .header_flag = false,
                                           .header = s.HEADER, .long_name = s.found_long_name}},
           model_set_view(), ok, st);
    if (trace_failed(st, kDataStatementName)) return;
    if (!ok) return fail_traced("E-Stop because of RWI2TX error", kDataStatementName, st);
  }
  if (trace_failed(st, kDataStatementName)) return;
  if (!mapped) return;
  copy_selected_part('t', 'i', s, st);
  trace_failed(st, kDataStatementName);
}

// The values typed at the terminal in the preliminary pass, kept on the
// terminal-data file for the passes that follow.
void store_terminal_values(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  char header[8];
  // READNO 7 gives the header "0007" and the long name "Read number 0007 from terminal", padded to
  // 70 characters. The number ties the stored array to its read statement.
  std::snprintf(header, sizeof header, "%04d", s.READNO);
  std::string long_name = "Read number " + std::string(header, 4) + " from terminal";
  long_name.resize(70, ' ');
  const int32_t unit = rdti().unit;
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
  Extents7 counts = s.count;
  // Counts below 1 are raised to 1, so the extents given for the packed work array are at least 1
  // in each dimension.
  for (int32_t& n : counts) n = std::max(n, 1);
  if (s.CSTP == 'r') {
    QXRWK& w = qxrwk();
    if (s.ACTP == 'S') {
      // The values are gathered from the coefficient into RWORK first, so the array written is
      // packed and starts at 1 in each dimension. Without ACTP 'S' the block is written directly
      // from RCMEM with its own extents and start.
      copy_selected_part('f', 'r', s, st);
      if (trace_failed(st, kDataStatementName)) return;
      PUT7R(unit, std::string_view(header, 4), w.RWORK, counts, ones, counts, long_name,
            zxinc1().pass_echo, st);
    } else {
      PUT7R(unit, std::string_view(header, 4), s.rmem, s.declared, s.begin, s.count, long_name,
            zxinc1().pass_echo, st);
    }
  } else {
    QXIWK& w = qxiwk();
    if (s.ACTP == 'S') {
      copy_selected_part('f', 'i', s, st);
      if (trace_failed(st, kDataStatementName)) return;
      PUTIM(unit, std::string_view(header, 4), w.IWORK, counts[0], counts[1], counts[0], counts[1],
            long_name, st);
    } else {
      PUTIM(unit, std::string_view(header, 4), s.imem, s.declared[0], s.declared[1], s.count[0],
            s.count[1], long_name, st);
    }
  }
  trace_failed(st, kDataStatementName);
}

}  // namespace

// Checks the type, settles whether an optional header is there, reads by type and source, and last
// keeps terminal input for later passes. On a failed read it returns before that last step, so
// incomplete input is not stored.
void execute_read(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  if (s.CSTP != 'r' && s.CSTP != 'i')
    return fail_statement_damaged(s.record_unit, s.number, "E-Unexpected CSTP", st);
  // Only a statement with if_header_exists 'y' may lack its header. A missing one is not an error:
  // runs becomes false, the coefficient keeps its values and st stays without a failure.
  if (s.form == 'h' && s.if_header_exists == 'y') {
    bool found = false;
    PS4BFSBS(s.unit, s.HEADER, found, st);
    if (trace_failed(st, kDataStatementName)) return;
    if (!found) {
      if (zxinc1().pass_echo) {
        QXTO1(R"(  [Header "%t" does not exist so nothing read.])", s.HEADER, 0, st);
        if (trace_failed(st, kDataStatementName)) return;
      }
      s.runs = false;
      return;
    }
  }
  // Unit 0 means the terminal only for the text form, so both are tested.
  const bool terminal = s.form == 't' && s.unit == 0;
  if (s.CSTP == 'r') {
    if (s.form == 'h') {
      read_real_array(c, st);
    } else {
      read_real_text(c, st);
    }
  } else {
    read_integers(c, st);
  }
  if (st.failed()) return;
  // Only the preliminary pass writes terminal values to the terminal-data file.
  if (terminal && kvprei().running) {
    // A warning already in the status stays; the store only adds failures.
    Status store;
    store_terminal_values(c, store);
    if (store.failed()) st = store;
  }
}

}  // namespace morvick
