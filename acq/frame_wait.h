// The grab's frame wait is made in slices of at most this many milliseconds, each one call of
// CameraGetImageBuffer, until a frame comes or the grab timeout is over; between slices the grab
// looks whether a close waits for it, so that a close is held up by one slice, not by the
// timeout (which may be any value, -1 among them: about 49.7 days).
#pragma once

#include <cstdint>

inline constexpr uint32_t kFrameWaitSliceMs = 20;
