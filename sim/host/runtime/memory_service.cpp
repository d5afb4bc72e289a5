// HXAlloc and HXFree with their checking forms: accounting, the leak report and fault injection;
// and the same accounting, in a ledger of its own, for what the C interface holds for a program
// (tuple arrays and texts, image objects), so that neither's figures move with the other's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/fault_point.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/program_objects.h"
#include "sim/host/runtime/runtime_internal.h"

// Nonzero asks for the leak report at process exit. The accounting below runs either way.
HBOOL HTraceMemory = 0;

namespace kshost {
namespace {

// Kept beside the allocation in a table, not in front of it, so the pointer handed out is the one
// malloc returned.
struct Block {
  size_t size;
  uint64_t sequence;  // allocation order, so the report lists blocks as they were made
  std::string file;   // empty for the plain form
  INT4_8 line;
};

struct MemoryState {
  std::mutex mutex;
  bool report_at_exit = false;
  std::unordered_map<void*, Block> blocks;
  int64_t bytes_outstanding = 0;
  int64_t allocations = 0;
  int64_t releases = 0;
  uint64_t next_sequence = 0;
  internal::FaultPoint allocation_fault;
  internal::FaultPoint release_fault;

  explicit MemoryState(bool report);
};

std::string ReportLocked(const MemoryState& state) {
  if (state.blocks.empty()) return {};
  std::vector<std::pair<void*, const Block*>> ordered;
  ordered.reserve(state.blocks.size());
  for (const auto& [pointer, block] : state.blocks) ordered.emplace_back(pointer, &block);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.second->sequence < b.second->sequence; });
  std::ostringstream out;
  out << state.blocks.size() << " memory block(s) outstanding, " << state.bytes_outstanding
      << " bytes:\n";
  for (const auto& [pointer, block] : ordered) {
    out << "  " << pointer << ": " << block->size << " bytes";
    if (block->file.empty()) {
      out << ", source unknown\n";
    } else if (block->line == 0) {
      out << ", allocated by " << block->file << "\n";
    } else {
      out << ", allocated at " << block->file << ":" << block->line << "\n";
    }
  }
  return out.str();
}

// Leaves the release count alone; ResetMemory sets the counters itself.
void FreeAllLocked(MemoryState& state) {
  for (auto& [pointer, block] : state.blocks) std::free(pointer);
  state.blocks.clear();
  state.bytes_outstanding = 0;
}

MemoryState& State();

// At process exit, with tracing on, whatever the interface never gave back is reported.
void ReportLeaksAtExit() {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  if (HTraceMemory && !state.blocks.empty()) std::fputs(ReportLocked(state).c_str(), stderr);
}

MemoryState::MemoryState(bool report) : report_at_exit(report) {
  if (report_at_exit) std::atexit(ReportLeaksAtExit);
}

MemoryState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static MemoryState& state = *new MemoryState(true);
  return state;
}

MemoryState& ProgramState() {
  static MemoryState& state = *new MemoryState(false);
  return state;
}

Herror Allocate(MemoryState& state, size_t size, const char* file, INT4_8 line, void** pointer) {
  if (pointer == nullptr) return kHostInvalidArgument;
  std::lock_guard lock(state.mutex);
  if (state.allocation_fault.Trip()) return kHostInjectedFault;
  // A zero-byte request still gets a block of its own, so that every pointer is distinct.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return kHostOutOfMemory;
  state.blocks.emplace(block, Block{size, state.next_sequence++, file != nullptr ? file : "",
                                    file != nullptr ? line : 0});
  state.bytes_outstanding += static_cast<int64_t>(size);
  ++state.allocations;
  *pointer = block;
  return H_MSG_OK;
}

// The size and the pointer are read through the iterator, so the erase must come after both.
void ReleaseLocked(MemoryState& state, std::unordered_map<void*, Block>::iterator found) {
  state.bytes_outstanding -= static_cast<int64_t>(found->second.size);
  std::free(found->first);
  state.blocks.erase(found);
  ++state.releases;
}

Herror Release(MemoryState& state, void* pointer) {
  std::lock_guard lock(state.mutex);
  if (state.release_fault.Trip()) return kHostInjectedFault;
  const auto found = state.blocks.find(pointer);
  if (found == state.blocks.end()) return kHostUnknownBlock;
  ReleaseLocked(state, found);
  return H_MSG_OK;
}

MemoryStats StatsOf(MemoryState& state) {
  std::lock_guard lock(state.mutex);
  return MemoryStats{static_cast<int64_t>(state.blocks.size()), state.bytes_outstanding,
                     state.allocations, state.releases};
}

std::string ReportOf(MemoryState& state) {
  std::lock_guard lock(state.mutex);
  return ReportLocked(state);
}

}  // namespace

MemoryStats GetMemoryStats() {
  return StatsOf(State());
}

std::string LeakReport() {
  return ReportOf(State());
}

Herror ProgramAllocate(size_t size, const char* file, int64_t line, void** block) {
  return Allocate(ProgramState(), size, file, line, block);
}

Herror ProgramRelease(void* block) {
  MemoryState& state = ProgramState();
  std::lock_guard lock(state.mutex);
  const auto found = state.blocks.find(block);
  if (found == state.blocks.end()) return kHostUnknownBlock;
  ReleaseLocked(state, found);
  return H_MSG_OK;
}

MemoryStats GetProgramMemoryStats() {
  return StatsOf(ProgramState());
}

std::string ProgramLeakReport() {
  return ReportOf(ProgramState());
}

void FailNthProgramAllocation(int n) {
  MemoryState& state = ProgramState();
  std::lock_guard lock(state.mutex);
  state.allocation_fault.Arm(n);
}

void SetTraceMemory(bool on) {
  HTraceMemory = on ? 1 : 0;
}

// Allocate consults this point before calling malloc, so the call that fails uses no memory.
void FailNthAllocation(int n) {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  state.allocation_fault.Arm(n);
}

void FailNthRelease(int n) {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  state.release_fault.Arm(n);
}

namespace internal {

void ResetMemory() {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  FreeAllLocked(state);
  state.allocations = 0;
  state.releases = 0;
  state.next_sequence = 0;
  state.allocation_fault.Arm(0);
  state.release_fault.Arm(0);
  HTraceMemory = 0;
  // The program's tuples and objects stay its own: only their fault point starts again.
  MemoryState& program = ProgramState();
  std::lock_guard program_lock(program.mutex);
  program.allocation_fault.Arm(0);
}

// Unlike Release, this does not consult the release fault, so the host taking back a list cannot
// use up a failure armed for the interface. It still counts as a release.
bool TakeBackBlock(void* pointer) {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.blocks.find(pointer);
  if (found == state.blocks.end()) return false;
  ReleaseLocked(state, found);
  return true;
}

// Finds a block by its starting address only; a pointer into its middle gives no size. An empty
// answer means no such block, while 0 is a live zero-byte block.
std::optional<size_t> LiveBlockSize(void* pointer) {
  MemoryState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.blocks.find(pointer);
  if (found == state.blocks.end()) return std::nullopt;
  return found->second.size;
}

}  // namespace internal
}  // namespace kshost

Herror HXAlloc(Hproc_handle /*proc_id*/, size_t size, void* pointer) {
  return kshost::Allocate(kshost::State(), size, nullptr, 0, static_cast<void**>(pointer));
}

Herror HXAllocMemCheck(Hproc_handle /*proc_id*/, size_t size, const char* file, INT4_8 line,
                       INT4 /*level*/, void* pointer) {
  return kshost::Allocate(kshost::State(), size, file, line, static_cast<void**>(pointer));
}

Herror HXFree(Hproc_handle /*proc_id*/, void* pointer) {
  return kshost::Release(kshost::State(), pointer);
}

Herror HXFreeMemCheck(Hproc_handle /*proc_id*/, void* pointer, const char* /*file*/,
                      INT4_8 /*line*/) {
  return kshost::Release(kshost::State(), pointer);
}
