// For tests only: a hook called before each step of a registry rewrite, so that failure sweeps
// can make a step fail and crash tests can stop the process at it.
#pragma once

namespace platform::posix {

enum class RewriteStep {
  kCreate,         // creating the temporary file beside the registry file
  kWrite,          // each write of at most kRewriteChunkBytes into it
  kSync,           // flushing it to the disk
  kRename,         // renaming it over the registry file
  kSyncDirectory,  // after the rename: flushing the directory
};

// Answers true to make the step fail as its system call would; null (the default) fails none.
using RewriteHook = bool (*)(RewriteStep step);
void SetRewriteHook(RewriteHook hook);

// True when the installed hook makes this step fail.
bool RewriteStepFails(RewriteStep step);

}  // namespace platform::posix
