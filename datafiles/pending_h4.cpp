// Operations of the text data files that are built on another branch.
#include "datafiles/how_much_data.h"
#include "runenv/placeholder.h"

namespace morvick {

void TXHMDF(int32_t, std::span<int32_t, 7>, int32_t&, bool, char&, std::string&, bool&, bool&,
            bool&, std::string&, bool&, std::string&, bool, bool&, int32_t, int32_t,
            TextArrayView, std::string&, std::span<int32_t, 7>, TextArraySpan, Status& st) {
  not_yet_built("TXHMDF", st);
}

}  // namespace morvick
