#include "tools/trace/call_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camlib/camera_types.h"
#include "tools/trace/text_escape.h"

namespace kstrace {
namespace {

// The result is cut at 255 characters. Texts whose length comes from the trace go through Joined
// instead.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The parts appended in order into one text. GCC 12 at -O3 takes a literal put in front of a
// string (an insert) for an overlapping copy (-Wrestrict); appending never inserts.
std::string Joined(const auto&... parts) {
  std::string text;
  ((text += parts), ...);
  return text;
}

std::string Bounded(const char* text, size_t size) {
  return EscapedText(std::string(text, strnlen(text, size)));
}

// ", ... N more" after the entries shown, when some were left out.
std::string Rest(size_t shown, size_t total) {
  return shown < total ? Joined(", ... ", std::to_string(total - shown), " more") : "";
}

template <typename T>
bool As(const std::vector<uint8_t>& bytes, T* value) {
  // The sizes must agree exactly, or part of the struct would stay unset. Copying also avoids
  // reading a struct from bytes that may not be aligned for it.
  if (bytes.size() != sizeof(T)) return false;
  std::memcpy(value, bytes.data(), sizeof(T));
  return true;
}

std::string ScalarText(ValueType type, uint64_t bits) {
  switch (type) {
    case ValueType::kInt32:
      // Goes through 32 bits to get the sign back: 0xFFFFFFFF prints as -1.
      return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    case ValueType::kUInt32:
      return std::to_string(static_cast<uint32_t>(bits));
    case ValueType::kFloat64: {
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return Format("%g", value);
    }
    case ValueType::kFloat32: {
      float value = 0;
      const auto low = static_cast<uint32_t>(bits);
      std::memcpy(&value, &low, sizeof value);
      return Format("%g", static_cast<double>(value));
    }
    default:
      return "?";
  }
}

// The target's bytes by their type; of an array no more than max_elements entries are decoded.
std::string DataText(ValueType type, const Block& block, size_t max_elements) {
  if (block.codec == BlockCodec::kOmitted) {
    return Format("[%" PRIu64 " bytes, not kept]", static_cast<uint64_t>(block.size));
  }
  std::vector<uint8_t> bytes;
  const size_t scalar = ScalarSize(type);
  if (type == ValueType::kText) {
    if (!block.DecodePrefix(kMaxTextBytes, &bytes)) return "[undecodable]";
    std::string text = Joined("\"", EscapedText(std::string(bytes.begin(), bytes.end())), "\"");
    if (block.size > bytes.size()) text += Joined(" (", std::to_string(block.size), " bytes)");
    return text;
  }
  if (scalar != 0 && block.size > scalar) {
    const size_t total = block.size / scalar;
    if (!block.DecodePrefix(std::min(total, max_elements) * scalar, &bytes)) return "[undecodable]";
    std::string list = "[";
    size_t shown = 0;
    for (size_t at = 0; at + scalar <= bytes.size(); at += scalar, ++shown) {
      uint64_t bits = 0;
      std::memcpy(&bits, bytes.data() + at, scalar);
      list += at == 0 ? "" : ", ";
      list += ScalarText(type, bits);
    }
    return list + Rest(shown, total) + "]";
  }
  if (type == ValueType::kDeviceInfo && block.size > sizeof(CameraDeviceInfo) &&
      block.size % sizeof(CameraDeviceInfo) == 0) {
    const size_t total = block.size / sizeof(CameraDeviceInfo);
    if (!block.DecodePrefix(std::min(total, max_elements) * sizeof(CameraDeviceInfo), &bytes)) {
      return "[undecodable]";
    }
    CameraDeviceInfo device;
    std::string list = "[";
    size_t shown = 0;
    for (size_t at = 0; at + sizeof device <= bytes.size(); at += sizeof device, ++shown) {
      std::memcpy(&device, bytes.data() + at, sizeof device);
      list += at == 0 ? "" : ", ";
      list += Bounded(device.friendly_name, kDeviceTextSize);
    }
    return list + Rest(shown, total) + "]";
  }
  // A record is decoded only at its own size; a block of any other size is shown by its size.
  if (block.size > sizeof(CameraCapability) || !block.Decode(&bytes)) {
    return block.size > sizeof(CameraCapability)
               ? Format("[%" PRIu64 " bytes]", static_cast<uint64_t>(block.size))
               : "[undecodable]";
  }
  if (scalar != 0 && bytes.size() == scalar) {
    uint64_t bits = 0;
    std::memcpy(&bits, bytes.data(), bytes.size());
    return ScalarText(type, bits);
  }
  CameraDeviceInfo device;
  CameraResolution r;
  CameraFrameHeader h;
  CameraCapability cap;
  switch (type) {
    case ValueType::kDeviceInfo:
      if (As(bytes, &device)) {
        return Joined("{", Bounded(device.friendly_name, kDeviceTextSize), " ",
                      Bounded(device.port_type, kDeviceTextSize), "}");
      }
      break;
    case ValueType::kResolution:
      if (As(bytes, &r)) {
        return Format("{idx=%d off=%d,%d fov=%dx%d out=%dx%d sum=%u avg=%u}", r.preset_index,
                      r.offset_x, r.offset_y, r.fov_width, r.fov_height, r.output_width,
                      r.output_height, r.bin_sum_mode, r.bin_average_mode);
      }
      break;
    case ValueType::kFrameHeader:
      if (As(bytes, &h)) {
        return Format("{%dx%d media=0x%08x bytes=%u frame=%u exp=%g}", h.width, h.height,
                      h.media_type, h.bytes, h.frame_number, h.exposure_us);
      }
      break;
    case ValueType::kCapability:
      if (As(bytes, &cap)) {
        return Format("{sensor=%dx%d media types=%d presets=%d triggers=%d mono=%d}",
                      cap.sensor_width, cap.sensor_height, cap.media_type_count,
                      cap.resolution_preset_count, cap.trigger_mode_count, cap.is_monochrome);
      }
      break;
    default:
      break;
  }
  return Format("[%zu bytes]", bytes.size());
}

// The parameters that carry a media-type code, shown in hex as the frame header's is.
struct FormatParam {
  const char* function;
  size_t index;
};
constexpr FormatParam kFormatParams[] = {{"CameraSetIspOutFormat", 1}};

bool IsFormatParam(const std::string& function, size_t index) {
  for (const FormatParam& p : kFormatParams) {
    if (function == p.function && index == p.index) return true;
  }
  return false;
}

}  // namespace

std::string StatusText(int32_t status) {
  const char* name = status == kCameraStatusSuccess ? nullptr : CameraStatusText(status);
  return name == nullptr ? std::to_string(status) : Joined(std::to_string(status), " (", name, ")");
}

std::string ParamText(const Param& p, bool with_outputs, size_t max_elements) {
  if (!p.pointer()) return ScalarText(p.type, p.value);
  if (p.value == 0) return "null";
  std::string text;
  if ((p.flags & kToken) != 0) {
    text = Format("frame 0x%" PRIx64, p.value);
  } else if (p.in) {
    text = DataText(p.type, *p.in, max_elements);
  } else if ((p.flags & kOut) == 0) {
    text = "ptr";
  }
  if (!with_outputs || !p.out) return text.empty() ? "out" : text;
  std::string out;
  if (p.type == ValueType::kFrame) {
    std::vector<uint8_t> token;
    uint64_t buffer = 0;
    if (p.out->Decode(&token) && As(token, &buffer)) out = Format("frame 0x%" PRIx64, buffer);
    if (!p.extras.empty()) {
      out += Joined(" [", std::to_string(p.extras[0].size), " bytes",
                    p.extras[0].codec == BlockCodec::kOmitted ? ", not kept]" : "]");
    }
  } else if (p.type == ValueType::kImage) {
    out = Joined("image [", std::to_string(p.out->size), " bytes",
                 p.out->codec == BlockCodec::kOmitted ? ", not kept]" : "]");
  } else {
    out = DataText(p.type, *p.out, max_elements);
  }
  return text.empty() ? Joined("->", out) : Joined(text, " ->", out);
}

std::string CallText(const std::string& function, const CallRecord& call, bool with_outputs,
                     size_t max_elements) {
  std::string text = function + "(";
  for (size_t i = 0; i < call.params.size(); ++i) {
    text += i == 0 ? "" : ", ";
    const Param& p = call.params[i];
    text += !p.pointer() && IsFormatParam(function, i)
                ? Format("media=0x%08x", static_cast<uint32_t>(p.value))
                : ParamText(p, with_outputs, max_elements);
  }
  text += ")";
  if (with_outputs) text += Joined(" = ", StatusText(call.status));
  return text;
}

}  // namespace kstrace
