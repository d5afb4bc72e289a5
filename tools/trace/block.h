// A data block of a record: the bytes a pointer's target held, stored, deflated or left out.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/trace/byte_io.h"
#include "tools/trace/trace_format.h"

namespace kstrace {

struct Block {
  BlockCodec codec = BlockCodec::kStored;
  uint32_t size = 0;           // bytes once decoded
  std::vector<uint8_t> bytes;  // as stored (compressed for kDeflate and kZstd, empty for kOmitted)

  // The decoded bytes; false for an omitted block or bytes that do not inflate to `size`.
  bool Decode(std::vector<uint8_t>* out) const;
  // The first `limit` decoded bytes at most (all when the block holds fewer), without
  // inflating the rest; false for an omitted block or bytes that do not inflate.
  bool DecodePrefix(size_t limit, std::vector<uint8_t>* out) const;
};

// Where a recording puts off the compression of large blocks (frames) to a writer thread: set
// on the calling thread while one call is encoded. A block handed to it is left out of the
// payload, to be put in at `offset` once compressed.
class BlockDeferral {
 public:
  virtual ~BlockDeferral() = default;
  // Takes a copy of the bytes; false when there is no room for them (the block is then left
  // out of the trace: an omitted block of its size).
  virtual bool Defer(size_t offset, const void* data, uint32_t size) = 0;
};
// Sets this thread's deferral (null: blocks are compressed where they are put).
void SetBlockDeferral(BlockDeferral* deferral);

// Appends a block: u8 codec, u32 size, then (unless omitted) u32 stored size and the bytes.
// `deflate` asks for zlib (kept stored when that does not make it smaller); a large block to
// deflate goes to this thread's deferral when one is set.
void PutBlock(ByteWriter& w, const void* data, uint32_t size, bool deflate);
// The block PutBlock makes of these bytes, compressed here (a writer thread's part).
void PutCompressedBlock(ByteWriter& w, const void* data, uint32_t size);
void PutOmittedBlock(ByteWriter& w, uint32_t size);
bool GetBlock(ByteReader& r, Block* block);

}  // namespace kstrace
