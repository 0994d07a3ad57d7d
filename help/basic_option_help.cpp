// Help on the basic options: the help request, the page heading, the pause
// between pages and the nine pages themselves.
#include "help/basic_option_help.h"

#include <algorithm>
#include <array>
#include <string>

#include "runenv/answers.h"
#include "runenv/basic_options.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Each page: lines 1 to 3 the heading, the text from line 4 (after the
// ten-blank margin of fill_help_block), "" for blank lines and for the two
// lines of a manual reference.

constexpr std::string_view kBatText[] = {
    " Select BAT when the program is to run in batch mode, that",
    " is, when invalid input cannot be corrected at the terminal.",
    "",
    " In batch mode, when the program meets invalid input, it",
    " gives an error message and stops instead of asking for the",
    " input again.",
    "",
    " Selecting STI, SIF or ASI selects BAT as well.",
    "",
    "",
    "",
};
constexpr HelpReference kBatRefs[] = {{"qxd1.5.3", "[See Section 5.3 of QXD-1]", 13}};

constexpr std::string_view kBprText[] = {
    " BPR (brief prompts) reduces the output to the screen in some",
    " places, for example at the prompts where sets of variables",
    " are chosen.",
    "",
    " It is meant for users who already know the program well.",
    "",
    "",
    "",
};
constexpr HelpReference kBprRefs[] = {{"qxd1.5.4", "[See Section 5.4 in QXD-1]", 10}};

constexpr std::string_view kLogText[] = {
    " When you select LOG, the program asks you for the name of",
    " the LOG file.",
    "",
    " The LOG file records all the output written to the screen,",
    " so that you can study it after the run.",
    "",
    " An interactive run writes its output both to the LOG file",
    " and to the screen.",
    "",
    " A run that takes its inputs from a Stored-input file can",
    " choose whether the screen gets the output too, or whether",
    " it goes just to the LOG file.",
    "",
    "",
    "",
};
constexpr HelpReference kLogRefs[] = {{"qxd1.5.3.3", "[See section 5.3.3 of QXD-1.]", 17}};

constexpr std::string_view kStiText[] = {
    " When you select STI, all inputs are taken from a text file,",
    " the Stored-input file, which holds the answers in the order",
    " and form in which you would type them in an interactive",
    " run.",
    "",
    " The program then runs to completion (if the file is",
    " correct) before control returns to the terminal.",
    "",
    "",
    "",
    "",
};
constexpr HelpReference kStiRefs[] = {{"qxd1.5.3", "[See section 5.3 of QXD-1.]", 13}};

constexpr std::string_view kSifText[] = {
    " When you select SIF, all the inputs you give at the terminal",
    " are stored on a new Stored-input file, whose name you are",
    " asked for.",
    "",
    " To run the program again with the same inputs, select STI",
    " and give the name of this file. You may edit it first.",
    "",
    R"( The comments after "!" on the lines of the file help you to)",
    " read it.",
    "",
    "",
    "",
};
constexpr HelpReference kSifRefs[] = {{"qxd1.5.3", " [See section 5.3 of QXD-1.]", 14}};

constexpr std::string_view kAsiText[] = {
    " When you select ASI, inputs are taken from a Stored-input",
    " file that is not complete.",
    "",
    " When the end of that file is reached, control passes to",
    " you at the terminal.",
    "",
    " The responses you then give are added to the end of the",
    " same file, so that it becomes complete. You can use it",
    " with STI to run the program again.",
    "",
    "",
    "",
    "",
    "",
};
constexpr HelpReference kAsiRefs[] = {{"qxd1.5.3", "[See section 5.3 of QXD-1.]", 16}};

constexpr std::string_view kWhsText[] = {
    " With WHS selected (the default), the program may write",
    " header arrays in sparse format, which saves space when most",
    " of their values are zero.",
    "",
    " Only the programs of the QUORLAX suite written after about",
    " September 2005 can read sparse header arrays.",
    "",
    " If you use older programs (such as Lorvista) to read the",
    " files this program writes, enter -WHS to turn sparse",
    " writing off.",
};

// The SH2 and RH2 pages: their first line, then the same text on who can
// read version 2 header arrays.
constexpr std::array<std::string_view, 7> kVersion2Readers = {
    " arrays.",
    "",
    " Only the command-line programs of QUORLAX Release 11 (2011)",
    " or later, such as ZANTEX, can read version 2 header arrays.",
    "",
    " The Windows programs of Release 11, such as Lorvista, cannot",
    " read them, so be careful.",
};

// Entry 0 takes the first line and the seven shared lines go to entries 1 to 7, which fills the
// eight exactly. A line added to kVersion2Readers needs a larger size here too, or the copy would
// run past the end. The shared text opens with " arrays." because it finishes the sentence begun
// in `first`.
constexpr std::array<std::string_view, 8> version2_page(std::string_view first) {
  std::array<std::string_view, 8> page{first};
  std::copy(kVersion2Readers.begin(), kVersion2Readers.end(), page.begin() + 1);
  return page;
}

constexpr auto kSh2Text = version2_page(" SH2 asks when this program is to write version 2 header");
constexpr auto kRh2Text =
    version2_page(" RH2 reports when this program will write version 2 header");

// The pages in the order in which they are tested and written.
constexpr HelpBlock kPages[] = {
    {{"bat"}, "BAT", "Run in batch", 15, kBatText, kBatRefs},
    {{"bpr"}, "BPR", "Brief Prompts", 12, kBprText, kBprRefs},
    {{"log"}, "LOG", "Output to a log file", 18, kLogText, kLogRefs},
    {{"sti"}, "STI", "Take inputs from a Stored-input file", 14, kStiText, kStiRefs},
    {{"sif"}, "SIF", "Store inputs on a file", 15, kSifText, kSifRefs},
    {{"asi"}, "ASI", "Add to a Stored-Input file", 17, kAsiText, kAsiRefs},
    {{"whs"}, "WHS", "Write Header arrays in Sparse format", 14, kWhsText, {}},
    {{"sh2"}, "SH2", "Set when to write Version 2 header arrays", 12, kSh2Text, {}},
    {{"rh2"}, "RH2", "Report when this program writes Version 2 header arrays", 12, kRh2Text,
     {}},
};

}  // namespace

// The span looks at the constant table itself, so it stays valid for the whole run.
std::span<const HelpBlock> basic_help_pages() { return kPages; }

// Both flags start at 0 here because QXIBOP sets `all` to 1 for "?" but does not clear it.
void QXHOP(std::string& text, int32_t longest, std::string& code, Status& st) {
  int32_t basic = 0, all = 0;
  QXIBOP(text, longest, code, basic, all, st);
  if (trace_failed(st, "QXHOP")) return;
  // Both flags are needed for the test: a "?" request leaves `basic` at 0 and is still a valid
  // request.
  if (basic == 0 && all == 0) {
    QXTO1(" Either '%t' is not an option or no help is available yet.", code, 0, st);
  } else {
    QXBHOP(code, all, st);
  }
  trace_failed(st, "QXHOP");
}

// Loops until a line has a word in it: the text passed in is searched first, and a blank one is
// replaced by a line asked for at the terminal, which is then searched in the same way.
void QXIBOP(std::string& request, int32_t longest, std::string& code, int32_t& basic,
            int32_t& all, Status& st) {
  basic = 0;
  InvalidAnswers invalid;  // blank answers in a row to the question below
  for (bool asked = false;; asked = true) {
    bool found = false;
    int32_t first = 0, last = 0;
    QXGNWL(request, 1, found, first, last, st);
    if (trace_failed(st, "QXIBOP")) return;
    if (found) {
      // The positions count from 1 and include both ends: a word at 3 to 5 gives substr(2, 3).
      const std::string_view word = std::string_view(request).substr(
          static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
      // The test uses the whole word, before it is cut to `longest`, so "?x" is taken as an option
      // code and not as a request for every page.
      if (word == "?") {
        all = 1;
        fassign(code, "");
        return;
      }
      // With `longest` 3 the word "batch" becomes "bat". A negative `longest` counts as 0 and
      // gives a blank code.
      fassign(code, word.substr(0, static_cast<std::size_t>(std::max(longest, 0))));
      bool is_basic = false;
      QXBOP(code, is_basic, st);
      basic = is_basic ? 1 : 0;
      return;
    }
    // A blank request on the first round is normal, as the user may have typed just "?" in the
    // menu, so counting starts with the first blank answer to the question.
    if (asked && !invalid.another("QXIBOP", st)) return;
    QXTO("Please enter help option", st);
    if (trace_failed(st, "QXIBOP")) return;
    // The new line is lower-cased as the menus lower-case their lines.
    std::string line(std::max<std::size_t>(request.size(), 70), ' ');
    QXINCS(line, st);
    if (trace_failed(st, "QXIBOP")) return;
    KRTRCS(line, "lower", st);
    if (trace_failed(st, "QXIBOP")) return;
    // The caller's string is replaced too, and may grow: a request of 10 characters comes back
    // with the new line in a string made at least 70 long.
    request = line;
  }
}

void QXBHM(std::string_view label, std::string_view title, int32_t width, TextArray& lines,
           Status& st) {
  const std::string_view code = sig(label);
  const std::string_view name = sig(title);
  const std::size_t length = lines.width();
  // The 9 is the five columns before the field in the tighter layout, plus the field's own four
  // blanks: one in front, two between code and title, one behind.
  const std::size_t needed = code.size() + name.size() + 9;
  // Besides the fit, this guards the fill below, whose end, width - 1, must not fall before its
  // start at 1 or beyond the string.
  if (lines.size() < 3 || width < 2 || static_cast<std::size_t>(width) > length ||
      needed > length)
    return fail_internal("E-Help heading does not fit", "QXBHM", st);

  std::string rule(length, ' ');
  std::fill(rule.begin() + 1, rule.begin() + (width - 1), '=');
  std::string field = " ";
  field += code;
  field += "  ";
  field += name;
  field += ' ';
  // The field is four longer than code and title together, so from column 16 it ends at column
  // code + title + 19. For "BAT" and "Run in batch" that is 3 + 12 + 19 = 34, and a width of at
  // least 35 is needed to put it there.
  if (code.size() + name.size() + 19 < static_cast<std::size_t>(width)) {
    rule.replace(15, field.size(), field);
  } else {
    // A long heading starts at column 6 instead, and is padded with blanks up to `end`, which
    // leaves "====" only in front of it. Since `end` is at least `needed`, the resize cannot cut
    // the title, and since it is at most `length`, the replacement keeps the rule's length.
    const std::size_t end = std::max(static_cast<std::size_t>(width), needed);
    field.resize(end - 5, ' ');
    rule.replace(5, field.size(), field);
  }
  lines.assign(0, "");
  lines.assign(1, rule);
  lines.assign(2, "");
}

void QXBBM(int32_t& stop, Status& st) {
  QXTO(" ", st);
  // Each write is skipped once one has failed, so the single check after the last one covers the
  // five.
  if (!st.failed()) QXTO1(" ======================================%s", std::string(39, '='), 0, st);
  if (!st.failed()) QXTO(" ", st);
  if (!st.failed()) QXTO(" Enter <Carriage Return> to continue HELP information, or", st);
  if (!st.failed()) QXTO(" any other key to stop HELP information.", st);
  if (trace_failed(st, "QXBBM")) return;
  std::string answer(1, ' ');
  QXINCS(answer, st);
  if (trace_failed(st, "QXBBM")) return;
  // Only the first character decides; a blank there means go on.
  stop = answer[0] != ' ' ? 1 : 0;
}

void QXBHOP(std::string_view code, int32_t all, Status& st) {
  TextArray page(kHelpBufferLines, kHelpLineLength);
  for (const HelpBlock& p : kPages) {
    // For a single option the pages before the matching one are passed over without output.
    if (all == 0 && !fequal(code, p.codes[0])) continue;
    QXBHM(p.label, p.title, kHelpLineLength, page, st);
    if (trace_failed(st, "QXBHOP")) return;
    fill_help_block(p, page, st);
    if (trace_failed(st, "QXBHOP")) return;
    QXTOAC('t', 0, kHelpBufferLines, page, 1, p.lines, st);
    if (trace_failed(st, "QXBHOP")) return;
    // A single page ends without the pause. With `all` set the pause follows the last page as
    // well, and either answer there leads to the closing line.
    if (all == 0) break;
    int32_t stop = 0;
    QXBBM(stop, st);
    if (trace_failed(st, "QXBHOP")) return;
    if (stop != 0) break;
  }
  // Reached after the last page, after a stop at the pause, and also when no page matched the
  // code; a failure returns earlier and leaves this line out.
  QXTO(R"(\n End of help - Returned to main menu\n)", st);
  trace_failed(st, "QXBHOP");
}

}  // namespace morvick
