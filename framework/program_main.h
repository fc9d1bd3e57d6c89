// main() of every program: the one place above the framework that starts the real (curses)
// terminal, so that the framework, the data-file layer and their tests never link ncurses.
#pragma once

#include <optional>
#include <string>

#include "framework/shell.h"

namespace mx {

// main() of a program: parses --settings FILE [--choice N] [--keys FILE], --help and --version;
// reads the settings (a bad file ends with a message on standard error and exit code 2 before the
// screen is touched); starts the terminal and runs `program`, which ends through ReturnToMenu.
// --keys runs the program on the in-memory terminal with the keys of a script (key_script.h)
// instead of the keyboard, and the return to the menu then ends the process.
//
// As the menu does, the client key length is that of the customisation file mxcustom.dta in the
// current directory when it holds one (`customisationKeyLength` reads it: the data-file layer's
// reader), so that a program started directly after a key-length change reads the converted
// numbers with their new decimals, not with the settings file's old key length.
using KeyLengthSource = std::optional<float> (*)(const std::string& path);
int runProgramMain(int argc, char** argv, const std::string& programName,
                   const std::string& description, const ProgramBody& program,
                   KeyLengthSource customisationKeyLength);

}  // namespace mx
