#include "statements/statement_executor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cmdfile/run_options.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/work_arrays.h"
#include "statements/coefficient_copies.h"
#include "statements/data_statement.h"
#include "statements/data_statement_records.h"
#include "statements/logical_files.h"
#include "statements/subarray_copies.h"
#include "statements/value_writers.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tables/simulation_records.h"
#include "tables/statement_file.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// The records of one statement, read and checked as far as reading them
// needs, then what is derived from them.  False (status set) on failure.
bool read_records(int32_t unit, DataStatement& s, int32_t original_files, Status& st) {
  s.record_unit = unit;
  if (!read_data_statement(unit, s, st)) return false;
  if (s.IGTYPE == "wm") {
    s.mapping_write = true;
    s.IGTYPE = "wr";
  }
  s.is_read = s.IGTYPE == "rd";
  s.is_write = s.IGTYPE == "wr";
  s.is_display = s.IGTYPE == "ds";
  if (s.CSOW) {
    fail_statement_damaged(unit, s.number, "E-Expect CSOW false", st);
    return false;
  }
  if (debg(204) != 0 && s.UPDMOD) {
    QXTO1(R"(KVSCRS. UPDMOD. ACTP="%t")", std::string(1, s.ACTP), 0, st);
    QXTOG('t', 0, R"(KVSCRS. UPDMOD. CVNAME="%t", HEADER="%t", FLNO=%i)", R"(\x)", R"(\x)",
          s.CVNAME, s.HEADER, "", s.FLNO, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kDataStatementName)) return false;
  }

  // The name as reports show it, a displayed variable, the new-file
  // number, the separator of comments.
  const std::string_view name = sig(s.CVNAME);
  s.short_name = name.size() <= 12 ? std::string(name) : std::string(name.substr(0, 10)) + "..";
  if (s.is_display && s.object < 0) {
    s.display_variable = true;
    s.object = -s.object;
  }
  if (s.NWFLNO == 0) s.NWFLNO = original_files + 1;
  s.comment_separator =
      (s.separator == ',' && (s.TXOO == "sso" || s.TXOO == "sse")) ? ':' : ',';

  // A WRITE's long name: a blank one gets the default; the marker of a
  // long name meant to be blank leaves it blank.
  if (s.is_write) {
    s.long_name_flag = all_blank(s.long_name);
    if (fequal(s.long_name, " % Blank long name %")) {
      s.long_name_flag = false;
      fassign(s.long_name, "");
    }
  }
  return true;
}

// The offset of a subset in its superset before its declaration places it.
constexpr int32_t kOffsetNotSet = -9653;

// The map of subset declaration d holds, once the declaration has run, a
// position in its big set for each element of its small set; an entry of
// 0 is a map the declaration never built (its record said there is none).
bool subset_map_built(const SetTableView& sets, int32_t d) {
  const int32_t big = sets.size(sets.big_set(d));
  for (int64_t k = 1; k <= sets.size(sets.small_set(d)); ++k) {
    const int32_t p = sets.map(d, k);
    if (p < 1 || p > big) return false;
  }
  return true;
}

// The subset record check: every mapped argument's entries become the
// offsets of their maps in SSMP.
bool check_subset_record(DataStatement& s, Status& st) {
  const ZXINC5& z = zxinc5();
  int64_t sum = 0;
  for (int32_t k = 1; k <= s.NARG; ++k) {
    if (s.IEINT[at(k)] > 0 && s.NSSMAP[at(k)] != 0) {
      fail_statement_damaged(s.record_unit, s.number, "E-IEINT,NSSMAP error", st);
      return false;
    }
    sum += std::abs(static_cast<int64_t>(s.NSSMAP[at(k)]));
  }
  const int32_t n = static_cast<int32_t>(s.entries_read.size());
  if (sum != n) {
    Status coded;
    DCDEV("E 1 123", coded);
    fail_statement_damaged(s.record_unit, s.number, coded.significant(), st);
    return false;
  }
  s.entries = s.entries_read;
  int32_t pos = 0;
  for (int32_t k = 1; k <= s.NARG; ++k) {
    const int32_t m = s.NSSMAP[at(k)];
    if (s.IEINT[at(k)] == 0 && m > 0) {
      for (int32_t j = 1; j <= m; ++j) {
        const int32_t e = s.entries[at(pos + j)];
        const bool ok = e >= 1 && e <= z.NUMSS && static_cast<std::size_t>(e) <= z.SSMPST.size();
        if (!field_ok(s, ok, "subset map entry", e, st)) return false;
        // A map never built is the work of its declaration's record, which
        // the statement file holds as it holds this statement.
        if (!subset_map_built(model_set_view(), e)) {
          if (s.record_unit != kvun1().axsun) {
            fail_internal("E-Subset map not built", kDataStatementName, st);
            return false;
          }
          fail_statement_damaged(s.record_unit, 0, "E-Subset map not built", st);
          return false;
        }
        s.entries[at(pos + j)] = z.SSMPST[at(e)] - 1;
      }
    } else if (s.IEINT[at(k)] == 0 && m < 0) {
      // Steps through intertemporal offsets: each entry a subset whose
      // offset in its superset its declaration, read before, has placed.
      for (int32_t j = 1; j <= -m; ++j) {  // |m| <= n: the sum is checked above
        const int32_t e = s.entries[at(pos + j)];
        const bool ok = e >= 1 && e <= z.NUMSS && static_cast<std::size_t>(e) <= z.SSIOS.size() &&
                        z.SSIOS[at(e)] != kOffsetNotSet;
        if (!field_ok(s, ok, "intertemporal step entry", e, st)) return false;
      }
    }
    pos += std::abs(m);
  }
  TSTEQI(pos, n, "E 1 154", st);
  return !trace_failed(st, kDataStatementName);
}

// DOIG of the statement, its number checked against the statement table.
bool done_letter(const DataStatement& s, char& letter, Status& st) {
  const ZXINC5& z = zxinc5();
  const bool ok = s.number >= 1 && s.number <= z.NUMIG &&
                  static_cast<std::size_t>(s.number) <= z.DOIG.size() &&
                  static_cast<std::size_t>(s.number) <= z.IGTP.size();
  if (!field_ok(s, ok, "statement number", s.number, st)) return false;
  letter = z.DOIG[at(s.number)];
  return true;
}

bool coefficient_number_ok(const DataStatement& s, Status& st) {
  const ZXINC1& c = zxinc1();
  const bool ok = s.object >= 1 && s.object <= c.NUMCS &&
                  static_cast<std::size_t>(s.object) <= c.CSPOSTSIM.size();
  return field_ok(s, ok, "object number", s.object, st);
}

bool normal_pass() {
  return !kvprei().running && !kvpostsim1().pass1 && !kvpostsim1().pass2 && !kvpostsim1().pass3;
}

// Whether the statement acts in this pass.
bool decide_run(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  const DataStatementRun& run = c.run;
  const bool prelim = kvprei().running;
  const bool ps1 = kvpostsim1().pass1, ps2 = kvpostsim1().pass2, ps3 = kvpostsim1().pass3;
  char doig = ' ';
  if (s.is_read) {
    if (!done_letter(s, doig, st)) return false;
    if (prelim) {
      s.runs = s.first_read == 'y';
    } else if (ps1 || ps2 || ps3) {
      s.runs = doig == 'y';
    } else {
      s.runs = (run.first_pass || s.CSIUFM == 'y') &&
               (s.first_read == 'y' || run.pass != 1 || run.subinterval != 1);
    }
    if (doig == 'n') s.runs = false;
    return true;
  }
  if (s.is_display) {
    if (!done_letter(s, doig, st)) return false;
    s.runs = doig == 'y';
  } else if (s.UPDMOD) {
    if (!coefficient_number_ok(s, st)) return false;
    s.runs = zxinc1().CSPOSTSIM[at(s.object)] == 'n' && run.write_switch;
  } else if (s.CSTP == 'S') {
    s.runs = ((run.first_pass && run.iteration == 1) || ps3) && run.write_switch;
  } else {
    if (!done_letter(s, doig, st)) return false;
    s.runs = doig == 'y';
  }
  if (prelim || ps1 || ps2) {
    s.runs = false;
    if (s.is_write && s.FLNO == -1 && (prelim || ps2)) {
      if (!done_letter(s, doig, st)) return false;
      s.runs = doig == 'y';
    }
  }
  return true;
}

bool file_number_ok(const DataStatement& s, int32_t file, std::string_view field, Status& st) {
  return field_ok(s, file >= 1 && file <= zxinc5().MMNFL, field, file, st);
}

std::string_view actual_name(int32_t file, int32_t kind) {
  const FileTable& t = zxinc5();
  const std::size_t i = static_cast<std::size_t>((file - 1) + t.MMNFL * (kind - 1));
  return i < t.AFN.size() ? t.AFN[i] : std::string_view();
}

// File form, logical file and unit of a READ or WRITE, and the opening.
bool choose_file(StatementContext& c, int32_t& write_kind, Status& st) {
  DataStatement& s = c.s;
  DataStatementRun& run = c.run;
  write_kind = run.write_kind;
  if (s.is_display) return true;
  if (!field_ok(s, s.FLNO == -1 || (s.FLNO >= 1 && s.FLNO <= zxinc5().MMNFL), "FLNO", s.FLNO, st))
    return false;
  if (s.record_form == 'h') {
    s.form = 'h';
  } else if (s.UPDMOD) {
    if (s.NWFLNO != run.original_files + 1) {
      fail_statement_damaged(s.record_unit, s.number, "E-Unexpected NWFLNO", st);
      return false;
    }
    if (!file_number_ok(s, s.NWFLNO, "NWFLNO", st)) return false;
    s.FLNO = s.NWFLNO;
    if (write_kind == 2) write_kind = 5;
    s.form = 'h';
  } else if (s.is_read && run.later_pass) {
    if (!file_number_ok(s, s.NWFLNO, "NWFLNO", st)) return false;
    s.form = 'h';
    s.HEADER = s.updated_header;
    s.FLNO = s.NWFLNO;
  } else {
    s.form = 't';
  }
  if (s.form == 'h') {
    s.unit = s.is_read ? run.read_unit : run.write_unit;
  } else if (s.FLNO == -1 && !s.UPDMOD) {
    s.unit = 0;
  } else {
    const bool named = !all_blank(actual_name(s.FLNO, 1));
    s.unit = (named || s.UPDMOD) ? (s.is_read ? run.read_unit : run.write_unit) : 0;
  }
  if (s.is_read && s.form == 't' && s.unit == 0 && !kvprei().running && kvprei().done &&
      run.pass == 1 && run.subinterval == 1) {
    if (s.READNO > 9999) {
      fail_statement_damaged(s.record_unit, s.number, "E-READNO out of range", st);
      return false;
    }
    s.terminal_data = true;
    s.form = 'h';
    s.unit = rdti().unit;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", s.READNO);
    s.HEADER.assign(digits, 4);
    QXREW(s.unit, st);
    if (trace_failed(st, kDataStatementName)) return false;
  }
  return true;
}

bool open_file(StatementContext& c, int32_t write_kind, Status& st) {
  DataStatement& s = c.s;
  DataStatementRun& run = c.run;
  ZXINC5& z = zxinc5();
  s.write_record_length = 0;
  if (s.is_write && s.form == 't') {
    s.write_record_length = s.FLNO > 0 ? z.FLRLS[at(s.FLNO)] : 0;
    if (s.FLNO == -1 && !s.UPDMOD) fassign(s.TXOO, run.terminal_layout);
  }
  if (s.terminal_data || s.FLNO <= 0 || (s.form != 'h' && s.unit == 0)) return true;
  if (s.is_read && s.FLNO != run.read_file) {
    KVCFN(z.MMNFL, z.AFN, s.FLNO, run.read_kind, st);
    if (trace_failed(st, kDataStatementName)) return false;
    int32_t recl = 0;
    const char current = run.read_file > 0 ? z.FLFM[at(run.read_file)] : ' ';
    KVCOFL(actual_name(s.FLNO, run.read_kind), run.read_unit, run.read_file, current, 'r', s.form,
           s.FLNO, run.read_kind, z.MMNFL, z.AFS, recl, st);
    return !trace_failed(st, kDataStatementName);
  }
  if (s.is_write && s.FLNO != run.write_file) {
    KVCFN(z.MMNFL, z.AFN, s.FLNO, write_kind, st);
    if (trace_failed(st, kDataStatementName)) return false;
    int32_t recl = (s.form == 't' && z.FLRLS[at(s.FLNO)] > 0) ? z.FLRLS[at(s.FLNO)] : 0;
    KVCOFL(actual_name(s.FLNO, write_kind), run.write_unit, run.write_file, run.write_form, 'w',
           s.form, s.FLNO, write_kind, z.MMNFL, z.AFS, recl, st);
    if (trace_failed(st, kDataStatementName)) return false;
    run.write_form = s.form;
  }
  return true;
}

// The object's table entry against the records; the slots of the
// arguments; the size.
bool check_object(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  const ZXINC5& z = zxinc5();
  const ZXINC1& t = zxinc1();
  auto set_ok = [&](int32_t set) { return set >= 1 && set <= z.NUMST && static_cast<std::size_t>(set) <= z.SSZ.size(); };
  for (int32_t k = 1; k <= s.NARG; ++k) {
    if (!field_ok(s, set_ok(s.sets[at(k)]), "argument set", s.sets[at(k)], st)) return false;
    if (!field_ok(s, set_ok(s.data_sets[at(k)]), "data argument set", s.data_sets[at(k)], st))
      return false;
  }
  const bool variable = s.variable || s.display_variable;
  if (variable) {
    const bool ok = s.object >= 1 && s.object <= t.NUMVC;
    if (!field_ok(s, ok, "object number", s.object, st)) return false;
  } else {
    if (!coefficient_number_ok(s, st)) return false;
    const std::size_t o = at(s.object);
    if (!field_ok(s, s.CSTP == t.CSTP[o], "CSTP", s.CSTP, st)) return false;
    if (!field_ok(s, s.NARG == t.CSNIND[o], "NARG", s.NARG, st)) return false;
    for (int32_t k = 1; k <= s.NARG; ++k) {
      const int64_t p = static_cast<int64_t>(t.CSSTNP[o]) + k - 1;
      const bool ok = p >= 1 && static_cast<std::size_t>(p) <= t.CSSTN.size() &&
                      t.CSSTN[at(p)] == s.sets[at(k)];
      if (!field_ok(s, ok, "argument set", s.sets[at(k)], st)) return false;
    }
  }
  int64_t size = 1;
  for (int32_t k = 1; k <= 7; ++k) {
    const std::size_t i = at(k);
    if (k > s.NARG) {
      s.declared[i] = s.set_size[i] = s.begin[i] = s.count[i] = 1;
      s.fixed[i] = 0;
      continue;
    }
    const int32_t sz = z.SSZ[at(s.sets[i])];
    const int32_t dsz = z.SSZ[at(s.data_sets[i])];
    if (sz < 0 || dsz < 0) {
      fail_internal("E-Unexpected SSZ", kDataStatementName, st);
      return false;
    }
    if (!field_ok(s, s.IEINT[i] >= 0 && s.IEINT[i] <= sz, "IEINT", s.IEINT[i], st)) return false;
    s.declared[i] = std::max(sz, 1);
    s.set_size[i] = sz;
    s.fixed[i] = s.IEINT[i];
    s.begin[i] = s.IEINT[i] > 0 ? s.IEINT[i] : 1;
    s.count[i] = s.IEINT[i] > 0 ? 1 : (s.ACTP == 'S' ? dsz : sz);
    size *= sz;
  }
  s.size = size;
  return true;
}

// The memory position CSPOS and the values from there: outside the memory
// is an internal error with the memory's name and its own status.
bool memory_from(int64_t cspos, int64_t size, int64_t dim, std::size_t held, std::string_view name,
                 std::string_view status_text, Status& st) {
  if (cspos >= 1 && cspos <= dim && cspos - 1 + std::max<int64_t>(size, 1) <= dim &&
      static_cast<std::size_t>(dim) <= held)
    return true;
  QXTOG('t', 0, R"(\n \%\% CSPOS=%i, %t=%i, CSPOS out of range)", R"(\x)", R"(\x)", name, "", "",
        sat32(cspos), sat32(dim), 0.0f, 0.0f, st);
  if (trace_failed(st, kDataStatementName)) return false;
  fail_internal(status_text, kDataStatementName, st);
  return false;
}

template <class T>
std::span<T> from_position(StoreArray<T>& memory, int64_t cspos) {
  return std::span<T>(memory).subspan(static_cast<std::size_t>(cspos - 1));
}

// Another caller (the interpreting solver): the memories hold the model's
// values themselves.  A coefficient without a place gets one at the end of
// its memory in the pass that sizes it (the preliminary pass, or the
// second post-simulation pass for a post-simulation coefficient).
bool position_in_memories(DataStatement& s, Status& st) {
  ZXINC1& t = zxinc1();
  if (s.variable || s.display_variable) {
    SIMRES0& r = simres0();
    const int64_t cspos =
        static_cast<std::size_t>(s.object) <= t.VCWKST.size() ? t.VCWKST[at(s.object)] : 0;
    if (!memory_from(cspos, s.size, r.DSMRES, r.SIMRES.size(), "DSMRES",
                     "E-CSPOS out of range, variable case", st))
      return false;
    s.rmem = from_position(r.SIMRES, cspos);
    return true;
  }
  const std::size_t o = at(s.object);
  const bool post = t.CSPOSTSIM[o] == 'y';
  const bool real = s.CSTP == 'r';
  ZXINC4& m = zxinc4();
  PSIMMOD2& p = psimmod2();
  int64_t& dim = real ? (post ? p.DRCMEMPS : m.DRCMEM) : (post ? p.DICMEMPS : m.DICMEM);
  const std::string_view name = real ? (post ? "DRCMEMPS" : "DRCMEM") : (post ? "DICMEMPS" : "DICMEM");
  const bool sizing = post ? kvpostsim1().pass2 : kvprei().running;
  if (sizing && t.CSWKST[o] < 1) {
    if (t.CSOW[o] != 0) {
      fail_internal("E-CSOW/CSWKST problem", kDataStatementName, st);
      return false;
    }
    if (t.CSTP[o] != 'r' && t.CSTP[o] != 'i') {
      fail_internal("E-Unexpected CSTP", kDataStatementName, st);
      return false;
    }
    const int64_t place = dim + 1;
    for (int32_t k = 1; k <= s.NARG; ++k)
      t.CSDIM[o + static_cast<std::size_t>(t.MMNCS) * at(k)] = s.set_size[at(k)];
    KVINCP(dim + std::max<int64_t>(s.size, 1), dim, name, st);
    if (trace_failed(st, kDataStatementName)) return false;
    t.CSWKST[o] = place;
  }
  const int64_t cspos = t.CSWKST[o];
  std::string status_text = "E-CSPOS out of range, ";
  status_text += real ? (post ? "RCMEMPS" : "RCMEM") : (post ? "ICMEMPS" : "ICMEM");
  status_text += " case";
  const std::size_t held =
      real ? (post ? p.RCMEMPS.size() : m.RCMEM.size()) : (post ? p.ICMEMPS.size() : m.ICMEM.size());
  if (!memory_from(cspos, s.size, dim, held, name, status_text, st)) return false;
  if (real) {
    s.rmem = from_position(post ? p.RCMEMPS : m.RCMEM, cspos);
  } else {
    s.imem = from_position(post ? p.ICMEMPS : m.ICMEM, cspos);
  }
  return true;
}

// The memories of an object before the action.
bool prepare_memories(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  const DataStatementRun& run = c.run;
  const bool prelim = kvprei().running;
  const bool postsim = kvpostsim1().pass1 || kvpostsim1().pass2 || kvpostsim1().pass3;
  const bool later_normal = normal_pass() && !run.first_pass;
  if (s.CSTP == 'r' && !s.UPDMOD) {
    s.no_copy1 = (s.is_write && s.form == 'h') ||
                 (s.is_read && s.form == 'h' && (run.first_pass || prelim || postsim)) ||
                 (s.is_read && later_normal && s.CSIUFM == 'y');
  }
  s.for_kvutca = s.is_read && later_normal && s.CSIUFM == 'y';
  if (c.caller != "kv") return position_in_memories(s, st);
  ZXINC4& m = zxinc4();
  const int64_t need = std::max<int64_t>(s.size, 1);
  if (s.CSTP == 'r' && !s.no_copy1) ZXINC4_ALLRCM('?', need, st);
  if (s.CSTP == 'i') ZXINC4_ALLICM('?', need, st);
  if (trace_failed(st, kDataStatementName)) return false;
  const bool variable = s.variable || s.display_variable;
  if (!s.UPDMOD && (s.is_write || s.is_display || (s.is_read && s.ACTP != 's')) && !s.no_copy1) {
    if (variable) {
      if (kvpostsim1().pass3) {
        KVCUVTV("kv", "vc", s.object, false, m.DRCMEM, m.RCMEM, 1, m.DICMEM, m.ICMEM, 1, st);
      }
    } else if (zxinc1().CSPOSTSIM[at(s.object)] != 'y' || kvpostsim1().pass2 ||
               kvpostsim1().pass3) {
      SSCTRI(s.object, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM, st);
    }
    if (trace_failed(st, kDataStatementName)) return false;
  }
  if (s.UPDMOD && s.is_write && !variable && zxinc1().CSPOSTSIM[at(s.object)] == 'n') {
    if (s.CSIUFM == 'y') {
      s.no_copy2_uc = true;
    } else if (s.CSTP == 'r') {
      s.no_copy2_rc = true;
    } else if (s.CSTP == 'i') {
      SSCTRI(s.object, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM, st);
      if (trace_failed(st, kDataStatementName)) return false;
    }
  }
  if (!zxinc7().UpdatedValues::allocated) {
    ZXINC7_ALLUCM('?', 1, st);
    if (trace_failed(st, kDataStatementName)) return false;
  }
  // The memory holds the values from position 1 (CSPOS).
  if (s.CSTP == 'r' && !s.no_copy1) {
    if (!memory_from(1, s.size, m.DRCMEM, m.RCMEM.size(), "DRCMEM",
                     "E-CSPOS out of range, RCMEM case", st))
      return false;
    s.rmem = m.RCMEM;
  }
  if (s.CSTP == 'i') {
    if (!memory_from(1, s.size, m.DICMEM, m.ICMEM.size(), "DICMEM",
                     "E-CSPOS out of range, ICMEM case", st))
      return false;
    s.imem = m.ICMEM;
  }
  return true;
}

// Write skipping: true when the WRITE does nothing in this pass.
bool write_skipped(StatementContext& c, bool& skipped, Status& st) {
  const DataStatement& s = c.s;
  const DataStatementRun& run = c.run;
  skipped = false;
  if ((run.first_pass && run.iteration == 1) || s.UPDMOD || kvpostsim1().pass3) {
    if (!s.UPDMOD && cplog1().approximate_run && !cplog7() && s.form == 'h') {
      if (!run.WTALLS) {
        fail_internal("E-Expect WTALLS to be true", kDataStatementName, st);
        return false;
      }
      skipped = true;
    }
    if (s.UPDMOD && s.first_read == 'n' && run.pass == run.passes &&
        run.subinterval == run.subintervals && !run.postsim_request)
      skipped = true;
  } else if (!(cplog1().accurate_run && !cplog1a())) {
    skipped = s.form == 'h' || s.unit != 0;
  }
  return true;
}

// Terminal input: the LOG state is "b" while the values are typed.
struct LogDuringInput {
  char saved = 'n';
  int32_t log_unit = 0;
  bool changed = false;
  void start(Status& st) {
    QXLOG(saved, log_unit, st);
    if (st.failed()) return;
    bool cmf = false;
    QXCMDF(cmf, st);
    char sti = 'n';
    int32_t sti_unit = 0;
    QXSTI(sti, sti_unit, st);
    if (st.failed()) return;
    if (saved != 'n' && cmf && sti == 'n') {
      QXSLOG(true, log_unit, 'b', st);
      changed = true;
    }
  }
  void end(Status& st) {
    if (saved != 'n') {
      Status quiet;
      QXSLOG(true, log_unit, saved, st.failed() ? quiet : st);
    }
  }
};

// A field of a statement of the Auxiliary Statement file that differs from
// what the Auxiliary Table file records of the statement: one of the two
// files is damaged, and the run cannot tell which.  The line " [Statement
// %i: <field> differs from the tables' <entry>.]" and the report naming
// both files.  False then.
bool agrees(const DataStatement& s, bool ok, std::string_view field, std::string_view entry,
            Status& st) {
  if (ok) return true;
  QXTOG('t', 0, R"( [Statement %i: %t differs from the tables' %t.])", R"(\x)",
        R"(\x)", field, entry, "", s.number, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, kDataStatementName)) return false;
  fail_statement_disagrees(s.number, "E-Unexpected " + std::string(field), kDataStatementName, st);
  return false;
}

std::string entry_of(std::string_view table, int32_t k) {
  return std::string(table) + " entry " + std::to_string(k);
}

// What a READ or WRITE of the Auxiliary Statement file says of itself
// against the statement, read and write tables: its kind, its file and the
// file's form, its header on a Header Array file, the coefficient a READ
// reads.  Checked before anything is opened, so that a damaged statement
// file is named as such, not a data file it leads to or an output it
// spoils.
bool statement_agrees_with_tables(const DataStatement& s, Status& st) {
  const ZXINC5& z = zxinc5();
  const ZXINC1& c = zxinc1();
  char doig = ' ';
  if (!done_letter(s, doig, st)) return false;
  const std::string_view kind = s.is_read ? "rd" : s.is_write ? "wr" : "ds";
  if (!agrees(s, z.IGTP[at(s.number)] == kind, "statement kind", entry_of("IGTP", s.number), st))
    return false;
  if (s.UPDMOD || s.is_display) return true;
  // The tables give a terminal READ or WRITE no file (0 or less).
  const auto same_file = [&](int32_t recorded) {
    return recorded == s.FLNO || (s.FLNO == -1 && recorded <= 0);
  };
  const auto form_agrees = [&](int32_t file) {
    if (file == -1) return true;
    const bool known = file >= 1 && file <= z.MMNFL && static_cast<std::size_t>(file) <= z.FLFM.size();
    return agrees(s, known && (z.FLFM[at(file)] == 'h') == (s.record_form == 'h'), "file form",
                  entry_of("FLFM", file), st);
  };
  if (s.is_read) {
    const int32_t r = s.READNO;
    const bool known = r >= 1 && r <= c.NUMRD && static_cast<std::size_t>(r) <= c.RDFLN.size() &&
                       static_cast<std::size_t>(r) <= c.RDHD.size() &&
                       static_cast<std::size_t>(r) <= c.RDCSN.size();
    if (!field_ok(s, known, "READNO", r, st)) return false;
    // The data sets and fixed elements of a coefficient's READ, which size
    // the values looked for on the data file.
    const bool coefficient = !s.variable && s.CSTP != 's' && s.CSTP != 'S';
    return agrees(s, same_file(c.RDFLN[at(r)]), "file", entry_of("RDFLN", r), st) &&
           agrees(s, s.variable || c.RDCSN[at(r)] == s.object, "coefficient",
                  entry_of("RDCSN", r), st) &&
           form_agrees(s.FLNO) &&
           agrees(s, s.record_form != 'h' || c.RDHD[at(r)] == s.HEADER, "header",
                  entry_of("RDHD", r), st) &&
           agrees(s, !coefficient || read_slots_are(r, argument_description(s)),
                  "argument description", "RDAG row " + std::to_string(r), st);
  }
  // The write's number: the statements of kind "wr" up to this one.
  int32_t w = 0;
  for (int32_t k = 1; k <= s.number; ++k) w += z.IGTP[at(k)] == "wr" ? 1 : 0;
  return field_ok(s, w <= z.NUMWR && static_cast<std::size_t>(w) <= z.WRFLN.size() &&
                         static_cast<std::size_t>(w) <= z.WRHD.size(),
                  "write number", w, st) &&
         agrees(s, same_file(z.WRFLN[at(w)]), "file", entry_of("WRFLN", w), st) &&
         form_agrees(s.FLNO) &&
         agrees(s, s.record_form != 'h' || z.WRHD[at(w)] == s.HEADER, "header",
                entry_of("WRHD", w), st);
}

// The statement's records, the subset declarations before it, and a WRITE's
// statement number.
bool statement_read(int32_t record_unit, DataStatementRun& run, DataStatement& s, bool& wrote,
                    int32_t& number, Status& st) {
  if (!read_records(record_unit, s, run.original_files, st)) return false;
  if (record_unit == kvun1().axsun && !statement_agrees_with_tables(s, st)) return false;
  const ZXINC5& z = zxinc5();
  // The subset declarations before the statement: counted on the
  // preliminary pass and post-simulation pass 1, all of them otherwise.
  if (kvprei().running || kvpostsim1().pass1) {
    char doig = ' ';
    if (!done_letter(s, doig, st)) return false;
    int32_t n = 0;
    for (int32_t k = 1; k < s.number; ++k)
      if (z.IGTP[at(k)] == "ss") ++n;
    s.subsets_before = n;
  } else {
    s.subsets_before = z.NUMSS;
  }
  s.honour_postsim = !(kvpostsim1().pass1 || kvpostsim1().pass2 || kvpostsim1().pass3);
  if (s.is_write) {
    // A WRITE hands its statement number back: it must be one.
    char doig = ' ';
    if (!done_letter(s, doig, st)) return false;
    wrote = true;
    number = s.number;
  }
  return s.ACTP != 'S' || check_subset_record(s, st);
}

// The work arrays of a coefficient or variable (one entry when the values
// go straight to the file); a set's data sets are its own.
bool work_arrays(StatementContext& c, std::optional<RealWorkArray>& rwork,
                 std::optional<IntegerWorkArray>& iwork, Status& st) {
  DataStatement& s = c.s;
  if (s.CSTP == 's' || s.CSTP == 'S') {
    for (int32_t k = 1; k <= s.NARG; ++k) s.data_sets[at(k)] = s.sets[at(k)];
    return true;
  }
  if (!check_object(c, st)) return false;
  if (!prepare_memories(c, st)) return false;
  const int64_t need = std::max<int64_t>(s.size, 1);
  const bool direct = s.CSTP == 'r' && s.no_copy1 && s.form == 'h' && !s.UPDMOD;
  rwork.emplace(s.CSTP == 'r' && !direct ? need : 1, st);
  if (trace_failed(st, kDataStatementName)) return false;
  iwork.emplace(s.CSTP == 'i' ? need : 1, st);
  return !trace_failed(st, kDataStatementName);
}

// A READ on a pass after the first of a normal run reads nothing;
// values initialized from a file are copied again.  True when the
// statement is done (see the status).
bool read_after_first_pass(std::string_view caller, const StatementContext& c, bool echo,
                           Status& st) {
  const DataStatement& s = c.s;
  if (!s.is_read || !normal_pass() || c.run.first_pass) return false;
  if (echo) {
    QXTO1(R"(Reading '%t')", s.short_name, 0, st);
    if (trace_failed(st, kDataStatementName)) return true;
  }
  if (s.CSIUFM == 'y') {
    if (caller == "kv" && !s.no_copy1) {
      fail_internal("E-Must not copy from RCMEM after KVUTCA", kDataStatementName, st);
      return true;
    }
    KVUTCA(caller, s.object, /*UseArgInfo=*/true, s.data_sets, s.fixed, s.honour_postsim,
           s.subsets_before, st);
    trace_failed(st, kDataStatementName);
  }
  return true;
}

// The line that tells what the statement does.
bool announce(const DataStatement& s, Status& st) {
  if (s.is_read) {
    QXTO1(R"(Reading '%t')", s.short_name, 0, st);
  } else if (s.is_write && !s.UPDMOD && s.object > 0 && s.CSTP != 's' && s.CSTP != 'S') {
    QXTO1(R"(Writing '%t')", s.short_name, 0, st);
  } else if (s.is_write && !s.UPDMOD && s.CSTP == 's') {
    QXTO1(R"(Writing elements of set '%t')", s.short_name, 0, st);
  } else if (s.is_display) {
    QXTO1(R"(Displaying '%t')", s.short_name, 0, st);
  }
  return !trace_failed(st, kDataStatementName);
}

// The read (with the LOG state "b" while values are typed at the
// terminal), then the read's text order or long name kept; or the write.
bool execute(StatementContext& c, Status& st) {
  DataStatement& s = c.s;
  if (!s.is_read) {
    execute_write(c, st);
    if (!st.failed()) return true;
    PERET(kDataStatementName);
    return false;
  }
  LogDuringInput log;
  const bool terminal = s.form == 't' && s.unit == 0;
  if (terminal) {
    log.start(st);
    if (trace_failed(st, kDataStatementName)) return false;
  }
  execute_read(c, st);
  if (terminal) log.end(st);
  if (st.failed()) {
    PERET(kDataStatementName);
    return false;
  }
  if (!s.runs) return false;  // the header was absent: nothing read
  ZXINC1& t = zxinc1();
  if (s.form == 't') {
    if (s.TXOO != "row" && s.TXOO != "col" && s.TXOO != "sso") {
      fail_statement_damaged(s.record_unit, s.number, "E-Unexpected TXOO", st);
      return false;
    }
    t.RDTXOR[at(s.READNO)] = s.TXOO[0];
  } else {
    t.RDLNM.assign(at(s.READNO), s.found_long_name);
  }
  return true;
}

// The values read kept in the coefficient's own storage.
void keep_read_values(const DataStatement& s, Status& st) {
  ZXINC4& m = zxinc4();
  const int64_t held = s.CSTP == 'r' ? m.DRCMEM : m.DICMEM;
  if (held < s.size) return fail_internal("E-DRCMEM/DICMEM problem", kDataStatementName, st);
  if (!m.RealCoefficientMemory::allocated) ZXINC4_ALLRCM('?', 1, st);
  if (!m.IntegerCoefficientMemory::allocated) ZXINC4_ALLICM('?', 1, st);
  if (trace_failed(st, kDataStatementName)) return;
  SSRITC(s.object, m.DRCMEM, m.RCMEM, m.DICMEM, m.ICMEM, st);
  trace_failed(st, kDataStatementName);
}

// One statement: its records, whether and where it runs, its work arrays,
// the action and the values kept.
void execute_one(std::string_view caller, int32_t record_unit, DataStatementRun& run,
                 std::string_view letters, bool& wrote, int32_t& number, Status& st) {
  DataStatement s;
  if (!statement_read(record_unit, run, s, wrote, number, st)) return;
  StatementContext c{caller, run, s, letters};
  if (!decide_run(c, st)) return;
  if (!s.runs) return;
  int32_t write_kind = run.write_kind;
  if (!choose_file(c, write_kind, st)) return;
  if (caller == "kv" && s.UPDMOD && !s.is_write)
    return fail_statement_damaged(s.record_unit, s.number, "E-Expect wr or wm in UPDMOD", st);
  if (s.is_read && !field_ok(s, s.READNO >= 1 && s.READNO <= zxinc1().NUMRD, "READNO", s.READNO, st))
    return;
  std::optional<RealWorkArray> rwork;
  std::optional<IntegerWorkArray> iwork;
  if (!work_arrays(c, rwork, iwork, st)) return;
  const bool echo = zxinc1().pass_echo;
  if (read_after_first_pass(caller, c, echo, st)) return;
  // Update mode only writes; a WRITE may have nothing to do in this pass.
  if (s.UPDMOD && !s.is_write)
    return fail_internal("E-Expected write in update mode", kDataStatementName, st);
  if (s.is_write) {
    bool skipped = false;
    if (!write_skipped(c, skipped, st)) return;
    if (skipped) return;
  }
  // The default long name of a Header Array WRITE, the file opened, the
  // announcement and the action.
  if (s.is_write && s.form == 'h' && !default_long_name(c, st)) return;
  if (!open_file(c, write_kind, st)) return;
  if (echo && !announce(s, st)) return;
  if (!execute(c, st)) return;
  if (caller == "kv" && s.is_read && s.object > 0 && !s.UPDMOD && !s.no_copy1)
    keep_read_values(s, st);
}

}  // namespace

bool field_ok(const DataStatement& s, bool ok, std::string_view field, int32_t value, Status& st) {
  return record_field_ok(s.record_unit, s.number, ok, field, value, st);
}

void copy_selected_part(char act, char type, const DataStatement& s, Status& st) {
  const SubarrayPart part{
      .N = s.count, .BD = s.declared, .BS = s.begin, .steps = s.NSSMAP, .list = s.entries};
  const SetTableView subsets = model_set_view();
  if (type == 'r') {
    QXRWK& w = qxrwk();
    copy_subarray<float>(act, w.DimRWORK, "DRWALOC", w.RWORK, part, s.rmem, subsets, st);
  } else {
    QXIWK& w = qxiwk();
    copy_subarray<int32_t>(act, w.DimIWORK, "DIWA", w.IWORK, part, s.imem, subsets, st);
  }
}

void KVSCRS(std::string_view caller, int32_t count, int32_t record_unit, DataStatementRun& run,
            bool& wrote, int32_t& number, Status& st) {
  if (run.UCSHM) return fail_internal("E-Expect UCSHM to be false", kDataStatementName, st);
  std::string letters = "nnnn";
  if (run.subinterval == 1 && run.first_pass) {
    const auto& l = kvchel().letter;
    letters.assign(l.begin(), l.end());
  }
  for (int32_t k = 1; k <= count; ++k) {
    const bool warned = st.first() == 'W';
    Status one = warned ? Status() : st;
    execute_one(caller, record_unit, run, letters, wrote, number, one);
    if (one.failed() || !warned) st = one;
    if (st.failed()) return;
  }
}

}  // namespace morvick
