// mxdemo: writes a complete, consistent demo firm into a directory, with its settings file.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "framework/failure.h"
#include "tools/demo_generator.h"

// Turns the command line into DemoOptions, leaves all the writing to generateFirm, and reports the
// outcome: 0 with totals on stdout unless --quiet is given, or 1 with one message on stderr.
int main(int argc, char** argv) {
  CLI::App app{"mxdemo: writes the data files of a fictional firm and a settings file for it",
               "mxdemo"};
  std::string directory;
  std::string size = "small";
  uint64_t seed = 1;
  float keyLength = 6.2f;
  int terminal = 1;
  bool quiet = false;
  app.add_option("DIR", directory, "directory of the firm (created when missing)")->required();
  app.add_option("--size", size, "small (50 clients), medium (2,000) or large (50,000)")
      ->check(CLI::IsMember({"small", "medium", "large"}));
  app.add_option("--seed", seed, "seed of the firm; one seed always gives the same bytes");
  app.add_option("--key-length", keyLength, "client key length width.decimals, e.g. 6.2");
  app.add_option("--terminal", terminal, "terminal number of the settings and verification files")
      ->check(CLI::Range(0, 32767));
  app.add_flag("-q,--quiet", quiet, "print nothing on success");
  // Returns from main by itself on a parse error or --help, so no directory is touched before the
  // options are valid.
  CLI11_PARSE(app, argc, argv);

  mx::demo::DemoOptions options;
  options.directory = directory;
  // The IsMember check admits three words, so the last branch means "small". A word added to that
  // check but not here would silently give a small firm.
  options.size = size == "large"    ? mx::demo::FirmSize::kLarge
                 : size == "medium" ? mx::demo::FirmSize::kMedium
                                    : mx::demo::FirmSize::kSmall;
  options.seed = seed;
  options.keyLength = keyLength;
  options.terminal = terminal;
  auto start = std::chrono::steady_clock::now();
  try {
    mx::demo::GenerationResult result = mx::demo::generateFirm(options);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet) {
      uint64_t total = 0;
      for (const auto& f : result.files) total += f.bytes;
      std::printf("mxdemo: %s firm written to %s in %.1f s, %llu bytes in %zu files\n",
                  size.c_str(), result.settings.dataDirectory.c_str(), seconds,
                  static_cast<unsigned long long>(total), result.files.size());
      // The format puts no separator before the file name, so it reads as a path only when
      // dataDirectory ends in one.
      std::printf("mxdemo: settings file %smirvalex.ini\n", result.settings.dataDirectory.c_str());
    }
    return 0;
  } catch (const mx::Failure& f) {
    // Failure has its own handler because it carries a subject to print beside the detail; other
    // exceptions give only what(). Both handlers fall through to return 1.
    std::fprintf(stderr, "mxdemo: %s: %s\n", f.subject().c_str(), f.detail().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxdemo: %s\n", e.what());
  }
  return 1;
}
