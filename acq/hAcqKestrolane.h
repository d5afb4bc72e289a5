// The interface's operations: the export FGInit and the routines of the fifteen slots.
#pragma once

#include <cstdint>

#include "acq/instance_state.h"
#include "host/host_types.h"

#if defined(_WIN32)
#define KS_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define KS_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

inline constexpr int32_t kInterfaceVersion = 1300;

KS_MODULE_EXPORT Herror FGInit(Hproc_handle proc_id, FGClass* fg_class);

// Registration and instance slots.
FGInstance** FGOpenRequest(Hproc_handle proc_id, FGInstance* fginst);
Herror SetInstParam(FGInstance* fginst);
Herror FGGetEmptyList(Hproc_handle proc_id, FGInstance* fginst, const char* name, Hcpar** values,
                      int32_t* reserved, int32_t* num);
Herror FGUnsupported(Hproc_handle proc_id, FGInstance* fginst);

// Open and close.
Herror FGOpen(Hproc_handle proc_id, FGInstance* fginst);
Herror FGClose(Hproc_handle proc_id, FGInstance* fginst);

// Grabbing.
Herror FGGrab(Hproc_handle proc_id, FGInstance* fginst, Himage* image, int32_t* num_image);
Herror FGGrabStart(Hproc_handle proc_id, FGInstance* fginst, double max_delay);
Herror FGGrabAsync(Hproc_handle proc_id, FGInstance* fginst, double max_delay, Himage* image,
                   int32_t* num_image);
Herror FGGrabData(Hproc_handle proc_id, FGInstance* fginst, Himage* image, void* region,
                  void* contour, Hcpar* data, int32_t* num);
Herror FGGrabDataAsync(Hproc_handle proc_id, FGInstance* fginst, double max_delay, Himage* image,
                       void* region, void* contour, Hcpar* data, int32_t* num);

// Parameters and information.
Herror FGInfo(Hproc_handle proc_id, int32_t query, const char** info, Hcpar** values,
              int32_t* num_values);
Herror FGSetParam(Hproc_handle proc_id, FGInstance* fginst, const char* param, Hcpar* value,
                  int32_t num);
Herror FGGetParam(Hproc_handle proc_id, FGInstance* fginst, const char* param, Hcpar* value,
                  int32_t* num);
