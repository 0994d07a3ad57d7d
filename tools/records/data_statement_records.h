// Writer of the records of a data statement (READ, WRITE, DISPLAY) and of
// the head sections of the auxiliary statement file, built as payloads with
// the field helpers of statement_records.h and without the program's record
// layer.  Frame them with RecordFile (tests) or write each payload as one
// record (tools).
//
//   test::RecordFile f;
//   f.record(test::payload(test::DataHeadRecord{.IGTYPE = "rd", .statement = 24}));
//   f.record(test::payload(test::ObjectRecord{.object = 3, .sets = {6, 5, 5}, ...}));
//   test::put_head(f, test::AxsHead{.version = 61});   // XSVN, BENF, ZXEN, BPNF
//
//   Head record       tag (4), IGTYPE (2), statement number          10 bytes
//   Object record     tag, ACTP, object, NARG, NARG argument sets, FLNO,
//                     NWFLNO, form, HEADER, updated-file header,
//                     long-name length, CSTP, CSOW, CVNAME (15), UPDMOD,
//                     first-read flag, TXOO (3), separator, READNO,
//                     CSIUFM, label (80), unexamined letter, variable
//                     flag, IfHeaderExists                    154 + 4 NARG bytes
//   Mapping record    tag, value form, an unused integer, name (12),
//                     domain set, codomain set                    29 bytes
//   Element record    tag, IEINT (NARG), a flag
//   Subset record     tag, IEINT, data argument sets, NSSMAP (NARG each),
//                     number of map entries, the entries, a flag
//   Long-name record  tag, then the long name's characters
#ifndef MORVICK_TOOLS_RECORDS_DATA_STATEMENT_RECORDS_H
#define MORVICK_TOOLS_RECORDS_DATA_STATEMENT_RECORDS_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/records/statement_records.h"

namespace morvick::test {

// A 4-byte logical: 1 true, 0 false.
inline void put_flag(std::string& out, bool value) { put_int(out, value ? 1 : 0); }

// The head record of a data statement.
struct DataHeadRecord {
  std::string tag = "    ";
  std::string IGTYPE = "rd";  // "rd", "wr", "ds" or "wm"
  int32_t statement = 0;      // position in the statement table
};

// The mapping record that follows the head record of a "wm" statement.
struct MappingRecord {
  std::string tag = "    ";
  char form = 'c';          // "c" values written as element names
  int32_t unused = 0;       // read and overwritten
  std::string name;         // (12)
  int32_t domain = 0;
  int32_t codomain = 0;
};

// The element record that follows an object record with ACTP "c".
struct ElementRecord {
  std::string tag = "    ";
  std::vector<int32_t> IEINT;  // per argument: 0 or a fixed element
  bool flag = false;
};

// The object record of a data statement.
struct ObjectRecord {
  std::string tag = "    ";
  char ACTP = 's';              // "s" whole sets, "c" fixed elements, "S" subsets
  int32_t object = 0;           // coefficient number, or minus a set number
  std::vector<int32_t> sets;    // NARG argument sets
  int32_t FLNO = 0;
  int32_t NWFLNO = 0;
  char form = 'h';
  std::string HEADER;           // (4)
  std::string updated_header;   // (4)
  int32_t long_name_length = 1;
  char CSTP = 'r';
  bool CSOW = false;
  std::string CVNAME;           // (15)
  bool UPDMOD = false;
  char first_read = 'y';
  std::string TXOO = "row";     // (3)
  char separator = ' ';
  int32_t READNO = 0;
  char CSIUFM = 'n';
  std::string label;            // (80)
  char unexamined = 'n';
  bool variable = false;
  char if_header_exists = ' ';
};

// The subset record that follows an object record with ACTP "S".
struct SubsetArgumentRecord {
  std::string tag = "    ";
  std::vector<int32_t> IEINT;      // per argument: 0 or a fixed element
  std::vector<int32_t> data_sets;  // per argument: the set of the data
  std::vector<int32_t> NSSMAP;     // per argument: its map entries
  std::vector<int32_t> entries;    // the map entries (subset numbers)
  bool flag = false;
};

// The long-name record of a WRITE: the tag, then exactly the text.
struct LongNameRecord {
  std::string tag = "    ";
  std::string text;
};

// A data record of a head section: the tag, then 32-bit integers.
struct IntegersRecord {
  std::string tag = "    ";
  std::vector<int32_t> values;
};

// A data record of a head section: the tag, then 4-byte logicals.
struct FlagsRecord {
  std::string tag = "    ";
  std::vector<bool> flags;
};

// A data record of a head section: the tag, then one text of a width.
struct TextRecord {
  std::string tag = "    ";
  std::string text;
  std::size_t width = 0;
};

inline std::string payload(const DataHeadRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_text(p, r.IGTYPE, 2);
  put_int(p, r.statement);
  return p;
}

inline std::string payload(const ObjectRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  p.push_back(r.ACTP);
  put_int(p, r.object);
  put_int(p, static_cast<int32_t>(r.sets.size()));
  for (int32_t s : r.sets) put_int(p, s);
  put_int(p, r.FLNO);
  put_int(p, r.NWFLNO);
  p.push_back(r.form);
  put_text(p, r.HEADER, 4);
  put_text(p, r.updated_header, 4);
  put_int(p, r.long_name_length);
  p.push_back(r.CSTP);
  put_flag(p, r.CSOW);
  put_text(p, r.CVNAME, 15);
  put_flag(p, r.UPDMOD);
  p.push_back(r.first_read);
  put_text(p, r.TXOO, 3);
  p.push_back(r.separator);
  put_int(p, r.READNO);
  p.push_back(r.CSIUFM);
  put_text(p, r.label, 80);
  p.push_back(r.unexamined);
  put_flag(p, r.variable);
  p.push_back(r.if_header_exists);
  return p;
}

inline std::string payload(const MappingRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  p.push_back(r.form);
  put_int(p, r.unused);
  put_text(p, r.name, 12);
  put_int(p, r.domain);
  put_int(p, r.codomain);
  return p;
}

inline std::string payload(const ElementRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  for (int32_t v : r.IEINT) put_int(p, v);
  put_flag(p, r.flag);
  return p;
}

inline std::string payload(const SubsetArgumentRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  for (const std::vector<int32_t>* list : {&r.IEINT, &r.data_sets, &r.NSSMAP})
    for (int32_t v : *list) put_int(p, v);
  put_int(p, static_cast<int32_t>(r.entries.size()));
  for (int32_t v : r.entries) put_int(p, v);
  put_flag(p, r.flag);
  return p;
}

inline std::string payload(const LongNameRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  p.append(r.text);
  return p;
}

inline std::string payload(const IntegersRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  for (int32_t v : r.values) put_int(p, v);
  return p;
}

inline std::string payload(const FlagsRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  for (bool f : r.flags) put_flag(p, f);
  return p;
}

inline std::string payload(const TextRecord& r) {
  std::string p;
  put_text(p, r.tag, 4);
  put_text(p, r.text, r.width);
  return p;
}

// A section's marker record: its 4-character name alone.
inline std::string marker_payload(std::string_view name) {
  std::string p;
  put_text(p, name, 4);
  return p;
}

// The head sections of the auxiliary statement file, field by field as
// they lie on the file; each data record begins with a 4-character field
// (blanks here).  The defaults are a file of version 62 with one model
// statement and every other count 0.
struct AxsHead {
  bool with_version = true;      // write the XSVN section
  int32_t version = 62;
  std::array<int32_t, 4> benf1{};  // NCVC, CVCSTN, NBVC, BVCSTN
  std::array<int32_t, 3> benf2{1, 0, 0};  // NUMIG, CSRIG, CSMVC
  int32_t benf3 = 0;               // indices
  int32_t benf4 = 0;               // formulas
  std::array<int32_t, 2> benf5{};  // EqOccInfo, VcOccInfo
  std::array<int32_t, 8> zxen{};
  std::array<int32_t, 17> flags{};  // 4-byte logicals, flag k at [k - 1]
  // NUMCS NUMVC NUMEQ NUMFL NUMST NUMSS NUMRD NUMWR NUMDS NVCSTN EQSTN CSSTN
  // NUMAS NUMTR NUMCP
  std::array<int32_t, 15> counts{};
  std::array<int32_t, 5> bpnf3{};
  std::string information_file = "morvick.inf";  // (512)
  std::string creation = "at 15:37:46 on 15-OCT-2013";  // (40)
};

// Appends the head sections XSVN (when asked), BENF, ZXEN and BPNF of h,
// in this order, to f.
inline RecordFile& put_head(RecordFile& f, const AxsHead& h) {
  auto ints = [&f](std::initializer_list<int32_t> v) { f.record(payload(IntegersRecord{.values = v})); };
  auto array = [&f](const auto& v) {
    f.record(payload(IntegersRecord{.values = std::vector<int32_t>(v.begin(), v.end())}));
  };
  if (h.with_version) {
    f.record(marker_payload("XSVN"));
    ints({h.version});
  }
  f.record(marker_payload("BENF"));
  array(h.benf1);
  array(h.benf2);
  ints({h.benf3});
  ints({h.benf4});
  array(h.benf5);
  f.record(marker_payload("ZXEN"));
  array(h.zxen);
  f.record(marker_payload("BPNF"));
  array(h.flags);
  array(h.counts);
  array(h.bpnf3);
  f.record(payload(TextRecord{.text = h.information_file, .width = 512}));
  return f.record(payload(TextRecord{.text = h.creation, .width = 40}));
}

// The kind record that precedes a SET or SUBSET record: tag and kind.
inline std::string kind_payload(std::string_view kind, std::string_view tag = "    ") {
  std::string p;
  put_text(p, tag, 4);
  put_text(p, kind, 2);
  return p;
}

}  // namespace morvick::test

#endif
