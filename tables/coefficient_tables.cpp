// Allocators of the description tables of unit ZXINC1, and of the element
// names and index-expression value stack of unit ZXINC3.
#include <algorithm>
#include <cstring>

#include "tables/allocation.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {
constexpr std::size_t kVariableNameWidth = 15;

// The groups that hold one integer array of their own dimension.
template <class Group>
void allocate_integers(Group& g, int32_t n, std::string_view trace,
                       std::vector<int32_t> Group::*array, int32_t Group::*dim, Status& st) {
  if (!group_action(g, 'p', "p", trace, st)) return;
  n = std::max(n, 0);
  build_group(g, trace, st, [&](Group& t) {
    t.*array = make_array<int32_t>(n);
    t.*dim = n;
  });
}
}  // namespace

void ZXINC1_ALLCS(int32_t n, Status& st) {
  CoefficientTable& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLCS", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLCS", st, [n](CoefficientTable& t) {
    t.CSNAM = make_texts(n, kNameWidth);
    t.CSLB = make_texts(n, kLabelWidth);
    t.CSTP = make_array<char>(n, ' ');
    t.CSNIND = make_array<int32_t>(n);
    t.CSSTNP = make_array<int32_t>(n);
    t.CSDIM = make_array<int32_t>(int64_t{n} * kMaxArguments);
    t.CSWKST = make_array<int64_t>(n);
    t.UCWKST = make_array<int64_t>(int64_t{n} + 1);
    t.DWKPOS = make_array<int32_t>(n);
    t.CSDIF = make_array<int32_t>(n);
    t.CSOW = make_array<int32_t>(n);
    t.CSMPDM = make_array<int32_t>(n);
    t.CSMPCD = make_array<int32_t>(n);
    t.CSMPTP = make_texts(n, 2);
    t.CSVRP = make_array<int32_t>(n);
    t.CSAS = make_array<char>(n, ' ');
    t.CSCALC = make_array<char>(n, ' ');
    t.CSNUD = make_array<char>(n, ' ');
    t.CSIUFM = make_array<char>(n, ' ');
    t.CSSMCH = make_array<char>(n, ' ');
    t.CSPOSTSIM = make_array<char>(n, ' ');
    t.MMNCS = n;
  });
}

void ZXINC1_ALLCSS(int32_t n, Status& st) {
  allocate_integers<CoefficientArgumentSets>(zxinc1(), n, "ALLCSS",
                                             &CoefficientArgumentSets::CSSTN,
                                             &CoefficientArgumentSets::DCSSTN, st);
}

void ZXINC1_ALCSVR(int32_t n, Status& st) {
  CoefficientLetters& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALCSVR", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALCSVR", st, [n](CoefficientLetters& t) {
    t.CSVRST = make_array<char>(n, ' ');
    t.DCSVRST = n;
  });
}

void ZXINC1_ALLRD(int32_t n, Status& st) {
  ReadTable& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLRD", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLRD", st, [n](ReadTable& t) {
    t.RDFLN = make_array<int32_t>(n);
    t.RDDRLS = make_array<int32_t>(n, 0);
    t.RDCSN = make_array<int32_t>(n);
    t.RDLNM = make_texts(n, 70);
    t.RDTXOR = make_array<char>(n, ' ');
    t.RDARG = make_array<int32_t>(int64_t{n} * kMaxArguments);
    t.RDINIT = make_array<char>(n, ' ');
    t.RDHD = make_texts(n, kHeaderWidth);
    t.MMNRD = n;
  });
}

void ZXINC1_ALLVC(int32_t n, Status& st) {
  VariableTable& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLVC", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLVC", st, [n](VariableTable& t) {
    t.VCNIND = make_array<int32_t>(int64_t{n} + 1);
    t.VCSTNP = make_array<int32_t>(n);
    t.NCP = make_array<int32_t>(n);
    t.VCWKST = make_array<int64_t>(int64_t{n} + 1);
    t.COLBF = make_array<int32_t>(n);
    t.NCSMVC = make_array<int32_t>(n);
    t.VCDIM = make_array<int32_t>(int64_t{n} * kMaxArguments);
    t.VCNAM = make_texts(n, kVariableNameWidth);
    t.VCPGCH = make_array<char>(n, ' ');
    t.VCSTAT = make_array<char>(n, ' ');
    t.SMND = make_array<char>(n, ' ');
    t.VCTP = make_array<char>(n, ' ');
    t.VCLB = make_texts(n, kLabelWidth);
    t.VCLEV = make_array<int32_t>(n);
    t.VCLEVC = make_texts(n, 16);
    t.MMNVC = n;
  });
}

void ZXINC1_ALLVCS(int32_t n, Status& st) {
  allocate_integers<VariableArgumentSets>(zxinc1(), n, "ALLVCS", &VariableArgumentSets::VCSTN,
                                          &VariableArgumentSets::DVCSTN, st);
}

void ZXINC1_ALLEQ(int32_t n, Status& st) {
  EquationTable& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLEQ", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLEQ", st, [n](EquationTable& t) {
    t.EQNIND = make_array<int32_t>(n);
    t.EQSTNP = make_array<int32_t>(n);
    t.NEQ = make_array<int32_t>(n);
    t.ROWBF = make_array<int32_t>(n);
    t.EQPGCH = make_array<char>(n, ' ');
    t.EQSTAT = make_array<char>(n, ' ');
    t.EQLB = make_texts(n, kLabelWidth);
    t.EQNAM = make_texts(n, 20);
    t.EqNSubmat = make_array<int32_t>(n);
    t.MMNEQ = n;
  });
}

void ZXINC1_ALLEQS(int32_t n, Status& st) {
  allocate_integers<EquationArgumentSets>(zxinc1(), n, "ALLEQS", &EquationArgumentSets::EQSTN,
                                          &EquationArgumentSets::DEQSTN, st);
}

void ZXINC1_ALLOCCINFO(int32_t neq, int32_t nvc, Status& st) {
  OccurrenceTables& g = zxinc1();
  if (!group_action(g, 'p', "p", "AllOccInfo", st)) return;
  const int32_t e = std::max(neq, 1);
  const int32_t v = std::max(nvc, 1);
  build_group(g, "AllOccInfo", st, [e, v](OccurrenceTables& t) {
    t.EqOccInfo = make_array<int32_t>(e);
    t.VcOccInfo = make_array<int32_t>(v);
    t.VcOccsInfo = make_array<int32_t>(v);
    t.DEqOccInfo = e;
    t.DVcOccInfo = v;
  });
}

void ZXINC1_ALLCMV(int32_t n, Status& st) {
  allocate_integers<EquationCoefficients>(zxinc1(), n, "ALLCMV", &EquationCoefficients::CSMVC,
                                          &EquationCoefficients::DCSMVC, st);
}

void ZXINC1_ALLUD(int32_t n, Status& st) {
  UpdateTable& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLUD", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLUD", st, [n](UpdateTable& t) {
    t.UDLSCN = make_array<int32_t>(n);
    t.UDNCVI = make_array<int32_t>(n);
    t.UDCVIP = make_array<int32_t>(n);
    t.UDTP = make_array<char>(n, ' ');
    t.MMNUD = n;
  });
}

void ZXINC1_ALLUDCVI(int32_t n, Status& st) {
  allocate_integers<UpdateItems>(zxinc1(), n, "ALLUDCVI", &UpdateItems::UDCVI,
                                 &UpdateItems::DUDCVI, st);
}

void ZXINC1_ALLCVC(int32_t n, Status& st) {
  CondensedVariables& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLCVC", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLCVC", st, [n](CondensedVariables& t) {
    t.CVCNCP = make_array<int32_t>(n);
    t.CVCNIN = make_array<int32_t>(n);
    t.EXCMP = make_array<int32_t>(n);
    t.ENDCMP = make_array<int32_t>(n);
    t.SHCOMP = make_array<int32_t>(n);
    t.ONCOMP = make_array<int32_t>(n);
    t.COLBFC = make_array<int32_t>(n);
    t.CVCNAM = make_texts(n, kVariableNameWidth);
    t.OVNAME = make_texts(n, kVariableNameWidth);
    t.CVCTP = make_array<char>(n, ' ');
    t.CVCLVN = make_texts(n, kNameWidth);
    t.MMNCVC = n;
  });
}

void ZXINC1_ALLCVS(int32_t n, Status& st) {
  allocate_integers<CondensedArgumentSets>(zxinc1(), n, "ALLCVS",
                                           &CondensedArgumentSets::CVCSTN,
                                           &CondensedArgumentSets::DCVCSTN, st);
}

void ZXINC1_ALLBVC(int32_t n, Status& st) {
  BacksolvedVariables& g = zxinc1();
  if (!group_action(g, 'p', "p", "ALLBVC", st)) return;
  n = std::max(n, 0);
  build_group(g, "ALLBVC", st, [n](BacksolvedVariables& t) {
    t.BVCNCP = make_array<int32_t>(n);
    t.BVCNIN = make_array<int32_t>(n);
    t.BVCNAM = make_texts(n, kVariableNameWidth);
    t.BVCTP = make_array<char>(n, ' ');
    t.VCLVC1 = make_array<char>(n, ' ');
    t.SBCOMP = make_array<int32_t>(n);
    t.BVCLVN = make_texts(n, kNameWidth);
    t.MMNBVC = n;
  });
}

void ZXINC1_ALLBVS(int32_t n, Status& st) {
  allocate_integers<BacksolvedArgumentSets>(zxinc1(), n, "ALLBVS",
                                            &BacksolvedArgumentSets::BVCSTN,
                                            &BacksolvedArgumentSets::DBVCSTN, st);
}

// ---------------------------------------------------------------- ZXINC3

void ZXINC3_ALLEL(char action, int64_t n, Status& st) {
  ElementNames& g = zxinc3();
  if (!group_action(g, action, "pd", "ALLEL", st)) return;
  const int64_t m = std::max<int64_t>(n, 1);
  build_group(g, "ALLEL", st, [m](ElementNames& t) {
    t.STEL = make_texts(m, kNameWidth);
    t.MMEL = m;
  });
}

void ZXINC3_KVAIINSVSK(char action, int64_t size, int64_t fallback, Status& st) {
  IndexValueStack& g = zxinc3();
  if (!group_state_ok(g, action, "pd", "KRAIINSVSK", st)) return;
  // "d" keeps the present values aside while the stack is allocated anew.
  std::vector<int32_t> saved;
  if (action == 'd') {
    saved = std::move(g.IINS_Values_Stack);
    free_group(g);
  }
  auto allocate = [&g](int64_t n) {
    try {
      g.IINS_Values_Stack = make_array<int32_t>(n);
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
  if (keep > 0) std::memcpy(g.IINS_Values_Stack.data(), saved.data(), keep * sizeof(int32_t));
}

}  // namespace morvick
