#include "tools/ksacq/view/view_step.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "tools/ksacq/steps/stop_signal.h"
#include "tools/ksacq/steps/stop_watcher.h"
#include "tools/ksacq/view/access_guard.h"
#include "tools/ksacq/view/frame_pump.h"
#include "tools/ksacq/view/view_server.h"

namespace ksacq {
namespace {

// How often the step looks for a stop signal: a stop comes within this and the grab under way.
constexpr std::chrono::milliseconds kSignalPoll{50};
// The pump's grab under way and the server's requests end within this, the camera then closed;
// on a host that keeps a grab waiting beside a close, a grab that awaits a trigger may not.
constexpr std::chrono::milliseconds kViewStopGrace{500};

std::string UrlHost(const std::string& bind) {
  return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
}

std::string DeviceText(const Session& session) {
  const auto* device = std::get_if<std::string>(&session.invocation().open.device);
  return device != nullptr ? *device : "";
}

}  // namespace

bool RunView(const ViewStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  const std::optional<std::string> token = NewAccessToken();
  if (!token) {
    reporter.Problem("view", "making the access token", "the system's secure random source failed",
                     "check that the system offers one (getrandom, /dev/urandom)");
    return false;
  }
  if (!IsLoopbackAddress(step.bind)) {
    reporter.Warning("view --bind " + step.bind,
                     "other machines can reach the camera through this address; anyone with "
                     "the URL can change its settings (--read-only serves the image alone)");
  }
  const StopOnSignal stop_on_signal;
  ViewCamera camera(session);
  FramePump pump(camera);
  ViewServer server(camera, pump,
                    {step.bind, static_cast<int>(step.port), step.read_only, step.snapshots,
                     DeviceText(session)});
  std::string error;
  if (!server.Start(*token, &error)) {
    reporter.Problem("view", "view", error,
                     step.port == 0 ? "check the address given to --bind"
                                    : "another program may use the port: give another --port, "
                                      "or --port 0 for a free one");
    return false;
  }
  const std::string url =
      "http://" + UrlHost(step.bind) + ":" + std::to_string(server.port()) + "/?token=" + *token;
  reporter.Text("view: " + url);
  reporter.Json({{"step", "view"}, {"status", H_MSG_OK}, {"url", url}});
  std::fflush(stdout);
  StopWatcher watcher(kViewStopGrace, [&reporter](int signal) {
    reporter.Text(std::string("view: stopped by ") + StopSignalName(signal));
  });
  while (StopSignal() == 0 && server.running()) std::this_thread::sleep_for(kSignalPoll);
  // On a stop the camera is closed beside the pump's grab, which may await a trigger for as
  // long as the grab timeout: the grab then comes back at once.
  if (StopSignal() != 0 && session.HeldCamera() != nullptr) {
    session.HeldCamera()->CloseBesideAGrab();
  }
  // The pump first: a page's request waiting for the next frame then ends at once.
  pump.Stop();
  server.Stop();
  watcher.EndingOnItsOwn();
  if (StopSignal() != 0) {
    reporter.Text(std::string("view: stopped by ") + StopSignalName(StopSignal()));
    return true;
  }
  reporter.Problem("view", "view", "the web server stopped", "start the view again");
  return false;
}

}  // namespace ksacq
