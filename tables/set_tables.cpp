// Allocators of the description tables of unit ZXINC5.
#include <algorithm>

#include "tables/allocation.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {
// Marker of an offset or a map start that is not yet set.
constexpr int32_t kNotPlaced = -9653;
}  // namespace

void ZXINC5_ALLST(char action, int32_t n, Status& st) {
  SetTable& g = zxinc5();
  if (!group_action(g, action, "pd", "ALLST", st)) return;
  const int32_t m = std::max(n, 1);
  build_group(g, "ALLST", st, [m](SetTable& t) {
    t.SSZ = make_array<int32_t>(m, -1);
    t.SZUB = make_array<int32_t>(m);
    t.STIST = make_array<int32_t>(m);
    t.ELAD = make_array<int32_t>(m);
    t.STISCN = make_array<int32_t>(m);
    t.STIECN = make_array<int32_t>(m);
    t.STISIN = make_array<int32_t>(m);
    t.STIEIN = make_array<int32_t>(m);
    t.STTP = make_array<char>(m, ' ');
    t.STELST = make_array<char>(m, ' ');
    t.STNM = make_texts(m, kNameWidth);
    t.STLB = make_texts(m, kLabelWidth);
    t.STISTM = make_texts(m, 6);
    t.STELHD = make_texts(m, kHeaderWidth);
    t.STELFN = make_array<int32_t>(m);
    t.STPOSTSIM = make_array<char>(m, ' ');
    t.MMNST = m;
  });
}

void ZXINC5_ALLSS(char action, int32_t n, Status& st) {
  SubsetTable& g = zxinc5();
  if (!group_action(g, action, "pd", "ALLSS", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLSS", st, [n](SubsetTable& t) {
    t.SSIOS = make_array<int32_t>(n, kNotPlaced);
    t.SSLTSN = make_array<int32_t>(n);
    t.SSBGSN = make_array<int32_t>(n);
    // The extra entry holds the end of the maps once they are planned;
    // until then it reads "not yet placed" like the others.
    t.SSMPST = make_array<int32_t>(int64_t{n} + 1, kNotPlaced);
    t.SSENFN = make_array<int32_t>(n);
    t.SSENHD = make_texts(n, kHeaderWidth);
    t.SSPOSTSIM = make_array<char>(n, ' ');
    t.MMNSS = n;
  });
}

void ZXINC5_ALLIG(int32_t n, Status& st) {
  StatementTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLIG", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLIG", st, [n](StatementTable& t) {
    t.NCSRIG = make_array<int32_t>(n);
    t.IGTP = make_texts(n, 2);
    t.DOIG = make_array<char>(n, ' ');
    t.IGPOSTSIM = make_array<char>(n, ' ');
    t.IGLNO = make_array<int32_t>(n);
    t.IGTBN = make_array<int32_t>(n);
    t.MMNIG = n;
  });
}

void ZXINC5_ALLRIG(int32_t n, Status& st) {
  StatementCoefficients& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLRIG", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLRIG", st, [n](StatementCoefficients& t) {
    t.CSRIG = make_array<int32_t>(n);
    t.DCSRIG = n;
  });
}

void ZXINC5_ALLFL(int32_t n, Status& st) {
  FileTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLFL", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLFL", st, [n](FileTable& t) {
    const int64_t slots = int64_t{n} * kFileNameSlots;
    t.AFN = make_texts(slots, kFileNameWidth);
    t.AFS = make_array<char>(slots, ' ');
    t.FLTYP = make_texts(n, 3);
    t.FLFM = make_array<char>(n, ' ');
    t.FLUDST = make_array<char>(n, ' ');
    t.FLSTAT = make_array<char>(n, ' ');
    t.FLSPSP = make_array<char>(n, ' ');
    t.FLLNAM = make_texts(n, 20);
    t.FLANAM = make_texts(n, 40);
    t.FLTOO = make_texts(n, 3);
    t.FLRLS = make_array<int32_t>(n, 0);
    t.FLSM = make_array<int32_t>(n);
    t.FLUDH1 = make_array<int32_t>(n);
    t.FLNTRU = make_array<int32_t>(n);
    t.FLTEMPCOPY = make_array<char>(n, ' ');
    t.MMNFL = n;
  });
}

void ZXINC5_ALLWR(int32_t n, Status& st) {
  WriteTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLWR", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLWR", st, [n](WriteTable& t) {
    t.WRFLN = make_array<int32_t>(n);
    t.WRHD = make_texts(n, kHeaderWidth);
    t.WRVLTP = make_array<char>(n, ' ');
    t.MMNWR = n;
  });
}

void ZXINC5_ALLTR(int32_t n, Status& st) {
  TransferTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLTR", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLTR", st, [n](TransferTable& t) {
    t.TRFLN1 = make_array<int32_t>(n);
    t.TRFLN2 = make_array<int32_t>(n);
    t.TRHD = make_texts(n, kHeaderWidth);
    t.TRIfHeaderExists = make_array<char>(n, ' ');
    t.MMNTR = n;
  });
}

void ZXINC5_ALLFM(int32_t n, Status& st) {
  FormulaTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLFM", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLFM", st, [n](FormulaTable& t) {
    t.FMHasRAS = make_array<char>(n, ' ');
    t.MMNFM = n;
  });
}

void ZXINC5_ALLIN(int32_t n, Status& st) {
  IndexNames& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLIN", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLIN", st, [n](IndexNames& t) {
    t.INNAM = make_texts(n, kNameWidth);
    t.MMNIN = n;
  });
}

void ZXINC5_ALLSH(int32_t n, Status& st) {
  ShockTable& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLSH", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLSH", st, [n](ShockTable& t) {
    t.SHOCK = make_array<float>(n);
    t.MMNSH = n;
  });
}

void ZXINC5_ALLMLI(int32_t n, Status& st) {
  ComponentLists& g = zxinc5();
  if (!group_action(g, 'p', "p", "ALLMLI", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLMLI", st, [n](ComponentLists& t) {
    t.EXLST = make_array<int32_t>(n);
    t.ENDLST = make_array<int32_t>(n);
    t.SHLST = make_array<int32_t>(n);
    t.SBLIST = make_array<int32_t>(n);
    t.MMNLI = n;
  });
}

}  // namespace morvick
