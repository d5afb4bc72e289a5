/*
 * Goes once over the calls of a trace and adds up counts, times, frame bytes and idle gaps. A map
 * from each thread to its latest call lives through the pass, so a gap is measured within one
 * thread and not across threads. The thread count, the span and the cut to the longest gaps follow
 * after the loop.
 */
#include "tools/ksacq/trace/trace_stats.h"

#include <algorithm>

namespace ksacq {

TraceStats ComputeStats(const kstrace::Trace& trace) {
  TraceStats stats;
  stats.calls = trace.calls.size();
  std::map<uint32_t, const kstrace::CallRecord*> last_of_thread;
  // Starts at the maximum so that the first call's start replaces it. Without calls it stays
  // there, and the span is set to 0 instead of subtracting.
  uint64_t first = UINT64_MAX;
  uint64_t last = 0;
  for (const kstrace::CallRecord& call : trace.calls) {
    FunctionStats& f = stats.functions[trace.FunctionName(call.function)];
    ++f.calls;
    if (call.status != 0) ++f.failed;
    f.total_ns += call.duration_ns;
    f.max_ns = std::max(f.max_ns, call.duration_ns);
    first = std::min(first, call.start_ns);
    last = std::max(last, call.start_ns + call.duration_ns);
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
    // A reference into the map: a new thread starts with null and gives no gap, and the assignment
    // at the end of the loop updates the entry.
    const kstrace::CallRecord*& previous = last_of_thread[call.thread];
    if (previous != nullptr) {
      const uint64_t end = previous->start_ns + previous->duration_ns;
      // The test keeps the unsigned subtraction from wrapping when calls overlap. A call from 1000
      // lasting 200, followed by one at 1500, gives a gap of 300.
      if (call.start_ns > end) {
        stats.gaps.push_back({call.start_ns - end, previous->number, call.number, call.thread});
      }
    }
    previous = &call;
  }
  stats.threads = static_cast<uint32_t>(last_of_thread.size());
  stats.span_ns = stats.calls == 0 ? 0 : last - first;
  std::sort(stats.gaps.begin(), stats.gaps.end(),
            [](const Gap& a, const Gap& b) { return a.ns > b.ns; });
  if (stats.gaps.size() > kGapsShown) stats.gaps.resize(kGapsShown);
  return stats;
}

}  // namespace ksacq
