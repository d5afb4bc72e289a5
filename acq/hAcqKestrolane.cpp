// Registration with the host and the instance slots.
#include "acq/hAcqKestrolane.h"

#include <cstring>

#include "acq/locks.h"
#include "acq/text.h"
#include "camlib/camera_library.h"

// Registers the interface by filling the host's class record with routines and default values, and
// offers free instance slots to opens. FGInit empties the slot table, fills the record and keeps
// its address in fgClass, which FGOpenRequest needs before it can answer a slot. A slot counts as
// free while its board link is null. Both routines hold g_TablesMutex while they touch this shared
// state.
Mutex g_TablesMutex;
InstanceState g_Instances[FG_MAX_INST];
int32_t g_OpenCameraCount = 0;
FGClass* fgClass = nullptr;

namespace {

void ResetInstanceTable() {
  for (int32_t i = 0; i < FG_MAX_INST; ++i) {
    // Zeroing makes the board link null and so frees the slot; it also wipes slot_index, which is
    // why the index is written afterwards.
    std::memset(&g_Instances[i], 0, sizeof g_Instances[i]);
    g_Instances[i].slot_index = i;
  }
}

void FillInterfaceRecord(FGClass& record) {
  record.interface_version = FG_INTERFACE_VERSION;
  record.available = true;
  record.instances_num = 0;
  record.instances_max = FG_MAX_INST;

  record.OpenRequest = FGOpenRequest;
  record.Open = FGOpen;
  record.Close = FGClose;
  record.Grab = FGGrab;
  record.GrabStartAsync = FGGrabStart;
  record.GrabAsync = FGGrabAsync;
  record.GrabData = FGGrabData;
  record.GrabDataAsync = FGGrabDataAsync;
  record.Info = FGInfo;
  record.SetParam = FGSetParam;
  record.GetParam = FGGetParam;
  record.SetLut = SetInstParam;
  record.GetLut = FGGetEmptyList;
  // Both callback slots name FGUnsupported; each slot's function type picks the overload, by
  // whether the callback is passed as a value or through a pointer.
  record.SetCallback = FGUnsupported;
  record.GetCallback = FGUnsupported;

  record.horizontal_resolution = 1;
  record.vertical_resolution = 1;
  record.image_width = 0;
  record.image_height = 0;
  record.start_row = 0;
  record.start_col = 0;
  record.field = FG_PROGRESSIVE_FRAME;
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
  // Both refusals come before the lock and leave the record and the table untouched.
  if (!g_LibraryLoaded) return H_MSG_FAIL;
  if (fg_class == nullptr) return H_MSG_FAIL;
  MutexLock tables(g_TablesMutex);
  ResetInstanceTable();
  FillInterfaceRecord(*fg_class);
  g_OpenCameraCount = 0;
  fgClass = fg_class;
  return H_MSG_OK;
}

FGInstance** FGOpenRequest(Hproc_handle /*proc_id*/, FGInstance* fginst) {
  // Closes in other threads free slots meanwhile.
  MutexLock tables(g_TablesMutex);
  if (g_OpenCameraCount >= FG_MAX_INST || fgClass == nullptr) return nullptr;
  for (int32_t i = 0; i < FG_MAX_INST; ++i) {
    if (g_Instances[i].board == nullptr) {
      // The slot is not claimed here: open claims it by storing its board record.
      fginst->gen_pointer = &g_Instances[i];
      // The same index serves both tables: if slots 0 and 1 have boards, gen_pointer gets
      // &g_Instances[2] and the host gets &fgClass->instance[2].
      return &fgClass->instance[i];
    }
  }
  return nullptr;
}

Herror SetInstParam(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/, INT4_8* /*red*/,
                    INT4_8* /*green*/, INT4_8* /*blue*/, HINT /*num*/) {
  return H_MSG_OK;
}

Herror FGGetEmptyList(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/, INT4_8* /*red*/,
                      INT4_8* /*green*/, INT4_8* /*blue*/, HINT* num) {
  // A count of 0 is the whole answer; the three colour arrays are not written.
  if (num != nullptr) *num = 0;
  return H_MSG_OK;
}

Herror FGUnsupported(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/, char* /*callback_type*/,
                     HAcqCallback /*callback*/, void* /*context*/) {
  return H_ERR_FGFNS;
}

Herror FGUnsupported(Hproc_handle /*proc_id*/, FGInstance* /*fginst*/, char* /*callback_type*/,
                     HAcqCallback* /*callback*/, void** /*context*/) {
  return H_ERR_FGFNS;
}
