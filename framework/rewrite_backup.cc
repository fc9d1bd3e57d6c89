/*
 * Keeps copies of data files while they are rewritten, and puts them back at the next start when a
 * crash cut the rewrite off. Create makes a stamped folder in the data directory with a locked
 * marker, the synced copies and finally a manifest; Finish removes the marker.
 * RestoreInterruptedRewrites looks for folders that still have a marker nobody has locked and
 * copies their files back over the originals. HasRoom can be asked beforehand whether the disks
 * hold it all. Failures travel as exceptions, except that the restore records them in its results,
 * which RestoreRewritesAtStartUp turns into screen lines.
 */
#include "framework/rewrite_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/failure.h"
#include "framework/own_files.h"
#include "framework/screen.h"
#include "framework/settings.h"
#include "framework/text.h"

namespace mx {

namespace fs = std::filesystem;

namespace {

// Written last by Create, so its presence means that each copy it lists was complete and synced.
constexpr const char* kManifest = "MANIFEST";
// A folder that has this file belongs to a rewrite that is running or was cut off; without it the
// folder is left alone at start-up.
constexpr const char* kInProgress = "IN-PROGRESS";
constexpr const char* kFolderPrefix = "backup-";
// 1,048,576 bytes asked for on each device beyond the files themselves.
constexpr uint64_t kSpareBytes = uint64_t{1} << 20;

// An empty directory stays empty, so that a name appended to it is relative to the current
// directory; "arc" becomes "arc/", and "arc/" is unchanged.
std::string withSeparator(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// "/d/ledger.dat" gives "/d"; a bare "ledger.dat" gives ".", because an empty string could not be
// opened or passed to stat.
std::string directoryOf(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// The directory as the programs name it ("" or "dir/"), as a canonical path for comparisons.
std::string canonicalDirectory(const std::string& directory) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(directory.empty() ? "." : directory), ec);
  // A path given as "dir/" can keep its final separator, which would make it differ from "dir" in
  // copyName's comparisons, so it is cut; the root "/" stays.
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Works for directories as well as files: syncing a directory is what makes a created, renamed or
// removed name in it survive a crash.
void syncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw failureFromErrno(errno, path);
  if (::fsync(fd) != 0) {
    // Kept before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    throw failureFromErrno(err, path);
  }
  ::close(fd);
}

// Copies `from` to `to`, a new file with the permissions of `from`, and syncs the copy.
void copySynced(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw failureFromErrno(errno, from);
  int out = CreateOwnFileLike(to, from, O_WRONLY, 0644);
  if (out < 0) {
    int err = errno;
    ::close(in);
    throw failureFromErrno(err, to);
  }
  std::vector<char> buffer(size_t{1} << 20);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(in);
      ::close(out);
      throw failureFromErrno(err, from);
    }
    if (n == 0) break;
    // write may take fewer bytes than offered: if it takes 600 of 1000, the next call offers the
    // 400 from offset 600.
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        int err = errno;
        ::close(in);
        ::close(out);
        throw failureFromErrno(err, to);
      }
      done += w;
    }
  }
  ::close(in);
  if (::fsync(out) != 0 || ::close(out) != 0) throw failureFromErrno(errno, to);
}

// `copy` is a bare name inside the backup folder, `original` the absolute path that the file was
// copied from.
struct ManifestLine {
  std::string copy;
  std::string original;
};

std::vector<ManifestLine> readManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw failureFromErrno(errno, path);
  std::vector<ManifestLine> lines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t tab = line.find('\t');
    // The first tab divides the line, and neither side may be empty, so a blank line is refused
    // too. A "/" in the copy's name is refused because the name is appended to the folder and must
    // not lead out of it.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() ||
        line.substr(0, tab).find('/') != std::string::npos) {
      throw corruptData(path, "line " + std::to_string(number) + ": not a copy and its original");
    }
    lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return lines;
}

// False for every failure of stat, not just for a missing file. Links are followed, so a link to
// nothing counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void SyncFile(const std::string& path) { syncPath(path, O_RDONLY); }
void SyncDirectoryOf(const std::string& path) { syncPath(directoryOf(path), O_RDONLY); }

// Replaces `path` so that a crash leaves either the old contents or the new, not a mixture. The
// bytes are synced under the temporary name before the rename, since otherwise the final name
// could lead to unwritten data; the directory sync then makes the rename itself last. The
// temporary stands in the same directory because rename cannot cross file systems.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".new";
  int fd = CreateOwnFileLike(temporary, path, O_WRONLY, 0644);
  if (fd < 0) throw failureFromErrno(errno, temporary);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw failureFromErrno(err, temporary);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw failureFromErrno(errno, temporary);
  rewriteStepDone("written " + temporary);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw failureFromErrno(errno, path);
  SyncDirectoryOf(path);
  rewriteStepDone("renamed over " + path);
}

// Chooses the files and the folder's name but writes nothing; that is left to Create. Files that
// do not exist are dropped, as are repeated paths, which are compared as plain text.
RewriteBackup::RewriteBackup(std::string dataDirectory, std::string archiveDirectory,
                             std::vector<std::string> files, std::time_t now)
    : dataDirectory_(std::move(dataDirectory)), archiveDirectory_(std::move(archiveDirectory)) {
  for (std::string& f : files) {
    if (exists(f) && std::find(files_.begin(), files_.end(), f) == files_.end())
      files_.push_back(std::move(f));
  }
  char stamp[32];
  std::tm local{};
  ::localtime_r(&now, &local);
  // Year first and fixed-width fields make the folder names sort by time, which
  // RestoreInterruptedRewrites relies on. The stamp counts whole seconds, so a second backup in
  // the same second meets the existing folder and fails at Create's mkdir.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Plain concatenation: a data directory that is not empty must already end with "/".
  folder_ = dataDirectory_ + kFolderPrefix + stamp;
}

RewriteBackup::~RewriteBackup() = default;

// The prefix tells where the file came from and keeps equal names apart: "ledger.dat" stays as it
// is from the data directory and becomes "archive-ledger.dat" from the archive directory. The data
// directory is tested first, so it wins when both are the same place. restoreTarget reads these
// prefixes back, and the two must change together.
std::string RewriteBackup::copyName(const std::string& path) const {
  std::string name = fs::path(path).filename().string();
  std::string dir = canonicalDirectory(directoryOf(path));
  if (dir == canonicalDirectory(dataDirectory_)) return name;
  if (dir == canonicalDirectory(archiveDirectory_)) return "archive-" + name;
  return "current-" + name;
}

// Counts each file twice, for the copy and for its rewritten version: files of 3 MB and 5 MB on a
// single device need 16 MB plus the spare. `shortage` is set only when the result is false, and
// describes the first device found short.
bool RewriteBackup::HasRoom(SpaceShortage& shortage) const {
  std::map<uint64_t, std::pair<uint64_t, std::string>> needed;  // device -> bytes, a directory
  auto add = [&](const std::string& directory, uint64_t bytes) {
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0) throw failureFromErrno(errno, directory);
    // Directories on one file system share its free space, so their needs are added up per device.
    // The last directory added stands for the device in statvfs and in the shortage.
    auto& entry = needed[st.st_dev];
    entry.first += bytes;
    entry.second = directory;
  };
  std::string data = dataDirectory_.empty() ? "." : dataDirectory_;
  for (const std::string& f : files_) {
    struct stat st;
    if (::stat(f.c_str(), &st) != 0) throw failureFromErrno(errno, f);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    add(data, size);            // the copy
    add(directoryOf(f), size);  // the new file beside the original
  }
  for (const auto& [device, entry] : needed) {
    struct statvfs vfs;
    if (::statvfs(entry.second.c_str(), &vfs) != 0) throw failureFromErrno(errno, entry.second);
    // f_bavail leaves out the blocks reserved for privileged users, and is counted in units of
    // f_frsize.
    uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (available < entry.first + kSpareBytes) {
      shortage = {entry.first + kSpareBytes, available, entry.second};
      return false;
    }
  }
  return true;
}

// The data files may be changed only after this has returned, because only then do all copies and
// the manifest stand on disk. The marker stays locked until Finish, which tells other programs
// that the rewrite is under way.
void RewriteBackup::Create() {
  // Shared as the data files are (the user's file creation mask decides): any user's program
  // restores a rewrite that a crash cut off.
  if (::mkdir(folder_.c_str(), 0777) != 0) throw failureFromErrno(errno, folder_);
  try {
    std::string marker = folder_ + "/" + kInProgress;
    // The folder is new: whatever stands at the name (a link put there meanwhile) is refused.
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw failureFromErrno(errno, marker);
    ::close(fd);
    if (!lock_.acquire(marker, false)) throw Failure(kPermissionDenied, marker, "locked");
    // The marker and the folder's own name are made durable before the copying starts.
    syncPath(folder_, O_RDONLY);
    SyncDirectoryOf(folder_);
    std::ostringstream manifest;
    for (const std::string& f : files_) {
      std::string copy = copyName(f);
      copySynced(f, folder_ + "/" + copy);
      rewriteStepDone("copied " + f);
      manifest << copy << '\t' << canonicalDirectory(directoryOf(f)) << '/'
               << fs::path(f).filename().string() << '\n';
    }
    // Last on purpose: restoreFolder changes no data file while the manifest is absent, so a crash
    // during the copying leaves the originals untouched.
    WriteFileAtomically(folder_ + "/" + kManifest, manifest.str());
  } catch (...) {
    lock_.release();
    std::error_code ec;
    // The error code keeps a failed removal from throwing in place of the failure that is passed
    // on below.
    fs::remove_all(folder_, ec);
    throw;
  }
}

// Removing the marker is the moment the rewrite counts as complete; the copies and the manifest
// stay in the folder. A marker that is already gone is accepted. The lock is held until the
// removal is synced.
void RewriteBackup::Finish() {
  std::string marker = folder_ + "/" + kInProgress;
  if (std::remove(marker.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, marker);
  rewriteStepDone("removed " + marker);
  syncPath(folder_, O_RDONLY);
  lock_.release();
}

namespace {

// The hook is built at first use and starts empty, in which case rewriteStepDone does nothing.
std::function<void(const std::string&)>& stepHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Where the copy of a MANIFEST line goes back to (see the header); damaged data when the line
// is of another form.
std::string restoreTarget(const ManifestLine& line, const std::string& manifest, int number,
                          const std::string& dataDirectory, const std::string& archiveDirectory,
                          const std::vector<std::string>& outsideNames) {
  auto damaged = [&](const std::string& what) {
    return corruptData(manifest, "line " + std::to_string(number) + ": " + what);
  };
  fs::path original(line.original);
  std::string name = original.filename().string();
  if (!original.is_absolute() || name.empty() || name == "." || name == "..")
    throw damaged(line.original + ": not the absolute path of a file");
  // The copy must be exactly prefix plus name: for "ledger.dat" and "archive-" that is 8 + 10 = 18
  // characters, with nothing before, between or after.
  auto kind = [&](const std::string& prefix) {
    return line.copy.size() == prefix.size() + name.size() && line.copy.rfind(prefix, 0) == 0 &&
           line.copy.compare(prefix.size(), std::string::npos, name) == 0;
  };
  // Data and archive files go to the directories as set now, not to the path in the manifest, so a
  // backup still restores after its directory has moved.
  if (line.copy == name) return dataDirectory + name;
  if (kind("archive-")) return withSeparator(archiveDirectory) + name;
  // Here the target is the manifest's own path, so the file name must be one that the caller
  // listed.
  if (kind("current-")) {
    if (std::find(outsideNames.begin(), outsideNames.end(), name) == outsideNames.end())
      throw damaged(line.original + ": a file outside the data and archive directories");
    return line.original;
  }
  throw damaged(line.copy + " is not the copy of " + line.original);
}

// Restores one folder whose rewrite a crash cut off; throws the first failure.
size_t restoreFolder(const std::string& folder, const std::string& dataDirectory,
                     const std::string& archiveDirectory,
                     const std::vector<std::string>& outsideNames) {
  // Stays 0 when there is no manifest: the crash came before any data file was changed, and only
  // the marker has to go.
  size_t files = 0;
  std::string manifest = folder + "/" + kManifest;
  if (exists(manifest)) {
    std::vector<ManifestLine> lines = readManifest(manifest);
    std::vector<std::string> targets;
    for (size_t i = 0; i < lines.size(); ++i) {
      targets.push_back(restoreTarget(lines[i], manifest, static_cast<int>(i + 1), dataDirectory,
                                      archiveDirectory, outsideNames));
      // Every copy is looked for before any file is written, so that a folder that cannot be
      // restored is left as it was.
      if (!exists(folder + "/" + lines[i].copy)) {
        throw corruptData(manifest, "line " + std::to_string(i + 1) + ": the copy " +
                                        lines[i].copy + " is missing");
      }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& target = targets[i];
      std::string temporary = target + ".restore";
      // Copied beside the target and then renamed over it, so the target is whole at every moment.
      // The backup copy is not used up, and a restore that is itself cut off can run again from
      // the start.
      copySynced(folder + "/" + lines[i].copy, temporary);
      if (std::rename(temporary.c_str(), target.c_str()) != 0)
        throw failureFromErrno(errno, target);
      // What the rewrite left of a new file beside it (a converted copy, or the temporary of
      // WriteFileAtomically) goes too.
      for (const char* suffix : {kRewriteSuffix, ".new"}) {
        std::string leftover = target + suffix;
        if (std::remove(leftover.c_str()) != 0 && errno != ENOENT)
          throw failureFromErrno(errno, leftover);
      }
      SyncDirectoryOf(target);
      rewriteStepDone("restored " + target);
      ++files;
    }
  }
  std::string marker = folder + "/" + kInProgress;
  // Removed only after every file is back; until then the next start repeats the whole restore.
  if (std::remove(marker.c_str()) != 0) throw failureFromErrno(errno, marker);
  syncPath(folder, O_RDONLY);
  return files;
}

}  // namespace

void setRewriteStepHook(std::function<void(const std::string&)> hook) {
  stepHook() = std::move(hook);
}

void rewriteStepDone(const std::string& step) {
  if (stepHook()) stepHook()(step);
}

// Gives one result for each folder it tried, oldest first. A failure is stored as text instead of
// thrown and ends the loop, so only the last result can be a failed one. A data directory that
// cannot be opened gives an empty list.
std::vector<RestoredRewrite> RestoreInterruptedRewrites(
    const std::string& dataDirectory, const std::string& archiveDirectory,
    const std::vector<std::string>& outsideNames) {
  std::vector<RestoredRewrite> restored;
  std::string data = dataDirectory.empty() ? "." : dataDirectory;
  std::vector<std::string> folders;
  if (DIR* dir = ::opendir(data.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name.rfind(kFolderPrefix, 0) == 0) folders.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir returns names in no particular order.
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : folders) {
    std::string folder = dataDirectory + name;
    std::string marker = folder + "/" + kInProgress;
    if (!exists(marker)) continue;
    RestoredRewrite done;
    done.folder = name;
    try {
      ExclusiveFileLock lock;
      if (!lock.acquire(marker, false)) continue;  // a rewrite under way
      done.files = restoreFolder(folder, dataDirectory, archiveDirectory, outsideNames);
    } catch (const std::exception& e) {
      done.failure = e.what();
      restored.push_back(done);
      break;  // a later rewrite started from the files this one left: it waits
    }
    restored.push_back(done);
  }
  return restored;
}

namespace {

// `text` in lines of at most 80 columns, broken at blanks (a longer word is cut).
void appendWrapped(std::vector<std::string>& lines, const std::string& text) {
  constexpr size_t kWidth = 80;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(at + kWidth, text.size());
    if (end < text.size()) {
      // Searching from `end` itself lets a blank just after the 80th character end a full line.
      // The search can also run back past `at`; such a blank would give no progress, so the word
      // is cut at 80 instead.
      size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at) end = blank;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
}

}  // namespace

// Success takes one line; a failure adds the reason, the steps for copying the files back by hand,
// and the folder's full path, wrapped to the screen's width.
std::vector<std::string> restoredRewriteMessage(const RestoredRewrite& restored,
                                                const std::string& dataDirectory) {
  if (restored.restored()) {
    if (restored.files == 0)
      return {"...UNFINISHED KEY-LENGTH CHANGE: NO FILE HAD BEEN CHANGED..."};
    return {"...UNFINISHED KEY-LENGTH CHANGE: FILES RESTORED FROM " + restored.folder + "..."};
  }
  std::vector<std::string> lines = {"...UNFINISHED KEY-LENGTH CHANGE: " + restored.folder +
                                    " CANNOT BE RESTORED..."};
  appendWrapped(lines, restored.failure);
  lines.push_back("");
  appendWrapped(lines, std::string("THE DATA FILES MAY BE PARTLY CONVERTED, AND NO PROGRAM WILL "
                                   "RUN UNTIL THEY ARE BACK: COPY EACH DATA FILE, ARCHIVE FILE "
                                   "AND ") +
                           upperCased(kCustomisationFileName) +
                           " THAT THE FOLDER'S MANIFEST LISTS OVER THE ORIGINAL NAMED BESIDE IT, "
                           "THEN DELETE THE FOLDER'S IN-PROGRESS FILE. THE FOLDER:");
  appendWrapped(lines, canonicalDirectory(dataDirectory) + "/" + restored.folder);
  return lines;
}

StartUpRestore RestoreRewritesAtStartUp(Screen& screen, const Settings& settings) {
  std::vector<RestoredRewrite> done = RestoreInterruptedRewrites(
      settings.dataDirectory, settings.archiveDirectory, {kCustomisationFileName});
  if (done.empty()) return StartUpRestore::kNothing;
  std::vector<std::string> lines;
  for (const RestoredRewrite& restored : done) {
    for (std::string& line : restoredRewriteMessage(restored, settings.dataDirectory))
      lines.push_back(std::move(line));
  }
  // From row 10, or higher when the lines need it; row 22 holds the prompt for the key.
  int row = std::max(2, std::min(10, 22 - static_cast<int>(lines.size())));
  screen.ClearScreen();
  for (const std::string& line : lines) {
    // 5 lines start at row 10, 15 lines at row 7, and 25 lines at row 2, where the last 5 are not
    // shown because row 21 is the limit.
    if (row > 21) break;
    if (!line.empty()) screen.PrintValueAt(row * 100, line);
    ++row;
  }
  screen.PauseForKey(true);
  // The last result decides for all, since the restore stops at its first failure.
  return done.back().restored() ? StartUpRestore::kRestored : StartUpRestore::kCannotRestore;
}

}  // namespace mx
