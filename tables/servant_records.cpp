/*
 * Defines the servant records' out-of-line constructors and destructors, which run the header's
 * blank-text initializers.
 */
#include "tables/servant_records.h"

namespace morvick {

ServantFolderFiles::ServantFolderFiles() = default;
ServantFolderFiles::~ServantFolderFiles() = default;

MSLAVE::MSLAVE() = default;
MSLAVE::~MSLAVE() = default;

}  // namespace morvick
