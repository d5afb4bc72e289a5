// A small interface for the runtime's tests: it registers like a real one, keeps a few instance
// slots, creates images, answers parameters and queries, and records what the runtime passed.
// Every answer can be changed by a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/values.h"

namespace fake {

inline constexpr int32_t kSlots = 4;

// What the fake answers; Reset() restores these values.
struct Behaviour {
  Herror init_status = H_MSG_OK;
  bool refuse_open_request = false;
  Herror open_status = H_MSG_OK;
  Herror close_status = H_MSG_OK;
  Herror grab_status = H_MSG_OK;  // images are created before a failing grab answers
  int32_t grab_images = 1;
  int32_t grab_kind = BYTE_IMAGE;
  int32_t grab_width = 6;
  int32_t grab_height = 4;
  int32_t grab_reported = -1;  // the count reported, when not the images created
  Herror grab_start_status = H_MSG_OK;
  Herror set_status = H_MSG_OK;
  Herror info_status = H_MSG_OK;
  // Above 0: a grab waits inside the interface, as for a frame, until a set of "software_trig"
  // lets it grab, a close lets it go with H_ERR_FGF, or this many milliseconds pass
  // (H_ERR_FGTIMEOUT).
  int32_t grab_wait_ms = 0;
};

// What the fake saw.
struct Seen {
  int32_t open_requests = 0;
  int32_t opens = 0;
  int32_t closes = 0;
  FGInstance opened{};                 // the instance record as Open received it
  std::vector<kshost::Value> generic;  // its generic cells, read as values
  Hproc_handle proc_id = nullptr;      // the last handle passed to any slot
  double max_delay = 0;
  std::string set_name;
  std::vector<kshost::Value> set_values;
  int32_t info_query = -1;
};

Behaviour& behaviour();
Seen& seen();
// The grabs waiting inside the interface now (see Behaviour::grab_wait_ms).
int32_t GrabsWaiting();
// Back to the start values, and every slot free.
void Reset();

// The default open values the fake registers; distinct from any other default.
struct Defaults {
  int32_t horizontal_resolution = 11, vertical_resolution = 12, image_width = 13, image_height = 14,
          start_row = 15, start_col = 16, field = 4, bits_per_channel = 10;
  const char* color_space = "FakeGray";
  float gain = 1.5f;
  bool external_trigger = true;
  const char* camera_type = "fake_type";
  const char* device = "fake_device";
  int32_t port = 2, line_in = 3;
};

// The fake's FGInit.
Herror Init(Hproc_handle proc_id, FGClass* fg_class);

// Parameters GetParam knows: "int" 42, "float" 2.5, "text" "hello", "list" 1, "two", 3.5;
// "too_many" reports more cells than a host has room for. Any other name answers 5321.
// Info: 3 the defaults (HFgGetDefaults), 4 the texts "alpha", "beta" in a list from HXAlloc,
// 9 the integers 8, 10, 12 likewise, 12 one more cell than it allocated; others no values.
inline constexpr const char* kInfoText = "Fake answer.";

}  // namespace fake
