// The Environment file (a model's closure kept for a later run) and the
// start of a new Equations file.
//
// An Environment file holds, in its write type ("ha" or "4b", the run's
// QXBAS1 setting): MODL (the model identity), VARS and VNCP (names and
// component counts), OREX/OREL (the exogenous components) and ORND/ORNL
// (the endogenous ones) as component lists.
#ifndef MORVICK_SOLUTION_ENVIRONMENT_FILE_H
#define MORVICK_SOLUTION_ENVIRONMENT_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// A closure as the Environment file keeps it: n variables, their names
// (15 characters) and component counts, and the exogenous and endogenous
// component lists (positions of declared length dim_lists).
struct EnvironmentClosure {
  int32_t nvars = 0;
  TextArrayView names;
  std::span<const int32_t> counts, exo_counts, endo_counts;
  int32_t dim_lists = 0;
  int32_t nexo = 0;
  std::span<const int32_t> exo_positions;
  int32_t nendo = 0;
  std::span<const int32_t> endo_positions;
};

void WREN4(int32_t unit, std::string_view model_name, int32_t version,
           std::string_view identifier, const EnvironmentClosure& closure, Status& st);

// Where RDEN4 puts what it reads: the variable arrays hold dim_vars
// entries (named dim_vars_name in messages), the position lists dim_lists
// (dim_lists_name); largest_allowed is the most components a variable may
// have.
struct EnvironmentArrays {
  int32_t dim_vars = 0;
  std::string_view dim_vars_name;
  int32_t largest_allowed = 0;
  TextArraySpan names;
  std::span<int32_t> counts, exo_counts, endo_counts;
  int32_t dim_lists = 0;
  std::string_view dim_lists_name;
  std::span<int32_t> exo_positions, endo_positions;
};

// Reads an Environment file back; with echo the model identity is shown.
void RDEN4(int32_t unit, std::string& model_name, int32_t& version, std::string& identifier,
           const EnvironmentArrays& arrays, int32_t& nvars, int32_t& nexo, int32_t& nendo,
           bool echo, Status& st);

// Asks for the name of a new Equations file (suffix appended), opens it on
// unit, and asks for the model name, version number and identifier.
// file_name (512 characters or more) receives the name, name_length its
// length.
void KROPEQ(int32_t unit, std::string_view suffix, std::string& file_name, int32_t& name_length,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st);

}  // namespace morvick

#endif
