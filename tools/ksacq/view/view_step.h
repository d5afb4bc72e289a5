// view: serves the live view of the open camera until Ctrl-C or SIGTERM.
#pragma once

#include "tools/ksacq/session/session.h"
#include "tools/ksacq/view/view_step_types.h"

namespace ksacq {

// Answers false after reporting why the page could not be served; a stop by a signal is a
// stop, and ksacq's exit status tells it.
bool RunView(const ViewStep& step, Session& session);

}  // namespace ksacq
