// The acquisition handles of the C interface: an open instance behind each number, and the
// interfaces by name, loaded once for the process.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "sim/host/runtime/program_objects.h"

namespace kshost {
namespace {

struct HandleEntry {
  std::mutex mutex;  // one operation on the handle at a time
  std::unique_ptr<Instance> instance;
  bool closed = false;
};

struct HandleTable {
  std::mutex mutex;
  std::map<int64_t, std::shared_ptr<HandleEntry>> open;
  int64_t next = 1;
  // Opens take their turn, as the host makes an open-request and its open one at a time;
  // loading an interface happens under the same lock.
  std::mutex interfaces_mutex;
  InterfaceSet interfaces;
};

HandleTable& Table() {
  // Never destroyed: a program's handles outlive the static objects of other libraries.
  static HandleTable& table = *new HandleTable;
  return table;
}

// The entry of an open handle, or the failure that says why there is none.
Result Find(int64_t handle, const char* operation, std::shared_ptr<HandleEntry>* entry) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto found = table.open.find(handle);
  if (found != table.open.end()) {
    *entry = found->second;
    return {};
  }
  const bool was_handed_out = handle > 0 && handle < table.next;
  return Failure(was_handed_out ? kHostInstanceClosed : kHostUnknownHandle, operation);
}

thread_local std::string t_last_failure;

}  // namespace

Result ProgramInterface(const std::string& name, Interface** iface) {
  HandleTable& table = Table();
  std::lock_guard lock(table.interfaces_mutex);
  return table.interfaces.Get(name, iface);
}

Result OpenHandle(const OpenArguments& arguments, int64_t* handle) {
  if (handle == nullptr) return Failure(kHostInvalidArgument, "open");
  HandleTable& table = Table();
  auto entry = std::make_shared<HandleEntry>();
  {
    std::lock_guard lock(table.interfaces_mutex);
    if (Result result = table.interfaces.Open(arguments, &entry->instance); !result.ok()) {
      return result;
    }
  }
  std::lock_guard lock(table.mutex);
  *handle = table.next++;
  table.open.emplace(*handle, std::move(entry));
  return {};
}

Result CloseHandle(int64_t handle) {
  std::shared_ptr<HandleEntry> entry;
  if (Result result = Find(handle, "close", &entry); !result.ok()) return result;
  std::lock_guard entry_lock(entry->mutex);
  if (entry->closed) return Failure(kHostInstanceClosed, "close");
  if (Result result = entry->instance->Close(); !result.ok()) return result;
  entry->closed = true;
  entry->instance.reset();
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.open.erase(handle);
  return {};
}

Result OnHandle(int64_t handle, const std::function<Result(Instance&)>& work) {
  std::shared_ptr<HandleEntry> entry;
  if (Result result = Find(handle, "operator", &entry); !result.ok()) return result;
  std::lock_guard entry_lock(entry->mutex);
  // Closed by another thread while this one waited.
  if (entry->closed) return Failure(kHostInstanceClosed, "operator");
  return work(*entry->instance);
}

void RememberOperatorFailure(const std::string& message) {
  t_last_failure = message;
}

std::string LastOperatorFailure() {
  return t_last_failure;
}

}  // namespace kshost
