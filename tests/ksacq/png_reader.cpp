#include "tests/ksacq/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace kscli {
namespace {

struct ReadState {
  std::jmp_buf jump;
};

void OnError(png_structp png, png_const_charp) {
  std::longjmp(static_cast<ReadState*>(png_get_error_ptr(png))->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports through longjmp: this frame holds nothing with a destructor.
bool Decode(std::FILE* file, DecodedPng* image, std::vector<png_byte>* row) {
  ReadState state;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(state.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image->width = png_get_image_width(png, info);
  image->height = png_get_image_height(png, info);
  image->bit_depth = png_get_bit_depth(png, info);
  image->channels = png_get_channels(png, info);
  row->resize(png_get_rowbytes(png, info));
  image->samples.clear();
  image->samples.reserve(static_cast<size_t>(image->width) * image->height *
                         static_cast<size_t>(image->channels));
  const size_t per_row = static_cast<size_t>(image->width) * static_cast<size_t>(image->channels);
  for (uint32_t y = 0; y < image->height; ++y) {
    png_read_row(png, row->data(), nullptr);
    for (size_t i = 0; i < per_row; ++i) {
      image->samples.push_back(image->bit_depth == 16
                                   ? static_cast<uint16_t>((*row)[2 * i] << 8 | (*row)[2 * i + 1])
                                   : (*row)[i]);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

DecodedPng ReadPng(const std::string& path) {
  DecodedPng image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    image.error = "cannot open " + path;
    return image;
  }
  std::vector<png_byte> row;
  image.ok = Decode(file, &image, &row);
  if (!image.ok) image.error = path + " is no readable PNG";
  std::fclose(file);
  return image;
}

}  // namespace kscli
