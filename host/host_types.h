// The host's types, status numbers and records, as the interface module sees them.
#pragma once

#include "host/acquisition_records.h"
#include "host/basic_types.h"
#include "host/image_record.h"
#include "host/status_codes.h"
#include "host/value_cell.h"
