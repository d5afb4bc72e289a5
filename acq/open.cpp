// Opening and closing a camera.
#include <algorithm>
#include <cstring>

#include "acq/device_table.h"
#include "acq/frame_copy/page_touch.h"
#include "acq/grab_gate.h"
#include "acq/guarded_call.h"
#include "acq/hAcqKestrolane.h"
#include "acq/locks.h"
#include "acq/output_format.h"
#include "acq/params/kept.h"
#include "acq/params/value_texts.h"
#include "acq/shared_field.h"
#include "acq/text.h"
#include "camlib/camera_library.h"
#include "camlib/camera_table.h"
#include "camlib/messages.h"
#include "platform/platform.h"

namespace {

constexpr size_t kFrameBufferSlack = 1024;
constexpr int kMaxPort = 3;

void ShowRefusal(int row) {
  platform::MessageBox(nullptr, MessageText(row, g_MessageLanguage), "", platform::kMessageBoxOk);
}

void ReleaseCamera(InstanceState& s) {
  if (const CameraHandle handle = CameraHandleOf(s); handle != 0) {
    g_Camera.CameraUnInit(handle);
    StoreShared(s.camera_handle, CameraHandle{0});
  }
}

// Undoes a failed open: frame buffers, board record, camera. Release results are not looked at.
// The board record is unlinked first; from then on no other open reads its camera name.
Herror FailOpen(Hproc_handle proc_id, InstanceState& s, Herror status) KS_EXCLUDES(g_TablesMutex) {
  BoardRecord* board = nullptr;
  {
    MutexLock tables(g_TablesMutex);
    board = s.board;
    s.board = nullptr;
  }
  if (board != nullptr) {
    for (int32_t i = 0; i < s.frame_buffer_count && i < kMaxBoardFrameBuffers; ++i) {
      if (board->BoardFrameBuffer[i] != nullptr)
        HostFree(proc_id, board->BoardFrameBuffer[i], __LINE__);
    }
    HostFree(proc_id, board, __LINE__);
  }
  ReleaseCamera(s);
  return status;
}

// The record of the camera the device text names among this open's own enumeration, or null.
// "default" picks the first camera and writes its device name into the device text.
const CameraDeviceInfo* ChooseCamera(FGInstance& fginst, const Enumeration& found) {
  char name[kDeviceNameSize];
  if (EqualsIgnoringCase(fginst.device, "default")) {
    BuildDeviceName(found.records[0], name, sizeof name);
    CopyBounded(fginst.device, name);
    return &found.records[0];
  }
  for (int32_t i = 0; i < found.count; ++i) {
    BuildDeviceName(found.records[i], name, sizeof name);
    if (EqualsIgnoringCase(name, fginst.device)) return &found.records[i];
  }
  return nullptr;
}

bool HasMediaTypeWithBits(const CameraCapability& capability, int32_t bits) {
  if (capability.media_types == nullptr) return false;
  for (int32_t i = 0; i < capability.media_type_count; ++i) {
    if (MediaTypeBitsPerPixel(capability.media_types[i].media_type) == bits) return true;
  }
  return false;
}

// The channel count a colour space opens with, 0 for none; "RAW" opens as gray.
int32_t OpenedChannels(const char* color_space) {
  constexpr int32_t kGrayChannels = 1;
  if (EqualsIgnoringCase(color_space, "RAW")) return kGrayChannels;
  const EnumText* space = FindEnumText(kColorSpaces, color_space);
  return space != nullptr ? space->number : 0;
}

// Gray opens with the bit depths the catalogue lists, colour with 8 bits only.
bool OpensWithBits(int32_t channels, int32_t bits) {
  constexpr int32_t kColourChannels = 3;
  if (channels == kColourChannels) return bits == 8;
  for (const int64_t listed : kBitsPerChannelValues) {
    if (listed == bits) return true;
  }
  return false;
}

// Reads every slot's board record.
bool CameraInUseElsewhere(const InstanceState& s, const char* device) KS_REQUIRES(g_TablesMutex) {
  for (const InstanceState& other : g_Instances) {
    if (other.slot_index == s.slot_index || other.board == nullptr) continue;
    if (EqualsIgnoringCase(other.board->camera_name, device)) return true;
  }
  return false;
}

// The generic list carries texts only, unless it is the host's "no generic parameters" value.
bool GenericListAccepted(const FGInstance& fginst) {
  if (fginst.generic == nullptr || fginst.num_generic <= 0) return true;
  if (fginst.num_generic == 1) {
    const Hcpar& only = fginst.generic[0];
    if ((only.type == LONG_PAR && only.par.l == -1) ||
        (only.type == DOUBLE_PAR && only.par.d == -1.0)) {
      return true;
    }
  }
  for (int32_t i = 0; i < fginst.num_generic; ++i) {
    if (fginst.generic[i].type != STRING_PAR) return false;
  }
  return true;
}

// Allocates the board record, names it and links it into the slot, unless the camera is open in
// another instance. The test and the link are one step under the tables lock, so that a close in
// another thread cannot free a record the test reads. Answers 5319, the allocation's processed
// status, or 2 with *linked set.
Herror LinkBoardRecord(Hproc_handle proc_id, InstanceState& s, const char* device,
                       BoardRecord** linked) KS_EXCLUDES(g_TablesMutex) {
  MutexLock tables(g_TablesMutex);
  if (CameraInUseElsewhere(s, device)) return H_ERR_FGDV;
  void* allocated = nullptr;
  AnnounceCall(kGuardedAllocText, __LINE__);
  const Herror status = HostAlloc(proc_id, sizeof(BoardRecord), &allocated, __LINE__);
  if (status != H_MSG_OK) return ProcessFailedCall(kGuardedAllocText, status, __LINE__);
  // Named before it is linked: another open's camera-in-use test reads the name.
  auto* record = static_cast<BoardRecord*>(allocated);
  std::memset(record, 0, sizeof *record);
  CopyBounded(record->camera_name, device);
  s.board = record;
  *linked = record;
  return H_MSG_OK;
}

// Close's release of the frame buffers and the board record, under the tables lock. Stops at the
// first release that fails and answers its processed status; what follows stays linked.
Herror ReleaseBoardRecord(Hproc_handle proc_id, InstanceState& s) KS_EXCLUDES(g_TablesMutex) {
  MutexLock tables(g_TablesMutex);
  BoardRecord* board = s.board;
  if (board == nullptr) return H_MSG_OK;
  for (int32_t i = 0; i < s.frame_buffer_count && i < kMaxBoardFrameBuffers; ++i) {
    if (board->BoardFrameBuffer[i] == nullptr) continue;
    KS_GUARDED_FREE(proc_id, board->BoardFrameBuffer[i]);
    board->BoardFrameBuffer[i] = nullptr;
  }
  KS_GUARDED_FREE(proc_id, board);
  --g_OpenCameraCount;
  s.board = nullptr;
  return H_MSG_OK;
}

}  // namespace

Herror FGOpen(Hproc_handle proc_id, FGInstance* fginst) {
  InstanceState& s = *StateOf(fginst);

  fginst->async_grab = false;
  s.frame_buffer_count = 1;
  StoreKeptDefaults(s, KeptAt::kOpenStart);
  // A library call that fails writes nothing: what an earlier open of this slot read (pointers
  // into another camera's tables among it) must not stand for this camera's.
  std::memset(&s.capability, 0, sizeof s.capability);
  std::memset(&s.resolution, 0, sizeof s.resolution);
  std::memset(&s.device, 0, sizeof s.device);

  // The open chooses from its own enumeration, made without the tables lock (a bus of network
  // cameras takes seconds); the lock is taken only to publish it in the device table.
  const Enumeration& found = EnumerateDevices();
  if (found.status != kCameraStatusSuccess || found.count <= 0) return H_ERR_FGWD;
  // A grab through the slot's earlier record may still read the flag.
  SetAcquisitionStarted(s, false);
  CameraDeviceInfo chosen_record;
  if (const CameraDeviceInfo* chosen = ChooseCamera(*fginst, found); chosen != nullptr) {
    chosen_record = *chosen;
  } else {
    return H_ERR_FGWD;
  }

  // Into a handle of its own: a get or set through the slot's earlier record reads the slot's.
  CameraHandle handle = 0;
  if (g_Camera.CameraInit(&chosen_record, -1, -1, &handle) != kCameraStatusSuccess) {
    return H_ERR_FGWD;
  }
  StoreShared(s.camera_handle, handle);
  g_Camera.CameraGetCapability(handle, &s.capability);
  g_Camera.CameraGetImageResolution(handle, &s.resolution);
  g_Camera.CameraGetEnumInfo(handle, &s.device);

  if (fginst->port < 0 || fginst->port > kMaxPort || fginst->line_in != 0) {
    return FailOpen(proc_id, s, H_ERR_FGPARV);
  }

  const int32_t bits = fginst->bits_per_channel;
  if (!HasMediaTypeWithBits(s.capability, bits)) {
    ShowRefusal(kMessageBitsPerChannel);
    return FailOpen(proc_id, s, H_ERR_FGPARV);
  }

  const int32_t channels = OpenedChannels(fginst->color_space);
  if (channels == 0) return FailOpen(proc_id, s, H_ERR_FGPARV);
  if (!OpensWithBits(channels, bits)) {
    ShowRefusal(kMessageBitsPerChannel);
    return FailOpen(proc_id, s, H_ERR_FGPARV);
  }
  fginst->num_channels = channels;
  g_Camera.CameraSetIspOutFormat(handle, OutputFormatFor(fginst->num_channels, bits));

  if (fginst->external_trigger && s.capability.trigger_mode_count <= 2) {
    ShowRefusal(kMessageNoExternalTrigger);
    return FailOpen(proc_id, s, H_ERR_FGPARV);
  }

  // A camera open in another instance is refused; the camera this open initialised is released
  // so that it can be opened again. The test and the linking of this instance's board record
  // are one step under the tables lock, so that a close in another thread cannot free a record
  // the test reads.
  // The open's own board record from here on; other threads read only its camera name.
  BoardRecord* board = nullptr;
  if (const Herror linked = LinkBoardRecord(proc_id, s, fginst->device, &board);
      linked != H_MSG_OK) {
    return FailOpen(proc_id, s, linked);
  }

  if (!GenericListAccepted(*fginst)) {
    if (HDoLowError) IOPrintErrorMessage("Generic parameter accepts only string values!");
    return FailOpen(proc_id, s, H_ERR_FGPART);
  }

  const int32_t sensor_width = s.capability.sensor_width;
  const int32_t sensor_height = s.capability.sensor_height;
  fginst->horizontal_resolution = sensor_width;
  fginst->width_max = sensor_width;
  fginst->vertical_resolution = sensor_height;
  fginst->height_max = sensor_height;
  fginst->mode = 0;
  if (fginst->image_width == 0) {
    fginst->image_width =
        static_cast<int32_t>(int64_t{sensor_width} - 2 * int64_t{fginst->start_col});
  }
  if (fginst->image_height == 0) {
    fginst->image_height =
        static_cast<int32_t>(int64_t{sensor_height} - 2 * int64_t{fginst->start_row});
  }

  if (int64_t{fginst->start_col} + fginst->image_width > sensor_width ||
      int64_t{fginst->start_row} + fginst->image_height > sensor_height) {
    return FailOpen(proc_id, s, H_ERR_FGWP);
  }

  // Room for a full-sensor 24-bit frame whatever the colour space, so no grab allocates.
  const size_t pixels = static_cast<size_t>(sensor_width > 0 ? sensor_width : 0) *
                        static_cast<size_t>(sensor_height > 0 ? sensor_height : 0);
  board->frame_buffer_bytes = pixels * 3 + kFrameBufferSlack;
  // The pages a frame of the opened size and format fills are mapped now, off the first grab;
  // the rest of the room stays unmapped until a larger frame needs it.
  const size_t opened_pixels = static_cast<size_t>(std::max(fginst->image_width, 0)) *
                               static_cast<size_t>(std::max(fginst->image_height, 0));
  const size_t opened_bytes_per_pixel = channels == 3 ? 3 : bits > 8 ? 2 : 1;
  const size_t first_frame_bytes = std::min(
      board->frame_buffer_bytes, opened_pixels * opened_bytes_per_pixel + kFrameBufferSlack);
  for (int32_t i = 0; i < s.frame_buffer_count && i < kMaxBoardFrameBuffers; ++i) {
    void* buffer = nullptr;
    const Herror status = HostAlloc(proc_id, board->frame_buffer_bytes, &buffer, __LINE__);
    if (status != H_MSG_OK) return FailOpen(proc_id, s, status);
    board->BoardFrameBuffer[i] = static_cast<uint8_t*>(buffer);
    TouchPages(buffer, first_frame_bytes);
  }

  {
    MutexLock tables(g_TablesMutex);
    ++g_OpenCameraCount;
  }
  // Grabs come once the host has the open's answer.
  OpenGrabGate(s, fginst);
  g_Camera.CameraPlay(handle);
  StoreKeptDefaults(s, KeptAt::kOpenSuccess);
  return H_MSG_OK;
}

Herror FGClose(Hproc_handle proc_id, FGInstance* fginst) {
  InstanceState& s = *StateOf(fginst);
  // Only the record whose open succeeded closes, once: a close through a record that no longer
  // holds the slot (closed before, or never opened) must not touch what the slot's next open
  // holds. A grab inside lets go within one slice of its frame wait; the grabs that come later
  // find no camera.
  CameraHandle handle = 0;
  if (!ShutGrabGate(s, fginst, &handle)) return H_MSG_VOID;
  if (handle != 0) g_Camera.CameraUnInit(handle);
  const Herror released = ReleaseBoardRecord(proc_id, s);
  EndClose(s, fginst, released == H_MSG_OK);
  return released;
}
