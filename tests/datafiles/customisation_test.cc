#include "datafiles/customisation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::ScratchDir;

std::string written(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CustomisationFileTest, KeyLengthIsTheThirdItemOfLineTwo) {
  ScratchDir dir;
  struct Case {
    const char* text;
    std::optional<float> length;
  } cases[] = {
      {"X\nA,B,82,C\n3,4\n", 8.2f},
      {"X\r\nA,B,40\r\n", 4.0f},
      {"X\nA,B\n", std::nullopt},
      {"X\nA,B,6.2\n", std::nullopt},
      {"X\nA,B,29\n", std::nullopt},
      {"X\n\"A,B\",C,93\n", 9.3f},  // a quoted comma is part of its item
  };
  for (const Case& c : cases) {
    std::optional<float> got = customisationKeyLength(written(dir.file("c.dta"), c.text));
    EXPECT_EQ(got.has_value(), c.length.has_value()) << c.text;
    if (got && c.length) {
      EXPECT_FLOAT_EQ(*got, *c.length) << c.text;
    }
  }
  EXPECT_FALSE(customisationKeyLength(dir.file("absent.dta")));
  // A pipe by its name (whose read would wait for a writer forever) holds none.
  ASSERT_EQ(::mkfifo(dir.file("pipe.dta").c_str(), 0666), 0);
  ::alarm(10);
  EXPECT_FALSE(customisationKeyLength(dir.file("pipe.dta")));
  ::alarm(0);
}

// Only the key-length item changes: quotes, blanks, empty items, CR LF line ends and a last line
// without its line end are carried over as they were read.
TEST(CustomisationFileTest, RewriteReplacesOnlyTheKeyLength) {
  ScratchDir dir;
  std::string path =
      written(dir.file("mxcustom.dta"), "FIRM\r\n\"A, B\", x ,62,,5\r\n1,2\n3\n \"q\"\n4,5");
  std::optional<CustomisationFile> file = CustomisationFile::Read(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->setKeyLength(7.3f));
  file->Write(path);
  EXPECT_EQ(contents(path), "FIRM\r\n\"A, B\", x ,73,,5\r\n1,2\n3\n \"q\"\n4,5\n");
  EXPECT_FLOAT_EQ(*customisationKeyLength(path), 7.3f);

  std::optional<CustomisationFile> shortFile =
      CustomisationFile::Read(written(dir.file("short.dta"), "FIRM\nA,B\n"));
  EXPECT_FALSE(shortFile->setKeyLength(7.3f));
  EXPECT_FALSE(CustomisationFile::Read(dir.file("absent.dta")));
}

}  // namespace
}  // namespace mx::data
