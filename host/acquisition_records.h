// The host's acquisition records: the interface record that FGInit fills, the instance record
// every operation receives, and the types of the fifteen operation slots.
#pragma once

#include <cstddef>

#include "host/basic_types.h"
#include "host/image_record.h"
#include "host/value_cell.h"

extern "C" {

// Declared ahead because the two records point at each other: an instance holds its FGClass, and
// FGClass holds the table of instances.
struct FGClass;
// These two stay incomplete types. The slot types below use them only behind pointers, so their
// size and members are never needed here.
struct Hrlregion;  // the host's region and contour records; this interface never fills them
struct Hcont;

// The host and the interface read this memory through the same layout, so the order, width and
// padding of the members are fixed. Adding, moving or retyping a member shifts those after it, and
// the offset checks below then stop the build.
struct FGInstance {
  // At offset 0. An operation that receives only the instance reaches the interface record, and
  // through it the slots and defaults, by this link.
  FGClass* fgclass;
  HIMGDIM horizontal_resolution;
  HIMGDIM vertical_resolution;
  HIMGDIM image_width;
  HIMGDIM image_height;
  HIMGDIM start_row;
  HIMGDIM start_col;
  HINT field;
  HINT bits_per_channel;
  // Held inside the record, not pointed to: 1024 bytes with the closing NUL, so at most 1023
  // characters fit.
  char color_space[MAX_STRING];
  float gain;
  // One byte wide, so the text after it starts unaligned: 1068 + 1 = 1069 for camera_type, then
  // 1069 + 1024 = 2093 for device.
  HBOOL external_trigger;
  char camera_type[MAX_STRING];
  char device[MAX_STRING];
  HINT port;
  HINT line_in;
  Hcpar* generic;
  HINT num_generic;
  // Must be 8 bytes on both systems. A plain long would take 4 on Win64, fit at 3140 straight
  // after num_generic, and pull width_max from 3152 down to 3144.
  INT4_8 mode;  // the host's; cleared at open
  HIMGDIM width_max;
  HIMGDIM height_max;
  HINT num_channels;
  HBOOL async_grab;
  Himage* image;
  void* gen_pointer;  // the interface's own: the link to its per-instance state
  // A single byte at 3184. Seven bytes of padding follow, because the function pointer after it
  // needs a multiple of 8: 3192.
  HBOOL halcon_malloc;
  HImageFreeProc clear_proc;
};

using FGOpenRequestFn = FGInstance** (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGOpenFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGCloseFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst);
using FGGrabFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, Himage* image,
                            HINT* num_image);
using FGGrabStartAsyncFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay);
using FGGrabAsyncFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay,
                                 Himage* image, HINT* num_image);
using FGGrabDataFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, Himage** image,
                                HINT** num_channel, HINT* num_image, Hrlregion*** region,
                                HINT* num_region, Hcont*** contour, HINT* num_contour, Hcpar** data,
                                HINT* num_data);
using FGGrabDataAsyncFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, double max_delay,
                                     Himage** image, HINT** num_channel, HINT* num_image,
                                     Hrlregion*** region, HINT* num_region, Hcont*** contour,
                                     HINT* num_contour, Hcpar** data, HINT* num_data);
using FGInfoFn = Herror (*)(Hproc_handle proc_id, HINT query, char** info, Hcpar** values,
                            HINT* num_values);
using FGSetParamFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, char* param, Hcpar* value,
                                HINT num);
using FGGetParamFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, char* param, Hcpar* value,
                                HINT* num);
using FGSetLutFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, INT4_8* red, INT4_8* green,
                              INT4_8* blue, HINT num);
using FGGetLutFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, INT4_8* red, INT4_8* green,
                              INT4_8* blue, HINT* num);
using FGSetCallbackFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, char* callback_type,
                                   HAcqCallback callback, void* context);
using FGGetCallbackFn = Herror (*)(Hproc_handle proc_id, FGInstance* fginst, char* callback_type,
                                   HAcqCallback* callback, void** context);

// One record per interface, in four runs: identity and counters, the instance table, the operation
// slots, then the open defaults with reserved space. As with FGInstance, the layout is shared with
// the host and must not move.
struct FGClass {
  char name[MAX_STRING];  // the host's name of the interface
  void* lib_handle;       // the host's handle of the loaded module
  HINT interface_version;
  INT4 flags;
  HBOOL available;
  HINT instances_num;
  HINT instances_max;
  // 256 pointers of 8 bytes take 2048, so the table runs from 1056 to 3104, where the slots begin.
  // A valid index is 0 to FG_MAX_INST - 1.
  FGInstance* instance[FG_MAX_INST];  // the host's instance records, cell i for slot i

  // The one slot that returns no status number: it answers the address of an instance pointer. The
  // fourteen after it return Herror.
  FGOpenRequestFn OpenRequest;
  // Open and Close have the same signature, so the compiler accepts one function in the other's
  // slot. Check the pairing by hand when filling the record.
  FGOpenFn Open;
  FGCloseFn Close;
  FGGrabFn Grab;
  FGGrabStartAsyncFn GrabStartAsync;
  FGGrabAsyncFn GrabAsync;
  // Unlike Grab, which takes a plain Himage pointer, the two data slots take an extra level of
  // pointer for images, regions, contours and values, each with its own count.
  FGGrabDataFn GrabData;
  FGGrabDataAsyncFn GrabDataAsync;
  // The only slot without an instance argument, so an answer can't depend on one being passed in.
  // The query numbers are those of InfoQuery.
  FGInfoFn Info;
  FGSetParamFn SetParam;
  // The count is passed by pointer here and by value in SetParam, so this call can report how many
  // values it wrote. GetLut and SetLut differ in the same way.
  FGGetParamFn GetParam;
  FGSetLutFn SetLut;
  FGGetLutFn GetLut;
  FGSetCallbackFn SetCallback;
  FGGetCallbackFn GetCallback;

  // The defaults of the open parameters, in the instance record's order.
  HIMGDIM horizontal_resolution;
  // Each default sits exactly 3216 bytes after its namesake in FGInstance, for example gain at
  // 1064 + 3216 = 4280. As 3216 is a multiple of 8, the padding falls in the same places too.
  HIMGDIM vertical_resolution;
  HIMGDIM image_width;
  HIMGDIM image_height;
  HIMGDIM start_row;
  HIMGDIM start_col;
  HINT field;
  HINT bits_per_channel;
  char color_space[MAX_STRING];
  float gain;
  HBOOL external_trigger;
  char camera_type[MAX_STRING];
  char device[MAX_STRING];
  HINT port;
  HINT line_in;
  Hcpar* generic;
  HINT num_generic;

  // Twenty pointers take 160 bytes and bring the record to its full size: 6360 + 160 = 6520.
  void* reserved[FG_NUM_RESERVED];
};

// The interface's one export.
using FGInitFn = Herror (*)(Hproc_handle proc_id, FGClass* fg_class);

}  // extern "C"

// The record layouts in this header belong to this version; a different number would need the
// offsets below checked again.
inline constexpr HINT FG_INTERFACE_VERSION = 1300;
inline constexpr HINT FG_PROGRESSIVE_FRAME = 4;  // the field code "progressive"

// The total size alone would miss two members of equal width changing places, such as image_width
// and image_height, so the offsets are checked one by one.
static_assert(sizeof(FGInstance) == 3200 && alignof(FGInstance) == 8);
static_assert(offsetof(FGInstance, fgclass) == 0);
static_assert(offsetof(FGInstance, horizontal_resolution) == 8);
static_assert(offsetof(FGInstance, vertical_resolution) == 12);
static_assert(offsetof(FGInstance, image_width) == 16);
static_assert(offsetof(FGInstance, image_height) == 20);
static_assert(offsetof(FGInstance, start_row) == 24);
static_assert(offsetof(FGInstance, start_col) == 28);
static_assert(offsetof(FGInstance, field) == 32);
static_assert(offsetof(FGInstance, bits_per_channel) == 36);
static_assert(offsetof(FGInstance, color_space) == 40 && sizeof(FGInstance::color_space) == 1024);
static_assert(offsetof(FGInstance, gain) == 1064);
static_assert(offsetof(FGInstance, external_trigger) == 1068);
static_assert(offsetof(FGInstance, camera_type) == 1069 && sizeof(FGInstance::camera_type) == 1024);
static_assert(offsetof(FGInstance, device) == 2093 && sizeof(FGInstance::device) == 1024);
// The device text ends at 2093 + 1024 = 3117, and a four-byte integer must start on a multiple of
// 4, which gives 3120.
static_assert(offsetof(FGInstance, port) == 3120);
static_assert(offsetof(FGInstance, line_in) == 3124);
static_assert(offsetof(FGInstance, generic) == 3128);
static_assert(offsetof(FGInstance, num_generic) == 3136);
static_assert(offsetof(FGInstance, mode) == 3144 && sizeof(FGInstance::mode) == 8);
static_assert(offsetof(FGInstance, width_max) == 3152);
static_assert(offsetof(FGInstance, height_max) == 3156);
static_assert(offsetof(FGInstance, num_channels) == 3160);
static_assert(offsetof(FGInstance, async_grab) == 3164);
static_assert(offsetof(FGInstance, image) == 3168);
static_assert(offsetof(FGInstance, gen_pointer) == 3176);
static_assert(offsetof(FGInstance, halcon_malloc) == 3184);
static_assert(offsetof(FGInstance, clear_proc) == 3192);

static_assert(sizeof(FGClass) == 6520 && alignof(FGClass) == 8);
static_assert(offsetof(FGClass, name) == 0 && sizeof(FGClass::name) == 1024);
static_assert(offsetof(FGClass, lib_handle) == 1024);
static_assert(offsetof(FGClass, interface_version) == 1032);
static_assert(offsetof(FGClass, flags) == 1036);
static_assert(offsetof(FGClass, available) == 1040);
static_assert(offsetof(FGClass, instances_num) == 1044);
static_assert(offsetof(FGClass, instances_max) == 1048);
static_assert(offsetof(FGClass, instance) == 1056 && sizeof(FGClass::instance) == 2048);
// Fifteen pointers of 8 bytes fill 3104 to 3224. A slot added or dropped would move the defaults,
// and swapped slots show up only in these offsets.
static_assert(offsetof(FGClass, OpenRequest) == 3104);
static_assert(offsetof(FGClass, Open) == 3112);
static_assert(offsetof(FGClass, Close) == 3120);
static_assert(offsetof(FGClass, Grab) == 3128);
static_assert(offsetof(FGClass, GrabStartAsync) == 3136);
static_assert(offsetof(FGClass, GrabAsync) == 3144);
static_assert(offsetof(FGClass, GrabData) == 3152);
static_assert(offsetof(FGClass, GrabDataAsync) == 3160);
static_assert(offsetof(FGClass, Info) == 3168);
static_assert(offsetof(FGClass, SetParam) == 3176);
static_assert(offsetof(FGClass, GetParam) == 3184);
static_assert(offsetof(FGClass, SetLut) == 3192);
static_assert(offsetof(FGClass, GetLut) == 3200);
static_assert(offsetof(FGClass, SetCallback) == 3208);
static_assert(offsetof(FGClass, GetCallback) == 3216);
static_assert(offsetof(FGClass, horizontal_resolution) == 3224);
static_assert(offsetof(FGClass, vertical_resolution) == 3228);
static_assert(offsetof(FGClass, image_width) == 3232);
static_assert(offsetof(FGClass, image_height) == 3236);
static_assert(offsetof(FGClass, start_row) == 3240);
static_assert(offsetof(FGClass, start_col) == 3244);
static_assert(offsetof(FGClass, field) == 3248);
static_assert(offsetof(FGClass, bits_per_channel) == 3252);
static_assert(offsetof(FGClass, color_space) == 3256 && sizeof(FGClass::color_space) == 1024);
static_assert(offsetof(FGClass, gain) == 4280);
static_assert(offsetof(FGClass, external_trigger) == 4284);
static_assert(offsetof(FGClass, camera_type) == 4285 && sizeof(FGClass::camera_type) == 1024);
static_assert(offsetof(FGClass, device) == 5309 && sizeof(FGClass::device) == 1024);
static_assert(offsetof(FGClass, port) == 6336);
static_assert(offsetof(FGClass, line_in) == 6340);
static_assert(offsetof(FGClass, generic) == 6344);
static_assert(offsetof(FGClass, num_generic) == 6352);
static_assert(offsetof(FGClass, reserved) == 6360 && sizeof(FGClass::reserved) == 160);
