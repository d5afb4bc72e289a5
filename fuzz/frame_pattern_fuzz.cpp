// The file name patterns of a grab (ksacq's -o PATTERN), any text for any frame count: a pattern
// is refused with a reason, or it names a distinct file for every frame.
//
// Input: 8 bytes of frame count, then the pattern.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/frame_pattern_checks.h"
#include "fuzz/fuzz_input.h"
#include "tools/ksacq/output/frame_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ksfuzz::FuzzInput in(data, size);
  const int64_t frames = in.Raw<int64_t>();
  const std::string text(in.Rest());
  std::string error;
  const std::optional<ksacq::FramePattern> pattern =
      ksacq::FramePattern::Parse(text, frames, &error);
  if (!pattern) {
    KS_REQUIRE(!error.empty(), "a refused pattern says why");
    return 0;
  }
  if (frames >= 1) ksfuzz::CheckPattern(*pattern, frames, text);
  return 0;
}
