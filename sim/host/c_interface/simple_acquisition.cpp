// The acquisition operators in simple mode: single values, the handle an integer.
#include <cstring>

#include "sim/host/c_interface/acquisition_core.h"
#include "sim/host/c_interface/operator_answer.h"
#include "sim/host/c_interface/text_output.h"
#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

// A text argument; a null pointer is no text.
kshost::Result Text(const char* name, const char* text, kshost::Value* value) {
  if (text == nullptr) {
    return kshost::Result{
        kshost::kHostWrongValueType,
        std::string(name) + " is a null text: " + kshost::StatusText(kshost::kHostWrongValueType)};
  }
  *value = std::string(text);
  return {};
}

}  // namespace
}  // namespace kscapi

using kscapi::Answer;

extern "C" {

Herror open_framegrabber(const char* Name, Hlong HorizontalResolution, Hlong VerticalResolution,
                         Hlong ImageWidth, Hlong ImageHeight, Hlong StartRow, Hlong StartColumn,
                         const char* Field, Hlong BitsPerChannel, const char* ColorSpace,
                         double Generic, const char* ExternalTrigger, const char* CameraType,
                         const char* Device, Hlong Port, Hlong LineIn, Hlong* AcqHandle) {
  constexpr const char* kOperation = "open_framegrabber";
  return Answer(kOperation, [&]() -> kshost::Result {
    // An instance opened without a place for its handle could never be closed.
    if (AcqHandle == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, "AcqHandle");
    kshost::OpenArguments arguments;
    kshost::Value name;
    const struct {
      const char* name;
      const char* text;
      kshost::Value* value;
    } texts[] = {{"Name", Name, &name},
                 {"Field", Field, &arguments.field},
                 {"ColorSpace", ColorSpace, &arguments.color_space},
                 {"ExternalTrigger", ExternalTrigger, &arguments.external_trigger},
                 {"CameraType", CameraType, &arguments.camera_type},
                 {"Device", Device, &arguments.device}};
    for (const auto& each : texts) {
      if (kshost::Result result = kscapi::Text(each.name, each.text, each.value); !result.ok()) {
        return result;
      }
    }
    arguments.name = std::get<std::string>(name);
    arguments.horizontal_resolution = int64_t{HorizontalResolution};
    arguments.vertical_resolution = int64_t{VerticalResolution};
    arguments.image_width = int64_t{ImageWidth};
    arguments.image_height = int64_t{ImageHeight};
    arguments.start_row = int64_t{StartRow};
    arguments.start_column = int64_t{StartColumn};
    arguments.bits_per_channel = int64_t{BitsPerChannel};
    arguments.generic = {Generic};
    arguments.port = int64_t{Port};
    arguments.line_in = int64_t{LineIn};
    int64_t handle = 0;
    if (kshost::Result result = kshost::OpenHandle(arguments, &handle); !result.ok()) {
      return result;
    }
    *AcqHandle = handle;
    return {};
  });
}

Herror close_framegrabber(Hlong AcqHandle) {
  return Answer("close_framegrabber", [&] { return kshost::CloseHandle(AcqHandle); });
}

Herror grab_image(Hobject* Image, Hlong AcqHandle) {
  return Answer("grab_image",
                [&] { return kscapi::GrabInto("grab_image", AcqHandle, false, 0.0, Image); });
}

Herror grab_image_async(Hobject* Image, Hlong AcqHandle, double MaxDelay) {
  return Answer("grab_image_async", [&] {
    return kscapi::GrabInto("grab_image_async", AcqHandle, true, MaxDelay, Image);
  });
}

Herror grab_image_start(Hlong AcqHandle, double MaxDelay) {
  return Answer("grab_image_start", [&] { return kscapi::GrabStart(AcqHandle, MaxDelay); });
}

Herror set_framegrabber_param(Hlong AcqHandle, const char* Param, const char* Value) {
  constexpr const char* kOperation = "set_framegrabber_param";
  return Answer(kOperation, [&]() -> kshost::Result {
    kshost::Value name;
    kshost::Value value;
    if (kshost::Result result = kscapi::Text("Param", Param, &name); !result.ok()) {
      return result;
    }
    if (kshost::Result result = kscapi::Text("Value", Value, &value); !result.ok()) {
      return result;
    }
    return kscapi::SetParameter(AcqHandle, std::get<std::string>(name), {value});
  });
}

Herror get_framegrabber_param(Hlong AcqHandle, const char* Param, char* Value) {
  constexpr const char* kOperation = "get_framegrabber_param";
  return Answer(kOperation, [&]() -> kshost::Result {
    kshost::Value name;
    if (kshost::Result result = kscapi::Text("Param", Param, &name); !result.ok()) {
      return result;
    }
    std::vector<kshost::Value> values;
    if (kshost::Result result =
            kscapi::GetParameter(AcqHandle, std::get<std::string>(name), &values);
        !result.ok()) {
      return result;
    }
    // A single value is all a text output holds.
    if (values.size() != 1) {
      return kshost::Result{kshost::kHostWrongValueCount,
                            "Value: the interface answered " + std::to_string(values.size()) +
                                " values, the simple form holds 1: " +
                                kshost::StatusText(kshost::kHostWrongValueCount)};
    }
    kscapi::CopyOut(kshost::ValueText(values.front()), Value);
    return {};
  });
}

}  // extern "C"
