// Moved to the shared test support: include "tests/support/mxcheck.h".
#pragma once

#include "tests/support/mxcheck.h"
