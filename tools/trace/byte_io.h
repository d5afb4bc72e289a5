// Little-endian bytes in and out. The reader never reads past its end: every read checks what
// is left, and a failed read leaves the reader failed for good.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kstrace {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  template <typename T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = out_.size();
    out_.resize(at + sizeof(T));
    std::memcpy(out_.data() + at, &value, sizeof(T));
  }
  void PutBytes(const void* data, size_t size) {
    if (size == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
  }
  size_t size() const { return out_.size(); }
  // Overwrites bytes already written (a length or a time known only later).
  template <typename T>
  void PutAt(size_t at, T value) {
    std::memcpy(out_.data() + at, &value, sizeof(T));
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t>& out_;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  bool Get(T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (failed_ || size_ - at_ < sizeof(T)) return Fail();
    std::memcpy(value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  // A view of the next `size` bytes; null (and failed) when fewer are left.
  const uint8_t* Take(size_t size) {
    if (failed_ || size_ - at_ < size) {
      Fail();
      return nullptr;
    }
    const uint8_t* here = data_ + at_;
    at_ += size;
    return here;
  }
  size_t left() const { return failed_ ? 0 : size_ - at_; }
  bool ok() const { return !failed_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace kstrace
