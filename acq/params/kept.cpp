/*
 * Runs the store of each row kept at the given point; kNever would reach rows whose store is null.
 */
#include "acq/params/kept.h"

#include "acq/params/rows.h"

void StoreKeptDefaults(InstanceState& s, KeptAt at) {
  for (const ParamRow& r : kParamRows) {
    if (r.kept.at == at) r.kept.store(s, r.kept);
  }
}
