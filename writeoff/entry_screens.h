// The two entry screens of a statement write-off as a table: per screen its field count and the
// position of its "OK? (Y/N):" prompt, per field the label position (0: no label), the label, the
// input position, the field type and the width with decimals. The screens take their labels,
// positions and field types from here.
#pragma once

#include <array>

#include "framework/field_editor.h"
#include "framework/screen.h"

namespace mx::writeoff {

struct EntryField {
  int labelPosition;  // 0: no label
  const char* label;
  int inputPosition;
  const char* type;
  float length;  // width.decimals
};

struct EntryScreen {
  int fieldCount;
  int okPosition;
  std::array<EntryField, 13> fields;
};

// Seven "AD" 11.2 amounts, one per category, "OK? (Y/N):" at 2100.
extern const EntryScreen kAmountsScreen;
// The transaction code, then the twelve description lines ("SA" 50, the last "PA" 50), "OK?
// (Y/N):" at 2200.
extern const EntryScreen kDescriptionScreen;

// Every label at its position, followed by a colon.
void ShowLabels(Screen& screen, const EntryScreen& entryScreen);

// A field description for a field of the table, with its value.
FieldSpec entryFieldSpec(const EntryField& field, std::string value);

}  // namespace mx::writeoff
