// Services the host exports to its interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

#if defined(_WIN32)
#if defined(KS_HOST_BUILDING)
#define KS_HOST_API extern "C" __declspec(dllexport)
#else
#define KS_HOST_API extern "C" __declspec(dllimport)
#endif
#else
#define KS_HOST_API extern "C" __attribute__((visibility("default")))
#endif

// Memory. The checking forms carry the caller's source path and line for the leak report.
KS_HOST_API Herror HXAlloc(Hproc_handle proc_id, size_t size, void** pointer);
KS_HOST_API Herror HXAllocMemCheck(Hproc_handle proc_id, size_t size, const char* file,
                                   int32_t line, int32_t type, void** pointer);
KS_HOST_API Herror HXFree(Hproc_handle proc_id, void* pointer);
KS_HOST_API Herror HXFreeMemCheck(Hproc_handle proc_id, void* pointer, const char* file,
                                  int32_t line);
// Set while the host traces memory: interfaces then use the checking forms.
KS_HOST_API bool HTraceMemory;
inline constexpr int32_t kMemCheckType = -112;

// Error printing: messages are printed while HDoLowError is set.
KS_HOST_API int32_t HDoLowError;
KS_HOST_API void IOPrintErrorMessage(const char* message);

// Call tracing and error processing.
KS_HOST_API bool IOGetSpyProcCallSwitch(void);
KS_HOST_API void IOSpyProcCall(const char* text, int32_t line, const char* file);
KS_HOST_API Herror HProcessErr(const char* text, Herror status, int32_t line, const char* file);

// Images: a new image of kind BYTE_IMAGE or UINT2_IMAGE in *image.
KS_HOST_API Herror HNewImage(Hproc_handle proc_id, Himage* image, int32_t kind, int32_t width,
                             int32_t height);

// Global variables: mode 1 reads into *value_out, mode 0 writes value.
KS_HOST_API Herror HAccessGlVar(Hproc_handle proc_id, int32_t variable, int32_t mode,
                                int32_t* value_out, double value, char* text, Hkey key,
                                int32_t index);
inline constexpr int32_t kGlobalImageReuse = 64;

// The interface record's open defaults as a value list.
KS_HOST_API Herror HFgGetDefaults(Hproc_handle proc_id, FGClass* fg_class, Hcpar** values,
                                  int32_t* num_values);

// Size of the given CPU cache level in KiB.
KS_HOST_API int32_t HGVGet_CPUCache(int32_t level);
