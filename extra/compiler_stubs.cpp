/*
 * Fourteen entry points share one helper that passes the routine's own name to QXNCAL for the
 * report and then to PERET for a trace line; the trace needs no status test, because a stub has no
 * outcome but the error.
 */
#include "extra/compiler_stubs.h"

#include "runenv/error_reports.h"

namespace morvick {

namespace {

void stub(std::string_view name, Status& st) {
  QXNCAL(name, st);
  PERET(name);
}

}  // namespace

void KRCDFA(Status& st) { stub("KRCDFA", st); }
void KRCDSC(Status& st) { stub("KRCDSC", st); }
void KRSAOR(Status& st) { stub("KRSAOR", st); }
void KRSCVI(Status& st) { stub("KRSCVI", st); }
void KRSEL(Status& st) { stub("KRSEL", st); }
void KRSESC(Status& st) { stub("KRSESC", st); }
void KRSGNL(Status& st) { stub("KRSGNL", st); }
void KRSGNT(Status& st) { stub("KRSGNT", st); }
void KRSGSC(Status& st) { stub("KRSGSC", st); }
void KRSME(Status& st) { stub("KRSME", st); }
void KRSSE(Status& st) { stub("KRSSE", st); }
void KRSSNM(Status& st) { stub("KRSSNM", st); }
void KRINCP(Status& st) { stub("KRINCP", st); }
void KRTMO(Status& st) { stub("KRTMO", st); }

}  // namespace morvick
