// Which row kernels this machine runs: asked of the processor once, at first use.
#include "acq/frame_copy/kernels.h"
#include "acq/frame_copy/x86.h"

namespace frame_copy_kernels {

#if defined(__x86_64__)
namespace {

struct Machine {
  const KernelSet* sets[2];
  size_t count;
};

Machine DetectMachine() {
  __builtin_cpu_init();
  Machine machine{{nullptr, nullptr}, 0};
  if (__builtin_cpu_supports("ssse3"))
    machine.sets[machine.count++] = &frame_copy_x86::kSsse3Kernels;
  if (__builtin_cpu_supports("avx2")) machine.sets[machine.count++] = &frame_copy_x86::kAvx2Kernels;
  return machine;
}

const Machine& ThisMachine() {
  static const Machine machine = DetectMachine();
  return machine;
}

}  // namespace

std::span<const KernelSet* const> AvailableKernelSets() {
  const Machine& machine = ThisMachine();
  return {machine.sets, machine.count};
}

const KernelSet* BestKernelSet() {
  const Machine& machine = ThisMachine();
  return machine.count == 0 ? nullptr : machine.sets[machine.count - 1];
}

#else  // no vector kernels for this target: the plain routines serve

std::span<const KernelSet* const> AvailableKernelSets() {
  return {};
}

const KernelSet* BestKernelSet() {
  return nullptr;
}

#endif

}  // namespace frame_copy_kernels
