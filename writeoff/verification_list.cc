#include "writeoff/verification_list.h"

namespace mx::writeoff {

VerificationListResult PrintVerificationList(WriteOffRun& /*run*/, int64_t /*count*/) { return {}; }

}  // namespace mx::writeoff
