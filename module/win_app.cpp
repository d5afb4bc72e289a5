/*
 * Ends the message map chain: no base map, one null entry.
 */
#include "module/win_app.h"

namespace {
constexpr MessageMapEntry kNoEntries[] = {{nullptr}};
}  // namespace

const MessageMap CWinApp::messageMap = {nullptr, kNoEntries};
