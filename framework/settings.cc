/*
 * Turns a file of Name = Value lines into a Settings object, writes such an object as text, and
 * derives the file names and constants that depend on it. loadSettings gives the stream to the ini
 * parser, which fetches lines through readLine and passes each setting to onSetting; the two share
 * a ParseState, so that messages can name the line. onSetting looks the name up in the table of
 * fieldParsers, whose entry checks the value and stores it. Settings that default to other values
 * are filled in only after the whole file is read. buildShellConstants and buildDataFileNames then
 * work from the finished object.
 */
#include "framework/settings.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>

#include "framework/calendar.h"
#include "framework/code_page.h"

namespace mx {

namespace {

// A text of blanks and tabs alone becomes empty; other white space is kept.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The whole text must be the number: "12x", "+5" and an empty text all fail. On failure `out`
// keeps its old value, so a field is changed only by a value within its range.
bool parseInteger(const std::string& text, long lo, long hi, int& out) {
  long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Unlike parseInteger, this can write `out` and still fail, as "12x" stores 12 before the trailing
// letter is noticed. Callers use the number only after true.
bool parseReal(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// buildDataFileNames joins directory and file name directly, so "/data" must become "/data/". An
// empty directory stays empty, which leaves names relative to the current directory; a lone "/"
// would point them at the root.
std::string withTrailingSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Each field's parser returns an empty string on success, else what is wrong with the value.
using FieldParser = std::function<std::string(Settings&, const std::string&)>;

// The member pointer says which field to fill, so one parser serves whatever Settings object it is
// given. It and the limits are captured by value, because the returned function outlives this
// call.
FieldParser int16Field(int Settings::*field, long lo = -32768, long hi = 32767) {
  return [=](Settings& s, const std::string& v) -> std::string {
    if (parseInteger(v, lo, hi, s.*field)) return "";
    return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  };
}

FieldParser colourField(int Settings::*field) { return int16Field(field, 0, 31); }

// A key code of a plain key: 0 stands for the extended keys, so it could never match.
FieldParser keyField(int Settings::*field) { return int16Field(field, 1, 255); }

// The highest timekeeper, transaction code and category: three-digit numbers from 1.
FieldParser maximumField(int Settings::*field) { return int16Field(field, 1, 999); }

// The firm's name and words are shown and printed in the code page of the screen and the data
// files; the settings file is typed in UTF-8.
FieldParser textField(std::string Settings::*field) {
  return [=](Settings& s, const std::string& v) -> std::string {
    s.*field = cp437FromUtf8(v);
    return "";
  };
}

FieldParser upperTextField(std::string Settings::*field) {
  return [=](Settings& s, const std::string& v) -> std::string {
    // Upper-casing comes before the conversion and touches only a to z. The bytes of a multi-byte
    // UTF-8 character lie outside that range, so they reach cp437FromUtf8 unchanged.
    s.*field = cp437FromUtf8(upper(v));
    return "";
  };
}

FieldParser directoryField(std::string Settings::*field) {
  return [=](Settings& s, const std::string& v) -> std::string {
    s.*field = withTrailingSeparator(v);
    return "";
  };
}

FieldParser controlField(std::string Settings::*field) {
  return [=](Settings& s, const std::string& v) -> std::string {
    // Decoding writes straight into the field, so a bad escape leaves it partly filled. That does
    // no harm in loadSettings, which throws instead of returning the settings.
    if (decodeControlString(v, s.*field)) return "";
    return "bad escape (use \\e, \\xHH, \\n, \\r, \\f or \\\\)";
  };
}

// The table is built on the first call and then shared. Names are matched exactly, capitals
// included. A new setting needs an entry here and a line in formatSettings under the same name.
const std::map<std::string, FieldParser>& fieldParsers() {
  static const std::map<std::string, FieldParser> parsers = {
      {"TerminalNumber", int16Field(&Settings::terminalNumber)},
      {"TerminalCount", int16Field(&Settings::terminalCount)},
      {"NetworkSetting",
       [](Settings& s, const std::string& v) -> std::string {
         double x;
         if (!parseReal(v, x)) return "expected a number";
         // The number is parsed only as a check; the text is stored as it was typed.
         s.networkSetting = v;
         return "";
       }},
      {"MenuChoice", int16Field(&Settings::menuChoice)},
      {"TodayDate",
       [](Settings& s, const std::string& v) -> std::string {
         if (!isCalendarDate(v)) return "expected a calendar date MMDDYY";
         s.todayDate = v;
         return "";
       }},
      {"FirmName", textField(&Settings::firmName)},
      {"ValueColour", colourField(&Settings::valueColour)},
      {"PromptColour", colourField(&Settings::promptColour)},
      {"BackgroundColour", colourField(&Settings::backgroundColour)},
      {"KeyBackspace", keyField(&Settings::keyBackspace)},
      {"KeyCursorRight", keyField(&Settings::keyCursorRight)},
      {"KeyInsert", keyField(&Settings::keyInsert)},
      {"KeyEscape", keyField(&Settings::keyEscape)},
      {"FiscalYearStartMonth", int16Field(&Settings::fiscalYearStartMonth, 1, 12)},
      {"DataDirectory", directoryField(&Settings::dataDirectory)},
      {"ClientNoun", upperTextField(&Settings::clientNoun)},
      {"ClientKeyLength",
       [](Settings& s, const std::string& v) -> std::string {
         double x;
         // A key length is width.decimals with at most one decimal digit.
         size_t point = v.find('.');
         // The range is tested on the double, before the narrowing to float, so that "12.9"
         // compares equal to the limit. For "7.25" the digits after the point count 4 - 1 - 1 = 2,
         // so it is refused; "7.2" and "7" pass.
         if (!parseReal(v, x) || x < 3.0 || x > 12.9 ||
             (point != std::string::npos && v.size() - point - 1 > 1))
           return "expected a key length from 3.0 to 12.9 (width.decimals)";
         s.clientKeyLength = static_cast<float>(x);
         return "";
       }},
      {"TimekeeperNoun", upperTextField(&Settings::timekeeperNoun)},
      {"MaxTimekeeperNumber", maximumField(&Settings::maxTimekeeperNumber)},
      {"MaxTransactionCode", maximumField(&Settings::maxTransactionCode)},
      {"MaxCategoryNumber", maximumField(&Settings::maxCategoryNumber)},
      {"VerificationListOption",
       [](Settings& s, const std::string& v) -> std::string {
         std::string u = upper(v);
         if (u != "Y" && u != "N") return "expected Y or N";
         s.verificationListOption = u;
         return "";
       }},
      {"ArchiveDirectory", directoryField(&Settings::archiveDirectory)},
      {"PrinterDevice",
       [](Settings& s, const std::string& v) -> std::string {
         // Only a value with the queue prefix has its name checked; any other text is accepted as
         // a device.
         std::optional<std::string> queue = printerQueueName(v);
         if (queue && !validPrintQueueName(*queue))
           return "expected queue:NAME, a queue name of at most 127 characters without blanks "
                  "or / \\ ? ' \" #";
         s.printerDevice = v;
         return "";
       }},
      {"PrinterTopMargin", int16Field(&Settings::printerTopMargin, 0, 32767)},
      {"PrinterCompressedCodes", controlField(&Settings::printerCompressedCodes)},
      {"PrinterNormalCodes", controlField(&Settings::printerNormalCodes)},
      {"PrinterLeftMargin", int16Field(&Settings::printerLeftMargin, 0, 32767)},
  };
  return parsers;
}

// Reads the file line by line for the parser, counting the lines as the parser does, so that the
// handler knows the line of the setting it is given.
struct LineReader {
  FILE* file = nullptr;
  int line = 0;
  int error = 0;  // errno of a failed read
};

// Has the signature of fgets, as the parser requires. A null return means either end of file or a
// failed read, which the parser cannot tell apart; errno is saved at once for loadSettings, before
// another library call can change it.
char* readLine(char* buffer, int size, void* stream) {
  auto* reader = static_cast<LineReader*>(stream);
  char* got = std::fgets(buffer, size, reader->file);
  if (got) {
    ++reader->line;
  } else if (std::ferror(reader->file)) {
    reader->error = errno;
  }
  return got;
}

struct ParseState {
  std::string path;
  LineReader reader;
  LoadedSettings result;
  int errorLine = 0;  // the first bad field: its line and what is wrong with it
  std::string error;
  std::map<std::string, int> lineOfName;  // where each name was first given
};

// Returns 1 to accept the line and 0 to mark it as an error. The section is ignored, so a setting
// means the same under whatever heading it stands.
int onSetting(void* user, const char* /*section*/, const char* name, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  int line = state->reader.line;
  std::string where = state->path + ":" + std::to_string(line) + ": warning: ";
  const auto& parsers = fieldParsers();
  auto it = parsers.find(name);
  // An unknown name is only a warning, and returning 1 lets the rest of the file load.
  if (it == parsers.end()) {
    state->result.warnings.push_back(where + "unknown setting " + name + " ignored");
    return 1;
  }
  auto [first, isNew] = state->lineOfName.emplace(it->first, line);
  if (!isNew) {
    state->result.warnings.push_back(where + it->first + " given again (first on line " +
                                     std::to_string(first->second) + "); line " +
                                     std::to_string(line) + " is used");
  }
  std::string problem = it->second(state->result.settings, trim(value));
  // Only the first problem is kept, because the parser also returns the number of its first bad
  // line and loadSettings matches the two.
  if (!problem.empty() && state->errorLine == 0) {
    state->errorLine = line;
    state->error = std::string("field ") + name + " = \"" + value + "\": " + problem;
  }
  return problem.empty() ? 1 : 0;
}

}  // namespace

LoadedSettings loadSettings(const std::string& path, const std::string& today) {
  struct stat st;
  // On Linux a directory can be opened for reading and fails only at the first read, so it is
  // caught here with a clearer message. If stat itself fails, fopen below reports the reason.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw SettingsError(path + ": is a directory, not a settings file");
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) throw SettingsError(path + ": cannot open settings file: " + std::strerror(errno));
  // Every line is a setting of its own: an indented line must not continue the one before.
  ini_allow_multiline = false;
  ParseState state;
  state.path = path;
  state.reader.file = file;
  int line = ini_parse_stream(readLine, &state.reader, onSetting, &state);
  std::fclose(file);
  // Tested before the parse result: a read that failed midway looks to the parser like a normal
  // end of file, and half the settings would pass as complete.
  if (state.reader.error != 0) {
    throw SettingsError(path + ": cannot read settings file: " + std::strerror(state.reader.error));
  }
  if (line != 0) {
    // The parser reports the first bad line: a field of ours, or a line it cannot read.
    std::string what = state.errorLine == line ? state.error : "not a Name = Value line";
    throw SettingsError(path + ":" + std::to_string(line) + ": " + what);
  }
  Settings& s = state.result.settings;
  // Done after parsing, since DataDirectory may stand anywhere in the file. The test is whether
  // the name was given, not whether the value is empty: "ArchiveDirectory =" with no value stays
  // empty and does not take the data directory.
  if (state.lineOfName.count("ArchiveDirectory") == 0) s.archiveDirectory = s.dataDirectory;
  if (state.lineOfName.count("TodayDate") == 0) s.todayDate = today;
  return state.result;
}

namespace {

// Writes the escapes that decodeControlString reads. The characters ; and # are escaped too,
// because they can start a comment in an ini file: an escape byte followed by # becomes \x1B\x23.
std::string encodeControlString(const std::string& raw) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : raw) {
    // Unsigned, so that bytes from 128 up give a table index from 0 to 15 and not a negative one.
    auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c >= 127 || c == ';' || c == '#') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// One decimal is all a key length may have, and rounding to it hides the float's error: 7.2 is
// held as about 7.1999998 and still prints as "7.2".
std::string formatReal(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  return buf;
}

}  // namespace

// Each name must be spelled as in fieldParsers; loadSettings would skip another spelling with only
// a warning.
std::string formatSettings(const Settings& s) {
  std::string out;
  auto line = [&out](const char* name, const std::string& value) {
    out += name;
    out += " = ";
    out += value;
    out += '\n';
  };
  auto number = [&line](const char* name, int value) { line(name, std::to_string(value)); };
  number("TerminalNumber", s.terminalNumber);
  number("TerminalCount", s.terminalCount);
  line("NetworkSetting", s.networkSetting);
  number("MenuChoice", s.menuChoice);
  line("TodayDate", s.todayDate);
  line("FirmName", s.firmName);
  number("ValueColour", s.valueColour);
  number("PromptColour", s.promptColour);
  number("BackgroundColour", s.backgroundColour);
  number("KeyBackspace", s.keyBackspace);
  number("KeyCursorRight", s.keyCursorRight);
  number("KeyInsert", s.keyInsert);
  number("KeyEscape", s.keyEscape);
  number("FiscalYearStartMonth", s.fiscalYearStartMonth);
  line("DataDirectory", s.dataDirectory);
  line("ClientNoun", s.clientNoun);
  line("ClientKeyLength", formatReal(s.clientKeyLength));
  line("TimekeeperNoun", s.timekeeperNoun);
  number("MaxTimekeeperNumber", s.maxTimekeeperNumber);
  number("MaxTransactionCode", s.maxTransactionCode);
  number("MaxCategoryNumber", s.maxCategoryNumber);
  line("VerificationListOption", s.verificationListOption);
  line("ArchiveDirectory", s.archiveDirectory);
  line("PrinterDevice", s.printerDevice);
  number("PrinterTopMargin", s.printerTopMargin);
  // Raw control codes may contain a newline, which would split the setting over two lines, so they
  // are written as escapes.
  line("PrinterCompressedCodes", encodeControlString(s.printerCompressedCodes));
  line("PrinterNormalCodes", encodeControlString(s.printerNormalCodes));
  number("PrinterLeftMargin", s.printerLeftMargin);
  return out;
}

// Uses the local time zone, so the date changes at local midnight. 5 March 2024 gives "030524",
// the form that TodayDate takes.
std::string systemDateMMDDYY() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[8];
  std::strftime(buf, sizeof buf, "%m%d%y", &local);
  return buf;
}

// No value means that the device is not a queue, while the prefix alone gives an empty name. The
// prefix matches in either case, because letters are lowered before the comparison, so
// kQueuePrefix itself must be lower case. The name after it keeps its capitals.
std::optional<std::string> printerQueueName(std::string_view printerDevice) {
  if (printerDevice.size() < kQueuePrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kQueuePrefix.size(); ++i) {
    char c = printerDevice[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kQueuePrefix[i]) return std::nullopt;
  }
  return std::string(printerDevice.substr(kQueuePrefix.size()));
}

// The limit counts bytes. The comparison is unsigned so that bytes above 127 are accepted; as
// signed values they would be negative and fail the test against the blank. An empty name passes.
bool validPrintQueueName(std::string_view name) {
  if (name.size() > 127) return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 127) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  }
  return true;
}

// `out` is cleared first, so it must not be the same string as `text`. On false it holds what was
// decoded before the bad escape.
bool decodeControlString(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps to the character after the backslash; a backslash at the very end has none and is an
    // error.
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case 'e':
        out += '\x1b';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'f':
        out += '\f';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        // Here i is at the x, and both digits must exist. In \x1B the x is at 1 and the length is
        // 4, so 3 is a valid index; \x1 has length 3 and is refused.
        if (i + 2 >= text.size()) return false;
        unsigned v = 0;
        auto [p, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
        // from_chars stops at the first character that is not a hex digit, so \x1G is caught by
        // the end position, not by the error code.
        if (ec != std::errc() || p != text.data() + i + 3) return false;
        out += static_cast<char>(v);
        // Leaves i on the second digit; the loop's own step moves past it.
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Keeps the last two digits without the sign: 7 gives "07", 12 gives "12" and -5 gives "05".
// Terminals 5 and 105 get the same suffix.
std::string terminalSuffix(int terminalNumber) {
  std::string digits = "0" + std::to_string(std::abs(terminalNumber));
  return digits.substr(digits.size() - 2);
}

// Has no directory, so the file belongs to the current directory, unlike the other verification
// files.
std::string adjustmentVerificationName(const std::string& terminalSuffix) {
  return "qvaver" + terminalSuffix + ".dta";
}

// Splits width.decimals into two whole numbers. The float nearest 7.2 is slightly below it, and
// ten times that, rounded to single precision, is exactly 72; 72 - 70 gives 2. In double precision
// the product would stay just under 72 and the cast would cut the result to 1.
ClientKeySplit splitClientKeyLength(float clientKeyLength) {
  int digits = static_cast<int>(clientKeyLength);
  float tenTimes = 10.0f * clientKeyLength;  // rounded to single precision
  int decimals = static_cast<int>(tenTimes - static_cast<float>(10 * digits));
  return {digits, decimals};
}

ShellConstants buildShellConstants(const Settings& settings) {
  ShellConstants c;
  c.terminalSuffix = terminalSuffix(settings.terminalNumber);
  c.reportFileName = "REPORT" + c.terminalSuffix + ".TXT";
  ClientKeySplit split = splitClientKeyLength(settings.clientKeyLength);
  c.clientKeyDigits = split.digits;
  c.clientKeyDecimals = split.decimals;
  return c;
}

// Both directories must already end in a separator or be empty, as directoryField leaves them;
// settings filled in another way need the same form.
DataFileNames buildDataFileNames(const Settings& settings, const std::string& nn) {
  const std::string& d = settings.dataDirectory;
  const std::string& a = settings.archiveDirectory;
  DataFileNames f;
  f.clientKey = d + "qvclient.key";
  f.clientMaster = d + "qvclient.dta";
  f.nameKey = d + "qvname.key";
  f.fee = d + "qvfee.dta";
  f.cost = d + "qvexp.dta";
  f.feeDescription = d + "qvfdesc1.dta";
  f.costDescription = d + "qvedesc1.dta";
  f.feeArchive = a + "qvfarch.dta";
  f.costArchive = a + "qvcarch.dta";
  f.ledger = d + "qvledger.dta";
  f.allocation = d + "qvpymt.dta";
  f.billTo = d + "qvbillto.dta";
  f.transactionCode = d + "qvtcode.dta";
  f.transactionCodeKey = d + "qvtcode.key";
  f.transactionCodeDescription = d + "qvtcdesc.dta";
  f.timekeeper = d + "qvempl.dta";
  f.category = d + "qvcat.dta";
  f.level = d + "qvlevel.dta";
  f.timekeeperHistory = d + "qvemplpr.dta";
  f.categoryHistory = d + "qvcatpr.dta";
  f.codeHistory = d + "qvtprod.dta";
  f.categoryCodeHistory = d + "qvcprod.dta";
  f.periodLog = d + "qvlog.dta";
  f.clientRate = d + "qvclrate.dta";
  f.clientRateNew = d + "qvclrate.new";
  f.customisation = kCustomisationFileName;
  // From here on `nn` is part of each name, so different values name different files in one data
  // directory: "07" gives qvsort07.dta.
  f.sortWork = d + "qvsort" + nn + ".dta";
  f.orderKey = d + "qvord" + nn + ".key";
  f.writeOffVerification = d + "qvover" + nn + ".dta";
  f.productivityWork = d + "qvprod" + nn + ".tmp";
  f.writeUpVerification = d + "qvwver" + nn + ".dta";
  f.feeVerification = d + "qvfver" + nn + ".dta";
  f.costVerification = d + "qvever" + nn + ".dta";
  f.adjustmentVerification = adjustmentVerificationName(nn);
  f.updateJournal = d + "qvjrnl" + nn + ".dta";
  return f;
}

}  // namespace mx
