// SET statements at run time: KVST runs one statement, fixing the size of
// its set and storing the names of its elements.
//
// A statement's records on the statement unit (the auxiliary statement file,
// or the scratch file of extra statements): for caller "kv" a marker record
// (tag, "st") and the set record, for "zx" the set record alone; the set
// record's layout is in tables/set_statement_helpers.h.
//
// An ordinary statement runs once per run, on the preliminary pass (or the
// first pass of a run without one); a post-simulation statement in
// post-simulation pass 2; on any other pass its records are read and
// nothing else happens.  When it runs:
//   size    fixed, from an integer coefficient, the number of names at a
//           header, intertemporal ends, another set ("=", ranked, product),
//           a condition over another set's elements, or a set expression;
//   names   a position in the element store (kept in set-number order) and
//           the names read at a header (checked), made from a stem, copied,
//           of a product, selected, ranked, or from the expression;
//   checks  the declared maximum size and the layout of the element store.
// The element store ZXINC3.STEL is reached through zxinc3() and grown
// through KVINCP; the pass flags are KVPREI, KVPOSTSIM1 (pass_flags.h) and
// the totals KVTPEI (pass_records.h) and KVTPSI (run_sizes.h).
#ifndef MORVICK_TABLES_SET_STATEMENTS_H
#define MORVICK_TABLES_SET_STATEMENTS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// KVST's arguments as one record, in the order of its list.
struct SetStatementCall {
  std::string_view caller;
  int32_t AXSUN = 0;
  int32_t& SETNO;
  int32_t MMNST = 0;
  int32_t NUMST = 0;
  std::span<int32_t> SSZ, SZUB, STIST, ELAD;
  TextArrayView STNM;
  std::span<const char> STELST;
  std::span<char> STTP;
  int32_t MMNFL = 0;
  TextArrayView AFN;
  std::span<char> AFS;
  int32_t& LFNORD;
  int32_t RDFSNO = 0;
  int32_t RDUN = 0;
  bool FSTPAS = false;
  int32_t MMNCS = 0;
  std::span<const int64_t> CSPOS;
  std::span<const char> CSPOSTSIM;
  int32_t MMNVC = 0;
  std::span<const int64_t> VCWKST;
  int64_t DSSMP = 0;
  std::span<int32_t> SSMP;
  int32_t MMNSS = 0;
  std::span<const int32_t> SSMPST;
  bool SERWEP = false;
};

// Runs the next SET statement on unit AXSUN.  SETNO receives the set's
// number.  SSZ, SZUB, STIST and ELAD (MMNST entries) are written; STELST and
// STTP are one letter per set.  AFN and AFS (MMNFL x 9, first index fastest)
// name the logical files; the header of names read is on the file open on
// RDUN (LFNORD, version slot RDFSNO), which is opened there when another
// file is wanted.  CSPOS, CSPOSTSIM and VCWKST are the start positions the
// interpreting solver ("zx") reads values at.  SSMP (DSSMP entries) and
// SSMPST are the subset maps; SERWEP asks that names read from a file follow
// the naming rules of the model language.
void KVST(const SetStatementCall& call, Status& st);

// KVST with its arguments one by one.
inline void KVST(std::string_view caller, int32_t AXSUN, int32_t& SETNO, int32_t MMNST,
                 int32_t NUMST, std::span<int32_t> SSZ, std::span<int32_t> SZUB,
                 std::span<int32_t> STIST, std::span<int32_t> ELAD, TextArrayView STNM,
                 std::span<const char> STELST, std::span<char> STTP, int32_t MMNFL,
                 TextArrayView AFN, std::span<char> AFS, int32_t& LFNORD, int32_t RDFSNO,
                 int32_t RDUN, bool FSTPAS, int32_t MMNCS, std::span<const int64_t> CSPOS,
                 std::span<const char> CSPOSTSIM, int32_t MMNVC,
                 std::span<const int64_t> VCWKST, int64_t DSSMP, std::span<int32_t> SSMP,
                 int32_t MMNSS, std::span<const int32_t> SSMPST, bool SERWEP, Status& st) {
  KVST(SetStatementCall{caller, AXSUN, SETNO, MMNST, NUMST, SSZ, SZUB, STIST, ELAD, STNM, STELST,
                        STTP, MMNFL, AFN, AFS, LFNORD, RDFSNO, RDUN, FSTPAS, MMNCS, CSPOS,
                        CSPOSTSIM, MMNVC, VCWKST, DSSMP, SSMP, MMNSS, SSMPST, SERWEP},
       st);
}

// The copies of coefficient and variable values that KVST and KVRSMV make
// in a generated program: SSCTRI and KVCUVTV (statements/coefficient_copies.h),
// installed at start-up.  Tests put a small coefficient store here.
struct SetStatementServices {
  Hook<"SSCTRI", void(int32_t, int64_t, std::span<float>, int64_t, std::span<int32_t>, Status&)>
      coefficient_values;
  Hook<"KVCUVTV", void(std::string_view, std::string_view, int32_t, bool, int64_t,
                       std::span<float>, int64_t, int64_t, std::span<int32_t>, int64_t, Status&)>
      variable_values;
};
inline SetStatementServices& set_statement_services() {
  return installed_hooks<SetStatementServices>;
}

}  // namespace morvick

#endif
