// The host's value types and records, as the interface module sees them.
#pragma once

#include <cstddef>
#include <cstdint>

using Herror = int32_t;
using Hproc_handle = void*;
using Hkey = void*;

// Host status numbers.
inline constexpr Herror H_MSG_OK = 2;
inline constexpr Herror H_ERR_NO_CAMERA_HANDLE = 4;  // grab on an instance without a camera
inline constexpr Herror H_ERR_WRONG_SETUP = 5;       // no camera library; bits per channel > 16
inline constexpr Herror H_ERR_FGNI = 5302;           // no such camera, or it cannot be initialised
inline constexpr Herror H_ERR_FGNS = 5304;           // asynchronous grab before acquisition start
inline constexpr Herror H_ERR_FGWR = 5308;           // acquisition window outside the sensor
inline constexpr Herror H_ERR_FGCI = 5319;           // camera open in another instance
inline constexpr Herror H_ERR_FGPARAM = 5321;        // unknown parameter or catalogue query
inline constexpr Herror H_ERR_FGTIMEOUT = 5322;      // no frame within the grab timeout
inline constexpr Herror H_ERR_FGPART = 5325;         // value of the wrong type
inline constexpr Herror H_ERR_FGPARV = 5326;         // value not accepted
inline constexpr Herror H_ERR_FGF = 5327;            // operation not supported

// Value cell: a 64-bit value, then its type.
union Hpar {
  int64_t l;
  double d;
  char* s;
};

inline constexpr int32_t LONG_PAR = 1;
inline constexpr int32_t DOUBLE_PAR = 2;
inline constexpr int32_t STRING_PAR = 4;

struct Hcpar {
  Hpar par;
  int32_t type;
};
static_assert(sizeof(Hcpar) == 16);
static_assert(offsetof(Hcpar, type) == 8);

// Image kinds the module asks for.
inline constexpr int32_t BYTE_IMAGE = 1;
inline constexpr int32_t UINT2_IMAGE = 1024;

// Image record: the host owns the pixels; the module writes them through pixel.b.
struct Himage {
  int32_t kind;
  union {
    uint8_t* b;
    uint16_t* u;
    void* p;
  } pixel;
  int32_t num_bits;  // significant bits per pixel
  int32_t width;
  int32_t height;
};

inline constexpr int32_t kFgMaxInstances = 256;
inline constexpr size_t kHostTextSize = 256;

struct FGClass;
struct FGInstance;

// The fifteen operation slots, in their order in the interface record.
using FGOpenRequestFn = FGInstance** (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGOpenFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGCloseFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGGrabFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, Himage* image,
                            int32_t* num_image);
using FGGrabStartFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay);
using FGGrabAsyncFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay,
                                 Himage* image, int32_t* num_image);
// Data grabs: the host's region, contour and value outputs, which this interface never fills.
using FGGrabDataFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, Himage* image,
                                void* region, void* contour, Hcpar* data, int32_t* num);
using FGGrabDataAsyncFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay,
                                     Himage* image, void* region, void* contour, Hcpar* data,
                                     int32_t* num);
using FGInfoFn = Herror (*)(Hproc_handle proc_id, int32_t query, const char** info, Hcpar** values,
                            int32_t* num_values);
using FGSetParamFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, const char* param,
                                Hcpar* value, int32_t num);
using FGGetParamFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, const char* param,
                                Hcpar* value, int32_t* num);
using FGSetInstParamFn = Herror (*)(FGInstance* fginst);
using FGGetListFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, const char* name,
                               Hcpar** values, int32_t* reserved, int32_t* num);
using FGReservedFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst);

// Interface record: one per loaded interface, owned by the host.
struct FGClass {
  int32_t interface_version;
  bool available;
  int32_t num_instances;
  int32_t max_instances;

  FGOpenRequestFn OpenRequest;
  FGOpenFn Open;
  FGCloseFn Close;
  FGGrabFn Grab;
  FGGrabStartFn GrabStart;
  FGGrabAsyncFn GrabAsync;
  FGGrabDataFn GrabData;
  FGGrabDataAsyncFn GrabDataAsync;
  FGInfoFn Info;
  FGSetParamFn SetParam;
  FGGetParamFn GetParam;
  FGSetInstParamFn SetInstParam;
  FGGetListFn GetList;
  FGReservedFn Reserved1;
  FGReservedFn Reserved2;

  // Defaults of the open parameters, in the order of the instance record's open parameters.
  int32_t horizontal_resolution;
  int32_t vertical_resolution;
  int32_t image_width;
  int32_t image_height;
  int32_t start_row;
  int32_t start_col;
  int32_t field;
  int32_t bits_per_channel;
  char color_space[kHostTextSize];
  float gain;
  bool external_trigger;
  char camera_type[kHostTextSize];
  char device[kHostTextSize];
  int32_t port;
  int32_t line_in;

  // The host's pointer to each instance record; cell i belongs to the interface's slot i.
  FGInstance* instance[kFgMaxInstances];
};

// Instance record: one per acquisition instance, owned by the host.
struct FGInstance {
  FGClass* fg_class;
  void* interface_state;  // the interface's own per-instance record

  int32_t horizontal_resolution;
  int32_t vertical_resolution;
  int32_t image_width;
  int32_t image_height;
  int32_t start_row;
  int32_t start_col;
  int32_t field;
  int32_t bits_per_channel;
  char color_space[kHostTextSize];
  float gain;
  bool external_trigger;
  char camera_type[kHostTextSize];
  char device[kHostTextSize];
  int32_t port;
  int32_t line_in;
  Hcpar* generic;
  int32_t num_generic;
  int64_t host_private;  // the host's; interfaces clear it at open
  int32_t full_width;
  int32_t full_height;
  int32_t num_channels;
  bool async_grab;
};
