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
// model identifier (60 characters).
void RMODEL(int32_t unit, bool read_type_known, std::string_view read_type,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st);

// Writes the model name, version number and identifier to unit (0 the
// terminal).
void TMODEL(int32_t unit, std::string_view model_name, int32_t version,
            std::string_view identifier, Status& st);

// Reads the names (15 characters) and component counts of the variables
// of headers VARS and VNCP; dim (named dim_name in messages) is the
// arrays' declared length; largest gets the greatest count.
void RDVARS(int32_t unit, bool read_type_known, std::string_view read_type, int32_t dim,
            std::string_view dim_name, int32_t& largest, int32_t& nvars, TextArraySpan names,
            std::span<int32_t> counts, Status& st);

// The complement of the component list (counts, positions) over nvar
// variables of vncp components: comp_counts, comp_length and comp_positions
// (declared length dim); work holds at least the largest count.
void OPPTR(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> counts,
           std::span<const int32_t> positions, int32_t dim, std::span<int32_t> comp_counts,
           int32_t& comp_length, std::span<int32_t> comp_positions, std::span<int32_t> work,
           Status& st);

}  // namespace morvick

#endif
