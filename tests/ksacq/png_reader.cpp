/*
 * Reads a PNG in two independent ways, so that a test can compare samples and also check the bytes
 * beneath them. ReadPng opens the file and has Decode turn it into 16-bit samples through libpng,
 * whose errors jump back into Decode and come out as a false `ok`. CheckPngStream leaves libpng
 * out: it walks the chunks itself, gathers the IDAT data and inflates them with zlib. The two
 * share no state and may be called in either order.
 */
#include "tests/ksacq/png_reader.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace kscli {
namespace {

struct ReadState {
  std::jmp_buf jump;
};

// libpng requires that an error handler never return, so control goes back to the setjmp in
// Decode, found through the error pointer given at creation.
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
  // A null `info` ends here before the jump is armed; a later libpng error lands here a second
  // time, and both ways free the structs.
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
      // PNG stores 16-bit samples high byte first: bytes 0x0A, 0xBC give 0x0ABC.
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
  // Owned here, outside Decode, so that a longjmp skips no destructor.
  std::vector<png_byte> row;
  image.ok = Decode(file, &image, &row);
  if (!image.ok) image.error = path + " is no readable PNG";
  std::fclose(file);
  return image;
}

std::string CheckPngStream(const std::string& path, size_t expected_bytes) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  std::vector<uint8_t> stream;
  auto big_endian = [&](size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 |
           uint32_t{file[at + 3]};
  };
  size_t at = 8;  // after the signature
  bool ended = false;
  while (!ended) {
    // Length, type and CRC take 4 bytes each, so 12 is the smallest chunk. An empty or unopened
    // file, or one without IEND, stops here too.
    if (at + 12 > file.size()) return "the file ends inside a chunk header";
    const size_t length = big_endian(at);
    if (at + 12 + length > file.size()) return "the file ends inside a chunk";
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The CRC covers type and data but not the length: for 13 data bytes, 17 bytes from `at + 4`.
    const uLong crc = crc32(0L, file.data() + at + 4, static_cast<uInt>(length + 4));
    if (crc != big_endian(at + 8 + length)) return "chunk " + type + " has a wrong CRC";
    if (type == "IDAT") {
      stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    ended = type == "IEND";
    at += 12 + length;
  }
  if (at != file.size()) return "bytes after IEND";
  // One byte more than expected, so that a stream holding more shows.
  std::vector<uint8_t> inflated(expected_bytes + 1);
  uLongf size = static_cast<uLongf>(inflated.size());
  uLong taken = static_cast<uLong>(stream.size());
  // Both sizes go in as capacities and come back as bytes produced and consumed. One surplus byte
  // shows in `size`; more overflow the buffer and fail the status.
  const int status = uncompress2(inflated.data(), &size, stream.data(), &taken);
  if (status != Z_OK) return "the image data do not inflate: zlib status " + std::to_string(status);
  if (taken != stream.size()) return "bytes after the end of the zlib stream";
  if (size != expected_bytes) {
    return "the image data inflate to " + std::to_string(size) + " bytes, not " +
           std::to_string(expected_bytes);
  }
  return "";
}

}  // namespace kscli
