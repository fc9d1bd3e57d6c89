// The updates of the write-off program, each written as ordinary data-file operations on freshly
// opened files and run under the write-off lock (run_update.h): the entire-balance commit and the
// steps every commit shares (write-off entries, verification record, allocation over the
// timekeepers and categories with the productivity history), the change of a client's billing
// status to inactive, and the deletion of a client. Every value written back is re-read here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/client.h"
#include "writeoff/client_summary.h"
#include "writeoff/working_files.h"

namespace mx::writeoff {

// What a commit needs besides the files.
struct WriteOffTerms {
  int64_t clientRecord = 0;
  std::string date;         // MMDDYY
  int statementNumber = 0;  // 0: the entire balance ("0000")
  int monthIndex = 0;       // month block of the productivity history
  std::string noun;         // ClientNoun, for the summary's messages
};

struct EntireBalanceResult {
  bool written = false;       // false: the client, as re-read, could not be written off
  ClientSummary summary;      // as computed under the lock
  CategoryAmounts amounts{};  // what was written off
};

// Re-reads the client and its statements; unless the client is deleted, now blocked, or its
// writable amounts are no longer the `offered` ones the user confirmed (changed meanwhile at
// another terminal), zeroes every due amount that counts as writable, appends one write-off
// entry per category with a writable amount ("0000"), writes the verification record and
// allocates the write-off.
EntireBalanceResult CommitEntireBalance(WorkingFiles& files, const WriteOffTerms& terms,
                                        const CategoryAmounts& offered);

// A statement write-off as the screens left it.
struct StatementWriteOff {
  int64_t statementRecord = 0;     // the statement's ledger record
  CategoryAmounts amounts{};       // cents, in category order
  int transactionCode = 0;         // the description-only code of the fee entry
  std::vector<std::string> lines;  // description lines 1 to n (n: the last that is not blank)
  std::string codeFirstLine;       // the code's own first line, as loaded
};

struct StatementResult {
  bool written = false;  // false: the client or statement, as re-read, cannot take it
};

// Re-reads the client and the statement; unless the client is deleted, the record is no longer a
// statement, or an amount now exceeds its due (written off meanwhile elsewhere): writes the new
// dues (rounded, all seven), appends the write-off entries with the statement's number, writes
// the verification record, allocates, and adds the description-only fee entry with its
// description lines (none for no lines, or one line equal to the code's own first line), the
// fee chain link and the counts of the client key index header.
StatementResult CommitStatement(WorkingFiles& files, const WriteOffTerms& terms,
                                const StatementWriteOff& writeOff);

// Appends one write-off entry per category whose amount is greater than 0, in category order,
// each linked at the client's ledger tail; then writes the client record (LedgerTail, LedgerHead)
// and the ledger header count. `client` is the record as re-read under the lock.
void AppendWriteOffEntries(WorkingFiles& files, data::ClientRecord& client,
                           const WriteOffTerms& terms, const CategoryAmounts& amounts);

// One record in this terminal's verification file: client record, date, the seven amounts and
// the statement number.
void WriteVerification(WorkingFiles& files, const WriteOffTerms& terms,
                       const CategoryAmounts& amounts);

// Spreads a write-off over the client's receipt allocation records: the fees over the
// timekeepers in proportion to their open amounts (each share cut to the timekeeper's open
// amount and to what remains), with the timekeeper history; the other six amounts to the
// records "CE", "CA", "FC", "FT", "ET", "AT"; and the fees to the category history.
void AllocateWriteOff(WorkingFiles& files, const WriteOffTerms& terms,
                      const data::ClientRecord& client, const CategoryAmounts& amounts);

// BillingFrequency "I". False (nothing written) when the client has been deleted meanwhile.
bool MakeClientInactive(WorkingFiles& files, int64_t clientRecord);

// Takes the client out of both indexes and both lists, writes "000" into PrimaryTimekeeper and
// marks every record of the client deleted. False (nothing written) when it already is deleted.
// A client whose four links are 0 while the indexes lead to other clients has fallen out of its
// lists: damaged data, and nothing is written.
bool DeleteClient(WorkingFiles& files, int64_t clientRecord);

}  // namespace mx::writeoff
