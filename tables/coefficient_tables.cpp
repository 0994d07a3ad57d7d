// Allocators of the description tables of unit ZXINC1, and of the element
// names and index-expression value stack of unit ZXINC3.
#include <algorithm>
#include <cstring>

#include "runenv/allocation.h"
#include "tables/group_arrays.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {
// One width serves VCNAM, CVCNAM, OVNAME and BVCNAM, so the name columns of the three variable
// tables stay equally wide.
constexpr std::size_t kVariableNameWidth = 15;
}  // namespace

// The unit's state belongs to the current context. The allocators below bind this one object to
// the group type they fill, so each works on its own group's arrays and dimension.
ZXINC1& zxinc1() { return ctx().part<ZXINC1>(); }

void ZXINC1_ALLCS(int32_t n, Status& st) {
  CoefficientTable& g = zxinc1();
  // The lambda captures nothing: its n is the count allocate_group hands it, which hides the outer
  // n. Arrays and recorded dimension therefore agree with each other whatever count the helper
  // passes.
  allocate_group(g, n, "ALLCS", st, [](auto& t, int32_t n) {
    t.CSNAM = make_texts(n, kNameWidth);
    t.CSLB = make_texts(n, kLabelWidth);
    make_array(t.CSTP, n, ' ');
    make_array(t.CSNIND, n);
    make_array(t.CSSTNP, n);
    // The factor n is widened first, so the product is formed in 64 bits and cannot overflow
    // int32_t for a large table.
    make_array(t.CSDIM, int64_t{n} * kMaxArguments);
    make_array(t.CSWKST, n);
    // This array has one entry more than the table has rows. Widening n keeps the sum valid even
    // at the largest int32_t.
    make_array(t.UCWKST, int64_t{n} + 1);
    make_array(t.DWKPOS, n);
    make_array(t.CSDIF, n);
    make_array(t.CSOW, n);
    make_array(t.CSMPDM, n);
    make_array(t.CSMPCD, n);
    t.CSMPTP = make_texts(n, 2);
    make_array(t.CSVRP, n);
    make_array(t.CSAS, n, ' ');
    make_array(t.CSCALC, n, ' ');
    make_array(t.CSNUD, n, ' ');
    make_array(t.CSIUFM, n, ' ');
    make_array(t.CSSMCH, n, ' ');
    make_array(t.CSPOSTSIM, n, ' ');
    // The dimension is recorded last, so an exception thrown while an array is being made never
    // reaches this line.
    t.MMNCS = n;
  });
}

void ZXINC1_ALLCSS(int32_t n, Status& st) {
  // The member pointers name an array and the field for its dimension. This list thus has its own
  // size, separate from MMNCS, and must be allocated by its own call.
  allocate_array(zxinc1(), &CoefficientArgumentSets::CSSTN, &CoefficientArgumentSets::DCSSTN, n,
                 "ALLCSS", st);
}

void ZXINC1_ALCSVR(int32_t n, Status& st) {
  allocate_array(zxinc1(), &CoefficientLetters::CSVRST, &CoefficientLetters::DCSVRST, n, "ALCSVR",
                 st, ' ');
}

void ZXINC1_ALLRD(int32_t n, Status& st) {
  ReadTable& g = zxinc1();
  allocate_group(g, n, "ALLRD", st, [](auto& t, int32_t n) {
    make_array(t.RDFLN, n);
    make_array(t.RDDRLS, n, 0);
    make_array(t.RDCSN, n);
    t.RDLNM = make_texts(n, 70);
    make_array(t.RDTXOR, n, ' ');
    make_array(t.RDARG, int64_t{n} * kMaxArguments);
    make_array(t.RDINIT, n, ' ');
    t.RDHD = make_texts(n, kHeaderWidth);
    t.MMNRD = n;
  });
}

void ZXINC1_ALLVC(int32_t n, Status& st) {
  VariableTable& g = zxinc1();
  allocate_group(g, n, "ALLVC", st, [](auto& t, int32_t n) {
    // As with VCWKST below, there are n + 1 entries here, while the other per-variable arrays have
    // n.
    make_array(t.VCNIND, int64_t{n} + 1);
    make_array(t.VCSTNP, n);
    make_array(t.NCP, n);
    make_array(t.VCWKST, int64_t{n} + 1);
    make_array(t.COLBF, n);
    make_array(t.NCSMVC, n);
    make_array(t.VCDIM, int64_t{n} * kMaxArguments);
    t.VCNAM = make_texts(n, kVariableNameWidth);
    make_array(t.VCPGCH, n, ' ');
    make_array(t.VCSTAT, n, ' ');
    make_array(t.SMND, n, ' ');
    make_array(t.VCTP, n, ' ');
    t.VCLB = make_texts(n, kLabelWidth);
    make_array(t.VCLEV, n);
    t.VCLEVC = make_texts(n, 16);
    t.MMNVC = n;
  });
}

void ZXINC1_ALLVCS(int32_t n, Status& st) {
  allocate_array(zxinc1(), &VariableArgumentSets::VCSTN, &VariableArgumentSets::DVCSTN, n, "ALLVCS",
                 st);
}

void ZXINC1_ALLEQ(int32_t n, Status& st) {
  EquationTable& g = zxinc1();
  allocate_group(g, n, "ALLEQ", st, [](auto& t, int32_t n) {
    make_array(t.EQNIND, n);
    make_array(t.EQSTNP, n);
    make_array(t.NEQ, n);
    make_array(t.ROWBF, n);
    make_array(t.EQPGCH, n, ' ');
    make_array(t.EQSTAT, n, ' ');
    t.EQLB = make_texts(n, kLabelWidth);
    t.EQNAM = make_texts(n, 20);
    make_array(t.EqNSubmat, n);
    t.MMNEQ = n;
  });
}

void ZXINC1_ALLEQS(int32_t n, Status& st) {
  allocate_array(zxinc1(), &EquationArgumentSets::EQSTN, &EquationArgumentSets::DEQSTN, n, "ALLEQS",
                 st);
}

void ZXINC1_ALLOCCINFO(int32_t neq, int32_t nvc, Status& st) {
  OccurrenceTables& g = zxinc1();
  // Two independent counts are needed here, so the action check and the build are called directly
  // instead of through allocate_group. Nothing is built when the action is refused.
  if (!group_action(g, 'p', "p", "AllOccInfo", st)) return;
  // Both counts are raised to at least 1. With neq = 0 and nvc = 5 the dimensions become 1 and 5,
  // so DEqOccInfo must not be read as the number of equations.
  const int32_t e = std::max(neq, 1);
  const int32_t v = std::max(nvc, 1);
  build_group(g, "AllOccInfo", st, [e, v](OccurrenceTables& t) {
    make_array(t.EqOccInfo, e);
    make_array(t.VcOccInfo, v);
    make_array(t.VcOccsInfo, v);
    t.DEqOccInfo = e;
    // VcOccInfo and VcOccsInfo share this single dimension, so they must always be made with the
    // same length.
    t.DVcOccInfo = v;
  });
}

void ZXINC1_ALLCMV(int32_t n, Status& st) {
  allocate_array(zxinc1(), &EquationCoefficients::CSMVC, &EquationCoefficients::DCSMVC, n, "ALLCMV",
                 st);
}

void ZXINC1_ALLUD(int32_t n, Status& st) {
  UpdateTable& g = zxinc1();
  allocate_group(g, n, "ALLUD", st, [](auto& t, int32_t n) {
    make_array(t.UDLSCN, n);
    make_array(t.UDNCVI, n);
    make_array(t.UDCVIP, n);
    make_array(t.UDTP, n, ' ');
    t.MMNUD = n;
  });
}

void ZXINC1_ALLUDCVI(int32_t n, Status& st) {
  allocate_array(zxinc1(), &UpdateItems::UDCVI, &UpdateItems::DUDCVI, n, "ALLUDCVI", st);
}

void ZXINC1_ALLCVC(int32_t n, Status& st) {
  CondensedVariables& g = zxinc1();
  allocate_group(g, n, "ALLCVC", st, [](auto& t, int32_t n) {
    make_array(t.CVCNCP, n);
    make_array(t.CVCNIN, n);
    make_array(t.EXCMP, n);
    make_array(t.ENDCMP, n);
    make_array(t.SHCOMP, n);
    make_array(t.ONCOMP, n);
    make_array(t.COLBFC, n);
    t.CVCNAM = make_texts(n, kVariableNameWidth);
    t.OVNAME = make_texts(n, kVariableNameWidth);
    make_array(t.CVCTP, n, ' ');
    t.CVCLVN = make_texts(n, kNameWidth);
    t.MMNCVC = n;
  });
}

void ZXINC1_ALLCVS(int32_t n, Status& st) {
  // The list is sized by its own n and recorded in DCVCSTN, independently of the MMNCVC rows made
  // by ALLCVC.
  allocate_array(zxinc1(), &CondensedArgumentSets::CVCSTN, &CondensedArgumentSets::DCVCSTN, n,
                 "ALLCVS", st);
}

void ZXINC1_ALLBVC(int32_t n, Status& st) {
  BacksolvedVariables& g = zxinc1();
  allocate_group(g, n, "ALLBVC", st, [](auto& t, int32_t n) {
    make_array(t.BVCNCP, n);
    make_array(t.BVCNIN, n);
    t.BVCNAM = make_texts(n, kVariableNameWidth);
    make_array(t.BVCTP, n, ' ');
    make_array(t.VCLVC1, n, ' ');
    make_array(t.SBCOMP, n);
    t.BVCLVN = make_texts(n, kNameWidth);
    t.MMNBVC = n;
  });
}

void ZXINC1_ALLBVS(int32_t n, Status& st) {
  allocate_array(zxinc1(), &BacksolvedArgumentSets::BVCSTN, &BacksolvedArgumentSets::DBVCSTN, n,
                 "ALLBVS", st);
}

// ---------------------------------------------------------------- ZXINC3

void ZXINC3_ALLEL(char action, int64_t n, Status& st) {
  // The element count is 64 bits wide here, unlike the int32_t counts above. A request for 0
  // elements still makes one name and sets MMEL to 1.
  ElementNames& g = zxinc3();
  if (!group_action(g, action, "pd", "ALLEL", st)) return;
  const int64_t m = std::max<int64_t>(n, 1);
  build_group(g, "ALLEL", st, [m](ElementNames& t) {
    t.STEL = make_texts(m, kNameWidth);
    t.MMEL = m;
  });
}

// Tries size first. Only action "d" goes on to fallback when that fails; with "p" a failed first
// attempt is reported at once. If no attempt succeeds, the group is freed and the old values are
// not restored.
void ZXINC3_KVAIINSVSK(char action, int64_t size, int64_t fallback, Status& st) {
  IndexValueStack& g = zxinc3();
  if (!group_state_ok(g, action, "pd", "KRAIINSVSK", st)) return;
  // "d" keeps the present values aside while the stack is allocated anew.
  std::vector<int32_t> saved;
  if (action == 'd') {
    // The values must be moved out before free_group releases the group. The old block then lives
    // on in saved, so old and new stacks occupy memory together until the function returns.
    saved = std::move(g.IINS_Values_Stack);
    free_group(g);
  }
  auto allocate = [&g](int64_t n) {
    // A vector reports an impossible length with length_error and exhausted memory with bad_alloc.
    // Both become false, which lets the caller try the fallback; the dimension and the allocated
    // flag are set only after the array exists.
    try {
      make_array(g.IINS_Values_Stack, n);
      g.Dim_IINS_Values_Stack = std::max<int64_t>(n, 0);
      g.allocated = true;
      return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
  };
  if (!allocate(size) && (action != 'd' || !allocate(fallback))) {
    free_group(g);
    report_no_memory("KRAIINSVSK", st);
    return;
  }
  // Positions 1 to the old dimension come back (as many as the new stack
  // holds, should the fallback be smaller than the old stack).
  const std::size_t keep = std::min(saved.size(), g.IINS_Values_Stack.size());
  // For example, an old stack of 100 values and a fallback of 60 bring back the first 60. The test
  // skips memcpy when nothing was saved, as after "p", because an empty vector's data may be a
  // null pointer.
  if (keep > 0) std::memcpy(g.IINS_Values_Stack.data(), saved.data(), keep * sizeof(int32_t));
}

}  // namespace morvick
