// The fixture of the tests of the logical data files: a logical-file table
// filled by hand, files in the test's folder, the shared units.
#ifndef MORVICK_TESTS_STATEMENTS_LOGICAL_FILE_FIXTURE_H
#define MORVICK_TESTS_STATEMENTS_LOGICAL_FILE_FIXTURE_H

#include <fstream>
#include <string>
#include <vector>

#include "cmdfile/command_file.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "statements/data_file_opening.h"
#include "statements/logical_files.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/datafiles/array_files.h"
#include "tests/runenv/start_defaults.h"

namespace morvick::test {

// One row of the table: type ("old", "new", "wuv"), form ('h', 't'), the
// model updates data read from it, the model uses it.
struct FileRow {
  FileRow(std::string type_ = "old", char form_ = 'h', bool updated_ = false, bool used_ = true)
      : type(std::move(type_)), form(form_), updated(updated_), used(used_) {}
  std::string type;
  char form;
  bool updated;
  bool used;
  std::string name;  // logical name
};

class LogicalFileTest : public ArrayFileTest {
 protected:
  void SetUp() override {
    ArrayFileTest::SetUp();
    set_start_defaults();
    echo("off");
    clear_terminal();
  }
  // Rows 1..rows.size() of a table of MMNFL rows; every name blank, every
  // state 'n'.
  void table(const std::vector<FileRow>& rows, int32_t MMNFL = 0) {
    Status st;
    const auto n = static_cast<int32_t>(rows.size());
    static_cast<FileTable&>(zxinc5()) = FileTable{};
    ZXINC5_ALLFL(MMNFL > 0 ? MMNFL : n + 1, st);
    ASSERT_FALSE(st.failed()) << st;
    FileTable& t = zxinc5();
    zxinc5().NUMFL = n;
    std::fill(t.AFS.begin(), t.AFS.end(), 'n');
    std::fill(t.FLTEMPCOPY.begin(), t.FLTEMPCOPY.end(), 'n');
    for (int32_t f = 1; f <= n; ++f) {
      const FileRow& r = rows[static_cast<std::size_t>(f - 1)];
      const auto i = static_cast<std::size_t>(f - 1);
      t.FLTYP.assign(i, r.type);
      t.FLFM[i] = r.form;
      t.FLUDST[i] = r.updated ? 'y' : 'n';
      t.FLSM[i] = r.used ? 1 : 0;
      t.FLLNAM.assign(i, r.name.empty() ? "FILE" + std::to_string(f) : r.name);
    }
  }
  // The status as its significant text; "" when blank.
  static std::string text(const Status& st) {
    const std::string s(st.significant());
    return s == " " ? std::string() : s;
  }
  FileTable& files() { return zxinc5(); }
  // Names AFN(file, kind) after the test's folder.
  void name(int32_t file, int32_t kind, const std::string& file_name) {
    FileTable& t = files();
    t.AFN.assign(static_cast<std::size_t>((file - 1) + t.MMNFL * (kind - 1)),
                 path(file_name).string());
  }
  char state(int32_t file, int32_t kind) { return afs(files(), file, kind); }
  void set_state(int32_t file, int32_t kind, char letter) { afs(files(), file, kind) = letter; }

  // A Header Array file holding one 2R array per header.
  void ha_file(const std::string& file_name, const std::vector<std::string>& headers) {
    const int32_t unit = fresh(file_name);
    Status st;
    const std::vector<float> values{1.5f, 2.5f};
    for (const std::string& h : headers)
      PUTRV(unit, h, values, 2, 1, 2, 1, pad("Values of " + h, 70), st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
  }
  // The header records of a Header Array file, in order.
  std::vector<std::string> headers_of(const std::string& file_name) {
    const int32_t unit = open_old(file_name);
    std::vector<std::string> headers;
    for (std::string lead = next_lead(unit); lead != "<eof>"; lead = next_lead(unit))
      if (lead != "    " && lead != "<short>") headers.push_back(lead);
    close(unit);
    return headers;
  }
  bool exists(const std::string& file_name) { return std::filesystem::exists(path(file_name)); }

  // Writes the lines as the Command file "run.cmf" of the run and reads it
  // into the store as the main program does.
  Status command_file(const std::vector<std::string>& lines) {
    const std::filesystem::path file = path("run.cmf");
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (const std::string& l : lines) out << l << "\n";
    }
    Status st;
    int32_t unit = new_unit();
    bool opened = false;
    OPFLPN(unit, file.string(), "old", "formatted", opened, st);
    EXPECT_TRUE(opened);
    QXCM_QXALCM(qxcm().allocated ? 'd' : 'p', 1, 1, st);
    const auto& flags = ctx().part<KVDEBG>().DEBG;
    KVRCMF(unit, qxcm(), 1, flags, st);
    if (st.failed()) return st;
    QXCM_QXALCM('d', qxcm().NCM, qxcm().characters_needed, st);
    KVRCMF(unit, qxcm(), 0, flags, st);
    QXUNIT("end", unit, st);
    QXSCMF(true);
    fassign(qxbas1().cmf_name, file.string());
    clear_terminal();
    return st;
  }

  // KVOADF over the table; the status it leaves.
  Status open_data_files(DataFileSetup& s, DataFileUnits& u) {
    s.NUMFL = zxinc5().NUMFL;
    Status st;
    KVOADF(s, u, st);
    return st;
  }

  // The shared units, taken from the unit table.
  DataFileUnits units() {
    DataFileUnits u;
    u.RDUN = new_unit();
    u.WRUN = new_unit();
    return u;
  }
  // Opens AFN(file, kind) on a unit through KVCOFL.
  Status open(DataFileUnits& u, char access, int32_t file, int32_t kind, char form = 'h') {
    Status st;
    int32_t recl = 0;
    FileTable& t = files();
    const bool reading = access == 'r';
    KVCOFL(afn(t, file, kind), reading ? u.RDUN : u.WRUN, reading ? u.LFNORD : u.LFNOWR,
           reading ? ' ' : u.LFFOWR, access, form, file, kind, t.MMNFL, t.AFS, recl, st);
    if (reading) {
      u.RDFSNO = kind;
    } else {
      u.WRFSNO = kind;
      u.LFFOWR = form;
    }
    return st;
  }
};

}  // namespace morvick::test

#endif
