// Runs the consistency checker build/bin/mxcheck on a data directory, for the tests of every
// program that updates the data files:
//
//   MxcheckResult check = runMxcheck(firmDirectory);
//   EXPECT_EQ(check.exitCode, 0) << check.output;
//
// exitCode is mxcheck's (0 clean, 1 problems found, 2 cannot read; -1 when it did not exit
// normally); output holds its standard output and error. `arguments` are added as they stand
// (e.g. "--settings /path/mirvalex.ini"). The test target needs MX_BIN_DIR (tests/CMakeLists.txt
// defines it for every test folder).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace mx::testing {

struct MxcheckResult {
  int exitCode = -1;
  std::string output;
};

inline MxcheckResult runMxcheck(const std::string& directory, const std::string& arguments = "") {
  auto shellQuoted = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string command = shellQuoted(std::string(MX_BIN_DIR) + "/mxcheck") + " " +
                        shellQuoted(directory) + " " + arguments + " 2>&1";
  MxcheckResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace mx::testing
