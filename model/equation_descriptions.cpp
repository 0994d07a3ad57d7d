#include "model/equation_descriptions.h"

#include <algorithm>

#include "runenv/fixed_text.h"
#include "sparse/residual_checks.h"

namespace morvick {

void QXEQN1(int32_t row, std::string& description, int32_t& length, Status& /*st*/) {
  const std::vector<std::string>& given = equation_description_seam().text;
  if (row < 1 || static_cast<std::size_t>(row) > given.size()) return;
  const std::string& text = given[static_cast<std::size_t>(row - 1)];
  fassign(description, text);
  length = static_cast<int32_t>(std::min(text.size(), description.size()));
}

}  // namespace morvick
