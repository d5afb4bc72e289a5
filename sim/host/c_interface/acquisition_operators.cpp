// The acquisition operators in tuple mode.
#include <optional>

#include "sim/host/c_interface/acquisition_core.h"
#include "sim/host/c_interface/control_values.h"
#include "sim/host/c_interface/operator_answer.h"
#include "sim/host/c_interface/tuple_store.h"
#include "sim/host/runtime/info_queries.h"
#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

constexpr const char* kOpen = "T_open_framegrabber";

// The open arguments from the sixteen tuples, each one value but Generic (one or more).
kshost::Result ReadOpenArguments(const Htuple* const (&inputs)[16],
                                 kshost::OpenArguments* arguments) {
  static constexpr const char* kNames[16] = {"Name",
                                             "HorizontalResolution",
                                             "VerticalResolution",
                                             "ImageWidth",
                                             "ImageHeight",
                                             "StartRow",
                                             "StartColumn",
                                             "Field",
                                             "BitsPerChannel",
                                             "ColorSpace",
                                             "Generic",
                                             "ExternalTrigger",
                                             "CameraType",
                                             "Device",
                                             "Port",
                                             "LineIn"};
  if (kshost::Result result = OneText(*inputs[0], {kOpen, kNames[0]}, &arguments->name);
      !result.ok()) {
    return result;
  }
  kshost::Value* singles[16] = {nullptr,
                                &arguments->horizontal_resolution,
                                &arguments->vertical_resolution,
                                &arguments->image_width,
                                &arguments->image_height,
                                &arguments->start_row,
                                &arguments->start_column,
                                &arguments->field,
                                &arguments->bits_per_channel,
                                &arguments->color_space,
                                nullptr,
                                &arguments->external_trigger,
                                &arguments->camera_type,
                                &arguments->device,
                                &arguments->port,
                                &arguments->line_in};
  for (int i = 1; i < 16; ++i) {
    const Parameter parameter{kOpen, kNames[i]};
    kshost::Result result = singles[i] != nullptr
                                ? OneValue(*inputs[i], parameter, singles[i])
                                : Values(*inputs[i], parameter, 1, &arguments->generic);
    if (!result.ok()) return result;
  }
  return {};
}

// The query as the host's name, or (the stand-in's convenience) its number.
kshost::Result QueryNumber(const Htuple& query, int32_t* number) {
  const Parameter parameter{"T_info_framegrabber", "Query"};
  kshost::Value value;
  if (kshost::Result result = OneValue(query, parameter, &value); !result.ok()) return result;
  if (const auto* whole = std::get_if<int64_t>(&value)) {
    if (*whole < 0 || *whole > INT32_MAX) return WrongType(parameter, "a query name");
    *number = static_cast<int32_t>(*whole);
    return {};
  }
  const auto* name = std::get_if<std::string>(&value);
  if (name == nullptr) return WrongType(parameter, "a query name");
  const std::optional<int32_t> found = kshost::InfoQueryNumber(*name);
  if (!found) {
    return kshost::Result{kshost::kHostUnknownInfoQuery,
                          "unknown information query \"" + *name + "\""};
  }
  *number = *found;
  return {};
}

}  // namespace
}  // namespace kscapi

using kscapi::Answer;

extern "C" {

Herror T_open_framegrabber(const Htuple Name, const Htuple HorizontalResolution,
                           const Htuple VerticalResolution, const Htuple ImageWidth,
                           const Htuple ImageHeight, const Htuple StartRow,
                           const Htuple StartColumn, const Htuple Field,
                           const Htuple BitsPerChannel, const Htuple ColorSpace,
                           const Htuple Generic, const Htuple ExternalTrigger,
                           const Htuple CameraType, const Htuple Device, const Htuple Port,
                           const Htuple LineIn, Htuple* AcqHandle) {
  return Answer(kscapi::kOpen, [&]() -> kshost::Result {
    if (AcqHandle == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, "AcqHandle");
    kscapi::MakeEmpty(AcqHandle);
    const Htuple* const inputs[16] = {&Name,
                                      &HorizontalResolution,
                                      &VerticalResolution,
                                      &ImageWidth,
                                      &ImageHeight,
                                      &StartRow,
                                      &StartColumn,
                                      &Field,
                                      &BitsPerChannel,
                                      &ColorSpace,
                                      &Generic,
                                      &ExternalTrigger,
                                      &CameraType,
                                      &Device,
                                      &Port,
                                      &LineIn};
    kshost::OpenArguments arguments;
    if (kshost::Result result = kscapi::ReadOpenArguments(inputs, &arguments); !result.ok()) {
      return result;
    }
    int64_t handle = 0;
    if (kshost::Result result = kshost::OpenHandle(arguments, &handle); !result.ok()) {
      return result;
    }
    kscapi::HandleTuple(handle, AcqHandle);
    return {};
  });
}

Herror T_close_framegrabber(const Htuple AcqHandle) {
  return Answer("T_close_framegrabber", [&]() -> kshost::Result {
    int64_t handle = 0;
    if (kshost::Result result =
            kscapi::HandleNumber(AcqHandle, {"T_close_framegrabber", "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    return kshost::CloseHandle(handle);
  });
}

Herror T_grab_image(Hobject* Image, const Htuple AcqHandle) {
  return Answer("T_grab_image", [&]() -> kshost::Result {
    int64_t handle = 0;
    if (kshost::Result result =
            kscapi::HandleNumber(AcqHandle, {"T_grab_image", "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    return kscapi::GrabInto("T_grab_image", handle, false, 0.0, Image);
  });
}

Herror T_grab_image_async(Hobject* Image, const Htuple AcqHandle, const Htuple MaxDelay) {
  constexpr const char* kOperation = "T_grab_image_async";
  return Answer(kOperation, [&]() -> kshost::Result {
    int64_t handle = 0;
    double max_delay = 0;
    if (kshost::Result result = kscapi::HandleNumber(AcqHandle, {kOperation, "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::OneNumber(MaxDelay, {kOperation, "MaxDelay"}, &max_delay);
        !result.ok()) {
      return result;
    }
    return kscapi::GrabInto(kOperation, handle, true, max_delay, Image);
  });
}

Herror T_grab_image_start(const Htuple AcqHandle, const Htuple MaxDelay) {
  constexpr const char* kOperation = "T_grab_image_start";
  return Answer(kOperation, [&]() -> kshost::Result {
    int64_t handle = 0;
    double max_delay = 0;
    if (kshost::Result result = kscapi::HandleNumber(AcqHandle, {kOperation, "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::OneNumber(MaxDelay, {kOperation, "MaxDelay"}, &max_delay);
        !result.ok()) {
      return result;
    }
    return kscapi::GrabStart(handle, max_delay);
  });
}

Herror T_set_framegrabber_param(const Htuple AcqHandle, const Htuple Param, const Htuple Value) {
  constexpr const char* kOperation = "T_set_framegrabber_param";
  return Answer(kOperation, [&]() -> kshost::Result {
    int64_t handle = 0;
    std::string name;
    std::vector<kshost::Value> values;
    if (kshost::Result result = kscapi::HandleNumber(AcqHandle, {kOperation, "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::OneText(Param, {kOperation, "Param"}, &name);
        !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::Values(Value, {kOperation, "Value"}, 1, &values);
        !result.ok()) {
      return result;
    }
    return kscapi::SetParameter(handle, name, values);
  });
}

Herror T_get_framegrabber_param(const Htuple AcqHandle, const Htuple Param, Htuple* Value) {
  constexpr const char* kOperation = "T_get_framegrabber_param";
  return Answer(kOperation, [&]() -> kshost::Result {
    if (Value == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, "Value");
    kscapi::MakeEmpty(Value);
    int64_t handle = 0;
    std::string name;
    if (kshost::Result result = kscapi::HandleNumber(AcqHandle, {kOperation, "AcqHandle"}, &handle);
        !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::OneText(Param, {kOperation, "Param"}, &name);
        !result.ok()) {
      return result;
    }
    std::vector<kshost::Value> values;
    if (kshost::Result result = kscapi::GetParameter(handle, name, &values); !result.ok()) {
      return result;
    }
    const Herror status = kscapi::FromValues(Value, values, {kOperation, 0});
    return status == H_MSG_OK ? kshost::Result{} : kshost::Failure(status, kOperation);
  });
}

Herror T_info_framegrabber(const Htuple Name, const Htuple Query, Htuple* Information,
                           Htuple* ValueList) {
  constexpr const char* kOperation = "T_info_framegrabber";
  return Answer(kOperation, [&]() -> kshost::Result {
    if (Information == nullptr || ValueList == nullptr) {
      return kshost::Failure(kshost::kHostInvalidArgument, kOperation);
    }
    kscapi::MakeEmpty(Information);
    kscapi::MakeEmpty(ValueList);
    std::string name;
    int32_t query = 0;
    if (kshost::Result result = kscapi::OneText(Name, {kOperation, "Name"}, &name); !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::QueryNumber(Query, &query); !result.ok()) return result;
    kshost::InfoAnswer answer;
    if (kshost::Result result = kshost::OnInterface(
            name, [&](kshost::Interface& iface) { return kshost::Info(iface, query, &answer); });
        !result.ok()) {
      return result;
    }
    Herror status = kscapi::FromValues(Information, {answer.text}, {kOperation, 0});
    if (status == H_MSG_OK) status = kscapi::FromValues(ValueList, answer.values, {kOperation, 0});
    if (status != H_MSG_OK) {
      kscapi::Destroy(Information);
      return kshost::Failure(status, kOperation);
    }
    return {};
  });
}

}  // extern "C"
