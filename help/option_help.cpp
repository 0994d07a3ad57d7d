// The help texts of the options menu, and KVHOP, which shows them.
#include "help/option_help.h"

#include <algorithm>
#include <string>

#include "help/basic_option_help.h"
#include "help/manual_refs.h"
#include "runenv/basic_options.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// Holds the help texts of the options menu as constant blocks and shows the one asked for, or the
// whole series. KVHOP passes the user's request to QXIBOP, which yields an option code and the two
// flags basic and all; KVHOP_show then picks blocks from kBlocks or passes the code on to QXBHOP.
// A block is put together in a text buffer: first the heading, then the text, then the manual
// references from QXMANREF_MANREFR2L, which overwrite blank lines kept free for them. Text,
// references and line counts are separate constants that must agree, so a change to one usually
// means a change to the others.
constexpr std::string_view kName = "KVHOP";
// The margin in front of every text line of a block.
constexpr int32_t kMargin = 10;
// Manual references in help texts: their longest line and their indents.
constexpr int32_t kRefLength = 67;
// Eleven blanks put the opening bracket in column 12, the column where a text line starts that has
// the margin of 10 and one leading blank of its own.
constexpr int32_t kRefIndent1 = 11;
constexpr int32_t kRefIndent2 = 12;

constexpr std::string_view kEaaText[] = {
    R"( "Echoing activity" means reporting all reads, formulas, sets,)",
    R"(  subsets, displays, writes, backsolves and updates as they are)",
    R"(  calculated, and how many nonzeros are in each submatrix.)",
    "",
    R"( When you carry out a simulation, the default is to echo)",
    R"(  activity only during the first step. If you select EAA,)",
    R"(  or put the statement "eaa = yes ;" in your Command file,)",
    R"(  the program echoes activity during all steps of a)",
    R"(  multi-step calculation.)",
    "",
    R"( When no simulation is carried out, the default is to echo)",
    R"(  all activity. To turn echoing off, de-select EAA by)",
    R"(  entering "-eaa", or put the statement "eaa = no ;" in your)",
    R"(  Command file.)",
};

constexpr std::string_view kCpuText[] = {
    " Option CPU reports CPU processing times  to the screen and",
    " your Log file if you have one.",
    "",
    " The times given are the actual processing time - not",
    " the elapsed time - for each stage of the simulation.",
    "",
    " Note that this option only produces valid reports under",
    " some operating systems (such as VAX/VMS) but not others.",
};

constexpr std::string_view kCmfText[] = {
    " KOVRA-Generated programs can be run using a QUORLAX",
    " Command file. This is a text file of brief commands that",
    " give the input details, such as the method, the number of",
    " steps, the names of files, the closure and the shocks.",
    "",
    " The syntax of these commands is simple, and the order in",
    " which you give them hardly matters. A Command file saves",
    " you much input at the terminal, and Command files are",
    " simple to prepare and to edit.",
    "",
    " After you select CMF and give the name of the Command file,",
    " the program runs without further input from you, except",
    " for reads from files or the terminal.",
    "",
    "",
    "",
    "",
    "",
};
constexpr HelpReference kCmfRefs[] = {
    {"qxd1.2.8.1", "[See also Section 2.8.1 of QXD-1.]", 18},
    {"qxd3.2", "[See also Chapter 2 of QXD-3 for further details.]", 20},
};

constexpr std::string_view kNoText[] = {
    " Options NEQ, NDS, NWR, NAS, NUD, and NSM allow",
    " you to omit the action that each of them names.",
    "",
    " With NUD, updates are done at the intermediate steps, but",
    " the final update of the data file is not done.",
    "",
    " With NEQ, no equations are calculated, so no simulation",
    " can be carried out.",
    "",
    "",
    "",
};
constexpr HelpReference kNoRefs[] = {{"qxd3.6.1", "[See Section 6.1 of QXD-3.]", 13}};

constexpr std::string_view kNirText[] = {
    " The default for KOVRA-generated programs is to carry",
    " out iterative refinement of the solution. Iterative",
    " refinement corrects the solution of the equations and",
    " improves its accuracy, at little extra cost in time",
    " and memory.",
    "",
    " If you choose NIR, iterative refinement is turned off.",
    " Do this if the time it takes is excessive.",
    "",
    "",
    "",
};
constexpr HelpReference kNirRefs[] = {{"qxd3.12.1", "[See Section 12.1 of QXD-3.]", 13}};

constexpr std::string_view kNrpText[] = {
    " The default for KOVRA-Generated programs is to save the",
    " pivots used for the LU decomposition in the first step",
    " of a multi-step solution, and to reuse them in the later",
    " steps.",
    "",
    " Reusing the pivots often makes the solution faster, but",
    " it does not work for all models.",
    "",
    " If you choose NRP, the pivots of the first step are not",
    " reused in the later steps.",
    "",
    "",
    "",
};
constexpr HelpReference kNrpRefs[] = {{"qxd3.12.3", "[See Section 12.3 of QXD-3.]", 15}};

constexpr std::string_view kZeroText[] = {
    " Zero coefficients in this context are coefficients",
    " (entries) of the Equations matrix C which are calculated",
    " to be zero from the current base data, but which might be",
    " nonzero for other base data.",
    "",
    "",
    "",
    " By default, zero coefficients are not stored on the",
    " Equations file in step 1 of a multi-step solution.",
    "",
    " Keeping them at the first step helps the reuse of pivots",
    " to succeed.",
    "",
    " So, when you take more than one or two steps, it may be",
    R"( more efficient to choose "-IZ1", which keeps the zero)",
    " coefficients at step 1 and so speeds up the later steps.",
};
constexpr HelpReference kZeroRefs[] = {
    {"qxd3.12.5", "[See Section 12.5 of QXD-3 for definitions.]", 8}};

constexpr std::string_view kRqfText[] = {
    " An XAC file or Extrapolation Accuracy file contains",
    " details that show you how accurate the solution of your",
    " simulation is.",
    "",
    " The number of figures of accuracy is reported for each",
    " component of each endogenous variable, and for the",
    " backsolved variables.",
    "",
    " RQF sets the number of figures of agreement required.",
    " This decides which results are marked with the comments",
    " ERA and XRA.",
    "",
    "",
    "",
};
constexpr HelpReference kRqfRefs[] = {{"qxd3.7.2.3", "[See Section 7.2.3 of QXD-3.]", 16}};

constexpr std::string_view kSvxText[] = {
    " An XAC file or Extrapolation Accuracy file contains",
    " details that show you how accurate the solution is.",
    " For each component of each endogenous variable, it",
    " gives the number of figures of accuracy that you",
    " can rely on in the results that the program has",
    " calculated.",
    "",
    " By default this is reported for ALL endogenous variables,",
    " plus the backsolved variables.",
    "",
    " Select SVX if you want to choose the variables for which",
    " it is reported.",
    "",
    "",
    "",
    "",
    "",
};
constexpr HelpReference kSvxRefs[] = {
    {"qxd3.7.2.4", "[See Section 7.2.4.2 of QXD-3.]", 17},
    {"qxd3.14.2", "[See also Section 14.2 of QXD-3.]", 19},
};

constexpr std::string_view kNweText[] = {
    " Normally warnings are given to indicate if one or",
    "  more equations have not been solved very accurately,",
    " that is, if the LHS differs from the RHS.",
    "",
    " NWE suppresses these warnings.",
    "",
    " We advise you to take these warnings seriously, and",
    " never to suppress them.",
    "",
    "",
    "",
};
constexpr HelpReference kNweRefs[] = {{"qxd3.12.6.1", "[See Section 12.6.1 of QXD-3.]", 13}};

constexpr std::string_view kSsiText[] = {
    " Normally when calculating 3 multi-step solutions and",
    " extrapolating from them, the program does the",
    " extrapolation only after the third and final",
    " multi-step solution.",
    "",
    " If you select SSI, the simulation is split into several",
    " subintervals. In each subinterval 3 multi-step",
    " calculations are made and the program extrapolates from",
    " them before the next subinterval starts.",
    "",
    "",
    "",
};
constexpr HelpReference kSsiRefs[] = {{"qxd3.7.3", "[See Section 7.3 of QXD-3.]", 14}};

constexpr std::string_view kDtoText[] = {
    " Select DTO to see the extra options available relating to",
    "  DISPLAYs and writes to text files or the terminal.",
    "",
    " If you select this option, you will see a new options screen.",
    " Once you have made those choices you desire, you must return to",
    "  the main options menu by entering a Carriage-Return.",
};

constexpr std::string_view kM28Text[] = {
    " By default, ZANTEX and KOVRA-generated programs use the newer",
    " MA48 Harwell routines to solve the linear equations,",
    " rather than the older MA28 routines.",
    "",
    " Select option M28 if you wish to use the MA28 routines.",
};

constexpr std::string_view kSuiText[] = {
    " By default, ZANTEX and KOVRA-generated programs do not save",
    "  the updated values of coefficients whose initial values are",
    "  given by a FORMULA(INITIAL).",
    "",
    " If you select SUI, the updated values of these",
    "  coefficients are saved on an extra updated data file,",
    "  which holds just these values.",
    "",
    " To do this, put the statements",
    "  sui = yes ;",
    "  updated formula initial data = <filename> ;",
    " in your Command file.",
};

constexpr std::string_view kNwtText[] = {
    " Newton's method may be useful for solving models in which",
    " all the equations are written as levels equations in the",
    " model's input file.",
    "",
    " It should rarely, if ever, be used for other models.",
    "",
    "",
    "",
};
constexpr HelpReference kNwtRefs[] = {{"qxd3.7.5", "[See Section 7.5 of QXD-3.]", 10}};

// The order is the order of display when all help is shown, and KVHOP_show also relies on
// position: it deals with NSC and NSE on reaching index 3, the N** block. A new option needs its
// code both here and in kCodes, because a code absent from kCodes is reported as having no help
// before the blocks are searched.
constexpr HelpBlock kBlocks[] = {
    {{"eaa"}, "EAA", "Echo all activity", 18, kEaaText, {}},
    {{"cpu"}, "CPU", "Report CPU times", 12, kCpuText, {}},
    {{"cmf"}, "CMF", "Input from a QUORLAX command file", 22, kCmfText, kCmfRefs},
    {{"nsm", "neq", "nds", "nwr", "nud", "nas"},
     "N**",
     "Do no eq,displays,writes,assertions,updates,simulations",
     15,
     kNoText,
     kNoRefs},
    {{"nir"}, "NIR", "Don't do solution iterative refinement", 15, kNirText, kNirRefs},
    {{"nrp"}, "NRP", "Don't reuse pivots", 17, kNrpText, kNrpRefs},
    {{"iz1", "kz2"}, "IZ1 and KZ2", "Zero coefficients options", 20, kZeroText, kZeroRefs},
    {{"rqf"}, "RQF", "Required figures agreement (extrap)", 18, kRqfText, kRqfRefs},
    {{"svx"}, "SVX", "Select variables on XAC file (later)", 21, kSvxText, kSvxRefs},
    {{"nwe"}, "NWE", "Dont't warn how well equations solved", 15, kNweText, kNweRefs},
    {{"ssi"}, "SSI", "Several subintervals; extrap after each", 16, kSsiText, kSsiRefs},
    {{"dto"}, "DTO", "Display, Terminal/Text write Options", 10, kDtoText, {}},
    {{"m28"}, "M28", "Use MA28 routines (rather than MA48)", 9, kM28Text, {}},
    {{"sui"}, "SUI", "Save updated formula(initial) data", 16, kSuiText, {}},
    {{"nwt"}, "NWT", "Use Newton's method", 12, kNwtText, kNwtRefs},
};

// The codes KVHOP knows, in the order in which they are compared.
constexpr std::string_view kCodes[] = {"eaa", "cpu", "cmf", "nsm", "nir", "rqf", "iz1", "kz2",
                                       "nwe", "nrp", "neq", "nds", "nwr", "nud", "svx", "dto",
                                       "nsc", "nse", "ssi", "m28", "nwt", "nas", "sui"};

// True when code is one of the block's codes, so "neq" and "nud" both lead to the N** block.
bool selects(const HelpBlock& block, std::string_view code) {
  return std::any_of(block.codes.begin(), block.codes.end(), [&](std::string_view c) {
    // Empty entries are passed over so that they can never select a block.
    return !c.empty() && fequal(c, code);
  });
}

// The options NSC and NSE are gone: asking for their help ends the run as
// choosing them does.
void obsolete_options(Status& st) {
  // The raw string hands the backslash sequences to QXTO1 as they stand.
  QXTO1(R"(\n \%\% The options NSC and NSE are no longer available.)", " ", 0, st);
  if (trace_failed(st, kName)) return;
  QXMANREF_MANREFTT("qxd3.14.4", " [See section 14.4 of QXD-3.]", st);
  if (trace_failed(st, kName)) return;
  // The failure is set last, since the checks after the two messages return early on a failed
  // status, and the user would then miss the explanation or the reference.
  fail_traced("E-Options NSC/NSE no longer available", kName, st);
}

// Writes one block: heading, text, references, final blank line.
void print_block(const HelpBlock& block, TextArray& buffer, Status& st) {
  // The heading has the first three lines to itself; fill_help_block starts writing at the fourth.
  QXBHM(block.label, block.title, kHelpLineLength, buffer, st);
  if (trace_failed(st, kName)) return;
  fill_help_block(block, buffer, st);
  if (trace_failed(st, kName)) return;
  QXTOAC('t', 0, kHelpBufferLines, buffer, 1, block.lines, st);
  trace_failed(st, kName);
}

}  // namespace

std::span<const HelpBlock> help_blocks() { return kBlocks; }

// Fills in everything below the heading; the buffer must have at least block.lines lines. The
// order matters: the references come last because they replace blank lines that the text has
// already written. A failed lookup stops the filling and leaves the buffer partly done.
void fill_help_block(const HelpBlock& block, TextArray& buffer, Status& st) {
  const std::string margin(kMargin, ' ');
  // Entry i goes to 0-based index i + 3, which is line i + 4. Empty entries get no margin.
  for (std::size_t i = 0; i < block.text.size(); ++i)
    buffer.assign(i + 3, block.text[i].empty() ? std::string() : margin + std::string(block.text[i]));
  // The last line is blank unless a reference ends the block.
  buffer.assign(static_cast<std::size_t>(block.lines - 1), "");
  // These must be at least kRefLength characters long, since the formatter behind
  // QXMANREF_MANREFR2L fails on shorter outputs. They can serve several references because that
  // call blanks both lines first.
  std::string line1(kHelpLineLength, ' '), line2(kHelpLineLength, ' ');
  for (const HelpReference& ref : block.references) {
    int32_t len1 = 0, len2 = 0;
    QXMANREF_MANREFR2L(ref.id, ref.old_text, kRefLength, kRefIndent1, line1, len1, kRefIndent2,
                       line2, len2, st);
    if (trace_failed(st, kName)) return;
    buffer.assign(static_cast<std::size_t>(ref.line - 1), line1);
    buffer.assign(static_cast<std::size_t>(ref.line), line2);
  }
}

// The first parameter is ignored. The code and both flags come from QXIBOP, and nothing is shown
// if that call fails.
void KVHOP(std::string_view, std::string_view request, int32_t longest, std::string& code,
           Status& st) {
  std::string answer(request);
  int32_t basic = 0, all = 0;
  QXIBOP(answer, longest, code, basic, all, st);
  if (trace_failed(st, kName)) return;
  KVHOP_show(code, basic, all, st);
}

// With all at 0, one answer is given: a message for an unknown code, the basic help, or the first
// block that lists the code. With all nonzero the code selects nothing, and the blocks follow one
// another until stop is set. Failures come back in st.
void KVHOP_show(std::string_view code, int32_t basic, int32_t all, Status& st) {
  int32_t stop = 0;
  if (all == 0 && basic == 0) {
    if (std::none_of(std::begin(kCodes), std::end(kCodes),
                     [&](std::string_view c) { return fequal(c, code); })) {
      // An unknown code is no error: the message is printed and the status stays good.
      QXTO1(" Either '%t' is not an option or help is not available yet.", code, 0, st);
      trace_failed(st, kName);
      return;
    }
  }
  // Basic options have no block here, so the search is skipped.
  if (all == 0 && basic == 1) {
    QXBHOP(code, all, st);
    trace_failed(st, kName);
    return;
  }

  TextArray buffer(kHelpBufferLines, kHelpLineLength);
  for (std::size_t b = 0; b < std::size(kBlocks); ++b) {
    // NSC and NSE are listed in kCodes, which gets them past the unknown-code test, but no block
    // carries them. The first three blocks are therefore skipped and the run of the loop ends
    // here. When all help is shown this test does not apply.
    if (b == 3 && all == 0 && (fequal(code, "nsc") || fequal(code, "nse")))
      return obsolete_options(st);
    if (all == 0 && !selects(kBlocks[b], code)) continue;
    print_block(kBlocks[b], buffer, st);
    // A plain test is enough, as print_block has already recorded the trace.
    if (st.failed()) return;
    if (all != 0) {
      // Called after a block when all help is shown; a nonzero stop ends the display, including
      // the basic help that would follow the last block.
      QXBBM(stop, st);
      if (trace_failed(st, kName)) return;
    } else {
      // One block answers a single request, so the loop ends after the first match.
      stop = 1;
    }
    if (stop != 0) return;
  }
  // Reached when the loop runs out without a stop, which is how the basic options' help comes to
  // follow the last block when all help is shown.
  QXBHOP(code, all, st);
  trace_failed(st, kName);
}

}  // namespace morvick
