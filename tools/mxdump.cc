// mxdump: a read-only inspector of the data files, printing records field by field.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "framework/failure.h"
#include "tools/data_dump.h"

// Parses the directory, file name and record numbers, then hands them to dumpRecords, which prints
// to stdout. Errors go to stderr with exit code 1.
int main(int argc, char** argv) {
  std::string known;
  // Built from dumpableFiles so that the help text follows the dump code's own list.
  for (const std::string& name : mx::demo::dumpableFiles()) known += " " + name;
  CLI::App app{
      "mxdump: prints records of a data file field by field (name: value); bytes the "
      "suite does not interpret are shown in hex.\nFiles:" +
          known,
      "mxdump"};
  std::string directory, file;
  std::vector<int64_t> records;
  app.add_option("DIR", directory, "data directory")->required();
  app.add_option("FILE", file, "data file name, e.g. qvfee.dta")->required();
  // Without RECORD the vector stays empty, which stands for every record.
  app.add_option("RECORD", records, "record numbers, from 1 (default: every record)");
  CLI11_PARSE(app, argc, argv);
  try {
    mx::demo::dumpRecords(directory, file, records, std::cout);
    return 0;
  } catch (const mx::Failure& f) {
    // Pushes out records already printed, so that they appear ahead of the error message.
    std::cout.flush();
    std::fprintf(stderr, "mxdump: %s: %s\n", f.subject().c_str(), f.detail().c_str());
  } catch (const std::exception& e) {
    std::cout.flush();
    std::fprintf(stderr, "mxdump: %s\n", e.what());
  }
  return 1;
}
