// Puts statements straight into the Command-file store, back to back from
// position 1, for tests and fuzz targets of the statement checkers.
#ifndef MORVICK_TESTS_SUPPORT_STORE_STATEMENTS_H
#define MORVICK_TESTS_SUPPORT_STORE_STATEMENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tables/stores.h"

namespace morvick::test {

inline void put_statements(const std::vector<std::string>& texts) {
  QXCM& cm = qxcm();
  cm = QXCM{};
  cm.allocated = true;
  for (const std::string& t : texts) {
    cm.CMST.push_back(static_cast<int64_t>(cm.CMCH.size()) + 1);
    cm.CMCH.insert(cm.CMCH.end(), t.begin(), t.end());
    cm.CMEN.push_back(static_cast<int64_t>(cm.CMCH.size()));
  }
  cm.NCM = cm.MMCM = static_cast<int64_t>(texts.size());
  cm.MMCMCH = static_cast<int64_t>(cm.CMCH.size());
}

}  // namespace morvick::test

#endif
