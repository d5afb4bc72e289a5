// A program that ends with an acquisition handle still open on the probe interface:
//   exit_program PROBE_PATH open    returns from main with the handle open
//   exit_program PROBE_PATH grab    returns from main while another thread's grab waits inside
// Its own exit handler, registered before anything is loaded and so run after the host's,
// prints "closes N": how many closes the probe saw by then.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "sim/host/c_interface/acquisition_c_api.h"
#include "tests/runtime/fake_interface.h"

namespace {

fake::Seen* g_seen = nullptr;

void ReportCloses() {
  std::printf("closes %d\n", g_seen != nullptr ? g_seen->closes : -1);
  std::fflush(stdout);
}

template <typename T>
T Export(platform::LibraryHandle probe, const char* name) {
  return reinterpret_cast<T (*)()>(platform::GetProcAddress(probe, name))();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::atexit(ReportCloses);
  // The program's own hold on the probe keeps it readable in the exit handler.
  platform::LibraryHandle probe = platform::LoadLibrary(argv[1]);
  if (probe == nullptr) return 3;
  Hlong handle = -1;
  if (set_check("~give_error") != H_MSG_TRUE) return 4;
  if (open_framegrabber("CapiProbe", 1, 1, 0, 0, 0, 0, "default", -1, "default", -1, "default",
                        "default", "default", -1, -1, &handle) != H_MSG_TRUE) {
    return 5;
  }
  g_seen = Export<fake::Seen*>(probe, "KsProbeSeen");
  if (std::strcmp(argv[2], "grab") == 0) {
    Export<fake::Behaviour*>(probe, "KsProbeBehaviour")->grab_wait_ms = 20000;
    std::thread([handle] {
      Hobject image = nullptr;
      grab_image(&image, handle);
    }).detach();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Export<int32_t>(probe, "KsProbeGrabsWaiting") == 0 &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return 0;
}
