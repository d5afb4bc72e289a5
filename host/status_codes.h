// The host's status numbers that an acquisition interface answers or meets, under the host's
// names. Several neighbours are listed too, so that a number is never taken for its neighbour.
#pragma once

#include "host/basic_types.h"

inline constexpr Herror H_MSG_OK = 2;  // normal return
inline constexpr Herror H_MSG_TRUE = H_MSG_OK;
inline constexpr Herror H_MSG_VOID = 4;  // asks the caller to end processing
inline constexpr Herror H_MSG_FAIL = 5;  // the call failed

inline constexpr Herror H_ERR_FGWD = 5302;       // wrong device
inline constexpr Herror H_ERR_FGNV = 5304;       // no video signal
inline constexpr Herror H_ERR_FGF = 5306;        // failed grab
inline constexpr Herror H_ERR_FGWR = 5307;       // wrong resolution
inline constexpr Herror H_ERR_FGWP = 5308;       // wrong image part
inline constexpr Herror H_ERR_FGNI = 5312;       // device could not be initialised
inline constexpr Herror H_ERR_FGDV = 5319;       // device busy
inline constexpr Herror H_ERR_FGASYNC = 5320;    // asynchronous grab not supported
inline constexpr Herror H_ERR_FGPARAM = 5321;    // unsupported parameter
inline constexpr Herror H_ERR_FGTIMEOUT = 5322;  // timeout
inline constexpr Herror H_ERR_FGPART = 5325;     // invalid parameter type
inline constexpr Herror H_ERR_FGPARV = 5326;     // invalid parameter value
inline constexpr Herror H_ERR_FGFNS = 5327;      // function not supported
inline constexpr Herror H_ERR_FGIVERS = 5328;    // incompatible interface version
