// KVOPCF's later statements: check-on-read, duplicate headers, the
// complementarity statements, initial values of coefficients, memory
// sharing, the sparse solver, servants and the header-array writing.
#include <array>
#include <string>

#include "cmdfile/option_statement_steps.h"
#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/duplicate_headers.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {


// The check-on-read statements: "exact" (never "warn"), then "all" or the
// sets, elements and coefficients one by one; a "y" is kept as "f".
bool check_on_read(OptionPass& p) {
  // The letters go straight into the shared record: slots 0, 1 and 2 are sets, elements and
  // coefficients, and slot 3 is "exact". A slot whose statement is absent keeps the letter it
  // already had.
  std::array<char, 4>& letters = kvchel().letter;
  bool found = false;
  char ch = ' ';
  // Two results come back here and in the similar lookups below: a false return ends the whole
  // pass, while found only tells whether the statement was given. Absence is therefore not an
  // error.
  if (!option_letter(p, "check-on-read exact =", 4, "ywn", found, ch)) return false;
  if (found) {
    if (ch == 'w') {
      QXTO1(R"(\n \%\% The statement "check-on-read exact = warn ;" %s.)", "is not allowed", 0,
            p.st);
      // If writing the message itself failed, that failure stands and no second error is raised on
      // top of it. The same pair of lines closes the other error branches.
      if (!option_ok(p)) return false;
      return option_fail(p, "E-Unexpected check-on-read statement");
    }
    letters[3] = ch;
  }
  if (!option_letter(p, "check-on-read all =", 4, "ywn", found, ch)) return false;
  if (found) {
    // "all" fills the three kind slots at once and leaves slot 3 alone, so "exact" can be combined
    // with "all".
    letters[0] = letters[1] = letters[2] = ch;
    int64_t num = 0;
    // This search uses only the common keyword, so it must come after the lookups of "exact" and
    // "all". A nonzero num then means a further check-on-read statement, which would contradict
    // the single letter just set for every kind.
    CMGNCK("check-on-read", num, p.cm, p.st);
    if (!option_ok(p)) return false;
    if (num != 0) {
      QXTO1(R"(\n \%\% Since is a "check-on-read all" statement,\n%s)",
            R"(  cannot have any "check-on-read coeff|sets|elem" ones.)", 0, p.st);
      if (!option_ok(p)) return false;
      return option_fail(p, "E:Check-on-read problem");
    }
  } else {
    constexpr std::array<std::string_view, 3> kKinds = {
        "check-on-read sets =", "check-on-read elements =", "check-on-read coefficients ="};
    // The order of kKinds fixes the slot each letter lands in, so the names cannot be reordered
    // without changing the meaning of the record. For example, "check-on-read elements = w" sets
    // letters[1] to 'w' and leaves the other two as they were.
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      if (!option_letter(p, kKinds[k], 4, "ywn", found, ch)) return false;
      if (found) letters[k] = ch;
    }
  }
  // The loop stops before slot 3, so "exact" keeps a 'y' as 'y'. It also runs when no statement
  // was found, so a 'y' already present in one of the first three slots becomes 'f' too.
  for (std::size_t k = 0; k < 3; ++k)
    if (letters[k] == 'y') letters[k] = 'f';
  return true;
}

// The duplicate-headers, randomize and set-elements-read-style statements.
bool headers_randomize_style(OptionPass& p) {
  bool found = false;
  char ch = ' ';
  if (!option_letter(p, "duplicate headers =", 4, "dkwi", found, ch)) return false;
  if (found) {
    char occurred = ' ';
    // The letter is handed on as given, with all four cases still distinct. The fatal flag below
    // only chooses the wording of the message.
    QXDPHS("s", ch, occurred, 0, p.st);
    if (!option_ok(p)) return false;
    const bool fatal = ch == 'd' || ch == 'k';
    // The message is built from two halves: first opens the parenthesis and ends in %s, and second
    // fills that place and closes it. With 'k', the text says that duplicates are fatal and that
    // the new file is kept; 'w' and 'i' share the other first half.
    const std::string_view first = fatal
                                       ? R"((Duplicate headers on any file are a fatal error.\n%s)"
                                       : R"((Duplicate headers on any file are not a fatal error.\n%s)";
    const std::string_view second =
        ch == 'd'   ? " A new file with them will be DELETED.)"
        : ch == 'k' ? " A new file with them will be KEPT.)"
        : ch == 'w' ? " A warning only will be issued.)"
                    : " They will be ignored - not even a warning  will be issued.)";
    if (!option_say(p, first, second)) return false;
  }
  if (!option_yes_no(p, "randomize", p.o.randomize, false, "Randomizing at the start",
                     "Not randomizing at the start"))
    return false;
  static constexpr LetterChoice kStyles[] = {
      {'k', "(Will check set elements read using KOVRA style syntax.)"},
      {'f', "(Will check set elements read using flexible style syntax.)"},
  };
  return option_choice(p, "set elements read style =", 6, kStyles, found,
                       [&p](const LetterChoice& c) {
                         // The style is kept as a number: 'k' gives 1 and 'f' gives 0.
                         p.o.set_read_style = c.letter == 'k' ? 1 : 0;
                       });
}

// The complementarity statements: the approximate run, its steps and their
// redoing, state/bound errors, the accurate run and the subtotals.
bool complementarities(OptionPass& p) {
  RunOptions& o = p.o;
  Status& st = p.st;
  if (!option_yes_no(p, "complementarity do_approx_run", o.cp_approx_run, false,
                     "Will do approx run for complementarities",
                     "Will not do approx run for complementarities") ||
      !option_yes_no(p, "complementarity report_state_changes", o.cp_report_state_changes, false,
                     "Will report state changes for complementarities",
                     "Not reporting state changes for complementarities"))
    return false;
  bool found = false;
  int32_t steps = 0;
  if (!option_integer(p, "complementarity steps_approx_run =", 4, found, steps)) return false;
  if (found) {
    // The count is tested before it is stored, so a zero or negative number never reaches
    // cp_approx_steps. Without a statement the option keeps its earlier value.
    if (steps <= 0) return option_fail(p, "E-Must be at least 1 Euler step in approx run");
    o.cp_approx_steps = steps;
    QXTO1(R"(\n (Approximate run will use %i Euler steps.))", " ", steps, st);
    if (!option_ok(p)) return false;
  }
  if (!option_yes_no(p, "complementarity redo_steps", cplog5(), false,
                     "Will redo steps if state changes during approx run",
                     "Will not redo steps if state changes during approx run"))
    return false;
  float fraction = 0.0f;
  if (!option_real(p, "complementarity redo_step_min_fraction =", 4, found, fraction)) return false;
  if (found) {
    o.cp_redo_min_fraction = fraction;
    // Written as a negated range test so that a NaN is refused as well, since both comparisons are
    // false for it. The two ends are allowed: 0 and 0.9 pass, 0.95 fails. The value has been
    // stored by then, but the false return stops the pass.
    if (!(fraction >= 0.0f && fraction <= 0.9f)) {
      QXTO1(R"(\n \%\% redo_step_min_fraction value must be %t)", "between zero and 0.9.", 0, st);
      if (!option_ok(p)) return false;
      return option_fail(p, "E-Unexpected redo_step_min_fraction");
    }
    QXTOG('t', 0, "(Complmentarities: redo_step_min_fraction set at %r.)", R"(\x)", R"(\x)", " ",
          " ", " ", 0, 0, fraction, 0.0f, st);
    if (!option_ok(p)) return false;
  }
  static constexpr LetterChoice kBoundErrors[] = {
      {'f', "(State/bound errors for complementarities will be fatal.)"},
      {'w', "(State/bound errors for complementarities will not be fatal.)"},
  };
  if (!option_choice(p, "complementarity state/bound_error =", 4, kBoundErrors, found,
                     [](const LetterChoice& c) { cplog6() = c.letter == 'f'; }))
    return false;
  if (!option_yes_no(p, "complementarity do_acc_run", cplog7(), true,
                     "Will do accurate run for complementarities",
                     "Will not do accurate run for complementarities"))
    return false;
  std::string word(80, ' ');
  if (!option_word(p, "complementarity subtotals =", 4, found, word)) return false;
  if (!found) {
    // Without a subtotals statement the choice follows the approximate run: subtotals come from it
    // if it is to be done, else from the accurate run. This needs cp_approx_run to be settled
    // already, so the do_approx_run lookup must stay ahead of this point.
    cplog8() = o.cp_approx_run;
  } else {
    // Both words begin with "a", so two letters are needed to tell them apart, and only those two
    // are compared, in either case. "APPROX" gives true, "accurate" gives false, and "average"
    // falls through to the error.
    const bool approximate = equal_ignoring_case(std::string_view(word).substr(0, 2), "ap");
    if (approximate || equal_ignoring_case(std::string_view(word).substr(0, 2), "ac")) {
      cplog8() = approximate;
      QXTO(approximate ? R"(\n (Subtotals will be calculated on approximate run.))"
                    : R"(\n (Subtotals will be calculated on accurate run.))",
           st);
      if (!option_ok(p)) return false;
    } else {
      QXTO1(R"(\n \%\% Invalid statement "COMPLEMENTARITY SUBTOTALS = %t")", word, 0, st);
      // The hint is written only if the line before it went out. The option_ok call after it then
      // covers both messages.
      if (!st.failed())
        QXTO(R"(\n   [Should be "APPROXIMATE" or "ACCURATE" after "=".])", st);
      if (!option_ok(p)) return false;
      return option_fail(p, kNonRecovery);
    }
  }
  // Cleared before the lookup, so that a blank afterwards means that no approx_as_subtot statement
  // was given, and a letter from an earlier pass cannot linger.
  o.approx_as_subtotal = ' ';
  // "yes" is "first".
  static constexpr std::string_view kFirst = R"(\n (Approximate solution will be first subtotal.))";
  static constexpr LetterChoice kPlaces[] = {
      {'f', kFirst},
      {'l', R"(\n (Approximate solution will be last subtotal.))"},
      {'y', kFirst},
      {'n', R"(\n (Approximate solution will not be a subtotal.))"},
  };
  return option_choice(p, "complementarity approx_as_subtot =", 4, kPlaces, found,
                       [&o](const LetterChoice& c) {
                         o.approx_as_subtotal = c.letter == 'y' ? 'f' : c.letter;
                       });
}

// Automatic shocks, structurally singular systems, and the value every
// coefficient starts with ("initialise" or "initialize", not both).
bool shocks_and_initial_values(OptionPass& p) {
  Status& st = p.st;
  if (!option_yes_no(p, "auto_shocks", p.o.automatic_shocks, false,
                     "Will appply any automatic shocks", "Will not appply any automatic shocks") ||
      !option_yes_no(p, "structurally singular solve modified equations",
                     orsng().solve_modified_if_singular, false,
                     "Will solve modified equations if structurally singular",
                     "Will not solve modified equations if structurally singular"))
    return false;
  bool british = false, american = false;
  std::string word_s(80, ' '), word_z(80, ' ');
  // Each spelling has its own flag and word. With a shared pair, the second lookup would hide the
  // first and the clash tested below could not be seen.
  if (!option_word(p, "initialise coefficients =", 4, british, word_s) ||
      !option_word(p, "initialize coefficients =", 4, american, word_z))
    return false;
  if (british && american) {
    QXTO2(R"(\n "INITIALISE COEFFICIENTS =" and)",
          R"(\n "INITIALIZE COEFFICIENTS =" cannot both occur.)", " ", " ", 0, 0, st);
    if (!option_ok(p)) return false;
    return option_fail(p, kNonRecovery);
  }
  // With neither spelling present the fill record is left as it stands, which is not the same as
  // "no": that word actively switches the fill off.
  if (!british && !american) return true;
  // The word is a view into word_s or word_z, not a copy. Both strings live to the end of the
  // function, so the view stays valid through the messages below.
  const std::string_view word = sig(british ? word_s : word_z);
  KVINCF& fill = kvincf();
  // The record pairs a switch with a value. "yes" gives {true, 0}, "no" gives {false, 0}, and a
  // number such as 1.5 gives {true, 1.5}. The two words are tried first, so only other text is
  // read as a number.
  if (equal_ignoring_case(word, "yes")) {
    fill = KVINCF{true, 0.0f};
    QXTO(R"(\n (Will initialise all coefficients to zero.))", st);
  } else if (equal_ignoring_case(word, "no")) {
    fill = KVINCF{false, 0.0f};
    QXTO(R"(\n (Will not initialise coefficients.))", st);
  } else {
    bool valid = false;
    float value = 0.0f;
    QXCHTR(word, valid, value, st);
    // A word that is not a number comes back through valid, whereas st reports a failure of the
    // call itself. The status is therefore tested first, and valid is looked at only after a good
    // call.
    if (!option_ok(p)) return false;
    if (!valid) {
      QXTO2(R"(\n Problem interpreting "INITIALISE COEFFICIENTS =" statement)",
            R"(\n  since "%t" does not represent a real number.)", word, " ", 0, 0, st);
      if (!option_ok(p)) return false;
      return option_fail(p, kNonRecovery);
    }
    // The message repeats the word as the user typed it, not the converted float, so no rounding
    // shows in the output.
    QXTO1(R"(\n (Will initialise all coefficients to %t.))", word, 0, st);
    fill = KVINCF{true, value};
  }
  // The three branches write their message without testing the status, so this one check catches a
  // failed write in whichever was taken.
  return option_ok(p);
}

// The share_memory statements, at most kShareMemoryStatements of them.
bool share_memory(OptionPass& p) {
  Status& st = p.st;
  std::array<std::string, kShareMemoryStatements> words;
  int32_t count = 0;
  // The statements are gathered first and judged together afterwards, so their order in the
  // Command file does not matter. The loop ends when the search finds no further statement, which
  // relies on CMGNCK not returning the same one twice.
  for (;;) {
    int64_t num = 0;
    CMGNCK("share_memory", num, p.cm, st);
    if (!option_ok(p)) return false;
    if (num == 0) break;
    // The limit is tested before the word is read and stored, so count never indexes past the end
    // of words. A full array is still accepted; only one statement more is refused.
    if (count == kShareMemoryStatements) {
      if (!show_fault(p.cm, num, FaultPlace::offset(1),
                      {{.piece1 = R"( \%\% At most 10 "share_memory" statements are allowed.)"}},
                      kOptionStatementsName, st))
        return false;
      return option_fail(p, "E-Too many share_memory statements");
    }
    std::string word(20, ' ');
    int64_t next = 0;
    CMGNWC(word, num, 1, next, 1, p.cm, st);
    // The equals sign is optional: if the first word after the keyword is "=", the word after it
    // replaces it. Thus "share_memory yes ;" and "share_memory = yes ;" both store "yes".
    if (!st.failed() && sig(word) == "=") CMGNWC(word, num, next, next, 0, p.cm, st);
    if (!option_ok(p)) return false;
    words[static_cast<std::size_t>(count++)] = word;
  }
  // Each flag records that its word occurred at least once, so repeating a statement has no
  // further effect. Only "yes" with "no" is a conflict; "no_coeff" may stand beside either of
  // them.
  bool yes = false, no = false, no_coeff = false;
  for (int32_t k = 0; k < count; ++k) {
    const std::string& w = words[static_cast<std::size_t>(k)];
    yes = yes || equal_ignoring_case(w, "yes");
    no = no || equal_ignoring_case(w, "no");
    no_coeff = no_coeff || equal_ignoring_case(w, "no_coeff");
  }
  if (yes && no) {
    QXTO2(R"(\%\% Statements "%t" and "%t" not both allowed.)", R"(\x)", "share_memory yes ;",
          "share_memory no ;", 0, 0, st);
    if (!option_ok(p)) return false;
    return option_fail(p, "E-Problem with share_memory statements");
  }
  // This is reported as an internal error, not as a mistake in a statement, because offer_csshm is
  // an option that the run should already have set for this caller. It is tested even when no
  // share_memory statement was given.
  if (p.caller == "zx" && !p.o.offer_csshm) {
    fail_internal("E-OFFER_CSSHM problem in ZANTEX", "KVOPCF", st);
    return false;
  }
  if (yes) {
    KVMEMWF& memory = kvmemwf();
    // Sharing the coefficients needs both the offer and the absence of "no_coeff". CSSHM is only
    // ever switched on here, and the message reads the record itself, so it also reflects a switch
    // that was already on.
    if (p.o.offer_csshm && !no_coeff) memory.CSSHM = true;
    QXTO(memory.CSSHM ? " [Sharing memory.]" : " [Sharing memory, but coefficients do not.]", st);
    if (!option_ok(p)) return false;
    // Set only once the message has gone out. solver_and_writing reads this flag to choose its
    // MA48 settings.
    memory.SHAREMEM = true;
  }
  return true;
}

// The MA48 switches, the LU transpose, arithmetic problems, postsim and
// the sparse writing and echoing of headers.
bool solver_and_writing(OptionPass& p) {
  QXBAS1& b = qxbas1();
  // This reads what share_memory has just decided, so that step must have run before this one.
  const bool sharing = kvmemwf().SHAREMEM;
  if (!option_yes_no(p, "markowitz pivots in ma48", ctx().part<KVMKOW>().word1, false,
                     "Will select Markowitz pivots in MA48",
                     "Will not select Markowitz pivots in MA48") ||
      !option_yes_no(p, "ma48 use_original", kv48or().use_original, false,
                     "Will use original version of MA48 routines",
                     "Will not use original version of MA48 routines"))
    return false;
  // The third member is the text that is stored. It is padded to one width within each table,
  // three characters here and eight in the next, so a new entry should be padded likewise.
  static constexpr LetterChoice kCompress[] = {
      {'y', "(Will do compressions in MA48A.)", "yes"},
      {'f', "(Will do only a FEW compressions in MA48A.)", "few"},
      {'n', "(Will NOT do compressions in MA48A.)", "no "},
  };
  static constexpr LetterChoice kIncrease[] = {
      {'s', "(Will increase MMNZ slowly in MA48.)", "slow    "},
      {'m', "(Will increase MMNZ at a medium rate in MA48.)", "medium  "},
      {'f', "(Will increase MMNZ fast in MA48.)", "fast    "},
      {'v', "(Will increase MMNZ very fast in MA48.)", "veryfast"},
  };
  bool found = false;
  if (!option_choice(p, "ma48 compress =", 4, kCompress, found,
                     [&b](const LetterChoice& c) { b.ma48_compress = c.value; }))
    return false;
  // Sharing memory only supplies a setting where the user gave none; an explicit "ma48 compress"
  // statement wins. The test has to come directly after its own lookup, because the next
  // option_choice call reuses found.
  if (!found && sharing) {
    b.ma48_compress = "yes";
    if (!option_say(p, "(Will do compressions in MA48A %t.)", "since are sharing memory"))
      return false;
  }
  if (!option_choice(p, "ma48 increase_mmnz =", 4, kIncrease, found,
                     [&b](const LetterChoice& c) { b.mmnz_increase = c.value; }))
    return false;
  // The same rule for the growth of MMNZ: with sharing on and no statement, "medium" is stored.
  // Without sharing, the earlier value is kept.
  if (!found && sharing) {
    b.mmnz_increase = "medium  ";
    if (!option_say(p, "(Will increase MMNZ at a medium rate in MA48 %t.)",
                    "since are sharing memory"))
      return false;
  }
  if (!option_yes_no(p, "lu decompose transpose", p.o.transpose, false,
                     "Will LU decompose transpose of LHS Matrix",
                     "Will LU decompose the usual LHS Matrix (not its transpose)"))
    return false;
  static constexpr LetterChoice kArithmetic[] = {
      {'f', R"(\n (Arithmetic problems will be fatal.))"},
      {'w', R"(\n (Arithmetic problems will not be fatal.))"},
  };
  if (!option_choice(p, "arithmetic problems =", 4, kArithmetic, found,
                     [&b](const LetterChoice& c) { b.arith_fatal = c.letter == 'f' ? 1 : 0; }))
    return false;
  return option_yes_no(p, "postsim", p.o.skip_postsim, true, "Will do postsim processing",
                       "Will NOT do postsim processing") &&
         option_yes_no(p, "whs", b.sparse_write, false, "Writing Header arrays Sparsely",
                       "Not Writing Header arrays Sparsely") &&
         option_yes_no(p, "esh", b.sparse_echo, false, "Echoing Sparse Header Reads and Writes",
                       "Not Echoing Sparse Header Reads and Writes");
}

// The servants (the command line's count before the statement), the MA48
// pivot statements and the writing of version 2 header arrays.
bool servants_pivots_v2(OptionPass& p) {
  Status& st = p.st;
  MSLAVE& ms = ctx().part<MSLAVE>();
  bool found = false;
  char ch = ' ';
  // A run that is itself a servant skips this block entirely, so neither the command line nor a
  // statement can make it a master.
  if (!ms.servant) {
    // A count from the command line takes precedence, and the "servants" statement is then not
    // even looked up.
    if (p.in.servants_from_command_line) {
      ms.master = true;
      ms.servant_counts = {p.in.servants, p.in.servants};
      QXTO1("[Will be master with %i servants (from command line)]", " ", p.in.servants, st);
      if (!option_ok(p)) return false;
    } else {
      if (!option_letter(p, "servants =", 3, "n12", found, ch)) return false;
      if (found && ch == 'n') {
        ms.master = false;
        QXTO(R"(\n (Will not be a master program.))", st);
        if (!option_ok(p)) return false;
      } else if (found) {
        // The lookup allows only 'n', '1' and '2', so with 'n' handled above, anything other than
        // '1' here is '2'. "servants = 2" therefore gives the counts {2, 2}.
        const int32_t n = ch == '1' ? 1 : 2;
        ms.master = true;
        ms.servant_counts = {n, n};
        QXTO1(R"(\n (Will be a master program with %i servants.))", " ", n, st);
        if (!option_ok(p)) return false;
      }
    }
  }
  if (!option_letter(p, "pivots modify ma48 =", 5, "nay", found, ch)) return false;
  if (found) {
    if (ch == 'n') {
      fassign(p.o.pivots_modify, "no");
      QXTO(R"(\n (Will not modify pivots for MA48.))", st);
    } else {
      // Three states are kept as words: "no", "above" for 'a' and "yes" for 'y'. "above" is the
      // narrower rule, allowing a change only if all new entries lie above the diagonal, whereas
      // "yes" admits the diagonal too.
      fassign(p.o.pivots_modify, ch == 'a' ? "above" : "yes");
      QXTO1(R"(\n (Will modify pivots for MA48\n   %t.))",
            ch == 'a' ? "only if all new entries are above diagonal in permuted LHS"
                      : "if all new entries are above or in diagonal in permuted LHS",
            0, st);
    }
    if (!option_ok(p)) return false;
  }
  static constexpr LetterChoice kKeepAdding[] = {
      {'n', R"(\n (Will NOT keep adding to pivot set for MA48.))", "no"},
      {'y', R"(\n (Will keep adding to pivot set for MA48.))", "yes"},
  };
  if (!option_choice(p, "pivots keep adding ma48 =", 6, kKeepAdding, found,
                     [&p](const LetterChoice& c) { fassign(p.o.pivots_keep_adding, c.value); }))
    return false;
  // "if needed" is kept as "y".
  static constexpr LetterChoice kVersion2[] = {
      {'n', R"(\n (Will never write version 2 header arrays.))"},
      {'a', R"(\n (Will always write version 2 header arrays.))"},
      {'i', R"(\n (Will write version 2 header arrays only if needed.))"},
  };
  return option_choice(p, "writehav2 =", 3, kVersion2, found, [](const LetterChoice& c) {
    qxbas1().write_ha_v2 = c.letter == 'i' ? 'y' : c.letter;
  });
}

}  // namespace

// Runs the steps in a fixed order and stops at the first that returns false, so later statements
// are not looked at after an error. The order matters in one place at least: share_memory must
// precede solver_and_writing, which takes its MA48 settings from the sharing flag when no
// statement gives them.
bool option_statements_later(OptionPass& p) {
  return check_on_read(p) && headers_randomize_style(p) && complementarities(p) &&
         shocks_and_initial_values(p) && share_memory(p) && solver_and_writing(p) &&
         servants_pivots_v2(p);
}

}  // namespace morvick
