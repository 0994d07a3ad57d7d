/*
 * Runs the model's statements for one pass and checks that the loaded tables fit them. M00001
 * builds one Statements object per pass and calls its members in model order; a member that
 * returns false ends the pass. The members take sizes, flags and stores from the shared ZXINC
 * records and hand the state in args.run from one statement to the next. Sets, subsets and
 * coefficient storage come first, then the mappings and data, then the formulas, where later ones
 * use the results of earlier ones.
 */
#include "model/statement_routine.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/record_checks.h"
#include "datafiles/skip_arrays.h"
#include "model/coefficient_storage.h"
#include "model/formulas.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_sizes.h"
#include "tables/set_mappings.h"
#include "tables/set_statements.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kName = "M00001";

// The run of one pass: the arguments and the tables every call reads.
class Statements {
 public:
  Statements(StatementRoutineArgs& a, Status& st)
      : a_(a), st_(st), z5_(zxinc5()), z1_(zxinc1()), z3_(zxinc3()), z6_(zxinc6()) {
    // KVST takes the coefficients' positions as 64-bit numbers.
    cspos_.assign(z1_.CSPOS.begin(), z1_.CSPOS.end());
  }

  bool prelim() const { return kvprei().running; }
  // The preliminary pass counts as a first pass here, so the mapping members act on it as well as
  // on the pass flagged first_pass.
  bool first() const { return kvprei().running || a_.run.first_pass; }

  // SET: KVST reads the set's number and definition from its records.
  bool set() {
    int32_t setno = 0;
    DataStatementRun& r = a_.run;
    KVST("kv", a_.AXSUN, setno, z5_.MMNST, z5_.NUMST, z5_.SSZ, z5_.SZUB, z5_.STIST, z5_.ELAD,
         z5_.STNM, z5_.STELST, z5_.STTP, z5_.MMNFL, z5_.AFN, z5_.AFS, r.read_file, r.read_kind,
         r.read_unit, r.first_pass, z1_.MMNCS, cspos_, z1_.CSPOSTSIM, z1_.MMNVC, z1_.VCWKST,
         z6_.DSSMP, z6_.SSMP, z5_.MMNSS, z5_.SSMPST, a_.SERWEP, st_);
    return ok();
  }

  // SUBSET SSNO with small set LITSN: the map's place, then its statement.
  bool subset(int32_t SSNO, int32_t LITSN) {
    // A place is given out on the preliminary pass to subsets lettered 'n' and on the second
    // post-simulation pass to those lettered 'y'. A subset whose SSMPST is already positive keeps
    // its place.
    const bool postsim2 = kvpostsim1().pass2;
    if (prelim() || postsim2) {
      // A number of 0 or less turns into a huge unsigned index here, so the upper bounds tests
      // below reject it too.
      const auto s = static_cast<std::size_t>(SSNO - 1);
      const auto small = static_cast<std::size_t>(LITSN - 1);
      if (s >= z5_.SSPOSTSIM.size() || s >= z5_.SSMPST.size() || small >= z5_.SSZ.size())
        return failed("E-Unexpected subset or set number");
      const char letter = z5_.SSPOSTSIM[s];
      if (((prelim() && letter == 'n') || (postsim2 && letter == 'y')) && z5_.SSMPST[s] <= 0) {
        // NSSMP counts the map entries given out so far. With NSSMP at 10 and a small set of 4,
        // the map starts at 11, NSSMP becomes 14 and KVINCP is asked for 14. With an empty small
        // set the start is still 11, NSSMP stays 10 and the request is 10 + 1 - 0 = 11, so the
        // start lies within the requested length; the next subset then gets the same start.
        int32_t& NSSMP = kvtpsi().NSSMP;
        const int32_t size = z5_.SSZ[small];
        z5_.SSMPST[s] = NSSMP + 1;
        NSSMP += size;
        // At least one entry, even for an empty subset.
        KVINCP(int64_t{NSSMP} + std::max(1, size) - size, z6_.DSSMP, "DSSMP", st_);
        if (!ok()) return false;
      }
    }
    DataStatementRun& r = a_.run;
    // Called on every pass, outside the test above, because the statement's records have to be
    // passed even when no place is given out.
    KVNISS("kv", a_.AXSUN, SSNO, z6_.DSSMP, z6_.SSMP, model_set_view(), z5_.MMNFL, z5_.AFN,
           z5_.AFS, r.read_file, r.read_kind, r.read_unit, r.first_pass, st_);
    return ok();
  }

  // Allocation of coefficients, on the preliminary pass.
  bool allocate(std::initializer_list<int32_t> numbers) {
    // Needs nothing from the statement file, so returning early on other passes leaves the file's
    // position right for the next statement.
    if (!prelim()) return true;
    for (int32_t csno : numbers) {
      allocate_coefficient(csno, model_set_view(), st_);
      if (!ok()) return false;
    }
    return true;
  }

  // A set mapping (coefficient csno, from set domain to set codomain)
  // given by element names at header of logical file `file`.
  bool read_mapping(int32_t csno, std::string_view mapping, int32_t file, std::string_view header,
                    int32_t domain, int32_t codomain) {
    // On later passes the values read before are still in the coefficient and nothing is done. No
    // call here uses AXSUN, so the early return does not upset the order of the statement file.
    if (!first()) return true;
    const SetTableView sets = model_set_view();
    if (!sets_known(sets, {domain, codomain})) return failed("E-Unexpected set number");
    const View7<int32_t> values = integer_coefficient(csno);
    DataStatementRun& r = a_.run;
    // The padded names are kept in locals that live until the function returns, so whatever refers
    // to them in the argument record stays valid through KVRMPE.
    const std::string mapping_name = fixed(mapping, kNameWidth), subset(kNameWidth, ' ');
    const std::string domain_name = fixed(sets.name(domain), kNameWidth);
    const std::string codomain_name = fixed(sets.name(codomain), kNameWidth);
    const MappingNames read{.file = file,
                            .header = header,
                            .n_domain = sets.size(domain),
                            .n_codomain = sets.size(codomain),
                            .n_domain_search = sets.size(domain),
                            .mapping = mapping_name,
                            .domain = domain_name,
                            .codomain = codomain_name,
                            .dim = static_cast<int32_t>(values.size()),
                            .values = values.flat(),
                            .start = 1,
                            .elad_codomain = sets.first(codomain),
                            .elad_domain = sets.first(domain),
                            .nmaps = 0,
                            .subset = subset,
                            .kind = ' ',
                            .element = " "};
    // Takes the read unit, file and kind from the run, the same ones the data statements use, so a
    // file one of them left open can be carried on with.
    KVRMPE(read, sets, r.read_unit, r.read_file, r.read_kind, z5_.MMNFL, z5_.AFN,
           z5_.AFS, st_);
    return ok();
  }

  // Checks the mapping's values and keeps a copy of them.
  bool check_and_keep(int32_t csno, std::string_view mapping, int32_t domain, int32_t codomain) {
    if (!first()) return true;
    const SetTableView sets = model_set_view();
    if (!sets_known(sets, {domain, codomain})) return failed("E-Unexpected set number");
    const View7<int32_t> values = integer_coefficient(csno);
    // The last number passed is the place just before the codomain's first element: a first
    // element at 21 gives 20.
    KVCHMR(true, fixed(mapping, kNameWidth), domain, codomain, sets, values.flat(), 1, '?',
           fixed(sets.name(domain), kNameWidth), fixed(sets.name(codomain), kNameWidth),
           sets.first(codomain) - 1, st_);
    // Values that fail the check must not be kept, so the copy is made only after this test.
    if (!ok()) return false;
    KVRSMV(csno, domain, sets, z1_.MMNCS, smvlst0().SMVLST, st_);
    return ok();
  }

  // READ, WRITE or DISPLAY: the executor reads the statement's records.
  bool data_statements(int count) {
    // Each turn runs one statement and moves the file past its records, so count must equal the
    // number of data statements standing together at this point in the model. A wrong count would
    // leave the next call reading another statement's records.
    for (int k = 0; k < count; ++k) {
      statement_routine_calls().data_statement(a_.AXSUN, a_.run, st_);
      if (!ok()) return false;
    }
    return true;
  }

  // FORMULA number IG for coefficient `name`: named on a reporting pass,
  // computed when DOIG(IG) is not "n", else its stored array skipped.
  template <class Compute>
  bool formula(int32_t IG, std::string_view name, Compute&& compute) {
    // The sign is tested before the cast, and IG counts from 1 while DOIG is indexed from 0:
    // statement 31 uses DOIG[30].
    if (IG < 1 || static_cast<std::size_t>(IG) > z5_.DOIG.size())
      return failed("E-Unexpected statement number");
    const char doig = z5_.DOIG[static_cast<std::size_t>(IG - 1)];
    // Only 'y' is announced. A letter other than 'y' and 'n' is computed without a message, and
    // 'n' is skipped without one.
    if (doig == 'y' && z1_.pass_report) {
      QXTO1(R"( Formula for '%t')", name, 0, st_);
      if (!ok()) return false;
    }
    if (doig == 'n') {
      std::string work(4, ' ');
      // The formula's stored array still has to be passed over, or the following statement would
      // start reading in the wrong place.
      SKARB(a_.AXSUN, 1, "    ", work, st_);
      return ok();
    }
    const FormulaCall f{.report = z1_.pass_report,
                        .sets = model_set_view(),
                        .AXSUN = a_.AXSUN,
                        .DOIG = doig};
    // The two division defaults are read at the time of the call, so a change made by an earlier
    // statement of the pass takes effect here.
    compute(f, z1_.zero_by_zero, z1_.nonzero_by_zero, st_);
    return ok();
  }

 private:
  // More than a test: on a failure it also adds the trace "M00001", so it is asked once after a
  // call that can fail and its answer is handed up as a plain bool.
  bool ok() { return !trace_failed(st_, kName); }
  bool failed(std::string_view text) {
    fail_internal(text, kName, st_);
    return false;
  }
  // Whether every set of `numbers` has a size, a first element and a name
  // in the set table.
  static bool sets_known(const SetTableView& sets, std::initializer_list<int32_t> numbers) {
    return std::all_of(numbers.begin(), numbers.end(), [&](int32_t s) {
      const auto n = static_cast<std::size_t>(s);
      return s >= 1 && n <= sets.sizes.size() && n <= sets.first_positions.size() &&
             n <= sets.names.size();
    });
  }

  StatementRoutineArgs& a_;
  Status& st_;
  ZXINC5& z5_;
  ZXINC1& z1_;
  ZXINC3& z3_;
  ZXINC6& z6_;
  // Copied once, when the object is built; a change to CSPOS later in the pass does not reach it.
  std::vector<int64_t> cspos_;
};

}  // namespace

StatementRoutineCalls::StatementRoutineCalls()
    : data_statement([](int32_t unit, DataStatementRun& run, Status& st) {
        // KVSCRS reports through these two, but the routine has no use for them and they are
        // dropped after each statement.
        bool wrote = false;
        int32_t number = 0;
        KVSCRS("kv", 1, unit, run, wrote, number, st);
      }) {}

void check_statement_table(int32_t AXTUN, Status& ERRMES) {
  constexpr std::string_view kCheck = "check_statement_table";
  const ZXINC5& z = zxinc5();
  const ZXINC1& c = zxinc1();
  const SetTableView sets = model_set_view();
  // No post-simulation part.
  const auto none_postsim = [&](std::string_view header, std::span<const char> letters,
                                int32_t n) {
    // Entries are numbered from 1 in the report but stored from 0. The first letter other than 'n'
    // is reported and ends the scan.
    for (int32_t k = 1; k <= n; ++k) {
      const char letter = letters[static_cast<std::size_t>(k - 1)];
      if (letter == 'n') continue;
      fail_table_damaged(AXTUN, header,
                         "entry " + std::to_string(k) + " is \"" + std::string(1, letter) +
                             "\"; this program has no post-simulation part (\"n\")",
                         kTableDamaged, kCheck, ERRMES);
      return false;
    }
    return true;
  };
  // The tests stop at the first table that fails, so a single damage report is made.
  if (!none_postsim("IGPS", z.IGPOSTSIM, z.NUMIG) || !none_postsim("CSPI", c.CSPOSTSIM, c.NUMCS) ||
      !none_postsim("STPS", sets.postsim_flags, sets.count) ||
      !none_postsim("SSPS", z.SSPOSTSIM, z.NUMSS))
    return;
  // Traced for k = 2: the statement is 35 and the formula 3, so IGTP[34] must be "fm" and
  // IGTBN[34] must be 3.
  for (std::size_t k = 0; k < kFormulaStatements.size(); ++k) {
    const int32_t ig = kFormulaStatements[k];
    const auto formula = static_cast<int32_t>(k + 1);
    // Has to come before the two tests below, which index the tables with ig - 1.
    if (ig > z.NUMIG)
      return fail_table_damaged(AXTUN, "IGTP",
                                "holds " + std::to_string(z.NUMIG) + " statements; formula " +
                                    std::to_string(formula) + " of this program is statement " +
                                    std::to_string(ig),
                                kTableDamaged, kCheck, ERRMES);
    const auto i = static_cast<std::size_t>(ig - 1);
    if (z.IGTP[i] != "fm")
      return fail_table_damaged(AXTUN, "IGTP",
                                "entry " + std::to_string(ig) + " is \"" + std::string(z.IGTP[i]) +
                                    "\"; statement " + std::to_string(ig) +
                                    " of this program is a formula (\"fm\")",
                                kTableDamaged, kCheck, ERRMES);
    if (z.IGTBN[i] != formula)
      return fail_table_damaged(AXTUN, "IGTN",
                                "entry " + std::to_string(ig) + " is " + std::to_string(z.IGTBN[i]) +
                                    "; statement " + std::to_string(ig) +
                                    " of this program is formula " + std::to_string(formula),
                                kTableDamaged, kCheck, ERRMES);
  }
}

// The order of the calls is fixed by the statement file: moving, adding or dropping one that reads
// records shifts what all later ones read.
void M00001(StatementRoutineArgs& args, Status& ERRMES) {
  Statements s(args, ERRMES);
  auto real = [](int32_t n) { return real_coefficient(n); };
  auto integer = [](int32_t n) { return integer_coefficient(n); };
  // Sets 1 to 4 and their subsets, then each set of the trade data with
  // the coefficients whose last argument set it is.
  if (!s.set() || !s.set() || !s.set() || !s.subset(1, 3) || !s.set() || !s.subset(2, 4)) return;
  if (!s.set() || !s.allocate({2, 5, 6, 7, 8})) return;     // DREG
  if (!s.set() || !s.allocate({1, 3, 4})) return;           // DTRAD_COMM
  if (!s.set() || !s.allocate({11, 12, 13, 14})) return;    // REG
  if (!s.set() || !s.allocate({9, 10})) return;             // TRAD_COMM
  // COM leads from set 6 into set 8 and REGD from set 5 into set 7. Coefficients 1 and 2, which
  // receive them, were allocated above.
  if (!s.read_mapping(1, "COM", 3, "DCOM", 6, 8)) return;
  if (!s.read_mapping(2, "REGD", 3, "DREG", 5, 7)) return;
  if (!s.data_statements(6)) return;
  // Formulas 1 to 3 leave the two defaults unnamed, because their routines take none.
  if (!s.formula(kFormulaStatements[0], "EXPTS", [&](const FormulaCall& f, float, float, Status& st) {
        S00001(f, real(3), real(7), st);
      }))
    return;
  if (!s.formula(kFormulaStatements[1], "IMPTS", [&](const FormulaCall& f, float, float, Status& st) {
        S00002(f, real(3), real(8), st);
      }))
    return;
  // The mappings are checked before formula 3, the first to use them as indices; formulas 1 and 2
  // do not need them.
  if (!s.check_and_keep(1, "COM", 6, 8)) return;
  if (!s.check_and_keep(2, "REGD", 5, 7)) return;
  if (!s.formula(kFormulaStatements[2], "CVIWS", [&](const FormulaCall& f, float, float, Status& st) {
        S00003(f, integer(1), integer(2), real(3), real(9), st);
      }))
    return;
  // Divides by coefficient 9, so it must follow formula 3, which computes it.
  if (!s.formula(kFormulaStatements[3], "ATAU", [&](const FormulaCall& f, float zd, float nd, Status& st) {
        S00004(f, integer(1), integer(2), real(3), real(4), real(9), real(10), zd, nd, st);
      }))
    return;
  // Formulas 5 to 8: the shares of one value coefficient in the trade
  // flows over the regional map (coefficient 2), each into its own result.
  struct Share {
    std::string_view name;
    decltype(&S00005) routine;
    int32_t value, flows, result;
  };
  // The flows, coefficients 7 and 8, are the results of formulas 1 and 2. The rows must stay in
  // formula order: row k runs as statement kFormulaStatements[4 + k], so the third row (k = 2) is
  // statement 43 and shares coefficient 5 by flows 8 into 13.
  static constexpr Share kShares[] = {{"AEXPDB07", &S00005, 5, 7, 11},
                                      {"AEXPDB12", &S00006, 6, 7, 12},
                                      {"AIMPDB07", &S00007, 5, 8, 13},
                                      {"AIMPDB12", &S00008, 6, 8, 14}};
  for (std::size_t k = 0; k < std::size(kShares); ++k) {
    const Share& share = kShares[k];
    if (!s.formula(kFormulaStatements[4 + k], share.name,
                   [&](const FormulaCall& f, float zd, float nd, Status& st) {
                     share.routine(f, integer(2), real(share.value), real(share.flows),
                                   real(share.result), zd, nd, st);
                   }))
      return;
  }
  // The result can be ignored, as no statement follows and a failure is already in ERRMES.
  s.data_statements(11);
}

}  // namespace morvick
