// The element names that the model lists itself: from header STEL of the
// table file to the EL2 scratch file (KVRFE), and from there into the
// element store once it is allocated (KVTEM).
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/auxiliary_tables.h"
#include "cmdfile/derived_names.h"
#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/temporary_names.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"

namespace morvick {

namespace {

constexpr int32_t kRecordLength = 12;

// The EL2 file's name after the Command file's stem (".el2"); false
// without a Command file or a stem, when the file is named after a
// temporary stem.
bool el2_name(std::string& name, std::string_view routine, Status& st) {
  bool command_file = false;
  QXCMDF(command_file, st);
  if (trace_failed(st, routine) || !command_file) return false;
  bool has_stem = false;
  std::string stem(512, ' ');
  int32_t length = 0;
  KVCMRT(has_stem, stem, length, st);
  if (trace_failed(st, routine)) return false;
  if (!has_stem || length + 4 > static_cast<int32_t>(name.size())) return false;
  fassign(name, std::string(sig(stem)) + ".el2");
  return true;
}

// Opens the EL2 file on unit: named after the Command file's stem, made as
// a new file replaces; else at a temporary stem, made only where nothing
// is.  False when it is not open (the opener or the search has said why).
bool open_el2(int32_t unit, std::string_view routine, Status& st) {
  constexpr DirectFile kEl2{.status_word = "new", .form_word = "unformatted",
                            .characters = kRecordLength};
  std::string name(512, ' ');
  bool opened = false;
  if (el2_name(name, routine, st)) {
    if (!run_file_is_free("EL2 scratch file", name, FileUse::output, FileGroup::scratch, routine,
                          st))
      return false;
    DirectFile file = kEl2;
    file.unit = unit;
    file.name = name;
    open_direct_file_explained(file, opened, st);
    return !trace_failed(st, routine) && opened;
  }
  if (st.failed()) return false;
  const auto make = [&](const std::string& candidate) {
    DirectFile file = kEl2;
    file.unit = unit;
    file.name = candidate;
    bool taken = false;
    make_direct_file_where_free(file, opened, taken, st);
    return name_try(opened, taken);
  };
  const bool made =
      make_at_temporary_stem({".el2", "EL2 scratch file", {}, routine}, name, make, st);
  return !trace_failed(st, routine) && made;
}

// The positions ELAD .. ELAD + SZUB - 1 of a listed set with names: from
// the first position, and within the names there are (`MMEL`).  last gets
// the last position.
bool listed_positions(int32_t elad, int32_t szub, int64_t names, int64_t& last,
                      std::string_view routine, Status& st) {
  TSTLEI(1, elad, "E 5 530", st);
  if (trace_failed(st, routine)) return false;
  last = int64_t{elad} + szub - 1;
  INCPAR(sat32(last), sat32(names), "MMEL", st);
  return !trace_failed(st, routine);
}

// "entry <k> is <v>, expected <expected>".
std::string entry_text(int32_t k, int32_t v, const std::string& expected) {
  return "entry " + std::to_string(k) + " is " + std::to_string(v) + ", expected " + expected;
}

bool storage_for_sets(int32_t MMNST, int32_t NUMST, std::span<const char> STELST,
                      std::span<const int32_t> ELAD, std::span<const int32_t> SZUB,
                      std::string_view routine, Status& st) {
  if (!storage_holds(MMNST, STELST.size(), routine, st) ||
      !storage_holds(MMNST, ELAD.size(), routine, st) ||
      !storage_holds(MMNST, SZUB.size(), routine, st))
    return false;
  TSTLEI(NUMST, MMNST, "E 1 110", st);
  return !trace_failed(st, routine);
}

}  // namespace

void KVRFE(int32_t AXTUN, int32_t MMNST, int32_t NUMST, std::span<const char> STELST,
           std::span<int32_t> ELAD, std::span<const int32_t> SZUB, int32_t& EL2UN, Status& st) {
  constexpr std::string_view kName = "KVRFE";
  if (!storage_for_sets(MMNST, NUMST, STELST, ELAD, SZUB, kName, st)) return;

  // 1. The EL2 file, marked as a temporary copy so that it never outlives
  // the run.
  std::string desc = "EL2UN ";
  QXUNI2("new", EL2UN, desc, st);
  if (trace_failed(st, kName)) return;
  QXSEFO(false);
  const bool opened = open_el2(EL2UN, kName, st);
  if (st.failed()) return;
  if (!opened) return fail_traced("E-EL2UN not open", kName, st);
  QXSEFO(true);
  QXUNI2("tempcopy", EL2UN, desc, st);
  if (trace_failed(st, kName)) return;

  // 2. ELAD once more.
  std::string long_name(70, ' ');
  GETIMC(AXTUN, "ELAD", ELAD, MMNST, 1, NUMST, 1, long_name, st);
  if (trace_failed(st, kName)) return;

  // 3. The listed names: those of the "f" sets, one block after another
  // from position 1, and no more than the table file can hold.
  int64_t K = 0;
  for (int32_t s = 0; s < NUMST; ++s) {
    const auto k = static_cast<std::size_t>(s);
    if (STELST[k] != 'f') continue;
    if (SZUB[k] < 0)
      return fail_table_damaged(AXTUN, "SZUB", entry_text(s + 1, SZUB[k], "0 or more"),
                                kTableDamaged, kName, st);
    if (ELAD[k] != K + 1)
      return fail_table_damaged(AXTUN, "ELAD",
                                entry_text(s + 1, ELAD[k], std::to_string(K + 1) +
                                                               " (after the names of the sets "
                                                               "before it)"),
                                kTableDamaged, kName, st);
    K += SZUB[k];
  }
  int64_t bytes = 0;
  if (!table_file_bytes(AXTUN, bytes, kName, st)) return;
  if (K > bytes / kRecordLength)
    return fail_table_damaged(AXTUN, "SZUB",
                              "lists " + std::to_string(K) + " names, more than the file holds",
                              kTableDamaged, kName, st);
  const auto names = static_cast<int32_t>(K);
  kvtpei().NEL = names;
  TextArray work;
  if (!allocate_or_report(kName, st, [&] { work = make_texts(std::max(names, 1), kNameWidth); }))
    return;

  // 4. The names in element-store order.
  GETCVC(AXTUN, "STEL", work, std::max(names, 1), 1, names, static_cast<int32_t>(kNameWidth),
         long_name, st);
  if (trace_failed(st, kName)) return;
  if (!table_names_readable(AXTUN, "STEL", work, names, kName, st)) return;

  // 5. Record n holds the name at position n, for each "f" set (its
  // positions lie within the names, as checked above).
  for (int32_t s = 0; s < NUMST; ++s) {
    const auto k = static_cast<std::size_t>(s);
    if (STELST[k] != 'f' || SZUB[k] <= 0) continue;
    const int64_t last = int64_t{ELAD[k]} + SZUB[k] - 1;
    for (int32_t n = ELAD[k]; n <= last; ++n) {
      KRPTRC(EL2UN, n, work[static_cast<std::size_t>(n - 1)], st);
      if (trace_failed(st, kName)) return;
    }
  }
  // 6. The work list goes with this scope.
}

void KVTEM(int32_t MMNST, int32_t NUMST, std::span<const char> STELST,
           std::span<const int32_t> ELAD, std::span<const int32_t> SZUB, int32_t EL2UN,
           Status& st) {
  if (!storage_for_sets(MMNST, NUMST, STELST, ELAD, SZUB, "KVTEM", st)) return;
  const auto held = static_cast<std::size_t>(std::max(MMNST, 0));
  KVTEM(SetTableView{.count = NUMST,
                     .size_bounds = SZUB.first(held),
                     .first_positions = ELAD.first(held),
                     .element_status = STELST.first(held)},
        EL2UN, st);
}

void KVTEM(const SetTableView& sets, int32_t EL2UN, Status& st) {
  constexpr std::string_view kName = "KVTEM";
  const std::size_t held = std::min(
      {sets.element_status.size(), sets.first_positions.size(), sets.size_bounds.size()});
  TSTLEI(sets.count, sat32(static_cast<int64_t>(held)), "E 1 110", st);
  if (trace_failed(st, kName)) return;
  const int32_t K = kvtpei().NEL;

  // 1. The element store.
  ZXINC3_ALLEL('p', K, st);
  if (trace_failed(st, kName)) return;
  ZXINC3& e = zxinc3();
  std::string name(kRecordLength, ' ');

  if (kvprei().wanted && kvtpei().counted) {
    // 2. All names in order.
    for (int32_t n = 1; n <= K; ++n) {
      KRGTRC(EL2UN, n, name, st);
      if (trace_failed(st, kName)) return;
      e.STEL.assign(static_cast<std::size_t>(n - 1), name);
    }
  } else {
    // 3. The names of each "f" set at their own positions.
    for (int32_t s = 1; s <= sets.count; ++s) {
      if (sets.status(s) != 'f' || sets.size_bound(s) <= 0) continue;
      int64_t last = 0;
      if (!listed_positions(sets.first(s), sets.size_bound(s), e.MMEL, last, kName, st)) return;
      for (int32_t n = sets.first(s); n <= last; ++n) {
        KRGTRC(EL2UN, n, name, st);
        if (trace_failed(st, kName)) return;
        e.STEL.assign(static_cast<std::size_t>(n - 1), name);
      }
    }
  }

  // 4. The EL2 file is deleted and its unit given back.
  CLFILE(EL2UN, "delete", st);
  if (trace_failed(st, kName)) return;
  int32_t unit = EL2UN;
  QXUNIT("end", unit, st);
  trace_failed(st, kName);
}

}  // namespace morvick
