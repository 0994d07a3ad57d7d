// A small model for the tests of the data-statement executor: four sets
// with known elements, four coefficients kept in a store of the test's own
// behind the model-storage hook, a statement table, three logical files and
// three READs; record groups written with the records writer of the tools.
//
//   sets         1 COM (food mfg svcs)  2 REG (usa eu row)  3 DREG (d1..d5)
//                4 ONE (x)
//   coefficients 1 EXPTS real (COM,REG)  2 SCALAR real ()
//                3 DSSMP integer (DREG), a mapping into REG
//                4 INT3 integer (COM,REG,ONE)
//   files        1 in.har (read)  2 out.har (write)  3 no name (a text file)
#ifndef MORVICK_TESTS_STATEMENTS_STATEMENT_FIXTURE_H
#define MORVICK_TESTS_STATEMENTS_STATEMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "datafiles/char_arrays.h"
#include "datafiles/real_writer.h"
#include "runenv/run_control.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "statements/model_storage.h"
#include "statements/statement_executor.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"
#include "tests/datafiles/record_files.h"
#include "tests/tables/set_fixtures.h"
#include "tools/records/data_statement_records.h"

namespace morvick::test {

inline std::size_t ix(int32_t k) { return static_cast<std::size_t>(k - 1); }

// One data statement's record group.
struct Group {
  DataHeadRecord head;
  std::optional<MappingRecord> mapping;
  ObjectRecord object;
  std::optional<LongNameRecord> long_name;
  std::optional<ElementRecord> elements;
  std::optional<SubsetArgumentRecord> subsets;

  void put(RecordFile& f) const {
    f.record(payload(head));
    if (mapping) f.record(payload(*mapping));
    f.record(payload(object));
    if (long_name) f.record(payload(*long_name));
    if (elements) f.record(payload(*elements));
    if (subsets) f.record(payload(*subsets));
  }
};

class DataStatementTest : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    fill_run_control_at_start();  // as the start-up leaves it: no Command file, no LOG
    qxrcon(run_control::output_state) = 'n';
    QXSREC(true);
    QXSFPR(false);
    QXSCMF(false);
    QXSSIL(false);
    QXSSTI('n', 0, st);
    QXSSIF(false, 0);
    QXSEHA("off", st);
    load_sets({{"COM", {"food", "mfg", "svcs"}},
               {"REG", {"usa", "eu", "row"}},
               {"DREG", {"d1", "d2", "d3", "d4", "d5"}},
               {"ONE", {"x"}}});
    ZXINC5& z = zxinc5();
    z.STLB.assign(0, "Commodities");
    z.STLB.assign(1, "Regions");
    for (char& c : z.STPOSTSIM) c = 'n';
    ZXINC5_ALLSS('p', 2, st);
    z.NUMSS = 0;
    ZXINC5_ALLIG(20, st);
    z.NUMIG = 20;
    for (int32_t k = 1; k <= 20; ++k) {
      z.IGTP.assign(ix(k), "wr");
      z.DOIG[ix(k)] = 'y';
    }
    ZXINC5_ALLFL(3, st);
    fassign_afn(1, 1, path("in.har").string());
    fassign_afn(2, 2, path("out.har").string());
    fassign_afn(1, 5, path("in.har").string());
    z.FLFM[0] = 'h';
    z.FLFM[1] = 'h';
    z.FLFM[2] = 't';

    ZXINC1& c = zxinc1();
    ZXINC1_ALLCS(4, st);
    ZXINC1_ALLCSS(6, st);
    ZXINC1_ALLRD(3, st);
    ASSERT_FALSE(st.failed()) << st;
    c.NUMCS = 4;
    c.NUMRD = 3;
    coefficient(1, "EXPTS", 'r', {1, 2}, 1, "Exports of each commodity");
    coefficient(2, "SCALAR", 'r', {}, 3, "");
    coefficient(3, "DSSMP", 'i', {3}, 3, "");
    coefficient(4, "INT3", 'i', {1, 2, 4}, 4, "");
    c.CSMPDM[2] = 3;
    c.CSMPCD[2] = 2;

    model_storage_services().coefficient = [](int32_t csno, RealViews& r, IntegerViews& i,
                                              Status&) {
      r = RealViews{};
      i = IntegerViews{};
      CoefficientStore& store = ctx().part<CoefficientStore>();
      std::vector<int32_t> sets = sets_of(csno);
      std::array<int64_t, 7> ext{1, 1, 1, 1, 1, 1, 1};
      for (std::size_t k = 0; k < sets.size(); ++k) ext[k] = zxinc5().SSZ[ix(sets[k])];
      const int rank = std::max<int>(static_cast<int>(sets.size()), 1);
      if (zxinc1().CSTP[ix(csno)] == 'r') {
        r[static_cast<std::size_t>(rank - 1)] = View7<float>(store.reals[csno].data(), rank, ext);
      } else {
        i[static_cast<std::size_t>(rank - 1)] =
            View7<int32_t>(store.integers[csno].data(), rank, ext);
      }
    };
    reals()[1].assign(9, -1.0f);
    reals()[2].assign(1, -1.0f);
    integers()[3].assign(5, 0);
    integers()[4].assign(9, 0);

    kvchel().letter = {'w', 'y', 'n', 'n'};
    run.first_pass = true;
    run.write_switch = true;
    run.read_unit = new_unit();
    run.write_unit = new_unit();
    run.original_files = 3;
    zxinc1().pass_echo = true;
  }

  void fassign_afn(int32_t file, int32_t kind, const std::string& name) {
    ZXINC5& z = zxinc5();
    z.AFN.assign(static_cast<std::size_t>((file - 1) + z.MMNFL * (kind - 1)), name);
  }

  void coefficient(int32_t n, const std::string& name, char type, std::vector<int32_t> sets,
                   int32_t first, const std::string& label) {
    ZXINC1& c = zxinc1();
    c.CSNAM.assign(ix(n), name);
    c.CSLB.assign(ix(n), label);
    c.CSTP[ix(n)] = type;
    c.CSNIND[ix(n)] = static_cast<int32_t>(sets.size());
    c.CSSTNP[ix(n)] = first;
    c.CSPOSTSIM[ix(n)] = 'n';
    c.CSIUFM[ix(n)] = 'n';
    for (std::size_t k = 0; k < sets.size(); ++k)
      c.CSSTN[static_cast<std::size_t>(first - 1) + k] = sets[k];
  }

  void TearDown() override {
    model_storage_services() = ModelStorageServices{};
    BinaryFileTest::TearDown();
  }

  static std::vector<int32_t> sets_of(int32_t csno) {
    const ZXINC1& c = zxinc1();
    std::vector<int32_t> sets;
    for (int32_t k = 0; k < c.CSNIND[ix(csno)]; ++k)
      sets.push_back(c.CSSTN[static_cast<std::size_t>(c.CSSTNP[ix(csno)] - 1 + k)]);
    return sets;
  }

  // A real array over COM x REG (or over the sets named) with set and
  // element information, at header in a new Header Array file.
  void write_array(const std::string& file, const std::string& header,
                   const std::vector<float>& values, const std::string& coefficient = "EXPTS",
                   std::vector<std::string> set_names = {"COM", "REG"},
                   std::vector<std::vector<std::string>> elements = {{"food", "mfg", "svcs"},
                                                                     {"usa", "eu", "row"}},
                   const std::string& long_name = "Basic flows") {
    std::filesystem::remove(path(file));
    const int32_t unit = create(file);
    const auto nargs = static_cast<int32_t>(set_names.size());
    TextArray names(7, 12);
    std::string codes;
    std::vector<int32_t> positions(static_cast<std::size_t>(nargs), 0), elad;
    std::vector<std::string> all;
    Slots n{1, 1, 1, 1, 1, 1, 1};
    for (int32_t k = 0; k < nargs; ++k) {
      names.assign(static_cast<std::size_t>(k), set_names[static_cast<std::size_t>(k)]);
      codes += 'k';
      elad.push_back(static_cast<int32_t>(all.size()) + 1);
      for (const std::string& e : elements[static_cast<std::size_t>(k)]) all.push_back(e);
      n[static_cast<std::size_t>(k)] = static_cast<int32_t>(elements[static_cast<std::size_t>(k)].size());
    }
    TextArray stel(std::max<std::size_t>(all.size(), 1), 12);
    for (std::size_t k = 0; k < all.size(); ++k) stel.assign(k, all[k]);
    const Slots ones{1, 1, 1, 1, 1, 1, 1};
    Status st;
    PUT7RE(unit, header, values, n, ones, n, true, true, nargs, pad(coefficient, 12), true, names,
           codes, positions, elad, static_cast<int32_t>(all.size()), stel, pad(long_name, 70),
           false, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    if (file == "in.har") attach_read();
  }

  // Logical file 1 (in.har) open on the read unit, logical file 2 (a new
  // out.har) on the write unit, as the opening of the data files leaves
  // them.
  void attach_read() {
    if (run.read_file != 0) close(run.read_unit);
    run.read_unit = open_old("in.har");
    run.read_file = 1;
  }
  void attach_write() {
    if (run.write_file != 0) close(run.write_unit);
    std::filesystem::remove(path("out.har"));
    run.write_unit = create("out.har");
    run.write_file = 2;
    run.write_form = 'h';
  }
  // The bytes written to out.har so far (the write unit is closed).
  std::string written() {
    if (run.write_file != 0) close(run.write_unit);
    run.write_file = 0;
    run.write_unit = new_unit();
    return file_bytes(path("out.har"));
  }

  // The names and long name of a 1C header of a Header Array file.
  std::vector<std::string> names_at(const std::string& file, const std::string& header,
                                    int32_t count, std::string& long_name) {
    const int32_t unit = open_old(file);
    TextArray names(static_cast<std::size_t>(count), 12);
    long_name.assign(70, ' ');
    Status st;
    GETCVC(unit, header, names, count, 1, count, 12, long_name, st);
    EXPECT_FALSE(st.failed()) << st << " " << header;
    close(unit);
    std::vector<std::string> out;
    for (std::size_t k = 0; k < names.size(); ++k) out.emplace_back(sig(names[k]));
    return out;
  }
  // READ 1 (statement 2) read EXPTS over COM x REG from file 1 and found
  // the long name "Basic flows".
  static void earlier_read() {
    ZXINC5& z = zxinc5();
    ZXINC1& t = zxinc1();
    z.IGTP.assign(1, "rd");
    t.RDCSN[0] = 1;
    t.RDFLN[0] = 1;
    t.RDINIT[0] = 'y';
    t.RDARG[0] = 1;
    t.RDARG[static_cast<std::size_t>(t.MMNRD)] = 2;
    t.RDLNM.assign(0, "Basic flows");
  }

  // The READ of EXPTS from file 1, header "EXPT", as statement 1.
  static Group read_expts() {
    Group g;
    g.head = {.IGTYPE = "rd", .statement = 1};
    g.object.ACTP = 's';
    g.object.object = 1;
    g.object.sets = {1, 2};
    g.object.FLNO = 1;
    g.object.NWFLNO = 1;
    g.object.form = 'h';
    g.object.HEADER = "EXPT";
    g.object.updated_header = "EXPT";
    g.object.CSTP = 'r';
    g.object.CVNAME = "EXPTS";
    g.object.READNO = 1;
    return g;
  }

  // A WRITE of set `set` (long name given) to file `file` in form `form`.
  static Group write_set(int32_t set, int32_t file, char form, const std::string& long_name = "",
                         int32_t statement = 2) {
    Group g;
    g.head = {.IGTYPE = "wr", .statement = statement};
    g.object.ACTP = 's';
    g.object.object = -set;
    g.object.FLNO = file;
    g.object.NWFLNO = file;
    g.object.form = form;
    g.object.HEADER = "SET" + std::to_string(set);
    g.object.CSTP = 's';
    g.object.CVNAME = std::string(zxinc5().STNM[ix(set)].substr(0, 12));
    g.object.long_name_length = static_cast<int32_t>(long_name.size());
    g.long_name = LongNameRecord{.text = long_name};
    return g;
  }

  // Runs KVSCRS over the groups (count: how many it is told to execute).
  Status run_groups(const std::vector<Group>& groups, int32_t count = -1,
                    const std::string& raw_tail = "") {
    RecordFile f;
    for (const Group& g : groups) g.put(f);
    f.raw(raw_tail);
    f.save(path("statements.axs"));
    const int32_t unit = open_records(path("statements.axs"));
    Status st;
    wrote = false;
    number = 0;
    KVSCRS("kv", count < 0 ? static_cast<int32_t>(groups.size()) : count, unit, run, wrote,
           number, st);
    records_left = io::peek_record_length(unit, last_length) == 0;
    close_records(unit);
    return st;
  }

  static std::string text(const Status& st) { return std::string(st.significant()); }

  bool terminal_has(const std::string& piece) const {
    return terminal_text().find(piece) != std::string::npos;
  }

  using Slots = std::array<int32_t, 7>;
  DataStatementRun run;
  bool wrote = false;
  int32_t number = 0;
  bool records_left = false;
  int64_t last_length = 0;
  // The coefficients' own storage (reset with the context).
  struct CoefficientStore {
    std::map<int32_t, std::vector<float>> reals;
    std::map<int32_t, std::vector<int32_t>> integers;
  };
  static std::map<int32_t, std::vector<float>>& reals() { return ctx().part<CoefficientStore>().reals; }
  static std::map<int32_t, std::vector<int32_t>>& integers() {
    return ctx().part<CoefficientStore>().integers;
  }
};

}  // namespace morvick::test

#endif
