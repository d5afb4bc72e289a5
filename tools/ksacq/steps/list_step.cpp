// list: the cameras as the camera-list query reports them, the count text and one line per
// camera. The name is the query's device name (what --device takes); the model, port text and
// serial number come from the camera library's device record of that camera, read from the
// library directly because the interface hands out the names alone; the sensor size from an
// open of the camera (its instance record).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "host/info_queries.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/session/device_records.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

struct CameraDetails {
  std::string name;                         // the device name
  std::optional<DeviceRecordTexts> record;  // none when no record could be matched to the name
  int32_t sensor_width = 0;                 // 0: the open failed, or the host did not tell
  int32_t sensor_height = 0;
  host::Result opened;
};

bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The device the camera opened, as the host's record names it, or else as it was asked for: a
// "default" open is the first camera of the list, as the interface picks it.
std::string OpenedDevice(const host::Instance& camera, const std::string& first_name) {
  if (const std::optional<FGInstance> record = camera.Record()) {
    return std::string(record->device, strnlen(record->device, MAX_STRING));
  }
  return camera.device() == host::kDefaultText ? first_name : camera.device();
}

// The record of each name: the query lists the names in the order of the library's records, so
// name i is record i when the counts agree and the name starts with the record's camera name (a
// network camera's name goes on with "@ETH"). A list that changed between the two enumerations
// leaves the names it cannot match without a record.
void MatchRecords(const std::vector<DeviceRecordTexts>& records,
                  std::vector<CameraDetails>* cameras) {
  if (records.size() != cameras->size()) return;
  for (size_t i = 0; i < records.size(); ++i) {
    CameraDetails& camera = (*cameras)[i];
    if (camera.name.compare(0, records[i].name.size(), records[i].name) == 0) {
      camera.record = records[i];
    }
  }
}

// Opens the camera with the interface's defaults for everything but the device, so that no open
// argument of the command line (a colour space, bits) refuses one camera of the list. The camera
// the session holds open is read where it is: a second open would find it busy.
void ReadSensor(Session& session, const std::string& first_name, CameraDetails* details) {
  host::Instance* camera = session.HeldCamera();
  std::unique_ptr<host::Instance> opened;
  if (camera == nullptr || !SameName(details->name, OpenedDevice(*camera, first_name))) {
    host::OpenArguments arguments;
    arguments.device = details->name;
    details->opened = host::Open(*session.Interface(), arguments, &opened);
    if (!details->opened.ok()) return;
    camera = opened.get();
  }
  // A real host hands out no record of the instance: the sensor's size stays untold.
  if (const std::optional<FGInstance> record = camera->Record()) {
    details->sensor_width = record->width_max;
    details->sensor_height = record->height_max;
  }
}

std::string Sensor(const CameraDetails& details) {
  if (!details.opened.ok()) {
    return "(open: status " + std::to_string(details.opened.status) + ", " +
           details.opened.message + ")";
  }
  if (details.sensor_width == 0) return "-";
  return std::to_string(details.sensor_width) + " x " + std::to_string(details.sensor_height);
}

// A record text for the table: "-" for an empty one or none.
std::string Cell(const CameraDetails& details, std::string DeviceRecordTexts::*member) {
  if (!details.record || ((*details.record).*member).empty()) return "-";
  return (*details.record).*member;
}

void ReportTable(const Reporter& reporter, const std::vector<CameraDetails>& cameras) {
  constexpr size_t kColumns = 5;
  const std::array<std::string, kColumns> header = {"name", "model", "port", "serial", "sensor"};
  std::vector<std::array<std::string, kColumns>> rows;
  for (const CameraDetails& each : cameras) {
    rows.push_back({each.name, Cell(each, &DeviceRecordTexts::model),
                    Cell(each, &DeviceRecordTexts::port), Cell(each, &DeviceRecordTexts::serial),
                    Sensor(each)});
  }
  std::array<size_t, kColumns - 1> widths = {};
  for (size_t column = 0; column < widths.size(); ++column) {
    widths[column] = header[column].size();
    for (const auto& row : rows) widths[column] = std::max(widths[column], row[column].size());
  }
  auto line = [&](const std::array<std::string, kColumns>& cells) {
    std::string text;
    for (size_t column = 0; column < widths.size(); ++column) {
      text += cells[column] + std::string(widths[column] + 2 - cells[column].size(), ' ');
    }
    return text + cells.back();
  };
  reporter.Text(line(header));
  for (const auto& row : rows) reporter.Text(line(row));
}

nlohmann::ordered_json CameraJson(const CameraDetails& details) {
  nlohmann::ordered_json camera = {{"name", details.name}};
  auto text = [&](std::string DeviceRecordTexts::*member) {
    return details.record ? nlohmann::ordered_json((*details.record).*member)
                          : nlohmann::ordered_json();
  };
  camera["camera_name"] = text(&DeviceRecordTexts::name);
  camera["model"] = text(&DeviceRecordTexts::model);
  camera["port"] = text(&DeviceRecordTexts::port);
  camera["serial"] = text(&DeviceRecordTexts::serial);
  if (details.opened.ok() && details.sensor_width != 0) {
    camera["sensor_width"] = details.sensor_width;
    camera["sensor_height"] = details.sensor_height;
  } else if (!details.opened.ok()) {
    camera["open_status"] = details.opened.status;
  }
  return camera;
}

}  // namespace

bool RunList(const ListStep& step, Session& session) {
  host::Interface* iface = session.Interface();
  if (iface == nullptr) return false;
  host::InfoAnswer answer;
  const host::Result result = host::Info(*iface, kQueryInfoBoards, &answer);
  const Reporter& reporter = session.reporter();
  if (!result.ok()) {
    reporter.Failure("list", "listing the cameras", result,
                     FixFor(Operation::kInfo, result.status, "device"));
    return false;
  }
  std::vector<std::string> names;
  for (const host::Value& value : answer.values) names.push_back(host::ValueText(value));
  reporter.Text(answer.text);
  nlohmann::ordered_json json = {
      {"step", "list"}, {"status", H_MSG_OK}, {"text", answer.text}, {"devices", names}};
  if (step.names_only) {
    for (const std::string& name : names) reporter.Text(name);
  } else {
    std::vector<CameraDetails> cameras;
    for (const std::string& name : names) cameras.push_back({name, std::nullopt, 0, 0, {}});
    if (!cameras.empty()) {
      std::string error;
      if (const auto records = ReadDeviceRecords(&error)) {
        MatchRecords(*records, &cameras);
      } else {
        reporter.Warning("list", "no model, port or serial number: " + error);
      }
    }
    for (CameraDetails& each : cameras) ReadSensor(session, names.front(), &each);
    if (!cameras.empty()) ReportTable(reporter, cameras);
    json["cameras"] = nlohmann::ordered_json::array();
    for (const CameraDetails& each : cameras) json["cameras"].push_back(CameraJson(each));
  }
  reporter.Json(json);
  return true;
}

}  // namespace ksacq
