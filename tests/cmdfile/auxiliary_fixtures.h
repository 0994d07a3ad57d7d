// Fixtures of the auxiliary files for tests, fuzz seeds and benchmarks: a
// table file built header by header and written with our own Header Array
// writers (WRCREF, PUTCV, PUTIM), the statement file's head written by the
// independent record writer (tools/records/data_statement_records.h), and a
// model of morvick's shape with both.
//
//   test::AuxiliaryModel m = test::morvick_shaped_model();
//   m.table.find("SZUB")->ints[0] = -1;      // a damaged table
//   m.table.write(dir / "morvick.axt");
//   test::RecordFile f;
//   test::put_head(f, m.head).save(dir / "morvick.axs");
#ifndef MORVICK_TESTS_CMDFILE_AUXILIARY_FIXTURES_H
#define MORVICK_TESTS_CMDFILE_AUXILIARY_FIXTURES_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/auxiliary_files.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"
#include "tools/records/data_statement_records.h"

namespace morvick::test {

inline constexpr std::string_view kFixtureCreation = "at 15:37:46 on 15-OCT-2013";

// One header of a table file: a 1C array of strings, or a 2I matrix.
struct TableHeader {
  std::string name;
  bool text = false;
  int32_t length = 1;                // text: the length of each string
  std::vector<std::string> strings;  // text
  int32_t rows = 0;                  // integers: rows x columns
  int32_t columns = 1;
  std::vector<int32_t> ints;
};

// A table file as a list of headers in file order.
class TableFile {
 public:
  TableFile& texts(std::string_view name, int32_t length, std::vector<std::string> strings) {
    TableHeader h;
    h.name = name;
    h.text = true;
    h.length = length;
    h.strings = std::move(strings);
    headers.push_back(std::move(h));
    return *this;
  }
  // One letter per entry.
  TableFile& letters(std::string_view name, std::string_view letters) {
    std::vector<std::string> strings;
    for (char c : letters) strings.emplace_back(1, c);
    return texts(name, 1, std::move(strings));
  }
  TableFile& ints(std::string_view name, std::vector<int32_t> values) {
    const auto n = static_cast<int32_t>(values.size());
    return matrix(name, n, 1, std::move(values));
  }
  TableFile& matrix(std::string_view name, int32_t rows, int32_t columns,
                    std::vector<int32_t> values) {
    TableHeader h;
    h.name = name;
    h.rows = rows;
    h.columns = columns;
    h.ints = std::move(values);
    headers.push_back(std::move(h));
    return *this;
  }
  TableHeader* find(std::string_view name) {
    for (TableHeader& h : headers)
      if (h.name == name) return &h;
    return nullptr;
  }
  const TableHeader* find(std::string_view name) const {
    for (const TableHeader& h : headers)
      if (h.name == name) return &h;
    return nullptr;
  }
  TableFile& remove(std::string_view name) {
    std::erase_if(headers, [&](const TableHeader& h) { return h.name == name; });
    return *this;
  }

  // Writes the file: the creation information (WRCREF) first when asked,
  // then every header.  False when a writer failed.
  bool write(const std::filesystem::path& path) const {
    Status st;
    int32_t unit = 0;
    std::string desc = "AXTOUT";
    QXUNI2("new", unit, desc, st);
    if (st.failed()) return false;
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    if (io::open(unit, path.string(), how) != 0) return false;
    if (creation_info) WRCREF(unit, program_line, "header", st);
    for (const TableHeader& h : headers) {
      if (st.failed()) break;
      const std::string long_name = fixed(h.name + " of the test model", 70);
      if (h.text) {
        const auto n = static_cast<int32_t>(h.strings.size());
        TextArray a(static_cast<std::size_t>(std::max(n, 1)), static_cast<std::size_t>(h.length));
        for (int32_t k = 0; k < n; ++k) a.assign(static_cast<std::size_t>(k), h.strings[static_cast<std::size_t>(k)]);
        PUTCV(unit, h.name, a, std::max(n, 1), 1, n, h.length, long_name, st);
      } else {
        std::vector<int32_t> v = h.ints;
        v.resize(std::max<std::size_t>(v.size(), 1));
        const int32_t rows = std::max(h.rows, 1);
        const int32_t columns = std::max(h.columns, 1);
        v.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        PUTIM(unit, h.name, v, rows, columns, h.rows, h.columns, long_name, st);
      }
    }
    const bool closed = io::close(unit) == 0;
    Status freed;
    QXUNIT("end", unit, freed);
    return closed && !st.failed();
  }

  bool creation_info = true;
  std::string program_line = "<morvick test fixture>";
  std::vector<TableHeader> headers;
};

// Both files of a model: the statement file's head and the table file.
struct AuxiliaryModel {
  AxsHead head;
  TableFile table;
};

// Headers every model's table file has: DTXT, TSFN, XXPR and 90CD (XXCP
// comes with the creation information).
inline void add_identity(TableFile& t) {
  t.texts("DTXT", 40, {std::string(kFixtureCreation)});
  t.texts("TSFN", 256, {"/models/src/morvick.wep", ""});
  t.matrix("XXPR", 2, 1, {62, 110001});
  t.letters("90CD", "y");
}

// "n" copies of a text.
inline std::vector<std::string> repeated(int32_t n, std::string_view text) {
  return std::vector<std::string>(static_cast<std::size_t>(n), std::string(text));
}

// A model of morvick's shape: 8 sets, sets 1 to 4 listed ("f") with sizes
// 3, 8, 4 and 4 (ELAD 1, 4, 12, 16: 19 names), sets 5 to 8 not given
// ("u"); 2 subsets; 14 coefficients; 37 statements (8 sets, 2 subsets, 8
// reads, 8 formulas, 11 writes); 2 logical files; no variables,
// equations, transfers or complementarities.
inline AuxiliaryModel morvick_shaped_model() {
  AuxiliaryModel m;
  TableFile& t = m.table;
  add_identity(t);

  // Statements: kind, coefficients listed.
  std::vector<std::string> kinds;
  std::vector<int32_t> listed;
  std::vector<int32_t> csrig;
  for (int k = 0; k < 8; ++k) kinds.push_back("st"), listed.push_back(0);
  for (int k = 0; k < 2; ++k) kinds.push_back("ss"), listed.push_back(0);
  for (int k = 0; k < 8; ++k) {  // reads: coefficients 1..6 and two mappings 13, 14
    kinds.push_back("rd");
    listed.push_back(k == 2 ? 2 : 1);
    csrig.push_back(k < 6 ? k + 1 : k + 7);
    if (k == 2) csrig.push_back(1);
  }
  for (int k = 0; k < 8; ++k) {  // formulas: coefficients 7..12 and two others
    kinds.push_back("fm");
    listed.push_back(2);
    csrig.push_back(k < 6 ? k + 7 : k - 5);
    csrig.push_back(1);
  }
  for (int k = 0; k < 11; ++k) {  // writes
    kinds.push_back("wr");
    listed.push_back(1);
    csrig.push_back(k + 1);
  }
  const auto nig = static_cast<int32_t>(kinds.size());
  // IGTN: each statement's number among those of its kind (a formula's is
  // its formula number).
  std::vector<int32_t> lines, tbn;
  std::map<std::string, int32_t> of_kind;
  for (int32_t k = 0; k < nig; ++k)
    lines.push_back(10 + 3 * k), tbn.push_back(++of_kind[kinds[static_cast<std::size_t>(k)]]);
  t.texts("IGTP", 2, kinds);
  t.ints("IGLN", lines);
  t.ints("NCSR", listed);
  t.ints("CSRI", csrig);
  t.letters("IGPS", std::string(static_cast<std::size_t>(nig), 'n'));
  t.ints("IGTN", tbn);
  t.letters("FMHR", "nnnnnnnn");
  t.texts("INNM", 12, {"c", "i", "s", "m", "r"});

  // Coefficients.
  const std::vector<int32_t> cnin = {2, 2, 1, 1, 0, 2, 1, 2, 1, 1, 2, 0, 1, 1};
  std::vector<int32_t> cstn;
  for (std::size_t c = 0; c < cnin.size(); ++c)
    for (int32_t a = 0; a < cnin[c]; ++a) cstn.push_back(static_cast<int32_t>((c + a) % 4) + 1);
  std::vector<std::string> names;
  for (std::size_t c = 0; c < cnin.size(); ++c) names.push_back("COEF" + std::to_string(c + 1));
  const int32_t ncs = static_cast<int32_t>(cnin.size());
  t.texts("CSNM", 12, names);
  t.ints("CNIN", cnin);
  t.ints("CSTN", cstn);
  t.letters("CSOW", "nnnnnnnnnnnnyn");
  t.letters("CSSM", std::string(14, 'n'));
  t.letters("CSTP", "rrrrrrrrrrrrii");
  t.letters("CSAS", std::string(14, 'a'));
  t.letters("CSNU", std::string(14, 'n'));
  t.ints("CSMD", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3});
  t.ints("CSMC", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1});
  t.letters("CSIU", std::string(14, 'n'));
  t.ints("CSDI", std::vector<int32_t>(14, 0));
  t.texts("CSLB", 80, repeated(ncs, "a coefficient of the test model"));
  t.ints("CSRP", std::vector<int32_t>(14, 1));
  t.matrix("TPCR", 1, 1, {3});
  t.letters("CSRT", "rri");
  t.matrix("NUCS", 1, 1, {2});
  t.letters("CSPI", std::string(14, 'n'));
  t.texts("CSMT", 2, {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "mp", "mp"});

  // Sets.
  t.texts("STNM", 12, {"COM", "IND", "SRC", "MAR", "REG", "OCC", "HH", "TAX"});
  t.ints("SZUB", {3, 8, 4, 4, 0, 0, 0, 0});
  t.ints("ELAD", {1, 4, 12, 16, 0, 0, 0, 0});
  t.texts("STLB", 80, repeated(8, "a set of the test model"));
  t.texts("STEH", 4, {"", "", "", "", "REGS", "OCCS", "", ""});
  t.ints("STEF", {0, 0, 0, 0, 1, 1, 0, 0});
  t.letters("ELST", "ffffuuuu");
  t.letters("STTP", "nnnnnnnn");
  t.ints("STIS", std::vector<int32_t>(8, 0));
  t.ints("STIE", std::vector<int32_t>(8, 0));
  t.ints("STSI", std::vector<int32_t>(8, 0));
  t.ints("STEI", std::vector<int32_t>(8, 0));
  t.texts("STTM", 6, repeated(8, ""));
  t.letters("STPS", "nnnnnnnn");
  t.ints("SSLS", {4, 5});
  t.ints("SSBS", {2, 1});
  t.ints("SSEF", {0, 1});
  t.texts("SSEH", 4, {"", "SUBS"});
  t.letters("SSPS", "nn");

  // Files (the third one no statement uses), reads, writes.
  t.letters("FLSM", "yyx");
  t.texts("FLTP", 3, {"old", "new", "old"});
  t.letters("FLST", "on ");
  t.letters("FLFM", "hht");
  t.texts("FLLN", 20, {"INPUT", "OUTPUT", "SPARE"});
  t.texts("FLAN", 40, {"", "", ""});
  t.texts("FLTO", 3, {"", "", ""});
  t.letters("FLSP", "nnn");
  t.letters("FLUS", "nnnn");
  t.ints("RDFN", std::vector<int32_t>(8, 1));
  std::vector<int32_t> rdag(8 * 7, 0);
  for (int r = 0; r < 8; ++r) rdag[static_cast<std::size_t>(r)] = 1;
  t.matrix("RDAG", 8, 7, rdag);
  t.letters("RDIN", "nnnnnnnn");
  t.texts("RDHD", 4, {"C001", "C002", "C003", "C004", "C005", "C006", "MAP1", "MAP2"});
  t.texts("RDLN", 70, repeated(8, "data read by the test model"));
  t.ints("WRFN", std::vector<int32_t>(11, 2));
  std::vector<std::string> whd;
  for (int k = 0; k < 11; ++k) whd.push_back("W" + std::to_string(100 + k));
  t.texts("WRHD", 4, whd);
  t.letters("WRVL", "ccccccccccc");

  // The names of the listed sets, in element-store order.
  std::vector<std::string> elements = {"agri", "manu", "serv"};
  for (int k = 1; k <= 8; ++k) elements.push_back("ind" + std::to_string(k));
  for (const char* s : {"dom", "imp", "exp", "oth"}) elements.push_back(s);
  for (const char* s : {"trade", "trans", "ins", "fin"}) elements.push_back(s);
  t.texts("STEL", 12, elements);

  AxsHead& h = m.head;
  h.benf2 = {nig, static_cast<int32_t>(csrig.size()), 0};
  h.benf3 = 5;
  h.benf4 = 8;
  h.flags[0] = 1;   // displays
  h.flags[7] = 1;   // writes
  // NUMCS NUMVC NUMEQ NUMFL NUMST NUMSS NUMRD NUMWR NUMDS NVCSTN EQSTN CSSTN
  // NUMAS NUMTR NUMCP
  h.counts = {ncs, 0, 0, 3, 8, 2, 8, 11, 0, 0, 0, static_cast<int32_t>(cstn.size()), 0, 0, 0};
  h.bpnf3 = {0, 0, 11, 0, 0};  // the WRITEs the run does
  h.creation = std::string(kFixtureCreation);
  return m;
}

// The morvick-shaped model with 3 variables, 2 equations and 2
// complementarities, their headers after the others.
inline AuxiliaryModel equations_model() {
  AuxiliaryModel m = morvick_shaped_model();
  TableFile& t = m.table;
  t.texts("VCNM", 15, {"x", "p", "q"});
  t.letters("VCST", "cbo");
  t.ints("VNIN", {1, 0, 2});
  t.ints("VSTN", {1, 2, 3});
  t.letters("VCPG", "nyn");
  t.texts("VCLB", 80, {"", "", ""});
  t.ints("NCSV", {1, 0, 1});
  t.ints("CSMV", {3, 4});
  t.ints("VCLV", {0, 1, 0});
  t.texts("VCLC", 16, {"", "", ""});
  t.letters("VCTP", "cch");
  t.letters("CVTP", "cc");
  t.letters("BVTP", "h");
  t.texts("EQNM", 20, {"E_x", "E_p"});
  t.texts("EQLB", 80, {"", ""});
  t.letters("EQST", "cb");
  t.ints("ENIN", {1, 2});
  t.ints("ESTN", {1, 2, 3});
  t.letters("EQPG", "nn");
  t.ints("ENSB", {2, 1});
  t.ints("EOIN", {1, 2, 3, 4});
  t.ints("VOIN", {5, 6, 7});
  t.ints("VOSI", {8, 9, 10});
  t.matrix("CPIN", 11, 2, std::vector<int32_t>(22, 7));
  t.texts("CPCH", 63, {"first", "second"});
  AxsHead& h = m.head;
  h.benf1 = {2, 0, 1, 0};
  h.benf2[2] = 2;  // CSMVC
  h.benf5 = {4, 3};
  h.flags[1] = h.flags[3] = h.flags[13] = 1;  // 2, 4, 14
  h.counts[1] = 3;   // variables
  h.counts[2] = 2;   // equations
  h.counts[9] = 3;   // NVCSTN
  h.counts[10] = 3;  // EQSTN
  h.counts[14] = 2;  // complementarities
  return m;
}

// Allocates every table the loaders fill from the counts of a head, as
// the main program does, with `spare` more sets, subsets, statements and
// files than the model has; CSVRST with `letters` entries.  False when an
// allocator failed.
inline bool allocate_model_tables(const AuxiliaryHead& h, int32_t spare, int32_t letters) {
  Status st;
  auto at_least_1 = [](int32_t n) { return std::max(n, 1); };
  ZXINC1_ALLCMV(at_least_1(h.DCSMVC), st);
  ZXINC5_ALLIG(at_least_1(h.NUMIG + spare), st);
  ZXINC5_ALLFM(at_least_1(h.NUMFM), st);
  ZXINC5_ALLIN(at_least_1(h.NUMIN), st);
  ZXINC5_ALLRIG(at_least_1(h.DCSRIG + spare), st);
  ZXINC5_ALLST('p', at_least_1(h.NUMST + spare), st);
  KVBAS1_KVANTERMSSETEXP(zxinc5().MMNST, st);
  KVBAS1_KVANUMSETSINGLETON(zxinc5().MMNST, st);
  ZXINC5_ALLSS('p', at_least_1(h.NUMSS + spare), st);
  ZXINC1_ALLCS(at_least_1(h.NUMCS), st);
  ZXINC1_ALLCSS(at_least_1(h.DCSSTN), st);
  ZXINC5_ALLWR(at_least_1(h.NUMWR), st);
  ZXINC5_ALLTR(at_least_1(h.NUMTR), st);
  ZXINC1_ALLRD(at_least_1(h.NUMRD), st);
  ZXINC5_ALLFL(at_least_1(h.NUMFL + spare), st);
  ZXINC1_ALLVC(at_least_1(h.NUMVC), st);
  ZXINC1_ALLVCS(at_least_1(h.NVCSTN), st);
  ZXINC1_ALLEQ(at_least_1(h.NUMEQ), st);
  ZXINC1_ALLEQS(at_least_1(h.DEQSTN), st);
  ZXINC1_ALLOCCINFO(at_least_1(h.DEqOccInfo), at_least_1(h.DVcOccInfo), st);
  ZXINC1_ALLCVC(at_least_1(h.NCVC), st);
  ZXINC1_ALLBVC(at_least_1(h.NBVC), st);
  ZXCOMP_KVALCP('p', at_least_1(h.NUMCP), st);
  ZXINC1_ALCSVR(at_least_1(letters), st);
  return !st.failed();
}

}  // namespace morvick::test

#endif
