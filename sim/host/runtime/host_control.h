// Control of the host runtime's services, for tests, tools and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"

#if defined(_WIN32)
#if defined(KS_HOST_BUILDING)
#define KS_HOST_CPP_API __declspec(dllexport)
#else
#define KS_HOST_CPP_API __declspec(dllimport)
#endif
#else
#define KS_HOST_CPP_API __attribute__((visibility("default")))
#endif

namespace kshost {

// Status the runtime's own services answer when a fault is injected or memory runs out.
inline constexpr Herror kHostOutOfMemory = 6;
inline constexpr Herror kHostUnknownBlock = 7;  // a release of memory the runtime did not hand out
inline constexpr Herror kHostInvalidArgument =
    8;  // a null output, an unknown kind, variable or mode
inline constexpr Herror kHostInjectedFault = 9;

// The byte the runtime fills every record member with that the interface must write, before the
// interface sees the record (the interface record before FGInit, an instance record before its
// open-request, a 2-byte image's significant bits before a grab), so that a member the interface
// forgets shows.
inline constexpr unsigned char kUnwrittenByte = 0xA5;
inline constexpr int8_t kUnwrittenBits = static_cast<int8_t>(kUnwrittenByte);

// Everything back to its start: accounting, logs, faults, answers, globals.
KS_HOST_CPP_API void ResetServices();

// Memory accounting over HXAlloc/HXAllocMemCheck and HXFree/HXFreeMemCheck.
struct MemoryStats {
  int64_t blocks_outstanding;
  int64_t bytes_outstanding;
  int64_t allocations;
  int64_t releases;
};
KS_HOST_CPP_API MemoryStats GetMemoryStats();
// The blocks still outstanding, one line each (size, and source and line where known).
KS_HOST_CPP_API std::string LeakReport();
KS_HOST_CPP_API void SetTraceMemory(bool on);  // sets HTraceMemory

// Fault injection: the n-th call from now (1 = the next) answers a failure, once; 0 disarms.
// Fired() tells whether the armed fault has been met, for sweeps over failure points 1, 2, 3, ...
KS_HOST_CPP_API void FailNthAllocation(int n);
KS_HOST_CPP_API void FailNthRelease(int n);
KS_HOST_CPP_API void FailNthNewImage(int n);
KS_HOST_CPP_API void FailNthGlobalAccess(int n);
KS_HOST_CPP_API bool InjectedFaultFired();

// Call tracing (IOGetSpyProcCallSwitch / IOSpyProcCall).
struct TraceRecord {
  std::string text;
  INT4_8 line;
  std::string file;
};
KS_HOST_CPP_API void SetSpyProcCall(bool on);
KS_HOST_CPP_API std::vector<TraceRecord> TraceLog();
KS_HOST_CPP_API void ClearTraceLog();
// Print each traced call on standard error as it happens (the CLI's --trace).
KS_HOST_CPP_API void SetTracePrint(bool on);

// Error processing (HProcessErr): what it was asked, and what it answers (2 by default).
struct ProcessedError {
  std::string text;
  Herror status;
  INT4_8 line;
  std::string file;
};
KS_HOST_CPP_API std::vector<ProcessedError> ProcessedErrors();
// How many errors were processed since the last reset or take, and forgets them: long runs
// (the soak) keep the record from growing.
KS_HOST_CPP_API int64_t TakeProcessedErrorCount();
KS_HOST_CPP_API void SetProcessErrAnswer(Herror answer);

// Error printing (HDoLowError / IOPrintErrorMessage).
KS_HOST_CPP_API void SetDoLowError(int32_t on);
KS_HOST_CPP_API std::vector<std::string> PrintedErrors();

// Global variables (HAccessGlVar).
KS_HOST_CPP_API int32_t GetGlobal(int32_t variable);
KS_HOST_CPP_API void SetGlobal(int32_t variable, int32_t value);

// HGVGet_CPUCache: the machine's first-level data cache in KiB, unless a test sets an answer.
KS_HOST_CPP_API void SetCpuCacheAnswer(INT4_8 answer);
KS_HOST_CPP_API void ClearCpuCacheAnswer();

// Images created by HNewImage and not yet handed back.
KS_HOST_CPP_API int64_t ImagesCreated();
// Hands an image's pixels back to the pool, where the next HNewImage that fits takes them again.
// Answers kHostUnknownBlock for pixels that are not an outstanding image.
KS_HOST_CPP_API Herror ReleaseImage(void* pixels);
// Hands every outstanding image back.
KS_HOST_CPP_API void ReleaseImages();
// Released buffers waiting in the pool for the next HNewImage.
KS_HOST_CPP_API int64_t PooledImageBuffers();

}  // namespace kshost
