/*
 * Lets a user at the terminal pick components of variables, from the menu down to a counted
 * result. CHSS checks the letters offered and hands over to MenuChoice, which repeats a turn of
 * menu, choice and count until a choice is valid or the status fails. The letters a, m and n fill
 * the result directly, while the dialogues mark a flag string that is turned into a pointer list
 * afterwards. The result's list doubles as their work area, so the order of offsets, typed numbers
 * and final list matters. Errors travel in the Status; a rejected answer travels in an ok flag,
 * and recovery mode decides whether the user may try again.
 */
#include "simulation/terminal_choice.h"

#include <algorithm>
#include <array>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/component_numbers.h"

namespace morvick {

namespace {

// The menu line of each letter: the two pieces of the full form and the
// brief text.
struct MenuLine {
  char letter;
  std::string_view piece1, piece2, brief;
};
// The number of inserts (%t) differs by line, and full_menu supplies them accordingly: 'w' takes
// one, the others two. A new letter needs an entry here and a place in the letters CHSS accepts.
constexpr std::array<MenuLine, 8> kMenu{{
    {'L', R"(  L     LISTS of %s)", R"(\n         components are to be %t.)",
     "L(ists - the default)"},
    {'a', R"(  a     ALL components of ALL\b )", R"(%t \n         variables to be %t.)", "A(ll)"},
    {'m', R"(  m     All %t MACRO)", R"(\n           variables to be %t.)", "M(acros)"},
    {'n', R"(  n     NO %t)", R"(\n           variables to be %t.)", "N(one)"},
    {'1', R"(  1     All components of ONE\b )", R"(%t \n         variable to be %t.)", "1(one)"},
    {'f', R"(  f     All components of a FEW\b )", R"(%t \n         variables to be %t.)", "F(ew)"},
    {'s', R"(  s     SOME components of SOME\b )", R"(%t \n         variables to be %t.)",
     "S(ome)"},
    {'w', R"(  w     WHICH are the %t variables.)", " ", "W(hich)"},
}};

const MenuLine& menu_line(char letter) {
  for (const MenuLine& m : kMenu)
    if (m.letter == letter) return m;
  // Not reached for the letters CHSS lets through, since all eight of them are in the table; it
  // gives the function a valid reference to return in any case.
  return kMenu[0];
}

}  // namespace

// A false result can also come with a failed status, because the flag starts as false. Callers
// therefore look at the status before they raise an error of their own.
bool recovery_mode(Status& st) {
  bool recovery = false;
  QXREC(recovery, st);
  return recovery;
}

// Dereferences c.result and c.cand_flags, so both must be set, while chosen_flags is handed on as
// a pointer. The offsets are taken from the result's own list, which dialogue() has to fill first.
// The width is capped: 132 becomes 80, and 72 stays 72.
ChoiceWork choice_work(const TerminalChoice& c) {
  return ChoiceWork{.nvar = c.nvar,
                    .names = c.names,
                    .vncp = c.vncp,
                    .offsets = c.result->list,
                    .type = c.type,
                    .description = c.description,
                    .cand_base = 0,
                    .cand_flags = *c.cand_flags,
                    .cand_check = true,
                    .cand_mark = 'y',
                    .cand_counts = c.candidates.counts,
                    .chosen_base = 0,
                    .chosen_flags = c.chosen_flags,
                    .result_counts = c.result->counts,
                    .width = std::min(c.width, 80)};
}

// ---------------------------------------------------------------- CHSS

namespace {

constexpr std::string_view kChss = "CHSS";

// The choice of CHSS: the menu of the letters offered, the answer, and
// what it chooses, turn after turn until a valid choice is made.  Each
// step returns false once the call must end (the status set).
class MenuChoice {
 public:
  // The initialisers depend on the order of the members below: heading_ reads single_, and order_
  // may bind to none_. Letters "a" give single_ true and heading_ false, so the call is silent
  // unless something goes wrong; letters "1" give both true, since a dialogue follows.
  MenuChoice(const TerminalChoice& c, std::string_view letters, int32_t& total, Status& st)
      : c_(c),
        letters_(letters),
        total_(total),
        st_(st),
        single_(letters.size() == 1),
        heading_(!single_ || letters == "1" || letters == "f" || letters == "s"),
        offers_l_(letters.find('L') != std::string_view::npos),
        offers_n_(letters.find('n') != std::string_view::npos),
        type_(sig(c.type)),
        desc_(sig(c.description)),
        result_(*c.result),
        mmlist_(dim_of(c.result->list.size())),
        order_(c.order != nullptr ? *c.order : none_) {}

  void run() {
    for (;;) {
      // Variables recorded in a rejected turn must not survive into the next one.
      if (order_.record) order_.length = 0;
      if (heading_) {
        QXTO2(R"(\n   CHOICE OF WHICH %t VARIABLES YOU WANT)", R"(\n                TO BE %t.)",
              type_, desc_, 0, 0, st_);
        if (failed()) return;
      }
      // A single letter is itself the answer; the menu is asked only when there are several.
      char answer = letters_[0];
      if (!single_ && !ask(answer)) return;
      if (answer == 'w') {
        if (!show_which()) return;
        continue;
      }
      bool again = false;  // "Please make your choice again."
      if (!choose(answer, again)) return;
      if (again) {
        if (!choose_again(answer)) return;
        continue;
      }
      bool valid = false;
      // Going on past this line means the status is good but nothing was chosen although "n" is
      // not on offer.
      if (!count_chosen(answer, valid) || valid) return;
      QXTO(R"(This is not a valid choice since there must be at least one.)", st_);
      if (failed()) return;
      QXTO(R"(   Please choose again. )", st_);
      if (failed()) return;
      // With only "a" or "m" on offer nothing is typed, so the next turn would end the same way.
      // The dialogues may go round again because the user can answer differently, and "n" alone
      // cannot get here because a total of zero is then valid.
      if (single_ && (answer == 'a' || answer == 'm')) return no_progress();
    }
  }

 private:
  bool failed() { return trace_failed(st_, kChss); }

  // A turn that cannot succeed where nothing is read would repeat for ever.
  void no_progress() { fail_traced("E-Unexpected input in non-recovery mode", kChss, st_); }

  // The menu, in full or brief, and the answer.
  bool ask(char& answer) {
    QXTO(R"( Make ONE of the following choices:)", st_);
    if (failed()) return false;
    bool full = true;
    QXFPRT(full, st_);
    if (failed()) return false;
    std::string shown;
    // "L" is listed first wherever the caller put it, as it is the default. Letters "asL" are
    // shown as "Las", while the accepted answers become "asL" plus a blank.
    if (offers_l_) shown += 'L';
    for (char l : letters_)
      if (l != 'L') shown += l;
    if (!(full ? full_menu(shown) : brief_menu(shown))) return false;
    std::string allowed(letters_);
    if (offers_l_) allowed += ' ';
    TSTLEI(static_cast<int32_t>(allowed.size()), 20, "E 1 133", st_);
    if (failed()) return false;
    std::string got(1, ' ');
    ANSCK(got, allowed, st_);
    if (failed()) return false;
    answer = got[0];
    // The blank stands for the default, and was accepted only because "L" is offered.
    if (answer == ' ' && offers_l_) answer = 'L';
    return true;
  }

  bool full_menu(std::string_view shown) {
    for (char l : shown) {
      const MenuLine& m = menu_line(l);
      // The "L" line speaks of variables in general, so its first insert is a fixed phrase instead
      // of the type.
      if (l == 'L') {
        QXTO2(m.piece1, m.piece2, "variables, all or some of whose", desc_, 0, 0, st_);
      } else if (l == 'w') {
        QXTO2(m.piece1, m.piece2, type_, "", 0, 0, st_);
      } else {
        QXTO2(m.piece1, m.piece2, type_, desc_, 0, 0, st_);
      }
      if (failed()) return false;
    }
    QXTO(offers_l_ ? R"( Enter your choice now. ('L' is the default.))"
                   : R"( Enter your choice now.)",
         st_);
    return !failed();
  }

  bool brief_menu(std::string_view shown) {
    std::string brief = "  ";
    for (char l : shown) {
      brief += menu_line(l).brief;
      brief += ' ';
    }
    // The length counts the two leading blanks and the blank after each item. All eight letters
    // together make 74 characters, within the limit of 79 but not within a width of, say, 72.
    const int32_t used = static_cast<int32_t>(brief.size());
    INCPAR(used, c_.width, "LLINEW in CHSS", st_);
    if (failed()) return false;
    INCPAR(used, 79, "LLTMPL in CHSS", st_);
    if (failed()) return false;
    QXTO1("%t", brief, 0, st_);
    return !failed();
  }

  // "w": which the variables are; then the menu again.
  bool show_which() {
    WHICHC(0, c_.nvar, c_.names, c_.vncp, c_.candidates, type_, c_.width, st_);
    if (failed()) return false;
    QXTO2(R"(\n You will now be asked again to choose the)", R"(\n      %t variables.)", desc_, "",
          0, 0, st_);
    return !failed();
  }

  // What the answer chooses; again when it chose nothing usable.
  bool choose(char answer, bool& again) {
    // The three direct choices need neither flags nor offsets, so they bypass dialogue(). "Again"
    // is set for "m" without macros; an empty "a" is left for count_chosen to find.
    if (answer == 'a') {
      EQPTR(c_.nvar, c_.candidates.counts, c_.candidates.nlist, c_.candidates.list,
            result_.counts, result_.nlist, result_.list);
    } else if (answer == 'n') {
      ZROPTR(c_.nvar, result_.counts, result_.nlist);
    } else if (answer == 'm') {
      int32_t nchosen = 0;
      MCPTR(c_.nvar, c_.vncp, c_.candidates.counts, result_.counts, result_.nlist, nchosen);
      if (nchosen == 0) {
        QXTO1(R"(\n  None of the %t variables are macros.)", type_, 0, st_);
        if (failed()) return false;
        again = true;
      }
    } else {
      return dialogue(answer, again);
    }
    return true;
  }

  // The dialogues: flag strings, counts and offsets made afresh.
  bool dialogue(char answer, bool& again) {
    int32_t npos = 0;
    // The total of components is the length needed in both flag strings: counts of 3, 1 and 4 need
    // 8 positions.
    INTTOT(c_.nvar, c_.nvar, c_.vncp, npos, st_);
    if (failed()) return false;
    SSLTC(/*mark=*/'y', /*clear=*/'n', c_.candidates.counts, c_.candidates.list, c_.vncp, npos,
          c_.nvar, /*start=*/1, *c_.cand_flags, st_);
    if (failed()) return false;
    // Has to come before the fill below, which writes npos characters without looking at the
    // string's size.
    if (static_cast<std::size_t>(npos) > c_.chosen_flags->size()) {
      fail_internal("E-Chosen flags shorter than the components", kChss, st_);
      return false;
    }
    // Clears what an earlier, rejected turn may have marked. Old marks would end up in the new
    // pointer list and would make a name typed again look like a repetition.
    std::fill_n(c_.chosen_flags->begin(), npos, 'n');
    std::fill_n(result_.counts.begin(), c_.nvar, 0);
    // The offsets take one place per variable, so the list must hold at least nvar entries before
    // they are written.
    INCPAR(c_.nvar, mmlist_, c_.mmlist_name, st_);
    if (failed()) return false;
    start_pointer_list(c_.vncp, c_.nvar, result_.list);
    const ChoiceWork w = choice_work(c_);
    bool ok = false, quit = false;
    int32_t chosen_total = 0;
    // CHFEW takes 1 as a fixed number of names and 0 as a request to ask for the number.
    if (answer == '1' || answer == 'f') {
      CHFEW(w, answer == '1' ? 1 : 0, order_, ok, st_);
    } else if (answer == 's') {
      CHSOME(w, c_.candidates, result_.list, c_.mmlist_name, ok, st_);
    } else {
      // Only "L" is left here, because run() deals with "w" itself. Giving up counts as a rejected
      // choice, not as an error.
      CHSSL(c_, quit, chosen_total, st_);
      ok = !quit;
    }
    if (failed()) return false;
    if (!ok) {
      again = true;
      return true;
    }
    // The flags are not converted for "L"; the result is used as CHSSL leaves it.
    if (answer == 'L') return true;
    int32_t added = 0;
    // Must wait until the dialogue is over, because it writes to the list that held the offsets
    // and typed numbers.
    SSCTL(/*mark=*/'y', /*start=*/1, *c_.chosen_flags, c_.nvar, c_.vncp, /*count_offset=*/0,
          result_.counts, mmlist_, c_.mmlist_name, /*list_base=*/0, result_.list, added, st_);
    if (failed()) return false;
    result_.nlist = added;
    return true;
  }

  // After a choice that chose nothing usable: again, in recovery mode.
  bool choose_again(char answer) {
    QXTO(R"(\n Please make your choice again.)", st_);
    if (failed()) return false;
    // "m" found no macros, and as nothing is typed it would find none on the next turn either.
    if (single_ && (answer == 'a' || answer == 'm')) return (no_progress(), false);
    if (recovery_mode(st_)) return true;
    // Keeps an error met while asking for the mode from being followed by a second, misleading
    // one.
    if (failed()) return false;
    fail_traced("E-Unexpected input in non-recovery mode", kChss, st_);
    return false;
  }

  // The total chosen, reported; valid when there may be none or there is
  // at least one, the order of the variables then recorded.
  bool count_chosen(char answer, bool& valid) {
    // The sum is taken over the counts and not over the list, because variables chosen whole have
    // no entries in the list. Counts of 3 and 1 give a total of 4 even if the list holds a single
    // number.
    INTTOT(c_.nvar, c_.nvar, result_.counts, total_, st_);
    if (failed()) return false;
    if (heading_) {
      QXTOG('t', 0, R"(\n  Total number (of components) chosen to)", R"(\n   be %t is %i.)",
            R"(\x)", desc_, "", "", total_, 0, 0.0f, 0.0f, st_);
      if (failed()) return false;
    }
    // Returns true with valid still false: the call has not failed, but run() must ask for another
    // choice.
    if (!offers_n_ && total_ <= 0) return true;
    valid = true;
    QXTO(" ", st_);
    if (failed()) return false;
    // These choices have no typed order, so the variables are recorded by rising number: counts 2,
    // 0, 1 give 1 and 3. For "1" and "f" CHFEW has already recorded them as typed, and that order
    // must be left alone.
    if (order_.record && (answer == 'a' || answer == 'm' || answer == 's')) {
      order_.length = 0;
      for (int32_t v = 1; v <= c_.nvar; ++v) {
        if (result_.counts[static_cast<std::size_t>(v - 1)] <= 0) continue;
        if (static_cast<std::size_t>(order_.length) >= order_.dvord.size()) {
          fail_internal("E-DVORD is too small", kChss, st_);
          return false;
        }
        order_.dvord[static_cast<std::size_t>(order_.length++)] = v;
      }
    } else if (order_.record && answer == 'n') {
      order_.length = 0;
    }
    return true;
  }

  // Held by reference, as are the total and the status, so the caller's objects must outlive this
  // one.
  const TerminalChoice& c_;
  std::string_view letters_;
  int32_t& total_;
  Status& st_;
  const bool single_;    // one letter: no menu
  const bool heading_;   // the heading and the total are shown
  const bool offers_l_;  // "L" is offered (and the default)
  const bool offers_n_;  // "n" is offered: none may be chosen
  const std::string_view type_, desc_;
  PointerList& result_;
  const int32_t mmlist_;
  // Used when the caller passes no order list, which spares the code tests for null. It must stay
  // declared before order_, which may refer to it.
  OrderList none_;
  OrderList& order_;
};

}  // namespace

void CHSS(const TerminalChoice& c, std::string_view letters, int32_t& total, Status& st) {
  // An empty text and the single letter "w" could never end a choice.
  const bool letters_ok =
      !letters.empty() && letters != "w" && std::all_of(letters.begin(), letters.end(), [](char l) {
        return std::string_view("amn1fsLw").find(l) != std::string_view::npos;
      });
  // Must come before MenuChoice runs, since run() reads the first letter without testing for an
  // empty text.
  if (!letters_ok) return fail_traced("E--UNEXPECTED CHOICE IN GLOBANSCHOICE", kChss, st);
  MenuChoice(c, letters, total, st).run();
}

// ---------------------------------------------------------------- CHFEW

void CHFEW(const ChoiceWork& w, int32_t number, OrderList& order, bool& ok, Status& st) {
  constexpr std::string_view me = "CHFEW";
  // Stays false on every early return. With a good status that means the whole dialogue may be
  // repeated; with a failed one the call must end.
  ok = false;
  TSTLEI(static_cast<int32_t>(w.names.width()), 80, "E 1 110", st);
  if (trace_failed(st, me)) return;
  if (order.record) order.length = 0;
  if (number < 0) return fail_internal("E-Unexpected NUMCHO", me, st);
  const std::string_view desc = sig(w.description);
  // In recovery mode this leaves the status alone, so the caller sees just ok false and can start
  // afresh; otherwise it turns the wrong answer into an error.
  auto fail = [&]() {
    if (recovery_mode(st)) return;
    if (trace_failed(st, me)) return;
    fail_traced("E - Error in non-recovery mode", me, st);
  };
  if (number == 0) {
    int32_t candidates = 0;
    for (int32_t v = 0; v < w.nvar; ++v)
      if (w.cand_counts[static_cast<std::size_t>(v)] > 0) ++candidates;
    // With no candidate there is nothing to ask for: the dialogue fails
    // (asking for a number from 1 to 0 would be an internal error).
    if (candidates == 0) return fail();
    QXTO2(R"(\n  Type in the NUMBER of %t vector variables you)", R"(\n   wish to be %t.)",
          sig(w.type), desc, 0, 0, st);
    if (trace_failed(st, me)) return;
    QXBET(1, candidates, number, st);
    if (trace_failed(st, me)) return;
  }
  if (number > 1) {
    QXTO2(R"(\n  Type in the %i NAMES of the vectors you want)",
          R"(\n   to be %t    (one per line).)", desc, "", number, 0, st);
    if (trace_failed(st, me)) return;
  }
  std::string line(static_cast<std::size_t>(kLongestAnswer), ' ');
  for (int32_t i = 1; i <= number; ++i) {
    // For three names the prompts say first, next and last; a single name gets a plain blank,
    // which also separates the words around it.
    const std::string_view which = number == 1   ? " "
                                   : i == 1      ? " first "
                                   : i == number ? " last "
                                                 : " next ";
    QXTO2(R"( Enter the NAME of the%svector to be %t.)", R"(\x)", which, desc, 0, 0, st);
    if (trace_failed(st, me)) return;
    QXINCS(line, st);
    if (trace_failed(st, me)) return;
    // False covers both a name too long for the names' width and a failed status, so the two are
    // told apart here.
    if (!answer_fits(line, static_cast<int32_t>(w.names.width()), st)) {
      if (trace_failed(st, me)) return;
      return fail();
    }
    int32_t var = 0, newly = 0, notnew = 0;
    bool one_ok = false;
    // The letter 'a' asks for all components, hence the zero count and the empty list of typed
    // numbers. The variable number in var is used as an index only after one_ok has been tested.
    CHAI1V(w, sig(line), 'a', 'y', 't', var, 0, 0, {}, newly, notnew, one_ok, st);
    if (trace_failed(st, me)) return;
    if (!one_ok) return fail();
    const std::string_view vname = sig(w.names[static_cast<std::size_t>(var - 1)]);
    if (w.result_counts[static_cast<std::size_t>(var - 1)] == 0) {
      QXTO2(R"(\n   No components of '%t' are %t.)", R"(\x)", vname, desc, 0, 0, st);
      if (trace_failed(st, me)) return;
      return fail();
    }
    // Whole vectors are chosen here and the flags started out clear, so a component already marked
    // means the name was typed before. One bad name rejects the names before it too, as the
    // dialogue is then started again.
    if (notnew >= 1) {
      QXTO2(R"(\n   This is a repetition since vector '%t' has\n)",
            R"(    already been chosen to be %t.)", vname, desc, 0, 0, st);
      if (trace_failed(st, me)) return;
      return fail();
    }
    // Comes after all the tests, so that a rejected name is not recorded.
    record_order(order, var, me, st);
    if (st.failed()) return;
  }
  ok = true;
}

// ---------------------------------------------------------------- CHSOME

void CHSOME(const ChoiceWork& w, const PointerList& candidates, std::span<int32_t> list,
            std::string_view list_name, bool& ok, Status& st) {
  constexpr std::string_view me = "CHSOME";
  ok = false;
  const std::string_view type = sig(w.type);
  const std::string_view desc = sig(w.description);
  bool full = true;
  QXFPRT(full, st);
  if (trace_failed(st, me)) return;
  QXTO1(R"(\n What follows is a list of all the %t variables.)", type, 0, st);
  if (trace_failed(st, me)) return;
  if (full) {
    QXTO1(R"(\n In each case type:     a, s or n     and RETURN\n%s)",
          " depending on whether you wish  ALL, SOME or NONE  of the", 0, st);
    if (trace_failed(st, me)) return;
    QXTO2(R"( %t components of this variable to)", R"(\n  be %t.)", type, desc, 0, 0, st);
    if (trace_failed(st, me)) return;
    QXTO1(R"( (Alternatively, type:   w   and RETURN  to find out %s)", " which are the ", 0, st);
    if (trace_failed(st, me)) return;
    QXTO1(R"(  %t components of this variable.)", type, 0, st);
  } else {
    QXTO2(R"(   In each case enter A(ll)/S(ome)/N(one)/W(hich) to )",
          R"(say which \n     are to be %t.)", desc, "", 0, 0, st);
  }
  if (trace_failed(st, me)) return;
  QXTO(" ", st);
  if (trace_failed(st, me)) return;
  // Position in the candidate list just before the current variable's entries; AVLC needs it to
  // answer "w".
  int32_t p = 0;
  for (int32_t v = 1; v <= w.nvar; ++v) {
    const std::size_t vi = static_cast<std::size_t>(v - 1);
    const int32_t k = w.cand_counts[vi];
    const std::string_view vname = sig(w.names[vi]);
    // Without candidates there is nothing to ask, and the variable adds no entries to p either.
    if (k == 0) {
      w.result_counts[vi] = 0;
      continue;
    }
    QXTO1("%t", vname, 0, st);
    if (trace_failed(st, me)) return;
    for (bool done = false; !done;) {
      std::string got(1, ' ');
      ANSCK(got, "asnw", st);
      if (trace_failed(st, me)) return;
      const char a = got[0];
      if (a == 'w') {
        AVLC(type, v, w.names, w.vncp, candidates, p, w.width, st);
        if (trace_failed(st, me)) return;
        QXTO2(R"( Now enter a response  (a/s/n) )", R"( for variable '%t'.)", vname, "", 0, 0, st);
        if (trace_failed(st, me)) return;
        continue;
      }
      // Leaves just the inner loop, so that p below still moves past this variable's candidates.
      if (a == 'n') {
        w.result_counts[vi] = 0;
        break;
      }
      bool one_ok = true;
      int32_t ntyped = 0;
      if (a == 's') {
        // The typed numbers go in after position nvar, which keeps the offsets in the first nvar
        // places intact for CHAI1V.
        CHGCN(vname, w.vncp[vi], desc, list_name, w.nvar, list, w.width, ntyped, one_ok, st);
        if (trace_failed(st, me)) return;
      }
      if (one_ok) {
        int32_t var = 0, newly = 0, notnew = 0;
        // For "a" ntyped is still 0; for "s" the numbers are read from the place where CHGCN
        // stored them.
        CHAI1V(w, vname, a, 'y', 't', var, w.nvar, ntyped, list, newly, notnew, one_ok, st);
        if (trace_failed(st, me)) return;
        if (one_ok) {
          // The variable is looked up by name, so the number found is compared with the one being
          // asked about; a name matching another variable would mark the wrong components.
          TSTEQI(var, v, "E 1 200", st);
          if (trace_failed(st, me)) return;
          // The loop condition is tested on continue, so this ends the questions for the variable.
          done = true;
          continue;
        }
      }
      if (!recovery_mode(st)) {
        if (trace_failed(st, me)) return;
        return fail_traced("E - Error in non-recovery mode", me, st);
      }
      QXTO2(R"( Please enter the information for )", R"(variable '%t' again.)", vname, "", 0, 0,
            st);
      if (trace_failed(st, me)) return;
      QXTO1(R"( Begin by entering again the %s)", "response (a/s/n/w) for this variable.", 0, st);
      if (trace_failed(st, me)) return;
    }
    // Only variables that are candidates in part have entries in the list. With 3, 4 and 2
    // components and 2, 4 and 1 candidates, p is 0 for the first variable and 2 for both others,
    // since the second is a candidate as a whole.
    if (k > 0 && k < w.vncp[vi]) p += k;
  }
  ok = true;
}

// ---------------------------------------------------------------- AVLC, CHGCN

void AVLC(std::string_view type, int32_t var, TextArrayView names, std::span<const int32_t> vncp,
          const PointerList& candidates, int32_t p, int32_t width, Status& st) {
  constexpr std::string_view me = "AVLC";
  const std::size_t vi = static_cast<std::size_t>(var - 1);
  const int32_t k = candidates.counts[vi];
  const int32_t n = vncp[vi];
  const std::string_view vname = sig(names[vi]);
  TSTLEI(1, k, "E 1 110", st);
  if (trace_failed(st, me)) return;
  TSTLEI(k, n, "E 1 120", st);
  if (trace_failed(st, me)) return;
  QXTO(" ", st);
  if (trace_failed(st, me)) return;
  const std::string_view t = sig(type);
  // A variable that is a candidate as a whole has no entries to print, and p does not matter for
  // it.
  if (k == n) {
    if (t.empty() || t == "original") {
      QXTO2(R"( Variable '%t' has %i components.)", R"(\x)", vname, "", n, 0, st);
    } else {
      QXTOG('t', 0, R"( All %i components of variable '%t' are)", R"(\n     %t.)", R"(\x)", vname,
            t, "", n, 0, 0.0f, 0.0f, st);
    }
    if (trace_failed(st, me)) return;
  } else {
    QXTOG('t', 0, R"( Just %i of the %i components of variable '%t' are)",
          R"(\n   %t. These are components numbered:)", R"(\x)", vname, t, "", k, n, 0.0f, 0.0f,
          st);
    if (trace_failed(st, me)) return;
    PRCMP(0, dim_of(candidates.list.size()), candidates.list, k, p, width, st);
    if (trace_failed(st, me)) return;
  }
  QXTO(" ", st);
  trace_failed(st, me);
}

void CHGCN(std::string_view name, int32_t most, std::string_view description,
           std::string_view list_name, int32_t base, std::span<int32_t> list, int32_t max_line,
           int32_t& ntyped, bool& ok, Status& st) {
  constexpr std::string_view me = "CHGCN";
  ok = false;
  QXTO2(R"(\n Type in the NUMBER of components of '%t' you)", R"( wish to set %t.)", name,
        description, 0, 0, st);
  if (trace_failed(st, me)) return;
  // CHSOME passes the variable's full number of components as the upper limit, not the number of
  // its candidates.
  QXBET(1, most, ntyped, st);
  if (trace_failed(st, me)) return;
  QXTOG('t', 0, R"(\n Type in the %i ACTUAL COMPONENT(S) of '%t' you)", R"( wish to set %t.)",
        R"(\x)", name, description, "", ntyped, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  std::string answer(2, ' ');
  RDCMP(dim_of(list.size()), list_name, list, ntyped, base, max_line, answer, st);
  if (trace_failed(st, me)) return;
  // RDCMP reports a wrong list through the text "no"; anything else, including the initial blanks,
  // counts as accepted.
  ok = answer != "no";
}

// ---------------------------------------------------------------- MCPTR, WHICHC

void MCPTR(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> cand_counts,
           std::span<int32_t> result_counts, int32_t& result_nlist, int32_t& nchosen) {
  // Stays zero because a variable is taken whole or not at all, which needs no list entries.
  result_nlist = 0;
  nchosen = 0;
  for (int32_t v = 0; v < nvar; ++v) {
    const std::size_t vi = static_cast<std::size_t>(v);
    // Both counts must be 1. With 1, 1 and 3 components and 1, 0 and 1 candidates, only the first
    // variable is chosen: the second is no candidate, and the third has one candidate but is no
    // macro.
    const bool macro = vncp[vi] == 1 && cand_counts[vi] == 1;
    result_counts[vi] = macro ? 1 : 0;
    if (macro) ++nchosen;
  }
}

void WHICHC(int32_t unit, int32_t nvar, TextArrayView names, std::span<const int32_t> vncp,
            const PointerList& candidates, std::string_view type, int32_t width, Status& st) {
  constexpr std::string_view me = "WHICHC";
  TSTLEI(0, unit, "E 1 110", st);
  if (trace_failed(st, me)) return;
  // Summed in 64 bits so that many large counts cannot overflow; it is brought to 32 bits only for
  // the message.
  int64_t total = 0;
  for (int32_t v = 0; v < nvar; ++v) total += candidates.counts[static_cast<std::size_t>(v)];
  QXTOG('u', unit, R"(\n  TOTAL NUMBER OF %t VARIABLES IS %i.)", R"(\n    THEY ARE AS FOLLOWS:\n)",
        R"(\x)", sig(type), "", "", sat32(total), 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  // Runs through the candidate list as p does in CHSOME, moving on only past variables whose
  // components are printed one by one.
  int32_t c = 0;
  for (int32_t v = 0; v < nvar; ++v) {
    const std::size_t vi = static_cast<std::size_t>(v);
    const int32_t k = candidates.counts[vi];
    const int32_t n = vncp[vi];
    if (k == 0) continue;
    TSTLEI(0, k, "E 1 110", st);
    if (trace_failed(st, me)) return;
    TSTLEI(k, n, "E 1 120", st);
    if (trace_failed(st, me)) return;
    const std::string_view vname = sig(names[vi]);
    if (k == n) {
      QXTOG('u', unit, R"( All %i components of '%t')", R"(\x)", R"(\x)", vname, "", "", k, 0, 0.0f,
            0.0f, st);
      if (trace_failed(st, me)) return;
    } else {
      QXTOG('u', unit, R"( Just %i of the %i components of '%t')", R"( -- namely components:)",
            R"(\x)", vname, "", "", k, n, 0.0f, 0.0f, st);
      if (trace_failed(st, me)) return;
      PRCMP(unit, dim_of(candidates.list.size()), candidates.list, k, c, width, st);
      if (trace_failed(st, me)) return;
      c += k;
    }
  }
}

}  // namespace morvick
