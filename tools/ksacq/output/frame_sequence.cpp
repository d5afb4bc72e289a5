#include "tools/ksacq/output/frame_sequence.h"

namespace ksacq {

void FrameSequence::Add(std::optional<uint32_t> number) {
  if (!number) {
    ++unreadable_;
    return;
  }
  if (!first_) first_ = number;
  if (last_) {
    // Numbers are 32 bits and wrap: 0 follows 4294967295. A step of less than half the range
    // goes forward, anything else back.
    const uint32_t step = *number - *last_;
    if (step != 0 && step < 0x80000000u) {
      dropped_ += static_cast<int64_t>(step - 1);
    } else {
      ++out_of_order_;
    }
  }
  last_ = number;
}

}  // namespace ksacq
