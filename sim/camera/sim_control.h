// Control API of the simulated camera library, for tests and tools. Not a camera library name:
// the module never binds these.
#pragma once

#include <cstdint>

#include "camlib/camera_types.h"
#include "sim/camera/sim_faults.h"

#if defined(_WIN32)
#define KS_SIM_API extern "C" __declspec(dllexport)
#else
#define KS_SIM_API extern "C" __attribute__((visibility("default")))
#endif

// ---- Cameras ----

// How a camera configuration was taken.
inline constexpr int kSimConfigLoaded = 0;
inline constexpr int kSimConfigInvalid = -1;     // it does not parse or breaks a rule
inline constexpr int kSimConfigUnreadable = -2;  // the file cannot be opened, read or closed

// Back to the configured cameras (KESTROLANE_SIM_CAMERAS, or the built-in two): every camera
// closed and at its defaults, call log empty and recording, no injection, no override. Answers
// a kSimConfig status; a file that cannot be read or does not validate leaves no camera, and
// standard error names the file, the member and the reason.
KS_SIM_API int KsSimReset(void);
// Replaces the cameras with those of a JSON configuration text; answers kSimConfigLoaded, or
// kSimConfigInvalid and leaves no camera.
KS_SIM_API int KsSimConfigure(const char* json);

// Device records exactly as given (long or unterminated texts, up to 256 cameras); each gets a
// default camera behind it. count 0 means no camera connected.
KS_SIM_API void KsSimSetDeviceRecords(const CameraDeviceInfo* records, int count);
// Makes every CameraEnumerateDevice take delay_ms more, as a bus with network cameras does (no
// lock of the library is held meanwhile); KsSimReset sets 0 again.
KS_SIM_API void KsSimSetEnumerationDelay(int32_t delay_ms);

// ---- Status numbers ----

// Status numbers the simulated library answers besides 0 (named in camlib/camera_status.h).
inline constexpr int32_t kSimStatusFailed = kCameraStatusFailed;
inline constexpr int32_t kSimStatusNotSupported = kCameraStatusNotSupported;
inline constexpr int32_t kSimStatusBadArgument = kCameraStatusBadArgument;
inline constexpr int32_t kSimStatusTimeout = kCameraStatusTimeout;
inline constexpr int32_t kSimStatusNoDevice = kCameraStatusNoDevice;
inline constexpr int32_t kSimStatusInvalidHandle = kCameraStatusInvalidHandle;
inline constexpr int32_t kSimStatusDeviceLost = kCameraStatusDeviceLost;

// ---- The scene ----

// The default scene is the test chart (see docs/sim-camera.md): an orientation mark, the frame
// number as a strip and as digits, colour bars, tick marks every 100 sensor pixels and a ramp
// through every level of the sensor. A camera configured with "scene": "ramp" shows instead a
// diagonal ramp of 2 x 2 pixel cells shifted by the frame number n (the frame header's
// frame_number; the first frame after an open is 1):
//   level(x, y, n) = (x / 2 + y / 2 + n) mod 256      x, y: pixel of the full sensor
// Raw samples at b bits replicate the level into b bits, (level << (b - 8)) | (level >> (16 - b)),
// then scale by brightness = exposure_us / 100000 x analog_gain_units x analog_gain_step (rounded
// down, saturating; 1 at the defaults). A colour sensor sees the same neutral level at every
// Bayer site. Binning joins 2 x 2 samples (of the same colour on a Bayer sensor): their sum,
// saturating, or their mean, rounded down. Image processing demosaics each 2 x 2 RGGB cell into
// one colour (red, mean of the greens, blue), applies the white-balance gains (hundredths), then
// gray = (77 R + 150 G + 29 B + 128) >> 8 for gray output or monochrome, then negative
// (full - value), then mirror and clockwise rotation; 8-bit output keeps the top 8 bits, 16-bit
// output replicates the b bits into 16. With the ramp at the defaults every 8-bit gray pixel is
// level(x, y, n).

// Renders the 8-bit gray output that CameraImageProcess gives for frame frame_number of camera
// camera_index, captured and processed with the camera's current settings (region, binning,
// exposure, gains, mirror, rotation, monochrome, negative). Writes width and height (after
// rotation) whenever they are not null; answers 0, or -1 for an unknown camera, a null out or a
// capacity below width x height.
KS_SIM_API int KsSimExpectedGray8(int camera_index, uint32_t frame_number, uint8_t* out,
                                  int capacity, int32_t* width, int32_t* height);
// The same for any output format (0x1080001 8-bit gray, 0x1100007 16-bit gray little-endian,
// 0x2180015 24-bit BGR stored bottom row first), exactly as CameraImageProcess writes it.
// capacity is in bytes; answers -1 also for an unknown format.
KS_SIM_API int KsSimExpectedImage(int camera_index, uint32_t frame_number, uint32_t format,
                                  uint8_t* out, int capacity, int32_t* width, int32_t* height);

// Reads the frame number from the chart's strip in a delivered image. pixels is one tightly
// packed plane, row 0 the top row of the picture as delivered: 8-bit gray (bytes_per_pixel 1),
// 16-bit gray (2, native byte order), or one colour plane of a colour grab (1). Works whatever
// the binning, mirror, rotation, monochrome or negative setting, and on any region that holds
// the whole strip. Answers 0 and sets *number, or -1 when the image holds no readable strip
// (any size, including 0, and null pointers are safe).
KS_SIM_API int KsSimReadFrameNumber(const void* pixels, int width, int height, int bytes_per_pixel,
                                    uint32_t* number);
// Where camera camera_index's chart has its frame-number strip and digits, in sensor pixels: a
// region that holds this box keeps the strip readable. Answers 0, or -1 for an unknown camera
// or a chart without a strip (a sensor too small, or the ramp scene).
KS_SIM_API int KsSimFrameNumberBox(int camera_index, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height);

// ---- Call log ----

// Every call of a camera library function, with its arguments as text.
struct KsSimCall {
  char function[64];    // e.g. "CameraSetMirror"
  char arguments[256];  // e.g. "1, 0, 1": the handle first, pointers as "null"/"ptr",
                        // records by their key members
  int32_t status;       // what the call answered
  double time_ms;       // monotonic time of the call, milliseconds
};
KS_SIM_API void KsSimLogEnable(int enabled);
KS_SIM_API void KsSimClearLog(void);
KS_SIM_API int KsSimCallCount(void);
// Copies call i (0 = oldest); answers 0, or -1 when there is no such call.
KS_SIM_API int KsSimGetCall(int index, KsSimCall* call);

// ---- Failures and overrides ----

// Injection: the named function answers status instead of doing its work.
//   nth 0: every call from now on; nth n > 0: only the n-th call from now on.
//   write_outputs 0: outputs untouched; 1: outputs written as on success, then status answered.
KS_SIM_API void KsSimInjectStatus(const char* function, int32_t status, int nth, int write_outputs);
KS_SIM_API void KsSimClearInjections(void);
// How many injected failures have fired since the last clear (for failure sweeps).
KS_SIM_API int KsSimInjectionsFired(void);

// Makes step `step` of the next reading of the camera file fail as the system would fail it
// (1 opens the file, 2 examines it, 3 and on read it in blocks of 64 KiB, the step after the last
// read closes it); 0 makes none fail. For failure sweeps. A negative step -n makes step n throw
// instead, as an allocation that fails would: the function that read the file answers its failure
// (a reset kSimConfigUnreadable, leaving the cameras as they were; the library's start, in its
// first call, kSimStatusFailed), and nothing leaves the library but that status.
KS_SIM_API void KsSimFailCameraFileStep(int step);

// Getter override: the named getter reports this value (output index 0, 1, 2 for getters with
// several outputs) for every camera, whatever the store holds.
KS_SIM_API void KsSimOverrideGetter(const char* function, int output_index, double value);
KS_SIM_API void KsSimClearOverrides(void);

// Getter overrides of CameraGetImageResolution address the record's members by output index:
// 0 preset index, 1 bin sum, 2 bin average, 3 skip, 4 resample, 5 offset x, 6 offset y, 7 fov
// width, 8 fov height, 9 output width, 10 output height, 11 zoom width, 12 zoom height.

// ---- Failures of the field ----

// Camera camera_index's faults; answers 0, or -1 for an unknown camera or a null pointer. Set
// faults restart the planned unplug; stalls, jitter and the first frame number apply from the
// camera's next open.
KS_SIM_API int KsSimGetFaults(int camera_index, KsSimFaults* faults);
KS_SIM_API int KsSimSetFaults(int camera_index, const KsSimFaults* faults);
// Unplugs camera camera_index now, for for_ms (-1: until KsSimReplug); calls waiting on it
// answer at once. Answers 0, or -1.
KS_SIM_API int KsSimUnplug(int camera_index, int32_t for_ms);
// Plugs an unplugged camera back in; answers 0, or -1.
KS_SIM_API int KsSimReplug(int camera_index);
// 1 when camera camera_index is plugged in, 0 while it is unplugged, -1 for no such camera.
KS_SIM_API int KsSimIsPresent(int camera_index);

// ---- Inputs and triggers ----

// Hardware trigger on the camera behind a handle; answers 0, or -1 for an unknown handle.
KS_SIM_API int KsSimFireHardwareTrigger(CameraHandle handle);

// Sets input line 0 or 1 of camera camera_index (what CameraGetIOState reports: 0 or 1);
// answers 0, or -1.
KS_SIM_API int KsSimSetInputState(int camera_index, int input, uint32_t state);

// ---- The camera's side ----

// What the library knows of an open camera, for tests that check the camera's side.
KS_SIM_API int KsSimCameraCount(void);
// The capability tables alive in the library: one per camera, and those of replaced cameras that
// a handle still open (or a call still inside them) keeps.
KS_SIM_API int KsSimCapabilityTables(void);
// The handle of camera i if it is open, else 0.
KS_SIM_API CameraHandle KsSimHandleOf(int camera_index);

// The number of the last frame CameraGetImageBuffer handed out for camera camera_index; 0 when
// none since it was opened, or no such camera.
KS_SIM_API uint32_t KsSimLastFrameNumber(int camera_index);
// Raw buffers handed out and not yet released for camera camera_index; -1 for no such camera.
KS_SIM_API int KsSimOutstandingBuffers(int camera_index);
// Frames waiting in the camera's queue (at most 4); -1 for no such camera.
KS_SIM_API int KsSimQueuedFrames(int camera_index);
// Reads what a setter stored, also for setters without a getter: setter is the library name
// (e.g. "CameraSetOutPutPWM"), line the line or direction argument (0 for setters without one),
// value_index the value (e.g. 0 period, 1 duty). Answers 0, or -1.
KS_SIM_API int KsSimGetSetting(int camera_index, const char* setter, int line, int value_index,
                               double* value);
// What camera camera_index declares of a setting, as its firmware states it: the lowest and the
// highest value it accepts and the value it starts at, in the library's units (value_index as
// above). Any of the outputs may be null. Answers 0, or -1.
KS_SIM_API int KsSimDescribeSetting(int camera_index, const char* setter, int value_index,
                                    double* minimum, double* maximum, double* initial);
