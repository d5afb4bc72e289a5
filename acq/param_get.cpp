// Reading parameters: the dispatch over the rows (the camera's current values and the values the
// module keeps, readers in params/get_readers), then the catalogue queries.
#include <cstdint>
#include <cstring>

#include "acq/catalogue.h"
#include "acq/hAcqKestrolane.h"
#include "acq/params/dispatch.h"
#include "acq/text.h"

namespace {

void Put(Hcpar& cell, const Answer& answer) {
  switch (answer.type) {
    case LONG_PAR:
      PutIntegerCell(cell, answer.integer);
      break;
    case DOUBLE_PAR:
      PutFloatCell(cell, answer.real);
      break;
    default:
      PutTextCell(cell, answer.text);
      break;
  }
}

// Catalogue queries by suffix, tried in this order; the suffix compares letter case.
Herror AnswerDescription(const char* query, Hcpar* cells, int32_t*) {
  return GetParamDescription(query, cells);
}
struct CatalogueQuery {
  const char* suffix;
  Herror (*answer)(const char* query, Hcpar* cells, int32_t* count);
};
constexpr CatalogueQuery kCatalogueQueries[] = {
    {"_range", GetParamRange},
    {"_values", GetParamValues},
    {"_description", AnswerDescription},
};

bool EndsWith(const char* text, const char* suffix) {
  const size_t length = std::strlen(text);
  const size_t suffix_length = std::strlen(suffix);
  return length >= suffix_length &&
         std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

}  // namespace

Herror FGGetParam(Hproc_handle /*proc_id*/, FGInstance* fginst, char* param, Hcpar* value,
                  HINT* num) {
  *num = 1;
  for (const ParamRow* row : kGetDispatch) {
    const GetPart& get = row->get;
    if (!EqualsIgnoringCase(row->name, param)) continue;
    InstanceState& s = *StateOf(fginst);
    Put(*value,
        HasWhatItNeeds(get.needs, s, CameraHandleOf(s)) ? get.read(s, *fginst) : get.fallback);
    return H_MSG_OK;
  }
  if (param == nullptr) return H_ERR_FGPARAM;
  for (const CatalogueQuery& query : kCatalogueQueries) {
    if (EndsWith(param, query.suffix)) return query.answer(param, value, num);
  }
  return H_ERR_FGPARAM;
}
