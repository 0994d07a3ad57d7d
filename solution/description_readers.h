// Reading model descriptions back from an existing Equations, Environment
// or Solution file.
#ifndef MORVICK_SOLUTION_DESCRIPTION_READERS_H
#define MORVICK_SOLUTION_DESCRIPTION_READERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Reads header MODL of the file on unit (written as read_type says, "ha"
// or "4b") into the model name (8 characters), its version number and the
// model identifier (60 characters).  The read type is the file's own (XXWT,
// "4b" without it) unless read_type_known.  Name and identifier take the
// caller's lengths.
void RMODEL(int32_t unit, bool read_type_known, std::string_view read_type,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st);

// Writes the model name, version number and identifier to unit (0 the
// terminal, with the LOG copy).
void TMODEL(int32_t unit, std::string_view model_name, int32_t version,
            std::string_view identifier, Status& st);

// Reads the names (15 characters) and component counts of the variables
// of headers VARS and VNCP; dim (named dim_name in messages) is the
// arrays' declared length; largest gets the greatest count.
void RDVARS(int32_t unit, bool read_type_known, std::string_view read_type, int32_t dim,
            std::string_view dim_name, int32_t& largest, int32_t& nvars, TextArraySpan names,
            std::span<int32_t> counts, Status& st);

// What RDNEQSL finds on a file: amounts are -1 for an absent header.
struct ModelSizes {
  int32_t nvars = 0;          // VARS
  int32_t nargs = 0;          // VCAR: the variables' arguments together
  int32_t largest_count = 0;  // the greatest component count
  bool stnm_present = false;
  int32_t nsets = 0;
  int32_t nelements = 0;  // 0 unless both STNM and ELST are there
  bool elst_present = false;
  bool labels_present = false;  // VCLB (looked for only with VCAR)
  bool subsets_present = false;
  int32_t nsubsets = 0;  // SSLS ("ha") or SSI1 ("4b")
  int32_t nmaps = 0;     // SSMP, set only when subsets are there
};

// The sizes of the variables, sets and subsets held on the file.  VARS and
// STNM must be there, VCAR on "ha" files only.
void RDNEQSL(int32_t unit, bool read_type_known, std::string_view read_type, ModelSizes& sizes,
             Status& st);

// What RDNEQ adds for an Equations file.
struct EquationSizes {
  int32_t nequations = 0;  // EQNM (-1 when absent)
  int32_t nargs = 0;       // EQAR
  int32_t nrows = 0;       // NROW
  int32_t nonzeros = 0;    // NONZ
  int32_t column_pointers = 0;  // CPTR
  bool labels_present = false;  // EQLB
};

// The sizes of an existing Equations file: those of RDNEQSL and NROW,
// NONZ, CPTR (required), EQNM and EQAR (required on "ha" files only), EQLB.
void RDNEQ(int32_t unit, bool read_type_known, std::string_view read_type, ModelSizes& sizes,
           EquationSizes& eq, Status& st);

// The complement of the component list (counts, positions) over nvar
// variables of vncp components: comp_counts, comp_length and comp_positions
// (declared length dim); work holds at least the largest count.
void OPPTR(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> counts,
           std::span<const int32_t> positions, int32_t dim, std::span<int32_t> comp_counts,
           int32_t& comp_length, std::span<int32_t> comp_positions, std::span<int32_t> work,
           Status& st);

}  // namespace morvick

#endif
