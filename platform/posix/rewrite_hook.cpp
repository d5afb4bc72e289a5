/*
 * Keeps one process-wide hook in an atomic, so it can be set while other threads ask it.
 */
#include "platform/posix/rewrite_hook.h"

#include <atomic>

namespace platform::posix {
namespace {

std::atomic<RewriteHook> g_rewrite_hook{nullptr};

}  // namespace

void SetRewriteHook(RewriteHook hook) {
  g_rewrite_hook = hook;
}

bool RewriteStepFails(RewriteStep step) {
  // Loaded once, so the null test and the call see the same hook.
  const RewriteHook hook = g_rewrite_hook;
  return hook != nullptr && hook(step);
}

}  // namespace platform::posix
