// The model tables from the Auxiliary Table file, and the element names
// that the model lists itself, moved through the EL2 scratch file into the
// element store.
//
// After KVRAXS (cmdfile/auxiliary_files.h) has read the counts and the
// main program has allocated the tables (tables/model_tables.h, stores.h)
// from them, the main program calls, once each:
//
//   KVIAFS(z.MMNFL, z.AFS, z.FLTEMPCOPY, st);
//   KVRXT1(kvun1().axtun, head, creation, nucs, st);
//   if (head.flag(2) || head.flag(6)) KVRXT2(kvun1().axtun, head, st);
//   KVRFE(kvun1().axtun, z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
//   ... the extra statements add their sets' names to the EL2 file ...
//   KVTEM(model_set_view(), el2, st);
//
// The readers take every header whole (GETCVC, GETIMC: the number of
// entries on the file must be the count of the head) into the tables of
// ZXINC5, ZXINC1, ZXCOMP and KVBAS1 at their allocated sizes, with the
// echo of headers off, and set the tables' counts in use.  Every value
// that later code takes as a count, position, size or index is checked
// here, once: the numbers of arguments (0 to 7, together the size of their
// list), argument sets, mapping sets, the lists of the statements as the
// pass plan takes them (by kind: READs, formulas and their formula numbers,
// RAS formulas, writes and displays, zero-divide defaults, SET
// statements), the count of "rd" and "wr" statements, NUCS, the subsets'
// sets, the blocks of the listed element names (ELAD, SZUB).  A value no
// model compiler writes is a damaged table file (datafiles/record_checks.h
// fail_table_damaged): " %% The Auxiliary Table file '<name>' is damaged:
// <header> entry <k> is <v>, expected ...", status "E-Damaged Auxiliary
// Table file" ("E-Unexpected CSOW" for a CSOW letter), an own error.
#ifndef MORVICK_CMDFILE_AUXILIARY_TABLES_H
#define MORVICK_CMDFILE_AUXILIARY_TABLES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Names read from header of the table file on unit (the first count of
// names): each only of printable 7-bit characters, as every model compiler
// writes them.  A control character or a byte beyond 7 bits is a damaged
// table file (fail_table_damaged: "<header> entry <k> holds the character
// code <c>, which no name holds"); false then.
bool table_names_readable(int32_t unit, std::string_view header, TextArrayView names,
                          int32_t count, std::string_view routine, Status& st);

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
// KVTEM over the set tables: the sets in use (count), their letters
// (element_status), first positions and size bounds come from `sets`,
// whose columns must hold the count of sets ("E 1 110").  Only those set
// columns are read: the element store is allocated here.
void KVTEM(const SetTableView& sets, int32_t EL2UN, Status& st);

}  // namespace morvick

#endif
