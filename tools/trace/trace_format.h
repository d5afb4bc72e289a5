// The trace file's layout (docs/trace.md): a file header, then whole records, each one
// length-prefixed and checksummed, so that a host killed mid-run leaves a readable prefix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kstrace {

// "KSTRACE" and a NUL, then the format version (little-endian u32) and four reserved bytes.
// Version 2 added zstd blocks; a reader reads every version from the oldest on.
inline constexpr char kMagic[8] = {'K', 'S', 'T', 'R', 'A', 'C', 'E', '\0'};
inline constexpr uint32_t kFormatVersion = 2;
inline constexpr uint32_t kOldestFormatVersion = 1;
inline constexpr size_t kFileHeaderSize = 16;

// A record: u32 payload length, u8 kind, the payload, u32 CRC-32 of kind and payload.
inline constexpr size_t kRecordOverhead = 4 + 1 + 4;
// No record is larger: a reader refuses a length above it before it allocates anything.
inline constexpr uint32_t kMaxRecordPayload = 512u << 20;

enum class RecordKind : uint8_t {
  kStart = 1,    // the function table and the recording's settings
  kCall = 2,     // one camera library call: arguments, outputs, status
  kNote = 3,     // a text the host asked to be kept (e.g. ksacq's command line)
  kStopped = 4,  // recording stopped: the size limit was reached
};

// What a parameter's bytes mean.
enum class ValueType : uint8_t {
  kInt32 = 1,
  kUInt32 = 2,
  kFloat64 = 3,
  kFloat32 = 4,
  kDeviceInfo = 5,   // CameraDeviceInfo
  kResolution = 6,   // CameraResolution
  kFrameHeader = 7,  // CameraFrameHeader
  kCapability = 8,   // CameraCapability
  kText = 9,         // a NUL-terminated text
  kOpaque = 10,      // a pointer the call carries but whose target is not the library's to read
  kFrame = 11,       // a raw frame buffer the library handed out
  kImage = 12,       // a processed image the caller's buffer receives
  kMediaType = 13,   // CameraMediaType (capability tables)
};

// A parameter's shape: a pointer, what it carries into the call and what comes out of it.
inline constexpr uint8_t kPointer = 1;
inline constexpr uint8_t kIn = 2;     // the target's bytes before the call are kept
inline constexpr uint8_t kOut = 4;    // the target's bytes after the call are kept
inline constexpr uint8_t kToken = 8;  // a frame buffer pointer the library handed out earlier

// How a data block holds its bytes.
enum class BlockCodec : uint8_t {
  kStored = 0,
  kDeflate = 1,  // zlib stream
  kOmitted = 2,  // the size only: the recording kept no bytes (frames not kept)
  kZstd = 3,     // a zstd frame (format 2)
};

// No single block is larger once decoded (a 16-bit 16k x 16k frame fits).
inline constexpr uint32_t kMaxBlockSize = 512u << 20;
// No table or array in a record holds more entries than this.
inline constexpr uint32_t kMaxTableEntries = 4096;
// Texts are kept up to this many bytes.
inline constexpr uint32_t kMaxTextBytes = 4096;

}  // namespace kstrace
