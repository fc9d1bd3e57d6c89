// Writes the demo firm: every data file the six programs read, through the data-file layer, plus
// the settings file mirvalex.ini and the customisation file mxcustom.dta, into one directory.
// The large files are streamed out in record order with buffered writes; only per-client and
// per-record pointer tables stay in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "tools/demo_firm.h"

namespace mx::demo {

struct GeneratedFile {
  std::string name;
  uint64_t bytes;
};

struct GenerationResult {
  Settings settings;
  std::vector<GeneratedFile> files;
};

// The settings file of the demo firm in `directory` (absolute, no trailing separator).
Settings demoSettings(const Firm& firm);

// Generates the firm into options.directory (created when missing). Throws mx::Failure on a file
// error and std::invalid_argument on options that cannot make a firm.
GenerationResult generateFirm(const DemoOptions& options);

}  // namespace mx::demo
