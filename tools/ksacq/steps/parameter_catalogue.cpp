/*
 * Describes parameters by asking the open camera for a name with an ending added, and treats a
 * refused question as an empty answer, so a parameter without a range or value list is still
 * described by what it does have. ReadParameterLists has to run before DescribeParameter, which
 * takes the access from the lists it fills; AskCatalogue and CatalogueType need no lists. Nothing
 * is kept between calls, so each one puts its queries to the camera again.
 */
#include "tools/ksacq/steps/parameter_catalogue.h"

#include <algorithm>
#include <cctype>

#include "host/info_queries.h"
#include "tools/ksacq/cli/typed_value.h"
#include "tools/ksacq/cli/value_text.h"

namespace ksacq {
namespace {

// The form with four iterators also compares the lengths, so a prefix is not equal to the longer
// name. The casts are needed because tolower is undefined for a negative char.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& each) { return EqualIgnoringCase(each, name); });
}

// The names are replaced only after the query succeeded; on failure the list keeps what it held
// and *result tells why.
bool ReadNames(host::Interface& iface, int32_t query, std::vector<std::string>* names,
               host::Result* result) {
  host::InfoAnswer answer;
  *result = host::Info(iface, query, &answer);
  if (!result->ok()) return false;
  names->clear();
  for (const host::Value& value : answer.values) names->push_back(host::ValueText(value));
  return true;
}

// Drops the status on purpose of a simple result: the caller sees an empty list whether the camera
// refused the name or answered with nothing. Clearing on failure keeps a partly filled answer from
// being used.
std::vector<host::Value> Query(host::Instance& camera, const std::string& name) {
  std::vector<host::Value> values;
  if (!camera.GetParam(name, &values).ok()) values.clear();
  return values;
}

// The first value stands for the whole list; an empty list gives "", which callers take as the
// sign to try the next source.
std::string TypeOf(const std::vector<host::Value>& values) {
  return values.empty() ? std::string() : ValueTypeName(values.front());
}

}  // namespace

// The && chain stops at the first failure, so *result belongs to the query that failed and the
// lists after it stay untouched.
bool ReadParameterLists(host::Interface& iface, ParameterLists* lists, host::Result* result) {
  return ReadNames(iface, kQueryParameters, &lists->all, result) &&
         ReadNames(iface, kQueryParametersReadOnly, &lists->read_only, result) &&
         ReadNames(iface, kQueryParametersWriteOnly, &lists->write_only, result);
}

ParameterEntry DescribeParameter(host::Instance& camera, const std::string& name,
                                 const ParameterLists& lists) {
  ParameterEntry entry;
  entry.name = name;
  const bool write_only = Contains(lists.write_only, name);
  // Write-only wins for a name found in both lists, and a name in neither is read-write.
  entry.access = write_only                        ? "write-only"
                 : Contains(lists.read_only, name) ? "read-only"
                                                   : "read-write";
  entry.range = Query(camera, name + "_range");
  entry.values = Query(camera, name + "_values");
  if (const auto description = Query(camera, name + "_description"); !description.empty()) {
    entry.description = host::ValueText(description.front());
  }
  // A write-only parameter is not read at all: current stays absent and current_result keeps its
  // initial state, so readers of the entry must check the access first.
  if (!write_only) {
    std::vector<host::Value> current;
    entry.current_result = camera.GetParam(name, &current);
    if (entry.current_result.ok()) entry.current = std::move(current);
  }
  // The catalogue answers come before the current value, which is the last resort for a parameter
  // with neither range nor value list.
  entry.type = TypeOf(entry.range);
  if (entry.type.empty()) entry.type = TypeOf(entry.values);
  if (entry.type.empty() && entry.current) entry.type = TypeOf(*entry.current);
  return entry;
}

CatalogueAnswer AskCatalogue(host::Instance& camera, const std::string& name) {
  CatalogueAnswer answer;
  answer.range = Query(camera, name + "_range");
  answer.values = Query(camera, name + "_values");
  answer.type = TypeOf(answer.range);
  if (answer.type.empty()) answer.type = TypeOf(answer.values);
  return answer;
}

std::string CatalogueType(host::Instance& camera, const std::string& name) {
  return AskCatalogue(camera, name).type;
}

nlohmann::ordered_json ParameterEntryJson(const ParameterEntry& entry) {
  nlohmann::ordered_json object = {
      {"name", entry.name}, {"type", entry.type}, {"access", entry.access}};
  // Empty parts are left out instead of written as empty arrays, so a missing key means the camera
  // gave nothing.
  if (!entry.range.empty()) object["range"] = JsonValues(entry.range);
  if (!entry.values.empty()) object["values"] = JsonValues(entry.values);
  if (entry.description) object["description"] = *entry.description;
  if (entry.current) {
    // A single value is written bare and several as an array: one value 5 gives 5, the values 5
    // and 6 give [5, 6].
    object["value"] =
        entry.current->size() == 1 ? JsonValue(entry.current->front()) : JsonValues(*entry.current);
  } else if (entry.access != "write-only") {
    object["value_status"] = entry.current_result.status;
  }
  return object;
}

}  // namespace ksacq
