// TRANSFER statements: copying arrays unchanged from an original Header
// Array data file to a new one, or into the updated version of the same
// file (KVTRHD).
//
// The stored statement is read from the statement-records unit AXSUN (an
// action record "tr" first when the caller is a generated program, "kv"),
// then its transfer record: marker (4), header or code (4), source file
// FLN1, destination FLN2 (minus FLN1: the updated version of FLN1) and the
// "only if it exists" letter.  The header codes " % r" (every header the
// model does not read) and " % w" (every header the run does not write)
// take many headers.  The model's reads, writes, transfers, set and subset
// element reads come from their tables (ZXINC1, ZXINC5).
//
//   KVTRHD("kv", kvun1().axsun, DOWR, DOUD, FSTPAS, ECHO1, units, NUMFL, st);
#ifndef MORVICK_STATEMENTS_HEADER_TRANSFER_STATEMENTS_H
#define MORVICK_STATEMENTS_HEADER_TRANSFER_STATEMENTS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "statements/logical_files.h"

namespace morvick {

// Carries out one TRANSFER: only on the first pass (FSTPAS) and when the
// destination is produced on this pass (DOWR new files, DOUD updated
// files); ECHO1 reports it.  Afterwards a new destination is open on WRUN
// for appending and the source on RDUN.
void KVTRHD(std::string_view caller, int32_t AXSUN, bool DOWR, bool DOUD, bool FSTPAS, bool ECHO1,
            DataFileUnits& u, int32_t NUMFL, Status& st);

}  // namespace morvick

#endif
