// settings save FILE | settings load FILE: the camera's readable-and-writable parameters as a
// JSON file, and set again from one. The file may come from anywhere: it is read up to a bound,
// and each entry's name and value type are checked before anything is sent.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/ksacq/cli/suggestion.h"
#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/parameter_catalogue.h"
#include "tools/ksacq/steps/set_check.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// A settings file is a few kilobytes; anything much larger is not one.
constexpr std::streamsize kLargestFile = 1 << 20;
// Values of one parameter (a multi-value answer) at most.
constexpr size_t kMostValues = 64;
constexpr const char* kFormat = "ksacq settings";

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The parameters a settings file holds: readable and writable, in the interface's list order.
std::vector<std::string> Settable(const ParameterLists& lists) {
  std::vector<std::string> names;
  for (const std::string& name : lists.all) {
    if (!Listed(lists.read_only, name) && !Listed(lists.write_only, name)) names.push_back(name);
  }
  return names;
}

// Integers are asked for first and keep their type: 5 becomes an int64_t, 5.0 a double. A boolean,
// null, object or nested list gives nullopt, which Load turns into a refusal of the entry.
std::optional<host::Value> ValueOfJson(const nlohmann::json& value) {
  if (value.is_number_integer()) return host::Value{value.get<int64_t>()};
  if (value.is_number_float()) return host::Value{value.get<double>()};
  if (value.is_string()) return host::Value{value.get<std::string>()};
  return std::nullopt;
}

// Reads the parameters before it opens the file, so an existing file is not emptied until the
// camera has answered. A parameter that cannot be read, or answers no value, does not fail the
// save; false means that the file could not be written.
bool Save(const std::string& file, Session& session, host::Instance& camera,
          const ParameterLists& lists) {
  const Reporter& reporter = session.reporter();
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  std::string unread;
  for (const std::string& name : Settable(lists)) {
    std::vector<host::Value> values;
    if (!camera.GetParam(name, &values).ok() || values.empty()) {
      unread += (unread.empty() ? "" : ", ") + name;
      continue;
    }
    parameters[name] = values.size() == 1 ? JsonValue(values.front()) : JsonValues(values);
  }
  const nlohmann::ordered_json settings = {
      {"format", kFormat}, {"device", camera.device()}, {"parameters", parameters}};
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // By default dump throws on text that is not valid UTF-8; with replace such bytes come out as
  // the replacement character and the save goes on.
  out << settings.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  out.close();
  // Tested after close, which flushes: the one test covers a failed open, a failed write and a
  // failed flush.
  if (!out) {
    reporter.Problem("settings", "settings save " + file, "cannot write " + file,
                     "check that its folder exists and can be written");
    return false;
  }
  if (!unread.empty()) reporter.Warning("settings save", "not readable now, left out: " + unread);
  reporter.Text("settings: " + std::to_string(parameters.size()) + " parameters saved to " + file);
  reporter.Json({{"step", "settings"},
                 {"status", H_MSG_OK},
                 {"action", "save"},
                 {"file", file},
                 {"parameters", parameters.size()}});
  return true;
}

// The file's parameters, or a problem with the file as a whole in *problem.
std::optional<nlohmann::json> ReadSettingsFile(const std::string& file, std::string* problem) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *problem = "cannot read " + file;
    return std::nullopt;
  }
  // One byte above the bound is asked for, so a file of exactly 1048576 bytes passes and a longer
  // one shows without being read whole. A shorter file puts the stream in a failed state, so the
  // count is tested instead.
  std::string text(static_cast<size_t>(kLargestFile) + 1, '\0');
  in.read(text.data(), kLargestFile + 1);
  if (in.gcount() > kLargestFile) {
    *problem = file + " is larger than " + std::to_string(kLargestFile) +
               " bytes: no settings file of ksacq is";
    return std::nullopt;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  const nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
  if (settings.is_discarded() || !settings.is_object()) {
    *problem = file + " is no JSON object";
    return std::nullopt;
  }
  // Save's "format" and "device" are not compared here, so a file saved from another camera is
  // taken too and judged entry by entry.
  const auto parameters = settings.find("parameters");
  if (parameters == settings.end() || !parameters->is_object()) {
    *problem = file + " has no \"parameters\" object";
    return std::nullopt;
  }
  return *parameters;
}

struct Entry {
  std::string name;
  std::vector<host::Value> values;
};

// Checks every entry, sorts those that passed, then sends them in up to two rounds. A refused
// entry makes the answer false but does not hold back the others, so after a failed load the
// camera may carry part of the file's settings.
bool Load(const std::string& file, Session& session, host::Instance& camera,
          const ParameterLists& lists) {
  const Reporter& reporter = session.reporter();
  std::string problem;
  const std::optional<nlohmann::json> parameters = ReadSettingsFile(file, &problem);
  if (!parameters) {
    reporter.Problem("settings", "settings load " + file, problem,
                     "give a file that `ksacq settings save` wrote");
    return false;
  }
  const std::vector<std::string> settable = Settable(lists);
  bool ok = true;
  const auto refuse = [&](const std::string& name, const std::string& cause,
                          const std::string& fix) {
    reporter.Problem("settings", "settings load: " + name, cause, fix);
    ok = false;
  };
  // Checked first, each entry on its own; then sent in the interface's order.
  std::vector<Entry> entries;
  for (const auto& [name, value] : parameters->items()) {
    if (!Listed(lists.all, name)) {
      refuse(name, "no parameter of the interface",
             DidYouMean(name, settable) + "`ksacq params` lists the parameters");
      continue;
    }
    if (!Listed(settable, name)) {
      refuse(name, "not both readable and writable", "leave it out of the file");
      continue;
    }
    Entry entry{name, {}};
    // A lone value is wrapped in a list so that both forms share the count and the conversion
    // below. An empty list is refused, and so are 65 values.
    const nlohmann::json many = value.is_array() ? value : nlohmann::json::array({value});
    if (many.empty() || many.size() > kMostValues) {
      refuse(name, "holds " + std::to_string(many.size()) + " values",
             "give one value, or a list of up to " + std::to_string(kMostValues));
      continue;
    }
    for (const nlohmann::json& each : many) {
      if (const std::optional<host::Value> one = ValueOfJson(each)) entry.values.push_back(*one);
    }
    // Values that do not convert were skipped above, so a shorter count gives them away: [1, true,
    // 3] yields 2 of 3, and the entry is refused rather than sent with a value missing.
    if (entry.values.size() != many.size()) {
      refuse(name, "a value is no number nor text", "give numbers or texts");
      continue;
    }
    // One value is checked against the catalogue as `set` checks it: its type, range, values.
    if (entry.values.size() == 1) {
      const CatalogueAnswer catalogue = AskCatalogue(camera, name);
      host::Value& only = entry.values.front();
      only = InCatalogueType(only, catalogue, false);
      const bool text = std::holds_alternative<std::string>(only);
      // The check below lets a text pass for a parameter whose values are numbers, so the kind is
      // compared here: "fast" for a float parameter is refused. An empty type means there is
      // nothing to compare with.
      if (!catalogue.type.empty() && text != (catalogue.type == "text")) {
        refuse(name, DisplayValue(only) + " is no " + catalogue.type,
               name + " takes " + (catalogue.type == "integer" ? "an " : "a ") + catalogue.type);
        continue;
      }
      if (SetRefusal refusal; !CatalogueAccepts(name, only, catalogue, &refusal)) {
        refuse(name, refusal.cause, refusal.fix);
        continue;
      }
    }
    entries.push_back(std::move(entry));
  }
  // Needed because items() walks a plain json object by name, not in the interface's order. Every
  // name here is in settable, so both searches find a position.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return std::find(settable.begin(), settable.end(), a.name) <
           std::find(settable.begin(), settable.end(), b.name);
  });
  // A parameter another one governs (a region within a binning, say) may be refused before that
  // one is set: whatever is refused is sent once more after the rest.
  std::vector<std::pair<Entry, host::Result>> refused;
  int64_t set = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Entry> round;
    if (pass == 0) {
      round = entries;
    } else {
      // Copied out before the clear, so the second round fills refused afresh and the reports
      // further down give the answer of the last attempt.
      for (auto& [entry, result] : refused) round.push_back(entry);
      refused.clear();
    }
    for (const Entry& entry : round) {
      // The catalogue is asked again for each single value, since entries set before this one may
      // have changed its answer. The range is not checked again, so the result of SetParam
      // decides. Lists go as they were read.
      std::vector<host::Value> sent = entry.values;
      if (sent.size() == 1)
        sent[0] = InCatalogueType(sent[0], AskCatalogue(camera, entry.name), false);
      const host::Result result = sent.size() == 1 ? camera.SetParam(entry.name, sent.front())
                                                   : camera.SetParam(entry.name, sent);
      if (result.ok()) {
        ++set;
      } else {
        refused.emplace_back(entry, result);
      }
    }
  }
  for (const auto& [entry, result] : refused) {
    reporter.Failure("settings",
                     "settings load: set " + entry.name + " " + DisplayValues(entry.values), result,
                     FixFor(Operation::kSet, result.status, entry.name));
    ok = false;
  }
  // An entry is sent again only when it was refused, so it counts once at most. The total includes
  // entries that failed the checks: of 10 with one unknown and one refused twice, it reads 8 of
  // 10.
  reporter.Text("settings: " + std::to_string(set) + " of " + std::to_string(parameters->size()) +
                " parameters set from " + file);
  reporter.Json({{"step", "settings"},
                 {"status", ok ? H_MSG_OK : H_MSG_FAIL},
                 {"action", "load"},
                 {"file", file},
                 {"set", set},
                 {"entries", parameters->size()}});
  return ok;
}

}  // namespace

bool RunSettings(const SettingsStep& step, Session& session) {
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  host::Interface* iface = session.Interface();
  ParameterLists lists;
  host::Result result;
  if (iface == nullptr || !ReadParameterLists(*iface, &lists, &result)) {
    session.reporter().Failure("settings", "reading the parameter lists", result, "");
    return false;
  }
  return step.save ? Save(step.file, session, *camera, lists)
                   : Load(step.file, session, *camera, lists);
}

}  // namespace ksacq
