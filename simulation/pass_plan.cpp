// The pass plan (KVRFTD) and the last write to a new file (KVLSSW).
//
// KVRFTD works in phases over one Plan: the starting marks (range checks,
// fixed coefficients, requests, levels values, the simulation's
// coefficients), the backward scan over the statements, the linked reads
// and, on the preliminary pass and post-simulation pass 2, the forward
// completion that sends the plan round again.  Every phase is linear in
// the statements and their coefficient lists: write numbers come from a
// running count, linked reads from a set of link values.
#include "simulation/pass_plan.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "datafiles/char_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/pass_flags.h"
#include "tables/simulation_records.h"

namespace morvick {

PassPlanInput::PassPlanInput()
    : statements(zxinc5()),
      statement_lists(zxinc5()),
      coefficients(zxinc1()),
      variables(zxinc1()),
      variable_lists(zxinc1()),
      writes(zxinc5()),
      formulas(zxinc5()),
      NUMIG(zxinc5().NUMIG),
      NUMCS(zxinc1().NUMCS),
      NUMVC(zxinc1().NUMVC),
      model_statements(NUMIG) {}

LastWriteInput::LastWriteInput()
    : statements(zxinc5()),
      writes(zxinc5()),
      files(zxinc5()),
      NUMIG(zxinc5().NUMIG),
      model_statements(NUMIG) {}

namespace {

constexpr std::string_view kPlan = "KVRFTD";
constexpr std::string_view kLastWrite = "KVLSSW";

// Codes of the checks on positions taken from the tables.
constexpr std::string_view kStatementCount = "E 8 101";   // NUMIG within its table
constexpr std::string_view kCoefficientCount = "E 8 102"; // NUMCS within its table
constexpr std::string_view kVariableCount = "E 8 103";    // NUMVC within its table
constexpr std::string_view kListLength = "E 8 110";       // NCSRIG not negative
constexpr std::string_view kListTotal = "E 8 111";        // the lists within CSRIG
constexpr std::string_view kCoefficientHigh = "E 8 120";  // a coefficient at most NUMCS
constexpr std::string_view kCoefficientLow = "E 8 121";   // a coefficient at least 1
constexpr std::string_view kNoEntries = "E 8 125";        // a read or formula lists something
constexpr std::string_view kFormulaLow = "E 8 130";       // IGTBN at least 1
constexpr std::string_view kFormulaHigh = "E 8 131";      // IGTBN within the formula table
constexpr std::string_view kWriteNumber = "E 8 140";      // a write within the write table
constexpr std::string_view kRequestBound = "E 8 145";     // NUCS at most NUMCS
constexpr std::string_view kLevels = "E 8 150";           // VCLEV at most NUMCS
constexpr std::string_view kVariableListLength = "E 8 160";  // NCSMVC not negative
constexpr std::string_view kVariableListEnd = "E 8 161";     // the lists within CSMVC
constexpr std::string_view kLastStatements = "E 8 180";   // KVLSSW: NUMIG within its table
constexpr std::string_view kLastWriteNumber = "E 8 181";  // KVLSSW: a write within its table
constexpr std::string_view kFileLow = "E 8 182";          // KVLSSW: WRFLN at least 1
constexpr std::string_view kFileHigh = "E 8 183";         // KVLSSW: WRFLN within the file table

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// a <= b, or the coded check fails (banner, trace of the check) and the
// trace of `routine` follows.  Values beyond 32 bits are shown at the
// largest integer, the bound one less, so the check still fails.
bool within(int64_t a, int64_t b, std::string_view code, std::string_view routine,
            Status& st) {
  if (a <= b) return true;
  const int64_t shown_b = std::min<int64_t>(b, kInt32Max - 1);
  const int64_t shown_a = std::clamp<int64_t>(a, shown_b + 1, kInt32Max);
  TSTLEI(static_cast<int32_t>(shown_a), static_cast<int32_t>(shown_b), code, st);
  return !trace_failed(st, routine);
}

// Statement kinds the plan acts on.
enum class Kind { read, formula, write, display, zero_divide, set, other };

Kind kind_of(std::string_view igtp) {
  const char a = igtp[0];
  const char b = igtp[1];
  if (a == 'r' && b == 'd') return Kind::read;
  if (a == 'f' && b == 'm') return Kind::formula;
  if (a == 'w' && b == 'r') return Kind::write;
  if (a == 'd' && b == 's') return Kind::display;
  if (a == 'z' && b == 'd') return Kind::zero_divide;
  if (a == 's' && b == 't') return Kind::set;
  return Kind::other;
}

constexpr int32_t kNoCoefficient = -1;  // first entry of a formula that assigns none
constexpr int32_t kAssertion = -100;    // first entry of an assertion
constexpr int32_t kPreliminaryLink = -1;  // link value of a read the preliminary pass needs

// Link values of two-entry reads: an open-addressing set sized once per
// call, so marking the reads that share a link costs no allocation per
// read.
class LinkSet {
 public:
  explicit LinkSet(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    keys_.assign(capacity, 0);
    used_.assign(capacity, 0);
    mask_ = capacity - 1;
  }
  void insert(int32_t key) {
    std::size_t at = slot(key);
    while (used_[at] != 0) {
      if (keys_[at] == key) return;
      at = (at + 1) & mask_;
    }
    used_[at] = 1;
    keys_[at] = key;
  }
  bool contains(int32_t key) const {
    std::size_t at = slot(key);
    while (used_[at] != 0) {
      if (keys_[at] == key) return true;
      at = (at + 1) & mask_;
    }
    return false;
  }

 private:
  std::size_t slot(int32_t key) const {
    return static_cast<std::size_t>((static_cast<uint32_t>(key) * 0x9E3779B1u) >> 7) & mask_;
  }
  std::vector<int32_t> keys_;
  std::vector<uint8_t> used_;
  std::size_t mask_ = 0;
};

// One call of KVRFTD: the inputs, the pass classes and the totals of the
// statement lists.
class Plan {
 public:
  Plan(const PassPlanInput& in, Status& st)
      : in_(in),
        st_(st),
        igtp_(in.statements.IGTP.data()),
        ncsrig_(in.statements.NCSRIG.data()),
        igpostsim_(in.statements.IGPOSTSIM.data()),
        igtbn_(in.statements.IGTBN.data()),
        doig_(in.statements.DOIG.data()),
        csrig_(in.statement_lists.CSRIG.data()),
        cscalc_(in.coefficients.CSCALC.data()),
        prelim_made_(kvprei().wanted),
        P_(kvprei().running),
        S1_(kvpostsim1().pass1),
        S2_(kvpostsim1().pass2),
        S3_(kvpostsim1().pass3),
        F_(in.pass == 1 && in.calculation == 1 && in.subinterval == 1),
        accurate_first_pass_(cplog1().accurate_run && !cplog1a()) {}

  bool preliminary() const { return P_; }
  bool first() const { return F_; }
  bool forward_pass() const { return P_ || S2_; }
  bool linked_pass() const { return F_ || P_; }

  bool check_tables();
  void clear_flags();
  bool read_range_check_needs();
  bool starting_marks();
  bool backward_scan();
  void linked_reads();
  bool forward_completion(bool& changed);

 private:
  Kind kind(int32_t i) const { return kind_of({igtp_ + 2 * static_cast<std::size_t>(i - 1), 2}); }
  const int32_t* list(int64_t start) const { return csrig_ + start; }
  char& doig(int32_t i) { return doig_[i - 1]; }
  char& cscalc(int32_t c) { return cscalc_[c - 1]; }
  bool postsim(int32_t i) const { return igpostsim_[i - 1] == 'y'; }
  bool model_file(int32_t i) const { return i <= in_.model_statements; }

  // A coefficient that a list names as one to use: at most NUMCS, and at
  // least 1 where the plan takes it without testing its sign.
  bool coefficient(int32_t c) {
    if (c > in_.NUMCS) return within(c, in_.NUMCS, kCoefficientHigh, kPlan, st_);
    if (c < 1) return within(1, c, kCoefficientLow, kPlan, st_);
    return true;
  }
  bool mark(int32_t c) {
    if (c < 1 || c > in_.NUMCS) return coefficient(c);
    cscalc_[c - 1] = 'y';
    return true;
  }
  bool fixed(int32_t c) const {
    const auto k = static_cast<std::size_t>(c - 1);
    return in_.coefficients.CSMPDM[k] >= 1 && in_.coefficients.CSMPCD[k] >= 1;
  }
  bool fail(std::string_view status_text) {
    fail_internal(status_text, kPlan, st_);
    return false;
  }

  bool output_done(int32_t i, bool wanted, bool all_steps, bool model_wanted) const;
  bool display(int32_t i, const int32_t* e);
  bool write(int32_t i, const int32_t* e, int32_t w);
  bool read(int32_t i, int32_t n, const int32_t* e);
  bool formula(int32_t i, int32_t n, const int32_t* e);
  bool ras_results_needed(int32_t i, int32_t n, const int32_t* e, bool& needed);

  const PassPlanInput& in_;
  Status& st_;
  const char* igtp_;
  const int32_t* ncsrig_;
  const char* igpostsim_;
  const int32_t* igtbn_;
  char* doig_;
  const int32_t* csrig_;
  char* cscalc_;
  const bool prelim_made_;
  const bool P_, S1_, S2_, S3_;
  const bool F_;
  const bool accurate_first_pass_;
  int64_t list_total_ = 0;     // total of NCSRIG over all statements
  int32_t write_total_ = 0;    // statements of kind "wr"
  std::size_t two_entry_reads_ = 0;
};

// The counts lie within their tables, the statement lists within CSRIG,
// and every read and formula lists at least its first entry.
bool Plan::check_tables() {
  if (!within(in_.NUMIG, in_.statements.MMNIG, kStatementCount, kPlan, st_)) return false;
  if (!within(in_.NUMCS, in_.coefficients.MMNCS, kCoefficientCount, kPlan, st_)) return false;
  if (!within(in_.NUMVC, in_.variables.MMNVC, kVariableCount, kPlan, st_)) return false;
  for (int32_t i = 1; i <= in_.NUMIG; ++i) {
    const int32_t n = ncsrig_[i - 1];
    if (n < 0) return within(0, n, kListLength, kPlan, st_);
    const Kind k = kind(i);
    if ((k == Kind::read || k == Kind::formula) && n < 1) return within(1, n, kNoEntries, kPlan, st_);
    if (k == Kind::write) ++write_total_;
    if (k == Kind::read && n == 2) ++two_entry_reads_;
    list_total_ += n;
  }
  return within(list_total_, in_.statement_lists.DCSRIG, kListTotal, kPlan, st_);
}

void Plan::clear_flags() {
  std::fill_n(doig_, in_.NUMIG, 'n');
  std::fill_n(cscalc_, in_.NUMCS, 'n');
}

// The coefficients the range checks need from the start: header "CSRC" of
// the auxiliary table file, one letter per coefficient.
bool Plan::read_range_check_needs() {
  const int32_t dim = in_.coefficients.MMNCS;
  std::string long_name(70, ' ');
  GETCVC(in_.table_unit, "CSRC", TextArraySpan(cscalc_, static_cast<std::size_t>(dim), 1), dim,
         1, in_.NUMCS, 1, long_name, st_);
  return !trace_failed(st_, kPlan);
}

// Fixed coefficients provided at the start, coefficient-value requests,
// levels values and the coefficients a simulation needs on every pass.
bool Plan::starting_marks() {
  const CoefficientTable& cs = in_.coefficients;
  for (int32_t c = 1; c <= in_.NUMCS; ++c) {
    const auto k = static_cast<std::size_t>(c - 1);
    if (cs.CSMPDM[k] > 0 && cs.CSMPCD[k] > 0 && cs.CSMPTP[k][1] == 'p') {
      const char ps = cs.CSPOSTSIM[k];
      if ((ps == 'n' && (F_ || P_)) || (ps == 'y' && (S2_ || S3_))) cscalc(c) = 'y';
    }
  }

  if (in_.presim_requested || in_.all_requested) {
    int32_t last = in_.NUMCS;
    if (!in_.requests_cover_all) {
      last = in_.declared_before_postsim;
      if (!within(last, in_.NUMCS, kRequestBound, kPlan, st_)) return false;
    }
    for (int32_t c = 1; c <= last; ++c) {
      const auto k = static_cast<std::size_t>(c - 1);
      if (cs.CSOW[k] != 0) continue;
      if (!in_.presim_requested || cs.CSPOSTSIM[k] == 'n') cscalc(c) = 'y';
    }
  }

  const VariableTable& vc = in_.variables;
  if (F_ && in_.levels_wanted) {
    for (int32_t v = 1; v <= in_.NUMVC; ++v) {
      const int32_t c = vc.VCLEV[static_cast<std::size_t>(v - 1)];
      if (c <= 0) continue;
      if (!within(c, in_.NUMCS, kLevels, kPlan, st_)) return false;
      cscalc(c) = 'y';
    }
  }

  const bool step_pass = !(P_ || S1_ || S2_ || S3_);
  if (in_.simulating && step_pass) {
    for (int32_t c = 1; c <= in_.NUMCS; ++c) {
      if (cs.CSNUD[static_cast<std::size_t>(c - 1)] == 'y') cscalc(c) = 'y';
    }
  }

  if (in_.equations_done && step_pass) {
    const std::vector<int32_t>& csmvc = in_.variable_lists.CSMVC;
    int64_t start = 0;
    for (int32_t v = 1; v <= in_.NUMVC; ++v) {
      const auto k = static_cast<std::size_t>(v - 1);
      const int32_t n = vc.NCSMVC[k];
      if (n < 0) return within(0, n, kVariableListLength, kPlan, st_);
      if (vc.SMND[k] == 'y' && n > 0) {
        if (!within(start + n, in_.variable_lists.DCSMVC, kVariableListEnd, kPlan, st_))
          return false;
        for (int64_t j = start; j < start + n; ++j) {
          if (!mark(csmvc[static_cast<std::size_t>(j)])) return false;
        }
      }
      start += n;
    }
  }
  return true;
}

// Whether a display or write is done on this pass.
bool Plan::output_done(int32_t i, bool wanted, bool all_steps, bool model_wanted) const {
  const bool ps = postsim(i);
  const bool file_ok = !model_file(i) || model_wanted;
  bool done = S3_ ? wanted && ps && file_ok : wanted && (all_steps || F_) && !ps && file_ok;
  // The first pass of the accurate run of a complementarity simulation
  // repeats what the first pass of the run did.
  if (!done && !ps && accurate_first_pass_) done = wanted && file_ok;
  return done;
}

bool Plan::display(int32_t i, const int32_t* e) {
  if (P_ || S1_ || S2_) return true;
  if (output_done(i, in_.displays_wanted, in_.displays_all_steps, in_.model_displays_wanted)) {
    if (e[0] > 0 && !mark(e[0])) return false;
    doig(i) = 'y';
  } else {
    doig(i) = 'n';
  }
  return true;
}

// w is the write's number: its place among the statements of kind "wr".
bool Plan::write(int32_t i, const int32_t* e, int32_t w) {
  if (P_ || S1_ || S2_) return true;
  const bool done = output_done(i, in_.writes_wanted, in_.terminal_writes_all_steps,
                                in_.model_writes_wanted);
  if (done && e[0] > 0) {
    if (!within(w, in_.writes.MMNWR, kWriteNumber, kPlan, st_)) return false;
    const char what = in_.writes.WRVLTP[static_cast<std::size_t>(w - 1)];
    if (what == 'c') {
      if (!mark(e[0])) return false;
    } else if (what != 'v') {
      return fail("E-Expect WRVLTP to be c or v");
    }
  }
  doig(i) = done ? 'y' : 'n';
  return true;
}

bool Plan::read(int32_t i, int32_t n, const int32_t* e) {
  const int32_t c = e[0];
  if (!coefficient(c)) return false;
  const bool ps = postsim(i);
  if (fixed(c)) {
    if ((!ps && (F_ || P_)) || (ps && (S2_ || S3_))) doig(i) = 'y';
  } else if (in_.do_all_reads || cscalc(c) == 'y' || (S1_ && !ps) || (S3_ && ps) ||
             (P_ && n == 2 && e[1] == kPreliminaryLink)) {
    doig(i) = 'y';
  }
  if (doig(i) == 'y') cscalc(c) = 'y';
  return true;
}

// For a formula that uses RAS balancing: whether one of its three result
// coefficients is needed.  Entries that are not coefficients of this pass
// (post-simulation passes 2 and 3) need nothing.
bool Plan::ras_results_needed(int32_t i, int32_t n, const int32_t* e, bool& needed) {
  const int32_t fm = igtbn_[i - 1];
  if (!within(1, fm, kFormulaLow, kPlan, st_)) return false;
  if (!within(fm, in_.formulas.MMNFM, kFormulaHigh, kPlan, st_)) return false;
  const char ras = in_.formulas.FMHasRAS[static_cast<std::size_t>(fm - 1)];
  if (ras != 'y' && ras != 'Y') return true;
  if (n != 7 && n != 8) {
    QXTO1(R"(  [NCSIV=%i])", "", n, st_);
    if (trace_failed(st_, kPlan)) return false;
    return fail("E-Unexpected NCSIV for RAS formula");
  }
  // E(n-2..n) for "y", E(n-3..n-1) for "Y"; e[k - 1] is E(k).
  const int32_t last = ras == 'y' ? n : n - 1;
  for (int32_t k = last - 2; k <= last; ++k) {
    const int32_t r = e[k - 1];
    if (r <= 0) continue;
    if (!coefficient(r)) return false;
    if (cscalc(r) == 'y') needed = true;
  }
  return true;
}

bool Plan::formula(int32_t i, int32_t n, const int32_t* e) {
  const int32_t c = e[0];
  const bool ps = postsim(i);
  bool done = false;
  if (c == kNoCoefficient) {
    if ((P_ && prelim_made_) || (F_ && !prelim_made_) || S2_)
      done = (!ps && (P_ || F_)) || (ps && S2_);
  } else if (c == kAssertion) {
    done = in_.assertions_wanted && !P_ && !S2_;
  } else if (c < 1) {
    return fail("E-Unexpected CSNO here");
  } else {
    if (!coefficient(c)) return false;
    done = fixed(c) ? (!ps && (F_ || P_)) || (ps && (S2_ || S3_))
                    : in_.do_all_reads || cscalc(c) == 'y';
  }
  if (!ras_results_needed(i, n, e, done)) return false;
  if (S3_ && c > 0 && ps) done = true;
  if (S1_ && !ps && c > 0 && c <= in_.declared_before_postsim) done = true;
  if (done) {
    doig(i) = 'y';
    for (int32_t k = 2; k <= n; ++k) {
      const int32_t u = e[k - 1];
      if (u > 0) {
        if (!mark(u)) return false;
      } else if (!(S2_ || S3_)) {
        return fail("E-Expect CSRIG positive except on PostSimPass3 or 2");
      }
    }
  }
  if (doig(i) == 'y' && c > 0) cscalc(c) = 'y';
  return true;
}

// The backward scan: the statements from the last to the first; the list of
// statement i starts after the lists of statements 1..i-1.
bool Plan::backward_scan() {
  int64_t start = list_total_;
  int32_t writes_up_to_here = write_total_;
  for (int32_t i = in_.NUMIG; i >= 1; --i) {
    const int32_t n = ncsrig_[i - 1];
    start -= n;
    const int32_t* e = list(start);
    const Kind k = kind(i);
    int32_t w = 0;
    if (k == Kind::write) w = writes_up_to_here--;

    if (S2_ || S3_ ? !postsim(i) : postsim(i)) continue;
    if (k == Kind::display || k == Kind::write) {
      TSTEQI(n, 1, "E 1 110", st_);
      if (trace_failed(st_, kPlan)) return false;
    }
    bool ok = true;
    switch (k) {
      case Kind::display: ok = display(i, e); break;
      case Kind::write: ok = write(i, e, w); break;
      case Kind::zero_divide:
        if (n > 0) {
          if (n != 1) return fail("E-NCSIV/zd problem");
          ok = mark(e[0]);
        }
        break;
      case Kind::set:
        if (n > 0 && ((P_ && !postsim(i)) || (S2_ && postsim(i)))) {
          for (int32_t j = 0; j < n && ok; ++j) ok = mark(e[j]);
        }
        break;
      case Kind::read: ok = read(i, n, e); break;
      case Kind::formula: ok = formula(i, n, e); break;
      case Kind::other: break;
    }
    if (!ok) return false;
  }
  return true;
}

// The linked reads, on the first pass and the preliminary pass: a two-entry
// read that is done brings in the two-entry reads with the same link value;
// on the preliminary pass all of them, otherwise those above it in model
// order (and through them the reads above those).  The result is that of
// taking each done read from the last to the first and setting the reads it
// brings in.
void Plan::linked_reads() {
  if (two_entry_reads_ == 0) return;
  LinkSet links(two_entry_reads_);
  auto linked = [&](int32_t i) { return ncsrig_[i - 1] == 2 && kind(i) == Kind::read; };
  if (P_) {
    int64_t start = 0;
    for (int32_t i = 1; i <= in_.NUMIG; ++i) {
      if (linked(i) && doig(i) == 'y') links.insert(csrig_[start + 1]);
      start += ncsrig_[i - 1];
    }
    start = 0;
    for (int32_t i = 1; i <= in_.NUMIG; ++i) {
      if (linked(i) && links.contains(csrig_[start + 1])) doig(i) = 'y';
      start += ncsrig_[i - 1];
    }
    return;
  }
  int64_t start = list_total_;
  for (int32_t i = in_.NUMIG; i >= 1; --i) {
    start -= ncsrig_[i - 1];
    if (!linked(i)) continue;
    const int32_t link = csrig_[start + 1];
    if (doig(i) != 'y' && links.contains(link)) doig(i) = 'y';
    if (doig(i) == 'y') links.insert(link);
  }
}

// The forward completion, on the preliminary pass and post-simulation
// pass 2: assertions and writes whose coefficients are all available.
// `changed` tells whether a statement newly became "y".
bool Plan::forward_completion(bool& changed) {
  changed = false;
  const char assertions = in_.assertion_setting;
  int64_t start = 0;
  for (int32_t i = 1; i <= in_.NUMIG; ++i) {
    const int32_t n = ncsrig_[i - 1];
    const int32_t* e = list(start);
    start += n;
    const Kind k = kind(i);
    const bool ps = postsim(i);
    const bool excluded = (P_ && ps) || (S2_ && !ps);
    if (k == Kind::formula && e[0] == kAssertion) {
      bool done = assertions != 'n' && !excluded;
      for (int32_t j = 2; j <= n && done; ++j) {
        const int32_t u = e[j - 1];
        if (P_) {
          if (u < 1) return fail("E-Expect CSRIG positive except on PostSimPass3 or 2");
          if (!coefficient(u)) return false;
          if (cscalc(u) == 'n') done = false;
        } else if (u > 0) {
          if (!coefficient(u)) return false;
          if (in_.coefficients.CSPOSTSIM[static_cast<std::size_t>(u - 1)] == 'y' &&
              cscalc(u) == 'n')
            done = false;
        }
      }
      if (done) {
        if (doig(i) != 'y') changed = true;
        doig(i) = 'y';
      } else {
        doig(i) = 'n';
      }
    } else if (k == Kind::write) {
      if (!in_.writes_wanted || excluded) {
        doig(i) = 'n';
      } else if (e[0] > 0) {
        if (!coefficient(e[0])) return false;
        if (cscalc(e[0]) == 'y') {
          if (doig(i) != 'y') changed = true;
          doig(i) = 'y';
        } else {
          doig(i) = 'n';
        }
      }
    }
  }
  return true;
}

}  // namespace

void KVRFTD(const PassPlanInput& in, Status& st) {
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (trace_failed(st, kPlan)) return;
  QXSEHA("off", st);
  if (trace_failed(st, kPlan)) return;

  Plan plan(in, st);
  if (plan.preliminary() && in.do_all_reads) return fail_internal("E-PRELIM/DOALLI problem", kPlan, st);
  if (!plan.check_tables()) return;
  plan.clear_flags();
  if (plan.first() && in.range_check != 'n' && !plan.read_range_check_needs()) return;
  if (!plan.starting_marks()) return;

  for (;;) {
    if (!plan.backward_scan()) return;
    if (plan.linked_pass()) plan.linked_reads();
    if (!plan.forward_pass()) break;
    bool changed = false;
    if (!plan.forward_completion(changed)) return;
    if (!changed) break;
  }

  if (debg(176) != 0) {
    QXTO("DOIG values at end of KVRFTD:", st);
    if (trace_failed(st, kPlan)) return;
    const int32_t dim = in.statements.MMNIG;
    QXTOAC('t', 0, dim, TextArrayView(in.statements.DOIG.data(), static_cast<std::size_t>(dim), 1),
           1, in.NUMIG, st);
    if (trace_failed(st, kPlan)) return;
  }

  QXSEHA(echo, st);
  if (trace_failed(st, kPlan)) return;
}

void KVLSSW(const LastWriteInput& in, std::string& code, int32_t& index, bool& no_extra_write,
            Status& st) {
  const StatementTable& ig = in.statements;
  if (!within(in.NUMIG, ig.MMNIG, kLastStatements, kLastWrite, st)) return;
  int32_t writes = 0;
  for (int32_t i = 1; i <= in.NUMIG; ++i) {
    if (kind_of(ig.IGTP[static_cast<std::size_t>(i - 1)]) == Kind::write) ++writes;
  }

  // From the last statement up: the first write to a new file that is not
  // post-simulation is the last in model order, and it is an extra
  // statement exactly when one of those writes to a new file.
  int32_t last = 0;
  for (int32_t i = in.NUMIG; i >= 1 && last == 0; --i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (kind_of(ig.IGTP[k]) != Kind::write) continue;
    const int32_t w = writes--;
    if (ig.IGPOSTSIM[k] != 'n') continue;
    if (!within(w, in.writes.MMNWR, kLastWriteNumber, kLastWrite, st)) return;
    const int32_t file = in.writes.WRFLN[static_cast<std::size_t>(w - 1)];
    if (file == -1) continue;
    if (!within(1, file, kFileLow, kLastWrite, st)) return;
    if (!within(file, in.files.MMNFL, kFileHigh, kLastWrite, st)) return;
    if (in.files.FLTYP[static_cast<std::size_t>(file - 1)] == "new") last = i;
  }

  code.assign(2, ' ');
  fassign(code, last > 0 ? "wr" : "1");
  index = last;
  no_extra_write = last <= in.model_statements;
  if (in.after_all && no_extra_write) {
    fassign(code, "eu");
    index = in.NUMIG + 1;
  }
}

}  // namespace morvick
