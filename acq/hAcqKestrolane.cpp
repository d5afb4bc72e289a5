// Registration with the host and the instance slots.
#include "acq/hAcqKestrolane.h"

#include <cstring>

#include "acq/text.h"
#include "camlib/camera_library.h"

InstanceState g_Instances[kFgMaxInstances];
int32_t g_OpenCameraCount = 0;
FGClass* fgClass = nullptr;

namespace {

constexpr int32_t kFieldDefault = 4;  // the host's code for its default field mode

void ResetInstanceTable() {
  for (int32_t i = 0; i < kFgMaxInstances; ++i) {
    std::memset(&g_Instances[i], 0, sizeof g_Instances[i]);
    g_Instances[i].slot_index = i;
  }
}

void FillInterfaceRecord(FGClass& record) {
  record.interface_version = kInterfaceVersion;
  record.available = true;
  record.num_instances = 0;
  record.max_instances = kFgMaxInstances;

  record.OpenRequest = FGOpenRequest;
  record.Open = FGOpen;
  record.Close = FGClose;
  record.Grab = FGGrab;
  record.GrabStart = FGGrabStart;
  record.GrabAsync = FGGrabAsync;
  record.GrabData = FGGrabData;
  record.GrabDataAsync = FGGrabDataAsync;
  record.Info = FGInfo;
  record.SetParam = FGSetParam;
  record.GetParam = FGGetParam;
  record.SetInstParam = SetInstParam;
  record.GetList = FGGetEmptyList;
  record.Reserved1 = FGUnsupported;
  record.Reserved2 = FGUnsupported;

  record.horizontal_resolution = 1;
  record.vertical_resolution = 1;
  record.image_width = 0;
  record.image_height = 0;
  record.start_row = 0;
  record.start_col = 0;
  record.field = kFieldDefault;
  record.bits_per_channel = 8;
  CopyBounded(record.color_space, "Gray");
  record.gain = 1.0f;
  record.external_trigger = false;
  CopyBounded(record.camera_type, "auto");
  CopyBounded(record.device, "0");
  record.port = 0;
  record.line_in = 0;
}

}  // namespace

Herror FGInit(Hproc_handle /*proc_id*/, FGClass* fg_class) {
  if (!g_LibraryLoaded) return H_ERR_WRONG_SETUP;
  if (fg_class == nullptr) return H_ERR_WRONG_SETUP;
  ResetInstanceTable();
  FillInterfaceRecord(*fg_class);
  g_OpenCameraCount = 0;
  fgClass = fg_class;
  return H_MSG_OK;
}

FGInstance** FGOpenRequest(Hproc_handle /*proc_id*/, FGInstance* fginst) {
  if (g_OpenCameraCount >= kFgMaxInstances || fgClass == nullptr) return nullptr;
  for (int32_t i = 0; i < kFgMaxInstances; ++i) {
    if (g_Instances[i].board == nullptr) {
      // The slot is not claimed here: open claims it by storing its board record.
      fginst->interface_state = &g_Instances[i];
      return &fgClass->instance[i];
    }
  }
  return nullptr;
}

Herror SetInstParam(FGInstance* /*fginst*/) {
  return H_MSG_OK;
}

Herror FGGetEmptyList(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/, const char* /*name*/,
                      Hcpar** /*values*/, int32_t* /*reserved*/, int32_t* num) {
  if (num != nullptr) *num = 0;
  return H_MSG_OK;
}

Herror FGUnsupported(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/) {
  return H_ERR_FGF;
}
