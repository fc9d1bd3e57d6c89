// The system's print queues through the printing system's client library: each report is one
// raw job, streamed to the scheduler as it is printed. The scheduler is the one the library is
// set up for (CUPS_SERVER, client.conf, else the local one). Only this library links it.
#pragma once

#include <memory>

#include "framework/print_queue.h"

namespace mx {

// `timeoutSeconds`: how long the client library waits for an answer, each time it waits; a
// scheduler that does not answer makes the printer not ready (failure 24) after about twice this.
std::shared_ptr<PrintQueues> systemPrintQueues(double timeoutSeconds = 15);

}  // namespace mx
