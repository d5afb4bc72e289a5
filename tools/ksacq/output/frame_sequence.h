// The frame numbers of a stream, as read from each frame: how many frames the camera made that
// the grabs did not get (the gaps between successive numbers), numbers that did not go forward,
// and frames whose number could not be read. The numbers wrap after 2^32 - 1 without a drop.
#pragma once

#include <cstdint>
#include <optional>

namespace ksacq {

class FrameSequence {
 public:
  // The next frame's number, or nothing when it could not be read.
  void Add(std::optional<uint32_t> number);

  int64_t dropped() const { return dropped_; }
  int64_t out_of_order() const { return out_of_order_; }  // repeated or going back
  int64_t unreadable() const { return unreadable_; }
  std::optional<uint32_t> first() const { return first_; }
  std::optional<uint32_t> last() const { return last_; }

 private:
  int64_t dropped_ = 0;
  int64_t out_of_order_ = 0;
  int64_t unreadable_ = 0;
  std::optional<uint32_t> first_;
  std::optional<uint32_t> last_;
};

}  // namespace ksacq
