// The yardstick of the PNG recording benchmark: RGB frames read from one raw file, encoded by
// libpng or libspng on as many threads as asked (each takes the next frame), with the given zlib
// level and every row filtered "up", one file a frame. Run by png_recording_bench under taskset.
//
//   png_reference_encoder png|spng LEVEL THREADS RAW_FILE WIDTH HEIGHT FRAMES OUT_FOLDER
#include <fcntl.h>
#include <png.h>
#include <spng.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by main before the first thread starts and only read after that, so the workers share one
// Job by reference without a lock.
struct Job {
  bool spng = false;
  int level = 1;
  int width = 0;
  int height = 0;
  int frames = 0;
  std::string folder;
  const uint8_t* raw = nullptr;  // frames × height × width × 3 bytes, mapped
  // Size of the whole mapped file. It may exceed what the frames need; main only refuses a file
  // that is too short.
  size_t raw_bytes = 0;
};

const uint8_t* FrameAt(const Job& job, int frame) {
  // The cast comes first so that the whole product is computed as size_t. With 2448 x 2048 frames
  // of 15,040,512 bytes, frame 143 starts at byte 2,150,793,216, which no longer fits a 32-bit
  // int.
  return job.raw + size_t(frame) * job.height * job.width * 3;
}

bool WriteWithLibpng(const Job& job, const uint8_t* rgb, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  // libpng reports an error by jumping back here with a non-zero value, so a failure in any call
  // of this block lands in the else branch, and the cleanup below still runs.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, job.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < job.height; ++y) {
      // Rows lie back to back with no padding, so row y starts at y * width * 3.
      png_write_row(png, rgb + size_t(y) * job.width * 3);
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even when encoding failed. Its result counts
  // because buffered bytes may only reach the disk here.
  return std::fclose(file) == 0 && ok;
}

bool WriteWithLibspng(const Job& job, const uint8_t* rgb, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // The chain stops at the first failure, so no option is set on a null context.
  bool ok = ctx != nullptr && spng_set_png_file(ctx, file) == 0 &&
            spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, job.level) == 0 &&
            spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP) == 0;
  if (ok) {
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(job.width);
    ihdr.height = static_cast<uint32_t>(job.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // The size passed must match the header exactly: width x height x 3 bytes for 8-bit
    // truecolour. Finalizing also writes the end of the PNG, so no further call is needed before
    // the context is freed.
    ok = spng_set_ihdr(ctx, &ihdr) == 0 &&
         spng_encode_image(ctx, rgb, size_t(job.width) * job.height * 3, SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE) == 0;
  }
  spng_ctx_free(ctx);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr,
                 "usage: png_reference_encoder png|spng LEVEL THREADS RAW_FILE WIDTH HEIGHT FRAMES "
                 "OUT_FOLDER\n");
    return 2;
  }
  Job job;
  // Any word other than "spng" selects libpng.
  job.spng = std::string(argv[1]) == "spng";
  job.level = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  job.width = std::atoi(argv[5]);
  job.height = std::atoi(argv[6]);
  job.frames = std::atoi(argv[7]);
  job.folder = argv[8];
  // Mapped, not read: the frames come from the page cache as a camera's come from memory.
  const int fd = open(argv[4], O_RDONLY);
  struct stat status {};
  // An empty file is left unmapped, since mmap refuses a length of 0; raw then stays null and the
  // check below rejects it.
  if (fd >= 0 && fstat(fd, &status) == 0 && status.st_size > 0) {
    job.raw_bytes = static_cast<size_t>(status.st_size);
    void* mapped = mmap(nullptr, job.raw_bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) job.raw = static_cast<const uint8_t*>(mapped);
  }
  // atoi gives 0 for text that is no number, so such sizes and counts end here too. The signs are
  // tested before the product, which would turn a negative value into a huge size_t.
  if (threads <= 0 || job.width <= 0 || job.height <= 0 || job.frames <= 0 || job.raw == nullptr ||
      job.raw_bytes < size_t(job.frames) * job.height * job.width * 3) {
    std::fprintf(stderr, "png_reference_encoder: bad arguments, or %s holds too few frames\n",
                 argv[4]);
    return 2;
  }
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      // next++ hands each frame number to exactly one worker. Every worker stops on its first
      // number at or past the frame count, so next ends above that count.
      for (int frame = next++; frame < job.frames; frame = next++) {
        char name[32];
        // File numbers start at 1: frame 0 becomes /f0001.png. Four digits are a minimum, so frame
        // 9999 becomes /f10000.png.
        std::snprintf(name, sizeof name, "/f%04d.png", frame + 1);
        const std::string path = job.folder + name;
        const bool ok = job.spng ? WriteWithLibspng(job, FrameAt(job, frame), path)
                                 : WriteWithLibpng(job, FrameAt(job, frame), path);
        // Only ever set to true, so the order in which workers finish does not matter. The
        // remaining frames are still encoded after a failure.
        if (!ok) failed = true;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  if (failed) {
    std::fprintf(stderr, "png_reference_encoder: a frame could not be written\n");
    return 1;
  }
  return 0;
}
