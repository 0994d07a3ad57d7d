// KVWAVC: the averages of every user coefficient's pre- and
// post-simulation values, read back from the SLC and UDC files, on the AVC
// file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_writer.h"
#include "runenv/allocation.h"
#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "solution/coefficient_files.h"
#include "solution/coefficient_shapes.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

constexpr std::string_view kAverageName = "KVWAVC";

bool average_failed(Status& st) { return trace_failed(st, kAverageName); }

// One file reopened for reading on a unit of its own.
bool reopen(std::string_view description, std::string_view name, int32_t& unit,
            std::string_view failure, Status& st) {
  std::string desc(description);
  QXUNI2("new", unit, desc, st);
  if (average_failed(st)) return false;
  bool opened = false;
  OPFLPN(unit, sig(name), "old", "unformatted", opened, st);
  if (average_failed(st)) return false;
  if (opened) return true;
  st.set(failure);
  PERETM(kAverageName, st);
  return false;
}

// The real values at header on unit into values, whose sizes must be the
// coefficient's.
bool read_reals(int32_t unit, std::string_view header, const CoefficientShape& shape,
                std::span<float> values, Status& st) {
  Extents7 sizes{};
  std::string long_name(70, ' ');
  GTRVAD(unit, header, values, static_cast<int64_t>(values.size()), 1, sizes, 7, long_name,
         /*echo=*/false, st);
  if (average_failed(st)) return false;
  if (sizes != shape.size) {
    fail_internal("E-RDSZ() and N() differ", kAverageName, st);
    return false;
  }
  return true;
}

// The values written as an RE header with the coefficient's sets.
bool write_reals(int32_t unit, std::string_view header, std::size_t c,
                 const CoefficientShape& shape, std::span<const float> values,
                 std::string_view long_name, Status& st) {
  const ZXINC5& s = zxinc5();
  const ZXINC3& e = zxinc3();
  const ZXINC1& z = zxinc1();
  TextArray set_names(7, 12);
  std::string stelst(7, ' ');
  Extents7 elad{};
  const Extents7 none{};
  for (int32_t k = 0; k < shape.n; ++k) {
    const std::size_t set = static_cast<std::size_t>(shape.set[static_cast<std::size_t>(k)] - 1);
    set_names.assign(static_cast<std::size_t>(k), sig(s.STNM[set]));
    stelst[static_cast<std::size_t>(k)] = s.STELST[set];
    elad[static_cast<std::size_t>(k)] = s.ELAD[set];
  }
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
  PUT7RE(unit, header, values, shape.declared, ones, shape.size, /*re=*/true,
         /*dimension_check=*/true, shape.n, z.CSNAM[c], /*set_info=*/true, set_names, stelst,
         none, elad, sat32(e.MMEL), e.STEL, long_name, /*echo=*/false, st);
  return !average_failed(st);
}

// One coefficient from the two files to the AVC file; found tells whether
// an arithmetic problem arose.  The real values pass through work, kept
// from one coefficient to the next and replaced only by a larger one: its
// values are read from the files before they are used, so it is never
// cleared.
bool average_one(int32_t c, int32_t slc, int32_t udc, int32_t avc, const CoefficientShape& shape,
                 UninitializedArray<float>& work, bool& found, Status& st) {
  const ZXINC1& z = zxinc1();
  const std::size_t o = static_cast<std::size_t>(c - 1);
  std::string header(4, ' ');
  if (!coefficient_header(c, false, header)) {
    fail_internal("E-Not enough headers", kAverageName, st);
    return false;
  }
  std::string long_name(z.CSNAM[o]);
  long_name += "  (Average values)";
  long_name.resize(70, ' ');
  const int64_t n = std::max<int64_t>(shape.count, 1);
  const char type = z.CSTP[o];
  if (type == 'r' || (type == 'i' && shape.n > 2)) {
    const int64_t need = type == 'r' ? 2 * n : n;
    if (static_cast<int64_t>(work.size()) < need) {
      work.release();  // the old values go before the new ones come
      if (!allocate_or_report(kAverageName, st, [&] { work = UninitializedArray<float>(need); }))
        return false;
    }
    const auto count = static_cast<std::size_t>(shape.count);
    const std::span<float> pre = work.values().first(static_cast<std::size_t>(n));
    if (!read_reals(slc, header, shape, pre, st)) return false;
    if (type == 'r') {
      const std::span<float> post = work.values().subspan(static_cast<std::size_t>(n), pre.size());
      if (!read_reals(udc, header, shape, post, st)) return false;
      for (std::size_t k = 0; k < count; ++k) pre[k] = (pre[k] + post[k]) * 0.5f;
    }
    if (!write_reals(avc, header, o, shape, pre.first(count), long_name, st)) return false;
  } else if (type == 'i') {
    std::vector<int32_t> integers;
    if (!work_array(integers, n, kAverageName, st)) return false;
    std::string found_name(70, ' ');
    const int32_t rows = shape.size[0];
    const int32_t columns = shape.size[1];
    GETISC(slc, header, integers, std::max(rows, 1), std::max(columns, 1), 1, 1, rows, columns,
           found_name, st);
    if (average_failed(st)) return false;
    PUTIM(avc, header, integers, std::max(rows, 1), std::max(columns, 1), rows, columns,
          long_name, st);
    if (average_failed(st)) return false;
  } else {
    fail_internal("E-Unexpected CSTP: " + std::string(1, type), kAverageName, st);
    return false;
  }
  // The arithmetic-problem report writes the detail on a line of its own,
  // so it carries no line break of its own.
  bool here = false;
  QXAPW2(" The problem occurred while extrapolating",
         "  to find updated values of coefficient \"" + std::string(sig(z.CSNAM[o])) + "\".", 0,
         here, st);
  if (average_failed(st)) return false;
  found = found || here;
  return true;
}

}  // namespace

void KVWAVC(std::string_view slc_name, std::string_view udc_name, int32_t avc_unit,
            int32_t NUCS, Status& st) {
  const ZXINC1& z = zxinc1();
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (average_failed(st)) return;
  QXSEHA("off", st);
  if (average_failed(st)) return;
  QXAPRW("before calling subroutine KVWAVC", "", st);
  if (average_failed(st)) return;
  if (NUCS < 0 || NUCS > z.NUMCS) return fail_internal("E-Unexpected NUCS", kAverageName, st);
  QXTO1(R"(\n (Writing Average values of all %t.)\n)", "Coefficients to AVC file", 0, st);
  if (average_failed(st)) return;
  int32_t slc = 0;
  int32_t udc = 0;
  if (!reopen("TMPUN1", slc_name, slc, "E-Unable to reopen SLC file", st)) return;
  if (!reopen("TMPUN2", udc_name, udc, "E-Unable to reopen UDC file", st)) return;

  bool found = false;
  UninitializedArray<float> work;
  int64_t position = 1;
  for (int32_t c = 1; c <= NUCS; ++c) {
    const std::size_t o = static_cast<std::size_t>(c - 1);
    CoefficientShape shape;
    if (!coefficient_shape(c, position, shape, kAverageName, st)) return;
    if (z.CSOW[o] != 0 || z.CSPOSTSIM[o] == 'y') continue;
    if (!average_one(c, slc, udc, avc_unit, shape, work, found, st)) return;
  }

  QXFNRP("AVC file", avc_unit, st);
  if (average_failed(st)) return;
  CLNWHF(avc_unit, "keep", st);
  if (average_failed(st)) return;
  for (int32_t* unit : {&slc, &udc}) {
    CLSEQ(*unit, "keep", st);
    if (average_failed(st)) return;
    QXUNIT("end", *unit, st);
    if (average_failed(st)) return;
  }
  QXSEHA(echo, st);
  if (average_failed(st)) return;
  if (found) {
    st.set("E-Arithmetic problem encountered during routine KVWAVC");
    PERETM(kAverageName, st);
    return;
  }
  QXAPRW("while updating coefficients in subroutine KVWAVC", "", st);
  average_failed(st);
}

}  // namespace morvick
