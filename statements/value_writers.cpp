/*
 * Writes one coefficient's or variable's values to a Header Array file, a text file, the terminal,
 * the Display file or a caller's array. write_values checks the request and fills one WriteCall
 * that the later steps read: object and destination first, then the argument sets, the start
 * position and the long name. It then hands over to write_real or write_integer, which fetch the
 * values from the model's storage ("kv") or the flat memories ("zx") and call the writer for the
 * destination. Failures travel in the shared Status argument, so a step that fails ends the write.
 */
#include "statements/value_writers.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "cmdfile/display_options.h"
#include "datafiles/matrices.h"
#include "datafiles/real_writer.h"
#include "datafiles/text_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "statements/display_file.h"
#include "statements/model_storage.h"
#include "statements/subarray_copies.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {
namespace {

// Errors of write_values and its helpers are reported under this name; KVWCVV and KVUTCA report
// under their own.
constexpr std::string_view kMe = "KVWCVVA";
constexpr int32_t kStepListSize = 60;  // DSSDECN
constexpr std::string_view kStepListName = "DSSDECN local to KVWCVVA";

// Everything one call derives before it writes: the argument record, the
// step list, the names and the destination.
struct WriteCall {
  // The object.
  bool coefficient = true;
  int32_t number = 0;
  std::size_t o = 0;  // number - 1
  int32_t n = 0;      // arguments
  bool integer = false;
  // The names are blank-filled to fixed widths. name12 is the first 12 characters of name15: the
  // set information and the labelled text forms take name12, the comment lines and the display
  // take name15.
  std::string name15 = std::string(15, ' ');
  std::string name12 = std::string(12, ' ');
  std::string long_name = std::string(70, ' ');
  // The destination.
  std::string_view write_to;
  int32_t unit = 0;
  bool array_mode = false;
  // "gaps" or "nogaps" in array mode and blank otherwise; with the blank style write_real passes
  // the full sizes on, as it does for "gaps".
  std::string_view copy_style = " ";
  int32_t mmrlr = 0;
  int32_t mxrecl = 0;
  // The argument record, one slot per possible argument.
  Extents7 full_set{};
  // Equal to full_set unless the caller supplied argument information.
  Extents7 local_set{};
  // An element number within the argument's own set, or 0 when the whole local set is wanted.
  Extents7 local_elt{};
  // How many subset steps lead from local_set up to full_set, with a sign for the kind of set; 0
  // when no steps are needed. The steps themselves stand in `list`.
  Extents7 steps{};
  // Sizes and starts default to 1 so that slots beyond the last argument act as dimensions of one
  // element. An object with one argument of size 5 can then be handed on as a 5 by 1 matrix.
  Extents7 full_size{1, 1, 1, 1, 1, 1, 1};
  Extents7 local_size{1, 1, 1, 1, 1, 1, 1};
  Extents7 begin{1, 1, 1, 1, 1, 1, 1};
  TextArray set_name{7, 12};
  // 'e' for a fixed element, otherwise the STELST letter of the local set.
  std::string elt_flag = std::string(7, ' ');
  Extents7 elt_pos{};
  Extents7 step_list{};
  std::vector<int32_t> list = std::vector<int32_t>(kStepListSize, 0);
  // Drops to 0 as soon as one set is empty, which tells the writers that there is nothing to
  // fetch. Sizes 3 and 0 give full_count 0 but full_shape 3.
  int64_t full_count = 1;  // product of the full sets' sizes
  int64_t full_shape = 1;  // product of the full sizes (at least 1 each)
  int64_t start = 0;       // "zx": start in the flat memory
};

// Names the object in a message and then records the failure, so callers return straight after it.
void unable_to_write(const WriteCall& c, Status& st) {
  if (c.coefficient) {
    QXTO1(R"( Unable to write coefficient "%t". CSNO=%i in KVWCVV)", c.name12, c.number, st);
  } else {
    QXTO1(R"( Unable to write variable "%t". CSVCNO=%i in KVWCVV)", c.name15, c.number, st);
  }
  if (trace_failed(st, kMe)) return;
  fail_internal("E-Unable to write in KVWCVVA", kMe, st);
}

// The object, the caller and the destination.
bool check_object_and_destination(const ValuesWrite& w, WriteCall& c, Status& st) {
  const ZXINC1& z = zxinc1();
  const std::string_view caller = w.caller, csvctp = w.csvctp, write_to = w.WriteTo;
  const int32_t number = w.CSVCNO;
  c.number = number;
  c.coefficient = fequal(csvctp, "cs");
  if (!c.coefficient && !fequal(csvctp, "vc")) {
    fail_internal("E - bad csvctp (cs/vc)", kMe, st);
    return false;
  }
  // The number must be within the table's count before it becomes the index c.o, because the later
  // steps index the tables with c.o without testing it again.
  if (number < 1 || number > (c.coefficient ? z.NUMCS : z.NUMVC)) {
    fail_internal(c.coefficient ? "E - csno out of range" : "E - vcno out of range", kMe, st);
    return false;
  }
  c.o = static_cast<std::size_t>(number - 1);
  // The name is filled in before the status test below so that its messages can show it.
  fassign(c.name15, c.coefficient ? z.CSNAM[c.o] : z.VCNAM[c.o]);
  if (!c.coefficient && z.VCSTAT[c.o] != 'b' && z.VCSTAT[c.o] != 'c') {
    c.name12 = c.name15.substr(0, 12);
    QXTO1(R"( Variable %t number %i is not in condensed model)", c.name15, number, st);
    if (trace_failed(st, kMe)) return false;
    unable_to_write(c, st);
    return false;
  }
  c.name12 = c.name15.substr(0, 12);
  if (!fequal(caller, "kv") && !fequal(caller, "zx")) {
    fail_internal("E - caller should be kv or zx", kMe, st);
    return false;
  }
  QXBNF1("mmrlr", c.mmrlr, st);
  if (trace_failed(st, kMe)) return false;
  QXBNF1("mxrecl", c.mxrecl, st);
  if (trace_failed(st, kMe)) return false;
  c.write_to = write_to;
  c.unit = w.unit;
  if (fequal(write_to, "har") || fequal(write_to, "txt") || fequal(write_to, "dsp")) {
  } else if (fequal(write_to, "ter")) {
    // The terminal is written as unit 0, whatever unit the caller passed.
    c.unit = 0;
  } else if (fequal(write_to, "arr-gaps")) {
    c.array_mode = true;
    c.copy_style = "gaps";
  } else if (fequal(write_to, "arr-nogaps")) {
    c.array_mode = true;
    c.copy_style = "nogaps";
    // This form needs explicit argument information even for a whole object; the caller then
    // passes the full sets with element numbers 0.
    if (!w.UseArgInfo) {
      fail_internal("E-Expect UseArgInfo true in arr-nogaps case", kMe, st);
      return false;
    }
  } else {
    fail_traced("E-Invalid WriteTo value:" + std::string(write_to), kMe, st);
    return false;
  }
  return true;
}

// The full and local sets, the subset steps, sizes and labels.
bool derive_arguments(const ValuesWrite& w, WriteCall& c, Status& st) {
  const bool use_arg_info = w.UseArgInfo;
  const Extents7& arg_sets = w.ArgSetNo;
  const Extents7& arg_elts = w.ArgEltNo;
  const ZXINC1& z = zxinc1();
  const ZXINC5& s = zxinc5();
  // Clamping the count to 0..7 keeps the loops over arguments inside the seven slots of the
  // Extents7 arrays.
  c.n = std::clamp(c.coefficient ? z.CSNIND[c.o] : z.VCNIND[c.o], 0, 7);
  for (int32_t i = 0; i < c.n; ++i) {
    // CSSTNP and VCSTNP give the 1-based place of the first argument's set in one long list. With
    // place 5, the second argument (i = 1) is at 6 and is read from index 5. A place outside the
    // list yields set 0, which the next test rejects.
    const int64_t at = (c.coefficient ? z.CSSTNP[c.o] : z.VCSTNP[c.o]) + i;
    const std::vector<int32_t>& list = c.coefficient ? z.CSSTN : z.VCSTN;
    const int32_t set = at >= 1 && at <= static_cast<int64_t>(list.size())
                            ? list[static_cast<std::size_t>(at - 1)]
                            : 0;
    if (set < 1 || set > s.MMNST) {
      fail_internal("E-Invalid input ArgSetNo information", kMe, st);
      return false;
    }
    c.full_set[static_cast<std::size_t>(i)] = set;
  }
  // Only "har" and the array forms accept a selection. For "ter", "txt" and "dsp" the local sets
  // therefore equal the full sets and every start stays 1, and the calls made for those
  // destinations count on that.
  if (use_arg_info && !fequal(c.write_to, "har") && !c.array_mode) {
    fail_internal("E-Set/Elt arguments not allowed when WriteTo=" + std::string(c.write_to), kMe,
                  st);
    return false;
  }
  for (int32_t i = 0; i < c.n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    c.local_set[k] = use_arg_info ? arg_sets[k] : c.full_set[k];
    c.local_elt[k] = use_arg_info ? arg_elts[k] : 0;
    if (use_arg_info) {
      // A fixed element still needs a valid set number beside it, and a negative element number is
      // refused.
      if (c.local_elt[k] != 0) {
        if (c.local_set[k] < 1 || c.local_set[k] > s.MMNST || c.local_elt[k] < 0) {
          fail_internal("E-Invalid input ArgSet/EltNo information", kMe, st);
          return false;
        }
      } else if (c.local_set[k] < 1 || c.local_set[k] > s.MMNST) {
        fail_internal("E-Invalid input ArgSetNo information", kMe, st);
        return false;
      }
    }
  }
  // Subset steps, argument after argument into one list.
  int32_t used = 0;
  const int32_t search = use_arg_info ? w.NumSSToSearch : s.NUMSS;
  // The limit is set on a local copy of the view, so the model's own subset count is untouched. A
  // caller with argument information chooses how many subset declarations may be searched;
  // otherwise the limit is NUMSS. Either is held within 0..MMNSS.
  SetTableView searched = model_set_view();
  searched.subset_count = std::clamp(search, 0, s.MMNSS);
  for (int32_t i = 0; i < c.n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // A fixed element is numbered in the full set already, and an argument's own set needs no
    // mapping, so neither adds steps.
    if (c.local_elt[k] != 0 || c.local_set[k] == c.full_set[k]) continue;
    bool found = false;
    int32_t level = 0;
    KRSMIS(c.local_set[k], c.full_set[k], w.HonourPostSim, searched, found, level, kStepListSize,
           kStepListName, used, c.list, st);
    if (trace_failed(st, kMe)) return false;
    if (!found) {
      QXTO2I(R"(LocalArgSetNo(i)=%i,)", R"( FullArgSetNo(i)=%i )", c.local_set[k],
             c.full_set[k], st);
      if (trace_failed(st, kMe)) return false;
      fail_internal("E-Not a subset", kMe, st);
      return false;
    }
    // The level is stored as positive for a set of type 'n' and as negative for other types.
    // `used` grows by the plain level in both cases, so the next argument's entries follow
    // directly: levels 2 and 1 leave three entries in the list.
    c.steps[k] = s.STTP[static_cast<std::size_t>(c.local_set[k] - 1)] == 'n' ? level : -level;
    used += level;
  }
  // Sizes and labels.
  c.full_count = 1;
  c.full_shape = 1;
  for (int32_t i = 0; i < c.n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const std::size_t full = static_cast<std::size_t>(c.full_set[k] - 1);
    const std::size_t local = static_cast<std::size_t>(c.local_set[k] - 1);
    // A negative size counts as an empty set.
    const int32_t full_ssz = std::max(s.SSZ[full], 0);
    c.full_size[k] = std::max(1, full_ssz);
    c.full_count *= full_ssz;
    c.full_shape *= c.full_size[k];
    if (c.local_elt[k] != 0) {
      c.local_size[k] = 1;
      // The fixed element becomes a block of size 1 that starts at its own number. With the full
      // set's ELAD at 101 and element 3, begin is 3 and elt_pos is 103.
      c.begin[k] = c.local_elt[k];
      c.set_name.assign(k, sig(s.STNM[full]));
      c.elt_flag[k] = 'e';
      c.elt_pos[k] = s.ELAD[full] + c.local_elt[k] - 1;
    } else {
      // Unlike full_size this may be 0, so an empty subset is kept as a selection of nothing.
      c.local_size[k] = std::max(s.SSZ[local], 0);
      c.begin[k] = 1;
      c.set_name.assign(k, sig(s.STNM[local]));
      c.elt_flag[k] = s.STELST[local];
      c.elt_pos[k] = s.ELAD[local];
    }
  }
  return true;
}

// The long name.
void choose_long_name(std::string_view given, WriteCall& c) {
  // A given text is cut at 70 characters, "%none%" leaves the name blank, and a blank text asks
  // for the default: the coefficient's own name, or the variable's name followed by its label
  // between two '#'.
  const ZXINC1& z = zxinc1();
  c.long_name.assign(70, ' ');
  if (!all_blank(given)) {
    if (sig(given) != "%none%") fassign(c.long_name, given.substr(0, 70));
    return;
  }
  if (c.coefficient) {
    fassign(c.long_name, sig(z.CSNAM[c.o]));
    return;
  }
  std::string text(sig(c.name15));
  text += " #";
  text += z.VCLB[c.o];
  text.resize(70, ' ');
  // The closing '#' goes right after the last non-blank character, or over the 70th when the text
  // fills the whole width. Name "p_X" with label "price" gives "p_X #price#".
  const std::size_t last = text.find_last_not_of(' ');
  const std::size_t at = last + 1 >= 69 ? 69 : last + 1;
  text[at] = '#';
  c.long_name = text;
}

// A work array of n values; a failed allocation is reported.
template <class T>
bool allocate(std::vector<T>& v, int64_t n, Status& st) {
  try {
    // At least one entry is allocated, so a count of 0 still gives the writers an array with a
    // first element.
    v.assign(static_cast<std::size_t>(std::max<int64_t>(n, 1)), T{});
  } catch (const std::bad_alloc&) {
    QXAERR(1, st);
    PERET(kMe);
    return false;
  }
  return true;
}

// The first `size` values of a storage view of the model, or a failure
// when the view is missing or smaller.
template <class T>
bool view_part(const View7<T>& view, int64_t size, std::span<T>& part, Status& st) {
  if (!view.associated()) {
    fail_internal("E-No storage view for object", kMe, st);
    return false;
  }
  if (view.size() < size) {
    fail_internal("E-Storage smaller than its declared size", kMe, st);
    return false;
  }
  // The part is a window on the view's memory and not a copy, so the storage must stay in place
  // while the part is in use.
  part = view.flat().first(static_cast<std::size_t>(size));
  return true;
}

// The object's values as an array of the full shape, from the model's
// storage ("kv") or the flat memories ("zx").
bool real_values(bool kv, bool updated, const WriteCall& c, std::vector<float>& temp,
                 std::span<float>& values, Status& st) {
  // `values` ends up pointing either into the model's storage or into `temp`, so the caller has to
  // keep `temp` alive for as long as it uses `values`.
  const ZXINC1& z = zxinc1();
  if (c.full_count == 0) {
    // An argument over an empty set: nothing is selected, and the writers
    // get one neutral value of the full shape (all sizes 1).
    if (!allocate(temp, 1, st)) return false;
    values = std::span<float>(temp.data(), 1);
    return true;
  }
  // The views are indexed by rank less one. A scalar shares the rank-1 view: n = 0 and n = 1 both
  // give index 0, n = 3 gives 2.
  const std::size_t rank = static_cast<std::size_t>(std::max(c.n, 1) - 1);
  if (c.integer) {
    // An integer coefficient as reals: converted position by position.
    std::span<int32_t> ints;
    if (kv) {
      RealViews R;
      IntegerViews I;
      model_storage_services().coefficient(c.number, R, I, st);
      if (trace_failed(st, kMe)) return false;
      if (!view_part(I[rank], c.full_shape, ints, st)) return false;
    } else if (!flat_part(z.CSPOSTSIM[c.o] == 'y' ? psimmod2().ICMEMPS : zxinc4().ICMEM,
                          c.start, c.full_shape, ints)) {
      fail_internal("E-Storage smaller than its declared size", kMe, st);
      return false;
    }
    if (!allocate(temp, c.full_shape, st)) return false;
    // A float holds whole numbers exactly only up to 16777216 in size, so larger integers may come
    // out rounded.
    std::transform(ints.begin(), ints.end(), temp.begin(),
                   [](int32_t v) { return static_cast<float>(v); });
    values = std::span<float>(temp.data(), static_cast<std::size_t>(c.full_shape));
    return true;
  }
  if (kv) {
    RealViews R;
    if (!c.coefficient) {
      model_storage_services().variable(c.number, R, st);
    } else if (updated) {
      model_storage_services().updated(c.number, R, st);
    } else {
      IntegerViews I;
      model_storage_services().coefficient(c.number, R, I, st);
    }
    if (trace_failed(st, kMe)) return false;
    return view_part(R[rank], c.full_shape, values, st);
  }
  bool ok = false;
  // The kind of object decides which flat memory c.start refers to. The post-simulation and
  // updated cases cannot collide, because write_values accepts updated values only when CSPOSTSIM
  // is 'n'.
  if (!c.coefficient) {
    ok = flat_part(simres0().SIMRES, c.start, c.full_shape, values);
  } else if (z.CSPOSTSIM[c.o] == 'y') {
    ok = flat_part(psimmod2().RCMEMPS, c.start, c.full_shape, values);
  } else if (updated) {
    ok = flat_part(zxinc7().UCMEM, c.start, c.full_shape, values);
  } else {
    ok = flat_part(zxinc4().RCMEM, c.start, c.full_shape, values);
  }
  if (!ok) fail_internal("E-Storage smaller than its declared size", kMe, st);
  return ok;
}

const std::string kBlankLine(80, ' ');

// Displays the object's values (T float: reals, int32_t: integers) with
// the writer's work arrays and a blank line as its description.
template <class T>
void display(const WriteCall& c, std::span<T> values, std::span<float> rwaloc,
             std::span<int32_t> iwaloc, Status& st) {
  DisplayRequest r;
  r.caller = "kv";
  r.unit = c.unit;
  r.name = c.name15;
  r.acdim = c.n;
  // No start positions are set here: a selection of arguments is refused for "dsp", so the display
  // covers the whole object and the local sizes match the full ones.
  for (std::size_t k = 0; k < 7; ++k) {
    r.real_extents[k] = c.full_size[k];
    r.integer_extents[k] = c.full_size[k];
    r.size[k] = c.local_size[k];
    r.set_size[k] = c.local_size[k];
    r.declared_set[k] = c.local_set[k];
    r.display_set[k] = c.local_set[k];
    r.fixed[k] = c.local_elt[k];
  }
  r.sets = model_set_view();
  // Only the span that matches T is filled, and the type letter says which one it is.
  if constexpr (std::is_same_v<T, float>) {
    r.type = 'r';
    r.reals = values;
  } else {
    r.type = 'i';
    r.integers = values;
  }
  r.use_work = true;
  r.real_work_name = "DRWALOC";
  r.integer_work_name = "DIWALOC";
  r.real_work = rwaloc;
  r.integer_work = iwaloc;
  const std::string description[1] = {kBlankLine};
  r.description = description;
  KVDSP(r, kvdspl(), kvdspi(), st);
  trace_failed(st, kMe);
}

// Reals, integers written as reals and variables.
void write_real(bool kv, const ValuesWrite& w, std::string_view header, WriteCall& c,
                Status& st) {
  const ZXINC3& e = zxinc3();
  const bool har = fequal(c.write_to, "har");
  const bool dsp = fequal(c.write_to, "dsp");
  std::vector<float> rwaloc;
  std::vector<int32_t> iwaloc;
  // The work arrays serve the text and display writers; "har" and the
  // array forms write from the values themselves.
  if (!har && !c.array_mode) {
    // The real work array gets one entry per value and the integer one a single entry;
    // write_integer does it the other way round.
    if (!allocate(rwaloc, c.full_count, st) || !allocate(iwaloc, 1, st)) return;
  }
  std::vector<float> temp;
  std::span<float> values;
  if (!real_values(kv, w.WriteUpdatedValues, c, temp, values, st)) return;
  if (har || c.array_mode) {
    // "nogaps" passes unit extents as the shape of the output array; "gaps" and "har" pass the
    // full sizes.
    const Extents7 g = fequal(c.copy_style, "nogaps") ? kUnitExtents : c.full_size;
    const WrittenSetInfo info{
        .dimension_check = true,
        .acdim = c.n,
        .coefficient_name = c.name12,
        .set_info = true,
        .set_names = c.set_name,
        .stelst = c.elt_flag,
        .element_positions = c.local_elt,
        .elad = c.elt_pos,
        .mmel = sat32(e.MMEL),
        .stel = e.STEL};
    PUT7RESS(c.unit, header, c.array_mode, w.DimOutArray, w.OutArray, w.OutArrayStartPos, c.copy_style, g, values,
             c.full_size, c.begin, c.local_size, c.steps, c.list, model_set_view(), /*re=*/true,
             info, c.long_name, zxinc1().pass_echo, st);
    trace_failed(st, kMe);
    return;
  }
  if (dsp) return display(c, values, rwaloc, iwaloc, st);
  // "ter" and "txt".
  if (w.WriteTxtComments) {
    // The comment lines have to reach the unit before the values they describe.
    KVHWCT(c.unit, c.name15, c.n, c.local_size, ',', " ", c.local_set, c.local_elt,
           model_set_view(), st);
    if (trace_failed(st, kMe)) return;
  }
  bool ok = false;
  Extents7 sizes = c.local_size;
  // Writes the whole object in row order with commas. The starts can be fixed at 1 because no
  // selection of arguments gets this far.
  RWR7TX(RealTextCall{.action = 'w', .unit = c.unit, .array_or_vector = 'a', .sizes_given = true,
                      .keep_all = false, .nargs = c.n, .d = c.full_size, .array = values,
                      .start = kUnitExtents, .vector_length = static_cast<int64_t>(rwaloc.size()),
                      .length_name = "DRWALOC", .vector = rwaloc, .vector_start = 1, .sizes = sizes,
                      .order = "row", .separator = ',', .solution_style = false,
                      .record_length = c.mxrecl, .plain_rows = false, .labelled = true,
                      .name = c.name12, .dim_sets = c.local_set, .fixed = c.local_elt,
                      .header_echo = {.echo = true, .header_flag = false, .header = " ",
                                      .long_name = " "}},
         model_set_view(), ok, st);
  if (trace_failed(st, kMe)) return;
  if (!ok) fail_traced("E-Stop because of RWR7TX error", kMe, st);
}

// Integer coefficients written as integers.
void write_integer(bool kv, std::string_view header, WriteCall& c, Status& st) {
  const ZXINC1& z = zxinc1();
  const bool dsp = fequal(c.write_to, "dsp");
  // The integer writers used below handle at most a matrix, so a coefficient with three or more
  // arguments is accepted for the Display file only. Other destinations can take it through
  // WriteIntAsReal, which leads to write_real instead.
  if (c.n > 2 && !dsp) {
    QXTO2(R"( Can only write integer coefficients)",
          R"( upto 2 dimensions - this coefficient has %i.)", " ", " ", c.n, 0, st);
    if (trace_failed(st, kMe)) return;
    return unable_to_write(c, st);
  }
  // The integer writers take the leading block of the array only, and no
  // array form serves integers: anything else would write nothing or the
  // wrong values, so it is refused before anything is written.
  bool leading = true;
  // Element 1 fixed in an argument passes this test (start 1, no steps), while element 2 or a
  // proper subset does not.
  for (std::size_t k = 0; k < 7; ++k) leading = leading && c.begin[k] == 1 && c.steps[k] == 0;
  if (c.array_mode || (!dsp && !leading)) return unable_to_write(c, st);
  if (z.CSOW[c.o] != 0) return fail_internal("E-Integers should be in memory", kMe, st);
  const bool har = fequal(c.write_to, "har");
  std::vector<float> rwaloc;
  std::vector<int32_t> iwaloc;
  if (!har) {
    if (!allocate(iwaloc, c.full_count, st) || !allocate(rwaloc, 1, st)) return;
  }
  std::span<int32_t> ints;
  std::vector<int32_t> neutral;
  const std::size_t rank = static_cast<std::size_t>(std::max(c.n, 1) - 1);
  // With an empty argument set the storage is not touched, and `ints` points at a single zero.
  if (c.full_count == 0) {
    if (!allocate(neutral, 1, st)) return;
    ints = neutral;
  } else if (kv) {
    // The service takes both sets of views, but only the integer ones are read here.
    RealViews R;
    IntegerViews I;
    model_storage_services().coefficient(c.number, R, I, st);
    if (trace_failed(st, kMe)) return;
    if (!I[rank].associated()) return fail_internal("E-No storage view for object", kMe, st);
    if (I[rank].size() < c.full_shape) {
      return fail_internal("E-Storage smaller than its declared size", kMe, st);
    }
    ints = I[rank].flat().first(static_cast<std::size_t>(c.full_shape));
  } else if (!flat_part(z.CSPOSTSIM[c.o] == 'y' ? psimmod2().ICMEMPS : zxinc4().ICMEM, c.start,
                        c.full_shape, ints)) {
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  }
  if (har) {
    // The full sizes are the declared shape and the local sizes the block written. With one
    // argument the second size of each pair is 1, so the values go out as one column.
    PUTIM(c.unit, header, ints, c.full_size[0], c.full_size[1], c.local_size[0], c.local_size[1],
          c.long_name, st);
    trace_failed(st, kMe);
    return;
  }
  if (dsp) return display(c, ints, rwaloc, iwaloc, st);
  bool ok = false;
  // The second entry stays 0 for a coefficient with fewer than two arguments.
  const std::array<int32_t, 2> sets{c.local_set[0], c.local_set[1]};
  RWI2TX(IntegerTextCall{.action = 'w', .unit = c.unit, .order = "row", .nargs = c.n,
                         .matrix = ints, .separator = ',', .record_length = c.mxrecl,
                         .declared_rows = c.full_size[0], .declared_columns = c.full_size[1],
                         .start_row = 1, .start_column = 1, .rows = c.local_size[0],
                         .columns = c.local_size[1], .plain_rows = false, .labelled = true,
                         .name = c.name12, .arg_sets = sets,
                         .header_echo = {.echo = true, .header_flag = false, .header = " ",
                                         .long_name = " "}},
         model_set_view(), ok, st);
  trace_failed(st, kMe);
}

}  // namespace

// The order of the steps matters: the object check sets c.o, which the later table lookups need,
// and the sets and start position must be known before either writer fetches values.
void write_values(const ValuesWrite& w, Status& st) {
  WriteCall c;
  if (!check_object_and_destination(w, c, st)) return;
  const bool WriteUpdatedValues = w.WriteUpdatedValues;
  const ZXINC1& z = zxinc1();
  // Updated values are accepted only for real coefficients with CSIUFM 'y' and CSPOSTSIM 'n'.
  if (WriteUpdatedValues && (!c.coefficient || z.CSPOSTSIM[c.o] != 'n' ||
                             z.CSIUFM[c.o] != 'y' || z.CSTP[c.o] != 'r')) {
    return fail_internal("E-Invalid call with WriteUpdatedValues true", kMe, st);
  }
  if (!derive_arguments(w, c, st)) return;
  const bool kv = fequal(w.caller, "kv");
  // Only "zx" needs a start position for a coefficient; for "kv" the storage service supplies the
  // views.
  if (c.coefficient && !kv) {
    if (z.CSWKST[c.o] <= 0) {
      QXTO(R"( CSWKST not set up)", st);
      if (trace_failed(st, kMe)) return;
      return unable_to_write(c, st);
    }
    c.start = WriteUpdatedValues ? z.UCWKST[c.o] : z.CSWKST[c.o];
  }
  // A variable must have its position set up for both callers, although only "zx" reads values
  // through c.start.
  if (!c.coefficient) {
    if (z.VCWKST[c.o] <= 0) {
      QXTO(R"( VCWKST not set up)", st);
      if (trace_failed(st, kMe)) return;
      return unable_to_write(c, st);
    }
    c.start = z.VCWKST[c.o];
  }
  choose_long_name(w.long_name, c);
  c.integer = c.coefficient && z.CSTP[c.o] == 'i';
  // The header is made exactly four characters long: "AB" gains two blanks and "ABCDE" loses its
  // last letter.
  std::string head(w.header.substr(0, std::min<std::size_t>(w.header.size(), 4)));
  head.resize(4, ' ');
  // c.integer can be true for coefficients only, so variables take the real path.
  if (!c.integer || w.WriteIntAsReal) {
    write_real(kv, w, head, c, st);
  } else {
    write_integer(kv, head, c, st);
  }
}

void KVWCVV(std::string_view caller, std::string_view csvctp, int32_t CSVCNO,
            std::string_view WriteTo, int32_t unit, std::string_view header,
            std::string_view long_name, bool WriteTxtComments, bool WriteIntAsReal, Status& st) {
  // The array destinations are refused because this entry has no caller's array to pass on.
  if (!fequal(WriteTo, "har") && !fequal(WriteTo, "ter") && !fequal(WriteTo, "txt") &&
      !fequal(WriteTo, "dsp")) {
    return fail_internal("E-Invalid WriteTo value for KVWCVV: " + std::string(WriteTo), "KVWCVV",
                         st);
  }
  // Placeholders for arguments that play no part in a whole-object write: the array is used by the
  // array forms only, and the zero sets and elements are ignored while UseArgInfo is false.
  float none[1] = {0.0f};
  const Extents7 zeros{};
  KVWCVVA(caller, csvctp, CSVCNO, false, WriteTo, unit, header, long_name, WriteTxtComments,
          WriteIntAsReal, 1, none, 1, false, zeros, zeros, false, zxinc5().NUMSS, st);
  trace_failed(st, "KVWCVV");
}

void KVUTCA(std::string_view caller, int32_t CSNO, bool UseArgInfo,
            std::span<const int32_t, 7> ArgSetNo, std::span<const int32_t, 7> ArgEltNo,
            bool HonourPostSim, int32_t NumSSToSearch, Status& st) {
  constexpr std::string_view me = "KVUTCA";
  const ZXINC1& z = zxinc1();
  if (CSNO < 1 || CSNO > z.NUMCS) return fail_internal("E - csno out of range", me, st);
  const std::size_t o = static_cast<std::size_t>(CSNO - 1);
  // write_values applies the same conditions, but testing them here lets the message name the
  // coefficient before any storage is looked up.
  if (z.CSPOSTSIM[o] != 'n' || z.CSIUFM[o] != 'y' || z.CSTP[o] != 'r') {
    QXTO1(R"(Coefficient is "%t" - not updated)", z.CSNAM[o], 0, st);
    if (trace_failed(st, me)) return;
    return fail_internal("E-Invalid CSNO", me, st);
  }
  int32_t size = 0;
  KVCVSIZ("cs", CSNO, size, st);
  if (trace_failed(st, me)) return;
  // At least 1, so that a coefficient without values still passes a usable array length.
  const int64_t length = std::max(size, 1);
  std::span<float> destination;
  int64_t dim = length;
  int64_t start = 1;
  if (fequal(caller, "zx")) {
    ZXINC4& mem = zxinc4();
    destination = std::span<float>(mem.RCMEM.data(), mem.RCMEM.size());
    // For "zx" the destination is the whole shared memory, limited to the smaller of its declared
    // and actual lengths, and `start` picks out the coefficient's place in it. For "kv" the
    // destination is the coefficient's own view, filled from position 1.
    dim = std::min<int64_t>(mem.DRCMEM, static_cast<int64_t>(mem.RCMEM.size()));
    start = z.CSWKST[o];
  } else {
    RealViews R;
    IntegerViews I;
    model_storage_services().coefficient(CSNO, R, I, st);
    if (trace_failed(st, me)) return;
    const std::size_t rank = static_cast<std::size_t>(std::max(std::clamp(z.CSNIND[o], 0, 7), 1) - 1);
    if (!R[rank].associated()) return fail_internal("E-No storage view for object", me, st);
    if (R[rank].size() < length) {
      return fail_internal("E-Storage smaller than its declared size", me, st);
    }
    destination = R[rank].flat();
  }
  // The `true` selects the updated values as the source, while the destination found above is the
  // storage of the current values. The "arr-gaps" form passes the full sizes as the output shape,
  // so that a partial selection is laid out in the coefficient's own shape.
  KVWCVVA(caller, "cs", CSNO, true, "arr-gaps", 0, "    ", " ", false, false, dim, destination,
          start, UseArgInfo, ArgSetNo, ArgEltNo, HonourPostSim, NumSSToSearch, st);
  trace_failed(st, me);
}

}  // namespace morvick
