/* What only the stand-in host gives beside its C interface: the memory accounting, the trace
 * log, fault points, and copies of the records behind an interface name, a handle and an
 * image. Exported by the stand-in's host library of each edition (libhalcon.so /
 * libhalconxl.so, halcon.dll / halconxl.dll) with C linkage; a real host has none of them, so
 * a program looks each up by name and does without it when it is absent. */
#ifndef KS_STAND_IN_EXTRAS_H
#define KS_STAND_IN_EXTRAS_H

#include "sim/host/c_interface/acquisition_c_api.h"

#ifdef __cplusplus
#include "host/acquisition_records.h"
#else
typedef struct FGClass FGClass;
typedef struct FGInstance FGInstance;
#endif

#if defined(_WIN32)
#if defined(KS_HOST_BUILDING)
#define KS_EXTRA_API __declspec(dllexport)
#else
#define KS_EXTRA_API __declspec(dllimport)
#endif
#else
#define KS_EXTRA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KsHostMemoryFigures {
  int64_t blocks_outstanding;
  int64_t bytes_outstanding;
  int64_t allocations;
  int64_t releases;
} KsHostMemoryFigures;

/* What the interface holds through the host's allocator. */
KS_EXTRA_API void kshost_interface_memory(KsHostMemoryFigures* figures);
/* What the C interface holds for the program: tuple arrays and texts, image objects. */
KS_EXTRA_API void kshost_program_memory(KsHostMemoryFigures* figures);
/* The leak report of the interface's memory (which = 0) or the program's (which = 1), one line
 * per outstanding block, into buffer (cut to size, always ended); answers the full length. */
KS_EXTRA_API size_t kshost_leak_report(int which, char* buffer, size_t size);

/* Call tracing: the host's switch, and printing each traced call on standard error. */
KS_EXTRA_API void kshost_set_spy_proc_call(int on);
KS_EXTRA_API void kshost_set_trace_print(int on);
/* The traced calls, one line each: "FILE:LINE TEXT\n"; answers the full length. */
KS_EXTRA_API size_t kshost_trace_log(char* buffer, size_t size);
KS_EXTRA_API void kshost_clear_trace_log(void);

/* Fault points: "allocation", "release", "new_image", "global_access" (the interface's services)
 * and "program_allocation" (the C interface's). The n-th call from now fails, once; 0 disarms.
 * Answers 0, or -1 for a point not known. */
KS_EXTRA_API int kshost_fail_nth(const char* point, int n);
KS_EXTRA_API int kshost_fault_fired(void);
/* The services back to their start; the program's tuples, objects and handles stay valid. */
KS_EXTRA_API void kshost_reset_services(void);

/* A copy of the record FGInit filled for an interface name (or path), loading it as
 * T_info_framegrabber does, and the module file's path (cut to path_size). */
KS_EXTRA_API Herror kshost_interface_record(const char* name, FGClass* copy, char* path,
                                            size_t path_size);
/* A copy of the instance record behind an open acquisition handle. */
KS_EXTRA_API Herror kshost_instance_record(Htuple acq_handle, FGInstance* copy);
/* The significant bits of an image object's first channel; -1 for no image object. */
KS_EXTRA_API int kshost_image_bits(Hobject image);
/* The detailed text of this thread's last failing operator of the C interface ("" when none);
 * answers the full length. */
KS_EXTRA_API size_t kshost_last_error_message(char* buffer, size_t size);
/* The host's names of the information queries: the index-th and its number, NULL past the end. */
KS_EXTRA_API const char* kshost_info_query_name(int index, int* query);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif /* KS_STAND_IN_EXTRAS_H */
