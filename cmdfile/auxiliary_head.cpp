// The head of the Auxiliary Statement file (KVRAXS) and the main
// program's acceptance of its generation flags.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "datafiles/header_records.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

// Reads the head of the statement file strictly in file order, turning each record into fields of
// the caller's head, then vets the result before it is used. The version comes first, then the
// sections BENF, ZXEN and BPNF, then the bounds on the counts, and last the copies for later
// phases. Each helper returns false once the status holds a failure, and the reader then returns
// at once, leaving the head partly filled. The flags are judged separately, from a head that has
// been read completely.
constexpr std::string_view kHeadReaderName = "KVRAXS";

// Reads the next record: its 4-character field, then the items.
bool read_fields(int32_t unit, std::span<const io::InBytes> items, Status& st) {
  char field[4];
  // Room for the leading field and seven items; the longest list passed in this code has five.
  std::array<io::InBytes, 8> all{};
  all[0] = io::bytes_into(field);
  std::size_t n = 1;
  for (const io::InBytes& item : items) {
    if (n == all.size()) break;
    all[n++] = item;
  }
  return read_ok(unit, io::read_record(unit, std::span<const io::InBytes>(all.data(), n)), kHeadReaderName,
                 st);
}
// Lets callers write the items in braces; the braced list lives until the call ends, so the span
// over it stays valid during the read.
bool read_fields(int32_t unit, std::initializer_list<io::InBytes> items, Status& st) {
  return read_fields(unit, std::span<const io::InBytes>(items.begin(), items.size()), st);
}

// Leaves the unit just after the marker record, so the next read_fields call gets the section's
// first record.
bool find_section(int32_t unit, std::string_view marker, Status& st) {
  std::string work(4, ' ');
  POSFIL(unit, marker, work, st);
  return !trace_failed(st, kHeadReaderName);
}

// A count that sizes a table: between 0 and the bytes of the table file,
// where every entry takes at least one byte.  Anything else is a damaged
// statement file.
// The file, not the program, is at fault: an own error naming the file.
bool possible(int32_t unit, std::string_view name, int32_t count, int64_t limit, Status& st) {
  // Both ends are allowed: with a table file of 5000 bytes, 0 and 5000 pass while -1 and 5001
  // fail.
  if (count >= 0 && count <= limit) return true;
  QXTO2(R"(\n \%\% Impossible count %t = %i on the Auxiliary Statement file.)", R"(\x)", name, "",
        count, 0, st);
  // If writing the message itself fails, that failure stands and the count error is not set over
  // it.
  if (trace_failed(st, kHeadReaderName)) return false;
  QXTUN(unit);
  fail_traced("E-Impossible count on Auxiliary Statement file", kHeadReaderName, st);
  return false;
}

}  // namespace

void KVRAXS(int32_t AXSUN, int32_t RQVNO, int32_t AXTUN, AuxiliaryHead& head,
            bool& complementarities, Status& st) {
  AuxiliaryHead& h = head;

  // 1. The version.
  std::string work(4, ' ');
  bool found = false;
  // Unlike find_section, this search reports a missing marker through found, so a file with no
  // version reaches the incompatibility message below.
  PSFILS(AXSUN, "XSVN", work, found, st);
  if (trace_failed(st, kHeadReaderName)) return;
  // Clears a value left from earlier use of the head, so the message shows 0 when the section is
  // missing.
  h.version = 0;
  if (found && !read_fields(AXSUN, {io::bytes_into(h.version)}, st)) return;
  // The match is exact: with 62 required, both 61 and 63 are refused.
  if (!found || h.version != RQVNO) {
    QXTO2I(R"( [RQVNO=%i but version number on AXS/ZXS file is %i.])", R"(\x)", RQVNO, h.version,
           st);
    if (trace_failed(st, kHeadReaderName)) return;
    QXTUN(AXSUN);  // which file it is
    QXTO2(R"(\n \%\% This AXS/ZXS file must have been written by %s.)",
          R"(\n   It is not compatible with the program you are %s.)",
          "a different version of KOVRA", "running", 0, 0, st);
    if (trace_failed(st, kHeadReaderName)) return;
    QXTO(R"(\n You need to rerun the current version of KOVRA first.)", st);
    if (trace_failed(st, kHeadReaderName)) return;
    return fail_traced("E-Incompatible Auxiliary files", kHeadReaderName, st);
  }

  // 2. The sections, record by record.
  if (!find_section(AXSUN, "BENF", st)) return;
  // The items must stay in record order, since nothing in the record names them.
  if (!read_fields(AXSUN,
                   {io::bytes_into(h.NCVC), io::bytes_into(h.DCVCSTN), io::bytes_into(h.NBVC),
                    io::bytes_into(h.DBVCSTN)},
                   st))
    return;
  if (!read_fields(AXSUN,
                   {io::bytes_into(h.NUMIG), io::bytes_into(h.DCSRIG), io::bytes_into(h.DCSMVC)},
                   st))
    return;
  if (!read_fields(AXSUN, {io::bytes_into(h.NUMIN)}, st)) return;
  if (!read_fields(AXSUN, {io::bytes_into(h.NUMFM)}, st)) return;
  if (!read_fields(AXSUN, {io::bytes_into(h.DEqOccInfo), io::bytes_into(h.DVcOccInfo)}, st))
    return;

  if (!find_section(AXSUN, "ZXEN", st)) return;
  if (!read_fields(AXSUN, {io::bytes_into(std::span(h.ZXEN))}, st)) return;

  if (!find_section(AXSUN, "BPNF", st)) return;
  // The file holds 4-byte logicals, so they are read as integers and converted one by one; a bool
  // need not have that size.
  std::array<int32_t, 17> flags{};
  if (!read_fields(AXSUN, {io::bytes_into(std::span(flags))}, st)) return;
  for (std::size_t k = 0; k < flags.size(); ++k) {
    QXCLOG(flags[k]);
    h.flags[k] = flags[k] != 0;
  }
  std::array<int32_t, 15> counts{};
  if (!read_fields(AXSUN, {io::bytes_into(std::span(counts))}, st)) return;
  // The position in this table decides which field gets which count: counts[0] goes to NUMCS,
  // counts[9] to NVCSTN and counts[14] to NUMCP.
  int32_t* const fields[15] = {&h.NUMCS, &h.NUMVC,  &h.NUMEQ,  &h.NUMFL,  &h.NUMST,
                               &h.NUMSS, &h.NUMRD,  &h.NUMWR,  &h.NUMDS,  &h.NVCSTN,
                               &h.DEQSTN, &h.DCSSTN, &h.NUMAS, &h.NUMTR, &h.NUMCP};
  for (std::size_t k = 0; k < counts.size(); ++k) *fields[k] = counts[k];
  if (!read_fields(AXSUN,
                   {io::bytes_into(h.equations_file), io::bytes_into(h.displays),
                    io::bytes_into(h.writes), io::bytes_into(h.uncondensed_equations),
                    io::bytes_into(h.unused)},
                   st))
    return;
  // Restores the full width before the read, whatever length the string had.
  h.information_file.assign(512, ' ');
  if (!read_fields(AXSUN, {io::bytes_into(h.information_file)}, st)) return;
  h.creation.assign(40, ' ');
  if (!read_fields(AXSUN, {io::bytes_into(h.creation)}, st)) return;

  // Every count that sizes a table must be possible before anything is
  // sized from it; so must the counts of DISPLAYs and WRITEs the run will
  // do.
  int64_t limit = 0;
  // Works on the other unit, so the position in the statement file is not disturbed.
  if (!table_file_bytes(AXTUN, limit, kHeadReaderName, st)) return;
  // The names are the ones printed in the error message and can differ from the field's, as CVCSTN
  // does for DCVCSTN. The first impossible count in this order is the one reported.
  const struct {
    std::string_view name;
    int32_t value;
  } sized[] = {{"NCVC", h.NCVC},         {"CVCSTN", h.DCVCSTN},       {"NBVC", h.NBVC},
               {"BVCSTN", h.DBVCSTN},    {"NUMIG", h.NUMIG},          {"CSRIG", h.DCSRIG},
               {"CSMVC", h.DCSMVC},      {"INNAM", h.NUMIN},          {"FMHasRAS", h.NUMFM},
               {"EqOccInfo", h.DEqOccInfo}, {"VcOccInfo", h.DVcOccInfo}, {"NUMCS", h.NUMCS},
               {"NUMVC", h.NUMVC},       {"NUMEQ", h.NUMEQ},          {"NUMFL", h.NUMFL},
               {"NUMST", h.NUMST},       {"NUMSS", h.NUMSS},          {"NUMRD", h.NUMRD},
               {"NUMWR", h.NUMWR},       {"NUMDS", h.NUMDS},          {"NVCSTN", h.NVCSTN},
               {"EQSTN", h.DEQSTN},      {"CSSTN", h.DCSSTN},         {"NUMAS", h.NUMAS},
               {"NUMTR", h.NUMTR},       {"NUMCP", h.NUMCP},          {"DISPLAYs", h.displays},
               {"WRITEs", h.writes}};
  for (const auto& c : sized)
    if (!possible(AXSUN, c.name, c.value, limit, st)) return;
  // Flag 8 says the model writes: then it has a WRITE or a transfer to do.
  if (h.flag(8) && h.writes == 0 && h.NUMTR == 0) {
    QXTOWE('t', 0, 'x',
           " %% The Auxiliary Statement file says the model writes, but counts no WRITE and no"
           " transfer.");
    QXTUN(AXSUN);
    return fail_traced("E-Auxiliary Statement file contradicts itself", kHeadReaderName, st);
  }

  // 3. The copies.
  h.model_displays = h.NUMDS;
  h.model_writes = h.NUMWR;
  h.model_transfers = h.NUMTR;
  h.model_statements = h.NUMIG;
  h.model_files = h.NUMFL;
  h.model_assertions = h.NUMAS;
  // Starts equal to the model's own number, but is kept apart from model_assertions.
  h.assertions_to_check = h.NUMAS;
  h.model_displays_done = h.flag(1);
  h.model_writes_done = h.flag(8);
  h.model_assertions_tested = h.flag(16);
  // Only ever cleared here: with NUMCP above 0 the caller's choice stands, and an earlier failure
  // returns before touching it.
  if (h.NUMCP == 0) complementarities = false;
}

bool table_file_bytes(int32_t AXTUN, int64_t& bytes, std::string_view routine, Status& st) {
  // Measuring starts from the beginning, so the bytes left are the size of the whole file.
  int32_t r = io::rewind(AXTUN);
  // Skipped when the rewind failed, so r keeps the first error for the report.
  if (r == 0) r = io::bytes_left(AXTUN, bytes);
  if (r == 0) return true;
  QXRERR(AXTUN, r, st);
  PERET(routine);
  return false;
}

HeadVerdict accept_head_flags(const AuxiliaryHead& head, bool preliminary_pass_wanted,
                              int32_t AXSUN, Status& st) {
  // The line, then the statement file named.
  const auto refuse = [&](std::string_view line, std::string_view status_text) {
    QXTOWE('t', 0, 'x', line);
    QXTUN(AXSUN);
    // Sets the text without adding a trace entry, which is left to the caller.
    st.set(status_text);
    return HeadVerdict::own_error;
  };
  // Must come before the general test, which also refuses flag 7 and would otherwise hide this
  // more exact message.
  if (head.flag(7) && preliminary_pass_wanted)
    return refuse(" %% The Auxiliary Statement file marks this program as generated for low"
                  " memory, which cannot make the preliminary pass.",
                  "E-LOWMEM and RUNTSS incompatible");
  // With flag 2 set, flags 4 and 14 must be set and 6, 9 and 13 clear; with flag 2 clear, those
  // five are not looked at and only flag 7 can refuse.
  const bool inconsistent =
      head.flag(7) || (head.flag(2) && (!head.flag(4) || !head.flag(14) || head.flag(6) ||
                                         head.flag(9) || head.flag(13)));
  if (inconsistent)
    return refuse(" %% The generation flags on the Auxiliary Statement file contradict each"
                  " other: the file is damaged.",
                  "E-Program flag inconsistency");
  return HeadVerdict::accepted;
}

}  // namespace morvick
