#include "tests/runtime/fake_interface.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "host/host_services.h"
#include "host/info_queries.h"

namespace fake {
namespace {

// Opens and closes may come from several threads, as they do into a real interface: the slots
// and what they record are taken one call at a time.
std::mutex g_slots_mutex;
Behaviour g_behaviour;
Seen g_seen;
bool g_slot_taken[kSlots] = {};
int32_t g_slot_index[kSlots] = {0, 1, 2, 3};
FGClass* g_record = nullptr;
int32_t g_grab_count = 0;
// The grabs held inside (Behaviour::grab_wait_ms), and what lets them go. Never destroyed (a
// program may end while a grab still waits here) and not on the heap (the file may be unloaded
// before the leak check).
struct HeldGrabs {
  std::mutex mutex;
  std::condition_variable changed;
  int32_t waiting = 0;
  int32_t triggers = 0;
  int32_t closes_seen = 0;
};
HeldGrabs& Held() {
  alignas(HeldGrabs) static unsigned char storage[sizeof(HeldGrabs)];
  static HeldGrabs& held = *new (storage) HeldGrabs;
  return held;
}
char g_alpha[] = "alpha";
char g_beta[] = "beta";
char g_hello[] = "hello";
char g_two[] = "two";

// Works only after OpenRequest has set gen_pointer, since it is read back without a check.
int32_t SlotOf(FGInstance* fginst) {
  return *static_cast<int32_t*>(fginst->gen_pointer);
}

// Copies the cells into values that own their text, so the record outlives the caller's cells. Any
// type other than integer or double is read as text, and a null text becomes <null> to keep it
// apart from an empty one.
std::vector<kshost::Value> ValuesOf(const Hcpar* cells, int32_t count) {
  std::vector<kshost::Value> values;
  for (int32_t i = 0; i < count; ++i) {
    switch (cells[i].type) {
      case LONG_PAR:
        values.emplace_back(cells[i].par.l);
        break;
      case DOUBLE_PAR:
        values.emplace_back(cells[i].par.d);
        break;
      default:
        values.emplace_back(std::string(cells[i].par.s ? cells[i].par.s : "<null>"));
    }
  }
  return values;
}

// The target must have MAX_STRING bytes. Clearing all of them and copying at most one fewer keeps
// the text terminated, and longer text is cut.
void CopyText(char* out, const char* text) {
  std::memset(out, 0, MAX_STRING);
  std::strncpy(out, text, MAX_STRING - 1);
}

// Offers the lowest free slot but does not mark it taken, so an open that is refused afterwards
// leaves it free. The result points into the registered record's instance array; null means that
// the request was refused or that all slots are taken.
FGInstance** OpenRequest(Hproc_handle proc_id, FGInstance* fginst) {
  std::lock_guard lock(g_slots_mutex);
  g_seen.proc_id = proc_id;
  ++g_seen.open_requests;
  if (g_behaviour.refuse_open_request) return nullptr;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (!g_slot_taken[i]) {
      fginst->gen_pointer = &g_slot_index[i];
      return &g_record->instance[i];
    }
  }
  return nullptr;
}

Herror Open(Hproc_handle proc_id, FGInstance* fginst) {
  std::lock_guard lock(g_slots_mutex);
  g_seen.proc_id = proc_id;
  ++g_seen.opens;
  // Recorded before the status is looked at, so a refused open can be inspected too. The copy is
  // shallow, which is why the generic cells are read out separately.
  g_seen.opened = *fginst;
  g_seen.generic = ValuesOf(fginst->generic, fginst->num_generic);
  if (g_behaviour.open_status != H_MSG_OK) return g_behaviour.open_status;
  g_slot_taken[SlotOf(fginst)] = true;
  return H_MSG_OK;
}

// A trigger or a close for the grabs held inside.
void LetHeldGrabs(int32_t* counter) {
  std::lock_guard lock(Held().mutex);
  ++*counter;
  Held().changed.notify_all();
}

// Waits as a grab does for its frame; H_MSG_OK once triggered. The record is read again after
// the wait, as an interface reads its instance once the frame is there.
Herror HoldGrab(FGInstance* fginst) {
  HeldGrabs& held = Held();
  std::unique_lock lock(held.mutex);
  const int32_t closes_before = held.closes_seen;
  ++held.waiting;
  held.changed.notify_all();
  const bool let_go =
      held.changed.wait_for(lock, std::chrono::milliseconds(g_behaviour.grab_wait_ms),
                            [&] { return held.triggers > 0 || held.closes_seen != closes_before; });
  --held.waiting;
  if (SlotOf(fginst) >= kSlots) return H_ERR_FGF;
  if (!let_go) return H_ERR_FGTIMEOUT;
  if (held.closes_seen != closes_before) return H_ERR_FGF;
  --held.triggers;
  return H_MSG_OK;
}

Herror Close(Hproc_handle proc_id, FGInstance* fginst) {
  if (g_behaviour.grab_wait_ms > 0) LetHeldGrabs(&Held().closes_seen);
  std::lock_guard lock(g_slots_mutex);
  g_seen.proc_id = proc_id;
  ++g_seen.closes;
  if (g_behaviour.close_status != H_MSG_OK) return g_behaviour.close_status;
  g_slot_taken[SlotOf(fginst)] = false;
  return H_MSG_OK;
}

// The caller's array must have room for grab_images entries. The count is written only on success,
// so after a failing grab it keeps the caller's value even though images exist.
Herror MakeImages(Hproc_handle proc_id, Himage* image, int32_t* num_image) {
  ++g_grab_count;
  for (int32_t i = 0; i < g_behaviour.grab_images; ++i) {
    const Herror status = HNewImage(proc_id, &image[i], g_behaviour.grab_kind,
                                    g_behaviour.grab_width, g_behaviour.grab_height);
    if (status != H_MSG_OK) return status;
    // The default 6 by 4 image takes 24 bytes, or 48 with two-byte pixels.
    const size_t bytes = static_cast<size_t>(image[i].width) * image[i].height *
                         (image[i].kind == UINT2_IMAGE ? 2 : 1);
    // The fill tells images apart: the first grab fills its images with 1, 2 and so on, and the
    // second starts at 2. In a two-byte image the first grab's pixels read 0x0101, or 257.
    std::memset(image[i].pixel.b, g_grab_count + i, bytes);
    if (image[i].kind == UINT2_IMAGE) image[i].pixel.u.num_bits = 16;
  }
  if (g_behaviour.grab_status != H_MSG_OK) return g_behaviour.grab_status;
  *num_image = g_behaviour.grab_reported >= 0 ? g_behaviour.grab_reported : g_behaviour.grab_images;
  return H_MSG_OK;
}

Herror Grab(Hproc_handle proc_id, FGInstance* fginst, Himage* image, int32_t* num_image) {
  g_seen.proc_id = proc_id;
  if (g_behaviour.grab_wait_ms > 0) {
    if (const Herror held = HoldGrab(fginst); held != H_MSG_OK) return held;
  }
  return MakeImages(proc_id, image, num_image);
}

// Starting a grab makes no image and leaves the grab count alone.
Herror GrabStart(Hproc_handle proc_id, FGInstance*, double max_delay) {
  g_seen.proc_id = proc_id;
  g_seen.max_delay = max_delay;
  return g_behaviour.grab_start_status;
}

Herror GrabAsync(Hproc_handle proc_id, FGInstance*, double max_delay, Himage* image,
                 int32_t* num_image) {
  g_seen.proc_id = proc_id;
  g_seen.max_delay = max_delay;
  return MakeImages(proc_id, image, num_image);
}

// A list from the host's allocator, as an interface hands one over.
Herror AllocatedList(Hproc_handle proc_id, int32_t cells, Hcpar** values) {
  return HXAlloc(proc_id, sizeof(Hcpar) * static_cast<size_t>(cells),
                 reinterpret_cast<void**>(values));
}

Herror Info(Hproc_handle proc_id, HINT query, char** info, Hcpar** values, HINT* num_values) {
  g_seen.proc_id = proc_id;
  g_seen.info_query = query;
  *info = const_cast<char*>(kInfoText);
  // The info text is already set at this point, but a failing query leaves the value list and its
  // count as the caller had them.
  if (g_behaviour.info_status != H_MSG_OK) return g_behaviour.info_status;
  *values = nullptr;
  *num_values = 0;
  switch (query) {
    case kQueryDefaults:
      // This list is built by the runtime from the registered record; the other lists come from
      // HXAlloc and are left to the caller.
      return HFgGetDefaults(proc_id, g_record, values, num_values);
    case kQueryParameters: {
      if (const Herror status = AllocatedList(proc_id, 2, values); status != H_MSG_OK) {
        return status;
      }
      (*values)[0] = Hcpar{{.s = g_alpha}, STRING_PAR};
      (*values)[1] = Hcpar{{.s = g_beta}, STRING_PAR};
      *num_values = 2;
      return H_MSG_OK;
    }
    case kQueryBitsPerChannel: {
      if (const Herror status = AllocatedList(proc_id, 3, values); status != H_MSG_OK) {
        return status;
      }
      const int64_t bits[] = {8, 10, 12};
      for (int i = 0; i < 3; ++i) (*values)[i] = Hcpar{{.l = bits[i]}, LONG_PAR};
      *num_values = 3;
      return H_MSG_OK;
    }
    case kQueryInfoBoards: {
      if (const Herror status = AllocatedList(proc_id, 1, values); status != H_MSG_OK) {
        return status;
      }
      (*values)[0] = Hcpar{{.l = 1}, LONG_PAR};
      *num_values = 2;
      return H_MSG_OK;
    }
    default:
      // A query without a case succeeds with a null list and a count of 0.
      return H_MSG_OK;
  }
}

Herror SetParam(Hproc_handle proc_id, FGInstance*, char* param, Hcpar* value, HINT num) {
  g_seen.proc_id = proc_id;
  g_seen.set_name = param;
  g_seen.set_values = ValuesOf(value, num);
  if (g_behaviour.grab_wait_ms > 0 && std::string_view(param) == "software_trig") {
    LetHeldGrabs(&Held().triggers);
  }
  return g_behaviour.set_status;
}

// Writes straight into the caller's cells, which must number at least three for list. For too_many
// only the count is set and no cell is touched. An unknown name fails with the count already at 1.
Herror GetParam(Hproc_handle proc_id, FGInstance*, char* param, Hcpar* value, HINT* num) {
  g_seen.proc_id = proc_id;
  const std::string name = param;
  *num = 1;
  if (name == "int") {
    value[0] = Hcpar{{.l = 42}, LONG_PAR};
  } else if (name == "float") {
    value[0] = Hcpar{{.d = 2.5}, DOUBLE_PAR};
  } else if (name == "text") {
    value[0] = Hcpar{{.s = g_hello}, STRING_PAR};
  } else if (name == "list") {
    value[0] = Hcpar{{.l = 1}, LONG_PAR};
    value[1] = Hcpar{{.s = g_two}, STRING_PAR};
    value[2] = Hcpar{{.d = 3.5}, DOUBLE_PAR};
    *num = 3;
  } else if (name == "too_many") {
    *num = 1000;
  } else {
    return H_ERR_FGPARAM;
  }
  return H_MSG_OK;
}

Herror SetLut(Hproc_handle, FGInstance*, INT4_8*, INT4_8*, INT4_8*, HINT) {
  return H_MSG_OK;
}

Herror GetLut(Hproc_handle, FGInstance*, INT4_8*, INT4_8*, INT4_8*, HINT* num) {
  *num = 0;
  return H_MSG_OK;
}

// Both callback functions refuse with H_ERR_FGFNS and leave their arguments untouched.
Herror SetCallback(Hproc_handle, FGInstance*, char*, HAcqCallback, void*) {
  return H_ERR_FGFNS;
}

Herror GetCallback(Hproc_handle, FGInstance*, char*, HAcqCallback*, void**) {
  return H_ERR_FGFNS;
}

}  // namespace

Behaviour& behaviour() {
  return g_behaviour;
}
Seen& seen() {
  return g_seen;
}

void Reset() {
  g_behaviour = Behaviour{};
  g_seen = Seen{};
  for (bool& taken : g_slot_taken) taken = false;
  g_grab_count = 0;
  std::lock_guard lock(Held().mutex);
  Held().triggers = 0;
  Held().closes_seen = 0;
}

int32_t GrabsWaiting() {
  std::lock_guard lock(Held().mutex);
  return Held().waiting;
}

Herror Init(Hproc_handle proc_id, FGClass* fg_class) {
  g_seen.proc_id = proc_id;
  // A refused init returns before it changes the slots, the caller's record or g_record.
  if (g_behaviour.init_status != H_MSG_OK) return g_behaviour.init_status;
  // Only the slots are cleared. The chosen answers and the record of calls survive, so a test can
  // set its answers before calling Init.
  for (bool& taken : g_slot_taken) taken = false;
  FGClass& r = *fg_class;
  r.interface_version = 1;
  r.available = true;
  r.instances_num = 0;
  r.instances_max = kSlots;
  r.OpenRequest = OpenRequest;
  r.Open = Open;
  r.Close = Close;
  r.Grab = Grab;
  r.GrabStartAsync = GrabStart;
  r.GrabAsync = GrabAsync;
  r.GrabData = nullptr;
  r.GrabDataAsync = nullptr;
  r.Info = Info;
  r.SetParam = SetParam;
  r.GetParam = GetParam;
  r.SetLut = SetLut;
  r.GetLut = GetLut;
  r.SetCallback = SetCallback;
  r.GetCallback = GetCallback;
  const Defaults d;
  r.horizontal_resolution = d.horizontal_resolution;
  r.vertical_resolution = d.vertical_resolution;
  r.image_width = d.image_width;
  r.image_height = d.image_height;
  r.start_row = d.start_row;
  r.start_col = d.start_col;
  r.field = d.field;
  r.bits_per_channel = d.bits_per_channel;
  CopyText(r.color_space, d.color_space);
  r.gain = d.gain;
  r.external_trigger = d.external_trigger;
  CopyText(r.camera_type, d.camera_type);
  CopyText(r.device, d.device);
  r.port = d.port;
  r.line_in = d.line_in;
  g_record = fg_class;
  return H_MSG_OK;
}

}  // namespace fake
