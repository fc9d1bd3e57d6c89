// A directory of a test's own: made by mkdtemp, so that tests running at once (in parallel
// processes, from several checkouts) never share a file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mx::fixture {

// A fresh directory under /tmp (a short path: names under it fit the 40-character path fields of
// the dialogs), removed with everything in it at the end of its scope.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/mxfx_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a directory in /tmp");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace mx::fixture
