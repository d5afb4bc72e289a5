// A host that ends without closing anything: it loads the library named on its command line,
// makes the given number of camera calls as fast as it can, and exits at once, so that what the
// trace library still holds in its queue meets the process's end.
#include <cstdio>
#include <cstdlib>

#include "camlib/camera_types.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: abrupt_host LIBRARY CALLS\n");
    return 2;
  }
  platform::LibraryHandle library = platform::LoadLibrary(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "abrupt_host: cannot load %s\n", argv[1]);
    return 1;
  }
  using SdkInit = CameraSdkStatus (*)(int);
  using GetMirror = CameraSdkStatus (*)(CameraHandle, int, int*);
  auto sdk_init = reinterpret_cast<SdkInit>(platform::GetProcAddress(library, "CameraSdkInit"));
  auto get_mirror =
      reinterpret_cast<GetMirror>(platform::GetProcAddress(library, "CameraGetMirror"));
  if (sdk_init == nullptr || get_mirror == nullptr) {
    std::fprintf(stderr, "abrupt_host: %s lacks the camera functions\n", argv[1]);
    return 1;
  }
  sdk_init(0);
  const long calls = std::strtol(argv[2], nullptr, 10);
  int direction = 0;
  for (long i = 0; i < calls; ++i) get_mirror(1, 0, &direction);
  // No un-initialise call, no unload: the process ends with the library as it stands.
  std::exit(0);
}
