#include "statements/data_statement_records.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "runenv/file_io.h"

namespace morvick {

namespace {

constexpr std::string_view kTag = "    ";

int32_t logical(bool value) { return value ? 1 : 0; }

// The payload of the next record, at most `limit` bytes (the rest skipped).
int32_t read_payload(int32_t unit, std::vector<std::byte>& payload, std::size_t limit) {
  payload.assign(limit, std::byte{0});
  int64_t length = 0;
  std::size_t take = 0;
  io::InBytes item;
  auto more = [&](int64_t n) {
    take = static_cast<std::size_t>(std::min<int64_t>(n, static_cast<int64_t>(limit)));
    item = io::InBytes(payload.data(), take);
    return std::span<const io::InBytes>(&item, 1);
  };
  const int32_t r = io::read_record_then(unit, {}, more, &length);
  payload.resize(take);
  return r;
}

// Reads fields one after the other from a payload; past its end every
// field reads as zero or blank and `short_record` is set.
class Fields {
 public:
  explicit Fields(const std::vector<std::byte>& p) : p_(p) {}
  int32_t integer() {
    int32_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  bool flag() { return integer() != 0; }
  char letter() {
    char c = ' ';
    take(&c, 1);
    return c;
  }
  void text(std::string& t) {
    for (char& c : t) c = letter();
  }
  bool short_record() const { return short_; }

 private:
  void take(void* out, std::size_t n) {
    if (at_ + n > p_.size()) {
      short_ = true;
      return;
    }
    std::memcpy(out, p_.data() + at_, n);
    at_ += n;
  }
  const std::vector<std::byte>& p_;
  std::size_t at_ = 0;
  bool short_ = false;
};

}  // namespace

int32_t write_data_statement(int32_t unit, const DataStatementRecords& d) {
  const char actp = d.ACTP;
  if (int32_t r = io::write_record(unit, {io::bytes_of(kTag), io::bytes_of(d.IGTYPE),
                                          io::bytes_of(d.statement)}))
    return r;
  if (d.IGTYPE == "wm") {
    if (int32_t r = io::write_record(
            unit, {io::bytes_of(kTag), io::bytes_of(d.map_form), io::bytes_of(d.map_object),
                   io::bytes_of(d.map_name), io::bytes_of(d.domain), io::bytes_of(d.codomain),
                   io::bytes_of(d.map_long_name_length)}))
      return r;
  }
  const std::span<const int32_t> sets(d.sets.data(), static_cast<std::size_t>(d.NARG));
  const int32_t CSOW = logical(d.CSOW), UPDMOD = logical(d.UPDMOD),
                variable = logical(d.variable), file_flag = logical(d.file_flag);
  if (int32_t r = io::write_record(
          unit, {io::bytes_of(kTag), io::bytes_of(actp), io::bytes_of(d.object),
                 io::bytes_of(d.NARG), io::bytes_of(sets), io::bytes_of(d.FLNO),
                 io::bytes_of(d.NWFLNO), io::bytes_of(d.form), io::bytes_of(d.header),
                 io::bytes_of(d.header2), io::bytes_of(d.long_name_length),
                 io::bytes_of(d.CSTP), io::bytes_of(CSOW), io::bytes_of(d.name),
                 io::bytes_of(UPDMOD), io::bytes_of(d.first_read), io::bytes_of(d.TXOO),
                 io::bytes_of(d.separator), io::bytes_of(d.READNO), io::bytes_of(d.CSIUFM),
                 io::bytes_of(d.label), io::bytes_of(d.postsim), io::bytes_of(variable),
                 io::bytes_of(d.if_header_exists)}))
    return r;
  if (d.IGTYPE == "wr" || d.IGTYPE == "wm") {
    if (int32_t r = io::write_record(unit, {io::bytes_of(kTag), io::bytes_of(d.long_name)}))
      return r;
  }
  const std::span<const int32_t> ieint(d.IEINT.data(), sets.size());
  if (actp == 'c') {
    return io::write_record(unit,
                            {io::bytes_of(kTag), io::bytes_of(ieint), io::bytes_of(file_flag)});
  }
  if (actp == 'S') {
    const int32_t m = static_cast<int32_t>(d.maps.size());
    return io::write_record(
        unit, {io::bytes_of(kTag), io::bytes_of(ieint),
               io::bytes_of(std::span<const int32_t>(d.data_sets.data(), sets.size())),
               io::bytes_of(std::span<const int32_t>(d.NSSMAP.data(), sets.size())),
               io::bytes_of(m), io::bytes_of(std::span<const int32_t>(d.maps)),
               io::bytes_of(file_flag)});
  }
  return 0;
}

int32_t read_data_statement(int32_t unit, DataStatementRecords& d) {
  d = DataStatementRecords{};
  std::vector<std::byte> payload;
  std::string tag(4, ' ');
  if (int32_t r = read_payload(unit, payload, 16)) return r;
  {
    Fields f(payload);
    f.text(tag);
    f.text(d.IGTYPE);
    d.statement = f.integer();
    if (f.short_record()) return kBadDataStatement;
  }
  if (d.IGTYPE == "wm") {
    if (int32_t r = read_payload(unit, payload, 64)) return r;
    Fields f(payload);
    f.text(tag);
    d.map_form = f.letter();
    d.map_object = f.integer();
    f.text(d.map_name);
    d.domain = f.integer();
    d.codomain = f.integer();
    d.map_long_name_length = f.integer();
    if (f.short_record()) return kBadDataStatement;
  }
  if (int32_t r = read_payload(unit, payload, 512)) return r;
  {
    Fields f(payload);
    f.text(tag);
    d.ACTP = f.letter();
    d.object = f.integer();
    d.NARG = f.integer();
    if (d.NARG < 0 || d.NARG > 7) return kBadDataStatement;
    for (int32_t k = 0; k < d.NARG; ++k) d.sets[static_cast<std::size_t>(k)] = f.integer();
    d.FLNO = f.integer();
    d.NWFLNO = f.integer();
    d.form = f.letter();
    f.text(d.header);
    f.text(d.header2);
    d.long_name_length = f.integer();
    d.CSTP = f.letter();
    d.CSOW = f.flag();
    f.text(d.name);
    d.UPDMOD = f.flag();
    d.first_read = f.letter();
    f.text(d.TXOO);
    d.separator = f.letter();
    d.READNO = f.integer();
    d.CSIUFM = f.letter();
    f.text(d.label);
    d.postsim = f.letter();
    d.variable = f.flag();
    d.if_header_exists = f.letter();
    if (f.short_record()) return kBadDataStatement;
    if (d.ACTP != 's' && d.ACTP != 'c' && d.ACTP != 'S') return kBadDataStatement;
  }
  if (d.IGTYPE == "wr" || d.IGTYPE == "wm") {
    if (d.long_name_length < 0 || d.long_name_length > 70) return kBadDataStatement;
    if (int32_t r = read_payload(unit, payload, 74)) return r;
    Fields f(payload);
    f.text(tag);
    d.long_name.assign(static_cast<std::size_t>(d.long_name_length), ' ');
    f.text(d.long_name);
    if (f.short_record()) return kBadDataStatement;
  }
  if (d.ACTP == 's') return 0;
  if (int32_t r = read_payload(unit, payload, 512)) return r;
  Fields f(payload);
  f.text(tag);
  for (int32_t k = 0; k < d.NARG; ++k) d.IEINT[static_cast<std::size_t>(k)] = f.integer();
  if (d.ACTP == 'S') {
    for (int32_t k = 0; k < d.NARG; ++k) d.data_sets[static_cast<std::size_t>(k)] = f.integer();
    for (int32_t k = 0; k < d.NARG; ++k) d.NSSMAP[static_cast<std::size_t>(k)] = f.integer();
    const int32_t m = f.integer();
    if (m < 0 || m > kMaxSubsetMaps) return kBadDataStatement;
    d.maps.resize(static_cast<std::size_t>(m));
    for (int32_t& v : d.maps) v = f.integer();
  } else {
    d.data_sets = d.sets;
  }
  d.file_flag = f.flag();
  if (f.short_record()) return kBadDataStatement;
  return 0;
}

}  // namespace morvick
