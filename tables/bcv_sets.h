// Sets, subsets and element names read back from a BCV file (a Header
// Array file written by an earlier run of the model), in the main
// program's order: KVNTB1 compares the file's counts with the model's,
// KVRTB1 reads the set and subset tables, KVSZUB checks the file's size
// bounds and makes the bounds the sizes, KVRTB2 reads the element names.
// Between them the main program grows the tables the file needs.
//
// Headers: VRNO (version, 6), SSZ, SZUB, SIST (integers, one per set),
// STNM (12), STTP (1), ELST (1) (strings, one per set), SSIO, SSLS, SSBS
// (integers, one per subset), SSMS (one per subset plus one), SSMP (the
// subset maps); the element names as the set tables keep them.  The echo
// of headers read is off while KVRTB1 and KVRTB2 read; it is switched on
// again afterwards only when their echo flag says so, and stays off after
// a failure.
#ifndef MORVICK_TABLES_BCV_SETS_H
#define MORVICK_TABLES_BCV_SETS_H

#include <cstdint>
#include <span>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// NUMSTF, NSSMPF and NUMSSF: the amounts of data at SSZ, SSMP and SSIO.  A
// file with fewer sets or subsets than the model (NUMST, NUMSS) is
// explained and refused ("E-Incompatible BCV file").
void KVNTB1(int32_t unit, int32_t NUMST, int32_t NUMSS, int32_t& NUMSTF, int32_t& NUMSSF,
            int32_t& NSSMPF, Status& st);

// Reads the set tables of the file's NUMSTF sets (SSZ, the file's bounds
// into SZUBF, STIST, STNM, STTP, STELST; MMNST entries each) and its
// subset tables.  NUMSS (in and out) becomes the file's number of
// subsets, which must lie in NUMSS..MMNSS; SSIOS, SSLTSN, SSBGSN get NUMSS
// entries, SSMPST NUMSS + 1, SSMP (DSSMP entries) NSSMP.  n_known: the
// names of the sets whose STELST is "k".  echo: the header echo was on.
void KVRTB1(int32_t unit, int32_t MMNST, int32_t NUMSTF, std::span<int32_t> SSZ,
            std::span<int32_t> SZUBF, std::span<char> STELST, std::span<int32_t> STIST,
            TextArraySpan STNM, std::span<char> STTP, int32_t MMNSS, int32_t& NUMSS,
            std::span<int32_t> SSIOS, std::span<int32_t> SSMPST, std::span<int32_t> SSLTSN,
            std::span<int32_t> SSBGSN, int64_t DSSMP, int32_t NSSMP, std::span<int32_t> SSMP,
            bool echo, int32_t& n_known, Status& st);

// Checks the file's bounds SZUBF against the sizes and makes the bounds
// SZUB the sizes: action "e" for every set of the file, "o" only for the
// sets beyond the model's NUMST.  NUMST becomes NUMSTF.
void KVSZUB(char action, int32_t MMNST, int32_t& NUMST, int32_t NUMSTF,
            std::span<const int32_t> SSZ, std::span<int32_t> SZUB,
            std::span<const int32_t> SZUBF, Status& st);

// Reads the element names of the NUMST sets into STEL (MMEL entries),
// their positions into ELAD.
void KVRTB2(int32_t unit, int32_t MMNST, int32_t NUMST, std::span<const int32_t> SSZ,
            std::span<int32_t> ELAD, std::span<char> STELST, int64_t MMEL, TextArraySpan STEL,
            bool echo, Status& st);

}  // namespace morvick

#endif
