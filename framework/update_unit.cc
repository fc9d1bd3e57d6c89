#include "framework/update_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "framework/own_files.h"
#include "framework/shell.h"

namespace mx {

namespace {

UpdateUnit* g_active = nullptr;
// The journal a unit of this process holds: the hot-journal scans leave it alone (a process
// never conflicts with its own locks, and closing any descriptor of the file would drop them).
std::optional<FileIdentity> g_ownJournal;

constexpr uint8_t kMagic[8] = {'M', 'X', 'J', 'R', 'N', 'L', '1', '\n'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kJournalChunk = size_t{1} << 20;

void putLE(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void setLE(uint8_t* p, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t getLE(const uint8_t* p, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}
uint32_t checksum(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), data, size));
}

[[noreturn]] void raise(const std::string& path) { throw failureFromErrno(errno, path); }

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

void writeAll(UnitIo& io, int fd, const uint8_t* data, size_t size, uint64_t offset,
              const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = io.PWrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(path);
    }
    if (n == 0) {
      errno = ENOSPC;
      raise(path);
    }
    done += static_cast<size_t>(n);
  }
}

void readAll(UnitIo& io, int fd, uint8_t* data, size_t size, uint64_t offset,
             const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = io.PRead(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(path);
    }
    if (n == 0) throw Failure(kInputPastEnd, path, "the file ended while it was being read");
    done += static_cast<size_t>(n);
  }
}

std::string directoryOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

void syncDirectory(UnitIo& io, const std::string& dir) {
  int fd = io.Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) raise(dir);
  if (io.FSync(fd) != 0) {
    int err = errno;
    io.Close(fd);
    errno = err;
    raise(dir);
  }
  io.Close(fd);
}

// Whole-file write lock, asked once: false when another process holds a lock on the file.
bool tryLockWhole(int fd, const std::string& path) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EACCES || errno == EAGAIN) return false;
    raise(path);
  }
}

std::filesystem::path canonicalDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

bool inOneOf(const std::filesystem::path& dir, const std::vector<std::string>& directories) {
  return std::any_of(directories.begin(), directories.end(), [&](const std::string& d) {
    return !d.empty() && canonicalDirectory(d) == dir;
  });
}

bool isJournalName(const std::string& name) {
  return name.size() == 12 && name.compare(0, 6, "qvjrnl") == 0 &&
         std::isdigit(static_cast<unsigned char>(name[6])) &&
         std::isdigit(static_cast<unsigned char>(name[7])) && name.compare(8, 4, ".dta") == 0;
}

// Whether `file` bears the name of the flat fee adjustment verification file of the terminal
// whose journal is `journalPath` ("qvaver07.dta" for qvjrnl07.dta): the one file outside the data
// directories that the terminal's units may change.
bool isAppendFileOf(const std::filesystem::path& file, const std::string& journalPath) {
  std::string journal = std::filesystem::path(journalPath).filename().string();
  return isJournalName(journal) &&
         file.filename() == adjustmentVerificationName(journal.substr(6, 2));
}

// The name a journal keeps for a data file: the bare name for a file of the journal's own
// directory (so that another workstation that mounts the directory elsewhere finds it), else the
// absolute path, for a file of one of `others` or the terminal's flat fee verification file only:
// a rollback writes nowhere else.
std::string journalNameOf(const std::string& file, const std::string& journalPath,
                          const std::vector<std::string>& others) {
  auto refused = [&] {
    return Failure(kPathFileAccessError, file,
                   "an update may change only files of the data and archive directories");
  };
  std::filesystem::path p(file);
  std::filesystem::path fileDir = canonicalDirectory(directoryOf(file));
  std::filesystem::path journalDir = canonicalDirectory(directoryOf(journalPath));
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(fileDir / p.filename(), ec);
  if (ec) throw refused();
  // The file itself, links resolved, must lie there too: a rollback opens no file elsewhere.
  if (fileDir == journalDir || inOneOf(fileDir, others)) {
    std::filesystem::path realDir = real.parent_path();
    if (realDir != journalDir && !inOneOf(realDir, others)) throw refused();
    if (fileDir == journalDir) return p.filename().string();
    return (fileDir / p.filename()).string();
  }
  // The flat fee verification file by the path of the file itself: a rollback follows no link
  // to it.
  if (!isAppendFileOf(real, journalPath)) throw refused();
  return real.string();
}

// A file that a journal names, and whether it is the terminal's flat fee verification file
// outside the data directories.
struct NamedFile {
  std::string path;
  bool outside = false;
};

// The file a journal names; a name that would lead out of the journal's directory and the
// `others`, other than the full path of the terminal's flat fee verification file, is refused, so
// that a journal put there by hand writes nowhere else.
NamedFile resolveJournalName(const std::string& journalPath, const std::string& name,
                             const std::vector<std::string>& others) {
  std::filesystem::path p(name);
  bool bare = !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
  if (bare) return {(std::filesystem::path(directoryOf(journalPath)) / name).string(), false};
  if (p.is_absolute() && p.filename() != "." && p.filename() != ".." && p.lexically_normal() == p) {
    if (inOneOf(canonicalDirectory(p.parent_path().string()), others)) return {name, false};
    if (isAppendFileOf(p, journalPath)) return {name, true};
  }
  throw corruptData(journalPath, "the journal names the file " + name +
                                     " outside the data directories; it was not rolled back");
}

struct ParsedJournal {
  struct File {
    std::string name;
    uint64_t oldSize;
  };
  struct Range {
    uint32_t file;
    uint64_t offset;
    const uint8_t* bytes;
    uint32_t size;
  };
  std::vector<File> files;
  std::vector<Range> ranges;
};

// False when the journal is not whole: cut off, or not a journal at all.
bool parseJournal(const std::vector<uint8_t>& j, ParsedJournal& out) {
  if (j.size() < kHeaderSize + 4 || !std::equal(kMagic, kMagic + 8, j.data())) return false;
  if (getLE(j.data() + 24, 4) != checksum(j.data(), 24)) return false;
  if (getLE(j.data() + 16, 8) != j.size()) return false;
  size_t end = j.size() - 4;
  if (getLE(j.data() + end, 4) != checksum(j.data() + kHeaderSize, end - kHeaderSize)) return false;
  uint64_t fileCount = getLE(j.data() + 8, 4);
  uint64_t rangeCount = getLE(j.data() + 12, 4);
  size_t at = kHeaderSize;
  auto room = [&](size_t n) { return end - at >= n; };
  for (uint64_t i = 0; i < fileCount; ++i) {
    if (!room(2)) return false;
    size_t length = getLE(j.data() + at, 2);
    at += 2;
    if (!room(length + 8)) return false;
    std::string name(reinterpret_cast<const char*>(j.data() + at), length);
    at += length;
    out.files.push_back({std::move(name), getLE(j.data() + at, 8)});
    at += 8;
  }
  for (uint64_t i = 0; i < rangeCount; ++i) {
    if (!room(16)) return false;
    ParsedJournal::Range r;
    r.file = static_cast<uint32_t>(getLE(j.data() + at, 4));
    r.offset = getLE(j.data() + at + 4, 8);
    r.size = static_cast<uint32_t>(getLE(j.data() + at + 12, 4));
    at += 16;
    if (r.file >= out.files.size() || !room(r.size)) return false;
    if (r.offset > out.files[r.file].oldSize || out.files[r.file].oldSize - r.offset < r.size) {
      return false;
    }
    r.bytes = j.data() + at;
    at += r.size;
    out.ranges.push_back(r);
  }
  return at == end;
}

// Writes the old bytes back, cuts every file to its old size and syncs them; a file without a
// descriptor (-1) is left out.
void rollBackFiles(UnitIo& io, const ParsedJournal& journal, const std::vector<int>& fds,
                   const std::vector<std::string>& paths) {
  for (const ParsedJournal::Range& r : journal.ranges) {
    if (fds[r.file] >= 0) writeAll(io, fds[r.file], r.bytes, r.size, r.offset, paths[r.file]);
  }
  for (size_t i = 0; i < journal.files.size(); ++i) {
    if (fds[i] < 0) continue;
    struct stat st;
    if (::fstat(fds[i], &st) != 0) raise(paths[i]);
    if (static_cast<uint64_t>(st.st_size) > journal.files[i].oldSize &&
        io.FTruncate(fds[i], static_cast<off_t>(journal.files[i].oldSize)) != 0) {
      raise(paths[i]);
    }
  }
  for (size_t i = 0; i < journal.files.size(); ++i) {
    if (fds[i] >= 0 && io.FSync(fds[i]) != 0) raise(paths[i]);
  }
}

class Descriptor {
 public:
  Descriptor(UnitIo& io, int fd) : io_(io), fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) io_.Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  UnitIo& io_;
  int fd_;
};

// True when `path` still names the file open as `fd` (another process may have renamed it away
// between the open and the lock).
bool stillNamed(int fd, const std::string& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         identityOf(opened) == identityOf(named);
}

// The temporary journal, created when missing but never emptied here (another program of the
// terminal may be writing it under its lock): a plain file of one name, never reached through a
// link that anyone put at the name in the data directory (a symbolic link, or a second name of
// another file, is removed and the open tried again). -1 with errno set on failure.
int openTemporaryJournal(UnitIo& io, const std::string& path) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = io.Open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != ELOOP) return -1;
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        int err = errno;
        io.Close(fd);
        errno = err;
        return -1;
      }
      if (S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
      io.Close(fd);
      if (!S_ISREG(st.st_mode)) {
        errno = EEXIST;  // a pipe or a device by that name: not a link to remove
        return -1;
      }
    }
    if (io.Unlink(path) != 0 && errno != ENOENT) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool isOwnJournal(const struct stat& st) { return g_ownJournal == identityOf(st); }

// A journal is a plain file by its name, never a link (a commit renames its own file there): a
// pipe, whose open would wait for a writer forever, or a link that anyone put there is none.
constexpr int kJournalOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
bool isPlainJournal(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a file that a journal names, for its rollback. The flat fee verification file, which a
// journal that anyone could have written names by any path, only as the plain file of that name,
// never through a link; -1 when it is gone, with whatever was appended to it.
int openForRollBack(UnitIo& io, const std::string& journalPath, const NamedFile& file,
                    const std::vector<std::string>& others) {
  int fd = io.Open(file.path, O_RDWR | O_CLOEXEC | (file.outside ? O_NOFOLLOW : 0), 0);
  if (fd < 0) {
    if (file.outside && errno == ENOENT) return -1;
    if (file.outside && errno == ELOOP) {
      throw corruptData(journalPath, "the journal names " + file.path +
                                         ", a link, outside the data directories; it was not "
                                         "rolled back");
    }
    raise(file.path);
  }
  struct stat st;
  if (file.outside && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    io.Close(fd);
    throw corruptData(journalPath, "the journal names " + file.path +
                                       ", not a plain file, outside the data directories; it was "
                                       "not rolled back");
  }
  // A name of the data directories that anyone may have made a link to a file elsewhere: the
  // file opened, wherever the link led, must lie in them.
  if (!file.outside) {
    std::error_code ec;
    std::filesystem::path opened =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    std::filesystem::path dir = opened.parent_path();
    if (ec || (dir != canonicalDirectory(directoryOf(journalPath)) && !inOneOf(dir, others))) {
      io.Close(fd);
      throw corruptData(journalPath, "the journal names " + file.path +
                                         ", a link to a file outside the data directories; it "
                                         "was not rolled back");
    }
  }
  return fd;
}

// Rolls back the journal at `path` when it is hot; nullopt when it is not (gone, or held by a
// living writer).
std::optional<JournalRecovery> recoverJournal(UnitIo& io, const std::string& path,
                                              const std::vector<std::string>& others) {
  struct stat named;
  if (!isPlainJournal(path, named) || isOwnJournal(named)) return std::nullopt;
  Descriptor journal(io, io.Open(path, kJournalOpenFlags | O_RDWR, 0));
  if (journal.get() < 0) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    raise(path);
  }
  struct stat opened;
  if (::fstat(journal.get(), &opened) != 0) raise(path);
  if (!S_ISREG(opened.st_mode) || !tryLockWhole(journal.get(), path)) return std::nullopt;
  // The writer may have finished and deleted it (or put a new one there) before the lock came.
  if (!isPlainJournal(path, named) || identityOf(named) != identityOf(opened)) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(opened.st_size));
  readAll(io, journal.get(), bytes.data(), bytes.size(), 0, path);

  JournalRecovery result{path, false};
  ParsedJournal parsed;
  std::string dir = directoryOf(path);
  if (!parseJournal(bytes, parsed)) {
    result.incomplete = true;
  } else {
    std::vector<std::unique_ptr<Descriptor>> files;
    std::vector<int> fds;
    std::vector<std::string> paths;
    for (const ParsedJournal::File& f : parsed.files) {
      NamedFile file = resolveJournalName(path, f.name, others);
      int fd = openForRollBack(io, path, file, others);
      files.push_back(std::make_unique<Descriptor>(io, fd));
      fds.push_back(fd);
      paths.push_back(file.path);
    }
    rollBackFiles(io, parsed, fds, paths);
  }
  if (io.Unlink(path) != 0 && errno != ENOENT) raise(path);
  syncDirectory(io, dir);
  return result;
}

std::vector<std::string> journalsIn(const std::string& dataDirectory) {
  std::vector<std::string> found;
  std::error_code ec;
  std::string dir = dataDirectory.empty() ? "." : dataDirectory;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (isJournalName(name)) found.push_back((std::filesystem::path(dir) / name).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct TrackedFile {
  FileIdentity id;
  int fd;
};
bool g_tracking = false;
std::vector<TrackedFile> g_tracked;

}  // namespace

// ---- System calls ----

int UnitIo::Open(const std::string& path, int flags, int mode) {
  return ::open(path.c_str(), flags, mode);
}
ssize_t UnitIo::PRead(int fd, uint8_t* data, size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}
ssize_t UnitIo::PWrite(int fd, const uint8_t* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
int UnitIo::FSync(int fd) { return ::fsync(fd); }
int UnitIo::FTruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int UnitIo::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int UnitIo::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int UnitIo::Close(int fd) { return ::close(fd); }

std::shared_ptr<UnitIo> systemUnitIo() {
  static std::shared_ptr<UnitIo> io = std::make_shared<UnitIo>();
  return io;
}

// ---- Pending writes ----

void PendingWrites::put(uint64_t offset, const uint8_t* data, size_t size) {
  if (size == 0) return;
  uint64_t stop = offset + size;
  end_ = std::max(end_, stop);
  auto it = extents_.upper_bound(offset);
  if (it != extents_.begin()) {
    auto before = std::prev(it);
    uint64_t beforeEnd = before->first + before->second.size();
    if (beforeEnd >= offset) {
      // Within or right after the extent before: grow it in place unless the write reaches the
      // next extent (sequential appends stay one extent without copying it again and again).
      if (it == extents_.end() || it->first > stop) {
        if (stop > beforeEnd) before->second.resize(static_cast<size_t>(stop - before->first));
        std::memcpy(before->second.data() + (offset - before->first), data, size);
        return;
      }
      it = before;
    }
  }
  auto first = it;
  uint64_t start = offset;
  uint64_t last = stop;
  for (; it != extents_.end() && it->first <= stop; ++it) {
    start = std::min(start, it->first);
    last = std::max(last, it->first + it->second.size());
  }
  std::vector<uint8_t> merged(static_cast<size_t>(last - start));
  for (auto j = first; j != it; ++j) {
    std::memcpy(merged.data() + (j->first - start), j->second.data(), j->second.size());
  }
  std::memcpy(merged.data() + (offset - start), data, size);
  extents_.erase(first, it);
  extents_.emplace(start, std::move(merged));
}

void PendingWrites::patch(uint64_t offset, uint8_t* out, size_t size) const {
  uint64_t stop = offset + size;
  auto it = extents_.upper_bound(offset);
  if (it != extents_.begin()) --it;
  for (; it != extents_.end() && it->first < stop; ++it) {
    uint64_t from = std::max(offset, it->first);
    uint64_t to = std::min(stop, it->first + it->second.size());
    if (from < to) {
      std::memcpy(out + (from - offset), it->second.data() + (from - it->first),
                  static_cast<size_t>(to - from));
    }
  }
}

// ---- The unit ----

UpdateUnit::UpdateUnit(std::string journalPath, ErrorTrap* trap, std::shared_ptr<UnitIo> io,
                       std::vector<std::string> otherDirectories)
    : journalPath_(std::move(journalPath)),
      io_(io ? std::move(io) : systemUnitIo()),
      otherDirectories_(std::move(otherDirectories)) {
  if (g_active != nullptr) {
    throw Failure(kBadFileMode, journalPath_, "an update is already under way");
  }
  // This unit's journal would take the place of a hot one left by this terminal.
  if (::access(journalPath_.c_str(), F_OK) == 0 &&
      !recoverJournal(*io_, journalPath_, otherDirectories_)) {
    if (::access(journalPath_.c_str(), F_OK) == 0) {
      throw Failure(kPermissionDenied, journalPath_,
                    "the update journal is in use by another program of this terminal");
    }
  }
  g_active = this;
  if (trap != nullptr) registration_ = OpenFileRegistration(*trap, [this] { Abandon(); });
}

UpdateUnit::UpdateUnit(Shell& shell, std::shared_ptr<UnitIo> io)
    : UpdateUnit(shell.files().updateJournal, &shell.trap(), std::move(io),
                 {shell.settings().archiveDirectory}) {}

UpdateUnit::~UpdateUnit() {
  if (phase_ != Phase::kDone && phase_ != Phase::kEnded) Abandon();
  end();
}

UpdateUnit* UpdateUnit::active() { return g_active; }

const PendingWrites* UpdateUnit::pendingWritesOf(const FileIdentity& file) {
  if (g_active == nullptr) return nullptr;
  for (const File& f : g_active->files_) {
    if (f.id == file) return &f.writes;
  }
  return nullptr;
}

void UpdateUnit::capture(const FileIdentity& file, int fd, const std::string& path, uint64_t offset,
                         const uint8_t* data, size_t size) {
  if (phase_ != Phase::kCapturing) {
    throw Failure(kBadFileMode, path, "a write while an update is being committed");
  }
  auto f = std::find_if(files_.begin(), files_.end(), [&](const File& x) { return x.id == file; });
  if (f == files_.end()) {
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) raise(path);
    files_.push_back(File{file, path, own, {}});
    f = std::prev(files_.end());
  }
  f->writes.put(offset, data, size);
}

void UpdateUnit::Append(const std::string& path, std::string_view bytes) {
  if (phase_ != Phase::kCapturing) {
    throw Failure(kBadFileMode, path, "an append while an update is being committed");
  }
  // A descriptor of the unit's own, without O_APPEND (which would make every write of it an
  // append): the commit writes the bytes at the place chosen here, also when it is resumed.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) raise(path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    raise(path);
  }
  FileIdentity id = identityOf(st);
  auto f = std::find_if(files_.begin(), files_.end(), [&](const File& x) { return x.id == id; });
  if (f == files_.end()) {
    files_.push_back(File{id, path, fd, {}});
    f = std::prev(files_.end());
  } else {
    ::close(fd);
  }
  uint64_t end = std::max(static_cast<uint64_t>(st.st_size), f->writes.end());
  f->writes.put(end, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void UpdateUnit::Discard() {
  if (phase_ != Phase::kCapturing) return;
  closeDescriptors();
  files_.clear();
}

void UpdateUnit::Commit() {
  if (phase_ == Phase::kEnded)
    throw Failure(kBadFileMode, journalPath_, "the update was abandoned");
  if (phase_ == Phase::kDone) return;
  if (phase_ == Phase::kCapturing) {
    bool nothing =
        std::all_of(files_.begin(), files_.end(), [](const File& f) { return f.writes.empty(); });
    if (nothing) {
      phase_ = Phase::kDone;
      end();
      return;
    }
    phase_ = Phase::kJournalWriting;
  }
  if (phase_ == Phase::kJournalWriting) writeJournal();
  if (phase_ == Phase::kJournalDurable) applyWrites();
  if (phase_ == Phase::kApplied) syncFiles();
  if (phase_ == Phase::kSynced) removeJournal();
  end();
}

void UpdateUnit::writeJournal() {
  std::string dir = directoryOf(journalPath_);
  if (journalFd_ < 0) {
    // The journal image: every file's old size, the old bytes of every range within it.
    journal_.assign(kHeaderSize, 0);
    steps_.clear();
    std::vector<uint64_t> oldSizes;
    for (const File& f : files_) {
      struct stat st;
      if (::fstat(f.fd, &st) != 0) raise(f.path);
      oldSizes.push_back(static_cast<uint64_t>(st.st_size));
      std::string name = journalNameOf(f.path, journalPath_, otherDirectories_);
      putLE(journal_, name.size(), 2);
      journal_.insert(journal_.end(), name.begin(), name.end());
      putLE(journal_, oldSizes.back(), 8);
    }
    uint64_t ranges = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      for (const auto& [offset, bytes] : files_[i].writes.extents()) {
        steps_.push_back({i, offset, &bytes});
        if (offset >= oldSizes[i]) continue;  // past the old end: the old size undoes it
        size_t size = static_cast<size_t>(std::min<uint64_t>(bytes.size(), oldSizes[i] - offset));
        putLE(journal_, i, 4);
        putLE(journal_, offset, 8);
        putLE(journal_, size, 4);
        size_t at = journal_.size();
        journal_.resize(at + size);
        readAll(*io_, files_[i].fd, journal_.data() + at, size, offset, files_[i].path);
        ++ranges;
      }
    }
    putLE(journal_, checksum(journal_.data() + kHeaderSize, journal_.size() - kHeaderSize), 4);
    std::copy(kMagic, kMagic + 8, journal_.begin());
    setLE(journal_.data() + 8, files_.size(), 4);
    setLE(journal_.data() + 12, ranges, 4);
    setLE(journal_.data() + 16, journal_.size(), 8);
    setLE(journal_.data() + 24, checksum(journal_.data(), 24), 4);

    // Written whole under another name, so that the journal's name never shows a part of it.
    std::string temporary = journalPath_;
    if (temporary.size() > 4 && temporary.compare(temporary.size() - 4, 4, ".dta") == 0) {
      temporary.replace(temporary.size() - 4, 4, ".new");
    } else {
      temporary += ".new";
    }
    int fd = openTemporaryJournal(*io_, temporary);
    if (fd < 0) raise(temporary);
    try {
      // Another program of this terminal that takes no write-off lock may be committing: its
      // journal, there or being written, must keep its place, or its unit could not be rolled
      // back. Only the holder of the file at the temporary name renames it.
      if (!tryLockWhole(fd, temporary) || !stillNamed(fd, temporary) ||
          ::access(journalPath_.c_str(), F_OK) == 0) {
        throw Failure(kPermissionDenied, journalPath_,
                      "the update journal is in use by another program of this terminal");
      }
      if (io_->FTruncate(fd, 0) != 0) raise(temporary);
      for (size_t at = 0; at < journal_.size(); at += kJournalChunk) {
        writeAll(*io_, fd, journal_.data() + at, std::min(kJournalChunk, journal_.size() - at), at,
                 temporary);
      }
      if (io_->FSync(fd) != 0) raise(temporary);
      if (io_->Rename(temporary, journalPath_) != 0) raise(journalPath_);
    } catch (...) {
      io_->Close(fd);
      throw;
    }
    journalFd_ = fd;
    struct stat st;
    if (::fstat(fd, &st) == 0) g_ownJournal = identityOf(st);
  }
  syncDirectory(*io_, dir);
  phase_ = Phase::kJournalDurable;
}

void UpdateUnit::applyWrites() {
  for (; applied_ < steps_.size(); ++applied_) {
    const Step& s = steps_[applied_];
    const File& f = files_[s.file];
    writeAll(*io_, f.fd, s.bytes->data(), s.bytes->size(), s.offset, f.path);
  }
  phase_ = Phase::kApplied;
}

void UpdateUnit::syncFiles() {
  for (; synced_ < files_.size(); ++synced_) {
    if (io_->FSync(files_[synced_].fd) != 0) raise(files_[synced_].path);
  }
  phase_ = Phase::kSynced;
}

void UpdateUnit::removeJournal() {
  if (!journalRemoved_) {
    if (io_->Unlink(journalPath_) != 0 && errno != ENOENT) raise(journalPath_);
    journalRemoved_ = true;
  }
  syncDirectory(*io_, directoryOf(journalPath_));
  phase_ = Phase::kDone;
}

bool UpdateUnit::Abandon() noexcept {
  bool ok = true;
  try {
    switch (phase_) {
      case Phase::kCapturing:
        break;
      case Phase::kJournalWriting:
        // A journal may stand at its name already, but no data write has begun.
        if (journalFd_ >= 0 && io_->Unlink(journalPath_) != 0) ok = false;
        break;
      case Phase::kJournalDurable:
      case Phase::kApplied:
      case Phase::kSynced: {
        if (journalRemoved_) break;  // the unit was committed when its journal went
        ParsedJournal parsed;
        parseJournal(journal_, parsed);
        std::vector<int> fds;
        std::vector<std::string> paths;
        for (const File& f : files_) {
          fds.push_back(f.fd);
          paths.push_back(f.path);
        }
        rollBackFiles(*io_, parsed, fds, paths);
        if (io_->Unlink(journalPath_) != 0) raise(journalPath_);
        syncDirectory(*io_, directoryOf(journalPath_));
        break;
      }
      case Phase::kDone:
      case Phase::kEnded:
        return true;
    }
  } catch (...) {
    ok = false;  // the journal stays hot once this process lets go of it
  }
  phase_ = Phase::kEnded;
  end();
  return ok;
}

void UpdateUnit::closeDescriptors() noexcept {
  for (File& f : files_) {
    if (f.fd >= 0) io_->Close(f.fd);
    f.fd = -1;
  }
}

void UpdateUnit::end() noexcept {
  if (journalFd_ >= 0) {
    io_->Close(journalFd_);  // releases the journal's lock
    journalFd_ = -1;
  }
  closeDescriptors();
  files_.clear();
  steps_.clear();
  journal_.clear();
  if (g_active == this) {
    g_active = nullptr;
    g_ownJournal.reset();
  }
  registration_.reset();
}

// ---- Journals ----

bool isHotJournal(const std::string& path) {
  struct stat st;
  if (!isPlainJournal(path, st) || isOwnJournal(st)) return false;
  int fd = ::open(path.c_str(), kJournalOpenFlags | O_RDONLY);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool hot = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_GETLK, &lock) == 0 &&
             lock.l_type == F_UNLCK;
  ::close(fd);
  return hot;
}

std::vector<JournalRecovery> RollBackHotJournals(const std::string& dataDirectory,
                                                 const std::vector<std::string>& otherDirectories,
                                                 std::shared_ptr<UnitIo> io) {
  if (!io) io = systemUnitIo();
  std::vector<JournalRecovery> done;
  for (const std::string& path : journalsIn(dataDirectory)) {
    if (auto recovery = recoverJournal(*io, path, otherDirectories)) {
      done.push_back(std::move(*recovery));
    }
  }
  return done;
}

std::string journalRecoveryMessage(const JournalRecovery& recovery) {
  std::string name = std::filesystem::path(recovery.path).filename().string();
  std::string terminal = name.size() >= 8 ? name.substr(6, 2) : "??";
  if (recovery.incomplete) {
    return "...UNFINISHED UPDATE OF TERMINAL " + terminal + " DROPPED: NO DATA HAD BEEN WRITTEN...";
  }
  return "...UNFINISHED UPDATE OF TERMINAL " + terminal + " ROLLED BACK...";
}

void RollBackJournalsAtStartUp(Shell& shell) {
  const std::string& dir = shell.settings().dataDirectory;
  std::vector<std::string> journals = journalsIn(dir);
  if (std::none_of(journals.begin(), journals.end(), isHotJournal)) return;
  ExclusiveFileLock lock;
  lock.acquire(dir + kProductLockFileName, true);
  std::vector<JournalRecovery> done = RollBackHotJournals(dir, {shell.settings().archiveDirectory});
  if (done.empty()) return;
  Screen& screen = shell.screen();
  screen.ClearScreen();
  int row = 10;
  for (const JournalRecovery& recovery : done) {
    screen.PrintValueAt(row++ * 100, journalRecoveryMessage(recovery));
  }
  screen.PauseForKey(true);
}

// ---- The lock file ----

bool ExclusiveFileLock::acquire(const std::string& path, bool wait) {
  if (fd_ >= 0) return true;
  int fd = OpenOrCreateFile(path, O_RDWR, 0666);
  if (fd < 0) throw failureFromErrno(errno, path);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (!wait && (err == EACCES || err == EAGAIN)) return false;
    throw failureFromErrno(err, path);
  }
}

void ExclusiveFileLock::release() noexcept {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

// ---- Files written under the lock ----

void beginTrackingWrites() { g_tracking = true; }

void noteFileWritten(int fd, const FileIdentity& file) noexcept {
  if (!g_tracking) return;
  for (const TrackedFile& t : g_tracked) {
    if (t.id == file) return;
  }
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own >= 0) g_tracked.push_back({file, own});
}

void syncTrackedWrites() {
  std::vector<TrackedFile> files = std::move(g_tracked);
  g_tracked.clear();
  g_tracking = false;
  int err = 0;
  for (const TrackedFile& t : files) {
    if (::fsync(t.fd) != 0 && err == 0) err = errno;
    ::close(t.fd);
  }
  if (err != 0) throw failureFromErrno(err, "data files written under the lock");
}

}  // namespace mx
