// mxcheck: the consistency checker. Reads every data file of a firm's data directory read-only and
// prints one line per inconsistency (file, record, field), then a summary line. Exit code 0: no
// problems; 1: problems found; 2: a file or the settings cannot be read.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "framework/settings.h"
#include "tools/consistency_check.h"

int main(int argc, char** argv) {
  CLI::App app{
      "mxcheck: checks the data files of a data directory against each other (client lists and "
      "indexes, every chain, counts, archives, verification files, the rate file, journals) and "
      "prints one line per problem. Exit code 0: no problems, 1: problems found, 2: cannot read.",
      "mxcheck"};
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
