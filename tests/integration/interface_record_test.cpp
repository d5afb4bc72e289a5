// The records from the host's side: the host runtime hands the module its records with every
// member the module must write set to the unwritten pattern, so a member the module forgets, or
// one it writes but must leave alone, shows here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/operators.h"
#include "tests/support/module_fixture.h"

namespace {

using kstest::ModuleTest;

// Compares the range byte by byte and stops at the first byte that differs from the pattern, so
// one changed byte makes a member count as written. A value whose bytes all equal the pattern
// would still read as unwritten, and a size of 0 answers true.
template <typename Record>
bool Unwritten(const Record& record, size_t offset, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record) + offset;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != kshost::kUnwrittenByte) return false;
  }
  return true;
}

// Expands to three initialisers in the order of Member's fields, so {KS_MEMBER(FGClass, port)}
// becomes {"port", offsetof(FGClass, port), sizeof(FGClass::port)}. Offset and size share the type
// size_t, so swapping those two fields in Member would still compile and make the checks read the
// wrong bytes.
#define KS_MEMBER(Record, member) #member, offsetof(Record, member), sizeof(Record::member)

// Holds a record member as plain data, so one loop can check members of different types and name
// the one that fails.
struct Member {
  const char* name;
  size_t offset;
  size_t size;
};

class InterfaceRecordTest : public ModuleTest {};

TEST_F(InterfaceRecordTest, FGInitLeavesTheHostsMembersAsTheHostFilledThem) {
  const FGClass& r = record();
  EXPECT_STREQ(r.name, "Kestrolane");
  EXPECT_NE(r.lib_handle, nullptr);
  // A handle still full of a non-zero pattern would pass the null check above as well, so the
  // bytes are compared too.
  EXPECT_FALSE(Unwritten(r, offsetof(FGClass, lib_handle), sizeof r.lib_handle));
  for (int i = 0; i < FG_MAX_INST; ++i) EXPECT_EQ(r.instance[i], nullptr) << "cell " << i;
  const Member untouched[] = {
      {KS_MEMBER(FGClass, flags)},
      {KS_MEMBER(FGClass, generic)},
      {KS_MEMBER(FGClass, num_generic)},
      {KS_MEMBER(FGClass, reserved)},
  };
  // A write of any other value shows here, zero included; clearing the whole record during init
  // would fail all four rows.
  for (const Member& m : untouched) {
    EXPECT_TRUE(Unwritten(r, m.offset, m.size)) << m.name << " was written";
  }
}

TEST_F(InterfaceRecordTest, FGInitWritesEveryMemberItOwns) {
  const FGClass& r = record();
  // The list is kept by hand: a member added to FGClass goes unchecked until it gets a row here.
  const Member owned[] = {
      {KS_MEMBER(FGClass, interface_version)},
      {KS_MEMBER(FGClass, available)},
      {KS_MEMBER(FGClass, instances_num)},
      {KS_MEMBER(FGClass, instances_max)},
      {KS_MEMBER(FGClass, OpenRequest)},
      {KS_MEMBER(FGClass, Open)},
      {KS_MEMBER(FGClass, Close)},
      {KS_MEMBER(FGClass, Grab)},
      {KS_MEMBER(FGClass, GrabStartAsync)},
      {KS_MEMBER(FGClass, GrabAsync)},
      {KS_MEMBER(FGClass, GrabData)},
      {KS_MEMBER(FGClass, GrabDataAsync)},
      {KS_MEMBER(FGClass, Info)},
      {KS_MEMBER(FGClass, SetParam)},
      {KS_MEMBER(FGClass, GetParam)},
      {KS_MEMBER(FGClass, SetLut)},
      {KS_MEMBER(FGClass, GetLut)},
      {KS_MEMBER(FGClass, SetCallback)},
      {KS_MEMBER(FGClass, GetCallback)},
      {KS_MEMBER(FGClass, horizontal_resolution)},
      {KS_MEMBER(FGClass, vertical_resolution)},
      {KS_MEMBER(FGClass, image_width)},
      {KS_MEMBER(FGClass, image_height)},
      {KS_MEMBER(FGClass, start_row)},
      {KS_MEMBER(FGClass, start_col)},
      {KS_MEMBER(FGClass, field)},
      {KS_MEMBER(FGClass, bits_per_channel)},
      {KS_MEMBER(FGClass, gain)},
      {KS_MEMBER(FGClass, external_trigger)},
      {KS_MEMBER(FGClass, port)},
      {KS_MEMBER(FGClass, line_in)},
  };
  // This loop proves only that some byte of each member changed. The comparisons below check the
  // values themselves.
  for (const Member& m : owned) {
    EXPECT_FALSE(Unwritten(r, m.offset, m.size)) << m.name << " still holds the pattern";
  }

  EXPECT_EQ(r.interface_version, FG_INTERFACE_VERSION);
  EXPECT_EQ(r.available, 1);
  EXPECT_EQ(r.instances_num, 0);
  EXPECT_EQ(r.instances_max, FG_MAX_INST);
  EXPECT_EQ(r.horizontal_resolution, 1);
  EXPECT_EQ(r.vertical_resolution, 1);
  EXPECT_EQ(r.image_width, 0);
  EXPECT_EQ(r.image_height, 0);
  EXPECT_EQ(r.start_row, 0);
  EXPECT_EQ(r.start_col, 0);
  EXPECT_EQ(r.field, FG_PROGRESSIVE_FRAME);
  EXPECT_EQ(r.bits_per_channel, 8);
  // The text members color_space, camera_type and device have no row in the list above; their
  // contents are checked here and in the two lines further down.
  EXPECT_STREQ(r.color_space, "Gray");
  EXPECT_EQ(r.gain, 1.0f);
  EXPECT_EQ(r.external_trigger, 0);
  EXPECT_STREQ(r.camera_type, "auto");
  EXPECT_STREQ(r.device, "0");
  EXPECT_EQ(r.port, 0);
  EXPECT_EQ(r.line_in, 0);
}

// Slots 12 to 15 called through the host's own slot types.
TEST_F(InterfaceRecordTest, LookupTableAndCallbackSlotsAnswerThroughTheHostsTypes) {
  FGInstance* instance = nullptr;
  ASSERT_EQ(Open({}, &instance), H_MSG_OK);
  // Drops the calls made by the open, so the empty log expected at the end speaks only for the
  // four slots called below.
  ClearCalls();
  INT4_8 table[3] = {5, 6, 7};
  // Starts at a value other than 0, so the 0 expected below proves that GetLut stored a length.
  HINT length = 42;
  EXPECT_EQ(record().SetLut(proc_id(), instance, &table[0], &table[1], &table[2], 3), H_MSG_OK);
  EXPECT_EQ(record().GetLut(proc_id(), instance, &table[0], &table[1], &table[2], &length),
            H_MSG_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(table[0] + table[1] + table[2], 5 + 6 + 7);

  char type[] = "transfer_end";
  HAcqCallback callback = nullptr;
  void* context = nullptr;
  // Both callback slots refuse with H_ERR_FGFNS, while the two table slots above answer success
  // without doing camera work.
  EXPECT_EQ(record().SetCallback(proc_id(), instance, type, callback, context), H_ERR_FGFNS);
  EXPECT_EQ(record().GetCallback(proc_id(), instance, type, &callback, &context), H_ERR_FGFNS);
  EXPECT_EQ(callback, nullptr);
  EXPECT_EQ(context, nullptr);
  EXPECT_TRUE(CallNames().empty()) << "no camera call";
}

// The runtime's own open: the instance record it fills, the module's members after open.
TEST_F(InterfaceRecordTest, OpenWritesTheInstanceMembersItOwns) {
  // Declared before the opened instance, so on an early return the instance is destroyed first and
  // the interface it was opened from last.
  std::unique_ptr<kshost::Interface> iface;
  ASSERT_TRUE(kstest::LoadModule(&iface).ok());
  std::unique_ptr<kshost::Instance> opened;
  const kshost::Result result = kshost::Open(*iface, kshost::OpenArguments{}, &opened);
  ASSERT_TRUE(result.ok()) << result.message;
  const FGInstance& i = opened->record();

  const Member owned[] = {
      {KS_MEMBER(FGInstance, gen_pointer)},  {KS_MEMBER(FGInstance, mode)},
      {KS_MEMBER(FGInstance, width_max)},    {KS_MEMBER(FGInstance, height_max)},
      {KS_MEMBER(FGInstance, num_channels)}, {KS_MEMBER(FGInstance, async_grab)},
  };
  for (const Member& m : owned) {
    EXPECT_FALSE(Unwritten(i, m.offset, m.size)) << m.name << " still holds the pattern";
  }
  EXPECT_NE(i.gen_pointer, nullptr);
  EXPECT_EQ(i.mode, 0);
  EXPECT_EQ(i.async_grab, 0);
  EXPECT_EQ(i.num_channels, 1);
  EXPECT_GT(i.width_max, 0);
  // After the open the resolution is the camera's full size, not the 1 that the class record
  // offers as its default.
  EXPECT_EQ(i.horizontal_resolution, i.width_max);
  EXPECT_EQ(i.vertical_resolution, i.height_max);
  EXPECT_EQ(i.image, nullptr) << "the host's member";
  EXPECT_EQ(i.halcon_malloc, 0);
  EXPECT_EQ(i.clear_proc, nullptr);
  // Comes last because i refers to the record inside the opened instance.
  ASSERT_TRUE(opened->Close().ok());
}

}  // namespace
