/*
 * Loads a small comma-separated text file as lines, reads or replaces one item, and writes the
 * lines back. Read() fills lines_ and endings_ in step, one ending for each line, so that Write()
 * can join them again. keyLength() and setKeyLength() both find their item through itemsOf(),
 * whose spans are offsets into a line and go stale once that line changes. setKeyLength() changes
 * memory only; Write() must follow for the file to change.
 */
#include "datafiles/customisation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/failure.h"
#include "framework/rewrite_backup.h"

namespace mx::data {

namespace {
constexpr size_t kKeyLengthLine = 1;  // line 2
constexpr size_t kKeyLengthItem = 2;  // its third item
}  // namespace

std::optional<CustomisationFile> CustomisationFile::Read(const std::string& path) {
  // A pipe by its name in the shared current directory would hold the menu and every program.
  struct stat st;
  // When stat() fails, as for a missing file, this check is passed over and opening the file below
  // decides the outcome.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Failure(kPathFileAccessError, path, "not a plain file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::nullopt;
    throw failureFromErrno(errno, path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw failureFromErrno(EIO, path);
  std::string all = text.str();
  CustomisationFile file;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) {
      file.lines_.push_back(all.substr(start));
      file.endings_.push_back("");
      break;
    }
    // A carriage return belongs to the line end only right before the newline; `end > start` keeps
    // an empty line from looking before its own start.
    bool cr = end > start && all[end - 1] == '\r';
    file.lines_.push_back(all.substr(start, end - start - (cr ? 1 : 0)));
    file.endings_.push_back(cr ? "\r\n" : "\n");
    start = end + 1;
  }
  return file;
}

std::vector<CustomisationFile::ItemSpan> CustomisationFile::itemsOf(const std::string& line) {
  std::vector<ItemSpan> items;
  size_t begin = 0;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // Each quote flips the state, so 1,"a,b",62 gives three items. The spans keep quotes and
    // blanks, and even an empty line gives one item.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ',' && !quoted) {
      items.push_back({begin, i});
      begin = i + 1;
    }
  }
  items.push_back({begin, line.size()});
  return items;
}

std::optional<float> CustomisationFile::keyLength() const {
  if (lines_.size() <= kKeyLengthLine) return std::nullopt;
  const std::string& line = lines_[kKeyLengthLine];
  std::vector<ItemSpan> items = itemsOf(line);
  if (items.size() <= kKeyLengthItem) return std::nullopt;
  std::string item = line.substr(items[kKeyLengthItem].begin,
                                 items[kKeyLengthItem].end - items[kKeyLengthItem].begin);
  size_t first = item.find_first_not_of(' ');
  size_t last = item.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  item = item.substr(first, last - first + 1);
  if (item.size() > 3) return std::nullopt;
  int tenTimes = 0;
  for (char c : item) {
    if (c < '0' || c > '9') return std::nullopt;
    tenTimes = tenTimes * 10 + (c - '0');
  }
  if (tenTimes < 30 || tenTimes > 129) return std::nullopt;
  return static_cast<float>(tenTimes) / 10.0f;
}

bool CustomisationFile::setKeyLength(float length) {
  if (lines_.size() <= kKeyLengthLine) return false;
  std::string& line = lines_[kKeyLengthLine];
  std::vector<ItemSpan> items = itemsOf(line);
  if (items.size() <= kKeyLengthItem) return false;
  // The float 6.2 is slightly below 6.2, so the product is just under 62; adding 0.5 before the
  // floor gives 62, where plain truncation would give 61.
  long digits = static_cast<long>(std::floor(static_cast<double>(length) * 10.0 + 0.5));
  line.replace(items[kKeyLengthItem].begin, items[kKeyLengthItem].end - items[kKeyLengthItem].begin,
               std::to_string(digits));
  return true;
}

void CustomisationFile::Write(const std::string& path) const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i];
    text += endings_[i].empty() ? "\n" : endings_[i];
  }
  WriteFileAtomically(path, text);
}

std::optional<float> customisationKeyLength(const std::string& path) {
  std::optional<CustomisationFile> file;
  try {
    file = CustomisationFile::Read(path);
  } catch (const Failure&) {
    // An unreadable file is treated like a missing one: the caller gets no key length instead of a
    // failure.
    return std::nullopt;
  }
  if (!file) return std::nullopt;
  return file->keyLength();
}

}  // namespace mx::data
