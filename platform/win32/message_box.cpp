// Message boxes: the system's box. For tests, a sink in the same process takes the box instead,
// and the file that KESTROLANE_MESSAGE_LOG names receives a record of every box shown from any
// module, as on POSIX systems.
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/win32/windows_api.h"

namespace platform {
namespace {

std::atomic<MessageBoxSink> g_sink{nullptr};

// One record per box: caption, TAB, text, LF, appended in one write so that several writers
// and a reader that truncates the file all stay whole.
// Only test builds have it (KS_TEST_HOOKS): a shipped module writes no file an environment
// variable names.
void AppendToMessageLog(const char* text, const char* caption) {
#if !KS_TEST_HOOKS
  (void)text;
  (void)caption;
#else
  const char* log_path = std::getenv("KESTROLANE_MESSAGE_LOG");
  if (log_path == nullptr || log_path[0] == '\0') return;
  HANDLE file = ::CreateFileA(log_path, FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  try {
    std::string record;
    record.append(caption).append(1, '\t').append(text).append(1, '\n');
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  } catch (const std::bad_alloc&) {
    // Without memory for the record the box still shows; only the log misses it.
  }
  ::CloseHandle(file);
#endif
}

}  // namespace

int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned type) {
  // The system's last error is the caller's: a record written on the side must not change it.
  const DWORD last_error = ::GetLastError();
  AppendToMessageLog(text != nullptr ? text : "", caption != nullptr ? caption : "");
  ::SetLastError(last_error);
  if (MessageBoxSink sink = g_sink.load()) {
    sink(text != nullptr ? text : "", caption != nullptr ? caption : "", type);
    return kIdOk;
  }
  return ::MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

void SetMessageBoxSink(MessageBoxSink sink) {
  g_sink.store(sink);
}

WindowHandle GetActiveWindow() {
  return ::GetActiveWindow();
}

}  // namespace platform
