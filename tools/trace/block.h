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
  std::vector<uint8_t> bytes;  // as stored (deflated for kDeflate, empty for kOmitted)

  // The decoded bytes; false for an omitted block or bytes that do not inflate to `size`.
  bool Decode(std::vector<uint8_t>* out) const;
  // The first `limit` decoded bytes at most (all when the block holds fewer), without
  // inflating the rest; false for an omitted block or bytes that do not inflate.
  bool DecodePrefix(size_t limit, std::vector<uint8_t>* out) const;
};

// Appends a block: u8 codec, u32 size, then (unless omitted) u32 stored size and the bytes.
// `deflate` asks for zlib (kept stored when that does not make it smaller).
void PutBlock(ByteWriter& w, const void* data, uint32_t size, bool deflate);
void PutOmittedBlock(ByteWriter& w, uint32_t size);
bool GetBlock(ByteReader& r, Block* block);

}  // namespace kstrace
