// The operations on an open instance: grabs, parameters and close.
#include <atomic>
#include <mutex>
#include <utility>

#include "sim/host/runtime/operators.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

constexpr int32_t kGrabImages = 8;  // room the host gives a grab: up to 8 channel images
constexpr int32_t kGetCells = 64;   // room for a get answer, well beyond the largest list

// Tells used slots from unused ones by a null pixel pointer, so the array must be zeroed before
// the interface sees it.
void ReleaseImageArray(const Himage* images, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (images[i].pixel.b != nullptr) kshost::ReleaseImage(images[i].pixel.b);
  }
}

}  // namespace

// A function-local static, constructed on the first call, whatever the order in which source files
// are initialised.
std::mutex& internal::InstanceBookkeepingMutex() {
  static std::mutex mutex;
  return mutex;
}

Instance::Instance(Interface& owner, std::unique_ptr<FGInstance> record)
    : owner_(owner), record_(std::move(record)) {}

Instance::~Instance() {
  if (open_) {
    Close();
    // The interface refused to close: the host still lets go of the instance.
    if (open_) Uncount();
  }
  ReleaseImages();
  Forget();
}

// A closed instance is reported before a missing operation. Every call into the interface passes
// here first, because after Close record_ is null.
Result Instance::CheckOpen(const char* operation, bool has_slot) const {
  if (!open_) return Failure(kHostInstanceClosed, operation);
  if (!has_slot) return Failure(kHostMissingOperation, operation);
  return {};
}

// The lists handed to callers point at these same pixels, so they hold good only until the next
// Grab, GrabAsync or Close.
void Instance::ReleaseImages() {
  for (const Image& image : images_) kshost::ReleaseImage(image.pixels);
  images_.clear();
}

// Must run once per open, or the interface's count drifts; clearing open_ is what keeps the
// destructor from counting down again.
void Instance::Uncount() {
  std::atomic_ref(owner_.record().instances_num).fetch_sub(1);
  open_ = false;
}

void Instance::Forget() {
  {
    // Once the interface has closed, its slot may already be another open's.
    std::lock_guard lock(internal::InstanceBookkeepingMutex());
    // The slot is cleared before the record is freed below, so it does not point at a freed
    // record. A slot that now holds another instance's record is left alone.
    if (cell_ != nullptr && *cell_ == record_.get()) *cell_ = nullptr;
  }
  cell_ = nullptr;
  record_.reset();
  generic_.Assign({});
}

// Keeps the images a grab reports; whatever else the interface created goes back to the pool.
Result Instance::CollectImages(const char* operation, Herror status, Himage* images, int32_t count,
                               std::vector<Image>* out) {
  // After a failure the reported count is not relied on: all 8 slots are searched for images.
  if (status != H_MSG_OK) {
    ReleaseImageArray(images, kGrabImages);
    return Failure(status, operation);
  }
  // Checked before count is used as an index; 9 would read past the array.
  if (count < 0 || count > kGrabImages) {
    ReleaseImageArray(images, kGrabImages);
    return Failure(kHostBadInterfaceAnswer, operation);
  }
  // All reported slots are checked before any is kept. Keeping them in the same loop would leave
  // images in images_ that ReleaseImageArray had already given back.
  for (int32_t i = 0; i < count; ++i) {
    if (images[i].pixel.b == nullptr) {
      ReleaseImageArray(images, kGrabImages);
      return Failure(kHostBadInterfaceAnswer, operation);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const Himage& image = images[i];
    // A byte image has no count of significant bits: all 8 are.
    const int32_t bits = image.kind == UINT2_IMAGE ? image.pixel.u.num_bits : 8;
    images_.push_back(Image{image.kind, image.width, image.height, bits, image.pixel.b});
  }
  // With a count of 3, slots 3 to 7 are searched.
  ReleaseImageArray(images + count, kGrabImages - count);
  if (out != nullptr) *out = images_;
  return {};
}

// The previous images go before the interface is called, so a failed grab leaves the instance with
// none and the caller's list unchanged.
Result Instance::Grab(std::vector<Image>* images) {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("grab", record.Grab != nullptr); !result.ok()) return result;
  ReleaseImages();
  Himage frames[kGrabImages] = {};
  int32_t count = 0;
  const Herror status = record.Grab(owner_.proc_id(), record_.get(), frames, &count);
  return CollectImages("grab", status, frames, count, images);
}

// Keeps the images of the previous grab; they are released when GrabAsync collects the next ones.
Result Instance::GrabStart(double max_delay) {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("grab start", record.GrabStartAsync != nullptr); !result.ok()) {
    return result;
  }
  const Herror status = record.GrabStartAsync(owner_.proc_id(), record_.get(), max_delay);
  return status == H_MSG_OK ? Result{} : Failure(status, "grab start");
}

// Works as Grab does, with the delay passed on. Whether a GrabStart came before is left for the
// interface to judge.
Result Instance::GrabAsync(double max_delay, std::vector<Image>* images) {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("asynchronous grab", record.GrabAsync != nullptr); !result.ok()) {
    return result;
  }
  ReleaseImages();
  Himage frames[kGrabImages] = {};
  int32_t count = 0;
  const Herror status =
      record.GrabAsync(owner_.proc_id(), record_.get(), max_delay, frames, &count);
  return CollectImages("asynchronous grab", status, frames, count, images);
}

Result Instance::SetParam(const std::string& name, const Value& value) {
  return SetParam(name, std::vector<Value>{value});
}

Result Instance::SetParam(const std::string& name, const std::vector<Value>& values) {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("set", record.SetParam != nullptr); !result.ok()) return result;
  if (values.empty()) return Result{kHostInvalidArgument, "set " + name + ": no value given"};
  internal::CellList cells(values);
  std::string param = name;  // the host hands the name over in a buffer of its own
  const Herror status =
      record.SetParam(owner_.proc_id(), record_.get(), param.data(), cells.data(), cells.size());
  return status == H_MSG_OK ? Result{} : Failure(status, "set " + name);
}

// The caller's list is replaced only after every cell has been read, so any failure leaves it as
// it was.
Result Instance::GetParam(const std::string& name, std::vector<Value>* values) {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("get", record.GetParam != nullptr); !result.ok()) return result;
  if (values == nullptr) return Failure(kHostInvalidArgument, "get " + name);
  Hcpar cells[kGetCells] = {};
  int32_t count = 0;
  std::string param = name;
  const Herror status =
      record.GetParam(owner_.proc_id(), record_.get(), param.data(), cells, &count);
  if (status != H_MSG_OK) return Failure(status, "get " + name);
  if (count < 0 || count > kGetCells) return Failure(kHostBadInterfaceAnswer, "get " + name);
  std::vector<Value> answer(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (!internal::ReadCell(cells[i], &answer[i])) {
      return Failure(kHostBadInterfaceAnswer, "get " + name);
    }
  }
  *values = std::move(answer);
  return {};
}

Result Instance::Close() {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("close", record.Close != nullptr); !result.ok()) return result;
  ReleaseImages();
  if (Result result = CloseInterface(); !result.ok()) return result;
  Forget();
  return {};
}

Result Instance::CloseInterface() {
  FGClass& record = owner_.record();
  if (Result result = CheckOpen("close", record.Close != nullptr); !result.ok()) return result;
  const Herror status = record.Close(owner_.proc_id(), record_.get());
  if (status != H_MSG_OK) return Failure(status, "close");
  Uncount();
  return {};
}

}  // namespace kshost
