// The name text of one component of a coefficient or variable, for
// messages: "xp(food)", "x(e1,e2)", a scalar's bare name, or the name with
// its argument sets for all components.
#ifndef MORVICK_SIMULATION_COMPONENT_TEXT_H
#define MORVICK_SIMULATION_COMPONENT_TEXT_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick {

// kind "cs" coefficient, "va" variable, "vb" backsolved variable, "vc"
// variable of the condensed model; number is the object's number among
// them.  With component_given, component 0 means all components (the
// argument set names) and a positive number is turned into element
// positions; otherwise positions gives them.  quote puts element names in
// double quotes.  text receives the name cut to its size; len is the full
// length, which may exceed it: index the text by its own size.
void KVCVAC(std::string_view kind, int32_t number, bool component_given, int64_t component,
            const Extents7& positions, std::string_view separator, bool quote, std::string& text,
            int32_t& len, Status& st);

}  // namespace morvick

#endif
