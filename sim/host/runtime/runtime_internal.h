// What the runtime's parts tell each other: the reset of each service's state, and the memory
// service's view for the operator layer, which takes back value lists the interface handed over.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>

namespace kshost::internal {

void ResetMemory();
void ResetErrorServices();
void ResetTracing();
void ResetImages();
void ResetGlobals();
void ResetOpenDefaults();
void ResetCpuCache();

// Guards the cells of open instances in an interface record: instances are closed in threads of
// their own, as the host lets them be, and a slot just closed may be an open's again at once.
// (Their count is kept with atomic operations.)
std::mutex& InstanceBookkeepingMutex();

// Releases a block the interface allocated and handed to the host, as the host does once it has
// read it: no fault injection, counted as a release. False when the pointer is no live block.
bool TakeBackBlock(void* pointer);
// The size of a live block, so that a count the interface reports can be checked against it.
std::optional<size_t> LiveBlockSize(void* pointer);

}  // namespace kshost::internal
