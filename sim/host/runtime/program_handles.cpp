// The acquisition handles of the C interface: an open instance behind each number, and the
// interfaces by name, loaded once for the process and let go of when it exits.
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system_conventions.h"
#include "sim/host/runtime/program_objects.h"

namespace kshost {
namespace {

struct HandleEntry {
  // Grabs take turns: the images of the last grab belong to the handle.
  std::mutex grab_mutex;
  // A close waits for the parameter calls inside (shared), so that none reaches the interface
  // through a closed record, but not for a grab: a grab inside is the interface's close to end.
  std::shared_mutex close_gate;
  std::atomic<bool> closed = false;
  // Every operator inside holds the entry, so the record and the images stay until it leaves.
  std::unique_ptr<Instance> instance;
};

struct HandleTable {
  std::mutex mutex;
  std::map<int64_t, std::shared_ptr<HandleEntry>> open;
  int64_t next = 1;
  int64_t operators_inside = 0;  // opens, operators and queries running now
  bool exiting = false;          // the process is ending: nothing enters any more
  // Opens take their turn, as the host makes an open-request and its open one at a time;
  // loading an interface happens under the same lock.
  std::mutex interfaces_mutex;
  std::unique_ptr<InterfaceSet> interfaces = std::make_unique<InterfaceSet>();
  bool release_registered = false;
};

HandleTable& Table() {
  // Never destroyed: a program's handles outlive the static objects of other libraries.
  static HandleTable& table = *new HandleTable;
  return table;
}

// An operator's stay inside the table; refused once the process has begun to exit.
class Inside {
 public:
  Inside() {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    entered_ = !table.exiting;
    if (entered_) ++table.operators_inside;
  }
  ~Inside() {
    if (!entered_) return;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    --table.operators_inside;
  }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

Result Exiting(const char* operation) {
  return Result{kHostInterfaceNotLoadable,
                std::string(operation) + ": the process is exiting, its interfaces are let go"};
}

// At exit, before the libraries' own destructors and the leak check: the handles still open
// are closed, then the interfaces unloaded (and with them their camera libraries). A program
// that exits while another of its threads is inside an operator keeps everything loaded, as
// that thread still runs the interface's code.
void ReleaseAtExit() {
  HandleTable& table = Table();
  std::map<int64_t, std::shared_ptr<HandleEntry>> open;
  {
    std::lock_guard lock(table.mutex);
    if (table.exiting) return;
    table.exiting = true;
    if (table.operators_inside > 0) return;
    open.swap(table.open);
  }
  for (auto& [number, entry] : open) {
    entry->instance->Close();
    entry->instance.reset();  // a close the interface refused: the host lets go all the same
  }
  open.clear();
  std::unique_ptr<InterfaceSet> released;
  {
    std::lock_guard lock(table.interfaces_mutex);
    released = std::move(table.interfaces);
  }
}

// Called with interfaces_mutex held, once an interface is loaded: handlers registered later run
// earlier, so this one runs before the destructors the interface's load registered.
// On Windows a library's exit handlers run when the system detaches it at process end, after the
// interfaces it loaded later have been detached: nothing of theirs may be called then.
void RegisterReleaseAtExit(HandleTable& table) {
  if (table.release_registered || platform::kSystem == platform::System::kWindows) return;
  table.release_registered = std::atexit(ReleaseAtExit) == 0;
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

// Each thread's last failure text, kept in a table rather than in thread-local storage: the
// runtime is loaded at run time by the programs, and the leak checker misreads the dynamic
// thread-local block of such a library at exit (it died scanning the main thread's block).
struct FailureTexts {
  std::mutex mutex;
  std::map<std::thread::id, std::string> by_thread;
};

FailureTexts& Failures() {
  static FailureTexts& texts = *new FailureTexts;  // used by threads until the process ends
  return texts;
}

}  // namespace

Result OnInterface(const std::string& name, const std::function<Result(Interface&)>& work) {
  const Inside inside;
  if (!inside.entered()) return Exiting("load interface");
  HandleTable& table = Table();
  Interface* iface = nullptr;
  {
    std::lock_guard lock(table.interfaces_mutex);
    if (Result result = table.interfaces->Get(name, &iface); !result.ok()) return result;
    RegisterReleaseAtExit(table);
  }
  return work(*iface);
}

Result OpenHandle(const OpenArguments& arguments, int64_t* handle) {
  if (handle == nullptr) return Failure(kHostInvalidArgument, "open");
  const Inside inside;
  if (!inside.entered()) return Exiting("open");
  HandleTable& table = Table();
  auto entry = std::make_shared<HandleEntry>();
  {
    std::lock_guard lock(table.interfaces_mutex);
    if (Result result = table.interfaces->Open(arguments, &entry->instance); !result.ok()) {
      return result;
    }
    RegisterReleaseAtExit(table);
  }
  std::lock_guard lock(table.mutex);
  *handle = table.next++;
  table.open.emplace(*handle, std::move(entry));
  return {};
}

Result CloseHandle(int64_t handle) {
  const Inside inside;
  if (!inside.entered()) return Failure(kHostInstanceClosed, "close");
  std::shared_ptr<HandleEntry> entry;
  if (Result result = Find(handle, "close", &entry); !result.ok()) return result;
  std::lock_guard close_lock(entry->close_gate);
  if (entry->closed) return Failure(kHostInstanceClosed, "close");
  // The record and the last images stay until a grab still inside has left with the entry.
  if (Result result = entry->instance->CloseInterface(); !result.ok()) return result;
  entry->closed = true;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.open.erase(handle);
  return {};
}

Result OnHandle(int64_t handle, HandleUse use, const std::function<Result(Instance&)>& work) {
  const Inside inside;
  if (!inside.entered()) return Failure(kHostInstanceClosed, "operator");
  std::shared_ptr<HandleEntry> entry;
  if (Result result = Find(handle, "operator", &entry); !result.ok()) return result;
  std::unique_lock<std::mutex> grab_lock;
  std::shared_lock<std::shared_mutex> parameter_lock;
  if (use == HandleUse::kGrab) {
    grab_lock = std::unique_lock(entry->grab_mutex);
  } else {
    parameter_lock = std::shared_lock(entry->close_gate);
  }
  // Closed by another thread while this one waited.
  if (entry->closed) return Failure(kHostInstanceClosed, "operator");
  return work(*entry->instance);
}

void RememberOperatorFailure(const std::string& message) {
  FailureTexts& texts = Failures();
  std::lock_guard lock(texts.mutex);
  texts.by_thread[std::this_thread::get_id()] = message;
}

std::string LastOperatorFailure() {
  FailureTexts& texts = Failures();
  std::lock_guard lock(texts.mutex);
  const auto found = texts.by_thread.find(std::this_thread::get_id());
  return found == texts.by_thread.end() ? std::string() : found->second;
}

}  // namespace kshost
