/*
 * Builds an invented law firm in memory: levels, timekeepers, categories, transaction codes and
 * clients. buildFirm fills one Firm step by step, and the order counts, since clients are drawn
 * from the active timekeepers and categories collected before them. A single random generator,
 * seeded from the options, runs through the steps that draw, so adding, dropping or moving a draw
 * changes what is drawn after it. Dates come from a Calendar worked out from the fixed kTodayDate
 * and not from the clock.
 */
#include "tools/demo_firm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mx::demo {

namespace {

// Capitals throughout, because nameKeyOf keeps only A to Z and digits: lower-case letters would
// vanish from the name keys. Changing a list changes the firm that a given seed produces.
const char* const kLastNames[] = {
    "ABERNATHY", "ALVAREZ",    "ANDERSEN",  "BALDWIN",    "BECKETT",    "BISHOP",     "BRENNAN",
    "CALLOWAY",  "CARMICHAEL", "CHEN",      "DALTON",     "DELGADO",    "DRUMMOND",   "EASTWOOD",
    "ELLINGTON", "FAIRBANKS",  "FERREIRA",  "FITZGERALD", "GALLAGHER",  "GARRISON",   "GOLDBERG",
    "HALVORSEN", "HARGROVE",   "HOLLOWAY",  "IBARRA",     "JANSSEN",    "KAPOOR",     "KOWALSKI",
    "LANGSTON",  "LINDQVIST",  "MACKENZIE", "MARTINEZ",   "MCALLISTER", "MORRISON",   "NAKAMURA",
    "NORTHCOTT", "OKONKWO",    "OSULLIVAN", "PELLETIER",  "PRESCOTT",   "QUINTERO",   "RADCLIFFE",
    "RAMIREZ",   "ROSENTHAL",  "SALAZAR",   "SCHUMACHER", "SINCLAIR",   "STANHOPE",   "SULLIVAN",
    "THORNTON",  "TRAN",       "UNDERWOOD", "VANDERBERG", "VASQUEZ",    "WAINWRIGHT", "WHITFIELD",
    "WINSLOW",   "YAMAMOTO",   "ZIMMERMAN", "ZUBAIR"};
const char* const kFirstNames[] = {
    "ALAN",    "ANGELA",  "BEATRICE", "BENJAMIN", "CAROL",   "CHARLES", "DANIEL",
    "DEBORAH", "EDWARD",  "ELEANOR",  "FRANCIS",  "GEORGIA", "GREGORY", "HELEN",
    "HOWARD",  "IRENE",   "JAMES",    "JOANNA",   "KENNETH", "LAURA",   "MARGARET",
    "MICHAEL", "NATALIE", "OSCAR",    "PAMELA",   "PATRICK", "RACHEL",  "RICHARD",
    "SAMUEL",  "SOPHIA",  "THOMAS",   "VICTORIA", "WALTER",  "YVONNE"};
// A company name joins one entry of each of the three lists. The longest, "TIMBERLINE INSURANCE
// AGENCY PARTNERS LP", has 39 characters and so stays within the 50 that buildClients keeps.
const char* const kCompanyWords[] = {
    "ATLAS",      "BEACON",    "CEDAR",   "CRESCENT",  "DELTA",    "EVERGREEN", "FALCON",
    "GRANITE",    "HARBOR",    "HORIZON", "IRONWOOD",  "JUNIPER",  "KESTREL",   "LAKESIDE",
    "MERIDIAN",   "NORTHGATE", "OAKMONT", "PINNACLE",  "QUARRY",   "RIVERSIDE", "SUMMIT",
    "TIMBERLINE", "UNION",     "VALLEY",  "WESTBROOK", "YORKSHIRE"};
const char* const kCompanyTrades[] = {
    "MANUFACTURING", "HOLDINGS",         "PROPERTIES", "LOGISTICS", "MEDICAL GROUP", "FOODS",
    "CONSTRUCTION",  "SOFTWARE",         "FARMS",      "MOTORS",    "DENTAL CARE",   "TEXTILES",
    "ENERGY",        "INSURANCE AGENCY", "PRINTING",   "ARCHITECTS"};
const char* const kCompanyForms[] = {"INC", "LLC", "CORP", "CO", "LTD", "PARTNERS LP"};
const char* const kStreets[] = {"MAIN ST",       "ELM ST",     "OAK AVE",       "MAPLE DR",
                                "COMMERCE BLVD", "RIVER RD",   "HIGHLAND AVE",  "LAKE SHORE DR",
                                "MARKET ST",     "PARK PLACE", "WASHINGTON ST", "CHURCH ST"};
const char* const kCities[] = {"SPRINGFIELD, IL 62704", "MADISON, WI 53703",   "DAYTON, OH 45402",
                               "FRANKLIN, TN 37064",    "SALEM, OR 97301",     "CLINTON, IA 52732",
                               "FAIRVIEW, PA 16415",    "GEORGETOWN, TX 78626"};
// Indexed by level - 1 and parallel to kLevelRates; a level added to one needs an entry in the
// other, and the bounds in buildTimekeepers must follow.
const char* const kLevelNames[] = {"SENIOR PARTNER",   "PARTNER",   "OF COUNSEL",
                                   "SENIOR ASSOCIATE", "ASSOCIATE", "JUNIOR ASSOCIATE",
                                   "PARALEGAL",        "LAW CLERK", "LEGAL ASSISTANT"};
const int64_t kLevelRates[] = {45000, 37500, 32500, 29500, 25000, 19500, 13500, 9500, 7500};
// Thirty names, a length buildCategories relies on in its modulo. The first twelve stand in the
// same order as the rows of kMatters, which pairs a category with fitting matters.
const char* const kCategoryNames[] = {"LITIGATION",
                                      "CORPORATE",
                                      "REAL ESTATE",
                                      "ESTATE PLANNING",
                                      "FAMILY LAW",
                                      "TAXATION",
                                      "EMPLOYMENT",
                                      "INTELLECTUAL PROPERTY",
                                      "BANKRUPTCY",
                                      "CRIMINAL DEFENSE",
                                      "ADMINISTRATIVE LAW",
                                      "GENERAL PRACTICE",
                                      "PROBATE",
                                      "ENVIRONMENTAL",
                                      "HEALTH CARE",
                                      "IMMIGRATION",
                                      "INSURANCE DEFENSE",
                                      "PERSONAL INJURY",
                                      "CONSTRUCTION LAW",
                                      "MUNICIPAL",
                                      "SECURITIES",
                                      "ANTITRUST",
                                      "BANKING",
                                      "ENTERTAINMENT",
                                      "ELDER LAW",
                                      "AGRICULTURE",
                                      "MARITIME",
                                      "TELECOMMUNICATIONS",
                                      "EDUCATION",
                                      "NONPROFIT"};
// Matter descriptions by category (index = category - 1, cycling for the larger firm).
const char* const kMatters[][3] = {
    {"V. %s", "COLLECTION ACTION", "BREACH OF CONTRACT CLAIM"},
    {"GENERAL CORPORATE MATTERS", "ACQUISITION OF ASSETS", "SHAREHOLDER AGREEMENT"},
    {"PURCHASE OF %s", "LEASE OF %s", "ZONING VARIANCE"},
    {"ESTATE PLANNING", "REVOCABLE TRUST", "DURABLE POWER OF ATTORNEY"},
    {"DISSOLUTION OF MARRIAGE", "CUSTODY MODIFICATION", "ADOPTION PROCEEDINGS"},
    {"IRS AUDIT", "STATE TAX APPEAL", "TAX PLANNING"},
    {"WRONGFUL TERMINATION CLAIM", "EMPLOYEE HANDBOOK REVIEW", "WAGE AND HOUR AUDIT"},
    {"TRADEMARK REGISTRATION", "PATENT LICENSING", "COPYRIGHT INFRINGEMENT"},
    {"CHAPTER 11 REORGANIZATION", "CREDITOR CLAIMS", "CHAPTER 7 PETITION"},
    {"STATE V. %s", "DUI DEFENSE", "APPEAL OF CONVICTION"},
    {"LICENSE RENEWAL HEARING", "PERMIT APPLICATION", "REGULATORY COMPLIANCE"},
    {"GENERAL MATTERS", "CONTRACT REVIEW", "CONSULTATION"}};

// The plan for one code in use; buildCodes turns it into a TransactionCode and works out the type
// and the fill-in columns.
struct CodePlan {
  int number;
  CodeKind kind;
  const char* abbreviation;
  std::vector<const char*> lines;
};

// The transaction codes of the firm; numbers not listed are not in use ("*").
const std::vector<CodePlan>& codePlans() {
  // Must stay in ascending order of number: buildCodes takes the last row's number, 60, as the
  // size of the code table, and the first description-only row, 30, becomes the write-off code.
  static const std::vector<CodePlan> plans = {
      {1, CodeKind::kFee, "CNF", {"CONFERENCE WITH CLIENT RE: "}},
      {2, CodeKind::kFee, "TEL", {"TELEPHONE CONFERENCE WITH "}},
      {3, CodeKind::kFee, "COR", {"CORRESPONDENCE TO "}},
      {4, CodeKind::kFee, "RES", {"LEGAL RESEARCH RE: "}},
      {5, CodeKind::kFee, "DRF", {"DRAFT DOCUMENTS: "}},
      {6, CodeKind::kFee, "REV", {"REVIEW AND ANALYSIS OF "}},
      {7, CodeKind::kFee, "CRT", {"COURT APPEARANCE BEFORE THE HONORABLE", "IN THE MATTER OF "}},
      {8, CodeKind::kFee, "DEP", {"DEPOSITION OF "}},
      {9, CodeKind::kFee, "TRV", {"TRAVEL TO AND FROM "}},
      {10, CodeKind::kFee, "MTG", {"MEETING WITH OPPOSING COUNSEL"}},
      {11, CodeKind::kFee, "NEG", {"NEGOTIATIONS RE: "}},
      {12, CodeKind::kFee, "FIL", {"PREPARE AND FILE "}},
      {13,
       CodeKind::kFee,
       "DIS",
       {"DISCOVERY: PREPARE ANSWERS TO INTERROGATORIES AND",
        "REQUESTS FOR PRODUCTION OF DOCUMENTS"}},
      {14, CodeKind::kFee, "TRL", {"TRIAL PREPARATION"}},
      {15, CodeKind::kFee, "TRI", {"ATTEND TRIAL"}},
      {16, CodeKind::kFee, "MED", {"ATTEND MEDIATION SESSION"}},
      {17,
       CodeKind::kFee,
       "CLS",
       {"REAL ESTATE CLOSING: REVIEW TITLE COMMITMENT,",
        "SETTLEMENT STATEMENT AND DEED; ATTEND CLOSING", "AT "}},
      {18, CodeKind::kFee, "TTL", {"TITLE EXAMINATION"}},
      {19,
       CodeKind::kFee,
       "WIL",
       {"PREPARE LAST WILL AND TESTAMENT, HEALTH CARE", "DIRECTIVE AND POWER OF ATTORNEY"}},
      {20, CodeKind::kFee, "TRU", {"TRUST ADMINISTRATION"}},
      {21, CodeKind::kFee, "TAX", {"TAX RETURN PREPARATION"}},
      {22, CodeKind::kFee, "ADV", {"ADVICE TO CLIENT RE: "}},
      {23, CodeKind::kFee, "EML", {"EMAIL CORRESPONDENCE WITH "}},
      {24, CodeKind::kFee, "INT", {"INTERNAL CONFERENCE RE: "}},
      {25, CodeKind::kFee, "PRO", {"PROGRESS BILLING: SERVICES RENDERED THROUGH "}},
      {30,
       CodeKind::kDescriptionOnly,
       "WOF",
       {"WRITE OFF OF OUTSTANDING BALANCE ON STATEMENT ", "APPROVED BY "}},
      {31, CodeKind::kDescriptionOnly, "NOT", {"BILLING NOTE: "}},
      {32, CodeKind::kDescriptionOnly, "NCH", {"NO CHARGE FOR "}},
      {33, CodeKind::kDescriptionOnly, "CTY", {"COURTESY DISCOUNT APPLIED"}},
      {40, CodeKind::kExpense, "COP", {"PHOTOCOPIES"}},
      {41, CodeKind::kExpense, "PST", {"POSTAGE"}},
      {42, CodeKind::kExpense, "FAX", {"FACSIMILE CHARGES"}},
      {43, CodeKind::kExpense, "LDT", {"LONG DISTANCE TELEPHONE"}},
      {44, CodeKind::kExpense, "MIL", {"MILEAGE"}},
      {45, CodeKind::kExpense, "CUR", {"COURIER SERVICE"}},
      {46, CodeKind::kExpense, "LEX", {"COMPUTERIZED LEGAL RESEARCH"}},
      {47, CodeKind::kExpense, "MEA", {"MEALS WHILE TRAVELING"}},
      {48, CodeKind::kExpense, "PKG", {"PARKING"}},
      {50, CodeKind::kAdvance, "FFE", {"COURT FILING FEE"}},
      {51, CodeKind::kAdvance, "RPT", {"COURT REPORTER FEES"}},
      {52, CodeKind::kAdvance, "WIT", {"WITNESS FEES"}},
      {53, CodeKind::kAdvance, "REC", {"RECORDING FEES"}},
      {54, CodeKind::kAdvance, "SRV", {"SERVICE OF PROCESS"}},
      {55, CodeKind::kAdvance, "EXP", {"EXPERT WITNESS FEES:", "REPORT AND TESTIMONY OF "}},
      {56, CodeKind::kPayment, "PMT", {"PAYMENT - THANK YOU"}},
      {57, CodeKind::kPayment, "RET", {"RETAINER RECEIVED"}},
      {58, CodeKind::kPayment, "FPM", {"PAYMENT ON FEES"}},
      {59, CodeKind::kPayment, "CPM", {"PAYMENT ON COSTS"}},
      {60, CodeKind::kPayment, "TRS", {"TRANSFER FROM TRUST ACCOUNT"}},
  };
  return plans;
}

// An unused code gets '*', the same mark buildCodes gives to numbers without a plan.
char typeOf(CodeKind kind) {
  switch (kind) {
    case CodeKind::kFee:
      return '1';
    case CodeKind::kExpense:
      return '2';
    case CodeKind::kAdvance:
      return '3';
    case CodeKind::kDescriptionOnly:
      return '4';
    case CodeKind::kPayment:
      return '5';
    case CodeKind::kUnused:
      break;
  }
  return '*';
}

// A line ending in a blank or a colon leaves room to type after it; other lines continue on the
// next line.
int fillInColumnOf(const std::string& line, bool last) {
  // Only the last line can offer room to type. "TELEPHONE CONFERENCE WITH " has 26 characters and
  // gives 26, while "POSTAGE" gives 48. The test for an empty line must precede back(), which
  // needs a character.
  if (last && !line.empty() && (line.back() == ' ' || line.back() == ':'))
    return static_cast<int>(line.size());
  return 48;
}

// Makes the key of exactly eight characters by which clients are sorted by name. Punctuation and
// blanks drop out, so "CHEN, LAURA K." gives "CHENLAUR"; a shorter result is padded with blanks.
std::string nameKeyOf(const std::string& name) {
  std::string key;
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) key += c;
    if (key.size() == 8) break;
  }
  key.resize(8, ' ');
  return key;
}

// Plain text replacement of the first "%s", not printf formatting: "LEASE OF %s" with "120 ELM ST"
// gives "LEASE OF 120 ELM ST". A pattern without the mark comes back unchanged.
std::string replaceMark(const char* pattern, const std::string& word) {
  std::string s = pattern;
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, word);
  return s;
}

// Gives 1 for zero or a negative n. An int64_t holds the result up to n = 18, well above the
// twelve digits a key can have.
int64_t power10(int n) {
  int64_t v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

// Adds the timekeepers in number order, in use or not, so that number n is always element n - 1 of
// the list.
void buildTimekeepers(Firm& firm, Random& rng) {
  int n = firm.counts.timekeepers;
  for (int number = 1; number <= n; ++number) {
    Timekeeper t;
    t.number = number;
    // A pyramid: few partners at the low numbers, more associates and staff further on.
    double position = static_cast<double>(number - 1) / std::max(1, n - 1);
    // Spreads levels 1 to 9 evenly over the numbers, rounding to the nearest. With ten
    // timekeepers, number 1 gets level 1, number 4 gets 1 + int(2.67 + 0.5) = 4 and number 10 gets
    // level 9. The max in the divisor keeps a firm of one from dividing by zero.
    t.level = 1 + static_cast<int>(position * 8.0 + 0.5);
    if (t.level > 9) t.level = 9;
    // First and last name are drawn in separate statements, which fixes the order of the draws.
    std::string first = rng.pick(kFirstNames);
    std::string last = rng.pick(kLastNames);
    t.name = (first + " " + last).substr(0, 20);
    t.initials = std::string{first[0], static_cast<char>('A' + rng.below(26)), last[0]};
    int64_t base = kLevelRates[t.level - 1];
    t.rates[0] = base;
    // Whole-number steps from left to right round down to a multiple of 500: a base of 37500 gives
    // 33750, then 67 * 500 = 33500. The third rate goes the same way from 41250 to 41000.
    t.rates[1] = base * 9 / 10 / 500 * 500;
    t.rates[2] = base * 11 / 10 / 500 * 500;
    // The second-highest number belongs to a timekeeper who left: not in use, but with history.
    t.inUse = !(n >= 4 && number == n - 1);
    // The star marks a name not in use; cutting to 19 characters first keeps the whole within 20.
    if (!t.inUse) t.name = "*" + t.name.substr(0, 19);
    firm.timekeepers.push_back(t);
    // Later steps draw from this list, so the timekeeper who left is not assigned to a client
    // here.
    if (t.inUse) firm.activeTimekeepers.push_back(number);
  }
}

void buildCategories(Firm& firm) {
  int n = firm.counts.categories;
  for (int number = 1; number <= n; ++number) {
    Category c;
    c.number = number;
    // Names repeat from the start after the thirtieth category.
    c.name = kCategoryNames[(number - 1) % 30];
    c.inUse = number != 11;  // a retired category, kept for its history
    if (!c.inUse) c.name = "*" + c.name;
    firm.categories.push_back(c);
    // Clients draw their category from this list and so do not get the retired one.
    if (c.inUse) firm.activeCategories.push_back(number);
  }
}

// Works in two passes: first each number up to the highest gets an unused entry, then the plans
// overwrite theirs. Numbers between the plans, such as 26 to 29, thus still have an entry, and
// code n is always element n - 1.
void buildCodes(Firm& firm) {
  const auto& plans = codePlans();
  int max = plans.back().number;
  firm.codes.resize(max);
  for (int number = 1; number <= max; ++number) {
    TransactionCode& code = firm.codes[number - 1];
    code.number = number;
    code.kind = CodeKind::kUnused;
    code.type = '*';
    code.abbreviation = "   ";
  }
  for (const CodePlan& plan : plans) {
    TransactionCode& code = firm.codes[plan.number - 1];
    code.kind = plan.kind;
    code.type = typeOf(plan.kind);
    code.abbreviation = plan.abbreviation;
    for (size_t i = 0; i < plan.lines.size(); ++i) {
      std::string text = plan.lines[i];
      // The second argument of fillInColumnOf is true for the plan's last line only, so earlier
      // lines get the full column even when they end in a blank.
      code.lines.push_back({text, fillInColumnOf(text, i + 1 == plan.lines.size())});
    }
    // Sorts the numbers into one list per kind, each ascending because the plans are.
    switch (plan.kind) {
      case CodeKind::kFee:
        firm.feeCodes.push_back(plan.number);
        break;
      case CodeKind::kDescriptionOnly:
        firm.descriptionCodes.push_back(plan.number);
        break;
      case CodeKind::kExpense:
        firm.expenseCodes.push_back(plan.number);
        break;
      case CodeKind::kAdvance:
        firm.advanceCodes.push_back(plan.number);
        break;
      case CodeKind::kPayment:
        firm.paymentCodes.push_back(plan.number);
        break;
      case CodeKind::kUnused:
        break;
    }
  }
  // The progress code is kept apart: only progress entries use it.
  firm.feeCodes.erase(std::remove(firm.feeCodes.begin(), firm.feeCodes.end(), 25),
                      firm.feeCodes.end());
  // Needs at least one description-only plan, since front() of an empty list is undefined.
  firm.writeOffCode = firm.descriptionCodes.front();
}

// Client numbers: groups (the integer part, one client of the firm) with one or more matters
// (the decimals). Returns the stored numbers in ascending order.
std::vector<int64_t> clientNumbers(const Firm& firm, Random& rng) {
  const int clients = firm.counts.clients;
  const int d = firm.keyDecimals;
  // Numbers are stored as integers scaled by the decimals: with two decimals, client 123.04 is 123
  // * 100 + 4 = 12304.
  const int64_t scale = power10(d);
  // The key's digits include the decimal point, hence the extra 1: a length of 6.2 leaves 6 - 2 -
  // 1 = 3 integer digits. Without decimals there is no point to allow for.
  const int integerDigits = d > 0 ? firm.keyDigits - d - 1 : firm.keyDigits;
  const int64_t integerMax = power10(integerDigits) - 1;
  // Starts at 100 once four or more integer digits are available; with three, all of 1 to 999 is
  // used.
  const int64_t integerLow = integerMax >= 1000 ? 100 : 1;
  const int64_t groupsAvailable = integerMax - integerLow + 1;
  // Matter numbers start at 1, so two decimals allow 99 in a group. Without decimals a group is a
  // single client.
  const int64_t matterMax = d > 0 ? scale - 1 : 1;
  // For 50 clients with decimals: (250 + 7) / 8 = 32 groups. The count is then held to the
  // integers available and to at least 1.
  int64_t groups = d > 0 ? (clients * 5 + 7) / 8 : clients;  // about 1.6 matters a group
  if (groups > groupsAvailable) groups = groupsAvailable;
  if (groups < 1) groups = 1;
  // Tests whether the groups, filled to the limit, can hold all clients. A key length of 3.0 has
  // 999 numbers of one client each, so 2000 clients throw here.
  if (groups * matterMax < clients)
    throw std::invalid_argument("key length " + std::to_string(firm.keyDigits) + "." +
                                std::to_string(d) + " cannot number " + std::to_string(clients) +
                                " clients");
  // Begins with an even split: 50 clients in 32 groups make 18 groups of two and 14 of one.
  std::vector<int64_t> sizes(groups, clients / groups);
  for (int64_t g = 0; g < clients % groups; ++g) ++sizes[g];
  for (int64_t g = 0; g + 1 < groups; ++g) {  // uneven groups: move matters between neighbours
    // Limits the move so that group g keeps at least one matter and its neighbour does not pass
    // matterMax. The total stays the same.
    int64_t room = std::min(sizes[g] - 1, matterMax - sizes[g + 1]);
    if (room > 0) {
      int64_t k = rng.between(0, room);
      sizes[g] -= k;
      sizes[g + 1] += k;
    }
  }
  std::vector<int64_t> numbers;
  numbers.reserve(clients);
  // At least 1, so each group has its own slice of the integers and the numbers come out ascending
  // and distinct. With 999 integers and 32 groups the step is about 31.2: the first group draws
  // from 1 to 31, the second from 32 to 62.
  const double step = static_cast<double>(groupsAvailable) / static_cast<double>(groups);
  for (int64_t g = 0; g < groups; ++g) {
    int64_t lo = integerLow + static_cast<int64_t>(std::floor(step * static_cast<double>(g)));
    int64_t hi =
        integerLow + static_cast<int64_t>(std::floor(step * static_cast<double>(g + 1))) - 1;
    int64_t integer = hi > lo ? rng.between(lo, hi) : lo;
    // Matters numbered from .01 with an occasional gap (a closed matter renumbered away).
    int64_t matter = d > 0 ? 1 : 0;
    // The numbers that may be skipped without the last matter passing matterMax: a group of 2 with
    // two decimals has 97 to spare. Without decimals it is 0, and the one matter stays 0.
    int64_t gapsLeft = d > 0 ? matterMax - sizes[g] : 0;
    for (int64_t m = 0; m < sizes[g]; ++m) {
      if (gapsLeft > 0 && rng.chance(100)) {
        ++matter;
        --gapsLeft;
      }
      numbers.push_back(integer * scale + matter);
      ++matter;
    }
  }
  return numbers;
}

void buildClients(Firm& firm, Random& rng) {
  std::vector<int64_t> numbers = clientNumbers(firm, rng);
  const int n = static_cast<int>(numbers.size());
  const int64_t scale = power10(firm.keyDecimals);
  // Record numbers follow the order in which the clients were opened, not their numbers.
  std::vector<int> record(n);
  // After the shuffle record[i] is the record number, from 1, of the client with the i-th lowest
  // number. Walking i therefore goes by client number, while record[i] - 1 is the place in
  // firm.clients.
  for (int i = 0; i < n; ++i) record[i] = i + 1;
  rng.shuffle(record);
  firm.clients.resize(n);

  // The originating timekeeper is drawn from `partners` (levels 1 to 3), the primary from `staff`
  // (levels 1 to 6). Should a firm have none of these, the whole active list stands in, so the
  // draws below do not index an empty list.
  std::vector<int> partners, staff;
  for (int t : firm.activeTimekeepers) {
    if (firm.timekeeper(t).level <= 3) partners.push_back(t);
    if (firm.timekeeper(t).level <= 6) staff.push_back(t);
  }
  if (partners.empty()) partners = firm.activeTimekeepers;
  if (staff.empty()) staff = firm.activeTimekeepers;

  // These outlive a single pass of the loop: the matters of a group follow each other in number
  // order, and each copies the values drawn at the group's first matter.
  std::string groupName, groupStreet, groupCity, groupPhone;
  // No group number is negative, so the first client always draws fresh values.
  int64_t currentGroup = -1;
  int groupCategory = 1, groupPrimary = 1, groupOriginating = 1;
  for (int i = 0; i < n; ++i) {
    Client& c = firm.clients[record[i] - 1];
    c.record = record[i];
    c.storedNumber = numbers[i];
    // Dropping the decimals gives the group: 12304 / 100 = 123.
    int64_t group = numbers[i] / scale;
    if (group != currentGroup) {  // a new client of the firm: its name, address and partner
      currentGroup = group;
      if (rng.chance(350)) {
        groupName = std::string(rng.pick(kCompanyWords)) + " " + rng.pick(kCompanyTrades) + " " +
                    rng.pick(kCompanyForms);
      } else {
        groupName = std::string(rng.pick(kLastNames)) + ", " + rng.pick(kFirstNames) + " " +
                    static_cast<char>('A' + rng.below(26)) + ".";
      }
      groupStreet = std::to_string(rng.between(10, 9899)) + " " + rng.pick(kStreets);
      groupCity = rng.pick(kCities);
      groupPhone = "(555) " + std::to_string(rng.between(200, 989)) + "-" +
                   std::to_string(rng.between(1000, 9999));
      groupCategory = firm.activeCategories[rng.below(firm.activeCategories.size())];
      groupPrimary = staff[rng.below(staff.size())];
      groupOriginating = partners[rng.below(partners.size())];
    }
    c.name = groupName.substr(0, 50);
    c.nameKey = nameKeyOf(c.name);
    c.street = groupStreet;
    c.city = groupCity;
    c.phone = groupPhone;
    // A matter may differ from its group in category, though not in name, address, primary or
    // originating timekeeper.
    c.category = rng.chance(800) ? groupCategory
                                 : firm.activeCategories[rng.below(firm.activeCategories.size())];
    // Categories beyond the twelfth start over in the table: category 13 takes the row of category
    // 1.
    const char* const* matters = kMatters[(c.category - 1) % 12];
    // Real estate matters name a property, a street with a house number added below; the others
    // name a person. The word is drawn even if the chosen description has no mark to replace.
    std::string word =
        c.category == 3 ? std::string(rng.pick(kStreets)) : std::string(rng.pick(kLastNames));
    if (c.category == 3) word = std::to_string(rng.between(10, 999)) + " " + word;
    c.reDescription = replaceMark(matters[rng.below(3)], word).substr(0, 50);
    c.primary = groupPrimary;
    c.secondary = firm.activeTimekeepers[rng.below(firm.activeTimekeepers.size())];
    c.originating = groupOriginating;
    uint64_t f = rng.below(100);
    // The limits are cumulative: 0 to 64 gives 'M', 65 to 79 'Q', 80 to 92 'N' and the rest 'I', a
    // split of 65, 15, 13 and 7 in a hundred.
    c.billingFrequency = f < 65 ? 'M' : f < 80 ? 'Q' : f < 93 ? 'N' : 'I';
    c.markerCode = rng.chance(150) ? "S" : "N";
    c.taxable = rng.chance(120);
    c.financeCharges = rng.chance(300);
    // Squaring a draw from 1 to 40 gives weights from 5 to 1604, with many small clients and a few
    // large ones.
    uint64_t w = 1 + rng.below(40);
    c.weight = w * w + 4;
  }

  // Special clients, chosen so that even the small firm has each kind.
  std::vector<int> pool(n);
  // Holds positions in firm.clients, shuffled so that the special clients are spread over the
  // firm.
  for (int i = 0; i < n; ++i) pool[i] = i;
  rng.shuffle(pool);
  size_t next = 0;
  // Takes the next `count` clients from the pool. `next` is shared by all the calls, so no client
  // is given two of the special kinds, and a pool that runs out ends the loop without an error.
  auto take = [&](int count, auto&& apply) {
    for (int k = 0; k < count && next < pool.size(); ++k) apply(firm.clients[pool[next++]]);
  };
  // A firm of 50 gets the minimum of 2, one of 2000 gets 40.
  int some = std::max(2, n / 50);
  take(std::max(1, n / 50), [](Client& c) { c.deleted = true; });
  take(some, [](Client& c) { c.progressBilling = 'Y'; });
  take(some, [&rng](Client& c) {
    c.billingMethod = '0';
    c.flatFeeOption = 'Y';
    // A multiple of 5000, from 150000 upward.
    c.flatFeeAmount = rng.between(30, 100) * 5000;
  });
  take(1, [](Client& c) {  // flat fee, but kept out of the adjustment
    c.billingMethod = '0';
    c.flatFeeOption = 'N';
    c.flatFeeAmount = 250000;
  });
  take(std::max(1, n / 40), [](Client& c) { c.unappliedRetainer = true; });
  take(std::max(1, n / 50), [](Client& c) { c.weight = 0; });  // a new matter, no entries yet

  // The lists and indexes hold the clients that are not deleted.
  for (int i = 0; i < n; ++i) {
    // Going through record[] visits the clients in number order, so the list needs no sort.
    // Deleted clients stay in firm.clients, keeping each record number at its place, but are in
    // neither list and get no links.
    const Client& c = firm.clients[record[i] - 1];
    if (!c.deleted) firm.numberOrder.push_back(c.record);
  }
  firm.nameOrder = firm.numberOrder;
  // Stability matters: the matters of a group share a name and so a key, and they keep their
  // number order within it.
  std::stable_sort(firm.nameOrder.begin(), firm.nameOrder.end(), [&firm](int a, int b) {
    return firm.client(a).nameKey < firm.client(b).nameKey;
  });
  // Writes the links of one list into the clients. For the order 7, 3, 9, record 3 gets previous 7
  // and next 9.
  auto link = [&firm](const std::vector<int>& order, bool byNumber) {
    for (size_t i = 0; i < order.size(); ++i) {
      Client& c = firm.clients[order[i] - 1];
      // 0 marks either end of the list; it cannot be mistaken for a client, since record numbers
      // start at 1.
      int previous = i > 0 ? order[i - 1] : 0;
      int following = i + 1 < order.size() ? order[i + 1] : 0;
      if (byNumber) {
        c.previousByNumber = previous;
        c.nextByNumber = following;
      } else {
        c.previousByName = previous;
        c.nextByName = following;
      }
    }
  };
  // Links come last, when deletions are settled and both orders are final.
  link(firm.numberOrder, true);
  link(firm.nameOrder, false);
}

}  // namespace

// The values fill FirmCounts by position, so a change in the order of its members must be repeated
// in all three lists. Any size other than large or medium gets the small firm.
FirmCounts countsFor(FirmSize size) {
  if (size == FirmSize::kLarge) return {50000, 1000000, 300000, 100000, 30000, 150, 30};
  if (size == FirmSize::kMedium) return {2000, 40000, 12000, 4000, 1200, 40, 20};
  return {50, 2000, 800, 150, 60, 10, 12};
}

// Counts calendar months from the start month, which is 0, whatever the day; earlier days give a
// negative index. With a start in March 2020, a day in January 2021 gives 10.
int Calendar::monthIndex(int64_t day) const {
  CivilDate c = civilFromDays(day);
  return (c.year * 12 + c.month - 1) - (startYear * 12 + startMonth - 1);
}
// Expects an index of 0 or more. With a start month of 11, index 3 gives (10 + 3) % 12 + 1 = 2,
// February, and calendarYear adds 13 / 12 = 1 year.
int Calendar::calendarMonth(int index) const { return (startMonth - 1 + index) % 12 + 1; }
int Calendar::calendarYear(int index) const { return startYear + (startMonth - 1 + index) / 12; }
int64_t Calendar::monthFirstDay(int index) const {
  return daysFromCivil(calendarYear(index), calendarMonth(index), 1);
}
// Asks for the month's real length, so February ends on the right day in leap years.
int64_t Calendar::monthLastDay(int index) const {
  int y = calendarYear(index), m = calendarMonth(index);
  return daysFromCivil(y, m, daysInMonth(y, m));
}
int Calendar::fiscalBlock(int index) const {
  // The fiscal year is the one holding the last closed month (the period of the period log).
  const int period = kCurrentMonth - 1;
  // Steps back from the last closed month to the month that opens its fiscal year, which takes at
  // most eleven steps.
  int start = period;
  while (calendarMonth(start) != kFiscalYearStartMonth) --start;
  // Months of that fiscal year give 0 to 11, any other month -1. With a fiscal year starting at
  // index 14, index 16 gives 2 and index 26 gives -1.
  int block = index - start;
  return block >= 0 && block < 12 ? block : -1;
}

Calendar firmCalendar() {
  Calendar cal;
  std::string t = kTodayDate;
  // Reads kTodayDate as two digits each of month, day and year, with the year counted from 2000.
  int month = std::stoi(t.substr(0, 2)), day = std::stoi(t.substr(2, 2));
  int year = 2000 + std::stoi(t.substr(4, 2));
  cal.today = daysFromCivil(year, month, day);
  // Goes back by whole years and leftover months separately; the loop below brings the month back
  // into 1 to 12. A window of 26 months before January 2024 gives month -1 of 2022, which becomes
  // November 2021.
  cal.startMonth = month - kWindowMonths % 12;
  cal.startYear = year - kWindowMonths / 12;
  while (cal.startMonth < 1) {
    cal.startMonth += 12;
    --cal.startYear;
  }
  // Keeps today's day of the month, cut to the length of the start month: the 31st becomes the
  // 30th in a month of 30 days.
  cal.windowStart = daysFromCivil(cal.startYear, cal.startMonth,
                                  std::min(day, daysInMonth(cal.startYear, cal.startMonth)));
  return cal;
}

// Splits a length written as digits.decimals: 6.2 gives 6 digits and 2 decimals. Both outputs are
// set before the check, so they are changed even when it throws.
void splitKeyLength(float keyLength, int& digits, int& decimals) {
  float tenTimes = 10.0f * keyLength;
  // Rounds to the nearest, because a float cannot hold 6.2 exactly and plain truncation could turn
  // 62 into 61.
  int whole = static_cast<int>(std::floor(tenTimes + 0.5f));
  digits = whole / 10;
  decimals = whole % 10;
  // The last test leaves an integer digit beside the point: 3.2 fails with 2 <= 2, while 4.2
  // passes with one integer digit.
  if (whole < 30 || whole > 129 || digits - 1 <= decimals)
    throw std::invalid_argument(
        "key length must lie between 3.0 and 12.9 and leave an integer "
        "digit beside the point");
}

// Counts, calendar and key length must be set before the build steps, which read them from the
// firm. Throws std::invalid_argument for a key length that is out of range or too short for the
// number of clients.
Firm buildFirm(const DemoOptions& options) {
  Firm firm;
  firm.options = options;
  firm.counts = countsFor(options.size);
  firm.calendar = firmCalendar();
  splitKeyLength(options.keyLength, firm.keyDigits, firm.keyDecimals);
  // One generator for all the steps below: the same options give the same firm, and a change to
  // the draws in buildTimekeepers alters the clients as well.
  Random rng(mixSeed(options.seed, 1));
  for (const char* name : kLevelNames) firm.levels.push_back({name});
  buildTimekeepers(firm, rng);
  buildCategories(firm);
  buildCodes(firm);
  buildClients(firm, rng);
  return firm;
}

// Turns a stored number into text of exactly 12 characters, right-aligned: 12304 with two decimals
// gives "123.04" after six blanks.
std::string clientNumberText(int64_t stored, int decimals) {
  std::string digits = std::to_string(stored);
  if (decimals > 0) {
    // Pads with zeros so that a digit stands before the point: 5 with two decimals becomes "005"
    // and then "0.05".
    if (digits.size() <= static_cast<size_t>(decimals))
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, ".");
  }
  if (digits.size() < 12) digits.insert(0, 12 - digits.size(), ' ');
  // Keeps the last 12 characters, so a longer number would lose its leading digits; a key length
  // accepted by splitKeyLength does not exceed 12 with its point.
  return digits.substr(digits.size() - 12);
}

}  // namespace mx::demo
