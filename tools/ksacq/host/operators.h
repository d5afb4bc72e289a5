// What a vision engineer does with an acquisition interface, through the host's C interface:
// open an instance with the host's arguments, grab, set and get parameters, query information,
// close. Every call answers a Result: the host's status number and, on failure, the host's text
// for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "tools/ksacq/host/c_interface.h"
#include "tools/ksacq/host/tuple.h"
#include "tools/ksacq/host/value.h"

namespace ksacq::host {

struct Result {
  Herror status = H_MSG_OK;
  std::string message;  // the host's text for the status; empty on success

  bool ok() const { return status == H_MSG_OK; }
};

// The open arguments in the host's order. Each may be the text "default": the host puts the
// interface's default for that position in its place (the device's "default" reaches the
// interface as it stands).
struct OpenArguments {
  Value horizontal_resolution = DefaultValue();
  Value vertical_resolution = DefaultValue();
  Value image_width = DefaultValue();
  Value image_height = DefaultValue();
  Value start_row = DefaultValue();
  Value start_column = DefaultValue();
  Value field = DefaultValue();
  Value bits_per_channel = DefaultValue();
  Value color_space = DefaultValue();
  std::vector<Value> generic = {DefaultValue()};  // "default" alone stands for one integer -1
  Value external_trigger = DefaultValue();        // "true" or "false" (or 1 or 0)
  Value camera_type = DefaultValue();
  Value device = DefaultValue();
  Value port = DefaultValue();
  Value line_in = DefaultValue();
};

// One plane of a grabbed image. The pixels belong to the host and stay valid until the
// instance's next grab or its close.
struct Image {
  int32_t kind;  // BYTE_IMAGE or UINT2_IMAGE
  int32_t width;
  int32_t height;
  int32_t num_bits;  // the significant bits; 0 when the host does not tell
  void* pixels;
};

// An interface of the host, by the name the host finds it by (or a module file's path).
class Interface {
 public:
  Interface(const CInterface& host, std::string name) : host_(host), name_(std::move(name)) {}
  const CInterface& host() const { return host_; }
  const std::string& name() const { return name_; }

 private:
  const CInterface& host_;
  std::string name_;
};

// An open acquisition instance: the host's handle. Destroying an open instance closes it.
class Instance {
 public:
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Result Grab(std::vector<Image>* images = nullptr);
  Result GrabStart(double max_delay);
  Result GrabAsync(double max_delay, std::vector<Image>* images = nullptr);
  Result SetParam(const std::string& name, const Value& value);
  Result SetParam(const std::string& name, const std::vector<Value>& values);
  Result GetParam(const std::string& name, std::vector<Value>* values);
  // The host's close; a failing close leaves the instance open.
  Result Close();
  // The host's close from another thread while a grab may wait on this instance (a stop
  // signal): the grab comes back with a failure, and a later Close only lets go of this side.
  Result CloseBesideAGrab();

  bool is_open() const { return open_; }
  Interface& owner() { return owner_; }
  // The device text the instance was opened with (a name, or "default").
  const std::string& device() const { return device_; }
  // The host's record of the instance, where the host hands it out (the stand-in does); nothing
  // on a real host.
  std::optional<FGInstance> Record() const;
  // The images of the last grab, until the next grab or close.
  const std::vector<Image>& images() const { return images_; }

 private:
  Instance(Interface& owner, std::string device);
  friend Result Open(Interface&, const OpenArguments&, std::unique_ptr<Instance>*);

  Result Failure(Herror status) const;
  Result Collect(Herror status, std::vector<Image>* images);
  void ReleaseImages();

  Interface& owner_;
  const CFunctions& c_;
  Tuple handle_;
  bool open_ = false;
  std::atomic<bool> closed_beside_a_grab_{false};
  std::string device_;
  Hobject object_ = nullptr;
  std::vector<Image> images_;
};

// Opens an instance of the interface (T_open_framegrabber).
Result Open(Interface& iface, const OpenArguments& arguments, std::unique_ptr<Instance>* opened);

struct InfoAnswer {
  std::string text;
  std::vector<Value> values;
};
// An information query by number (asked by the host's name for it, where it has one), or by
// name (T_info_framegrabber).
Result Info(Interface& iface, int32_t query, InfoAnswer* answer);
Result Info(Interface& iface, const std::string& query_name, InfoAnswer* answer);
// The query a name stands for, compared without regard to letter case.
std::optional<int32_t> InfoQueryNumber(const std::string& name);

// The record the host keeps of the registered interface, and the module file's path, where the
// host hands them out (the stand-in does); nothing on a real host.
bool HasInterfaceRecord(const Interface& iface);
Result ReadInterfaceRecord(Interface& iface, FGClass* record, std::string* path);

// A failure of the host's own with its text.
Result HostFailure(const CInterface& host, Herror status);

}  // namespace ksacq::host
