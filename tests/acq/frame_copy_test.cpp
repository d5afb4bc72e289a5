// The frame copies: every fast path byte for byte equal to the plain one, on awkward widths and
// pointers, without a byte written outside the destination.
#include "acq/frame_copy/frame_copy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "acq/frame_copy/frames.h"
#include "acq/frame_copy/kernels.h"
#include "acq/frame_copy/reference.h"
#include "sim/host/runtime/host_control.h"

namespace {

using frame_copy_kernels::KernelSet;
using frame_copy_kernels::Store;

// Fills the fences around the payload. It differs from kUnwritten, so the fences and an untouched
// payload cannot be mistaken for each other.
constexpr uint8_t kGuardByte = 0xA5;
// Default fill of a destination before the call under test; the tests for empty frames and for
// trailing bytes expect to find it unchanged afterwards.
constexpr uint8_t kUnwritten = 0x3C;
constexpr size_t kGuardBytes = 64;

// Bytes at a chosen distance from a 64-byte boundary, fenced by guard bytes on both sides.
class GuardedBytes {
 public:
  // Finds the first 64-byte boundary after the front fence and starts the payload `misalignment`
  // bytes past it. If the address after the fence is 16 past a boundary and the misalignment is 5,
  // begin_ is 64 + 48 + 5 = 117, which is 5 bytes past a boundary.
  GuardedBytes(size_t size, size_t misalignment, uint8_t fill = kUnwritten) : size_(size) {
    const size_t slack = 64 + misalignment;
    // begin_ depends on the buffer's address, so a reallocation later in the constructor would
    // spoil the alignment. begin_ is at most 64 + 63 + misalignment, and with the payload and 128
    // bytes behind it that stays within this reserve.
    storage_.reserve(kGuardBytes + slack + size + kGuardBytes + 64);  // no move from here on
    storage_.assign(kGuardBytes + slack, kGuardByte);
    const auto base = reinterpret_cast<uintptr_t>(storage_.data()) + kGuardBytes;
    // The outer remainder gives a padding of 0 rather than 64 when the address is already on a
    // boundary.
    begin_ = kGuardBytes + (64 - base % 64) % 64 + misalignment;
    // This always shortens the vector: 128 + misalignment bytes were assigned and begin_ is at
    // most 127 + misalignment. The payload can then simply be appended at begin_.
    storage_.resize(begin_, kGuardByte);
    storage_.insert(storage_.end(), size_, fill);
    storage_.insert(storage_.end(), kGuardBytes + 64, kGuardByte);
  }
  // Moving keeps the bytes where they are; a copy would lose their place against the boundary.
  GuardedBytes(GuardedBytes&&) = default;
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* data() { return storage_.data() + begin_; }
  const uint8_t* data() const { return storage_.data() + begin_; }
  // A copy of the payload without its fences, so that buffers with different alignments compare
  // equal when their bytes do.
  std::vector<uint8_t> contents() const { return {data(), data() + size_}; }

  // Looks at every byte outside the payload, including the padding in front of it. A stray write
  // that happens to store the guard value itself goes unnoticed.
  bool GuardsIntact() const {
    for (size_t i = 0; i < storage_.size(); ++i) {
      const bool inside = i >= begin_ && i < begin_ + size_;
      if (!inside && storage_[i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  size_t size_;
  std::vector<uint8_t> storage_;
  size_t begin_;
};

// Random bytes from a fixed seed, rich in 254 and 255 so the gray clamp has work to do.
void FillRandom(uint8_t* bytes, size_t count, uint32_t seed) {
  // The same seed gives the same bytes on each call, so a failing case can be repeated.
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t i = 0; i < count; ++i) {
    const int roll = byte(generator);
    // Rolls 0 to 47 give 255 and rolls 48 to 63 give 254; the other 192 of 256 draw again over the
    // full range. About 19 % of the bytes therefore end up as 255.
    bytes[i] = roll < 48 ? 255 : roll < 64 ? 254 : static_cast<uint8_t>(byte(generator));
  }
}

// Returning by value relies on the move constructor at most: the vector hands over its buffer, so
// the payload keeps its distance from the boundary.
GuardedBytes RandomFrame(size_t size, size_t misalignment, uint32_t seed) {
  GuardedBytes frame(size, misalignment);
  FillRandom(frame.data(), size, seed);
  return frame;
}

// Three separately fenced destinations, each with its own distance from a 64-byte boundary, so a
// write past the end of one plane shows in that plane's fence.
struct Planes {
  GuardedBytes red, green, blue;
  Planes(size_t pixels, size_t red_offset, size_t green_offset, size_t blue_offset)
      : red(pixels, red_offset), green(pixels, green_offset), blue(pixels, blue_offset) {}
  bool GuardsIntact() const {
    return red.GuardsIntact() && green.GuardsIntact() && blue.GuardsIntact();
  }
};

// Widths around the 16- and 32-pixel blocks of the vector paths, and a few beyond.
constexpr int32_t kWidths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 257};
// An odd count leaves a middle row that maps to itself when the rows are turned upside down: of
// rows 0 to 6, row 3 stays in place.
constexpr int32_t kOddHeight = 7;

// Where the source and the three planes start relative to a 64-byte boundary: aligned, all
// alike, planes half a line apart, planes aligned differently from each other, and nothing
// aligned.
struct Offsets {
  // The tests with a single destination use only `source` and `red`, with `red` placing that
  // destination.
  size_t source, red, green, blue;
};
constexpr Offsets kOffsets[] = {{0, 0, 0, 0},   {5, 16, 16, 16}, {0, 8, 40, 8},
                                {0, 0, 16, 40}, {1, 3, 5, 7},    {13, 31, 1, 62}};

// The kernel tests pass the store explicitly, so streaming stores are exercised on small frames
// and on unaligned planes too.
constexpr Store kStores[] = {Store::kCached, Store::kStreaming};

const char* StoreName(Store store) {
  return store == Store::kCached ? "cached" : "streaming";
}

std::string Describe(int32_t width, int32_t height, const Offsets& offsets) {
  return "width " + std::to_string(width) + " height " + std::to_string(height) + " offsets " +
         std::to_string(offsets.source) + "/" + std::to_string(offsets.red) + "/" +
         std::to_string(offsets.green) + "/" + std::to_string(offsets.blue);
}

// ---- Extraction: the kernels' frame walks against the plain routines ----

using FrameExtraction = void (*)(const KernelSet&, Store, const uint8_t*, int32_t, int32_t,
                                 uint8_t*, uint8_t*, uint8_t*);
using PlainExtraction = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*);

// Pairs a frame walk with the plain routine whose result it has to reproduce.
struct ExtractionPath {
  const char* name;
  FrameExtraction fast;
  PlainExtraction plain;
};
// The test of many bands picks the three-pass entry by its index 1, so the order of these entries
// matters.
constexpr ExtractionPath kExtractionPaths[] = {
    {"one pass", frame_copy_frames::ExtractOnePass, frame_copy_reference::ExtractChannelsOnePass},
    {"three passes", frame_copy_frames::ExtractThreePasses,
     frame_copy_reference::ExtractChannelsThreePasses},
};

// Runs both routines on the same random source, the plain one into aligned planes and the fast one
// into planes at the given offsets, then compares payloads and checks the fences.
void ExpectExtractionMatchesPlain(const KernelSet& kernels, Store store, const ExtractionPath& path,
                                  int32_t width, int32_t height, const Offsets& offsets) {
  SCOPED_TRACE(Describe(width, height, offsets));
  // The cast comes before the multiplication, so the product is formed in size_t. The source holds
  // three bytes per pixel: 257 x 7 gives 1799 pixels and 5397 source bytes.
  const size_t pixels = static_cast<size_t>(width) * height;
  // The seed depends on the width alone, so all offsets, stores and kernel sets see the same
  // picture for a given width, and their failures can be compared.
  const GuardedBytes source = RandomFrame(3 * pixels, offsets.source, 7 + width);
  Planes expected(pixels, 0, 0, 0);
  path.plain(source.data(), width, height, expected.red.data(), expected.green.data(),
             expected.blue.data());
  Planes actual(pixels, offsets.red, offsets.green, offsets.blue);
  path.fast(kernels, store, source.data(), width, height, actual.red.data(), actual.green.data(),
            actual.blue.data());
  EXPECT_EQ(actual.red.contents(), expected.red.contents());
  EXPECT_EQ(actual.green.contents(), expected.green.contents());
  EXPECT_EQ(actual.blue.contents(), expected.blue.contents());
  EXPECT_TRUE(actual.GuardsIntact());
  EXPECT_TRUE(source.GuardsIntact());
}

TEST(FrameCopyKernels, ExtractionEqualsPlainRoutineForEveryWidthOffsetAndStore) {
  // Without this the loop over an empty list would pass without having compared anything; the skip
  // makes that visible in the test report.
  if (frame_copy_kernels::AvailableKernelSets().empty()) GTEST_SKIP() << "no vector kernels";
  for (const KernelSet* kernels : frame_copy_kernels::AvailableKernelSets()) {
    for (const Store store : kStores) {
      for (const ExtractionPath& path : kExtractionPaths) {
        SCOPED_TRACE(std::string(kernels->name) + " " + StoreName(store) + " " + path.name);
        for (const int32_t width : kWidths) {
          for (const Offsets& offsets : kOffsets) {
            ExpectExtractionMatchesPlain(*kernels, store, path, width, kOddHeight, offsets);
          }
        }
      }
    }
  }
}

// Frames of many bands: one row per band, and bands of many rows with a short one at the end.
TEST(FrameCopyKernels, ThreePassExtractionAcrossManyBandsEqualsPlainRoutine) {
  if (frame_copy_kernels::AvailableKernelSets().empty()) GTEST_SKIP() << "no vector kernels";
  const struct { int32_t width, height; } frames[] = {{2100, 37}, {100, 61}, {33, 200}};
  for (const KernelSet* kernels : frame_copy_kernels::AvailableKernelSets()) {
    for (const Store store : kStores) {
      SCOPED_TRACE(std::string(kernels->name) + " " + StoreName(store));
      for (const auto& frame : frames) {
        // The offsets put the source 3 bytes and the green plane 8 bytes past a boundary, with red
        // and blue on one.
        ExpectExtractionMatchesPlain(*kernels, store, kExtractionPaths[1], frame.width,
                                     frame.height, {3, 0, 8, 0});
      }
    }
  }
}

// The gray copies of the kernels: with 255 turned into 254, and as they are.
struct GrayCopy {
  const char* name;
  void (*fast)(const KernelSet&, Store, uint8_t*, const uint8_t*, size_t);
  // Selects the plain routine to compare with: CopyGray8Frame when true, CopyFrameRows with 8 bits
  // when false.
  bool clamps;
};
constexpr GrayCopy kGrayCopies[] = {
    {"clamp",
     [](const KernelSet& kernels, Store store, uint8_t* dst, const uint8_t* src, size_t count) {
       // ClampCopy takes a 32-bit count where the table's signature has size_t, hence the lambda
       // and the cast. The largest count used here is 257 x 7 = 1799, so nothing is lost.
       frame_copy_frames::ClampCopy(kernels, store, dst, src, static_cast<int32_t>(count));
     },
     true},
    {"copy", frame_copy_frames::Copy, false}};

TEST(FrameCopyKernels, GrayCopiesEqualPlainRoutineForEveryLengthOffsetAndStore) {
  if (frame_copy_kernels::AvailableKernelSets().empty()) GTEST_SKIP() << "no vector kernels";
  for (const KernelSet* kernels : frame_copy_kernels::AvailableKernelSets()) {
    for (const GrayCopy& gray : kGrayCopies) {
      for (const Store store : kStores) {
        for (const int32_t width : kWidths) {
          for (const Offsets& offsets : kOffsets) {
            SCOPED_TRACE(std::string(kernels->name) + " " + gray.name + " " + StoreName(store) +
                         " " + Describe(width, kOddHeight, offsets));
            // Gray rows follow each other without padding, so the kernels take the whole frame as
            // one run of bytes, while the plain routines get width and height. For width 15 that
            // is a run of 105 bytes, which is no multiple of 16.
            const size_t pixels = static_cast<size_t>(width) * kOddHeight;
            const GuardedBytes source = RandomFrame(pixels, offsets.source, 11 + width);
            GuardedBytes expected(pixels, 0);
            if (gray.clamps) {
              frame_copy_reference::CopyGray8Frame(expected.data(), source.data(), width,
                                                   kOddHeight);
            } else {
              // At 8 bits and in row order this is a byte-for-byte copy, so 255 has to survive it.
              frame_copy_reference::CopyFrameRows(expected.data(), source.data(), width, kOddHeight,
                                                  8, false);
            }
            GuardedBytes actual(pixels, offsets.red);
            gray.fast(*kernels, store, actual.data(), source.data(), pixels);
            EXPECT_EQ(actual.contents(), expected.contents());
            EXPECT_TRUE(actual.GuardsIntact());
          }
        }
      }
    }
  }
}

TEST(FrameCopyFrames, CacheAnswersAbove8KiBTakeOnePassTheRestThreePasses) {
  using frame_copy_frames::Passes;
  // The answer is 64 bits wide; its low half alone would choose the other branch in the last two.
  const struct {
    // The threshold lies between 8 and 9. Cut to 32 bits, 2^32 + 8 would read as 8 and take three
    // passes, and -2^32 + 9 would read as 9 and take one.
    int64_t cache_kib;
    Passes passes;
  } answers[] = {{INT64_MIN, Passes::kThree},
                 {-1, Passes::kThree},
                 {0, Passes::kThree},
                 {8, Passes::kThree},
                 {9, Passes::kOne},
                 {32, Passes::kOne},
                 {INT32_MAX, Passes::kOne},
                 {(int64_t{1} << 32) + 8, Passes::kOne},
                 {-(int64_t{1} << 32) + 9, Passes::kThree}};
  for (const auto& answer : answers) {
    EXPECT_EQ(frame_copy_frames::PassesFor(answer.cache_kib), answer.passes)
        << "cache " << answer.cache_kib << " KiB";
  }
}

// ---- The routines the grab calls ----

// Selects the extraction's branch through the host's first-level cache answer.
class HostCacheAnswer : public ::testing::Test {
 protected:
  // The answer set by a test outlives its body, so it is cleared here, which also happens after a
  // failed assertion; otherwise it would steer the extraction in later tests.
  void TearDown() override { kshost::ClearCpuCacheAnswer(); }
};

// `cache_kib` is what the host is made to answer, and `plain` is the routine whose output the
// extraction must then match.
struct Branch {
  const char* name;
  int64_t cache_kib;
  PlainExtraction plain;
};
constexpr Branch kBranches[] = {
    {"one pass (cache 9 KiB)", 9, frame_copy_reference::ExtractChannelsOnePass},
    {"one pass (cache 32 KiB)", 32, frame_copy_reference::ExtractChannelsOnePass},
    {"three passes (cache 8 KiB)", 8, frame_copy_reference::ExtractChannelsThreePasses},
    {"three passes (cache 0 KiB)", 0, frame_copy_reference::ExtractChannelsThreePasses},
    // The host's answer is 64 bits wide: its low half alone would say 8.
    {"one pass (answer 2^32 + 8)", (int64_t{1} << 32) + 8,
     frame_copy_reference::ExtractChannelsOnePass},
};

// Everything but the size stays zero, so the extraction is tested on an instance that carries
// nothing else.
FGInstance InstanceOfSize(int32_t width, int32_t height) {
  FGInstance instance{};
  instance.image_width = width;
  instance.image_height = height;
  return instance;
}

// Goes through the grab's own routine, which gets neither a kernel set nor a store from the test.
// The caller must have set the host's cache answer to the branch's value beforehand.
void ExpectGrabExtractionMatchesPlain(const Branch& branch, int32_t width, int32_t height,
                                      const Offsets& offsets) {
  SCOPED_TRACE(Describe(width, height, offsets));
  const size_t pixels = static_cast<size_t>(width) * height;
  const GuardedBytes source = RandomFrame(3 * pixels, offsets.source, 3 + width);
  Planes expected(pixels, 0, 0, 0);
  branch.plain(source.data(), width, height, expected.red.data(), expected.green.data(),
               expected.blue.data());
  Planes actual(pixels, offsets.red, offsets.green, offsets.blue);
  FGInstance instance = InstanceOfSize(width, height);
  EXPECT_EQ(ExtractChannelsFromRGB24(&instance, source.data(), actual.red.data(),
                                     actual.green.data(), actual.blue.data()),
            H_MSG_OK);
  EXPECT_EQ(actual.red.contents(), expected.red.contents());
  EXPECT_EQ(actual.green.contents(), expected.green.contents());
  EXPECT_EQ(actual.blue.contents(), expected.blue.contents());
  EXPECT_TRUE(actual.GuardsIntact());
}

TEST_F(HostCacheAnswer, ExtractionEqualsPlainRoutineOfTheBranchTheAnswerSelects) {
  for (const Branch& branch : kBranches) {
    SCOPED_TRACE(branch.name);
    // Has to come before the extraction; each turn of the loop replaces the previous branch's
    // answer.
    kshost::SetCpuCacheAnswer(branch.cache_kib);
    for (const int32_t width : kWidths) {
      for (const Offsets& offsets : kOffsets) {
        ExpectGrabExtractionMatchesPlain(branch, width, kOddHeight, offsets);
      }
    }
  }
}

// A frame too large for the cache, which the extraction writes with streaming stores.
TEST_F(HostCacheAnswer, LargeFrameExtractionEqualsPlainRoutine) {
  for (const Branch& branch : kBranches) {
    SCOPED_TRACE(branch.name);
    kshost::SetCpuCacheAnswer(branch.cache_kib);
    // 1283 x 1111 is 1,425,413 pixels, or 4,276,239 source bytes. 1283 is 80 x 16 + 3, so each row
    // also ends in a 3-pixel rest beside the full blocks.
    ExpectGrabExtractionMatchesPlain(branch, 1283, 1111, {0, 0, 0, 0});
    // The same frame with the source and blue plane off every 16-byte boundary and the other two
    // planes on different ones.
    ExpectGrabExtractionMatchesPlain(branch, 1283, 1111, {7, 16, 48, 3});
  }
}

// Frame stored as (B0 G0 R0, B1 G1 R1) then (B2 G2 R2, B3 G3 R3): the second stored row is the
// top row of the planes.
TEST_F(HostCacheAnswer, TwoByTwoFrameIsSplitIntoRedGreenBlueUpsideDown) {
  // The values run on from 10 to 21, so each byte names its own place and any mix-up of channel,
  // pixel or row gives a different number.
  enum : uint8_t { B0 = 10, G0, R0, B1, G1, R1, B2, G2, R2, B3, G3, R3 };
  const uint8_t frame[12] = {B0, G0, R0, B1, G1, R1, B2, G2, R2, B3, G3, R3};
  // In numbers the red plane is 18, 21, 12, 15: the second stored row first, with the pixels
  // inside a row still in order.
  const std::vector<uint8_t> red = {R2, R3, R0, R1};
  const std::vector<uint8_t> green = {G2, G3, G0, G1};
  const std::vector<uint8_t> blue = {B2, B3, B0, B1};
  for (const Branch& branch : kBranches) {
    SCOPED_TRACE(branch.name);
    kshost::SetCpuCacheAnswer(branch.cache_kib);
    Planes planes(4, 0, 0, 0);
    FGInstance instance = InstanceOfSize(2, 2);
    EXPECT_EQ(ExtractChannelsFromRGB24(&instance, frame, planes.red.data(), planes.green.data(),
                                       planes.blue.data()),
              H_MSG_OK);
    EXPECT_EQ(planes.red.contents(), red);
    EXPECT_EQ(planes.green.contents(), green);
    EXPECT_EQ(planes.blue.contents(), blue);
    EXPECT_TRUE(planes.GuardsIntact());

    // The plain routine is held against the hand-written planes too, because other tests take its
    // output as the expected result.
    Planes plain(4, 0, 0, 0);
    branch.plain(frame, 2, 2, plain.red.data(), plain.green.data(), plain.blue.data());
    EXPECT_EQ(plain.red.contents(), red);
    EXPECT_EQ(plain.green.contents(), green);
    EXPECT_EQ(plain.blue.contents(), blue);
  }
}

TEST_F(HostCacheAnswer, SingleRowFrameKeepsItsPixelOrder) {
  constexpr int32_t kWidth = 37;
  // 37 pixels are two blocks of 16 and a rest of 5, read from a source 1 byte past a boundary.
  const GuardedBytes source = RandomFrame(3 * kWidth, 1, 99);
  for (const Branch& branch : kBranches) {
    SCOPED_TRACE(branch.name);
    kshost::SetCpuCacheAnswer(branch.cache_kib);
    Planes planes(kWidth, 0, 0, 0);
    FGInstance instance = InstanceOfSize(kWidth, 1);
    ExtractChannelsFromRGB24(&instance, source.data(), planes.red.data(), planes.green.data(),
                             planes.blue.data());
    for (int32_t x = 0; x < kWidth; ++x) {
      // The planes are compared with the source directly, without the plain routine. Pixel 5, for
      // example, takes blue, green and red from bytes 15, 16 and 17.
      ASSERT_EQ(planes.blue.data()[x], source.data()[3 * x]) << "pixel " << x;
      ASSERT_EQ(planes.green.data()[x], source.data()[3 * x + 1]) << "pixel " << x;
      ASSERT_EQ(planes.red.data()[x], source.data()[3 * x + 2]) << "pixel " << x;
    }
  }
}

// A pixel count that does not fit in 32 bits is no frame either.
TEST_F(HostCacheAnswer, EmptyNegativeOrOversizedFrameWritesNothingAndSucceeds) {
  const struct {
    // Each side needs its own check: -4 x -3 gives a harmless-looking 12. 46341 x 46341 is
    // 2,147,488,281, just above the largest signed 32-bit number, and 65536 x 65536 is 2^32, whose
    // low 32 bits are 0.
    int32_t width, height;
  } sizes[] = {{0, 5}, {5, 0}, {0, 0}, {-3, 4}, {4, -3}, {-4, -3}, {46341, 46341}, {65536, 65536}};
  // The buffers hold 64 pixels only, so the oversized entries depend on the routine turning the
  // size away before it touches any pixel.
  const GuardedBytes source = RandomFrame(3 * 64, 0, 5);
  for (const Branch& branch : kBranches) {
    kshost::SetCpuCacheAnswer(branch.cache_kib);
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(branch.name) + " " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      Planes planes(64, 0, 0, 0);
      FGInstance instance = InstanceOfSize(size.width, size.height);
      EXPECT_EQ(ExtractChannelsFromRGB24(&instance, source.data(), planes.red.data(),
                                         planes.green.data(), planes.blue.data()),
                H_MSG_OK);
      // The planes must still hold their initial fill, which tells "nothing written" apart from
      // "zeros written".
      const std::vector<uint8_t> untouched(64, kUnwritten);
      EXPECT_EQ(planes.red.contents(), untouched);
      EXPECT_EQ(planes.green.contents(), untouched);
      EXPECT_EQ(planes.blue.contents(), untouched);
      EXPECT_TRUE(planes.GuardsIntact());
    }
  }
}

TEST(CopyGray8Frame, EqualsPlainRoutineForEveryWidthAndOffset) {
  const struct {
    // Small widths around the 16-pixel block, then one frame of 1,425,413 bytes whose rows end in
    // a 3-pixel rest.
    int32_t width, height;
  } frames[] = {{1, kOddHeight},  {2, kOddHeight},   {15, kOddHeight},
                {16, kOddHeight}, {17, kOddHeight},  {31, kOddHeight},
                {33, kOddHeight}, {257, kOddHeight}, {1283, 1111}};
  for (const auto& frame : frames) {
    for (const Offsets& offsets : kOffsets) {
      SCOPED_TRACE(Describe(frame.width, frame.height, offsets));
      const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
      const GuardedBytes source = RandomFrame(pixels, offsets.source, 17 + frame.width);
      GuardedBytes expected(pixels, 0);
      frame_copy_reference::CopyGray8Frame(expected.data(), source.data(), frame.width,
                                           frame.height);
      // `offsets.red` places the one destination; the green and blue offsets are unused here, so
      // two entries that differ only there repeat the same case.
      GuardedBytes actual(pixels, offsets.red);
      CopyGray8Frame(actual.data(), source.data(), frame.width, frame.height);
      EXPECT_EQ(actual.contents(), expected.contents());
      EXPECT_TRUE(actual.GuardsIntact());
    }
  }
}

TEST(CopyGray8Frame, DeliversWhiteAs254AndEveryOtherValueUnchanged) {
  std::vector<uint8_t> source(256);
  // Each byte value occurs once, at the index equal to itself, so the index doubles as the
  // expected value below.
  for (int value = 0; value < 256; ++value) source[value] = static_cast<uint8_t>(value);
  // The same 256 pixels as one row, as rows of 16 and as rows of 64. The rows are not turned
  // round, so the expected bytes are the same for each shape.
  for (const auto& [width, height] : {std::pair{256, 1}, std::pair{16, 16}, std::pair{64, 4}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    GuardedBytes plain(256, 0);
    frame_copy_reference::CopyGray8Frame(plain.data(), source.data(), width, height);
    // One byte past a boundary, so the fast copy also has to cope with an unaligned destination.
    GuardedBytes fast(256, 1);
    CopyGray8Frame(fast.data(), source.data(), width, height);
    for (const GuardedBytes* image : {&plain, &fast}) {
      for (int value = 0; value < 255; ++value) ASSERT_EQ(image->data()[value], value);
      // Only the last byte changes: 254 and 255 both arrive as 254, so the copy cannot be undone
      // from its result.
      EXPECT_EQ(image->data()[255], 254);
    }
  }
}

TEST(CopyGray8Frame, EmptyFrameWritesNothing) {
  // All white, so even a single copied pixel would show as 254 or 255 in place of the initial
  // fill. The shape -4 x -4 has the positive product 16 and must still count as empty.
  const std::vector<uint8_t> source(64, 255);
  for (const auto& [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, -4}}) {
    GuardedBytes destination(64, 0);
    CopyGray8Frame(destination.data(), source.data(), width, height);
    EXPECT_EQ(destination.contents(), std::vector<uint8_t>(64, kUnwritten));
    EXPECT_TRUE(destination.GuardsIntact());
  }
}

// ---- CopyFrameRows ----

using RowCopy = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, bool);
// Both entries share the parameters width, height, bits per pixel and whether to reverse the rows,
// so each test below can put the same demands on either routine.
struct RowCopyPath {
  const char* name;
  RowCopy copy;
};
constexpr RowCopyPath kRowCopies[] = {{"fast", CopyFrameRows},
                                      {"plain", frame_copy_reference::CopyFrameRows}};

// 3 pixels of 16 bits over 4 rows: a row is 6 bytes; the frame is followed by more source bytes
// that must not be copied.
TEST(CopyFrameRows, RowsInOrderCopyExactlyTheFrameAsOneBlock) {
  const GuardedBytes source = RandomFrame(64, 3, 21);
  for (const RowCopyPath& path : kRowCopies) {
    // A row takes width x bits / 8 bytes, so 3 x 4 pixels make 12 bytes at 8 bits and 24 at 16.
    for (const auto& [bits, frame_bytes] : {std::pair{8, 12}, std::pair{16, 24}}) {
      SCOPED_TRACE(std::string(path.name) + " " + std::to_string(bits) + " bits");
      GuardedBytes destination(64, 0);
      path.copy(destination.data(), source.data(), 3, 4, bits, false);
      std::vector<uint8_t> expected(source.data(), source.data() + frame_bytes);
      // The rest of the expected bytes is the initial fill, so a copy that runs even one byte too
      // far fails on the contents before it could reach the fence.
      expected.resize(64, kUnwritten);
      EXPECT_EQ(destination.contents(), expected);
      EXPECT_TRUE(destination.GuardsIntact());
    }
  }
}

// Frames past the cache take streaming stores: an odd 16-bit row length and a destination off
// every boundary still copy exactly the frame.
TEST(CopyFrameRows, LargeFramesInOrderCopyExactlyTheFrame) {
  for (const auto& [width, bits, misalignment] :
       {std::tuple{1501, 16, size_t{7}}, std::tuple{2999, 8, size_t{33}}}) {
    // The rows are 3002 and 2999 bytes long, which makes frames of 4,205,802 and 4,201,599 bytes.
    SCOPED_TRACE("width " + std::to_string(width) + " bits " + std::to_string(bits));
    constexpr int32_t kHeight = 1401;
    // The division happens per row, before the height is multiplied in, which is also where
    // CopyFrameRows rounds.
    const size_t frame_bytes = static_cast<size_t>(width) * bits / 8 * kHeight;
    // The 64 extra source bytes are random and lie right behind the frame, so copying any of them
    // would disturb the fill expected at the end of the destination.
    const GuardedBytes source = RandomFrame(frame_bytes + 64, 1, 31);
    GuardedBytes destination(frame_bytes + 64, misalignment);
    CopyFrameRows(destination.data(), source.data(), width, kHeight, bits, false);
    std::vector<uint8_t> expected(source.data(), source.data() + frame_bytes);
    expected.resize(frame_bytes + 64, kUnwritten);
    EXPECT_EQ(destination.contents(), expected);
    EXPECT_TRUE(destination.GuardsIntact());
  }
}

TEST(CopyFrameRows, ReversedRowsLandInOppositeOrder) {
  const struct {
    // `row_bytes` is written out by hand, so the expected rows do not rest on the same width x
    // bits / 8 arithmetic as the code under test.
    int32_t width, height, bits, row_bytes;
  } frames[] = {{3, 4, 8, 3},
                {3, 4, 16, 6},
                {3, 5, 12, 4},  // 36 bits per row: 4 bytes, rounded down
                {17, 1, 16, 34},
                {100, 7, 8, 100}};
  for (const RowCopyPath& path : kRowCopies) {
    for (const auto& frame : frames) {
      SCOPED_TRACE(std::string(path.name) + " width " + std::to_string(frame.width) + " bits " +
                   std::to_string(frame.bits));
      const size_t frame_bytes = static_cast<size_t>(frame.row_bytes) * frame.height;
      const GuardedBytes source = RandomFrame(frame_bytes + 16, 0, 23);
      GuardedBytes destination(frame_bytes + 16, 5);
      path.copy(destination.data(), source.data(), frame.width, frame.height, frame.bits, true);
      std::vector<uint8_t> expected;
      // Builds the expected frame from the last source row to the first. For 3 x 4 at 8 bits that
      // is bytes 9-11, 6-8, 3-5 and 0-2; the bytes inside a row keep their order.
      for (int32_t r = frame.height - 1; r >= 0; --r) {
        const uint8_t* row = source.data() + static_cast<size_t>(r) * frame.row_bytes;
        expected.insert(expected.end(), row, row + frame.row_bytes);
      }
      // The 16 bytes behind the frame must keep their initial fill.
      expected.resize(frame_bytes + 16, kUnwritten);
      EXPECT_EQ(destination.contents(), expected);
      EXPECT_TRUE(destination.GuardsIntact());
    }
  }
}

TEST(CopyFrameRows, NoRowsOrEmptyRowsCopyNothing) {
  const GuardedBytes source = RandomFrame(64, 0, 29);
  const struct {
    // The entry -4 x -4 has a positive product, so the test fails for a copy that checks only the
    // product and not the sides.
    int32_t width, height, bits;
  } frames[] = {{4, 0, 8}, {4, -2, 8}, {0, 4, 16}, {-4, -4, 8}, {1, 4, 4}};  // 1 × 4 / 8 = 0
  for (const RowCopyPath& path : kRowCopies) {
    // Reversed copies have to place rows one by one where copies in order can move a single block,
    // so an empty frame is tried in both directions.
    for (const bool reverse : {false, true}) {
      for (const auto& frame : frames) {
        SCOPED_TRACE(std::string(path.name) + (reverse ? " reversed " : " in order ") +
                     std::to_string(frame.width) + " x " + std::to_string(frame.height));
        GuardedBytes destination(64, 0);
        path.copy(destination.data(), source.data(), frame.width, frame.height, frame.bits,
                  reverse);
        EXPECT_EQ(destination.contents(), std::vector<uint8_t>(64, kUnwritten));
        EXPECT_TRUE(destination.GuardsIntact());
      }
    }
  }
}

}  // namespace
