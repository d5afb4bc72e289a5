// How a parameter is kept, by its type in the function list: a value as it is; a pointer to
// non-const as an output, kept after the call; a pointer to const, and a text, as an input, kept
// before it; a pointer the library does not read for us only as its address.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "tools/trace/call_list.h"
#include "tools/trace/call_record.h"

namespace kstrace {

template <typename T>
constexpr ValueType TypeOf() {
  if constexpr (std::is_same_v<T, int32_t>) return ValueType::kInt32;
  if constexpr (std::is_same_v<T, uint32_t>) return ValueType::kUInt32;
  if constexpr (std::is_same_v<T, double>) return ValueType::kFloat64;
  if constexpr (std::is_same_v<T, float>) return ValueType::kFloat32;
  if constexpr (std::is_same_v<T, CameraDeviceInfo>) return ValueType::kDeviceInfo;
  if constexpr (std::is_same_v<T, CameraResolution>) return ValueType::kResolution;
  if constexpr (std::is_same_v<T, CameraFrameHeader>) return ValueType::kFrameHeader;
  if constexpr (std::is_same_v<T, CameraCapability>) return ValueType::kCapability;
  if constexpr (std::is_same_v<T, CameraMediaType>) return ValueType::kMediaType;
}

inline uint64_t Address(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

inline void PutPointerHead(ByteWriter& w, ValueType type, uint8_t flags, const void* p) {
  w.Put(static_cast<uint8_t>(type));
  w.Put(flags);
  w.Put(Address(p));
}

// The recorded output written back into the caller's target, when it has the target's size.
inline void WriteBack(const Param& recorded, void* target, size_t size) {
  if (target == nullptr || !recorded.out || recorded.out->size != size) return;
  std::vector<uint8_t> bytes;
  if (recorded.out->Decode(&bytes)) std::memcpy(target, bytes.data(), size);
}

// ---- By type ----

// A value parameter.
template <typename T>
struct ValueCodec {
  static void Before(ByteWriter& w, T value) {
    w.Put(static_cast<uint8_t>(TypeOf<T>()));
    w.Put<uint8_t>(0);
    w.Put(value);
  }
  static void After(ByteWriter&, T, int32_t) {}
  static void Write(const Param&, T) {}
};

// A pointer to non-const: the target after the call.
template <typename T>
struct OutCodec {
  static constexpr uint8_t kFlags = kPointer | kOut;
  static void Before(ByteWriter& w, T* p) { PutPointerHead(w, TypeOf<T>(), kFlags, p); }
  static void After(ByteWriter& w, T* p, int32_t) {
    if (p == nullptr) return;
    PutBlock(w, p, sizeof(T), false);
    w.Put<uint8_t>(0);
  }
  static void Write(const Param& recorded, T* p) { WriteBack(recorded, p, sizeof(T)); }
};

// A pointer whose target is read by the call: the target before it.
template <typename T>
struct InCodec {
  static constexpr uint8_t kFlags = kPointer | kIn;
  static void Before(ByteWriter& w, const T* p) {
    PutPointerHead(w, TypeOf<T>(), kFlags, p);
    if (p != nullptr) PutBlock(w, p, sizeof(T), false);
  }
  static void After(ByteWriter&, const T*, int32_t) {}
  static void Write(const Param&, const T*) {}
};

// Read and written by the call: before and after.
template <typename T>
struct InOutCodec {
  static constexpr uint8_t kFlags = kPointer | kIn | kOut;
  static void Before(ByteWriter& w, T* p) {
    PutPointerHead(w, TypeOf<T>(), kFlags, p);
    if (p != nullptr) PutBlock(w, p, sizeof(T), false);
  }
  static void After(ByteWriter& w, T* p, int32_t status) { OutCodec<T>::After(w, p, status); }
  static void Write(const Param& recorded, T* p) { WriteBack(recorded, p, sizeof(T)); }
};

// A pointer the call carries without the library reading it for us (a window, a callback, its
// context, the caller's image buffer to draw on): kept as passed, compared null or not.
struct OpaqueCodec {
  static void Before(ByteWriter& w, const void* p) {
    PutPointerHead(w, ValueType::kOpaque, kPointer, p);
  }
};

template <typename T>
struct TypeCodec;
template <>
struct TypeCodec<int32_t> : ValueCodec<int32_t> {};
template <>
struct TypeCodec<uint32_t> : ValueCodec<uint32_t> {};
template <>
struct TypeCodec<double> : ValueCodec<double> {};
template <typename T>
struct TypeCodec<T*> : OutCodec<T> {};
template <typename T>
struct TypeCodec<const T*> : InCodec<T> {};
template <>
struct TypeCodec<const char*> {
  static void Before(ByteWriter& w, const char* text) {
    PutPointerHead(w, ValueType::kText, kPointer | kIn, text);
    if (text != nullptr) {
      PutBlock(w, text, static_cast<uint32_t>(strnlen(text, kMaxTextBytes)), false);
    }
  }
  static void After(ByteWriter&, const char*, int32_t) {}
  static void Write(const Param&, const char*) {}
};
template <>
struct TypeCodec<void*> : OpaqueCodec {
  static void After(ByteWriter&, void*, int32_t) {}
  static void Write(const Param&, void*) {}
};
template <>
struct TypeCodec<uint8_t*> : OpaqueCodec {
  static void After(ByteWriter&, uint8_t*, int32_t) {}
  static void Write(const Param&, uint8_t*) {}
};
template <>
struct TypeCodec<CameraPageCallback> {
  static void Before(ByteWriter& w, CameraPageCallback p) {
    PutPointerHead(w, ValueType::kOpaque, kPointer, reinterpret_cast<const void*>(p));
  }
  static void After(ByteWriter&, CameraPageCallback, int32_t) {}
  static void Write(const Param&, CameraPageCallback) {}
};

}  // namespace kstrace
