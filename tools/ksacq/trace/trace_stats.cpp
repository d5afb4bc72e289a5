/*
 * Adds up a trace in one pass while the reader hands over its records. OnCall updates the totals,
 * the per-function figures, the frame sizes and the gap list, and remembers each thread's latest
 * call so that the next one can be measured against it. OnNote counts the notes of dropped frames
 * and keeps the others. Finish fills in the thread count and the time span, which are known only
 * once the calls have been read.
 */
#include "tools/ksacq/trace/trace_stats.h"

#include <algorithm>

#include "camlib/camera_status.h"
#include "tools/trace/frame_book.h"

namespace ksacq {

void StatsCollector::OnCall(const kstrace::CallRecord& call, const std::vector<uint8_t>&) {
  TraceStats& stats = stats_;
  ++stats.calls;
  const std::string function = kstrace::FunctionName(start_, call.function);
  FunctionStats& f = stats.functions[function];
  ++f.calls;
  if (call.status != kCameraStatusSuccess) {
    ++f.failed;
    ++stats.failed_calls;
    // Past the limit a failure is still counted in both totals, just not listed.
    if (stats.failed.size() < max_failed_) {
      stats.failed.push_back({call.number, function, call.status});
    }
  }
  f.total_ns += call.duration_ns;
  f.max_ns = std::max(f.max_ns, call.duration_ns);
  first_ = std::min(first_, call.start_ns);
  last_ = std::max(last_, call.start_ns + call.duration_ns);
  for (const kstrace::Param& p : call.params) {
    if (p.type == kstrace::ValueType::kFrame && !p.extras.empty()) {
      ++stats.frames;
      if (p.extras[0].codec != kstrace::BlockCodec::kOmitted) {
        ++stats.frames_kept;
        stats.frame_bytes += p.extras[0].size;
        stats.stored_bytes += p.extras[0].bytes.size();
      }
    }
    if (p.type == kstrace::ValueType::kImage && p.out &&
        p.out->codec != kstrace::BlockCodec::kOmitted && p.out->size > 0) {
      ++stats.images_kept;
      stats.stored_bytes += p.out->bytes.size();
    }
  }
  const auto previous = last_of_thread_.find(call.thread);
  // Gaps are measured within one thread: if call 7 ends at 500 ns and that thread's next call, 9,
  // starts at 800, the gap is 300. The comparison also keeps the unsigned subtraction from
  // wrapping when the calls overlap.
  if (previous != last_of_thread_.end() && call.start_ns > previous->second.end_ns) {
    stats.gaps.push_back({call.start_ns - previous->second.end_ns, previous->second.number,
                          call.number, call.thread});
    // Only the longest are shown: no more are kept than that.
    std::sort(stats.gaps.begin(), stats.gaps.end(),
              [](const Gap& a, const Gap& b) { return a.ns > b.ns; });
    if (stats.gaps.size() > kGapsShown) stats.gaps.resize(kGapsShown);
  }
  last_of_thread_[call.thread] = {call.number, call.start_ns + call.duration_ns};
}

void StatsCollector::OnNote(const kstrace::NoteRecord& note) {
  // One note per frame left out: counted, not listed.
  if (note.key == kstrace::kFrameDroppedNoteKey) {
    ++stats_.frames_dropped;
    return;
  }
  notes_.push_back(note);
}

TraceStats StatsCollector::Finish() {
  TraceStats stats = stats_;
  stats.threads = static_cast<uint32_t>(last_of_thread_.size());
  // Without calls first_ is still UINT64_MAX, and the subtraction would wrap to 1.
  stats.span_ns = stats.calls == 0 ? 0 : last_ - first_;
  return stats;
}

}  // namespace ksacq
