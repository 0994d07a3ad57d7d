// The factor object on SuperLU's single-precision routines, and the
// factorisation of a step's LHS matrix through it.
//
// Factorise: COLAMD column order, the diagonal pivot threshold of the
// caller, no equilibration (scaling stays the program's own).  Solve:
// sgstrs, plain or transposed, straight on the caller's vector (the dense
// matrix descriptors live on the stack, so a solve allocates nothing
// beyond the library's own work space).  Refined solve: sgstrs, then
// sgsrfs on the kept matrix.
#include <slu_sdefs.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "sparse/lu_factors.h"
#include "sparse/solver_flags.h"

namespace morvick {

namespace {

// Owns the L and U factors between calls: factorise fills them, and both solves read them, so they
// need a factorise that kept its factors. n_ and the two permutations belong to that same
// factorisation and must change together with l_ and u_.
class SuperLuBackend final : public LuBackend {
 public:
  SuperLuBackend() { StatInit(&stat_); }
  ~SuperLuBackend() override {
    release();
    StatFree(&stat_);
  }
  SuperLuBackend(const SuperLuBackend&) = delete;
  SuperLuBackend& operator=(const SuperLuBackend&) = delete;

  LibraryResult factorise(const CompressedColumns& m, float pivot_threshold) override {
    // The old factors are freed first, since sgstrf writes new pointers over l_ and u_.
    release();
    LibraryResult result;
    const int n = m.n;
    superlu_options_t options;
    set_default_options(&options);
    options.ColPerm = COLAMD;
    options.Equil = NO;
    options.DiagPivotThresh = pivot_threshold;
    options.PrintStat = NO;
    // The descriptor only points at m's arrays, so it needs no destroy call; the casts are there
    // because the library's struct takes non-const pointers.
    NCformat store{static_cast<int_t>(m.values.size()), const_cast<float*>(m.values.data()),
                   const_cast<int_t*>(m.rowind.data()), const_cast<int_t*>(m.colptr.data())};
    SuperMatrix a{SLU_NC, SLU_S, SLU_GE, n, n, &store};
    perm_c_.assign(static_cast<std::size_t>(n), 0);
    perm_r_.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> etree(static_cast<std::size_t>(n), 0);
    get_perm_c(options.ColPerm, &a, perm_c_.data());
    SuperMatrix ac;
    // sp_preorder may change perm_c_ further to follow the elimination tree, so the solves must
    // use the array as it stands after this call.
    sp_preorder(&options, &a, perm_c_.data(), etree.data(), &ac);
    GlobalLU_t glu{};
    int info = 0;
    sgstrf(&options, &ac, sp_ienv(2), sp_ienv(1), etree.data(), nullptr, 0, perm_c_.data(),
           perm_r_.data(), &l_, &u_, &glu, &stat_, &info);
    Destroy_CompCol_Permuted(&ac);
    result.info = info;
    // The library gives 0 for success, i up to n for an exactly zero pivot in column i, and more
    // than n when memory ran out. With n = 100, info 37 still leaves factors to keep and later
    // free, while info 5000 does not.
    if (info <= n) {
      have_factors_ = true;
      n_ = n;
      result.nonzero_pivots = nonzero_pivots();
    }
    return result;
  }

  // x holds the right-hand side on entry and the solution on return, and must have n_ elements.
  int32_t solve(std::span<float> x, bool transpose) override {
    DNformat store{n_, x.data()};
    SuperMatrix b{SLU_DN, SLU_S, SLU_GE, n_, 1, &store};
    int info = 0;
    sgstrs(transpose ? TRANS : NOTRANS, &l_, &u_, perm_c_.data(), perm_r_.data(), &b, &stat_,
           &info);
    return info;
  }

  LibraryResult solve_refined(const CompressedColumns& m, std::span<const float> b,
                              std::span<float> x, bool transpose) override {
    LibraryResult result;
    // sgsrfs needs the first solution in x and the unchanged right-hand side in b, so the two
    // spans must not overlap and x must be at least as long as b.
    std::copy(b.begin(), b.end(), x.begin());
    result.info = solve(x, transpose);
    if (result.info != 0) return result;
    NCformat store{static_cast<int_t>(m.values.size()), const_cast<float*>(m.values.data()),
                   const_cast<int_t*>(m.rowind.data()), const_cast<int_t*>(m.colptr.data())};
    SuperMatrix a{SLU_NC, SLU_S, SLU_GE, n_, n_, &store};
    DNformat b_store{n_, const_cast<float*>(b.data())};
    SuperMatrix b_matrix{SLU_DN, SLU_S, SLU_GE, n_, 1, &b_store};
    DNformat x_store{n_, x.data()};
    SuperMatrix x_matrix{SLU_DN, SLU_S, SLU_GE, n_, 1, &x_store};
    char equed[] = "N";
    float no_scale = 1.0f;  // not read without equilibration
    int info = 0;
    stat_.RefineSteps = 0;
    sgsrfs(transpose ? TRANS : NOTRANS, &a, &l_, &u_, perm_c_.data(), perm_r_.data(), equed,
           &no_scale, &no_scale, &b_matrix, &x_matrix, &result.FERR, &result.BERR, &stat_, &info);
    result.info = info;
    result.refinement_steps = stat_.RefineSteps;
    return result;
  }

 private:
  void release() {
    if (!have_factors_) return;
    Destroy_SuperNode_Matrix(&l_);
    Destroy_CompCol_Matrix(&u_);
    have_factors_ = false;
  }

  // Nonzero diagonal entries of U: they sit in L's supernodes, at the
  // row of their own column.
  int32_t nonzero_pivots() const {
    const auto* s = static_cast<const SCformat*>(l_.Store);
    const auto* values = static_cast<const float*>(s->nzval);
    int32_t count = 0;
    for (int j = 0; j < n_; ++j) {
      // Column j's values begin at the first row of its supernode, so the diagonal lies j - first
      // further on: column 6 of a supernode that starts at column 4 has it at offset 2.
      const int first = s->sup_to_col[s->col_to_sup[j]];
      if (values[s->nzval_colptr[j] + (j - first)] != 0.0f) ++count;
    }
    return count;
  }

  SuperLUStat_t stat_{};
  SuperMatrix l_{}, u_{};
  std::vector<int> perm_c_, perm_r_;
  bool have_factors_ = false;
  int n_ = 0;
};

constexpr std::string_view kFactorTrace = "LUFACT";

}  // namespace

std::unique_ptr<LuBackend> make_superlu_backend() { return std::make_unique<SuperLuBackend>(); }

LuFactors::LuFactors() { ICNTL[8] = 10; }

// Needs an earlier factorise_lhs that left factorised true; the backend is created there.
int32_t LuFactors::solve(std::span<float> x, bool transpose) {
  return backend->solve(x, transpose);
}

void factorise_lhs(const LhsTriplets& lhs, const FactoriseSettings& settings, LuFactors& f,
                   Status& st) {
  // Stays false on all the early returns below; only the last statement sets it.
  f.factorised = false;
  f.INFO.fill(0);
  // FIRST counts from 1 and applies to A and JCN, while IRN is read from its start. FIRST = 11
  // with NZ = 5 needs 15 elements in A and JCN but only 5 in IRN.
  const int64_t first = lhs.FIRST, nz = lhs.NZ;
  if (lhs.N < 1 || first < 1 || nz < 0 || first - 1 + nz > static_cast<int64_t>(lhs.A.size()) ||
      first - 1 + nz > static_cast<int64_t>(lhs.JCN.size()) ||
      nz > static_cast<int64_t>(lhs.IRN.size()))
    return fail_internal("E-Entry outside the matrix", kFactorTrace, st);
  int64_t bad = -1;
  const bool built = allocate_or_report(kFactorTrace, st, [&] {
    check_allocation(nz, 2 * sizeof(float) + 2 * sizeof(int32_t));
    bad = build_columns(
        lhs.N, lhs.A.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(nz)),
        lhs.IRN.first(static_cast<std::size_t>(nz)),
        lhs.JCN.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(nz)),
        settings.transpose, f.kept);
  });
  if (!built) return;
  if (bad >= 0) return fail_internal("E-Entry outside the matrix", kFactorTrace, st);
  f.transposed = settings.transpose;
  const std::string_view analyse = settings.use_ma48 ? "ma48a" : "ma28a";
  const int32_t rank = structural_rank(f.kept);
  if (rank < lhs.N) {
    // Stored in the words PLIFLG reads for MA48A. With N = 20 and rank 17, INFO(1) is -4 and
    // INFO(10) is 17; the -1 passed as IFLAG states the same finding for MA28A.
    f.INFO[0] = -4;
    f.INFO[9] = rank;
    PLIFLG(settings.caller, analyse, -1, f.INFO, settings.calctp, 0, "", 0, "", 0, 0, st);
    if (st.failed()) PERET(kFactorTrace);
    return;
  }
  if (!f.backend) f.backend = make_superlu_backend();
  const float t = settings.pivot_threshold;
  // A threshold outside 0 to 1, or NaN, fails the test and becomes 1.0, which is ordinary partial
  // pivoting.
  const LibraryResult r = f.backend->factorise(f.kept, t >= 0.0f && t <= 1.0f ? t : 1.0f);
  if (r.info > lhs.N) return report_no_memory(kFactorTrace, st);
  if (r.info > 0) {
    f.INFO[0] = 2;
    f.INFO[4] = r.nonzero_pivots;
    PLIFLG(settings.caller, settings.use_ma48 ? "ma48b" : "ma28a", -2, f.INFO, settings.calctp, 0,
           "", 0, "", 0, 0, st);
    if (st.failed()) PERET(kFactorTrace);
    return;
  }
  f.factorised = true;
}

}  // namespace morvick
