// Test-side writer of the SET and SUBSET statement records of the auxiliary
// statement file, in the fixed-marker layout (each record framed by its 4-byte little-endian
// length), written without the program's own record layer so that the
// readers are checked against an independent writer.
//
//   test::RecordFile f;
//   f.marker("SET1", "st").set(test::SetRecord{.N1 = 3, .name = "COM", .size = 4});
//   f.marker("SS01", "ss").ordinary(test::OrdinarySubsetRecord{.SSNO = 1, ...});
//   f.save(path);
//   int32_t unit = test::open_records(path);   // unformatted, for reading
//   ...
//   test::close_records(unit);
#ifndef MORVICK_TOOLS_RECORDS_STATEMENT_RECORDS_H
#define MORVICK_TOOLS_RECORDS_STATEMENT_RECORDS_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/status.h"
#include "runenv/units.h"

namespace morvick::test {

// A text field of the given width: cut or blank padded.
inline void put_text(std::string& out, std::string_view text, std::size_t width) {
  const std::size_t n = text.size() < width ? text.size() : width;
  out.append(text.substr(0, n));
  out.append(width - n, ' ');
}
// A 32-bit little-endian integer.
inline void put_int(std::string& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

// The ST record of a SET statement, 75 bytes.
struct SetRecord {
  std::string tag = "STRC";
  int32_t N1 = 1;           // set number
  std::string name;         // set name (12)
  int32_t size = 0;         // fixed size, or most names allowed
  char TYPE = 'n';          // "n" or "i" (intertemporal)
  char SZST = 'f';          // "f" fixed, "c" coefficient, "e" names found
  char ELST = 'f';          // where the names come from
  int32_t file = 0;         // logical file of the names
  std::string header;       // header of the names (4)
  int32_t start = 0;        // intertemporal start; ranked: the set ranked
  int32_t IEIN = 0;         // intertemporal end; ranked: what it is ranked by
  int32_t SZCN = 0;         // coefficient giving the size
  int32_t ISCN = 0;         // coefficient added to the start
  int32_t IECN = 0;         // coefficient added to the end
  std::string ISTEM;        // intertemporal stem; ranked: "d" or "u" (6)
  char SETCND = ' ';        // " ", "=", "r", "p", "e"
  int32_t first_set = 0;
  int32_t second_set = 0;
  bool ISCOMP = false;      // selected by a condition
  char postsim = 'n';
};

// The data record of an ordinary SUBSET statement, 50 bytes.
struct OrdinarySubsetRecord {
  std::string tag = "SSRC";
  int32_t SSNO = 1;
  int32_t small = 0;
  int32_t big = 0;
  char source = 'e';        // "e" names, "n" numbers on a file, "f" nothing
  int32_t file = 0;
  std::string header;       // (4)
  std::string small_name;   // (12)
  std::string big_name;     // (12)
  char postsim = 'n';
};

// The data record of an intertemporal SUBSET statement, 42 bytes.
struct IntertemporalSubsetRecord {
  std::string tag = "SSRC";
  int32_t SSNO = 1;
  int32_t small = 0;
  int32_t big = 0;
  char element_kind = 'i';  // "i" numbered, "f" or "=" named
  std::string small_name;   // (12)
  std::string big_name;     // (12)
  char postsim = 'n';
};

// The data record of a SUBSET statement declared as a complement, 41 + 4 x
// NSSMAP bytes.  NSSMAP is the chain's length unless nssmap_override says
// otherwise (a damaged record).
struct ComplementSubsetRecord {
  std::string tag = "SSRC";
  int32_t I1 = 0;           // the set the complement is taken in
  int32_t I2 = 0;           // the set left out
  std::vector<int32_t> chain;  // declarations from I2 up to I1
  std::string small_name;   // (12)
  std::string big_name;     // (12)
  char postsim = 'n';
  bool override_nssmap = false;
  int32_t nssmap_override = 0;
};

inline std::string payload(const SetRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_int(p, r.N1);
  put_text(p, r.name, 12);
  put_int(p, r.size);
  p.push_back(r.TYPE);
  p.push_back(r.SZST);
  p.push_back(r.ELST);
  put_int(p, r.file);
  put_text(p, r.header, 4);
  put_int(p, r.start);
  put_int(p, r.IEIN);
  put_int(p, r.SZCN);
  put_int(p, r.ISCN);
  put_int(p, r.IECN);
  put_text(p, r.ISTEM, 6);
  p.push_back(r.SETCND);
  put_int(p, r.first_set);
  put_int(p, r.second_set);
  put_int(p, r.ISCOMP ? 1 : 0);
  p.push_back(r.postsim);
  return p;
}

inline std::string payload(const OrdinarySubsetRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_int(p, r.SSNO);
  put_int(p, r.small);
  put_int(p, r.big);
  p.push_back(r.source);
  put_int(p, r.file);
  put_text(p, r.header, 4);
  put_text(p, r.small_name, 12);
  put_text(p, r.big_name, 12);
  p.push_back(r.postsim);
  return p;
}

inline std::string payload(const IntertemporalSubsetRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_int(p, r.SSNO);
  put_int(p, r.small);
  put_int(p, r.big);
  p.push_back(r.element_kind);
  put_text(p, r.small_name, 12);
  put_text(p, r.big_name, 12);
  p.push_back(r.postsim);
  return p;
}

inline std::string payload(const ComplementSubsetRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_int(p, r.I1);
  put_int(p, r.I2);
  put_int(p, r.override_nssmap ? r.nssmap_override : static_cast<int32_t>(r.chain.size()));
  for (int32_t d : r.chain) put_int(p, d);
  put_text(p, r.small_name, 12);
  put_text(p, r.big_name, 12);
  p.push_back(r.postsim);
  return p;
}

// A sequence of records built in memory and saved as a file.
class RecordFile {
 public:
  // One record with the given payload.
  RecordFile& record(std::string_view payload) {
    put_int(bytes_, static_cast<int32_t>(payload.size()));
    bytes_.append(payload);
    put_int(bytes_, static_cast<int32_t>(payload.size()));
    return *this;
  }
  // The marker record: a tag (4) and a kind (2), "st" or "ss".
  RecordFile& marker(std::string_view tag, std::string_view kind) {
    std::string p;
    put_text(p, tag, 4);
    put_text(p, kind, 2);
    return record(p);
  }
  RecordFile& set(const SetRecord& r) { return record(payload(r)); }
  RecordFile& ordinary(const OrdinarySubsetRecord& r) { return record(payload(r)); }
  RecordFile& intertemporal(const IntertemporalSubsetRecord& r) { return record(payload(r)); }
  RecordFile& complement(const ComplementSubsetRecord& r) { return record(payload(r)); }
  // Bytes as they are, for damaged files.
  RecordFile& raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }

  const std::string& bytes() const { return bytes_; }
  void save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  std::string bytes_;
};

// Opens a record file for reading on a new unit of the unit table; 0 when
// it could not be opened.
inline int32_t open_records(const std::filesystem::path& path) {
  Status st;
  int32_t unit = 0;
  std::string desc = "STMREC";
  QXUNI2("new", unit, desc, st);
  if (st.failed()) return 0;
  io::OpenRequest how;
  how.form = io::Form::unformatted;
  how.action = io::Action::read;
  if (io::open(unit, path.string(), how) != 0) return 0;
  return unit;
}

inline void close_records(int32_t unit) {
  io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

}  // namespace morvick::test

#endif
