// What the table file says about the model compiler's run, and whether it
// fits this program: the name/version line (KVIPNV, ABTPNV, SSMNTH), the
// creation times (KVCAXD) and the release and compiler code (KVCGRN).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/clocks.h"
#include "runenv/command_line.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

// Builds the one-line program identification and decides whether the table file on unit AXTUN fits
// the running program. The checks share one pattern: read a header from the unit, compare it with
// what the program knows, print an explanation for the user, then set the failure in st. The
// identification line is made by shortening the program text first and then fitting the file names
// into the columns that are left. State shared with other code is the kvbas1() record: the file
// names are stored there, and its flags choose the wording of the release and compiler messages. A
// failed call is traced under the routine's name and ends the work.
constexpr std::size_t kLine = 70;
constexpr std::string_view kGeneratedPhrase = "(a KOVRA-generated program)";

// KVIPNV and ABTPNV fail for another caller. KVCAXD does not use this test and accepts other
// callers, with fewer checks and texts.
bool caller_known(std::string_view caller) { return caller == "kv" || caller == "zx"; }

// Saves the echo-of-headers setting and switches it off; restore() puts
// it back.
class HeaderEchoOff {
 public:
  // The setting is saved before it is changed, so a failed QXEHA leaves the echo as it was.
  // Nothing is restored on destruction: a path that carries on after start() has to call restore()
  // itself.
  bool start(std::string_view routine, Status& st) {
    QXEHA(saved_, st);
    if (trace_failed(st, routine)) return false;
    QXSEHA("off", st);
    return !trace_failed(st, routine);
  }
  bool restore(std::string_view routine, Status& st) {
    QXSEHA(sig(saved_), st);
    return !trace_failed(st, routine);
  }

 private:
  std::string saved_ = std::string(5, ' ');
};

// A name fitted to width columns, keeping its suffix (QXPTCS2, mode "d");
// a name without a suffix gives a blank field.
bool shortened(std::string_view name, std::size_t width, std::string& field, Status& st) {
  // The width reaches QXPTCS2 only as the size of field, so the field must be sized before the
  // call.
  field.assign(width, ' ');
  QXPTCS2('l', name, field, 'd', st);
  return !trace_failed(st, "KVIPNV");
}

}  // namespace

// ---- Name and version line -------------------------------------------------

void SSMNTH(std::string_view word, bool& found, std::string& month, Status& st) {
  (void)st;
  // Both tables run in calendar order because the index found in the first picks the spelling from
  // the second: "MARCH" is cut to "MAR", lowered to "mar", found at index 2 and given back as
  // "Mar".
  static constexpr std::string_view kLower[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  static constexpr std::string_view kProper[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  found = false;
  // Only the first three characters count, so full and abbreviated names both match. A word of one
  // or two characters matches no entry.
  const std::string first3 = fixed(word.substr(0, std::min<std::size_t>(3, word.size())), 3);
  // Without a match, month keeps these characters in their own case and found stays false; st is
  // not touched, so the caller must look at found.
  fassign(month, first3);
  std::string lower = first3;
  for (char& c : lower) c = ascii_lower(c);
  for (int m = 0; m < 12; ++m) {
    if (lower == kLower[m]) {
      fassign(month, kProper[m]);
      found = true;
      return;
    }
  }
}

// Shortens PROGNV in the way that suits the caller: "kv" drops a fixed phrase, "zx" parses the
// text word by word and rebuilds it. A text of another form is no error and comes back
// unshortened.
void ABTPNV(std::string_view caller, std::string_view PROGNV, std::string& result, Status& st) {
  constexpr std::string_view kName = "ABTPNV";
  if (!caller_known(caller))
    return fail_internal("E-Unexpected CALLER: " + std::string(caller), kName, st);
  // Set before any parsing, so that the early returns below can simply leave and still deliver
  // PROGNV.
  fassign(result, PROGNV);
  if (caller == "kv") {
    const std::size_t at = PROGNV.find(kGeneratedPhrase);
    if (at == std::string_view::npos) return;
    // The blank before the phrase goes with it, or two blanks would meet: in "ABC (a
    // KOVRA-generated program) x" the phrase is at 4, from is 3, and the result is "ABC x".
    const std::size_t from = at > 0 && PROGNV[at - 1] == ' ' ? at - 1 : at;
    std::string shorter(PROGNV.substr(0, from));
    shorter.append(PROGNV.substr(at + kGeneratedPhrase.size()));
    fassign(result, shorter);
    return;
  }

  // "zx": "<" name "Version" number month year ">", words separated by
  // blanks and tabs, "<" and ">" words of their own.  The first word that
  // does not fit leaves PROGNV as it is.
  auto pos = int32_t{1};
  // Positions are one-based and inclusive, as QXGNW3 gives them. So pos > end means that the text
  // is used up, and first - 1 is the offset for substr.
  const auto end = static_cast<int32_t>(PROGNV.size());
  // 1: a word; 0: the text has ended; -1: failed.
  auto next = [&](std::string_view& word) -> int {
    if (pos > end) return 0;
    bool found = false;
    int32_t first = 0, last = 0;
    QXGNW3(PROGNV, pos, true, "<>", false, found, first, last, st);
    if (trace_failed(st, kName)) return -1;
    // Running past the end is a quiet 0, but characters left over without a word in them are an
    // internal error.
    if (!found) {
      fail_internal("E-no word found in PROGNV", kName, st);
      return -1;
    }
    word = PROGNV.substr(static_cast<std::size_t>(first - 1),
                         static_cast<std::size_t>(last - first + 1));
    pos = last + 1;
    return 1;
  };
  // Answers like next: 1 for a number, 0 for another word, -1 when the conversion itself failed.
  auto is_number = [&](std::string_view word) -> int {
    bool valid = false;
    float value = 0.0f;
    QXCHTR(word, valid, value, st);
    if (trace_failed(st, kName)) return -1;
    return valid ? 1 : 0;
  };
  std::string_view word, program, number, year;
  int r = next(word);  // the opening "<"
  // Here and below, <= 0 covers both a text that does not fit and a failed call; st tells the
  // caller which it was.
  if (r <= 0) return;
  // "Version" in this place means that no name stands before it, so there is nothing to build
  // from.
  if ((r = next(program)) <= 0 || program == "Version") return;
  if ((r = next(word)) <= 0 || word != "Version") return;
  if ((r = next(number)) <= 0) return;
  if ((r = is_number(number)) <= 0) return;
  if ((r = next(word)) <= 0) return;
  bool month_found = false;
  std::string month(3, ' ');
  SSMNTH(word, month_found, month, st);
  if (trace_failed(st, kName) || !month_found) return;
  // The year must have four characters and also be a number. Reading stops here: what follows the
  // year, the closing ">" included, is not looked at.
  if ((r = next(year)) <= 0 || year.size() != 4) return;
  if ((r = is_number(year)) <= 0) return;
  // "<ABC Version 5 August 1999>" becomes "<ABC v5 Aug 1999>". The closing ">" is added here, not
  // taken from the text.
  std::string shorter = "<";
  shorter.append(program).append(" v").append(number).append(" ").append(month);
  shorter.append(" ").append(year).append(">");
  fassign(result, shorter);
}

// Fits the shortened program text and the short names of the two files into 70 columns, and
// records and reports the full file names on the way. line is assigned only at the end, so a
// failure leaves it as the caller passed it.
void KVIPNV(std::string_view caller, std::string_view PROGNV, int32_t AXTUN, std::string& line,
            Status& st) {
  constexpr std::string_view kName = "KVIPNV";
  HeaderEchoOff echo;
  if (!echo.start(kName, st)) return;
  if (!caller_known(caller))
    return fail_internal("E-Unexpected CALLER: " + std::string(caller), kName, st);
  std::string shortened_program(kLine, ' ');
  ABTPNV(caller, PROGNV, shortened_program, st);
  if (trace_failed(st, kName)) return;
  // A is a view into shortened_program, as w_name and s_name are into W and S, so these strings
  // must stay unchanged until the line is built.
  const std::string_view A = sig(shortened_program);
  const std::size_t a = A.size();

  // The files of the model compiler's run.
  std::string work(4, ' ');
  POSFIL(AXTUN, "TSFN", work, st);
  if (trace_failed(st, kName)) return;
  TextArray files(2, 256);
  std::string long_name(70, ' ');
  // Two entries of 256 characters: the first is the model file, the second the STI file, which is
  // blank when none was used.
  GETCVC(AXTUN, "TSFN", files, 2, 1, 2, 256, long_name, st);
  if (trace_failed(st, kName)) return;
  KVBAS1& b = kvbas1();
  // The full names are stored before any shortening; only the line gets the short forms.
  fassign(b.model_file, files[0]);
  fassign(b.sti_file, files[1]);
  QXTO1(R"([KOVRA file used here is \b"%t".])", files[0], 0, st);
  if (trace_failed(st, kName)) return;
  if (!without_trailing_blanks(files[1]).empty()) {
    QXTO1(R"([KOVRA STI file used here is \b"%t".])", files[1], 0, st);
  } else {
    QXTO(R"([No KOVRA STI file used when KOVRA was run.])", st);
  }
  if (trace_failed(st, kName)) return;

  // The line: A, then the short names as room allows.
  std::string W(256, ' '), S(256, ' ');
  QXSHFN(files[0], W, st);
  if (trace_failed(st, kName)) return;
  QXSHFN(files[1], S, st);
  if (trace_failed(st, kName)) return;
  const bool sti = !without_trailing_blanks(S).empty();
  const std::string_view w_name = sig(W);
  const std::string_view s_name = sig(S);
  const std::size_t w = w_name.size();
  const std::size_t s = s_name.size();
  // The added columns are " [", "," and "]", four in all, or three without the comma. With a = 40,
  // w = 12 and s = 10, t is 66 and everything fits.
  const std::size_t t = sti ? a + w + s + 4 : a + w + 3;

  std::string built(A);
  std::string field;
  // The cases go from the fullest form to the barest, and the first that fits wins; each later
  // case relies on the earlier ones having been refused.
  if (t <= kLine) {
    built.append(" [").append(w_name);
    if (sti) built.append(",").append(s_name);
    built.append("]");
  } else if (caller == "kv" && a >= 61) {
    // The program's own text fills the line.
  } else if (sti && a + w + 9 <= kLine) {
    // The second name gets what is left after 4 columns of punctuation. With a = 40 and w = 15 the
    // field is 66 - 55 = 11 wide, and 40 + 2 + 15 + 1 + 11 + 1 = 70. At the limit of 56 it still
    // has 10 columns.
    if (a + w <= 56) {
      if (!shortened(s_name, 66 - a - w, field, st)) return;
      built.append(" [").append(w_name).append(",").append(field).append("]");
    } else {
      // Here a + w is 57 to 61, which would leave the second name fewer than 10 columns, so the
      // five-column mark "<sti>" stands for it. At 61 the line is exactly 70 long.
      QXTO(R"( KVIPNV: index #4)", st);
      if (trace_failed(st, kName)) return;
      built.append(" [").append(w_name).append(",<sti>]");
    }
  } else {
    // The model-language name shortened to what is left.  A field of
    // fewer than 3 columns cannot hold a shortened name ("..", and at least
    // one character): the line stays A.
    const std::size_t tail = sti ? 9 : 3;
    // tail counts the columns around the field, " [" and ",<sti>]" or " [" and "]". With a = 50
    // and an STI file the width is 70 - 9 - 50 = 11. The min keeps the unsigned subtraction from
    // wrapping when a is larger than 61 (or 67): the width is then 0.
    const std::size_t width = kLine - tail - std::min(a, kLine - tail);
    if (width >= 3) {
      if (!shortened(w_name, width, field, st)) return;
      built.append(" [").append(field).append(sti ? ",<sti>]" : "]");
    }
  }
  fassign(line, built);
  echo.restore(kName, st);
}

// ---- Creation times --------------------------------------------------------

void KVCAXD(std::string_view caller, std::string_view statement_creation,
            std::string& table_creation, int32_t AXTUN, std::string_view program_creation,
            Status& st) {
  // Compares creation times in steps: statement file against table file for any caller, then, for
  // "kv" only, the program against the files and the generation mark in the table file.
  // table_creation is also a result: it holds the table file's text even when the comparison
  // fails.
  constexpr std::string_view kName = "KVCAXD";
  const bool kv = caller == "kv";
  if (kv) {
    QXTO1(R"([This KV-program was created by KOVRA %t.])", program_creation, 0, st);
    if (trace_failed(st, kName)) return;
  }
  std::string long_name(70, ' ');
  // Sized before the span is laid over it, to match the length of 40 given to GETCVC, which reads
  // straight into the caller's string.
  table_creation.assign(40, ' ');
  GETCVC(AXTUN, "DTXT", TextArraySpan(table_creation), 1, 1, 1, 40, long_name, st);
  if (trace_failed(st, kName)) return;

  if (!fequal(statement_creation, table_creation)) {
    // Another caller gets the same failure, only without this explanation.
    if (kv || caller == "zx") {
      QXTO(R"(\n \%\% Auxiliary files were created at different times.)", st);
      if (trace_failed(st, kName)) return;
      QXTO2(kv ? R"(\n AXS file was created %t while\n AXT was created %t.)"
               : R"(\n ZXS file was created %t while\n ZXT was created %t.)",
            R"(\x)", statement_creation, table_creation, 0, 0, st);
      if (trace_failed(st, kName)) return;
    }
    // Which files these are.
    QXTUN(kvun1().axsun);
    QXTUN(AXTUN);
    return fail_traced("E-AX date problem", kName, st);
  }
  if (!kv) return;

  // The two files are known to agree by now, so comparing the program with the statement file
  // covers the table file too.
  if (!fequal(program_creation, statement_creation)) {
    // The pieces are joined as they stand, so each ends with the blank
    // that separates it from the next.
    QXTOG('t', 0, R"(\n \%\% Program and Auxiliary files were created at )",
          R"(different times.\n Program was created %t )", R"(while\n AXS,AXT files were created %t.)",
          program_creation, statement_creation, " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return;
    QXTUN(kvun1().axsun);
    return fail_traced("E-PG date problem", kName, st);
  }

  HeaderEchoOff echo;
  if (!echo.start(kName, st)) return;
  std::string generation(1, ' ');
  GETCVC(AXTUN, "90CD", TextArraySpan(generation), 1, 1, 1, 1, long_name, st);
  if (trace_failed(st, kName)) return;
  // "y" is the only value that passes, and the path that goes on with the run, so the echo is put
  // back here.
  if (generation == "y") {
    echo.restore(kName, st);
    return;
  }
  if (generation == "n") {
    QXTO1(R"(\n \%\% This is a KOVRA-generated program of the older generation of the\n programming-language standard, but %s)",
          "it has been linked to QUORLAX libraries of the newer generation.", 0, st);
    if (trace_failed(st, kName)) return;
    QXTUN(AXTUN);
    return fail_traced("E-Older KOVRA program with newer QUORLAX libraries", kName, st);
  }
  // Any other character is no mismatch between program and files but a bad entry, so it is
  // reported as damage to the table file.
  fail_table_damaged(AXTUN, "90CD", "entry 1 is \"" + generation + "\", expected \"y\" or \"n\"",
                     "E-Unexpected CH90CD", kName, st);
}

// ---- Release and compiler ----------------------------------------------------

void KVCGRN(int32_t AXTUN, std::string_view source_name, Status& st) {
  // Three tests in a fixed order: the value of AXTUN, the release number, the compiler code. The
  // first that does not match explains itself and fails; when all match, nothing is printed.
  constexpr std::string_view kName = "KVCGRN";
  constexpr std::string_view kSteps = "for each of these steps";
  constexpr std::string_view kRebuild = R"(\n Please run KOVRA and then Compile and Link (BKV) again,)";
  const std::string program = "program (from " + std::string(sig(source_name)) + ")";

  // 1. A release number in place of the unit: a program of an older
  // generation.
  if (AXTUN >= 99000) {
    QXTO1(R"(\n \%\% Sorry, this KV-program (from %t) is too old.)", source_name, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO2(kRebuild, R"(\n  ensuring that you use the same release of %t.\n)",
          "QUORLAX for each of these steps", "", 0, 0, st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-KVPROG and libraries from different QUORLAX releases", kName, st);
  }

  // 2. The releases.
  std::string release_text(70, ' ');
  RELINF(release_text);
  const int32_t release = qxruni(run_integer::release_integer);
  std::array<int32_t, 2> xxpr{};
  std::string long_name(70, ' ');
  GETIMC(AXTUN, "XXPR", xxpr, 2, 1, 2, 1, long_name, st);
  if (trace_failed(st, kName)) return;
  const KVBAS1& b = kvbas1();

  // 3. Different releases.
  if (xxpr[1] != release) {
    // The flags choose the wording only. With neither set no text is printed, but the failure
    // below is raised all the same.
    if (b.generated_program) {
      QXTO2(R"(\n \%\% The KOVRA which wrote this KOVRA-generated %t)",
            R"(\n  was from a different QUORLAX release than)", program, "", 0, 0, st);
      // Each further piece is printed only if the ones before it succeeded, so the single
      // trace_failed after the branches covers the whole chain.
      if (!st.failed())
        QXTO2(R"(   the QUORLAX libraries used to make this executable)",
              R"(\n    version (.EXE file) of the KV-program.)", "", "", 0, 0, st);
      if (!st.failed())
        QXTO2(R"(  [Kovra Release number=%i, %t Library Release number=%i.])", R"(\x)",
              "KV-program", "", xxpr[1], release, st);
      if (!st.failed())
        QXTO2(kRebuild, R"(\n  ensuring that you use the same release of %t.\n)",
              "QUORLAX for each of these steps", "", 0, 0, st);
    } else if (b.interpreting_solver) {
      QXTO2(R"(\n \%\% The KOVRA which wrote the ZANTEX Auxiliary files)",
            R"(\n  you are using was from a different QUORLAX release than)", "", "", 0, 0, st);
      if (!st.failed())
        QXTO2(R"(  the QUORLAX libraries used to make EXE image of)",
              R"(\n  ZANTEX you are currently running.)", "", "", 0, 0, st);
      if (!st.failed())
        QXTO2(R"(  [Kovra Release number=%i, %t Library Release number=%i.])", R"(\x)", "ZANTEX",
              "", xxpr[1], release, st);
      if (!st.failed())
        QXTO2(R"(\n Please run KOVRA and then ZANTEX again, ensuring that)",
              R"(\n  you use the same release of QUORLAX %t.\n)", kSteps, "", 0, 0, st);
    }
    if (trace_failed(st, kName)) return;
    QXTUN(AXTUN);
    return fail_traced("E-KOVRA and libraries from different QUORLAX releases", kName, st);
  }

  // 4. The compiler codes.
  std::string compiler(6, ' ');
  GETCVC(AXTUN, "XXCP", TextArraySpan(compiler), 1, 1, 1, 6, long_name, st);
  if (trace_failed(st, kName)) return;
  std::string own(6, ' ');
  QXCCMP(own, st);
  if (trace_failed(st, kName)) return;
  // Both codes are held in six-column strings, so they can be compared directly without trimming.
  if (compiler == own) return;
  // As with the releases, the flags select the text and not the outcome: differing codes fail in
  // any case.
  if (b.generated_program) {
    QXTO2(R"(\n \%\% The KOVRA which wrote this KOVRA-generated %t)",
          R"(\n  was built with the compiler whose code is %t,)", program, compiler, 0, 0, st);
    if (!st.failed())
      QXTO2(R"(  but this KOVRA-generated program EXE was built with)",
            R"(\n  the compiler whose code is %t.)", own, "", 0, 0, st);
    if (!st.failed())
      QXTO2(kRebuild, R"(\n  ensuring that you use the same compiler %t.\n)", kSteps, "", 0, 0,
            st);
  } else if (b.interpreting_solver) {
    QXTO2(R"(\n \%\% The KOVRA which wrote the ZANTEX Auxiliary files)",
          R"(\n  you are using was built with the compiler whose code is %t)", compiler, "", 0, 0,
          st);
    if (!st.failed())
      QXTO2(R"(  but the EXE image of ZANTEX you are running was built)",
            R"(\n  with the compiler whose code is %t)", own, "", 0, 0, st);
    if (!st.failed())
      QXTO2(R"(\n Please run KOVRA and then ZANTEX again, ensuring)",
            R"(\n  that you use the same compiler %t.\n)", kSteps, "", 0, 0, st);
  }
  if (trace_failed(st, kName)) return;
  QXTUN(AXTUN);
  fail_traced("E-KOVRA and EXE built with different compilers", kName, st);
}

}  // namespace morvick
