// The image objects of the C interface. An object's key is the address of its record, a block of
// the program's memory, so that every object shows in the program's accounting; a key is only
// ever looked up in the table, never followed, so a foreign key is answered, not read.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "sim/host/runtime/program_objects.h"

namespace kshost {
namespace {

struct ObjectRecord {
  int32_t count;
  ObjectChannel channels[kMaxObjectChannels];
};

struct ObjectTable {
  std::mutex mutex;
  std::unordered_set<ObjectRecord*> live;
};

ObjectTable& Table() {
  static ObjectTable& table = *new ObjectTable;
  return table;
}

size_t PixelBytes(const Image& image) {
  const size_t per_pixel = image.kind == UINT2_IMAGE ? 2 : 1;
  return static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * per_pixel;
}

void FreeRecord(ObjectRecord* record) {
  for (int32_t i = 0; i < record->count; ++i) ProgramRelease(record->channels[i].pixels);
  record->~ObjectRecord();
  ProgramRelease(record);
}

}  // namespace

Result NewImageObject(const std::vector<Image>& channels, const char* operation, Hkey* key) {
  if (key == nullptr || channels.size() > static_cast<size_t>(kMaxObjectChannels)) {
    return Failure(kHostInvalidArgument, operation);
  }
  for (const Image& image : channels) {
    if ((image.kind != BYTE_IMAGE && image.kind != UINT2_IMAGE) || image.width <= 0 ||
        image.height <= 0 || image.pixels == nullptr) {
      return Failure(kHostBadInterfaceAnswer, operation);
    }
  }
  void* block = nullptr;
  if (const Herror status = ProgramAllocate(sizeof(ObjectRecord), operation, 0, &block);
      status != H_MSG_OK) {
    return Failure(status, operation);
  }
  auto* record = new (block) ObjectRecord{};
  for (const Image& image : channels) {
    const size_t bytes = PixelBytes(image);
    void* pixels = nullptr;
    if (const Herror status = ProgramAllocate(bytes, operation, 0, &pixels); status != H_MSG_OK) {
      FreeRecord(record);
      return Failure(status, operation);
    }
    std::memcpy(pixels, image.pixels, bytes);
    record->channels[record->count++] =
        ObjectChannel{image.kind, image.width, image.height, image.num_bits, pixels};
  }
  ObjectTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.live.insert(record);
  *key = reinterpret_cast<Hkey>(record);
  return {};
}

Result ClearObject(Hkey key) {
  ObjectTable& table = Table();
  ObjectRecord* record = reinterpret_cast<ObjectRecord*>(key);
  {
    std::lock_guard lock(table.mutex);
    if (table.live.erase(record) == 0) return Failure(kHostUnknownObject, "clear_obj");
  }
  FreeRecord(record);
  return {};
}

Result ObjectChannels(Hkey key, std::vector<ObjectChannel>* channels) {
  ObjectTable& table = Table();
  ObjectRecord* record = reinterpret_cast<ObjectRecord*>(key);
  std::lock_guard lock(table.mutex);
  if (table.live.count(record) == 0) return Failure(kHostUnknownObject, "object");
  channels->assign(record->channels, record->channels + record->count);
  return {};
}

int64_t ObjectsOutstanding() {
  ObjectTable& table = Table();
  std::lock_guard lock(table.mutex);
  return static_cast<int64_t>(table.live.size());
}

}  // namespace kshost
