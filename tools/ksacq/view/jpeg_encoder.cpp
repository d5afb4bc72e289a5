/*
 * Turns the planes of one frame into a JPEG file through TurboJPEG. Encode checks the planes
 * first, then brings each pixel to 8 bits and interleaves the planes in the order given, so three
 * planes must come as red, green, blue. The compressor handle and the interleaving buffer belong
 * to the object and are reused from call to call, so one encoder serves one thread at a time.
 */
#include "tools/ksacq/view/jpeg_encoder.h"

#include <turbojpeg.h>

#include <algorithm>

namespace ksacq {
namespace {

// Rounds to the nearest level: at 12 bits the top is 4095, so 2048 gives (2048 * 255 + 2047) /
// 4095 = 128. The clamp keeps a value above the significant bits from wrapping in the cast to 8
// bits.
uint8_t Level8(const PlaneView& plane, int64_t x, int64_t y) {
  const uint32_t value = plane.At(x, y);
  if (plane.bits == 8) return static_cast<uint8_t>(value);
  const uint32_t top = plane.MaxValue();
  return static_cast<uint8_t>((std::min(value, top) * 255 + top / 2) / top);
}

}  // namespace

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder() {
  if (handle_ != nullptr) tjDestroy(static_cast<tjhandle>(handle_));
}

bool JpegEncoder::Encode(const FramePlanes& planes, std::vector<unsigned char>* out,
                         std::string* error) {
  if (handle_ == nullptr) {
    *error = "the JPEG encoder could not be made";
    return false;
  }
  if (planes.size() != 1 && planes.size() != 3) {
    *error = "a frame of " + std::to_string(planes.size()) + " planes (1 or 3 are shown)";
    return false;
  }
  const PlaneView& first = planes.front();
  for (const PlaneView& plane : planes) {
    if (plane.width != first.width || plane.height != first.height || plane.pixels == nullptr) {
      *error = "the frame's planes differ in size";
      return false;
    }
  }
  if (first.width <= 0 || first.height <= 0) {
    *error = "an empty frame";
    return false;
  }
  const size_t channels = planes.size();
  interleaved_.resize(static_cast<size_t>(first.width) * first.height * channels);
  size_t at = 0;
  for (int64_t y = 0; y < first.height; ++y) {
    for (int64_t x = 0; x < first.width; ++x) {
      for (const PlaneView& plane : planes) interleaved_[at++] = Level8(plane, x, y);
    }
  }
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const bool colour = channels == 3;
  if (tjCompress2(static_cast<tjhandle>(handle_), interleaved_.data(), first.width, 0, first.height,
                  colour ? TJPF_RGB : TJPF_GRAY, &jpeg, &size, colour ? TJSAMP_420 : TJSAMP_GRAY,
                  kViewJpegQuality, TJFLAG_FASTDCT) != 0) {
    *error = std::string("JPEG encoding failed: ") + tjGetErrorStr2(static_cast<tjhandle>(handle_));
    // TurboJPEG allocates this buffer itself, as it is given a null pointer, and may have done so
    // before failing.
    if (jpeg != nullptr) tjFree(jpeg);
    return false;
  }
  out->assign(jpeg, jpeg + size);
  tjFree(jpeg);
  return true;
}

}  // namespace ksacq
