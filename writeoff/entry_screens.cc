/*
 * Holds the layout of the two entry screens as constant tables and turns their rows into printed
 * labels and editable fields. Positions read as row times 100 plus column, so 1145 is row 11,
 * column 45. ShowLabels draws the fixed text of a screen once, while entryFieldSpec builds the
 * description of one input field each time it is shown or edited.
 */
#include "writeoff/entry_screens.h"

#include <string>

namespace mx::writeoff {

// The rows stand in the order of the due categories: the amounts code indexes this table by
// category number, so moving a row would put an amount beside the wrong label. The array has room
// for 13 fields; fieldCount 7 keeps loops off the zeroed rest.
const EntryScreen kAmountsScreen{7,
                                 2100,
                                 {{{1108, "FEES", 1145, kTypeAD, 11.2f},
                                   {1208, "EXPENSES", 1245, kTypeAD, 11.2f},
                                   {1308, "ADVANCES", 1345, kTypeAD, 11.2f},
                                   {1408, "FIN CHG", 1445, kTypeAD, 11.2f},
                                   {1508, "FEE TAX", 1545, kTypeAD, 11.2f},
                                   {1608, "EXP TAX", 1645, kTypeAD, 11.2f},
                                   {1708, "ADV TAX", 1745, kTypeAD, 11.2f}}}};

const EntryScreen kDescriptionScreen{13,
                                     2200,
                                     {{{900, "TRANS CODE", 913, kTypeA, 3},
                                       {1000, "DESCRIPTION", 1013, kTypeSA, 50},
                                       {0, "", 1113, kTypeSA, 50},
                                       {0, "", 1213, kTypeSA, 50},
                                       {0, "", 1313, kTypeSA, 50},
                                       {0, "", 1413, kTypeSA, 50},
                                       {0, "", 1513, kTypeSA, 50},
                                       {0, "", 1613, kTypeSA, 50},
                                       {0, "", 1713, kTypeSA, 50},
                                       {0, "", 1813, kTypeSA, 50},
                                       {0, "", 1913, kTypeSA, 50},
                                       {0, "", 2013, kTypeSA, 50},
                                       {0, "", 2113, kTypePA, 50}}}};

void ShowLabels(Screen& screen, const EntryScreen& entryScreen) {
  for (int k = 0; k < entryScreen.fieldCount; ++k) {
    const EntryField& field = entryScreen.fields[static_cast<size_t>(k)];
    // Without this test a row that has no label would print a lone colon at position 0.
    if (field.labelPosition != 0)
      screen.PrintAt(field.labelPosition, std::string(field.label) + ":");
  }
}

// Sets position, type, length and value only; a caller that wants escape or browsing switches it
// on in the returned copy.
FieldSpec entryFieldSpec(const EntryField& field, std::string value) {
  FieldSpec fieldSpec;
  fieldSpec.position = field.inputPosition;
  fieldSpec.type = field.type;
  fieldSpec.length = field.length;
  fieldSpec.value = std::move(value);
  return fieldSpec;
}

}  // namespace mx::writeoff
