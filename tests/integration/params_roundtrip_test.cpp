// Every read-write parameter reads back the value that was set, on the simulated camera.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/info_queries.h"
#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

// A set made ahead of the case's own one. The value cell holds a bare pointer for texts, so the
// text must outlive the table, as the string literals used here do.
struct NamedValue {
  const char* name;
  Hcpar value;
};

// The value set and the value expected back are separate cells, so a row can state an answer that
// differs from what it sets. The cell type counts too: an integer answer to a float set fails the
// row.
struct RoundTrip {
  const char* name;
  Hcpar value;
  Hcpar read;                     // what the get answers afterwards
  std::vector<NamedValue> first;  // sets that make room for the value (a region to move)
};

// GoogleTest finds this overload by argument type and prints the parameter name for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* out) {
  *out << c.name;
}

RoundTrip Same(const char* name, Hcpar value) {
  return {name, value, value, {}};
}

const std::vector<RoundTrip>& RoundTrips() {
  // Built once on the first call, so the test instantiation and the coverage test walk the same
  // rows, whichever asks first.
  static const std::vector<RoundTrip> trips = {
      Same("grab_timeout", IntCell(2500)),
      Same("shutter", IntCell(20000)),
      Same("contrast", IntCell(150)),
      Same("gamma", IntCell(220)),
      Same("exposure_mode", IntCell(1)),
      Same("auto_exposure_target", IntCell(90)),
      Same("frame_speed", IntCell(2)),
      Same("anti_flick", IntCell(2)),
      Same("horizontal_mirror_enable", TextCell("enable")),
      Same("vertical_mirror_enable", TextCell("enable")),
      Same("sharpness", IntCell(40)),
      Same("noise_reduction_2d", TextCell("enable")),
      Same("noise_reduction_3d", TextCell("5")),
      Same("rotate", TextCell("180")),
      Same("monochrome_enable", TextCell("enable")),
      Same("inverse_enable", TextCell("enable")),
      Same("resolution", IntCell(2)),
      Same("resolution_mod", TextCell("BINSUM2X")),
      {"offsetX", IntCell(16), IntCell(16), {{"width", IntCell(640)}}},
      {"offsetY", IntCell(8), IntCell(8), {{"height", IntCell(480)}}},
      Same("width", IntCell(640)),
      Same("height", IntCell(480)),
      Same("trigger_mode", IntCell(1)),
      Same("trigger_level_jitter_time", IntCell(300)),
      Same("trigger_delay_time", IntCell(1500)),
      Same("trigger_shutter_mode", TextCell("GRR")),
      Same("trigger_signal_type", TextCell("DoubleEdge")),
      Same("strobe_mode", TextCell("MANUAL")),
      Same("strobe_polarity", TextCell("HighLevel")),
      Same("strobe_delay_time", IntCell(70)),
      Same("strobe_pulse_width", IntCell(20)),
      Same("color_temperature", IntCell(3)),
      Same("red_gain", FloatCell(1.5)),
      Same("green_gain", FloatCell(2.25)),
      Same("blue_gain", FloatCell(0.75)),
      Same("saturation", IntCell(150)),
      Same("gain", FloatCell(2.0)),
      Same("color_space", TextCell("BGR24")),
      Same("In0Mod", TextCell("GPInput")),
      Same("Out0Mod", TextCell("PWMOutput")),
      Same("Out1Mod", TextCell("StrobeOutput")),
      Same("GPO0", IntCell(1)),
      Same("GPO1", IntCell(2)),
      Same("GPO2", IntCell(3)),
      Same("GPO3", IntCell(4)),
      Same("PWMOut0Cycle", IntCell(2000)),
      Same("PWMOut0Duty", IntCell(30)),
      Same("PWMOut1Cycle", IntCell(500)),
      Same("PWMOut1Duty", IntCell(70)),
  };
  return trips;
}

class SetThenGet : public ParamsTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(SetThenGet, ReadsBackTheValueSet) {
  const RoundTrip& trip = GetParam();
  FGInstance* camera = OpenCamera();
  // The offset rows shrink the region first: with width 640 an offsetX of 16 ends at column 656,
  // inside the 1280 columns, while a full-width region would leave no room to move.
  for (const NamedValue& before : trip.first) {
    ASSERT_EQ(Set(camera, before.name, before.value), H_MSG_OK) << before.name;
  }
  ASSERT_EQ(Set(camera, trip.name, trip.value), H_MSG_OK);
  const GetAnswer answer = Get(camera, trip.name);
  ASSERT_EQ(answer.status, H_MSG_OK);
  EXPECT_EQ(answer.count, 1);
  const Hcpar& cell = answer.cells[0];
  // The type is settled before the switch, since it decides which member of the cell's union may
  // be read on both sides.
  ASSERT_EQ(cell.type, trip.read.type);
  switch (cell.type) {
    case LONG_PAR:
      EXPECT_EQ(cell.par.l, trip.read.par.l);
      break;
    case DOUBLE_PAR:
      // Exact comparison holds because the rows use values that survive the conversion: 2.25 is
      // 225 hundredths and a gain of 2.0 is 16 steps of 0.125.
      EXPECT_EQ(cell.par.d, trip.read.par.d);
      break;
    default:
      EXPECT_EQ(TextOf(cell), trip.read.par.s);
  }
}

INSTANTIATE_TEST_SUITE_P(ReadWriteParameters, SetThenGet, testing::ValuesIn(RoundTrips()));

// The table covers every read-write parameter the interface lists: all of its additional
// parameters except the read-only and the write-only ones.
TEST_F(ParamsTest, RoundTripsCoverEveryReadWriteParameter) {
  // TextOf copies each name into a string of its own, so the set stays valid after HXFree releases
  // the cells.
  auto names = [&](int32_t query) {
    char* info = nullptr;
    Hcpar* values = nullptr;
    int32_t count = 0;
    EXPECT_EQ(record().Info(proc_id(), query, &info, &values, &count), H_MSG_OK);
    std::set<std::string> list;
    for (int32_t i = 0; i < count; ++i) list.insert(TextOf(values[i]));
    HXFree(proc_id(), values);
    return list;
  };
  std::set<std::string> read_write = names(kQueryParameters);
  ASSERT_FALSE(read_write.empty());
  for (const std::string& name : names(kQueryParametersReadOnly)) read_write.erase(name);
  for (const std::string& name : names(kQueryParametersWriteOnly)) read_write.erase(name);

  std::set<std::string> covered;
  for (const RoundTrip& trip : RoundTrips()) covered.insert(trip.name);
  // Equality works in both directions: a listed parameter without a row fails, and so does a row
  // whose name is not listed as read-write. A repeated row goes unnoticed, because both sides are
  // sets.
  EXPECT_EQ(covered, read_write);
}

}  // namespace
}  // namespace kstest
