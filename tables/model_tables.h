// The model-description tables: units ZXINC5 (sets, subsets, statements,
// files, writes, transfers, formulas, index names, shocks and component
// lists, and the solution arrays of solution_arrays.h), ZXINC1
// (coefficients, variables, equations, updates, reads, condensed and
// backsolved variables) and ZXINC3 (element names and the value stack of
// index expressions).
//
// One array per attribute, one entry per object: entry i of a table is
// [i - 1].  Two-dimensional arrays run their first index fastest:
// CSDIM(c, k) is CSDIM[(c - 1) + MMNCS * (k - 1)], AFN(f, s) is
// AFN[(f - 1) + MMNFL * (s - 1)].  Code letters are chars, fixed-width texts
// TextArrays.  Each group records its allocated dimension (MMNST ...); the
// counts in use (NUMST ...) are set by the loaders.
#ifndef MORVICK_TABLES_MODEL_TABLES_H
#define MORVICK_TABLES_MODEL_TABLES_H

#include <cstdint>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/solution_groups.h"

namespace morvick {

// ---------------------------------------------------------------- ZXINC5

// Set table (ZXINC5.ALLST).
struct SetTable {
  bool allocated = false;
  int32_t MMNST = 0;
  std::vector<int32_t> SSZ;     // size of each set; -1 not yet known
  std::vector<int32_t> SZUB;    // upper bound on the size
  std::vector<int32_t> STIST;   // start position of an intertemporal set
  std::vector<int32_t> ELAD;    // position in STEL of the set's first element
  std::vector<int32_t> STISCN;  // intertemporal range: start as a coefficient number
  std::vector<int32_t> STIECN;  //   end as a coefficient number
  std::vector<int32_t> STISIN;  //   start as an integer
  std::vector<int32_t> STIEIN;  //   end as an integer
  std::vector<char> STTP;       // "i" intertemporal, "n" not
  std::vector<char> STELST;     // "k" when the elements are known
  TextArray STNM;               // name (12)
  TextArray STLB;               // labelling information (80)
  TextArray STISTM;             // element stem of an intertemporal set (6)
  TextArray STELHD;             // header the elements are read from (4)
  std::vector<int32_t> STELFN;  // logical file the elements are read from
  std::vector<char> STPOSTSIM;  // "y" post-simulation set
};

// Subset table (ZXINC5.ALLSS).
struct SubsetTable {
  bool allocated = false;
  int32_t MMNSS = 0;
  std::vector<int32_t> SSIOS;   // offset in the superset (intertemporal); -9653 not set
  std::vector<int32_t> SSLTSN;  // set number of the subset
  std::vector<int32_t> SSBGSN;  // set number of the superset
  std::vector<int32_t> SSMPST;  // MMNSS + 1: start of each map in SSMP; -9653 not placed
  std::vector<int32_t> SSENFN;  // logical file of the element numbers
  TextArray SSENHD;             // header of the element numbers (4)
  std::vector<char> SSPOSTSIM;  // "y" post-simulation subset
};

// Model-statement table (ZXINC5.ALLIG).
struct StatementTable {
  bool allocated = false;
  int32_t MMNIG = 0;
  std::vector<int32_t> NCSRIG;  // coefficients listed for the statement in CSRIG
  TextArray IGTP;               // statement kind (2)
  std::vector<char> DOIG;       // "y" done on the current pass
  std::vector<char> IGPOSTSIM;  // "y" post-simulation statement
  std::vector<int32_t> IGLNO;   // line number in the model file
  std::vector<int32_t> IGTBN;   // second per-statement number of the model compiler
};

// Coefficient lists of the statements (ZXINC5.ALLRIG).
struct StatementCoefficients {
  bool allocated = false;
  int32_t DCSRIG = 0;
  std::vector<int32_t> CSRIG;
};

// Logical-file table (ZXINC5.ALLFL).  AFN and AFS have MMNFL x 9 entries.
struct FileTable {
  bool allocated = false;
  int32_t MMNFL = 0;
  TextArray AFN;                 // actual file names (512), one per name slot
  std::vector<char> AFS;         // status letter per name slot
  TextArray FLTYP;               // file type (3)
  std::vector<char> FLFM;        // file form
  std::vector<char> FLUDST;      // update status
  std::vector<char> FLSTAT;      // old / new
  std::vector<char> FLSPSP;      // further letter of the model compiler
  TextArray FLLNAM;              // logical name (20)
  TextArray FLANAM;              // second name (40)
  TextArray FLTOO;               // further code (3)
  std::vector<int32_t> FLRLS;    // per-file count kept by the run; 0 at allocation
  std::vector<int32_t> FLSM;     // 1 when the header's letter is "y"
  std::vector<int32_t> FLUDH1;   // per-file integer kept by the run
  std::vector<int32_t> FLNTRU;   // per-file integer kept by the run
  std::vector<char> FLTEMPCOPY;  // a temporary copy is used
};
inline constexpr int32_t kFileNameSlots = 9;

// WRITE table (ZXINC5.ALLWR).
struct WriteTable {
  bool allocated = false;
  int32_t MMNWR = 0;
  std::vector<int32_t> WRFLN;  // logical file written to
  TextArray WRHD;              // header written (4)
  std::vector<char> WRVLTP;    // "c" or "v"
};

// Transfer table (ZXINC5.ALLTR).
struct TransferTable {
  bool allocated = false;
  int32_t MMNTR = 0;
  std::vector<int32_t> TRFLN1;         // file transferred from
  std::vector<int32_t> TRFLN2;         // file transferred to
  TextArray TRHD;                      // header (4)
  std::vector<char> TRIfHeaderExists;  // only when the header exists
};

// Formula table (ZXINC5.ALLFM).
struct FormulaTable {
  bool allocated = false;
  int32_t MMNFM = 0;
  std::vector<char> FMHasRAS;  // the formula uses RAS balancing
};

// Index names (ZXINC5.ALLIN).
struct IndexNames {
  bool allocated = false;
  int32_t MMNIN = 0;
  TextArray INNAM;  // (12)
};

// Shocks of the current closure (ZXINC5.ALLSH).
struct ShockTable {
  bool allocated = false;
  int32_t MMNSH = 0;
  std::vector<float> SHOCK;
};

// Component lists of the current closure (ZXINC5.ALLMLI).
struct ComponentLists {
  bool allocated = false;
  int32_t MMNLI = 0;
  std::vector<int32_t> EXLST;   // exogenous components
  std::vector<int32_t> ENDLST;  // endogenous components
  std::vector<int32_t> SHLST;   // shocked components
  std::vector<int32_t> SBLIST;  // components of the backsolved variables
};

struct ZXINC5 : SetTable,
                SubsetTable,
                StatementTable,
                StatementCoefficients,
                FileTable,
                WriteTable,
                TransferTable,
                FormulaTable,
                IndexNames,
                ShockTable,
                ComponentLists,
                SolutionGroups {
  // Objects in use (set by the loaders; never above the dimensions).
  int32_t NUMST = 0;
  int32_t NUMSS = 0;
  int32_t NUMIG = 0;
  int32_t NUMWR = 0;
  int32_t NUMTR = 0;
  int32_t NUMFL = 0;  // logical files of the model
};
// Defined out of line: the record's construction and destruction, with
// under the sanitizers the check data of each of its members, are then
// compiled once, not once in every file that reads the record.
ZXINC5& zxinc5();

void ZXINC5_ALLST(char action, int32_t n, Status& st);
void ZXINC5_ALLSS(char action, int32_t n, Status& st);
void ZXINC5_ALLIG(int32_t n, Status& st);
void ZXINC5_ALLRIG(int32_t n, Status& st);
void ZXINC5_ALLFL(int32_t n, Status& st);
void ZXINC5_ALLWR(int32_t n, Status& st);
void ZXINC5_ALLTR(int32_t n, Status& st);
void ZXINC5_ALLFM(int32_t n, Status& st);
void ZXINC5_ALLIN(int32_t n, Status& st);
void ZXINC5_ALLSH(int32_t n, Status& st);
void ZXINC5_ALLMLI(int32_t n, Status& st);

// ---------------------------------------------------------------- ZXINC1

// Coefficient table (ZXINC1.ALLCS).  CSDIM has MMNCS x 7 entries, UCWKST
// MMNCS + 1.
struct CoefficientTable {
  bool allocated = false;
  int32_t MMNCS = 0;
  TextArray CSNAM;                // name (12)
  TextArray CSLB;                 // labelling information (80)
  std::vector<char> CSTP;         // "r" real, "i" integer
  std::vector<int32_t> CSNIND;    // number of arguments, 0 to 7
  std::vector<int32_t> CSSTNP;    // position in CSSTN of the first argument set
  std::vector<int32_t> CSDIM;     // size of each argument position
  std::vector<int64_t> CSWKST;    // start in the real or integer coefficient memory
  std::vector<int64_t> UCWKST;    // start in the updated-value memory; last: total
  std::vector<int32_t> DWKPOS;    // first record on the updated-coefficient work file
  std::vector<int32_t> CSDIF;     // bound information of the complementarity code
  std::vector<int32_t> CSOW;      // 1 "y", 0 "n"
  std::vector<int32_t> CSMPDM;    // set mapping: domain set
  std::vector<int32_t> CSMPCD;    // set mapping: codomain set
  TextArray CSMPTP;               // set mapping: kind (2)
  std::vector<int32_t> CSVRP;     // number of the model compiler (loaded only)
  std::vector<char> CSAS;         // "a" all, "s" some, "n" no values assigned
  std::vector<char> CSCALC;       // letter kept by the run
  std::vector<char> CSNUD;        // letter of the model compiler
  std::vector<char> CSIUFM;       // "y" has updated values
  std::vector<char> CSSMCH;       // letter of the model compiler
  std::vector<char> CSPOSTSIM;    // "y" post-simulation coefficient
};
inline constexpr int32_t kMaxArguments = 7;

struct CoefficientArgumentSets {  // ZXINC1.ALLCSS
  bool allocated = false;
  int32_t DCSSTN = 0;
  std::vector<int32_t> CSSTN;
};

struct CoefficientLetters {  // ZXINC1.ALCSVR
  bool allocated = false;
  int32_t DCSVRST = 0;
  std::vector<char> CSVRST;
};

// READ table (ZXINC1.ALLRD).  RDARG has MMNRD x 7 entries.
struct ReadTable {
  bool allocated = false;
  int32_t MMNRD = 0;
  std::vector<int32_t> RDFLN;   // logical file read from
  std::vector<int32_t> RDDRLS;  // per-read count kept by the run; 0 at allocation
  std::vector<int32_t> RDCSN;   // coefficient read
  TextArray RDLNM;              // long name expected on the header (70)
  std::vector<char> RDTXOR;     // reading order on a text file
  std::vector<int32_t> RDARG;   // one entry per argument position
  std::vector<char> RDINIT;     // letter of the model compiler
  TextArray RDHD;               // header read (4)
};

// Variable table (ZXINC1.ALLVC).  VCNIND and VCWKST have MMNVC + 1
// entries, VCDIM MMNVC x 7.
struct VariableTable {
  bool allocated = false;
  int32_t MMNVC = 0;
  std::vector<int32_t> VCNIND;  // number of arguments
  std::vector<int32_t> VCSTNP;  // position in VCSTN of the first argument set
  std::vector<int32_t> NCP;     // number of components
  std::vector<int64_t> VCWKST;  // start in the results store; last in use + 1: total + 1
  std::vector<int32_t> COLBF;   // columns before the variable
  std::vector<int32_t> NCSMVC;  // entries of the variable in CSMVC
  std::vector<int32_t> VCDIM;   // size of each argument position
  TextArray VCNAM;              // name (15)
  std::vector<char> VCPGCH;     // "y" or "n"
  std::vector<char> VCSTAT;     // "c", "b", "o", "s" (and "B")
  std::vector<char> SMND;       // letter written with the description
  std::vector<char> VCTP;       // type letter
  TextArray VCLB;               // labelling information (80)
  std::vector<int32_t> VCLEV;   // nonzero when levels values are stored
  TextArray VCLEVC;             // levels association (16)
};

struct VariableArgumentSets {  // ZXINC1.ALLVCS
  bool allocated = false;
  int32_t DVCSTN = 0;
  std::vector<int32_t> VCSTN;
};

// Equation table (ZXINC1.ALLEQ).
struct EquationTable {
  bool allocated = false;
  int32_t MMNEQ = 0;
  std::vector<int32_t> EQNIND;     // number of arguments
  std::vector<int32_t> EQSTNP;     // position in EQSTN
  std::vector<int32_t> NEQ;        // equation rows
  std::vector<int32_t> ROWBF;      // rows before the equation
  std::vector<char> EQPGCH;        // "y" or "n"
  std::vector<char> EQSTAT;        // equation status
  TextArray EQLB;                  // labelling information (80)
  TextArray EQNAM;                 // name (20)
  std::vector<int32_t> EqNSubmat;  // submatrices of the equation
};

struct EquationArgumentSets {  // ZXINC1.ALLEQS
  bool allocated = false;
  int32_t DEQSTN = 0;
  std::vector<int32_t> EQSTN;
};

// Where variables occur in equations (ZXINC1.ALLOCCINFO).
struct OccurrenceTables {
  bool allocated = false;
  int32_t DEqOccInfo = 0;
  int32_t DVcOccInfo = 0;
  std::vector<int32_t> EqOccInfo;
  std::vector<int32_t> VcOccInfo;
  std::vector<int32_t> VcOccsInfo;
};

struct EquationCoefficients {  // ZXINC1.ALLCMV
  bool allocated = false;
  int32_t DCSMVC = 0;
  std::vector<int32_t> CSMVC;
};

// Update table (ZXINC1.ALLUD).
struct UpdateTable {
  bool allocated = false;
  int32_t MMNUD = 0;
  std::vector<int32_t> UDLSCN;
  std::vector<int32_t> UDNCVI;  // coefficients and variables in the update
  std::vector<int32_t> UDCVIP;  // position in UDCVI
  std::vector<char> UDTP;       // update type
};

struct UpdateItems {  // ZXINC1.ALLUDCVI
  bool allocated = false;
  int32_t DUDCVI = 0;
  std::vector<int32_t> UDCVI;
};

// Variables of the condensed model (ZXINC1.ALLCVC).
struct CondensedVariables {
  bool allocated = false;
  int32_t MMNCVC = 0;
  std::vector<int32_t> CVCNCP;  // components
  std::vector<int32_t> CVCNIN;  // arguments
  std::vector<int32_t> EXCMP;   // exogenous components
  std::vector<int32_t> ENDCMP;  // endogenous components
  std::vector<int32_t> SHCOMP;  // shocked components
  std::vector<int32_t> ONCOMP;  // omitted components
  std::vector<int32_t> COLBFC;  // columns before the variable
  TextArray CVCNAM;             // name (15)
  TextArray OVNAME;             // variable of the full model it stands for (15)
  std::vector<char> CVCTP;      // type letter
  TextArray CVCLVN;             // levels coefficient (12)
};

struct CondensedArgumentSets {  // ZXINC1.ALLCVS
  bool allocated = false;
  int32_t DCVCSTN = 0;
  std::vector<int32_t> CVCSTN;
};

// Backsolved variables (ZXINC1.ALLBVC).
struct BacksolvedVariables {
  bool allocated = false;
  int32_t MMNBVC = 0;
  std::vector<int32_t> BVCNCP;  // components
  std::vector<int32_t> BVCNIN;  // arguments
  TextArray BVCNAM;             // name (15)
  std::vector<char> BVCTP;      // type letter
  std::vector<char> VCLVC1;     // "y" levels values stored
  std::vector<int32_t> SBCOMP;
  TextArray BVCLVN;  // levels coefficient (12)
};

struct BacksolvedArgumentSets {  // ZXINC1.ALLBVS
  bool allocated = false;
  int32_t DBVCSTN = 0;
  std::vector<int32_t> BVCSTN;
};

struct ZXINC1 : CoefficientTable,
                CoefficientArgumentSets,
                CoefficientLetters,
                ReadTable,
                VariableTable,
                VariableArgumentSets,
                EquationTable,
                EquationArgumentSets,
                OccurrenceTables,
                EquationCoefficients,
                UpdateTable,
                UpdateItems,
                CondensedVariables,
                CondensedArgumentSets,
                BacksolvedVariables,
                BacksolvedArgumentSets {
  // Objects in use (set by the loaders).
  int32_t NUMCS = 0;
  int32_t NUMRD = 0;
  int32_t NUMVC = 0;
  int32_t NUMCVC = 0;
  int32_t NUMBVC = 0;
  // Position of each coefficient in the statements: allocated by the main
  // program when it asks for it (MMNCS entries).
  std::vector<int32_t> CSPOS;
  // The pass's echo switch: headers written in this pass are echoed (set
  // by the main program for each pass).
  bool pass_echo = false;
  // The pass's report flag: formulas name themselves and report their
  // zero divisions (set by the main program for each pass).
  bool pass_report = false;
  // The values a formula gives for zero divided by zero and for a nonzero
  // number divided by zero (the main program sets both before each pass).
  float zero_by_zero = 0.0f;
  float nonzero_by_zero = 0.0f;
};
// Defined out of line, as zxinc5().
ZXINC1& zxinc1();

void ZXINC1_ALLCS(int32_t n, Status& st);
void ZXINC1_ALLCSS(int32_t n, Status& st);
void ZXINC1_ALCSVR(int32_t n, Status& st);
void ZXINC1_ALLRD(int32_t n, Status& st);
void ZXINC1_ALLVC(int32_t n, Status& st);
void ZXINC1_ALLVCS(int32_t n, Status& st);
void ZXINC1_ALLEQ(int32_t n, Status& st);
void ZXINC1_ALLEQS(int32_t n, Status& st);
void ZXINC1_ALLOCCINFO(int32_t neq, int32_t nvc, Status& st);
void ZXINC1_ALLCMV(int32_t n, Status& st);
void ZXINC1_ALLUD(int32_t n, Status& st);
void ZXINC1_ALLUDCVI(int32_t n, Status& st);
void ZXINC1_ALLCVC(int32_t n, Status& st);
void ZXINC1_ALLCVS(int32_t n, Status& st);
void ZXINC1_ALLBVC(int32_t n, Status& st);
void ZXINC1_ALLBVS(int32_t n, Status& st);

// ---------------------------------------------------------------- ZXINC3

// Element names of all sets one after another (ZXINC3.ALLEL).
struct ElementNames {
  bool allocated = false;
  int64_t MMEL = 0;
  TextArray STEL;  // (12); set i from entry ELAD(i)
};

// Value stack of index expressions (ZXINC3.KVAIINSVSK).
struct IndexValueStack {
  bool allocated = false;
  int64_t Dim_IINS_Values_Stack = 0;
  std::vector<int32_t> IINS_Values_Stack;
};

struct ZXINC3 : ElementNames, IndexValueStack {};
inline ZXINC3& zxinc3() { return ctx().part<ZXINC3>(); }

void ZXINC3_ALLEL(char action, int64_t n, Status& st);
// "d" keeps positions 1 to the old dimension; when `size` cannot be
// allocated, "d" falls back to `fallback`.
void ZXINC3_KVAIINSVSK(char action, int64_t size, int64_t fallback, Status& st);

// Widths of the texts of these tables.
inline constexpr std::size_t kNameWidth = 12;    // set, element, index, coefficient names
inline constexpr std::size_t kLabelWidth = 80;   // labelling information
inline constexpr std::size_t kHeaderWidth = 4;   // headers
inline constexpr std::size_t kFileNameWidth = 512;

}  // namespace morvick

#endif
