// KVONDF's result files: the Equations file, the Solution file and its
// SLC, CVL, UDC and AVC companions, each with its preamble headers.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_lookups.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/header_transfer.h"
#include "datafiles/matrices.h"
#include "datafiles/stored_texts.h"
#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "solution/description_readers.h"
#include "solution/run_file_opening.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"

namespace morvick::run_file_opening {

namespace {

// The longest full name a file is opened under.
constexpr std::size_t kNameRoom = 512;

// "<cmf>" replaced by the Command file's root (refused when its name did
// not end ".cmf"), then the suffix removed.
bool derive_name(const Opening& o, std::string& name, std::string_view suffix, Status& st) {
  // The replacement comes first so that the suffix is looked for on the finished name: with root
  // "run1", "<cmf>.slc" becomes "run1.slc" and then "run1". Like most bool helpers here, true
  // means failure.
  QXREPS("cmf", o.root_found, o.root.substr(0, static_cast<std::size_t>(o.root_length)), name,
         st);
  if (failed(st)) return true;
  QXOMSF(name, suffix, st);
  return failed(st);
}

// A name that the suffix would make too long for a file name is refused
// before the opener sees it: opened stays false.
bool name_fits(std::string_view name, std::string_view suffix, Status& st) {
  // True here means the name fits, the reverse of the failure results around it. With a
  // 4-character suffix, 508 characters fit and 509 do not.
  if (sig(name).size() + suffix.size() <= kNameRoom) return true;
  QXTO1(R"(\n \%\% This file name is too long once "%t" is added:)", suffix, 0, st);
  // The second line is shown only if the first went well, so an earlier error in st is not
  // followed by more output.
  if (!st.failed()) QXTO1(R"( '%t')", sig(name), 0, st);
  return false;
}

// OPFLPS behind the length check.
bool open_with_suffix(int32_t unit, std::string_view status_word, std::string_view name,
                      std::string_view suffix, std::string& full, bool& opened, Status& st) {
  opened = false;
  // A name that is too long gives false, that is no failure, as long as its message could be
  // shown. Callers must therefore look at opened as well as the result.
  if (!name_fits(name, suffix, st)) return failed(st);
  OPFLPS(unit, status_word, "unformatted", name, suffix, full, opened, st);
  return failed(st);
}

// open_with_suffix for a file the run needs: not opening it fails with
// `status`.  True on failure.
bool open_needed(int32_t unit, std::string_view status_word, std::string_view name,
                 std::string_view suffix, std::string& full, std::string_view status, Status& st) {
  bool opened = false;
  if (open_with_suffix(unit, status_word, name, suffix, full, opened, st)) return true;
  // Reached when st is clean; a file that did not open is turned into an error with the caller's
  // status text.
  return !opened && fail(status, st);
}

// A new run file the run writes, opened on its unit as open_needed: its
// open flag set and its name shown after shown_as.  True on failure.
bool open_new_shown(RunFileSlot file, std::string_view name, std::string_view suffix,
                    std::string& full, std::string_view status, std::string_view shown_as,
                    Status& st) {
  const int32_t unit = run_file_unit(file);
  if (open_needed(unit, "new", name, suffix, full, status, st)) return true;
  // The flag is set only after a successful open, because later steps such as equations_preamble
  // use it to decide whether to write to the unit.
  run_file_open(file) = true;
  QXIEFN(0, unit, shown_as, st);
  return failed(st);
}

// A full name (suffix included) at most 512 characters long, opened by
// OPFLPN.
bool open_full(int32_t unit, std::string_view name, std::string_view status_word,
               std::string_view type_word, bool& opened, Status& st) {
  opened = false;
  // The suffix is empty because the name already includes it, so the limit applies to the name as
  // given.
  if (!name_fits(name, "", st)) return failed(st);
  OPFLPN(unit, sig(name), status_word, type_word, opened, st);
  return failed(st);
}

// XXPG: the program's name as one string of 6.
bool write_program_name(int32_t unit, std::string_view long_name, Status& st) {
  TextArray name(1, 6);
  name.assign(0, QXPRN());
  PUTCV(unit, "XXPG", name, 1, 1, 1, 6, long_name, st);
  return failed(st);
}

// The version number is always 1, stored as a 1 x 1 integer matrix.
bool write_version(int32_t unit, std::string_view long_name, Status& st) {
  const std::array<int32_t, 1> one = {1};
  PUTIV(unit, "XXVN", one, 1, 1, 1, 1, long_name, st);
  return failed(st);
}

// XXWT and XXNB.
bool write_form(int32_t unit, std::string_view write_type, Status& st) {
  // QXFLWT takes the type as a string that it fills when reading, so a local copy is passed here;
  // blanks is a local copy of the constant in the same way.
  std::string type(write_type);
  QXFLWT("wr", unit, type, st);
  if (failed(st)) return true;
  int32_t blanks = kPreambleBlanks;
  QXFLNB("wr", unit, blanks, st);
  return failed(st);
}

// Creation information as the write type says: records ("4b") or XXCR,
// XXCD, XXCP and the history ("ha").
bool write_creation(const Opening& o, int32_t unit, std::string_view kind,
                    std::string_view write_type, Status& st) {
  // With "4b" the routine ends after the creation records: no history is written and kind is not
  // used.
  if (fequal(write_type, "4b")) {
    WRCREF(unit, o.s.program, "unformatted", st);
    return failed(st);
  }
  WRCREF(unit, o.s.program, "header", st);
  if (failed(st)) return true;
  KVWHS(unit, kind, o.s.program, kvpf1().calculations, o.s.steps, o.s.method, st);
  return failed(st);
}

// ---- The Equations file -----------------------------------------------------

bool use_existing_equations(Opening& o, std::string& name, Status& st) {
  // Opens two files in turn, the old Equations file and the SLC file that goes with it. Both are
  // needed, so failing to open either one ends the run's setup with an error.
  RunSetup& s = o.s;
  if (!s.capable_of_simulation) {
    QXTOG('t', 0, R"(\n \%\% This program is not capable of doing simulations\n%s,)",
          R"(   so cannot use Equations file. \n%s)", R"(\x)",
          " (perhaps because there are no UPDATE statements in the model)",
          "  You must use PELUN for simulations.", " ", 0, 0, 0.0f, 0.0f, st);
    if (failed(st)) return true;
    return fail("E-Cannot do sim so cannot use Eq file", st);
  }
  if (derive_name(o, name, o.eq_suffix, st)) return true;
  const int32_t unit = run_file_unit(kEquationsFile);
  if (open_needed(unit, "old", name, o.eq_suffix, s.equations.name,
                  "E-Could not open Equations file", st))
    return true;
  // Set as soon as the file is open, before the identity is read, so the flag is already true if a
  // later step here fails.
  run_file_open(kEquationsFile) = true;
  std::string read_type = "  ";
  QXFLWT("rd", unit, read_type, st);
  if (failed(st)) return true;
  // The model's identity comes from the file and replaces the blank name and version 1 that
  // equations_file put there.
  RMODEL(unit, true, read_type, s.model_name, s.model_version, s.model_identifier, st);
  if (failed(st)) return true;
  QXIEFN(0, unit, "Using existing Equations file", st);
  if (failed(st)) return true;

  // The old statement is looked for only to refuse it with a message naming its replacement.
  int64_t num = 0;
  CMGNCK("use bcv file", num, o.cm, st);
  if (failed(st)) return true;
  if (num != 0) {
    QXTO2(R"(\%\% Sorry, "use bcv file" no longer supported.)",
          R"(\n   It was replaced in Release 10 by "use slc file".)", "", "", 0, 0, st);
    if (failed(st)) return true;
    return fail("E-Use BCV file no longer supported", st);
  }
  bool found = false;
  std::string slc;
  if (value_word(o, "use slc file", 4, found, slc, st)) return true;
  if (found) {
    if (derive_name(o, slc, ".slc", st)) return true;
  } else {
    // Without a statement, the SLC file takes the Equations file's name, from which derive_name
    // has already removed the suffix: "m1" leads to "m1.slc".
    slc = name;
  }
  if (open_needed(run_file_unit(kBcvFile), "old", slc, ".slc", s.existing_slc.name,
                  "E-Could not open existing SLC file", st))
    return true;
  run_file_open(kBcvFile) = true;
  // Three later steps depend on this flag: equations_file takes the SLC name's length,
  // equations_preamble writes nothing, and open_slc compares the old and new SLC names.
  kvpf1().existing_equations_and_bcv = true;
  QXIEFN(0, run_file_unit(kBcvFile), "Using existing SLC file", st);
  return failed(st);
}

// The text of "identifier = ... ;" after "identifier =" and its blank, up
// to the blank before ";".
bool read_identifier(Opening& o, Status& st) {
  int64_t num = 0;
  CMGNCK("identifier =", num, o.cm, st);
  if (failed(st)) return true;
  // Cleared before the test for the statement, so a Command file without one ends up with a blank
  // identifier and not an earlier value.
  fassign(o.s.model_identifier, "");
  if (num == 0) return false;
  std::string word(1, ' ');
  int64_t next = 0;
  CMGNWC(word, num, 1, next, 1, o.cm, st);
  if (failed(st)) return true;
  // The start is stored as a negative number and is negated to get a position. Statements are
  // counted from 1, hence num - 1.
  const int64_t start = -o.cm.CMST[static_cast<std::size_t>(num - 1)];
  const int64_t end = o.cm.CMEN[static_cast<std::size_t>(num - 1)];
  // Offsets within the statement: the text runs from next + 1 to the
  // character before the blank before ";".
  const int64_t first = start + next;      // position of the first character
  // Positions in CMCH are 1-based. With start 101, next 12 and end 120, the text runs from 113 to
  // 118: 6 characters, beginning at offset 112.
  const int64_t last = end - 2;            // position before " ;"
  // With nothing between the keyword and the semicolon, last falls before first; the identifier
  // then stays blank and no negative length is formed.
  if (last >= first) {
    const std::string_view text(o.cm.CMCH.data() + (first - 1),
                                static_cast<std::size_t>(last - first + 1));
    fassign(o.s.model_identifier, text);
  }
  return false;
}

// Decides whether an Equations file is saved, opens it if so, and then reads the model's name,
// version and identifier. That second part runs even when no file is saved.
bool new_equations_file(Opening& o, Status& st) {
  RunSetup& s = o.s;
  bool found = false;
  std::string name;
  if (value_word(o, "equations file =", 4, found, name, st)) return true;
  // A servant does not save an Equations file, even if the Command file it shares has the
  // statement.
  s.save_equations = found && !o.servant();
  // The equations are not formed when nothing would use them: no file to save, no simulation, no
  // Newton run and no report at the start.
  if (!s.save_equations && !s.doing_simulation && !s.newton &&
      !newtrptlog().at_start)
    s.forms_equations = false;
  if (s.save_equations) {
    if (derive_name(o, name, o.eq_suffix, st)) return true;
    if (open_new_shown(kEquationsFile, name, o.eq_suffix, s.equations.name,
                       "E-Could not open Equations file", "New Equations file is", st))
      return true;
    QXFNRP("equations file", run_file_unit(kEquationsFile), st);
    if (failed(st)) return true;
  }

  // The model's identification.
  std::string model;
  if (value_word(o, "model =", 3, found, model, st)) return true;
  fassign(s.model_name, found ? sig(model) : "");
  int32_t version = 1;
  if (value_integer(o, "version =", 3, found, version, st)) return true;
  s.model_version = found ? version : 1;
  if (read_identifier(o, st)) return true;
  if (say1(R"( (Model is '%t'.   Version number is %i.))", s.model_name, s.model_version, st))
    return true;
  // A blank identifier is not shown; the name and version line above appears in any case.
  if (all_blank(s.model_identifier)) return false;
  return say1(R"( (Model identifier is\b '%t'.))", s.model_identifier, 0, st);
}

// Takes either an old Equations file or a new one. When "use equations file" is found, the
// "equations file =" statement is not looked at. Without a Command file, or when no equations are
// formed, the model's identity is left untouched.
bool equations_file(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (!s.forms_equations || !o.command_file) return false;
  fassign(s.model_name, "");
  s.model_version = 1;
  fassign(s.model_identifier, "");
  bool found = false;
  std::string name;
  if (value_word(o, "use equations file", 4, found, name, st)) return true;
  if (found) {
    if (use_existing_equations(o, name, st)) return true;
  } else if (new_equations_file(o, st)) {
    return true;
  }
  // The name lengths are taken after both paths have joined, and the return checks st once for the
  // two calls.
  if (run_file_open(kEquationsFile)) s.equations.length = NLFNAM(s.equations.name, st);
  if (kvpf1().existing_equations_and_bcv) s.existing_slc.length = NLFNAM(s.existing_slc.name, st);
  return failed(st);
}

// Runs only for an Equations file created in this run; an old one already has its preamble and
// must not be written to.
bool equations_preamble(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (!s.save_equations || kvpf1().existing_equations_and_bcv || !run_file_open(kEquationsFile))
    return false;
  const int32_t length = NLFNAM(s.equations.name, st);
  if (failed(st)) return true;
  // At least one character must be left before the 4-character suffix. A name of length 10 keeps
  // its first 6 characters and gets ewk_suffix, which must also have 4 characters for the stored
  // length to hold.
  if (length <= 4) return fail_inside("E-EWK length error", st);
  fassign(s.ewk.name,
          s.equations.name.substr(0, static_cast<std::size_t>(length - 4)) + o.ewk_suffix);
  s.ewk.length = length;
  const int32_t unit = run_file_unit(kEquationsFile);
  const std::string& type = qxbas1().equations_write_type;
  // The creation information goes first, followed by the write type and blank setting, the
  // program's name, the QXWPRI output and the version.
  if (write_creation(o, unit, "eq4", type, st)) return true;
  if (write_form(unit, type, st)) return true;
  if (write_program_name(unit, "Program which created this Equations file", st)) return true;
  QXWPRI(unit, st);
  if (failed(st)) return true;
  return write_version(unit, "Equations file Version number", st);
}

// ---- The Solution file ------------------------------------------------------

bool solution_file(Opening& o, Status& st) {
  // Finds the Solution file's name, opens it, and writes its preamble. It also leaves the stem
  // length and time stamp in o, which the companion files need, so it must run before
  // companion_files.
  RunSetup& s = o.s;
  if (!s.doing_simulation) return false;
  std::string name(512, ' ');
  if (o.servant()) {
    // A servant uses the output file name it was given and reads no statement, so "<cmf>" is not
    // replaced in it.
    fassign(name, mslave().output_file);
  } else {
    bool found = false;
    if (value_word(o, "solution file =", 4, found, name, st)) return true;
    if (found) {
      if (derive_name(o, name, o.sln_suffix, st)) return true;
    } else if (o.root_found) {
      // The Command file's root has no suffix to remove, so it is used as it is. It is available
      // only when root_found is true; otherwise the user must name the file.
      fassign(name, o.root.substr(0, static_cast<std::size_t>(o.root_length)));
    } else {
      QXTOG('t', 0, R"(\n \%\% Solution file name has not been specified.)",
            R"(\n (Put a statement of the form)",
            R"(\n  "solution file = <file_name> ;"\n%s)", " in your Command file.)", " ", " ",
            0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return true;
      QXTO2(R"((Alternatively, change Command file name suffix to ".CMF".)",
            R"(\n Then Solution file will be given same name as %s.))", "Command file", "", 0, 0,
            st);
      if (failed(st)) return true;
      return fail("E-Solution file name not specified", st);
    }
  }
  if (open_new_shown(kSolutionFile, name, o.sln_suffix, s.solution.name,
                     "E-Unable to open Solution file", "Solution file is", st))
    return true;
  s.solution.length = NLFNAM(s.solution.name, st);
  if (failed(st)) return true;
  // The last 4 characters are taken as the suffix. A full name of 12 characters leaves a stem of
  // 8, to which ".slc", ".udc" or ".avc" is added.
  o.stem_length = s.solution.length - 4;

  const int32_t unit = run_file_unit(kSolutionFile);
  const std::string& type = qxbas1().solution_write_type;
  if (write_creation(o, unit, "sl4", type, st)) return true;
  // The stamp is kept in o rather than in a local, because the SLC, UDC and AVC files must carry
  // the same one as the Solution file.
  QXTDC(o.solution_stamp, st);
  if (failed(st)) return true;
  WRTMDT(unit, "unformatted", o.solution_stamp, "XXTD", "when SL4 and SLC files created", st);
  if (failed(st)) return true;
  if (write_form(unit, type, st)) return true;
  if (write_program_name(unit, "Program which created this Solution file", st)) return true;
  QXWPRI(unit, st);
  if (failed(st)) return true;
  if (write_version(unit, "Solution file Version number", st)) return true;

  // The current setting is kept in echo, turned off for the three headers about the program run,
  // and put back after them.
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (failed(st)) return true;
  QXSEHA("off", st);
  if (failed(st)) return true;
  const QXBAS1& b = qxbas1();
  // Converting one branch to string_view gives both branches of the choice a common type. An
  // unknown path is still written, as a placeholder text, so the header is present either way.
  PUTCSHA(b.exe_known ? std::string_view(b.exe_path) : "<not known>", unit, "PGNM",
          "Full path name of program which wrote this file", 128, st);
  if (failed(st)) return true;
  PUTCSHA(b.directory_known ? std::string_view(b.directory) : "<not known>", unit, "WDIR",
          "Working directory when this file was written", 128, st);
  if (failed(st)) return true;
  PUTCSHA(b.command_line, unit, "CMDL", "Command line when this file was written", 128, st);
  if (failed(st)) return true;
  QXSEHA(echo, st);
  return failed(st);
}

// ---- SLC, CVL, UDC and AVC --------------------------------------------------

bool stamp_and_form(int32_t unit, std::string_view stamp, std::string_view long_name,
                    Status& st) {
  // The stamp comes from the caller: companions of a simulation pass the Solution file's stamp,
  // while a CVL file passes its own.
  WRTMDT(unit, "unformatted", stamp, "XXTD", long_name, st);
  if (failed(st)) return true;
  return write_form(unit, qxbas1().solution_write_type, st);
}

// The name is built from the Solution file's stem and not from a statement. The creation
// information is written here, so stamp_and_form must follow later for the same file.
bool open_companion(const Opening& o, std::string_view description, std::string_view suffix,
                    CompanionFile& file, std::string_view failure, Status& st) {
  if (new_unit(description, file.unit, st)) return true;
  fassign(file.name, o.stem_with(suffix));
  bool opened = false;
  if (open_full(file.unit, file.name, "new", "unformatted", opened, st)) return true;
  if (!opened) return fail(failure, st);
  WRCREF(file.unit, o.s.program, "header", st);
  return failed(st);
}

// A servant writes into the SLC file its master made.
bool open_servant_slc(Opening& o, Status& st) {
  RunSetup& s = o.s;
  KVSLC1& slc = kvslc1();
  // The file is opened as "old" and no preamble is written, since the master has already done
  // that. Setting the open flag lets later code use the unit as if the file had been made here.
  if (new_unit("SLCUN ", slc.unit, st)) return true;
  bool opened = false;
  OPFLPN(slc.unit, sig(mslave().slc_file), "old", "header", opened, st);
  if (failed(st)) return true;
  if (!opened) return fail_inside("E-Could not open existing SlaveSLCFile", st);
  slc.open = true;
  fassign(s.slc_name, mslave().slc_file);
  return false;
}

// Which of the SLC, UDC and AVC files the Command file asks for.
bool companion_choices(Opening& o, Status& st) {
  RunSetup& s = o.s;
  if (o.command_file && s.DOSLC) {
    // Wanted starts as true, the value given to CMPYN before it looks at the "slc file" statement.
    bool wanted = true;
    CMPYN("slc file", wanted, "Will produce SLC file", "Will not produce SLC file", o.cm, st);
    if (failed(st)) return true;
    // Declining the SLC file only marks it to be discarded. DOSLC stays true, so the file is still
    // created and filled during the run.
    kvslc2().discard = !wanted;
  }
  if (!s.doing_simulation || !o.command_file) return false;
  // A request on the command line settles the matter, and the "udc file" statement is then not
  // consulted.
  if (o.w.udc) {
    if (say(R"([Will produce UDC file (command line).])", st)) return true;
    s.udc.wanted = true;
  } else {
    CMPYN("udc file", s.udc.wanted, "Will produce UDC file", "Will not produce UDC file", o.cm, st);
    if (failed(st)) return true;
  }
  CMPYN("avc file", s.avc.wanted, "Will produce AVC file", "Will not produce AVC file", o.cm, st);
  if (failed(st)) return true;
  // The AVC file needs both of the others. The test looks at DOSLC and not at the discard mark, so
  // an SLC file that will be discarded still satisfies it.
  if (!s.avc.wanted || (s.DOSLC && s.udc.wanted)) return false;
  if (say1(R"(\n \%\% Can only write AVC file if producing both %t.\n)", "SLC and UDC files", 0,
           st))
    return true;
  return fail("E-AVC/SLC/UDC problem", st);
}

// The "CVL file =" statement (not in a simulation): cvl receives its name.
bool cvl_request(Opening& o, std::string& cvl, Status& st) {
  RunSetup& s = o.s;
  if (!o.command_file) return false;
  bool found = false;
  if (value_word(o, "CVL file =", 4, found, cvl, st)) return true;
  if (!found) return false;
  s.WRCVL = true;
  // "yes" is turned into "<cmf>", which derive_name later replaces by the root: with root "run1"
  // the file becomes "run1.cvl".
  if (lower_word(cvl) == "yes") fassign(cvl, "<cmf>");
  // In a simulation the request is withdrawn after a message and not treated as an error.
  // companion_files relies on this, as it refuses to go on with both DOSLC and WRCVL set.
  if (!s.doing_simulation) return false;
  if (say1(R"(\n Ignoring request to write CVL file since %t.\n)", "are doing simulation", 0, st))
    return true;
  s.WRCVL = false;
  return false;
}

// The CVL file uses the unit and open flag of the SLC file. This works because a run makes at most
// one of the two.
bool open_cvl(Opening& o, std::string& cvl, Status& st) {
  RunSetup& s = o.s;
  KVSLC1& slc = kvslc1();
  if (say(R"(\n (Will write CVL file))", st)) return true;
  if (derive_name(o, cvl, ".cvl", st)) return true;
  bool opened = false;
  // The length is checked before the full name is put together. A name that is too long leaves
  // opened false and so ends in the same error as a failed open.
  if (name_fits(cvl, ".cvl", st)) {
    fassign(s.cvl_name, std::string(sig(cvl)) + ".cvl");
    if (!run_file_is_free("CVL file", s.cvl_name, FileUse::output, FileGroup::scratch, "KVONDF",
                          st))
      return true;
    if (open_full(slc.unit, s.cvl_name, "new", "header", opened, st)) return true;
  } else if (failed(st)) {
    return true;
  }
  if (!opened) return fail("E-Unable to open CVL file", st);
  slc.open = true;
  // A run without a simulation has no Solution file stamp, so the CVL file gets a new one. It is
  // written here, ahead of the creation information that start_companions adds.
  std::string stamp(40, ' ');
  QXTDC(stamp, st);
  if (failed(st)) return true;
  return stamp_and_form(slc.unit, stamp, "when CVL file created", st);
}

// A new SLC file, refused when it has the name of the old one read.
bool open_slc(Opening& o, Status& st) {
  RunSetup& s = o.s;
  KVSLC1& slc = kvslc1();
  fassign(s.slc_name, o.stem_with(".slc"));
  // The old SLC file is still open for reading, so creating a new one of the same name has to be
  // refused before the open is tried.
  if (kvpf1().existing_equations_and_bcv) {
    bool same = false;
    ICCHEQ(s.slc_name, s.existing_slc.name, same, st);
    if (failed(st)) return true;
    if (same) {
      QXTOG('t', 0, R"(\n \%\% You are using an old SLC file which has the same name)",
            R"(\n   as the one you are about to create. Please change \n%t)", R"(\x)",
            "          one of these names.", " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (failed(st)) return true;
      return fail("E-Old/new SLC name clash", st);
    }
  }
  // The result goes straight into slc.open, which is therefore false after a failed or refused
  // open.
  if (open_full(slc.unit, s.slc_name, "new", "unformatted", slc.open, st)) return true;
  if (!slc.open) return fail("E-Unable to open new SLC file", st);
  return false;
}

// The heads of the SLC (or CVL) file and of the UDC and AVC files.
bool start_companions(Opening& o, Status& st) {
  RunSetup& s = o.s;
  KVSLC1& slc = kvslc1();
  // This unit is either the SLC or the CVL file, whichever was opened; both get the creation
  // information and a history of kind "slc".
  WRCREF(slc.unit, s.program, "header", st);
  if (failed(st)) return true;
  KVWHS(slc.unit, "slc", s.program, kvpf1().calculations, s.steps, s.method, st);
  if (failed(st)) return true;
  // The UDC and AVC files are opened before any of the common stamps is written, so a file that
  // cannot be opened stops the run before that.
  if (s.udc.wanted &&
      open_companion(o, "UDCUN ", ".udc", s.udc, "E-Unable to open UDC file", st))
    return true;
  if (s.avc.wanted &&
      open_companion(o, "AVCUN ", ".avc", s.avc, "E-Unable to open AVC file", st))
    return true;
  // The CVL file is left out here because open_cvl has already given it its stamp and form.
  if (s.DOSLC && stamp_and_form(slc.unit, o.solution_stamp, "when SL4 and SLC files created", st))
    return true;
  if (s.udc.wanted &&
      stamp_and_form(s.udc.unit, o.solution_stamp, "when SL4 and UDC files created", st))
    return true;
  if (s.avc.wanted &&
      stamp_and_form(s.avc.unit, o.solution_stamp, "when SL4 and AVC files created", st))
    return true;
  return false;
}

// Settles which companion files are made, gets a unit for the SLC or CVL file, opens it, and then
// starts the others. In a simulation it relies on the stem and stamp that solution_file left in o.
bool companion_files(Opening& o, Status& st) {
  RunSetup& s = o.s;
  s.DOSLC = s.doing_simulation;
  // DOSLC is set before this return, so it holds for servants too. A servant makes no choices and
  // starts no UDC or AVC file here.
  if (o.servant()) return open_servant_slc(o, st);
  if (companion_choices(o, st)) return true;
  std::string cvl;
  if (cvl_request(o, cvl, st)) return true;
  if (s.DOSLC && s.WRCVL) return fail_inside("E-DOSLC/WRCVL problem", st);
  // With neither an SLC nor a CVL file to make, no unit is taken.
  if (!s.DOSLC && !s.WRCVL) return false;
  if (new_unit(s.DOSLC ? "SLCUN " : "CVLUN ", kvslc1().unit, st)) return true;
  // cvl still has to go through derive_name, which open_cvl does; open_slc needs no name because
  // it builds one from the stem.
  if (s.WRCVL ? open_cvl(o, cvl, st) : open_slc(o, st)) return true;
  return start_companions(o, st);
}

// ---- The companion headers --------------------------------------------------

bool write_companion_headers(Opening& o, Status& st) {
  RunSetup& s = o.s;
  const bool simulation = s.doing_simulation;
  const int32_t table = kvun1().axtun;
  // The copied KRFL and STFL headers and the Command file's text go to this one file: the Solution
  // file in a simulation, the CVL file otherwise.
  const int32_t target = simulation ? kvun1().slnun : kvslc1().unit;
  // The files that take XXTT, TSFN and CMFN, in order.
  std::vector<int32_t> files;
  // A simulation with an SLC and a UDC file gives three units in this order: Solution, SLC, UDC.
  // Without a simulation the list holds just the CVL file.
  if (simulation) files.push_back(kvun1().slnun);
  if (kvslc1().open) files.push_back(kvslc1().unit);
  for (const CompanionFile* file : {&s.udc, &s.avc})
    if (file->wanted && file->unit != 0) files.push_back(file->unit);

  std::string work(4, ' ');
  for (std::string_view header : {std::string_view("KRFL"), std::string_view("STFL")}) {
    // STFL is the last of the two headers, so leaving the loop skips nothing else.
    if (header == "STFL" && !simulation) break;
    bool found = false;
    PSFILS(table, header, work, found, st);
    if (failed(st)) return true;
    // A header that is not on the table file is passed over without an error, unlike the DTXT
    // stamp further down, which must be there.
    if (!found) continue;
    QXTRHD(header, table, target, st);
    if (failed(st)) return true;
  }

  bool found = false;
  std::string stamp(40, ' ');
  std::string long_name(70, ' ');
  RDTMDT(table, "unformatted", "DTXT", found, stamp, long_name, st);
  if (failed(st)) return true;
  if (!found) return fail_inside("E-Time/date stamp not found on AXT/ZXT file", st);
  // Each file gets the stamp of the table files as XXTT beside its own XXTD, which ties the
  // results to the tables they were computed from.
  for (int32_t unit : files) {
    WRTMDT(unit, "unformatted", stamp, "XXTT", "when KOVRA created MIN,AXT/ZXT files", st);
    if (failed(st)) return true;
  }

  PSFILS(table, "TSFN", work, found, st);
  if (failed(st)) return true;
  if (found) {
    TextArray names(2, 256);
    // The two names of 256 characters are read straight into the storage of names. The long name
    // found is used again for each copy, so the copies match the original header.
    GETCVC(table, "TSFN", TextArraySpan(names.entry(0), 2, 256), 2, 1, 2, 256, long_name, st);
    if (failed(st)) return true;
    for (int32_t unit : files) {
      PUTCV(unit, "TSFN", names, 2, 1, 2, 256, long_name, st);
      if (failed(st)) return true;
    }
  }

  if (!o.command_file) return false;
  int32_t unit = 0;
  if (new_unit("XCMFUN", unit, st)) return true;
  bool opened = false;
  OPFLPN(unit, sig(qxbas1().cmf_name), "old", "formatted", opened, st);
  if (failed(st)) return true;
  // If the Command file cannot be opened, its text is left out without an error; the unit is still
  // released and CMFN is still written.
  if (opened) {
    // The form of the stored text follows the Solution file's write type, also when the target is
    // a CVL file.
    const bool records = fequal(qxbas1().solution_write_type, "4b");
    bool stored = false;
    int32_t lines = 0;
    QXDT4B(records ? "tto4b" : "ttoha", unit, target, 0, "CMDF", stored, lines, st);
    if (failed(st)) return true;
    CLSEQ(unit, "keep", st);
    if (failed(st)) return true;
  }
  // Releases the unit number taken by new_unit, whether or not a file was opened on it.
  QXUNIT("end", unit, st);
  if (failed(st)) return true;
  TextArray name(1, 256);
  name.assign(0, qxbas1().cmf_name);
  for (int32_t u : files) {
    PUTCV(u, "CMFN", name, 1, 1, 1, 256, "Name of the Command file", st);
    if (failed(st)) return true;
  }
  return false;
}

// Turns the echo setting off around the companion headers and restores it afterwards, also when
// there turn out to be no headers to write.
bool companion_headers(Opening& o, Status& st) {
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (failed(st)) return true;
  QXSEHA("off", st);
  if (failed(st)) return true;
  // The call sits last in the condition, so it runs only for a run that is not a servant and has a
  // simulation or a CVL file. A true result is a failure.
  if (!o.servant() && (o.s.doing_simulation || o.s.WRCVL) && write_companion_headers(o, st))
    return true;
  QXSEHA(echo, st);
  return failed(st);
}

}  // namespace

// Runs the steps in the order they depend on each other: the two flags are reset, the Equations
// file is settled, then the Solution file supplies stem and stamp to its companions, whose units
// the last step needs. True means failure, and files opened before it stay open.
bool open_result_files(Opening& o, Status& st) {
  run_file_open(kBcvFile) = false;
  kvpf1().existing_equations_and_bcv = false;
  if (equations_file(o, st)) return true;
  if (equations_preamble(o, st)) return true;
  if (solution_file(o, st)) return true;
  if (companion_files(o, st)) return true;
  return companion_headers(o, st);
}

}  // namespace morvick::run_file_opening
