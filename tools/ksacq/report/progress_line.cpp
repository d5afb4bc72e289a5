/*
 * Counts frames and redraws one terminal line at intervals; the count goes on without a terminal,
 * so Rate works there too.
 */
#include "tools/ksacq/report/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace ksacq {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine(std::string label, int64_t total)
    : label_(std::move(label)), total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  Finish();
}

double ProgressLine::Rate() const {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  return seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
}

void ProgressLine::Step() {
  ++done_;
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // The last frame is drawn even within the interval, so the line ends on the full count.
  if (done_ < total_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  // The escape sequence clears the rest of the line, where a longer earlier text would show.
  std::fprintf(stderr, "\r%s: %lld/%lld frames, %.1f fps\033[K", label_.c_str(),
               static_cast<long long>(done_), static_cast<long long>(total_), Rate());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // Keeps the destructor from ending the line twice.
  drawn_ = false;
}

}  // namespace ksacq
