// The data inspector behind mxdump: prints records of a data file field by field ("name: value"),
// decoding through the data-file layer, with the bytes the suite does not interpret shown in hex.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mx::demo {

// The files the inspector knows, by file name ("qvfee.dta"); per-terminal files match by prefix.
std::vector<std::string> dumpableFiles();

// Prints the records (all of them when `records` is empty) of `file` in `directory`. Throws
// mx::Failure when the file cannot be read or a record lies past its end, std::invalid_argument
// for a file name it does not know.
void dumpRecords(const std::string& directory, const std::string& file,
                 const std::vector<int64_t>& records, std::ostream& out);

}  // namespace mx::demo
