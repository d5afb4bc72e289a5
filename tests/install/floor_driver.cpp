// Drives the installed module the way the host does, for ./scripts/test_packages to run under
// an old Linux's loader: load the interface from $HALCONROOT, ask its revision and cameras, open
// the first camera in gray 8 and BGR24, grab, check the pixels, close. It is built for the same
// C library floor as the shipped files (cmake/c_library_floor.cmake), and so is the host library
// it links. It also throws and catches an exception of its own, which needs the unwinder the
// floor's files carry, and checks that a thread's thread_local objects are destroyed when it
// ends, which the floor's files register without the newer C library. Prints what it did; exits 1
// with the reason on the first failure.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/image_record.h"
#include "sim/host/runtime/operators.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "floor driver: %s\n", what.c_str());
  std::exit(1);
}

std::string Text(const kshost::Value& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  if (const int64_t* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  return "?";
}

void Grab(kshost::Interface& iface, const char* color_space, size_t channels) {
  kshost::OpenArguments arguments;
  arguments.color_space = color_space;
  arguments.bits_per_channel = 8;
  std::unique_ptr<kshost::Instance> instance;
  const kshost::Result opened = kshost::Open(iface, arguments, &instance);
  if (!opened.ok()) Fail(std::string("open ") + color_space + ": " + opened.message);
  std::vector<kshost::Image> images;
  const kshost::Result grabbed = instance->Grab(&images);
  if (!grabbed.ok()) Fail(std::string("grab ") + color_space + ": " + grabbed.message);
  if (images.size() != channels) {
    Fail(std::string("grab ") + color_space + ": " + std::to_string(images.size()) +
         " channels, expected " + std::to_string(channels));
  }
  for (const kshost::Image& image : images) {
    if (image.kind != BYTE_IMAGE || image.width <= 0 || image.height <= 0) {
      Fail(std::string("grab ") + color_space + ": not a byte image");
    }
    const auto* pixels = static_cast<const uint8_t*>(image.pixels);
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    uint8_t low = 255;
    uint8_t high = 0;
    for (size_t i = 0; i < count; ++i) {
      if (pixels[i] < low) low = pixels[i];
      if (pixels[i] > high) high = pixels[i];
    }
    if (low >= high) Fail(std::string("grab ") + color_space + ": a flat image");
  }
  std::printf("grabbed %s: %zu x %dx%d\n", color_space, images.size(), images[0].width,
              images[0].height);
  const kshost::Result closed = instance->Close();
  if (!closed.ok()) Fail(std::string("close ") + color_space + ": " + closed.message);
  std::printf("closed %s\n", color_space);
}

bool g_thread_object_destroyed = false;

struct ThreadObject {
  ~ThreadObject() { g_thread_object_destroyed = true; }
};

}  // namespace

int main() {
  std::thread([] {
    thread_local ThreadObject object;
    (void)&object;
  }).join();
  if (!g_thread_object_destroyed) Fail("a thread's thread_local object outlived the thread");
  // The same for a library unloaded by another thread before this one ends: the library stays
  // for the destructor.
  void* library = dlopen(KS_FLOOR_THREAD_LIBRARY, RTLD_NOW);
  if (library == nullptr) Fail(std::string("cannot load ") + KS_FLOOR_THREAD_LIBRARY);
  auto* touch = reinterpret_cast<void (*)(int*)>(dlsym(library, "KsFloorTouchThreadObject"));
  if (touch == nullptr) Fail("no KsFloorTouchThreadObject in the thread library");
  int library_object_destroyed = 0;
  std::promise<void> touched;
  std::promise<void> unloaded;
  std::thread toucher([&] {
    touch(&library_object_destroyed);
    touched.set_value();
    unloaded.get_future().wait();
  });
  touched.get_future().wait();
  dlclose(library);
  unloaded.set_value();
  toucher.join();
  if (library_object_destroyed == 0) {
    Fail("a thread_local object of an unloaded library outlived its thread");
  }
  std::printf("thread_local destroyed at the thread's end, also of an unloaded library\n");
  try {
    throw std::runtime_error("caught");
  } catch (const std::exception& thrown) {
    std::printf("exception %s\n", thrown.what());
  }
  kshost::InterfaceSet interfaces;
  kshost::Interface* iface = nullptr;
  const kshost::Result loaded = interfaces.Get("Kestrolane", &iface);
  if (!loaded.ok()) Fail("loading the interface: " + loaded.message);
  std::printf("loaded %s (FGInit answered)\n", iface->path().c_str());
  for (const char* query : {"revision", "device"}) {
    kshost::InfoAnswer answer;
    const kshost::Result asked = kshost::Info(*iface, query, &answer);
    if (!asked.ok()) Fail(std::string("info ") + query + ": " + asked.message);
    std::string values;
    for (const kshost::Value& value : answer.values)
      values += (values.empty() ? "" : ", ") + Text(value);
    std::printf("%s: %s [%s]\n", query, answer.text.c_str(), values.c_str());
  }
  Grab(*iface, "Gray", 1);
  Grab(*iface, "BGR24", 3);
  return 0;
}
