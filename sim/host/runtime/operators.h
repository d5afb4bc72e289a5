// What a vision engineer does with an acquisition interface: open an instance with the host's
// arguments, grab, set and get parameters, query information, close. Every call answers a
// Result: the status number and, on failure, a readable text.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/host_status.h"
#include "sim/host/runtime/interface_loader.h"
#include "sim/host/runtime/value_cells.h"
#include "sim/host/runtime/values.h"

namespace kshost {

// The open arguments in the host's order. Each may be the text "default": the interface
// record's default for that position takes its place, except for the device, whose "default"
// reaches the interface as it stands (the interface picks its first camera for it). Gain is no
// open argument; the instance gets the record's default gain.
struct OpenArguments {
  std::string name;  // the interface, for InterfaceSet; ignored when opening on an Interface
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

// One image of a grab. The pixels belong to the runtime and stay valid until the instance's
// next grab or its close.
struct Image {
  int32_t kind;  // BYTE_IMAGE or UINT2_IMAGE
  int32_t width;
  int32_t height;
  int32_t num_bits;
  void* pixels;
};

// An open acquisition instance. The runtime owns its instance record (not through HXAlloc, so
// it never shows in the interface's memory accounting). Destroying an open instance closes it.
class KS_HOST_CPP_API Instance {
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
  // The interface's close; then the runtime frees the record, clears its cell and uncounts it.
  // A failing close leaves the instance open.
  Result Close();
  // The interface's close alone, for a close beside a grab on another thread: the instance is
  // uncounted and answers kHostInstanceClosed from then on, but the record and the last grab's
  // images stay until the instance is destroyed. Grabs must not run beside each other, nor
  // beside Close().
  Result CloseInterface();

  bool is_open() const { return open_; }
  // The instance record, while the instance is open.
  FGInstance& record() { return *record_; }
  Interface& owner() { return owner_; }
  // The images of the last grab, until the next grab or close.
  const std::vector<Image>& images() const { return images_; }

 private:
  Instance(Interface& owner, std::unique_ptr<FGInstance> record);
  friend Result Open(Interface&, const OpenArguments&, std::unique_ptr<Instance>*);

  Result CheckOpen(const char* operation, bool has_slot) const;
  Result CollectImages(const char* operation, Herror status, Himage* images, int32_t count,
                       std::vector<Image>* out);
  void ReleaseImages();
  void Uncount();
  void Forget();

  Interface& owner_;
  std::unique_ptr<FGInstance> record_;
  FGInstance** cell_ = nullptr;
  std::atomic<bool> open_ = false;  // a close on one thread, the checks of a grab on another
  internal::CellList generic_;
  std::vector<Image> images_;
};

// Opens an instance on a registered interface: the record's OpenRequest hands out the cell, the
// runtime fills the instance record, and the record's Open opens it.
KS_HOST_CPP_API Result Open(Interface& iface, const OpenArguments& arguments,
                            std::unique_ptr<Instance>* opened);

// Interfaces by name, each loaded and registered once, as the host keeps them.
class KS_HOST_CPP_API InterfaceSet {
 public:
  explicit InterfaceSet(std::string directory = "");
  ~InterfaceSet();
  // The interface of that name (or path), loading it on first use.
  Result Get(const std::string& name, Interface** iface);
  // Opens on the interface that arguments.name names.
  Result Open(const OpenArguments& arguments, std::unique_ptr<Instance>* opened);

 private:
  std::string directory_;
  std::map<std::string, std::unique_ptr<Interface>> loaded_;
};

struct InfoAnswer {
  std::string text;
  std::vector<Value> values;
};
// An information query by number, or by one of the names of InfoQueryNames().
KS_HOST_CPP_API Result Info(Interface& iface, int32_t query, InfoAnswer* answer);
KS_HOST_CPP_API Result Info(Interface& iface, const std::string& query_name, InfoAnswer* answer);

}  // namespace kshost
