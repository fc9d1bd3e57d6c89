/*
 * Supplies what verification lists have in common at their start and end: default print options,
 * an opening dialog, the printer reset and the delete question. The dialog comes back as question
 * objects whose lambdas hold references to the output, the fields and the wide answer, so all
 * three must outlive the vector. The caller carries the wide answer from the initial options
 * through the dialog to the reset.
 */
#include "framework/verification_lists.h"

namespace mx {

char initialVerificationListOptions(ReportOutput& out, const Settings& settings) {
  ReportOptions& o = out.options();
  o.destination = 'P';
  o.pageMode = 'C';
  o.formFeed = 'Y';
  o.display = 'N';
  o.headings = 'Y';
  return settings.printerCompressedCodes.empty() ? 'N' : 'Y';
}

std::vector<Question> verificationListQuestions(ReportOutput& out, DialogFields& fields, char& wide,
                                                int firstId, bool escapeAtOk) {
  // With `firstId` 10 the questions are 10, 11 and 12, and N at OK jumps to 10.
  const int destination = firstId;
  return {
      Question(destination).asks([&out] { return AskDestination(out, 400, false, true); }),
      Question(firstId + 1)
          .at({600, 80})
          .onlyWhen([&out] { return out.printerReady(); })
          .otherwise([&wide] { wide = 'N'; })
          .asks([&fields, &wide] {
            return fields.Letter(600, "PRINT 132 COLUMNS? (Y/N):", 626, wide, "YN");
          }),
      Question(firstId + 2).asks([&fields, destination, escapeAtOk] {
        return flowOf(AskOk(fields.editor(), 800, 'Y', escapeAtOk), Flow::To(destination));
      }),
  };
}

void resetWidePrinter(ReportOutput& out, const Settings& settings, bool wide) {
  // These pages leave the reset to the report's end, so the codes are not sent twice.
  bool pagesSent = out.pageNumber() > 0 && out.options().headings != 'N' && out.printerReady();
  if (!out.escaped() && wide && !pagesSent && !settings.printerNormalCodes.empty())
    out.SendControl(settings.printerNormalCodes);
}

bool AskDeleteVerificationList(DialogFields& fields, std::string_view prompt) {
  char answer = 0;
  for (;;) {
    // A back-up is neither a leave nor an answer, so it falls through and the question is put
    // again.
    Flow flow = fields.Letter(400, prompt, 452, answer, "YN", true);
    if (flow.kind() == Flow::Kind::kLeave) return false;
    if (flow.answered()) return answer == 'Y';
  }
}

}  // namespace mx
