// Information queries by any number and by any name, on any camera list the library may report
// (device records with long, unterminated or empty texts, up to the table's 256 entries), with
// host and camera faults injected. Every answer must be a listed status whose text and value list
// the host can read and take back, and nothing may be left outstanding.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camlib/camera_types.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/module_session.h"
#include "sim/camera/sim_control.h"
#include "sim/host/runtime/info_queries.h"

namespace {

using ksfuzz::FuzzInput;
using ksfuzz::ModuleSession;

constexpr int kMaxQueries = 16;
constexpr int kMaxRecords = 256;

// A device-record text: empty, short, exactly full (no terminator), or any bytes.
void FillText(FuzzInput& in, char (&field)[kDeviceTextSize]) {
  std::memset(field, 0, sizeof field);
  const uint8_t kind = in.Byte();
  if (kind < 64) return;
  if (kind < 128) {
    std::memset(field, 'A' + kind % 26, sizeof field);
    return;
  }
  const std::string text = in.Text(sizeof field);
  std::memcpy(field, text.data(), text.size());
}

// The library reports these records instead of its configured cameras.
void ReportDeviceRecords(FuzzInput& in) {
  const uint8_t kind = in.Byte();
  const int count = kind < 240 ? kind % 7 : kMaxRecords - 2 + kind % 4;
  std::vector<CameraDeviceInfo> records(static_cast<size_t>(count > 0 ? count : 1));
  const int distinct = count < 4 ? count : 4;
  for (int i = 0; i < distinct; ++i) {
    CameraDeviceInfo& record = records[static_cast<size_t>(i)];
    for (char(*field)[kDeviceTextSize] :
         {&record.product_series, &record.product_name, &record.friendly_name, &record.link_name,
          &record.driver_version, &record.sensor_type, &record.port_type, &record.serial_number}) {
      FillText(in, *field);
    }
    record.instance = in.Raw<uint32_t>();
  }
  for (size_t i = static_cast<size_t>(distinct); i < records.size(); ++i) records[i] = records[0];
  KsSimSetDeviceRecords(records.data(), count);
}

void InjectFault(FuzzInput& in) {
  const uint8_t which = in.Byte();
  const int nth = 1 + which / 8 % 4;
  // Failing releases leave their block behind by nature; the fault sweeps cover them.
  switch (which % 8) {
    case 0:
    case 1:
      return kshost::FailNthAllocation(nth);
    case 2:
      return KsSimInjectStatus("CameraEnumerateDevice", -16, nth, (which & 64) != 0);
    case 3:
      return KsSimInjectStatus("CameraEnumerateDevice", -1, nth, (which & 64) != 0);
    default:
      return;
  }
}

void CheckAnswer(const std::string& query, const kshost::Result& result) {
  KS_REQUIRE(ksfuzz::IsListedStatus(result.status),
             "information query " + query + ": " + result.message);
}

void Query(ModuleSession& session, FuzzInput& in) {
  kshost::InfoAnswer answer;
  const uint8_t kind = in.Byte();
  if (kind < 128) {
    // Mostly the 24 queries and their neighbours, sometimes any number.
    const int32_t query = kind < 112 ? static_cast<int32_t>(in.Byte() % (kInfoQueryCount + 4)) - 2
                                     : static_cast<int32_t>(in.Integer());
    CheckAnswer(std::to_string(query), kshost::Info(session.iface(), query, &answer));
    return;
  }
  std::string name;
  if (kind < 224) {
    const auto names = kshost::InfoQueryNames();
    name = std::string(names[in.Below(names.size())].name);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z' && (kind & 1) != 0 && in.Flag()) c = static_cast<char>(c - 32);
    }
  } else {
    name = in.Text(24);
  }
  const kshost::Result result = kshost::Info(session.iface(), name, &answer);
  if (result.status == kshost::kHostUnknownInfoQuery) {
    KS_REQUIRE(!kshost::InfoQueryNumber(name), "a known query name refused: " + name);
    return;
  }
  CheckAnswer(name, result);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ModuleSession::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleSession& session = ModuleSession::Get();
  // Queries change nothing in the library: the cameras are set up again only after an input
  // that replaced them.
  static bool replaced = true;
  if (replaced) session.ResetCameras();
  FuzzInput in(data, size);
  replaced = in.Flag();
  if (replaced) ReportDeviceRecords(in);
  for (int i = 0; i < kMaxQueries && !in.empty(); ++i) {
    if (in.Byte() < 32) InjectFault(in);
    Query(session, in);
  }
  session.RequireQuiet("information queries");
  return 0;
}
