/*
 * Writes one data statement to a file as a run of tagged records and reads such a run back into a
 * DataStatementRecords. Both directions keep one order: the head, a mapping record for type "wm",
 * the main record, a long name for writes, and an argument record for ACTP 'c' or 'S'. Nothing in
 * the records names their fields, so a change to the writer's order or widths needs the same
 * change in the reader. Reading loads each record whole into a Record, takes the fields off by
 * position and checks at the end that none was missing.
 */
#include "statements/data_statement_records.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "tables/statement_file.h"

namespace morvick {

DataStatementRecords::DataStatementRecords() = default;
DataStatementRecords::~DataStatementRecords() = default;
DataStatementRecords::DataStatementRecords(const DataStatementRecords&) = default;
DataStatementRecords& DataStatementRecords::operator=(const DataStatementRecords&) = default;
DataStatementRecords::DataStatementRecords(DataStatementRecords&&) noexcept = default;
DataStatementRecords& DataStatementRecords::operator=(DataStatementRecords&&) noexcept = default;

namespace {

// Reports and traces carry the name of the executor, whose reading this is.
constexpr std::string_view kTag = "    ";
// No record of a data statement is longer than this; more is not read.
constexpr std::size_t kLongestRecord = 4096;

int32_t logical(bool value) { return value ? 1 : 0; }

// The payload of one record and a reading position in it.
class Record {
 public:
  // Reads the next record of unit (at most kLongestRecord bytes of it).
  bool read(int32_t unit, Status& st) {
    // The short_ mark is not cleared here, so each record needs a fresh Record, as the readers
    // below use.
    unit_ = unit;
    pos_ = 0;
    int64_t length = 0;
    // The length is asked for first because it sizes the buffer. If that fails, a one-byte read is
    // tried so that the usual reading routine can report the error; when it reports none, the
    // failure is reported here. Either way the answer is false.
    if (io::peek_record_length(unit, length) != 0 || length < 0) {
      char none[1];
      read_statement_record(unit, {io::bytes_into(none)}, nullptr, kDataStatementName, st);
      if (!st.failed()) report_record_read_failure(unit, 2012, kDataStatementName, st);
      return false;
    }
    bytes_.assign(static_cast<std::size_t>(std::min<int64_t>(length, kLongestRecord)), ' ');
    return read_statement_record(unit, {io::bytes_into(bytes_)}, nullptr, kDataStatementName, st);
  }
  bool has(std::size_t n) const { return pos_ + n <= bytes_.size(); }
  // Puts four bytes together lowest first, whatever the byte order of the machine: 2C 01 00 00
  // gives 300. The bits are then copied into a signed value, so FF FF FF FF gives -1.
  int32_t integer() {
    int32_t v = 0;
    if (!has(4)) return fail();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    std::memcpy(&v, &u, 4);
    pos_ += 4;
    return v;
  }
  bool logical() { return integer() != 0; }
  char letter() {
    if (!has(1)) return static_cast<char>(fail());
    return bytes_[pos_++];
  }
  // On a short record the target keeps its old text; otherwise it is replaced whole and is exactly
  // n characters long.
  void text(std::string& into, std::size_t n) {
    if (!has(n)) {
      fail();
      return;
    }
    into.assign(bytes_, pos_, n);
    pos_ += n;
  }
  // A record shorter than its fields is a read error.
  bool intact(Status& st) const {
    if (!short_) return true;
    report_record_read_failure(unit_, 2012, kDataStatementName, st);
    return false;
  }

 private:
  // Moves the position to the end, so every later field of one byte or more fails too and yields
  // zero. Callers can therefore take a row of fields unchecked and ask intact() once, but must ask
  // it before a value steers further reading.
  int32_t fail() {
    short_ = true;
    pos_ = bytes_.size();
    return 0;
  }
  std::string bytes_;
  std::size_t pos_ = 0;
  int32_t unit_ = 0;
  bool short_ = false;
};

bool is_write(std::string_view IGTYPE) { return IGTYPE == "wr" || IGTYPE == "wm"; }

}  // namespace

void fail_statement_damaged(int32_t unit, int32_t number, std::string_view status_text,
                            Status& st) {
  fail_statement_damaged(unit, number, status_text, kDataStatementName, st);
}

// With NARG 9 in statement 12 the line reads " [Statement 12: NARG is 9.]" and the failure text is
// "E-Unexpected NARG". If writing the line itself fails, that failure's status is kept.
bool record_field_ok(int32_t unit, int32_t number, bool ok, std::string_view field, int32_t value,
                     Status& st) {
  if (ok) return true;
  QXTOG('t', 0, R"( [Statement %i: %t is %i.])", R"(\x)", R"(\x)", field, "", "", number, value,
        0.0f, 0.0f, st);
  if (trace_failed(st, kDataStatementName)) return false;
  fail_statement_damaged(unit, number, "E-Unexpected " + std::string(field), st);
  return false;
}

// Pads or cuts the type to the two characters the reader takes. A non-zero result makes
// write_data_statement stop.
int32_t write_data_statement_head(int32_t unit, std::string_view IGTYPE, int32_t number) {
  const std::string type = (std::string(IGTYPE) + "  ").substr(0, 2);
  return io::write_record(unit, {io::bytes_of(kTag), io::bytes_of(type), io::bytes_of(number)});
}

// Returns the first non-zero result of a record write, or 0. Records written before a failure stay
// in the file.
int32_t write_data_statement(int32_t unit, const DataStatementRecords& d) {
  if (int32_t r = write_data_statement_head(unit, d.IGTYPE, d.number)) return r;
  if (d.IGTYPE == "wm") {
    if (int32_t r = io::write_record(
            unit, {io::bytes_of(kTag), io::bytes_of(d.mapping_form),
                   io::bytes_of(d.mapping_object), io::bytes_of(d.mapping_name),
                   io::bytes_of(d.domain), io::bytes_of(d.codomain),
                   io::bytes_of(d.mapping_long_name_length)}))
      return r;
  }
  // The clamp bounds only how many array elements are written; NARG goes out as it stands, and the
  // reader refuses it outside 0 to 7.
  const std::size_t n = static_cast<std::size_t>(std::clamp(d.NARG, 0, 7));
  const std::span<const int32_t> sets(d.sets.data(), n);
  const int32_t CSOW = logical(d.CSOW), UPDMOD = logical(d.UPDMOD),
                variable = logical(d.variable), file_flag = logical(d.file_flag);
  // NARG precedes the sets because the reader needs it to know how many follow. The reader takes
  // 154 bytes plus 4 per argument, 162 for two arguments. The texts are not padded here, so they
  // must already have its widths, such as 4 for HEADER and 80 for label.
  if (int32_t r = io::write_record(
          unit, {io::bytes_of(kTag), io::bytes_of(d.ACTP), io::bytes_of(d.object),
                 io::bytes_of(d.NARG), io::bytes_of(sets), io::bytes_of(d.FLNO),
                 io::bytes_of(d.NWFLNO), io::bytes_of(d.record_form), io::bytes_of(d.HEADER),
                 io::bytes_of(d.updated_header), io::bytes_of(d.long_name_length),
                 io::bytes_of(d.CSTP), io::bytes_of(CSOW), io::bytes_of(d.CVNAME),
                 io::bytes_of(UPDMOD), io::bytes_of(d.first_read), io::bytes_of(d.TXOO),
                 io::bytes_of(d.separator), io::bytes_of(d.READNO), io::bytes_of(d.CSIUFM),
                 io::bytes_of(d.label), io::bytes_of(d.postsim), io::bytes_of(variable),
                 io::bytes_of(d.if_header_exists)}))
    return r;
  if (is_write(d.IGTYPE)) {
    // Written even when the length is 0, since the reader expects this record for every write. A
    // name shorter than its stated length is filled with blanks.
    std::string text = d.long_name.substr(0, static_cast<std::size_t>(
                                                 std::clamp(d.long_name_length, 0, 70)));
    text.resize(static_cast<std::size_t>(std::max(d.long_name_length, 0)), ' ');
    if (int32_t r = io::write_record(unit, {io::bytes_of(kTag), io::bytes_of(text)})) return r;
  }
  const std::span<const int32_t> ieint(d.IEINT.data(), n);
  if (d.ACTP == 'c') {
    return io::write_record(unit,
                            {io::bytes_of(kTag), io::bytes_of(ieint), io::bytes_of(file_flag)});
  }
  if (d.ACTP == 'S') {
    const int32_t m = static_cast<int32_t>(d.entries_read.size());
    return io::write_record(
        unit, {io::bytes_of(kTag), io::bytes_of(ieint),
               io::bytes_of(std::span<const int32_t>(d.data_sets.data(), n)),
               io::bytes_of(std::span<const int32_t>(d.NSSMAP.data(), n)), io::bytes_of(m),
               io::bytes_of(std::span<const int32_t>(d.entries_read)), io::bytes_of(file_flag)});
  }
  return 0;
}

namespace {

// The statement record, and the mapping record of a write of a set
// mapping.
bool read_head_records(int32_t unit, DataStatementRecords& d, Status& st) {
  std::string tag(4, ' ');
  Record r;
  if (!r.read(unit, st)) return false;
  r.text(tag, 4);
  r.text(d.IGTYPE, 2);
  d.number = r.integer();
  if (!r.intact(st)) return false;
  if (d.IGTYPE == "wm") {
    Record m;
    if (!m.read(unit, st)) return false;
    m.text(tag, 4);
    d.mapping_form = m.letter();
    d.mapping_object = m.integer();
    m.text(d.mapping_name, 12);
    d.domain = m.integer();
    d.codomain = m.integer();
    // A mapping record that ends before this length is accepted, and the field keeps its default.
    if (m.has(4)) d.mapping_long_name_length = m.integer();
    if (!m.intact(st)) return false;
  }
  if (d.IGTYPE != "rd" && d.IGTYPE != "ds" && !is_write(d.IGTYPE)) {
    fail_statement_damaged(unit, d.number, "E-Unexpected IGTYPE:" + d.IGTYPE, st);
    return false;
  }
  return true;
}

// The main record: the object, its argument sets, the file and header,
// the object's properties and the statement's qualifiers.
bool read_main_record(int32_t unit, DataStatementRecords& d, Status& st) {
  std::string tag(4, ' ');
  Record o;
  if (!o.read(unit, st)) return false;
  o.text(tag, 4);
  d.ACTP = o.letter();
  d.object = o.integer();
  d.NARG = o.integer();
  // Checked before NARG is judged, because a missing NARG reads as 0 and would pass the range
  // test. The range test in turn must precede the loop that fills the argument slots.
  if (!o.intact(st)) return false;
  if (!record_field_ok(unit, d.number, d.NARG >= 0 && d.NARG <= 7, "NARG", d.NARG, st)) return false;
  for (int32_t k = 1; k <= d.NARG; ++k) d.sets[at(k)] = o.integer();
  d.FLNO = o.integer();
  d.NWFLNO = o.integer();
  d.record_form = o.letter();
  o.text(d.HEADER, 4);
  o.text(d.updated_header, 4);
  d.long_name_length = o.integer();
  d.CSTP = o.letter();
  d.CSOW = o.logical();
  o.text(d.CVNAME, 15);
  d.UPDMOD = o.logical();
  d.first_read = o.letter();
  o.text(d.TXOO, 3);
  d.separator = o.letter();
  d.READNO = o.integer();
  d.CSIUFM = o.letter();
  o.text(d.label, 80);
  d.postsim = o.letter();
  d.variable = o.logical();
  d.if_header_exists = o.letter();
  return o.intact(st);
}

// A write's long name.
bool read_long_name(int32_t unit, DataStatementRecords& d, Status& st) {
  // The length comes from the main record. A negative one would become a huge count in the
  // conversion to size_t below.
  if (!record_field_ok(unit, d.number, d.long_name_length >= 0 && d.long_name_length <= 70,
                       "long-name length", d.long_name_length, st))
    return false;
  std::string tag(4, ' ');
  Record l;
  if (!l.read(unit, st)) return false;
  l.text(tag, 4);
  std::string text;
  l.text(text, static_cast<std::size_t>(d.long_name_length));
  if (!l.intact(st)) return false;
  // Overwrites only the front: a length of 12 replaces the first 12 characters and leaves the rest
  // of the default text.
  d.long_name.replace(0, text.size(), text);
  return true;
}

// How the arguments are addressed: for complexity "S" the elements, data
// sets, subset-map levels and map entries; for "c" the elements; for "s"
// nothing beyond the argument sets.
bool read_argument_records(int32_t unit, DataStatementRecords& d, Status& st) {
  std::string tag(4, ' ');
  if (d.ACTP == 'S') {
    Record a;
    if (!a.read(unit, st)) return false;
    a.text(tag, 4);
    for (int32_t k = 1; k <= d.NARG; ++k) d.IEINT[at(k)] = a.integer();
    for (int32_t k = 1; k <= d.NARG; ++k) d.data_sets[at(k)] = a.integer();
    for (int32_t k = 1; k <= d.NARG; ++k) d.NSSMAP[at(k)] = a.integer();
    // With two arguments the count sits at offset 28, after the tag and six integers. Both limits
    // are tested before the resize, which a negative count would turn into an enormous request.
    const int32_t n = a.integer();
    if (!a.intact(st)) return false;
    if (n > kMaxSubsetMaps) {
      fail_statement_damaged(unit, d.number, "E-MXMPSK too small", st);
      return false;
    }
    if (!record_field_ok(unit, d.number, n >= 0, "number of map entries", n, st)) return false;
    d.entries_read.resize(static_cast<std::size_t>(n));
    for (int32_t& e : d.entries_read) e = a.integer();
    d.file_flag = a.logical();
    return a.intact(st);
  }
  if (d.ACTP != 's' && d.ACTP != 'c') {
    fail_statement_damaged(unit, d.number, "E-Unexpected ACTP", st);
    return false;
  }
  // These forms record no data sets of their own, so the argument sets serve. For 's' no record
  // follows, and reading one would consume the next statement's head.
  d.data_sets = d.sets;
  if (d.ACTP == 's') return true;
  Record e;
  if (!e.read(unit, st)) return false;
  e.text(tag, 4);
  for (int32_t k = 1; k <= d.NARG; ++k) d.IEINT[at(k)] = e.integer();
  d.file_flag = e.logical();
  return e.intact(st);
}

}  // namespace

// The reset keeps fields that this statement's records lack from holding the previous statement's
// values. After a failure d may be partly filled.
bool read_data_statement(int32_t unit, DataStatementRecords& d, Status& st) {
  d = DataStatementRecords{};
  if (!read_head_records(unit, d, st) || !read_main_record(unit, d, st)) return false;
  if (is_write(d.IGTYPE) && !read_long_name(unit, d, st)) return false;
  return read_argument_records(unit, d, st);
}

}  // namespace morvick
