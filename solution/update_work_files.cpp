// KVRWCV: all coefficient values to and from the Update Work file, the
// base-value source (an old SLC file or the run's own) and the Interval
// Work file.
//
// Real coefficients go out as real arrays without set information, with
// their names as long names.  An integer coefficient is one integer matrix
// of N1 rows and N2 x ... x N7 columns (for up to two arguments exactly
// its N1 x N2 matrix), so every value comes back exactly.  An SLC file
// holds an integer coefficient of three or more arguments as real data:
// read from there, its values are turned into integers as the integer
// fill does (toward zero, saturated, NaN 0).
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_writer.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "solution/coefficient_files.h"
#include "solution/coefficient_shapes.h"
#include "solution/run_files.h"
#include "statements/coefficient_copies.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kUpdateName = "KVRWCV";
const Extents7 kOnes{1, 1, 1, 1, 1, 1, 1};

bool update_failed(Status& st) { return trace_failed(st, kUpdateName); }

bool refuse_update(std::string_view text, Status& st) {
  fail_internal(text, kUpdateName, st);
  return false;
}

// Opens the transfer's file again, unformatted, with status_word ("old",
// "wro"); not opening it is refused with `refusal`.
bool open_again(const CoefficientTransfer& t, std::string_view status_word,
                std::string_view refusal, Status& st) {
  bool opened = false;
  OPFLPN(t.unit, sig(t.name), status_word, "unformatted", opened, st);
  if (update_failed(st)) return false;
  return opened || refuse_update(refusal, st);
}

// What one call does.
struct Transfer {
  explicit Transfer(const CoefficientTransfer& call) : t(call) {}
  const CoefficientTransfer& t;
  bool kv = true;
  bool write = true;
  bool base = false;           // kind "b"
  bool first = true;           // first subinterval
  bool from_slc = false;       // pre-simulation values read from an SLC file
  bool current_slc = false;    // ... the run's own SLC file
  int32_t file = 0;            // the unit used
  std::vector<float> staging;  // reals of an integer coefficient read from an SLC file
};

// The span of `count` values of a flat memory from 1-based start.
template <class T>
bool slice(std::span<T> memory, int64_t start, int64_t count, std::span<T>& out, Status& st) {
  if (start < 1 || start - 1 + count > static_cast<int64_t>(memory.size())) {
    return refuse_update("E-Storage smaller than its declared size", st);
  }
  out = memory.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
  return true;
}

// The place of coefficient c's values in the coefficient memories: in
// place ("zx"), or at the start after they are made long enough ("kv").
template <class T>
bool place(const Transfer& x, int32_t c, int64_t count, bool integer, std::span<T>& out,
           Status& st) {
  ZXINC4& m = zxinc4();
  const int64_t n = std::max<int64_t>(count, 1);
  int64_t start = 1;
  if (x.kv) {
    if (integer) {
      ZXINC4_ALLICM('?', n, st);
    } else {
      ZXINC4_ALLRCM('?', n, st);
    }
    if (update_failed(st)) return false;
  } else {
    start = zxinc1().CSWKST[static_cast<std::size_t>(c - 1)];
  }
  if constexpr (std::is_same_v<T, float>) {
    return slice(std::span<float>(m.RCMEM), start, n, out, st);
  } else {
    return slice(std::span<int32_t>(m.ICMEM), start, n, out, st);
  }
}

// SSCTRI before a write, SSRITC after a read ("kv" only; a coefficient
// without values has nothing to copy).
bool copy_out(const Transfer& x, int32_t c, int64_t count, Status& st) {
  if (!x.kv || count == 0) return true;
  ZXINC4& m = zxinc4();
  SSCTRI(c, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM, st);
  return !update_failed(st);
}
bool copy_in(const Transfer& x, int32_t c, int64_t count, Status& st) {
  if (!x.kv || count == 0) return true;
  const ZXINC4& m = zxinc4();
  SSRITC(c, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM, st);
  return !update_failed(st);
}

bool move_real(Transfer& x, int32_t c, const std::string& header, const CoefficientShape& shape,
               Status& st) {
  std::span<float> values;
  if (!place(x, c, shape.count, false, values, st)) return false;
  if (x.write) {
    if (!copy_out(x, c, shape.count, st)) return false;
    PUT7R(x.file, header, values, shape.declared, kOnes, shape.size,
          zxinc1().CSNAM[static_cast<std::size_t>(c - 1)], /*echo=*/false, st);
    return !update_failed(st);
  }
  std::string long_name(70, ' ');
  FGTR7C(x.file, header, values, shape.declared, kOnes, shape.size, /*echo=*/false, long_name, 0,
         {}, 1, st);
  if (update_failed(st)) return false;
  return copy_in(x, c, shape.count, st);
}

bool move_integer(Transfer& x, int32_t c, const std::string& header,
                  const CoefficientShape& shape, Status& st) {
  const int32_t rows = shape.size[0];
  int64_t all_columns = 1;
  for (std::size_t k = 1; k < 7; ++k) all_columns *= shape.size[k];
  if (all_columns > INT32_MAX) return refuse_update("E-Coefficient too large", st);
  const int32_t ncols = static_cast<int32_t>(all_columns);
  std::span<int32_t> values;
  if (!place(x, c, shape.count, true, values, st)) return false;
  const int32_t drows = std::max(rows, 1);
  const int32_t dcols = std::max(ncols, 1);
  if (x.write) {
    if (!copy_out(x, c, shape.count, st)) return false;
    PUTIM(x.file, header, values, drows, dcols, rows, ncols, " ", st);
    return !update_failed(st);
  }
  std::string long_name(70, ' ');
  if (x.from_slc && shape.n > 2) {
    // The SLC file holds these values as real data.
    if (!work_array(x.staging, shape.count, kUpdateName, st)) return false;
    const std::span<float> reals =
        std::span<float>(x.staging).first(static_cast<std::size_t>(std::max<int64_t>(shape.count, 1)));
    FGTR7C(x.file, header, reals, shape.declared, kOnes, shape.size, /*echo=*/false, long_name, 0,
           {}, 1, st);
    if (update_failed(st)) return false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(shape.count); ++k) {
      values[k] = integer_fill(reals[k]);
    }
  } else {
    GETIMC(x.file, header, values, drows, dcols, rows, ncols, long_name, st);
    if (update_failed(st)) return false;
  }
  return copy_in(x, c, shape.count, st);
}

// The arguments checked and the transfer announced; the first read of
// base values from the run's own SLC file reopens it for reading.
bool check_and_announce(Transfer& x, Status& st) {
  const CoefficientTransfer& t = x.t;
  if (!fequal(t.caller, "kv") && !fequal(t.caller, "zx")) {
    return refuse_update("E-Unexpected CALLER: " + std::string(t.caller), st);
  }
  if (t.kind != 'u' && t.kind != 'b') return refuse_update("E-Unexpected CFHTP", st);
  if (t.action == 'w' && t.kind == 'b' && x.first)
    return refuse_update("E-Should not be called here", st);
  if (t.action != 'w' && t.action != 'r') return refuse_update("E-Unexpected ACT", st);
  if (t.select && static_cast<int64_t>(t.flags.size()) < zxinc1().NUMCS) {
    return refuse_update("E-Too few selection flags", st);
  }
  const bool uw = t.kind == 'u';
  if (x.write) {
    if (t.report_pass) {
      QXTO(uw ? R"(\n (Writing the Update Work file.))" : R"(\n (Writing the Interval Work file.))",
           st);
    }
  } else if (uw) {
    if (t.report_pass) QXTO(R"(\n (Reading the Update Work file.))", st);
  } else if (x.first) {
    x.from_slc = true;
    const KVSLC1& slc = kvslc1();
    x.current_slc = slc.unit != 0 && t.unit == slc.unit;
    if (x.current_slc) {
      CLNWHF(t.unit, "keep", st);
      if (update_failed(st)) return false;
      if (!open_again(t, "old", "E-Unable to re-open current SLC file", st)) return false;
      QXTO(R"(\n (Reading pre-sim values from the current SLC file.))", st);
      if (update_failed(st)) return false;
      ZXINC1& z = zxinc1();
      std::string long_name(70, ' ');
      GETCVC(t.unit, "CSCL", TextArraySpan(z.CSCALC.data(), z.CSCALC.size(), 1),
             static_cast<int32_t>(z.CSCALC.size()), 1, z.NUMCS, 1, long_name, st);
    } else {
      QXTO(R"(\n (Reading pre-sim values from the old SLC file.))", st);
    }
  } else if (t.report_pass) {
    QXTO(R"(\n (Reading the Interval Work file.))", st);
  }
  return !update_failed(st);
}

// The file opened or positioned.
bool prepare_file(Transfer& x, Status& st) {
  const CoefficientTransfer& t = x.t;
  if (x.write && t.kind == 'u') {
    bool echo = false;
    QXEFO(echo, st);
    if (update_failed(st)) return false;
    QXSEFO(false);
    bool opened = false;
    OPFLPN(t.unit, sig(t.name), "new", "unformatted", opened, st);
    QXSEFO(echo);
    if (update_failed(st)) return false;
    if (!opened) {
      st.set("E-Unable to open UW file");
      PERETM(kUpdateName, st);
      return false;
    }
    kvlg1().update_work_open = true;
  }
  if (x.first && !x.write) {
    QXREW(t.unit, st);
    if (update_failed(st)) return false;
    if (x.from_slc && !x.current_slc) {
      ZXINC1& z = zxinc1();
      std::string long_name(70, ' ');
      const auto letters = [](std::vector<char>& v) {
        return TextArraySpan(v.data(), v.size(), 1);
      };
      GETCVC(t.unit, "RDTX", letters(z.RDTXOR), static_cast<int32_t>(z.RDTXOR.size()), 1,
             z.NUMRD, 1, long_name, st);
      if (update_failed(st)) return false;
      GETCVC(t.unit, "RDLN", z.RDLNM, static_cast<int32_t>(z.RDLNM.size()), 1, z.NUMRD, 70,
             long_name, st);
      if (update_failed(st)) return false;
      GETCVC(t.unit, "CSCL", letters(z.CSCALC), static_cast<int32_t>(z.CSCALC.size()), 1,
             z.NUMCS, 1, long_name, st);
      if (update_failed(st)) return false;
    }
  }
  x.file = (t.kind == 'b' && !x.first) ? t.interval_unit : t.unit;
  if ((x.write && t.kind == 'b' && !x.first) || !x.write) {
    QXREW(x.file, st);
    if (update_failed(st)) return false;
  }
  return true;
}

// Every coefficient that takes part, real or integer, moved under its
// header.
bool move_all(Transfer& x, Status& st) {
  const ZXINC1& z = zxinc1();
  const CoefficientTransfer& t = x.t;
  std::string header(4, ' ');
  int64_t position = 1;
  CoefficientShape shape;
  for (int32_t c = 1; c <= z.NUMCS; ++c) {
    const std::size_t o = static_cast<std::size_t>(c - 1);
    if (!coefficient_shape(c, position, shape, kUpdateName, st)) return false;
    if (t.select && t.flags[o] != 'y' && !(t.kind == 'b' && z.CSMPDM[o] > 0)) continue;
    if (x.from_slc && z.CSCALC[o] == 'n') continue;
    if (z.CSOW[o] != 0 || z.CSPOSTSIM[o] == 'y') continue;
    if (!coefficient_header(c, false, header)) return refuse_update("E-Not enough headers", st);
    if (z.CSTP[o] == 'r') {
      if (!move_real(x, c, header, shape, st)) return false;
    } else if (z.CSTP[o] == 'i') {
      if (!move_integer(x, c, header, shape, st)) return false;
    }
  }
  return true;
}

// A read Update Work file deleted (kept under debug option 124); the run's
// own SLC file reopened at its end for the writes that follow.
bool finish(Transfer& x, Status& st) {
  const CoefficientTransfer& t = x.t;
  if (!x.write && t.kind == 'u') {
    CLSEQ(t.unit, debg(124) != 0 ? "keep" : "delete", st);
    kvlg1().update_work_open = false;
    if (update_failed(st)) return false;
  }
  if (!x.current_slc) return true;
  CLSEQ(t.unit, "keep", st);
  if (update_failed(st)) return false;
  if (!open_again(t, "wro", "E-Unable to open current SLC file for repositioning", st))
    return false;
  bool done = false;
  ENDSEQ(t.unit, "header", done, st);
  if (update_failed(st)) return false;
  if (!done) return refuse_update("E-Could not go to end of SLC file", st);
  return true;
}

}  // namespace

void KVRWCV(const CoefficientTransfer& t, Status& st) {
  Transfer x(t);
  x.kv = fequal(t.caller, "kv");
  x.write = t.action == 'w';
  x.base = t.kind == 'b';
  x.first = t.subinterval <= 1;
  if (!check_and_announce(x, st)) return;
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (update_failed(st)) return;
  QXSEHA("off", st);
  if (update_failed(st)) return;
  if (!prepare_file(x, st) || !move_all(x, st) || !finish(x, st)) return;
  QXSEHA(echo, st);
  update_failed(st);
}

}  // namespace morvick
