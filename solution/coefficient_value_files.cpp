// KVWACV: the tables and the coefficient values on the SLC, CVL, UDC,
// temporary UDC and AVC files, and the header names all of them share.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "solution/coefficient_files.h"
#include "solution/run_files.h"
#include "statements/value_writers.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/stores.h"

namespace morvick {

// Builds a header of exactly four characters: one lead character for the thousands of c and three
// digits for the rest. Plain, 1234 gives "1234". It returns false, with header untouched, for a
// number it cannot code: negative, above 9999 when plain, or 25000 and up when lettered.
bool coefficient_header(int32_t c, bool lettered, std::string& header) {
  if (c < 0) return false;
  char text[5];
  if (!lettered) {
    if (c > 9999) return false;
    text[0] = static_cast<char>('0' + c / 1000);
  } else {
    const int32_t q = c / 1000;
    if (q <= 6) {
      // Code 85 is 'U', so c = 5 becomes "U005" and 2345 becomes "W345".
      text[0] = static_cast<char>(85 + q);
    } else if (q <= 23) {
      // Here 58 + 7 is 65, the code of 'A', so 7001 becomes "A001" and 23999 becomes "Q999".
      text[0] = static_cast<char>(58 + q);
    } else if (q == 24) {
      // Thousand 24 takes a letter that neither range above yields, which keeps the headers
      // distinct.
      text[0] = 'T';
    } else {
      return false;
    }
  }
  const int32_t r = c % 1000;
  text[1] = static_cast<char>('0' + r / 100);
  // With r = 345, r / 10 is 34 and the remainder by 10 leaves the middle digit 4.
  text[2] = static_cast<char>('0' + r / 10 % 10);
  text[3] = static_cast<char>('0' + r % 10);
  header.assign(text, 4);
  return true;
}

namespace {

constexpr std::string_view kValueFileName = "KVWACV";
constexpr int32_t kVersion = 6;

// The pieces of one call worked out before anything is written.
struct Target {
  int32_t unit = 0;
  // At most one of slc, cvl and temporary is true; all three stay false for the actions udc, top
  // and avc.
  bool slc = false;        // the SLC file (not the CVL file)
  bool cvl = false;        // the CVL file
  bool temporary = false;  // a temporary UDC file
  // The number of coefficients to go through, set by KVWACV after choose_file has filled the other
  // fields.
  int32_t NCS = 0;
};

// Characters as a text array of strings of 1.
TextArrayView letters(const std::vector<char>& v) { return {v.data(), v.size(), 1}; }

// Writes the first n values under header. False means that st already holds the error, so the
// group writers can chain calls with && and stop at the first failure.
bool put_integers(int32_t unit, std::string_view header, std::span<const int32_t> values,
                  int32_t n, std::string_view long_name, Status& st) {
  // The counts are kept apart from the tables they describe; one larger than its table must end
  // here, before anything is read past the table's end.
  if (n > static_cast<int32_t>(values.size())) {
    fail_internal("E-Table shorter than its count", kValueFileName, st);
    return false;
  }
  PUTIV(unit, header, values, static_cast<int32_t>(values.size()), 1, n, 1, long_name, st);
  return !trace_failed(st, kValueFileName);
}

// The counterpart of put_integers for strings, with the same contract; length is the width of each
// string as written.
bool put_strings(int32_t unit, std::string_view header, TextArrayView strings, int32_t n,
                 int32_t length, std::string_view long_name, Status& st) {
  if (n > static_cast<int32_t>(strings.size())) {
    fail_internal("E-Table shorter than its count", kValueFileName, st);
    return false;
  }
  PUTCV(unit, header, strings, static_cast<int32_t>(strings.size()), 1, n, length, long_name, st);
  return !trace_failed(st, kValueFileName);
}

// The number of element names written: the end of the last known set.
int32_t element_count() {
  const ZXINC5& s = zxinc5();
  int64_t nel = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(s.NUMST); ++i) {
    if (s.STELST[i] != 'k') continue;
    // ELAD is a 1-based start, so a set at 11 with 5 elements ends at 15. An empty set at 11 gives
    // 10 and cannot raise the end past its own start. Taking the maximum means the sets need not
    // be in order of position, and the 64-bit sum cannot overflow.
    nel = std::max<int64_t>(nel, int64_t{s.ELAD[i]} + std::max(s.SSZ[i], 0) - 1);
  }
  return sat32(nel);
}

bool write_version(int32_t unit, Status& st) {
  // put_integers takes a span, so the single number is wrapped in an array of one.
  const std::array<int32_t, 1> version{kVersion};
  return put_integers(unit, "VRNO", version, 1, "SLC version number", st);
}

bool write_set_group(int32_t unit, Status& st) {
  const ZXINC5& s = zxinc5();
  const ZXINC3& e = zxinc3();
  const ZXINC6& m = zxinc6();
  const int32_t nst = s.NUMST;
  const int32_t nss = s.NUMSS;
  const int32_t nel = element_count();
  // The map entries reserved so far are those in use.
  const int32_t nmap = kvtpsi().NSSMP;
  // The chain fixes the order of the headers on the file and stops at the first that fails. SSMPST
  // gets one entry more than the other subset tables: with 4 subsets, 5 values are written.
  return put_integers(unit, "SZUB", s.SZUB, nst, "SZUB", st) &&
         put_integers(unit, "SSZ ", s.SSZ, nst, "SSZ - set sizes", st) &&
         put_integers(unit, "SIST", s.STIST, nst, "STIST - intertemporal set start positions",
                      st) &&
         put_strings(unit, "STNM", s.STNM, nst, 12, "STNM - set names", st) &&
         put_strings(unit, "STTP", letters(s.STTP), nst, 1,
                     "STTP - set types: i (intertemporal) or n (non-intertemporal)", st) &&
         put_strings(unit, "STIM", s.STISTM, nst, 6, "STISTM - intertemporal set element stems",
                     st) &&
         put_strings(unit, "ELST", letters(s.STELST), nst, 1, "STELST", st) &&
         put_strings(unit, "STLB", s.STLB, nst, 80, "STLB", st) &&
         put_integers(unit, "ELAD", s.ELAD, nst, "ELAD", st) &&
         put_strings(unit, "STEL", e.STEL, nel, 12, "STEL", st) &&
         put_integers(unit, "SSMP", m.SSMP, nmap, "SSMAP", st) &&
         put_integers(unit, "SSIO", s.SSIOS, nss, "SSIOS", st) &&
         put_integers(unit, "SSMS", s.SSMPST, nss + 1, "SSMPST", st) &&
         put_integers(unit, "SSLS", s.SSLTSN, nss, "SSLTSN", st) &&
         put_integers(unit, "SSBS", s.SSBGSN, nss, "SSBGSN", st) &&
         put_strings(unit, "STPS", letters(s.STPOSTSIM), nst, 1, "STPOSTSIM", st) &&
         put_strings(unit, "SSPS", letters(s.SSPOSTSIM), nss, 1, "SSPOSTSIM", st);
}

// Needs 0 <= ncs <= NUMCS, which KVWACV checks beforehand: the loop below indexes CSNIND up to ncs
// without a check of its own.
bool write_coefficient_group(int32_t unit, int32_t ncs, Status& st) {
  const ZXINC1& z = zxinc1();
  const ZXINC5& s = zxinc5();
  int64_t arguments = 0;
  for (std::size_t c = 0; c < static_cast<std::size_t>(ncs); ++c) {
    // CSSTN holds the argument sets of all coefficients one after another, so the sum of the
    // argument counts is the length in use: counts 2, 0 and 3 give 5 entries.
    arguments += std::max(z.CSNIND[c], 0);
  }
  const std::array<int32_t, 1> count{ncs};
  // Most coefficient tables are cut at ncs, but CSCALC is written for all NUMCS coefficients. LCNH
  // records ncs itself, so the file tells how far the other tables go.
  return put_strings(unit, "RDTX", letters(z.RDTXOR), z.NUMRD, 1, "RDTXOR", st) &&
         put_strings(unit, "RDLN", z.RDLNM, z.NUMRD, 70, "RDLNM", st) &&
         put_integers(unit, "LCNH", count, 1, "Last coefficient number which may be here", st) &&
         put_strings(unit, "CSNM", z.CSNAM, ncs, 12, "CSNAM", st) &&
         put_integers(unit, "CSNI", z.CSNIND, ncs, "CSNIND", st) &&
         put_integers(unit, "CSSN", z.CSSTN,
                      sat32(arguments), "CSSTN", st) &&
         put_strings(unit, "CSLB", z.CSLB, ncs, 80, "CSLB", st) &&
         put_strings(unit, "CSTP", letters(z.CSTP), ncs, 1, "CSTP", st) &&
         put_integers(unit, "CSMD", z.CSMPDM, ncs, "CSMPDM", st) &&
         put_integers(unit, "CSMC", z.CSMPCD, ncs, "CSMPCD", st) &&
         put_strings(unit, "CSPS", letters(z.CSPOSTSIM), ncs, 1, "CSPOSTSIM", st) &&
         put_strings(unit, "IGPS", letters(s.IGPOSTSIM), s.NUMIG, 1, "IGPOSTSIM", st) &&
         put_strings(unit, "CSCL", letters(z.CSCALC), z.NUMCS, 1, "CSCALC", st);
}

// The long name of coefficient c's header: the first part without
// trailing blanks, one blank and the label, cut at 70.
std::string long_name_of(std::size_t c, bool updated) {
  const ZXINC1& z = zxinc1();
  std::string first;
  // The updated mark takes precedence over the post-simulation one, so a name never carries both.
  if (updated) {
    first = "[Updated] " + std::string(z.CSNAM[c]);
  } else if (z.CSPOSTSIM[c] == 'y') {
    // The name is trimmed first, otherwise its padding would stand between it and the mark.
    first = std::string(sig(z.CSNAM[c])) + " [Postsim]";
  } else {
    first = std::string(z.CSNAM[c]);
  }
  std::string name(sig(first));
  name += ' ';
  name += z.CSLB[c];
  // Pads a short name as well as cutting a long one. "[Updated] " with a full 12-character name
  // and the blank takes 23 characters, which leaves 47 for the label.
  name.resize(70, ' ');
  return name;
}

// The values of every coefficient that goes to this file.
bool write_values(const CoefficientWrite& w, const Target& t, Status& st) {
  const ZXINC1& z = zxinc1();
  const bool pass1 = kvpostsim1().pass1;
  const bool pass3 = kvpostsim1().pass3;
  // Updated values get lettered headers, so coefficient 5 goes to "U005" rather than "0005" and
  // the two kinds cannot collide.
  const bool updated = pass1 && fequal(w.action, "slc");
  std::string header(4, ' ');
  for (int32_t c = 1; c <= t.NCS; ++c) {
    const std::size_t o = static_cast<std::size_t>(c - 1);
    const bool postsim = z.CSPOSTSIM[o] == 'y';
    // The presimulation pass, pass 1 and temporary files leave out post-simulation coefficients;
    // otherwise pass 3 takes only those. In any other case both kinds are written.
    if (w.presim_pass || pass1 || t.temporary) {
      if (postsim) continue;
    } else if (pass3 && !postsim) {
      continue;
    }
    if (z.CSCALC[o] == 'n') continue;
    // A coefficient that is calculated must have a zero CSOW; the two tables disagreeing is an
    // internal error, not a reason to skip the coefficient.
    if (z.CSOW[o] != 0) {
      fail_internal("E-CSCALC,CSOW mismatch", kValueFileName, st);
      return false;
    }
    if (!coefficient_header(c, updated, header)) {
      fail_internal("E-Not enough headers", kValueFileName, st);
      return false;
    }
    // Set only for type 'i' with three or more arguments; with two or fewer the flag stays false.
    const bool as_reals = z.CSTP[o] == 'i' && z.CSNIND[o] > 2;
    KVWCVV(w.caller, "cs", c, "har", t.unit, header, long_name_of(o, updated), false, as_reals,
           st);
    if (trace_failed(st, kValueFileName)) return false;
  }
  return true;
}

// Returns false whatever happens, so that a caller can report and leave in one statement.
bool refuse(std::string_view text, Status& st) {
  fail_internal(text, kValueFileName, st);
  return false;
}

// The words checked and the file chosen; false when the call ends here
// (done tells whether that is a success).
bool choose_file(const CoefficientWrite& w, Target& t, bool& done, Status& st) {
  // Cleared first, so every failing return leaves it false; only the two early ends of the slc
  // action set it.
  done = false;
  const std::string_view sel = sig(w.selection);
  if (!fequal(sel, "all") && !fequal(sel, "notstss") && !fequal(sel, "juststss") &&
      !fequal(sel, "none")) {
    return refuse("E-Unexpected STSSACT:" + std::string(w.selection), st);
  }
  const std::string_view act = sig(w.action);
  if (fequal(act, "udctmp")) {
    // The calculation number becomes part of the file suffix below, so it is checked before a unit
    // is taken.
    if (w.calculation < 1 || w.calculation > 3) return refuse("E-Unexpected KMSTSL", st);
    std::string description = "UDCTUN";
    QXUNI2("new", t.unit, description, st);
    if (trace_failed(st, kValueFileName)) return false;
    // A blank-padded working copy of at least 512 characters: QXOMSF works on this string and the
    // caller's name stays as it is.
    std::string name(w.udc_name.size() < 512 ? 512 : w.udc_name.size(), ' ');
    fassign(name, w.udc_name);
    QXOMSF(name, ".udc", st);
    if (trace_failed(st, kValueFileName)) return false;
    // Calculations 1, 2 and 3 give the suffixes .uc5, .uc6 and .uc7.
    const std::string full = std::string(sig(name)) + ".uc" + static_cast<char>('4' + w.calculation);
    bool opened = false;
    OPFLPN(t.unit, full, "new", "unformatted", opened, st);
    if (trace_failed(st, kValueFileName)) return false;
    if (!opened) {
      // The unit was taken for this file alone, so it is given back before the error is set;
      // trace_failed then still tests the outcome of QXUNIT only.
      QXUNIT("end", t.unit, st);
      if (trace_failed(st, kValueFileName)) return false;
      st.set("E-Could not open temporary UDC file");
      PERETM(kValueFileName, st);
      return false;
    }
    t.temporary = true;
  } else if (fequal(act, "udc") || fequal(act, "top")) {
    t.unit = w.udc_unit;
  } else if (fequal(act, "avc")) {
    t.unit = w.avc_unit;
  } else if (fequal(act, "slc")) {
    const KVSLC1& slc = kvslc1();
    // The file of KVSLC1 is the CVL file when one is wanted (a run
    // without a simulation has no SLC file).
    if (!slc.open) {
      done = true;
      return false;
    }
    if (w.cvl_wanted) {
      // Comes before the test for an accurate run, so the CVL file is named even when that run
      // writes no values here.
      QXIEFN(0, slc.unit, "CVL (Coefficient Values) file [for Tracivon] is", st);
      if (trace_failed(st, kValueFileName)) return false;
    }
    if (cplog1().accurate_run) {
      done = true;
      return false;
    }
    t.unit = slc.unit;
    // One flag or the other is set, never both; announce, KVWACV and finish_files choose their
    // messages and closing by them.
    t.cvl = w.cvl_wanted;
    t.slc = !w.cvl_wanted;
  } else {
    return refuse("E-Unexpected ACTTP: " + std::string(w.action), st);
  }
  return true;
}

bool announce(const CoefficientWrite& w, const Target& t, Status& st) {
  // The actions avc and top have no message of their own here, and the temporary UDC message
  // further down does not depend on report_pass.
  if (w.report_pass) {
    if (t.slc) {
      // These are raw strings: QXTO receives a backslash and an n as two characters and not a line
      // break, so they must stay raw.
      QXTO(fequal(sig(w.selection), "juststss")
               ? R"(\n (Completing the Solution Coefficients (SLC) file.))"
               : R"(\n (Writing the Solution Coefficients (SLC) file.))",
           st);
    } else if (t.cvl) {
      QXTO(R"(\n (Writing the Coefficient Values (CVL) file.))", st);
    } else if (fequal(sig(w.action), "udc")) {
      QXTO1(R"(\n (Writing post-simulation values of all %t.)\n)", "Coefficients to UDC file", 0,
            st);
    }
    if (trace_failed(st, kValueFileName)) return false;
  }
  if (t.temporary) {
    QXTO(R"(\n (Writing Coefficient values to temporary UDC file.)\n)", st);
    if (trace_failed(st, kValueFileName)) return false;
  }
  return true;
}

bool close_kept(int32_t unit, std::string_view label, Status& st) {
  // The report takes the unit, so it is made before the unit is closed.
  QXFNRP(label, unit, st);
  if (trace_failed(st, kValueFileName)) return false;
  CLNWHF(unit, "keep", st);
  return !trace_failed(st, kValueFileName);
}

// The files closed once their values are complete: the SLC file kept (or
// deleted when it is to be discarded) and marked complete, the UDC file
// kept.
void finish_files(const CoefficientWrite& w, const Target& t, Status& st) {
  // The last writing pass is pass 1 when the third entry of DoPostsim is off, and pass 3
  // otherwise. Until then the files stay open for the values still to come.
  const bool finished =
      (kvpostsim1().pass1 && !ctx().part<PSIMMOD1>().DoPostsim[2]) || kvpostsim1().pass3;
  if (w.complementarities == 0 && t.slc) {
    KVSLC1& slc = kvslc1();
    // Marks the file complete without closing it; the closing waits for the finished pass.
    if (w.presim_pass && !ctx().part<PSIMMOD1>().DoPostsim[0]) slc.complete = true;
    if (finished) {
      if (!kvslc2().discard) {
        if (!close_kept(slc.unit, "SLC file", st)) return;
        slc.complete = true;
      } else {
        QXTO("Closing and deleting new SLC file", st);
        if (trace_failed(st, kValueFileName)) return;
        CLNWHF(slc.unit, "delete", st);
        if (trace_failed(st, kValueFileName)) return;
      }
      // Reached after keeping and after deleting alike. From here on choose_file ends an slc call
      // at once as a success, so nothing is written to a closed unit.
      slc.open = false;
    }
  }
  if (fequal(sig(w.action), "udc") && finished) close_kept(w.udc_unit, "UDC file", st);
}

}  // namespace

// Chooses the file, announces it, writes the tables that the selection asks for, then the values,
// and closes what is complete. A false return from a helper needs no further report here, as st
// already tells whether it was an error.
void KVWACV(const CoefficientWrite& w, Status& st) {
  Target t;
  bool done = false;
  if (!choose_file(w, t, done, st)) return;
  if (!announce(w, t, st)) return;
  const ZXINC1& z = zxinc1();
  // The slc action always covers every coefficient; the others stop at NUCS unless
  // all_coefficients is set.
  t.NCS = (!w.all_coefficients && !fequal(sig(w.action), "slc")) ? w.NUCS : z.NUMCS;
  if (t.NCS < 0 || t.NCS > z.NUMCS) return fail_internal("E-Unexpected NUCS", kValueFileName, st);
  std::string echo(5, ' ');
  // The echo setting is saved and switched off while the arrays are written. Each normal exit
  // below restores it, so a new early return must do the same.
  QXEHA(echo, st);
  if (trace_failed(st, kValueFileName)) return;
  QXSEHA("off", st);
  if (trace_failed(st, kValueFileName)) return;

  const std::string_view sel = sig(w.selection);
  const bool just = fequal(sel, "juststss");
  const bool pass3 = kvpostsim1().pass3;
  // "all" writes the version, the sets and the coefficient tables; "notstss" leaves out the sets;
  // "juststss" writes the sets alone; "none" goes straight to the values, as temporary files do.
  if (!t.temporary && !fequal(sel, "none")) {
    if (!just && !write_version(t.unit, st)) return;
    if (!fequal(sel, "notstss") && !write_set_group(t.unit, st)) return;
    if (!just && !write_coefficient_group(t.unit, t.NCS, st)) return;
  }
  // Outside pass 3 "juststss" adds no values, yet the file may now be complete, so finish_files
  // still runs. In pass 3 it goes on to the values.
  if (just && !pass3) {
    QXSEHA(echo, st);
    if (trace_failed(st, kValueFileName)) return;
    return finish_files(w, t, st);
  }
  // Such a file gets the tables only, and its unit is left open for the caller.
  if (!just && fequal(sig(w.action), "top")) {
    QXSEHA(echo, st);
    trace_failed(st, kValueFileName);
    return;
  }
  if (!just && fequal(sig(w.action), "avc") && kvpostsim1().pass1) {
    // The averages come from KVWAVC; the echo setting is restored so that
    // it does not stay off for the rest of the run.
    QXSEHA(echo, st);
    trace_failed(st, kValueFileName);
    return;
  }
  if (!write_values(w, t, st)) return;
  QXSEHA(echo, st);
  if (trace_failed(st, kValueFileName)) return;

  if (!pass3) {
    if (t.temporary) {
      // choose_file took this unit, so it is both closed and released here, unlike the units
      // passed in by the caller.
      CLNWHF(t.unit, "keep", st);
      if (trace_failed(st, kValueFileName)) return;
      QXUNIT("end", t.unit, st);
      trace_failed(st, kValueFileName);
      return;
    }
    if (t.cvl) {
      if (!close_kept(t.unit, "cvl file", st)) return;
      QXUNIT("end", t.unit, st);
      if (trace_failed(st, kValueFileName)) return;
      // Closed here: the closing at the end of the run must not close it
      // again.
      kvslc1().open = false;
      return;
    }
  }
  // Acts only on the SLC file and on the udc action; for the rest it does nothing.
  finish_files(w, t, st);
}

}  // namespace morvick
