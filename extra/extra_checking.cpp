/*
 * Goes through the Command file in order, picks out the statements whose keyword marks an extra
 * statement, and runs the driver for each kind. KVPEAC resets the shared checking context, has
 * KVPEBG open the scratch files, makes one statement entry per extra statement, and ends with
 * KVPEND and a test of the post-simulation letters. A driver calls its checker, stops if QXOK or
 * NOERRX shows a refusal, and otherwise completes the model tables; kinds that need an action then
 * write it to the EXS file. A refusal leaves the status unfailed, so later statements are still
 * checked and KVPEND fails the run at the end.
 */
#include "extra/extra_checking.h"

#include <array>
#include <string>

#include "cmdfile/derived_names.h"
#include "extra/checking_context.h"
#include "extra/extra_counts.h"
#include "extra/file_subset_transfer.h"
#include "extra/lexer.h"
#include "extra/read_write_display.h"
#include "extra/semantic_errors.h"
#include "extra/set_statement_checker.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/suffixes.h"
#include "runenv/temporary_names.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The kinds of extra statements, by the keyword the store holds.
struct Kind {
  // Compared in full with the statement's text up to its first blank.
  std::string_view keyword;
  // Stored in IGTP for the statement's entry and used by check_statement to choose the driver.
  std::string_view code;
};
constexpr std::array<Kind, 7> kKinds = {{{"xfile", "fl"},
                                         {"xset", "st"},
                                         {"xsubset", "ss"},
                                         {"xwrite", "wr"},
                                         {"xdisplay", "ds"},
                                         {"xtransfer", "tr"},
                                         {"xpostsim", "ps"}}};

// Shared by the statement drivers: an end of input that the checker did not
// report as the user's error is an internal one.
bool unreported_end(bool eof, std::string_view text, std::string_view routine, Status& st) {
  // When QXOK is already false the end of input counts as reported; the result is then false and
  // the caller's own test of QXOK or NOERRX, right after, ends the driver.
  if (!eof || !extra_checking().QXOK) return false;
  fail_checking(text, routine, st);
  return true;
}

// A refusal by a driver itself: the statement and the extra statements fail.
void refuse() {
  // The two flags last for different times: begin_extra_statement sets QXOK again for the next
  // statement, while NOERRX is set only before the first one, so a single refusal is still known
  // when KVPEND runs.
  ExtraChecking& x = extra_checking();
  x.QXOK = false;
  x.NOERRX = false;
}

// Opens one scratch file named after the Command file (or a temporary name),
// once it is known to replace no file of the run.  A failure is traced as
// KVPEBG's.
bool open_scratch(int32_t unit, std::string_view codeword, std::string_view role,
                  std::string_view form, Status& st) {
  constexpr std::string_view kName = "KVPEBG";
  std::string suffix(4, ' ');
  int32_t length = 0;
  QXSUF(codeword, suffix, length, st);
  if (trace_failed(st, kName)) return false;
  // KVCMRT tells through cmf whether there is a Command file name to build on; without one the
  // file goes to a temporary stem.
  bool cmf = false;
  std::string root(512, ' ');
  int32_t root_length = 0;
  KVCMRT(cmf, root, root_length, st);
  if (trace_failed(st, kName)) return false;
  std::string name(512, ' ');
  bool opened = false;
  if (!cmf) {
    // Named after a temporary stem: made only where nothing is.
    const auto make = [&](const std::string& candidate) {
      // A name already taken is kept apart from a failure: only a file that was neither made nor
      // taken is explained, and name_try passes both facts to make_at_temporary_stem.
      bool taken = false;
      make_sequential_file(unit, sig(candidate), form, io::Making::where_nothing_is, opened,
                           taken, st);
      if (!opened && !taken && !st.failed()) explain_new_file_not_made(sig(candidate), st);
      return name_try(opened, taken);
    };
    make_at_temporary_stem({sig(suffix), role, {}, kName}, name, make, st);
    trace_failed(st, kName);
    return opened;
  }
  fassign(name, std::string(sig(root)) + std::string(sig(suffix)));
  // The test comes before the open, so a file the run uses under this name is not replaced. The
  // result can be false with the status unfailed; KVPEBG then sets the error itself.
  if (!run_file_is_free(role, name, FileUse::output, FileGroup::scratch, kName, st)) return false;
  int32_t used = 0;
  OPSEQ2(unit, sig(name), "new", form, 0, used, opened, st);
  // The name and why, which the sequential opener leaves to its caller.
  if (!st.failed() && !opened) explain_new_file_not_made(sig(name), st);
  trace_failed(st, kName);
  return opened;
}

}  // namespace

// The caller supplies the INF unit, while the EXS unit is obtained here. Both open flags are
// results: KVPEAC relies on inf_open to decide whether there is an INF file to delete after a
// failure.
void KVPEBG(int32_t& exs_unit, bool& exs_open, int32_t inf_unit, bool& inf_open, Status& st) {
  QXSEFO(false);
  std::string description = "EXSUN ";
  QXUNI2("new", exs_unit, description, st);
  if (trace_failed(st, "KVPEBG")) return;
  exs_open = open_scratch(exs_unit, "exs", "EXS scratch file", "unformatted", st);
  // A failed status is passed on as it is; a file that did not open without such a status gets its
  // own error below.
  if (st.failed() || !exs_open) {
    QXSEFO(true);
    if (st.failed()) return;
    return fail_traced("E-Unable to open EXS file", "KVPEBG", st);
  }
  inf_open = open_scratch(inf_unit, "inx", "INF scratch file", "formatted", st);
  QXSEFO(true);
  if (st.failed()) return;
  if (!inf_open) return fail_traced("E-Unable to open INF file", "KVPEBG", st);
  ExtraChecking& x = extra_checking();
  x.SEMCHK = true;
  x.NOERRX = true;
}

// The INF file serves the checking only and is deleted whatever the outcome. After that NOERRX
// decides: either the EXS file is finished for reading, or the refusals collected over all
// statements become one failed status.
void KVPEND(int32_t exs_unit, bool actions, int32_t inf_unit, bool& inf_open, Status& st) {
  CLSEQ(inf_unit, "delete", st);
  inf_open = false;
  if (trace_failed(st, "KVPEND")) return;
  if (extra_checking().NOERRX) {
    // With no action written, the EXS file gets no closing record and is not rewound.
    if (!actions) return;
    // The closing record has the same start as a blank-coded action, four blanks, followed by
    // "dn"; it must come after the last action and before the rewind.
    if (const int32_t r = io::write_record(exs_unit, {io::bytes_of("    "), io::bytes_of("dn")})) {
      QXWERR(exs_unit, r, st);
      return PERET("KVPEND");
    }
    QXREW(exs_unit, st);
    if (trace_failed(st, "KVPEND")) return;
    return;
  }
  QXTO2(R"(\n \%\% Stopping because errors have been found in\n%s)",
        R"(\x)", R"(  the "extra" KOVRA-like statements on the Command file.)", "", 0, 0, st);
  if (trace_failed(st, "KVPEND")) return;
  fail_traced(R"(E-Errors found in "extra" statements on Command file)", "KVPEND", st);
}

// Reads one token per state: for "(begin);" state 1 takes "(", state 2 the word, state 3 ")" and
// state 4 ";". The first token that does not fit ends the reading with the message for that state,
// kExpected[state - 1].
void KRSPS(bool& eof, Status& st) {
  eof = false;
  ExtraChecking& x = extra_checking();
  LexedToken t;
  static constexpr std::array<std::string_view, 4> kExpected = {
      R"( Expected '('.)", R"( Expected "BEGIN" or "END".)", R"( Expected ')'.)",
      R"( Expected '%s'.)"};
  for (int32_t state = 1; state <= 4; ++state) {
    const std::string_view token = next_token(0, t, st);
    if (trace_failed(st, "KRSPS")) return;
    const char cls = t.cls;
    bool fits = false;
    if (state == 1) fits = cls == 'o' && token == "(";
    if (state == 3) fits = cls == 'o' && token == ")";
    if (state == 4) fits = cls == 'o' && token == ";";
    if (state == 2 && cls == 'n') {
      bool begin = false;
      bool end = false;
      ICCHEQ(token, "BEGIN", begin, st);
      if (trace_failed(st, "KRSPS")) return;
      ICCHEQ(token, "END", end, st);
      if (trace_failed(st, "KRSPS")) return;
      // The new letter serves the statements that follow; this statement's own entry and
      // STMPOSTSIM were given the earlier letter before the driver ran.
      if (begin) x.CURPOSTSIM = 'y';
      if (end) x.CURPOSTSIM = 'n';
      fits = begin || end;
    }
    if (fits) continue;
    if (cls == 'f') eof = true;
    // For a token of class 'e' the report of the position is left out and only the expected text
    // is shown.
    if (cls != 'e') {
      error_at(false, t.position, st);
      if (trace_failed(st, "KRSPS")) return;
    }
    explain(kExpected[static_cast<std::size_t>(state - 1)], "", ";", 0, st);
    if (trace_failed(st, "KRSPS")) return;
    return;
  }
}

// The unit and the action flag go unused: a file statement only fills tables, so on its own it
// gives the EXS file no action.
void KVPEFL(int32_t, bool&, Status& st) {
  bool eof = false;
  KRSFL(eof, st);
  if (trace_failed(st, "KVPEFL")) return;
  if (unreported_end(eof, "E-EOF error", "KVPEFL", st)) return;
  ExtraChecking& x = extra_checking();
  if (!x.QXOK) return;
  // The file just checked is number x.NUMFL. Its FLUDST letter 'n' matters later: KVPETR refuses a
  // transfer to the updated version of a file unless this letter is 'y'.
  ZXINC5& z = zxinc5();
  z.FLSM[at(x.NUMFL)] = 1;
  z.FLUDST[at(x.NUMFL)] = 'n';
}

// Works in a fixed order: check the statement, test the coefficients it uses, copy the results
// into the set's entry, list the coefficients, then write the set's action and those of its new
// subsets. The later steps read what the earlier ones stored.
void KVPEST(int32_t exs_unit, bool& actions, Status& st) {
  ExtraChecking& x = extra_checking();
  ZXINC5& z = zxinc5();
  // KVPEAC has just raised NUMIG for this statement, so this is its own entry; entries the checker
  // adds come after it, and the loops from own to NUMIG cover them all.
  const int32_t own = z.NUMIG;
  const int32_t subsets_before = z.NUMSS;
  bool eof = false;
  CheckedSet set;
  KRSST(eof, set, st);
  if (trace_failed(st, "KVPEST")) return;
  if (unreported_end(eof, "E-EOF error", "KVPEST", st)) return;
  if (!x.QXOK) return;
  const ZXINC1& c = zxinc1();
  // Numbers of 0 or less mean no coefficient. The loop goes on after a refusal, so one statement
  // can report several coefficients: 'n' (no values) refuses it, 's' (some values) only warns, 'a'
  // passes.
  for (int32_t cs : set.coefficients) {
    if (cs <= 0) continue;
    const char assigned = c.CSAS[at(cs)];
    if (assigned == 'a') continue;
    if (assigned != 'n' && assigned != 's') return fail_checking("E-Unexpected CSAS", "KVPEST", st);
    explain2(R"(\n Coefficient '%t' used in "extra" statement)", R"( to define set '%t'.)",
             sig(c.CSNAM[at(cs)]), sig(z.STNM[at(z.NUMST)]), st);
    if (trace_failed(st, "KVPEST")) return;
    if (assigned == 'n') {
      explain(R"(\%\% Semantic problem. No values have been %s)", "",
              "assigned to this coefficient.", 0, st);
      if (trace_failed(st, "KVPEST")) return;
      refuse();
    } else {
      explain(R"(\%\%WARNING Only some values have been %s)", "", "assigned to this coefficient.",
              0, st);
      if (trace_failed(st, "KVPEST")) return;
      QXWRN("in", 1);
      st.set(R"(W-Only some values assigned to coefficient in "extra" set statement)");
    }
  }
  if (!x.QXOK) return;
  const int32_t s = z.NUMST;
  // Stored only once the coefficients have passed, and before the actions below, since
  // subset_action reads these fields back through the number of the smaller set.
  z.STISCN[at(s)] = set.STISCN;
  z.STIECN[at(s)] = set.STIECN;
  z.STISIN[at(s)] = set.STISIN;
  z.STIEIN[at(s)] = set.STIEIN;
  z.STISTM.assign(at(s), set.STISTM);
  z.STELHD.assign(at(s), set.STELHD);
  z.STELFN[at(s)] = set.STELFN;
  for (int32_t ig = own; ig <= z.NUMIG; ++ig) z.NCSRIG[at(ig)] = 0;
  // Appends a coefficient to CSRIG, one list shared by all entries, and counts it for this entry
  // in NCSRIG. With csrig_used at 10, a set of type 'i' with coefficients 4 and 7 puts them at 11
  // and 12 and its count becomes 2. Room is tested before anything is changed.
  const auto list = [&](int32_t cs, Status& status) {
    if (cs <= 0) return;
    INCPAR(x.csrig_used + 1, z.DCSRIG, "DCSRIG", status);
    if (status.failed()) return;
    ++x.csrig_used;
    z.CSRIG[at(x.csrig_used)] = cs;
    ++z.NCSRIG[at(own)];
  };
  // The slots depend on the type: an 'n' set lists slot 0, the coefficient that may give its size,
  // an 'i' set slots 1 and 2. Empty slots are passed over by the lambda.
  const char type = z.STTP[at(s)];
  if (type == 'n') {
    list(set.coefficients[0], st);
  } else if (type == 'i') {
    list(set.coefficients[1], st);
    if (!st.failed()) list(set.coefficients[2], st);
  } else {
    return fail_checking("E-Unexpected STTP", "KVPEST", st);
  }
  if (trace_failed(st, "KVPEST")) return;
  for (int32_t ig = own; ig <= z.NUMIG; ++ig) z.IGPOSTSIM[at(ig)] = x.CURPOSTSIM;
  // Only a size given by a coefficient has a size coefficient.
  const int32_t SZCN = set.SZST == 'c' ? set.coefficients[0] : 0;
  // The set's action goes out before those of the subsets, which may refer to it.
  KRCDST(exs_unit, s, x.CURPOSTSIM, set.SZST, SZCN, st);
  if (trace_failed(st, "KVPEST")) return;
  const auto subset_action = [&](int32_t ss, Status& status) {
    const int32_t own_set = z.SSLTSN[at(ss)];
    KRCDSS(exs_unit, ss, x.CURPOSTSIM, set.SSIMPL, z.STISCN[at(own_set)], z.STIECN[at(own_set)],
           z.STIEIN[at(own_set)], status);
  };
  // Subsets entered by this statement. Form 'r' must have added some, so none is an internal
  // error; form '=' may add none. Form 'e' writes an action for each: with 5 before and 8 now,
  // numbers 6, 7 and 8.
  const int32_t added = z.NUMSS - subsets_before;
  if (set.STFORM == '=' || set.STFORM == 'r') {
    if (added > 0) {
      if (z.NUMSS >= 2) subset_action(z.NUMSS - 1, st);
      if (trace_failed(st, "KVPEST")) return;
      subset_action(z.NUMSS, st);
      if (trace_failed(st, "KVPEST")) return;
    } else if (set.STFORM == 'r') {
      return fail_checking("E-Expect new subsets", "KVPEST", st);
    }
  } else if (set.STFORM == 'e') {
    for (int32_t ss = subsets_before + 1; ss <= z.NUMSS; ++ss) {
      subset_action(ss, st);
      if (trace_failed(st, "KVPEST")) return;
    }
  }
  // Set only here, after the records are written, because KVPEND closes and rewinds the EXS file
  // on the strength of this flag.
  actions = true;
}

// The checker enters the subset as the last one, number NUMSS, and leaves the source of its
// elements to be stored here. The action also needs the STISCN, STIECN and STIEIN values of the
// smaller set, reached through SSLTSN.
void KVPESS(int32_t exs_unit, bool& actions, Status& st) {
  bool eof = false;
  char kind = 'e';
  int32_t enfn = 0;
  std::string enhd(4, ' ');
  KRSSS(eof, kind, enfn, enhd, st);
  if (trace_failed(st, "KVPESS")) return;
  if (unreported_end(eof, "E-EOF error", "KVPESS", st)) return;
  if (!extra_checking().QXOK) return;
  ZXINC5& z = zxinc5();
  const int32_t ss = z.NUMSS;
  z.SSENFN[at(ss)] = enfn;
  z.SSENHD.assign(at(ss), enhd);
  const int32_t own_set = z.SSLTSN[at(ss)];
  KRCDSS(exs_unit, ss, extra_checking().CURPOSTSIM, kind, z.STISCN[at(own_set)],
         z.STIECN[at(own_set)], z.STIEIN[at(own_set)], st);
  if (trace_failed(st, "KVPESS")) return;
  actions = true;
}

// Besides its own action, a write or display may need actions for sets and subsets that its quoted
// element names brought in. These are written first, in the order of their entries, and the
// statement's own action last.
void KVPE3T(int32_t exs_unit, std::string_view caller, std::string_view kind, bool EXTRAS,
            bool& actions, Status& st) {
  if (caller != "kv" && caller != "zx") return fail_checking("E-unexpected caller", "KVPE3T", st);
  if (kind != "wr" && kind != "ds") return fail_checking("E-Unexpected IGTYPE", "KVPE3T", st);
  if (!EXTRAS) return fail_checking("E-Expect EXTRAS true", "KVPE3T", st);
  ZXINC5& z = zxinc5();
  ExtraChecking& x = extra_checking();
  if (kind == "wr") {
    INCPAR(z.NUMWR + 1, z.MMNWR, "MMNWR", st);
    if (trace_failed(st, "KVPE3T")) return;
  }
  const int32_t own = z.NUMIG;
  // Counts as they stand before the checker runs; the loop over the implied entries raises them
  // one at a time, so the first "st" entry belongs to set NUMST + 1, counted from here.
  int32_t next_set = z.NUMST;
  int32_t next_subset = z.NUMSS;
  bool eof = false;
  CheckedWrite write;
  // Token records belong to one statement, so the count starts again from zero.
  x.NREC = 0;
  KRSRWD(kind, eof, write, st);
  if (trace_failed(st, "KVPE3T")) return;
  if (unreported_end(eof, "E-EOF encountered", "KVPE3T", st)) return;
  // This tests NOERRX, not QXOK: once an extra statement has been refused, later writes and
  // displays are still checked for errors but give no tables or actions, as KVPEND will stop the
  // run.
  if (!x.NOERRX) return;
  if (kind == "wr") {
    const int32_t w = z.NUMWR;
    z.WRFLN[at(w)] = write.file;
    z.WRHD.assign(at(w), write.header);
    z.WRVLTP[at(w)] = write.value_type;
  }
  // The statement's own entry moves behind the entries of the sets and
  // subsets it implied, so that a pass that runs the statement has met
  // their actions before it.
  const std::string code(z.IGTP[at(own)]);
  // For example, with own 40 and the codes "wr", "st", "ss" at 40 to 42, the shift leaves "st",
  // "ss", "wr", and the statement's entry becomes 42. The code had to be saved first, since the
  // first step overwrites it.
  for (int32_t ig = own; ig < z.NUMIG; ++ig) {
    z.IGTP.assign(at(ig), z.IGTP[at(ig + 1)]);
    z.NCSRIG[at(ig)] = 0;
  }
  const int32_t entry = z.NUMIG;
  z.IGTP.assign(at(entry), code);
  // The single coefficient written or displayed is listed under the moved entry; the implied
  // entries keep a count of 0.
  INCPAR(x.csrig_used + 1, z.DCSRIG, "DCSRIG", st);
  if (trace_failed(st, "KVPE3T")) return;
  ++x.csrig_used;
  z.NCSRIG[at(entry)] = 1;
  z.CSRIG[at(x.csrig_used)] = write.coefficient;
  // A 'y' from the checker makes the statement post-simulation even outside a block; otherwise the
  // letter of the block holds. The implied sets and subsets take the same letter.
  const char letter = write.postsim == 'y' ? 'y' : x.CURPOSTSIM;
  for (int32_t ig = own; ig <= z.NUMIG; ++ig) z.IGPOSTSIM[at(ig)] = letter;
  for (int32_t ig = own; ig < entry; ++ig) {
    const std::string_view implied = z.IGTP[at(ig)];
    if (implied == "st") {
      ++next_set;
      KRCDST(exs_unit, next_set, st);
      if (trace_failed(st, "KVPE3T")) return;
      z.STPOSTSIM[at(next_set)] = letter;
    } else if (implied == "ss") {
      ++next_subset;
      const int32_t own_set = z.SSLTSN[at(next_subset)];
      KRCDSS(exs_unit, next_subset, letter, 'e', z.STISCN[at(own_set)], z.STIECN[at(own_set)],
             z.STIEIN[at(own_set)], st);
      if (trace_failed(st, "KVPE3T")) return;
      z.SSPOSTSIM[at(next_subset)] = letter;
    } else {
      return fail_checking("E - Unexpected IGTP", "KVPE3T", st);
    }
  }
  x.NSSBFI = z.NUMSS;
  // If entries were implied, the subsets met in the loop must account for all the new ones; a
  // difference means that a subset was entered without its "ss" entry.
  if (entry > own && next_subset != z.NUMSS)
    return fail_checking("E-expect NUMSS=KSS here", "KVPE3T", st);
  KRCD3T(exs_unit, entry, kind, write, letter, st);
  if (trace_failed(st, "KVPE3T")) return;
  actions = true;
}

void KVPETR(int32_t exs_unit, bool& actions, Status& st) {
  bool eof = false;
  int32_t trno = 0;
  KRSTR(eof, trno, st);
  if (trace_failed(st, "KVPETR")) return;
  if (unreported_end(eof, "E-EOF error", "KVPETR", st)) return;
  if (!extra_checking().QXOK) return;
  ZXINC5& z = zxinc5();
  // A negative second file number stands for the updated version of that file: from 3 to -3 is a
  // transfer from file 3 to its own updated version, which makes sense only if something on file 3
  // is updated.
  const int32_t from = z.TRFLN1[at(trno)];
  if (z.TRFLN2[at(trno)] == -from && z.FLUDST[at(from)] != 'y') {
    explain2(R"(\%\% Semantic problem. Nothing on file '%t' is being)",
             R"(\n   updated, so updated version of this file is %s.)", sig(z.FLLNAM[at(from)]),
             " ", st);
    if (trace_failed(st, "KVPETR")) return;
    explain(R"(\n  Hence transferring to updated version is not allowed.)", "", "", 0, st);
    if (trace_failed(st, "KVPETR")) return;
    // No status is set, so checking goes on with the next statement.
    refuse();
    return;
  }
  KRCDTR(exs_unit, trno, st);
  if (trace_failed(st, "KVPETR")) return;
  actions = true;
}

namespace {

// The letter checks after the last extra statement: every set and subset's
// post-simulation letter is "y" or "n".
void check_postsim_letters(Status& st) {
  // Goes through both tables to the end and reports each bad letter before failing once, so that
  // one run shows them all.
  const ZXINC5& z = zxinc5();
  bool bad = false;
  for (int32_t s = 1; s <= z.NUMST; ++s) {
    const char v = z.STPOSTSIM[at(s)];
    if (v == 'y' || v == 'n') continue;
    bad = true;
    const char shown[1] = {v};
    QXTOG('t', 0, R"( \n \%\% STPOSTSIM(%i)="%t" - bad value - STNAM here is "%t")", R"(\x)",
          R"(\x)", std::string_view(shown, 1), sig(z.STNM[at(s)]), "", s, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "KVPEAC")) return;
  }
  for (int32_t ss = 1; ss <= z.NUMSS; ++ss) {
    const char v = z.SSPOSTSIM[at(ss)];
    if (v == 'y' || v == 'n') continue;
    bad = true;
    const char shown[1] = {v};
    QXTOG('t', 0, R"( \n \%\% SSPOSTSIM(%i)="%t" - bad value)", R"(\x)", R"(\x)",
          std::string_view(shown, 1), "", "", ss, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "KVPEAC")) return;
    // The set numbers of a bad entry may be wrong too; one outside 1..NUMST is shown as "?"
    // instead of being used as an index.
    const auto name = [&](int32_t set) {
      return set >= 1 && set <= z.NUMST ? sig(z.STNM[at(set)]) : std::string_view("?");
    };
    QXTOG('t', 0, R"( STNAM(LITSN)="%t" and STNAM(BIGSN)="%t" here)", R"(\x)", R"(\x)",
          name(z.SSLTSN[at(ss)]), name(z.SSBGSN[at(ss)]), "", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "KVPEAC")) return;
  }
  if (bad) fail_internal("E-Bad ST/SSPOSTSIM - see earlier messages", "KVPEAC", st);
}

// One extra statement of kind `code`: its driver, with the post-simulation
// letter of the statement and of the sets and subsets it enters.
void check_statement(std::string_view code, int32_t exs_unit, bool EXTRAS, bool& actions,
                     Status& st) {
  // The entry's code and letter are filled in before the driver runs; KVPE3T reads the code back
  // when it moves the entry. Room for a new file, set or subset is tested here with INCPAR, ahead
  // of the checker that enters it.
  ExtraChecking& x = extra_checking();
  ZXINC5& z = zxinc5();
  const int32_t own = z.NUMIG;
  z.IGTP.assign(at(own), code);
  z.IGPOSTSIM[at(own)] = x.CURPOSTSIM;
  if (code == "fl") {
    INCPAR(x.NUMFL + 1, z.MMNFL, "MMNFL", st);
    if (st.failed()) return;
    KVPEFL(exs_unit, actions, st);
    if (st.failed()) return;
    // Kinds without coefficients need an explicit count of 0, as the counts divide the shared
    // CSRIG list among the entries.
    z.NCSRIG[at(own)] = 0;
  } else if (code == "st") {
    INCPAR(z.NUMST + 1, z.MMNST, "MMNST", st);
    if (st.failed()) return;
    const int32_t sets_before = z.NUMST;
    KVPEST(exs_unit, actions, st);
    if (st.failed()) return;
    // Only a set the statement entered takes the letter.
    if (z.NUMST > sets_before) z.STPOSTSIM[at(z.NUMST)] = x.CURPOSTSIM;
    // NSSBFI was taken when the statement began, so this covers just the subsets it entered, and
    // none if there were none.
    for (int32_t ss = x.NSSBFI + 1; ss <= z.NUMSS; ++ss) z.SSPOSTSIM[at(ss)] = x.CURPOSTSIM;
  } else if (code == "ss") {
    INCPAR(z.NUMSS + 1, z.MMNSS, "MMNSS", st);
    if (st.failed()) return;
    const int32_t subsets_before = z.NUMSS;
    KVPESS(exs_unit, actions, st);
    if (st.failed()) return;
    z.NCSRIG[at(own)] = 0;
    if (z.NUMSS > subsets_before) z.SSPOSTSIM[at(z.NUMSS)] = x.CURPOSTSIM;
  } else if (code == "wr" || code == "ds") {
    // No count or letter is set afterwards: KVPE3T does both itself, for the statement's entry and
    // the implied ones.
    KVPE3T(exs_unit, "zx", code, EXTRAS, actions, st);
  } else if (code == "tr") {
    KVPETR(exs_unit, actions, st);
    if (st.failed()) return;
    z.NCSRIG[at(own)] = 0;
  } else {
    bool eof = false;
    KRSPS(eof, st);
    if (st.failed()) return;
    z.NCSRIG[at(own)] = 0;
  }
}

}  // namespace

// Prepares the context for one statement; it must run before the driver, as the lexer, the
// checkers and the error reports take their position and flags from there. The statement number
// and the store positions count from 1, hence the - 1 in each index.
void begin_extra_statement(int64_t number) {
  ExtraChecking& x = extra_checking();
  const QXCM& cm = qxcm();
  const int64_t s = cm.CMST[static_cast<std::size_t>(number - 1)];
  const int64_t e = cm.CMEN[static_cast<std::size_t>(number - 1)];
  // Finds the first blank. For "xwrite" starting at 101 that is 107; RDCPOS is the last character
  // handed out, so reading goes on at 108. Without a blank the result is e + 1, past the
  // statement.
  int64_t after = s;
  while (after <= e && cm.CMCH[static_cast<std::size_t>(after - 1)] != ' ') ++after;
  x.statement = CheckedStatement{0, number, e};
  x.read = ReadPosition{};
  x.read.RDCPOS = after;  // the blank after the keyword
  x.NSSBFI = zxinc5().NUMSS;
  x.QXOK = true;
  x.STMPOSTSIM = x.CURPOSTSIM;
}

// The counts of files and of CSRIG entries are copied into the context at the start and back
// through `leave`, so the caller gets them after a failure as well.
void KVPEAC(int32_t& exs_unit, bool& exs_open, bool& actions, bool allowed, int32_t& NUMFL,
            int32_t displays, QXCM& cm, bool EXTRAS, int32_t& csrig_used, int32_t el2_unit,
            Status& st) {
  QXTO1(R"(\n [Starting to check "extra" statements %t.]\n)", "on the Command file", 0, st);
  if (trace_failed(st, "KVPEAC")) return;
  ExtraChecking& x = extra_checking();
  // The whole record is replaced, so nothing from an earlier check remains; the fields set below
  // must therefore come after this line.
  x = ExtraChecking{};
  std::string description = "INFUN ";
  int32_t inf_unit = 0;
  QXUNI2("new", inf_unit, description, st);
  if (trace_failed(st, "KVPEAC")) return;
  x.inf_unit = inf_unit;
  x.ELTUN = el2_unit;
  x.token_unit = 0;
  // The index names of the run's extra statements: at most one per
  // quantifier, seven quantifiers a statement.
  int32_t nexfl = 0, nexst = 0, nexss = 0, nexwr = 0, nexds = 0, nexig = 0, nextr = 0;
  KVCEXS(true, cm, nexfl, nexst, nexss, nexwr, nexds, nexig, nextr, {}, st);
  if (trace_failed(st, "KVPEAC")) return;
  // Three writes and two displays give room for 7 * 5 = 35 names. The product is taken in 64 bits,
  // and the table gets at least one row even when there are no such statements.
  const int64_t names = 7 * (static_cast<int64_t>(nexwr) + nexds);
  x.index_names.reset(static_cast<std::size_t>(std::max<int64_t>(names, 1)), 12);
  x.index_name_count = 0;
  x.SEMCHK = true;
  x.NOERRX = true;
  x.set_parser_switch = false;
  x.CURPOSTSIM = 'n';
  x.STMPOSTSIM = 'n';
  x.NUMFL = NUMFL;
  x.displays = displays;
  x.csrig_used = csrig_used;
  bool inf_open = false;
  // Every way out: the counts back to the caller; on failure the INF file
  // goes.
  const auto leave = [&](Status& status) {
    NUMFL = x.NUMFL;
    csrig_used = x.csrig_used;
    if (!status.failed()) return;
    PERET("KVPEAC");
    if (inf_open) {
      // The deletion has a status of its own, so that a failure in it cannot replace the error
      // being reported.
      Status quiet;
      CLSEQ(inf_unit, "delete", quiet);
      inf_open = false;
    }
  };
  KVPEBG(exs_unit, exs_open, inf_unit, inf_open, st);
  if (st.failed()) return leave(st);
  ZXINC5& z = zxinc5();
  const int64_t n = std::min<int64_t>(cm.NCM, static_cast<int64_t>(cm.CMST.size()));
  for (int64_t k = 1; k <= n; ++k) {
    const int64_t s = cm.CMST[static_cast<std::size_t>(k - 1)];
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k - 1)];
    // Entries whose bounds are empty, reversed or beyond the store are passed over before the text
    // view is made from them.
    if (s < 1 || e < s || e > static_cast<int64_t>(cm.CMCH.size())) continue;
    const std::string_view text(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
    // Without a blank, find gives npos and the minimum makes the whole statement the keyword.
    const std::string_view keyword = text.substr(0, std::min(text.find(' '), text.size()));
    const Kind* kind = nullptr;
    for (const Kind& candidate : kKinds)
      if (candidate.keyword == keyword) kind = &candidate;
    if (kind == nullptr) continue;
    // Tested only when an extra statement is met, so a Command file without one passes even where
    // they are not allowed.
    if (!allowed) {
      QXTO(R"(\n Cannot have "extra" statements here.)", st);
      if (st.failed()) return leave(st);
      QXTO1(R"(\n (These can only be allowed if you rerun KOVRA\n%s)",
            "  without selecting option NXS at the Code stage.)", 0, st);
      if (st.failed()) return leave(st);
      fail_traced("E-Extra statements not allowed", "KVPEAC", st);
      return leave(st);
    }
    INCPAR(z.NUMIG + 1, z.MMNIG, "MMNIG", st);
    if (st.failed()) return leave(st);
    ++z.NUMIG;
    begin_extra_statement(k);
    check_statement(kind->code, exs_unit, EXTRAS, actions, st);
    // Only a failed status ends the loop; a refused statement lets the next one be checked.
    if (st.failed()) return leave(st);
  }
  // Comes before the letter test, so errors in the statements are reported as such and the
  // internal test runs only when none was refused.
  KVPEND(exs_unit, actions, inf_unit, inf_open, st);
  if (st.failed()) return leave(st);
  check_postsim_letters(st);
  if (st.failed()) return leave(st);
  QXTO1(R"(\n [Finished checking "extra" statements %t.]\n)", "on the Command file", 0, st);
  leave(st);
}

}  // namespace morvick
