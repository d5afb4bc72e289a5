/*
 * Wraps the host's tuple operators so that callers pass and get plain values and a Result. Open
 * creates an Instance around the handle the host answers; Grab and GrabAsync both pass their image
 * object to Collect, which checks it and lists its planes. Those planes point into the object the
 * Instance holds, so ReleaseImages drops both together before the next grab or a close. Host
 * statuses become messages in HostFailure, while answers of an unexpected shape go through
 * Unusable.
 */
#include "tools/ksacq/host/operators.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/info_query_names.h"

namespace ksacq::host {
namespace {

// The status ksacq answers itself when the host's answer cannot be used (an image of a kind
// ksacq does not know, a tuple of the wrong kind).
constexpr Herror kUnusableAnswer = H_MSG_FAIL;

Result Unusable(const std::string& what) {
  return {kUnusableAnswer, "the host's answer cannot be used: " + what};
}

// Both ends are given, so texts of different length are unequal. The casts matter because tolower
// is undefined for a negative char.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// 0 marks a type ksacq does not handle; Collect turns it into an unusable answer.
int32_t KindOf(const std::string& type) {
  if (type == "byte") return BYTE_IMAGE;
  if (type == "uint2") return UINT2_IMAGE;
  return 0;
}

}  // namespace

Result HostFailure(const CInterface& host, Herror status) {
  Result failure{status, host.ErrorText(status)};
  // The stand-in tells more about its last failure (the files it tried); what only repeats the
  // status's text is left out.
  if (const auto detail = host.extras().last_error_message; detail != nullptr) {
    // The first call asks just for the length; the buffer gets one byte more for the terminator,
    // and strnlen then cuts the text to what was written.
    const size_t length = detail(nullptr, 0);
    std::string text(length + 1, '\0');
    detail(text.data(), text.size());
    text.resize(strnlen(text.data(), length));
    const std::string& known = failure.message;
    // Tests whether the detail ends with the status's text: for a known text "timeout", the detail
    // "grab: timeout" is left out, while "timeout after 5 s" is appended.
    const bool repeats = text.size() >= known.size() &&
                         text.compare(text.size() - known.size(), known.size(), known) == 0;
    if (!text.empty() && !repeats) failure.message += ": " + text;
  }
  return failure;
}

Instance::Instance(Interface& owner, std::string device)
    : owner_(owner), c_(owner.host().c()), handle_(owner.host().c()), device_(std::move(device)) {}

// open_ is still false when Open failed, so no close is sent for a handle the host never gave. The
// result of Close is dropped here; a caller that needs it calls Close first.
Instance::~Instance() {
  if (open_) Close();
  ReleaseImages();
}

Result Instance::Failure(Herror status) const {
  return HostFailure(owner_.host(), status);
}

void Instance::ReleaseImages() {
  images_.clear();
  if (object_ != nullptr) c_.clear_obj(object_);
  object_ = nullptr;
}

std::optional<FGInstance> Instance::Record() const {
  const auto read = owner_.host().extras().instance_record;
  if (read == nullptr || !open_) return std::nullopt;
  auto record = std::make_unique<FGInstance>();
  if (read(handle_.get(), record.get()) != H_MSG_OK) return std::nullopt;
  return *record;
}

// Takes over object_ as the operator left it. On a failed status it is cleared at once; on success
// it stays held, since images_ points into its pixels. *images is written only after every check
// has passed.
Result Instance::Collect(Herror status, std::vector<Image>* images) {
  if (status != H_MSG_OK) {
    if (object_ != nullptr) c_.clear_obj(object_);
    object_ = nullptr;
    return Failure(status);
  }
  Tuple channels(c_);
  if (const Herror counted = c_.T_count_channels(object_, channels.out()); counted != H_MSG_OK) {
    return Failure(counted);
  }
  const std::optional<int64_t> count = channels.Integer();
  if (!count || (*count != 1 && *count != 3))
    return Unusable("an image of neither 1 nor 3 channels");
  Tuple red(c_), green(c_), blue(c_), type(c_), width(c_), height(c_);
  const Herror pointed =
      *count == 1
          ? c_.T_get_image_pointer1(object_, red.out(), type.out(), width.out(), height.out())
          : c_.T_get_image_pointer3(object_, red.out(), green.out(), blue.out(), type.out(),
                                    width.out(), height.out());
  if (pointed != H_MSG_OK) return Failure(pointed);
  const std::optional<std::string> type_text = type.Text();
  const int32_t kind = type_text ? KindOf(*type_text) : 0;
  const std::optional<int64_t> w = width.Integer();
  const std::optional<int64_t> h = height.Integer();
  if (kind == 0) return Unusable("an image of type " + type_text.value_or("?"));
  // The upper bound keeps the casts to int32_t below from changing the size.
  if (!w || !h || *w <= 0 || *h <= 0 || *w > INT32_MAX || *h > INT32_MAX) {
    return Unusable("an image without a size");
  }
  // The significant bits, where the host tells them (0: not told).
  int32_t bits = 0;
  if (const auto image_bits = owner_.host().extras().image_bits; image_bits != nullptr) {
    if (const int told = image_bits(object_); told > 0) bits = told;
  }
  images_.clear();
  for (const Tuple* plane : {&red, &green, &blue}) {
    // A one-channel image filled just red; green and blue are still without an answer.
    if (plane != &red && *count == 1) break;
    const std::optional<int64_t> address = plane->Integer();
    if (!address || *address == 0) return Unusable("an image without pixels");
    images_.push_back({kind, static_cast<int32_t>(*w), static_cast<int32_t>(*h), bits,
                       reinterpret_cast<void*>(static_cast<intptr_t>(*address))});
  }
  if (images != nullptr) *images = images_;
  return {};
}

Result Instance::Grab(std::vector<Image>* images) {
  // The last object must go first: the operator writes a new one over object_, and the old would
  // then be out of reach.
  ReleaseImages();
  return Collect(c_.T_grab_image(&object_, handle_.get()), images);
}

// Leaves the last grab's images in place; they go at the next Grab, GrabAsync or Close.
Result Instance::GrabStart(double max_delay) {
  const Tuple delay(c_, Value(max_delay));
  const Herror status = c_.T_grab_image_start(handle_.get(), delay.get());
  return status == H_MSG_OK ? Result{} : Failure(status);
}

Result Instance::GrabAsync(double max_delay, std::vector<Image>* images) {
  ReleaseImages();
  const Tuple delay(c_, Value(max_delay));
  return Collect(c_.T_grab_image_async(&object_, handle_.get(), delay.get()), images);
}

Result Instance::SetParam(const std::string& name, const Value& value) {
  return SetParam(name, std::vector<Value>{value});
}

Result Instance::SetParam(const std::string& name, const std::vector<Value>& values) {
  const Tuple param(c_, Value(name));
  const Tuple value = values.size() == 1 ? Tuple(c_, values.front()) : Tuple(c_, values);
  const Herror status = c_.T_set_framegrabber_param(handle_.get(), param.get(), value.get());
  return status == H_MSG_OK ? Result{} : Failure(status);
}

Result Instance::GetParam(const std::string& name, std::vector<Value>* values) {
  const Tuple param(c_, Value(name));
  Tuple answer(c_);
  const Herror status = c_.T_get_framegrabber_param(handle_.get(), param.get(), answer.out());
  if (status != H_MSG_OK) return Failure(status);
  std::optional<std::vector<Value>> read = answer.Values();
  if (!read) return Unusable("get " + name + " answered an element that is no value");
  *values = std::move(*read);
  return {};
}

// The images go even when the host's close then fails; open_ stays true in that case, so a retry
// or the destructor closes again. After CloseBesideAGrab the host has already closed the handle,
// and a second close is skipped.
Result Instance::Close() {
  ReleaseImages();
  if (!closed_beside_a_grab_) {
    const Herror status = c_.T_close_framegrabber(handle_.get());
    if (status != H_MSG_OK) return Failure(status);
  }
  open_ = false;
  handle_.out();
  return {};
}

// Runs beside a grab on another thread, so it leaves object_, images_ and open_ alone and records
// the close in the atomic flag. The flag is set after the host agrees: following a failure, Close
// still performs the full close.
Result Instance::CloseBesideAGrab() {
  const Herror status = c_.T_close_framegrabber(handle_.get());
  if (status != H_MSG_OK) return Failure(status);
  closed_beside_a_grab_ = true;
  return {};
}

Result Open(Interface& iface, const OpenArguments& a, std::unique_ptr<Instance>* opened) {
  const CFunctions& c = iface.host().c();
  const auto* device = std::get_if<std::string>(&a.device);
  // Created before the call because the host writes the handle straight into its handle_. If the
  // open fails, the instance is dropped here and *opened stays as it was.
  std::unique_ptr<Instance> instance(
      new Instance(iface, device != nullptr ? *device : ValueText(a.device)));
  const Tuple name(c, Value(iface.name()));
  const Tuple horizontal(c, a.horizontal_resolution), vertical(c, a.vertical_resolution),
      width(c, a.image_width), height(c, a.image_height), row(c, a.start_row),
      column(c, a.start_column), field(c, a.field), bits(c, a.bits_per_channel),
      color_space(c, a.color_space), generic(c, a.generic), trigger(c, a.external_trigger),
      camera_type(c, a.camera_type), device_tuple(c, a.device), port(c, a.port),
      line_in(c, a.line_in);
  const Herror status = c.T_open_framegrabber(
      name.get(), horizontal.get(), vertical.get(), width.get(), height.get(), row.get(),
      column.get(), field.get(), bits.get(), color_space.get(), generic.get(), trigger.get(),
      camera_type.get(), device_tuple.get(), port.get(), line_in.get(), instance->handle_.out());
  if (status != H_MSG_OK) return HostFailure(iface.host(), status);
  instance->open_ = true;
  *opened = std::move(instance);
  return {};
}

namespace {

Result AskInfo(Interface& iface, const Value& query, InfoAnswer* answer) {
  const CFunctions& c = iface.host().c();
  const Tuple name(c, Value(iface.name()));
  const Tuple asked(c, query);
  Tuple information(c), values(c);
  const Herror status =
      c.T_info_framegrabber(name.get(), asked.get(), information.out(), values.out());
  if (status != H_MSG_OK) return HostFailure(iface.host(), status);
  std::optional<std::vector<Value>> text = information.Values();
  std::optional<std::vector<Value>> list = values.Values();
  if (!text || !list) return Unusable("info " + ValueText(query) + " answered no values");
  // Both lists were read before this point, so a failed query leaves *answer untouched. Text
  // elements are joined with nothing between them.
  answer->text.clear();
  for (const Value& each : *text) answer->text += ValueText(each);
  answer->values = std::move(*list);
  return {};
}

}  // namespace

Result Info(Interface& iface, int32_t query, InfoAnswer* answer) {
  for (const InfoQueryNameRow& row : kInfoQueryNameRows) {
    if (row.query == query) return AskInfo(iface, Value(std::string(row.name)), answer);
  }
  // A number the host has no name for is asked as the number itself.
  return AskInfo(iface, Value(int64_t{query}), answer);
}

Result Info(Interface& iface, const std::string& query_name, InfoAnswer* answer) {
  // The name goes to the host as given, without a look in the table, so the host judges names the
  // table lacks.
  return AskInfo(iface, Value(query_name), answer);
}

bool HasInterfaceRecord(const Interface& iface) {
  return iface.host().extras().interface_record != nullptr;
}

Result ReadInterfaceRecord(Interface& iface, FGClass* record, std::string* path) {
  const auto read = iface.host().extras().interface_record;
  if (read == nullptr) return Unusable("the host hands out no interface record");
  char file[4096] = {};
  const Herror status = read(iface.name().c_str(), record, file, sizeof file);
  if (status != H_MSG_OK) return HostFailure(iface.host(), status);
  *path = std::string(file, strnlen(file, sizeof file));
  return {};
}

// The first matching row wins; a name outside the table gives nothing rather than a failure.
std::optional<int32_t> InfoQueryNumber(const std::string& name) {
  for (const InfoQueryNameRow& row : kInfoQueryNameRows) {
    if (EqualIgnoringCase(row.name, name)) return row.query;
  }
  return std::nullopt;
}

}  // namespace ksacq::host
