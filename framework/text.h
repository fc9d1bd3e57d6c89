// Small text helpers of screens and reports: numbers right-aligned in a width, the column that
// centres a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mx {

// `value` as decimal text with blanks on the left up to `width` (longer texts stay whole).
std::string rightAligned(long value, int width);
std::string rightAligned(std::string_view text, int width);

// The column (from 1) that centres a text of `length` in `width` columns: the whole number
// nearest to width / 2 - length / 2, halves up.
int centredColumn(int width, size_t length);

}  // namespace mx
