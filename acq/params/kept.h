// What open stores in the values the module keeps, taken from their rows.
#pragma once

#include "acq/instance_state.h"
#include "acq/params/row.h"

// Stores the kept value of every row that open stores at that point.
void StoreKeptDefaults(InstanceState& s, KeptAt at);
