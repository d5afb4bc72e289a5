#include "tools/ksacq/output/png_file.h"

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
// Encoded bytes are handed to the system in pieces of this size.
constexpr size_t kWriteChunk = size_t{1} << 20;

struct Layout {
  int32_t width;
  int32_t height;
  int color_type;   // PNG_COLOR_TYPE_GRAY or PNG_COLOR_TYPE_RGB
  int depth;        // 8 or 16
  int significant;  // significant bits of each sample
  size_t channels;
};

bool Describe(const std::vector<kshost::Image>& images, Layout* layout, std::string* error) {
  if (images.size() != 1 && images.size() != 3) {
    *error = "a grab delivered " + std::to_string(images.size()) +
             " images; a PNG holds one gray image or three colour planes";
    return false;
  }
  const kshost::Image& first = images.front();
  for (const kshost::Image& image : images) {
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
  layout->significant =
      first.num_bits > 0 && first.num_bits < layout->depth ? first.num_bits : layout->depth;
  return true;
}

// One PNG row from the planes: samples interleaved, 16-bit samples big-endian as PNG stores them.
// Each layout has a loop of its own: this runs for every pixel of every frame written.
void FillRow(const std::vector<kshost::Image>& images, const Layout& layout, int32_t y,
             std::vector<png_byte>* row) {
  const size_t width = static_cast<size_t>(layout.width);
  const size_t offset = static_cast<size_t>(y) * width;
  png_byte* out = row->data();
  if (layout.depth == 8 && layout.channels == 1) {
    std::memcpy(out, static_cast<const uint8_t*>(images[0].pixels) + offset, width);
  } else if (layout.depth == 8) {
    const uint8_t* red = static_cast<const uint8_t*>(images[0].pixels) + offset;
    const uint8_t* green = static_cast<const uint8_t*>(images[1].pixels) + offset;
    const uint8_t* blue = static_cast<const uint8_t*>(images[2].pixels) + offset;
    for (size_t x = 0; x < width; ++x) {
      out[3 * x] = red[x];
      out[3 * x + 1] = green[x];
      out[3 * x + 2] = blue[x];
    }
  } else {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < layout.channels; ++c) {
        const uint16_t sample = static_cast<const uint16_t*>(images[c].pixels)[offset + x];
        *out++ = static_cast<png_byte>(sample >> 8);
        *out++ = static_cast<png_byte>(sample & 0xFF);
      }
    }
  }
}

// Where the encoded bytes go: collected, then written in chunks through the file calls. The
// first failing write keeps its errno and ends the encoding.
struct Output {
  const PngFileCalls* calls;
  int fd;
  std::vector<png_byte> pending;
  int failure;  // errno of the failed write, 0 while all is well
  std::jmp_buf jump;
  char message[256];
};

bool WriteAll(Output* output, const png_byte* data, size_t size) {
  while (size > 0) {
    const ssize_t written = output->calls->write(output->fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      output->failure = written < 0 ? errno : EIO;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool Flush(Output* output) {
  const bool written = WriteAll(output, output->pending.data(), output->pending.size());
  output->pending.clear();
  return written;
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* output = static_cast<Output*>(png_get_error_ptr(png));
  std::snprintf(output->message, sizeof output->message, "%s", message);
  std::longjmp(output->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* output = static_cast<Output*>(png_get_io_ptr(png));
  output->pending.insert(output->pending.end(), data, data + size);
  if (output->pending.size() >= kWriteChunk && !Flush(output)) {
    png_error(png, std::strerror(output->failure));
  }
}

void OnPngFlush(png_structp) {}

// libpng reports through longjmp, so nothing with a destructor lives in this frame.
bool Encode(Output* output, const std::vector<kshost::Image>& images, const Layout& layout,
            std::vector<png_byte>* row) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, output, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(output->message, sizeof output->message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(output->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, output, OnPngWrite, OnPngFlush);
  png_set_compression_level(png, kCompressionLevel);
  // The "up" filter alone: on camera frames it gives files as small as libpng's choice among
  // all five filters, in less than half the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.depth, layout.color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.significant != layout.depth) {
    png_color_8 bits{};
    const auto significant = static_cast<png_byte>(layout.significant);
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
  if (parent.empty()) return true;
  std::error_code failure;
  std::filesystem::create_directories(parent, failure);
  if (failure) {
    *error = "cannot create the folder " + parent.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

PngWriteResult WritePngFile(const std::string& path, const std::vector<kshost::Image>& images,
                            const PngFileCalls& calls, const std::function<bool()>& may_replace) {
  PngWriteResult result;
  Layout layout{};
  if (!Describe(images, &layout, &result.error)) return result;
  if (!MakeParentFolders(path, &result.error)) return result;
  FileTarget target;
  const int fd = OpenFileTarget(path, calls, &target, &result.error);
  if (fd < 0) return result;

  std::vector<png_byte> row(static_cast<size_t>(layout.width) * layout.channels *
                            static_cast<size_t>(layout.depth / 8));
  Output output{&calls, fd, {}, 0, {}, {}};
  output.pending.reserve(kWriteChunk + row.size() + 1024);
  bool ok = Encode(&output, images, layout, &row) && Flush(&output);
  std::string cause = output.failure != 0 ? std::strerror(output.failure) : output.message;
  if (calls.close(fd) != 0 && ok) {
    ok = false;
    cause = std::strerror(errno);
  }
  if (!ok) {
    result.error = "cannot write " + path + ": " + cause;
    DiscardFileTarget(target);
    return result;
  }
  if (!target.in_place && may_replace && !may_replace()) {
    result.withheld = true;
    result.error = "not written";
    DiscardFileTarget(target);
    return result;
  }
  if (!CommitFileTarget(target, calls, &result.error)) return result;
  result.ok = true;
  result.note = target.note;
  return result;
}

bool WritePng(const std::string& path, const std::vector<kshost::Image>& images, std::string* error,
              const PngFileCalls& calls) {
  PngWriteResult result = WritePngFile(path, images, calls);
  if (!result.ok) *error = std::move(result.error);
  return result.ok;
}

}  // namespace ksacq
