// Settings taking effect in the image: each is judged against the frame grabbed just before the
// change, never against a model of the camera, so that any scene and any camera will do.
#include <cmath>

#include "tools/ksacq/check/checks.h"

namespace ksacq::check {
namespace {

// A mean level that must rise by at least this much, in 8-bit levels.
constexpr double kMinRise = 1.0;
// A transformed frame must match the changed one at least this much better than the unchanged.
constexpr double kMatchFactor = 0.5;
// Frames that differ less than this, in mean levels, look alike whatever was done.
constexpr double kAlike = 1.0;

struct Frame {
  std::optional<Plane> plane;
  std::string problem;
};

Frame GrabAfter(host::Instance& camera, const std::string& name, const host::Value& value) {
  Frame frame;
  if (const std::string set = WriteParam(camera, name, value); !set.empty()) {
    frame.problem = "set " + name + " " + host::ValueText(value) + ": " + set;
    return frame;
  }
  std::vector<host::Image> images;
  const host::Result result = camera.Grab(&images);
  if (!result.ok()) {
    frame.problem = "grab after " + name + " " + host::ValueText(value) + ": " + StatusText(result);
    return frame;
  }
  frame.plane = FirstPlane(images);
  if (!frame.plane) frame.problem = "the grab delivered no image";
  return frame;
}

// The mean level at `low` and then at `high` of a setting: the second must be brighter.
CheckResult RaisesMean(CheckContext& context, const std::string& name, const host::Value& low,
                       const host::Value& high) {
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  // An automatic exposure would undo the change.
  camera->SetParam("exposure_mode", int64_t{0});
  const Frame before = GrabAfter(*camera, name, low);
  if (!before.plane) return Fail(before.problem);
  const Frame after = GrabAfter(*camera, name, high);
  if (!after.plane) return Fail(after.problem);
  const double a = before.plane->Mean();
  const double b = after.plane->Mean();
  const std::string seen = "mean " + Fixed(a, 1) + " at " + name + " " + host::ValueText(low) +
                           ", " + Fixed(b, 1) + " at " + host::ValueText(high);
  if (a >= 254.0) return Skip(seen + ": already saturated");
  return b >= a + kMinRise ? Pass(seen) : Fail(seen + ": the image did not get brighter");
}

// Frames before and after a setting: the one after must match `transform` of the one before
// better than the one before itself.
template <typename Transform>
CheckResult Transforms(CheckContext& context, const std::string& name, const host::Value& off,
                       const host::Value& on, const Transform& transform) {
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  const Frame before = GrabAfter(*camera, name, off);
  if (!before.plane) return Fail(before.problem);
  const Frame after = GrabAfter(*camera, name, on);
  // Back as it was, for whoever opens the camera next.
  camera->SetParam(name, off);
  if (!after.plane) return Fail(after.problem);
  return transform(*before.plane, *after.plane);
}

}  // namespace

CheckResult CheckShutterEffect(CheckContext& context) {
  std::string problem;
  int64_t shutter = 100000;
  {
    std::unique_ptr<host::Instance> camera = context.Open(&problem);
    if (!camera) return Fail(problem);
    const std::optional<host::Value> read = ReadParam(*camera, "shutter");
    if (read && std::holds_alternative<int64_t>(*read)) shutter = std::get<int64_t>(*read);
  }
  if (shutter < 2) return Skip("shutter " + std::to_string(shutter) + " cannot be halved");
  return RaisesMean(context, "shutter", shutter / 2, shutter);
}

CheckResult CheckGainEffect(CheckContext& context) {
  return RaisesMean(context, "gain", 1.0, 2.0);
}

CheckResult CheckMirrorEffect(CheckContext& context) {
  return Transforms(context, "horizontal_mirror_enable", std::string("disable"),
                    std::string("enable"), [](const Plane& before, const Plane& after) {
                      const double unchanged = MeanDifference(before, after);
                      const double mirrored = MeanDifference(MirroredHorizontally(before), after);
                      const std::string seen = "difference " + Fixed(mirrored, 2) +
                                               " to the mirrored frame, " + Fixed(unchanged, 2) +
                                               " to the frame before";
                      if (unchanged < kAlike && mirrored < kAlike) {
                        return Skip(seen + ": the scene looks the same mirrored");
                      }
                      if (mirrored <= kMatchFactor * unchanged) return Pass(seen);
                      return Fail(seen + ": the image was not mirrored");
                    });
}

CheckResult CheckRotateEffect(CheckContext& context) {
  return Transforms(
      context, "rotate", std::string("disable"), std::string("90"),
      [](const Plane& before, const Plane& after) {
        const std::string sizes =
            std::to_string(before.width) + " x " + std::to_string(before.height) + " became " +
            std::to_string(after.width) + " x " + std::to_string(after.height);
        if (after.width != before.height || after.height != before.width) {
          return Fail(sizes + ": the image was not turned");
        }
        const double clockwise = MeanDifference(RotatedClockwise(before), after);
        const double counter = MeanDifference(RotatedCounterClockwise(before), after);
        const std::string seen = sizes + ", difference " + Fixed(clockwise, 2) +
                                 " to the frame turned clockwise, " + Fixed(counter, 2) +
                                 " counter-clockwise";
        if (before.width == before.height && std::fabs(clockwise - counter) < kAlike) {
          return Skip(seen + ": the scene looks the same turned");
        }
        if (std::min(clockwise, counter) <= kMatchFactor * std::max(clockwise, counter)) {
          return Pass(seen);
        }
        return Fail(seen + ": the content was not turned");
      });
}

}  // namespace ksacq::check
