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
#include "framework/shell.h"

namespace mx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifest = "MANIFEST";
constexpr const char* kInProgress = "IN-PROGRESS";
constexpr const char* kFolderPrefix = "backup-";
constexpr uint64_t kSpareBytes = uint64_t{1} << 20;

std::string directoryOf(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// The directory as the programs name it ("" or "dir/"), as a canonical path for comparisons.
std::string canonicalDirectory(const std::string& directory) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(directory.empty() ? "." : directory), ec);
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

void syncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw failureFromErrno(errno, path);
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    throw failureFromErrno(err, path);
  }
  ::close(fd);
}

// Copies `from` to `to` and syncs the copy.
void copySynced(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw failureFromErrno(errno, from);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() ||
        line.substr(0, tab).find('/') != std::string::npos) {
      throw corruptData(path, "line " + std::to_string(number) + ": not a copy and its original");
    }
    lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return lines;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void SyncFile(const std::string& path) { syncPath(path, O_RDONLY); }
void SyncDirectoryOf(const std::string& path) { syncPath(directoryOf(path), O_RDONLY); }

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw failureFromErrno(errno, path);
  SyncDirectoryOf(path);
}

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
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  folder_ = dataDirectory_ + kFolderPrefix + stamp;
}

RewriteBackup::~RewriteBackup() = default;

std::string RewriteBackup::copyName(const std::string& path) const {
  std::string name = fs::path(path).filename().string();
  std::string dir = canonicalDirectory(directoryOf(path));
  if (dir == canonicalDirectory(dataDirectory_)) return name;
  if (dir == canonicalDirectory(archiveDirectory_)) return "archive-" + name;
  return "current-" + name;
}

bool RewriteBackup::HasRoom(SpaceShortage& shortage) const {
  std::map<uint64_t, std::pair<uint64_t, std::string>> needed;  // device -> bytes, a directory
  auto add = [&](const std::string& directory, uint64_t bytes) {
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0) throw failureFromErrno(errno, directory);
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
    uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (available < entry.first + kSpareBytes) {
      shortage = {entry.first + kSpareBytes, available, entry.second};
      return false;
    }
  }
  return true;
}

void RewriteBackup::Create() {
  if (::mkdir(folder_.c_str(), 0755) != 0) throw failureFromErrno(errno, folder_);
  try {
    std::string marker = folder_ + "/" + kInProgress;
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw failureFromErrno(errno, marker);
    ::close(fd);
    if (!lock_.acquire(marker, false)) throw Failure(kPermissionDenied, marker, "locked");
    syncPath(folder_, O_RDONLY);
    SyncDirectoryOf(folder_);
    std::ostringstream manifest;
    for (const std::string& f : files_) {
      std::string copy = copyName(f);
      copySynced(f, folder_ + "/" + copy);
      manifest << copy << '\t' << canonicalDirectory(directoryOf(f)) << '/'
               << fs::path(f).filename().string() << '\n';
    }
    WriteFileAtomically(folder_ + "/" + kManifest, manifest.str());
  } catch (...) {
    lock_.release();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

void RewriteBackup::Finish() {
  std::string marker = folder_ + "/" + kInProgress;
  if (std::remove(marker.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, marker);
  syncPath(folder_, O_RDONLY);
  lock_.release();
}

std::vector<RestoredRewrite> RestoreInterruptedRewrites(const std::string& dataDirectory,
                                                        const std::string& archiveDirectory) {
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
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> allowed = {canonicalDirectory(dataDirectory),
                                      canonicalDirectory(archiveDirectory), canonicalDirectory("")};
  for (const std::string& name : folders) {
    std::string folder = dataDirectory + name;
    std::string marker = folder + "/" + kInProgress;
    if (!exists(marker)) continue;
    ExclusiveFileLock lock;
    if (!lock.acquire(marker, false)) continue;  // a rewrite under way
    RestoredRewrite done{name, 0};
    std::string manifest = folder + "/" + kManifest;
    if (exists(manifest)) {
      std::vector<ManifestLine> lines = readManifest(manifest);
      for (const ManifestLine& line : lines) {
        std::string dir = canonicalDirectory(directoryOf(line.original));
        if (std::find(allowed.begin(), allowed.end(), dir) == allowed.end()) {
          throw corruptData(manifest, line.original +
                                          ": outside the data, archive and current "
                                          "directories");
        }
      }
      for (const ManifestLine& line : lines) {
        std::string temporary = line.original + ".restore";
        copySynced(folder + "/" + line.copy, temporary);
        if (std::rename(temporary.c_str(), line.original.c_str()) != 0)
          throw failureFromErrno(errno, line.original);
        std::string leftover = line.original + kRewriteSuffix;
        if (std::remove(leftover.c_str()) != 0 && errno != ENOENT)
          throw failureFromErrno(errno, leftover);
        SyncDirectoryOf(line.original);
        ++done.files;
      }
    }
    if (std::remove(marker.c_str()) != 0) throw failureFromErrno(errno, marker);
    syncPath(folder, O_RDONLY);
    restored.push_back(done);
  }
  return restored;
}

std::string restoredRewriteMessage(const RestoredRewrite& restored) {
  if (restored.files == 0) return "...UNFINISHED KEY-LENGTH CHANGE: NO FILE HAD BEEN CHANGED...";
  return "...UNFINISHED KEY-LENGTH CHANGE: FILES RESTORED FROM " + restored.folder + "...";
}

void RestoreRewritesAtStartUp(Shell& shell) {
  const Settings& settings = shell.settings();
  std::vector<RestoredRewrite> done =
      RestoreInterruptedRewrites(settings.dataDirectory, settings.archiveDirectory);
  if (done.empty()) return;
  Screen& screen = shell.screen();
  screen.ClearScreen();
  int row = 10;
  for (const RestoredRewrite& restored : done) {
    screen.PrintValueAt(row++ * 100, restoredRewriteMessage(restored));
  }
  screen.PauseForKey(true);
}

}  // namespace mx
