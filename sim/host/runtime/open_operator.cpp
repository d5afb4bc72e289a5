// Open: the interface's open-request hands out the cell, the runtime fills the instance record,
// the interface opens it; a refused open leaves neither the cell nor the record behind.
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "sim/host/runtime/open_arguments.h"
#include "sim/host/runtime/operators.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {

Result Open(Interface& iface, const OpenArguments& arguments, std::unique_ptr<Instance>* opened) {
  if (opened == nullptr) return Failure(kHostInvalidArgument, "open");
  FGClass& record = iface.record();
  if (record.OpenRequest == nullptr || record.Open == nullptr) {
    return Failure(kHostMissingOperation, "open");
  }
  // What the interface must write at its open-request and open starts as the unwritten pattern.
  auto instance_record = std::make_unique_for_overwrite<FGInstance>();
  std::memset(instance_record.get(), kUnwrittenByte, sizeof(FGInstance));
  instance_record->fgclass = &record;
  instance_record->generic = nullptr;
  instance_record->num_generic = 0;
  instance_record->image = nullptr;
  instance_record->halcon_malloc = 0;
  instance_record->clear_proc = nullptr;
  std::vector<Value> generic;
  if (Result result =
          internal::ResolveOpenArguments(record, arguments, instance_record.get(), &generic);
      !result.ok()) {
    return result;
  }

  std::unique_ptr<Instance> instance(new Instance(iface, std::move(instance_record)));
  FGInstance* fginst = &instance->record();
  FGInstance** cell = record.OpenRequest(iface.proc_id(), fginst);
  if (cell == nullptr) return Failure(kHostNoFreeInstance, "open");
  {
    std::lock_guard lock(internal::InstanceBookkeepingMutex());
    *cell = fginst;
  }
  instance->cell_ = cell;
  instance->generic_.Assign(generic);
  fginst->generic = instance->generic_.data();
  fginst->num_generic = instance->generic_.size();

  const Herror status = record.Open(iface.proc_id(), fginst);
  if (status != H_MSG_OK) {
    instance->Forget();
    return Failure(status, "open");
  }
  // Counted atomically, so that the count can be read while other threads close.
  std::atomic_ref(record.instances_num).fetch_add(1);
  instance->open_ = true;
  *opened = std::move(instance);
  return {};
}

InterfaceSet::InterfaceSet(std::string directory) : directory_(std::move(directory)) {}

InterfaceSet::~InterfaceSet() = default;

Result InterfaceSet::Get(const std::string& name, Interface** iface) {
  if (iface == nullptr) return Failure(kHostInvalidArgument, "load interface");
  auto found = loaded_.find(name);
  if (found == loaded_.end()) {
    std::unique_ptr<Interface> loaded;
    if (Result result = LoadInterface(name, &loaded, directory_); !result.ok()) return result;
    found = loaded_.emplace(name, std::move(loaded)).first;
  }
  *iface = found->second.get();
  return {};
}

Result InterfaceSet::Open(const OpenArguments& arguments, std::unique_ptr<Instance>* opened) {
  Interface* iface = nullptr;
  if (Result result = Get(arguments.name, &iface); !result.ok()) return result;
  return kshost::Open(*iface, arguments, opened);
}

}  // namespace kshost
