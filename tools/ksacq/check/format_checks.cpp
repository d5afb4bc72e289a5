// A grab in each format the camera offers, the full sensor and a region, each of the size asked.
#include "tools/ksacq/check/checks.h"

namespace ksacq::check {
namespace {

std::string Size(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// One open request. The defaults describe 8-bit gray over the whole sensor, so a caller sets just
// the fields in which its format differs.
struct Asked {
  std::string color_space = "Gray";
  int64_t bits = 8;
  int32_t width = 0;  // 0: the full sensor
  int32_t height = 0;
  int32_t column = 0;
  int32_t row = 0;
};

// Opens as asked, grabs one frame and compares planes, kind and size. *refused tells an open
// the camera does not serve (5326) apart from other failures.
CheckResult GrabAsAsked(CheckContext& context, const Asked& asked, bool* refused = nullptr) {
  host::OpenArguments arguments = context.Arguments();
  arguments.color_space = asked.color_space;
  arguments.bits_per_channel = asked.bits;
  arguments.image_width = int64_t{asked.width};
  arguments.image_height = int64_t{asked.height};
  arguments.start_column = int64_t{asked.column};
  arguments.start_row = int64_t{asked.row};
  std::unique_ptr<host::Instance> camera;
  const host::Result opened = host::Open(context.iface(), arguments, &camera);
  if (!opened.ok()) {
    // Written only when the open fails, and left alone otherwise, so a caller that asks for it
    // must start it at false.
    if (refused != nullptr) *refused = opened.status == H_ERR_FGPARV;
    return Fail("open " + asked.color_space + " " + std::to_string(asked.bits) +
                " bits: " + StatusText(opened));
  }
  // Must come before the expected size is worked out below, which reads full_width and full_height
  // from the context.
  context.NoteSensor(*camera);
  camera->SetParam("grab_timeout", int64_t{kCheckGrabTimeoutMs});
  std::vector<host::Image> images;
  double ms = 0.0;
  const host::Result grabbed = TimedGrab(*camera, &images, &ms);
  if (!grabbed.ok()) return Fail("grab: " + StatusText(grabbed));
  // Without the host's record, a grab of the whole window at 0, 0 shows the sensor's size.
  if (context.full_width == 0 && asked.width == 0 && asked.height == 0 && asked.column == 0 &&
      asked.row == 0 && !images.empty()) {
    // Kept in the context, so the region and full-sensor checks that run later can use the size
    // too.
    context.full_width = images[0].width;
    context.full_height = images[0].height;
  }
  // A size of 0 stands for what remains after an equal margin on both sides: with a full width of
  // 640 and a column of 100, 640 - 2 * 100 = 440 is expected. With column 0 it is the full width.
  const int32_t width = asked.width > 0 ? asked.width : context.full_width - 2 * asked.column;
  const int32_t height = asked.height > 0 ? asked.height : context.full_height - 2 * asked.row;
  // Colour arrives as separate planes, one image for each channel, so BGR24 must deliver three
  // images and gray one.
  const size_t planes = asked.color_space == "BGR24" ? 3 : 1;
  const int32_t kind = asked.bits > 8 ? UINT2_IMAGE : BYTE_IMAGE;
  const std::string what = std::to_string(images.size()) + " plane" +
                           (images.size() == 1 ? "" : "s") + " of " +
                           (images.empty() ? "0 x 0" : Size(images[0].width, images[0].height));
  // The count is compared first; a grab without images ends here, and the loop below always has at
  // least one plane to look at.
  if (images.size() != planes) {
    return Fail(what + ", asked for " + std::to_string(planes) + " of " + Size(width, height));
  }
  for (const host::Image& image : images) {
    // The text in `what` shows the size of the first plane only, but every plane has to match.
    if (image.width != width || image.height != height) {
      return Fail(what + ", asked for " + Size(width, height));
    }
    if (image.kind != kind) {
      return Fail(what + ", " + (image.kind == UINT2_IMAGE ? "16" : "8") + "-bit samples for " +
                  std::to_string(asked.bits) + " bits asked");
    }
  }
  return Pass(what +
              (kind == UINT2_IMAGE
                   ? ", 16-bit samples for " + std::to_string(asked.bits) + " bits asked"
                   : "") +
              ", " + TextNumber(ms, Measure::kMilliseconds) + " ms");
}

}  // namespace

CheckResult CheckGray8(CheckContext& context) {
  return GrabAsAsked(context, Asked{});
}

CheckResult CheckGray16(CheckContext& context) {
  // The interface delivers gray above 8 bits for 10 and 12 bits per channel.
  for (const int64_t bits : {12, 10}) {
    Asked asked;
    asked.bits = bits;
    bool refused = false;
    CheckResult result = GrabAsAsked(context, asked, &refused);
    // Only a refused open moves on to the next depth. With 12 bits served, 10 is never tried, and
    // a failure of another sort at 12 bits is reported at once rather than hidden by a pass at 10.
    if (!refused) return result;
  }
  return Skip("the camera offers no gray mode above 8 bits (open refuses 12 and 10 bits)");
}

CheckResult CheckBgr24(CheckContext& context) {
  Asked asked;
  asked.color_space = "BGR24";
  return GrabAsAsked(context, asked);
}

CheckResult CheckRegion(CheckContext& context) {
  // This also catches a size of 0, which means that no earlier check learned the sensor's size.
  if (context.full_width < 4 || context.full_height < 4) {
    return Skip("the sensor is too small for a region");
  }
  // Half the sensor, from a quarter in; even, so a colour sensor keeps its filter phase. The
  // size goes first: an offset is kept only where the region still fits the sensor.
  const int64_t width = context.full_width / 2 & ~1;
  // The division binds tighter than the &, so the lowest bit of the quotient is cleared: 1082 rows
  // give 541, then 540.
  const int64_t height = context.full_height / 2 & ~1;
  const int64_t column = context.full_width / 4 & ~1;
  // A quarter plus a half is at most three quarters, so the region lies within the sensor even
  // after rounding down.
  const int64_t row = context.full_height / 4 & ~1;
  std::string problem;
  std::unique_ptr<host::Instance> camera = context.Open(&problem);
  if (!camera) return Fail(problem);
  const std::pair<const char*, int64_t> settings[] = {
      {"width", width}, {"height", height}, {"offsetX", column}, {"offsetY", row}};
  std::string kept;
  for (const auto& [name, value] : settings) {
    // WriteParam answers with an empty string on success and with the reason otherwise.
    if (const std::string set = WriteParam(*camera, name, value); !set.empty()) {
      return Fail("set " + std::string(name) + " " + std::to_string(value) + ": " + set);
    }
    const std::optional<host::Value> read = ReadParam(*camera, name);
    // The comparison covers the type as well as the number: a value read back as a floating-point
    // 480.0 does not equal the integer 480.
    if (!read || *read != host::Value{value}) {
      // Deviations are collected instead of ending the check, so that the grab can still show what
      // size the camera really delivers with them.
      kept += std::string(kept.empty() ? "" : ", ") + name + " " +
              (read ? host::ValueText(*read) : "unreadable");
    }
  }
  std::vector<host::Image> images;
  double ms = 0.0;
  const host::Result grabbed = TimedGrab(*camera, &images, &ms);
  if (!grabbed.ok()) return Fail("grab: " + StatusText(grabbed));
  const std::string asked = Size(static_cast<int32_t>(width), static_cast<int32_t>(height)) +
                            " at " + std::to_string(column) + ", " + std::to_string(row);
  // The + binds tighter than the ?:, so the requested region is appended only when there is an
  // image; otherwise the text is just "no image".
  const std::string seen =
      images.empty() ? "no image" : Size(images[0].width, images[0].height) + " for " + asked;
  // Tested before the size and fatal by itself: an offset the camera changed would not show in the
  // size of the image.
  if (!kept.empty()) return Fail(seen + "; the camera kept " + kept);
  if (images.empty() || images[0].width != width || images[0].height != height) {
    return Fail(seen);
  }
  return Pass(seen + ", " + TextNumber(ms, Measure::kMilliseconds) + " ms");
}

CheckResult CheckFullSensor(CheckContext& context) {
  Asked asked;
  // The size is spelled out here, whereas the gray and colour checks leave it at 0; this shows
  // that an explicit full size is served as well.
  asked.width = context.full_width;
  asked.height = context.full_height;
  // Without this a width of 0 would reach GrabAsAsked, where it means the full sensor, and the
  // check would merely repeat the 8-bit gray one.
  if (asked.width <= 0) return Skip("no open told the sensor's size");
  return GrabAsAsked(context, asked);
}

}  // namespace ksacq::check
