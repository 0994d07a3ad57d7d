/*
 * Compares the set, element and coefficient names found with an array on file against those
 * expected, and turns a difference into a fatal error, a warning or nothing, as the letters ask.
 * KVGR7C reads the array and hands the names it gathered to KVCSE, which runs one Check object: it
 * builds the two argument lists, searches them for a mismatch and reports the first one. The read
 * comes before the comparison, so a fatal result does not undo it. R7RDC stands apart: it reads an
 * array and compares only its sizes.
 */
#include "statements/check_on_read.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datafiles/real_finders.h"
#include "datafiles/real_readers.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

constexpr std::string_view kBlankName = "            ";
// The room of the coefficient, set and element names read with the array.
constexpr std::size_t kReadNameWidth = 12;

// One argument of a list: its set (model) or set-list entry (file), and
// its element position (0 a whole set).
struct Argument {
  int32_t set = 0;
  int32_t element = 0;
};

// The comparison of one read.
class Check {
 public:
  // References and views are kept, not copies, so the arguments must outlive the object. A missing
  // letter counts as 'n', and 'y' in the first three places means 'f': "yw" becomes f, w, n, n.
  Check(std::string_view letters, std::string_view header, const ExpectedArray& e,
        const SetTableView& m, const SetElementInfo& f, int32_t unit,
        std::span<const int32_t, 7> extents)
      : header_(header), e_(e), m_(m), f_(f), unit_(unit), extents_(extents) {
    for (int k = 0; k < 4; ++k) {
      const char c = k < static_cast<int>(letters.size()) ? letters[static_cast<std::size_t>(k)] : 'n';
      L_[k] = (k < 3 && c == 'y') ? 'f' : c;
    }
    // A fourth letter 'y' asks for an exact comparison, argument by argument, and the argument
    // count then takes the severity of the first letter. "ywny" gives f, w, n with L4_ 'f'.
    exact_ = L_[3] == 'y';
    L4_ = exact_ ? L_[0] : 'n';
  }

  // result 1 when everything matched.
  void run(int32_t& result, Status& st) {
    result = 1;
    if (!f_.dim_check) return;
    if (!build_lists(st)) {
      if (st.failed()) result = 0;
      return;
    }
    // Pass 1 looks for fatal mismatches over all the arguments before pass 2 looks for warnings,
    // so a fatal one in the last argument is not hidden by a warning in the first.
    for (int pass = 1; pass <= 2; ++pass) {
      std::string kind;
      if (!find(pass, kind, st)) return;
      if (kind.empty()) continue;
      result = 0;
      report(pass, kind, st);
      return;
    }
  }

 private:
  // Letter 'w' counts in pass 2 only. An 'f' would count there too, but pass 2 runs only when pass
  // 1 found nothing.
  bool severe(int pass, char letter) const { return pass == 1 ? letter == 'f' : letter != 'n'; }

  std::string_view model_set_name(int32_t set) const {
    const std::string_view name = m_.name(set);
    return name.empty() ? kBlankName : name;
  }
  char model_code(int32_t set) const { return m_.status(set); }
  int32_t model_size(int32_t set) const { return m_.size(set); }
  // Element j of a model set; blank where the table has no such name.
  std::string_view model_element(int32_t set, int32_t j) const {
    const std::string_view name = m_.element_at(m_.position(set, j));
    return name.empty() ? kBlankName : name;
  }
  // The set-list entry's fields; an entry outside the list is blank.
  bool entry_ok(int32_t e) const {
    // Entries count from 1, and the three parallel arrays must all reach the entry. Entry 0, used
    // for a missing argument, is therefore refused.
    return e >= 1 && static_cast<std::size_t>(e) <= f_.set_names.size() &&
           static_cast<std::size_t>(e) <= f_.stelst.size() &&
           static_cast<std::size_t>(e) <= f_.elad.size();
  }
  std::string_view file_set_name(int32_t e) const {
    return entry_ok(e) ? f_.set_names[at(e)] : kBlankName;
  }
  char file_code(int32_t e) const { return entry_ok(e) ? f_.stelst[at(e)] : ' '; }
  // Name j of an entry's set, never read beyond the names returned: a
  // name missing there is blank.
  std::string_view file_element(int32_t e, int32_t j) const {
    if (!entry_ok(e)) return kBlankName;
    // elad holds the one-based position of the set's first name: with elad 5 the third name is p =
    // 7, stored at index 6. The position must be within both tpstel and the store itself.
    const int64_t p = static_cast<int64_t>(f_.elad[at(e)]) + j - 1;
    if (p < 1 || p > f_.tpstel || static_cast<std::size_t>(p) > f_.stel.size())
      return kBlankName;
    return f_.stel[static_cast<std::size_t>(p - 1)];
  }
  // Whether the size names of a model set and of a set-list entry are the
  // same characters, all of them held on both sides: one comparison of
  // the two runs of names (a set's names are stored one after another).
  bool same_names(int32_t set, int32_t e, int32_t size) const {
    // False means only that equality was not shown. The caller then compares name by name, where
    // missing names read as blank and ICCHEQ has its say.
    if (size <= 0 || !entry_ok(e) || set < 1 ||
        static_cast<std::size_t>(set) > m_.first_positions.size())
      return false;
    const int64_t m = m_.first(set);
    const int64_t f = f_.elad[at(e)];
    const int64_t held = std::min<int64_t>(f_.tpstel, static_cast<int64_t>(f_.stel.size()));
    // Both runs must lie wholly inside their stores and have the same name width, or the byte
    // comparison would read past an end or compare shifted names. A run of 4 names from position
    // 11 ends at 11 + 4 - 1 = 14.
    if (m < 1 || m + size - 1 > static_cast<int64_t>(m_.elements.size()) || f < 1 ||
        f + size - 1 > held || m_.elements.width() != f_.stel.width())
      return false;
    const std::size_t width = m_.elements.width();
    return std::memcmp(m_.elements.data() + static_cast<std::size_t>(m - 1) * width,
                       f_.stel.data() + static_cast<std::size_t>(f - 1) * width,
                       static_cast<std::size_t>(size) * width) == 0;
  }
  static bool same(std::string_view a, std::string_view b) {
    if (a == b) return true;  // the usual case, without a status per name
    // Names that differ as characters are left to ICCHEQ to judge. Its status is dropped, and
    // equal starts as false, so the caller's status is not touched by a comparison.
    Status quiet;
    bool equal = false;
    ICCHEQ(a, b, equal, quiet);
    return equal;
  }

  // The expected and file lists, reduced outside exact mode; the foreign
  // sets on file looked up.  False when the check is over (a fatal
  // foreign set: status set).
  bool build_lists(Status& st) {
    for (int32_t i = 1; i <= e_.nargs && i <= 7; ++i) {
      const Argument a{e_.sets[at(i)], e_.elements[at(i)]};
      // Outside exact mode single elements and sets of size 0 or 1 are left out, so only arguments
      // that span several elements are compared. Whole sets of size 5, 1 and 3 give a list of two.
      if (!exact_ && (a.element != 0 || model_size(a.set) <= 1)) continue;
      expected_.push_back(a);
    }
    const int32_t nfile = std::min<int32_t>(std::max(f_.acdim, 0), 7);
    for (int32_t i = 1; i <= nfile; ++i) {
      const int32_t entry =
          static_cast<std::size_t>(i) <= f_.first_arg.size() ? f_.first_arg[at(i)] : 0;
      const int32_t element =
          static_cast<std::size_t>(i) <= f_.elt_positions.size() ? f_.elt_positions[at(i)] : 0;
      const Argument a{entry, element};
      // This lookup comes before the size filter below, so a set unknown to the model is noticed
      // even if its extent is 1.
      if (!exact_ && element == 0 && f_.set_info) {
        bool found = false;
        int32_t index = 0;
        GICFD(sig(file_set_name(entry)), static_cast<int32_t>(m_.names.size()), m_.names, 1,
              std::min<int32_t>(m_.count, static_cast<int32_t>(m_.names.size())), found, index, st);
        if (trace_failed(st, "KVCSE")) return false;
        // With 'f' the check ends here: report sets the status and the two passes do not run. With
        // 'w' the set is only remembered, and find raises it in pass 2.
        if (!found && L_[0] == 'f') {
          QXTOG('t', 0, R"(\n \%\% Unexpected set "%t" on the file.)",
                R"(\n   Unexpected since this set is not in the WEP file.)", R"(\x)",
                file_set_name(entry), "", "", 0, 0, 0.0f, 0.0f, st);
          if (trace_failed(st, "KVCSE")) return false;
          report(1, "Set", st);
          return false;
        }
        if (!found && L_[0] == 'w') foreign_ = true;
      }
      // The file side is filtered by the extents of the read, where the expected side used the
      // model's set sizes.
      if (!exact_ && (element != 0 || extents_[at(i)] <= 1)) continue;
      file_.push_back(a);
    }
    return true;
  }

  // The first mismatch of a pass: kind is left empty when there is none.
  // False when a message could not be written.
  bool find(int pass, std::string& kind, Status& st) {
    // Only pass 1 prints the details of a mismatch; a warning gets just the lines from report.
    const bool detail = pass == 1;
    const int32_t ne = static_cast<int32_t>(expected_.size());
    const int32_t nf = static_cast<int32_t>(file_.size());
    if (f_.set_info && L4_ != 'n' && ne != nf && severe(pass, L4_)) {
      kind = "Number of arguments";
      if (detail) QXTO2I(R"(\n\%\% Number of arguments on file is %i, expected %i.)", R"(\x)", nf, ne, st);
      return !trace_failed(st, "KVCSE");
    }
    const char L1 = L_[0], L2 = L_[1], L3 = L_[2];
    if (f_.set_info && (L1 != 'n' || L2 != 'n')) {
      if (pass == 2 && foreign_) {
        kind = "Set";
        return true;
      }
      for (int32_t i = 1; i <= ne; ++i) {
        const Argument& x = expected_[at(i)];
        // An argument the file list lacks becomes entry 0, whose set name reads as blank.
        const Argument y = i <= nf ? file_[at(i)] : Argument{0, 0};
        const std::string_view mset = model_set_name(x.set);
        const std::string_view fset = file_set_name(y.set);
        if (!same(mset, fset)) {
          // Where the sets differ but this pass does not count it, the elements are skipped too,
          // since their positions belong to different sets.
          if (!severe(pass, L1)) continue;
          kind = "Set";
          if (detail)
            QXTO2(R"(\n\%\% Set at argument %i on file is '%t' but)", R"( expected '%t'.)", fset,
                  mset, i, 0, st);
          return !trace_failed(st, "KVCSE");
        }
        const bool known = model_code(x.set) == 'k';
        // Element positions are non-zero only in exact mode, because build_lists drops such
        // arguments otherwise. The names are compared only where both sides have code 'k'.
        if (x.element > 0 && y.element > 0 && known && file_code(y.set) == 'k') {
          const std::string_view fe = file_element(y.set, y.element);
          const std::string_view me = model_element(x.set, x.element);
          if (!same(fe, me) && severe(pass, L2)) {
            kind = "Element";
            if (detail)
              QXTO2(R"(\n\%\% Element at argument %i on file is '%t' but)", R"(\n  expected '%t'.)",
                    fe, me, i, 0, st);
            return !trace_failed(st, "KVCSE");
          }
        } else if (exact_ && x.element > 0 && y.element == 0 && known &&
                   (severe(pass, L1) || severe(pass, L2))) {
          // One side has a whole set and the other a single element, so it is enough that either
          // the set letter or the element letter is severe.
          kind = "Set/Element";
          if (detail)
            QXTOG('t', 0, R"(\n\%\% Found set '%t' at argument %i on file but)",
                  R"(\n  expected element '%t'.)", R"(\x)", fset, model_element(x.set, x.element),
                  "", i, 0, 0.0f, 0.0f, st);
          return !trace_failed(st, "KVCSE");
        } else if (exact_ && x.element == 0 && y.element > 0 && file_code(y.set) == 'k' &&
                   (severe(pass, L1) || severe(pass, L2))) {
          kind = "Set/Element";
          if (detail)
            QXTOG('t', 0, R"(\n\%\% Found element '%t' at argument %i on file but)",
                  R"(\n  expected set '%t'.)", R"(\x)", file_element(y.set, y.element), mset, "",
                  i, 0, 0.0f, 0.0f, st);
          return !trace_failed(st, "KVCSE");
        }
      }
      // The names within the sets come after the loop over all arguments, so within one pass a set
      // mismatch is reported ahead of a difference inside a set.
      if (L2 != 'n') {
        for (int32_t i = 1; i <= ne && i <= nf; ++i) {
          const Argument& x = expected_[at(i)];
          const Argument& y = file_[at(i)];
          if (!same(model_set_name(x.set), file_set_name(y.set))) continue;
          if (model_code(x.set) != 'k' || file_code(y.set) != 'k') continue;
          const int32_t size = model_size(x.set);
          // The block comparison settles identical sets at once, without a call for each name.
          if (same_names(x.set, y.set, size)) continue;
          for (int32_t j = 1; j <= size; ++j) {
            const std::string_view me = model_element(x.set, j);
            const std::string_view fe = file_element(y.set, j);
            if (same(me, fe)) continue;
            // The severity is the same for all names in this pass, so looking further in this set
            // could not change the answer.
            if (!severe(pass, L2)) break;
            kind = "Element";
            if (detail) {
              QXTOG('t', 0, R"(\n\%\% Element number %i in set at argument %i on file)",
                    R"(\n  is '%t' but expected '%t'.)", R"(\x)", fe, me, "", j, i, 0.0f, 0.0f,
                    st);
              if (trace_failed(st, "KVCSE")) return false;
              QXTO1(R"((Set is '%t'.))", model_set_name(x.set), 0, st);
            }
            return !trace_failed(st, "KVCSE");
          }
        }
      }
    }
    // The coefficient name is compared last and, unlike the sets, does not depend on set_info.
    if (L3 != 'n' && !same(f_.coef_name, e_.name) && severe(pass, L3)) {
      kind = "Coefficient";
      if (detail)
        QXTO2(R"(\n\%\% Coefficient name on file is '%t' but)", R"( expected '%t'.)",
              f_.coef_name, e_.name, 0, 0, st);
      return !trace_failed(st, "KVCSE");
    }
    return true;
  }

  void report(int pass, std::string_view kind, Status& st) {
    if (pass == 1) {
      QXTO2(R"((%t information mismatch reading)", R"( from header '%t'))", kind, header_, 0, 0, st);
      if (trace_failed(st, "KVCSE")) return;
      if (unit_ != 0) QXTUN(unit_);
      QXTO(R"( You can turn off check-on-read.)", st);
      if (trace_failed(st, "KVCSE")) return;
      QXMANREF_MANREFTT("qxd3.4.4", "[See section 4.4 of QXD-3.]", st);
      if (trace_failed(st, "KVCSE")) return;
      // The status is set after the manual reference, which is given st and may replace what it
      // holds; the warning branch keeps the same order.
      st.set("E:Check-on-read fatal error");
      PERETM("KVCSE", st);
      return;
    }
    QXTO2(R"((\%\%WARNING. %t info mismatch reading)", R"( from header '%t'))", kind, header_, 0, 0,
          st);
    if (trace_failed(st, "KVCSE")) return;
    QXMANREF_MANREFTT("qxd3.4.4", "[See section 4.4 of QXD-3.]", st);
    if (trace_failed(st, "KVCSE")) return;
    st.set("W-Check-on-read warning");
    QXWRN("in", 1);
  }

  std::string_view header_;
  const ExpectedArray& e_;
  const SetTableView& m_;
  const SetElementInfo& f_;
  int32_t unit_ = 0;
  std::span<const int32_t, 7> extents_;
  std::array<char, 4> L_{};
  bool exact_ = false;
  char L4_ = 'n';
  bool foreign_ = false;
  std::vector<Argument> expected_;
  std::vector<Argument> file_;
};

}  // namespace

void KVCSE(std::string_view letters, std::string_view header, const ExpectedArray& expected,
           const SetTableView& model, const SetElementInfo& file, int32_t unit,
           std::span<const int32_t, 7> extents, int32_t& result, Status& st) {
  Check(letters, header, expected, model, file, unit, extents).run(result, st);
}

void KVGR7C(int32_t unit, std::string_view header, const ArrayRead& read,
            std::string_view letters, const ExpectedArray& expected, const SetTableView& model,
            TextArraySpan RDSTEL, std::string& long_name, Status& st) {
  const bool check = !fequal(letters, "nnnn");
  // The reader's record, its element store a copy of RDSTEL that goes back
  // to RDSTEL after the read.
  SetElementInfo file(kReadNameWidth);
  const std::size_t store = RDSTEL.size() * RDSTEL.width();
  // The copy starts out with RDSTEL's own names, so names the read does not replace come back
  // unchanged.
  file.stel.reset(RDSTEL.size(), RDSTEL.width());
  std::copy_n(RDSTEL.data(), store, file.stel.data());
  FGR7CESS(unit, header, read.array, read.d, read.start, read.n, read.map_count, read.map_subsets,
           model, read.echo, long_name, file.info_targets(check, "MMRDEL"), st);
  // Copied back before the failure test, so RDSTEL also receives what a failed read left in the
  // store.
  std::copy_n(file.stel.data(), store, RDSTEL.data());
  if (trace_failed(st, "KVGR7C")) return;
  if (!check) return;
  int32_t result = 0;
  // result is not passed on; the caller of KVGR7C learns the outcome from st.
  KVCSE(letters, header, expected, model, file, unit, read.n, result, st);
  if (st.failed()) PERET("KVGR7C");
}

void R7RDC(int32_t unit, int32_t& recno, std::span<const int32_t, 7> d, std::span<float> array,
           std::span<const int32_t, 7> start, std::span<const int32_t, 7> expected, Status& st) {
  // The array is read before the sizes are compared, so a mismatch is reported after the read has
  // been done. All seven extents must agree: expected 3 and found 4 in one of them is enough for
  // the error.
  Extents7 found{};
  RD7RM(unit, "dir", "", recno, d, array, start, found, st);
  if (trace_failed(st, "R7RDC")) return;
  for (int k = 0; k < 7; ++k)
    if (found[static_cast<std::size_t>(k)] != expected[static_cast<std::size_t>(k)])
      return fail_traced("E-Sizes not as expected", "R7RDC", st);
}

}  // namespace morvick
