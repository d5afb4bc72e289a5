// The host's global variables, the defaults list built from an interface record, and the CPU
// cache answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/host/host_services_fixture.h"

namespace {

using GlobalsTest = HostServicesTest;

// Calls the host services directly and compares their answers with the values the kshost control
// functions hold or set. The global tests go through two helpers that differ in the third argument
// of HAccessGlVar: 1 reads into the integer pointer, 0 writes the double. The defaults tests fill
// one record and compare the cells built from it. The cache test takes the machine's own answer
// first, then overrides it and checks both ways back to it.
Herror ReadGlobal(int32_t variable, int32_t* value) {
  return HAccessGlVar(nullptr, variable, 1, value, 0.0, nullptr, nullptr, 0);
}
// The value travels as a double, so a test can also hand over fractions, NaN and numbers beyond 32
// bits.
Herror WriteGlobal(int32_t variable, double value) {
  return HAccessGlVar(nullptr, variable, 0, nullptr, value, nullptr, nullptr, 0);
}

TEST_F(GlobalsTest, ImageReuseGlobalReadsWritesAndRestores) {
  int32_t value = -99;
  ASSERT_EQ(ReadGlobal(kGlobalImageReuse, &value), H_MSG_OK);
  EXPECT_EQ(value, kshost::GetGlobal(kGlobalImageReuse));
  // Taken before the first write, so the final check can use it as the start value.
  const int32_t saved = value;

  ASSERT_EQ(WriteGlobal(kGlobalImageReuse, 0.0), H_MSG_OK);
  ASSERT_EQ(ReadGlobal(kGlobalImageReuse, &value), H_MSG_OK);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(WriteGlobal(kGlobalImageReuse, saved), H_MSG_OK);
  EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), saved);

  // Set past the host call, so the read shows that both routes reach the same variable. It also
  // leaves a 7 for the reset to undo.
  kshost::SetGlobal(kGlobalImageReuse, 7);
  ASSERT_EQ(ReadGlobal(kGlobalImageReuse, &value), H_MSG_OK);
  EXPECT_EQ(value, 7);
  kshost::ResetServices();
  EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), saved) << "reset restores the start value";
}

TEST_F(GlobalsTest, WrittenValuesAreConvertedToIntegers) {
  struct Case {
    double written;
    int32_t read;
  };
  // Fractions are cut toward zero: -2.7 gives -2, where rounding down would give -3. The last two
  // cases are the ends of the 32-bit range, and the lowest is spelled -2147483647 - 1 so that the
  // expression stays an int.
  for (const Case& c : {Case{3.0, 3}, Case{3.9, 3}, Case{-2.7, -2}, Case{2147483647.0, 2147483647},
                        Case{-2147483648.0, -2147483647 - 1}}) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(WriteGlobal(kGlobalImageReuse, c.written), H_MSG_OK);
    EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), c.read);
  }
}

TEST_F(GlobalsTest, RefusesWhatNoVariableCanTake) {
  // The 5 is a marker: no refused call below may change it, which the last check confirms.
  kshost::SetGlobal(kGlobalImageReuse, 5);
  int32_t value = 0;
  EXPECT_EQ(ReadGlobal(-1, &value), kshost::kHostInvalidArgument);
  EXPECT_EQ(ReadGlobal(100000, &value), kshost::kHostInvalidArgument);
  EXPECT_EQ(ReadGlobal(kGlobalImageReuse, nullptr), kshost::kHostInvalidArgument);
  // The access mode 2 is neither read (1) nor write (0).
  EXPECT_EQ(HAccessGlVar(nullptr, kGlobalImageReuse, 2, &value, 0, nullptr, nullptr, 0),
            kshost::kHostInvalidArgument);
  // None of these fits an int32_t, whose largest value is 2147483647, and converting such a double
  // in C++ is undefined. They have to be refused, not converted.
  for (double bad : {std::nan(""), 1e10, -1e10, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(WriteGlobal(kGlobalImageReuse, bad), kshost::kHostInvalidArgument) << bad;
  }
  EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), 5);
}

TEST_F(GlobalsTest, TheNthAccessFailsOnceWithoutEffect) {
  kshost::SetGlobal(kGlobalImageReuse, 1);
  // Reads and writes share one count that starts here: the read is access 1 and passes, the write
  // is access 2 and fails.
  kshost::FailNthGlobalAccess(2);
  int32_t value = -1;
  EXPECT_EQ(ReadGlobal(kGlobalImageReuse, &value), H_MSG_OK);
  EXPECT_EQ(WriteGlobal(kGlobalImageReuse, 0), kshost::kHostInjectedFault);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), 1) << "the failed write changed nothing";
  // The same write now goes through, because the fault is spent after firing once.
  EXPECT_EQ(WriteGlobal(kGlobalImageReuse, 0), H_MSG_OK);
  EXPECT_EQ(kshost::GetGlobal(kGlobalImageReuse), 0);
}

// The integer fields carry the distinct numbers 1 to 10, so a swapped or shifted cell shows up as
// a wrong value.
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

  // Cells 8 to 12 hold the texts, the gain and the trigger flag, so the integers stop at 7 and
  // resume at 13 with port (9) and line_in (10).
  const int integer_positions[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14};
  const int64_t integer_values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (size_t i = 0; i < std::size(integer_positions); ++i) {
    const Hcpar& cell = values[integer_positions[i]];
    EXPECT_EQ(cell.type, LONG_PAR) << "cell " << integer_positions[i];
    EXPECT_EQ(cell.par.l, integer_values[i]) << "cell " << integer_positions[i];
  }
  EXPECT_EQ(values[8].type, STRING_PAR);
  // This compares addresses, not characters, so such a cell is good only while the record lives.
  EXPECT_EQ(values[8].par.s, record.color_space) << "texts point into the record";
  EXPECT_EQ(values[9].type, DOUBLE_PAR);
  EXPECT_DOUBLE_EQ(values[9].par.d, 1.25);
  EXPECT_EQ(values[10].type, STRING_PAR);
  EXPECT_STREQ(values[10].par.s, "false");
  EXPECT_EQ(values[11].par.s, record.camera_type);
  EXPECT_EQ(values[12].par.s, record.device);
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0)
      << "the list is the runtime's own, not the interface's memory";
}

TEST_F(DefaultsTest, EachCallReflectsTheRecordAsItIsThen) {
  FGClass record = FilledRecord();
  Hcpar* values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(HFgGetDefaults(nullptr, &record, &values, &count), H_MSG_OK);
  // Changed after the first list was built, so only a list built anew can show true and 12.
  record.external_trigger = true;
  record.bits_per_channel = 12;
  ASSERT_EQ(HFgGetDefaults(nullptr, &record, &values, &count), H_MSG_OK);
  EXPECT_STREQ(values[10].par.s, "true");
  EXPECT_EQ(values[7].par.l, 12);
}

TEST_F(DefaultsTest, RefusesMissingArguments) {
  FGClass record = FilledRecord();
  Hcpar* values = nullptr;
  // The -1 and the null list pointer are markers that show a refused call writes neither output.
  int32_t count = -1;
  EXPECT_NE(HFgGetDefaults(nullptr, nullptr, &values, &count), H_MSG_OK);
  EXPECT_NE(HFgGetDefaults(nullptr, &record, nullptr, &count), H_MSG_OK);
  EXPECT_NE(HFgGetDefaults(nullptr, &record, &values, nullptr), H_MSG_OK);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, -1);
}

using CpuCacheTest = HostServicesTest;

TEST_F(CpuCacheTest, AnswersTheMachinesFirstLevelCacheUnlessSet) {
  const int32_t machine = HGVGet_CPUCache(1);
  EXPECT_GT(machine, 0);
  EXPECT_LT(machine, 64 * 1024) << "KiB, not bytes";
  // 0 and -1 must come back as given, so neither can stand for "no answer set".
  for (int32_t answer : {4, 8, 9, 0, -1}) {
    kshost::SetCpuCacheAnswer(answer);
    EXPECT_EQ(HGVGet_CPUCache(1), answer);
  }
  kshost::ClearCpuCacheAnswer();
  EXPECT_EQ(HGVGet_CPUCache(1), machine);
  // Overridden again, so that the reset has something to undo.
  kshost::SetCpuCacheAnswer(4);
  kshost::ResetServices();
  EXPECT_EQ(HGVGet_CPUCache(1), machine);
}

}  // namespace
