// HNewImage: the image record it fills, what it refuses, and the pool that hands a released
// buffer to the next image that fits.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/runtime/host_services_fixture.h"

namespace {

using ImagePoolTest = HostServicesTest;

// Exercises HNewImage and the buffer pool behind it. An image is identified by its pixel pointer:
// HNewImage puts it into the caller's Himage, and ReleaseImage or ReleaseImages takes the buffer
// back for later requests. ImagesCreated() counts the buffers that are out and
// PooledImageBuffers() those waiting for reuse. The fixture resets the services around each test,
// which the exact counts rely on and which lets a test end with images still out.
TEST_F(ImagePoolTest, FillsTheImageRecordForEachKind) {
  struct Case {
    int32_t kind;
    int32_t width;
    int32_t height;
    // Width times height times the bytes of one pixel: the 3x1 UINT2_IMAGE needs 3 * 1 * 2 = 6.
    size_t bytes;
  };
  const Case cases[] = {
      {BYTE_IMAGE, 640, 480, 640 * 480},
      {UINT2_IMAGE, 640, 480, 640 * 480 * 2},
      {BYTE_IMAGE, 1, 1, 1},
      {UINT2_IMAGE, 3, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.width << "x" << c.height);
    Himage image{};
    ASSERT_EQ(HNewImage(nullptr, &image, c.kind, c.width, c.height), H_MSG_OK);
    EXPECT_EQ(image.kind, c.kind);
    // A 2-byte image's significant bits are the interface's to write; the runtime leaves its
    // pattern there.
    if (c.kind == UINT2_IMAGE) {
      EXPECT_EQ(image.pixel.u.num_bits, kshost::kUnwrittenBits);
    }
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_NE(image.pixel.b, nullptr);
    std::memset(image.pixel.b, 0x5A, c.bytes);  // the whole image is writable
    EXPECT_EQ(kshost::ReleaseImage(image.pixel.b), H_MSG_OK);
  }
}

TEST_F(ImagePoolTest, RefusesOtherKindsAndEmptySizesWithoutWriting) {
  struct Case {
    int32_t kind;
    int32_t width;
    int32_t height;
  };
  // Three kinds that are neither BYTE_IMAGE nor UINT2_IMAGE, then a zero or negative width or
  // height for each accepted kind.
  const Case cases[] = {{2, 4, 4},           {4, 4, 4},          {0, 4, 4},
                        {BYTE_IMAGE, 0, 4},  {BYTE_IMAGE, 4, 0}, {UINT2_IMAGE, -1, 4},
                        {UINT2_IMAGE, 4, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.width << "x" << c.height);
    Himage image{};
    // A marker no case uses as its kind: if a refused call wrote to the record, the 77 would be
    // gone.
    image.kind = 77;
    EXPECT_NE(HNewImage(nullptr, &image, c.kind, c.width, c.height), H_MSG_OK);
    EXPECT_EQ(image.kind, 77);
    EXPECT_EQ(image.pixel.b, nullptr);
  }
  // A null record is refused with a status as well, and none of the refusals may leave an image
  // counted.
  EXPECT_NE(HNewImage(nullptr, nullptr, BYTE_IMAGE, 4, 4), H_MSG_OK);
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

TEST_F(ImagePoolTest, CountsImagesUntilTheyAreHandedBack) {
  Himage a{};
  Himage b{};
  ASSERT_EQ(HNewImage(nullptr, &a, BYTE_IMAGE, 8, 8), H_MSG_OK);
  ASSERT_EQ(HNewImage(nullptr, &b, UINT2_IMAGE, 8, 8), H_MSG_OK);
  EXPECT_NE(a.pixel.b, b.pixel.b);
  EXPECT_EQ(kshost::ImagesCreated(), 2);
  EXPECT_EQ(kshost::ReleaseImage(a.pixel.b), H_MSG_OK);
  EXPECT_EQ(kshost::ImagesCreated(), 1);
  EXPECT_EQ(kshost::ReleaseImage(a.pixel.b), kshost::kHostUnknownBlock) << "already handed back";
  // The address of a local variable never came from HNewImage, so it is answered like a buffer
  // already handed back.
  int foreign = 0;
  EXPECT_EQ(kshost::ReleaseImage(&foreign), kshost::kHostUnknownBlock);
  // Only b is still out at this point. The pool then holds a and b once each; the refused second
  // release of a must not have added it again.
  kshost::ReleaseImages();
  EXPECT_EQ(kshost::ImagesCreated(), 0);
  EXPECT_EQ(kshost::PooledImageBuffers(), 2);
}

TEST_F(ImagePoolTest, AReleasedBufferIsHandedOutAgainForTheSameSize) {
  Himage first{};
  ASSERT_EQ(HNewImage(nullptr, &first, BYTE_IMAGE, 320, 240), H_MSG_OK);
  // Kept aside because the record is not used again; the address alone tells whether later images
  // get the same buffer.
  void* const pixels = first.pixel.b;
  ASSERT_EQ(kshost::ReleaseImage(pixels), H_MSG_OK);
  for (int grab = 0; grab < 3; ++grab) {
    Himage again{};
    ASSERT_EQ(HNewImage(nullptr, &again, BYTE_IMAGE, 320, 240), H_MSG_OK);
    EXPECT_EQ(again.pixel.b, pixels) << "grab " << grab;
    // Each pass hands the buffer back, otherwise the next one would find the pool empty and get a
    // new buffer.
    ASSERT_EQ(kshost::ReleaseImage(again.pixel.b), H_MSG_OK);
  }
}

TEST_F(ImagePoolTest, ABufferTooSmallIsNotReusedAndTheSmallestFitIsChosen) {
  Himage small{};
  Himage large{};
  ASSERT_EQ(HNewImage(nullptr, &small, BYTE_IMAGE, 10, 10), H_MSG_OK);    // 100 bytes
  ASSERT_EQ(HNewImage(nullptr, &large, BYTE_IMAGE, 100, 100), H_MSG_OK);  // 10000 bytes
  // Puts both buffers into the pool. small and large keep their old pointers, which serve below
  // for comparison.
  kshost::ReleaseImages();

  // 200 bytes: the small buffer cannot hold it, the large one can.
  Himage mid{};
  // 10 * 10 pixels of 2 bytes make 200, more than the 100 of the small buffer.
  ASSERT_EQ(HNewImage(nullptr, &mid, UINT2_IMAGE, 10, 10), H_MSG_OK);
  EXPECT_EQ(mid.pixel.b, large.pixel.b);
  std::memset(mid.pixel.b, 1, 200);
  // 50 bytes: the small buffer is the smallest that fits.
  Himage tiny{};
  ASSERT_EQ(HNewImage(nullptr, &tiny, BYTE_IMAGE, 5, 10), H_MSG_OK);
  EXPECT_EQ(tiny.pixel.b, small.pixel.b);
  // Nothing left that fits 300 bytes: a new buffer.
  Himage fresh{};
  // Both pooled buffers are out again as mid and tiny when these 300 bytes are asked for.
  ASSERT_EQ(HNewImage(nullptr, &fresh, BYTE_IMAGE, 30, 10), H_MSG_OK);
  EXPECT_NE(fresh.pixel.b, small.pixel.b);
  EXPECT_NE(fresh.pixel.b, large.pixel.b);
  // mid, tiny and fresh are out; small and large were handed back before and do not count.
  EXPECT_EQ(kshost::ImagesCreated(), 3);
}

TEST_F(ImagePoolTest, ImagesOutstandingAreNeverHandedOutTwice) {
  std::set<void*> seen;
  for (int i = 0; i < 20; ++i) {
    // The record goes out of scope with each pass, but its buffer is not released and stays out.
    // All 20 addresses must therefore differ, and insert reports a repeated one through second.
    Himage image{};
    ASSERT_EQ(HNewImage(nullptr, &image, BYTE_IMAGE, 16, 16), H_MSG_OK);
    EXPECT_TRUE(seen.insert(image.pixel.b).second) << "image " << i;
  }
}

TEST_F(ImagePoolTest, TheNthNewImageFailsOnce) {
  // The count starts here: the first request passes, the second is refused.
  kshost::FailNthNewImage(2);
  Himage first{};
  Himage second{};
  Himage third{};
  EXPECT_EQ(HNewImage(nullptr, &first, BYTE_IMAGE, 4, 4), H_MSG_OK);
  EXPECT_FALSE(kshost::InjectedFaultFired());
  EXPECT_EQ(HNewImage(nullptr, &second, BYTE_IMAGE, 4, 4), kshost::kHostInjectedFault);
  EXPECT_EQ(second.pixel.b, nullptr);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  // The fault is used up once it has fired, so this request succeeds. The first and third images
  // are out, hence the count of 2.
  EXPECT_EQ(HNewImage(nullptr, &third, BYTE_IMAGE, 4, 4), H_MSG_OK);
  EXPECT_EQ(kshost::ImagesCreated(), 2);
}

}  // namespace
