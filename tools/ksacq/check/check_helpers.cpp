/*
 * Opens cameras for the checks with one grab timeout, reports failures as text, and turns grabbed
 * images into 8-bit planes that can be compared, mirrored and rotated. The context keeps the run's
 * arguments apart from the current device text, so a device set later takes effect at the next
 * open. Each successful open also tries to note the sensor's size until one is known. The plane
 * helpers work on copies and rely on levels holding exactly width times height entries, row by row
 * without padding.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/ksacq/check/check_context.h"
#include "tools/ksacq/cli/value_text.h"

namespace ksacq::check {

CheckContext::CheckContext(host::Interface& iface, host::OpenArguments base, CheckOptions options)
    : iface_(iface), base_(std::move(base)), options_(options) {
  // Reads the member base_, since the parameter base has already been moved from. A device
  // argument that holds no string becomes "default".
  const auto* device = std::get_if<std::string>(&base_.device);
  device_ = device != nullptr ? *device : "default";
}

int64_t CheckContext::cycles() const {
  // An explicit count wins over quick; zero or a negative count falls through to the defaults.
  if (options_.cycles > 0) return options_.cycles;
  return options_.quick ? 3 : 10;
}

host::OpenArguments CheckContext::Arguments() const {
  host::OpenArguments arguments = base_;
  arguments.device = device_;
  return arguments;
}

std::unique_ptr<host::Instance> CheckContext::Open(const host::OpenArguments& arguments,
                                                   std::string* problem) {
  std::unique_ptr<host::Instance> camera;
  const host::Result opened = host::Open(iface_, arguments, &camera);
  if (!opened.ok()) {
    *problem = "open: " + StatusText(opened);
    return nullptr;
  }
  NoteSensor(*camera);
  // A camera that refuses the timeout is not handed out, because a grab on it could wait longer
  // than the checks allow for.
  const std::string set = WriteParam(*camera, "grab_timeout", int64_t{kCheckGrabTimeoutMs});
  if (!set.empty()) {
    *problem = "set grab_timeout: " + set;
    return nullptr;
  }
  return camera;
}

void CheckContext::NoteSensor(const host::Instance& camera) {
  // The first non-zero width stays, so later opens cannot change the size that checks compare
  // against.
  if (full_width != 0) return;
  if (const std::optional<FGInstance> record = camera.Record()) {
    full_width = record->width_max;
    full_height = record->height_max;
  }
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

std::string StatusText(const host::Result& result) {
  return "status " + std::to_string(result.status) +
         (result.message.empty() ? "" : " (" + result.message + ")");
}

std::optional<int64_t> HostBytesOutstanding(const host::Interface& iface) {
  const auto memory = iface.host().extras().interface_memory;
  if (memory == nullptr) return std::nullopt;
  host::HostMemoryFigures figures{};
  memory(&figures);
  return figures.bytes_outstanding;
}

std::string NoMemoryAccounting(const host::Interface& iface) {
  return "the host " + iface.host().files().c_library + " tells no memory accounting (it has no " +
         host::kInterfaceMemoryName + ": a real host)";
}

host::Result TimedGrab(host::Instance& camera, std::vector<host::Image>* images, double* ms) {
  const auto start = Clock::now();
  // The duration is written for a failed grab too, so a timeout can be measured.
  const host::Result result = camera.Grab(images);
  *ms = Milliseconds(Clock::now() - start);
  return result;
}

double Plane::Mean() const {
  if (levels.empty()) return 0.0;
  double sum = 0.0;
  for (const uint8_t level : levels) sum += level;
  return sum / static_cast<double>(levels.size());
}

std::optional<Plane> FirstPlane(const std::vector<host::Image>& images) {
  if (images.empty() || images.front().pixels == nullptr) return std::nullopt;
  const host::Image& image = images.front();
  Plane plane;
  plane.width = image.width;
  plane.height = image.height;
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  plane.levels.resize(count);
  if (image.kind == UINT2_IMAGE) {
    // A depth outside 9 to 16 is taken as 16. With 12 bits the shift is 4, so 4095 becomes 255; a
    // stray 5000 would give 312 and is capped at 255 instead of wrapping in the cast.
    const int bits = image.num_bits > 8 && image.num_bits <= 16 ? image.num_bits : 16;
    const auto* samples = static_cast<const uint16_t*>(image.pixels);
    for (size_t i = 0; i < count; ++i) {
      plane.levels[i] = static_cast<uint8_t>(std::min<uint32_t>(samples[i] >> (bits - 8), 255));
    }
  } else {
    const auto* bytes = static_cast<const uint8_t*>(image.pixels);
    std::copy(bytes, bytes + count, plane.levels.begin());
  }
  return plane;
}

double MeanDifference(const Plane& a, const Plane& b) {
  // Planes that cannot be compared get the largest possible difference, so they never pass as
  // similar.
  if (a.width != b.width || a.height != b.height || a.levels.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.levels.size(); ++i) sum += std::abs(a.levels[i] - b.levels[i]);
  return sum / static_cast<double>(a.levels.size());
}

namespace {

// Source maps an output position to the input position it shows. The output reuses the input's
// level count, so width times height must equal the input's.
template <typename Source>
Plane Remapped(const Plane& plane, int32_t width, int32_t height, const Source& source) {
  Plane out;
  out.width = width;
  out.height = height;
  out.levels.resize(plane.levels.size());
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto [sx, sy] = source(x, y);
      out.levels[static_cast<size_t>(y) * width + x] =
          plane.levels[static_cast<size_t>(sy) * plane.width + sx];
    }
  }
  return out;
}

}  // namespace

Plane MirroredHorizontally(const Plane& plane) {
  return Remapped(plane, plane.width, plane.height, [&](int32_t x, int32_t y) {
    return std::pair{plane.width - 1 - x, y};
  });
}

Plane RotatedClockwise(const Plane& plane) {
  // Output (x, y) shows input (y, H - 1 - x).
  return Remapped(plane, plane.height, plane.width, [&](int32_t x, int32_t y) {
    return std::pair{y, plane.height - 1 - x};
  });
}

Plane RotatedCounterClockwise(const Plane& plane) {
  // Output (x, y) shows input (W - 1 - y, x): for a 3 by 2 input, output (0, 0) takes input (2,
  // 0), the top-right corner.
  return Remapped(plane, plane.height, plane.width, [&](int32_t x, int32_t y) {
    return std::pair{plane.width - 1 - y, x};
  });
}

std::optional<host::Value> ReadParam(host::Instance& camera, const std::string& name) {
  std::vector<host::Value> values;
  // A refusal and an empty answer look the same to the caller; of several values only the first is
  // returned.
  if (!camera.GetParam(name, &values).ok() || values.empty()) return std::nullopt;
  return values.front();
}

std::string WriteParam(host::Instance& camera, const std::string& name, const host::Value& value) {
  const host::Result result = camera.SetParam(name, value);
  // StatusText is never empty, so an empty string can only mean success.
  return result.ok() ? "" : StatusText(result);
}

}  // namespace ksacq::check
