// ks_demo_check: tells whether the demo's pictures are what their names say, so that the demo
// fails loudly when a setting did not reach the image. It compares PNG files with each other
// (a mirror, a region cut out of the full frame) and reads the frame number of the simulated
// camera's test chart with the simulated library's own reader.
//
//   ks_demo_check numbers FILE...        each FILE shows a frame number above the one before
//   ks_demo_check mirror BEFORE AFTER    AFTER is BEFORE mirrored left to right
//   ks_demo_check region FULL PART X Y   PART is FULL's region from column X, row Y
//
// Exit 0 when the picture is right, 1 when not (with what was seen), 2 on a usage error.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/camera/sim_control.h"

namespace {

// The green plane (the gray level of a gray file) at 8 bits.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> levels;
  uint8_t At(uint32_t x, uint32_t y) const { return levels[size_t{y} * width + x]; }
};

bool Read(const std::string& path, Picture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    std::fprintf(stderr, "ks_demo_check: cannot read %s: %s\n", path.c_str(), image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "ks_demo_check: cannot decode %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  picture->width = image.width;
  picture->height = image.height;
  picture->levels.resize(size_t{image.width} * image.height);
  for (size_t i = 0; i < picture->levels.size(); ++i) picture->levels[i] = rgb[3 * i + 1];
  return true;
}

// The share of sample pairs that agree within a few levels: 1 for the same picture. The frame
// number's box differs between two frames, so a match is a share near 1, not 1.
template <typename Sample>
double Agreement(const Picture& a, uint32_t width, uint32_t height, Sample other) {
  size_t same = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) same += std::abs(a.At(x, y) - other(x, y)) <= 4 ? 1 : 0;
  }
  return static_cast<double>(same) / (double{1.0} * width * height);
}

constexpr double kMatch = 0.95;

int Verdict(bool right, const std::string& what, const std::string& seen) {
  if (right) {
    std::printf("ok: %s\n", what.c_str());
    return 0;
  }
  std::fprintf(stderr, "ks_demo_check: WRONG PICTURE: %s, but %s\n", what.c_str(), seen.c_str());
  return 1;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
  return text;
}

// Each file shows a frame number, each above the one before.
int Numbers(const std::vector<std::string>& paths) {
  std::string seen;
  int64_t previous = -1;
  for (const std::string& path : paths) {
    Picture picture;
    if (!Read(path, &picture)) return 1;
    uint32_t number = 0;
    const bool read = KsSimReadFrameNumber(picture.levels.data(), static_cast<int>(picture.width),
                                           static_cast<int>(picture.height), 1, &number) == 0;
    const std::string what = path + " shows a frame number after " + std::to_string(previous);
    if (!read) return Verdict(false, what, "no frame number can be read in it");
    if (int64_t{number} <= previous)
      return Verdict(false, what, "it shows " + std::to_string(number));
    seen += (seen.empty() ? "" : ", ") + std::to_string(number);
    previous = number;
  }
  return Verdict(true, "the frame numbers read " + seen, "");
}

int Mirror(const std::string& before_path, const std::string& after_path) {
  Picture before, after;
  if (!Read(before_path, &before) || !Read(after_path, &after)) return 1;
  const std::string what = after_path + " is " + before_path + " mirrored left to right";
  if (before.width != after.width || before.height != after.height) {
    return Verdict(false, what, "their sizes differ");
  }
  const double mirrored = Agreement(after, after.width, after.height, [&](uint32_t x, uint32_t y) {
    return before.At(before.width - 1 - x, y);
  });
  const double unchanged = Agreement(after, after.width, after.height,
                                     [&](uint32_t x, uint32_t y) { return before.At(x, y); });
  return Verdict(mirrored >= kMatch && unchanged < kMatch, what,
                 Percent(mirrored) + " of it matches the mirror and " + Percent(unchanged) +
                     " the unmirrored picture");
}

int Region(const std::string& full_path, const std::string& part_path, uint32_t column,
           uint32_t row) {
  Picture full, part;
  if (!Read(full_path, &full) || !Read(part_path, &part)) return 1;
  const std::string what = part_path + " is " + full_path + "'s region from column " +
                           std::to_string(column) + ", row " + std::to_string(row);
  if (column + part.width > full.width || row + part.height > full.height) {
    return Verdict(false, what, "it does not fit there");
  }
  const double there = Agreement(part, part.width, part.height, [&](uint32_t x, uint32_t y) {
    return full.At(column + x, row + y);
  });
  const double corner = Agreement(part, part.width, part.height,
                                  [&](uint32_t x, uint32_t y) { return full.At(x, y); });
  return Verdict(there >= kMatch, what,
                 Percent(there) + " of it matches there (" + Percent(corner) +
                     " matches the top-left corner)");
}

bool Whole(const char* text, uint32_t* value) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || number > 100000) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ks_demo_check numbers FILE... | mirror BEFORE AFTER | "
               "region FULL PART X Y\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "numbers") return Numbers({args.begin() + 1, args.end()});
  if (args.size() == 3 && args[0] == "mirror") return Mirror(args[1], args[2]);
  uint32_t column = 0, row = 0;
  if (args.size() == 5 && args[0] == "region" && Whole(argv[4], &column) && Whole(argv[5], &row)) {
    return Region(args[1], args[2], column, row);
  }
  return Usage();
}
