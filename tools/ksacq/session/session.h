// The interface and the one camera that the steps of a command line share: the interface is
// loaded by the first step that needs it, the camera opened by the first step that needs one,
// and both let go of at the end.
#pragma once

#include <memory>
#include <string>

#include "tools/ksacq/cli/invocation.h"
#include "tools/ksacq/host/host_loader.h"
#include "tools/ksacq/host/operators.h"
#include "tools/ksacq/report/reporter.h"
#include "tools/ksacq/session/simulator_link.h"
#include "tools/ksacq/steps/trigger_ticker.h"

namespace ksacq {

class Session {
 public:
  Session(const Invocation& invocation, const Reporter& reporter);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The host, found and loaded; null after the failure has been reported.
  const host::CInterface* Host();
  // The registered interface; null after the failure has been reported.
  host::Interface* Interface();
  // The open camera; null after the failure has been reported. A device "#N" opens the N-th
  // camera of the camera list.
  host::Instance* Camera();
  // The camera open now, or null; opens nothing.
  host::Instance* HeldCamera() const { return camera_.get(); }
  // The simulated library's control functions; null after the failure has been reported (as
  // part of `step`: the library loaded is not the simulated one).
  const SimulatorLink* Simulator(const std::string& step);
  // Closes the camera if one is open; false after a failed close has been reported. Triggers
  // at a rate stop first.
  bool Close();

  // Triggers at a rate, running until StopTicker or Close; one at a time.
  void StartTicker(std::unique_ptr<TriggerTicker> ticker);
  // Stops the running ticker and reports what it fired; false when none runs.
  bool StopTicker();

  const Reporter& reporter() const { return reporter_; }
  const Invocation& invocation() const { return invocation_; }

 private:
  void ReportOpened();

  const Invocation& invocation_;
  const Reporter& reporter_;
  std::unique_ptr<host::Interface> interface_;
  std::unique_ptr<host::Instance> camera_;
  std::unique_ptr<SimulatorLink> simulator_;
  std::unique_ptr<TriggerTicker> ticker_;
};

}  // namespace ksacq
