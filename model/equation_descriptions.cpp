#include "model/equation_descriptions.h"

namespace morvick {

void QXEQN1(int32_t /*row*/, std::string& /*description*/, int32_t& /*length*/, Status& /*st*/) {}

}  // namespace morvick
