// The host's global variables, the defaults list built from an interface record, and the CPU
// cache answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/runtime/host_services_fixture.h"

namespace {

using GlobalsTest = HostServicesTest;

// Reads into a 64-bit buffer, the widest value the runtime writes, and keeps its low half.
Herror ReadGlobal(int32_t variable, int32_t* value) {
  // A null target is passed on as null, so that the runtime's own refusal can be tested. On
  // failure the caller's value stays as it was.
  INT4_8 read = 0;
  const Herror status = HAccessGlVar(nullptr, variable, GV_READ_INFO, value ? &read : nullptr, 0.0,
                                     nullptr, nullptr, 0);
  if (status == H_MSG_OK) *value = static_cast<int32_t>(read);
  return status;
}
// The new value travels as a double, whatever the variable's type, and the access kind 0 selects
// writing.
Herror WriteGlobal(int32_t variable, double value) {
  return HAccessGlVar(nullptr, variable, 0, nullptr, value, nullptr, nullptr, 0);
}

TEST_F(GlobalsTest, ImageReuseGlobalReadsWritesAndRestores) {
  // Starts at a value unlikely to be the variable's own, so a read that writes nothing would show.
  int32_t value = -99;
  ASSERT_EQ(ReadGlobal(HGInitNewImage, &value), H_MSG_OK);
  EXPECT_EQ(value, kshost::GetGlobal(HGInitNewImage));
  const int32_t saved = value;

  ASSERT_EQ(WriteGlobal(HGInitNewImage, 0.0), H_MSG_OK);
  ASSERT_EQ(ReadGlobal(HGInitNewImage, &value), H_MSG_OK);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(WriteGlobal(HGInitNewImage, saved), H_MSG_OK);
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), saved);

  kshost::SetGlobal(HGInitNewImage, 7);
  ASSERT_EQ(ReadGlobal(HGInitNewImage, &value), H_MSG_OK);
  EXPECT_EQ(value, 7);
  kshost::ResetServices();
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), saved) << "reset restores the start value";
}

// The fraction is dropped towards zero, so 3.9 becomes 3 and -2.7 becomes -2 rather than -3. Both
// ends of the 32-bit range are still accepted.
TEST_F(GlobalsTest, WrittenValuesAreConvertedToIntegers) {
  struct Case {
    double written;
    int32_t read;
  };
  for (const Case& c : {Case{3.0, 3}, Case{3.9, 3}, Case{-2.7, -2}, Case{2147483647.0, 2147483647},
                        Case{-2147483648.0, -2147483647 - 1}}) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(WriteGlobal(HGInitNewImage, c.written), H_MSG_OK);
    EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), c.read);
  }
}

TEST_F(GlobalsTest, RefusesWhatNoVariableCanTake) {
  // The 5 is the witness for the whole test: the last line expects it unchanged after all the
  // refused writes.
  kshost::SetGlobal(HGInitNewImage, 5);
  int32_t value = 0;
  EXPECT_EQ(ReadGlobal(-1, &value), kshost::kHostInvalidArgument);
  EXPECT_EQ(ReadGlobal(100000, &value), kshost::kHostInvalidArgument);
  EXPECT_EQ(ReadGlobal(HGInitNewImage, nullptr), kshost::kHostInvalidArgument);
  EXPECT_EQ(HAccessGlVar(nullptr, HGInitNewImage, 2, &value, 0, nullptr, nullptr, 0),
            kshost::kHostInvalidArgument);
  // The index is 64 bits wide: a caller that passes it in 32 leaves garbage in the upper half.
  for (INT4_8 index : {INT4_8{1}, INT4_8{1} << 32, INT4_8{-1}}) {
    INT4_8 read = 0;
    // The index 1 << 32 has a low half of zero, so it is refused only if all 64 bits are checked.
    // Reading and writing are both tried with each index.
    EXPECT_EQ(
        HAccessGlVar(nullptr, HGInitNewImage, GV_READ_INFO, &read, 0, nullptr, nullptr, index),
        kshost::kHostInvalidArgument)
        << index;
    EXPECT_EQ(
        HAccessGlVar(nullptr, HGInitNewImage, GV_WRITE_INFO, nullptr, 3, nullptr, nullptr, index),
        kshost::kHostInvalidArgument)
        << index;
  }
  // Not a number, infinity and values beyond the 32-bit range are refused, not clamped to the
  // nearest limit.
  for (double bad : {std::nan(""), 1e10, -1e10, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(WriteGlobal(HGInitNewImage, bad), kshost::kHostInvalidArgument) << bad;
  }
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), 5);
}

TEST_F(GlobalsTest, AReadFillsAllEightBytesOfTheTarget) {
  kshost::SetGlobal(HGInitNewImage, -2);
  // The pattern exposes a short write: if only four bytes were stored, the other half would keep
  // its ones and the result would not be -2. It also shows that the sign is carried into the upper
  // half.
  INT4_8 read = 0x1111111111111111;
  ASSERT_EQ(HAccessGlVar(nullptr, HGInitNewImage, GV_READ_INFO, &read, 0, nullptr, nullptr, 0),
            H_MSG_OK);
  EXPECT_EQ(read, -2);
}

// Counting starts when the fault is set, and reads and writes share one count. The read is access
// 1 and passes, the write is access 2 and fails, and the next write passes because the fault fires
// once.
TEST_F(GlobalsTest, TheNthAccessFailsOnceWithoutEffect) {
  kshost::SetGlobal(HGInitNewImage, 1);
  kshost::FailNthGlobalAccess(2);
  int32_t value = -1;
  EXPECT_EQ(ReadGlobal(HGInitNewImage, &value), H_MSG_OK);
  EXPECT_EQ(WriteGlobal(HGInitNewImage, 0), kshost::kHostInjectedFault);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), 1) << "the failed write changed nothing";
  EXPECT_EQ(WriteGlobal(HGInitNewImage, 0), H_MSG_OK);
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), 0);
}

// Every number differs from the others, so a default placed in the wrong cell is noticed. The gain
// of 1.25 is exact in a float and stays equal when widened to a double.
FGClass FilledRecord() {
  FGClass record{};
  record.horizontal_resolution = 1;
  record.vertical_resolution = 2;
  record.image_width = 3;
  record.image_height = 4;
  record.start_row = 5;
  record.start_col = 6;
  record.field = 7;
  record.bits_per_channel = 8;
  std::strcpy(record.color_space, "Gray");
  record.gain = 1.25f;
  record.external_trigger = false;
  std::strcpy(record.camera_type, "auto");
  std::strcpy(record.device, "0");
  record.port = 9;
  record.line_in = 10;
  return record;
}

using DefaultsTest = HostServicesTest;

TEST_F(DefaultsTest, ListsTheFifteenDefaultsInRecordOrder) {
  FGClass record = FilledRecord();
  Hcpar* values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(HFgGetDefaults(nullptr, &record, &values, &count), H_MSG_OK);
  ASSERT_EQ(count, 15);
  ASSERT_NE(values, nullptr);

  // The two arrays run in parallel. The integers are not contiguous: the port and the line, 9 and
  // 10, come after the texts in cells 13 and 14.
  const int integer_positions[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14};
  const int64_t integer_values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (size_t i = 0; i < std::size(integer_positions); ++i) {
    const Hcpar& cell = values[integer_positions[i]];
    EXPECT_EQ(cell.type, LONG_PAR) << "cell " << integer_positions[i];
    EXPECT_EQ(cell.par.l, integer_values[i]) << "cell " << integer_positions[i];
  }
  EXPECT_EQ(values[8].type, STRING_PAR);
  // Compares the addresses, not the characters. The record must therefore outlive the use of the
  // list, and the same holds for the camera type and the device below.
  EXPECT_EQ(values[8].par.s, record.color_space) << "texts point into the record";
  EXPECT_EQ(values[9].type, DOUBLE_PAR);
  EXPECT_DOUBLE_EQ(values[9].par.d, 1.25);
  EXPECT_EQ(values[10].type, STRING_PAR);
  // The trigger flag is listed as the text true or false, not as an integer.
  EXPECT_STREQ(values[10].par.s, "false");
  EXPECT_EQ(values[11].par.s, record.camera_type);
  EXPECT_EQ(values[12].par.s, record.device);
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0)
      << "the list is the runtime's own, not the interface's memory";
}

// The list is rebuilt on each call, so changes to the record appear after asking again. Nothing is
// freed between the calls, because the list belongs to the runtime.
TEST_F(DefaultsTest, EachCallReflectsTheRecordAsItIsThen) {
  FGClass record = FilledRecord();
  Hcpar* values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(HFgGetDefaults(nullptr, &record, &values, &count), H_MSG_OK);
  record.external_trigger = true;
  record.bits_per_channel = 12;
  ASSERT_EQ(HFgGetDefaults(nullptr, &record, &values, &count), H_MSG_OK);
  EXPECT_STREQ(values[10].par.s, "true");
  EXPECT_EQ(values[7].par.l, 12);
}

// Any status but H_MSG_OK will do here. What matters is that a refused call leaves both outputs
// alone, hence the start values null and -1 checked at the end.
TEST_F(DefaultsTest, RefusesMissingArguments) {
  FGClass record = FilledRecord();
  Hcpar* values = nullptr;
  int32_t count = -1;
  EXPECT_NE(HFgGetDefaults(nullptr, nullptr, &values, &count), H_MSG_OK);
  EXPECT_NE(HFgGetDefaults(nullptr, &record, nullptr, &count), H_MSG_OK);
  EXPECT_NE(HFgGetDefaults(nullptr, &record, &values, nullptr), H_MSG_OK);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, -1);
}

using CpuCacheTest = HostServicesTest;

TEST_F(CpuCacheTest, AnswersTheMachinesFirstLevelCacheUnlessSet) {
  // The real answer is read before any override, as the reference for both ways of going back to
  // it.
  const INT4_8 machine = HGVGet_CPUCache(HCPU_CACHE_LEVEL1_DATA);
  EXPECT_GT(machine, 0);
  EXPECT_LT(machine, 64 * 1024) << "KiB, not bytes";
  // A chosen answer is returned unaltered, including zero, a negative number and 1 << 40, which
  // would be lost if it passed through 32 bits.
  for (INT4_8 answer : {INT4_8{4}, INT4_8{8}, INT4_8{9}, INT4_8{0}, INT4_8{-1}, INT4_8{1} << 40}) {
    kshost::SetCpuCacheAnswer(answer);
    EXPECT_EQ(HGVGet_CPUCache(1), answer);
  }
  kshost::ClearCpuCacheAnswer();
  EXPECT_EQ(HGVGet_CPUCache(1), machine);
  // Sets an answer again so that the reset has something to undo; without this the last check
  // would pass on the earlier clear alone.
  kshost::SetCpuCacheAnswer(4);
  kshost::ResetServices();
  EXPECT_EQ(HGVGet_CPUCache(1), machine);
}

}  // namespace
