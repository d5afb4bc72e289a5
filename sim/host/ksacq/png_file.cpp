/*
 * Writes one grab as a PNG file through libpng, gray from one image or RGB from three planes.
 * WritePng first has Describe check the images and derive the layout, then makes the folders,
 * opens the file and lets Encode send it row by row, with FillRow interleaving the planes. A
 * libpng error jumps back into Encode, which leaves the message in a sink owned by WritePng. On a
 * failed encode or close the partial file is removed, so a true result means a completely written
 * file.
 */
#include "sim/host/ksacq/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ksacq {
namespace {

// Frames are written as fast as they come: light compression keeps up with the camera.
constexpr int kCompressionLevel = 1;

struct Layout {
  int32_t width;
  int32_t height;
  int color_type;   // PNG_COLOR_TYPE_GRAY or PNG_COLOR_TYPE_RGB
  int depth;        // 8 or 16
  int significant;  // significant bits of each sample
  size_t channels;
};

bool Describe(const std::vector<kshost::Image>& images, Layout* layout, std::string* error) {
  // Also keeps front() below from being called on an empty list.
  if (images.size() != 1 && images.size() != 3) {
    *error = "a grab delivered " + std::to_string(images.size()) +
             " images; a PNG holds one gray image or three colour planes";
    return false;
  }
  const kshost::Image& first = images.front();
  for (const kshost::Image& image : images) {
    // FillRow uses the first plane's size and sample type for all planes, so a differing plane
    // would be read out of bounds or misread.
    if (image.kind != first.kind || image.width != first.width || image.height != first.height) {
      *error = "the colour planes of a grab differ in kind or size";
      return false;
    }
  }
  if (first.kind != BYTE_IMAGE && first.kind != UINT2_IMAGE) {
    *error = "image kind " + std::to_string(first.kind) + " has no PNG form";
    return false;
  }
  if (first.width <= 0 || first.height <= 0 || first.pixels == nullptr) {
    *error = "the grab delivered an empty image (" + std::to_string(first.width) + " x " +
             std::to_string(first.height) + ")";
    return false;
  }
  layout->width = first.width;
  layout->height = first.height;
  layout->channels = images.size();
  layout->color_type = images.size() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  layout->depth = first.kind == BYTE_IMAGE ? 8 : 16;
  // A 16-bit image with 12 significant bits keeps 12; a count that is missing or not below the
  // depth becomes the depth itself, since PNG allows no more significant bits than that.
  layout->significant =
      first.num_bits > 0 && first.num_bits < layout->depth ? first.num_bits : layout->depth;
  return true;
}

// One PNG row from the planes: samples interleaved, 16-bit samples big-endian as PNG stores them.
void FillRow(const std::vector<kshost::Image>& images, const Layout& layout, int32_t y,
             std::vector<png_byte>* row) {
  // The row buffer is filled without a bounds check and must hold width x channels x depth / 8
  // bytes. Planes are taken to have no padding between rows.
  const size_t width = static_cast<size_t>(layout.width);
  const size_t offset = static_cast<size_t>(y) * width;
  png_byte* out = row->data();
  for (size_t x = 0; x < width; ++x) {
    for (size_t c = 0; c < layout.channels; ++c) {
      if (layout.depth == 8) {
        *out++ = static_cast<const uint8_t*>(images[c].pixels)[offset + x];
      } else {
        // Shifting the value, not copying its bytes, gives the same order on any host: 0x0ABC
        // becomes 0A, BC.
        const uint16_t sample = static_cast<const uint16_t*>(images[c].pixels)[offset + x];
        *out++ = static_cast<png_byte>(sample >> 8);
        *out++ = static_cast<png_byte>(sample & 0xFF);
      }
    }
  }
}

// Carries the jump target and the error text from the libpng callback to Encode and WritePng.
struct ErrorSink {
  std::jmp_buf jump;
  char message[256];
};

// libpng requires that an error handler does not return. The text is copied first, cut to 255
// characters if longer, because the jump abandons the frames that may hold it.
void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  std::longjmp(sink->jump, 1);
}

// Installed so that warnings are dropped; without a handler libpng prints them to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports through longjmp, so nothing with a destructor lives in this frame.
bool Encode(std::FILE* file, const std::vector<kshost::Image>& images, const Layout& layout,
            std::vector<png_byte>* row, ErrorSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(sink->message, sizeof sink->message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 when called directly and nonzero after a jump, so later libpng errors arrive
  // at this same clean-up. info is set before the call and not changed after it, which keeps its
  // value defined after a jump.
  if (info == nullptr || setjmp(sink->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kCompressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.depth, layout.color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.significant != layout.depth) {
    png_color_8 bits{};
    const auto significant = static_cast<png_byte>(layout.significant);
    // libpng reads the gray field or the three colour fields depending on the colour type, so
    // filling all of them serves both. This must precede png_write_info, which writes the chunks
    // that come before the pixels.
    bits.gray = bits.red = bits.green = bits.blue = significant;
    png_set_sBIT(png, info, &bits);
  }
  png_write_info(png, info);
  for (int32_t y = 0; y < layout.height; ++y) {
    FillRow(images, layout, y, row);
    png_write_row(png, row->data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool MakeParentFolders(const std::string& path, std::string* error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name such as a.png has no parent and goes into the current folder.
  if (parent.empty()) return true;
  std::error_code failure;
  // Folders that already exist are no error, and the error_code form reports failures without
  // throwing.
  std::filesystem::create_directories(parent, failure);
  if (failure) {
    *error = "cannot create the folder " + parent.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<kshost::Image>& images,
              std::string* error) {
  Layout layout{};
  // Runs before the file is opened, because "wb" would empty an existing file even when the images
  // cannot be written.
  if (!Describe(images, &layout, error)) return false;
  if (!MakeParentFolders(path, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // 640 RGB pixels of 16 bits need 640 x 3 x 2 = 3840 bytes. The buffer lives here and not in
  // Encode, so a jump cannot skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(layout.width) * layout.channels *
                            static_cast<size_t>(layout.depth / 8));
  ErrorSink sink{};
  const bool encoded = Encode(file, images, layout, &row, &sink);
  // Closed whether or not encoding succeeded. Buffered data may reach the disk only now, so a full
  // disk can first show as a failed close.
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    *error = "cannot write " + path + ": " +
             (encoded ? std::string(std::strerror(errno)) : std::string(sink.message));
    // Comes after the message is built, since remove may change errno.
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace ksacq
