// The parameters whose type in the function list does not tell the whole truth: an input passed
// through a non-const pointer, an in-out count, an array, the frame buffers handed out and back,
// the capability record's tables.
#pragma once

#include <tuple>

#include "tools/trace/frame_book.h"
#include "tools/trace/replay_book.h"
#include "tools/trace/type_codecs.h"

namespace kstrace {

inline uint64_t Pixels(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 0;
}

// The bytes of a raw frame that are copied: what its header claims, but no more than its own
// width x height at its media type's bytes per pixel, nor than the camera's sensor holds at
// that (when its capability was read). A header of no known media type counts the widest
// pixel the module takes, three bytes. What the header claimed beyond is noted.
inline uint32_t RawFrameBytes(const CameraFrameHeader& header, uint64_t sensor_pixels) {
  const int bits = MediaTypeBitsPerPixel(header.media_type);
  const uint64_t per_pixel = bits > 0 ? static_cast<uint64_t>(bits + 7) / 8 : 3;
  uint64_t bytes =
      std::min<uint64_t>(header.bytes, Pixels(header.width, header.height) * per_pixel);
  if (sensor_pixels != 0) bytes = std::min(bytes, sensor_pixels * per_pixel);
  bytes = std::min<uint64_t>(bytes, kMaxBlockSize);
  if (bytes < header.bytes) {
    FrameBook::NoteMismatch(
        "CameraGetImageBuffer: frame " + std::to_string(header.frame_number) + " of " +
        std::to_string(header.width) + " x " + std::to_string(header.height) +
        " pixels, media type " + std::to_string(header.media_type) + ", claimed " +
        std::to_string(header.bytes) + " bytes; " + std::to_string(bytes) + " kept");
  }
  return static_cast<uint32_t>(bytes);
}

// ---- By position: the parameter I of function Id ----

// What the hooks of a parameter see: every argument of the call, the recording's frame book
// and the replay's book (the one not in use is null).
template <typename... A>
struct CallContext {
  std::tuple<A...> args;
  FrameBook* frames = nullptr;
  ReplayBook* replay = nullptr;
};

template <CallId Id, size_t I, typename T>
struct ParamCodec {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    TypeCodec<T>::Before(w, std::get<I>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t status) {
    TypeCodec<T>::After(w, std::get<I>(c.args), status);
  }
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    TypeCodec<T>::Write(recorded, std::get<I>(c.args));
  }
};

// The specialisations below; KS_TRACE_BY gives one the codec of a type for its parameter.
#define KS_TRACE_BY(codec)                                         \
  template <typename Ctx>                                          \
  static void Before(ByteWriter& w, const Ctx& c) {                \
    codec::Before(w, std::get<kIndex>(c.args));                    \
  }                                                                \
  template <typename Ctx>                                          \
  static void After(ByteWriter& w, const Ctx& c, int32_t status) { \
    codec::After(w, std::get<kIndex>(c.args), status);             \
  }                                                                \
  template <typename Ctx>                                          \
  static void Write(const Param& recorded, const Ctx& c) {         \
    codec::Write(recorded, std::get<kIndex>(c.args));              \
  }

// The device record CameraInit opens, and the region CameraSetImageResolution sets: inputs.
template <>
struct ParamCodec<CallId::CameraInit, 0, CameraDeviceInfo*> {
  static constexpr size_t kIndex = 0;
  KS_TRACE_BY(InCodec<CameraDeviceInfo>)
};
template <>
struct ParamCodec<CallId::CameraSetImageResolution, 1, CameraResolution*> {
  static constexpr size_t kIndex = 1;
  KS_TRACE_BY(InCodec<CameraResolution>)
};
template <>
struct ParamCodec<CallId::CameraImageOverlay, 2, CameraFrameHeader*> {
  static constexpr size_t kIndex = 2;
  KS_TRACE_BY(InCodec<CameraFrameHeader>)
};
// The header image processing reads and then rewrites with the processed size.
template <>
struct ParamCodec<CallId::CameraImageProcess, 3, CameraFrameHeader*> {
  static constexpr size_t kIndex = 3;
  KS_TRACE_BY(InOutCodec<CameraFrameHeader>)
};
// The count enumeration reads as the table's room and rewrites with the cameras found.
template <>
struct ParamCodec<CallId::CameraEnumerateDevice, 1, int*> {
  static constexpr size_t kIndex = 1;
  KS_TRACE_BY(InOutCodec<int>)
};

// The device table enumeration fills: as many records as the count says afterwards.
template <>
struct ParamCodec<CallId::CameraEnumerateDevice, 0, CameraDeviceInfo*> {
  static size_t Entries(int count) {
    return count > 0 ? std::min(static_cast<size_t>(count), size_t{kMaxTableEntries}) : 0;
  }
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    PutPointerHead(w, ValueType::kDeviceInfo, kPointer | kOut, std::get<0>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t) {
    CameraDeviceInfo* table = std::get<0>(c.args);
    const int* count = std::get<1>(c.args);
    if (table == nullptr) return;
    const size_t entries = count != nullptr ? Entries(*count) : 0;
    PutBlock(w, table, static_cast<uint32_t>(entries * sizeof(CameraDeviceInfo)), false);
    w.Put<uint8_t>(0);
  }
  // Written before the count: the room is the caller's count as it came in.
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    CameraDeviceInfo* table = std::get<0>(c.args);
    const int* count = std::get<1>(c.args);
    std::vector<uint8_t> bytes;
    if (table == nullptr || count == nullptr || !recorded.out || !recorded.out->Decode(&bytes)) {
      return;
    }
    const size_t room = Entries(*count) * sizeof(CameraDeviceInfo);
    std::memcpy(table, bytes.data(), std::min(room, bytes.size()));
  }
};

// The capability record points at tables of the library's: they are kept after the record
// (media types, resolution presets), and a replay points the record at its own copies.
template <>
struct ParamCodec<CallId::CameraGetCapability, 1, CameraCapability*> {
  static size_t Entries(int32_t count) {
    return count > 0 ? std::min(static_cast<size_t>(count), size_t{kMaxTableEntries}) : 0;
  }
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    OutCodec<CameraCapability>::Before(w, std::get<1>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t status) {
    const CameraCapability* cap = std::get<1>(c.args);
    if (cap == nullptr) return;
    PutBlock(w, cap, sizeof(CameraCapability), false);
    const bool tables = status == kCameraStatusSuccess;
    if (tables)
      c.frames->SetSensorPixels(std::get<0>(c.args), Pixels(cap->sensor_width, cap->sensor_height));
    const size_t media = tables && cap->media_types ? Entries(cap->media_type_count) : 0;
    const size_t presets =
        tables && cap->resolution_presets ? Entries(cap->resolution_preset_count) : 0;
    w.Put<uint8_t>(2);
    PutBlock(w, cap->media_types, static_cast<uint32_t>(media * sizeof(CameraMediaType)), false);
    PutBlock(w, cap->resolution_presets, static_cast<uint32_t>(presets * sizeof(CameraResolution)),
             false);
  }
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    CameraCapability* cap = std::get<1>(c.args);
    WriteBack(recorded, cap, sizeof(CameraCapability));
    if (cap == nullptr || !recorded.out) return;
    cap->trigger_descriptions = nullptr;
    cap->media_types = nullptr;
    cap->resolution_presets = nullptr;
    std::vector<uint8_t> media;
    std::vector<uint8_t> presets;
    if (recorded.extras.size() != 2 || !recorded.extras[0].Decode(&media) ||
        !recorded.extras[1].Decode(&presets)) {
      cap->media_type_count = 0;
      cap->resolution_preset_count = 0;
      return;
    }
    // The counts as far as the tables kept reach.
    cap->media_type_count = static_cast<int32_t>(
        std::min(Entries(cap->media_type_count), media.size() / sizeof(CameraMediaType)));
    cap->resolution_preset_count = static_cast<int32_t>(
        std::min(Entries(cap->resolution_preset_count), presets.size() / sizeof(CameraResolution)));
    if (!media.empty()) cap->media_types = static_cast<CameraMediaType*>(c.replay->Keep(media));
    if (!presets.empty()) cap->resolution_presets = c.replay->Keep(presets);
  }
};

// A frame buffer the library hands out: the pointer, and the frame's bytes when they are kept
// (as many as RawFrameBytes allows of what the header says).
template <>
struct ParamCodec<CallId::CameraGetImageBuffer, 2, uint8_t**> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    PutPointerHead(w, ValueType::kFrame, kPointer | kOut, std::get<2>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t status) {
    uint8_t** raw = std::get<2>(c.args);
    if (raw == nullptr) return;
    const uint64_t buffer = Address(*raw);
    w.Put(static_cast<uint8_t>(BlockCodec::kStored));
    w.Put<uint32_t>(8);
    w.Put<uint32_t>(8);
    w.Put(buffer);
    const CameraFrameHeader* header = std::get<1>(c.args);
    if (status != kCameraStatusSuccess || *raw == nullptr || header == nullptr) {
      w.Put<uint8_t>(0);
      return;
    }
    const uint32_t bytes = RawFrameBytes(*header, c.frames->SensorPixels(std::get<0>(c.args)));
    w.Put<uint8_t>(1);
    if (c.frames->TakeFrame(buffer, Pixels(header->width, header->height))) {
      PutBlock(w, *raw, bytes, true);
    } else {
      PutOmittedBlock(w, bytes);
    }
  }
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    uint8_t** raw = std::get<2>(c.args);
    std::vector<uint8_t> token;
    if (raw == nullptr || !recorded.out || !recorded.out->Decode(&token) || token.size() != 8) {
      return;
    }
    uint64_t buffer = 0;
    std::memcpy(&buffer, token.data(), sizeof buffer);
    if (buffer == 0) {
      *raw = nullptr;
      return;
    }
    std::vector<uint8_t> frame;
    if (!recorded.extras.empty() && !recorded.extras[0].Decode(&frame)) {
      // Not kept: a frame of the recorded size, zero.
      frame.assign(recorded.extras[0].size, 0);
    }
    *raw = c.replay->HandOut(buffer, std::move(frame));
  }
};

// A frame buffer handed back: compared with the buffer the recording saw at this point.
struct FrameTokenCodec {
  static void Before(ByteWriter& w, const uint8_t* p) {
    PutPointerHead(w, ValueType::kFrame, kPointer | kToken, p);
  }
};
template <>
struct ParamCodec<CallId::CameraReleaseImageBuffer, 1, uint8_t*> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    FrameTokenCodec::Before(w, std::get<1>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter&, const Ctx& c, int32_t) {
    c.frames->Released(Address(std::get<1>(c.args)));
  }
  template <typename Ctx>
  static void Write(const Param&, const Ctx& c) {
    c.replay->Release(std::get<1>(c.args));
  }
};
template <>
struct ParamCodec<CallId::CameraImageProcess, 1, uint8_t*> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    FrameTokenCodec::Before(w, std::get<1>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter&, const Ctx&, int32_t) {}
  template <typename Ctx>
  static void Write(const Param&, const Ctx&) {}
};

// The processed image: width x height of the header afterwards, at the bytes per pixel of the
// camera's output format, but no more pixels than the frame the module passed in (the image
// the module made room for); kept with its frame.
template <>
struct ParamCodec<CallId::CameraImageProcess, 2, uint8_t*> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    PutPointerHead(w, ValueType::kImage, kPointer | kOut, std::get<2>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t status) {
    const uint8_t* out = std::get<2>(c.args);
    if (out == nullptr) return;
    const CameraFrameHeader* header = std::get<3>(c.args);
    const uint32_t bits = MediaTypeBitsPerPixel(c.frames->OutputFormat(std::get<0>(c.args)));
    uint64_t size = 0;
    const uint64_t frame_pixels = c.frames->Pixels(Address(std::get<1>(c.args)));
    if (status == kCameraStatusSuccess && header != nullptr && bits % 8 == 0) {
      const uint64_t pixels = Pixels(header->width, header->height);
      size = std::min(pixels, frame_pixels) * (bits / 8);
      if (pixels > frame_pixels) {
        FrameBook::NoteMismatch("CameraImageProcess: the processed image of " +
                                std::to_string(header->width) + " x " +
                                std::to_string(header->height) + " pixels is larger than the " +
                                std::to_string(frame_pixels) + " pixels of the frame passed in; " +
                                std::to_string(size) + " bytes kept");
      }
    }
    const auto bytes = static_cast<uint32_t>(std::min<uint64_t>(size, kMaxBlockSize));
    if (bytes > 0 && c.frames->Kept(Address(std::get<1>(c.args)))) {
      PutBlock(w, out, bytes, true);
    } else {
      PutOmittedBlock(w, bytes);
    }
    w.Put<uint8_t>(0);
  }
  // A trace is outside input: no more is written than a processed image of the frame passed
  // in can hold (its pixels at three bytes each; the header still holds the frame's size).
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    uint8_t* out = std::get<2>(c.args);
    const CameraFrameHeader* header = std::get<3>(c.args);
    std::vector<uint8_t> bytes;
    if (out == nullptr || header == nullptr || header->width <= 0 || header->height <= 0 ||
        !recorded.out || !recorded.out->Decode(&bytes)) {
      return;
    }
    const uint64_t room =
        uint64_t{3} * static_cast<uint64_t>(header->width) * static_cast<uint64_t>(header->height);
    if (bytes.size() <= room) std::memcpy(out, bytes.data(), bytes.size());
  }
};

// The output format a camera was given decides the size of its processed images.
template <>
struct ParamCodec<CallId::CameraSetIspOutFormat, 1, uint32_t> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    ValueCodec<uint32_t>::Before(w, std::get<1>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter&, const Ctx& c, int32_t status) {
    if (status == kCameraStatusSuccess) {
      c.frames->SetOutputFormat(std::get<0>(c.args), std::get<1>(c.args));
    }
  }
  template <typename Ctx>
  static void Write(const Param&, const Ctx&) {}
};

// Denoise weights: one per frame of the count, in (the count argument) and out (the count
// answered).
template <>
struct ParamCodec<CallId::CameraSetDenoise3DParams, 3, float*> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    const float* weights = std::get<3>(c.args);
    const int count = std::get<2>(c.args);
    PutPointerHead(w, ValueType::kFloat32, kPointer | kIn, weights);
    const size_t entries = count > 0 ? std::min<size_t>(count, kMaxTableEntries) : 0;
    if (weights != nullptr) {
      PutBlock(w, weights, static_cast<uint32_t>(entries * sizeof(float)), false);
    }
  }
  template <typename Ctx>
  static void After(ByteWriter&, const Ctx&, int32_t) {}
  template <typename Ctx>
  static void Write(const Param&, const Ctx&) {}
};
template <>
struct ParamCodec<CallId::CameraGetDenoise3DParams, 4, float*> {
  template <typename Ctx>
  static void Before(ByteWriter& w, const Ctx& c) {
    PutPointerHead(w, ValueType::kFloat32, kPointer | kOut, std::get<4>(c.args));
  }
  template <typename Ctx>
  static void After(ByteWriter& w, const Ctx& c, int32_t status) {
    const float* weights = std::get<4>(c.args);
    if (weights == nullptr) return;
    const int* count = std::get<2>(c.args);
    const size_t entries = status == kCameraStatusSuccess && count != nullptr && *count > 0
                               ? std::min<size_t>(*count, kMaxTableEntries)
                               : 0;
    PutBlock(w, weights, static_cast<uint32_t>(entries * sizeof(float)), false);
    w.Put<uint8_t>(0);
  }
  template <typename Ctx>
  static void Write(const Param& recorded, const Ctx& c) {
    // After the count: no more weights than the count now says.
    float* weights = std::get<4>(c.args);
    const int* count = std::get<2>(c.args);
    std::vector<uint8_t> bytes;
    if (weights != nullptr && count != nullptr && *count > 0 && recorded.out &&
        recorded.out->Decode(&bytes) &&
        bytes.size() <= static_cast<size_t>(*count) * sizeof(float)) {
      std::memcpy(weights, bytes.data(), bytes.size());
    }
  }
};

#undef KS_TRACE_BY

}  // namespace kstrace
