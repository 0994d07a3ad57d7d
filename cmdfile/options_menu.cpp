// The options menu: KVCOP's selection loop and KVDOP's screen.
#include "cmdfile/options_menu.h"

#include <array>
#include <string>

#include "help/option_help.h"
#include "runenv/answers.h"
#include "runenv/asked_run_files.h"
#include "runenv/basic_options.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/main_records.h"

namespace morvick {

namespace {

// Runs the options menu: KVCOP sets the defaults, shows the KVDOP screen, then reads one selection
// a round until an empty line or an opened Command file ends the loop. Each code goes first to
// QXBOP and, if it is not a basic option, through code_of to apply, which uses the switch table or
// a helper. The helpers share one Menu, whose references write straight into KVCOP's own
// arguments, while other settings go directly to shared records such as KVPF1. Flags kept in Menu
// become settings in settle, which runs only when the loop ends without a failure.
constexpr std::string_view kMenuName = "KVCOP";

// Callers return at once on false: the status already holds an internal failure reported under
// name.
bool caller_ok(std::string_view caller, std::string_view name, Status& st) {
  if (caller == "kv" || caller == "zx") return true;
  fail_internal("E-Unexpected CALLER", name, st);
  return false;
}

// One menu line, built in 79 characters: 2 blanks, the left marker and
// text, 1 blank, the right marker and text.
std::string menu_line(bool left_on, std::string_view left, bool right_on,
                      std::string_view right) {
  // With a left text of 26 characters the right marker starts after 2 + 3 + 26 + 1 = 32
  // characters, so the right column lines up only while every left text keeps that width.
  std::string line = "  ";
  line += left_on ? "-->" : "   ";
  line += left;
  line += ' ';
  line += right_on ? "-->" : "   ";
  line += right;
  return fixed(line, 79);
}
// A line without a right marker (lines 11 to 14).
std::string menu_line(bool left_on, std::string_view left, std::string_view right) {
  // The right text starts where the other overload puts its right marker, so it has to bring its
  // own leading blanks to line up with that column.
  std::string line = "  ";
  line += left_on ? "-->" : "   ";
  line += left;
  if (!right.empty()) {
    line += ' ';
    line += right;
  }
  return fixed(line, 79);
}

// The codes of the table, in the order they are looked up.
enum class Code {
  // The order must match kCodes in code_of, which turns an array index into an enumerator by a
  // cast. For example "cr" is at index 23 in both; a code inserted in only one list would shift
  // the ones after it.
  cmf, eaa, iz1, kz2, cpu, svx, neq, nds, nwr, nud, nsm, rqf, nir, nrp, nwe, ssi, nax, nsc, nse,
  m28, nwt, nas, sui, cr, crn, crw, crf, deb, dto, none
};

// Expects the code in lower case and without its "-", which arrives as on = false. The result none
// makes apply return false, and the loop then reports an invalid code.
Code code_of(std::string_view three, bool on) {
  constexpr std::array<std::string_view, 29> kCodes = {
      "cmf", "eaa", "iz1", "kz2", "cpu", "svx", "neq", "nds", "nwr", "nud",
      "nsm", "rqf", "nir", "nrp", "nwe", "ssi", "nax", "nsc", "nse", "m28",
      "nwt", "nas", "sui", "cr",  "crn", "crw", "crf", "deb", "dto"};
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (!fequal(kCodes[i], three)) continue;
    const Code c = static_cast<Code>(i);
    // "cr" and DEB only switch on.
    if (!on && (c == Code::cr || c == Code::deb)) return Code::none;
    return c;
  }
  return Code::none;
}

// Everything the selection loop keeps.
struct Menu {
  // The three references below alias KVCOP's parameters, so a helper that sets command_file or
  // cmf_unit changes the caller's variables at once, even if a later step fails.
  std::string_view caller;
  std::string_view program;
  RunOptions& options;
  bool& command_file;
  int32_t& cmf_unit;
  MenuChoices menu;
  BasicChoices basic;
  std::string message = std::string(70, ' ');
  bool show_menu = true;   // redisplay before the next prompt
  bool done = false;       // a Command file was opened
  InvalidAnswers invalid{};  // invalid selections in a row
};

void set_check_on_read(std::string_view letters) {
  // Reads letters[0] to letters[3] without a length test, so the argument must have at least four
  // characters.
  for (std::size_t i = 0; i < 4; ++i) kvchel().letter[i] = letters[i];
}

// Replaces the whole message; the loop prints it after the code has been applied.
void say(std::string& message, std::string_view on_text, std::string_view off_text, bool on) {
  fassign(message, on ? on_text : off_text);
}

// The page "cr" shows: the check-on-read codes the menu does not list.
void check_on_read_page(Status& st) {
  constexpr std::array<std::string_view, 8> kLines = {
      "There are several options related to how check-on-read",
      " discrepancies are treated.",
      "You can select these options directly from the main",
      " options menu (even though they are not shown on it).",
      "  Option      Meaning",
      "   CRN       No check-on-read (ie, turned off)",
      "   CRW       Check-on-read discrepancies generate warnings",
      "   CRF       Check-on-read discrepancies are fatal"};
  // Two lines go out per call, at k = 0, 2, 4 and 6. The call at k = 6 takes the formats that
  // close the page with a line end.
  for (std::size_t k = 0; k < 8 && !st.failed(); k += 2) {
    const bool last = k == 6;
    QXTO2(last ? " %t" : R"(\n %t)", last ? R"(\n %t\n)" : R"(\n %t)", fixed(kLines[k], 128),
          fixed(kLines[k + 1], 128), 0, 0, st);
  }
  trace_failed(st, kMenuName);
}

// CMF: the Command file, asked for or named on the command line.
void choose_command_file(Menu& m, Status& st) {
  const QXBAS1& b = qxbas1();
  const bool from_command_line = b.cmf_given;
  bool asked = false;
  char destination = 'b';
  int32_t log_unit = 0;
  // The question about the output's destination is put only when a LOG is chosen and the inputs
  // are typed live: no stored input, no batch, no storing of inputs, no Command file from the
  // command line.
  if (m.basic.sti == 'n' && m.basic.log && !m.basic.batch && !m.basic.store_inputs &&
      !from_command_line) {
    char state = 'n';
    QXLOG(state, log_unit, st);
    if (!st.failed())
      QXTO2(" Do you want output to go both to the terminal%s",
            "  or just to the log file  [L]?  %s", " and the log file   [B]",
            "([B] is the default)", 0, 0, st);
    std::string answer(1, ' ');
    if (!st.failed()) ANSCK(answer, "bl ", st);
    if (trace_failed(st, kMenuName)) return;
    // An empty answer counts as 'b', the default the prompt announces.
    destination = answer[0] == 'l' ? 'l' : 'b';
    asked = true;
  }
  if (!from_command_line) {
    QXTO(R"(\n Command file to use)", st);
    if (trace_failed(st, kMenuName)) return;
  }
  int32_t unit = 0;
  std::string description = "CMDFUN";
  QXUNI2("new", unit, description, st);
  if (trace_failed(st, kMenuName)) return;
  // Switched off for the open alone. The matching call with true comes before the status is
  // tested, so a failing open cannot leave it off.
  QXSECI(false);
  bool opened = false;
  std::string name(512, ' ');
  if (from_command_line) {
    // The name from the command line is opened as it stands, without a question.
    OPFLPN(unit, sig(b.cmf_name), "old", "formatted", opened, st);
  } else {
    // A file the run has written already is refused; the file chosen is
    // noted among the run's inputs.
    open_asked_run_file(unit, "old", "Command file", FileGroup::command_file, name, opened, st);
  }
  QXSECI(true);
  if (trace_failed(st, kMenuName)) return;
  // The file chosen is the run's Command file wherever its name is used
  // later (<cmf> in names, the closing lines), as when the command line
  // names it.
  if (opened && !from_command_line) fassign(qxbas1().cmf_name, sig(name));
  // A file that does not open gives its unit back first. A typed name then costs only a message
  // and the menu goes on; a name from the command line ends the run, because the loop would pick
  // the same file again.
  if (!opened) {
    QXUNIT("end", unit, st);
    if (trace_failed(st, kMenuName)) return;
    if (from_command_line) return fail_traced("E-Unable to open Command file", kMenuName, st);
    fassign(m.message, "Unable to open command file");
    return;
  }
  m.command_file = true;
  m.cmf_unit = unit;
  QXTO(" (Taking inputs from a command file.)", st);
  if (trace_failed(st, kMenuName)) return;
  QXSCMF(true);
  // From here on the inputs come from the file, so the run counts as batch, and an invalid code
  // would end it instead of being asked for again.
  m.basic.batch = true;
  QXSREC(false);
  // log_unit and destination hold real values only when the question above was put; otherwise the
  // LOG arrangement is left alone.
  if (asked) {
    QXSLOG(true, log_unit, destination, st);
    if (trace_failed(st, kMenuName)) return;
  }
  // Ends the selection loop; KVCOP still calls settle afterwards.
  m.done = true;
}

// The codes that only switch a setting: the setting and the two message
// lines.
struct Switch {
  Code code;
  // A plain function pointer, so the table's lambdas cannot capture anything and reach the menu's
  // state through the Menu argument.
  void (*set)(Menu&, bool on);
  std::string_view on_text, off_text;
};
// Several settings are stored in the opposite sense to their code. NRP sets reuse_pivots to false
// and -NRP sets it to true; IZ1, NIR and the keep_zero_step1 and iterative_refinement settings
// work the same way. KVDOP negates the same settings when it draws its markers, so the two must
// change together.
constexpr Switch kSwitches[] = {
    {Code::eaa, [](Menu& m, bool on) { m.options.eaa = on ? 'y' : 'n'; }, "Echoing all activity",
     "Not echoing all activity"},
    {Code::iz1, [](Menu& m, bool on) { m.options.keep_zero_step1 = !on; },
     "Ignoring zero coefficients in step 1", "Not ignoring zero coefficients in step 1"},
    {Code::kz2, [](Menu& m, bool on) { m.options.keep_zero_later = on; },
     "Keeping zero coefficients in steps 2,3 etc", "Not keeping zero coefficients in steps 2,3 etc"},
    {Code::cpu, [](Menu&, bool on) { kvpf1().report_cpu_times = on; }, "Reporting CPU times",
     "Not reporting CPU times"},
    {Code::svx, [](Menu&, bool on) { kvpf1().select_xac_later = on; },
     "Selecting variables on SLX file (later)", "Not selecting variables on SLX file"},
    {Code::neq, [](Menu& m, bool on) { m.options.no_equations = on; }, "Not doing equations",
     "Doing equations"},
    {Code::nds, [](Menu& m, bool on) { m.options.no_displays = on; }, "Not doing displays",
     "Doing displays"},
    {Code::nwr, [](Menu& m, bool on) { m.options.no_writes = on; }, "Not doing writes",
     "Doing writes"},
    {Code::nud, [](Menu& m, bool on) { m.options.no_final_updates = on; }, "Not doing updates",
     "Doing updates"},
    {Code::nsm, [](Menu& m, bool on) { m.options.not_doing_simulation = on; },
     "Not doing simulation", "Doing simulation"},
    {Code::nir, [](Menu&, bool on) { kvpf1().iterative_refinement = !on; },
     "Not doing iterative refinement", "Doing iterative refinement"},
    {Code::nrp, [](Menu&, bool on) { kvpf1().reuse_pivots = !on; }, "Not reusing pivots",
     "Reusing pivots"},
    {Code::nwe, [](Menu& m, bool on) { m.menu.nwe = on; },
     "Warnings will not be given re how well equations are solved",
     "Warnings will be given re how well equations are solved"},
    {Code::m28, [](Menu& m, bool on) { m.menu.m28 = on; },
     "Will use MA28 routines to solve equations", "Will use MA48 routines to solve equations"},
    {Code::nwt, [](Menu& m, bool on) { m.options.newton = on; },
     "Will use Newton's method to solve equations",
     "Will not use Newton's method to solve equations"},
    {Code::nas, [](Menu& m, bool on) { m.options.no_assertions = on; }, "Not checking assertions",
     "Will check assertions"},
    {Code::sui, [](Menu& m, bool on) { m.options.save_updated_initial = on; },
     "Saving updated values of data initialised via formula(initial)s",
     "Not saving updated values of data initialised via formula(initial)s"},
};

// -CMF: refused while a Command file is in use.
void command_file_off(Menu& m, Status& st) {
  // The menu's own flag is tried first; QXCMDF is asked only when this menu has not opened a
  // Command file.
  bool in_use = m.command_file;
  if (!in_use) QXCMDF(in_use, st);
  if (trace_failed(st, kMenuName)) return;
  if (in_use) {
    QXTO(R"(\n Cannot turn off Command file input.)", st);
    // Raised only if the message went out without a failure, so that an output error already in
    // the status is not replaced.
    if (!trace_failed(st, kMenuName)) fail_traced(kNonRecovery, kMenuName, st);
    return;
  }
  fassign(m.message, "Not taking inputs from a Command file");
}

// RQF and SSI, which ask for a number when switched on.
void figures_or_subintervals(Menu& m, Code code, bool on, Status& st) {
  if (code == Code::rqf) {
    // Cleared before the question, so -RQF and a failed read both leave 0, which means that no
    // figures are required.
    m.options.required_figures = 0;
    if (on) {
      QXTO(R"(\n Input number of figures required)", st);
      int32_t figures = 0;
      if (!st.failed()) QXINNT(figures, st);
      if (trace_failed(st, kMenuName)) return;
      // A negative answer becomes 0: -3 gives 0, while 4 stays 4.
      m.options.required_figures = figures < 0 ? 0 : figures;
    }
    say(m.message, "Default figures of accuracy changed",
        "Not changing default figures of accuracy", on);
    return;
  }
  // Back to one subinterval first, so -SSI needs no further step and a failed read leaves 1.
  kvpf1().subintervals = 1;
  if (on) {
    QXTO(R"(\n How many subintervals?)", st);
    int32_t count = 0;
    if (!st.failed()) QXINIM(count, 2, st);
    if (trace_failed(st, kMenuName)) return;
    kvpf1().subintervals = count;
  }
  // Reached only after a good answer or a switch-off, so the SSI marker agrees with the count
  // stored in KVPF1.
  m.menu.ssi = on;
  say(m.message, "More than one subinterval", "Only one subinterval", on);
}

// CRN, CRW, CRF and their "-" forms.
void check_on_read(Menu& m, Code code, bool on) {
  // Only drives the marker on the menu's CR line; the effect on the run comes from the letters set
  // below.
  m.menu.cr_changed = on;
  if (!on) {
    // The same letters as in set_defaults. A new default has to be entered in both places, or the
    // "-" forms would no longer restore it.
    set_check_on_read("wynn");
    fassign(m.message, "Check-on-read reverts to the default checks");
  } else if (code == Code::crn) {
    set_check_on_read("nnnn");
    fassign(m.message, "Check-on-read turned off");
  } else if (code == Code::crw) {
    set_check_on_read("wwwn");
    fassign(m.message, "Check-on-read discrepancies generate warnings");
  } else {
    set_check_on_read("yyyn");
    fassign(m.message, "Check-on-read discrepancies are fatal");
  }
}

// DTO and -DTO: the display-options screen, then the menu again.
void display_screen(Menu& m, Status& st) {
  // Starting values, handed to QXBNF1 by reference together with the name of the setting. The
  // results serve as the screen's defaults; the choices themselves are kept in m.menu.display
  // until settle copies them out.
  int32_t width = 132, length = 58;
  QXBNF1("page width", width, st);
  if (!st.failed()) QXBNF1("page length", length, st);
  if (!st.failed())
    KVCXO1(m.basic.batch, m.basic.sti, m.menu.display, DisplayDefaults{width, length, 6}, st);
  if (trace_failed(st, kMenuName)) return;
  // The screen has replaced the menu in front of the user, so the next round draws it again.
  m.show_menu = true;
}

// Applies one code of the table; false when the code is not in it.
bool apply(Menu& m, Code code, bool on, Status& st) {
  // Most codes end here. The return value says only that the code is known: an action that fails
  // still returns true, and the caller must test st afterwards.
  for (const Switch& s : kSwitches) {
    if (s.code != code) continue;
    s.set(m, on);
    say(m.message, s.on_text, s.off_text, on);
    return true;
  }
  switch (code) {
    case Code::cmf:
      if (on) {
        choose_command_file(m, st);
      } else {
        command_file_off(m, st);
      }
      return true;
    case Code::rqf:
    case Code::ssi:
      figures_or_subintervals(m, code, on, st);
      return true;
    case Code::nax:
      // A withdrawn code counts as known but fails the status, so the run stops here instead of
      // asking for another selection.
      fail_traced("E-Option NAX no longer supported", kMenuName, st);
      return true;
    case Code::nsc:
    case Code::nse:
      QXTO(R"(\n \%\% The options NSC and NSE are no longer available.)", st);
      if (!st.failed()) QXTO(R"(\n See section 14.4 of the Release 8 version of QXD-3.)", st);
      if (!trace_failed(st, kMenuName)) fail_traced("E-Options NSC/NSE no longer available", kMenuName, st);
      return true;
    case Code::cr:
      // Shows the page and changes nothing; the message stays blank, so the loop prints nothing
      // after it.
      check_on_read_page(st);
      return true;
    case Code::crn:
    case Code::crw:
    case Code::crf:
      check_on_read(m, code, on);
      return true;
    case Code::deb:
      QXDBSL(400, ctx().part<KVDEBG>().DEBG, st);
      if (trace_failed(st, kMenuName)) return true;
      fassign(m.message, "Debug options selected");
      return true;
    case Code::dto:
      // Does not look at on, so DTO and -DTO do the same.
      display_screen(m, st);
      return true;
    // Reached for Code::none, since every switch code has already returned from the loop above.
    default:
      return false;
  }
}

// Every default of the menu.
void set_defaults(RunOptions& o, MenuChoices& c, Status& st) {
  // Blank means that neither EAA nor -EAA was chosen; the switch table writes 'y' or 'n'.
  o.eaa = ' ';
  o.keep_zero_step1 = o.keep_zero_later = false;
  o.no_equations = o.no_displays = o.no_writes = o.no_final_updates = false;
  o.not_doing_simulation = o.no_assertions = o.newton = o.save_updated_initial = false;
  o.required_figures = 0;
  kvpf1().subintervals = 1;
  kvpf1().report_cpu_times = kvpf1().select_xac_later = false;
  kvpf1().reuse_pivots = kvpf1().iterative_refinement = true;
  set_check_on_read("wynn");
  // Has to come before the page width and length are fetched, because it resets the whole display
  // part as well.
  c = MenuChoices{};
  QXBNF1("page width", c.display.width, st);
  if (!st.failed()) QXBNF1("page length", c.display.length, st);
  if (trace_failed(st, kMenuName)) return;
  c.display.decimals = 6;
  // The shared record gets the same three values now, so it is filled while the menu runs; settle
  // writes them again with the user's choices.
  KVDSPI& d = kvdspi();
  d.DSPWID = c.display.width;
  d.DSPLPG = c.display.length;
  d.decimals = c.display.decimals;
}

// What the menu leaves when it ends.
void settle(Menu& m, Status& st) {
  // Runs after an empty line as well as after a Command file, so untouched defaults reach the
  // shared records the same way as choices do.
  QXSBOP(m.basic.batch, m.basic.brief, st);
  if (trace_failed(st, kMenuName)) return;
  RunOptions& o = m.options;
  const DisplayChoices& d = m.menu.display;
  o.displays_all_steps = o.terminal_writes_all_steps = d.dws;
  o.terminal_order = d.twc ? "col" : "row";
  KVDSPL& l = kvdspl();
  // Three of the display flags and the two solver flags below are stored negated: with d.dpn
  // false, new_page becomes true.
  l.new_page = !d.dpn;
  l.no_identical_rows = d.doi;
  l.one_dim_as_row = !d.d1c;
  o.no_element_labels = d.nel;
  KVDSPI& i = kvdspi();
  i.DSPWID = d.width;
  i.DSPLPG = d.length;
  i.decimals = d.decimals;
  kvpf1().warn_equations_solved = !m.menu.nwe;
  o.use_ma48 = !m.menu.m28;
}

}  // namespace

void KVDOP(std::string_view caller, const RunOptions& o, const MenuChoices& c,
           const BasicChoices& b, bool command_file, Status& st) {
  constexpr std::string_view kShow = "KVDOP";
  if (!caller_ok(caller, kShow, st)) return;
  const std::string_view title = caller == "kv" ? "KOVRA-GENERATED PROGRAM" : "ZANTEX";
  QXDBOP(title, "top", b.batch, b.brief, b.sti, b.store_inputs, b.log, st);
  if (trace_failed(st, kShow)) return;
  // As wide as the left texts, so lines with only a right-hand option keep their column.
  const std::string none(26, ' ');
  const std::array<std::string, 14> lines = {
      menu_line(false, none, command_file, " CMF Take inputs from a Command file"),
      menu_line(o.eaa == 'y', " EAA Echo all activity    ", kvpf1().select_xac_later,
                "   SVX Select variables on XAC file (later)"),
      menu_line(kvpf1().report_cpu_times, " CPU Report CPU times     ", o.required_figures != 0,
                "   RQF Required figures agreement (extrap)"),
      menu_line(!kvpf1().reuse_pivots, " NRP Don't reuse pivots   ", !kvpf1().iterative_refinement,
                " NIR Don't do solution iterative refinement"),
      menu_line(false, none, !o.keep_zero_step1, " IZ1 Ignore zero coefficients in step 1"),
      menu_line(false, none, o.keep_zero_later, " KZ2 Keep zero coefficients in steps 2,3 etc"),
      menu_line(o.no_equations, " NEQ Do no equations      ", c.nwe,
                " NWE Don't warn how well equations solved"),
      menu_line(o.no_displays, " NDS Do no displays       ", c.ssi,
                " SSI Several subintervals; extrap after each"),
      menu_line(o.no_writes, " NWR Do no writes         ", c.m28,
                " M28 Use MA28 routines (rather than MA48)"),
      menu_line(o.no_assertions, " NAS Do no assertions     ", o.save_updated_initial,
                " SUI Save updated formula(initial) data"),
      menu_line(o.no_final_updates, " NUD Do no final updates  ", "           Extra Options Screen"),
      menu_line(o.not_doing_simulation, " NSM Don't do simulation  ",
                "           --------------------"),
      menu_line(o.newton, " NWT Use Newton's method  ",
                "   DTO Display, Terminal/Text write Options"),
      menu_line(c.cr_changed, " CR  Check-on-read options ", ""),
  };
  // The markers were fixed when the array was built above; printing stops at the first line that
  // fails.
  for (const std::string& line : lines) {
    QXTO1("%t", line, 0, st);
    if (trace_failed(st, kShow)) return;
  }
  QXDBOP(title, "bot", b.batch, b.brief, b.sti, b.store_inputs, b.log, st);
  trace_failed(st, kShow);
}

void KVCOP(std::string_view caller, std::string_view program, bool ask_about_log,
           RunOptions& options, bool& command_file, int32_t& cmf_unit, bool& cleared, Status& st) {
  if (!caller_ok(caller, kMenuName, st)) return;
  // The outputs get defined values before anything else can fail, apart from the check of caller.
  options.temporary_log = true;
  options.keep_temporary_log = false;
  command_file = false;
  cmf_unit = 0;
  Menu m{caller, program, options, command_file, cmf_unit, {}, {}};
  set_defaults(options, m.menu, st);
  // set_defaults has already traced its failure, so it is not traced again here.
  if (st.failed()) return;
  const QXBAS1& b = qxbas1();
  if (b.sti_given) m.basic.sti = 'u';
  // The command line has settled the LOG, so it is marked as chosen and the start-up's temporary
  // LOG is not the run's.
  if (!ask_about_log) {
    m.basic.log = true;
    options.temporary_log = false;
  }

  while (!m.done) {
    if (m.show_menu) {
      KVDOP(caller, options, m.menu, m.basic, command_file, st);
      if (trace_failed(st, kMenuName)) return;
      m.show_menu = false;
    }
    std::string line(70, ' ');
    // Supplies "cmf" in place of a typed line. This cannot loop: with a name from the command
    // line, choose_command_file either sets done or fails the status.
    if (b.cmf_given) {
      fassign(line, "cmf");
      m.basic.batch = true;
      QXSREC(false);
    } else {
      QXTO("Your selection >", st);
      if (!st.failed()) QXINCS(line, st);
      if (!st.failed()) KRTRCS(line, "lower", st);
      if (trace_failed(st, kMenuName)) return;
    }
    // Must come before the help branch below, which would otherwise take the line. "?cr" and also
    // "?crn" turn into "cr" and show the check-on-read page.
    if (line[0] == '?' && line.compare(1, 2, "cr") == 0) line = fixed("cr", 70);
    if (all_blank(line)) break;
    if (line[0] == '/') {
      // A request for the menu or for help ends a row of invalid selections just as a valid code
      // does.
      m.invalid.reset();
      m.show_menu = true;
      continue;
    }
    if (line[0] == '?') {
      m.invalid.reset();
      std::string code(3, ' ');
      KVHOP(caller, std::string_view(line).substr(1), 3, code, st);
      if (trace_failed(st, kMenuName)) return;
      continue;
    }
    const bool on = line[0] != '-';
    // Three characters count, after the "-" if there is one: "-iz1" gives on = false and "iz1",
    // and "neqx" is taken as "neq".
    const std::string code = line.substr(on ? 0 : 1, 3);
    bool basic = false;
    QXBOP(code, basic, st);
    // Clears the text of the previous round, which would otherwise be printed again after a code
    // that sets no message.
    fassign(m.message, "");
    if (basic) {
      QXPBOP(on ? '+' : '-', code, m.basic.batch, m.basic.brief, m.basic.sti,
             m.basic.store_inputs, m.basic.log, m.message, program, options.temporary_log,
             m.basic.report, options.keep_temporary_log, st);
      if (trace_failed(st, kMenuName)) return;
    } else if (!apply(m, code_of(code, on), on, st)) {
      QXTO(R"(\n Invalid option code)", st);
      if (trace_failed(st, kMenuName)) return;
      // Without live typing nobody can correct the code, so the first invalid one ends the run
      // instead of being counted.
      if (m.basic.batch || m.basic.sti != 'n') return fail_traced(kNonRecovery, kMenuName, st);
      if (!m.invalid.another(kMenuName, st)) return;
      // Skips the reset further down, which would wipe the count of invalid selections just made.
      continue;
    }
    // Catches a failure inside apply, which returns true for a known code whatever happened to the
    // status.
    if (st.failed()) return;
    // A basic code the selection refused is as invalid as an unknown one.
    if (sig(m.message) != "Invalid option") {
      m.invalid.reset();
    } else if (!m.invalid.another(kMenuName, st)) {
      return;
    }
    if (m.done) break;
    if (KRSLL(m.message) > 0 && !all_blank(m.message)) {
      QXTO1("%t", m.message, 0, st);
      if (trace_failed(st, kMenuName)) return;
    }
  }
  settle(m, st);
  // Only reached when the loop ended normally; the earlier returns leave the caller's value as it
  // was.
  cleared = false;
}

}  // namespace morvick
