// The host's numbered information queries, the query argument of an interface's Info slot: 0
// (the host's FG_QUERY_PORT) to 23 (FG_QUERY_GENERIC). Named here are the queries whose answers
// say what they are; the others are asked by number only.
#pragma once

#include <cstdint>

enum InfoQuery : int32_t {
  kQueryPort = 0,
  kQueryInfoNoDevice = 1,  // the no-camera text, in the message language
  kQueryGeneral = 2,       // what the interface is
  kQueryDefaults = 3,      // the open parameters' defaults, as the host lists them
  kQueryParameters = 4,    // the names of the interface's own parameters
  kQueryCameraType = 5,
  kQueryRevision = 6,
  kQueryBitsPerChannel = 9,  // the values the open arguments accept
  kQueryColorSpace = 10,
  kQueryExternalTrigger = 11,
  kQueryInfoBoards = 12,  // the cameras found at the moment of the query
  kQueryParametersReadOnly = 13,
  kQueryParametersWriteOnly = 14,
  kQueryGeneric = 23,
};

// How many numbers the host asks by: an interface answers them from a table of this many rows.
inline constexpr int32_t kInfoQueryCount = kQueryGeneric + 1;
