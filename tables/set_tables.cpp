// Allocators of the description tables of unit ZXINC5.
#include <algorithm>

#include "runenv/allocation.h"
#include "tables/group_arrays.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {
// Marker of an offset or a map start that is not yet set.
constexpr int32_t kNotPlaced = -9653;
}  // namespace

// Every allocator here works on this one record of the current context. An allocator such as
// ZXINC5_ALLSS binds it to a reference of one group's type, so its fill function can reach only
// the arrays and the count of that group.
ZXINC5& zxinc5() { return ctx().part<ZXINC5>(); }

void ZXINC5_ALLST(char action, int32_t n, Status& st) {
  SetTable& g = zxinc5();
  // The action is judged before the count is looked at. On false nothing is built here and the
  // caller learns the outcome from st alone.
  if (!group_action(g, action, "pd", "ALLST", st)) return;
  // The tables have at least one entry even when there are no sets: n = 0 gives m = 1, and MMNST
  // below then records 1. MMNST is therefore the allocated length, not proof that a set exists.
  const int32_t m = std::max(n, 1);
  build_group(g, "ALLST", st, [m](SetTable& t) {
    // A size reads -1 until it is stored, which keeps it distinct from the 0 of an empty set.
    make_array(t.SSZ, m, -1);
    make_array(t.SZUB, m);
    make_array(t.STIST, m);
    make_array(t.ELAD, m);
    make_array(t.STISCN, m);
    make_array(t.STIECN, m);
    make_array(t.STISIN, m);
    make_array(t.STIEIN, m);
    make_array(t.STTP, m, ' ');
    make_array(t.STELST, m, ' ');
    t.STNM = make_texts(m, kNameWidth);
    t.STLB = make_texts(m, kLabelWidth);
    t.STISTM = make_texts(m, 6);
    t.STELHD = make_texts(m, kHeaderWidth);
    make_array(t.STELFN, m);
    make_array(t.STPOSTSIM, m, ' ');
    t.MMNST = m;
  });
}

void ZXINC5_ALLSS(char action, int32_t n, Status& st) {
  SubsetTable& g = zxinc5();
  // The inner n is the count that the helper hands back and hides the outer one. The arrays and
  // MMNSS must both use it, so that the recorded count matches the lengths.
  allocate_group(g, action, "pd", n, "ALLSS", st, [](auto& t, int32_t n) {
    make_array(t.SSIOS, n, kNotPlaced);
    make_array(t.SSLTSN, n);
    make_array(t.SSBGSN, n);
    // The extra entry holds the end of the maps once they are planned;
    // until then it reads "not yet placed" like the others.
    make_array(t.SSMPST, int64_t{n} + 1, kNotPlaced);
    make_array(t.SSENFN, n);
    t.SSENHD = make_texts(n, kHeaderWidth);
    make_array(t.SSPOSTSIM, n, ' ');
    // MMNSS counts the subsets, not the entries of SSMPST: with n = 3 that array has 4 entries and
    // MMNSS is 3.
    t.MMNSS = n;
  });
}

void ZXINC5_ALLIG(int32_t n, Status& st) {
  StatementTable& g = zxinc5();
  allocate_group(g, n, "ALLIG", st, [](auto& t, int32_t n) {
    make_array(t.NCSRIG, n);
    t.IGTP = make_texts(n, 2);
    make_array(t.DOIG, n, ' ');
    make_array(t.IGPOSTSIM, n, ' ');
    make_array(t.IGLNO, n);
    make_array(t.IGTBN, n);
    t.MMNIG = n;
  });
}

void ZXINC5_ALLRIG(int32_t n, Status& st) {
  // A group of one array needs no fill function: the two member pointers name the array and the
  // count that belong together.
  allocate_array(zxinc5(), &StatementCoefficients::CSRIG, &StatementCoefficients::DCSRIG, n,
                 "ALLRIG", st);
}

void ZXINC5_ALLFL(int32_t n, Status& st) {
  FileTable& g = zxinc5();
  allocate_group(g, n, "ALLFL", st, [](auto& t, int32_t n) {
    // AFN and AFS hold kFileNameSlots entries for each file, while the other arrays hold one and
    // MMNFL counts files. The product is formed in 64 bits, since n times the slots could pass the
    // 32-bit range.
    const int64_t slots = int64_t{n} * kFileNameSlots;
    t.AFN = make_texts(slots, kFileNameWidth);
    make_array(t.AFS, slots, ' ');
    t.FLTYP = make_texts(n, 3);
    make_array(t.FLFM, n, ' ');
    make_array(t.FLUDST, n, ' ');
    make_array(t.FLSTAT, n, ' ');
    make_array(t.FLSPSP, n, ' ');
    t.FLLNAM = make_texts(n, 20);
    t.FLANAM = make_texts(n, 40);
    t.FLTOO = make_texts(n, 3);
    make_array(t.FLRLS, n, 0);
    make_array(t.FLSM, n);
    make_array(t.FLUDH1, n);
    make_array(t.FLNTRU, n);
    make_array(t.FLTEMPCOPY, n, ' ');
    t.MMNFL = n;
  });
}

void ZXINC5_ALLWR(int32_t n, Status& st) {
  WriteTable& g = zxinc5();
  allocate_group(g, n, "ALLWR", st, [](auto& t, int32_t n) {
    make_array(t.WRFLN, n);
    t.WRHD = make_texts(n, kHeaderWidth);
    make_array(t.WRVLTP, n, ' ');
    t.MMNWR = n;
  });
}

void ZXINC5_ALLTR(int32_t n, Status& st) {
  TransferTable& g = zxinc5();
  allocate_group(g, n, "ALLTR", st, [](auto& t, int32_t n) {
    make_array(t.TRFLN1, n);
    make_array(t.TRFLN2, n);
    t.TRHD = make_texts(n, kHeaderWidth);
    make_array(t.TRIfHeaderExists, n, ' ');
    t.MMNTR = n;
  });
}

void ZXINC5_ALLFM(int32_t n, Status& st) {
  // The last argument is the blank that FMHasRAS is filled with; ZXINC5_ALLSH below passes no
  // fill.
  allocate_array(zxinc5(), &FormulaTable::FMHasRAS, &FormulaTable::MMNFM, n, "ALLFM", st, ' ');
}

void ZXINC5_ALLIN(int32_t n, Status& st) {
  IndexNames& g = zxinc5();
  allocate_group(g, n, "ALLIN", st, [](auto& t, int32_t n) {
    t.INNAM = make_texts(n, kNameWidth);
    t.MMNIN = n;
  });
}

void ZXINC5_ALLSH(int32_t n, Status& st) {
  allocate_array(zxinc5(), &ShockTable::SHOCK, &ShockTable::MMNSH, n, "ALLSH", st);
}

void ZXINC5_ALLMLI(int32_t n, Status& st) {
  ComponentLists& g = zxinc5();
  // The four arrays have one common length, so a position from 1 to MMNLI is valid in each of
  // them.
  allocate_group(g, n, "ALLMLI", st, [](auto& t, int32_t n) {
    make_array(t.EXLST, n);
    make_array(t.ENDLST, n);
    make_array(t.SHLST, n);
    make_array(t.SBLIST, n);
    t.MMNLI = n;
  });
}

}  // namespace morvick
