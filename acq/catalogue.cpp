/*
 * Answers the host's catalogue queries by matching the query text against each parameter row's
 * name plus a fixed suffix. FindQuery does the search for the three answerers, which differ in the
 * suffix they pass and in the predicate that skips rows with nothing to report; the matched row is
 * then written out as typed cells. The answerers receive no cell capacity, so a compile-time check
 * over the rows keeps value lists within kMaxAnswerCells.
 */
#include "acq/catalogue.h"

#include "acq/params/rows.h"
#include "acq/text.h"

namespace {

// The sum of both lists, because GetParamValues writes the texts and then the integers into one
// run of cells.
constexpr size_t MostCells(const ParamRow& r) {
  return r.texts.size() + r.integers.size();
}
constexpr bool AnswersFit() {
  for (const ParamRow& r : kParamRows) {
    if (MostCells(r) > static_cast<size_t>(kMaxAnswerCells)) return false;
  }
  return true;
}
static_assert(AnswersFit(), "a value list longer than the host's room of cells");

bool HasRange(const ParamRow& r) {
  return r.range.has_value();
}
bool HasValues(const ParamRow& r) {
  return MostCells(r) > 0;
}
bool HasDescription(const ParamRow& r) {
  return r.description != nullptr;
}

// True when query is name followed by suffix, letter case ignored throughout.
bool IsQueryFor(const char* query, const char* name, const char* suffix) {
  for (const char* part : {name, suffix}) {
    for (; *part != '\0'; ++part, ++query) {
      // A query that ends early fails here, since its terminator matches no character of name or
      // suffix, so nothing past its end is read.
      if (LowerAscii(*query) != LowerAscii(*part)) return false;
    }
  }
  return *query == '\0';
}

// Each answerer searches the rows in catalogue order (every name differs, so the order decides
// nothing but the time taken).
const ParamRow* FindQuery(const char* query, const char* suffix, bool (*answers)(const ParamRow&)) {
  if (query == nullptr) return nullptr;
  for (const ParamRow& r : kParamRows) {
    if (answers(r) && IsQueryFor(query, r.name, suffix)) return &r;
  }
  return nullptr;
}

}  // namespace

Herror GetParamRange(const char* query, Hcpar* cells, int32_t* count) {
  const ParamRow* p = FindQuery(query, "_range", HasRange);
  if (p == nullptr) return H_ERR_FGPARAM;
  // The dereference is valid because HasRange admits only rows whose range is set.
  const ParamRange& r = *p->range;
  const double values[] = {r.minimum, r.maximum, r.step, r.initial};
  for (int i = 0; i < 4; ++i) {
    if (p->type == ParamType::kFloat) {
      PutFloatCell(cells[i], values[i]);
    } else {
      PutIntegerCell(cells[i], static_cast<int64_t>(values[i]));
    }
  }
  *count = 4;
  return H_MSG_OK;
}

Herror GetParamValues(const char* query, Hcpar* cells, int32_t* count) {
  const ParamRow* p = FindQuery(query, "_values", HasValues);
  if (p == nullptr) return H_ERR_FGPARAM;
  int32_t n = 0;
  for (const EnumText& entry : p->texts) PutTextCell(cells[n++], entry.text);
  for (const int64_t value : p->integers) PutIntegerCell(cells[n++], value);
  // The actions (the write-only parameters) leave the caller's count of 1 standing.
  if (p->access != ParamAccess::kWriteOnly) *count = n;
  return H_MSG_OK;
}

Herror GetParamDescription(const char* query, Hcpar* cell) {
  const ParamRow* p = FindQuery(query, "_description", HasDescription);
  if (p == nullptr) return H_ERR_FGPARAM;
  PutTextCell(*cell, p->description);
  return H_MSG_OK;
}
