/*
 * Turns record payloads into structs and most of the structs back into payloads, field after field
 * in one fixed order, so an encoder and its decoder must change together. Decoders check counts
 * and text lengths before they allocate, and accept a payload when no byte is left over. A call is
 * decoded in two stages: its header and inputs, then its status and outputs, and the first stage
 * alone serves a call that has not been made yet. A decoder that answers false may leave its
 * target partly filled.
 */
#include "tools/trace/call_record.h"

namespace kstrace {
namespace {

constexpr uint8_t kMaxParams = 16;
constexpr uint16_t kMaxFunctions = 4096;
constexpr uint8_t kMaxExtras = 8;

bool GetText(ByteReader& r, std::string* text) {
  uint32_t size = 0;
  // The length comes from the payload, so it is bounded before any bytes are taken or copied.
  if (!r.Get(&size) || size > kMaxTextBytes * 16) return false;
  const uint8_t* bytes = r.Take(size);
  if (bytes == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(bytes), size);
  return true;
}

// Tested on the raw byte, before the cast to ValueType: the range holds as long as no type has a
// value below kInt32 or above kMediaType.
bool KnownType(uint8_t type) {
  return type >= static_cast<uint8_t>(ValueType::kInt32) &&
         type <= static_cast<uint8_t>(ValueType::kMediaType);
}

}  // namespace

size_t ScalarSize(ValueType type) {
  switch (type) {
    case ValueType::kInt32:
    case ValueType::kUInt32:
    case ValueType::kFloat32:
      return 4;
    case ValueType::kFloat64:
      return 8;
    default:
      return 0;
  }
}

void PutText(ByteWriter& w, const std::string& text) {
  w.Put<uint32_t>(static_cast<uint32_t>(text.size()));
  w.PutBytes(text.data(), text.size());
}

namespace {

bool DecodeBefore(ByteReader& r, CallRecord* call) {
  uint8_t count = 0;
  if (!r.Get(&call->number) || !r.Get(&call->thread) || !r.Get(&call->start_ns) ||
      !r.Get(&call->duration_ns) || !r.Get(&call->function) || !r.Get(&count) ||
      count > kMaxParams) {
    return false;
  }
  // Replaces whatever a reused record held, so no block of an earlier call survives in it.
  call->params.assign(count, Param{});
  for (Param& p : call->params) {
    uint8_t type = 0;
    if (!r.Get(&type) || !KnownType(type) || !r.Get(&p.flags)) return false;
    p.type = static_cast<ValueType>(type);
    if (!p.pointer()) {
      const size_t size = ScalarSize(p.type);
      if (size == 4) {
        // Read as 32 bits and widened, which leaves the upper half zero: an int32 of -1 becomes
        // 0x00000000FFFFFFFF. Replayer compares these values directly.
        uint32_t bits = 0;
        if (!r.Get(&bits)) return false;
        p.value = bits;
      } else if (size != 8 || !r.Get(&p.value)) {
        return false;
      }
      continue;
    }
    if (!r.Get(&p.value)) return false;
    // A block follows just for a non-null input pointer. The writer has to use the same condition,
    // or the fields after it are read from the wrong place.
    if ((p.flags & kIn) != 0 && p.value != 0) {
      p.in.emplace();
      if (!GetBlock(r, &*p.in)) return false;
    }
  }
  return true;
}

}  // namespace

bool DecodeCallInputs(const std::vector<uint8_t>& before, CallRecord* call) {
  ByteReader r(before.data(), before.size());
  return DecodeBefore(r, call) && r.left() == 0;
}

bool DecodeCall(const std::vector<uint8_t>& payload, CallRecord* call) {
  ByteReader r(payload.data(), payload.size());
  // Outputs lie behind the status, after the inputs of the last parameter, hence a second pass
  // over the parameters.
  if (!DecodeBefore(r, call) || !r.Get(&call->status)) return false;
  for (Param& p : call->params) {
    if (!p.pointer() || (p.flags & kOut) == 0 || p.value == 0) continue;
    p.out.emplace();
    uint8_t extras = 0;
    // The extras count is present even when it is 0.
    if (!GetBlock(r, &*p.out) || !r.Get(&extras) || extras > kMaxExtras) return false;
    p.extras.assign(extras, Block{});
    for (Block& extra : p.extras) {
      if (!GetBlock(r, &extra)) return false;
    }
  }
  return r.ok() && r.left() == 0;
}

std::vector<uint8_t> EncodeStart(const StartRecord& start) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.Put(start.version);
  PutText(w, start.frames);
  w.Put(start.limit_bytes);
  w.Put<uint16_t>(static_cast<uint16_t>(start.functions.size()));
  for (const std::string& name : start.functions) PutText(w, name);
  return bytes;
}

bool DecodeStart(const std::vector<uint8_t>& payload, StartRecord* start) {
  ByteReader r(payload.data(), payload.size());
  uint16_t count = 0;
  if (!r.Get(&start->version) || !GetText(r, &start->frames) || !r.Get(&start->limit_bytes) ||
      !r.Get(&count) || count > kMaxFunctions) {
    return false;
  }
  start->functions.assign(count, std::string());
  for (std::string& name : start->functions) {
    if (!GetText(r, &name)) return false;
  }
  return r.left() == 0;
}

std::vector<uint8_t> EncodeNote(const NoteRecord& note) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  PutText(w, note.key);
  PutText(w, note.text);
  return bytes;
}

bool DecodeNote(const std::vector<uint8_t>& payload, NoteRecord* note) {
  ByteReader r(payload.data(), payload.size());
  return GetText(r, &note->key) && GetText(r, &note->text) && r.left() == 0;
}

std::vector<uint8_t> EncodeStopped(const StoppedRecord& stopped) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  PutText(w, stopped.reason);
  w.Put(stopped.calls);
  return bytes;
}

bool DecodeStopped(const std::vector<uint8_t>& payload, StoppedRecord* stopped) {
  ByteReader r(payload.data(), payload.size());
  return GetText(r, &stopped->reason) && r.Get(&stopped->calls) && r.left() == 0;
}

}  // namespace kstrace
