// The backup folder of a whole-file rewrite: a rewrite cut off is restored from any current
// directory, each copy to its own directory; a folder that cannot be restored says why on the
// screen, keeps its IN-PROGRESS file and lets no program run.
#include "framework/rewrite_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/program_harness.h"

namespace mx::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A data directory, an archive directory, the installation directory the rewrite ran in (it
// holds mxcustom.dta) and another directory a later program may start in.
class RewriteBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("mxrb" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"data", "archive", "install", "elsewhere"})
      fs::create_directories(root_ / d);
    previous_ = fs::current_path();
    fs::current_path(root_ / "install");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  std::string dir(const char* name) const { return (root_ / name).string() + "/"; }
  fs::path path(const char* directory, const char* name) const { return root_ / directory / name; }

  // A rewrite of a data file, an archive file and mxcustom.dta (named as the programs name it,
  // relative to the installation directory) that dies after replacing all three.
  std::string cutOffRewrite() {
    writeText(path("data", "qvclient.dta"), "old master");
    writeText(path("archive", "qvfarch.dta"), "old archive");
    writeText(path("install", "mxcustom.dta"), "old custom");
    std::string folder;
    {
      RewriteBackup backup(
          dir("data"), dir("archive"),
          {dir("data") + "qvclient.dta", dir("archive") + "qvfarch.dta", "mxcustom.dta"},
          1700000000);
      backup.Create();
      folder = backup.folder();
      writeText(path("data", "qvclient.dta"), "new master");
      writeText(path("data", "qvclient.dta.cnv"), "half written");
      writeText(path("archive", "qvfarch.dta"), "new archive");
      writeText(path("install", "mxcustom.dta"), "new custom");
    }  // the process dies: its lock goes with it, IN-PROGRESS stays
    return folder;
  }

  fs::path root_, previous_;
};

TEST_F(RewriteBackupTest, CutOffRewriteIsRestoredFromAnyCurrentDirectory) {
  std::string folder = cutOffRewrite();
  fs::current_path(root_ / "elsewhere");
  std::vector<RestoredRewrite> done =
      RestoreInterruptedRewrites(dir("data"), dir("archive"), {"mxcustom.dta"});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].restored()) << done[0].failure;
  EXPECT_EQ(done[0].files, 3u);
  EXPECT_EQ(readText(path("data", "qvclient.dta")), "old master");
  EXPECT_EQ(readText(path("archive", "qvfarch.dta")), "old archive");
  EXPECT_EQ(readText(path("install", "mxcustom.dta")), "old custom");
  EXPECT_FALSE(fs::exists(path("data", "qvclient.dta.cnv")));
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
  EXPECT_FALSE(fs::exists(folder + "/IN-PROGRESS"));
  EXPECT_TRUE(RestoreInterruptedRewrites(dir("data"), dir("archive"), {"mxcustom.dta"}).empty());
}

// Any user's program restores a rewrite, in a data directory every user can write: a link left
// at the name of a restored file's temporary copy leads it to no other file, and the file comes
// back with the permissions it had before the rewrite.
TEST_F(RewriteBackupTest, ARestoreWritesThroughNoLinkAndGivesBackThePermissions) {
  writeText(path("data", "qvclient.dta"), "");
  fs::permissions(path("data", "qvclient.dta"), fs::perms(0640));
  std::string folder = cutOffRewrite();
  EXPECT_EQ(fs::status(folder + "/qvclient.dta").permissions(), fs::perms(0640));
  fs::permissions(path("data", "qvclient.dta"), fs::perms(0600));
  writeText(path("elsewhere", "notes.txt"), "notes");
  fs::create_symlink(path("elsewhere", "notes.txt"), path("data", "qvclient.dta.restore"));

  std::vector<RestoredRewrite> done =
      RestoreInterruptedRewrites(dir("data"), dir("archive"), {"mxcustom.dta"});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].restored()) << done[0].failure;
  EXPECT_EQ(readText(path("elsewhere", "notes.txt")), "notes");
  EXPECT_EQ(readText(path("data", "qvclient.dta")), "old master");
  EXPECT_FALSE(fs::is_symlink(path("data", "qvclient.dta")));
  EXPECT_EQ(fs::status(path("data", "qvclient.dta")).permissions(), fs::perms(0640));
}

// The folder and its IN-PROGRESS file follow the user's file creation mask, as the shared data
// files do: a firm that shares them by group lets any of its users' programs restore the rewrite
// (open IN-PROGRESS for its lock, remove it from the folder), not only the program of the user
// who started it.
TEST_F(RewriteBackupTest, TheFolderIsSharedAsTheDataFilesAre) {
  mode_t previous = ::umask(002);
  writeText(path("data", "qvclient.dta"), "old master");
  RewriteBackup backup(dir("data"), dir("archive"), {dir("data") + "qvclient.dta"}, 1700000000);
  backup.Create();
  ::umask(previous);
  EXPECT_EQ(fs::status(backup.folder()).permissions(), fs::perms(0775));
  EXPECT_EQ(fs::status(backup.folder() + "/IN-PROGRESS").permissions(), fs::perms(0664));
  backup.Finish();
}

// A MANIFEST whose lines the restore must not follow, or a copy it cannot read: nothing is
// written, the folder keeps IN-PROGRESS (the next start tries again) and the screen says what
// happened and what to do; the program does not run.
TEST_F(RewriteBackupTest, FolderThatCannotBeRestoredStopsEveryStart) {
  struct Case {
    const char* name;
    std::string manifest;  // "" keeps the rewrite's own
    const char* missingCopy;
    const char* failure;  // in the failure's text
  } cases[] = {
      {"a file outside the data and archive directories",
       "current-.profile\t" + dir("elsewhere") + ".profile\n", nullptr,
       "a file outside the data and archive directories"},
      {"a relative path", "qvclient.dta\tqvclient.dta\n", nullptr, "not the absolute path"},
      {"a copy that is not the original's", "qvfee.dta\t" + dir("data") + "qvclient.dta\n", nullptr,
       "is not the copy of"},
      {"a copy missing", "", "archive-qvfarch.dta", "the copy archive-qvfarch.dta is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = cutOffRewrite();
    if (!c.manifest.empty()) writeText(folder + "/MANIFEST", c.manifest);
    if (c.missingCopy) fs::remove(folder + "/" + c.missingCopy);
    for (int start = 0; start < 2; ++start) {
      std::vector<RestoredRewrite> done =
          RestoreInterruptedRewrites(dir("data"), dir("archive"), {"mxcustom.dta"});
      ASSERT_EQ(done.size(), 1u);
      EXPECT_NE(done[0].failure.find(c.failure), std::string::npos) << done[0].failure;
      EXPECT_TRUE(fs::exists(folder + "/IN-PROGRESS"));
    }
    EXPECT_FALSE(fs::exists(path("elsewhere", ".profile")));
    EXPECT_EQ(readText(path("data", "qvclient.dta")), "new master");

    Settings settings;
    settings.dataDirectory = dir("data");
    settings.archiveDirectory = dir("archive");
    fixture::RecordingTerminal terminal;
    terminal.press(keys::kEnter);
    bool ran = false;
    fixture::RunToMenu(settings, terminal, [&](Shell&) { ran = true; });
    EXPECT_FALSE(ran);
    std::string screen;  // the rows joined as one text, as the message wraps at blanks
    std::istringstream rows(terminal.screensAtWait.at(0));
    for (std::string row; std::getline(rows, row);) {
      row.erase(row.find_last_not_of(' ') + 1);
      if (!row.empty()) screen += row + " ";
    }
    EXPECT_NE(screen.find("...UNFINISHED KEY-LENGTH CHANGE: backup-"), std::string::npos) << screen;
    EXPECT_NE(screen.find("CANNOT BE RESTORED..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("NO PROGRAM WILL RUN UNTIL THEY ARE BACK"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.failure), std::string::npos) << screen;
    EXPECT_NE(screen.find(fs::path(folder).filename().string()), std::string::npos) << screen;
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace mx::testing
