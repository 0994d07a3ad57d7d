// Array descriptions, version 1 and version 2: writer, reader and the
// queries built on the reader.
#include "datafiles/array_descriptions.h"

#include <algorithm>
#include <array>
#include <limits>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/record_checks.h"
#include "datafiles/size_texts.h"
#include "datafiles/skip_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The reader's buffers for a version-2 header and long name have these sizes. name_lengths refuses
// greater lengths before those records are read, and WRITER2HA7 refuses to write them.
constexpr int32_t kMaxHeader = 40;
constexpr int32_t kMaxLongName = 1024;

// The first n characters of text, blank padded to n.
std::string field(std::string_view text, std::size_t n) { return fixed(text, n); }

// The message of a long header met where only 4 characters are supported.
void refuse_long_header(std::string_view header, int32_t version, Status& st) {
  std::string quoted = "\"";
  quoted += sig(header);
  quoted += "\"";
  std::string first = R"(\n \%\% Sorry. Header as long as )";
  first += R"(%t not supported here.\n%t)";
  QXTOG('t', 0, first, R"(\n    which supports Version %i header arrays.)", R"(\x)", quoted,
        "  You need a more recent version of this software", " ", version, 0, 0.0f, 0.0f, st);
  // If the message could not be written, that failure stays in st and the status below is not set.
  if (st.failed()) return;
  st.set("E-Header too long for this software version");
}

}  // namespace

// Gives info the values of a version-1 description. The reader sets them right after the first
// record, and a version-2 description replaces them only when its last record has been read. With
// records_beyond_first 0, the backspacing counts below come out right for version 1 too.
void QXBAS1_INITHAEXTRAINFO(HaExtraInfo& info) {
  info.header_length = 4;
  info.long_name_length = 70;
  info.set_name_length = 12;
  info.coefficient_name_length = 12;
  info.element_name_length = 12;
  info.version = 1;
  info.long_header.assign(40, ' ');
  info.final_integer = -1;
  info.records_beyond_first = 0;
  info.sets_known = false;
  info.element_blocks = 0;
  info.element_names = 0;
}

// ---- Writing --------------------------------------------------------------

namespace {

constexpr std::string_view kWriteR2 = "WriteR2HA7";

// Why a description cannot be written in version 1 (empty when it can).
std::string_view version1_refusal(int32_t lh, int32_t ll, int32_t set_name_length,
                                  int32_t element_name_length) {
  // The first limit exceeded gives the reason, which choose_version puts into its message. The
  // limits are the widths of the version-1 records: 4 characters for the header and 70 for the
  // long name.
  if (lh > 4) return "header is too long";
  if (ll > 70) return "long name is too long";
  if (set_name_length > 12) return "one set name is too long";
  if (element_name_length > 12) return "one set element name is too long";
  return {};
}

// The version written: 2 when version 1 cannot hold the description or
// when version 2 is always written; refused when version 2 may not be
// written.
bool choose_version(std::string_view refusal, int32_t& version, Status& st) {
  // The choice letter decides: 'a' takes version 2 for every description, 'y' takes it only when
  // version 1 cannot hold the description, and 'n' refuses in that case. A 6-character header is
  // thus written in version 2 under 'y' and fails under 'n', while a 4-character one with short
  // names is version 1 under both.
  const char choice = qxbas1().write_ha_v2;
  if (!refusal.empty()) {
    if (choice == 'n') {
      QXTO1(R"(\%\% Cannot write this header since %t.)", refusal, 0, st);
      if (trace_failed(st, kWriteR2)) return false;
      st.set("E-Cannot write version 2 header here");
      PERET(kWriteR2);
      return false;
    }
    version = 2;
  } else if (choice == 'a') {
    version = 2;
  } else if (choice == 'y' || choice == 'n') {
    version = 1;
  } else {
    std::string text = "E-Unexpected value of WriteHAV2Char: ";
    text += choice;
    fail_internal(text, kWriteR2, st);
    return false;
  }
  return true;
}

bool refuse_description(std::string_view text, Status& st) {
  st.set(text);
  PERET(kWriteR2);
  return false;
}

// Writes one record of the description.
bool put_record(int32_t unit, std::initializer_list<io::OutBytes> items, Status& st) {
  // One call makes one record. The reader backspaces by counting records, so items that belong
  // together must not be spread over several calls.
  const int32_t r = io::write_record(unit, items);
  if (r == 0) return true;
  QXWERR(unit, r, st);
  PERET(kWriteR2);
  return false;
}

// What the records D2 to D9 of a version-2 description hold.
struct Version2Records {
  // The views and sizes point into the caller's arguments and buffers, so a value of this type may
  // only be used while those live.
  int32_t lh, ll;  // the lengths of the header and the long name
  int32_t set_name_length, element_name_length, coefficient_name_length;
  int32_t element_blocks, element_names;
  std::string_view header, type2, storage4;
  int32_t ndim;
  std::span<const int32_t> sizes;
  std::string_view long_name;
  int32_t final_integer;
};

// Writes seven records, D2 to D4 and D6 to D9, in the order in which DescriptionReader::version2
// reads them. The && chain stops at the first record that fails, with the status and trace already
// set by put_record. A change of order, item or count here must be made in the reader too.
bool write_version2_records(int32_t unit, const Version2Records& d, Status& st) {
  // five and two are the counts of integers that follow them in D2 and D3; the reader refuses
  // smaller ones. zero in D4 is the number of further records after it, none here.
  const int32_t one = 1, two = 2, five = 5, zero = 0;
  const int32_t known = 1;
  return put_record(unit,
                    {io::bytes_of(kBlanks4), io::bytes_of(five), io::bytes_of(d.lh),
                     io::bytes_of(d.ll), io::bytes_of(d.set_name_length),
                     io::bytes_of(d.element_name_length), io::bytes_of(d.coefficient_name_length)},
                    st) &&
         put_record(unit,
                    {io::bytes_of(kBlanks4), io::bytes_of(known), io::bytes_of(two),
                     io::bytes_of(d.element_blocks), io::bytes_of(d.element_names)},
                    st) &&
         put_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(zero), io::bytes_of(one)}, st) &&
         put_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(d.header)}, st) &&
         put_record(unit,
                    {io::bytes_of(kBlanks4), io::bytes_of(d.type2), io::bytes_of(d.storage4),
                     io::bytes_of(d.ndim), io::bytes_of(d.sizes)},
                    st) &&
         put_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(d.long_name)}, st) &&
         put_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(d.final_integer)}, st);
}

}  // namespace

void WRITER2HA7(int32_t unit, std::string_view header, std::string_view type,
                std::string_view storage, std::string_view long_name, int32_t ndim,
                std::span<const int32_t, 7> sizes, int32_t element_blocks,
                int32_t element_names, int32_t set_name_length, int32_t element_name_length,
                int32_t coefficient_name_length, int32_t& version, Status& st) {
  if (ndim != 2 && ndim != 7) return fail_internal("E-Unexpected NumDimToWrite", kWriteR2, st);
  const int32_t lh = KRSLL(header);
  const int32_t ll = KRSLL(long_name);
  // version is settled first, because the limits and the record layout below depend on it.
  if (!choose_version(version1_refusal(lh, ll, set_name_length, element_name_length), version,
                      st))
    return;
  // Only the version-2 limits can still be exceeded here: version 1 is chosen only when
  // version1_refusal found nothing too long.
  if (lh > (version == 1 ? 4 : kMaxHeader)) {
    refuse_description("E-Header too long", st);
    return;
  }
  if (ll > (version == 1 ? 70 : kMaxLongName)) {
    refuse_description("E-LongName too long", st);
    return;
  }
  // The first record holds just these 4 characters, so they must not all be blank, even when a
  // long header has letters further on: four blanks followed by ABCD is refused.
  const std::string head4 = field(header, 4);
  if (all_blank(std::string_view(head4).substr(0, static_cast<std::size_t>(std::min(lh, 4))))) {
    refuse_description("E-First 4 characters in header are blank", st);
    return;
  }
  const std::string type2 = field(type, 2);
  const std::string storage4 = field(storage, 4);
  // The integer of the last version-2 record, chosen by type. It is worked out before the first
  // write, so that a type without one leaves the file untouched.
  int32_t final_integer = 0;
  if (version == 2) {
    if (type2 == "2R" || type2 == "RL" || type2 == "RE" || type2 == "2I") {
      final_integer = 4;
    } else if (type2 == "1C") {
      final_integer = 1;
    } else {
      return fail_internal("E-Unexpected DataType: " + type2, kWriteR2, st);
    }
  }

  const std::span<const int32_t> own_sizes = sizes.first(static_cast<std::size_t>(ndim));
  // All checks on the description stand above this line; from here on a failure leaves the records
  // already written on the file.
  if (!put_record(unit, {io::bytes_of(head4)}, st)) return;
  if (version == 1) {
    put_record(unit,
               {io::bytes_of(kBlanks4), io::bytes_of(type2), io::bytes_of(storage4),
                io::bytes_of(field(long_name, 70)), io::bytes_of(ndim), io::bytes_of(own_sizes)},
               st);
    return;
  }
  // A version-2 description starts with a record in the version-1 layout whose type is "02".
  // RDR2HAV2 reads this record the same way for both versions and learns the version from the
  // type, so it must keep that layout, with one dimension of size 2. The real type, dimensions and
  // full long name follow in D7 and D8.
  const int32_t one = 1, two = 2;
  if (!put_record(unit,
                  {io::bytes_of(kBlanks4), io::bytes_of("02"), io::bytes_of(storage4),
                   io::bytes_of(field(long_name, 70)), io::bytes_of(one), io::bytes_of(two)},
                  st))
    return;
  // Header and long name are cut to lh and ll, the lengths written in D2, because the reader takes
  // just that many characters from D6 and D8.
  write_version2_records(
      unit,
      {lh, ll, set_name_length, element_name_length, coefficient_name_length, element_blocks,
       element_names, header.substr(0, static_cast<std::size_t>(lh)), type2, storage4, ndim,
       own_sizes, long_name.substr(0, static_cast<std::size_t>(ll)), final_integer},
      st);
}

void WRITER2HAM(int32_t unit, std::string_view header, std::string_view type,
                std::string_view storage, std::string_view long_name, int32_t rows,
                int32_t columns, int32_t& version, Status& st) {
  // Only the first two sizes are written, since ndim is 2; the ones merely fill the array. The
  // name lengths of 12 fit version 1, so only a long header or long name can make version 2
  // necessary here.
  const Extents7 sizes{rows, columns, 1, 1, 1, 1, 1};
  WRITER2HA7(unit, header, type, storage, long_name, 2, sizes, 0, 0, 12, 12, 12, version, st);
  if (trace_failed(st, "WriteR2HAM")) return;
}

// ---- Reading --------------------------------------------------------------

void ISHAV1DTYPE(std::string_view type, bool& answer, Status&) {
  // Only the first two characters count; a shorter text matches none of the types.
  const std::string_view t = type.substr(0, std::min<std::size_t>(type.size(), 2));
  answer = t == "2R" || t == "2I" || t == "1C" || t == "RL" || t == "RE";
}

void ISDUMMYHAV2DTYPE(std::string_view type, bool& answer, int32_t& version, Status& st) {
  // Judges the form alone: "02" gives true and version 2, while "2R" gives false and leaves
  // version at -1099. Whether the version can be read is decided later, in
  // DescriptionReader::version2.
  answer = type.size() == 2 && QXISDG(type[0]) && QXISDG(type[1]);
  version = -1099;
  if (!answer) return;
  QXCHTI(type, version, st);
  if (trace_failed(st, "IsDummyHAV2DTY")) return;
}

void RDR2HAV2(int32_t unit, std::string& type, std::string& storage, int32_t most_sizes,
              int32_t& ndim, std::span<int32_t> sizes, std::string& long_name,
              std::string_view expected_header, bool long_allowed, bool backspace,
              bool& is_version2, HaExtraInfo& info, Status& st) {
  // Without a header_read, a message about a damaged file names the expected header or, when that
  // is blank, the one header_read_on gives for the unit.
  RDR2HAV2(unit, "", type, storage, most_sizes, ndim, sizes, long_name, expected_header,
           long_allowed, backspace, is_version2, info, st);
}

namespace {

constexpr std::string_view kRdr2 = "RDR2HAV2";

// The reader of one array description, version 1 or 2: the first record,
// then for version 2 the records D2 to D9, then the checks on what was
// read.  Each step returns false once the call must end (the status set,
// the trace written).
class DescriptionReader {
 public:
  // Keeps views of the headers and sizes and a reference to the status, so the object must not
  // outlive the call that makes it.
  DescriptionReader(int32_t unit, std::string_view header_read, std::string_view expected_header,
                    std::span<int32_t> sizes, int32_t most_sizes, Status& st)
      : unit_(unit),
        header_read_(header_read),
        expected_header_(expected_header),
        expecting_(!all_blank(expected_header)),
        sizes_(sizes),
        most_sizes_(most_sizes),
        st_(st) {}

  // What the description gives.
  struct Read {
    // These are the caller's own variables and the records are read straight into them. After a
    // failure they may hold values of a half-read description and must not be used.
    std::string& type;
    std::string& storage;
    int32_t& ndim;
    std::string& long_name;
    bool long_allowed;
    bool backspace;
    bool& is_version2;
    HaExtraInfo& info;
  };

  // The first record is read as version 1 whatever the file holds. A version-1 type is then
  // complete, a two-digit type sends control to version2 for the remaining records, and any other
  // type falls through to description_holds, which refuses it. Both versions end in the same
  // checks and the same optional backspace.
  void run(const Read& r) {
    // The lengths of these strings decide how many bytes the record read puts into them, so they
    // must be 2 and 4 before anything is read.
    if (r.type.size() != 2) return fail("E-UNEXPECTED DATA TYPE LENGTH");
    if (r.storage.size() != 4) return fail("E-UNEXPECTED STORAGE METHOD LENGTH");
    // Sizes are read into the first most_sizes_ places of sizes_, so the span must have at least
    // that many.
    if (most_sizes_ < 0 || static_cast<std::size_t>(most_sizes_) > sizes_.size())
      return fail_in("E-Sizes array shorter than its dimension");
    // Takes the field at its width in the record, whatever the length of the caller's string.
    std::string long70(70, ' ');
    if (!read({io::bytes_into(lead_), io::bytes_into(r.type), io::bytes_into(r.storage),
               io::bytes_into(long70), io::bytes_into(r.ndim)},
              &r.ndim))
      return;
    QXBAS1_INITHAEXTRAINFO(r.info);
    r.is_version2 = false;
    bool v1 = false;
    ISHAV1DTYPE(r.type, v1, st_);
    bool dummy = false;
    int32_t version = -1099;
    if (!v1) {
      ISDUMMYHAV2DTYPE(r.type, dummy, version, st_);
      if (failed()) return;
    }
    if (v1) {
      fassign(r.long_name, long70);
    } else if (dummy && !version2(r, version)) {
      return;
    }
    // For version 2, record D7 has by now replaced the type "02", the storage, ndim and the sizes
    // of the first record, so the checks see the real array.
    if (!description_holds(r)) return;
    if (r.backspace) {
      // The first record and those beyond it: 1 for version 1, 8 for version 2 without extra
      // records. The file then stands where it stood before the call, just after the header's
      // record.
      QXBSP(unit_, r.info.records_beyond_first + 1, st_);
      if (failed()) return;
    }
  }

 private:
  // Every failure: the header line (when one is expected) before the trace.
  void trace() {
    header_line();
    PERET(kRdr2);
  }
  void header_line() {
    if (!expecting_) return;
    // A status of its own, because st_ already holds the failure being reported and must keep it
    // even if this line cannot be written.
    Status mine;
    QXTO1(R"(\n Error when header is: %t)", expected_header_, 0, mine);
  }
  void fail(std::string_view text) {
    st_.set(text);
    trace();
  }
  void fail_in(std::string_view text) {
    st_.set(text);
    QXPGER(0);
    header_line();
    PERETM(kRdr2, st_);
  }
  // For calls that set st_ themselves: on a failure it adds the header line and the trace, so the
  // caller need only return.
  bool failed() {
    if (!st_.failed()) return false;
    trace();
    return true;
  }
  // A value read from the file that no file of this kind holds: the file
  // and header are named, the run ends as an own error.
  bool fail_file(std::string_view text) {
    write_damaged_line(unit_, header_named());
    return fail_named(text);
  }
  // A version this program does not read yet: a newer program's file, or
  // a damaged one; either way the file and header are named.
  bool fail_too_recent(int32_t version) {
    write_data_file_line(unit_, header_named(),
                         "is of Header Array version " + std::to_string(version) +
                             ", more recent than this program reads.");
    return fail_named("E-Too recent HA version");
  }
  bool fail_named(std::string_view text) {
    st_.set(text);
    header_line();
    PERETM(kRdr2, st_);
    return false;
  }
  // The expected header comes first, then the one the caller says it has read, and last what can
  // be learned from the unit.
  std::string header_named() const {
    return expecting_              ? std::string(expected_header_)
           : !header_read_.empty() ? std::string(header_read_)
                                   : header_read_on(unit_);
  }
  // A coded check on a value read from the file.
  bool holds(bool ok, std::string_view code) {
    if (ok) return true;
    // DCDEV puts the text for the code into a separate status; fail_file then names the file and
    // sets that text in st_.
    Status coded;
    DCDEV(code, coded);
    return fail_file(coded.significant());
  }

  // Reads a record of head items followed by `n` sizes (n read first).
  bool read(std::initializer_list<io::InBytes> head, const int32_t* n) {
    // Lives outside the lambda because the span that more returns points at it and is used after
    // more has returned.
    io::InBytes further;
    auto more = [&](int64_t) {
      if (n == nullptr) return std::span<const io::InBytes>();
      // n comes from the same record and is not yet checked. If it says 50 with room for 7, only 7
      // sizes are read and description_holds refuses the 50 afterwards; without the clamp, first()
      // would run past sizes_.
      const int32_t k = std::clamp(*n, 0, most_sizes_);
      further = io::bytes_into(sizes_.first(static_cast<std::size_t>(k)));
      return std::span<const io::InBytes>(&further, 1);
    };
    return read_then(head, more);
  }
  // Reads a record of head items, then those more() gives once the head
  // is read.
  template <class More>
  bool read_then(std::initializer_list<io::InBytes> head, More& more) {
    const int32_t r = io::read_record_then(unit_, head, more);
    if (r == 0) return true;
    report_read_failure(unit_, r, st_);
    trace();
    return false;
  }

  // The records of a version-2 description.
  bool version2(const Read& r, int32_t version) {
    // Version 1 is known by its data type and never by digits, so "00" or "01" here means a
    // damaged file. Above 2, the file is reported as more recent than the program.
    if (version < 2) return fail_file("E-Unexpected HA version");
    if (version > 2) return fail_too_recent(version);
    std::array<int32_t, 5> lengths{};
    std::array<int32_t, 2> counts{};
    int32_t known = 0, nx = 0;
    // These two records go first: they give the lengths needed for D6 and D8, already checked
    // against the buffers.
    if (!name_lengths(lengths) || !known_counts(known, counts)) return false;
    // D4 and the NX records that follow it.
    if (!read({io::bytes_into(lead_), io::bytes_into(nx)}, nullptr)) return false;
    // Of each of these records only the leading blanks are taken, which moves the file past it. A
    // zero or negative nx skips none.
    for (int32_t k = 0; k < nx; ++k) {
      if (!read({io::bytes_into(lead_)}, nullptr)) return false;
    }
    std::string long_header(kMaxHeader, ' ');
    if (!header_and_shape(r, version, lengths[0], long_header)) return false;
    // D8: the long name.
    const int32_t ll = lengths[1];
    // Blank to its full length, so what lies beyond the ll characters read stays blank. A negative
    // ll reads no characters; cast without the max, it would become a huge length.
    std::string long1024(kMaxLongName, ' ');
    if (!read({io::bytes_into(lead_),
               io::InBytes(reinterpret_cast<std::byte*>(long1024.data()),
                           static_cast<std::size_t>(std::max(ll, 0)))},
              nullptr))
      return false;
    fassign(r.long_name, long1024);
    // D9: the final integer.
    int32_t final_integer = 0;
    if (!read({io::bytes_into(lead_), io::bytes_into(final_integer)}, nullptr)) return false;
    // info is filled only after the last record, so a failure on the way leaves the version-1
    // values in it.
    HaExtraInfo& info = r.info;
    info.header_length = lengths[0];
    info.long_name_length = ll;
    info.set_name_length = lengths[2];
    info.element_name_length = lengths[3];
    info.coefficient_name_length = lengths[4];
    info.version = 2;
    info.long_header = long_header;
    info.final_integer = final_integer;
    // The seven fixed records D2, D3, D4 and D6 to D9, plus the nx that follow D4: with nx 2 it is
    // 9. Callers backspace by this count, so it must match the reads above.
    info.records_beyond_first = std::max(nx, 0) + 7;
    info.sets_known = known != 0;
    info.element_blocks = counts[0];
    info.element_names = counts[1];
    r.is_version2 = true;
    return true;
  }

  // D2: NINT and the name lengths.
  bool name_lengths(std::array<int32_t, 5>& lengths) {
    int32_t nint = 0;
    io::InBytes further;
    auto more = [&](int64_t) {
      // Never more than the five places of lengths: with nint 7 the first five are read and the
      // others ignored, with nint 3 only three are read and the description is refused below.
      further = io::bytes_into(
          std::span(lengths).first(static_cast<std::size_t>(std::clamp(nint, 0, 5))));
      return std::span<const io::InBytes>(&further, 1);
    };
    if (!read_then({io::bytes_into(lead_), io::bytes_into(nint)}, more)) return false;
    if (nint < 5) return fail_file("E-NINT too small [1]");
    // These two limits keep the reads of D6 and D8 inside their 40- and 1024-character buffers.
    if (lengths[0] > kMaxHeader) return fail_file("E-MaxLenHeadHAFile is too small");
    if (lengths[1] > kMaxLongName) return fail_file("E-MaxLenLongNameHAFile is too small");
    return true;
  }

  // D3: sets and elements known, NINT2 and the two counts.
  bool known_counts(int32_t& known, std::array<int32_t, 2>& counts) {
    int32_t nint2 = 0;
    io::InBytes further;
    auto more = [&](int64_t) {
      // The counts are read only when the record says it has them. Otherwise an empty item is read
      // and the test of nint2 below refuses the description.
      further = nint2 >= 2 ? io::bytes_into(std::span(counts)) : io::InBytes{};
      return std::span<const io::InBytes>(&further, 1);
    };
    if (!read_then({io::bytes_into(lead_), io::bytes_into(known), io::bytes_into(nint2)}, more))
      return false;
    // So sets_known is true for every version-2 description that is read to its end.
    if (known == 0) return fail_file("E-Expect KnowNumSetAndElt to be true");
    if (nint2 < 2) return fail_file("E-NINT too small [2]");
    return true;
  }

  // D6: the long header (lh characters), checked; D7: type, storage and
  // sizes.
  bool header_and_shape(const Read& r, int32_t version, int32_t lh, std::string& long_header) {
    if (!read({io::bytes_into(lead_),
               io::InBytes(reinterpret_cast<std::byte*>(long_header.data()),
                           static_cast<std::size_t>(std::max(lh, 0)))},
              nullptr))
      return false;
    // A caller that has not allowed long headers can still read version 2, provided the header has
    // at most 4 characters.
    if (!r.long_allowed && KRSLL(long_header) > 4) {
      refuse_long_header(long_header, version, st_);
      trace();
      return false;
    }
    // Long headers can agree in the 4 characters of the header's own record, as ABCDE and ABCDF
    // do, so the full one from D6 is compared with the expected one.
    if (expecting_ && !same_header(expected_header_, long_header))
      return fail_file("E-ThisHeader/ActualHeader problem");
    // Overwrites the type, storage, ndim and sizes that the first record had put into the same
    // variables.
    return read({io::bytes_into(lead_), io::bytes_into(r.type), io::bytes_into(r.storage),
                 io::bytes_into(r.ndim)},
                &r.ndim);
  }

  // Checks on what was read.
  bool description_holds(const Read& r) {
    // ndim is checked before the sizes are looked at: it must lie in 1 to most_sizes_, the number
    // of sizes that can have been read.
    if (!holds(1 <= r.ndim, "E 3 105")) return false;
    if (!holds(r.ndim <= most_sizes_, "E 3 110")) return false;
    if (!holds(std::string_view(lead_, 4) == kBlanks4, "E 3 120")) return false;
    if (r.type == "1C" || r.type == "2I" || r.type == "2R") {
      const bool strings = r.type == "1C";
      if (r.storage != "FULL") return fail_file("E-UNEXPECTED STORAGE METHOD");
      // The && keeps the order: sizes_[0] and sizes_[1] are looked at only once ndim is known to
      // be 2. There may be no rows at all, but the second size of character data must be at least
      // 1: 0 by 12 holds for "1C", 0 by 0 only for the other two types.
      return holds(r.ndim == 2, strings ? "E 3 230" : "E 3 330") &&
             holds(0 <= sizes_[0], strings ? "E 3 240" : "E 3 340") &&
             holds((strings ? 1 : 0) <= sizes_[1], strings ? "E 3 250" : "E 3 350");
    }
    // These types may have any number of dimensions from 1 to most_sizes_, and may be stored as
    // "SPSE" as well as "FULL".
    if (r.type == "RL" || r.type == "RE") {
      if (r.storage != "FULL" && r.storage != "SPSE")
        return fail_file("E-UNEXPECTED STORAGE METHOD");
      return true;
    }
    return fail_file("E-UNEXPECTED DATA TYPE: " + r.type);
  }

  const int32_t unit_;
  const std::string_view header_read_;
  const std::string_view expected_header_;
  const bool expecting_;  // a header is expected (not all blank)
  const std::span<int32_t> sizes_;
  const int32_t most_sizes_;
  Status& st_;
  char lead_[4];  // the blanks that start every record
};

}  // namespace

void RDR2HAV2(int32_t unit, std::string_view header_read, std::string& type, std::string& storage,
              int32_t most_sizes, int32_t& ndim, std::span<int32_t> sizes, std::string& long_name,
              std::string_view expected_header, bool long_allowed, bool backspace,
              bool& is_version2, HaExtraInfo& info, Status& st) {
  DescriptionReader(unit, header_read, expected_header, sizes, most_sizes, st)
      .run({type, storage, ndim, long_name, long_allowed, backspace, is_version2, info});
}

// For callers that need no version-2 details. It expects no particular header, refuses one longer
// than 4 characters and leaves the file after the description.
void RDR2HA(int32_t unit, std::string& type, std::string& storage, int32_t most_sizes,
            int32_t& ndim, std::span<int32_t> sizes, std::string& long_name, Status& st) {
  bool version2 = false;
  HaExtraInfo info;
  RDR2HAV2(unit, type, storage, most_sizes, ndim, sizes, long_name, "", false, false, version2,
           info, st);
  if (trace_failed(st, "RDR2HA")) return;
}

// ---- Queries --------------------------------------------------------------

void HAHMD7(int32_t unit, std::string_view header, bool search, bool backspace, bool check_type,
            char expected_letter, char& letter, int32_t& ndim, std::span<int32_t, 7> sizes,
            int64_t& amount, Status& st) {
  constexpr std::string_view kName = "HAHMD7";
  // With search, a missing header is a failure, unlike in FNDARR. Without it, the file must
  // already stand just after the header's record, since the description is read from where the
  // file is.
  if (search) {
    bool found = false;
    PS4BFS(unit, header, found, st);
    if (trace_failed(st, kName)) return;
    if (!found) {
      QXTO1(R"(\n There is no header '%s' on the file.)", header, 0, st);
      if (trace_failed(st, kName)) return;
      QXTUN(unit);
      st.set("E-HEADER NOT FOUND");
      PERET(kName);
      return;
    }
  }
  std::string type(2, ' '), storage(4, ' '), long_name(70, ' ');
  bool version2 = false;
  HaExtraInfo info;
  // Long headers are allowed by the size of the header argument, trailing blanks included: a
  // caller must pass at least 40 characters to accept one.
  RDR2HAV2(unit, type, storage, 7, ndim, sizes, long_name, header, header.size() >= 40, false,
           version2, info, st);
  if (trace_failed(st, kName)) return;
  if (type == "1C") {
    letter = 'c';
    if (ndim != 2)
      return fail_damaged(unit, header, "E-Expect NSUM=2 for character data", kName, st);
    // Character data counts its strings, not its characters: 10 strings of length 12 give 10.
    // Other types count all elements, so 2 by 3 by 4 gives 24.
    amount = sizes[0];
  } else {
    letter = type == "2I" ? 'i' : 'r';
    int64_t product = 1;
    for (int32_t i = 0; i < ndim; ++i) {
      // A product too large for int64_t is held at the greatest value instead of overflowing; a
      // later size of 0 still brings it to 0.
      if (__builtin_mul_overflow(product, int64_t{sizes[static_cast<std::size_t>(i)]}, &product))
        product = std::numeric_limits<int64_t>::max();
    }
    amount = product;
  }
  // Callers get seven usable sizes whatever ndim is, as the dimensions the array does not have
  // count as 1.
  for (int32_t i = std::max(ndim, 0); i < 7; ++i) sizes[static_cast<std::size_t>(i)] = 1;
  if (backspace) {
    // One record more than RDR2HAV2's own backspace, for the header's record: 2 for version 1, 9
    // for version 2 without extra records.
    QXBSP(unit, info.records_beyond_first + 2, st);
    if (trace_failed(st, kName)) return;
  }
  // Done last, so the file has already been moved back when the types differ. QXCDT only writes
  // the message for a difference; the status that makes it a failure is set here.
  if (check_type) {
    bool same = false;
    QXCDT(expected_letter, letter, same, st);
    if (trace_failed(st, kName)) return;
    if (!same) {
      st.set("E-Unexpected data type");
      PERET(kName);
    }
  }
}

// The description is returned on failure too, so st must be looked at before it is used.
ArrayDescription describe_array(int32_t unit, std::string_view header, Status& st) {
  ArrayDescription a;
  HAHMD7(unit, header, /*search=*/true, /*backspace=*/true, /*check_type=*/false,
         /*expected_letter=*/' ', a.letter, a.ndim, a.sizes, a.amount, st);
  return a;
}

void HAHMD1(int32_t unit, std::string_view header, int64_t& amount, Status& st) {
  char letter = ' ';
  int32_t ndim = 0;
  Extents7 sizes{};
  // The letter 'r' has no effect, as the type check is off.
  HAHMD7(unit, header, true, true, false, 'r', letter, ndim, sizes, amount, st);
  if (trace_failed(st, "HAHMD1")) return;
}

// For a file that stands just after a header's record. It is left before that record, ready for
// the header to be read again.
void HAHMD0(int32_t unit, int64_t& amount, Status& st) {
  char letter = ' ';
  int32_t ndim = 0;
  Extents7 sizes{};
  // The header was found by a search that allows long headers; so does the
  // description read here.
  const std::string blank(40, ' ');
  // The blank header serves twice: being blank, it is not compared with the header on the file,
  // and its 40 characters allow a long one.
  HAHMD7(unit, blank, false, true, false, 'r', letter, ndim, sizes, amount, st);
  if (trace_failed(st, "HAHMD0")) return;
}

// Finds a two-dimensional array and leaves the file just before its description. A header that is
// not on the file is no failure: found is false and the status stays unset.
void FNDARR(int32_t unit, std::string_view header, std::string& type, int32_t& size1,
            int32_t& size2, std::string& long_name, bool& found, Status& st) {
  constexpr std::string_view kName = "FNDARR";
  found = false;
  if (all_blank(header)) {
    st.set("E-HEADER CANNOT BE ALL BLANKS");
    PERET(kName);
    return;
  }
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, kName)) return;
  if (!found) return;
  std::string read_type(2, ' '), storage(4, ' ');
  Extents7 sizes{};
  int32_t ndim = 0;
  bool version2 = false;
  HaExtraInfo info;
  RDR2HAV2(unit, read_type, storage, 7, ndim, sizes, long_name, header, header.size() >= 40,
           false, version2, info, st);
  if (trace_failed(st, kName)) return;
  // Sets found back to false, since the search had already made it true, so an array that cannot
  // be used is not reported as found.
  const auto fail = [&](std::string_view text) {
    found = false;
    st.set(text);
    PERET(kName);
  };
  // "RL" and "RE" pass the reader but are refused here, because the result has room for only two
  // sizes.
  if (read_type != "2I" && read_type != "2R" && read_type != "1C")
    return fail("E-UNEXPECTED DATA TYPE");
  if (storage != "FULL") return fail("E-UNEXPECTED STORAGE METHOD");
  if (sizes[0] < 0 || sizes[1] < (read_type == "1C" ? 1 : 0))
    return fail("E-UNEXPECTED SIZE OF DATA");
  // type and the two sizes are given only when all checks have passed; long_name was already
  // filled by the reader.
  fassign(type, read_type);
  size1 = sizes[0];
  size2 = sizes[1];
  // Back over the description but not the header's record, so that the caller can read the
  // description again without another search.
  QXBSP(unit, info.records_beyond_first + 1, st);
  if (trace_failed(st, kName)) return;
}

void RHMDV2(int32_t unit, std::string_view read_style, std::string_view header, bool report,
            bool& found, int64_t& amount, Status& st) {
  constexpr std::string_view kName = "RHMDV2";
  found = false;
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, kName)) return;
  if (!found) {
    // -1 tells a missing header from an array with amount 0. It is a failure only when report is
    // set.
    amount = -1;
    if (report) {
      QXTO1(R"(\n Header "%t" not found.)", header, 0, st);
      if (trace_failed(st, kName)) return;
      fail_internal("E-Header not found", kName, st);
    }
    return;
  }
  // The two styles leave the file in different places: "ha" goes back before the header's record,
  // while "4b" stays past the records it has read.
  if (read_style == "ha") {
    HAHMD0(unit, amount, st);
  } else if (read_style == "4b") {
    int32_t n = 0;
    RHMD1(unit, true, n, st);
    amount = n;
  } else {
    std::string text = "E-Unexpected ReadStyle:";
    text += read_style;
    return fail_internal(text, kName, st);
  }
  if (trace_failed(st, kName)) return;
}

void RHMD1(int32_t unit, bool blanks, int32_t& amount, Status& st) {
  RHMD1V2(unit, blanks, false, amount, st);
  if (trace_failed(st, "RHMD1")) return;
}

// Reads a first record of nsum and amount, led by 4 blanks when blanks is set. That setting must
// agree with how the record was written, or the integers come from the wrong bytes.
void RHMD1V2(int32_t unit, bool blanks, bool backspace, int32_t& amount, Status& st) {
  constexpr std::string_view kName = "RHMD1V2";
  char lead[4];
  int32_t nsum = 0;
  const int32_t r =
      blanks ? io::read_record(unit, {io::bytes_into(lead), io::bytes_into(nsum),
                                      io::bytes_into(amount)})
             : io::read_record(unit, {io::bytes_into(nsum), io::bytes_into(amount)});
  if (r != 0) {
    report_read_failure(unit, r, st);
    PERET(kName);
    return;
  }
  // Returns to the start of the one record read; nothing after it has been touched, so nsum does
  // not matter here.
  if (backspace) {
    QXBSP(unit, 1, st);
    if (trace_failed(st, kName)) return;
    return;
  }
  // With nsum below 2 there is nothing more to pass over and the file already stands after the
  // data.
  if (nsum < 2) return;
  if (blanks) {
    std::string work(4, ' ');
    SKARB(unit, 1, kBlanks4, work, st);
  } else {
    SKAR(unit, 1, st);
  }
  if (trace_failed(st, kName)) return;
}

// ---- Checks ---------------------------------------------------------------

namespace {

std::string_view type_word(char letter) {
  switch (letter) {
    case 'r': return "real";
    case 'i': return "integer";
    // Reached only for 'c', as QXCDT refuses unknown letters first.
    default: return "character";
  }
}

bool known_letter(char c) { return c == 'r' || c == 'i' || c == 'c'; }

}  // namespace

// A difference is not a failure: the message is written, same stays false and the status is left
// unset, for the caller to decide. Only a letter other than r, i or c is an internal error.
void QXCDT(char expected, char found_letter, bool& same, Status& st) {
  same = false;
  if (!known_letter(expected)) return fail_internal("E-Unexpected EXTP", "QXCDT", st);
  if (!known_letter(found_letter)) return fail_internal("E-Unexpected NEWTPE", "QXCDT", st);
  if (expected == found_letter) {
    same = true;
    return;
  }
  QXTO2(R"( \nExpected %t data but found %t data on the file.)", R"(\x)", type_word(expected),
        type_word(found_letter), 0, 0, st);
  if (trace_failed(st, "QXCDT")) return;
}

void QXCHMD(std::span<const int32_t, 7> expected, int32_t ndim, std::span<int32_t, 7> found,
            bool& match, bool& exact, Status& st) {
  QXCHMD2(expected, ndim, found, match, exact, "data", st);
  if (trace_failed(st, "QXCHMD")) return;
}

// exact means that all seven sizes agree; match means that they agree once sizes of 1 are left
// out, order kept. Expected 3 by 1 by 4 against found 3 by 4 is a match but not exact, while 4 by
// 3 is neither. No match writes two lines but sets no failure, so callers must look at match.
void QXCHMD2(std::span<const int32_t, 7> expected, int32_t ndim, std::span<int32_t, 7> found,
             bool& match, bool& exact, std::string_view word, Status& st) {
  constexpr std::string_view kName = "QXCHMD2";
  const int32_t n = std::clamp(ndim, 0, 7);
  // Changes the caller's array: the places beyond ndim become 1, so that all seven can be
  // compared.
  for (int32_t i = n; i < 7; ++i) found[static_cast<std::size_t>(i)] = 1;
  exact = std::equal(expected.begin(), expected.end(), found.begin());
  match = exact;
  if (exact) return;
  Extents7 want{}, got{};
  int32_t nwant = 0, ngot = 0;
  for (int32_t i = 0; i < 7; ++i)
    if (expected[static_cast<std::size_t>(i)] > 1) want[nwant++] = expected[static_cast<std::size_t>(i)];
  for (int32_t i = 0; i < n; ++i)
    if (found[static_cast<std::size_t>(i)] > 1) got[ngot++] = found[static_cast<std::size_t>(i)];
  // The counts are compared first, so the second test only meets places that were filled in both
  // lists.
  match = nwant == ngot && std::equal(want.begin(), want.begin() + nwant, got.begin());
  if (match) return;

  std::string want_text(100, ' '), got_text(100, ' ');
  int32_t want_used = 0, got_used = 0;
  // The expected size is shown without its sizes of 1, so 3 by 1 by 4 appears with two dimensions;
  // the found one is shown with all its n dimensions, as on the file.
  for (int32_t i = nwant; i < 7; ++i) want[static_cast<std::size_t>(i)] = 1;
  QXCXSZ(nwant, want, want_text, want_used, st);
  if (trace_failed(st, kName)) return;
  Extents7 found_copy{};
  std::copy(found.begin(), found.end(), found_copy.begin());
  QXCXSZ(n, found_copy, got_text, got_used, st);
  if (trace_failed(st, kName)) return;
  QXTO2(R"(\n Expecting %t of size %s but found)", R"(\x)", word,
        std::string_view(want_text).substr(0, static_cast<std::size_t>(want_used)), 0, 0, st);
  if (trace_failed(st, kName)) return;
  QXTO2(R"(     %t of size %s on the file.)", R"(\x)", word,
        std::string_view(got_text).substr(0, static_cast<std::size_t>(got_used)), 0, 0, st);
  if (trace_failed(st, kName)) return;
}

}  // namespace morvick
