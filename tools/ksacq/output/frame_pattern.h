// The file name pattern of a grab: printf-style "%d" (with an optional zero flag and width, e.g.
// "%03d") or "{n}" stand for the frame number; "%%" is a literal '%'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ksacq {

class FramePattern {
 public:
  // The pattern, or nothing with the reason in *error: an unknown '%' conversion, or no frame
  // number in a pattern that has to name more than one file.
  static std::optional<FramePattern> Parse(const std::string& text, int64_t frames,
                                           std::string* error);

  // The file name of frame `number`.
  std::string Path(int64_t number) const;

 private:
  struct Piece {
    std::string literal;  // text before the number
    bool number = false;  // whether a frame number follows the literal
    bool zero_pad = false;
    int width = 0;
  };
  std::vector<Piece> pieces_;
};

}  // namespace ksacq
