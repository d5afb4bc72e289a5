// A library with a thread_local object, for the floor driver (floor_driver.cpp): a thread that
// touches it and unloads the library before it ends must still see the object destroyed, with
// the library's code there to do it.
namespace {

struct ThreadObject {
  int* destroyed = nullptr;
  ~ThreadObject() {
    if (destroyed != nullptr) *destroyed = 1;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void KsFloorTouchThreadObject(int* destroyed) {
  thread_local ThreadObject object;
  object.destroyed = destroyed;
}
