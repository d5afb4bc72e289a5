#include "sim/host/c_interface/tuple_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

bool IsPure(int type) {
  return type == LONG_PAR || type == FLOAT_PAR || type == STRING_PAR || type == HANDLE_PAR;
}

size_t ElementSize(int type) {
  return type == MIXED_PAR ? sizeof(Hcpar) : sizeof(INT4_8);
}

Herror Allocate(size_t bytes, Origin origin, void** block) {
  return kshost::ProgramAllocate(bytes, origin.file, origin.line, block);
}

Herror CopyText(const char* text, Origin origin, char** copy) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  void* block = nullptr;
  if (const Herror status = Allocate(length + 1, origin, &block); status != H_MSG_OK) {
    return status;
  }
  std::memcpy(block, text, length + 1);
  *copy = static_cast<char*>(block);
  return H_MSG_OK;
}

void FreeText(char* text) {
  if (text != nullptr) kshost::ProgramRelease(text);
}

void WriteCell(Htuple* t, Hlong index, const Hcpar& cell) {
  switch (t->type) {
    case LONG_PAR:
      t->elem.l[index] = cell.par.l;
      break;
    case FLOAT_PAR:
      t->elem.d[index] = cell.par.d;
      break;
    case STRING_PAR:
      t->elem.s[index] = cell.par.s;
      break;
    case HANDLE_PAR:
      t->elem.h[index] = cell.par.h;
      break;
    default:
      t->elem.cpar[index] = cell;
      break;
  }
}

// Gives the tuple an array of `type` with room for `capacity` elements, its elements moved over
// (texts keep their copies); the rest are zero, or UNDEF_PAR cells.
Herror Reshape(Htuple* t, Hlong capacity, int type, Origin origin) {
  // A length whose array would not fit the address space is refused before its size wraps.
  if (static_cast<uint64_t>(capacity) > std::numeric_limits<size_t>::max() / ElementSize(type)) {
    return kshost::kHostOutOfMemory;
  }
  void* block = nullptr;
  const size_t bytes = static_cast<size_t>(capacity) * ElementSize(type);
  if (const Herror status = Allocate(bytes, origin, &block); status != H_MSG_OK) return status;
  std::memset(block, 0, bytes);
  Htuple next{};
  next.type = type;
  next.num = t->num;
  next.capacity = capacity;
  next.free = 1;
  next.elem.l = static_cast<INT4_8*>(block);
  for (Hlong i = 0; i < t->num; ++i) {
    Hcpar cell{};
    ReadElement(*t, i, &cell);
    WriteCell(&next, i, cell);
  }
  if (!InPlace(*t) && t->elem.l != nullptr && t->free) kshost::ProgramRelease(t->elem.l);
  *t = next;
  return H_MSG_OK;
}

void FreeElementText(Htuple* t, Hlong index) {
  Hcpar cell{};
  if (ReadElement(*t, index, &cell) && cell.type == STRING_PAR) FreeText(cell.par.s);
}

}  // namespace

void MakeEmpty(Htuple* t) {
  *t = Htuple{};
  t->type = UNDEF_PAR;
}

void Destroy(Htuple* t) {
  if (t == nullptr) return;
  if (WellFormed(*t)) {
    for (Hlong i = 0; i < t->num; ++i) FreeElementText(t, i);
    if (!InPlace(*t) && t->elem.l != nullptr && t->free) kshost::ProgramRelease(t->elem.l);
  }
  MakeEmpty(t);
}

Herror Create(Htuple* t, Hlong length, int type, Origin origin) {
  MakeEmpty(t);
  if (length < 0) return kshost::kHostInvalidArgument;
  if (length == 0) return H_MSG_OK;
  const int array_type = IsPure(type) ? type : MIXED_PAR;
  Htuple fresh{};
  if (const Herror status = Reshape(&fresh, length, array_type, origin); status != H_MSG_OK) {
    return status;
  }
  fresh.num = length;
  if (array_type == STRING_PAR) {
    for (Hlong i = 0; i < length; ++i) {
      if (const Herror status = CopyText("", origin, &fresh.elem.s[i]); status != H_MSG_OK) {
        Destroy(&fresh);
        return status;
      }
    }
  }
  *t = fresh;
  return H_MSG_OK;
}

Herror SetElement(Htuple* t, Hlong index, const Hcpar& cell, Origin origin) {
  if (t == nullptr || index < 0 || index == std::numeric_limits<Hlong>::max() || !WellFormed(*t) ||
      !IsPure(cell.type)) {
    return kshost::kHostInvalidArgument;
  }
  Hcpar value = cell;
  if (cell.type == STRING_PAR) {
    if (const Herror status = CopyText(cell.par.s, origin, &value.par.s); status != H_MSG_OK) {
      return status;
    }
  }
  // The one element of an empty or single tuple stays in place.
  const bool has_array = t->num > 0 && !InPlace(*t);
  if (index == 0 && !has_array) {
    if (t->num == 1) FreeElementText(t, 0);
    t->val = value.par;
    t->type = value.type;
    t->num = 1;
    t->capacity = 0;
    t->free = 0;
    t->elem.l = nullptr;
    return H_MSG_OK;
  }
  const Hlong needed = std::max(t->num, index + 1);
  const bool pure_fits = t->num > 0 && t->type == value.type && index <= t->num;
  const int type = pure_fits ? value.type : MIXED_PAR;
  if (!has_array || type != t->type || needed > t->capacity) {
    const Hlong capacity = std::max<Hlong>(needed, has_array ? t->capacity * 2 : needed);
    if (const Herror status = Reshape(t, capacity, type, origin); status != H_MSG_OK) {
      if (value.type == STRING_PAR) FreeText(value.par.s);
      return status;
    }
  }
  if (index < t->num) FreeElementText(t, index);
  t->num = needed;
  WriteCell(t, index, value);
  return H_MSG_OK;
}

Herror FromValues(Htuple* t, const std::vector<kshost::Value>& values, Origin origin) {
  MakeEmpty(t);
  Htuple built{};
  MakeEmpty(&built);
  for (size_t i = 0; i < values.size(); ++i) {
    Hcpar cell{};
    std::string text;
    if (const auto* whole = std::get_if<int64_t>(&values[i])) {
      cell.par.l = *whole;
      cell.type = LONG_PAR;
    } else if (const auto* number = std::get_if<double>(&values[i])) {
      cell.par.d = *number;
      cell.type = FLOAT_PAR;
    } else {
      text = std::get<std::string>(values[i]);
      cell.par.s = text.data();
      cell.type = STRING_PAR;
    }
    if (const Herror status = SetElement(&built, static_cast<Hlong>(i), cell, origin);
        status != H_MSG_OK) {
      Destroy(&built);
      return status;
    }
  }
  *t = built;
  return H_MSG_OK;
}

}  // namespace kscapi
