// The byte helpers of the data-file tests, now in the shared test library; this name stays for
// the tests that include it.
#pragma once

#include "tests/support/bytes.h"

namespace mx::data::testing {
using namespace mx::fixture;
}  // namespace mx::data::testing
