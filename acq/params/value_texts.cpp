/*
 * Linear searches over the enumerated values, by text or by number; the first match wins, and the
 * result points into the table's own data.
 */
#include "acq/params/value_texts.h"

#include "acq/text.h"

const EnumText* FindEnumText(std::span<const EnumText> list, const char* text) {
  for (const EnumText& entry : list) {
    if (EqualsIgnoringCase(entry.text, text)) return &entry;
  }
  return nullptr;
}

const char* EnumTextOf(std::span<const EnumText> list, int32_t number) {
  for (const EnumText& entry : list) {
    if (entry.number == number) return entry.text;
  }
  return nullptr;
}
