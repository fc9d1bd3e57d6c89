#include "framework/dates.h"

namespace mx {

DateParts datePartsOf(std::string_view date) {
  if (date.size() >= 8 && date[2] == '/')
    return {std::string(date.substr(0, 2)), std::string(date.substr(3, 2)),
            std::string(date.substr(6, 2))};
  std::string d = std::string(date) + "000000";
  return {d.substr(0, 2), d.substr(2, 2), d.substr(4, 2)};
}

std::string dateText(const DateParts& date) {
  return date.month + "/" + date.day + "/" + date.year;
}

}  // namespace mx
