// Frames as JPEG files for the page: gray as gray, three planes as RGB, deeper pixels scaled to
// 8 bits by their significant bits.
#pragma once

#include <string>
#include <vector>

#include "tools/ksacq/view/frame_planes.h"

namespace ksacq {

inline constexpr int kViewJpegQuality = 85;

class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // The JPEG file in *out; false with the reason in *error (no encoder, planes of another
  // count than 1 or 3, planes of different sizes, an empty frame).
  bool Encode(const FramePlanes& planes, std::vector<unsigned char>* out, std::string* error);

 private:
  void* handle_ = nullptr;
  std::vector<unsigned char> interleaved_;  // kept between frames: one allocation per size
};

}  // namespace ksacq
