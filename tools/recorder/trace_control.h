// The trace library's own functions, beside the camera library's names: for a host that wants
// its steps kept in the trace, and for ksacq's replay. The module never binds these.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define KS_TRACE_API extern "C" __declspec(dllexport)
#else
#define KS_TRACE_API extern "C" __attribute__((visibility("default")))
#endif

// Keeps a text of the host's in the trace being recorded (e.g. key "ksacq.arguments"); does
// nothing when the library does not record. Answers 0, or -1.
KS_TRACE_API int KsTraceNote(const char* key, const char* text);

// Answers the camera calls from this trace from now on (go_on 0: stop at the first divergence,
// 1: report it and go on). Only before the first camera call. Answers 0, or -1 with the reason
// in message (size bytes, always terminated).
KS_TRACE_API int KsTraceReplayStart(const char* trace, int go_on, char* message, int size);

// The text of the replayed trace's note `key` (its first of that key), cut to fit size and
// always terminated; answers the bytes it needs with the terminator, or -1 when no replay runs
// or the trace has no such note. The replay's caller reads the trace's notes here, so that the
// trace is read once.
KS_TRACE_API int KsTraceReplayNote(const char* key, char* text, int size);

// The replay's report as a JSON object; answers the bytes it needs with the terminator (the
// text is cut to fit size), or -1 when no replay runs.
KS_TRACE_API int KsTraceReplayReport(char* json, int size);

// Records the camera calls into `trace`, a new file (never through a link, into a FIFO or onto
// a file that stands there), from now on; the library must forward to a camera library
// (KESTROLANE_RECORD_LIBRARY) and record nothing yet. Answers 0, or -1 with the reason in
// message (size bytes, always terminated).
KS_TRACE_API int KsTraceRecordStart(const char* trace, char* message, int size);

// Writes what is queued and closes the trace being recorded; the calls are forwarded
// unrecorded from then on. Answers 0, or -1 with the reason in message.
KS_TRACE_API int KsTraceRecordStop(char* message, int size);
