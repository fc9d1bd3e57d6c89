/*
 * Writes small settings files to a scratch directory, loads them and checks the values, warnings
 * and errors that come back. The loader gets today's date as an argument, so a test can tell a
 * date read from the file from the fallback. An unknown or repeated name only adds a warning,
 * while a bad value throws an error that starts with file and line. Later tests derive the
 * terminal suffix, the key length split and the data file names from settings.
 */
#include "framework/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/scratch_dir.h"

namespace mx {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the loader opens it. Opening truncates, so a test may call this once per case.
  std::string write(const std::string& text) {
    std::ofstream(path_) << text;
    return path_;
  }
  // Tests run in parallel processes, from several checkouts at once: a directory per test.
  fixture::ScratchDir dir_;
  // Initialised from dir_, so it has to be declared after it.
  std::string path_ = dir_.file("settings.ini");
};

TEST_F(SettingsFileTest, ReadsFieldsEscapesAndComments) {
  // The doubled backslashes are C++ escapes: the file holds \e\x0F\\, which loads as the three
  // bytes 27, 15 and 92. The date 022900 passes because year 00 counts as a leap year, and it wins
  // over the 010101 handed in.
  LoadedSettings loaded = loadSettings(write("; a comment\n"
                                             "# another\n"
                                             "TerminalNumber = 7\n"
                                             "FirmName = SMITH & JONES\n"
                                             "ClientNoun = matter\n"
                                             "ClientKeyLength = 8.3\n"
                                             "DataDirectory = /srv/firm\n"
                                             "PrinterCompressedCodes = \\e\\x0F\\\\\n"
                                             "TodayDate = 022900\n"),
                                       "010101");
  const Settings& s = loaded.settings;
  EXPECT_EQ(s.terminalNumber, 7);
  EXPECT_EQ(s.firmName, "SMITH & JONES");
  EXPECT_EQ(s.clientNoun, "MATTER");
  EXPECT_FLOAT_EQ(s.clientKeyLength, 8.3f);
  // The slash is added on loading, so file names can be appended directly.
  EXPECT_EQ(s.dataDirectory, "/srv/firm/");
  EXPECT_EQ(s.archiveDirectory, "/srv/firm/");  // defaults to the data directory
  EXPECT_EQ(s.printerCompressedCodes, "\x1b\x0f\\");
  EXPECT_EQ(s.todayDate, "022900");
  EXPECT_TRUE(loaded.warnings.empty());
}

TEST_F(SettingsFileTest, MissingFieldsTakeDefaultsAndTodayFromTheClock) {
  LoadedSettings loaded = loadSettings(write(""), "122226");
  EXPECT_EQ(loaded.settings.todayDate, "122226");
  EXPECT_EQ(loaded.settings.terminalNumber, 1);
  EXPECT_EQ(loaded.settings.keyEscape, 27);
  EXPECT_EQ(loaded.settings.dataDirectory, "");
}

TEST_F(SettingsFileTest, UnknownAndRepeatedNamesAreWarningsWithTheirLines) {
  LoadedSettings loaded = loadSettings(write("SharedWorkArray = 1\n"
                                             "MaxTimekeeperNumber = 20\n"
                                             "FirmName = A\n"
                                             "MaxTimekeeperNumber = 30\n"),
                                       "010101");
  EXPECT_EQ(loaded.warnings,
            (std::vector<std::string>{
                path_ + ":1: warning: unknown setting SharedWorkArray ignored",
                path_ + ":4: warning: MaxTimekeeperNumber given again (first on line 2); line 4 "
                        "is used"}));
  EXPECT_EQ(loaded.settings.maxTimekeeperNumber, 30);
}

TEST_F(SettingsFileTest, AnIndentedLineIsASettingOfItsOwn) {
  // Not a continuation of the firm's name.
  LoadedSettings loaded = loadSettings(write("FirmName = A\n   MaxCategoryNumber = 5\n"), "010101");
  EXPECT_EQ(loaded.settings.firmName, "A");
  EXPECT_EQ(loaded.settings.maxCategoryNumber, 5);
}

TEST_F(SettingsFileTest, BadValuesNameFileLineAndField) {
  struct Case {
    std::string text;
    std::string expected;  // part of the message after "file:line: "
  };
  // Key lengths 2.9 and 13 fall outside the range and 6.25 has a second decimal; 13012 has five
  // digits where a date needs six, as MMDDYY.
  const Case cases[] = {
      {"FirmName = X\nTerminalNumber = 40000\n", ":2: field TerminalNumber"},
      {"TerminalNumber = 7x\n", ":1: field TerminalNumber"},
      {"\n\nClientKeyLength = 2.9\n", ":3: field ClientKeyLength"},
      {"ClientKeyLength = 13\n", ":1: field ClientKeyLength"},
      {"ClientKeyLength = 6.25\n", ":1: field ClientKeyLength"},
      {"ValueColour = 32\n", ":1: field ValueColour"},
      {"BackgroundColour = -1\n", ":1: field BackgroundColour"},
      {"TodayDate = 13012\n", ":1: field TodayDate"},
      {"TodayDate = 023126\n", ":1: field TodayDate"},  // February 31
      {"TodayDate = 022927\n", ":1: field TodayDate"},  // 2027 is no leap year
      {"TodayDate = 043126\n", ":1: field TodayDate"},
      {"MaxTimekeeperNumber = 0\n", ":1: field MaxTimekeeperNumber"},
      {"MaxTransactionCode = -1\n", ":1: field MaxTransactionCode"},
      {"MaxCategoryNumber = 1000\n", ":1: field MaxCategoryNumber"},
      {"MaxTimekeeperNumber = 32767\n", ":1: field MaxTimekeeperNumber"},
      {"KeyEscape = 0\n", ":1: field KeyEscape"},
      {"KeyInsert = 256\n", ":1: field KeyInsert"},
      // The first bad line is named, not the last.
      {"MaxCategoryNumber = 0\nMaxTransactionCode = 0\n", ":1: field MaxCategoryNumber"},
      {"FirmName\nMaxCategoryNumber = 0\n", ":1: not a Name = Value line"},
      {"PrinterNormalCodes = \\q\n", ":1: field PrinterNormalCodes"},
      {"PrinterDevice = queue:FRONT DESK\n", ":1: field PrinterDevice"},
      {"PrinterDevice = QUEUE:front/desk\n", ":1: field PrinterDevice"},
      {"FirmName\n", ":1: not a Name = Value line"},
  };
  for (const Case& c : cases) {
    try {
      loadSettings(write(c.text), "010101");
      // Reached only when nothing was thrown; without it an accepted bad value would pass
      // unnoticed. The failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SettingsError& e) {
      // rfind from position 0 can match only at the beginning, so path, line and field must come
      // first, while the rest of the message is free.
      EXPECT_EQ(std::string(e.what()).rfind(path_ + c.expected, 0), 0u) << e.what();
    }
  }
}

TEST_F(SettingsFileTest, PrinterDeviceNamesADeviceOrAPrintQueue) {
  // nullopt stands for a device path, a value for a print queue. The prefix matches in any case,
  // while the name after it keeps its own.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/dev/usb/lp0", std::nullopt},
      {"/srv/spool/printer.out", std::nullopt},
      {"queue:ACCOUNTS", "ACCOUNTS"},
      {"Queue:laser-2nd_floor", "laser-2nd_floor"},
      {"queue:", ""},  // the system's default queue
  };
  for (const auto& [device, queue] : cases) {
    Settings s =
        loadSettings(write(std::string("PrinterDevice = ") + device + "\n"), "010101").settings;
    EXPECT_EQ(s.printerDevice, device);
    EXPECT_EQ(printerQueueName(s.printerDevice), queue) << device;
  }
}

TEST_F(SettingsFileTest, TheEdgesOfTheRangesAreAccepted) {
  // The accepted side of the limits above: 255 passes for a key where 256 failed, and 022928
  // passes where 022927 failed, because 2028 is a leap year.
  Settings s = loadSettings(write("MaxTimekeeperNumber = 1\nMaxTransactionCode = 999\n"
                                  "KeyEscape = 255\nTodayDate = 022928\n"),
                            "010101")
                   .settings;
  EXPECT_EQ(s.maxTimekeeperNumber, 1);
  EXPECT_EQ(s.maxTransactionCode, 999);
  EXPECT_EQ(s.keyEscape, 255);
  EXPECT_EQ(s.todayDate, "022928");
}

TEST_F(SettingsFileTest, AMissingFileOrADirectoryIsAnError) {
  EXPECT_THROW(loadSettings(path_ + ".absent", "010101"), SettingsError);
  try {
    loadSettings(dir_.path(), "010101");
    ADD_FAILURE() << "a directory accepted";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("is a directory"), std::string::npos) << e.what();
  }
}

TEST_F(SettingsFileTest, FormattedSettingsReadBackTheSame) {
  Settings s;
  s.terminalNumber = 12;
  s.firmName = "BROWN, GREEN & PARTNERS";
  s.clientKeyLength = 12.3f;
  // A raw CR or LF would break the line and a backslash would start an escape, so these seven
  // bytes survive only if formatSettings escapes what loadSettings unescapes.
  s.printerCompressedCodes = std::string("\x1b\x0f;#\\\r\n", 7);
  s.dataDirectory = "/data/firm one/";
  s.todayDate = "063099";
  Settings back = loadSettings(write(formatSettings(s)), "010101").settings;
  EXPECT_EQ(back.terminalNumber, 12);
  EXPECT_EQ(back.firmName, s.firmName);
  EXPECT_FLOAT_EQ(back.clientKeyLength, 12.3f);
  EXPECT_EQ(back.printerCompressedCodes, s.printerCompressedCodes);
  EXPECT_EQ(back.dataDirectory, s.dataDirectory);
  EXPECT_EQ(back.todayDate, "063099");
}

TEST(ShellConstants, TerminalSuffixAndReportName) {
  // The suffix is the last two digits without the sign, padded with a zero: 123 gives 23 and -4
  // gives 04. Terminals 0 and 100 therefore share 00.
  const std::pair<int, const char*> cases[] = {{5, "05"},   {0, "00"},   {7, "07"},
                                               {100, "00"}, {123, "23"}, {-4, "04"}};
  for (auto [number, suffix] : cases) EXPECT_EQ(terminalSuffix(number), suffix) << number;
  Settings s;
  s.terminalNumber = 7;
  EXPECT_EQ(buildShellConstants(s).reportFileName, "REPORT07.TXT");
}

TEST(ShellConstants, KeyLengthSplitsIntoDigitsAndDecimals) {
  struct Case {
    float length;
    int digits, decimals;
  };
  // The decimal digit has to be rounded: 12.9f is stored slightly below 12.9, so cutting off
  // (12.9f - 12) * 10 would give 8, not 9.
  const Case cases[] = {{6.2f, 6, 2}, {4.0f, 4, 0},   {8.0f, 8, 0},   {12.3f, 12, 3},
                        {3.0f, 3, 0}, {12.9f, 12, 9}, {10.1f, 10, 1}, {7.7f, 7, 7}};
  for (const Case& c : cases) {
    ClientKeySplit split = splitClientKeyLength(c.length);
    EXPECT_EQ(split.digits, c.digits) << c.length;
    EXPECT_EQ(split.decimals, c.decimals) << c.length;
  }
}

TEST(DataFileNames, PrefixesAndTerminalFiles) {
  Settings s;
  s.dataDirectory = "/firm/";
  s.archiveDirectory = "/archive/";
  DataFileNames f = buildDataFileNames(s, "07");
  EXPECT_EQ(f.clientKey, "/firm/qvclient.key");
  EXPECT_EQ(f.feeArchive, "/archive/qvfarch.dta");
  EXPECT_EQ(f.sortWork, "/firm/qvsort07.dta");
  EXPECT_EQ(f.productivityWork, "/firm/qvprod07.tmp");
  EXPECT_EQ(f.customisation, "mxcustom.dta");           // never the data directory
  EXPECT_EQ(f.adjustmentVerification, "qvaver07.dta");  // current directory

  // With no directory set the names stay bare, with no slash in front, and so are relative to the
  // current directory.
  s.dataDirectory = "";
  s.archiveDirectory = "";
  f = buildDataFileNames(s, "00");
  EXPECT_EQ(f.fee, "qvfee.dta");
  EXPECT_EQ(f.costArchive, "qvcarch.dta");
}

}  // namespace
}  // namespace mx

namespace mx {
namespace {

TEST(ExampleSettings, ShippedExampleLoadsCleanly) {
  // MX_SOURCE_DIR has to be a string literal, since it is joined to the next one at compile time.
  // The 010101 handed in differs from the date expected below, which must therefore come from the
  // file.
  LoadedSettings loaded = loadSettings(MX_SOURCE_DIR "/mirvalex.example.ini", "010101");
  EXPECT_TRUE(loaded.warnings.empty());
  EXPECT_EQ(loaded.settings.todayDate, "122226");
  EXPECT_EQ(loaded.settings.printerCompressedCodes, "\x1b\x0f");
  EXPECT_EQ(loaded.settings.firmName, "SMITH, JONES & PARTNERS");
}

}  // namespace
}  // namespace mx
