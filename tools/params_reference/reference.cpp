#include "tools/params_reference/reference.h"

#include <cstdio>

#include "acq/hAcqKestrolane.h"
#include "acq/params/lists.h"
#include "camlib/camera_library.h"
#include "camlib/messages.h"
#include "host/host_services.h"

namespace ksref {
namespace {

// The texts are the module's bytes: ASCII, except the GBK full-width comma of one description,
// written here as the character it stands for. Any other byte shows as \xNN.
std::string ForDocument(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    // Looking one byte ahead stays inside the string, since at worst p[1] is the terminating zero.
    // The pair A3 AC becomes one comma, while A3 followed by another byte shows as \xA3.
    if (byte == 0xA3 && static_cast<unsigned char>(p[1]) == 0xAC) {
      out += "\xEF\xBC\x8C";  // U+FF0C FULLWIDTH COMMA
      ++p;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += *p;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

std::string Quoted(const char* text) {
  std::string quoted = "\"";
  quoted += ForDocument(text);
  quoted += '"';
  return quoted;
}

// Fifteen significant digits hide the binary rounding, and %g drops trailing zeros: 0.1 gives
// "0.1" and 1000.0 gives "1000".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

std::string TypeOf(const ParamRow& r) {
  switch (r.type) {
    case ParamType::kInteger:
      // Both parts are needed: the read kind counts only for a row whose set order is not 0, as in
      // RangeOrValues.
      return r.set.order != 0 && r.set.read == ReadKind::kIgnored ? "integer (value ignored)"
                                                                  : "integer";
    case ParamType::kFloat:
      return "float";
    case ParamType::kString:
      return "string";
  }
  return "";
}

std::string AccessOf(const ParamRow& r) {
  switch (r.access) {
    case ParamAccess::kReadWrite:
      return "read-write";
    case ParamAccess::kReadOnly:
      return "read-only";
    case ParamAccess::kWriteOnly:
      return "write-only";
    case ParamAccess::kHost:
      return "write (host parameter)";
  }
  return "";
}

// A range is the whole answer, and the lists of the row are then not looked at. Otherwise the text
// starts with the listed values, or "-" without any, and what the set operation also takes is
// added.
std::string RangeOrValues(const ParamRow& r) {
  if (r.range) {
    const ParamRange& g = *r.range;
    return Number(g.minimum) + " to " + Number(g.maximum) + ", step " + Number(g.step);
  }
  std::vector<std::string> values;
  for (const EnumText& entry : r.texts) values.push_back(Quoted(entry.text));
  for (const int64_t value : r.integers) values.push_back(std::to_string(value));
  std::string out = values.empty() ? "-" : "values: " + Joined(values);
  // Texts the set operation takes beyond the listed ones.
  std::vector<std::string> also;
  for (const EnumText& entry : r.set.accepted) {
    // Keeps a listed text from showing twice: with the texts "on" and "off", and "on" and "auto"
    // accepted, only "auto" is added.
    if (FindEnumText(r.texts, entry.text) == nullptr) also.push_back(Quoted(entry.text));
  }
  if (!also.empty()) out += "; also accepted: " + Joined(also);
  if (r.set.order != 0 && r.set.read == ReadKind::kText && r.set.accepted.empty()) {
    out += "; every text is accepted";
  }
  return out;
}

// The range comes first, so a row with both a range and a kept value shows the range's initial
// value, without the words about open.
std::string DefaultOf(const ParamRow& r) {
  if (r.range) return Number(r.range->initial);
  if (r.kept.at == KeptAt::kNever) return "-";
  const std::string kept =
      r.type == ParamType::kString ? Quoted(r.kept.text) : std::to_string(r.kept.integer);
  return kept + " (set by open)";
}

// The cells must stay in the order of the header in Parameters, since nothing but the position
// ties them to their columns.
std::vector<std::string> ParameterLine(const ParamRow& r) {
  return {std::string("`").append(r.name).append("`"),
          TypeOf(r),
          AccessOf(r),
          RangeOrValues(r),
          DefaultOf(r),
          r.description != nullptr ? ForDocument(r.description) : "-"};
}

Table Parameters(bool host) {
  Table table;
  if (host) {
    table.title = "Host parameters the interface accepts";
    table.introduction =
        "The host's own parameters that the interface also takes; they are not in its list of "
        "additional parameters.";
  } else {
    table.title = "Parameters";
    table.introduction =
        "The interface's additional parameters, in the order information query 4 lists them. "
        "Default is the last value of the range answer (`<name>_range`), or the value open "
        "stores for the values the interface keeps itself.\n\n"
        "A set reads one value cell. A set of a parameter that takes a value with no cell (a "
        "count below 1, or no cells) answers 5326 (invalid parameter value): no camera call is "
        "made and nothing is stored. Of several cells the first is taken and the rest are not "
        "looked at. The parameters whose value is ignored act without a cell.";
  }
  table.header = {"Name", "Type", "Access", "Range or values", "Default", "Description"};
  for (const ParamRow& r : kParamRows) {
    if ((r.access == ParamAccess::kHost) == host) table.rows.push_back(ParameterLine(r));
  }
  return table;
}

std::string CellText(const Hcpar& cell) {
  // The type tells which member of par holds the value, so it must be checked before one is read.
  switch (cell.type) {
    case LONG_PAR:
      return std::to_string(cell.par.l);
    case DOUBLE_PAR:
      return Number(cell.par.d);
    case STRING_PAR:
      return Quoted(cell.par.s);
    default:
      return "?";
  }
}

// The values of a list; the list of every parameter name is named rather than repeated.
std::string ValuesText(const Hcpar* values, int32_t count) {
  if (values == nullptr || count == 0) return "none";
  // Starting from the comparison of the counts also guards the index below: if the counts differ,
  // the && stops before g_ParamsList is read. The cells are gathered in either case, for when a
  // name turns out different.
  bool all_names = count == static_cast<int32_t>(g_ParamsList.size());
  std::vector<std::string> cells;
  for (int32_t i = 0; i < count; ++i) {
    cells.push_back(CellText(values[i]));
    all_names = all_names && values[i].type == STRING_PAR &&
                std::string(values[i].par.s) == g_ParamsList[static_cast<size_t>(i)];
  }
  if (all_names)
    return std::to_string(count) + " texts: the names of the parameter table, in order";
  return Joined(cells);
}

struct QueryAnswer {
  std::string text;
  std::string values;
};

QueryAnswer Ask(int32_t query) {
  constexpr int32_t kOpenDefaultsQuery = 3;
  constexpr int32_t kCameraListQuery = 12;
  // The camera list depends on the cameras connected; the open defaults (below) on the host.
  if (query == kCameraListQuery) {
    return {Quoted(MessageText(kMessageCameraCount, kLanguageEnglish)) +
                " with the number of cameras found, or " +
                Quoted(MessageText(kMessageNoDevice, kLanguageEnglish)) + " when none is found",
            "the device name of each camera found (none when none is found)"};
  }
  // Set to null and 0 so that a query that fills in nothing still gives a defined answer: "?" and
  // "none".
  char* info = nullptr;
  Hcpar* values = nullptr;
  HINT count = 0;
  const Herror status = FGInfo(nullptr, query, &info, &values, &count);
  QueryAnswer answer{info != nullptr ? Quoted(info) : "?", ValuesText(values, count)};
  // Tested before the status, so the fixed text is used for this query even when the call fails.
  if (query == kOpenDefaultsQuery) {
    // No interface record is registered here, so the host's list is not made.
    answer.values = "the open defaults, as the host builds them from the interface record";
  } else if (status != H_MSG_OK) {
    answer.values = "status " + std::to_string(status);
  }
  // The answer holds its own strings by now, so the list can go. The cases above do not return
  // early, because the list must be freed for them too.
  if (values != nullptr) HXFree(nullptr, values);
  return answer;
}

Table InfoQueries() {
  Table table;
  table.title = "Information queries";
  table.introduction =
      "The answers of the interface's information queries (English message texts). Queries "
      "with the same answer share a line.";
  table.header = {"Query", "Answer", "Values"};
  constexpr int32_t kQueries = 24;
  // Queries 0 to 23 are listed one by one; 24, the first number past them, is asked as the example
  // for the last row.
  const QueryAnswer outside = Ask(kQueries);
  int32_t first = 0;
  QueryAnswer run = Ask(0);
  for (int32_t query = 1; query <= kQueries; ++query) {
    // The loop goes one step past the last query with an empty answer that is never compared, only
    // to write out the final run.
    const QueryAnswer next = query < kQueries ? Ask(query) : QueryAnswer{};
    // Only neighbours are joined. If 5, 6 and 7 agree, nothing is written until 8 differs; then
    // first is 5 and last is 7, giving "5 to 7". A run of two gives "5, 6", and a single query
    // just its number.
    if (query < kQueries && next.text == run.text && next.values == run.values) continue;
    const int32_t last = query - 1;
    std::string numbers = std::to_string(first);
    if (last == first + 1) numbers += ", " + std::to_string(last);
    if (last > first + 1) numbers += " to " + std::to_string(last);
    table.rows.push_back({numbers, run.text, run.values});
    first = query;
    run = next;
  }
  table.rows.push_back({"any other number", outside.text, outside.values});
  return table;
}

}  // namespace

std::vector<Table> BuildReference() {
  return {Parameters(false), Parameters(true), InfoQueries()};
}

}  // namespace ksref
