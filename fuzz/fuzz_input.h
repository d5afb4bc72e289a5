// Reads a fuzzer's bytes as a sequence of choices: numbers, texts, picks from a list. Every read
// succeeds; past the end the input reads as zeros and empty texts, so a short input is simply a
// short run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace ksfuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  size_t remaining() const { return empty() ? 0 : size_ - at_; }

  uint8_t Byte() { return empty() ? 0 : data_[at_++]; }
  bool Flag() { return (Byte() & 1) != 0; }

  // A value of an integer or floating-point type from its bytes, as they lie in memory.
  template <typename T>
  T Raw() {
    static_assert(std::is_trivially_copyable_v<T>);
    // The bytes left, up to the value's size; zeros after the end (as Byte() answers).
    unsigned char bytes[sizeof(T)] = {};
    const size_t taken = std::min(sizeof(T), remaining());
    if (taken > 0) std::memcpy(bytes, data_ + at_, taken);
    at_ += taken;
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // A number from 0 to count - 1 (0 when count is 0).
  size_t Below(size_t count) {
    if (count <= 1) return 0;
    return (count <= 256 ? Byte() : Raw<uint32_t>()) % count;
  }

  // An integer that is often one of the edges that break code: small numbers, the limits of the
  // 32- and 64-bit types and their neighbours, or any 64-bit value.
  int64_t Integer() {
    static constexpr int64_t kEdges[] = {0,          1,         -1,        2,
                                         8,          255,       256,       65535,
                                         65536,      INT32_MAX, INT32_MIN, int64_t{INT32_MAX} + 1,
                                         UINT32_MAX, INT64_MAX, INT64_MIN, INT64_MAX - 1};
    const uint8_t kind = Byte();
    if (kind < 64) return static_cast<int8_t>(Byte());
    if (kind < 160) return kEdges[Byte() % std::size(kEdges)];
    if (kind < 200) return Raw<int32_t>();
    return Raw<int64_t>();
  }

  // A double that is often whole, a fraction, huge, tiny, infinite or not a number.
  double Float() {
    const uint8_t kind = Byte();
    if (kind < 96) return static_cast<double>(static_cast<int8_t>(Byte())) / 4.0;
    if (kind < 128) return static_cast<double>(Integer());
    return Raw<double>();
  }

  // Up to max_size bytes, NUL bytes included.
  std::string Text(size_t max_size) {
    const size_t size = Below(max_size + 1);
    std::string text;
    while (text.size() < size && !empty()) text.push_back(static_cast<char>(Byte()));
    return text;
  }

  // What is left, whole.
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data_) + at_, remaining());
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace ksfuzz
