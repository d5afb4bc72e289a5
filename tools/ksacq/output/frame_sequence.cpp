#include "tools/ksacq/output/frame_sequence.h"

namespace ksacq {

void FrameSequence::Add(std::optional<uint32_t> number) {
  if (!number) {
    ++unreadable_;
    return;
  }
  if (!first_) first_ = number;
  if (last_) {
    if (*number > *last_) {
      dropped_ += static_cast<int64_t>(*number - *last_ - 1);
    } else {
      ++out_of_order_;
    }
  }
  last_ = number;
}

}  // namespace ksacq
