/*
 * Turns the statements of one keyword in a Command file into a choice of variable components, held
 * as a pointer list. CMCHSS packs its arguments into a record and runs CommandFileChoice, which
 * fetches statements one at a time and passes each word to a handler for percent commands, set
 * lists or variables. The handlers mark components in a string of flags shared by the whole run,
 * and only at the end are the flags converted into the result list. CMGAS and CMGVCL read the
 * parts that can spread over several words and report where reading must go on. Positions in a
 * statement count from 1.
 */
#include "simulation/command_file_choice.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "simulation/argument_lists.h"
#include "simulation/component_numbers.h"
#include "simulation/one_variable_choice.h"
#include "cmdfile/statement_words.h"

namespace morvick {

namespace {

// Passed to the error routines by both CMCHSS and the class that does its work, so failures in
// either are traced under one name.
constexpr std::string_view kChoiceName = "CMCHSS";

}  // namespace

void CMGAS(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, int32_t nsets,
           TextArrayView set_names, bool elements_allowed, int32_t max_args, int32_t& narg,
           std::span<int32_t> arg_sets, TextArraySpan arg_texts, Status& st) {
  // Only the count and names of the sets go into the view; its other members keep their defaults.
  CMGAS(cm, num, pos, next, SetTableView{.count = nsets, .names = set_names}, elements_allowed,
        max_args, narg, arg_sets, arg_texts, st);
}

// Reads a parenthesised argument list that may be spread over several words of the statement,
// feeding CLAS one word at a time until it says the list has ended. next is left after the last
// word used.
void CMGAS(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, const SetTableView& sets,
           bool elements_allowed, int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets,
           TextArraySpan arg_texts, Status& st) {
  constexpr std::string_view me = "CMGAS";
  std::string_view word;
  int64_t first = 0;
  next = pos;
  // The word may begin with a variable name, but it must contain "(". Without one the caller has
  // chosen the wrong reader, hence an internal error.
  if (!next_word(cm, num, pos, word, first, next) || word.find('(') == std::string_view::npos)
    return fail_internal("E-no (", me, st);
  std::string text(80, ' ');
  // The part before "(" is dropped. For the words "x(a," and "b)", CLAS first gets "(a," with
  // action 's', then "b)" with action 'c'.
  fassign(text, word.substr(word.find('(')));
  char action = 's';
  for (;;) {
    bool ok = false, valid = false, ended = false;
    int32_t end_pos = 0;
    CLAS(action, text, sets, elements_allowed, max_args, narg, arg_sets, arg_texts, ok, valid,
         ended, end_pos, /*qualifiers=*/false, st);
    if (trace_failed(st, me)) return;
    if (!ok || !valid) return fail_traced("E-Error reading set arguments", me, st);
    if (ended) return;
    // The statement ran out while the list was still open.
    if (!next_word(cm, num, next, word, first, next))
      return fail_traced("E-Error reading set arguments", me, st);
    fassign(text, word);
    action = 'c';
  }
}

// Reads a variable name and the component numbers that may follow it. kind comes back 'a' when no
// numbers follow, with count 0, and 's' when comp holds a list. var is the variable's number
// counting from 1, and next is where the caller must go on reading.
void CMGVCL(const QXCM& cm, int64_t num, int64_t pos, int64_t& next, std::string& word, char& kind,
            int32_t nvar, TextArrayView names, std::span<const int32_t> vncp, bool second_table,
            TextArrayView second_names, std::string_view comp_name, std::span<int32_t> comp,
            int32_t& var, int32_t& count, bool& increasing, Status& st) {
  constexpr std::string_view me = "CMGVCL";
  count = 0;
  // Taken to mean the whole variable until a word starting with a digit shows otherwise.
  kind = 'a';
  increasing = true;
  std::string_view w;
  int64_t first = 0, after = 0;
  if (!next_word(cm, num, pos, w, first, after)) return fail_internal("E-Word not found", me, st);
  fassign(word, w);
  bool found = false;
  GICFD(sig(word), nvar, names, 1, nvar, found, var, st);
  if (trace_failed(st, me)) return;
  // The second names are tried only when the first table has no match. Both tables are searched
  // with the same nvar, and a number found in either is used to index the first table below.
  if (!found && second_table) {
    GICFD(sig(word), nvar, second_names, 1, nvar, found, var, st);
    if (trace_failed(st, me)) return;
  }
  if (!found) {
    statement_fault(
        cm, num, FaultPlace::offset(first),
        {{.piece1 = second_table ? R"( '%t' is not one of the variables (linear or levels).)"
                                 : R"( '%t' is not one of the variables.)",
          .text1 = sig(word)}},
        "E-Unknown variables", me, st);
    return;
  }
  const std::string_view vname = sig(names[static_cast<std::size_t>(var - 1)]);
  const int32_t ncomp = vncp[static_cast<std::size_t>(var - 1)];
  const int32_t dcomp = dim_of(comp.size());
  // Set before the loop so that a statement ending right after the name still leaves next past it.
  next = after;
  std::string piece(256, ' ');
  bool started = false;
  for (;;) {
    if (!next_word(cm, num, next, w, first, after)) {
      // The statement ends without its terminator: the list ends here.
      if (kind == 's') {
        // Action 'e' with an empty text tells CLCMP2 that no more pieces will come, so that it can
        // finish the list it has built up. This is needed only if a list was begun.
        bool ok = false, ended = false;
        int32_t end_pos = 0;
        CLCMP2('e', "", true, vname, ncomp, dcomp, comp_name, comp, 0, 0, count, ok, increasing,
               ended, end_pos, true, false, false, st);
        if (trace_failed(st, me)) return;
        if (!ok) return fail_traced("E- can not find components.", me, st);
      }
      return;
    }
    // Decided once, by the first word after the name. If it is not a number it belongs to the next
    // item, so next goes back to its start and the word is left for the caller.
    if (kind == 'a') {
      if (!QXISDG(w[0])) {
        next = first;
        return;
      }
      kind = 's';
    }
    fassign(piece, w.substr(0, std::min<std::size_t>(w.size(), 256)));
    bool ok = false, ended = false;
    int32_t end_pos = 0;
    // The first piece starts a new list ('s') and later ones continue it ('c'). count, comp and
    // increasing carry the list from call to call, so they must not be reset inside the loop.
    CLCMP2(started ? 'c' : 's', sig(piece), true, vname, ncomp, dcomp, comp_name, comp, 0, 0, count,
           ok, increasing, ended, end_pos, true, false, false, st);
    if (trace_failed(st, me)) return;
    if (!ok) return fail_traced("E- can not find components.", me, st);
    started = true;
    if (ended) {
      // end_pos counts from 1 within the piece, so it is shifted to a statement position: a piece
      // starting at 20 with end_pos 5 gives 24. Anything in the same word from there on is read
      // again by the caller.
      next = first + end_pos - 1;
      return;
    }
    next = after;
  }
}

namespace {

// CMCHSS's arguments as one record.
struct StatementChoice {
  // The reference members refer to the caller's own objects, so the record must not be kept beyond
  // the CMCHSS call, and changes made through it are seen by the caller.
  std::string_view type, keyword;
  // Used when there is no statement: 'a' takes the candidates, 'n' nothing, 'd' default_list, and
  // '?' makes a missing statement an error.
  char deflt;
  int32_t nvar;
  TextArrayView names;
  std::span<const int32_t> vncp;
  std::string_view mmlist_name;
  const PointerList& candidates;
  const PointerList& default_list;
  PointerList& result;
  // One letter per component, with the variables one after another, as in chosen_flags.
  std::string& cand_flags;
  std::string& chosen_flags;
  std::string_view comp_name;
  // Work space for the component numbers of the variable being read; overwritten by the next one.
  std::span<int32_t> comp;
  const ArgumentTables& t;
  QXCM& cm;
  // Its length on entry is the longest description accepted, so the caller must size it
  // beforehand.
  std::string& subtotal_desc;
  bool second_table;
  TextArrayView second_names;
};

// The choice read from the Command file's statements of a keyword: each
// statement's words ("%" commands, "(sets)", variables with arguments or
// component numbers) mark components, a subtotal statement ends at its
// "=" with the description after it; with no statement, the default.
// Each step returns false when the call must end (reported).
class CommandFileChoice {
 public:
  // Only a subtotal has "=" as its terminator and its own wording in messages. The capacities are
  // taken from the lengths that the result list and comp have at this point.
  CommandFileChoice(const StatementChoice& a, int32_t npos, Status& st)
      : a_(a), st_(st), npos_(npos), subtotal_(fequal(a.keyword, "subtotal")),
        word_desc_(subtotal_ ? std::string_view("summed over") : sig(a.keyword)),
        terminator_(subtotal_ ? "=" : ";"),
        mmlist_(dim_of(a.result.list.size())),
        mmcomp_(dim_of(a.comp.size())),
        w_{.nvar = a.nvar,
           .names = a.names,
           .vncp = a.vncp,
           .offsets = a.result.list,
           .type = a.type,
           .description = word_desc_,
           .cand_base = 0,
           .cand_flags = a.cand_flags,
           .cand_check = true,
           .cand_mark = 'y',
           .cand_counts = a.candidates.counts,
           .chosen_base = 0,
           .chosen_flags = &a.chosen_flags,
           .result_counts = a.result.counts,
           .width = 80} {
    // One word plus one for each blank inside the keyword: a keyword of two words separated by one
    // blank gives 2. The statement reader skips that many words.
    for (char c : sig(a.keyword))
      if (c == ' ') ++keyword_words_;
  }

  // Asks for statements until none is left (num is 0) or a subtotal has been read. The flags are
  // set up at the first statement only, so later statements add to the same choice. If a step
  // fails, the run ends without calling finish and the reason is in the status.
  void run(int32_t& total) {
    bool any = false;
    bool done = false;  // a subtotal statement has been read
    while (!done) {
      int64_t num = 0;
      CMGNCK(a_.keyword, num, a_.cm, st_);
      if (trace_failed(st_, kChoiceName)) return;
      if (num == 0) {
        if (any) break;
        return by_default(total);
      }
      if (!any) {
        any = true;
        if (!start_choice()) return;
      }
      if (!statement(num, done)) return;
    }
    finish(total);
  }

 private:
  // Returns false in each case, so that a step can report and give up in one return statement.
  bool internal(std::string_view text) {
    fail_internal(text, kChoiceName, st_);
    return false;
  }

  // No statement: the default choice, and its total reported.
  void by_default(int32_t& total) {
    PointerList& result = a_.result;
    // The default fills the result directly and does not touch the flags, which have not been set
    // up on this path.
    switch (a_.deflt) {
      case 'a':
        EQPTR(a_.nvar, a_.candidates.counts, a_.candidates.nlist, a_.candidates.list,
              result.counts, result.nlist, result.list);
        break;
      case 'n':
        ZROPTR(a_.nvar, result.counts, result.nlist);
        break;
      case 'd':
        EQPTR(a_.nvar, a_.default_list.counts, a_.default_list.nlist, a_.default_list.list,
              result.counts, result.nlist, result.list);
        break;
      default:
        // Reached with '?', the one remaining letter that CMCHSS lets through.
        QXTO1(R"(\n The %t variables have not been specified.)", sig(a_.keyword), 0, st_);
        if (trace_failed(st_, kChoiceName)) return;
        return fail_traced("E-set not specified", kChoiceName, st_);
    }
    INTTOT(a_.nvar, a_.nvar, result.counts, total, st_);
    if (trace_failed(st_, kChoiceName)) return;
    report_total(total);
  }

  // The wording depends on the keyword: a subtotal over 12 components is reported as "be summed
  // over is 12."
  void report_total(int32_t total) {
    QXTOG('t', 0, R"(\n  Total number (of components) chosen to)", R"(\n   be %t is %i.\n)",
          R"(\x)", word_desc_, "", "", total, 0, 0.0f, 0.0f, st_);
    trace_failed(st_, kChoiceName);
  }

  // At the first statement: the candidates' flags, nothing chosen, the
  // result's list started at each variable's first component.
  bool start_choice() {
    // Candidates are turned into flags so that a single component can be tested by its position
    // instead of by searching a list.
    SSLTC('y', 'n', a_.candidates.counts, a_.candidates.list, a_.vncp, npos_, a_.nvar, 1,
          a_.cand_flags, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    if (static_cast<std::size_t>(npos_) > a_.chosen_flags.size())
      return internal("E-Chosen flags shorter than the components");
    std::fill_n(a_.chosen_flags.begin(), npos_, 'n');
    std::fill_n(a_.result.counts.begin(), a_.nvar, 0);
    // The result list needs an entry for each variable while choosing goes on, so this check must
    // come before the list is filled.
    INCPAR(a_.nvar, mmlist_, a_.mmlist_name, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    // Until finish runs, this list is the table of variable offsets given to the marking routines
    // through w_. It holds no chosen components yet.
    start_pointer_list(a_.vncp, a_.nvar, a_.result.list);
    return true;
  }

  // The words of statement num after the keyword's; done once a subtotal
  // statement has been read.
  bool statement(int64_t num, bool& done) {
    std::string_view word;
    int64_t first = 0, pos = 1;
    // Steps over the keyword itself, so that its words are not taken for variable names.
    for (int32_t k = 0; k < keyword_words_; ++k)
      if (!next_word(a_.cm, num, pos, word, first, pos)) break;
    for (;;) {
      if (!next_word(a_.cm, num, pos, word, first, pos)) return true;  // no terminator: the end
      // Only a word that is exactly the terminator ends the statement.
      if (word == terminator_) {
        if (!subtotal_) return true;
        done = true;
        return subtotal_description(num, pos, first);
      }
      // The readers below start again from the beginning of this word, while pos already lies
      // behind it; at also gives the place for error reports.
      const int64_t at = first;
      bool more = true;
      // The upper limit of 7 is the length of "%scalar", the longest command. A longer word
      // beginning with "%" is handled as a variable name instead.
      if (word[0] == '%' && word.size() >= 2 && word.size() <= 7) {
        more = percent_command(word, num, at);
        // Reading goes on right behind the command: "%macro" at position 12 gives 18.
        pos = first + static_cast<int64_t>(word.size());
      } else if (word[0] == '(') {
        more = over_sets(word, num, at, pos);
      } else {
        more = variable(word, num, at, pos);
      }
      if (!more) return false;
    }
  }

  // The description: the rest of the statement before its ";".
  bool subtotal_description(int64_t num, int64_t pos, int64_t first) {
    // pos is the position after the "=" and counts from 1, hence the minus 1. From " a b ; " the
    // steps below make " a b ;", then " a b ", then "a b".
    std::string_view rest = statement_of(a_.cm, num).substr(static_cast<std::size_t>(pos - 1));
    const std::size_t end = rest.find_last_not_of(' ');
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(0, end + 1);
    // Only one ";" is removed, and only at the very end; any other stays part of the description.
    if (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
    const std::size_t b = rest.find_first_not_of(' ');
    const std::size_t e = rest.find_last_not_of(' ');
    rest = b == std::string_view::npos ? std::string_view() : rest.substr(b, e - b + 1);
    // Checked before the assignment, so a description that is too long is reported and the old
    // text is kept.
    if (rest.size() > a_.subtotal_desc.size()) {
      return statement_fault(
          a_.cm, num, FaultPlace::offset(first),
          {{.piece1 = R"(\n Subtotal description is too long.)",
            .piece2 = R"(\n  (Subtotal descriptions cannot exceed %i characters.))",
            .int1 = static_cast<int32_t>(a_.subtotal_desc.size())}},
          "E-Subtotal too long", kChoiceName, st_);
    }
    fassign(a_.subtotal_desc, rest);
    QXTO1(R"( (Subtotal description is\b '%s'.))", rest, 0, st_);
    return !trace_failed(st_, kChoiceName);
  }

  // "%all", "%none", "%macro" or "%scalar".
  bool percent_command(std::string_view word, int64_t num, int64_t at) {
    const std::string_view cmd = word.substr(1);
    bool is_all = false, is_none = false, is_macro = false, is_scalar = false;
    ICCEQ2(cmd, "all", is_all, st_);
    ICCEQ2(cmd, "none", is_none, st_);
    ICCEQ2(cmd, "macro", is_macro, st_);
    ICCEQ2(cmd, "scalar", is_scalar, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    // Replaces the whole choice made so far, counts and flags together, since later steps rely on
    // both agreeing. Words after it can still add to the choice.
    if (is_all) {
      std::copy_n(a_.candidates.counts.begin(), a_.nvar, a_.result.counts.begin());
      std::copy_n(a_.cand_flags.begin(), npos_, a_.chosen_flags.begin());
    } else if (is_none) {
      // Cancels what earlier words and statements have chosen, not just the current statement.
      std::fill_n(a_.result.counts.begin(), a_.nvar, 0);
      std::fill_n(a_.chosen_flags.begin(), npos_, 'n');
    } else if (is_macro || is_scalar) {
      // Both commands make the same call, with zero arguments and an empty set list. Choosing
      // nothing is an error here.
      int32_t nchosen = 0;
      CHSVS(w_, a_.t, 0, {}, nchosen, no_order_, 'y', st_);
      if (trace_failed(st_, kChoiceName)) return false;
      if (nchosen == 0) {
        fail_traced("E-No macros chosen", kChoiceName, st_);
        return false;
      }
    } else {
      return statement_fault(a_.cm, num, FaultPlace::offset(at),
                             {{.piece1 = R"(\n Unknown \% command '%t',.)", .text1 = word}},
                             "E-Unknown % command", kChoiceName, st_);
    }
    return true;
  }

  // An item at offset at of statement num that needs information the
  // choice was not given (what: the line naming it).
  bool not_available(std::string_view word, int64_t num, int64_t at, std::string_view what) {
    // Gives false back through statement_fault, which ends the run like any other failed step.
    return statement_fault(a_.cm, num, FaultPlace::offset(at),
                           {{.piece1 = R"(Cannot process '%t'.)", .piece2 = what, .text1 = word}},
                           "E-Set or variable info not available", kChoiceName, st_);
  }

  // "(sets)": every variable over the sets.
  bool over_sets(std::string_view word, int64_t num, int64_t at, int64_t& pos) {
    const ArgumentTables& t = a_.t;
    // Tested before the sets are read, because without the variables' argument information no
    // variable could be matched to them.
    if (!t.var_info)
      return not_available(word, num, at,
                           R"(\n Set name and/or variable argument info is not available.)");
    int32_t narg = 0;
    // Reads again from the start of the word, as the list may go on into later words, and moves
    // pos past it. Element names are refused here, unlike in name(args).
    CMGAS(a_.cm, num, at, pos, t.sets, /*elements_allowed=*/false, /*max_args=*/7, narg,
          arg_sets_, arg_texts_, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    int32_t nchosen = 0;
    CHSVS(w_, t, narg, arg_sets_, nchosen, no_order_, 'y', st_);
    if (trace_failed(st_, kChoiceName)) return false;
    // A set list that matches no variable counts as a mistake in the statement.
    if (nchosen != 0) return true;
    fail_traced("E-None chosen from set specification", kChoiceName, st_);
    return false;
  }

  // A variable, with arguments or with component numbers.
  bool variable(std::string_view word, int64_t num, int64_t at, int64_t& pos) {
    // Both ways of naming components end in the same form, a name in vname and count numbers in
    // comp, so one call below can mark either.
    const bool has_open = word.find('(') != std::string_view::npos;
    int32_t var = 0, newly = 0, notnew = 0, count = 0;
    bool ok = false;
    std::string vname(512, ' ');
    // Stays 's' for a variable with arguments, whose components are listed in comp; CMGVCL may
    // change it to 'a'.
    char kind = 's';
    if (has_open) {
      if (!components_by_arguments(word, num, at, pos, vname, count)) return false;
    } else {
      bool increasing = false;
      CMGVCL(a_.cm, num, at, pos, vname, kind, a_.nvar, a_.names, a_.vncp, a_.second_table,
             a_.second_names, a_.comp_name, a_.comp, var, count, increasing, st_);
      if (trace_failed(st_, kChoiceName)) return false;
    }
    // Marks the components in chosen_flags. var is also needed afterwards, to name the variable in
    // the message about repeats.
    CAI1V2(w_, vname, kind, 'y', '?', var, 0, count, a_.comp, newly, notnew, a_.second_table,
           a_.second_names, &a_.t, StatementPlace{&a_.cm, num, at}, ok, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    if (!ok) return internal("E-CHAI1V error");
    // Naming a component twice is refused. The flags live as long as the run, so a repeat in a
    // later statement is caught as well.
    if (notnew > 0)
      return statement_fault(
          a_.cm, num, FaultPlace::offset(at),
          {{.piece1 = R"(\n Some components of '%t' have been specified )",
            .piece2 = "more than once.",
            .text1 = sig(a_.names[static_cast<std::size_t>(var - 1)])}},
          has_open ? "E-NOTNEW > 0 after CLCMPA called." : "E-NOTNEW > 0 after CHAI1V called.",
          kChoiceName, st_);
    return true;
  }

  // "name(args)": the variable's name, and its components over the
  // arguments into comp (count of them).
  bool components_by_arguments(std::string_view word, int64_t num, int64_t at, int64_t& pos,
                               std::string& vname, int32_t& count) {
    const ArgumentTables& t = a_.t;
    // Set information is required as well, since arguments here may be single elements of a set
    // and not only sets.
    if (!t.var_info || !t.set_info)
      return not_available(word, num, at,
                           R"(\n Set,subset and/or variable argument info is not available.)");
    // Only the part before "(" goes into vname; CMGAS reads the arguments from the statement
    // itself.
    fassign(vname, word.substr(0, word.find('(')));
    int32_t narg = 0;
    CMGAS(a_.cm, num, at, pos, t.sets, /*elements_allowed=*/true, /*max_args=*/7, narg,
          arg_sets_, arg_texts_, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    bool ok = false, increasing = false;
    CLCMPA(vname, narg, arg_sets_, arg_texts_, a_.nvar, a_.names, t, mmcomp_, a_.comp_name, 0,
           a_.comp, count, a_.second_table, a_.second_names, ok, increasing, st_);
    if (trace_failed(st_, kChoiceName)) return false;
    // A false ok with no failure in the status is still turned into an error, so true is returned
    // only when comp has been filled.
    return ok || internal("E-CLCMPA error");
  }

  // The chosen components into the result, and their total reported.
  void finish(int32_t& total) {
    PointerList& result = a_.result;
    int32_t added = 0;
    // Rewrites the result list, so the offsets kept there during choosing are gone afterwards and
    // nothing more can be marked. mmlist_ is the room it may use.
    SSCTL('y', 1, a_.chosen_flags, a_.nvar, a_.vncp, 0, result.counts, mmlist_, a_.mmlist_name, 0,
          result.list, added, st_);
    if (trace_failed(st_, kChoiceName)) return;
    result.nlist = added;
    // The total is taken from the final counts, not added up along the way, because %all and %none
    // can replace them.
    INTTOT(a_.nvar, a_.nvar, result.counts, total, st_);
    if (trace_failed(st_, kChoiceName)) return;
    report_total(total);
  }

  // Members are initialised in the order they stand here: word_desc_ needs subtotal_, and w_ needs
  // word_desc_. Moving them would make the constructor read values not yet set.
  const StatementChoice& a_;
  Status& st_;
  const int32_t npos_;
  const bool subtotal_;
  const std::string word_desc_;
  const std::string_view terminator_;
  const int32_t mmlist_;
  const int32_t mmcomp_;
  // Raised in the constructor by the number of blanks in the keyword.
  int32_t keyword_words_ = 1;
  const ChoiceWork w_;
  Extents7 arg_sets_{};
  // Room for seven arguments, matching the max_args of 7 passed to CMGAS. Shared by set lists and
  // variables, so each read overwrites the last.
  TextArray arg_texts_ = TextArray(7, 12);
  OrderList no_order_;
};

}  // namespace

void CMCHSS(std::string_view type, std::string_view keyword, char deflt, int32_t nvar,
            TextArrayView names, std::span<const int32_t> vncp, std::string_view mmlist_name,
            const PointerList& candidates, const PointerList& default_list, PointerList& result,
            int32_t& total, std::string& cand_flags, std::string& chosen_flags,
            std::string_view comp_name, std::span<int32_t> comp, const ArgumentTables& t, QXCM& cm,
            std::string& subtotal_desc, bool second_table, TextArrayView second_names, Status& st) {
  // Rejected before any work, so the switch in by_default has only these four letters to deal
  // with.
  if (deflt != 'a' && deflt != 'n' && deflt != 'd' && deflt != '?')
    return fail_internal("E-Unexpected DEFLT", kChoiceName, st);
  int32_t npos = 0;
  // npos is the number of components of all variables together and thus the length of flags in
  // use: variables with 3, 5 and 2 components need 10.
  INTTOT(nvar, nvar, vncp, npos, st);
  if (trace_failed(st, kChoiceName)) return;
  // Filled by position, so the order must follow the record's declaration. Neighbours of the same
  // type, such as cand_flags and chosen_flags, could be swapped without the compiler noticing.
  const StatementChoice a{type,       keyword,      deflt,         nvar,         names,
                          vncp,       mmlist_name,  candidates,    default_list, result,
                          cand_flags, chosen_flags, comp_name,     comp,         t,
                          cm,         subtotal_desc, second_table, second_names};
  CommandFileChoice(a, npos, st).run(total);
}

}  // namespace morvick
