// The interface's operations: the export FGInit and the routines of the fifteen slots, each with
// the type of the slot it fills.
#pragma once

#include <cstdint>

#include "acq/instance_state.h"
#include "host/host_types.h"

#if defined(_WIN32)
#define KS_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define KS_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KS_MODULE_EXPORT Herror FGInit(Hproc_handle proc_id, FGClass* fg_class);

// Registration and instance slots.
FGInstance** FGOpenRequest(Hproc_handle proc_id, FGInstance* fginst);
// The lookup-table pair: setting one is accepted and ignored, reading one gives an empty table.
Herror SetInstParam(Hproc_handle proc_id, FGInstance* fginst, INT4_8* red, INT4_8* green,
                    INT4_8* blue, HINT num);
Herror FGGetEmptyList(Hproc_handle proc_id, FGInstance* fginst, INT4_8* red, INT4_8* green,
                      INT4_8* blue, HINT* num);
// The callback pair: not supported.
Herror FGUnsupported(Hproc_handle proc_id, FGInstance* fginst, char* callback_type,
                     HAcqCallback callback, void* context);
Herror FGUnsupported(Hproc_handle proc_id, FGInstance* fginst, char* callback_type,
                     HAcqCallback* callback, void** context);

// Open and close.
Herror FGOpen(Hproc_handle proc_id, FGInstance* fginst);
Herror FGClose(Hproc_handle proc_id, FGInstance* fginst);

// Grabbing.
Herror FGGrab(Hproc_handle proc_id, FGInstance* fginst, Himage* image, HINT* num_image);
Herror FGGrabStart(Hproc_handle proc_id, FGInstance* fginst, double max_delay);
Herror FGGrabAsync(Hproc_handle proc_id, FGInstance* fginst, double max_delay, Himage* image,
                   HINT* num_image);
Herror FGGrabData(Hproc_handle proc_id, FGInstance* fginst, Himage** image, HINT** num_channel,
                  HINT* num_image, Hrlregion*** region, HINT* num_region, Hcont*** contour,
                  HINT* num_contour, Hcpar** data, HINT* num_data);
Herror FGGrabDataAsync(Hproc_handle proc_id, FGInstance* fginst, double max_delay, Himage** image,
                       HINT** num_channel, HINT* num_image, Hrlregion*** region, HINT* num_region,
                       Hcont*** contour, HINT* num_contour, Hcpar** data, HINT* num_data);

// Parameters and information.
Herror FGInfo(Hproc_handle proc_id, HINT query, char** info, Hcpar** values, HINT* num_values);
Herror FGSetParam(Hproc_handle proc_id, FGInstance* fginst, char* param, Hcpar* value, HINT num);
Herror FGGetParam(Hproc_handle proc_id, FGInstance* fginst, char* param, Hcpar* value, HINT* num);
