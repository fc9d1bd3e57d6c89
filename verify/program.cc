#include "verify/entry_list.h"
#include "verify/flat_fee.h"
#include "verify/verify.h"
#include "verify/writeup.h"

namespace mx::verify {

void run(Shell& shell) {
  switch (shell.settings().menuChoice) {
    case 1:
      EntryVerificationList(shell, ListKind::kFee);
      break;
    case 2:
      EntryVerificationList(shell, ListKind::kCost);
      break;
    case 5:
      // The fee list first, then the cost/payment list with every option back at its start.
      shell.mutableSettings().menuChoice = 1;
      EntryVerificationList(shell, ListKind::kFee);
      shell.mutableSettings().menuChoice = 2;
      EntryVerificationList(shell, ListKind::kCost);
      break;
    case 3:
      WriteUpFunction(shell);
      break;
    case 4:
      FlatFeeFunction(shell);
      break;
    default:
      break;  // no function of this program: straight back to the menu
  }
}

}  // namespace mx::verify
