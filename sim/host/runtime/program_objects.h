// What the host keeps for a program that drives interfaces through its C interface: the memory
// of the program's tuples and objects (a ledger of its own beside the interface's), its
// acquisition handles and its image objects. Safe to use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/host_status.h"
#include "sim/host/runtime/operators.h"

namespace kshost {

// Memory held for the program. `file` and `line` label the block in the leak report (line 0:
// `file` names the operator). ProgramAllocate answers kHostInjectedFault when the armed fault
// fires, ProgramRelease kHostUnknownBlock for a block it did not hand out.
KS_HOST_CPP_API Herror ProgramAllocate(size_t size, const char* file, int64_t line, void** block);
KS_HOST_CPP_API Herror ProgramRelease(void* block);
KS_HOST_CPP_API MemoryStats GetProgramMemoryStats();
KS_HOST_CPP_API std::string ProgramLeakReport();
KS_HOST_CPP_API void FailNthProgramAllocation(int n);

// Acquisition handles: numbers from 1 up, never used twice in a process. Grabs on one handle
// take turns; parameter calls and a close run beside a grab on the same handle (the interface
// takes them from any thread); different handles run side by side. What an operator works on
// stays valid until it returns, even when a close on another thread has finished meanwhile.
// Once the process exits, handles still open are closed and the interfaces unloaded.
KS_HOST_CPP_API Result OpenHandle(const OpenArguments& arguments, int64_t* handle);
// kHostInstanceClosed for a handle closed before, kHostUnknownHandle for one never handed out.
// A close the interface refuses leaves the handle open.
KS_HOST_CPP_API Result CloseHandle(int64_t handle);
enum class HandleUse {
  kGrab,       // a grab or grab start: one at a time on the handle
  kParameter,  // set, get or a look at the record: beside a grab
};
KS_HOST_CPP_API Result OnHandle(int64_t handle, HandleUse use,
                                const std::function<Result(Instance&)>& work);
// Runs work on the interface of that name (or path), loaded on first use and kept until the
// process exits.
KS_HOST_CPP_API Result OnInterface(const std::string& name,
                                   const std::function<Result(Interface&)>& work);

// Image objects. The pixels are copies held in the program's memory until ClearObject.
inline constexpr int32_t kMaxObjectChannels = 8;
struct ObjectChannel {
  int32_t kind;  // BYTE_IMAGE or UINT2_IMAGE
  int32_t width;
  int32_t height;
  int32_t num_bits;
  void* pixels;
};
// One object of the images' channels (none: an empty object); kHostOutOfMemory or the injected
// fault leaves nothing behind.
KS_HOST_CPP_API Result NewImageObject(const std::vector<Image>& channels, const char* operation,
                                      Hkey* key);
KS_HOST_CPP_API Result ClearObject(Hkey key);
// The object's channels; kHostUnknownObject for a key not handed out (or already cleared).
KS_HOST_CPP_API Result ObjectChannels(Hkey key, std::vector<ObjectChannel>* channels);
KS_HOST_CPP_API int64_t ObjectsOutstanding();

// The detailed text of this thread's last failing C-interface operator.
KS_HOST_CPP_API void RememberOperatorFailure(const std::string& message);
KS_HOST_CPP_API std::string LastOperatorFailure();

}  // namespace kshost
