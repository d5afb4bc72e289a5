// interface: loads and registers the module and shows what its FGInit wrote into the interface
// record (version, availability, instance limit, the fifteen operation slots, the open
// defaults), with the interface's description, revision and message-language text.
#include <cstring>
#include <string>

#include "host/info_queries.h"
#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// One row pairs the name a slot is reported under with a test for its pointer in the record. The
// tests are lambdas without captures, so they convert to plain function pointers and the table can
// be constexpr.
struct SlotRow {
  const char* name;
  bool (*present)(const FGClass&);
};

// The row order is the order of the report, both in the text lists and in the JSON object, which
// keeps insertion order. The total in "N of 15 present" comes from the size of this table, so a
// row added here is counted without another change.
constexpr SlotRow kSlots[] = {
    {"OpenRequest", [](const FGClass& r) { return r.OpenRequest != nullptr; }},
    {"Open", [](const FGClass& r) { return r.Open != nullptr; }},
    {"Close", [](const FGClass& r) { return r.Close != nullptr; }},
    {"Grab", [](const FGClass& r) { return r.Grab != nullptr; }},
    {"GrabStartAsync", [](const FGClass& r) { return r.GrabStartAsync != nullptr; }},
    {"GrabAsync", [](const FGClass& r) { return r.GrabAsync != nullptr; }},
    {"GrabData", [](const FGClass& r) { return r.GrabData != nullptr; }},
    {"GrabDataAsync", [](const FGClass& r) { return r.GrabDataAsync != nullptr; }},
    {"Info", [](const FGClass& r) { return r.Info != nullptr; }},
    {"SetParam", [](const FGClass& r) { return r.SetParam != nullptr; }},
    {"GetParam", [](const FGClass& r) { return r.GetParam != nullptr; }},
    {"SetLut", [](const FGClass& r) { return r.SetLut != nullptr; }},
    {"GetLut", [](const FGClass& r) { return r.GetLut != nullptr; }},
    {"SetCallback", [](const FGClass& r) { return r.SetCallback != nullptr; }},
    {"GetCallback", [](const FGClass& r) { return r.GetCallback != nullptr; }},
};

// Taking the field as an array reference keeps its size in the type, so a plain pointer cannot be
// passed by mistake. strnlen stops at MAX_STRING, so a field filled to the end without a
// terminator is still read within its bounds.
std::string RecordText(const char (&field)[MAX_STRING]) {
  return std::string(field, strnlen(field, MAX_STRING));
}

// The open defaults in the order of the record, each as the value the host would pass.
std::vector<std::pair<std::string, host::Value>> OpenDefaults(const FGClass& r) {
  // Integers are widened to int64_t with braces, which refuse a narrowing conversion at compile
  // time. The trigger flag becomes the text "true" or "false" instead of a number, and the
  // fixed-size text fields go through RecordText.
  return {
      {"horizontal_resolution", int64_t{r.horizontal_resolution}},
      {"vertical_resolution", int64_t{r.vertical_resolution}},
      {"image_width", int64_t{r.image_width}},
      {"image_height", int64_t{r.image_height}},
      {"start_row", int64_t{r.start_row}},
      {"start_column", int64_t{r.start_col}},
      {"field", int64_t{r.field}},
      {"bits_per_channel", int64_t{r.bits_per_channel}},
      {"color_space", RecordText(r.color_space)},
      {"gain", double{r.gain}},
      {"external_trigger", std::string(r.external_trigger ? "true" : "false")},
      {"camera_type", RecordText(r.camera_type)},
      {"device", RecordText(r.device)},
      {"port", int64_t{r.port}},
      {"line_in", int64_t{r.line_in}},
  };
}

// The answer text of an information query, or the failure's text in its place.
std::string InfoText(host::Interface& iface, int32_t query) {
  // A refused query does not end the step: its message takes the place of the answer in
  // parentheses, so the reader can tell it from a real description.
  host::InfoAnswer answer;
  const host::Result result = host::Info(iface, query, &answer);
  return result.ok() ? answer.text : "(" + result.message + ")";
}

// Gives an empty string both for a refused query and for an answer without values, so the revision
// line then ends after its label. Unlike InfoText, it does not pass on the failure message.
std::string FirstInfoValue(host::Interface& iface, int32_t query) {
  host::InfoAnswer answer;
  // The order matters: values are looked at only after the query succeeded, and front() is reached
  // only when there is at least one.
  if (!host::Info(iface, query, &answer).ok() || answer.values.empty()) return {};
  return host::ValueText(answer.values.front());
}

// What the host's operators tell of the interface, on a host that hands out no record.
void ReportWithoutRecord(host::Interface& iface, const Reporter& reporter,
                         const std::string& description, const std::string& revision,
                         const std::string& message_text) {
  // The defaults are asked for here because there is no record to take them from. If the query
  // fails, the text shows the message in parentheses and the JSON holds null under "defaults",
  // while the step still counts as done.
  host::InfoAnswer defaults;
  const host::Result asked = host::Info(iface, kQueryDefaults, &defaults);
  const std::string& library = iface.host().files().c_library;
  reporter.Text("interface: " + iface.name() + " (as the host " + library + " loaded it)");
  reporter.Text("registration: the host loaded and registered it (FGInit answered 2)");
  reporter.Text("description: " + description);
  reporter.Text("revision: " + revision);
  reporter.Text("record: not shown, the host hands out no interface record (it has no " +
                std::string(host::kInterfaceRecordName) + ": a real host)");
  reporter.Text("open defaults (query 3): " +
                (asked.ok() ? DisplayValues(defaults.values) : "(" + asked.message + ")"));
  reporter.Text("message language sample text (query 1): " + message_text);
  // "record": false tells a consumer which shape it has: this object carries "host" and the raw
  // default values, but no path, version, instance counts or slots.
  reporter.Json({{"step", "interface"},
                 {"status", H_MSG_OK},
                 {"name", iface.name()},
                 {"host", library},
                 {"record", false},
                 {"description", description},
                 {"revision", revision},
                 {"defaults", asked.ok() ? JsonValues(defaults.values) : nlohmann::ordered_json()},
                 {"message_language_text", message_text}});
}

}  // namespace

bool RunInterface(const InterfaceStep&, Session& session) {
  // A null interface ends the step with false and no report from here.
  host::Interface* iface = session.Interface();
  if (iface == nullptr) return false;
  const Reporter& reporter = session.reporter();
  // In the message language.
  const std::string message_text = InfoText(*iface, kQueryInfoNoDevice);
  // These texts are asked for before the branch because both forms of the report show them. None
  // of them can fail the step, since the helpers turn a refused query into text.
  const std::string description = InfoText(*iface, kQueryGeneral);
  const std::string revision = FirstInfoValue(*iface, kQueryRevision);
  if (!host::HasInterfaceRecord(*iface)) {
    ReportWithoutRecord(*iface, reporter, description, revision, message_text);
    return true;
  }
  // The record is held on the heap and freed on each way out. The reference `record` taken below
  // points into it, so `read` has to stay alive until the report is finished.
  auto read = std::make_unique<FGClass>();
  std::string path;
  // Here a failure does end the step, because nearly everything after it is read from the record.
  // The fix text is left empty.
  if (const host::Result result = host::ReadInterfaceRecord(*iface, read.get(), &path);
      !result.ok()) {
    reporter.Failure("interface", "reading the interface record", result, "");
    return false;
  }
  const FGClass& record = *read;

  // One pass over the table fills the two name lists, the JSON object and the count, so the text
  // and the JSON cannot disagree about a slot.
  std::string present;
  std::string missing;
  nlohmann::ordered_json slots = nlohmann::ordered_json::object();
  int present_count = 0;
  for (const SlotRow& slot : kSlots) {
    const bool filled = slot.present(record);
    slots[slot.name] = filled;
    // The reference picks the list to extend, and the separator depends on whether that list is
    // still empty. With OpenRequest and Open filled and Close null, present becomes "OpenRequest,
    // Open", missing becomes "Close" and the count is 2.
    std::string& list = filled ? present : missing;
    list += (list.empty() ? "" : ", ") + std::string(slot.name);
    present_count += filled ? 1 : 0;
  }
  // Filled in the loop that prints the open defaults below, so it must not be reported before that
  // loop has run.
  nlohmann::ordered_json defaults = nlohmann::ordered_json::object();
  reporter.Text("interface: " + path);
  // FGInit answers 2 only once the module has found, loaded and bound its camera library.
  reporter.Text("registration: FGInit answered 2; the camera library is found, loaded and bound");
  reporter.Text("description: " + description);
  reporter.Text("revision: " + revision);
  reporter.Text("version: " + std::to_string(record.interface_version));
  reporter.Text(std::string("available: ") + (record.available ? "yes" : "no"));
  reporter.Text("instances: " + std::to_string(record.instances_num) + " open, at most " +
                std::to_string(record.instances_max));
  reporter.Text("slots: " + std::to_string(present_count) + " of " +
                std::to_string(std::size(kSlots)) + " present: " + present);
  // Left out when no slot is missing; the JSON still lists each slot with true or false.
  if (!missing.empty()) reporter.Text("slots missing: " + missing);
  reporter.Text("open defaults:");
  // The vector is a temporary, but the range-based for keeps it alive until the loop ends, so the
  // bound names and values stay valid.
  for (const auto& [name, value] : OpenDefaults(record)) {
    reporter.Text("  " + name + " = " + DisplayValue(value));
    defaults[name] = JsonValue(value);
  }
  // A sample of the message table in the registry's language: nothing is looked for here.
  reporter.Text("message language sample text (query 1): " + message_text);
  // The flag is compared with 0 so that the JSON gets a boolean and not the record's number.
  reporter.Json({{"step", "interface"},
                 {"status", H_MSG_OK},
                 {"path", path},
                 {"record", true},
                 {"description", description},
                 {"revision", revision},
                 {"version", record.interface_version},
                 {"available", record.available != 0},
                 {"instances_num", record.instances_num},
                 {"instances_max", record.instances_max},
                 {"slots", slots},
                 {"defaults", defaults},
                 {"message_language_text", message_text}});
  return true;
}

}  // namespace ksacq
