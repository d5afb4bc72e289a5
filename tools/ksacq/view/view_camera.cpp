/*
 * Lets the grabbing thread and the page's requests share one camera, one call at a time under a
 * single mutex. Requests announce themselves through a counter before they lock, and Grab holds
 * back while that counter is above zero. Grab also keeps a copy of the last frame its caller used,
 * which Snapshot later writes out with the current parameter values. Host results are turned into
 * CameraAnswer, so callers see a status, a text and JSON details.
 */
#include "tools/ksacq/view/view_camera.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/output/png_file.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/parameter_catalogue.h"
#include "tools/ksacq/steps/set_check.h"

namespace ksacq {

// The copy owns its pixels. Each image's pixel pointer must lead into the plane of the same index,
// so the two vectors are changed together, and only under the camera's mutex.
struct ViewCamera::KeptFrame {
  std::vector<std::vector<unsigned char>> planes;
  std::vector<host::Image> images;  // pointing into `planes`
};

namespace {

int32_t BytesPerPixel(const host::Image& image) {
  return image.kind == UINT2_IMAGE ? 2 : 1;
}

CameraAnswer FromResult(const host::Result& result) {
  CameraAnswer answer;
  answer.ok = result.ok();
  answer.status = result.status;
  answer.message = result.ok() ? "done" : result.message;
  return answer;
}

// Booleans, null, arrays and objects give nothing. The unsigned test has to come first, as
// is_number_integer is true for unsigned numbers as well.
std::optional<host::Value> ValueOf(const nlohmann::json& value) {
  // A whole number beyond a 64-bit integer would wrap around.
  if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{INT64_MAX}) {
    return std::nullopt;
  }
  if (value.is_number_integer()) return host::Value{value.get<int64_t>()};
  if (value.is_number_float()) return host::Value{value.get<double>()};
  if (value.is_string()) return host::Value{value.get<std::string>()};
  return std::nullopt;
}

}  // namespace

ViewCamera::ViewCamera(Session& session) : session_(session), kept_(std::make_unique<KeptFrame>()) {
  // Quietly: a maker's library has no frame numbers, and the view shows none then.
  std::string ignored;
  // Dropping a link that cannot read numbers leaves one test, a null pointer, for both
  // ReadsFrameNumbers and Grab.
  simulator_ = SimulatorLink::Find(&ignored);
  if (simulator_ && !simulator_->ReadsFrameNumbers()) simulator_.reset();
}

ViewCamera::~ViewCamera() = default;

// A request of the page takes the camera before the next grab: the grabbing thread, which takes
// it again as soon as it lets go, would otherwise keep it from them.
class ViewCamera::RequestLock {
 public:
  explicit RequestLock(ViewCamera& camera) : camera_(camera) {
    // Raised before the lock, so that Grab sees the request while it is still blocked; lowered
    // once the mutex is held, from when on the mutex itself keeps Grab out.
    ++camera_.requests_waiting_;
    camera_.mutex_.lock();
    --camera_.requests_waiting_;
  }
  ~RequestLock() { camera_.mutex_.unlock(); }
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

 private:
  ViewCamera& camera_;
};

// Called by the grabbing thread. Both callbacks run with the mutex held, so neither may call a
// method of this class that locks it: std::mutex cannot be taken twice by one thread.
GrabOutcome ViewCamera::Grab(bool async, const std::function<bool()>& still_wanted,
                             const std::function<bool(const FramePlanes&)>& use) {
  while (requests_waiting_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::lock_guard<std::mutex> lock(mutex_);
  host::Instance* camera = session_.HeldCamera();
  GrabOutcome outcome;
  // Asked only after the lock is held, since a request that held the camera in the meantime may
  // have changed what is wanted.
  if (!still_wanted()) {
    outcome.end = GrabEnd::kNotNow;
    return outcome;
  }
  if (camera == nullptr) {
    outcome.message = "no camera is open";
    return outcome;
  }
  std::vector<host::Image> images;
  const host::Result result = async ? camera->GrabAsync(-1.0, &images) : camera->Grab(&images);
  outcome.status = result.status;
  if (!result.ok()) {
    // A timeout is told apart from other failures so that the caller can treat a missing trigger
    // or a slow camera differently from a fault.
    outcome.end = result.status == H_ERR_FGTIMEOUT ? GrabEnd::kTimeout : GrabEnd::kFailure;
    outcome.message = result.message;
    return outcome;
  }
  outcome.end = GrabEnd::kFrame;
  FramePlanes planes;
  for (const host::Image& image : images) {
    const int32_t bytes = BytesPerPixel(image);
    // Without a stated depth the whole storage counts: 8 bits for one byte per pixel, 16 for two.
    const int32_t bits = image.num_bits > 0 ? image.num_bits : bytes * 8;
    planes.push_back(PlaneView{image.pixels, image.width, image.height, bytes, bits});
  }
  if (simulator_ != nullptr && !images.empty()) {
    // The number is read from a single plane: the second of three (green), otherwise the first.
    outcome.number = simulator_->ReadFrameNumber(images.size() == 3 ? images[1] : images[0]);
  }
  // The snapshot takes the frame last shown: a copy of every frame of a fast camera would cost
  // more than the rest of the view.
  if (use(planes)) {
    // Copying the image records alone would leave them pointing at the grab's own pixels, so each
    // plane is copied and its pointer then moved to the copy. A two-byte image of 640 x 480 takes
    // 640 * 480 * 2 = 614400 bytes. assign reuses the memory of the frame before when it is large
    // enough.
    kept_->planes.resize(images.size());
    kept_->images = images;
    for (size_t i = 0; i < images.size(); ++i) {
      const size_t size = static_cast<size_t>(images[i].width) * images[i].height *
                          static_cast<size_t>(BytesPerPixel(images[i]));
      kept_->planes[i].assign(static_cast<const unsigned char*>(images[i].pixels),
                              static_cast<const unsigned char*>(images[i].pixels) + size);
      kept_->images[i].pixels = kept_->planes[i].data();
    }
  }
  return outcome;
}

CameraAnswer ViewCamera::Start() {
  const RequestLock lock(*this);
  return FromResult(session_.HeldCamera()->GrabStart(-1.0));
}

CameraAnswer ViewCamera::Set(const std::string& name, const nlohmann::json& value,
                             const std::function<void()>& then) {
  const RequestLock lock(*this);
  // Locals are destroyed in reverse order, so this runs `then` before the lock is released, on
  // every way out, refusals included. `then` must therefore not call back into a method that locks
  // the camera.
  struct Then {
    const std::function<void()>& call;
    ~Then() {
      if (call) call();
    }
  } then_call{then};
  host::Instance& camera = *session_.HeldCamera();
  const std::optional<host::Value> given = ValueOf(value);
  CameraAnswer answer;
  if (!given) {
    answer.message = "the value is no number (within 64 bits) nor text";
    return answer;
  }
  const CatalogueAnswer catalogue = AskCatalogue(camera, name);
  // The page's JSON type need not be the parameter's, so the value is converted by the catalogue's
  // answer before it is checked and sent. The details report it as sent, not as typed.
  const host::Value sent = InCatalogueType(*given, catalogue, false);
  answer.details["sent"] = JsonValue(sent);
  if (SetRefusal refusal; !CatalogueAccepts(name, sent, catalogue, &refusal)) {
    answer.message = refusal.cause;
    answer.details["fix"] = refusal.fix;
    return answer;
  }
  const host::Result result = camera.SetParam(name, sent);
  answer = FromResult(result);
  // Set again because FromResult has just replaced the whole answer, details included.
  answer.details["sent"] = JsonValue(sent);
  if (!result.ok()) {
    answer.details["fix"] = FixFor(Operation::kSet, result.status, name);
    return answer;
  }
  std::vector<host::Value> kept;
  // The value read back is what the camera holds now, which may differ from the one sent. When the
  // read fails, the answer stays a success and merely lacks "value".
  if (camera.GetParam(name, &kept).ok()) answer.details["value"] = JsonValues(kept);
  return answer;
}

CameraAnswer ViewCamera::Parameters() {
  const RequestLock lock(*this);
  host::Interface* iface = session_.Interface();
  ParameterLists lists;
  host::Result result;
  if (iface == nullptr || !ReadParameterLists(*iface, &lists, &result)) return FromResult(result);
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  // Each parameter is described while the lock is held, so no grab or other request changes the
  // camera in the middle of the list.
  for (const std::string& name : lists.all) {
    entries.push_back(ParameterEntryJson(DescribeParameter(*session_.HeldCamera(), name, lists)));
  }
  CameraAnswer answer = FromResult(result);
  answer.details["parameters"] = std::move(entries);
  return answer;
}

CameraAnswer ViewCamera::SoftwareTrigger() {
  const RequestLock lock(*this);
  return FromResult(session_.HeldCamera()->SetParam("software_trig", int64_t{1}));
}

int64_t ViewCamera::TriggerMode() {
  const RequestLock lock(*this);
  std::vector<host::Value> values;
  // Anything but exactly one integer counts as mode 0, a text value included.
  if (!session_.HeldCamera()->GetParam("trigger_mode", &values).ok() || values.size() != 1) {
    return 0;
  }
  const auto* mode = std::get_if<int64_t>(&values.front());
  return mode != nullptr ? *mode : 0;
}

// Takes no lock: Snapshot calls it with the mutex held, and a RequestLock here would wait for
// itself. When the lists cannot be read the object stays empty, and the snapshot is written all
// the same.
nlohmann::ordered_json ViewCamera::Settings() {
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  host::Interface* iface = session_.Interface();
  ParameterLists lists;
  host::Result result;
  if (iface == nullptr || !ReadParameterLists(*iface, &lists, &result)) return settings;
  for (const std::string& name : lists.all) {
    const ParameterEntry entry = DescribeParameter(*session_.HeldCamera(), name, lists);
    // Parameters without a current value are left out, not written as null.
    if (!entry.current) continue;
    settings[name] =
        entry.current->size() == 1 ? JsonValue(entry.current->front()) : JsonValues(*entry.current);
  }
  return settings;
}

// The picture is the kept frame, while the parameters are read at the time of the call. The PNG is
// written first, so a failure at the JSON file leaves the PNG in place.
CameraAnswer ViewCamera::Snapshot(const std::string& png_path, const std::string& json_path) {
  const RequestLock lock(*this);
  CameraAnswer answer;
  if (kept_->images.empty()) {
    answer.message = "no frame has been grabbed yet";
    return answer;
  }
  std::string error;
  if (!WritePng(png_path, kept_->images, &error)) {
    answer.message = error;
    return answer;
  }
  const host::Image& first = kept_->images.front();
  const nlohmann::ordered_json settings = {{"image", png_path},
                                           {"width", first.width},
                                           {"height", first.height},
                                           {"channels", kept_->images.size()},
                                           {"parameters", Settings()}};
  std::ofstream file(json_path, std::ios::binary | std::ios::trunc);
  file << settings.dump(2) << "\n";
  // Closed before the test, because buffered text may reach the disk only now and a failure then
  // shows in the stream's state.
  file.close();
  if (!file) {
    answer.message = "cannot write " + json_path;
    return answer;
  }
  answer.ok = true;
  answer.message = "written";
  answer.details = {{"png", png_path}, {"json", json_path}};
  return answer;
}

}  // namespace ksacq
