// Reading an operator's control tuples as the host checks them: how many values each parameter
// takes and of which types; the failure names the operator and the parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/host/c_interface/acquisition_c_api.h"
#include "sim/host/runtime/host_status.h"
#include "sim/host/runtime/values.h"

namespace kscapi {

// Where a failure is reported: the operator and its parameter's name.
struct Parameter {
  const char* operation;
  const char* name;
};

// Every value of the tuple (integers, floats, texts; a handle is of the wrong type), at least
// `minimum` of them.
kshost::Result Values(const Htuple& t, Parameter parameter, size_t minimum,
                      std::vector<kshost::Value>* values);
// Exactly one value.
kshost::Result OneValue(const Htuple& t, Parameter parameter, kshost::Value* value);
kshost::Result OneText(const Htuple& t, Parameter parameter, std::string* text);
// One integer or float.
kshost::Result OneNumber(const Htuple& t, Parameter parameter, double* number);
// The acquisition handle: one handle element, or the integer of the simple mode.
kshost::Result HandleNumber(const Htuple& t, Parameter parameter, int64_t* handle);

kshost::Result WrongCount(Parameter parameter, int64_t given, const char* wanted);
kshost::Result WrongType(Parameter parameter, const char* wanted);

// The handle tuple handed to the program: one HANDLE_PAR element.
void HandleTuple(int64_t handle, Htuple* t);

}  // namespace kscapi
