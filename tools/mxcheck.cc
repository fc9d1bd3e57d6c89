// mxcheck: the consistency checker. Reads every data file of a firm's data directory read-only and
// prints one line per inconsistency (file, record, field), then a summary line. Exit code 0: no
// problems; 1: problems found; 2: a file or the settings cannot be read.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "datafiles/customisation.h"
#include "framework/settings.h"
#include "tools/consistency_check.h"

namespace {

// The key length the programs run with: the menu takes it from mxcustom.dta of its working
// directory, where the key-length conversion writes it. An installation run from elsewhere keeps
// that file beside its settings file or in its data directory.
struct CustomisedKeyLength {
  float length;
  std::string file;
};

std::optional<CustomisedKeyLength> customisedKeyLength(const std::string& settingsFile,
                                                       const std::string& dataDirectory) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates = {"mxcustom.dta"};
  if (!settingsFile.empty())
    candidates.push_back(fs::absolute(settingsFile).parent_path() / "mxcustom.dta");
  candidates.push_back(fs::path(dataDirectory) / "mxcustom.dta");
  for (const fs::path& candidate : candidates) {
    std::error_code ignored;
    if (!fs::is_regular_file(candidate, ignored)) continue;
    if (std::optional<float> length = mx::data::customisationKeyLength(candidate.string()))
      return CustomisedKeyLength{*length, candidate.string()};
    return std::nullopt;  // the file the menu would read holds no key length: the settings stand
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "mxcheck: checks the data files of a data directory against each other (client lists and "
      "indexes, every chain, counts, archives, verification files, the rate file, journals) and "
      "prints one line per problem. Exit code 0: no problems, 1: problems found, 2: cannot read.",
      "mxcheck"};
  app.footer(
      "The client key length is that of mxcustom.dta, as the menu takes it (in the current "
      "directory, else beside the settings file or in DIR), else that of the settings file, else "
      "6.2.");
  std::string directory, settingsFile;
  app.add_option("DIR", directory, "data directory")->required();
  app.add_option("--settings", settingsFile,
                 "settings file: ClientKeyLength and ArchiveDirectory (default: key length 6.2, "
                 "archives in DIR)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  mx::check::CheckOptions options;
  options.dataDirectory = directory;
  if (!settingsFile.empty()) {
    try {
      mx::LoadedSettings loaded = mx::loadSettings(settingsFile, mx::systemDateMMDDYY());
      for (const std::string& w : loaded.warnings) std::fprintf(stderr, "mxcheck: %s\n", w.c_str());
      const mx::Settings& s = loaded.settings;
      options.clientKeyLength = s.clientKeyLength;
      // Archives kept apart from the data stay where the settings put them.
      if (s.archiveDirectory != s.dataDirectory) options.archiveDirectory = s.archiveDirectory;
    } catch (const mx::SettingsError& e) {
      std::fprintf(stderr, "mxcheck: %s\n", e.what());
      return 2;
    }
  }
  if (std::optional<CustomisedKeyLength> custom = customisedKeyLength(settingsFile, directory)) {
    if (custom->length != options.clientKeyLength)
      std::fprintf(stderr, "mxcheck: key length %.1f from %s\n", custom->length,
                   custom->file.c_str());
    options.clientKeyLength = custom->length;
  }
  try {
    mx::check::CheckSummary summary = mx::check::checkDataDirectory(options, std::cout);
    std::cout << mx::check::summaryLine(summary) << std::endl;
    return summary.problems == 0 ? 0 : 1;
  } catch (const mx::check::CannotRead& e) {
    std::cout.flush();
    std::fprintf(stderr, "mxcheck: %s\n", e.what());
    return 2;
  }
}
