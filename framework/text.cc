#include "framework/text.h"

#include <cmath>

namespace mx {

std::string rightAligned(long value, int width) {
  return rightAligned(std::to_string(value), width);
}

std::string rightAligned(std::string_view text, int width) {
  std::string out;
  if (static_cast<int>(text.size()) < width)
    out.assign(static_cast<size_t>(width) - text.size(), ' ');
  out += text;
  return out;
}

int centredColumn(int width, size_t length) {
  return static_cast<int>(std::floor(width * 0.5 - static_cast<double>(length) * 0.5 + 0.5));
}

}  // namespace mx
