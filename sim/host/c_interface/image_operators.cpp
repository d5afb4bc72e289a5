// Image access, tuple and simple mode: pointers, type, size and channels of an image object.
#include <string>
#include <vector>

#include "sim/host/c_interface/operator_answer.h"
#include "sim/host/c_interface/text_output.h"
#include "sim/host/c_interface/tuple_store.h"
#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

const char* TypeText(int32_t kind) {
  return kind == UINT2_IMAGE ? "uint2" : "byte";
}

Hlong Address(const void* pixels) {
  return static_cast<Hlong>(reinterpret_cast<uintptr_t>(pixels));
}

// The object's channels, at least `minimum` of them (exactly `exact` when that is not 0).
kshost::Result Channels(const char* operation, Hobject object, size_t minimum, size_t exact,
                        std::vector<kshost::ObjectChannel>* channels) {
  if (kshost::Result result = kshost::ObjectChannels(object, channels); !result.ok()) {
    return kshost::Failure(result.status, operation);
  }
  if (channels->size() < minimum || (exact != 0 && channels->size() != exact)) {
    return kshost::Result{kshost::kHostWrongImage,
                          std::string(operation) + ": the object has " +
                              std::to_string(channels->size()) +
                              " channel(s): " + kshost::StatusText(kshost::kHostWrongImage)};
  }
  return {};
}

// Fills each wanted output tuple with its one value; on failure none is left filled.
kshost::Result Outputs(const char* operation,
                       std::initializer_list<std::pair<Htuple*, kshost::Value>> outputs) {
  for (const auto& [tuple, value] : outputs) {
    if (tuple != nullptr) MakeEmpty(tuple);
  }
  for (const auto& [tuple, value] : outputs) {
    if (tuple == nullptr) continue;
    if (const Herror status = FromValues(tuple, {value}, {operation, 0}); status != H_MSG_OK) {
      for (const auto& [filled, unused] : outputs) {
        if (filled != nullptr) Destroy(filled);
      }
      return kshost::Failure(status, operation);
    }
  }
  return {};
}

template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace
}  // namespace kscapi

using kscapi::Answer;
using kscapi::Channels;
using kshost::ObjectChannel;
using kshost::Value;

extern "C" {

Herror T_get_image_pointer1(const Hobject Image, Htuple* Pointer, Htuple* Type, Htuple* Width,
                            Htuple* Height) {
  constexpr const char* kOperation = "T_get_image_pointer1";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    const ObjectChannel& first = channels.front();
    return kscapi::Outputs(kOperation, {{Pointer, Value(kscapi::Address(first.pixels))},
                                        {Type, Value(std::string(kscapi::TypeText(first.kind)))},
                                        {Width, Value(int64_t{first.width})},
                                        {Height, Value(int64_t{first.height})}});
  });
}

Herror T_get_image_pointer3(const Hobject ImageRGB, Htuple* PointerRed, Htuple* PointerGreen,
                            Htuple* PointerBlue, Htuple* Type, Htuple* Width, Htuple* Height) {
  constexpr const char* kOperation = "T_get_image_pointer3";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, ImageRGB, 3, 3, &channels); !result.ok()) {
      return result;
    }
    return kscapi::Outputs(kOperation,
                           {{PointerRed, Value(kscapi::Address(channels[0].pixels))},
                            {PointerGreen, Value(kscapi::Address(channels[1].pixels))},
                            {PointerBlue, Value(kscapi::Address(channels[2].pixels))},
                            {Type, Value(std::string(kscapi::TypeText(channels[0].kind)))},
                            {Width, Value(int64_t{channels[0].width})},
                            {Height, Value(int64_t{channels[0].height})}});
  });
}

Herror T_get_image_size(const Hobject Image, Htuple* Width, Htuple* Height) {
  constexpr const char* kOperation = "T_get_image_size";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    return kscapi::Outputs(kOperation, {{Width, Value(int64_t{channels[0].width})},
                                        {Height, Value(int64_t{channels[0].height})}});
  });
}

Herror T_get_image_type(const Hobject Image, Htuple* Type) {
  constexpr const char* kOperation = "T_get_image_type";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    return kscapi::Outputs(kOperation,
                           {{Type, Value(std::string(kscapi::TypeText(channels[0].kind)))}});
  });
}

Herror T_count_channels(const Hobject MultiChannelImage, Htuple* Channels) {
  constexpr const char* kOperation = "T_count_channels";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = kscapi::Channels(kOperation, MultiChannelImage, 0, 0, &channels);
        !result.ok()) {
      return result;
    }
    return kscapi::Outputs(kOperation, {{Channels, Value(static_cast<int64_t>(channels.size()))}});
  });
}

Herror get_image_pointer1(const Hobject Image, Hlong* Pointer, char* Type, Hlong* Width,
                          Hlong* Height) {
  constexpr const char* kOperation = "get_image_pointer1";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    kscapi::Put(Pointer, kscapi::Address(channels[0].pixels));
    kscapi::CopyOut(kscapi::TypeText(channels[0].kind), Type);
    kscapi::Put(Width, Hlong{channels[0].width});
    kscapi::Put(Height, Hlong{channels[0].height});
    return {};
  });
}

Herror get_image_pointer3(const Hobject ImageRGB, Hlong* PointerRed, Hlong* PointerGreen,
                          Hlong* PointerBlue, char* Type, Hlong* Width, Hlong* Height) {
  constexpr const char* kOperation = "get_image_pointer3";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, ImageRGB, 3, 3, &channels); !result.ok()) {
      return result;
    }
    kscapi::Put(PointerRed, kscapi::Address(channels[0].pixels));
    kscapi::Put(PointerGreen, kscapi::Address(channels[1].pixels));
    kscapi::Put(PointerBlue, kscapi::Address(channels[2].pixels));
    kscapi::CopyOut(kscapi::TypeText(channels[0].kind), Type);
    kscapi::Put(Width, Hlong{channels[0].width});
    kscapi::Put(Height, Hlong{channels[0].height});
    return {};
  });
}

Herror get_image_size(const Hobject Image, Hlong* Width, Hlong* Height) {
  constexpr const char* kOperation = "get_image_size";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    kscapi::Put(Width, Hlong{channels[0].width});
    kscapi::Put(Height, Hlong{channels[0].height});
    return {};
  });
}

Herror get_image_type(const Hobject Image, char* Type) {
  constexpr const char* kOperation = "get_image_type";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = Channels(kOperation, Image, 1, 0, &channels); !result.ok()) {
      return result;
    }
    kscapi::CopyOut(kscapi::TypeText(channels[0].kind), Type);
    return {};
  });
}

Herror count_channels(const Hobject MultiChannelImage, Hlong* Channels) {
  constexpr const char* kOperation = "count_channels";
  return Answer(kOperation, [&]() -> kshost::Result {
    std::vector<ObjectChannel> channels;
    if (kshost::Result result = kscapi::Channels(kOperation, MultiChannelImage, 0, 0, &channels);
        !result.ok()) {
      return result;
    }
    kscapi::Put(Channels, static_cast<Hlong>(channels.size()));
    return {};
  });
}

}  // extern "C"
