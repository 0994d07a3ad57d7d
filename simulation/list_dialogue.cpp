// The list dialogue of the terminal choice (kind "L"): one command per
// line, the choice built item by item.
#include <algorithm>
#include <array>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/argument_lists.h"
#include "simulation/component_numbers.h"
#include "simulation/terminal_choice.h"

namespace morvick {

namespace {

// Whether the whole line (trailing blanks apart) is the one letter.
bool whole_line_is(std::string_view line, char letter) {
  // An empty line gives size 0 and matches nothing. "m" and "M   " match 'm', while "m x" does not
  // and goes on to word_command.
  const std::string_view s = sig(line);
  return s.size() == 1 && (s[0] == letter || s[0] == ascii_upper(letter));
}

}  // namespace

// ---------------------------------------------------------------- CHSSL

namespace {

// The list dialogue of one choice: the candidates marked and the choice
// emptied, then one command per line until "f" (finish) or "q" (quit),
// then the chosen components made into the result's counts and list.
// Each step returns false when the call must end (reported).
class ListDialogue {
 public:
  // c.tables and c.order may be null: an empty table set and a private order list held by this
  // object then stand in, and an order recorded in the private list is dropped with the object.
  // c.result is dereferenced unchecked and must be set.
  ListDialogue(const TerminalChoice& c, Status& st)
      : c_(c), t_(c.tables != nullptr ? *c.tables : no_tables_), result_(*c.result),
        mmlist_(dim_of(result_.list.size())),
        order_(c.order != nullptr ? *c.order : none_), st_(st) {}

  // quit is set to false only after prepare succeeds, and total only at the end of finish, so a
  // caller must look at st before using either. A quit breaks out of the loop just as a finish
  // does, so finish still runs and total covers whatever had been chosen by then. Only kEnd and a
  // failed step leave without finish.
  void run(bool& quit, int32_t& total) {
    if (!prepare()) return;
    quit = false;
    if (!empty_choice()) return;
    const ChoiceWork w = choice_work(c_);
    std::string line(static_cast<std::size_t>(kLongestAnswer), ' ');
    for (;;) {
      QXTO(R"(\n > Next command (or ? for help))", st_);
      if (trace_failed(st_, kMe)) return;
      QXINCS(line, st_);
      if (trace_failed(st_, kMe)) return;
      const Turn turn = command(line, w);
      if (turn == Turn::kEnd) return;
      if (turn == Turn::kQuit) quit = true;
      if (turn == Turn::kFinish || turn == Turn::kQuit) break;
      // wrong_command returns true when the dialogue may go on, so in recovery mode a mistyped
      // line costs nothing and the prompt comes again.
      if (turn == Turn::kWrong && !wrong_command()) return;
    }
    finish(total);
  }

 private:
  static constexpr std::string_view kMe = "CHSSL";
  // What a line leads to: the next line, a wrong command, the end of the
  // dialogue (finished or quit), or the end of the call.
  enum class Turn { kNext, kWrong, kFinish, kQuit, kEnd };

  // The checks, the result's list started at each variable's first
  // component, the candidates' flags.
  bool prepare() {
    if (t_.var_info) {
      TSTLEI(c_.nvar, dim_of(t_.vcnind.size()), "E 1 95", st_);
      if (trace_failed(st_, kMe)) return false;
    }
    // Read once here and kept, because quit and wrong_command both branch on it. The mode decides
    // whether a mistake is put to the user or ends the call.
    recovery_ = recovery_mode(st_);
    if (trace_failed(st_, kMe)) return false;
    if (c_.width > 200) {
      fail_internal("E-Variable LINE not long enough", kMe, st_);
      return false;
    }
    // npos_ becomes the sum of the component counts, that is, one flag position for each component
    // of each variable. Counts of 3, 1 and 4 give 8 positions, with the third variable on 5 to 8.
    // It must be known before SSLTC marks the candidates and before empty_choice clears the flags.
    INTTOT(c_.nvar, c_.nvar, c_.vncp, npos_, st_);
    if (trace_failed(st_, kMe)) return false;
    INCPAR(c_.nvar, mmlist_, c_.mmlist_name, st_);
    if (trace_failed(st_, kMe)) return false;
    start_pointer_list(c_.vncp, c_.nvar, result_.list);
    SSLTC('y', 'n', c_.candidates.counts, c_.candidates.list, c_.vncp, npos_, c_.nvar, 1,
          *c_.cand_flags, st_);
    return !trace_failed(st_, kMe);
  }

  // Nothing chosen yet.
  bool empty_choice() {
    // The size test has to come before the fill, since fill_n writes npos_ characters without
    // looking at the string's length. The counts are cleared along with the flags because CHWCH
    // reads both and expects them to agree.
    TSTLEI(npos_, dim_of(c_.chosen_flags->size()), "E 1 110", st_);
    if (trace_failed(st_, kMe)) return false;
    std::fill_n(c_.chosen_flags->begin(), npos_, 'n');
    std::fill_n(result_.counts.begin(), c_.nvar, 0);
    return true;
  }

  // One command line.
  Turn command(std::string_view line, const ChoiceWork& w) {
    // answer_fits returns false both for a line it does not accept and for a failed status. Only
    // the status tells them apart: a failure ends the call, the other case is handled as a wrong
    // command.
    if (!answer_fits(line, c_.width, st_)) return trace_failed(st_, kMe) ? Turn::kEnd : Turn::kWrong;
    // The one-letter commands are tried on the whole line before word_command looks at the first
    // word, so none of them takes anything after the letter.
    if (whole_line_is(line, 'm')) {
      int32_t nchosen = 0;
      // Zero arguments with no sets is how the one-component variables are asked for. over_sets
      // makes the same call with real sets. nchosen is not looked at here, so finding no such
      // variable is no error, whereas in over_sets it is one outside recovery mode.
      CHSVS(w, t_, 0, {}, nchosen, order_, 'y', st_);
      return next();
    }
    if (whole_line_is(line, 'w')) {
      WHICHC(0, c_.nvar, c_.names, c_.vncp, c_.candidates, c_.type, c_.width, st_);
      return next();
    }
    if (whole_line_is(line, 'c')) {
      // 'y' is the mark the choosing calls are given, against the 'n' written by empty_choice. The
      // lines are folded at 79 here whatever c_.width says.
      CHWCH(0, w, 'y', 79, st_);
      return next();
    }
    if (whole_line_is(line, 'f')) return Turn::kFinish;
    if (whole_line_is(line, 'q')) return quit();
    return word_command(sig(line), w);
  }

  // The next line, unless the status failed.
  Turn next() { return trace_failed(st_, kMe) ? Turn::kEnd : Turn::kNext; }

  // "q": in recovery mode only once confirmed.
  Turn quit() {
    // Outside recovery mode nothing is asked, so a "q" in prepared input must not be followed by a
    // y or n line. With a "n" answer the dialogue carries on with the choice unchanged.
    if (!recovery_) return Turn::kQuit;
    QXTO(R"(\n Are you sure [y/n] ?)", st_);
    if (trace_failed(st_, kMe)) return Turn::kEnd;
    std::string got(1, ' ');
    ANSCK(got, "yn", st_);
    if (trace_failed(st_, kMe)) return Turn::kEnd;
    return got[0] == 'y' ? Turn::kQuit : Turn::kNext;
  }

  // A command by its first word: "a" or "s" with a list, "?" with a topic.
  Turn word_command(std::string_view text, const ChoiceWork& w) {
    bool found = false;
    int32_t first = 0, last = 0;
    QXGNWL(text, 1, found, first, last, st_);
    if (trace_failed(st_, kMe)) return Turn::kEnd;
    // A blank line is passed over without complaint in both modes.
    if (!found) return Turn::kNext;
    // QXGNWL gives positions counted from 1, hence the first - 1. For "a XY" first and last are
    // both 1, the word is "a", and CHASL starts reading at position 2.
    const std::string_view word = text.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    // "?" is recognised by its first character alone, so a topic may be attached to it, but "a"
    // and "s" must stand as words of their own: "add" becomes ' ' and is a wrong command. This is
    // why help starts at first + 1 and not last + 1: for "?a" the word ends at 2, and reading from
    // 2 finds the topic "a".
    const char command = word[0] == '?' ? '?' : (word.size() == 1 ? ascii_lower(word[0]) : ' ');
    if (command == 'a' || command == 's') {
      CHASL(text, last + 1, c_, w, command, st_);
      return next();
    }
    if (command == '?') {
      CHHLP(text, first + 1, c_.type, c_.description, st_);
      return next();
    }
    return Turn::kWrong;
  }

  // Not a command: the legal ones listed when wanted (recovery mode only).
  bool wrong_command() {
    QXTO(R"(\n This is not one of the expected commands.)", st_);
    if (trace_failed(st_, kMe)) return false;
    // Prepared input has nobody to correct it, so the first wrong command fails the status and
    // ends the call.
    if (!recovery_) {
      fail_traced("E - Error in non-recovery mode", kMe, st_);
      return false;
    }
    QXTO(R"( Do you want a list of the legal commands?   [Y/n])", st_);
    if (trace_failed(st_, kMe)) return false;
    std::string got(1, ' ');
    // The blank is among the accepted answers so that an empty reply counts as yes, the default
    // shown by the capital Y.
    ANSCK(got, " yn", st_);
    if (trace_failed(st_, kMe)) return false;
    if (got[0] == ' ' || got[0] == 'y') {
      // Position 2 of "? " is a blank with no word after it, which makes CHHLP print the list of
      // commands instead of the help on one topic.
      CHHLP("? ", 2, c_.type, c_.description, st_);
      if (trace_failed(st_, kMe)) return false;
    }
    return true;
  }

  // The chosen components into the result; total their number.
  void finish(int32_t& total) {
    int32_t added = 0;
    // The flags are the record of the choice while the dialogue runs; counts and list are made
    // from them here in one pass. That allows the commands to use the result's list as working
    // space before this point. If the call fails, nlist and total are left as they were.
    SSCTL('y', 1, *c_.chosen_flags, c_.nvar, c_.vncp, 0, result_.counts, mmlist_, c_.mmlist_name,
          0, result_.list, added, st_);
    if (trace_failed(st_, kMe)) return;
    result_.nlist = added;
    INTTOT(c_.nvar, c_.nvar, result_.counts, total, st_);
    trace_failed(st_, kMe);
  }

  const TerminalChoice& c_;
  // t_ may refer to this member and order_ to none_, so an object of this class must not be copied
  // or moved. The order of declaration matters too: mmlist_ is computed from result_ and has to
  // come after it.
  const ArgumentTables no_tables_;
  const ArgumentTables& t_;
  PointerList& result_;
  const int32_t mmlist_;
  OrderList none_;
  OrderList& order_;
  Status& st_;
  bool recovery_ = false;
  int32_t npos_ = 0;
};

}  // namespace

// c.result, c.cand_flags and c.chosen_flags must all be set, since they are used without a null
// test. The choice starts empty, so flags and counts from an earlier call are lost.
void CHSSL(const TerminalChoice& c, bool& quit, int32_t& total, Status& st) {
  ListDialogue(c, st).run(quit, total);
}

// ---------------------------------------------------------------- CHASL

namespace {

// The words of an "a" (add) or "s" (subtract) command after the letter:
// each a variable name (its components asked for when subtracting) or,
// when adding, a variable with arguments, or "(sets)" for every variable
// over those sets.  Each step returns false when the call must end.
class ListChange {
 public:
  ListChange(std::string_view line, const TerminalChoice& c, const ChoiceWork& w, char letter,
             Status& st)
      : line_(line), c_(c), w_(w), letter_(letter),
        t_(c.tables != nullptr ? *c.tables : no_tables_),
        order_(c.order != nullptr ? *c.order : none_), list_(c.result->list),
        mmlist_(dim_of(list_.size())), st_(st) {}

  // cursor is the position, counted from 1, just after the command letter. For the line "a" it is
  // 2, past the end, so no word is sought and the list counts as empty. any tells that case from
  // the ordinary end of a list, where the call simply returns.
  void run(int32_t cursor) {
    recovery_ = recovery_mode(st_);
    if (trace_failed(st_, kMe)) return;
    int32_t pos = cursor;
    bool any = false;
    for (;;) {
      bool found = false;
      int32_t first = 0, last = 0;
      if (pos <= static_cast<int32_t>(line_.size())) QXGNWL(line_, pos, found, first, last, st_);
      if (trace_failed(st_, kMe)) return;
      if (!found) {
        if (!any) nothing_given();
        return;
      }
      any = true;
      const std::string_view word = line_.substr(static_cast<std::size_t>(first - 1),
                                                 static_cast<std::size_t>(last - first + 1));
      pos = last + 1;
      const std::size_t open = word.find('(');
      // When subtracting, a word with "(" is handed to variable whole, as a name. When adding,
      // with_arguments gets pos by reference because the closing parenthesis, and not the end of
      // the word, decides where reading resumes.
      const bool more = letter_ == 'a' && open != std::string_view::npos
                            ? with_arguments(word, first, open, pos)
                            : variable(word);
      // false covers both a failed status and a line given up on in recovery mode; the caller
      // distinguishes them by st. Words already handled keep their effect.
      if (!more) return;
    }
  }

 private:
  static constexpr std::string_view kMe = "CHASL";

  // The return value is there so that a step can end the call with "return batch_end()".
  bool batch_end() {
    fail_traced("E-Unexpected input in non-recovery mode", kMe, st_);
    return false;
  }
  // Outside recovery mode the call ends; otherwise the next word.
  bool or_next() { return recovery_ || batch_end(); }

  void nothing_given() {
    QXTO(R"(\n No variables specified. (No change made.))", st_);
    if (trace_failed(st_, kMe)) return;
    if (!recovery_) batch_end();
  }

  // "name(args)" or "(sets)": the arguments read by CLAS from the "(";
  // pos moves to just after the ")".
  bool with_arguments(std::string_view word, int32_t first, std::size_t open, int32_t& pos) {
    // open is also the length of the name before the parenthesis: 0 for "(S)", 1 for "Y(S)".
    const bool sets_only = open == 0;
    if (!sets_only && open > 80) {
      fail_internal("E-VNAME not long enough", kMe, st_);
      return false;
    }
    // A list of sets needs the variables' argument information alone; a named variable needs the
    // set information as well.
    if (!t_.var_info || (!sets_only && !t_.set_info)) {
      QXTO2(R"(Cannot process '%t'.)",
            sets_only ? R"(\n Set name and/or variable argument info is not available.)"
                      : R"(\n Set,subset and/or variable argument info is not available.)",
            word, "", 0, 0, st_);
      if (trace_failed(st_, kMe)) return false;
      return or_next();
    }
    // from is the position of "(" in the whole line. In "a Y(S)" the word starts at 3 and open is
    // 1, so from is 4 and rest is "(S)". CLAS reports the ")" at 3 within rest, and from + end_pos
    // gives 7, the position after it.
    const int32_t from = first + static_cast<int32_t>(open);
    const std::string_view rest = line_.substr(static_cast<std::size_t>(from - 1));
    int32_t narg = 0, end_pos = 0;
    bool ok = false, valid = false, ended = false;
    CLAS('w', rest, t_.sets, /*elements_allowed=*/!sets_only, /*max_args=*/7, narg, arg_sets_,
         arg_texts_, ok, valid, ended, end_pos, /*qualifiers=*/false, st_);
    if (trace_failed(st_, kMe)) return false;
    // Without ok there is no point at which to resume, so the rest of the line is dropped. A list
    // that was read but is not valid lets the next word be tried in recovery mode.
    if (!ok) {
      if (!recovery_) return batch_end();
      QXTO(R"(\n Ignoring the rest of this input line.)", st_);
      trace_failed(st_, kMe);
      return false;
    }
    if (!valid) return or_next();
    if (!ended) {
      fail_internal("E-FNDEND should be TRUE", kMe, st_);
      return false;
    }
    pos = from + end_pos;  // just after the ")"
    if (sets_only) return over_sets(narg);
    return components(word.substr(0, open), narg);
  }

  // "(sets)": every variable over the sets.
  bool over_sets(int32_t narg) {
    int32_t nchosen = 0;
    CHSVS(w_, t_, narg, arg_sets_, nchosen, order_, 'y', st_);
    if (trace_failed(st_, kMe)) return false;
    // Outside recovery mode, sets over which no variable was chosen end the call with an error; in
    // recovery mode the next word follows.
    return nchosen != 0 || recovery_ || batch_end();
  }

  // "name(args)": the components of variable vname over the arguments.
  bool components(std::string_view vname, int32_t narg) {
    int32_t added = 0;
    bool ok = false, increasing = false;
    // The result's list carries the component numbers from this call to CHAI1V, and added says how
    // many there are. They need not survive, as finish fills the list again.
    CLCMPA(vname, narg, arg_sets_, arg_texts_, c_.nvar, c_.names, t_, mmlist_, c_.mmlist_name,
           c_.nvar, list_, added, false, {}, ok, increasing, st_);
    if (trace_failed(st_, kMe)) return false;
    if (!ok) return recovery_ || internal("E-CLCMPA error");
    int32_t var = 0, newly = 0, notnew = 0;
    // The letter is 's' although the command was "a": CHAI1V is to take the components listed by
    // CLCMPA, not the whole variable.
    CHAI1V(w_, vname, 's', 'y', 't', var, c_.nvar, added, list_, newly, notnew, ok, st_);
    if (trace_failed(st_, kMe)) return false;
    if (!ok) return recovery_ || internal("E-CHAI1V error");
    // Choosing a component twice is reported and then accepted in recovery mode, but is an error
    // outside it, and the variable is then not added to the order. variable makes no such test.
    if (notnew > 0) {
      QXTO2(R"(\n Some components of '%t' have been specified )", "more than once.",
            sig(c_.names[static_cast<std::size_t>(var - 1)]), "", 0, 0, st_);
      if (trace_failed(st_, kMe)) return false;
      if (!recovery_) return batch_end();
    }
    record_order(order_, var, kMe, st_);
    return !st_.failed();
  }

  bool internal(std::string_view text) {
    fail_internal(text, kMe, st_);
    return false;
  }

  // A variable name: all its components, or (subtracting) those typed.
  bool variable(std::string_view word) {
    int32_t ntyped = 0;
    // The components are asked for only when the name is known. An unknown name goes straight to
    // CHAI1V with ntyped 0, and its ok decides what happens. When adding, ntyped is 0 as well.
    if (letter_ == 's') {
      bool known = false;
      int32_t v = 0;
      GICFD(word, c_.nvar, c_.names, 1, c_.nvar, known, v, st_);
      if (trace_failed(st_, kMe)) return false;
      if (known) {
        bool ok = false;
        CHGCN(sig(c_.names[static_cast<std::size_t>(v - 1)]),
              c_.vncp[static_cast<std::size_t>(v - 1)], sig(c_.description), c_.mmlist_name,
              c_.nvar, list_, c_.width, ntyped, ok, st_);
        if (trace_failed(st_, kMe)) return false;
        if (!ok) {
          QXTO1(R"( No change made to the variable '%t'.))", word, 0, st_);
          if (trace_failed(st_, kMe)) return false;
          return or_next();
        }
      }
    }
    int32_t var = 0, newly = 0, notnew = 0;
    bool ok = false;
    CHAI1V(w_, word, letter_, 'y', 't', var, c_.nvar, ntyped, list_, newly, notnew, ok, st_);
    if (trace_failed(st_, kMe)) return false;
    // A word that CHAI1V turns down without failing the status is passed over, whichever mode is
    // on, and is not recorded in the order.
    if (!ok) return true;
    record_order(order_, var, kMe, st_);
    return !st_.failed();
  }

  const std::string_view line_;
  const TerminalChoice& c_;
  const ChoiceWork& w_;
  const char letter_;
  const ArgumentTables no_tables_;
  const ArgumentTables& t_;
  OrderList none_;
  OrderList& order_;
  const std::span<int32_t> list_;
  const int32_t mmlist_;
  Status& st_;
  bool recovery_ = false;
  // Both argument stores hold seven entries, the max_args given to CLAS, so the three must change
  // together. Each word with arguments overwrites them.
  Extents7 arg_sets_{};
  TextArray arg_texts_ = TextArray(7, 12);
};

// The detailed help of "a" (all, true) or "s" (some) for variables of
// type t.
void choose_components_help(bool all, std::string_view t, Status& st) {
  const std::string_view upper = all ? "ALL" : "SOME";
  const std::string_view lower = all ? "all" : "some";
  QXTO2(R"(\n TO CHOOSE )" + std::string(upper) + R"( %t COMPONENTS OF A VARIABLE)",
        R"(\n\n Command:  )" + std::string(1, all ? 'a' : 's') + R"( <list>     %s)", t,
        "(for 'choosing " + std::string(upper) + " components')", 0, 0, st);
  if (st.failed()) return;
  QXTO1(R"(\n  <list>  is the variables which %s)",
        "are to have " + std::string(lower) + " components selected.", 0, st);
}

}  // namespace

// letter must be the lower-case 'a' or 's', as word_command passes it. The call adds to or takes
// from the choice as it stands and never empties it, so the flags must have been set up
// beforehand.
void CHASL(std::string_view line, int32_t cursor, const TerminalChoice& c, const ChoiceWork& w,
           char letter, Status& st) {
  ListChange(line, c, w, letter, st).run(cursor);
}

// ---------------------------------------------------------------- CHHLP

void CHHLP(std::string_view line, int32_t cursor, std::string_view type,
           std::string_view description, Status& st) {
  constexpr std::string_view me = "CHHLP";
  const std::string_view t = sig(type);
  const std::string_view d = sig(description);
  bool found = false;
  int32_t first = 0, last = 0;
  int32_t pos = cursor;
  // found is cleared first, so that running past the end of the line reads as "no more words" and
  // ends the loop below. The return value speaks of the status only.
  auto next = [&]() {
    found = false;
    if (pos <= static_cast<int32_t>(line.size())) QXGNWL(line, pos, found, first, last, st);
    return !st.failed();
  };
  if (!next()) return PERET(me);
  if (!found) {
    QXTO1(R"(\nThe commands are:\n%s)", "COMMAND          MEANING", 0, st);
    // Each line is printed only while the status is good, so the first failure silences the rest
    // and is traced once, after the last of them.
    if (!st.failed())
      QXTO2(R"(a <list>         All  %t components of)",
            R"(                 the variables in the list.)", t, "", 0, 0, st);
    if (!st.failed())
      QXTO2(R"(s <list>         Some %t components of)",
            R"(                 the variables in the list.)", t, "", 0, 0, st);
    if (!st.failed()) QXTO1(R"(m                Choose all %t MACRO variables.)", t, 0, st);
    if (!st.failed()) QXTO1(R"(w                Which are the %t variables?)", t, 0, st);
    if (!st.failed()) QXTO1(R"(c                Which are the %t variables (so far)?)", d, 0, st);
    if (!st.failed()) QXTO(R"(f                Finish.)", st);
    if (!st.failed())
      QXTO1(R"(q                Quit. (Give up this attempt\n%s)",
            "                 to choose a set of variables.)", 0, st);
    if (!st.failed())
      QXTO2(R"(?                Help.\n)", R"(? <list>         Detailed help for the %s)",
            "specified commands.", "", 0, 0, st);
    trace_failed(st, me);
    return;
  }
  while (found) {
    const std::string_view word = line.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    // Any word longer than one letter becomes ' ' and falls to the default case, which names it as
    // unknown and goes on to the next word.
    const char command = word.size() == 1 ? ascii_lower(word[0]) : ' ';
    switch (command) {
      case 'a':
      case 's': choose_components_help(command == 'a', t, st); break;
      case 'm':
        QXTO2(R"(\n TO CHOOSE ALL %t MACRO VARIABLES)", R"(\n\n Command:  m   (for 'MACRO'))", t,
              "", 0, 0, st);
        if (!st.failed())
          QXTO1(R"(\n [Here, MACRO just means %s)", "variables with exactly 1 component.]", 0, st);
        break;
      case 'w':
        QXTO(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF)", st);
        if (!st.failed())
          QXTO2(R"( THE VARIABLES ARE %t)", R"(\n\n%s)", t, " Command:  w     (for 'WHICH')", 0, 0,
                st);
        break;
      case 'c':
        QXTO(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF THE VARIABLES)", st);
        if (!st.failed())
          QXTO2(R"( HAVE ALREADY BEEN CHOSEN AS %t)", R"(\n\n%s)", t,
                " Command:  c     (for 'CHOSEN?')", 0, 0, st);
        break;
      case 'f':
        QXTO1(R"(\n TO FINISH SELECTING A SET OF VARIABLES\n\n%s)",
              " Command:  f     (for 'FINISH')", 0, st);
        break;
      case 'q':
        QXTO1(R"(\n TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES\n\n%s)",
              " Command  q     (for 'QUIT')", 0, st);
        if (!st.failed())
          QXTO2(R"(\n (Note that if you quit you will %s)", R"(\n and will be able to start %s)",
                "lose any changes you have made,", "choosing a set of variables again.)", 0, 0, st);
        break;
      // A "?" among the topics is accepted and prints nothing.
      case '?':
        break;
      default:
        QXTO1(R"(\n There is no command called '%t'.)", word, 0, st);
        break;
    }
    if (trace_failed(st, me)) return;
    pos = last + 1;
    if (!next()) return PERET(me);
  }
}

// ---------------------------------------------------------------- CHWCH

void CHWCH(int32_t unit, const ChoiceWork& w, char mark, int32_t width, Status& st) {
  constexpr std::string_view me = "CHWCH";
  // Summed in 64 bits so that many large counts cannot overflow; sat32 then fits the total to the
  // 32-bit argument.
  int64_t total = 0;
  for (int32_t v = 0; v < w.nvar; ++v) total += w.result_counts[static_cast<std::size_t>(v)];
  QXTOG('u', unit, R"(\n  TOTAL NUMBER OF %t VARIABLES (SO FAR) IS %i.)",
        R"(\n    THEY ARE AS FOLLOWS:\n)", R"(\x)", sig(w.description), "", "",
        sat32(total), 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  const std::string& flags = *w.chosen_flags;
  // e is the number of flag positions before the current variable, starting from the choice's own
  // base.
  int64_t e = w.chosen_base;
  std::string line(200, ' ');
  for (int32_t v = 0; v < w.nvar; ++v) {
    const std::size_t vi = static_cast<std::size_t>(v);
    const int32_t n = w.vncp[vi];
    const int32_t k = w.result_counts[vi];
    if (k != 0) {
      // A count below 0 or above the variable's number of components is refused before it is
      // printed.
      TSTLEI(0, k, "E 1 110", st);
      if (trace_failed(st, me)) return;
      TSTLEI(k, n, "E 1 120", st);
      if (trace_failed(st, me)) return;
      const std::string_view vname = sig(w.names[vi]);
      // A complete variable is reported from its count alone, without reading its flags.
      if (k == n) {
        QXTOG('u', unit, R"( All %i components of '%t')", R"(\x)", R"(\x)", vname, "", "", k, 0,
              0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
      } else {
        QXTOG('u', unit, R"( Just %i of the %i components of '%t')", R"( -- namely components:)",
              R"(\x)", vname, "", "", k, n, 0.0f, 0.0f, st);
        if (trace_failed(st, me)) return;
        // These four carry the list being built from one QXLSTC call to the next, and start afresh
        // for each variable.
        bool open = false;
        int32_t last = 0, first = 0, position = 0;
        for (int32_t c = 1; c <= n; ++c) {
          // With base 0 and counts 3, 1 and 4, e is 4 at the third variable, so its component 2 is
          // position 6, held in flags[5]. A position outside the string is treated as not chosen.
          const int64_t p = e + c;
          if (p < 1 || p > static_cast<int64_t>(flags.size()) ||
              flags[static_cast<std::size_t>(p - 1)] != mark)
            continue;
          QXLSTC(unit, width, line, true, c, open, last, first, position, st);
          if (trace_failed(st, me)) return;
        }
        // The closing call, with false and no component, writes out what is still pending; without
        // it the end of the list would be lost.
        QXLSTC(unit, width, line, false, 0, open, last, first, position, st);
        if (trace_failed(st, me)) return;
      }
    }
    // This must run for variables with nothing chosen too, or the flags of every later variable
    // would be read from the wrong place.
    e += n;
  }
}

}  // namespace morvick
