#include "tools/trace/block.h"

#include <zlib.h>
#include <zstd.h>

#include <cstddef>

namespace kstrace {
namespace {

// Frames are compressed at the fastest level: the recording must keep up with the camera.
constexpr int kDeflateLevel = 1;
constexpr int kZstdLevel = 1;

// The first out->size() bytes of a zstd frame; false when the bytes are no zstd frame or stop
// short of that.
bool UnZstdPrefix(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* out) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) return false;
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  ZSTD_outBuffer to{out->data(), out->size(), 0};
  size_t status = 1;
  while (to.pos < to.size && in.pos < in.size) {
    status = ZSTD_decompressStream(stream, &to, &in);
    if (ZSTD_isError(status) || status == 0) break;
  }
  ZSTD_freeDStream(stream);
  return !ZSTD_isError(status) && to.pos == to.size;
}
// Smaller blocks are not worth a zlib stream.
constexpr uint32_t kDeflateThreshold = 1024;
// The most bytes one deflated byte can stand for, with room for the stream's own bytes.
constexpr uint32_t kMostInflatedPerByte = 1100;

}  // namespace

bool Block::Decode(std::vector<uint8_t>* out) const {
  if (codec == BlockCodec::kStored) {
    if (bytes.size() != size) return false;
    *out = bytes;
    return true;
  }
  if (codec == BlockCodec::kZstd) {
    out->assign(size, 0);
    // One frame of exactly this content, and nothing after it.
    if (ZSTD_getFrameContentSize(bytes.data(), bytes.size()) != size ||
        ZSTD_findFrameCompressedSize(bytes.data(), bytes.size()) != bytes.size() ||
        ZSTD_decompress(out->data(), size, bytes.data(), bytes.size()) != size) {
      out->clear();
      return false;
    }
    return true;
  }
  if (codec != BlockCodec::kDeflate) return false;
  out->assign(size, 0);
  uLongf length = size;
  if (uncompress(out->data(), &length, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK ||
      length != size) {
    out->clear();
    return false;
  }
  return true;
}

bool Block::DecodePrefix(size_t limit, std::vector<uint8_t>* out) const {
  if (limit >= size) return Decode(out);
  if (codec == BlockCodec::kStored) {
    if (bytes.size() != size) return false;
    out->assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit));
    return true;
  }
  if (codec == BlockCodec::kZstd) {
    out->assign(limit, 0);
    if (!UnZstdPrefix(bytes, out)) {
      out->clear();
      return false;
    }
    return true;
  }
  if (codec != BlockCodec::kDeflate) return false;
  out->assign(limit, 0);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(limit);
  const int status = inflate(&stream, Z_SYNC_FLUSH);
  const bool filled = stream.avail_out == 0;
  inflateEnd(&stream);
  if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || !filled) {
    out->clear();
    return false;
  }
  return true;
}

namespace {
thread_local BlockDeferral* t_deferral = nullptr;
}  // namespace

void SetBlockDeferral(BlockDeferral* deferral) {
  t_deferral = deferral;
}

void PutBlock(ByteWriter& w, const void* data, uint32_t size, bool deflate) {
  if (deflate && size >= kDeflateThreshold && t_deferral != nullptr) {
    if (!t_deferral->Defer(w.size(), data, size)) PutOmittedBlock(w, size);
    return;
  }
  if (deflate) {
    PutCompressedBlock(w, data, size);
    return;
  }
  w.Put(static_cast<uint8_t>(BlockCodec::kStored));
  w.Put<uint32_t>(size);
  w.Put<uint32_t>(size);
  w.PutBytes(data, size);
}

void PutCompressedBlock(ByteWriter& w, const void* data, uint32_t size) {
  if (size >= kDeflateThreshold) {
    std::vector<uint8_t>& out = w.bytes();
    const size_t head = out.size();
    const size_t room = ZSTD_compressBound(size);
    out.resize(head + 9 + room);
    const size_t packed = ZSTD_compress(out.data() + head + 9, room, data, size, kZstdLevel);
    if (!ZSTD_isError(packed) && packed < size) {
      out.resize(head + 9 + packed);
      out[head] = static_cast<uint8_t>(BlockCodec::kZstd);
      w.PutAt<uint32_t>(head + 1, size);
      w.PutAt<uint32_t>(head + 5, static_cast<uint32_t>(packed));
      return;
    }
    out.resize(head);
  }
  if (size >= kDeflateThreshold) {
    std::vector<uint8_t>& out = w.bytes();
    const size_t head = out.size();
    uLongf room = compressBound(size);
    out.resize(head + 9 + room);
    if (compress2(out.data() + head + 9, &room, static_cast<const Bytef*>(data), size,
                  kDeflateLevel) == Z_OK &&
        room < size) {
      out.resize(head + 9 + room);
      out[head] = static_cast<uint8_t>(BlockCodec::kDeflate);
      w.PutAt<uint32_t>(head + 1, size);
      w.PutAt<uint32_t>(head + 5, static_cast<uint32_t>(room));
      return;
    }
    out.resize(head);
  }
  w.Put(static_cast<uint8_t>(BlockCodec::kStored));
  w.Put<uint32_t>(size);
  w.Put<uint32_t>(size);
  w.PutBytes(data, size);
}

void PutOmittedBlock(ByteWriter& w, uint32_t size) {
  w.Put(static_cast<uint8_t>(BlockCodec::kOmitted));
  w.Put<uint32_t>(size);
}

bool GetBlock(ByteReader& r, Block* block) {
  uint8_t codec = 0;
  if (!r.Get(&codec) || !r.Get(&block->size) || block->size > kMaxBlockSize) return false;
  block->codec = static_cast<BlockCodec>(codec);
  block->bytes.clear();
  if (block->codec == BlockCodec::kOmitted) return true;
  if (block->codec != BlockCodec::kStored && block->codec != BlockCodec::kDeflate &&
      block->codec != BlockCodec::kZstd) {
    return false;
  }
  uint32_t stored = 0;
  if (!r.Get(&stored) || stored > kMaxBlockSize) return false;
  if (block->codec == BlockCodec::kStored && stored != block->size) return false;
  // Deflate makes no more than about 1032 bytes of one; a block that claims more is no
  // block a writer made, and its size is not worth allocating.
  if (block->codec == BlockCodec::kDeflate && block->size / kMostInflatedPerByte > stored) {
    return false;
  }
  const uint8_t* bytes = r.Take(stored);
  if (bytes == nullptr) return false;
  block->bytes.assign(bytes, bytes + stored);
  return true;
}

}  // namespace kstrace
