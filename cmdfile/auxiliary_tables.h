// The model tables from the Auxiliary Table file, and the element names
// that the model lists itself, moved through the EL2 scratch file into the
// element store.
//
// After KVRAXS (cmdfile/auxiliary_files.h) has read the counts and the
// main program has allocated the tables (tables/model_tables.h, stores.h)
// from them, the main program calls, once each:
//
//   KVIAFS(z.MMNFL, z.AFS, z.FLTEMPCOPY, st);
//   KVRXT1(kvun1(kAXTUN), head, creation, nucs, st);
//   if (head.flag(2) || head.flag(6)) KVRXT2(kvun1(kAXTUN), head, st);
//   KVRFE(kvun1(kAXTUN), z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
//   ... the extra statements add their sets' names to the EL2 file ...
//   KVTEM(z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
//
// The readers take every header whole (GETCVC, GETIMC: the number of
// entries on the file must be the count of the head) into the tables of
// ZXINC5, ZXINC1, ZXCOMP and KVBAS1 at their allocated sizes, with the
// echo of headers off, and set the tables' counts in use.  Values that
// later code uses as positions are checked once, here; a value the model
// compiler never writes fails a coded check (an internal error):
//
//   E 5 110  NCSR entry >= 0            E 5 310  VNIN entry >= 0
//   E 5 120  NCSR total <= CSRIG size   E 5 320  VNIN entry <= 7
//   E 5 130  CNIN entry >= 0            E 5 330  VNIN total <= NVCSTN
//   E 5 140  CNIN entry <= 7            E 5 340  VSTN entry >= 1
//   E 5 150  CNIN total <= CSSTN size   E 5 350  VSTN entry <= NUMST
//   E 5 160  CSTN entry >= 1            E 5 360  ENIN entry >= 0
//   E 5 170  CSTN entry <= NUMST        E 5 370  ENIN entry <= 7
//   E 5 180  SSLS entry >= 1            E 5 380  ENIN total <= EQSTN size
//   E 5 190  SSLS entry <= NUMST        E 5 390  ESTN entry >= 1
//   E 5 200  SSBS entry >= 1            E 5 400  ESTN entry <= NUMST
//   E 5 210  SSBS entry <= NUMST
//   E 5 220  "rd" statements = reads    E 5 510  an "f" set's SZUB >= 0
//   E 5 230  a read lists a coefficient E 5 520  listed names fit the table file
//   E 5 240  RDCSN >= 1                 E 5 530  an "f" set's ELAD >= 1
//   E 5 250  RDCSN <= coefficients
//   E 5 260  TPCR >= 0
#ifndef MORVICK_CMDFILE_AUXILIARY_TABLES_H
#define MORVICK_CMDFILE_AUXILIARY_TABLES_H

#include <cstdint>
#include <span>
#include <string>

#include "cmdfile/auxiliary_files.h"
#include "runenv/status.h"

namespace morvick {

// Sets the state letters of every allocated logical file, AFS (MMNFL x 9)
// and FLTEMPCOPY (MMNFL), to "n".
void KVIAFS(int32_t MMNFL, std::span<char> AFS, std::span<char> FLTEMPCOPY, Status& st);

// Reads the statement, formula, index, coefficient, set, set-expression,
// subset, file, read, transfer and write tables; creation receives DTXT
// (40 characters) and NUCS the count of header NUCS (0 without
// coefficients).  Derives CSSTNP and RDCSN, marks the sets and subsets
// beyond the model's as unknown ("?"), and allocates the set-expression
// stacks (at their minimal size with debug option 211).
void KVRXT1(int32_t AXTUN, const AuxiliaryHead& head, std::string& creation, int32_t& NUCS,
            Status& st);

// Reads the variable and equation tables (when flag 2 of the head is set;
// the condensed and backsolved types also when flag 5 is) and the
// complementarity tables; derives VCSTNP and EQSTNP.
void KVRXT2(int32_t AXTUN, const AuxiliaryHead& head, Status& st);

// Opens the EL2 scratch file (direct access, 12-character records; named
// after the Command file, else a temporary name; marked as a temporary
// copy, so that it goes when the process ends) on a new unit EL2UN and
// writes record n with the name of the element at position n of the
// element store, for the sets whose STELST is "f", from header STEL.  Reads
// ELAD again; sets word 1 of KVTPEI to the number of listed names.
void KVRFE(int32_t AXTUN, int32_t MMNST, int32_t NUMST, std::span<const char> STELST,
           std::span<int32_t> ELAD, std::span<const int32_t> SZUB, int32_t& EL2UN, Status& st);

// Allocates the element store with word 1 of KVTPEI names and reads the
// names back from the EL2 file: all records in order when the preliminary
// pass is to be done and KVTPEI word 2 is set, otherwise those of each "f"
// set at its own positions ("MMEL" parameter problem when they do not
// fit).  Then deletes the EL2 file and frees its unit.
void KVTEM(int32_t MMNST, int32_t NUMST, std::span<const char> STELST,
           std::span<const int32_t> ELAD, std::span<const int32_t> SZUB, int32_t EL2UN,
           Status& st);

}  // namespace morvick

#endif
