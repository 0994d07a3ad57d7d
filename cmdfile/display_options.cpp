// The display-options screen: its selection loop, the screen and its help.
#include "cmdfile/display_options.h"

#include <algorithm>
#include <array>
#include <string>

#include "help/basic_option_help.h"
#include "help/option_help.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {


// A message line: text followed by the number, left-justified (70).
std::string with_number(std::string_view text, int32_t value, Status& st) {
  // Twelve characters hold the longest int32_t, "-2147483648", which takes 11.
  std::string digits(12, ' ');
  int32_t count = 0;
  QXPITC(value, digits, count, st);
  std::string line(text);
  // The first count characters of digits go straight after the text, so the texts passed in end
  // with a blank. A count below zero adds nothing. The status is left to the caller: KVCXO1 tests
  // it after apply and before the line is written.
  line.append(digits, 0, static_cast<std::size_t>(std::max(count, 0)));
  return fixed(line, 70);
}

// One screen line: 4 blanks, the marker, the code and its text.
bool screen_line(bool on, std::string_view code_and_text, Status& st) {
  // Marker and blanks are both three characters wide, so the codes line up whether an option is on
  // or off.
  std::string line = "    ";
  line += on ? "-->" : "   ";
  line += code_and_text;
  QXTO1("%t", line, 0, st);
  // True means the line was written. KVDXO1 joins these calls with ||, so the first failure,
  // already traced here, stops the rest of the list.
  return !trace_failed(st, "KVDXO1");
}

// ---- Help texts ----------------------------------------------------------------

constexpr std::string_view kDpwText[] = {
    " Option DPW allows you to change the page width in DISPLAY files.",
    "",
    " Page width can vary from 70 to 200 characters.",
};
// The limits quoted in the help texts are not taken from kNumbers. A changed range must be changed
// here, in the question and in the low and high of its row there.
constexpr std::string_view kDplText[] = {
    " Option DPL allows you to change the page length in DISPLAY files.",
    "",
    " Page length can be greater than or equal to 20 lines.",
};
constexpr std::string_view kDdcText[] = {
    " Option DDC allows you to change the number of figures",
    " after the decimal point in DISPLAY files. You can choose",
    " between 0 and 10 figures.",
};
constexpr std::string_view kDwsText[] = {
    " The default is to carry out DISPLAY statements and WRITEs",
    " to the terminal only at the first step of a multistep",
    " simulation.",
    "",
    " Option DWS makes them happen at all steps. With a LOG file",
    " this helps you trace the values of a coefficient during",
    " the steps.",
};
// The two empty strings at the end count as text: five entries make a block of lines_of(5) = 9
// lines.
constexpr std::string_view kTwcText[] = {
    " Option TWC selects column order for arrays written to the",
    " terminal, instead of the default row order. Column order",
    " is the col_order of the QUORLAX documentation.",
    "",
    "",
};
constexpr HelpReference kTwcRefs[] = {{"qxd4.6", "[See Chapter 6 of QXD-4.]", 7}};
constexpr std::string_view kDpnText[] = {
    " By default, option DPN is selected.",
    " A page break is then put in the Display file only when",
    " it is needed.",
    "",
    " To start a new page for each coefficient, enter -DPN at",
    " the options screen. This default changed with Release 7.0.",
};
constexpr std::string_view kD1cText[] = {
    " By default, a 1-dimensional array is shown as a row",
    " (across the page).",
    " With D1C it is shown as a column (down the page).",
};
constexpr std::string_view kDoiText[] = {
    " By default, if two or more rows in a displayed matrix",
    " are equal, the second and later rows are not shown, but a",
    " message says how many \"identical\" rows there are.",
    "",
    " With DOI all values are shown and these messages are",
    " suppressed.",
};
constexpr std::string_view kNelText[] = {
    " Normally writes to ROW_ORDER and COL_ORDER text files",
    " show element names (or numbers when names are not",
    " available) to give the position of each number.",
    "",
    " With NEL they are left out. The option affects only",
    " ROW_ORDER and COL_ORDER output.",
};

// Heading, text and final blank line: 3 + text + 1 lines.
constexpr int32_t lines_of(std::size_t text) { return static_cast<int32_t>(text) + 4; }

// The order here is the order in which help on all options is shown. Every code that code_of knows
// needs a block, because KVHXO1 accepts a request on the word of code_of and would print nothing
// for a code without one. The line counts follow from the sizes of the text arrays, so a text can
// grow without a count to correct.
constexpr HelpBlock kHelp[] = {
    {{"dpw"}, "DPW", "Change page width of display file", lines_of(std::size(kDpwText)), kDpwText,
     {}},
    {{"dpl"}, "DPL", "Change page length of display file", lines_of(std::size(kDplText)),
     kDplText, {}},
    {{"ddc"}, "DDC", "Change number of figures after decimal point in displays",
     lines_of(std::size(kDdcText)), kDdcText, {}},
    {{"dws"}, "DWS", "Do displays and terminal writes at all steps", lines_of(std::size(kDwsText)),
     kDwsText, {}},
    {{"twc"}, "TWC", "Terminal writes in column order", lines_of(std::size(kTwcText)), kTwcText,
     kTwcRefs},
    {{"dpn"}, "DPN", "New page in display files only if needed", lines_of(std::size(kDpnText)),
     kDpnText, {}},
    {{"d1c"}, "D1C", "In display files, show 1-dimensional array as a column",
     lines_of(std::size(kD1cText)), kD1cText, {}},
    {{"doi"}, "DOI", "In display files, omit \"identical\" row messages",
     lines_of(std::size(kDoiText)), kDoiText, {}},
    {{"nel"}, "NEL", "No element labels on ROW_ORDER or COL_ORDER text files",
     lines_of(std::size(kNelText)), kNelText, {}},
};

// ---- Codes -------------------------------------------------------------------

enum class DisplayCode { dws, twc, dpw, dpl, ddc, dpn, d1c, doi, nel, none };

// Turns three typed characters into a code by their position in kCodes. The list must keep the
// order of DisplayCode: "dpl" stands at index 3, and the cast makes that DisplayCode::dpl. A code
// added to one must go into the other at the same place, ahead of none.
DisplayCode code_of(std::string_view three) {
  constexpr std::array<std::string_view, 9> kCodes = {"dws", "twc", "dpw", "dpl", "ddc",
                                                      "dpn", "d1c", "doi", "nel"};
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (fequal(kCodes[i], three)) return static_cast<DisplayCode>(i);
  return DisplayCode::none;
}

// Asks for a new value with its current one; false on failure.
bool ask_value(std::string_view question1, std::string_view question2, int32_t current,
               Status& st) {
  // question1 is itself the format and question2 fills its %s. The DDC question needs both; the
  // DPW and DPL questions have no %s and pass a blank.
  QXTOG('t', 0, question1, R"(\x)", R"(\x)", question2, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (!st.failed()) QXTO1(R"(\n  (Current value is %i.))", " ", current, st);
  return !trace_failed(st, "KVCXO1");
}

// The choices that are only on or off: the field and the line written for
// each.
struct DisplaySwitch {
  DisplayCode code;
  // A pointer to member lets one loop in apply set whichever field the matching row names.
  bool DisplayChoices::*field;
  std::string_view on;
  std::string_view off;
};
// This table and kNumbers together must cover every code but none. For a code in neither, apply
// would change nothing and KVCXO1 would write the message left from the selection before. The
// longest line here, the one for NEL switched on, is exactly 70 characters, the full width of that
// message.
constexpr DisplaySwitch kDisplaySwitches[] = {
    {DisplayCode::dws, &DisplayChoices::dws, "Doing displays and terminal writes at all steps",
     "Not doing displays and terminal writes at all steps"},
    {DisplayCode::twc, &DisplayChoices::twc, "Terminal writes will be in column order",
     "Terminal writes will be in row order"},
    {DisplayCode::dpn, &DisplayChoices::dpn, "Will start a new page on display file only when needed",
     "Each coefficient displayed will start on a new page"},
    {DisplayCode::d1c, &DisplayChoices::d1c, "Any one dimensional array will be displayed as a column",
     "Any one dimensional array will be displayed as a row"},
    {DisplayCode::doi, &DisplayChoices::doi, "\"Identical\" messages will be not be given in displays",
     "\"Identical\" messages will be given in displays"},
    {DisplayCode::nel, &DisplayChoices::nel,
     "Element labels will be not written onROW_ORDER or COL_ORDER text files",
     "Element labels will be written onROW_ORDER or COL_ORDER text files."},
};

// The choices that are numbers: the value, whether it was chosen, its
// default; the range asked for (high 0: at least low); the line of a reset,
// the two of the question and the line of a change.
struct Number {
  DisplayCode code;
  int32_t DisplayChoices::*value;
  // Kept apart from the value because the screen marks the option by this flag: a number entered
  // that equals the default still shows as chosen.
  bool DisplayChoices::*chosen;
  int32_t DisplayDefaults::*by_default;
  int32_t low;
  int32_t high;
  // Both this text and changed end with a blank, since with_number appends the digits directly.
  std::string_view reset;
  std::string_view question1;
  std::string_view question2;
  std::string_view changed;
};
constexpr Number kNumbers[] = {
    {DisplayCode::dpw, &DisplayChoices::width, &DisplayChoices::width_chosen, &DisplayDefaults::width,
     70, 200, "Resetting display page width to its default value of ",
     R"(\n Please enter new page width (between 70 and 200).)", " ",
     "Display page width changed to "},
    {DisplayCode::dpl, &DisplayChoices::length, &DisplayChoices::length_chosen, &DisplayDefaults::length,
     20, 0, "Resetting display page length to its default value of ",
     R"(\n Please enter new page length (at least 20).)", " ", "Display page length changed to "},
    {DisplayCode::ddc, &DisplayChoices::decimals, &DisplayChoices::decimals_chosen,
     &DisplayDefaults::decimals, 0, 10,
     "Resetting number of figures after decimal point in displays to ",
     R"(\n Please enter number of figures after the %s)", "decimal place (between 0 and 10).",
     "Resetting number of figures after decimal point indisplays to "},
};

// A number reset to its default (off) or asked for and checked (on).
void apply_number(const Number& n, bool on, DisplayChoices& c, const DisplayDefaults& d,
                  std::string& message, Status& st) {
  // A reference into the caller's choices, so what is stored in value below changes c itself.
  int32_t& value = c.*n.value;
  if (!on) {
    // Switching off asks nothing. With a default of 80, "-dpw" sets width to 80, clears
    // width_chosen and gives the message "Resetting display page width to its default value of
    // 80".
    value = d.*n.by_default;
    c.*n.chosen = false;
    message = with_number(n.reset, value, st);
    return;
  }
  if (!ask_value(n.question1, n.question2, value, st)) return;
  // DPW (70 to 200) and DDC (0 to 10) have an upper limit and go to QXBET. DPL has high 0 and goes
  // to QXINIM with its lower limit of 20. The two calls take their arguments in different orders.
  if (n.high > 0) {
    QXBET(n.low, n.high, value, st);
  } else {
    QXINIM(value, n.low, st);
  }
  if (trace_failed(st, "KVCXO1")) return;
  // Set after the status test, so a failed read does not mark the option as chosen.
  c.*n.chosen = true;
  message = with_number(n.changed, value, st);
}

// Switches one code on or off; message receives the line to write.
void apply(DisplayCode code, bool on, DisplayChoices& c, const DisplayDefaults& d, std::string& message,
           Status& st) {
  // The on/off table is searched first, then the numbers. A code stands in one table only, so the
  // first match settles it.
  for (const DisplaySwitch& s : kDisplaySwitches) {
    if (s.code != code) continue;
    c.*s.field = on;
    fassign(message, on ? s.on : s.off);
    return;
  }
  for (const Number& n : kNumbers) {
    if (n.code == code) return apply_number(n, on, c, d, message, st);
  }
}

}  // namespace

// Writes the whole screen from the current choices and changes none of them. The writes before and
// after the option list are chained on the status, so that nothing more is written after a failure
// and one trace at the end of each chain is enough.
void KVDXO1(const DisplayChoices& c, Status& st) {
  constexpr std::string_view kName = "KVDXO1";
  QXTO2(R"(\n\n %s%s)", R"(\x)", "+++++++++++++++++++++++++++++++++++++++++++++++++",
        "+++++++++++", 0, 0, st);
  if (!st.failed())
    QXTO2(R"(\n\n%s%s OPTIONS)", R"(\x)", "              ", "DISPLAY/TERMINAL/TEXT FILE", 0, 0,
          st);
  if (!st.failed())
    QXTO1(R"(%s ( --> indicates those in effect )\n\n)", "             ", 0, st);
  if (trace_failed(st, kName)) return;
  // The three numeric options are marked by their chosen flags, not by comparing the values with
  // the defaults.
  if (!screen_line(c.dws, " DWS Displays, terminal writes at all steps of a multi-step sim", st) ||
      !screen_line(c.twc, " TWC Terminal writes in column order", st) ||
      !screen_line(c.width_chosen, " DPW Change page width of display file", st) ||
      !screen_line(c.length_chosen, " DPL Change page length of display file", st) ||
      !screen_line(c.decimals_chosen,
                   " DDC Change number of figures after decimal point in displays", st) ||
      !screen_line(c.dpn, " DPN New page in display files only if needed", st) ||
      !screen_line(c.d1c, " D1C In display files, show 1-dimensional array as a column", st) ||
      !screen_line(c.doi, " DOI In display files, omit \"identical\" row messages", st) ||
      !screen_line(c.nel, " NEL No element labels on ROW_ORDER or COL_ORDER text files", st))
    return;
  QXTO1(R"(\n  Select an option   :  <opt>%s)", "      Deselect an option      : -<opt>", 0, st);
  if (!st.failed())
    QXTO1("  Help for an option : ?<opt>%s", "      Help on all options     : ??", 0, st);
  if (!st.failed())
    QXTO1("  Redisplay options  : /     %s", "      Return to other Options : Carriage return", 0,
          st);
  trace_failed(st, kName);
}

// Runs the screen until a blank answer. Changes go into c as each selection is made, so leaving
// has nothing to store and there is no way to cancel. An answer starting with "/" shows the screen
// again, "?" asks for help, "-" switches a code off, and anything else is taken as a code to
// switch on.
void KVCXO1(bool batch, char sti_letter, DisplayChoices& c, const DisplayDefaults& d,
            Status& st) {
  constexpr std::string_view kName = "KVCXO1";
  std::string message(70, ' ');
  bool show = true;
  InvalidAnswers invalid;  // invalid selections in a row
  while (true) {
    if (show) {
      KVDXO1(c, st);
      if (trace_failed(st, kName)) return;
      // The screen is not drawn again after each selection; the confirming line stands in for it
      // until "/" is entered.
      show = false;
    }
    std::string line;
    menu_selection(R"(\nYour selection >)", line, st);
    if (trace_failed(st, kName)) return;
    // This test comes before the ones that look at line[0], which need an answer with something in
    // it.
    if (all_blank(line)) return;
    if (line[0] == '/') {
      show = true;
      continue;
    }
    if (line[0] == '?') {
      std::string code(3, ' ');
      KVHXO1(std::string_view(line).substr(1), code, st);
      if (trace_failed(st, kName)) return;
      continue;
    }
    const bool on = line[0] != '-';
    // Three characters are compared and the rest of the line is ignored: "-dpw" gives "dpw" with
    // on false, and "dpw 100" selects DPW but still asks for the width. A lone "-" gives an empty
    // code, which is invalid.
    const DisplayCode code = code_of(std::string_view(line).substr(on ? 0 : 1, 3));
    if (code == DisplayCode::none) {
      QXTO(R"(\n Invalid option code)", st);
      if (trace_failed(st, kName)) return;
      // In a batch run, or with an sti_letter other than 'n', the first invalid code ends the run
      // of the screen with an error instead of another prompt.
      if (batch || sti_letter != 'n') return fail_traced(kNonRecovery, kName, st);
      if (!invalid.another(kName, st)) return;
      continue;
    }
    // Reached by known codes only, so "/" and "?" between two wrong answers do not break the row
    // of invalid ones.
    invalid.reset();
    apply(code, on, c, d, message, st);
    if (trace_failed(st, kName)) return;
    QXTO1("%t", message, 0, st);
    if (trace_failed(st, kName)) return;
  }
}

// Shows the help for one code, or for all of them in the order of kHelp when QXIBOP sets all. The
// code it read goes back through code.
void KVHXO1(std::string_view request, std::string& code, Status& st) {
  constexpr std::string_view kName = "KVHXO1";
  std::string answer(request);
  int32_t basic = 0, all = 0;
  QXIBOP(answer, 3, code, basic, all, st);
  if (trace_failed(st, kName)) return;
  const std::string_view asked = std::string_view(code).substr(0, std::min<std::size_t>(3, code.size()));
  if (all == 0 && code_of(asked) == DisplayCode::none) {
    // An unknown code is answered with a message and not with a failure, so KVCXO1 goes on to the
    // next prompt.
    QXTO1(" Either '%t' is not an option or help is not available yet.", code, 0, st);
    trace_failed(st, kName);
    return;
  }
  // One buffer serves every block in turn. Printing stops at block.lines, so lines left by a
  // longer block before are not shown.
  TextArray buffer(kHelpBufferLines, kHelpLineLength);
  for (const HelpBlock& block : kHelp) {
    if (all == 0 && !fequal(block.codes[0], asked)) continue;
    QXBHM(block.label, block.title, kHelpLineLength, buffer, st);
    if (!st.failed()) fill_help_block(block, buffer, st);
    if (!st.failed()) QXTOAC('t', 0, kHelpBufferLines, buffer, 1, block.lines, st);
    if (trace_failed(st, kName)) return;
    // A single request ends after its block. The question whether to stop is put only when all the
    // blocks are being shown.
    if (all == 0) return;
    int32_t stop = 0;
    QXBBM(stop, st);
    if (trace_failed(st, kName)) return;
    if (stop != 0) return;
  }
}

}  // namespace morvick
