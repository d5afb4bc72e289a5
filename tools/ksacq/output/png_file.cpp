#include "tools/ksacq/output/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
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

// Where the bytes go: a temporary file renamed over `final_path`, or `final_path` itself.
#if defined(_WIN32)
// Binary mode, or the C runtime turns every 10 into 13 10; not inherited by child processes.
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
constexpr size_t kNameLimit = 255;  // the longest name the Windows file systems take
#else
constexpr int kOpenFlags = O_CLOEXEC;
constexpr size_t kNameLimit = NAME_MAX;
#endif

struct Target {
  std::string final_path;
  bool in_place = false;
  bool keep_mode = false;  // the new file takes the old one's permissions
  mode_t mode = 0;
};

bool ChooseTarget(const std::string& path, Target* target, std::string* error) {
  target->final_path = path;
  struct stat status {};
#if !defined(_WIN32)
  // A link is followed: the file it names is replaced, the link stays.
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code failure;
    const std::filesystem::path resolved = std::filesystem::canonical(path, failure);
    if (!failure) target->final_path = resolved.string();
  }
#endif
  if (::stat(target->final_path.c_str(), &status) != 0) return true;  // a new file
  if (S_ISDIR(status.st_mode)) {
    *error = "cannot write " + path + ": it is a folder";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    target->in_place = true;
    return true;
  }
  target->keep_mode = true;
  target->mode = status.st_mode & 07777;
  return true;
}

std::string TemporaryPath(const std::string& final_path) {
  static std::atomic<uint64_t> counter{0};
  const std::filesystem::path target(final_path);
  // The target's name helps a user who finds a file left by a killed run; long names are cut
  // so that the temporary name stays within the system's limit.
  constexpr size_t kNameRoom = kNameLimit - 64;
  std::string name = target.filename().string().substr(0, kNameRoom);
  name = "." + name + kTemporaryMark + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
  return (target.parent_path() / name).string();
}

}  // namespace

const PngFileCalls& SystemFileCalls() {
  static const PngFileCalls calls = {
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, size_t size) {
        return static_cast<ssize_t>(::write(fd, data, size));
      },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) {
#if defined(_WIN32)
        // The C runtime's rename refuses an existing target; the library's replaces it.
        std::error_code failure;
        std::filesystem::rename(from, to, failure);
        if (!failure) return 0;
        errno = failure.default_error_condition().value();
        return -1;
#else
        return ::rename(from, to);
#endif
      },
  };
  return calls;
}

bool WritePng(const std::string& path, const std::vector<kshost::Image>& images, std::string* error,
              const PngFileCalls& calls) {
  Layout layout{};
  if (!Describe(images, &layout, error)) return false;
  if (!MakeParentFolders(path, error)) return false;
  Target target;
  if (!ChooseTarget(path, &target, error)) return false;
  const std::string written =
      target.in_place ? target.final_path : TemporaryPath(target.final_path);
  const int flags =
      target.in_place ? O_WRONLY | O_TRUNC | kOpenFlags : O_WRONLY | O_CREAT | O_EXCL | kOpenFlags;
  const int fd = calls.open(written.c_str(), flags, 0666);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
#if !defined(_WIN32)
  if (target.keep_mode) ::fchmod(fd, target.mode);
#endif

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
  if (ok && !target.in_place && calls.rename(written.c_str(), target.final_path.c_str()) != 0) {
    ok = false;
    cause = std::strerror(errno);
  }
  if (!ok) {
    *error = "cannot write " + path + ": " + cause;
    if (!target.in_place) ::unlink(written.c_str());  // never the target itself
    return false;
  }
  return true;
}

}  // namespace ksacq
