// Parameter and information tests on the real module: value cells, set and get through the
// interface record's slots, and the simulated library's call log as the witness.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/module_fixture.h"

namespace kstest {

inline Hcpar IntCell(int64_t value) {
  Hcpar cell{};
  cell.par.l = value;
  cell.type = LONG_PAR;
  return cell;
}
inline Hcpar FloatCell(double value) {
  Hcpar cell{};
  cell.par.d = value;
  cell.type = DOUBLE_PAR;
  return cell;
}
inline Hcpar TextCell(const char* text) {
  Hcpar cell{};
  cell.par.s = const_cast<char*>(text);
  cell.type = STRING_PAR;
  return cell;
}

// A get's answer: status, count and the cells the module wrote (all eight the host offers).
struct GetAnswer {
  Herror status;
  int32_t count;
  std::vector<Hcpar> cells;
};

// One expected camera library call: the function and its arguments after the camera handle.
using Call = LibraryCall;

class ParamsTest : public ModuleTest {
 protected:
  static constexpr int32_t kHostCells = 10;  // room beyond the 8 of the largest answer
  static constexpr int32_t kUntouchedType = -99;

  // The first camera (colour) opened as gray with 8 bits, the call log cleared after it.
  FGInstance* OpenCamera(const OpenArgs& args = {}) {
    FGInstance* instance = nullptr;
    const Herror status = Open(args, &instance);
    EXPECT_EQ(status, H_MSG_OK) << "open " << args.device;
    ClearCalls();
    return instance;
  }

  // An instance that the open-request tied to a slot but that was never opened: no camera
  // handle, and the slot as registration left it. The slot stays free, so the next open takes
  // the same slot: query it before opening anything else.
  FGInstance* Unopened(const OpenArgs& args = {}) {
    FGInstance* instance = NewInstance(args);
    FGInstance** cell = record().OpenRequest(proc_id(), instance);
    EXPECT_NE(cell, nullptr);
    ClearCalls();
    return instance;
  }

  Herror Set(FGInstance* instance, const char* name, Hcpar value) {
    std::string param = name;  // the host passes a buffer of its own
    return record().SetParam(proc_id(), instance, param.data(), &value, 1);
  }

  // The host's room of cells, marked so that unwritten cells show; count starts at 7.
  GetAnswer Get(FGInstance* instance, const char* name, int32_t count = 7) {
    GetAnswer answer{0, count, std::vector<Hcpar>(kHostCells)};
    for (Hcpar& cell : answer.cells) {
      cell.par.l = 0x5A5A5A5A;
      cell.type = kUntouchedType;
    }
    std::string param = name;
    answer.status =
        record().GetParam(proc_id(), instance, param.data(), answer.cells.data(), &answer.count);
    return answer;
  }

  // The calls since the last ClearCalls, the handle checked and left out of the arguments.
  std::vector<Call> CallsOn(FGInstance* instance) {
    const std::string handle = std::to_string(StateOf(instance).camera_handle);
    std::vector<Call> calls;
    for (const LoggedCall& logged : Calls()) {
      std::string rest = logged.arguments;
      if (rest == handle) {
        rest.clear();
      } else if (rest.rfind(handle + ", ", 0) == 0) {
        rest = rest.substr(handle.size() + 2);
      } else {
        ADD_FAILURE() << logged.function << "(" << logged.arguments << ") not on handle " << handle;
      }
      calls.push_back({logged.function, rest});
    }
    return calls;
  }
};

// A value cell for test names: 5, 2.5f, "text".
inline std::string ValueName(const Hcpar& cell) {
  char text[64];
  switch (cell.type) {
    case LONG_PAR:
      return std::to_string(cell.par.l);
    case DOUBLE_PAR:
      std::snprintf(text, sizeof text, "%gf", cell.par.d);
      return text;
    case STRING_PAR:
      return *cell.par.s != '\0' ? cell.par.s : "(empty)";
    default:
      return "?";
  }
}

inline std::string TextOf(const Hcpar& cell) {
  return cell.type == STRING_PAR && cell.par.s != nullptr ? std::string(cell.par.s) : "<not text>";
}

}  // namespace kstest
