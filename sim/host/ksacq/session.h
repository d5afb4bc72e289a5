// The interface and the one camera that the steps of a command line share: the interface is
// loaded by the first step that needs it, the camera opened by the first step that needs one,
// and both let go of at the end.
#pragma once

#include <memory>

#include "sim/host/ksacq/invocation.h"
#include "sim/host/ksacq/reporter.h"
#include "sim/host/runtime/operators.h"

namespace ksacq {

class Session {
 public:
  Session(const Invocation& invocation, const Reporter& reporter);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The registered interface; null after the failure has been reported.
  kshost::Interface* Interface();
  // The open camera; null after the failure has been reported.
  kshost::Instance* Camera();
  // Closes the camera if one is open; false after a failed close has been reported.
  bool Close();

  const Reporter& reporter() const { return reporter_; }

 private:
  void ReportOpened();

  const Invocation& invocation_;
  const Reporter& reporter_;
  std::unique_ptr<kshost::Interface> interface_;
  std::unique_ptr<kshost::Instance> camera_;
};

}  // namespace ksacq
