// Command files of random extra statements, read through the Command-file
// reader, counted, and checked against a small model whose tables are
// sized from the counts as the main program sizes them; in a folder of
// this process.
//
// Layout: byte 0 holds flags (bit 0: no spare entries, as DEBG(165) asks);
// the rest is split at LF into statements: the first byte of each picks the
// keyword, the others are its text, and " ;" ends it.  Only keywords whose
// checker is built are picked (tests/fuzz/fuzz_extra_checking.dict holds
// their words and qualifiers).  The internal-error flag is never set;
// the status is blank, a warning or the stop after the user's errors; with a
// blank status the EXS file is empty (no actions) or a list of framed
// actions ending with "dn"; no table count passes its dimension; the INF
// file is gone; the element-name scratch file never holds more names than
// the model's and the per-statement limit of each xset.  The form words of
// xset and the model's names are in fuzz_extra_checking.dict.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/command_file.h"
#include "extra/checking_context.h"
#include "extra/extra_checking.h"
#include "extra/extra_counts.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "extra/set_statement_checker.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/set_expressions.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/fuzz/text_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

// The keywords whose checker is built.  The seeds pick them with the
// bytes 0 xfile, 2 xsubset, 3 xtransfer, "a" xpostsim, "d" xwrite and "e"
// xdisplay, 6 and 7 xset: eight entries keep each seed's keyword.
constexpr std::array<std::string_view, 8> kKeywords = {
    "xfile", "xpostsim", "xsubset", "xtransfer", "xwrite", "xdisplay", "xset", "xset"};

struct Folder {
  Folder() {
    path = fuzzing::scratch_subfolder("extra-");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// The fixed small model, its tables sized for the counted extra statements.
void small_model(const std::array<int32_t, 7>& c, bool no_spare, int32_t el2) {
  const int32_t nexfl = c[0], nexst = c[1], nexss = c[2], nexwr = c[3], nexds = c[4],
                nexig = c[5], nextr = c[6];
  const int32_t spare = no_spare ? 0 : 50;
  const int32_t s = 7 * (nexwr + nexds) + spare;
  Status st;
  ZXINC5_ALLIG(3 + nexig + 2 * s, st);
  ZXINC5_ALLRIG(2 * (s + nexst) + 2 + nexwr + nexds, st);
  ZXINC5_ALLST('p', 5 + nexst + s, st);
  ZXINC5_ALLSS('p', 2 + nexss + s, st);
  ZXINC5_ALLWR(1 + nexwr, st);
  ZXINC5_ALLTR(nextr, st);
  ZXINC5_ALLFL(4 + nexfl + 3, st);
  ZXINC1_ALLCS(5, st);
  ZXINC1_ALLCSS(8, st);
  ZXINC1_ALLVC(1, st);
  ZXINC1_ALLVCS(1, st);
  check(!st.failed());
  ZXINC5& z = zxinc5();
  z.NUMIG = 3;
  for (std::size_t k = 0; k < 3; ++k) {
    z.IGTP.assign(k, "st");
    z.IGPOSTSIM[k] = 'n';
  }
  // Sets with each kind of elements: fixed, at run time, intertemporal,
  // none; a subset chain F2 in F in R.
  const std::array<std::string_view, 5> sets = {"F", "R", "I", "U", "F2"};
  const std::array<char, 5> kinds = {'f', 'r', 'i', 'u', 'f'};
  z.NUMST = 5;
  ZXINC3& e = zxinc3();
  e.MMEL = 5;
  e.STEL = TextArray(5, 12);
  const std::array<std::string_view, 5> elements = {"e1", "e2", "e3", "e1", "e2"};
  for (std::size_t k = 0; k < 5; ++k) {
    z.STNM.assign(k, sets[k]);
    z.STELST[k] = kinds[k];
    z.STTP[k] = kinds[k] == 'i' ? 'i' : 'n';
    z.STPOSTSIM[k] = 'n';
    e.STEL.assign(k, elements[k]);
    KRPTRC(el2, static_cast<int32_t>(k + 1), e.STEL[k], st);
  }
  z.SSZ[0] = 3;
  z.ELAD[0] = 1;
  z.SSZ[4] = 2;
  z.ELAD[4] = 4;
  z.NUMSS = 2;
  z.SSLTSN[0] = 5;
  z.SSBGSN[0] = 1;
  z.SSLTSN[1] = 1;
  z.SSBGSN[1] = 2;
  z.SSPOSTSIM[0] = z.SSPOSTSIM[1] = 'n';
  kvtpei().NEL = 5;
  KVBAS1_KVANTERMNSING(z.MMNST, st);
  // Real, integer and mapping coefficients, all assigned, some and none.
  ZXINC1& cs = zxinc1();
  cs.NUMCS = 5;
  const std::array<std::string_view, 5> names = {"CA", "CS", "CN", "CI", "MAP"};
  const std::array<char, 5> assigned = {'a', 's', 'n', 'a', 'a'};
  const std::array<char, 5> types = {'r', 'r', 'r', 'i', 'i'};
  for (std::size_t k = 0; k < 5; ++k) {
    cs.CSNAM.assign(k, names[k]);
    cs.CSAS[k] = assigned[k];
    cs.CSTP[k] = types[k];
    cs.CSPOSTSIM[k] = 'n';
  }
  cs.CSMPTP.assign(4, "mp");
  // Arguments: CA over F and R, CS over R, CN none, CI over F, F and F,
  // MAP over F (a mapping from F to R); v over F.
  const std::array<int32_t, 5> nind = {2, 1, 0, 3, 1};
  const std::array<int32_t, 7> argument_sets = {1, 2, 2, 1, 1, 1, 1};
  int32_t next = 1;
  for (std::size_t k = 0; k < 5; ++k) {
    cs.CSNIND[k] = nind[k];
    cs.CSSTNP[k] = next;
    next += nind[k];
  }
  for (std::size_t k = 0; k < argument_sets.size(); ++k) cs.CSSTN[k] = argument_sets[k];
  cs.CSMPDM[4] = 1;
  cs.CSMPCD[4] = 2;
  cs.NUMVC = 1;
  cs.VCNAM.assign(0, "v");
  cs.VCNIND[0] = 1;
  cs.VCSTNP[0] = 1;
  cs.VCSTN[0] = 1;
  cs.VCSTAT[0] = 'c';
  // Old and new Header Array files, a text file and a GAMS file.
  const std::array<std::string_view, 4> files = {"OLDHA", "NEWHA", "TXT", "GMS"};
  const std::array<std::string_view, 4> types3 = {"old", "new", "old", "new"};
  const std::array<char, 4> forms = {'h', 'h', 't', 'g'};
  for (std::size_t k = 0; k < 4; ++k) {
    z.FLLNAM.assign(k, files[k]);
    z.FLTYP.assign(k, types3[k]);
    z.FLFM[k] = forms[k];
    z.FLUDST[k] = 'n';
  }
}

// A framed EXS file: records of 6 bytes or more, each framed by equal
// lengths; the headers' codes known; "dn" last.
void check_exs(const fs::path& path, bool actions) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!actions) {
    check(bytes.empty());
    return;
  }
  std::size_t at = 0;
  std::string last;
  while (at < bytes.size()) {
    check(bytes.size() - at >= 8);
    uint32_t n = 0, m = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    check(bytes.size() - at - 8 >= n);
    std::memcpy(&m, bytes.data() + at + 4 + n, 4);
    check(n == m);
    last.assign(bytes.data() + at + 4, n);
    at += 8 + n;
  }
  check(last == "    dn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  if (size < 1) return 0;
  const bool no_spare = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text;
  std::size_t p = 0;
  while (p < rest.size()) {
    std::size_t lf = rest.find('\n', p);
    if (lf == std::string_view::npos) lf = rest.size();
    const std::string_view line = rest.substr(p, lf - p);
    p = lf + 1;
    if (line.empty()) continue;
    const std::string_view keyword =
        kKeywords[static_cast<unsigned char>(line[0]) % kKeywords.size()];
    text += keyword;
    text += ' ';
    text += line.substr(1);
    text += " ;\n";
  }

  fuzzing::fresh_run();
  const fs::path cmf = folder.path / "run.cmf";
  fuzzing::put_bytes(cmf.string(), text);
  qxbas1().cmf_name = std::string(512, ' ');
  fassign(qxbas1().cmf_name, cmf.string());
  // The reader's filling pass closes the Command file.
  // The reader's own refusals end the input.
  if (!fuzzing::read_command_file(fuzzing::open_input(cmf.string(), false, false))) return 0;
  Status st;
  QXCM& cm = qxcm();
  check(qxbas1().internal_error == 0);

  std::array<int32_t, 7> c{};
  KVCEXS(true, cm, c[0], c[1], c[2], c[3], c[4], c[5], c[6], {}, st);
  check(st.blank());
  const int32_t el2 = fuzzing::new_unit("EL2UN ");
  bool opened = false;
  OPDIR(el2, (folder.path / "el2").string(), "new", "unformatted", 12, 0, 0, opened, st);
  check(opened && st.blank());
  small_model(c, no_spare, el2);
  check(st.blank());

  bool actions = false;
  int32_t numfl = 4;
  int32_t csrig = 2;
  KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, true, numfl, 0, cm, true, csrig, el2, st);
  // Each quoted element of a write or display may form a one-element set.
  const auto quotes = static_cast<uintmax_t>(std::count(text.begin(), text.end(), '"'));
  check(fs::file_size(folder.path / "el2") <=
        12u * (static_cast<uintmax_t>(5 + kMaxFormedElements * c[1]) + quotes));
  check(qxbas1().internal_error == 0);
  check(st.blank() || st.first() == 'W' ||
        st == R"(E-Errors found in "extra" statements on Command file)");
  const ZXINC5& z = zxinc5();
  check(z.NUMIG <= z.MMNIG && z.NUMST <= z.MMNST && z.NUMSS <= z.MMNSS && z.NUMWR <= z.MMNWR &&
        z.NUMTR <= z.MMNTR && numfl <= z.MMNFL && csrig <= z.DCSRIG);
  check(!fs::exists(folder.path / "run.inx"));
  if (kvlg1().exs_open) {
    io::close(kvun1().exsun);
    if (!st.failed()) check_exs(folder.path / "run.exs", actions);
  }
  io::close(el2);
  std::error_code ec;
  fs::remove(folder.path / "run.exs", ec);
  fs::remove(folder.path / "el2", ec);
  return 0;
}
