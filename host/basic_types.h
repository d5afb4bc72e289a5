// The host's basic types and limits, as it declares them for interface version 1300 on x86-64.
// The widths are the same on Win64 (LLP64) and Linux (LP64); the checks below hold on both.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using Herror = uint32_t;  // a status number; unsigned, as the host has it
using Hproc_handle = void*;
using HINT = int;
using HBOOL = unsigned char;  // 1 is true
using HBYTE = unsigned char;
using HIMGDIM = int;
using INT4 = int;
using INT4_8 = int64_t;  // __int64 on Win64, long on LP64: 8 bytes on both
using Hlong = INT4_8;
using Hkey = long*;
using HImageFreeProc = void (*)(void*);
using HAcqCallback = Herror (*)(void*, void*, void*);

}  // extern "C"

inline constexpr size_t MAX_STRING = 1024;  // every text member of the records, NUL included
inline constexpr HINT FG_MAX_INST = 256;    // instance cells per interface
inline constexpr size_t FG_NUM_RESERVED = 20;

static_assert(sizeof(Herror) == 4 && static_cast<Herror>(-1) > 0);
static_assert(sizeof(Hproc_handle) == 8);
static_assert(sizeof(HINT) == 4 && sizeof(INT4) == 4 && sizeof(HIMGDIM) == 4);
static_assert(sizeof(HBOOL) == 1 && sizeof(HBYTE) == 1);
static_assert(sizeof(INT4_8) == 8 && sizeof(Hlong) == 8);
static_assert(sizeof(Hkey) == 8 && sizeof(HImageFreeProc) == 8 && sizeof(HAcqCallback) == 8);
