// Dates as the programs hold them: MMDDYY texts (YY below 70 is 20YY), their month, day and year
// parts, and the texts shown for them.
#pragma once

#include <string>
#include <string_view>

namespace mx {

// Two digits each.
struct DateParts {
  std::string month;
  std::string day;
  std::string year;
};

// The parts of "MM/DD/YY" or "MMDDYY" (a shorter text is filled with zeros).
DateParts datePartsOf(std::string_view date);
// "MM/DD/YY".
std::string dateText(const DateParts& date);

}  // namespace mx
