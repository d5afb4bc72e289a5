// Image processing and what shapes the image: output format, region, orientation, colour.
#include "camlib/camera_api.h"
#include "sim/camera/sim_control.h"
#include "sim/camera/src/function_names.h"
#include "sim/camera/src/image_pipeline.h"
#include "sim/camera/src/library.h"
#include "sim/camera/src/setting_calls.h"

using namespace kssim;

namespace {

// The layout of a raw frame as its header describes it; false for a header no frame has.
bool LayoutOf(const CameraFrameHeader& header, RawLayout& layout) {
  const uint32_t code = header.media_type;
  const int32_t bits = MediaTypeBitsPerPixel(code);
  const uint32_t pixel_layout = code & kMediaLayoutMask;
  // The header comes from the caller, so its code is tested before anything is computed from it.
  // Sample depths from 8 to 16 bits pass, both ends included.
  if ((code & kMediaTypeFamilyMask) != kMediaTypeFamily || bits < 8 || bits > 16) return false;
  if (pixel_layout != kMediaMonoLayout && pixel_layout != kMediaBayerRgLayout) return false;
  // Positive sizes are also what keeps the later size computation right: a negative width cast to
  // size_t would turn into a huge number.
  if (header.width <= 0 || header.height <= 0) return false;
  layout = {header.width, header.height, bits, pixel_layout == kMediaBayerRgLayout};
  return true;
}

}  // namespace

CameraSdkStatus CameraSetIspOutFormat(CameraHandle handle, uint32_t format) {
  return RunCameraCall(
      names::CameraSetIspOutFormat, handle, FormatArgs(handle, format),
      [&](Library&, Camera& camera) {
        // Tested before the store is touched, so a refused format leaves the previous one in
        // force.
        if (!IsOutputFormat(format)) return kSimStatusNotSupported;
        return StoreStatus(camera.settings().Set(Setting::kIspOutFormat, 0, format));
      });
}

CameraSdkStatus CameraImageProcess(CameraHandle handle, uint8_t* raw, uint8_t* out,
                                   CameraFrameHeader* header) {
  // This variant hands the lock to the body, which needs it to let go of the camera halfway
  // through.
  return RunCameraCallUnlocking(
      names::CameraImageProcess, handle,
      FormatArgs(handle, Pointer{raw}, Pointer{out}, Pointer{header}),
      [&](Library&, Camera& camera, CameraLock& lock) {
        if (raw == nullptr || out == nullptr || header == nullptr) return kSimStatusBadArgument;
        RawLayout layout;
        if (!LayoutOf(*header, layout)) return kSimStatusBadArgument;
        // A frame this camera handed out is never read past its end, and stays alive while it
        // is processed, even if another thread releases it meanwhile.
        const std::shared_ptr<const RawFrame> frame = camera.Outstanding(raw);
        // Null means the pointer is not the start of a frame now handed out by this camera. The
        // size test is then skipped, and the caller's header alone says how large the buffer is.
        if (frame != nullptr) {
          // Casting the first factor makes the whole product size_t arithmetic instead of int. A
          // layout of 1280 by 1024 at two bytes per sample needs 2,621,440 bytes, and a frame
          // holding fewer is refused.
          const size_t needed =
              static_cast<size_t>(layout.width) * layout.height * BytesPerSample(layout.bits);
          if (needed > frame->bytes.size()) return kSimStatusBadArgument;
        }
        // Copied while the lock is still held, so one image is processed with one set of values
        // even if another thread changes mirror or gain meanwhile.
        const ProcessSettings settings = camera.Processing();
        // Processing holds no lock: other calls on this camera go on meanwhile.
        lock.unlock();
        ProcessFrame(raw, layout, settings, out);
        // Overwrites the caller's width and height with those of the finished image, and only
        // after ProcessFrame has used the raw ones. Where the two differ, the raw size must be put
        // back in the header before the same raw frame is processed again.
        OutputSize(layout, settings, header->width, header->height);
        return 0;
      });
}

CameraSdkStatus CameraImageOverlay(CameraHandle handle, uint8_t* image, CameraFrameHeader* header) {
  return RunCameraCall(names::CameraImageOverlay, handle,
                       FormatArgs(handle, Pointer{image}, Pointer{header}), [&](Library&, Camera&) {
                         // No overlay is ever enabled, so there is nothing to draw.
                         return image == nullptr || header == nullptr ? kSimStatusBadArgument : 0;
                       });
}

CameraSdkStatus CameraGetImageResolution(CameraHandle handle, CameraResolution* resolution) {
  return RunCameraCall(
      names::CameraGetImageResolution, handle, FormatArgs(handle, Pointer{resolution}),
      [&](Library& library, Camera& camera) {
        // The null test has to come first, because the table below takes the addresses of the
        // members.
        if (resolution == nullptr) return kSimStatusBadArgument;
        *resolution = camera.resolution();
        // Overrides address the members by position: index, the four reduction
        // modes, offsets, field of view, output size, zoom size.
        int32_t* const members[] = {&resolution->preset_index,
                                    reinterpret_cast<int32_t*>(&resolution->bin_sum_mode),
                                    reinterpret_cast<int32_t*>(&resolution->bin_average_mode),
                                    reinterpret_cast<int32_t*>(&resolution->skip_mode),
                                    reinterpret_cast<int32_t*>(&resolution->resample_mask),
                                    &resolution->offset_x,
                                    &resolution->offset_y,
                                    &resolution->fov_width,
                                    &resolution->fov_height,
                                    &resolution->output_width,
                                    &resolution->output_height,
                                    &resolution->zoom_width,
                                    &resolution->zoom_height};
        // The position in the table is the number an override is addressed by: 0 is the preset
        // index, 4 the resample mask, 5 the horizontal offset. Reordering the table would send
        // existing overrides to other members. Each member is offered with its real value, already
        // copied in from the camera.
        for (int i = 0; i < static_cast<int>(std::size(members)); ++i) {
          Report(library, names::CameraGetImageResolution, i, members[i], *members[i]);
        }
        return 0;
      });
}

CameraSdkStatus CameraSetImageResolution(CameraHandle handle, CameraResolution* resolution) {
  return RunCameraCall(names::CameraSetImageResolution, handle,
                       FormatArgs(handle, ResolutionArg{resolution}),
                       [&](Library&, Camera& camera) {
                         if (resolution == nullptr) return kSimStatusBadArgument;
                         // Camera::SetResolution does all the checking and changes nothing unless
                         // the request is accepted, so its status is passed on as it is.
                         return camera.SetResolution(*resolution);
                       });
}

CameraSdkStatus CameraSetMirror(CameraHandle handle, int direction, int enable) {
  return SetLineValue(names::CameraSetMirror, handle, Setting::kMirror, direction, enable,
                      FormatArgs(handle, direction, enable));
}

CameraSdkStatus CameraGetMirror(CameraHandle handle, int direction, int* enable) {
  // Reads the stored switch of one direction; it tells nothing about images already processed.
  return GetLineValue(names::CameraGetMirror, handle, Setting::kMirror, direction, enable,
                      FormatArgs(handle, direction, Pointer{enable}));
}
