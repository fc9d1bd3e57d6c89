#include "productivity/program.h"

#include "productivity/code_report.h"
#include "productivity/productivity_report.h"

namespace mx::productivity {

void run(Shell& shell) {
  switch (shell.settings().menuChoice) {
    case 1:
      ProductivityReportFunction(shell, CountBy::kTimekeeper);
      break;
    case 2:
      ProductivityReportFunction(shell, CountBy::kCategory);
      break;
    case 3:
      CodeReportFunction(shell, CodeKind::kCategory);
      break;
    case 4:
      CodeReportFunction(shell, CodeKind::kTransactionCode);
      break;
    default:
      break;  // no function of this program: straight back to the menu
  }
}

}  // namespace mx::productivity
