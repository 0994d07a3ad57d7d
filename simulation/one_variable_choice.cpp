/*
 * Chooses components of a variable by overwriting characters in the caller's string of chosen
 * flags, where each variable has its own slice. CAI1V2 runs the steps of OneVariableChoice in a
 * fixed order: the search sets the slice, name and counts that later steps read, and validation
 * ends before the first flag changes. CHAI1V is the same call without second names or argument
 * tables. CHSVS makes that call for variables whose argument sets match a list, and notes them in
 * the order list. A refusal under recovery leaves ok false without adding a failure to st, so
 * callers check both.
 */
#include "simulation/one_variable_choice.h"

#include <algorithm>
#include <string>

#include "cmdfile/statement_lookups.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/component_numbers.h"
#include "cmdfile/statement_words.h"
#include "tables/components.h"
#include "tables/main_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kOneVariableName = "CAI1V2";

// The components of one variable given by name marked as chosen: all its
// candidates ("a"), or the nlisted components of comp_list from list_offset
// + 1 ("s"), first with the temporary mark, then reported and given the
// final mark.  A refused item is reported (at its statement when read from
// a Command file) and marks nothing.  Each step returns false when the
// call ends; ok is set only at the end.
class OneVariableChoice {
 public:
  // The components listed ("s").
  struct Listed {
    // Entries of list to pass over: with offset 3, the first listed component is list[3] and the
    // second list[4].
    int32_t offset;
    int32_t count;
    std::span<const int32_t> list;
  };

  OneVariableChoice(const ChoiceWork& w, char kind, char final_mark, char temp_mark,
                    const Listed& listed, const ArgumentTables* arg_texts,
                    const StatementPlace& place, Status& st)
      : w_(w), kind_(kind), final_mark_(final_mark), temp_mark_(temp_mark), listed_(listed),
        arg_texts_(arg_texts), place_(place), st_(st),
        shocked_(sig(w.description) == "shocked"), type_(sig(w.type)) {
    // Only the wording of reports changes here; has_candidates still compares w_.description
    // itself.
    desc_ = sig(w.description);
    if (shocked_) desc_ = final_mark == 'a' ? R"("ashocked")" : R"("tshocked")";
  }

  // The variable named (among names, then second_names when given).
  bool find(std::string_view name, bool second_table, TextArrayView second_names, int32_t& var) {
    // Kept for refuse, which ties its messages to a statement only when this flag is set.
    QXCMDF(command_file_, st_);
    if (trace_failed(st_, kOneVariableName)) return false;
    const std::string_view given = sig(name);
    bool found = false;
    var = 0;
    GICFD(given, w_.nvar, w_.names, 1, w_.nvar, found, var, st_);
    if (trace_failed(st_, kOneVariableName)) return false;
    if (!found && second_table) {
      GICFD(given, w_.nvar, second_names, 1, w_.nvar, found, var, st_);
      if (trace_failed(st_, kOneVariableName)) return false;
    }
    if (!found) {
      const FaultMessage unknown[] = {
          {.piece1 = R"( '%t' is not one of the variables.)", .text1 = given}};
      return refuse(unknown, false, given);
    }
    var_ = var;
    vi_ = static_cast<std::size_t>(var - 1);
    // Reports use the name from the first table even if the match came from second_names. The
    // index found there is also applied to the tables in w_, so both name tables must number the
    // variables alike.
    vname_ = sig(w_.names[vi_]);
    n_ = w_.vncp[vi_];
    candidates_ = w_.cand_counts[vi_];
    std::string& chosen = *w_.chosen_flags;
    // 1-based position of the variable's first flag. With chosen_base 10 and offset 5 it is 16, so
    // flags_ points at index 15, and four components need a string of at least 19 characters.
    // flags_ points into that string, which must not be resized while the choice is running.
    const int64_t chosen_first = int64_t{w_.chosen_base} + w_.offsets[vi_] + 1;
    if (chosen_first < 1 || chosen_first + n_ - 1 > static_cast<int64_t>(chosen.size())) {
      fail_internal("E-Chosen flags shorter than the components", kOneVariableName, st_);
      return false;
    }
    flags_ = chosen.data() + (chosen_first - 1);
    return true;
  }

  // A variable without candidates can give none (unless all of it may be
  // taken as it is).
  bool has_candidates() {
    if (!w_.cand_check || candidates_ != 0) return true;
    const bool has_listed = kind_ == 's' && listed_.count > 0;
    // An empty "s" list passes, as it asks for nothing. An "a" choice passes without candidates if
    // the variable has no components, if the description is "summed over", or if it is "shocked"
    // and word1 of SH0X is set.
    const bool refused =
        has_listed || (kind_ == 'a' && !(n_ == 0 || sig(w_.description) == "summed over" ||
                                         (shocked_ && ctx().part<SH0X>().word1)));
    if (!refused) return true;
    const FaultMessage none[] = {
        {.piece1 = R"(\n No components of '%t' are %t.)", .text1 = vname_, .text2 = type_},
        {.piece1 = R"( Hence none can be chosen to be %t.)", .text1 = desc_}};
    return refuse(none, true, vname_);
  }

  // The components listed: within the list, within the variable, each a
  // candidate.
  bool listed_valid() {
    if (kind_ != 's') return true;
    // The sum is taken in 64 bits so that a large offset and count cannot overflow and slip past
    // the comparison.
    if (listed_.offset < 0 || listed_.count < 0 ||
        int64_t{listed_.offset} + listed_.count > static_cast<int64_t>(listed_.list.size())) {
      fail_internal("E-Listed components beyond the list", kOneVariableName, st_);
      return false;
    }
    // Repeated entries count towards this limit: a list of 2, 2, 3, 3 is refused for a variable
    // with three components, though it names only two of them.
    if (listed_.count > n_)
      return refuse(nominated_count_messages(vname_, listed_.count, n_), true, vname_);
    // The whole list is checked before mark_all writes a flag, so a bad last entry leaves the
    // earlier ones unmarked.
    for (int32_t i = 1; i <= listed_.count; ++i)
      if (!listed_component_valid(listed(i))) return false;
    return true;
  }

  // Marking.  A component listed twice in one item is taken once.
  bool mark_all() {
    if (kind_ == 'a') {
      for (int32_t c = 1; c <= n_; ++c) {
        if (w_.cand_check && !candidate(c)) continue;
        if (!mark(c)) return false;
      }
    } else {
      for (int32_t i = 1; i <= listed_.count; ++i)
        if (!mark(listed(i))) return false;
    }
    // Only new choices raise the stored count: five components marked, of which two already had
    // the final mark, add 3. For a shocked variable only flags that were 'n' count as new.
    w_.result_counts[vi_] += shocked_ ? fresh_ : m_ - notnew_;
    // The candidates met while walking the flags must agree with the count held in cand_counts; a
    // difference means that the two tables are out of step.
    if (kind_ == 'a' && w_.cand_check && m_ != candidates_) {
      fail_internal("E-BGCOMP,BIGSET,BIGVAL problem", kOneVariableName, st_);
      return false;
    }
    return true;
  }

  // The report of the components marked, which take their final marks.
  bool report_and_finish() {
    // A variable with no components also comes this way, since 0 equals 0, and is reported as
    // wholly chosen; the loop then does nothing.
    if (m_ == n_) {
      QXTO2(R"( (All components of '%t' chosen to be\b %t.))", R"(\x)", vname_, desc_, 0, 0, st_);
      if (trace_failed(st_, kOneVariableName)) return false;
      for (int32_t c = 1; c <= n_; ++c)
        if (marked_now(flags_[c - 1]) && !finish(flags_[c - 1])) return false;
    } else if (!report_some()) {
      return false;
    }
    if (notnew_ >= 1) {
      QXTO2(R"(\n (%i of these components were already %t.))", R"(\x)", desc_, "", notnew_, 0,
            st_);
      if (trace_failed(st_, kOneVariableName)) return false;
    }
    return true;
  }

  int32_t notnew() const { return notnew_; }
  // The same amount that mark_all adds to result_counts.
  int32_t newly() const { return shocked_ ? fresh_ : m_ - notnew_; }

 private:
  int32_t listed(int32_t i) const {
    return listed_.list[static_cast<std::size_t>(listed_.offset + i - 1)];
  }

  // A refused item: the messages, under its statement when it was read
  // from a Command file (else alone); nothing marked, then recovery or the
  // end of the run.
  bool refuse(std::span<const FaultMessage> messages, bool no_change_line, std::string_view shown) {
    // All three conditions are needed before place_.cm is dereferenced; otherwise the messages are
    // shown with statement number 0.
    const bool statement = command_file_ && place_.cm != nullptr && place_.number > 0;
    // With no statement the store is not read.
    if (!show_fault(statement ? *place_.cm : qxcm(), statement ? place_.number : 0,
                    FaultPlace::offset(place_.offset), messages, kOneVariableName, st_))
      return false;
    if (no_change_line) {
      QXTO1(R"( (No change made to components of '%t'.))", shown, 0, st_);
      if (trace_failed(st_, kOneVariableName)) return false;
    }
    bool recovery = false;
    QXREC(recovery, st_);
    if (trace_failed(st_, kOneVariableName)) return false;
    // Outside recovery mode the refusal becomes a failure in st. Both ways return false, so a
    // caller can return the result of refuse directly.
    if (!recovery) fail_traced("E-Unexpected input in non-recovery mode", kOneVariableName, st_);
    return false;
  }

  bool candidate(int32_t c) const {
    // Position in cand_flags, counted from 1 and built from its own base, cand_base. A position
    // outside the flags counts as no candidate rather than as an error.
    const int64_t p = int64_t{w_.cand_base} + w_.offsets[vi_] + c;
    return p >= 1 && p <= static_cast<int64_t>(w_.cand_flags.size()) &&
           w_.cand_flags[static_cast<std::size_t>(p - 1)] == w_.cand_mark;
  }

  // Listed component c: within the variable and a candidate.
  bool listed_component_valid(int32_t c) {
    // The range test has to come first: candidate(c) with c above n_ could read a flag belonging
    // to another variable.
    if (c < 1 || c > n_)
      return refuse(component_out_of_range_messages(vname_, c, n_), true, vname_);
    if (!w_.cand_check || candidate(c)) return true;
    // The component by its elements when their names are known.
    std::string text(120, ' ');
    if (arg_texts_ != nullptr) {
      int32_t len = 0;
      QXCTA2(var_, c, w_.nvar, w_.names, arg_texts_->vcnind, arg_texts_->vcstn, arg_texts_->sets,
             ",", false, text, len, st_);
      if (trace_failed(st_, kOneVariableName)) return false;
    }
    const FaultMessage not_candidate[] = {
        arg_texts_ != nullptr
            ? FaultMessage{.piece1 = R"(\n %t [this is component number %i] is not\b %t)",
                           .text1 = sig(text),
                           .text2 = type_,
                           .int1 = c}
            : FaultMessage{.piece1 = R"(\n Component number %i of variable '%t')",
                           .piece2 = R"( is not\b %t)",
                           .text1 = vname_,
                           .text2 = type_,
                           .int1 = c},
        {.piece1 = R"(  and so it cannot be chosen to be %t.)", .text1 = desc_}};
    return refuse(not_candidate, true, vname_);
  }

  // The temporary mark on component c ("+" on one already shocked).
  bool mark(int32_t c) {
    char& f = flags_[c - 1];
    if (!shocked_) {
      // The test for the temporary mark comes first so that a repeat is not counted again. For the
      // list 2, 2, 5 with component 5 already chosen, m_ ends at 2 and notnew_ at 1, giving one
      // new choice.
      if (f == temp_mark_) return true;
      if (f == final_mark_) ++notnew_;
      f = temp_mark_;
      ++m_;
      return true;
    }
    if (f == temp_mark_ || f == '+') return true;
    // A shocked variable keeps two temporary states apart: temp_mark_ for a flag that was 'n', and
    // '+' for one that already held a shock letter. finish needs the difference to pick the final
    // letter.
    if (f == 'n') {
      f = temp_mark_;
      ++fresh_;
    } else if (f == 'y' || f == 'a' || f == 't') {
      if (final_mark_ == 't' && f == 'a') ++notnew_;
      f = '+';
    } else {
      fail_internal("E-Unexpected SUBSET case 0", kOneVariableName, st_);
      return false;
    }
    ++m_;
    return true;
  }

  bool marked_now(char f) const { return f == temp_mark_ || (shocked_ && f == '+'); }

  // The final mark in place of the temporary one.
  bool finish(char& f) {
    if (!shocked_) {
      f = final_mark_;
      return true;
    }
    // mark has no case of its own for the capitals written here, so these flags must be back in
    // lower case before the same component is chosen again.
    if (f == temp_mark_) {
      f = 'N';
    } else if (f == '+') {
      f = final_mark_ == 'a' ? 'A' : 'T';
    } else {
      fail_internal("E-Unexpected SUBSET case 1", kOneVariableName, st_);
      return false;
    }
    return true;
  }

  // Some components chosen: listed (or none said), each finished.
  bool report_some() {
    // At least one character long, even when the width is 0 or negative; CAI1V2 has already
    // refused widths above 80.
    std::string line(static_cast<std::size_t>(std::max(w_.width, 1)), ' ');
    bool open = false;
    int32_t last = 0, first = 0, position = 0, printed = 0;
    for (int32_t c = 1; c <= n_; ++c) {
      if (!marked_now(flags_[c - 1])) continue;
      if (printed == 0) {
        QXTO2(R"( (The following components of '%t')", R"( have been chosen to be\b %t :)", vname_,
              desc_, 0, 0, st_);
        if (trace_failed(st_, kOneVariableName)) return false;
      }
      // The listing state (line, open, last, first, position) carries over from call to call, so
      // it is declared outside the loop, and the call with false and component 0 must come after
      // the last component.
      QXLSTC(0, w_.width, line, true, c, open, last, first, position, st_);
      if (trace_failed(st_, kOneVariableName)) return false;
      if (!finish(flags_[c - 1])) return false;
      ++printed;
    }
    // Compares the components listed with those mark counted. A flag that held the temporary mark
    // before the call would be listed but not counted, so no flag of the variable may hold it on
    // entry.
    TSTEQI(printed, m_, "E 1 320", st_);
    if (trace_failed(st_, kOneVariableName)) return false;
    if (m_ > 0) {
      QXLSTC(0, w_.width, line, false, 0, open, last, first, position, st_);
    } else {
      QXTO2(R"( (Zero components of '%t')", R"( have been chosen to be\b %t.))", vname_, desc_, 0,
            0, st_);
    }
    return !trace_failed(st_, kOneVariableName);
  }

  // w_, place_ and st_ refer to the caller's objects, and listed_ holds a span over the caller's
  // list, so a choice must not outlive the call that builds it.
  const ChoiceWork& w_;
  const char kind_, final_mark_, temp_mark_;
  const Listed listed_;
  const ArgumentTables* const arg_texts_;
  const StatementPlace& place_;
  Status& st_;
  const bool shocked_;
  const std::string_view type_;
  std::string desc_;  // what the chosen become, as reported
  bool command_file_ = false;
  int32_t var_ = 0;
  std::size_t vi_ = 0;  // the variable, 0-based
  std::string_view vname_;
  int32_t n_ = 0;           // its components
  int32_t candidates_ = 0;  // of them candidates
  char* flags_ = nullptr;   // its chosen flags
  int32_t m_ = 0;           // components marked
  int32_t fresh_ = 0;       // of them newly shocked
  int32_t notnew_ = 0;      // of them chosen before
};

}  // namespace

// Adds var after the entries in use unless it is there already, so a variable keeps the place of
// its first choice. With 4, 7 recorded, 7 changes nothing, while 5 goes to dvord[2] and length
// becomes 3.
void record_order(OrderList& order, int32_t var, std::string_view routine, Status& st) {
  if (!order.record) return;
  const auto used = order.dvord.first(static_cast<std::size_t>(
      std::clamp<int32_t>(order.length, 0, static_cast<int32_t>(order.dvord.size()))));
  if (std::find(used.begin(), used.end(), var) != used.end()) return;
  // A negative length also ends here, because the cast turns it into a very large unsigned number.
  if (static_cast<std::size_t>(order.length) >= order.dvord.size())
    return fail_internal("E-DVORD is too small", routine, st);
  order.dvord[static_cast<std::size_t>(order.length++)] = var;
}

std::array<FaultMessage, 2> nominated_count_messages(std::string_view vname, int32_t nominated,
                                                     int32_t n) {
  return {{{.piece1 = R"(\n The number of components nominated (%i) %s)",
            .text1 = "is out of range.",
            .int1 = nominated},
           {.piece1 = R"( Variable '%t' only has %i components.)", .text1 = vname, .int1 = n}}};
}

std::array<FaultMessage, 2> component_out_of_range_messages(std::string_view vname, int32_t c,
                                                            int32_t n) {
  return {{{.piece1 = R"(\n Component number %i chosen is out of range.)", .int1 = c},
           {.piece1 = R"( Variable '%t' only has %i components.)", .text1 = vname, .int1 = n}}};
}

void CAI1V2(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool second_table, TextArrayView second_names,
            const ArgumentTables* arg_texts, const StatementPlace& place, bool& ok, Status& st) {
  newly = notnew = 0;
  // These three checks return before ok is set, so a caller must look at st before it relies on
  // ok.
  if (kind != 'a' && kind != 's') return fail_internal("E-Unexpected WHICH", kOneVariableName, st);
  if (w.width > 80) return fail_internal("E-LINE not long enough", kOneVariableName, st);
  if (KRSLL(w.description) > 80)
      return fail_internal("E-SSDSC2 not long enough", kOneVariableName, st);
  ok = false;
  OneVariableChoice choice(w, kind, final_mark, temp_mark, {list_offset, nlisted, comp_list},
                           arg_texts, place, st);
  // The chain stops at the first false. find has to lead, since the other steps use n_, vi_ and
  // the flags it sets, and listed_valid has to precede mark_all, which indexes the flags without a
  // range check.
  const bool marked = choice.find(name, second_table, second_names, var) &&
                      choice.has_candidates() && choice.listed_valid() && choice.mark_all();
  notnew = choice.notnew();
  // newly stays 0 unless the report also succeeds, whereas notnew is handed back in either case.
  if (!marked || !choice.report_and_finish()) return;
  newly = choice.newly();
  ok = true;
}

void CHAI1V(const ChoiceWork& w, std::string_view name, char kind, char final_mark, char temp_mark,
            int32_t& var, int32_t list_offset, int32_t nlisted, std::span<const int32_t> comp_list,
            int32_t& newly, int32_t& notnew, bool& ok, Status& st) {
  // With no argument tables, a refused component that is not a candidate is described by its
  // number and variable name instead of by its elements.
  CAI1V2(w, name, kind, final_mark, temp_mark, var, list_offset, nlisted, comp_list, newly, notnew,
         false, {}, nullptr, StatementPlace{}, ok, st);
  trace_failed(st, "CHAI1V");
}

// Chooses all candidates of each variable that has candidates and whose argument sets equal
// set_list in number and order; sets 1, 2 do not match 2, 1. With nlist_sets 0 it takes the
// variables without arguments. nchosen counts variables, not components.
void CHSVS(const ChoiceWork& w, const ArgumentTables& t, int32_t nlist_sets,
           std::span<const int32_t> set_list, int32_t& nchosen, OrderList& order, char final_mark,
           Status& st) {
  constexpr std::string_view me = "CHSVS";
  nchosen = 0;
  int64_t before = 0;
  for (int32_t v = 1; v <= w.nvar; ++v) {
    const int32_t nind = t.vcnind[static_cast<std::size_t>(v - 1)];
    // vcstn holds the argument sets of the variables end to end. For argument counts 2, 1, 2 the
    // starts are 0, 2 and 3, so the running total must advance before the test that skips a
    // variable.
    const int64_t here = before;
    before += nind;
    if (w.cand_counts[static_cast<std::size_t>(v - 1)] <= 0 || nind != nlist_sets) continue;
    if (here + nind > static_cast<int64_t>(t.vcstn.size()))
      return fail_internal("E-Unexpected argument set", me, st);
    bool same = true;
    for (int32_t k = 0; k < nind && same; ++k)
      same = t.vcstn[static_cast<std::size_t>(here + k)] == set_list[static_cast<std::size_t>(k)];
    if (!same) continue;
    ++nchosen;
    int32_t var = 0, newly = 0, notnew = 0;
    bool ok = false;
    CHAI1V(w, w.names[static_cast<std::size_t>(v - 1)], 'a', final_mark, 't', var, 0, 0, {}, newly,
           notnew, ok, st);
    if (trace_failed(st, me)) return;
    // The name comes from w.names and the variable has candidates, so a refusal is not expected
    // here and is treated as an internal error.
    if (!ok) return fail_internal("E-var by set arg choice not done correctly", me, st);
    record_order(order, v, me, st);
    if (st.failed()) return;
  }
  // Finding no match is not a failure: a message is written and the caller sees nchosen 0.
  if (nchosen > 0) return;
  if (nlist_sets == 0) {
    QXTO(R"(\n There are no macro variables available for selection.)", st);
    trace_failed(st, me);
    return;
  }
  std::string sets = " '(";
  for (int32_t k = 0; k < nlist_sets; ++k) {
    if (k > 0) sets += ",";
    const int32_t s = set_list[static_cast<std::size_t>(k)];
    // A set number that is not valid adds no name but keeps its comma, so the number of places in
    // the text still shows the number of arguments.
    if (t.sets.valid(s)) sets += sig(t.sets.name(s));
  }
  sets += ")'";
  // The limit covers the whole text, including the leading blank, quotes, brackets and commas.
  if (sets.size() > 80) return fail_internal("E-LINE not long enough", me, st);
  QXTO(R"(\n There are no variables of the form)", st);
  if (trace_failed(st, me)) return;
  QXTO2("%t", R"(\n available for selection.)", sets, "", 0, 0, st);
  trace_failed(st, me);
}

}  // namespace morvick
