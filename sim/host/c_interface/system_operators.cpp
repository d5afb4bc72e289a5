// Objects, error texts, the check mode and the system settings.
#include <string>
#include <string_view>

#include "host/host_services.h"
#include "sim/host/c_interface/control_values.h"
#include "sim/host/c_interface/operator_answer.h"
#include "sim/host/c_interface/text_output.h"
#include "sim/host/c_interface/tuple_store.h"
#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

// The object keys that stand for no object at all; clearing one clears nothing.
bool IsConstantKey(Hobject object) {
  const auto key = reinterpret_cast<uintptr_t>(object);
  return key == NO_OBJECTS || key == EMPTY_REGION || key == FULL_REGION;
}

// A system setting the stand-in keeps: its name, and how it is read and written as "true" or
// "false".
struct Setting {
  std::string_view name;
  bool (*read)();
  void (*write)(bool on);
};

constexpr Setting kSettings[] = {
    {"init_new_image", [] { return kshost::GetGlobal(HGInitNewImage) != 0; },
     [](bool on) { kshost::SetGlobal(HGInitNewImage, on ? 1 : 0); }},
    {"do_low_error", [] { return HDoLowError != 0; },
     [](bool on) { kshost::SetDoLowError(on ? 1 : 0); }},
};

const Setting* FindSetting(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

kshost::Result UnknownSetting(const std::string& name) {
  return kshost::Result{kshost::kHostUnknownSetting,
                        "\"" + name + "\": " + kshost::StatusText(kshost::kHostUnknownSetting)};
}

kshost::Result ErrorCode(const Htuple& code, Herror* status) {
  const Parameter parameter{"T_get_error_text", "ErrorCode"};
  kshost::Value value;
  if (kshost::Result result = OneValue(code, parameter, &value); !result.ok()) return result;
  const auto* whole = std::get_if<int64_t>(&value);
  if (whole == nullptr || *whole < 0 || *whole > UINT32_MAX) {
    return WrongType(parameter, "a status number");
  }
  *status = static_cast<Herror>(*whole);
  return {};
}

}  // namespace
}  // namespace kscapi

using kscapi::Answer;

extern "C" {

Herror clear_obj(Hobject object) {
  return Answer("clear_obj", [&]() -> kshost::Result {
    if (kscapi::IsConstantKey(object)) return {};
    return kshost::ClearObject(object);
  });
}

Herror gen_empty_obj(Hobject* object) {
  return Answer("gen_empty_obj", [&]() -> kshost::Result {
    if (object == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, "gen_empty_obj");
    return kshost::NewImageObject({}, "gen_empty_obj", object);
  });
}

Herror set_check(const char* check) {
  // Decided before the answer, so that "~give_error" answers its own failure as a status.
  const std::string_view mode = check != nullptr ? check : "";
  if (mode == "~give_error") kscapi::SetGiveError(false);
  return Answer("set_check", [&]() -> kshost::Result {
    if (mode == "give_error") {
      kscapi::SetGiveError(true);
      return {};
    }
    if (mode == "~give_error") return {};
    return kscapi::UnknownSetting(std::string(mode));
  });
}

Herror T_get_error_text(const Htuple ErrorCode, Htuple* ErrorMessage) {
  return Answer("T_get_error_text", [&]() -> kshost::Result {
    if (ErrorMessage == nullptr) {
      return kshost::Failure(kshost::kHostInvalidArgument, "T_get_error_text");
    }
    kscapi::MakeEmpty(ErrorMessage);
    Herror status = 0;
    if (kshost::Result result = kscapi::ErrorCode(ErrorCode, &status); !result.ok()) {
      return result;
    }
    const Herror made =
        kscapi::FromValues(ErrorMessage, {kshost::StatusText(status)}, {"T_get_error_text", 0});
    return made == H_MSG_OK ? kshost::Result{} : kshost::Failure(made, "T_get_error_text");
  });
}

Herror get_error_text(Hlong error_code, char* message) {
  return Answer("get_error_text", [&]() -> kshost::Result {
    if (error_code < 0 || error_code > UINT32_MAX) {
      return kscapi::WrongType({"get_error_text", "ErrorCode"}, "a status number");
    }
    kscapi::CopyOut(kshost::StatusText(static_cast<Herror>(error_code)), message);
    return {};
  });
}

Herror T_set_system(const Htuple SystemParameter, const Htuple Value) {
  constexpr const char* kOperation = "T_set_system";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::string name;
    std::string value;
    if (kshost::Result result =
            kscapi::OneText(SystemParameter, {kOperation, "SystemParameter"}, &name);
        !result.ok()) {
      return result;
    }
    const kscapi::Setting* setting = kscapi::FindSetting(name);
    if (setting == nullptr) return kscapi::UnknownSetting(name);
    if (kshost::Result result = kscapi::OneText(Value, {kOperation, "Value"}, &value);
        !result.ok()) {
      return result;
    }
    if (value != "true" && value != "false") {
      return kscapi::WrongType({kOperation, "Value"}, "\"true\" or \"false\"");
    }
    setting->write(value == "true");
    return {};
  });
}

Herror T_get_system(const Htuple Query, Htuple* Information) {
  constexpr const char* kOperation = "T_get_system";
  return Answer(kOperation, [&]() -> kshost::Result {
    if (Information == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, kOperation);
    kscapi::MakeEmpty(Information);
    std::string name;
    if (kshost::Result result = kscapi::OneText(Query, {kOperation, "Query"}, &name);
        !result.ok()) {
      return result;
    }
    const kscapi::Setting* setting = kscapi::FindSetting(name);
    if (setting == nullptr) return kscapi::UnknownSetting(name);
    const Herror made = kscapi::FromValues(
        Information, {std::string(setting->read() ? "true" : "false")}, {kOperation, 0});
    return made == H_MSG_OK ? kshost::Result{} : kshost::Failure(made, kOperation);
  });
}

}  // extern "C"
