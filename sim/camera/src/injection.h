// Injected statuses and getter overrides: how tests make the library answer what a failing or
// unusual camera would.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kssim {

struct InjectionDecision {
  int32_t status;
  bool write_outputs;
};

class Injections {
 public:
  // A new injection for a function replaces the one it had.
  void Add(const std::string& function, int32_t status, int nth, bool write_outputs);
  void Clear();
  // Counts the call; answers the status to inject when this call is the one.
  std::optional<InjectionDecision> OnCall(const char* function);
  int fired() const;

 private:
  struct Injection {
    int32_t status;
    int nth;  // 0: every call; n: only the n-th call after Add
    bool write_outputs;
    int calls = 0;
  };
  mutable std::mutex mutex_;
  std::atomic<bool> any_{false};  // lets calls pass without the lock when nothing is injected
  std::map<std::string, Injection> injections_;
  int fired_ = 0;
};

class Overrides {
 public:
  void Set(const std::string& function, int output_index, double value);
  void Clear();
  std::optional<double> Find(const char* function, int output_index) const;

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> any_{false};
  std::map<std::pair<std::string, int>, double> values_;
};

}  // namespace kssim
