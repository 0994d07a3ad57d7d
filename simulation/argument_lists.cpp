#include "simulation/argument_lists.h"

#include "runenv/placeholder.h"

namespace morvick {

void CLAS(char, std::string_view, int32_t, int32_t, TextArrayView, bool, int32_t, int32_t& nargs,
          std::span<int32_t, 7>, TextArraySpan, bool& syntax_ok, bool& names_ok, bool& bracket_ok,
          bool& qualifiers_ok, Status& st) {
  nargs = 0;
  syntax_ok = names_ok = bracket_ok = qualifiers_ok = false;
  not_yet_built("CLAS", st);
}

}  // namespace morvick
