// What holds for every output pattern a grab accepts: it names a file for each frame, carrying
// the frame's number, and different frames get different files. Shared by the pattern and the
// command-line fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "tools/ksacq/output/frame_pattern.h"

namespace ksfuzz {

// The frame numbers whose file names are compared: the first frames, the last ones and the
// largest numbers a count can reach.
inline std::vector<int64_t> SampleNumbers(int64_t frames) {
  std::vector<int64_t> numbers = {1, 2, 3, 9, 10, 11, 99, 100, 1000, frames - 1, frames};
  std::vector<int64_t> kept;
  for (int64_t n : numbers) {
    if (n >= 1 && n <= frames && std::find(kept.begin(), kept.end(), n) == kept.end()) {
      kept.push_back(n);
    }
  }
  return kept;
}

inline void CheckPattern(const ksacq::FramePattern& pattern, int64_t frames,
                         const std::string& text) {
  const std::vector<int64_t> numbers = SampleNumbers(frames);
  std::vector<std::string> paths;
  for (int64_t n : numbers) {
    const std::string path = pattern.Path(n);
    // An empty pattern is the command line's to refuse; any other names a file.
    KS_REQUIRE(text.empty() || !path.empty(),
               "pattern \"" + text + "\" names no file for frame " + std::to_string(n));
    if (frames > 1) {
      KS_REQUIRE(path.find(std::to_string(n)) != std::string::npos,
                 "pattern \"" + text + "\": frame " + std::to_string(n) + " has its number");
    }
    for (const std::string& earlier : paths) {
      KS_REQUIRE(earlier != path, "pattern \"" + text + "\" names one file for two frames");
    }
    paths.push_back(path);
  }
}

}  // namespace ksfuzz
