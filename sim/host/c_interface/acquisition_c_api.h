/* The host's C language interface for programs that drive an acquisition interface: control
 * tuples, iconic objects, the acquisition and image-access operators in tuple mode and in simple
 * mode, error texts and the system settings. The stand-in builds it as libhalconc.so /
 * libhalconcxl.so (Windows halconc.dll / halconcxl.dll), each over its own edition's host library
 * (libhalcon.so / libhalconxl.so); a program links or loads one edition's pair, and that edition's
 * host then loads the interface file of its edition (hAcqKestrolane.so or hAcqKestrolanexl.so,
 * .dll on Windows).
 *
 * Where the host finds the interface file of open_framegrabber("Kestrolane", ...): in the folders
 * of KESTROLANE_INTERFACE_PATH when that is set (the build tree's and the tests' override),
 * else in $HALCONROOT/lib/$HALCONARCH (Windows %HALCONROOT%\bin\%HALCONARCH%) when HALCONROOT is
 * set, and then in the folder of the host library's own file, as the host keeps its interfaces
 * beside itself.
 *
 * Plain C (C11, for the layout checks); the interface module never includes it. Every operator
 * answers a status: H_MSG_TRUE (2) on success. By default a failing operator prints its error on
 * standard error and ends the program; set_check("~give_error") makes every operator answer its
 * status instead. */
#ifndef KS_ACQUISITION_C_API_H
#define KS_ACQUISITION_C_API_H

#ifdef __cplusplus
/* A C++ program sees the module's own declarations of the host's basic types, value cell and
 * status numbers; the typedefs below then only restate them, and the compiler refuses a
 * disagreement. */
#include <cstddef>
#include <cstdint>

#include "host/basic_types.h"
#include "host/status_codes.h"
#include "host/value_cell.h"
#else
#include <stddef.h>
#include <stdint.h>
#endif

#if defined(_WIN32)
#if defined(KS_C_INTERFACE_BUILDING)
#define KS_C_API __declspec(dllexport)
#else
#define KS_C_API __declspec(dllimport)
#endif
#else
#define KS_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t Herror;
typedef int HINT;
typedef int64_t INT4_8;
typedef INT4_8 Hlong;
typedef long* Hkey;

#ifndef __cplusplus
/* The value cell, as the host declares it (C++ programs have it from host/value_cell.h). */
typedef union Hpar {
  INT4_8 l;
  double d;
  char* s;
  double f;
  void* h;
} Hpar;

typedef struct Hcpar {
  Hpar par;
  HINT type;
} Hcpar;

#define UNDEF_PAR 0
#define LONG_PAR 1
#define FLOAT_PAR 2
#define DOUBLE_PAR FLOAT_PAR
#define STRING_PAR 4
#define MIXED_PAR 8
#define HANDLE_PAR 16

#define MAX_STRING 1024

#define H_MSG_OK 2
#define H_MSG_TRUE H_MSG_OK
#define H_MSG_VOID 4
#define H_MSG_FAIL 5
#endif

/* An opaque handle, as a HANDLE_PAR tuple element holds it. */
typedef void* Hphandle;

/* An iconic object: a key the library hands out and takes back with clear_obj. */
typedef Hkey Hobject;

/* A control tuple. One element may sit in `val`; otherwise `elem` points at the array, of the
 * tuple's `type`, or of Hcpar cells (each with its own type) when the type is MIXED_PAR. */
typedef struct Hctuple {
  Hpar val;
  HINT type;
  INT4_8 num;
  INT4_8 capacity;
  HINT free;
  union {
    INT4_8* l;
    double* d;
    char** s;
    Hcpar* cpar;
    Hphandle* h;
  } elem;
} Hctuple;
typedef Hctuple Htuple;

#ifdef __cplusplus
}  // extern "C"

inline constexpr Herror H_MSG_FALSE = 3;
inline constexpr Hlong NO_OBJECTS = 1;
inline constexpr Hlong EMPTY_REGION = 2;
inline constexpr Hlong FULL_REGION = 3;

static_assert(sizeof(Hctuple) == 48 && alignof(Hctuple) == 8);
static_assert(offsetof(Hctuple, val) == 0 && offsetof(Hctuple, type) == 8);
static_assert(offsetof(Hctuple, num) == 16 && offsetof(Hctuple, capacity) == 24);
static_assert(offsetof(Hctuple, free) == 32 && offsetof(Hctuple, elem) == 40);
static_assert(sizeof(Hobject) == 8 && sizeof(Hphandle) == 8);

extern "C" {
#else
#define H_MSG_FALSE 3
#define NO_OBJECTS 1
#define EMPTY_REGION 2
#define FULL_REGION 3

_Static_assert(sizeof(Hpar) == 8, "Hpar is 8 bytes");
_Static_assert(sizeof(Hcpar) == 16 && offsetof(Hcpar, type) == 8, "Hcpar is 16 bytes");
_Static_assert(sizeof(Hctuple) == 48, "Hctuple is 48 bytes");
_Static_assert(offsetof(Hctuple, val) == 0 && offsetof(Hctuple, type) == 8, "Hctuple head");
_Static_assert(offsetof(Hctuple, num) == 16 && offsetof(Hctuple, capacity) == 24, "Hctuple counts");
_Static_assert(offsetof(Hctuple, free) == 32 && offsetof(Hctuple, elem) == 40, "Hctuple array");
_Static_assert(sizeof(Hobject) == 8 && sizeof(Hphandle) == 8, "pointer-wide keys");
#endif

/* ---- Tuples (unchecked forms). Strings handed in are copied; strings read out belong to the
 * tuple. An index past the end of a set grows the tuple. */
KS_C_API void F_create_tuple(Htuple* t, Hlong length);
KS_C_API void F_create_tuple_type(Htuple* t, Hlong length, int type);
KS_C_API void F_destroy_tuple(Htuple* t);
KS_C_API void F_create_tuple_i(Htuple* t, Hlong value);
KS_C_API void F_create_tuple_d(Htuple* t, double value);
KS_C_API void F_create_tuple_s(Htuple* t, const char* value);
KS_C_API void F_set_i(Htuple* t, Hlong value, Hlong idx);
KS_C_API void F_set_d(Htuple* t, double value, Hlong idx);
KS_C_API void F_set_s(Htuple* t, const char* value, Hlong idx);
KS_C_API Hlong F_get_i(const Htuple* t, Hlong idx);
KS_C_API double F_get_d(const Htuple* t, Hlong idx);
KS_C_API const char* F_get_s(const Htuple* t, Hlong idx);
KS_C_API Hphandle F_get_h(const Htuple* t, Hlong idx);

/* ---- Tuples (checked forms, what the host's tuple macros call in an ordinary build). `file` and
 * `line` label a failure on standard error; a failed read answers 0, 0.0 or a null pointer. */
KS_C_API void Mcreate_tuple(Htuple* t, Hlong length, const char* file, int line);
KS_C_API void Mdestroy_tuple(Htuple* t, const char* file, int line);
KS_C_API Hlong Mlength_tuple(const Htuple* t, const char* file, int line);
KS_C_API int Mget_type(const Htuple* t, Hlong idx, const char* file, int line);
KS_C_API void Mset_i(Htuple* t, Hlong value, Hlong idx, const char* file, int line);
KS_C_API void Mset_d(Htuple* t, double value, Hlong idx, const char* file, int line);
KS_C_API void Mset_s(Htuple* t, const char* value, Hlong idx, const char* file, int line);
KS_C_API void Mset_h(Htuple* t, Hphandle value, Hlong idx, const char* file, int line);
KS_C_API Hlong Mget_i(const Htuple* t, Hlong idx, const char* file, int line);
KS_C_API double Mget_d(const Htuple* t, Hlong idx, const char* file, int line);
KS_C_API const char* Mget_s(const Htuple* t, Hlong idx, const char* file, int line);
KS_C_API Hphandle Mget_h(const Htuple* t, Hlong idx, const char* file, int line);
KS_C_API void Mcreate_tuple_i(Htuple* t, Hlong value, const char* file, int line);
KS_C_API void Mcreate_tuple_d(Htuple* t, double value, const char* file, int line);
KS_C_API void Mcreate_tuple_s(Htuple* t, const char* value, const char* file, int line);

/* ---- Objects, errors, system. */
KS_C_API Herror clear_obj(Hobject object);
KS_C_API Herror gen_empty_obj(Hobject* object);
/* "give_error" (the default) or "~give_error". */
KS_C_API Herror set_check(const char* check);
KS_C_API Herror T_get_error_text(const Htuple ErrorCode, Htuple* ErrorMessage);
/* `message` holds at least MAX_STRING bytes. */
KS_C_API Herror get_error_text(Hlong error_code, char* message);
KS_C_API Herror T_set_system(const Htuple SystemParameter, const Htuple Value);
KS_C_API Herror T_get_system(const Htuple Query, Htuple* Information);

/* ---- Acquisition, tuple mode. Every control input is one tuple passed by value; the handle
 * is a tuple of one element, opaque to the program. */
KS_C_API Herror T_open_framegrabber(const Htuple Name, const Htuple HorizontalResolution,
                                    const Htuple VerticalResolution, const Htuple ImageWidth,
                                    const Htuple ImageHeight, const Htuple StartRow,
                                    const Htuple StartColumn, const Htuple Field,
                                    const Htuple BitsPerChannel, const Htuple ColorSpace,
                                    const Htuple Generic, const Htuple ExternalTrigger,
                                    const Htuple CameraType, const Htuple Device, const Htuple Port,
                                    const Htuple LineIn, Htuple* AcqHandle);
KS_C_API Herror T_close_framegrabber(const Htuple AcqHandle);
KS_C_API Herror T_grab_image(Hobject* Image, const Htuple AcqHandle);
KS_C_API Herror T_grab_image_async(Hobject* Image, const Htuple AcqHandle, const Htuple MaxDelay);
KS_C_API Herror T_grab_image_start(const Htuple AcqHandle, const Htuple MaxDelay);
KS_C_API Herror T_set_framegrabber_param(const Htuple AcqHandle, const Htuple Param,
                                         const Htuple Value);
KS_C_API Herror T_get_framegrabber_param(const Htuple AcqHandle, const Htuple Param, Htuple* Value);
KS_C_API Herror T_info_framegrabber(const Htuple Name, const Htuple Query, Htuple* Information,
                                    Htuple* ValueList);

/* ---- Image access, tuple mode. A pointer comes back as an integer (the address); the type as
 * a text ("byte", "uint2"). */
KS_C_API Herror T_get_image_pointer1(const Hobject Image, Htuple* Pointer, Htuple* Type,
                                     Htuple* Width, Htuple* Height);
KS_C_API Herror T_get_image_pointer3(const Hobject ImageRGB, Htuple* PointerRed,
                                     Htuple* PointerGreen, Htuple* PointerBlue, Htuple* Type,
                                     Htuple* Width, Htuple* Height);
KS_C_API Herror T_get_image_size(const Hobject Image, Htuple* Width, Htuple* Height);
KS_C_API Herror T_get_image_type(const Hobject Image, Htuple* Type);
KS_C_API Herror T_count_channels(const Hobject MultiChannelImage, Htuple* Channels);

/* ---- Simple mode: single values, the handle an Hlong. Any output pointer may be null; text
 * outputs are the caller's buffers of MAX_STRING bytes. */
KS_C_API Herror open_framegrabber(const char* Name, Hlong HorizontalResolution,
                                  Hlong VerticalResolution, Hlong ImageWidth, Hlong ImageHeight,
                                  Hlong StartRow, Hlong StartColumn, const char* Field,
                                  Hlong BitsPerChannel, const char* ColorSpace, double Generic,
                                  const char* ExternalTrigger, const char* CameraType,
                                  const char* Device, Hlong Port, Hlong LineIn, Hlong* AcqHandle);
KS_C_API Herror close_framegrabber(Hlong AcqHandle);
KS_C_API Herror grab_image(Hobject* Image, Hlong AcqHandle);
KS_C_API Herror grab_image_async(Hobject* Image, Hlong AcqHandle, double MaxDelay);
KS_C_API Herror grab_image_start(Hlong AcqHandle, double MaxDelay);
KS_C_API Herror set_framegrabber_param(Hlong AcqHandle, const char* Param, const char* Value);
KS_C_API Herror get_framegrabber_param(Hlong AcqHandle, const char* Param, char* Value);
KS_C_API Herror get_image_pointer1(const Hobject Image, Hlong* Pointer, char* Type, Hlong* Width,
                                   Hlong* Height);
KS_C_API Herror get_image_pointer3(const Hobject ImageRGB, Hlong* PointerRed, Hlong* PointerGreen,
                                   Hlong* PointerBlue, char* Type, Hlong* Width, Hlong* Height);
KS_C_API Herror get_image_size(const Hobject Image, Hlong* Width, Hlong* Height);
KS_C_API Herror get_image_type(const Hobject Image, char* Type);
KS_C_API Herror count_channels(const Hobject MultiChannelImage, Hlong* Channels);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif /* KS_ACQUISITION_C_API_H */
