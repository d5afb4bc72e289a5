// Grabbing: one camera frame into one gray image or three colour planes of the host.
#include <chrono>
#include <cstdint>

#include "acq/frame_copy/frame_copy.h"
#include "acq/frame_wait.h"
#include "acq/grab_gate.h"
#include "acq/guarded_call.h"
#include "acq/hAcqKestrolane.h"
#include "acq/mutex.h"
#include "acq/shared_field.h"
#include "camlib/camera_table.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kTriggerSwitchPauseMs = 50;
constexpr uintptr_t kConvertedFrameAlignment = 16;
constexpr uint64_t kLargestBytesPerPixel = 3;  // 24-bit colour, the widest output format

// Global 64 is the host's image-initialisation setting, one per process. A grab saves it,
// clears it, creates its images and restores it in separate host calls; two grabs on other
// instances that interleave those calls (one saving the other's 0) would leave it at 0. One
// module-wide lock makes each grab's save-clear-create-restore whole. Counting nested savers
// (the first saves, the last restores) was not chosen: it needs a lock of its own for the count
// and the first save, and when one of several overlapping grabs fails to save or to restore the
// others have no value of their own to fall back on. The lock is held for three host calls and
// the creation of at most three images, never across the camera's frame wait or the pixel copy.
Mutex g_ImageCreationMutex;

uint8_t* ConvertedFrame(const BoardRecord& board) {
  const auto address = reinterpret_cast<uintptr_t>(board.BoardFrameBuffer[0]);
  return reinterpret_cast<uint8_t*>((address + kConvertedFrameAlignment - 1) &
                                    ~(kConvertedFrameAlignment - 1));
}

// Room behind the converted frame's start. A frame that the widest output format would not fit
// into is refused before the library converts it.
bool FrameFits(const BoardRecord& board, const CameraFrameHeader& header) {
  if (header.width <= 0 || header.height <= 0) return false;
  const auto offset = static_cast<size_t>(ConvertedFrame(board) - board.BoardFrameBuffer[0]);
  if (board.frame_buffer_bytes < offset) return false;
  const uint64_t room = board.frame_buffer_bytes - offset;
  const uint64_t pixels = uint64_t{static_cast<uint32_t>(header.width)} *
                          uint64_t{static_cast<uint32_t>(header.height)};
  return pixels <= room / kLargestBytesPerPixel;
}

// Makes the camera deliver the next frame the way the grab asks for it.
void PrepareTrigger(CameraHandle handle, bool asynchronous) {
  int mode = kTriggerContinuous;
  g_Camera.CameraGetTriggerMode(handle, &mode);
  if (!asynchronous) {
    if (mode == kTriggerContinuous &&
        g_Camera.CameraSetTriggerMode(handle, kTriggerSoftware) == kCameraStatusSuccess) {
      mode = kTriggerSoftware;
      platform::Sleep(kTriggerSwitchPauseMs);
    }
    if (mode == kTriggerSoftware) {
      g_Camera.CameraClearBuffer(handle);
      g_Camera.CameraSoftTrigger(handle);
    }
  } else if (mode == kTriggerSoftware) {
    g_Camera.CameraSetTriggerMode(handle, kTriggerContinuous);
  }
}

// Saves and clears global 64, reports the count, creates the images and restores the global, all
// under the image-creation lock. Answers the first failure: a guarded call's processed status,
// HNewImage's own status, or 5 for more than 16 bits per channel.
Herror CreateImages(Hproc_handle proc_id, Himage* image, HINT* num_image, int32_t count,
                    int32_t bits, int32_t width, int32_t height) KS_EXCLUDES(g_ImageCreationMutex) {
  MutexLock image_creation(g_ImageCreationMutex);
  // The host does not state how wide a value it writes for this global: a zeroed 8-byte
  // buffer holds a 1-, 4- or 8-byte write, and its low 32 bits are the value.
  INT4_8 saved = 0;
  KS_GUARDED("HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)",
             HAccessGlVar(proc_id, HGInitNewImage, GV_READ_INFO, &saved, 0.0, nullptr, nullptr, 0));
  const auto save = static_cast<int32_t>(static_cast<uint32_t>(saved & 0xFFFFFFFF));
  KS_GUARDED(
      "HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)",
      HAccessGlVar(proc_id, HGInitNewImage, GV_WRITE_INFO, nullptr, 0.0, nullptr, nullptr, 0));

  *num_image = count;
  Herror result = H_MSG_OK;
  if (bits > 16) {
    result = H_MSG_FAIL;
  } else {
    // Colour planes carry 8 bits per channel, as the library's colour output does.
    const int32_t kind = (count == 3 || bits <= 8) ? BYTE_IMAGE : UINT2_IMAGE;
    for (int32_t j = 0; j < count; ++j) {
      const Herror status = HNewImage(proc_id, &image[j], kind, width, height);
      if (status != H_MSG_OK) {
        result = status;
        break;
      }
    }
  }
  KS_GUARDED("HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)",
             HAccessGlVar(proc_id, HGInitNewImage, GV_WRITE_INFO, nullptr,
                          static_cast<double>(save), nullptr, nullptr, 0));
  return result;
}

enum class FrameWait { kFrame, kNoFrame, kLetGo };

// Waits up to wait_ms for a frame, one slice at a time (acq/frame_wait.h), while no close waits for
// the grab. A slice that ends without a frame is followed by the next while the wait lasts; a
// refusal that comes before half its slice is over is the library's answer (an unplugged camera,
// a handle it does not know), not a slice without a frame, and ends the wait.
FrameWait WaitForFrame(const GrabPass& pass, uint32_t wait_ms, CameraFrameHeader* header,
                       uint8_t** raw) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const Clock::time_point deadline = Clock::now() + milliseconds(wait_ms);
  for (;;) {
    // Before every slice, the first too: a close may have come during the trigger switch pause.
    if (pass.CloseWaiting()) return FrameWait::kLetGo;
    const Clock::time_point slice_start = Clock::now();
    // Rounded up, so that the slices add up to the whole wait.
    const int64_t left = std::chrono::ceil<milliseconds>(deadline - slice_start).count();
    const uint32_t slice = left < int64_t{kFrameWaitSliceMs}
                               ? static_cast<uint32_t>(left > 0 ? left : 0)
                               : kFrameWaitSliceMs;
    if (g_Camera.CameraGetImageBuffer(pass.handle(), header, raw, slice) == kCameraStatusSuccess) {
      return FrameWait::kFrame;
    }
    if (int64_t{slice} >= left) return FrameWait::kNoFrame;
    if (Clock::now() - slice_start < milliseconds(slice / 2)) return FrameWait::kNoFrame;
  }
}

}  // namespace

Herror FGGrab(Hproc_handle proc_id, FGInstance* fginst, Himage* image, HINT* num_image) {
  InstanceState& s = *StateOf(fginst);
  // A close waits until this pass is left, so the camera and the frame buffer stay until then.
  const GrabPass pass(s, fginst);
  if (!pass.entered() || pass.board() == nullptr) return H_MSG_VOID;
  const CameraHandle handle = pass.handle();
  const BoardRecord& board = *pass.board();

  PrepareTrigger(handle, LoadShared(fginst->async_grab));

  // A grab that a close lets go of before its frame came answers as a grab on a closed instance.
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  const auto wait_ms = static_cast<uint32_t>(LoadShared(s.grab_timeout_ms) & 0xFFFFFFFF);
  switch (WaitForFrame(pass, wait_ms, &header, &raw)) {
    case FrameWait::kFrame:
      break;
    case FrameWait::kNoFrame:
      return H_ERR_FGTIMEOUT;
    case FrameWait::kLetGo:
      return H_MSG_VOID;
  }
  if (!FrameFits(board, header)) {
    g_Camera.CameraReleaseImageBuffer(handle, raw);
    return H_ERR_FGTIMEOUT;
  }

  uint8_t* pRGBuffer = ConvertedFrame(board);
  g_Camera.CameraImageProcess(handle, raw, pRGBuffer, &header);
  g_Camera.CameraReleaseImageBuffer(handle, raw);
  g_Camera.CameraImageOverlay(handle, pRGBuffer, &header);
  // The library may not grow the frame while converting it.
  if (!FrameFits(board, header)) return H_ERR_FGTIMEOUT;

  StoreShared(fginst->image_width, header.width);
  StoreShared(fginst->image_height, header.height);

  // Each value that a set in another thread may change is read once.
  int32_t count = LoadShared(fginst->num_channels);
  if (count == 4) {
    count = 3;
    StoreShared(fginst->num_channels, 3);
  }
  const int32_t bits = LoadShared(fginst->bits_per_channel);
  const int32_t width = header.width;
  const int32_t height = header.height;
  if (const Herror created = CreateImages(proc_id, image, num_image, count, bits, width, height);
      created != H_MSG_OK) {
    return created;
  }

  if (count == 1 && bits <= 8) {
    CopyGray8Frame(image[0].pixel.b, pRGBuffer, width, height);
  } else if (count == 1) {
    CopyFrameRows(image[0].pixel.b, pRGBuffer, width, height, 16, false);
    image[0].pixel.u.num_bits = 16;
  } else if (count == 3) {
    // The planes are split at the size they were created with, which a set of the window in
    // another thread cannot change meanwhile: the extraction reads the size from this record.
    FGInstance created_size{};
    created_size.image_width = width;
    created_size.image_height = height;
    KS_GUARDED(
        "ExtractChannelsFromRGB24 (fginst, pRGBuffer, image[0].pixel.b, image[1].pixel.b, "
        "image[2].pixel.b)",
        ExtractChannelsFromRGB24(&created_size, pRGBuffer, image[0].pixel.b, image[1].pixel.b,
                                 image[2].pixel.b));
  }

  StoreShared(fginst->async_grab, false);
  return H_MSG_OK;
}

Herror FGGrabStart(Hproc_handle /*proc_id*/, FGInstance* fginst, double /*max_delay*/) {
  SetAcquisitionStarted(*StateOf(fginst), true);
  return H_MSG_OK;
}

Herror FGGrabAsync(Hproc_handle proc_id, FGInstance* fginst, double /*max_delay*/, Himage* image,
                   HINT* num_image) {
  StoreShared(fginst->async_grab, true);
  if (!AcquisitionStarted(*StateOf(fginst))) return H_ERR_FGNV;
  KS_GUARDED("FGGrab(proc_id, fginst, image, num_image)",
             FGGrab(proc_id, fginst, image, num_image));
  return H_MSG_OK;
}

Herror FGGrabData(Hproc_handle /*proc_id*/, FGInstance* fginst, Himage** /*image*/,
                  HINT** /*num_channel*/, HINT* /*num_image*/, Hrlregion*** /*region*/,
                  HINT* /*num_region*/, Hcont*** /*contour*/, HINT* /*num_contour*/,
                  Hcpar** /*data*/, HINT* /*num_data*/) {
  StoreShared(fginst->async_grab, false);
  return H_ERR_FGFNS;
}

Herror FGGrabDataAsync(Hproc_handle /*proc_id*/, FGInstance* fginst, double /*max_delay*/,
                       Himage** /*image*/, HINT** /*num_channel*/, HINT* /*num_image*/,
                       Hrlregion*** /*region*/, HINT* /*num_region*/, Hcont*** /*contour*/,
                       HINT* /*num_contour*/, Hcpar** /*data*/, HINT* /*num_data*/) {
  StoreShared(fginst->async_grab, true);
  return H_ERR_FGFNS;
}
