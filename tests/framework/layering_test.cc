// The layers as the build files state them, checked on the sources: the framework and the
// data-file layer never include a program, a tool or the menu; the framework never includes the
// data-file layer; only the curses backend and main() touch curses; no program includes another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace mx {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kPrograms = {"writeoff",     "clientreports", "translist",
                                         "productivity", "verify",        "renumber"};

struct Include {
  std::string file;  // relative to the source tree
  std::string target;
};

// Every #include of the .h and .cc files under `folder`.
std::vector<Include> includesOf(const std::string& folder) {
  std::vector<Include> found;
  fs::path root = fs::path(MX_SOURCE_DIR) / folder;
  if (!fs::exists(root)) return found;
  static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cc") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, include))
        found.push_back({folder + "/" + entry.path().filename().string(), m[1]});
    }
  }
  return found;
}

std::string folderOf(const std::string& target) { return target.substr(0, target.find('/')); }
bool isCurses(const std::string& target) {
  return target == "curses.h" || target == "ncurses.h" || target == "term.h" ||
         target == "framework/curses_terminal.h" || target == "framework/key_translation.h";
}

TEST(Layering, FrameworkAndDataFilesIncludeNothingAboveThem) {
  const std::set<std::string> cursesSide = {
      "framework/curses_terminal.h", "framework/curses_terminal.cc", "framework/key_translation.h",
      "framework/key_translation.cc", "framework/program_main.cc"};
  for (std::string layer : {"framework", "datafiles"}) {
    for (const Include& i : includesOf(layer)) {
      std::string folder = folderOf(i.target);
      EXPECT_FALSE(kPrograms.count(folder) || folder == "tools" || folder == "menu")
          << i.file << " includes " << i.target;
      if (layer == "framework") {
        EXPECT_NE(folder, "datafiles") << i.file << " includes " << i.target;
      }
      if (isCurses(i.target)) {
        EXPECT_TRUE(cursesSide.count(i.file)) << i.file << " includes " << i.target;
      }
    }
  }
}

TEST(Layering, NoProgramIncludesAnotherOrTheCursesTerminal) {
  for (const std::string& program : kPrograms) {
    for (const Include& i : includesOf(program)) {
      std::string folder = folderOf(i.target);
      EXPECT_TRUE(folder == program || !kPrograms.count(folder))
          << i.file << " includes " << i.target;
      EXPECT_FALSE(isCurses(i.target)) << i.file << " includes " << i.target;
    }
  }
}

}  // namespace
}  // namespace mx
