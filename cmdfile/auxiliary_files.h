// The two auxiliary files that the model compiler writes beside the
// program: finding and opening them, checking that they belong to this
// program, and reading the head of the statement file, whose counts size
// every model table.
//
// The Auxiliary Statement file (".axs"; ".zxs" for the interpreting
// solver) is a file of binary records divided into sections.  A section
// begins with a marker record whose first 4 characters are its name and is
// found by searching for that record; every record after a marker begins
// with a 4-character field that is not examined.  The head sections:
//
//   XSVN  1 record:  version
//   BENF  5 records: NCVC CVCSTN NBVC BVCSTN | NUMIG CSRIG CSMVC | indices |
//                    formulas | EqOccInfo VcOccInfo
//   ZXEN  1 record:  eight sizes for the memory estimate
//   BPNF  5 records: 17 logical flags (4-byte 0/1) | 15 counts | 5 counts |
//                    Information file (512) | creation text (40)
//
// The Auxiliary Table file (".axt"; ".zxt") is a Header Array file; the
// headers read here are DTXT (creation text, 1 string of 40), TSFN (the
// model-language and Stored-input files of the compiler's run, 2 of 256),
// XXPR (2 x 1 integers: version, release), XXCP (compiler code, 1 of 6)
// and 90CD (1 of 1).  The model tables on it are loaded by
// cmdfile/auxiliary_tables.h.
//
// The main program calls, once each: KVOAXF, KVIPNV, KVRAXS, then (after
// the tables are allocated) KVCAXD and KVCGRN:
//
//   std::string xs(512, ' '), xt(512, ' ');
//   fassign(xs, "morvick"); fassign(xt, "morvick");
//   KVOAXF("kv", xs, xt, run_file_unit(kAxsFile), run_file_unit(kAxtFile),
//          run_file_open(kAxsFile), run_file_open(kAxtFile), command_file, qxcm(), st);
//   AuxiliaryHead head;
//   KVRAXS(kvun1().axsun, /*RQVNO=*/62, kvun1().axtun, head, complementarities, st);
//   switch (accept_head_flags(head, /*preliminary_pass=*/true, kvun1().axsun, st)) { ... }
#ifndef MORVICK_CMDFILE_AUXILIARY_FILES_H
#define MORVICK_CMDFILE_AUXILIARY_FILES_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// ---- Opening -------------------------------------------------------------

// Chooses the two stems (the file names less their suffixes), gets both
// units from the unit table and opens both files, old and unformatted, as
// essential files.  The stems are in-out: the caller presets them (a
// generated program to its model's name), and they hold the names used
// when the call returns.  The rules, first that applies: a servant takes
// the names the main program prepared in MSLAVE; a generated program
// ("kv") whose path is known (QXBAS1) takes that path (less ".exe" on
// "windows"); a Command file's "auxiliary files = <name> ;" ("<cmf>"
// replaced); otherwise "kv" keeps the stems it was given and "zx" asks at
// the terminal (without a Command file) or fails.  Leaves the echo of
// creation information on; reports the table file's creation text.
void KVOAXF(std::string_view caller, std::string& statement_stem, std::string& table_stem,
            int32_t& AXSUN, int32_t& AXTUN, bool& statement_opened, bool& table_opened,
            bool command_file, QXCM& cm, Status& st);
// KVOAXF for the given operating-system kind (7 characters, "windows" or
// "unix"); the form above asks QXWOPSYS.
void KVOAXF(std::string_view system_kind, std::string_view caller, std::string& statement_stem,
            std::string& table_stem, int32_t& AXSUN, int32_t& AXTUN, bool& statement_opened,
            bool& table_opened, bool command_file, QXCM& cm, Status& st);

// ---- The program's name and version line ----------------------------------

// Reports the model-language and Stored-input files of the model
// compiler's run (header TSFN, kept in KVBAS1) and builds the program's
// name/version line (70 characters): the short form of PROGNV followed,
// as room allows, by " [<model file>,<sti file>]" with shortened names.
// The caller code must be "kv" or "zx".
void KVIPNV(std::string_view caller, std::string_view PROGNV, int32_t AXTUN, std::string& line,
            Status& st);
// The short form of PROGNV (result cut or padded to its size, 70):
//   "kv": without " (a KOVRA-generated program)";
//   "zx": "<ZANTEX Version 11.0 November 2011>" -> "<ZANTEX v11.0 Nov 2011>";
// PROGNV itself when it has another shape.
void ABTPNV(std::string_view caller, std::string_view PROGNV, std::string& result, Status& st);
// Recognises a month name by its first three letters in any case: found
// true and month (3 characters) "Jan".."Dec"; otherwise found false and
// month the word's first three characters.
void SSMNTH(std::string_view word, bool& found, std::string& month, Status& st);

// ---- The head of the statement file -------------------------------------

// What KVRAXS reads, field by field, and the copies it keeps.
struct AuxiliaryHead {
  int32_t version = 0;  // XSVN; 0 when the section is missing

  // BENF record 1: the condensed model.
  int32_t NCVC = 0;     // variables of the condensed model
  int32_t DCVCSTN = 0;  // size of their argument-set list
  int32_t NBVC = 0;     // backsolved variables
  int32_t DBVCSTN = 0;  // size of their argument-set list
  // BENF records 2 to 5.
  int32_t NUMIG = 0;       // model statements
  int32_t DCSRIG = 0;      // size of the statements' coefficient lists
  int32_t DCSMVC = 0;      // size of CSMVC
  int32_t NUMIN = 0;       // indices
  int32_t NUMFM = 0;       // formulas
  int32_t DEqOccInfo = 0;  // size of EqOccInfo
  int32_t DVcOccInfo = 0;  // size of VcOccInfo and VcOccsInfo

  // ZXEN: sizes for the memory estimate (the first seven are used).
  std::array<int32_t, 8> ZXEN{};

  // BPNF record 1: the seventeen generation flags, flag(1)..flag(17).
  std::array<bool, 17> flags{};
  bool flag(int k) const { return flags[static_cast<std::size_t>(k - 1)]; }

  // BPNF record 2.
  int32_t NUMCS = 0;   // coefficients
  int32_t NUMVC = 0;   // variables
  int32_t NUMEQ = 0;   // equations
  int32_t NUMFL = 0;   // logical files
  int32_t NUMST = 0;   // sets
  int32_t NUMSS = 0;   // subsets
  int32_t NUMRD = 0;   // reads
  int32_t NUMWR = 0;   // writes
  int32_t NUMDS = 0;   // DISPLAY statements
  int32_t NVCSTN = 0;  // entries of VCSTN
  int32_t DEQSTN = 0;  // entries of EQSTN
  int32_t DCSSTN = 0;  // entries of CSSTN
  int32_t NUMAS = 0;   // ASSERTION statements
  int32_t NUMTR = 0;   // transfers
  int32_t NUMCP = 0;   // complementarities

  // BPNF record 3, passed on unchecked.
  int32_t equations_file = 0;  // positive when an Equations file can be made
  int32_t displays = 0;
  int32_t writes = 0;
  int32_t uncondensed_equations = 0;
  int32_t unused = 0;

  std::string information_file = std::string(512, ' ');  // BPNF record 4
  std::string creation = std::string(40, ' ');           // BPNF record 5

  // Copies as read, so that later phases can tell the model's own
  // statements from those the Command file adds.
  int32_t model_displays = 0;
  int32_t model_writes = 0;
  int32_t model_transfers = 0;
  int32_t model_statements = 0;
  int32_t model_files = 0;
  int32_t model_assertions = 0;
  int32_t assertions_to_check = 0;
  bool model_displays_done = false;   // flag 1
  bool model_writes_done = false;     // flag 8
  bool model_assertions_tested = false;  // flag 16
};

// Reads the head of the statement file on AXSUN.  A version other than
// RQVNO (or no XSVN section) fails with "E-Incompatible Auxiliary files";
// a missing section with POSFIL's "E-Header "<name>" not found"; end of
// file or a record shorter than its fields with QXEOFE's / QXRERR's
// status.  Every count of BENF and of BPNF record 2 must lie between 0 and
// the size in bytes of the table file on AXTUN, else the internal error
// "E-Impossible count on Auxiliary Statement file".  complementarities is
// cleared when the model has none.
void KVRAXS(int32_t AXSUN, int32_t RQVNO, int32_t AXTUN, AuxiliaryHead& head,
            bool& complementarities, Status& st);

// The size in bytes of the table file on AXTUN, the bound of every count
// read off the auxiliary files (each table entry takes at least one byte
// there).  The file is left rewound: header searches on it wrap round the
// file anyway.  A failure is reported (QXRERR) with the trace of routine.
bool table_file_bytes(int32_t AXTUN, int64_t& bytes, std::string_view routine, Status& st);

// The main program's acceptance of the generation flags, which the
// statement file on AXSUN gives.  Flag 7 (low memory) with the preliminary
// pass wanted is "E-LOWMEM and RUNTSS incompatible"; flag 7 otherwise, or
// flag 2 with flag 4 or 14 clear or with flag 6, 9 or 13 set, is "E-Program
// flag inconsistency": flags no model compiler writes together, so the
// statement file is damaged.  Either way a line says so and names the
// statement file, and the status text is set (own_error): the caller takes
// its own way out (trace).
enum class HeadVerdict { accepted, own_error };
HeadVerdict accept_head_flags(const AuxiliaryHead& head, bool preliminary_pass_wanted,
                              int32_t AXSUN, Status& st);

// ---- Creation times, release and compiler ---------------------------------

// Reports the program's creation text ("kv"), reads DTXT of the table file
// into table_creation (40 characters) and checks that the statement file,
// the table file and (for "kv") the program were made together: "E-AX
// date problem", "E-PG date problem".  For "kv" header 90CD must be "y":
// "n" is "E-Older KOVRA program with newer QUORLAX libraries", another
// letter the internal error "E-Unexpected CH90CD".
void KVCAXD(std::string_view caller, std::string_view statement_creation,
            std::string& table_creation, int32_t AXTUN, std::string_view program_creation,
            Status& st);

// Checks that the model compiler that wrote the table file had this
// build's release (header XXPR, word 2, against RELINF's) and compiler
// code (header XXCP against QXCCMP): "E-KOVRA and libraries from different
// QUORLAX releases", "E-KOVRA and EXE built with different compilers",
// reported in the words of the program's kind (KVBAS1).  A first argument
// of 99000 or more is the release an older program passes in its place:
// "E-KVPROG and libraries from different QUORLAX releases".  source_name
// names the program's source file in the reports.
void KVCGRN(int32_t AXTUN, std::string_view source_name, Status& st);

}  // namespace morvick

#endif
