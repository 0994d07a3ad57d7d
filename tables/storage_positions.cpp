// Storage positions of the coefficients, dimension slots, the size of the
// equation system and the MODEL REPORT.
#include "tables/storage_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/set_expressions.h"
#include "tables/size_limits.h"

namespace morvick {

namespace {

constexpr std::size_t kSlots = kMaxArguments;

// The smallest of the sizes, as a count of table rows.
int32_t rows_of(std::initializer_list<std::size_t> sizes) {
  // A row exists only where all the columns have it, so the shortest column sets the count.
  return dim_of(std::min(sizes));
}

// Fills the seven dimension slots of object i (1-based) of a table with
// `dim` rows: its argument sizes, then 1.
void fill_slots(std::span<int32_t> slots, int32_t dim, int32_t i,
                std::span<const int32_t> sizes) {
  // The slot table is stored column by column: slot k (from 0) of object i is at (i - 1) + dim *
  // k. With dim 10, object 3 has its slots at 2, 12, 22 and so on. dim must therefore be the
  // declared row count, not the number of rows in use.
  for (std::size_t k = 0; k < kSlots; ++k)
    slots[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(dim) * k] =
        k < sizes.size() ? sizes[k] : 1;
}

// "The memory named ... exceeds the largest integer" (inside the
// interpreting solver only).
void report_memory_too_large(std::string_view memory, int32_t max_int, Status& st) {
  QXTO2(R"(\n \%\% Size of %t exceeds %i. This is not allowed %t.)", R"(\x)", memory,
        "with ZANTEX", max_int, 0, st);
  if (trace_failed(st, "KVAPR1")) return;
  QXMANREF_MANREFTT("qxd9.4.1.2", "[See section 4.1.2 of QXD-9.]", st);
  if (trace_failed(st, "KVAPR1")) return;
  fail_traced("E-Important array too large for ZANTEX", "KVAPR1", st);
}

}  // namespace

// Works in table order with two running totals, one real and one integer. A coefficient starts one
// past the total so far, then adds its size. Real coefficients of 6 and 4 components with an
// integer one of 3 between them start at 1, 7 and 1, leaving lengths 10 and 3.
void KVAPR1(const CoefficientPlacement& p, const SetTableView& set_table, Status& st) {
  int32_t max_int = 0;
  if (!largest_integer("KVAPR1", max_int, st)) return;
  // Set before any placing, so it stays set when a later step fails; st tells whether the placing
  // succeeded.
  p.done = true;

  // The kind placed now and the lengths it fills.
  const bool ordinary = p.prelim;
  const char kind = ordinary ? 'n' : 'y';
  // References pick the four totals of this kind, and just those are reset. The lengths of the
  // other kind keep what an earlier call gave them.
  int64_t& real = ordinary ? p.real_length : p.ps_real_length;
  int64_t& integer = ordinary ? p.integer_length : p.ps_integer_length;
  double& real_d = ordinary ? p.real_length_d : p.ps_real_length_d;
  double& integer_d = ordinary ? p.integer_length_d : p.ps_integer_length_d;
  real = 0;
  integer = 0;
  real_d = 0.0;
  integer_d = 0.0;

  // CSDIM has kSlots columns, so its length divided by kSlots is the number of rows it can hold.
  const int32_t slot_rows = dim_of(p.csdim.size() / kSlots);
  // These checks come before the loop because it indexes the columns without further tests. numcs
  // must fit the shortest column and mmncs, mmncs must fit CSDIM because it is the stride there,
  // and SSMPST needs one entry more than numss for the closing end. Negative counts are taken as
  // 0.
  INCPAR(std::max(p.numcs, 0),
         rows_of({p.cswkst.size(), p.csnind.size(), p.csstnp.size(), p.cstp.size(),
                  p.cspostsim.size(), static_cast<std::size_t>(std::max(p.mmncs, 0))}),
         "MMNCS", st);
  if (!st.failed()) INCPAR(std::max(p.mmncs, 0), slot_rows, "MMNCS", st);
  if (!st.failed()) INCPAR(std::max(p.numss, 0) + 1, rows_of({p.ssmpst.size()}), "MMNSS", st);
  if (trace_failed(st, "KVAPR1")) return;

  // Elsewhere the lengths may pass max_int here, which is why they are 64-bit.
  const bool limited = kvbas1().interpreting_solver;
  for (int32_t c = 1; c <= p.numcs; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    // Coefficients of the other kind keep their CSWKST and CSDIM entries unchanged.
    if (p.cspostsim[i] != kind) continue;
    const int32_t nargs = p.csnind[i];
    std::array<int32_t, kSlots> sizes{};
    if (!argument_sizes(nargs, p.csstnp[i], p.csstn, set_table, sizes, "KVAPR1", st)) return;
    const std::span<const int32_t> used(sizes.data(), static_cast<std::size_t>(nargs));
    // The sizes go into CSDIM before KVCVSIZ is called, because that call passes just the table
    // code and the number c. The slots beyond the last argument are set to 1 afterwards by
    // fill_slots.
    for (std::size_t k = 0; k < used.size(); ++k)
      p.csdim[i + static_cast<std::size_t>(p.mmncs) * k] = used[k];
    int32_t size = 0;
    KVCVSIZ("cs", c, size, st);
    if (trace_failed(st, "KVAPR1")) return;
    fill_slots(p.csdim, p.mmncs, c, used);

    // Real starts count from 1, so 0 cannot be mistaken for a position. Such a coefficient adds
    // nothing to the lengths, though its dimension slots are filled. On the post-simulation pass a
    // -1 has no special meaning and is overwritten with a start.
    if (ordinary && p.cswkst[i] == -1) {
      p.cswkst[i] = 0;  // the preliminary pass found no use for it
    } else if (p.cstp[i] == 'r') {
      p.cswkst[i] = real + 1;
      real += size;
      real_d += size;
    } else if (p.cstp[i] == 'i') {
      p.cswkst[i] = integer + 1;
      integer += size;
      integer_d += size;
    } else {
      return fail_internal("E-Unexpected CSTP", "KVAPR1", st);
    }

    // Tested after each coefficient so that planning stops at the first one that does not fit. One
    // total grows per turn, so the one over the limit is the one just added to, and the memory
    // name follows from that and the kind.
    if (limited && (integer > max_int || real > max_int)) {
      const bool integer_over = integer > max_int;
      return report_memory_too_large(
          ordinary ? (integer_over ? "ICMEM" : "RCMEM") : (integer_over ? "ICMEMPS" : "RCMEMPS"),
          max_int, st);
    }
  }
  // The end of the last subset map (32-bit, as the table entry is).
  p.ssmpst[static_cast<std::size_t>(std::max(p.numss, 0))] =
      static_cast<int32_t>(static_cast<uint32_t>(p.nssmp) + 1u);
}

// ---------------------------------------------------------------- KVAPR2

namespace {

// "It seems that there are more than <max> ..." with the manual reference;
// the caller sets the status.
bool report_total_too_large(std::string_view piece1, std::string_view text, int32_t max_int,
                            Status& st) {
  // Returns false when writing the report itself failed. st then already holds that failure, and
  // the caller must leave without storing its own status over it.
  QXTO2(piece1, R"(\n    At present QUORLAX does not allow this.)", text, "", max_int, 0, st);
  if (trace_failed(st, "KVAPR2")) return false;
  QXMANREF_MANREFTT("qxd9.4.1.1", "[See section 4.1.1 of QXD-9.]", st);
  return !trace_failed(st, "KVAPR2");
}

// One line "N variables comprising X components" of the report, with its
// second piece.
bool report_line(std::string_view piece1, std::string_view piece2, float components,
                 float second, std::string_view word, int32_t count1, int32_t count2,
                 Status& st) {
  // QXRPSIZE takes the length of the text as its capacity, so the blanks make room for 20
  // characters.
  std::string first_text(20, ' ');
  QXRPSIZE(components, first_text, st);
  if (trace_failed(st, "KVAPR2")) return false;
  std::string second_text(20, ' ');
  // The second piece of text has two uses: without a word it is another component count, with one
  // it is a phrase such as "backsolved for" and the argument second is ignored.
  if (word.empty()) {
    QXRPSIZE(second, second_text, st);
    if (trace_failed(st, "KVAPR2")) return false;
  } else {
    fassign(second_text, word);
  }
  QXTO2(piece1, piece2, first_text, second_text, count1, count2, st);
  return !trace_failed(st, "KVAPR2");
}


// KVAPR2's arguments, as given.
struct SystemSizeArgs {
  // Rows of VCDIM, the stride between its slot columns; numvc is how many of them are in use.
  int32_t mmnvc;
  int32_t numvc;
  std::span<const int32_t> vcnind, vcstnp;
  std::span<int32_t> vcdim;
  std::span<const char> vcstat;
  std::span<const int32_t> vcstn;
  SetTableView set_table;
  int32_t numeq;
  std::span<const int32_t> eqnind, eqstnp;
  std::span<const char> eqstat;
  std::span<const int32_t> eqstn;
  // Adds the tests on combined totals in totals_within_limits.
  bool doing_simulation;
};

// The component totals by status and the rows of the condensed model.
struct SystemTotals {
  // The 64-bit totals serve the limit tests and the results, while the float ones go to the
  // report, where whole thousands or millions are enough. substituted_b holds the part of the
  // substituted components with status 'B'.
  int64_t condensed = 0, backsolved = 0, substituted_b = 0;
  // Starts at 1, so a system without condensed or backsolved variables still gives a largest size
  // of 1.
  int32_t largest_size = 1;
  int32_t n_condensed = 0, n_backsolved = 0, n_substituted = 0, n_omitted = 0;
  float condensed_f = 0, backsolved_f = 0, substituted_f = 0, omitted_f = 0;
  // row_total is summed with a cap for the limit test; row_total_d adds the same products as a
  // 64-bit real.
  int64_t row_total = 0;
  double row_total_d = 0.0;
  float rows_f = 0;
  int32_t n_condensed_blocks = 0;
};

// Has to pass before the loops over variables and equations, which index these columns unchecked.
// A failed check skips the later ones, so a single failure is traced.
bool system_tables_fit(const SystemSizeArgs& a, Status& st) {
  INCPAR(std::max(a.numvc, 0),
         rows_of({a.vcnind.size(), a.vcstnp.size(), a.vcstat.size(),
                  static_cast<std::size_t>(std::max(a.mmnvc, 0))}),
         "MMNVC", st);
  if (!st.failed())
    INCPAR(std::max(a.mmnvc, 0), dim_of(a.vcdim.size() / kSlots), "MMNVC", st);
  if (!st.failed())
    INCPAR(std::max(a.numeq, 0), rows_of({a.eqnind.size(), a.eqstnp.size(), a.eqstat.size()}),
           "MMNEQ", st);
  return !trace_failed(st, "KVAPR2");
}

// Adds a variable the system keeps (condensed or backsolved) to its count
// and component totals, and to the largest size.
void count_kept(int32_t& count, int64_t& total, float& total_f, int64_t size, SystemTotals& t) {
  ++count;
  total += size;
  total_f += static_cast<float>(size);
  // The cast loses nothing: the sizes of statuses 'c' and 'b' come from KVCVSIZ as 32-bit
  // integers.
  t.largest_size = std::max<int32_t>(t.largest_size, static_cast<int32_t>(size));
}

// Adds a variable of the size and status to the totals.
void count_variable(char status, int64_t size, SystemTotals& t) {
  const float size_f = static_cast<float>(size);
  switch (status) {
    case 'c':
      count_kept(t.n_condensed, t.condensed, t.condensed_f, size, t);
      break;
    case 'b':
      count_kept(t.n_backsolved, t.backsolved, t.backsolved_f, size, t);
      break;
    case 'B':
      // A 'B' variable is substituted out of the condensed model but still counts among the
      // simulation variables. One of 30 components adds 30 here and, by falling through, 30 to
      // substituted_f as well.
      t.substituted_b += size;
      [[fallthrough]];
    case 's':
      ++t.n_substituted;
      t.substituted_f += size_f;
      break;
    case 'o':
      ++t.n_omitted;
      t.omitted_f += size_f;
      break;
    // A variable of another status adds to no group, though it is part of the numvc that the
    // report prints.
    default:
      break;
  }
}

// Dimension slots of the variables, the limit test of the simulation
// variables, and the component totals by status.
bool variable_totals(const SystemSizeArgs& a, SystemTotals& t, Status& st) {
  for (int32_t v = 1; v <= a.numvc; ++v) {
    const std::size_t i = static_cast<std::size_t>(v - 1);
    std::array<int32_t, kSlots> sizes{};
    if (!argument_sizes(a.vcnind[i], a.vcstnp[i], a.vcstn, a.set_table, sizes, "KVAPR2", st))
      return false;
    const std::span<const int32_t> used(sizes.data(), static_cast<std::size_t>(a.vcnind[i]));
    // Stored ahead of the KVCVSIZ call for the same reason as in KVAPR1.
    for (std::size_t k = 0; k < used.size(); ++k)
      a.vcdim[i + static_cast<std::size_t>(a.mmnvc) * k] = used[k];
    const char status = a.vcstat[i];
    // The empty product: a variable without arguments has one component.
    int64_t size = 1;
    // Condensed, backsolved and 'B' variables take part in the simulation, so a failure in KVCVSIZ
    // ends the planning. The others are merely counted for the report, and their size is worked
    // out here instead.
    if (status == 'c' || status == 'b' || status == 'B') {
      int32_t s = 0;
      KVCVSIZ("vc", v, s, st);
      if (trace_failed(st, "KVAPR2")) return false;
      size = s;
    } else {
      // A plain product of seven 32-bit sizes could overflow even 64 bits.
      for (const int32_t s : used) size = capped_product(size, s);
    }
    fill_slots(a.vcdim, a.mmnvc, v, used);
    count_variable(status, size, t);
  }
  return true;
}

// Rows: the equations of the condensed model.
bool row_totals(const SystemSizeArgs& a, SystemTotals& t, Status& st) {
  for (int32_t j = 1; j <= a.numeq; ++j) {
    const std::size_t i = static_cast<std::size_t>(j - 1);
    // Equations of other statuses give no rows. The report accounts for them through the
    // components of the backsolved and substituted variables.
    if (a.eqstat[i] != 'c') continue;
    std::array<int32_t, kSlots> sizes{};
    if (!argument_sizes(a.eqnind[i], a.eqstnp[i], a.eqstn, a.set_table, sizes, "KVAPR2", st))
      return false;
    // One row for an equation without arguments; one over sets of 3 and 4 elements gives 12.
    int64_t product = 1;
    for (int32_t k = 0; k < a.eqnind[i]; ++k)
      product = capped_product(product, sizes[static_cast<std::size_t>(k)]);
    ++t.n_condensed_blocks;
    t.row_total = capped_sum(t.row_total, product);
    t.row_total_d += static_cast<double>(product);
    t.rows_f += static_cast<float>(product);
  }
  return true;
}

// The totals against the largest integer.
bool totals_within_limits(const SystemSizeArgs& a, const SystemTotals& t, int32_t max_int,
                          Status& st) {
  // Rows and columns are tested with or without a simulation, since KVAPR2 narrows both to 32 bits
  // afterwards. A total of exactly 2147483647 passes.
  if (t.row_total > max_int) {
    if (!report_total_too_large(R"(\n \%\% It seems that there are more than %i rows \n%t)",
                                "     in the Equations Matrix.", max_int, st))
      return false;
    return (fail_traced("E-Too many rows", "KVAPR2", st), false);
  }
  // Each component of a condensed variable is one column.
  if (t.condensed > max_int) {
    if (!report_total_too_large(R"(\n \%\% It seems that there are more than %i columns \n%t)",
                                "     in the Equations Matrix.", max_int, st))
      return false;
    return (fail_traced("E-Too many columns", "KVAPR2", st), false);
  }
  if (!a.doing_simulation) return true;
  // Each total is tested; an earlier one over the limit does not stop the
  // later tests.  The status is the last one found.
  struct Check {
    int64_t total;
    const char* piece1;
    const char* text;
    const char* status;
  };
  // Totals that fit alone can be too large together. With 1,000 million rows, 1,500 million
  // condensed and 1,000 million backsolved components and no 'B' variables, the first two sums are
  // 2,500 million and fail, while the third is 2,000 million and fits. Two reports are written and
  // the status is that of the second.
  const Check checks[] = {
      {t.condensed + t.backsolved, R"(\n \%\% It seems that there are more than %i total\n%t)",
       "     components in all condensed+backsolved variables.",
       "E-Too many condensed+backsolved components"},
      {t.condensed + t.backsolved + t.substituted_b,
       R"(\n \%\% It seems that there are more than %i total\n%t)",
       "     components in all variables in the simulation.",
       "E-Too many components of simulation variables"},
      {t.row_total + t.backsolved,
       R"(\n \%\% It seems that there are more than %i components \n%t)",
       "     of endogenous (including backsolved) variables.",
       "E-Too many endog+backsolved components"},
  };
  const char* failure = nullptr;
  for (const Check& check : checks) {
    if (check.total <= max_int) continue;
    // A failure while reporting ends the tests at once and keeps its own status.
    if (!report_total_too_large(check.piece1, check.text, max_int, st)) return false;
    failure = check.status;
  }
  if (failure != nullptr) return (fail_traced(failure, "KVAPR2", st), false);
  return true;
}

// The MODEL REPORT.
void model_report(const SystemSizeArgs& a, const SystemTotals& t, Status& st) {
  // Each step returns on failure, so a report cut short has no closing line.
  QXTO(R"(\n ------- MODEL REPORT ------)", st);
  if (trace_failed(st, "KVAPR2")) return;
  QXTO(R"( The un-condensed model contains:)", st);
  if (trace_failed(st, "KVAPR2")) return;
  constexpr const char* kModelLine1 = R"(     %i variables comprising %t components)";
  constexpr const char* kModelLine2 =
      R"(\n and %i equation blocks comprising %t separate equations.)";
  // The equations of the full model are not summed directly. Each backsolved or substituted
  // variable stands for an equation with as many components, so these are added to the condensed
  // rows: 100 rows, 40 backsolved and 60 substituted components give 200 equations. Omitted
  // variables count among the components but bring no equation.
  if (!report_line(kModelLine1, kModelLine2,
                   t.backsolved_f + t.condensed_f + t.substituted_f + t.omitted_f,
                   t.backsolved_f + t.rows_f + t.substituted_f, "", a.numvc, a.numeq, st))
    return;
  // The 0 for the second number is not used, since a phrase is given.
  if (!report_line(R"(\n     %i variables (comprising %t components) will be %t.)", R"(\x)",
                   t.backsolved_f, 0, "backsolved for", t.n_backsolved, 0, st))
    return;
  if (!report_line(R"(     %i variables (comprising %t components) were %t.)", R"(\x)",
                   t.substituted_f, 0, "substituted out", t.n_substituted, 0, st))
    return;
  // Written without report_line because this line has a single text to fill in, and an empty word
  // there would ask for a second number.
  std::string omitted_text(20, ' ');
  QXRPSIZE(t.omitted_f, omitted_text, st);
  if (trace_failed(st, "KVAPR2")) return;
  QXTO2(R"(     %i variables (comprising %t components) were omitted.)", R"(\x)", omitted_text, "",
        t.n_omitted, 0, st);
  if (trace_failed(st, "KVAPR2")) return;
  QXTO(R"(\n So the condensed model contains:)", st);
  if (trace_failed(st, "KVAPR2")) return;
  if (!report_line(kModelLine1, kModelLine2, t.condensed_f, t.rows_f, "", t.n_condensed,
                   t.n_condensed_blocks, st))
    return;
  QXTO(R"( ------- END OF MODEL REPORT ------\n)", st);
  // The result can be dropped: nothing follows, and the caller finds the failure in st.
  trace_failed(st, "KVAPR2");
}

}  // namespace

void KVAPR2(std::string_view caller, int32_t mmnvc, int32_t numvc, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstnp, std::span<int32_t> vcdim,
            std::span<const char> vcstat, std::span<const int32_t> vcstn,
            std::span<const int32_t> ssz, int32_t numeq, std::span<const int32_t> eqnind,
            std::span<const int32_t> eqstnp, std::span<const char> eqstat,
            std::span<const int32_t> eqstn, bool eq_system, bool doing_simulation,
            int32_t& rows, int32_t& columns, int32_t& largest, double& rows_d,
            double& columns_d, double& largest_d, Status& st) {
  // Passes on a view that holds just the sizes; its other members keep their defaults.
  KVAPR2(caller, mmnvc, numvc, vcnind, vcstnp, vcdim, vcstat, vcstn, SetTableView{.sizes = ssz},
         numeq, eqnind, eqstnp, eqstat, eqstn, eq_system, doing_simulation, rows, columns,
         largest, rows_d, columns_d, largest_d, st);
}

void KVAPR2(std::string_view, int32_t mmnvc, int32_t numvc, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstnp, std::span<int32_t> vcdim,
            std::span<const char> vcstat, std::span<const int32_t> vcstn,
            const SetTableView& set_table, int32_t numeq, std::span<const int32_t> eqnind,
            std::span<const int32_t> eqstnp, std::span<const char> eqstat,
            std::span<const int32_t> eqstn, bool eq_system, bool doing_simulation,
            int32_t& rows, int32_t& columns, int32_t& largest, double& rows_d,
            double& columns_d, double& largest_d, Status& st) {
  int32_t max_int = 0;
  if (!largest_integer("KVAPR2", max_int, st)) return;
  // Cleared before the work starts, so after a failed check the six results are 0 and not
  // half-made totals. A failure of largest_integer above leaves them as they were.
  rows = columns = largest = 0;
  rows_d = columns_d = largest_d = 0.0;
  // VCDIM is not filled in this case either.
  if (!eq_system) return;
  const SystemSizeArgs a{mmnvc, numvc, vcnind, vcstnp, vcdim, vcstat, vcstn, set_table, numeq,
                         eqnind, eqstnp, eqstat, eqstn, doing_simulation};
  SystemTotals t;
  // The order matters: the tables are checked before they are indexed, and the totals are complete
  // before they are tested. The first step that fails stops the rest.
  if (!system_tables_fit(a, st) || !variable_totals(a, t, st) || !row_totals(a, t, st) ||
      !totals_within_limits(a, t, max_int, st))
    return;
  // These casts rely on totals_within_limits having passed.
  rows = static_cast<int32_t>(t.row_total);
  columns = static_cast<int32_t>(t.condensed);
  largest = t.largest_size;
  rows_d = t.row_total_d;
  columns_d = static_cast<double>(t.condensed);
  largest_d = static_cast<double>(t.largest_size);
  // Comes last, so when writing the report fails the results are already stored and st alone shows
  // the failure.
  model_report(a, t, st);
}

// ---------------------------------------------------------------- QXRPSIZE

void QXRPSIZE(float value, std::string& text, Status& st) {
  // Written as a negated comparison so that NaN is refused together with negative values; 0 is
  // accepted.
  if (!std::isgreaterequal(value, 0.0f))
    return fail_internal("E-Expect InputReal to be positive", "QXRPSIZE", st);
  float number = value;
  std::string_view word;
  // The limits keep two to four digits in front of "thousand" and at least two in front of
  // "million": 9999 stays "9999", 10000 becomes "10 thousand" and 10000000 becomes "10 million".
  if (value >= 10000000.0f) {
    number = value / 1000000.0f;
    word = "million";
  } else if (value >= 10000.0f) {
    number = value / 1000.0f;
    word = "thousand";
  }
  // Cuts off and does not round, so 19999 gives "19 thousand".
  number = std::trunc(number);
  std::string digits(20, ' ');
  int32_t count = 0;
  if (number <= 2147483647.0f) {
    QXPITC(static_cast<int32_t>(number), digits, count, st);
    if (trace_failed(st, "QXRPSIZE")) return;
  } else {
    // Beyond the 32-bit range (no count of this program gets there).
    char buffer[48];
    // The largest finite float divided by a million has 33 digits, which fits the buffer.
    count = std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(number));
    digits.assign(buffer, static_cast<std::size_t>(count));
  }
  // Digits, one blank and the word: "12 thousand" needs 2 + 1 + 8 = 11 characters.
  const std::size_t needed =
      static_cast<std::size_t>(count) + (word.empty() ? 0 : 1 + word.size());
  // A number that does not fit is refused, since one cut short would read as a different count.
  if (needed > text.size()) return fail_internal("E-OutputString too short", "QXRPSIZE", st);
  std::string result = digits.substr(0, static_cast<std::size_t>(count));
  if (!word.empty()) {
    result += ' ';
    result += word;
  }
  fassign(text, result);
}

}  // namespace morvick
