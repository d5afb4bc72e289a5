// Message boxes without a screen: the box is written out and answers as if OK were pressed.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/last_error.h"

namespace platform {
namespace {

std::atomic<MessageBoxSink> g_sink{nullptr};

void WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t result = write(fd, bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<size_t>(result);
  }
}

// One record per box for tests in another process: caption, TAB, text, LF. Opened with O_APPEND
// for each record so that several writers and a reader that truncates the file all stay whole.
// Only test builds have it (KS_TEST_HOOKS): a shipped module writes no file an environment
// variable names.
void AppendToMessageLog(const char* text, const char* caption) {
#if !KS_TEST_HOOKS
  (void)text;
  (void)caption;
#else
  const char* log_path = std::getenv("KESTROLANE_MESSAGE_LOG");
  if (log_path == nullptr || log_path[0] == '\0') return;
  int fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string record;
  record.append(caption).append(1, '\t').append(text).append(1, '\n');
  WriteAll(fd, record);
  close(fd);
#endif
}

}  // namespace

int MessageBox(WindowHandle /*owner*/, const char* text, const char* caption, unsigned type) {
  text = text != nullptr ? text : "";
  caption = caption != nullptr ? caption : "";
  // Without memory for the line the box goes unseen, but the caller still gets its answer.
  return posix::WithoutExceptions(kIdOk, [&] {
    if (MessageBoxSink sink = g_sink.load()) {
      sink(text, caption, type);
    } else {
      // One write, so that the line is not interleaved with other output.
      std::string line;
      line.append("[").append(caption).append("] ").append(text).append("\n");
      WriteAll(STDERR_FILENO, line);
    }
    AppendToMessageLog(text, caption);
    return kIdOk;
  });
}

void SetMessageBoxSink(MessageBoxSink sink) {
  g_sink.store(sink);
}

WindowHandle GetActiveWindow() {
  return nullptr;
}

}  // namespace platform
