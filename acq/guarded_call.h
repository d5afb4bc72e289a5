// Host calls that can fail, made the host's way: announced to its call tracing, and a failing
// status handed to its error processing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_services.h"

// The source path the host's tracing and error processing are told.
inline constexpr const char* kSourcePath = "hAcqKestrolane";

inline void AnnounceCall(const char* text, INT4_8 line) {
  if (IOGetSpyProcCallSwitch()) IOSpyProcCall(text, line, kSourcePath);
}

// What a guarded call that failed with status answers: the processed status, or its own status
// when the processing keeps it.
inline Herror ProcessFailedCall(const char* text, Herror status, INT4_8 line) {
  const Herror processed = HProcessErr(text, status, line, kSourcePath);
  return processed == H_MSG_OK ? status : processed;
}

// Makes a guarded call and returns from the caller with the processed status on failure.
#define KS_GUARDED(text, call)                                                        \
  do {                                                                                \
    AnnounceCall(text, __LINE__);                                                     \
    const Herror ks_status_ = (call);                                                 \
    if (ks_status_ != H_MSG_OK) return ProcessFailedCall(text, ks_status_, __LINE__); \
  } while (0)

// The host's allocation and release, in the checking form while the host traces memory.
inline Herror HostAlloc(Hproc_handle proc_id, size_t size, void** pointer, INT4_8 line) {
  return HTraceMemory ? HXAllocMemCheck(proc_id, size, kSourcePath, line, H_GLOBAL_ALLOC, pointer)
                      : HXAlloc(proc_id, size, pointer);
}
inline Herror HostFree(Hproc_handle proc_id, void* pointer, INT4_8 line) {
  return HTraceMemory ? HXFreeMemCheck(proc_id, pointer, kSourcePath, line)
                      : HXFree(proc_id, pointer);
}

inline constexpr const char* kGuardedAllocText =
    "HTraceMemory ? HXAllocMemCheck(proc_id,size,__FILE__,__LINE__,-112,&pointer) : "
    "HXAlloc(proc_id,size,&pointer)";
inline constexpr const char* kGuardedFreeText =
    "HTraceMemory ? HXFreeMemCheck(proc_id,pointer,__FILE__,__LINE__) : HXFree(proc_id,pointer)";

#define KS_GUARDED_ALLOC(proc_id, size, pointer) \
  KS_GUARDED(kGuardedAllocText,                  \
             HostAlloc(proc_id, size, reinterpret_cast<void**>(pointer), __LINE__))
#define KS_GUARDED_FREE(proc_id, pointer) \
  KS_GUARDED(kGuardedFreeText, HostFree(proc_id, pointer, __LINE__))
