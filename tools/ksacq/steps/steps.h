// The steps of a command line. Each reports its answer through the session's reporter and
// answers false after reporting its failure.
#pragma once

#include "tools/ksacq/cli/invocation.h"
#include "tools/ksacq/session/session.h"

namespace ksacq {

bool RunList(const ListStep& step, Session& session);
bool RunInfo(const InfoStep& step, Session& session);
bool RunInterface(const InterfaceStep& step, Session& session);
bool RunParams(const ParamsStep& step, Session& session);
bool RunStart(const StartStep& step, Session& session);
bool RunSet(const SetStep& step, Session& session);
bool RunGet(const GetStep& step, Session& session);
bool RunGrab(const GrabStep& step, Session& session);
bool RunTrigger(const TriggerStep& step, Session& session);
bool RunSim(const SimStep& step, Session& session);
// Fails (false) when a check failed, after printing every check's line.
bool RunCheck(const CheckStep& step, Session& session);
// Prints a trace (tools/ksacq/trace).
bool RunTrace(const TraceStep& step, Session& session);
// Replays a trace; fails (false) when the run diverged from the recording.
bool RunReplay(const ReplayStep& step, Session& session);

// settings save FILE | settings load FILE; a load fails (false) when an entry was unknown, had
// a value of no kind a parameter takes, or was refused, after trying every other one.
bool RunSettings(const SettingsStep& step, Session& session);

// --version: ksacq's version and the version of the module it would load. Answers the exit
// status: 0, or 1 when the module is not found or carries no version.
int ReportVersions(const GlobalOptions& global, const Reporter& reporter);

// Runs the steps in order, stopping at the first failure, and closes the camera at the end.
// Answers the exit status: 0, or 1 when a step or the close failed.
int RunSteps(const Invocation& invocation, const Reporter& reporter);

}  // namespace ksacq
