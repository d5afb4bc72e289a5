// Records and scalar types of the camera library, as it lays them out in memory.
//
// Only the members the module reads or writes are named; everything else is reserved space that
// keeps the named members at the byte offsets the library uses. The offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camlib/camera_status.h"

using CameraHandle = int32_t;
using CameraWindow = void*;
using CameraPageCallback = void (*)(CameraHandle handle, uint32_t message, uint32_t param,
                                    void* context);

inline constexpr size_t kDeviceTextSize = 32;

// One camera as enumeration reports it (260 bytes).
struct CameraDeviceInfo {
  char product_series[kDeviceTextSize];  // 0
  char product_name[kDeviceTextSize];    // 32
  char friendly_name[kDeviceTextSize];   // 64: the camera's name
  char link_name[kDeviceTextSize];       // 96
  char driver_version[kDeviceTextSize];  // 128
  char sensor_type[kDeviceTextSize];     // 160
  char port_type[kDeviceTextSize];       // 192: an '@' marks a network camera
  char serial_number[kDeviceTextSize];   // 224
  uint32_t instance;                     // 256
};

// One entry of the capability record's media-type table (40 bytes).
struct CameraMediaType {
  char description[32];  // 0
  int32_t index;         // 32
  uint32_t media_type;   // 36: bits per pixel in bits 16 to 23
};

// Bits per pixel of a media-type or output-format code.
constexpr int MediaTypeBitsPerPixel(uint32_t code) {
  return static_cast<int>((code >> 16) & 0xFF);
}

// Capability record (344 bytes).
struct CameraCapability {
  void* trigger_descriptions;       // 0
  int32_t trigger_mode_count;       // 8: more than 2 means a hardware trigger exists
  int32_t reserved_12;              // 12
  void* resolution_presets;         // 16: table of CameraResolution
  int32_t resolution_preset_count;  // 24
  uint8_t reserved_28[20];          // 28
  CameraMediaType* media_types;     // 48
  int32_t media_type_count;         // 56
  uint8_t reserved_60[144];         // 60
  float analog_gain_step;           // 204: gain factor of one analog-gain unit
  int32_t analog_gain_min;          // 208
  int32_t analog_gain_max;          // 212
  int32_t sensor_height;            // 216
  int32_t reserved_220;             // 220
  int32_t sensor_width;             // 224
  uint8_t reserved_228[76];         // 228
  int32_t is_monochrome;            // 304: non-zero for a monochrome sensor
  uint8_t reserved_308[36];         // 308
};

// Resolution record (92 bytes): a preset index, or 255 with a custom region.
struct CameraResolution {
  int32_t preset_index;       // 0: 255 = custom region
  char description[32];       // 4
  uint32_t bin_sum_mode;      // 36
  uint32_t bin_average_mode;  // 40
  uint32_t skip_mode;         // 44
  uint32_t resample_mask;     // 48
  int32_t offset_x;           // 52
  int32_t offset_y;           // 56
  int32_t fov_width;          // 60
  int32_t fov_height;         // 64
  int32_t output_width;       // 68
  int32_t output_height;      // 72
  int32_t sensor_offset_x;    // 76
  int32_t sensor_offset_y;    // 80
  int32_t zoom_width;         // 84
  int32_t zoom_height;        // 88
};

inline constexpr int32_t kCustomResolutionIndex = 255;

// Frame header (64 bytes) that CameraGetImageBuffer fills.
struct CameraFrameHeader {
  uint32_t media_type;    // 0: raw format of the frame
  uint32_t bytes;         // 4: size of the raw frame
  int32_t width;          // 8
  int32_t height;         // 12
  int32_t zoom_width;     // 16
  int32_t zoom_height;    // 20
  double exposure_us;     // 24
  int32_t analog_gain;    // 32
  int32_t gamma;          // 36
  int32_t contrast;       // 40
  int32_t saturation;     // 44
  float red_gain;         // 48
  float green_gain;       // 52
  float blue_gain;        // 56
  uint32_t frame_number;  // 60
};

// Trigger modes (CameraSetTriggerMode, CameraGetTriggerMode).
inline constexpr int kTriggerContinuous = 0;
inline constexpr int kTriggerSoftware = 1;
inline constexpr int kTriggerHardware = 2;

// Raw media-type codes of the frame header and the capability record's media types: the family
// in the top byte, bits per pixel in bits 16 to 23, the pixel layout in the low 16 bits.
inline constexpr uint32_t kMediaTypeFamily = 0x01000000;
inline constexpr uint32_t kMediaTypeFamilyMask = 0xFF000000;
inline constexpr uint32_t kMediaLayoutMask = 0xFFFF;
inline constexpr uint32_t kMediaMonoLayout = 0x0001;
inline constexpr uint32_t kMediaBayerRgLayout = 0x0009;  // RGGB

constexpr uint32_t MediaTypeCode(bool bayer, int bits) {
  return kMediaTypeFamily | (static_cast<uint32_t>(bits) & 0xFF) << 16 |
         (bayer ? kMediaBayerRgLayout : kMediaMonoLayout);
}

// Output formats of the library's image processing.
inline constexpr uint32_t kOutputGray8 = 0x1080001;
inline constexpr uint32_t kOutputGray16 = 0x1100007;
inline constexpr uint32_t kOutputBgr24 = 0x2180015;

static_assert(sizeof(CameraDeviceInfo) == 260);
static_assert(offsetof(CameraDeviceInfo, friendly_name) == 64);
static_assert(offsetof(CameraDeviceInfo, port_type) == 192);
static_assert(offsetof(CameraDeviceInfo, serial_number) == 224);

static_assert(sizeof(CameraMediaType) == 40);
static_assert(offsetof(CameraMediaType, media_type) == 36);

static_assert(sizeof(CameraCapability) == 344);
static_assert(offsetof(CameraCapability, trigger_mode_count) == 8);
static_assert(offsetof(CameraCapability, media_types) == 48);
static_assert(offsetof(CameraCapability, media_type_count) == 56);
static_assert(offsetof(CameraCapability, analog_gain_step) == 204);
static_assert(offsetof(CameraCapability, sensor_height) == 216);
static_assert(offsetof(CameraCapability, sensor_width) == 224);
static_assert(offsetof(CameraCapability, is_monochrome) == 304);

static_assert(sizeof(CameraResolution) == 92);
static_assert(offsetof(CameraResolution, bin_sum_mode) == 36);
static_assert(offsetof(CameraResolution, bin_average_mode) == 40);
static_assert(offsetof(CameraResolution, skip_mode) == 44);
static_assert(offsetof(CameraResolution, resample_mask) == 48);
static_assert(offsetof(CameraResolution, offset_x) == 52);
static_assert(offsetof(CameraResolution, offset_y) == 56);
static_assert(offsetof(CameraResolution, fov_width) == 60);
static_assert(offsetof(CameraResolution, fov_height) == 64);
static_assert(offsetof(CameraResolution, output_width) == 68);
static_assert(offsetof(CameraResolution, output_height) == 72);
static_assert(offsetof(CameraResolution, zoom_width) == 84);
static_assert(offsetof(CameraResolution, zoom_height) == 88);

static_assert(sizeof(CameraFrameHeader) == 64);
static_assert(offsetof(CameraFrameHeader, width) == 8);
static_assert(offsetof(CameraFrameHeader, height) == 12);
