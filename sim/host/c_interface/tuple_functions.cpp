// The exported tuple functions: the unchecked F_ forms, and the checked M forms, which report a
// failure on standard error labelled with the caller's file and line.
#include <cstdio>
#include <string>

#include "sim/host/c_interface/tuple_store.h"
#include "sim/host/runtime/host_status.h"

namespace kscapi {
namespace {

constexpr Origin kUnchecked{"tuple function", 0};

Origin CallerOrigin(const char* file, int line) {
  return file != nullptr ? Origin{file, line} : kUnchecked;
}

void Report(const char* function, const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s: %s\n", file != nullptr ? file : "?", line, function,
               what.c_str());
}

void ReportStatus(const char* function, const char* file, int line, Herror status) {
  if (status != H_MSG_OK) Report(function, file, line, kshost::StatusText(status));
}

Hcpar Cell(int type, Hpar par) {
  Hcpar cell{};
  cell.par = par;
  cell.type = type;
  return cell;
}
Hcpar Integer(Hlong value) {
  Hpar par{};
  par.l = value;
  return Cell(LONG_PAR, par);
}
Hcpar Number(double value) {
  Hpar par{};
  par.d = value;
  return Cell(FLOAT_PAR, par);
}
Hcpar Text(const char* value) {
  Hpar par{};
  par.s = const_cast<char*>(value);  // copied by SetElement, never written
  return Cell(STRING_PAR, par);
}
Hcpar Handle(Hphandle value) {
  Hpar par{};
  par.h = value;
  return Cell(HANDLE_PAR, par);
}

// The element of the type asked for; the reason when there is none.
bool Typed(const Htuple* t, Hlong index, int type, Hcpar* cell, std::string* why) {
  if (t == nullptr) {
    *why = "no tuple";
    return false;
  }
  if (!ReadElement(*t, index, cell)) {
    *why = "index " + std::to_string(index) + " outside a tuple of " + std::to_string(t->num);
    return false;
  }
  if (cell->type != type) {
    *why = "element " + std::to_string(index) + " has type " + std::to_string(cell->type) +
           ", not " + std::to_string(type);
    return false;
  }
  return true;
}

Herror SetChecked(Htuple* t, Hlong index, const Hcpar& cell, Origin origin) {
  if (t == nullptr) return kshost::kHostInvalidArgument;
  return SetElement(t, index, cell, origin);
}

Herror CreateOne(Htuple* t, const Hcpar& cell, Origin origin) {
  if (t == nullptr) return kshost::kHostInvalidArgument;
  MakeEmpty(t);
  return SetElement(t, 0, cell, origin);
}

}  // namespace
}  // namespace kscapi

extern "C" {

void F_create_tuple(Htuple* t, Hlong length) {
  if (t != nullptr) kscapi::Create(t, length, UNDEF_PAR, kscapi::kUnchecked);
}
void F_create_tuple_type(Htuple* t, Hlong length, int type) {
  if (t != nullptr) kscapi::Create(t, length, type, kscapi::kUnchecked);
}
void F_destroy_tuple(Htuple* t) {
  kscapi::Destroy(t);
}
void F_create_tuple_i(Htuple* t, Hlong value) {
  kscapi::CreateOne(t, kscapi::Integer(value), kscapi::kUnchecked);
}
void F_create_tuple_d(Htuple* t, double value) {
  kscapi::CreateOne(t, kscapi::Number(value), kscapi::kUnchecked);
}
void F_create_tuple_s(Htuple* t, const char* value) {
  kscapi::CreateOne(t, kscapi::Text(value), kscapi::kUnchecked);
}
void F_set_i(Htuple* t, Hlong value, Hlong idx) {
  kscapi::SetChecked(t, idx, kscapi::Integer(value), kscapi::kUnchecked);
}
void F_set_d(Htuple* t, double value, Hlong idx) {
  kscapi::SetChecked(t, idx, kscapi::Number(value), kscapi::kUnchecked);
}
void F_set_s(Htuple* t, const char* value, Hlong idx) {
  kscapi::SetChecked(t, idx, kscapi::Text(value), kscapi::kUnchecked);
}
Hlong F_get_i(const Htuple* t, Hlong idx) {
  Hcpar cell{};
  std::string why;
  return kscapi::Typed(t, idx, LONG_PAR, &cell, &why) ? cell.par.l : 0;
}
double F_get_d(const Htuple* t, Hlong idx) {
  Hcpar cell{};
  std::string why;
  return kscapi::Typed(t, idx, FLOAT_PAR, &cell, &why) ? cell.par.d : 0.0;
}
const char* F_get_s(const Htuple* t, Hlong idx) {
  Hcpar cell{};
  std::string why;
  if (!kscapi::Typed(t, idx, STRING_PAR, &cell, &why)) return nullptr;
  return cell.par.s != nullptr ? cell.par.s : "";
}
Hphandle F_get_h(const Htuple* t, Hlong idx) {
  Hcpar cell{};
  std::string why;
  return kscapi::Typed(t, idx, HANDLE_PAR, &cell, &why) ? cell.par.h : nullptr;
}

void Mcreate_tuple(Htuple* t, Hlong length, const char* file, int line) {
  if (t == nullptr) return kscapi::Report("create_tuple", file, line, "no tuple");
  kscapi::ReportStatus("create_tuple", file, line,
                       kscapi::Create(t, length, UNDEF_PAR, kscapi::CallerOrigin(file, line)));
}
void Mdestroy_tuple(Htuple* t, const char* file, int line) {
  if (t == nullptr) return kscapi::Report("destroy_tuple", file, line, "no tuple");
  kscapi::Destroy(t);
}
Hlong Mlength_tuple(const Htuple* t, const char* file, int line) {
  if (t == nullptr || !kscapi::WellFormed(*t)) {
    kscapi::Report("length_tuple", file, line, "no tuple");
    return 0;
  }
  return t->num;
}
int Mget_type(const Htuple* t, Hlong idx, const char* file, int line) {
  if (t == nullptr) {
    kscapi::Report("get_type", file, line, "no tuple");
    return UNDEF_PAR;
  }
  Hcpar cell{};
  // Past the end is no failure: the type there is UNDEF_PAR.
  return kscapi::ReadElement(*t, idx, &cell) ? cell.type : UNDEF_PAR;
}
void Mset_i(Htuple* t, Hlong value, Hlong idx, const char* file, int line) {
  kscapi::ReportStatus(
      "set_i", file, line,
      kscapi::SetChecked(t, idx, kscapi::Integer(value), kscapi::CallerOrigin(file, line)));
}
void Mset_d(Htuple* t, double value, Hlong idx, const char* file, int line) {
  kscapi::ReportStatus(
      "set_d", file, line,
      kscapi::SetChecked(t, idx, kscapi::Number(value), kscapi::CallerOrigin(file, line)));
}
void Mset_s(Htuple* t, const char* value, Hlong idx, const char* file, int line) {
  kscapi::ReportStatus(
      "set_s", file, line,
      kscapi::SetChecked(t, idx, kscapi::Text(value), kscapi::CallerOrigin(file, line)));
}
void Mset_h(Htuple* t, Hphandle value, Hlong idx, const char* file, int line) {
  kscapi::ReportStatus(
      "set_h", file, line,
      kscapi::SetChecked(t, idx, kscapi::Handle(value), kscapi::CallerOrigin(file, line)));
}
Hlong Mget_i(const Htuple* t, Hlong idx, const char* file, int line) {
  Hcpar cell{};
  std::string why;
  if (kscapi::Typed(t, idx, LONG_PAR, &cell, &why)) return cell.par.l;
  kscapi::Report("get_i", file, line, why);
  return 0;
}
double Mget_d(const Htuple* t, Hlong idx, const char* file, int line) {
  Hcpar cell{};
  std::string why;
  if (kscapi::Typed(t, idx, FLOAT_PAR, &cell, &why)) return cell.par.d;
  kscapi::Report("get_d", file, line, why);
  return 0.0;
}
const char* Mget_s(const Htuple* t, Hlong idx, const char* file, int line) {
  Hcpar cell{};
  std::string why;
  if (kscapi::Typed(t, idx, STRING_PAR, &cell, &why)) return cell.par.s ? cell.par.s : "";
  kscapi::Report("get_s", file, line, why);
  return nullptr;
}
Hphandle Mget_h(const Htuple* t, Hlong idx, const char* file, int line) {
  Hcpar cell{};
  std::string why;
  if (kscapi::Typed(t, idx, HANDLE_PAR, &cell, &why)) return cell.par.h;
  kscapi::Report("get_h", file, line, why);
  return nullptr;
}
void Mcreate_tuple_i(Htuple* t, Hlong value, const char* file, int line) {
  kscapi::ReportStatus(
      "create_tuple_i", file, line,
      kscapi::CreateOne(t, kscapi::Integer(value), kscapi::CallerOrigin(file, line)));
}
void Mcreate_tuple_d(Htuple* t, double value, const char* file, int line) {
  kscapi::ReportStatus(
      "create_tuple_d", file, line,
      kscapi::CreateOne(t, kscapi::Number(value), kscapi::CallerOrigin(file, line)));
}
void Mcreate_tuple_s(Htuple* t, const char* value, const char* file, int line) {
  kscapi::ReportStatus("create_tuple_s", file, line,
                       kscapi::CreateOne(t, kscapi::Text(value), kscapi::CallerOrigin(file, line)));
}

}  // extern "C"
