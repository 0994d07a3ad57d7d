// The model of morvick as the model compiler would describe it: its sets,
// subsets, coefficients, logical files, statements, reads, writes and
// formulas, from which morvick-gen writes the two auxiliary files.  The
// tables are plain data; everything else (element positions, statement
// ordinals, coefficient lists, the reads' coefficients) is derived from
// them, and check_model() refuses a model whose parts disagree before
// anything is written.
//
//   const gen::Model& m = gen::morvick_model();
//   std::string problem;
//   if (!gen::check_model(m, problem)) ...;            // problem says what
//   gen::Derived d = gen::derive(m);                    // IGTN, CSRIG, ...
//
// Numbers are 1-based as in the tables: set 5 is m.sets[4].
#ifndef MORVICK_TOOLS_MORVICK_GEN_MODEL_H
#define MORVICK_TOOLS_MORVICK_GEN_MODEL_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::gen {

struct SetDef {
  std::string name;
  std::string label;
  char ELST = 'f';                    // "f" listed by the model, "r" read at a header
  int32_t file = 0;                   // "r": logical file of the names
  std::string header;                 // "r": header of the names
  std::vector<std::string> elements;  // "f": the names
  int32_t SZUB = 0;                   // as in the table: the size of an "f" set, 0 else
  int32_t ELAD = 0;                   // as in the table: first name in the store, 0 else
};

struct SubsetDef {
  int32_t small = 0;
  int32_t big = 0;
};

struct CoefficientDef {
  std::string name;
  std::string label;
  char type = 'r';             // "r" real, "i" integer (set mappings)
  std::vector<int32_t> sets;   // argument sets
  int32_t map_domain = 0;      // set mappings: domain and codomain sets
  int32_t map_codomain = 0;
};

struct FileDef {
  std::string logical;  // logical name
  std::string type;     // "old" or "new"
  std::string actual;   // the file the bundled Command files give it
};

// One statement of the model file, in model order.
struct StatementDef {
  std::string kind;    // "fl", "st", "ss", "mp", "rd", "cs", "fm", "wr"
  int32_t object = 0;  // file, set, subset, coefficient, read, formula or write number
  int32_t line = 0;    // line in the model file
};

struct ReadDef {
  int32_t coefficient = 0;
  int32_t file = 0;
  std::string header;
  std::vector<int32_t> data_sets;  // the sets of the data, one per argument
  int32_t subset = 0;              // a read over a subset: its subset number
  bool by_names = false;           // a set mapping read by element names
};

struct WriteDef {
  int32_t object = 0;  // a coefficient, or minus a set
  int32_t file = 0;
  std::string header;
};

struct FormulaDef {
  int32_t coefficient = 0;                // the coefficient computed
  std::vector<int32_t> uses;              // the coefficients it reads, ascending
  std::vector<std::string> tokens;        // token records, 4 characters each
};

// The counts of the statement file's head, as written there.
struct HeadCounts {
  int32_t NUMIG = 0;
  int32_t CSRIG = 0;         // entries of the statements' coefficient lists
  int32_t indices = 0;
  int32_t formulas = 0;
  int32_t coefficients = 0;
  int32_t NUMFL = 0;
  int32_t NUMST = 0;
  int32_t NUMSS = 0;
  int32_t reads = 0;
  int32_t NUMWR = 0;
  int32_t CSSTN = 0;         // entries of the coefficients' argument lists
  int32_t elements = 0;      // names the model lists (header STEL)
};

struct Model {
  std::vector<SetDef> sets;
  std::vector<SubsetDef> subsets;
  std::vector<CoefficientDef> coefficients;
  std::vector<FileDef> files;
  std::vector<StatementDef> statements;
  std::vector<ReadDef> reads;
  std::vector<WriteDef> writes;
  std::vector<FormulaDef> formulas;
  std::vector<std::string> indices;
  HeadCounts head;
};

// The model of this program.
const Model& morvick_model();

// What the tables hold beyond the model's own data.
struct Derived {
  std::vector<int32_t> IGTN;   // per statement: its ordinal among its kind
  std::vector<int32_t> NCSR;   // per statement: entries in CSRIG
  std::vector<int32_t> CSRI;   // the statements' coefficient lists, one after another
  std::vector<int32_t> RDCSN;  // per read: the first entry of its statement's list
  std::vector<int32_t> CSSTN;  // the coefficients' argument sets, one after another
  std::vector<std::string> STEL;  // the names of the "f" sets, in set order
};
Derived derive(const Model& m);

// Checks that the parts of a model agree: the head's counts equal the
// tables, every statement names an object of its kind once and in order,
// the element positions of the listed sets follow one another from 1, the
// reads' coefficients follow from the statements' lists, formulas stand
// at the statements the program's routines are compiled for and list the
// coefficients their tokens name.  False with the first problem found.
bool check_model(const Model& m, std::string& problem);

// The statements of the formulas' routines, first to last.
inline constexpr std::array<int32_t, 8> kFormulaStatements{31, 33, 35, 37, 39, 41, 43, 45};

}  // namespace morvick::gen

#endif
