// The settings block every program receives from the menu program, read from an INI-style file,
// and the constants and data-file names every program builds from it at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mx {

// Field names follow the settings file; defaults are those documented in README.md.
struct Settings {
  int terminalNumber = 1;
  int terminalCount = 1;
  std::string networkSetting = "0";
  int menuChoice = 1;
  std::string todayDate;  // MMDDYY; the system date when the file has none
  std::string firmName;
  int valueColour = 15;
  int promptColour = 7;
  int backgroundColour = 1;
  int keyBackspace = 8;
  int keyCursorRight = 28;
  int keyInsert = 18;
  int keyEscape = 27;
  int fiscalYearStartMonth = 1;
  std::string dataDirectory;  // with its trailing separator, or empty for the current directory
  std::string clientNoun = "CLIENT";
  float clientKeyLength = 6.2f;
  std::string timekeeperNoun = "ATTORNEY";
  int maxTimekeeperNumber = 999;
  int maxTransactionCode = 999;
  int maxCategoryNumber = 999;
  std::string verificationListOption = "Y";
  std::string archiveDirectory;  // defaults to DataDirectory
  std::string printerDevice = "/dev/usb/lp0";
  int printerTopMargin = 0;
  std::string printerCompressedCodes;
  std::string printerNormalCodes;
  int printerLeftMargin = 0;
};

// A settings file that cannot be used; the message names the file, the line and the field.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LoadedSettings {
  Settings settings;
  // Unknown and repeated names: reported ("file:line: warning: ..."), not fatal.
  std::vector<std::string> warnings;
};

// Reads the file; fields it does not name keep their defaults, a name given twice takes its last
// value. TodayDate falls back to `today` (MMDDYY) when the file has none. Throws SettingsError
// for a file that cannot be read (or a directory), a line that is not Name = Value, and a value
// outside its field's range.
LoadedSettings loadSettings(const std::string& path, const std::string& today);

// The settings as a settings file that loadSettings reads back to the same values (control
// strings escaped). The menu program hands the block to a program this way.
std::string formatSettings(const Settings& settings);

// Today's date of the system clock as MMDDYY.
std::string systemDateMMDDYY();

// "queue:NAME" names the print queue NAME; "queue:" alone the system's default queue (an empty
// name). The prefix may be written in any case; the name is the scheduler's. Any other
// PrinterDevice is a device, a named pipe or a spool file.
inline constexpr std::string_view kQueuePrefix = "queue:";
std::optional<std::string> printerQueueName(std::string_view printerDevice);
// A name the scheduler accepts for a queue: at most 127 bytes, no blank or control character,
// none of / \ ? ' " #. The empty name (the default queue) is valid too.
bool validPrintQueueName(std::string_view name);

// Decodes the escapes of printer control strings: \e, \xHH, \n, \r, \f, \\.
// Returns false on a malformed escape.
bool decodeControlString(const std::string& text, std::string& out);

// Shell constants.
inline constexpr char kFormFeed = '\x0c';
inline constexpr char kBell = '\x07';
inline constexpr const char* kMenuProgramName = "MXSUB";
inline constexpr int kMaxPathLength = 40;
inline constexpr const char* kSearchingMessage = "...SEARCHING FILE...";
inline constexpr const char* kReadyToPrintMessage = "...READY TO PRINT...";
inline constexpr int kTrueValue = 1;
inline constexpr int kFalseValue = 0;

// The last two digits of the terminal number: 5 -> "05", 123 -> "23".
std::string terminalSuffix(int terminalNumber);
// The flat fee adjustment verification file of the terminal with this suffix: "qvaver07.dta",
// kept in the current directory of the program that writes it.
std::string adjustmentVerificationName(const std::string& terminalSuffix);

struct ClientKeySplit {
  int digits;
  int decimals;
};
// 6.2 -> {6, 2}; 8 -> {8, 0}; the product 10 x length is rounded to single precision first.
ClientKeySplit splitClientKeyLength(float clientKeyLength);

struct ShellConstants {
  std::string terminalSuffix;
  std::string reportFileName;  // "REPORT" + suffix + ".TXT"
  int clientKeyDigits = 0;
  int clientKeyDecimals = 0;
};
ShellConstants buildShellConstants(const Settings& settings);

// The menu program's customisation file (it gives the client key length), in the current
// directory.
inline constexpr const char* kCustomisationFileName = "mxcustom.dta";

// Every data-file name of the suite with its directory prefix, built once at start-up.
struct DataFileNames {
  std::string clientKey, clientMaster, nameKey;
  std::string fee, cost, feeDescription, costDescription, feeArchive, costArchive;
  std::string ledger, allocation, billTo;
  std::string transactionCode, transactionCodeKey, transactionCodeDescription;
  std::string timekeeper, category, level;
  std::string timekeeperHistory, categoryHistory, codeHistory, categoryCodeHistory;
  std::string periodLog, clientRate, clientRateNew, customisation;
  // per-terminal work and verification files
  std::string sortWork, orderKey, writeOffVerification, productivityWork;
  std::string writeUpVerification, feeVerification, costVerification, adjustmentVerification;
  std::string updateJournal;  // the rollback journal of this terminal's update units
};
DataFileNames buildDataFileNames(const Settings& settings, const std::string& suffix);

}  // namespace mx
