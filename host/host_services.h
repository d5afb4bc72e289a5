// The fourteen services the host library exports to its interfaces, with the host's prototypes.
// On Windows they come from halcon.dll, the two variables as data imports; on Linux from
// libhalcon.so.
#pragma once

#include <cstddef>

#include "host/host_types.h"

#if defined(_WIN32)
#if defined(KS_HOST_BUILDING)
#define KS_HOST_API __declspec(dllexport)
#else
#define KS_HOST_API __declspec(dllimport)
#endif
#else
#define KS_HOST_API __attribute__((visibility("default")))
#endif

extern "C" {

// Memory. `pointer` is the address of the caller's pointer. The checking forms carry the
// caller's source path and line for the host's leak report.
KS_HOST_API Herror HXAlloc(Hproc_handle proc_id, size_t size, void* pointer);
KS_HOST_API Herror HXAllocMemCheck(Hproc_handle proc_id, size_t size, const char* file, INT4_8 line,
                                   INT4 level, void* pointer);
KS_HOST_API Herror HXFree(Hproc_handle proc_id, void* pointer);
KS_HOST_API Herror HXFreeMemCheck(Hproc_handle proc_id, void* pointer, const char* file,
                                  INT4_8 line);
// Set while the host traces memory: interfaces then use the checking forms. Read only.
KS_HOST_API extern HBOOL HTraceMemory;

// Call tracing and error processing.
KS_HOST_API HBOOL IOGetSpyProcCallSwitch(void);
KS_HOST_API void IOSpyProcCall(const char* text, INT4_8 line, const char* file);
KS_HOST_API Herror HProcessErr(const char* text, Herror status, INT4_8 line, const char* file);

// Error printing: a message is printed while HDoLowError is set.
KS_HOST_API extern HINT HDoLowError;
KS_HOST_API Herror IOPrintErrorMessage(const char* message);

// A new image of the given kind and size in *image.
KS_HOST_API Herror HNewImage(Hproc_handle proc_id, Himage* image, HINT kind, HIMGDIM width,
                             HIMGDIM height);

// Reads (GV_READ_INFO) a global variable into *target or writes (GV_WRITE_INFO) value into it.
KS_HOST_API Herror HAccessGlVar(Hproc_handle proc_id, HINT variable, HBYTE mode, void* target,
                                double value, char* text, Hkey key, INT4_8 index);

// The interface record's open defaults as a value list.
KS_HOST_API Herror HFgGetDefaults(Hproc_handle proc_id, FGClass* fg_class, Hcpar** values,
                                  HINT* num_values);

// The size of a CPU cache level.
KS_HOST_API INT4_8 HGVGet_CPUCache(HINT level);

}  // extern "C"

inline constexpr INT4 H_GLOBAL_ALLOC = -112;  // HXAllocMemCheck's level for permanent memory
inline constexpr INT4 H_LOCAL_ALLOC = -111;
inline constexpr HINT HGInitNewImage = 64;  // the global: whether new images are initialised
inline constexpr HBYTE GV_WRITE_INFO = 0;
inline constexpr HBYTE GV_READ_INFO = 1;
inline constexpr HINT HCPU_CACHE_LEVEL1_DATA = 1;
