// Arbitrary bytes through the logical data files.  Byte 0 chooses what
// they are:
//   0: the stored records of a TRANSFER statement (KVTRHD), with an empty
//      original and new file in a scratch folder;
//   1: the final updated file that the closing after a subinterval cuts
//      before its creation information (KVCDF phase 'e');
//   2: a Command file whose file statements go through KVOADF's naming of
//      originals, new and updated files in a servant run, which names
//      files and opens none.
// No crash, no internal error from the bytes, no file created or deleted
// but the target's own: a cut file is a prefix of what it was.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "cmdfile/command_file.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "statements/data_file_opening.h"
#include "statements/header_transfer_statements.h"
#include "statements/logical_files.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/servant_records.h"
#include "tables/stores.h"
#include "tests/fuzz/text_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

struct LogicalFilesFolder {
  LogicalFilesFolder() {
    path = fuzzing::scratch_subfolder("logical-");
  }
  ~LogicalFilesFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::string logical_file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rows IN (old, updated), OUT (new) and TXT (old text) with their names.
void small_table(const fs::path& folder) {
  Status st;
  ZXINC5_ALLFL(4, st);
  ZXINC1_ALLRD(1, st);
  ZXINC5_ALLWR(1, st);
  ZXINC5_ALLTR(1, st);
  check(!st.failed());
  FileTable& t = zxinc5();
  zxinc5().NUMFL = 3;
  std::fill(t.AFS.begin(), t.AFS.end(), 'n');
  std::fill(t.FLTEMPCOPY.begin(), t.FLTEMPCOPY.end(), 'n');
  const char* names[] = {"IN", "OUT", "TXT"};
  const char* types[] = {"old", "new", "old"};
  const char forms[] = {'h', 'h', 't'};
  for (std::size_t i = 0; i < 3; ++i) {
    t.FLLNAM.assign(i, names[i]);
    t.FLTYP.assign(i, types[i]);
    t.FLFM[i] = forms[i];
    t.FLUDST[i] = i == 0 ? 'y' : 'n';
    t.FLSM[i] = 1;
    t.FLSTAT[i] = ' ';
  }
  const auto name = [&](int32_t f, int32_t k, const char* file) {
    t.AFN.assign(static_cast<std::size_t>((f - 1) + 4 * (k - 1)), (folder / file).string());
  };
  name(1, 1, "in.har");
  name(1, 2, "upd.har");
  name(2, 1, "out.har");
}

void transfer(const fs::path& folder, std::string_view bytes) {
  small_table(folder);
  fuzzing::put_bytes((folder / "in.har").string(), "");
  fuzzing::put_bytes((folder / "out.har").string(), "");
  fuzzing::put_bytes((folder / "upd.har").string(), "");
  fuzzing::put_bytes((folder / "stmt").string(), bytes);
  const int32_t axs = fuzzing::open_input((folder / "stmt").string(), true, false);
  DataFileUnits u;
  u.RDUN = fuzzing::new_unit("RDUN  ");
  u.WRUN = fuzzing::new_unit("WRUN  ");
  u.RDFSNO = 1;
  u.WRFSNO = 1;
  Status st;
  KVTRHD("kv", axs, true, true, true, false, u, 3, st);
  io::close_all();
}

void trim(const fs::path& folder, std::string_view bytes) {
  small_table(folder);
  fuzzing::put_bytes((folder / "upd.har").string(), bytes);
  kvrcw1().automatic_accuracy = true;
  kvpf1().subinterval = 1;
  kvpf1().subintervals = 1;
  DataFileUnits u;
  u.RDUN = fuzzing::new_unit("RDUN  ");
  u.WRUN = fuzzing::new_unit("WRUN  ");
  Status st;
  KVCDF('e', zxinc5(), 3, u, false, false, false, st);
  fuzzing::no_internal_error();
  io::close_all();
  const std::string after = logical_file_bytes(folder / "upd.har");
  check(after.size() <= bytes.size() && bytes.substr(0, after.size()) == after);
  if (st.failed()) check(after == bytes);
}

void servant_job(std::string_view, std::string& name, Status&) { fassign(name, "master.cmf"); }

void naming(const fs::path& folder, std::string_view bytes) {
  small_table(folder);
  const fs::path cmf = folder / "run.cmf";
  fuzzing::put_bytes(cmf.string(), bytes);
  const int32_t unit = fuzzing::open_input(cmf.string(), false, false);
  Status st;
  QXCM& cm = qxcm();
  QXCM_QXALCM('p', 1, 1, st);
  KVRCMF(unit, cm, 1, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return;
  QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
  KVRCMF(unit, cm, 0, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return;
  QXSCMF(true);
  mslave().servant = true;
  mslave().ThisSlaveKMSTSL = 1;
  data_file_services().servant_job = &servant_job;
  DataFileSetup s;
  s.NUMFL = 3;
  s.WRNEW = true;
  s.ANYUPD = true;
  s.FINUPD = true;
  DataFileUnits u;
  KVOADF(s, u, st);
  fuzzing::no_internal_error();
  io::close_all();
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    check(e.path().filename() == "run.cmf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzing::text_run(false);
  const LogicalFilesFolder folder;
  switch (data[0] % 3) {
    case 0:
      transfer(folder.path, bytes);
      break;
    case 1:
      trim(folder.path, bytes);
      break;
    default:
      naming(folder.path, bytes);
      break;
  }
  return 0;
}
