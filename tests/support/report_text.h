// Expected report texts in tests: raw strings written readably, printer line ends, lines laid out
// by column, and the lines of a saved report.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mx::fixture {

// Expected texts are written with a leading line end after R"( for readability; this drops it.
inline std::string text(const char* raw) { return std::string(raw + 1); }

// Printer-ready output ends its lines with CR LF.
inline std::string crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A line laid out by hand: each text starting at its column (1-based).
inline std::string placed(std::initializer_list<std::pair<int, std::string>> items) {
  std::string line;
  for (const auto& [column, text] : items) {
    line.resize(static_cast<size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

// Lines joined, each ended by `end`, the last one too.
inline std::string joined(std::initializer_list<std::string> lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Printer-ready output made readable: CR LF line ends as "\n", form feeds as "<FF>", and the
// printer control strings `normal` and `compressed` (when not empty) as "<NORMAL>" and
// "<COMPRESSED>".
inline std::string readablePrinterText(const std::string& text, const std::string& normal = "",
                                       const std::string& compressed = "") {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += '\n';
      ++i;
    } else if (text[i] == '\f') {
      out += "<FF>";
    } else if (!normal.empty() && text.compare(i, normal.size(), normal) == 0) {
      out += "<NORMAL>";
      i += normal.size() - 1;
    } else if (!compressed.empty() && text.compare(i, compressed.size(), compressed) == 0) {
      out += "<COMPRESSED>";
      i += compressed.size() - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line that starts with `prefix`, after the first line that starts with `after`.
inline std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix,
                                const std::string& after = "") {
  bool seen = after.empty();
  for (const std::string& line : lines) {
    if (!seen) {
      seen = line.rfind(after, 0) == 0;
      continue;
    }
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "(no line " + prefix + ")";
}

}  // namespace mx::fixture
