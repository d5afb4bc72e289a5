// A field that threads share without a lock (a value that set and get write while a grab or a
// close reads it): every access is one atomic load or store, so a reader sees a whole value,
// old or new, and the record keeps its layout.
#pragma once

#include <atomic>
#include <type_traits>

template <typename T>
T LoadShared(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
void StoreShared(T& field, std::type_identity_t<T> value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
