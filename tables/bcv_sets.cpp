// Sets, subsets and element names read back from a BCV file: KVNTB1,
// KVRTB1, KVSZUB, KVRTB2.
#include "tables/bcv_sets.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "datafiles/set_tables.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The amount of data at header; a count that would need more bytes (4 per
// integer) than the file still holds is the end-of-file report, so that
// nothing is ever sized from a damaged count.
bool integer_amount(int32_t unit, std::string_view header, int32_t& amount,
                    std::string_view routine, Status& st) {
  // Kept in 64 bits so that the range can be tested before the count is narrowed to int32_t.
  int64_t n = 0;
  HAHMD1(unit, header, n, st);
  if (trace_failed(st, routine)) return false;
  int64_t left = 0;
  // If the remaining length cannot be determined it counts as zero, so a positive count is refused
  // while an empty array still passes.
  if (io::bytes_left(unit, left) != 0) left = 0;
  // With 100 bytes left, a count of 25 passes (25 * 4 = 100) and 26 is refused. The INT32_MAX test
  // keeps the cast below from changing the value.
  if (n < 0 || n * 4 > left || n > INT32_MAX) {
    QXEOFE(unit, st);
    PERETM(routine, st);
    return false;
  }
  amount = static_cast<int32_t>(n);
  return true;
}

// Header echo off; on again (afterwards) only when it was.
void set_echo(bool on, std::string_view routine, Status& st) {
  // Gives no result of its own, so callers that must stop on a failure test st.failed()
  // afterwards.
  QXSEHA(on ? "on" : "off", st);
  trace_failed(st, routine);
}

// Reads `count` integers (one column) at header into array (dim entries).
bool read_integers(int32_t unit, std::string_view header, std::span<int32_t> array, int32_t dim,
                   int32_t count, std::string_view routine, Status& st) {
  // With nothing to read the header is not looked up at all: the array keeps its contents and the
  // call counts as a success.
  if (count <= 0) return true;
  std::string long_name(70, ' ');
  GETIMC(unit, header, array, dim, 1, count, 1, long_name, st);
  return !trace_failed(st, routine);
}

// Reads `count` strings of the array's width at header (dim entries).
bool read_strings(int32_t unit, std::string_view header, TextArraySpan array, int32_t dim,
                  int32_t count, std::string_view routine, Status& st) {
  if (count <= 0) return true;
  std::string long_name(70, ' ');
  // The element width comes from the array itself, so single-character tables have to be wrapped
  // as a TextArraySpan of width 1 by the caller.
  GETCVC(unit, header, array, dim, 1, count, static_cast<int32_t>(array.width()), long_name, st);
  return !trace_failed(st, routine);
}

// Does the reading for KVRTB1, which handles the echo around it. The version is settled first,
// then the counts, and only then are the tables filled, so a file refused for its version or
// counts leaves the caller's arrays untouched. False means that st already holds the report.
bool read_set_tables(int32_t unit, int32_t MMNST, int32_t NUMSTF, std::span<int32_t> SSZ,
                     std::span<int32_t> SZUBF, std::span<char> STELST, std::span<int32_t> STIST,
                     TextArraySpan STNM, std::span<char> STTP, int32_t MMNSS, int32_t& NUMSS,
                     std::span<int32_t> SSIOS, std::span<int32_t> SSMPST,
                     std::span<int32_t> SSLTSN, std::span<int32_t> SSBGSN, int64_t DSSMP,
                     int32_t NSSMP, std::span<int32_t> SSMP, int32_t& n_known, Status& st) {
  constexpr std::string_view kName = "KVRTB1";
  // The version of the file's set tables.
  int32_t version = 0;
  // A file without VRNO keeps version 0 and is therefore refused below just like one with a wrong
  // version.
  bool found = false;
  std::string work(4, ' ');
  PSFILS(unit, "VRNO", work, found, st);
  if (trace_failed(st, kName)) return false;
  if (found) {
    // The search has moved the file position, so the unit is stepped back before GETIMC reads the
    // same header.
    io::backspace(unit);
    std::string long_name(70, ' ');
    int32_t one[1] = {0};
    GETIMC(unit, "VRNO", one, 1, 1, 1, 1, long_name, st);
    if (trace_failed(st, kName)) return false;
    version = one[0];
  }
  if (version != 6) {
    QXTO1(R"(\n \%\% This BCV file cannot be used. It must have been\n%s)",
          "  written by a different release of QUORLAX.", 0, st);
    if (trace_failed(st, kName)) return false;
    QXTO(R"( Rerun this program and create new Equations/BCV files.\n)", st);
    if (trace_failed(st, kName)) return false;
    fail_traced("E-Not current BCV file", kName, st);
    return false;
  }

  // The file's counts: as many sets as the caller says, and at least as
  // many subsets as the model but no more than the table holds.
  int32_t nsets = 0, nsubsets = 0;
  if (!integer_amount(unit, "SSZ", nsets, kName, st) ||
      !integer_amount(unit, "SSIO", nsubsets, kName, st))
    return false;
  // The set count must match exactly, because KVNTB1's caller sized the request from it; subsets
  // may exceed the model's. With NUMSS 4 and MMNSS 20, a file with 4 to 20 subsets is accepted.
  if (nsets != NUMSTF || nsubsets < NUMSS || nsubsets > MMNSS) {
    fail_internal("E-NMSTF/NUMSSF problem", kName, st);
    return false;
  }
  // From here on NUMSS is the file's count, which the subset reads below depend on. It stays
  // changed even if one of them fails.
  NUMSS = nsubsets;

  if (NUMSTF > 0) {
    // The file's bounds go to SZUBF, not to the model's own bounds, so that KVSZUB can compare
    // them with the sizes before anything is replaced.
    if (!read_integers(unit, "SZUB", SZUBF, MMNST, NUMSTF, kName, st) ||
        !read_integers(unit, "SSZ", SSZ, MMNST, NUMSTF, kName, st) ||
        !read_integers(unit, "SIST", STIST, MMNST, NUMSTF, kName, st) ||
        !read_strings(unit, "STNM", STNM, MMNST, NUMSTF, kName, st) ||
        !read_strings(unit, "STTP", TextArraySpan(STTP.data(), STTP.size(), 1), MMNST, NUMSTF,
                      kName, st))
      return false;
  }
  // SSMS has one entry more than there are subsets, so it is read even when NUMSS is 0, while the
  // other subset arrays are then skipped.
  if (!read_integers(unit, "SSMP", SSMP, sat32(DSSMP), NSSMP, kName, st) ||
      !read_integers(unit, "SSIO", SSIOS, MMNSS, NUMSS, kName, st) ||
      !read_integers(unit, "SSMS", SSMPST, MMNSS + 1, NUMSS + 1, kName, st) ||
      !read_integers(unit, "SSLS", SSLTSN, MMNSS, NUMSS, kName, st) ||
      !read_integers(unit, "SSBS", SSBGSN, MMNSS, NUMSS, kName, st))
    return false;

  // Whose names are known.
  int64_t amount = 0;
  // ELST holds strings of one character, so the four-bytes-per-entry test of integer_amount does
  // not fit; the count is checked by requiring it to equal NUMSTF.
  HAHMD1(unit, "ELST", amount, st);
  if (trace_failed(st, kName)) return false;
  if (amount != NUMSTF) {
    fail_internal("E-N1/NUMSTF problem", kName, st);
    return false;
  }
  if (NUMSTF > 0) {
    int32_t count = 0, length = 0;
    std::string long_name(70, ' ');
    GETCVN(unit, "ELST", TextArraySpan(STELST.data(), STELST.size(), 1), MMNST, 1, count, length,
           long_name, st);
    if (trace_failed(st, kName)) return false;
    // The count actually delivered is tested as well, since the loop below reads STELST for all
    // NUMSTF sets.
    if (count != NUMSTF) {
      fail_internal("E-N1/NUMSTF problem", kName, st);
      return false;
    }
  }
  // Summed in 64 bits because many int32_t sizes can add up beyond that type. Sizes 3, 5 and 2,
  // with only the first and third marked 'k', give 5.
  int64_t known = 0;
  for (int32_t i = 0; i < NUMSTF; ++i) {
    if (STELST[static_cast<std::size_t>(i)] == 'k') known += SSZ[static_cast<std::size_t>(i)];
  }
  n_known = sat32(known);
  return true;
}

}  // namespace

// The three counts are outputs even when the file is refused as incompatible. If one header fails,
// the ones after it are not read.
void KVNTB1(int32_t unit, int32_t NUMST, int32_t NUMSS, int32_t& NUMSTF, int32_t& NUMSSF,
            int32_t& NSSMPF, Status& st) {
  constexpr std::string_view kName = "KVNTB1";
  if (!integer_amount(unit, "SSZ", NUMSTF, kName, st) ||
      !integer_amount(unit, "SSMP", NSSMPF, kName, st) ||
      !integer_amount(unit, "SSIO", NUMSSF, kName, st))
    return;
  // Extra sets or subsets in the file are accepted: a model with 5 sets can use a file with 7, but
  // not one with 4.
  if (NUMSTF >= NUMST && NUMSSF >= NUMSS) return;
  QXTO1(R"(\n The BCV file you are reading is not compatible %s.)", "the model Auxiliary files",
        0, st);
  if (trace_failed(st, kName)) return;
  // Both shortages are explained when both occur; the error itself is raised only after all the
  // messages.
  if (NUMST > NUMSTF) {
    QXTO2I(R"( The BCV file has %i sets but the model has %i.)", R"(\x)", NUMSTF, NUMST, st);
    if (trace_failed(st, kName)) return;
  }
  if (NUMSS > NUMSSF) {
    QXTO2I(R"( The BCV file has %i subsets but the model has %i.)", R"(\x)", NUMSSF, NUMSS, st);
    if (trace_failed(st, kName)) return;
  }
  QXTO1(R"(\n Rerun this, creating the Equations and BCV %s.\n)", "files from scratch", 0, st);
  if (trace_failed(st, kName)) return;
  fail_traced("E-Incompatible BCV file", kName, st);
}

void KVRTB1(int32_t unit, int32_t MMNST, int32_t NUMSTF, std::span<int32_t> SSZ,
            std::span<int32_t> SZUBF, std::span<char> STELST, std::span<int32_t> STIST,
            TextArraySpan STNM, std::span<char> STTP, int32_t MMNSS, int32_t& NUMSS,
            std::span<int32_t> SSIOS, std::span<int32_t> SSMPST, std::span<int32_t> SSLTSN,
            std::span<int32_t> SSBGSN, int64_t DSSMP, int32_t NSSMP, std::span<int32_t> SSMP,
            bool echo, int32_t& n_known, Status& st) {
  constexpr std::string_view kName = "KVRTB1";
  set_echo(false, kName, st);
  if (st.failed()) return;
  if (!read_set_tables(unit, MMNST, NUMSTF, SSZ, SZUBF, STELST, STIST, STNM, STTP, MMNSS, NUMSS,
                       SSIOS, SSMPST, SSLTSN, SSBGSN, DSSMP, NSSMP, SSMP, n_known, st))
    return;
  // Reached only after a complete read; with echo false this just sends "off" once more.
  set_echo(echo, kName, st);
}

void KVSZUB(char action, int32_t MMNST, int32_t& NUMST, int32_t NUMSTF,
            std::span<const int32_t> SSZ, std::span<int32_t> SZUB,
            std::span<const int32_t> SZUBF, Status& st) {
  constexpr std::string_view kName = "KVSZUB";
  // The file's sets must include all of the model's, since NUMST is raised to NUMSTF at the end
  // and never lowered.
  if (NUMSTF < NUMST) return fail_internal("E-NUMST,NUMSTF problem", kName, st);
  // The loops below index all three spans up to NUMSTF, so each is measured against it first. A
  // negative NUMSTF turns into a huge unsigned value and is refused here too.
  if (NUMSTF > MMNST || static_cast<std::size_t>(NUMSTF) > SSZ.size() ||
      static_cast<std::size_t>(NUMSTF) > SZUB.size() ||
      static_cast<std::size_t>(NUMSTF) > SZUBF.size())
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  // Every set is checked before any bound is written, so a refusal leaves SZUB and NUMST as they
  // were. A bound of 8 for a set of size 10 is refused; equal values pass.
  for (int32_t j = 0; j < NUMSTF; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (SZUBF[k] < SSZ[k]) return fail_internal("E-SZUBF/SSZ problem", kName, st);
  }
  int32_t from = 0;
  // With NUMST 3 and NUMSTF 5, 'o' writes only indices 3 and 4 and keeps the model's first three
  // bounds, while 'e' writes indices 0 to 4.
  if (action == 'o') {
    from = NUMST;
  } else if (action != 'e') {
    return fail_internal("E-Unexpected ACTION " + std::string(1, action), kName, st);
  }
  for (int32_t j = from; j < NUMSTF; ++j)
    SZUB[static_cast<std::size_t>(j)] = SSZ[static_cast<std::size_t>(j)];
  // Changed last, because the starting index for 'o' is taken from the old value.
  NUMST = NUMSTF;
}

void KVRTB2(int32_t unit, int32_t MMNST, int32_t NUMST, std::span<const int32_t> SSZ,
            std::span<int32_t> ELAD, std::span<char> STELST, int64_t MMEL, TextArraySpan STEL,
            bool echo, Status& st) {
  constexpr std::string_view kName = "KVRTB2";
  set_echo(false, kName, st);
  if (st.failed()) return;
  bool present = false;
  std::string work(4, ' ');
  // Tests for the names before RDSTE2 is called, so that their absence gets its own report.
  PSFILS(unit, "STEL", work, present, st);
  if (trace_failed(st, kName)) return;
  if (!present) return fail_traced("E-RDSTE2:Elements not on BCV file", kName, st);
  int32_t numst = NUMST, n_read = 0;
  bool elad_found = false, names_read = false;
  RDSTE2(unit, true, "ha", MMNST, "MMNST", numst, SSZ, ELAD, elad_found, names_read, STELST,
         sat32(MMEL), "MMEL", STEL, n_read, st);
  if (trace_failed(st, kName)) return;
  // RDSTE2 can return without an error and still not have read the names; that is reported like a
  // missing header, and the echo is not restored.
  if (!names_read) return fail_traced("E-RDSTE2:Elements not on BCV file", kName, st);
  set_echo(echo, kName, st);
}

}  // namespace morvick
