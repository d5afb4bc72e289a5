// What one ksacq command line asks for: the global options, the open arguments and the steps,
// in the order they run.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/host/runtime/operators.h"
#include "sim/host/runtime/values.h"

namespace ksacq {

// The module the runtime finds for this name: hAcqKestrolane.
inline constexpr const char* kDefaultInterface = "Kestrolane";

struct GlobalOptions {
  std::string interface_name = kDefaultInterface;
  bool json = false;
  bool trace = false;
};

// How a value given on the command line is sent.
enum class ValueType { kAsWritten, kInteger, kFloat, kText };

struct ListStep {};
struct InfoStep {
  std::string query;  // a number or one of the host's query names
};
struct ParamsStep {};
struct InterfaceStep {};
struct StartStep {
  double max_delay = -1.0;
};
struct SetStep {
  std::string name;
  kshost::Value value;
};
struct GetStep {
  std::string name;
};
struct GrabStep {
  int64_t count = 1;
  std::string pattern;
  bool async = false;
  double max_delay = -1.0;
};

using Step = std::variant<ListStep, InfoStep, ParamsStep, InterfaceStep, StartStep, SetStep,
                          GetStep, GrabStep>;

// Whether the step works on an open camera (the first such step opens it).
bool NeedsCamera(const Step& step);
// The step's name as the command line spells it.
const char* StepName(const Step& step);

struct Invocation {
  GlobalOptions global;
  kshost::OpenArguments open;
  std::vector<Step> steps;
};

}  // namespace ksacq
