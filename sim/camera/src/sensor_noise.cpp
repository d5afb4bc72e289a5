#include "sim/camera/src/sensor_noise.h"

#include <cmath>
#include <numbers>

namespace kssim {
namespace {

// Distinct offsets drawn once; each row of a frame reads them from a place of its own.
constexpr size_t kTableSize = size_t{1} << 16;
constexpr size_t kLongestRow = 16384;  // the widest sensor

// A 64-bit mix of a number (the finaliser of splitmix64): the generator and the row starts.
uint64_t Mix(uint64_t value) {
  value += 0x9e3779b97f4a7c15ull;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
  return value ^ (value >> 31);
}

// A number in (0, 1) from 53 bits of a mix.
double Uniform(uint64_t mixed) {
  return (static_cast<double>(mixed >> 11) + 0.5) / 9007199254740992.0;
}

int32_t Saturate(int32_t value, int32_t full) {
  return value < 0 ? 0 : value > full ? full : value;
}

}  // namespace

SensorNoise::SensorNoise(double deviation_grey_levels, int32_t bits) : bits_(bits) {
  if (!(deviation_grey_levels > 0.0)) return;
  const double deviation = deviation_grey_levels * std::ldexp(1.0, bits - 8);
  offsets_.resize(kTableSize + kLongestRow);
  // Box-Muller: two uniform numbers give two independent normal ones.
  for (size_t i = 0; i < kTableSize; i += 2) {
    const double radius = std::sqrt(-2.0 * std::log(Uniform(Mix(2 * i))));
    const double angle = 2.0 * std::numbers::pi * Uniform(Mix(2 * i + 1));
    offsets_[i] = static_cast<int32_t>(std::lround(deviation * radius * std::cos(angle)));
    offsets_[i + 1] = static_cast<int32_t>(std::lround(deviation * radius * std::sin(angle)));
  }
  for (size_t i = 0; i < kLongestRow; ++i) offsets_[kTableSize + i] = offsets_[i];
}

size_t SensorNoise::RowStart(uint64_t frame_seed, int32_t y) const {
  return static_cast<size_t>(Mix(frame_seed ^ static_cast<uint64_t>(y)) % kTableSize);
}

void SensorNoise::Apply(uint32_t number, int32_t width, int32_t height, uint8_t* samples) const {
  if (!enabled() || width <= 0 || height <= 0 || static_cast<size_t>(width) > kLongestRow) return;
  const uint64_t frame_seed = Mix(uint64_t{number} << 20);
  const int32_t full = static_cast<int32_t>((1u << bits_) - 1u);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t* offsets = offsets_.data() + RowStart(frame_seed, y);
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    if (bits_ <= 8) {
      uint8_t* samples_of_row = samples + row;
      for (int32_t x = 0; x < width; ++x) {
        samples_of_row[x] = static_cast<uint8_t>(Saturate(samples_of_row[x] + offsets[x], full));
      }
    } else {
      // Two bytes a sample, little-endian, as the raw frame stores them.
      uint8_t* bytes = samples + 2 * row;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t value = (bytes[2 * x] | bytes[2 * x + 1] << 8) + offsets[x];
        const int32_t kept = Saturate(value, full);
        bytes[2 * x] = static_cast<uint8_t>(kept & 0xFF);
        bytes[2 * x + 1] = static_cast<uint8_t>(kept >> 8);
      }
    }
  }
}

}  // namespace kssim
