// The run options of MXPROD's two reports, filled by their dialogs and taken by their runs. The
// answers of one report are the defaults of the next within one program start.
#pragma once

#include <string>

#include "productivity/figures.h"

namespace mx::productivity {

// What a report counts by: timekeepers (MenuChoice 1) or categories (MenuChoice 2).
enum class CountBy { kTimekeeper, kCategory };

// The report by timekeeper or category.
struct ProductivityOptions {
  CountBy countBy = CountBy::kTimekeeper;
  std::string reportDate;  // MM/DD/YY
  int beginningMonth = 1;  // calendar months
  int endingMonth = 1;
  int beginningNumber = 1;
  int endingNumber = 1;
  int beginningLevel = 1;  // by timekeeper only
  int endingLevel = 9;
  char reportType = 'C';  // 'B' billed, 'W' worked, 'C' combined
  char onePerPage = 'N';
  char compare = 'N';               // compare to recommended hours (by timekeeper, type not B)
  double recommendedHours = 17333;  // hundredths per month

  bool billed() const { return reportType != 'W'; }
  bool worked() const { return reportType != 'B'; }
  bool comparing() const {
    return countBy == CountBy::kTimekeeper && reportType != 'B' && compare == 'Y';
  }
};

// What the report by code counts by: categories (MenuChoice 3) or transaction codes (4).
enum class CodeKind { kCategory, kTransactionCode };

// The report by transaction code or category for each timekeeper.
struct CodeReportOptions {
  CodeKind kind = CodeKind::kCategory;
  std::string reportDate;  // MM/DD/YY
  int beginningTimekeeper = 1;
  int endingTimekeeper = 1;
  int beginningCode = 1;
  int endingCode = 1;
};

}  // namespace mx::productivity
