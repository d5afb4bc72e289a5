/*
 * Parse cuts a file name pattern into pieces, each a literal and, except for the last, a number
 * after it; Path then joins them for a given frame. For "frame-%03d.png" the pieces are "frame-"
 * with a zero-padded width of 3, and ".png", so frame 7 becomes "frame-007.png".
 */
#include "tools/ksacq/output/frame_pattern.h"

#include <cctype>

namespace ksacq {
namespace {

constexpr int kMaxWidth = 20;  // wider than any 64-bit number

}  // namespace

std::optional<FramePattern> FramePattern::Parse(const std::string& text, int64_t frames,
                                                std::string* error) {
  FramePattern pattern;
  Piece piece;
  bool numbered = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "{n}") == 0) {
      piece.number = true;
      pattern.pieces_.push_back(piece);
      piece = Piece{};
      numbered = true;
      i += 2;
      continue;
    }
    if (text[i] != '%') {
      piece.literal += text[i];
      continue;
    }
    size_t at = i + 1;
    if (at < text.size() && text[at] == '%') {
      piece.literal += '%';
      i = at;
      continue;
    }
    const bool zero_pad = at < text.size() && text[at] == '0';
    if (zero_pad) ++at;
    int width = 0;
    // The loop stops as soon as width exceeds kMaxWidth, so a long run of digits cannot overflow
    // it: "%999d" stops at 99 and is refused below.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           width <= kMaxWidth) {
      width = width * 10 + (text[at] - '0');
      ++at;
    }
    if (at >= text.size() || text[at] != 'd' || width > kMaxWidth) {
      *error = "\"" + text + "\": only %d (e.g. %03d), {n} and %% may follow a '%' in a file name";
      return std::nullopt;
    }
    piece.number = true;
    piece.zero_pad = zero_pad;
    piece.width = width;
    pattern.pieces_.push_back(piece);
    piece = Piece{};
    numbered = true;
    i = at;
  }
  // The text after the last number, possibly empty, closes the list; a pattern without a number is
  // this piece alone.
  pattern.pieces_.push_back(piece);
  if (!numbered && frames > 1) {
    *error = "\"" + text + "\" names one file for " + std::to_string(frames) +
             " frames: put %d (e.g. frame-%03d.png) or {n} where the frame number goes";
    return std::nullopt;
  }
  return pattern;
}

std::string FramePattern::Path(int64_t number) const {
  std::string path;
  const std::string digits = std::to_string(number);
  for (const Piece& piece : pieces_) {
    path += piece.literal;
    if (!piece.number) continue;
    const size_t width = static_cast<size_t>(piece.width);
    // Width is a minimum: with %03d, 1234 keeps all four digits.
    if (digits.size() < width) path.append(width - digits.size(), piece.zero_pad ? '0' : ' ');
    path += digits;
  }
  return path;
}

}  // namespace ksacq
