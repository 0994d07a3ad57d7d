// The WRITE and DISPLAY actions of the data-statement executor: default
// long names, the heading lines of text files, and the writer chosen for
// every kind of object (real and integer coefficients, variables, set
// mappings, one set, all sets; Header Array, text, GAMS text, terminal,
// Display file).
#include <string>
#include <type_traits>

#include "cmdfile/display_options.h"
#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/text_arrays.h"
#include "datafiles/text_data_writer.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/work_arrays.h"
#include "statements/data_statement.h"
#include "statements/display_file.h"
#include "statements/set_writes.h"
#include "statements/subarray_copies.h"
#include "statements/value_writers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// resize does both jobs: a short text is padded with blanks and a long one is cut, so the result
// is exactly 70 characters.
std::string cut70(std::string text) {
  text.resize(70, ' ');
  return text;
}

// The number has to fit the count of sets and also the actual length of SSZ, because callers use
// it as an index right afterwards.
bool set_number_ok(const DataStatement& s, int32_t set, std::string_view field, Status& st) {
  const ZXINC5& z = zxinc5();
  const bool ok = set >= 1 && set <= z.NUMST && static_cast<std::size_t>(set) <= z.SSZ.size();
  return field_ok(s, ok, field, set, st);
}

// The long name the first matching READ of this coefficient found.
std::string_view read_long_name(const DataStatement& s) {
  // The READ tables are numbered by READ and not by statement, so `r` counts the "rd" statements
  // that precede this one. If statements 1 and 3 are READs and 2 is not, statement 3 uses READ
  // entry 2. A matching READ must have RDINIT 'y', come from a file of form 'h' and have the same
  // arguments; one with a blank name is passed over and the search goes on.
  const ZXINC5& z = zxinc5();
  const ZXINC1& t = zxinc1();
  const Extents7 description = argument_description(s);
  int32_t r = 0;
  for (int32_t k = 1; k < s.number && static_cast<std::size_t>(k) <= z.IGTP.size(); ++k) {
    if (z.IGTP[at(k)] != "rd") continue;
    ++r;
    if (r > t.NUMRD || static_cast<std::size_t>(r) > t.RDCSN.size()) break;
    if (t.RDCSN[at(r)] != s.object || t.RDINIT[at(r)] != 'y') continue;
    const int32_t file = t.RDFLN[at(r)];
    if (file < 1 || static_cast<std::size_t>(file) > z.FLFM.size() || z.FLFM[at(file)] != 'h')
      continue;
    if (read_slots_are(r, description) && !all_blank(t.RDLNM[at(r)])) return t.RDLNM[at(r)];
  }
  return {};
}

// The values of a coefficient held in the memories, reals (T float) or
// integers, as a vector of counts in the work vector of their type when the
// arguments pass through subsets.
template <class T>
bool selected_values(const DataStatement& s, std::span<T>& values, Extents7& extents,
                     Extents7& begin, Status& st) {
  constexpr bool real = std::is_same_v<std::remove_const_t<T>, float>;
  // Without subsets the memory itself is returned, with the declared shape and the statement's
  // start positions.
  if (s.ACTP != 'S') {
    if constexpr (real) values = s.rmem;
    else values = s.imem;
    extents = s.declared;
    begin = s.begin;
    return true;
  }
  // The selected values are gathered into the work vector first, so the shape becomes the counts
  // and each start becomes 1. For 4 elements taken out of a declared 10, the caller sees an array
  // of 4 starting at 1. The next use of that work vector overwrites the result.
  copy_selected_part('f', real ? 'r' : 'i', s, st);
  if (trace_failed(st, kDataStatementName)) return false;
  if constexpr (real) values = qxrwk().RWORK;
  else values = qxiwk().IWORK;
  extents = s.count;
  begin = {1, 1, 1, 1, 1, 1, 1};
  return true;
}

void display(StatementContext& c, char type, std::span<const float> reals,
             std::span<const int32_t> integers, const Extents7& extents, const Extents7& begin,
             Status& st) {
  const DataStatement& s = c.s;
  DisplayRequest r;
  r.unit = c.run.display_unit;
  r.type = type;
  r.reals = reals;
  r.integers = integers;
  r.real_extents = extents;
  r.integer_extents = extents;
  r.name = s.CVNAME;
  r.acdim = s.NARG;
  r.start = begin;
  r.size = s.count;
  r.set_size = s.set_size;
  r.declared_set = s.sets;
  r.display_set = s.data_sets;
  r.fixed = s.fixed;
  r.sets = model_set_view();
  // A part of the memory (a single element of an argument) is printed
  // through the statement's work vectors, which hold the whole object; a
  // subset selection already stands alone in them.
  r.use_work = s.ACTP != 'S';
  r.real_work = qxrwk().RWORK;
  r.real_work_name = "DRWALOC";
  r.integer_work = qxiwk().IWORK;
  r.integer_work_name = "DIWA";
  // The local string gives the one-entry span something to point at until KVDSP has returned.
  const std::string label = s.label;
  r.description = std::span<const std::string>(&label, 1);
  KVDSP(r, kvdspl(), kvdspi(), st);
  trace_failed(st, kDataStatementName);
}

// The text units get the comment lines of KVHWCT first.
void heading_lines(StatementContext& c, Status& st) {
  const DataStatement& s = c.s;
  KVHWCT(s.unit, s.CVNAME, s.NARG, s.count, s.comment_separator, s.label, s.data_sets, s.fixed,
         model_set_view(), st);
  trace_failed(st, kDataStatementName);
}

void write_real(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  const bool variable = s.variable || s.display_variable;
  float none[1] = {0.0f};
  // In this state the updated values are written, straight from where they are kept. Only a WRITE
  // may get here, and for a form other than 'h' the function returns without output and without an
  // error.
  if (s.UPDMOD && s.CSIUFM == 'y') {
    if (!(s.UPDMOD && s.is_write))
      return fail_internal("E-Expect UPDMOD,ISWR true but RD1ST false", kDataStatementName, st);
    if (s.form != 'h') return;
    // For "kv" the values are taken from the model's storage, so the statement must have been set
    // up without a copy into the flat memory.
    if (c.caller == "kv" && !s.no_copy2_uc)
      return fail_internal("E-Expect NoNeedToCopy2ToUCMEM true - write ud value",
                           kDataStatementName, st);
    // The one-entry array is a placeholder, since "har" does not write to a caller's array. The
    // sets and fixed elements always go along, and subsets_before limits the subset declarations
    // that may link a set to the argument's own.
    KVWCVVA(c.caller, "cs", s.object, true, "har", s.unit, s.HEADER, s.long_name, false, false, 1,
            none, 1, true, s.data_sets, s.fixed, s.honour_postsim, s.subsets_before, st);
    trace_failed(st, kDataStatementName);
    return;
  }
  // Header Array writes leave the selection to KVWCVVA, which works from the object number, so
  // nothing is gathered into the work vector beforehand.
  if (s.is_write && s.form == 'h') {
    if (c.caller == "kv" && !s.UPDMOD && !s.no_copy1)
      return fail_internal("E-Expect NoNeedToCopy1ToFromRCMEM true", kDataStatementName, st);
    if (s.UPDMOD && !s.no_copy2_rc)
      return fail_internal("E-Expect NoNeedToCopy2ToRCMEM true", kDataStatementName, st);
    KVWCVVA(c.caller, variable ? "vc" : "cs", s.object, false, "har", s.unit, s.HEADER,
            s.long_name, false, false, 1, none, 1, true, s.data_sets, s.fixed, s.honour_postsim,
            s.subsets_before, st);
    trace_failed(st, kDataStatementName);
    return;
  }
  std::span<const float> values;
  Extents7 extents{}, begin{};
  if (s.is_display) {
    if (!selected_values(s, values, extents, begin, st)) return;
    return display(c, 'r', values, {}, extents, begin, st);
  }
  // GAMS output takes the values directly from the memory and leaves before the ordinary comment
  // lines are written.
  if (s.record_form == 'g') {
    const GamsValues v{.type = 'r', .nargs = s.NARG, .sets = s.data_sets, .reals = s.rmem, .integers = {}};
    KVWRIG(s.unit, v, s.CVNAME, model_set_view(), zxinc1().pass_echo, true,
           gams_sets_done_of(s.FLNO, zxinc5().NUMST), true, "", st);
    trace_failed(st, kDataStatementName);
    return;
  }
  // The comment lines must come before the data. heading_lines has traced a failure already, so
  // the status is only tested here.
  heading_lines(c, st);
  if (st.failed()) return;
  // After a subset selection the values already stand in the work vector, so `array` and `vector`
  // below refer to the same storage and the form is 'v'. Otherwise the writer gets the full array
  // with its declared sizes and starts.
  const bool vector = s.ACTP == 'S';
  if (!selected_values(s, values, extents, begin, st)) return;
  QXRWK& w = qxrwk();
  Extents7 sizes = s.count;
  bool ok = false;
  // The writer reads only; its array arguments are writable for reading.
  std::span<float> array(const_cast<float*>(values.data()), values.size());
  // The writer copies the selected values through the work vector, which
  // the executor sized to the coefficient for every text write.
  RWR7TX(RealTextCall{.action = 'w', .unit = s.unit, .array_or_vector = vector ? 'v' : 'a',
                      .sizes_given = true, .keep_all = false, .nargs = s.NARG, .d = s.declared,
                      .array = array, .start = s.begin, .vector_length = w.DimRWORK,
                      .length_name = "DRWALOC", .vector = w.RWORK, .vector_start = 1,
                      .sizes = sizes, .order = s.TXOO, .separator = s.separator,
                      .solution_style = false, .record_length = s.write_record_length,
                      .plain_rows = c.run.plain_rows, .labelled = true, .name = s.CVNAME,
                      .dim_sets = s.data_sets, .fixed = s.fixed,
                      .header_echo = {.echo = zxinc1().pass_echo, .header_flag = false,
                                      .header = s.HEADER, .long_name = s.long_name}},
         model_set_view(), ok, st);
  if (trace_failed(st, kDataStatementName)) return;
  if (!ok) fail_traced("E-Stop because of RWR7TX error", kDataStatementName, st);
}

// The codomain's element name of each mapping value; a value outside the
// codomain is a data fault.
bool mapping_names(const DataStatement& s, std::span<const int32_t> values, TextArray& names,
                   Status& st) {
  const ZXINC5& z = zxinc5();
  const TextArrayView stel = zxinc3().STEL;
  const int32_t n = s.count[0];
  // A mapping value v stands for the codomain's v-th element, found in the element table at ELAD +
  // v - 1: with ELAD 21 and v = 3 that is entry 23.
  const int32_t size = z.SSZ[at(s.codomain)];
  const int64_t first = z.ELAD[at(s.codomain)];
  // One row is kept even when the count is 0.
  names.reset(static_cast<std::size_t>(std::max(n, 1)), 12);
  for (int32_t k = 1; k <= n; ++k) {
    // A position beyond the values counts as 0 and so fails the range test below, as a bad value
    // would.
    const int32_t v = static_cast<std::size_t>(k) <= values.size() ? values[at(k)] : 0;
    if (v < 1 || v > size || first + v - 1 > static_cast<int64_t>(stel.size()) || first < 1) {
      QXTOG('t', 0, R"(\n \%\% Value %i at position %i of mapping '%t')",
            R"( is not between 1 and %t.)", R"(\x)", sig(s.mapping_name), std::to_string(size), "",
            v, k, 0.0f, 0.0f, st);
      if (trace_failed(st, kDataStatementName)) return false;
      fail_traced("E-Mapping value out of range", kDataStatementName, st);
      return false;
    }
    names.assign(at(k), stel[at(first + v - 1)]);
  }
  return true;
}

void write_integer(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  ZXINC5& z = zxinc5();
  const bool gams = s.record_form == 'g';
  // The integer writers used here stop at two dimensions, so a larger coefficient is written as
  // reals through KVWCVV. That entry writes whole objects only, which is why ACTP must be 's'.
  if (s.NARG > 2 && s.is_write && !gams) {
    if (s.ACTP != 's')
      return fail_internal("E-Only simple write of int coeff of dim 3 plus allowed",
                           kDataStatementName, st);
    QXTO1(R"( !  [Writing values of this integer coefficient as %t.])", "real numbers", 0, st);
    if (trace_failed(st, kDataStatementName)) return;
    // A form other than 'h' with file number -1 means the terminal, which is then given unit 0 in
    // the call below.
    const std::string_view where = s.form == 'h' ? "har" : s.FLNO == -1 ? "ter" : "txt";
    KVWCVV(c.caller, "cs", s.object, where, s.FLNO == -1 && s.form != 'h' ? 0 : s.unit, s.HEADER,
           s.long_name, false, true, st);
    trace_failed(st, kDataStatementName);
    return;
  }
  // With mapping form 'c' the codomain's element names are written in place of the numbers.
  const bool as_names = s.mapping_write && s.mapping_form == 'c';
  // Both sets are checked before anything is written, because their tables are indexed without a
  // further test in mapping_names.
  if (s.mapping_write && (!set_number_ok(s, s.domain, "domain set", st) ||
                          !set_number_ok(s, s.codomain, "codomain set", st)))
    return;
  // A whole mapping written as text goes to its own writer, which gets the domain and codomain and
  // no comment lines from heading_lines.
  if (s.is_write && s.mapping_write && s.ACTP == 's' && s.form == 't' && !gams) {
    WRMPTX(as_names ? 'c' : 'i', s.unit, s.mapping_name, s.imem, 1, s.domain, s.codomain,
           model_set_view(), st);
    trace_failed(st, kDataStatementName);
    return;
  }
  std::span<int32_t> values;
  Extents7 extents{}, begin{};
  if (s.is_display) {
    if (!selected_values(s, values, extents, begin, st)) return;
    return display(c, 'i', {}, values, extents, begin, st);
  }
  if (gams) {
    const GamsValues v{.type = 'i', .nargs = s.NARG, .sets = s.data_sets, .reals = {}, .integers = s.imem};
    KVWRIG(s.unit, v, s.CVNAME, model_set_view(), zxinc1().pass_echo, true,
           gams_sets_done_of(s.FLNO, z.NUMST), true, "", st);
    trace_failed(st, kDataStatementName);
    return;
  }
  // Only text files get comment lines; Header Array writes go straight on to the values.
  if (s.form == 't') {
    heading_lines(c, st);
    if (st.failed()) return;
  }
  // A whole mapping ('s') in text form has already left through WRMPTX, so only a subset selection
  // ('S') or 'c' is expected here.
  if (as_names && s.form == 't' && s.ACTP != 'S' && s.ACTP != 'c')
    return fail_internal("E-Expect ACTP=c", kDataStatementName, st);
  if (!selected_values(s, values, extents, begin, st)) return;
  if (as_names) {
    TextArray names;
    // mapping_names reads from the front of its span. A subset selection already starts there;
    // otherwise the span is moved to the statement's start, so a start of 4 skips three values.
    if (!mapping_names(s, s.ACTP == 'S' ? values : values.subspan(at(s.begin[0])), names, st)) return;
    const int32_t n = s.count[0];
    if (s.form == 'h') {
      PUTCV(s.unit, s.HEADER, names, static_cast<int32_t>(names.size()), 1, n, 12, s.long_name, st);
    } else {
      // The text form opens with a line that gives the number of strings and their length,
      // followed by one name per line. The loop ends at the first failed write.
      QXTOG('u', s.unit, R"(%i strings length 12 ;)", R"(\x)", R"(\x)", "", "", "", n, 0, 0.0f,
            0.0f, st);
      for (int32_t k = 1; k <= n && !st.failed(); ++k)
        QXTOG('u', s.unit, "%t", R"(\x)", R"(\x)", names[at(k)], "", "", 0, 0, 0.0f, 0.0f, st);
    }
    trace_failed(st, kDataStatementName);
    return;
  }
  if (s.form == 'h') {
    PUTIM(s.unit, s.HEADER, values, extents[0], extents[1], s.count[0], s.count[1], s.long_name,
          st);
    trace_failed(st, kDataStatementName);
    return;
  }
  bool ok = false;
  // Rows and columns come from the counts, while the declared sizes and starts locate the block
  // within `values`. After a subset selection the two shapes agree and both starts are 1.
  RWI2TX(IntegerTextCall{.action = 'w', .unit = s.unit, .order = s.TXOO, .nargs = s.NARG,
                         .matrix = values, .separator = s.separator,
                         .record_length = s.write_record_length, .declared_rows = extents[0],
                         .declared_columns = extents[1], .start_row = begin[0],
                         .start_column = begin[1], .rows = s.count[0], .columns = s.count[1],
                         .plain_rows = c.run.plain_rows, .labelled = true, .name = s.CVNAME,
                         .arg_sets = std::span<const int32_t, 2>(s.data_sets.data(), 2),
                         .header_echo = {.echo = zxinc1().pass_echo, .header_flag = false,
                                         .header = s.HEADER, .long_name = s.long_name}},
         model_set_view(), ok, st);
  if (trace_failed(st, kDataStatementName)) return;
  if (!ok) fail_traced("E-Stop because of RWI2TX error", kDataStatementName, st);
}

}  // namespace

Extents7 argument_description(const DataStatement& s) {
  // A fixed element is stored as its negative number and any other argument as its set number, so
  // the two cannot be confused. Element 3 followed by set 5 gives {-3, 5, 0, 0, 0, 0, 0}.
  Extents7 d{};
  for (int32_t k = 1; k <= s.NARG && k <= 7; ++k)
    d[at(k)] = s.IEINT[at(k)] > 0 ? -s.IEINT[at(k)] : s.data_sets[at(k)];
  return d;
}

bool read_slots_are(int32_t r, const Extents7& description) {
  const ZXINC1& t = zxinc1();
  if (r < 1) return false;
  for (int32_t j = 1; j <= 7; ++j) {
    // RDARG holds one column of MMNRD entries per argument slot. With MMNRD at 100, slot 3 of READ
    // 4 is at index 3 + 200 = 203.
    const int64_t p = int64_t{r} - 1 + int64_t{t.MMNRD} * (j - 1);
    // All seven slots are compared, so the unused ones must agree as well, and a place outside the
    // table counts as a mismatch.
    if (static_cast<std::size_t>(p) >= t.RDARG.size() ||
        t.RDARG[static_cast<std::size_t>(p)] != description[at(j)])
      return false;
  }
  return true;
}

bool default_long_name(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  const ZXINC5& z = zxinc5();
  const ZXINC1& t = zxinc1();
  // In this mode the name comes from the READ statement READNO, and the coefficient's label stands
  // in when that name is blank.
  if (s.UPDMOD) {
    if (!field_ok(s, s.READNO >= 1 && s.READNO <= t.NUMRD, "READNO", s.READNO, st)) return false;
    std::string name(t.RDLNM[at(s.READNO)]);
    if (all_blank(name) && s.object > 0 && static_cast<std::size_t>(s.object) <= t.CSLB.size())
      name = std::string(t.CSLB[at(s.object)]).substr(0, 70);
    s.long_name = cut70(name);
    return true;
  }
  // Without the flag, or without an object, the statement keeps the long name it has.
  if (!s.long_name_flag || s.object == 0) return true;
  if (s.mapping_write) {
    if (!set_number_ok(s, s.domain, "domain set", st) ||
        !set_number_ok(s, s.codomain, "codomain set", st))
      return false;
    std::string_view name = sig(s.mapping_name);
    // "Mapping " takes 8 of the 70 characters, which leaves 62 for the name. A full result reads
    // like "Mapping M from REG(10) to AGG(3)".
    name = name.substr(0, std::min<std::size_t>(62, name.size()));
    s.long_name = cut70("Mapping " + std::string(name) + " from " +
                        std::string(sig(z.STNM[at(s.domain)])) + "(" +
                        std::to_string(z.SSZ[at(s.domain)]) + ") to " +
                        std::string(sig(z.STNM[at(s.codomain)])) + "(" +
                        std::to_string(z.SSZ[at(s.codomain)]) + ")");
    return true;
  }
  // A negative object number denotes a set, so -4 means set 4. For types other than 's' the long
  // name is left as it is.
  if (s.object < 0) {
    if (s.CSTP != 's') return true;
    const int32_t set = -s.object;
    if (!set_number_ok(s, set, "set number", st)) return false;
    std::string_view name = sig(z.STNM[at(set)]);
    // "Set " takes 4 of the 70 characters, which leaves 66 for the name.
    name = name.substr(0, std::min<std::size_t>(66, name.size()));
    const std::string_view label =
        static_cast<std::size_t>(set) <= z.STLB.size() ? z.STLB[at(set)] : std::string_view();
    s.long_name = cut70("Set " + std::string(name) + " " + std::string(label));
    return true;
  }
  if (s.NARG > 7) {
    fail_internal("E - MMIND problem", kDataStatementName, st);
    return false;
  }
  const bool variable = s.variable || s.display_variable;
  // For a coefficient, the long name found by an earlier matching READ is preferred to its label.
  if (!variable) {
    const std::string_view found = read_long_name(s);
    if (!found.empty()) {
      s.long_name = cut70(std::string(found));
      return true;
    }
  }
  const TextArray& labels = variable ? t.VCLB : t.CSLB;
  const std::string_view label =
      static_cast<std::size_t>(s.object) <= labels.size() ? labels[at(s.object)] : std::string_view();
  // The label alone describes the object only when the whole of it is written. A part gets the
  // name, its arguments and then the label, so that the selection can be seen.
  if (s.ACTP == 's' && !all_blank(label)) {
    s.long_name = cut70(std::string(label.substr(0, std::min<std::size_t>(70, label.size()))));
    return true;
  }
  std::string name(sig(s.CVNAME));
  if (s.NARG > 0) {
    // QXSES2 fills the blank buffer with the argument text and reports its length; only that many
    // characters are appended to the name.
    std::string text(200, ' ');
    int32_t length = 0;
    QXSES2(s.NARG, ':', s.data_sets, s.fixed, model_set_view(), text, length, st);
    if (trace_failed(st, kDataStatementName)) return false;
    name += text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
  }
  if (!all_blank(label)) name += ' ' + std::string(sig(label));
  s.long_name = cut70(name);
  return true;
}

// CSTP decides the route: 'S' writes all sets, 's' one set, 'r' real values and 'i' integers. Sets
// carry a negative object number, and any combination that does not fit is reported as a damaged
// statement.
void execute_write(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  if (s.CSTP == 'S') {
    if (!s.is_write || s.form != 'h' || s.object >= 0)
      return fail_statement_damaged(s.record_unit, s.number, "E-Problem when CSTP=S", st);
    s.object = 0;
    // The first flag is true only in the first pass of iteration 1.
    KVWASE('h', s.unit, c.run.first_pass && c.run.iteration == 1, kvpostsim1().pass3,
           model_set_view(), st);
    trace_failed(st, kDataStatementName);
    return;
  }
  if (s.CSTP == 's') {
    if (!s.is_write || s.object >= 0)
      return fail_statement_damaged(s.record_unit, s.number, "E-Unexpected when CSTP=s", st);
    const int32_t set = -s.object;
    if (!set_number_ok(s, set, "set number", st)) return;
    // The GAMS record form takes precedence over the file's own form.
    const char letter = s.record_form == 'g' ? 'g' : s.form;
    // Only plain text output gets a title above the elements.
    if (letter == 't') {
      QXTOG('u', s.unit, R"(\n! Elements of the set '%t')", R"(\n! -------------------------\n)",
            R"(\x)", s.short_name, "", "", 0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kDataStatementName)) return;
    }
    KVWSE(letter, s.unit, set, model_set_view(), s.HEADER, s.long_name, st);
    trace_failed(st, kDataStatementName);
    return;
  }
  if (s.CSTP == 'r') return write_real(c, st);
  if (s.CSTP == 'i') return write_integer(c, st);
  fail_statement_damaged(s.record_unit, s.number, "E-Unexpected CSTP", st);
}

}  // namespace morvick
