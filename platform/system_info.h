// What the machine offers this process: the processors it may run on and the memory it has.
#pragma once

#include <cstdint>

namespace platform {

// The processors this process may run on: on POSIX those of its affinity mask (taskset narrows
// them), 1 when the system does not say; on Windows all the machine has, 0 when unknown.
int UsableProcessors();
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t PhysicalMemoryBytes();

}  // namespace platform
