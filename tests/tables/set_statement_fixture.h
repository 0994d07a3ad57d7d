// Fixture of the tests of SET and SUBSET statements and set mappings: a
// set table built from a list, a small fake coefficient store behind the
// copies KVST and KVRSMV make, statement files from the test-side record
// writer and Header Array files of names written with the program's
// writers.
#ifndef MORVICK_TESTS_TABLES_SET_STATEMENT_FIXTURE_H
#define MORVICK_TESTS_TABLES_SET_STATEMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "runenv/context.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/run_sizes.h"
#include "tables/set_statements.h"
#include "tables/stores.h"
#include "tables/subsets.h"
#include "tests/datafiles/array_files.h"
#include "tools/records/statement_records.h"
#include "tests/tables/tables_test.h"

// Records are written with designated initializers naming only the fields
// a case needs; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace morvick::test {

// Values of coefficients (by number) and variables (by minus their number).
struct FakeValues {
  std::map<int32_t, std::vector<int32_t>> ints;
  std::map<int32_t, std::vector<float>> reals;
};
inline FakeValues& fake_values() { return ctx().part<FakeValues>(); }

inline void fake_coefficient(int32_t c, int64_t, std::span<float> reals, int64_t,
                             std::span<int32_t> ints, Status& st) {
  const FakeValues& f = fake_values();
  if (const auto i = f.ints.find(c); i != f.ints.end()) {
    std::copy_n(i->second.begin(), std::min(i->second.size(), ints.size()), ints.begin());
  } else if (const auto r = f.reals.find(c); r != f.reals.end()) {
    std::copy_n(r->second.begin(), std::min(r->second.size(), reals.size()), reals.begin());
  } else {
    st.set("E-No such coefficient");
  }
}

inline void fake_variable(std::string_view, std::string_view, int32_t v, bool, int64_t,
                          std::span<float> reals, int64_t, int64_t, std::span<int32_t>, int64_t,
                          Status& st) {
  const FakeValues& f = fake_values();
  const auto r = f.reals.find(-v);
  if (r == f.reals.end()) return st.set("E-No such variable");
  std::copy_n(r->second.begin(), std::min(r->second.size(), reals.size()), reals.begin());
}

// One set of the table: its size (-1 unknown), bound, position and names.
struct TableSet {
  std::string name;
  int32_t size = -1;
  int32_t bound = 0;
  int32_t elad = 0;
  char known = 'k';
  char type = 'n';
  std::vector<std::string> names;  // written from elad
};

class SetStatementTest : public ArrayFileTest {
 protected:
  void SetUp() override {
    ArrayFileTest::SetUp();
    settings();
  }

  // A fresh run inside a test (between the cases of a table).
  void restart() {
    if (stmt_unit_ != 0) close_records(stmt_unit_);
    if (names_unit_ != 0) close(names_unit_);
    stmt_unit_ = names_unit_ = lfnord_ = 0;
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    QXSEHA("off", st);
    QXSCMF(false);
    settings();
  }

  bool traced(const std::string& routine) const {
    return shown("(ERROR RETURN FROM ROUTINE: " + routine + ")");
  }

  void settings() {
    Status st;
    QXSCMP(st);
    QXSSTI('n', 0, st);          // answers from the terminal,
    QXSSIF(false, 0);            // not stored
    KVSMVL_ALLSMV('p', 1, st);  // kept mapping values, as the main program has them
    ASSERT_FALSE(st.failed()) << st;
    set_statement_services().coefficient_values = &fake_coefficient;
    set_statement_services().variable_values = &fake_variable;
    kvprei().wanted = true;  // the run has a preliminary pass
    kvprei().running = true;  // and this is it
    kvtpei().counted = true;
    kvtpsi().counted = true;
    zxinc1().NUMCS = kCoefficients;
    zxinc1().NUMVC = kVariables;
  }

  // The set table, an element store of `room` names, `subsets` subset
  // entries and `map_room` map entries; KVTPEI word 1 counts the names
  // already placed.
  void tables(const std::vector<TableSet>& sets, int64_t room, int32_t subsets = 1,
              int64_t map_room = 1) {
    Status st;
    const auto n = static_cast<int32_t>(sets.size());
    ZXINC5_ALLST('p', n, st);
    ZXINC5_ALLSS('p', subsets, st);
    ZXINC3_ALLEL('p', room, st);
    ZXINC6_ALLSSM('p', map_room, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& z = zxinc5();
    z.NUMST = n;
    int32_t placed = 0;
    for (int32_t k = 0; k < n; ++k) {
      const TableSet& s = sets[static_cast<std::size_t>(k)];
      const auto i = static_cast<std::size_t>(k);
      z.STNM.assign(i, s.name);
      z.SSZ[i] = s.size;
      z.SZUB[i] = s.bound;
      z.ELAD[i] = s.elad;
      z.STELST[i] = s.known;
      z.STTP[i] = s.type;
      for (std::size_t e = 0; e < s.names.size(); ++e)
        zxinc3().STEL.assign(static_cast<std::size_t>(s.elad - 1) + e, s.names[e]);
      if (s.elad > 0) placed += s.size >= 0 ? s.size : s.bound;
    }
    kvtpei().NEL = placed;
  }

  // The statement file; reopened for each run.
  void statements(const RecordFile& f) {
    f.save(temp_dir() / "statements.bin");
    if (stmt_unit_ != 0) close_records(stmt_unit_);
    stmt_unit_ = open_records(temp_dir() / "statements.bin");
    ASSERT_NE(stmt_unit_, 0);
  }
  void TearDown() override {
    if (stmt_unit_ != 0) close_records(stmt_unit_);
    if (names_unit_ != 0) close(names_unit_);
    ArrayFileTest::TearDown();
  }

  // A Header Array file of 1C headers, open for reading as logical file 1.
  void name_file(const std::vector<std::pair<std::string, std::vector<std::string>>> headers,
                 int32_t length = 12) {
    const int32_t unit = fresh("names.har");
    for (const auto& [header, names] : headers) {
      TextArray a(std::max<std::size_t>(names.size(), 1), static_cast<std::size_t>(length));
      for (std::size_t k = 0; k < names.size(); ++k) a.assign(k, names[k]);
      Status st;
      PUTCV(unit, header, a, static_cast<int32_t>(a.size()), 1,
            static_cast<int32_t>(names.size()), length, pad("Names", 70), st);
      ASSERT_FALSE(st.failed()) << st;
    }
    close(unit);
    names_unit_ = open_old("names.har");
    lfnord_ = 1;
  }

  // KVST on the next statement of the statement file.
  Status kvst(bool first_pass = true, bool serwep = false, std::string_view caller = "kv") {
    ZXINC5& z = zxinc5();
    ZXINC6& m = zxinc6();
    Status st;
    setno_ = 0;
    KVST(caller, stmt_unit_, setno_, z.MMNST, z.NUMST, z.SSZ, z.SZUB, z.STIST, z.ELAD, z.STNM,
         z.STELST, z.STTP, 0, TextArrayView(), std::span<char>(), lfnord_, 1, names_unit_,
         first_pass, std::max<int32_t>(static_cast<int32_t>(cspos_.size()), kTableRoom), cspos_,
         cspostsim_, 0, {}, m.DSSMP,
         m.SSMP, z.MMNSS, z.SSMPST, serwep, st);
    return st;
  }

  std::vector<std::string> names(int32_t set) const {
    std::vector<std::string> out;
    const ZXINC5& z = zxinc5();
    const int32_t first = z.ELAD[static_cast<std::size_t>(set - 1)];
    for (int32_t k = 0; k < z.SSZ[static_cast<std::size_t>(set - 1)]; ++k)
      out.emplace_back(sig(zxinc3().STEL[static_cast<std::size_t>(first - 1 + k)]));
    return out;
  }
  // Whether the terminal shows a line holding `text`.
  bool shown(std::string_view text) const {
    return terminal_text().find(text) != std::string::npos;
  }

  int32_t stmt_unit_ = 0;
  int32_t names_unit_ = 0;
  int32_t lfnord_ = 0;
  int32_t setno_ = 0;
  // The model's coefficients: the records name coefficients 1 to 10 (their
  // values come from the fake service); the table has room for two more.
  static constexpr int32_t kCoefficients = 10;
  static constexpr int32_t kTableRoom = kCoefficients + 2;
  // The model's variables: the records name variables 1 to 5.
  static constexpr int32_t kVariables = 5;
  std::vector<int64_t> cspos_;
  std::vector<char> cspostsim_;
};

}  // namespace morvick::test

#endif
