// What the interface tells about one of its parameters: access from the read-only and
// write-only lists, range, values and description from the "_range", "_values" and
// "_description" queries of the get operation, the current value from a plain get.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/ksacq/host/operators.h"

namespace ksacq {

// The names of the information queries that list the parameters and their access.
struct ParameterLists {
  std::vector<std::string> all;
  std::vector<std::string> read_only;
  std::vector<std::string> write_only;
};
// Queries 4, 13 and 14; false with the failure in *result.
bool ReadParameterLists(host::Interface& iface, ParameterLists* lists, host::Result* result);

struct ParameterEntry {
  std::string name;
  std::string access;               // "read-write", "read-only" or "write-only"
  std::string type;                 // "integer", "float", "text", or "" when nothing tells
  std::vector<host::Value> range;   // minimum, maximum, step, default; empty if refused
  std::vector<host::Value> values;  // empty if refused
  std::optional<std::string> description;
  std::optional<std::vector<host::Value>> current;  // absent for write-only parameters
  host::Result current_result;                      // why the current value is missing
};

ParameterEntry DescribeParameter(host::Instance& camera, const std::string& name,
                                 const ParameterLists& lists);

// What the catalogue accepts for a parameter: the "_range" answer (minimum, maximum, step,
// default) or the "_values" answer, each empty when refused, and the type they give.
struct CatalogueAnswer {
  std::vector<host::Value> range;
  std::vector<host::Value> values;
  std::string type;  // "integer", "float", "text", or "" when the catalogue gives neither
};
CatalogueAnswer AskCatalogue(host::Instance& camera, const std::string& name);

// The type the catalogue gives a parameter (range, else values), "" when it gives none.
std::string CatalogueType(host::Instance& camera, const std::string& name);

// The entry as `params --json` lists it: name, type, access, range or values, description, and
// the value (or the status that kept it from being read).
nlohmann::ordered_json ParameterEntryJson(const ParameterEntry& entry);

}  // namespace ksacq
